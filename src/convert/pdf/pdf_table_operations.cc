// Tables, text frames, lines, bookmarks, links, layers, attached PDF files
// and their form fields in the PDF output.
#include <algorithm>
#include <cstdint>
#include <string>

#include "convert/pdf/pdf_convert_worker.h"
#include "convert/tag/fitted_cell_width.h"
#include "pdf/document/page_area.h"
#include "pdf/document/pdf_layer.h"
#include "pdf/document/pdf_page.h"
#include "pdf/layout/table.h"
#include "pdf/layout/text_area.h"
#include "pdf/layout/text_frame.h"
#include "pdf/reader/pdf_file.h"
#include "platform/os/code_page.h"

namespace vexo {

namespace {

// The table cells that a row added by a tag brings room for, beyond the
// document's first hundred thousand.
constexpr int kCellsOfAnAddedRow = 16;

bool StartsWithNoCase(const std::string& text, const char* prefix) {
  const size_t n = std::char_traits<char>::length(prefix);
  if (text.size() < n) return false;
  for (size_t i = 0; i < n; ++i) {
    if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
  }
  return true;
}

// The right edge that a table, or a table nested in cells, may reach on
// `page`: that of the column of a body set in columns which holds it or its
// outermost table, when another column follows it; else none (INT32_MAX).
int NextColumnEdge(const pdf::CPdfPage& page, const pdf::CPdfTable& table) {
  constexpr int kDeepestWalk = 100;  // tables nest 64 deep at most
  const pdf::CPdfTextArea* area = table.GetHostArea();
  for (int depth = 0; area != nullptr && area->GetKind() == pdf::AreaKind::kTableCell; ++depth) {
    const pdf::CPdfTable* owner = static_cast<const pdf::CPdfTableCell*>(area)->GetOwnerTable();
    if (owner == nullptr || depth > kDeepestWalk) return INT32_MAX;
    area = owner->GetHostArea();
  }
  if (area == nullptr) return INT32_MAX;
  const auto& columns = page.Seen().columns;
  const bool column = area == page.GetBodyArea() ||
                      std::any_of(columns.begin(), columns.end(), [&](const auto& each) { return each.get() == area; });
  const int right = area->GetRect().right;
  return column && right < page.GetBodyRect().right ? right : INT32_MAX;
}

// Narrows the row's cells in proportion to their widths so that it ends at
// `edge`, and the tables in them to their narrowed cells.
void NarrowRowTo(pdf::CPdfTable& table, int row, int edge) {
  const pdf::CPdfTableCell* first = table.GetCellAt(0, row);
  if (first == nullptr || table.GetCellCount(row) <= 0) return;
  pdf::NarrowTables({{&table, row, int64_t{edge} - first->GetRect().left}});
}

}  // namespace

pdf::CPdfTable* CPdfConvertWorker::FindTable(int32_t id) const {
  pdf::CPdfDocument* active = ActiveTarget();
  return active != nullptr && id >= 0 ? active->FindTable(id) : nullptr;
}

int32_t CPdfConvertWorker::GetRowIndex() const {
  const pdf::CPdfTable* table = FindTable(current_table_);
  return table != nullptr ? RowIndexIn(*table) : 0;
}

int32_t CPdfConvertWorker::GetColumnIndex() const {
  const pdf::CPdfTable* table = FindTable(current_table_);
  return table != nullptr ? ColumnIndexIn(*table, RowIndexIn(*table)) : 0;
}

int32_t CPdfConvertWorker::RowIndexIn(const pdf::CPdfTable& table) const {
  if (current_row_ <= 0 || table.GetRowCount() == 0) return 0;
  return std::min(current_row_, table.GetRowCount()) - 1;
}

int32_t CPdfConvertWorker::ColumnIndexIn(const pdf::CPdfTable& table, int32_t row) const {
  if (current_column_ <= 0) return 0;
  const int count = table.GetCellCount(row);
  if (count <= 0) return 0;
  return std::min(current_column_, count) - 1;
}

CPdfConvertWorker::CellRange CPdfConvertWorker::ResolveCellRange(const pdf::CPdfTable& table, int32_t row,
                                                                 int32_t column) const {
  if (row == -1) row = current_row_;
  if (column == -1) column = current_column_;
  row = std::min(row, table.GetRowCount());
  CellRange range;
  table.ResolveRange(row, column, &range.first_row, &range.last_row, &range.first_column, &range.last_column);
  // Up to the end of the longest row; shorter rows lack the cells behind theirs.
  if (range.last_column == -1) range.last_column = table.GetMaxCellCount();
  return range;
}

template <typename Action>
bool CPdfConvertWorker::ForEachCell(int32_t table_id, int32_t row, int32_t column, bool with_tables, Action action) {
  pdf::CPdfTable* table = FindTable(table_id);
  if (table == nullptr) return false;
  const CellRange range = ResolveCellRange(*table, row, column);
  for (int32_t r = range.first_row; r <= range.last_row; ++r) {
    if (r < 1) continue;
    const int count = table->GetCellCount(r - 1);
    if (count <= 0) continue;
    // A column beyond the row's last cell addresses its last cell.
    const int32_t last = std::min(range.last_column, count);
    const int32_t first = std::min(range.first_column, count);
    for (int32_t c = first; c <= last; ++c) {
      if (c < 1) continue;
      pdf::CPdfTableCell* cell = table->GetCell(r - 1, c - 1);
      if (cell == nullptr || (!with_tables && cell->IsTable())) continue;
      if (!action(*table, *cell, r - 1, c - 1)) return false;
    }
  }
  return true;
}

int32_t CPdfConvertWorker::CreateTable(int32_t rows, int32_t columns) {
  pdf::CPdfDocument* active = ActiveTarget();
  pdf::CPdfTextArea* target = CurrentPage() != nullptr ? GetTextTarget() : nullptr;
  table_refusal_.clear();
  if (active == nullptr || target == nullptr || rows < 1 || columns < 1) return -1;
  // A table that the document cannot hold is refused before a cell is made, as the RTF output refuses it.
  if (int64_t{rows} * columns > active->GetTableCellRoom()) {
    table_refusal_ =
        "tables beyond the 100000 table cells of a document are not made: their text stands where the tag stands";
    return -1;
  }
  int content_width = 0, content_height = 0;
  if (target->GetContentSize(&content_width, &content_height) == 0) return -1;
  // An area narrower than its margins has no room: its table has cells of width 0.
  const int cell_width = std::max(0, target->GetTextWidth()) / columns;
  // Rows made under a font that sets nothing start with no height.
  const int row_height = active->FontSetsNothing()
                             ? 0
                             : static_cast<int>(std::clamp<long>(active->GetLineHeight(), 0, pdf::kMaxLayoutTwips));
  int id = -1;
  pdf::CPdfTable* table = active->CreateTable(active->GetCurrentPageNumber(), rows, columns, target->GetTextLeft(),
                                              target->GetTextTop(), cell_width, row_height, &id);
  if (table == nullptr) return -1;
  // A table in a cell goes with its outer table: pages are no more let go.
  if (target->GetKind() == pdf::AreaKind::kTableCell) active->SetFlowAhead(false);
  // The text target takes the table, also where the current table holds no
  // cell any more and its text goes where that table stands.
  target->InsertTable(table);
  SelectTarget(4, id);
  return active->FlowPages(-1) != 0 ? id : -1;
}

bool CPdfConvertWorker::EndTable(int32_t) {
  pdf::CPdfTable* table = FindTable(current_table_);
  if (table == nullptr || table->EndTable() == 0) return false;
  SelectTarget(-1);
  return true;
}

int32_t CPdfConvertWorker::FirstOpenTable() const {
  int32_t first = current_table_;
  for (const TargetRecord& record : targets_) {
    const int32_t table = record.frame < 0 ? record.table.table : -1;
    if (table >= 0 && (first < 0 || table < first)) first = table;
  }
  return first;
}

bool CPdfConvertWorker::SetCurrentTable(int32_t table) {
  current_table_ = table;
  return true;
}

bool CPdfConvertWorker::SetCurrentRow(int32_t row) {
  if (row != -1) current_row_ = row;
  return true;
}

bool CPdfConvertWorker::SetCurrentColumn(int32_t column) {
  if (column != -1) current_column_ = column;
  return true;
}

bool CPdfConvertWorker::GetTableSize(int32_t table_id, int32_t& rows, int32_t& columns) {
  const pdf::CPdfTable* table = FindTable(table_id);
  if (table == nullptr) return false;
  rows = table->GetRowCount();
  columns = table->GetMaxCellCount();
  return rows >= 0 && columns >= 0;
}

bool CPdfConvertWorker::AddRow(int32_t table_id, int32_t position, int32_t count) {
  // The rows before this one are complete: the pages that they fill may go.
  if (ActiveTarget() != nullptr && !ActiveTarget()->FlowAhead(FirstOpenTable())) return false;
  const int r = GetRowIndex();
  pdf::CPdfTable* table = FindTable(table_id);
  if (table == nullptr) return false;
  const int page = table->GetPageNumber();
  for (int32_t i = 0; i < count; ++i) {
    // A row added by a tag brings room for its own cells, so that long tables
    // grow with their markup; wider rows draw on the document's first cells.
    ActiveTarget()->AddTableCellRoom(
        std::min(table->GetCellCount(position == 2 ? r - 1 : table->GetRowCount() - 1), kCellsOfAnAddedRow));
    if (table->AddRow(-1, position == 2 ? r : -1) == 0) return false;
  }
  return ActiveTarget()->FlowPages(page) != 0;
}

bool CPdfConvertWorker::SetCurrentCell(int32_t table_id, int32_t row, int32_t column, int32_t) {
  if (ActiveTarget() == nullptr) return false;
  if (row == -1) row = current_row_;
  if (column == -1) column = current_column_;
  if (row < 1 || column < 1) {
    cell_cursor_ = TableRecord{};
    return false;
  }
  cell_cursor_ = {table_id, row, column};
  const pdf::CPdfTable* table = FindTable(table_id);
  if (table == nullptr) return false;
  if (row > table->GetRowCount()) {
    cell_cursor_.row = table->GetRowCount();
    cell_cursor_.column = 1;
  } else if (column > table->GetCellCount(row - 1)) {
    cell_cursor_.column = table->GetCellCount(row - 1);
  }
  return true;
}

bool CPdfConvertWorker::SetCellColor(int32_t table, int32_t row, int32_t column, CColorValue color) {
  return ForEachCell(table, row, column, false, [&](pdf::CPdfTable&, pdf::CPdfTableCell& cell, int, int) {
    if (!ToPdfColor(color, cell.GetBackgroundColor())) return false;
    // No colour leaves the cell transparent.
    cell.SetTransparent(cell.GetBackgroundColor().GetType() == pdf::ColorType::kUnset ? 1 : 0);
    return true;
  });
}

bool CPdfConvertWorker::SetCellBorderWidth(int32_t table, int32_t row, int32_t column, int32_t left, int32_t top,
                                           int32_t right, int32_t bottom) {
  pdf::CPdfTable* found = FindTable(table);
  if (found == nullptr) return false;
  const CellRange range = ResolveCellRange(*found, row, column);
  // Borders move no cell across.
  const pdf::CPdfTable::CellsHoldStill still(*found, range.first_row - 1, range.last_row - 1);
  return ForEachCell(table, row, column, true, [&](pdf::CPdfTable&, pdf::CPdfTableCell& cell, int, int) {
    int flags = cell.GetBorderFlags();
    const auto side = [&flags](int bit, int32_t width) { flags = width > 0 ? flags | bit : flags & ~bit; };
    side(pdf::kBorderLeft, left);
    side(pdf::kBorderTop, top);
    side(pdf::kBorderRight, right);
    side(pdf::kBorderBottom, bottom);
    cell.SetBorderWidth(pdf::kBorderLeft, left);
    cell.SetBorderWidth(pdf::kBorderTop, top);
    cell.SetBorderWidth(pdf::kBorderRight, right);
    cell.SetBorderWidth(pdf::kBorderBottom, bottom);
    cell.SetBorderFlags(flags);
    return true;
  });
}

bool CPdfConvertWorker::SetCellBorderColor(int32_t table, int32_t row, int32_t column, CColorValue left,
                                           CColorValue top, CColorValue right, CColorValue bottom) {
  const struct {
    const CColorValue* value;
    int sides;
  } sides[] = {{&left, 0x101}, {&top, 0x404}, {&right, 0x202}, {&bottom, 0x808}};
  pdf::CPdfTable* found = FindTable(table);
  if (found == nullptr) return false;
  return ForEachCell(table, row, column, true, [&](pdf::CPdfTable&, pdf::CPdfTableCell& cell, int, int) {
    for (const auto& side : sides) {
      if (side.value->space != ColorSpace::kCmyk && side.value->space != ColorSpace::kRgb) continue;
      if (side.value->ToRGB() == -1) continue;
      pdf::CPdfColor color;
      if (!ToPdfColor(*side.value, color)) return false;
      cell.SetBorderColor(side.sides, color);
    }
    return true;
  });
}

bool CPdfConvertWorker::SetHeaderRow(int32_t table_id, int32_t row, int32_t column, int32_t flag) {
  pdf::CPdfTable* table = FindTable(table_id);
  if (table == nullptr) return false;
  const CellRange range = ResolveCellRange(*table, row, column);
  for (int32_t r = std::max(range.first_row, 1); r <= range.last_row; ++r) table->SetHeaderRow(r - 1, flag & 0xFF);
  return true;
}

bool CPdfConvertWorker::SetKeepRow(int32_t table_id, int32_t row, int32_t column, int32_t flag) {
  pdf::CPdfTable* table = FindTable(table_id);
  if (table == nullptr) return false;
  const CellRange range = ResolveCellRange(*table, row, column);
  for (int32_t r = std::max(range.first_row, 1); r <= range.last_row; ++r) table->SetKeepRow(r - 1, flag & 0xFF);
  return true;
}

bool CPdfConvertWorker::SetCellRotation(int32_t table, int32_t row, int32_t column, int32_t direction) {
  int code;
  switch (direction) {
    case 0:
      code = 1;
      break;
    case 1:
      code = 3;
      break;
    case 2:
      code = 2;
      break;
    default:
      return FindTable(table) != nullptr;
  }
  return ForEachCell(table, row, column, false, [code](pdf::CPdfTable&, pdf::CPdfTableCell& cell, int, int) {
    cell.SetOrientation(code);
    return true;
  });
}

bool CPdfConvertWorker::SetRowHeight(int32_t table_id, int32_t row, int32_t, int32_t height, int32_t) {
  pdf::CPdfTable* table = FindTable(table_id);
  if (table == nullptr) return false;
  if (row == 0) {
    for (int r = 0; r < table->GetRowCount(); ++r) {
      if (table->SetRowHeight(r, height, 1) == 0) return false;
    }
    return true;
  }
  if (row == -1) row = current_row_;
  row = std::min(row, table->GetRowCount());
  if (row < 1) return false;
  return table->SetRowHeight(row - 1, height, 1) != 0;
}

bool CPdfConvertWorker::SetCellWidth(int32_t table_id, int32_t row, int32_t column, int32_t width, int32_t) {
  // An empty or negative width leaves the cells as they are.
  pdf::CPdfTable* found = FindTable(table_id);
  if (width < 0 || found == nullptr) return found != nullptr;
  // The cells of a row take their widths from left to right.
  const pdf::CPdfTable::WidthsInOrder order(*found);
  bool all_fit = true;
  const bool walked =
      ForEachCell(table_id, row, column, true, [&](pdf::CPdfTable& table, pdf::CPdfTableCell&, int r, int c) {
        const int before = table.GetCellWidth(c, r);
        if (table.SetCellWidth(c, r, width, 2) == 0) return false;
        // Narrowed to fit its host cell, and the column of a body set in
        // columns when another column follows; the other cells go on.
        const auto fit = [&](int64_t excess) {
          if (excess <= 0) return;
          const int asked = table.GetCellWidth(c, r);
          const auto fitted = static_cast<int>(FittedCellWidth(before, asked, excess));
          if (fitted != asked) table.SetCellWidth(c, r, fitted, 2);
          all_fit = false;
        };
        const pdf::CPdfTextArea* host = table.GetHostArea();
        if (host != nullptr && host->GetKind() == pdf::AreaKind::kTableCell) {
          fit(int64_t{table.GetLeft()} + table.GetWidth() - host->GetRect().right);
        }
        if (const pdf::CPdfPage* page = CurrentPage(); page != nullptr) {
          const int edge = NextColumnEdge(*page, table);
          const pdf::CPdfTableCell* first = table.GetCellAt(0, r);
          if (edge != INT32_MAX && first != nullptr) {
            fit(int64_t{first->GetRect().left} + table.GetRowWidth(table.GetCellCount(r), r) - edge);
          }
        }
        return true;
      });
  return walked && all_fit;
}

bool CPdfConvertWorker::SetCellVerticalAlignment(int32_t table, int32_t row, int32_t column, int32_t alignment) {
  pdf::VerticalAlignment code;
  switch (alignment) {
    case 1:
      code = pdf::VerticalAlignment::kMiddle;
      break;
    case 2:
      code = pdf::VerticalAlignment::kBottom;
      break;
    case 3:
      code = pdf::VerticalAlignment::kTop;
      break;
    default:
      return false;
  }
  return ForEachCell(table, row, column, false, [code](pdf::CPdfTable&, pdf::CPdfTableCell& cell, int, int) {
    cell.SetVerticalAlignment(code);
    return true;
  });
}

bool CPdfConvertWorker::SetCellMargin(int32_t table, int32_t row, int32_t column, int32_t left, int32_t top,
                                      int32_t right, int32_t bottom) {
  bool result = false;
  const bool walked = ForEachCell(table, row, column, true, [&](pdf::CPdfTable&, pdf::CPdfTableCell& cell, int, int) {
    if (cell.IsTable()) return false;
    result = cell.SetMargins(left, top, right, bottom) != 0;
    return true;
  });
  return walked && result;
}

bool CPdfConvertWorker::DeleteCell(int32_t table_id, int32_t row, int32_t column) {
  pdf::CPdfTable* table = FindTable(table_id);
  // An ended table keeps its cells: the text behind it holds no cell to delete, as in RTF.
  const auto open = [&](const TargetRecord& record) { return record.table.table == table_id; };
  if (table == nullptr || std::none_of(targets_.begin(), targets_.end(), open)) return false;
  ++deletions_;
  if (row == -1) row = current_row_;
  if (column == -1) column = current_column_;
  row = std::min(row, table->GetRowCount());
  const CellRange range = ResolveCellRange(*table, row, column);
  if (column == 0) {
    for (int32_t r = range.last_row; r >= std::max(range.first_row, 1); --r) table->DeleteRow(r - 1);
  } else {
    for (int32_t r = std::max(range.first_row, 1); r <= range.last_row; ++r) {
      const int count = table->GetCellCount(r - 1);
      if (count <= 0) continue;
      const int c = std::min(column, count);
      if (c >= 1 && table->GetCell(r - 1, c - 1) != nullptr && table->DeleteCell(c - 1, r - 1, 2) == 0) return false;
    }
  }
  // The cursor goes to the nearest cell that remains at or before it.
  const int32_t cursor_row = std::min(cell_cursor_.row, table->GetRowCount());
  const int32_t cursor_column = cell_cursor_.column;
  cell_cursor_.row = -1;
  cell_cursor_.column = -1;
  for (int32_t r = cursor_row; r >= 1; --r) {
    const int count = table->GetCellCount(r - 1);
    if (count <= 0) continue;
    const int32_t c = r == cursor_row ? std::min(cursor_column, count) : count;
    if (c >= 1) {
      cell_cursor_.row = r;
      cell_cursor_.column = c;
      break;
    }
  }
  // A table left without cells holds no text: what follows goes where the
  // table stands (the text target finds no cell), and the table stays open
  // until its end tag, which ends it and not the table around it.
  return FindTable(table_id) != nullptr;
}

bool CPdfConvertWorker::AddCell(int32_t table_id, int32_t row, int32_t column) {
  pdf::CPdfTable* table = FindTable(table_id);
  if (table == nullptr) return false;
  if (row == -1) row = current_row_;
  if (column == -1) column = current_column_;
  ActiveTarget()->AddTableCellRoom(1);
  if (table->AddCell(column - 1, row - 1, 2) == 0) return false;
  // A table that added cells make wider than its cell or column keeps that
  // width, but it does not reach into the next column of a body set in
  // columns, whose text would run over it.
  if (const pdf::CPdfPage* page = CurrentPage(); page != nullptr) {
    const int edge = NextColumnEdge(*page, *table);
    const int at = std::clamp(row - 1, 0, std::max(0, table->GetRowCount() - 1));
    if (edge != INT32_MAX) NarrowRowTo(*table, at, edge);
  }
  return true;
}

bool CPdfConvertWorker::SetRowPosition(int32_t table_id, int32_t row, int32_t position) {
  pdf::CPdfTable* table = FindTable(table_id);
  if (table == nullptr) return false;
  if (row == -1) row = current_row_;
  row = std::min(row, table->GetRowCount());
  const pdf::CPdfTextArea* host = table->GetHostArea();
  if (host == nullptr) return false;
  const int x = host->GetTextLeft() + position;
  const int limit = host->GetRect().right;
  // Narrows the cells of a row that reaches beyond the limit so that it ends there.
  const auto fit_row = [&](int r) {
    const pdf::CPdfTableCell* first = table->GetCellAt(0, r);
    if (first == nullptr) return false;
    const int count = table->GetCellCount(r);
    const int end = first->GetRect().left + table->GetRowWidth(count, r);
    if (end <= limit || count <= 0) return true;
    const int excess = end - limit;
    for (int c = 0; c < count; ++c) {
      // The excess is shared out evenly; the first cells take the remainder.
      const int share = excess / count + (c < excess % count ? 1 : 0);
      if (table->SetCellWidth(c, r, std::max(0, table->GetCellWidth(c, r) - share), 2) == 0) return false;
    }
    return true;
  };
  if (row == 0) {
    if (table->MoveBoxTo(x, table->GetTop()) == 0) return false;
    for (int r = 0; r < table->GetRowCount(); ++r) {
      if (!fit_row(r)) return false;
    }
    return true;
  }
  if (row < 1 || table->SetRowLeft(row - 1, x) == 0) return false;
  return fit_row(row - 1);
}

bool CPdfConvertWorker::SetCellBackgroundImage(int32_t table_id, int32_t row, int32_t column,
                                               const std::string& image) {
  pdf::CPdfTable* table = FindTable(table_id);
  if (table == nullptr) return false;
  if (row == -1) row = current_row_;
  if (column == -1) column = current_column_;
  return table->SetBackgroundImage(row, column, image.c_str()) != 0;
}

// ---- Frames and lines ----

int32_t CPdfConvertWorker::CreateTextFrame(const std::string& frame_name, const std::string& chained_to, int32_t x,
                                           int32_t y, int32_t width, int32_t height, int32_t vertical_alignment,
                                           int32_t, int32_t vertical_reference, int32_t border_width,
                                           CColorValue border_color, CColorValue background_color, int32_t wrap,
                                           int32_t rotation) {
  pdf::CPdfDocument* active = ActiveTarget();
  if (active == nullptr) return -1;
  int id = -1;
  if (active->FindFrameByName(frame_name.c_str(), &id) != nullptr) {
    current_frame_ = id;
    SelectTarget(3, id);
    return id;
  }
  pdf::CPdfPage* page = CurrentPage();
  const pdf::CPdfSection* section = page != nullptr ? active->FindSection(active->GetCurrentPageNumber()) : nullptr;
  if (section == nullptr) return -1;
  // A frame whose edges would leave the range of twips is not made.
  const int64_t far_left = int64_t{section->left_margin} + x;
  const auto in_twips = [](int64_t v) { return v >= INT32_MIN && v <= INT32_MAX; };
  if (!in_twips(far_left) || !in_twips(far_left + width) || !in_twips(int64_t{y} - height)) return -1;
  const int left = static_cast<int>(far_left);
  pdf::CPdfTextFrame* frame = active->CreateTextFrame(active->GetCurrentPageNumber(), left, y, y - height, left + width,
                                                      vertical_reference, &id, frame_name.c_str());
  if (frame == nullptr) return -1;
  const auto w = static_cast<float>(border_width);
  if (frame->SetBorderWidths(w, w, w, w) == 0) return id;
  if (!ToPdfColor(background_color, frame->GetBackgroundColor()) ||
      !ToPdfColor(border_color, frame->GetBorderColor())) {
    return 0;
  }
  if (frame->GetBackgroundColor().GetType() != pdf::ColorType::kUnset) frame->SetTransparent(0);
  // The frame is anchored in the body's text at the current position; one
  // made in a header or a footer is anchored there, and stands on every page
  // that shows it.
  pdf::CPdfTextArea* anchor = page->GetBodyArea();
  if (GetTargetMode() <= 2 && page->GetEditArea() != pdf::EditArea::kBody) anchor = page->GetEditTarget();
  if (anchor == nullptr || !anchor->AddFrameObstacle(*frame, 0)) return id;
  current_frame_ = id;
  SelectTarget(3, id);
  if (!chained_to.empty()) active->ChainFrame(frame, chained_to.c_str());
  frame->SetSizeMode(height >= 0 ? pdf::FrameSizeMode::kMinimumHeight : pdf::FrameSizeMode::kFollowContent);
  switch (vertical_alignment) {
    case 1:
      frame->SetVerticalAlignment(pdf::VerticalAlignment::kMiddle);
      break;
    case 2:
      frame->SetVerticalAlignment(pdf::VerticalAlignment::kBottom);
      break;
    case 3:
      frame->SetVerticalAlignment(pdf::VerticalAlignment::kTop);
      break;
    default:
      return id;
  }
  if (wrap == 1 || wrap == 2) {
    frame->SetWrap(wrap == 1 ? 0 : 1);
    frame->SetRotation(rotation);
  }
  return id;
}

bool CPdfConvertWorker::SetFrameColumns(const std::string& frame_name, int32_t columns, double width, double gutter) {
  pdf::CPdfDocument* active = ActiveTarget();
  int id = -1;
  pdf::CPdfTextFrame* frame = active != nullptr ? active->FindFrameByName(frame_name.c_str(), &id) : nullptr;
  return frame != nullptr && frame->SetColumns(columns, static_cast<int>(width), static_cast<int>(gutter)) != 0;
}

bool CPdfConvertWorker::IsFrameOverflowing(const std::string& frame_name) {
  pdf::CPdfDocument* active = ActiveTarget();
  int id = -1;
  const pdf::CPdfTextFrame* frame = active != nullptr ? active->FindFrameByName(frame_name.c_str(), &id) : nullptr;
  return frame != nullptr && frame->IsOverflowing();
}

bool CPdfConvertWorker::BreakFrame() {
  pdf::CPdfDocument* active = ActiveTarget();
  if (active == nullptr || current_frame_ < 0) return false;
  pdf::CPdfTextFrame* frame = active->FindFrame(current_frame_);
  if (frame == nullptr || frame->InsertFrameBreak() == 0) return false;
  // A frame that no other follows keeps what comes after its break: on a
  // line of its own, not run together with the words before it.
  return frame->GetNext() != nullptr || frame->NewLine() != 0;
}

bool CPdfConvertWorker::DrawLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t thickness, CColorValue color) {
  pdf::CPdfDocument* active = ActiveTarget();
  pdf::CPdfPage* page = CurrentPage();
  const pdf::CPdfSection* section = page != nullptr ? active->FindSection(active->GetCurrentPageNumber()) : nullptr;
  if (section == nullptr) return false;
  const int left = section->left_margin;
  const int top = page->HasHeader() ? page->ShownHeader()->GetRect().top : page->GetHeight() - section->top_margin;
  pdf::CPdfColor stroke;
  ToPdfColor(color, stroke);
  return active->AppendStrokeColor(stroke) != 0 && active->SetLineWidthInt(thickness) != 0 &&
         active->StrokeLineInt(left + x1, top - y1, left + x2, top - y2) != 0;
}

