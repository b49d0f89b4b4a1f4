// Tables whose sizes come from outside: the cells that a document holds are
// bounded, and a grid whose edges leave the range of twips stops there.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <string>
#include <utility>
#include <vector>

#include "pdf/document/pdf_document.h"
#include "pdf/layout/table.h"
#include "pdf/layout/table_detail.h"
#include "pdf/layout/text_area.h"
#include "pdf_fixture.h"

namespace vexo::pdf {
namespace {

using test::PdfFixture;

struct TableFixture : PdfFixture {
  TableFixture() {
    document->SetFontWithSize("Helvetica", 12, 1252);
    body = document->GetPage(1)->GetBodyArea();
  }
  CPdfTable* Create(int rows, int columns, int left = 1000, int top = 15000, int width = 2000, int height = 300) {
    int id = -1;
    return document->CreateTable(1, rows, columns, left, top, width, height, &id);
  }
  CPdfTextArea* body = nullptr;
};

int CellCount(const CPdfTable& table) {
  int cells = 0;
  for (int row = 0; row < table.GetRowCount(); ++row) cells += table.GetCellCount(row);
  return cells;
}

TEST(PdfTableBounds, ConstructionStopsAtTheFirstCellWhoseEdgesLeaveTheRangeOfTwips) {
  struct Case {
    const char* what;
    int rows, columns, left, top, width, height;
    int kept_rows, kept_cells;
  };
  const Case cases[] = {
      // Cell 1's right edge passes INT_MAX: the table keeps cell 0.
      {"wide", 2, 3, INT_MAX - 3000, 15000, 2000, 300, 1, 1},
      // Row 2's bottom passes INT_MIN: rows 0 and 1 stay whole.
      {"tall", 4, 2, 1000, INT_MIN + 2100000000, 2000, 1000000000, 2, 4},
      {"first cell", 3, 3, INT_MAX - 10, 15000, 2000, 300, 0, 0},
      {"fits", 2, 3, 1000, 15000, 2000, 300, 2, 6},
  };
  for (const Case& c : cases) {
    TableFixture fixture;
    const CPdfTable* table = fixture.Create(c.rows, c.columns, c.left, c.top, c.width, c.height);
    ASSERT_NE(table, nullptr) << c.what;
    EXPECT_EQ(table->GetRowCount(), c.kept_rows) << c.what;
    EXPECT_EQ(CellCount(*table), c.kept_cells) << c.what;
    for (int row = 0; row < table->GetRowCount(); ++row) {
      for (int column = 0; column < table->GetCellCount(row); ++column) {
        const PdfBox box = table->GetCell(row, column)->GetRect();
        EXPECT_EQ(int64_t{box.left}, int64_t{c.left} + int64_t{column} * c.width) << c.what;
        EXPECT_EQ(int64_t{box.bottom}, int64_t{c.top} - int64_t{row + 1} * c.height) << c.what;
      }
    }
    EXPECT_EQ(fixture.document->GetTableCellRoom(), CPdfDocument::kMaxTableCells - c.kept_cells) << c.what;
  }
}

TEST(PdfTableBounds, CellsBeyondTheDocumentsRoomAreNotMadeAndChangeNothing) {
  TableFixture fixture;
  CPdfDocument& document = *fixture.document;
  document.SetTableCellLimit(10);
  // Construction stops at the eleventh cell.
  CPdfTable* big = fixture.Create(4, 4);
  EXPECT_EQ(CellCount(*big), 10);
  EXPECT_EQ(big->GetRowCount(), 3);
  EXPECT_EQ(document.GetTableCellRoom(), 0);

  document.SetTableCellLimit(16);
  CPdfTable* table = fixture.Create(2, 3, 1000, 10000);
  const PdfBox before = table->GetCell(1, 2)->GetRect();
  EXPECT_EQ(table->AddRow(-1, 0), 0);  // three cells, room for none
  EXPECT_EQ(table->AddCell(0, 0, 2), 0);
  EXPECT_EQ(table->GetRowCount(), 2);
  EXPECT_EQ(table->GetCellCount(0), 3);
  EXPECT_EQ(table->GetCell(1, 2)->GetRect().top, before.top);
  EXPECT_EQ(table->GetCell(0, 0)->GetRect().left, 1000);

  // Cells that go make room again; a destroyed table gives all of its back.
  ASSERT_EQ(table->DeleteRow(0), 1);
  EXPECT_EQ(document.GetTableCellRoom(), 3);
  EXPECT_EQ(table->AddRow(-1, -1), 1);
  EXPECT_EQ(table->GetRowCount(), 2);
  EXPECT_EQ(table->AddCell(1, 1, 2), 0);
  EXPECT_EQ(document.GetTableCellRoom(), 0);
  ASSERT_NE(big->DetachCell(0, 0), nullptr);
  EXPECT_EQ(document.GetTableCellRoom(), 1);
  EXPECT_EQ(table->AddCell(1, 1, 2), 1);
  EXPECT_EQ(table->GetCellCount(1), 4);
}

TEST(PdfTableBounds, PagesWhoseHeaderCopiesTheDocumentCannotHoldShowNoneAndLoseNoRow) {
  TableFixture fixture;
  CPdfDocument& document = *fixture.document;
  const int width = fixture.body->GetTextWidth() / 2;
  int id = -1;
  CPdfTable* table = document.CreateTable(1, 1, 2, fixture.body->GetTextLeft(), fixture.body->GetTextTop(), width,
                                          static_cast<int>(document.GetLineHeight()), &id);
  fixture.body->InsertTable(table);
  table->GetCell(0, 0)->AddText("Head");
  table->SetHeaderRow(0, 1);
  for (int row = 1; row <= 300; ++row) {
    ASSERT_TRUE(table->AddRow(-1, -1));
    table->GetCell(row, 0)->AddText(("Row" + std::to_string(row)).c_str());
  }
  // Room for the copies of two more pages only.
  document.SetTableCellLimit(document.kMaxTableCells - document.GetTableCellRoom() + 4);
  table->EndTable();
  fixture.body->AddText("After");
  const std::string path = fixture.Save();
  EXPECT_EQ(test::QpdfProblems(path), "");
  const std::string text = test::PdfToText(path);
  int heads = 0;
  for (size_t at = text.find("Head"); at != std::string::npos; at = text.find("Head", at + 1)) ++heads;
  EXPECT_EQ(heads, 3);
  for (int row = 1; row <= 300; ++row) {
    EXPECT_NE(text.find("Row" + std::to_string(row) + "\n"), std::string::npos) << row;
  }
  EXPECT_NE(text.find("After"), std::string::npos);
  EXPECT_GT(table->GetPartCount(), 3);
}

TEST(PdfTables, ACloneHasTheSameRowsAndCopiesOfEveryCellAndIsBoundedLikeAnyTable) {
  TableFixture fixture;
  CPdfDocument& document = *fixture.document;
  const int width = fixture.body->GetTextWidth() / 2;
  int id = -1;
  CPdfTable* table = document.CreateTable(1, 2, 2, fixture.body->GetTextLeft(), fixture.body->GetTextTop(), width,
                                          static_cast<int>(document.GetLineHeight()), &id);
  fixture.body->InsertTable(table);
  table->GetCell(0, 0)->AddText("Alpha");
  table->GetCell(0, 1)->AddText("Beta");
  table->GetCell(1, 0)->AddText("Gamma");
  ASSERT_EQ(table->AddCell(1, 1, 2), 1);  // a row of three
  ASSERT_EQ(table->SetRowHeight(1, 900, 1), 1);
  table->SetHeaderRow(0, 1);
  table->EndTable();

  const int64_t room = document.GetTableCellRoom();
  CPdfTable* clone = table->Clone();
  ASSERT_NE(clone, nullptr);
  EXPECT_NE(clone->GetId(), table->GetId());
  EXPECT_EQ(document.FindTable(clone->GetId()), clone);
  EXPECT_EQ(document.GetTableCellRoom(), room - 5);
  ASSERT_EQ(clone->GetRowCount(), 2);
  EXPECT_EQ(clone->GetHeaderRowCount(), 1);
  EXPECT_EQ(clone->GetHeight(2), table->GetHeight(2));
  EXPECT_EQ(clone->GetWidth(), table->GetWidth());
  for (int row = 0; row < 2; ++row) {
    EXPECT_EQ(clone->GetRowHeight(row), table->GetRowHeight(row));
    ASSERT_EQ(clone->GetCellCount(row), table->GetCellCount(row));
    for (int column = 0; column < clone->GetCellCount(row); ++column) {
      const CPdfTableCell* copy = clone->GetCell(row, column);
      const CPdfTableCell* cell = table->GetCell(row, column);
      EXPECT_NE(copy, cell);
      EXPECT_EQ(copy->GetOwnerTable(), clone);
      EXPECT_EQ(copy->GetPosition(), cell->GetPosition());
      EXPECT_EQ(copy->GetRect().left, cell->GetRect().left);
      EXPECT_EQ(copy->GetRect().bottom, cell->GetRect().bottom);
    }
  }
  // Set below the first, the copy shows the same text.
  fixture.body->AddText("Between");
  fixture.body->InsertTable(clone);
  clone->EndTable();
  const std::string path = fixture.Save();
  EXPECT_EQ(test::QpdfProblems(path), "");
  const std::string text = test::PdfToText(path);
  for (const char* word : {"Alpha", "Beta", "Gamma"}) {
    const size_t first = text.find(word);
    ASSERT_NE(first, std::string::npos) << word;
    EXPECT_GT(text.find(word, first + 1), text.find("Between")) << word;
  }

  // No room for five more cells: no clone.
  document.SetTableCellLimit(CPdfDocument::kMaxTableCells - document.GetTableCellRoom() + 4);
  EXPECT_EQ(table->Clone(), nullptr);
}

TEST(PdfTableBounds, APageHasAtMostAHundredColumnsWhateverItsWidthAndGap) {
  struct Case {
    int width, count, gap;
  };
  for (const Case c : {Case{9000, 100000000, -1800}, Case{INT_MAX, INT_MAX, 1}, Case{INT_MAX, INT_MAX, INT_MAX},
                       Case{INT_MAX, 3, INT_MIN}, Case{INT_MAX, INT_MAX, -1700}}) {
    const ColumnLayout layout = ComputeColumns(c.width, c.count, c.gap);
    EXPECT_GE(layout.count, 1) << c.width << " " << c.count << " " << c.gap;
    EXPECT_LE(layout.count, kMaxColumns) << c.width << " " << c.count << " " << c.gap;
  }
}

// A table moved from one end of the range of twips to the other, as the
// flow moves one that markup placed far off the page, moves each cell by
// more than an int holds: every edge ends at the end of the layout's bound
// on the side that it moved to.
TEST(PdfTableBounds, ATableMovedAcrossTheRangeOfTwipsEndsOnTheSideItMovedTo) {
  struct Case {
    const char* what;
    int from_left, from_top, to_left, to_top;
  };
  const Case cases[] = {
      {"down and right", INT_MIN + 10, INT_MAX - 10, INT_MAX - 10, INT_MIN + 10},
      {"up and left", INT_MAX - 3000, INT_MIN + 3000, INT_MIN + 10, INT_MAX - 10},
  };
  for (const Case& c : cases) {
    TableFixture fixture;
    CPdfTable* table = fixture.Create(2, 2, 1000, 15000, 2000, 300);
    ASSERT_NE(table, nullptr) << c.what;
    ASSERT_TRUE(table->MoveBoxTo(c.from_left, c.from_top)) << c.what;
    table->MoveBoxTo(c.to_left, c.to_top);
    EXPECT_EQ(table->GetLeft(), HoldTwips(c.to_left)) << c.what;
    EXPECT_EQ(table->GetTop(), HoldTwips(c.to_top)) << c.what;
    const int side_x = c.to_left > 0 ? kMaxLayoutTwips : -kMaxLayoutTwips;
    const int side_y = c.to_top > 0 ? kMaxLayoutTwips : -kMaxLayoutTwips;
    for (int row = 0; row < table->GetRowCount(); ++row) {
      for (int column = 0; column < table->GetCellCount(row); ++column) {
        const PdfBox box = table->GetCell(row, column)->GetRect();
        EXPECT_EQ(box.left, side_x) << c.what << " " << row << "," << column;
        EXPECT_EQ(box.top, side_y) << c.what << " " << row << "," << column;
      }
    }
    // A row moved on its own goes the same way.
    table->SetRowLeft(1, c.from_left);
    EXPECT_EQ(table->GetCell(1, 1)->GetRect().left, c.from_left > 0 ? kMaxLayoutTwips : -kMaxLayoutTwips) << c.what;
  }
}

// Cells of no width stand at one place: each shares its borders with every
// cell above and below it. Borders set twice over all of them leave each
// cell with what the last cell beside it spread, after its own borders.
TEST(PdfTableBounds, BordersOfCellsOfNoWidthReachEveryCellBesideThemAndTheLastSpreadHolds) {
  TableFixture fixture;
  constexpr int kColumns = 300;
  CPdfTable* table = fixture.Create(3, kColumns, 1000, 15000, 0, 300);
  ASSERT_NE(table, nullptr);
  for (const int width : {20, 41}) {
    const CPdfTable::CellsHoldStill still(*table, 0, 2);
    for (int row = 0; row < 3; ++row) {
      for (int column = 0; column < kColumns; ++column) {
        CPdfTableCell* cell = table->GetCell(row, column);
        for (const int side : {kBorderLeft, kBorderTop, kBorderRight, kBorderBottom}) cell->SetBorderWidth(side, width);
        cell->SetBorderFlags(kBorderLeft | kBorderTop | kBorderRight | kBorderBottom);
      }
    }
  }
  // 41 splits into an inner 20 and an outer 21.
  for (int column = 0; column < kColumns; ++column) {
    const CPdfTableCell* top = table->GetCell(0, column);
    const CPdfTableCell* middle = table->GetCell(1, column);
    const CPdfTableCell* bottom = table->GetCell(2, column);
    // Spread by the row below after the row's own borders.
    EXPECT_EQ(top->GetBorderSpace(3), 21) << column;
    EXPECT_EQ(top->GetBorderWidths()[2], 21.0f) << column;
    EXPECT_EQ(middle->GetBorderSpace(3), 21) << column;
    EXPECT_EQ(middle->GetBorderWidths()[2], 21.0f) << column;
    // Spread by the row above before them: the cell's own inner half holds.
    EXPECT_EQ(middle->GetBorderSpace(2), 21) << column;
    EXPECT_EQ(middle->GetBorderWidths()[1], 20.0f) << column;
    EXPECT_EQ(bottom->GetBorderSpace(2), 21) << column;
    EXPECT_EQ(bottom->GetBorderWidths()[1], 20.0f) << column;
    EXPECT_EQ(bottom->GetBorderWidths()[2], 20.0f) << column;
  }
}

// Widths given from left to right along rows, as one tag gives them, move
// the cells behind each changed one: once for all of them within the tag,
// to the same places as one by one, also where edges reach the layout's bound.
TEST(PdfTableBounds, WidthsGivenAlongARowMoveTheCellsBehindToWhereMovingThemOneByOneDoes) {
  struct Case {
    const char* what;
    int left, width, given;
  };
  const Case cases[] = {
      {"narrowed", 1000, 300, 0},
      {"widened", 1000, 10, 500},
      {"widened to the bound", kMaxLayoutTwips - 20000, 10, 3000},
      {"narrowed from the bound", -kMaxLayoutTwips + 100, 3000, 1},
  };
  for (const Case& c : cases) {
    TableFixture one_by_one, in_order;
    CPdfTable* plain = one_by_one.Create(3, 40, c.left, 15000, c.width, 300);
    CPdfTable* ordered = in_order.Create(3, 40, c.left, 15000, c.width, 300);
    ASSERT_NE(plain, nullptr) << c.what;
    ASSERT_NE(ordered, nullptr) << c.what;
    {
      const CPdfTable::WidthsInOrder order(*ordered);
      for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 40; ++column) {
          EXPECT_EQ(plain->SetCellWidth(column, row, c.given, 2), 1) << c.what;
          EXPECT_EQ(ordered->SetCellWidth(column, row, c.given, 2), 1) << c.what;
          // A cell narrowed again after the one beside it was looked at, as
          // a table in a cell is fitted to its host.
          if (column % 3 == 1) {
            ASSERT_NE(ordered->GetCell(row, column + 1), nullptr);
            EXPECT_EQ(plain->SetCellWidth(column, row, c.given / 2, 2), 1) << c.what;
            EXPECT_EQ(ordered->SetCellWidth(column, row, c.given / 2, 2), 1) << c.what;
          }
          // A look at a later cell meanwhile finds it where it stands.
          if (column == 20) {
            EXPECT_EQ(ordered->GetCell(row, 30)->GetRect().left, plain->GetCell(row, 30)->GetRect().left) << c.what;
          }
        }
      }
    }
    for (int row = 0; row < 3; ++row) {
      int64_t sum = 0;
      for (int column = 0; column < 40; ++column) sum += plain->GetCell(row, column)->GetWidth();
      EXPECT_EQ(plain->GetRowWidth(40, row), sum) << c.what;
      EXPECT_EQ(ordered->GetRowWidth(40, row), sum) << c.what;
      for (int column = 0; column < 40; ++column) {
        const PdfBox a = plain->GetCell(row, column)->GetRect();
        const PdfBox b = ordered->GetCell(row, column)->GetRect();
        EXPECT_EQ(a.left, b.left) << c.what << " " << row << "," << column;
        EXPECT_EQ(a.right, b.right) << c.what << " " << row << "," << column;
        EXPECT_EQ(a.top, b.top) << c.what << " " << row << "," << column;
      }
    }
  }
}

