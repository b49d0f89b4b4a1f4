// Tables whose sizes come from outside: the cells that a document holds are
// bounded, and a grid whose edges leave the range of twips stops there.
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "pdf/document/pdf_document.h"
#include "pdf/layout/table.h"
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

}  // namespace
}  // namespace vexo::pdf