// ---- Bookmarks and links ----

bool CPdfConvertWorker::AddBookmark(const std::string& level, const std::string& title, const std::string& anchor,
                                    int32_t zoom, bool top_of_page, int32_t rgb, int32_t format) {
  pdf::CPdfDocument* active = ActiveTarget();
  if (CurrentPage() == nullptr || GetTextTarget() == nullptr) return false;
  constexpr float kFactor = 0.003921569f;
  const float red = static_cast<float>(rgb & 0xFF) * kFactor;
  const float green = static_cast<float>((rgb >> 8) & 0xFF) * kFactor;
  const float blue = static_cast<float>((rgb >> 16) & 0xFF) * kFactor;
  pdf::CPdfOutlineItem* item = active->AddBookmark(active->GetCurrentPageNumber(), level.c_str(), title.c_str(), 0, 0,
                                                   static_cast<float>(zoom), red, green, blue, format, -1);
  if (item == nullptr) return false;
  item->SetTopOfPage(top_of_page ? 1 : 0);
  // A name indexes the bookmark under it; an empty one is indexed here.
  item->SetAnchorName(anchor.c_str());
  if (anchor.empty()) active->IndexOutlineAnchor(item);
  return true;
}

bool CPdfConvertWorker::AddLink(const std::string& target, const std::string& anchor, int32_t page_number,
                                int32_t zoom) {
  pdf::CPdfPage* page = CurrentPage();
  pdf::CPdfTextArea* area = page != nullptr ? GetTextTarget() : nullptr;
  if (area == nullptr) return false;
  if (target.empty() && anchor.empty() && page_number == 0 && zoom == 0) {
    area->EndLink();
    return true;
  }
  const int height = page->GetHeight();
  const auto scale = static_cast<float>(zoom);
  if (target.empty()) {
    area->BeginPageLink(anchor.c_str(), page_number, 1, 0, height, 0, 0, scale);
  } else if (StartsWithNoCase(target, "http://") || StartsWithNoCase(target, "https://")) {
    area->BeginUriLink(anchor.c_str(), target.c_str());
  } else {
    area->BeginRemoteLink(anchor.c_str(), page_number, 1, 0, height, 0, 0, scale, target.c_str());
  }
  return true;
}