// Each cell added moves those behind it by its width at once, each edge held
// at the layout's bound; widths set along a row move the cells behind.
struct RowModel {
  std::vector<std::pair<int64_t, int64_t>> cells;  // left and right edges
  void Move(size_t from, int64_t dx) {
    for (size_t i = from; i < cells.size(); ++i) {
      const int64_t width = cells[i].second - cells[i].first;
      cells[i].first = HoldTwips(cells[i].first + dx);
      cells[i].second = HoldTwips(cells[i].first + width);
    }
  }
};

TEST(PdfTableBounds, CellsAddedOneByOneStandWhereEachMoveMadeAtOnceWouldPutThemAndKnowTheirPlaces) {
  struct Case {
    const char* what;
    int columns, width;
    int column;  // where the cells are added, from 0
    int adds;
    int widen;  // every few adds, the cell added is set this much wider (0: none)
  };
  const Case cases[] = {
      {"in front", 1, 2000, 0, 300, 0},
      {"in the middle", 5, 2000, 2, 300, 0},
      {"at the end", 3, 2000, 2, 300, 0},
      {"widened along", 4, 2000, 1, 200, 500},
      {"narrowed along", 4, 2000, 1, 200, -700},
      {"up to the bound", 2, kMaxLayoutTwips / 100, 0, 300, 0},
      {"past the bound, widened", 3, kMaxLayoutTwips / 150, 1, 300, 40000},
  };
  for (const Case& c : cases) {
    TableFixture fixture;
    CPdfTable* table = fixture.Create(2, c.columns, 1000, 15000, c.width, 300);
    ASSERT_NE(table, nullptr) << c.what;
    RowModel model;
    for (int column = 0; column < c.columns; ++column) {
      model.cells.emplace_back(1000 + int64_t{column} * c.width, 1000 + int64_t{column + 1} * c.width);
    }
    for (int add = 0; add < c.adds; ++add) {
      const auto at = static_cast<size_t>(c.column);
      const int64_t width = model.cells[at].second - model.cells[at].first;
      const int64_t left = at > 0 ? model.cells[at - 1].second : 1000;
      ASSERT_EQ(table->AddCell(c.column, 0, 2), 1) << c.what << " " << add;
      model.Move(at, width);
      model.cells.insert(model.cells.begin() + static_cast<std::ptrdiff_t>(at), {left, left + width});
      if (c.widen != 0 && add % 7 == 3) {
        const CPdfTable::WidthsInOrder in_order(*table);
        const int64_t wider = std::max<int64_t>(0, width + c.widen);
        if (table->SetCellWidth(c.column, 0, static_cast<int>(wider), 2) == 1) {
          model.cells[at].second = model.cells[at].first + wider;
          model.Move(at + 1, wider - width);
        }
      }
    }
    ASSERT_EQ(table->GetCellCount(0), static_cast<int>(model.cells.size())) << c.what;
    // The row's width is asked before any cell is looked at.
    int64_t row_width = 0;
    for (const auto& [left, right] : model.cells) row_width += right - left;
    EXPECT_EQ(table->GetRowWidth(table->GetCellCount(0), 0), Saturated(row_width)) << c.what;
    for (size_t i = 0; i < model.cells.size(); ++i) {
      const CPdfTableCell* cell = table->GetCell(0, static_cast<int>(i));
      EXPECT_EQ(cell->GetPosition(), (CellPosition{static_cast<int>(i), 0})) << c.what << " " << i;
      EXPECT_EQ(cell->GetRect().left, model.cells[i].first) << c.what << " " << i;
      EXPECT_EQ(cell->GetRect().right, model.cells[i].second) << c.what << " " << i;
    }
    // The row below kept its cells and their places.
    for (int column = 0; column < c.columns; ++column) {
      EXPECT_EQ(table->GetCell(1, column)->GetPosition(), (CellPosition{column, 1})) << c.what;
      EXPECT_EQ(table->GetCell(1, column)->GetRect().left, 1000 + int64_t{column} * c.width) << c.what;
    }
  }
}

