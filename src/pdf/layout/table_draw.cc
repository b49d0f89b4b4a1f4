// Writing a table into its pages: borders, background pictures, the fields
// of the cells, and the rows of each part.
#include <algorithm>
#include <optional>
#include <unordered_set>
#include <vector>

#include "pdf/document/pdf_document.h"
#include "pdf/layout/drawing.h"
#include "pdf/layout/image_record.h"
#include "pdf/layout/table.h"
#include "pdf/layout/table_detail.h"
#include "pdf/writer/page_writer.h"

namespace vexo::pdf {

// Prepares the fields of a table's cells, then draws the table into page content by one of two
// routes: WriteBox paints all rows on the table's page, WritePart only the rows of one part. Both
// make the owed moves first, since drawing reads the cells' rectangles; both then select the page,
// save the graphics state, and paint the background pictures before the cells that lie over them.
// Field preparation recurses between cells and nested tables and belongs before writing, because
// it can change row heights. A repeated table passes through PrepareRepeat, which clears the
// written marks that WriteBox goes by.
void CPdfTableCell::PrepareFields(int depth) {
  if (IsRetired() || GetDocument() == nullptr) return;
  // Raised only after the early return, and lowered at the single exit below, so the flag covers
  // the nested tables, the relayout and the cell's own fields.
  preparing_fields_ = true;
  const int64_t before = GetContentHeight();
  for (const TextParagraph& paragraph : GetParagraphs()) {
    for (const TextLine& line : paragraph.lines) {
      for (const TextRun& run : line.runs) {
        if (run.object_id < 0 || run.band) continue;
        CPdfTable* nested = GetDocument()->FindTable(run.object_id);
        // Only a table that this cell hosts and that stands in one piece is entered. A run that
        // names the cell's own table is passed over, or the recursion would come back to this
        // cell.
        if (nested != nullptr && nested != owner_ && nested->GetHostArea() == this && !nested->HasParts()) {
          nested->PrepareFields(depth + 1);
        }
      }
    }
  }
  // A nested table that grew makes this row grow with it.
  if (GetContentHeight() != before) Relayout();
  // The cell's own fields come last, on a layout that already has the final heights of its nested
  // tables.
  ResolveFields();
  preparing_fields_ = false;
}

int CPdfTableCell::WriteAt(int page_number, int left, int top) {
  SetPageNumber(page_number);
  MoveTo(left, top);
  // Clears the mark of an earlier write, so that the cell counts as unwritten at its new place.
  written_ = 0;
  const int result = Write();
  // Borders are drawn only over contents that were written; a failure of either step gives 0.
  return result && DrawBorders();
}

int CPdfTableCell::DrawBorders() {
  CPdfDocument* document = GetDocument();
  if (document == nullptr || !document->SelectPage(GetPageNumber())) return 0;
  PdfWriterContext& context = document->GetWriterContext();
  const PdfBox box = GetRect();
  const float left = static_cast<float>(box.left), right = static_cast<float>(box.right);
  const float top = static_cast<float>(box.top), bottom = static_cast<float>(box.bottom);
  // How far each side's border reaches out from the cell's edge. The lines that meet it at a
  // corner are lengthened by this much, so that the corner is filled.
  std::array<float, 4> half{};
  for (int side = 0; side < 4; ++side) {
    const float w = static_cast<float>(widths_[side]);
    // The double bit is tested first: a side with both bits set counts as double and reaches out
    // by its full width.
    if (flags_ & kDoubleBits[side]) {
      half[side] = w;
    } else if (flags_ & kSideBits[side]) {
      // Rounds to a whole number just under or at half the width: 20 gives 9, 15 gives 7, and 1
      // gives 0.
      half[side] = widths_[side] % 2 == 0 ? w * 0.5f - 1.0f : w * 0.5f - 0.5f;
    }
  }
  // `side` picks both the colour and the width, so indexes 4 and 5 serve the diagonals in the same
  // way.
  const auto line = [&](int side, float x1, float y1, float x2, float y2) {
    document->AppendStrokeColor((*colors_)[side]);
    SetLineWidth(context, static_cast<float>(widths_[side]));
    PathMoveTo(context, x1, y1);
    LineToAndStroke(context, x2, y2);
  };
  // A single left line wider than 1 is shifted half a unit to the right; a thin top line below
  // takes the same shift downwards.
  const float left_offset = (flags_ & kBorderLeft) && widths_[0] > 1 ? 0.5f : 0.0f;
  for (int side = 0; side < 4; ++side) {
    const float w = static_cast<float>(widths_[side]);
    const bool single = (flags_ & kSideBits[side]) && !(flags_ & kDoubleBits[side]);
    const bool twin = (flags_ & kDoubleBits[side]) != 0;
    if (!single && !twin) continue;
    // Y grows upwards, so the top reach is added and the bottom one subtracted. With the top edge
    // at 1000 and a single top border of 20, the side lines start at 1009.
    const float y_top = top + half[2], y_bottom = bottom - half[3];
    const float x_left = left - half[0], x_right = right + half[1];
    switch (side) {
      case 0:
        if (single) line(0, left + left_offset, y_top, left + left_offset, y_bottom);
        if (twin) {
          // Two strokes of the full width with one unit between them. For width 10 the centres are
          // left + 6 and left - 5, which cover left + 1 to left + 11 and left - 10 to left. The
          // other sides use the same spacing.
          line(0, left + w / 2 + 1, y_top, left + w / 2 + 1, y_bottom);
          line(0, left - w / 2, y_top, left - w / 2, y_bottom);
        }
        break;
      case 1:
        if (single) line(1, right, y_top, right, y_bottom);
        if (twin) {
          line(1, right - w / 2, y_top, right - w / 2, y_bottom);
          line(1, right + w / 2 + 1, y_top, right + w / 2 + 1, y_bottom);
        }
        break;
      case 2: {
        const float y = top - (widths_[2] < 2 ? left_offset : 0.5f);
        if (single) line(2, x_left, y, x_right, y);
        if (twin) {
          line(2, x_left, top - w / 2 - 1, x_right, top - w / 2 - 1);
          line(2, x_left, top + w / 2, x_right, top + w / 2);
        }
        break;
      }
      default:
        if (single) line(3, x_left, bottom, x_right, bottom);
        if (twin) {
          line(3, x_left, bottom + w / 2, x_right, bottom + w / 2);
          line(3, x_left, bottom - w / 2 - 1, x_right, bottom - w / 2 - 1);
        }
        break;
    }
  }
  // The diagonals run from corner to corner of the rectangle itself, without the reach of the
  // borders, and have no double form.
  if (flags_ & kBorderRising) line(4, left, bottom, right, top);
  if (flags_ & kBorderFalling) line(5, left, top, right, bottom);
  return 1;
}

int CPdfTable::SetBackgroundImage(int row, int column, const char* name) {
  if (document_ == nullptr || name == nullptr || *name == '\0') return 0;
  // Numbers count from 1 here and from 0 in GetCell. A picture for one cell is kept by the cell,
  // not in the table's map, and the cell is made opaque.
  if (row > 0 && column > 0) {
    CPdfTableCell* cell = GetCell(row - 1, column - 1);
    if (cell == nullptr || !cell->SetBackgroundImage(name)) return 0;
    cell->SetTransparent(0);
    return 1;
  }
  if (row > GetRowCount() || column > GetMaxCellCount()) return 0;
  const PdfImageRecord* image = document_->AddImage(name);
  if (image == nullptr) return 0;
  // A 0 or a negative number is stored as 0, for all. Row 3 with column 0 gets the key row 3,
  // column 0; a second picture for the same key replaces the first.
  background_images_[CellPosition{std::max(column, 0), std::max(row, 0)}] = image->index;
  return 1;
}

void CPdfTable::DrawBackgroundImages(int first, int end, int left, int top) {
  if (background_images_.empty() || document_ == nullptr || first >= end) return;
  PdfWriterContext& context = document_->GetWriterContext();
  // The rows before `first` stand above the clip, so that a picture of the
  // whole table continues where the previous part left it.
  // Copies of the header rows are not part of the table's own height.
  int above = 0;
  // With rows of 300, 300 and 400 and a part that begins at row 2 with its top at 5000, this gives
  // 600. A picture of the whole table then runs from 5600 down to 4600, and the clip shows only
  // 5000 to 4600.
  for (int row = 0; row < first; ++row) above += rows_[row].header_copy ? 0 : rows_[row].height;
  int shown = 0;
  for (int row = first; row < end; ++row) shown += rows_[row].height;
  int total = 0;
  for (const TableRow& row : rows_) total += row.header_copy ? 0 : row.height;
  // A picture's row counts the table's own rows.
  const auto grid_row = [&](int own) {
    // For the rows header, A, header copy, B, own row 2 gives grid row 3. A number past the last
    // own row gives the row count, which the range test on the result then turns away.
    for (int row = 0; row < GetRowCount(); ++row) {
      if (rows_[row].header_copy) continue;
      if (own-- == 0) return row;
    }
    return GetRowCount();
  };
  const int width = GetWidth();
  const int table_top = top + above;
  const auto draw = [&](int index, int x, int y_top, int w, int h) {
    const PdfImageRecord* image = document_->GetImage(index);
    if (image == nullptr || w <= 0 || h <= 0) return;
    UseImageOnPage(context, index, context.current_page_index);
    SaveGraphicsState(context);
    // The clip and the matrix hold for this picture only: the saved state is restored before the
    // next one is drawn.
    ClipToRectangleInt(context, left, top, top - shown, left + width);
    Translate(context, static_cast<float>(x), static_cast<float>(y_top - h));
    // An image fills a unit square in PDF, so the matrix stretches it to the wanted size, a
    // twentieth of a point for each twip: 1440 becomes 72 points. Its proportions are not kept.
    ConcatMatrix(context, static_cast<float>(w) * 0.05f, 0, 0, static_cast<float>(h) * 0.05f, 0, 0);
    AppendPageContent(context, "/" + image->name + " Do\n");
    RestoreGraphicsState(context);
  };
  // The map's order is the painting order: the whole table's picture first, then those of columns,
  // then those of rows, so a row's picture covers a column's where they cross.
  for (const auto& [position, index] : background_images_) {
    if (position.row > 0 && position.column > 0) continue;
    if (position.row == 0 && position.column == 0) {
      draw(index, left, table_top, width, total);
    } else if (position.row > 0) {
      const int row = grid_row(position.row - 1);
      if (row < first || row >= end) continue;
      int y = top;
      for (int r = first; r < row; ++r) y -= rows_[r].height;
      draw(index, left, y, GetRowWidth(GetCellCount(row), row), rows_[row].height);
    } else {
      const int column = position.column - 1;
      const CPdfTableCell* cell = GetCell(0, column);
      const CPdfTableCell* base = GetCell(0, 0);
      if (cell == nullptr || base == nullptr) continue;
      // The first row may stand on another page than this part, so only the distance between its
      // cells is used, added to the part's own left. The clip cuts the full-height picture down to
      // the part.
      draw(index, left + cell->GetRect().left - base->GetRect().left, table_top, cell->GetWidth(), total);
    }
  }
}

int CPdfTable::WriteRow(int row) {
  // The cells are written at their own rectangles, which are right only once the moves owed across
  // and down have been made.
  SettleMoves();
  SettleRow(row);
  int result = 1;
  for (const auto& cell : rows_[row].cells) {
    // A failed cell turns the result to 0, but the rest of the row is still written.
    if (!cell->WriteAt(cell->GetPageNumber(), cell->GetRect().left, cell->GetRect().top)) result = 0;
  }
  return result;
}

int CPdfTable::WritePart(int part, int page_number, int x, int top) {
  SettleMoves();
  // `part` may equal the part count: that is the page where the table ends.
  if (document_ == nullptr || part < 0 || part > GetPartCount()) return 0;
  int first = -1, last = -1;
  // The rows are looked up by the table's own count of pages, while `page_number` is the page that
  // is drawn on; the two need not agree.
  GetRowsOfPage(GetPageNumber() + part, &first, &last);
  if (!document_->SelectPage(page_number)) return 0;
  PdfWriterContext& context = document_->GetWriterContext();
  SaveGraphicsState(context);
  int result = 1;
  int y = top - GetTopBorderExtent(0);
  if (first >= 0) {
    // The copies of the header rows stand above the part's own rows.
    for (; first <= last && rows_[first].header_copy; ++first) {
      if (!WriteRow(first)) result = 0;
      y -= rows_[first].height;
    }
    // Painted after the header copies and starting below them, so the pictures stay out of the
    // copies and lie under the part's own rows.
    DrawBackgroundImages(first, last + 1, x, y);
    for (int row = first; row <= last; ++row) {
      if (!WriteRow(row)) result = 0;
    }
  }
  // Each cell selects its own page as it draws, so the part's page is selected again: the restore
  // must land in the same content as the save.
  document_->SelectPage(page_number);
  RestoreGraphicsState(context);
  return result;
}

int CPdfTable::PrepareNested() const {
  SettleMoves();
  if (document_ == nullptr) return 0;
  if (nested_checked_) return 1;
  // An explicit stack keeps deep nesting off the call stack.
  std::vector<const CPdfTable*> pending{this};
  std::vector<const CPdfTable*> checked;
  while (!pending.empty()) {
    const CPdfTable* table = pending.back();
    pending.pop_back();
    checked.push_back(table);
    // A table checked before is written with the table that holds it; its nested tables stood then.
    if (table->nested_checked_) continue;
    for (const TableRow& row : table->rows_) {
      for (const auto& cell : row.cells) {
        for (const TextParagraph& paragraph : cell->GetParagraphs()) {
          for (const TextLine& line : paragraph.lines) {
            for (const TextRun& run : line.runs) {
              if (run.object_id < 0 || run.band) continue;
              const CPdfTable* nested = document_->FindTable(run.object_id);
              // A run that names a table which cannot be found, or the very table that holds it,
              // fails the whole check before any table is marked.
              if (nested == nullptr || nested == table) return 0;
              pending.push_back(nested);
            }
          }
        }
      }
    }
  }
  // The tables are written now, outer ones first: each nested one need not be walked again.
  for (const CPdfTable* table : checked) table->nested_checked_ = true;
  return 1;
}

void CPdfTable::PrepareFields(int depth) {
  SettleMoves();
  // Deeper tables than the markup makes keep their rows: their lines are cut at the side.
  constexpr int kDeepestGrowing = 100;
  // A call at depth 100 still prepares its cells and one at 101 does not; the cell that holds the
  // deeper table goes on to resolve its own fields.
  if (document_ == nullptr || depth > kDeepestGrowing) return;
  for (TableRow& row : rows_) {
    for (size_t i = 0; i < row.cells.size(); ++i) row.cells[i]->PrepareFields(depth);
  }
}

int CPdfTable::PrepareRepeat() {
  SettleMoves();
  if (document_ == nullptr || !PrepareNested()) return 0;
  if (repeated_cells_ < 0) {
    // The tables stand by the time their areas are written: they are
    // gathered once. An explicit stack keeps deep nesting off the call stack.
    std::vector<CPdfTable*> pending{this};
    std::unordered_set<const CPdfTable*> seen{this};
    // Leaving -1 also records that the gathering is done: later repeats reuse the list and the
    // count.
    repeated_cells_ = 0;
    while (!pending.empty()) {
      CPdfTable* table = pending.back();
      pending.pop_back();
      repeated_tables_.push_back(table);
      for (const TableRow& row : table->rows_) {
        repeated_cells_ += static_cast<int64_t>(row.cells.size());
        for (const auto& cell : row.cells) {
          for (const TextParagraph& paragraph : cell->GetParagraphs()) {
            for (const TextLine& line : paragraph.lines) {
              for (const TextRun& run : line.runs) {
                if (run.object_id < 0 || run.band) continue;
                CPdfTable* nested = document_->FindTable(run.object_id);
                // The set lets each table in once, so its cells are counted once and tables that
                // refer to one another cannot keep the loop going.
                if (nested != nullptr && seen.insert(nested).second) pending.push_back(nested);
              }
            }
          }
        }
      }
    }
  }
  // The full count is taken anew on each repeat: a table of 6 cells with a nested one of 4 takes
  // 10 every time. The marks are cleared only after this succeeds.
  if (!document_->TakeRepeatedTableCells(repeated_cells_)) return 0;
  for (CPdfTable* table : repeated_tables_) {
    for (TableRow& row : table->rows_) {
      for (const auto& cell : row.cells) cell->ForgetWritten();
    }
  }
  return 1;
}

int CPdfTable::WriteBox() {
  if (IsWritten()) return 1;
  if (document_ == nullptr || !PrepareNested() || !document_->SelectPage(GetPageNumber())) return 0;
  SettleRows();
  PdfWriterContext& context = document_->GetWriterContext();
  SaveGraphicsState(context);
  int result = 1;
  // Under a header's or footer's floor: the rows below it are left out,
  // and the cells that reach past it are cut there.
  const std::optional<int> floor = document_->GetTableFloor();
  const auto below = [&](const CPdfTableCell& cell) {
    // With the floor at 500, a cell from 700 to 500 is shown whole and one whose top is at 500 is
    // left out. A cell from 700 to 400 is cut at 500 if its orientation is 1, and otherwise left
    // out whole.
    return floor && (cell.GetRect().top <= *floor || (cell.GetRect().bottom < *floor && cell.GetOrientation() != 1));
  };
  const auto cut = [&](const CPdfTableCell& cell) { return floor && cell.GetRect().bottom < *floor; };
  int shown_rows = GetRowCount();
  if (floor) {
    shown_rows = 0;
    // Counts the leading rows whose first cell starts above the floor. A row without cells ends
    // the count, and the pictures are clipped to the rows counted.
    while (shown_rows < GetRowCount() && !rows_[shown_rows].cells.empty() &&
           rows_[shown_rows].cells.front()->GetRect().top > *floor) {
      ++shown_rows;
    }
  }
  if (const CPdfTableCell* first = GetCell(0, 0)) {
    DrawBackgroundImages(0, shown_rows, first->GetRect().left, first->GetRect().top);
  }
  // The tables of the cells left out, nested ones too, are left out alike.
  std::vector<int> left_out;
  for (TableRow& row : rows_) {
    for (const auto& cell : row.cells) {
      if (cell->IsWritten()) continue;
      if (below(*cell)) {
        const std::vector<int> tables = cell->LeaveOutAll();
        left_out.insert(left_out.end(), tables.begin(), tables.end());
        continue;
      }
      const bool clipped = cut(*cell);
      // The cell is shortened for the write alone; the rectangle kept here goes back to EndClip
      // afterwards. The border pass tests and clips each cell afresh.
      const PdfBox rect = clipped ? cell->ClipBottomTo(*floor) : PdfBox{};
      if (!cell->Write()) result = 0;
      if (clipped) cell->EndClip(rect);
    }
  }
  while (!left_out.empty()) {
    const CPdfTable* table = document_->FindTable(left_out.back());
    left_out.pop_back();
    if (table == nullptr || table == this) continue;
    for (const TableRow& row : table->rows_) {
      for (const auto& cell : row.cells) {
        if (cell->IsWritten()) continue;
        const std::vector<int> tables = cell->LeaveOutAll();
        left_out.insert(left_out.end(), tables.begin(), tables.end());
      }
    }
  }
  // Borders get a pass of their own after all contents, because they reach beyond their cells and
  // a neighbour written later could cover them. Cells that were already written get their borders
  // here too.
  for (TableRow& row : rows_) {
    for (const auto& cell : row.cells) {
      if (below(*cell)) continue;
      const bool clipped = cut(*cell);
      const PdfBox rect = clipped ? cell->ClipBottomTo(*floor) : PdfBox{};
      if (!cell->DrawBorders()) result = 0;
      if (clipped) cell->EndClip(rect);
    }
  }
  document_->SelectPage(GetPageNumber());
  RestoreGraphicsState(context);
  return result;
}

}  // namespace vexo::pdf