// ---- Attached files and form fields ----

bool CPdfConvertWorker::GetFormFieldValue(const std::string& field, std::string& value) {
  if (document_ == nullptr || !document_->HasPdfFiles()) return false;
  const char* found = document_->GetFieldValue(field.c_str());
  if (found == nullptr) return false;
  value = found;
  return true;
}

bool CPdfConvertWorker::MoveFormField(const std::string& field, int32_t x, int32_t y) {
  if (document_ == nullptr || !document_->HasPdfFiles()) return false;
  const long dx = pdf::RoundUnits(x);
  const long dy = -pdf::RoundUnits(y);
  return (field.empty() ? document_->MoveAllFields(dx, dy) : document_->MoveField(dx, dy, field.c_str())) != 0;
}

bool CPdfConvertWorker::FillFormField(const std::string& field, const std::string& value, int32_t, const std::string&,
                                      int32_t, const std::string& font_name, int32_t font_size, int32_t code_page) {
  if (document_ == nullptr || !document_->HasPdfFiles()) return false;
  if (document_->SetFieldValue(field.c_str(), value.c_str()) == 0) {
    // A choice field is not filled; the caller hears of it once.
    const pdf::CPdfFileField* found = document_->FindFileField(field.c_str());
    constexpr int kComboBox = 0x20000;
    if (found != nullptr && found->type == "/Ch" && unfillable_fields_.insert(field).second) {
      messages.push_back("the form field '" + field + "' is " +
                         ((found->flags & kComboBox) != 0 ? "a combo box" : "a list") + " and cannot be filled");
    }
    return false;
  }
  if (code_page < 1) code_page = DefaultCodePage();
  return document_->SetFieldFont(field.c_str(), font_name.c_str(), static_cast<float>(font_size), code_page) != 0;
}