// A cell added in front of a row's first cell starts where that cell started,
// also in a row moved on its own or whose first cell was widened to the left.
TEST(PdfTableBounds, ACellAddedInFrontOfARowStartsWhereTheRowStarts) {
  struct Case {
    const char* what;
    int row_left;    // the row moved to here (0: not moved)
    int widen_left;  // the first cell widened to the left by this much
  };
  const Case cases[] = {{"as made", 0, 0}, {"row moved", 3000, 0}, {"first cell widened", 0, 600}};
  for (const Case& c : cases) {
    TableFixture fixture;
    CPdfTable* table = fixture.Create(2, 3, 1000, 15000, 2000, 300);
    ASSERT_NE(table, nullptr) << c.what;
    if (c.row_left != 0) {
      ASSERT_EQ(table->SetRowLeft(1, c.row_left), 1) << c.what;
    }
    if (c.widen_left != 0) {
      ASSERT_EQ(table->SetCellWidth(0, 1, 2000 + c.widen_left, 0), 1) << c.what;
    }
    const int start = table->GetCell(1, 0)->GetRect().left;
    ASSERT_EQ(table->AddCell(0, 1, 2), 1) << c.what;
    EXPECT_EQ(table->GetCell(1, 0)->GetRect().left, start) << c.what;
    for (int column = 1; column < table->GetCellCount(1); ++column) {
      EXPECT_EQ(table->GetCell(1, column)->GetRect().left, table->GetCell(1, column - 1)->GetRect().right)
          << c.what << " " << column;
    }
  }
}