bool CPdfConvertWorker::IsFormFieldOverset(const std::string& field, const std::string& value) {
  if (document_ == nullptr || !document_->HasPdfFiles()) return false;
  return document_->FieldValueOverflows(field.c_str(), value.c_str()) != 0;
}

bool CPdfConvertWorker::GetTemplateFileTexts(std::vector<std::string>& texts) {
  if (document_ == nullptr) return false;
  for (int file = 0; file < document_->GetFileCount(); ++file) {
    for (int page = 0; page < document_->GetFilePageCount(file); ++page) {
      for (int n = 0; n < document_->GetFilePageTextCount(file, page); ++n) {
        if (const std::u16string* text = document_->GetFilePageText(file, page, n)) {
          texts.push_back(WideToMultiByte(*text, 1252u));
        }
      }
    }
  }
  return true;
}

bool CPdfConvertWorker::UseTemplate(const std::string& file, const std::string&, const std::string& open_password,
                                    int32_t placement) {
  if (document_ == nullptr) return false;
  const bool attached = document_->AddPdfFile(file.c_str(), placement, open_password.c_str()) != 0;
  for (std::string& message : document_->TakeMessages()) messages.push_back(std::move(message));
  refused = refused || document_->HasRefusals();
  return attached;
}

// ---- Layers ----