// Space taken from a neighbour is no more than the neighbour has: asked for
// more, the cell stops where the neighbour ends, and no cell turns inside out.
TEST(PdfTableBounds, AWidthTakenFromANeighbourTakesNoMoreThanItHas) {
  struct Case {
    const char* what;
    int column;
    int mode;
    int width;
    int left, right;  // the cell's edges afterwards
  };
  // Three cells of 2000 from 1000: 1000-3000, 3000-5000, 5000-7000.
  const Case cases[] = {
      {"from the right, within", 1, 1, 3500, 3000, 6500},   {"from the right, beyond", 1, 1, 9800, 3000, 7000},
      {"from the left, within", 1, 0, 3500, 1500, 5000},    {"from the left, beyond", 1, 0, 9800, 1000, 5000},
      {"the last from the right", 2, 1, 9800, 5000, 14800}, {"the first from the left", 0, 0, 2500, 500, 3000},
  };
  for (const Case& c : cases) {
    TableFixture fixture;
    CPdfTable* table = fixture.Create(1, 3);
    ASSERT_NE(table, nullptr) << c.what;
    ASSERT_EQ(table->SetCellWidth(c.column, 0, c.width, c.mode), 1) << c.what;
    EXPECT_EQ(table->GetCell(0, c.column)->GetRect().left, c.left) << c.what;
    EXPECT_EQ(table->GetCell(0, c.column)->GetRect().right, c.right) << c.what;
    for (int column = 0; column < 3; ++column) {
      const PdfBox box = table->GetCell(0, column)->GetRect();
      EXPECT_LE(box.left, box.right) << c.what << " " << column;
      if (column > 0) {
        EXPECT_EQ(box.left, table->GetCell(0, column - 1)->GetRect().right) << c.what << " " << column;
      }
    }
  }
}

}  // namespace
}  // namespace vexo::pdf