bool CPdfConvertWorker::CreateLayer(const std::string& name, const std::string& group, const std::string& parent,
                                    int32_t intent, int32_t default_state, int32_t locked, int32_t, int32_t, int32_t) {
  if (document_ == nullptr) return false;
  // A layer is a document of its own, which holds no cell or frame of
  // another: what the markup puts into it there stays in the cell or frame.
  if (GetTargetMode() >= 3) {
    TellLeftOut(
        "a layer opened inside a table cell or a text frame is not made; its content stays in the cell or frame");
    layer_tags_.push_back(false);
    return true;
  }
  layer_tags_.push_back(true);
  pdf::CPdfLayer* owner = parent.empty() ? nullptr : document_->FindLayer(parent);
  // A layer below one that was too deep to be made is too deep as well; the
  // content of a layer that is not made goes on where it stands.
  const bool exists = document_->FindLayer(name) != nullptr;
  if (!exists &&
      (owner != nullptr ? owner->GetDepth() >= pdf::CPdfDocument::kMaxLayerDepth : unmade_layers_.contains(parent))) {
    unmade_layers_.insert(name);
    TellLeftOut("layers nested more than 64 deep are not made; their content stays where it stands");
    return true;
  }
  pdf::CPdfLayer* layer = document_->CreateLayer(name.c_str());
  if (layer == nullptr) return false;
  // A layer opened again by name receives the content that follows.
  document_->OpenLayer(name.c_str());
  layer->SetGroup(group.c_str());
  layer->SetDefaultState(default_state != 0 ? 1 : 0);
  if (owner != nullptr && owner != layer) {
    if (document_->AttachLayer(layer, owner)) {
      layer->SetParentName(parent.c_str());
    } else {
      TellLeftOut("a layer keeps its first parent and is not nested inside itself or more than 64 deep");
    }
  }
  if (intent != 0) layer->SetDesignIntent(1);
  if (locked != 0) layer->SetLocked(1);
  return true;
}

bool CPdfConvertWorker::EndLayer() {
  if (document_ == nullptr) return false;
  if (!layer_tags_.empty()) {
    const bool made = layer_tags_.back();
    layer_tags_.pop_back();
    if (!made) return true;
  }
  // A layer that no later tag opens again, in a document that takes no
  // later text, is finished as it ends.
  if (only_text_ && layers_open_once_) {
    document_->FinishLayer();
  } else {
    document_->EndLayer();
  }
  SelectTarget(0);
  return true;
}

}  // namespace vexo
