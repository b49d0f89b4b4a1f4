// Tables of the RTF output. Tables are found by the id that CreateTable
// gave them; rows and columns count from 1, 0 means all, -1 the current one.
#include <algorithm>
#include <atomic>

#include "convert/rtf/rtf_convert_worker.h"
#include "convert/tag/fitted_cell_width.h"

namespace vexo {

namespace {

std::atomic<int32_t> next_table_id{0};

// RTF rows hold at most 63 cells; the tables of a document hold at most a
// million together, rows and cells added later included, so that sizes in
// outside markup cannot exhaust the memory.
constexpr int32_t kMaxColumns = 63;
constexpr int64_t kMaxCells = 1000000;
constexpr const char* kCellsLeftOut = "rows and cells beyond the 1000000 table cells of a document are left out";
// Why a table is not made; its text stands where its tag stands.
constexpr const char* kWideTablesNotMade =
    "tables of more than 63 columns are not made, for an RTF row holds 63 cells at most: their text stands where "
    "the tag stands";
constexpr const char* kTablesBeyondCellsNotMade =
    "tables beyond the 1000000 table cells of a document are not made: their text stands where the tag stands";
constexpr const char* kAreaFull = "text that the header or footer cannot hold is left out";
constexpr const char* kRowFull = "cells beyond the 63 of an RTF row are not added";

}  // namespace

bool CRtfConvertWorker::CurrentRefused() const {
  const auto open = open_tables_.find(current_table_);
  return open != open_tables_.end() && open->second.refused;
}

richtext::Table* CRtfConvertWorker::Table(int32_t id) const {
  if (id < 0) id = current_table_;
  if (const auto open = open_tables_.find(id); open != open_tables_.end() && open->second.refused) return nullptr;
  richtext::Table* table = document_.FindTable(id);
  return table != nullptr ? table : document_.CurrentTable();
}

richtext::Row* CRtfConvertWorker::RowOf(int32_t row) {
  richtext::Table* table = Table(-1);
  if (row == -1) row = current_row_;
  if (table == nullptr || row < 1 || static_cast<size_t>(row) > table->rows.size()) return nullptr;
  return &table->rows[static_cast<size_t>(row) - 1];
}

std::vector<richtext::Cell*> CRtfConvertWorker::ResolveCell(int32_t row, int32_t column) {
  std::vector<richtext::Cell*> cells;
  richtext::Table* table = Table(-1);
  if (table == nullptr) return cells;
  if (row == -1) row = current_row_;
  if (column == -1) column = current_column_;
  for (size_t r = 0; r < table->rows.size(); ++r) {
    if (row != 0 && static_cast<int32_t>(r) + 1 != row) continue;
    auto& row_cells = table->rows[r].cells;
    for (size_t c = 0; c < row_cells.size(); ++c) {
      if (column != 0 && static_cast<int32_t>(c) + 1 != column) continue;
      cells.push_back(&row_cells[c]);
    }
  }
  return cells;
}

int32_t CRtfConvertWorker::CreateTable(int32_t rows, int32_t columns) {
  table_refusal_.clear();
  const int64_t cells = static_cast<int64_t>(rows) * columns;
  const int32_t id = ++next_table_id;
  auto open = open_tables_.find(current_table_);
  if (open != open_tables_.end()) open->second = OpenTable{current_row_, current_column_, open->second.refused};
  if (rows < 1 || columns < 1) {
    // No table of that size; the caller says so.
  } else if (columns > kMaxColumns) {
    table_refusal_ = kWideTablesNotMade;
  } else if (cells > kMaxCells - table_cells_) {
    table_refusal_ = kTablesBeyondCellsNotMade;
  } else if (document_.CreateTable(rows, columns, id) == nullptr) {
    if (document_.CursorNesting() >= richtext::Document::kMaxNesting) {
      table_refusal_ = kDeeplyNestedNotMade;
    } else if (document_.LeftOutOfAreas()) {
      table_refusal_ = kAreaFull;
    }
  } else {
    ++table_changes_;
    table_cells_ += cells;
    open_tables_[id] = OpenTable{current_row_, current_column_};
    return id;
  }
  // A table not made is current until its end tag, so that the commands
  // meant for it reach no other table; its text stays where the tag stands.
  open_tables_[id] = OpenTable{current_row_, current_column_, true};
  current_table_ = id;
  return -1;
}

bool CRtfConvertWorker::EndTable(int32_t) {
  // A table whose cells are all deleted has put the cursor behind it
  // already, and one not made holds no cursor: leaving either would leave
  // the table around it.
  const richtext::Table* ended = document_.FindTable(current_table_);
  const bool ok = CurrentRefused() || (ended != nullptr && ended->CellCount() == 0) ? true : document_.LeaveTable();
  open_tables_.erase(current_table_);
  if (!open_tables_.empty()) {
    const auto& [id, place] = *open_tables_.rbegin();
    current_table_ = id;
    current_row_ = place.row;
    current_column_ = place.column;
  } else {
    current_table_ = -1;
  }
  return ok;
}

bool CRtfConvertWorker::SetCurrentTable(int32_t table) {
  current_table_ = table;
  return true;
}

bool CRtfConvertWorker::SetCurrentRow(int32_t row) {
  if (row != -1) current_row_ = row;
  return true;
}

bool CRtfConvertWorker::SetCurrentColumn(int32_t column) {
  if (column != -1) current_column_ = column;
  return true;
}

bool CRtfConvertWorker::GetTableSize(int32_t table, int32_t& rows, int32_t& columns) {
  richtext::Table* found = Table(table);
  if (found == nullptr || found->rows.empty()) return false;
  rows = static_cast<int32_t>(found->rows.size());
  // The first row that has cells: one whose cells were all deleted has none.
  columns = 0;
  for (const richtext::Row& each : found->rows) {
    if (each.cells.empty()) continue;
    columns = static_cast<int32_t>(each.cells.size());
    break;
  }
  return rows > 0 && columns > 0;
}

bool CRtfConvertWorker::AddRow(int32_t table, int32_t mode, int32_t count) {
  richtext::Table* found = Table(table);
  if (found == nullptr) return false;
  for (int32_t i = 0; i < count; ++i) {
    size_t at = found->rows.size();
    if (mode == 2 && current_row_ >= 1) at = std::min(found->rows.size(), static_cast<size_t>(current_row_));
    const size_t like = at == 0 || found->rows.empty() ? 0 : at - 1;
    const int64_t cells = found->rows.empty() ? 0 : static_cast<int64_t>(found->rows[like].cells.size());
    // A row like one without cells has none, and is not made, as in PDF.
    if (cells == 0) return false;
    if (cells > kMaxCells - table_cells_) {
      AddMessageOnce(messages, kCellsLeftOut);
      return false;
    }
    if (!document_.InsertRow(found, at)) return false;
    ++table_changes_;
    table_cells_ += cells;
  }
  return true;
}

bool CRtfConvertWorker::SetCurrentCell(int32_t table, int32_t row, int32_t column, int32_t) {
  if (row == -1) row = current_row_;
  if (column == -1) column = current_column_;
  // A row beyond the table is its last, as in PDF; GoToCell clamps the column.
  richtext::Table* found = Table(table);
  if (found != nullptr && !found->rows.empty()) row = std::min<int64_t>(row, static_cast<int64_t>(found->rows.size()));
  return document_.GoToCell(found, static_cast<size_t>(std::max(row - 1, 0)),
                            static_cast<size_t>(std::max(column - 1, 0)));
}

bool CRtfConvertWorker::SetRowHeight(int32_t, int32_t row, int32_t, int32_t height, int32_t) {
  richtext::Table* table = Table(-1);
  if (table == nullptr) return false;
  if (row == 0) {
    for (richtext::Row& each : table->rows) each.height = height;
    return true;
  }
  richtext::Row* target = RowOf(row);
  if (target == nullptr) return false;
  target->height = height;
  return true;
}

namespace {

// A row as wide as the RTF writes it: a cell is a twip wide at least.
int64_t RowWidth(const richtext::Row& row) {
  int64_t width = 0;
  for (const richtext::Cell& cell : row.cells) width += std::max(cell.width, 1);
  return width;
}

}  // namespace

CRtfConvertWorker::NestedRowWidths* CRtfConvertWorker::NestedWidthsOf(const richtext::Table& table) {
  NestedRowWidths& kept = nested_widths_;
  if (kept.table == &table && kept.id == table.id && kept.changes == table_changes_) return &kept;
  kept = NestedRowWidths();
  const richtext::Story* parent = table.parent;
  size_t r = 0;
  size_t c = 0;
  if (parent == nullptr || parent->owner == nullptr || !richtext::Document::CellHolding(*parent->owner, parent, r, c)) {
    return nullptr;
  }
  kept.table = &table;
  kept.id = table.id;
  kept.changes = table_changes_;
  kept.host_width = std::max(parent->owner->rows[r].cells[c].width, 1);
  for (const richtext::Row& row : table.rows) {
    kept.rows.push_back(RowWidth(row));
    kept.sorted.insert(kept.rows.back());
  }
  return &kept;
}

// In a table nested in a cell, a width is narrowed as the PDF narrows it, so
// that both outputs give the table the same widths.
bool CRtfConvertWorker::SetCellWidth(int32_t, int32_t row, int32_t column, int32_t width, int32_t) {
  if (width < 0) return true;
  richtext::Table* table = Table(-1);
  if (table == nullptr) return false;
  if (row == -1) row = current_row_;
  if (column == -1) column = current_column_;
  NestedRowWidths* nested = NestedWidthsOf(*table);
  // Moves row `r` of the kept widths by the change of one of its cells.
  const auto resize = [&](size_t r, int32_t from, int32_t to) {
    int64_t& kept = nested->rows[r];
    nested->sorted.erase(nested->sorted.find(kept));
    kept += int64_t{std::max(to, 1)} - std::max(from, 1);
    nested->sorted.insert(kept);
  };
  bool any = false;
  bool all_fit = true;
  // 0 addresses every row (column), any other number just its own.
  const auto span = [](int32_t at, size_t count) -> std::pair<size_t, size_t> {
    if (at == 0) return {0, count};
    if (at < 1 || static_cast<size_t>(at) > count) return {0, 0};
    return {static_cast<size_t>(at) - 1, static_cast<size_t>(at)};
  };
  for (auto [r, rows_end] = span(row, table->rows.size()); r < rows_end; ++r) {
    auto& cells = table->rows[r].cells;
    for (auto [c, cells_end] = span(column, cells.size()); c < cells_end; ++c) {
      any = true;
      const int32_t before = cells[c].width;
      cells[c].width = width;
      if (nested == nullptr) continue;
      resize(r, before, width);
      const int64_t excess = *nested->sorted.rbegin() - nested->host_width;
      if (excess <= 0) continue;
      const auto fitted = static_cast<int32_t>(FittedCellWidth(before, width, excess));
      resize(r, width, fitted);
      cells[c].width = fitted;
      all_fit = false;
    }
  }
  return any && all_fit;
}

bool CRtfConvertWorker::SetCellMargin(int32_t, int32_t row, int32_t column, int32_t left, int32_t, int32_t, int32_t) {
  auto cells = ResolveCell(row, column);
  for (richtext::Cell* cell : cells) cell->margin = left;
  return !cells.empty();
}

bool CRtfConvertWorker::SetCellVerticalAlignment(int32_t, int32_t row, int32_t column, int32_t alignment) {
  richtext::VerticalAlignment value;
  switch (alignment) {
    case 1:
      value = richtext::VerticalAlignment::kMiddle;
      break;
    case 2:
      value = richtext::VerticalAlignment::kBottom;
      break;
    case 3:
      value = richtext::VerticalAlignment::kTop;
      break;
    default:
      return false;
  }
  auto cells = ResolveCell(row, column);
  for (richtext::Cell* cell : cells) cell->vertical = value;
  return !cells.empty();
}

bool CRtfConvertWorker::SetCellRotation(int32_t, int32_t row, int32_t column, int32_t direction) {
  auto cells = ResolveCell(row, column);
  for (richtext::Cell* cell : cells) cell->rotation = direction;
  return !cells.empty();
}

bool CRtfConvertWorker::SetCellColor(int32_t, int32_t row, int32_t column, CColorValue color) {
  auto cells = ResolveCell(row, column);
  for (richtext::Cell* cell : cells) cell->color = color.ToRGB();
  return !cells.empty();
}

bool CRtfConvertWorker::SetCellBorderWidth(int32_t, int32_t row, int32_t column, int32_t left, int32_t top,
                                           int32_t right, int32_t bottom) {
  auto cells = ResolveCell(row, column);
  for (richtext::Cell* cell : cells) {
    cell->borders[0] = left;
    cell->borders[1] = top;
    cell->borders[2] = right;
    cell->borders[3] = bottom;
  }
  return !cells.empty();
}

bool CRtfConvertWorker::SetCellBorderColor(int32_t, int32_t row, int32_t column, CColorValue left, CColorValue top,
                                           CColorValue right, CColorValue bottom) {
  auto cells = ResolveCell(row, column);
  for (richtext::Cell* cell : cells) {
    cell->border_colors[0] = left.ToRGB();
    cell->border_colors[1] = top.ToRGB();
    cell->border_colors[2] = right.ToRGB();
    cell->border_colors[3] = bottom.ToRGB();
  }
  return !cells.empty();
}

bool CRtfConvertWorker::SetHeaderRow(int32_t, int32_t row, int32_t, int32_t flag) {
  richtext::Table* table = Table(-1);
  if (table == nullptr) return false;
  if (row == 0) {
    for (richtext::Row& each : table->rows) each.header = flag != 0;
    return true;
  }
  richtext::Row* target = RowOf(row);
  if (target == nullptr) return false;
  target->header = flag != 0;
  return true;
}

bool CRtfConvertWorker::SetKeepRow(int32_t, int32_t row, int32_t, int32_t flag) {
  richtext::Row* target = RowOf(row);
  if (target == nullptr) return false;
  target->keep = flag != 0;
  return true;
}

bool CRtfConvertWorker::DeleteCell(int32_t, int32_t row, int32_t column) {
  richtext::Table* table = Table(-1);
  if (table == nullptr || table->rows.empty()) return false;
  if (row == -1) row = current_row_;
  if (column == -1) column = current_column_;
  // The addressed cells: a row, a column, the table, or else the cell that
  // holds the cursor (the addressed one when the cursor is elsewhere).
  // A row that lost its cells one by one stays, as in PDF; rows addressed
  // whole go.
  std::vector<std::pair<size_t, size_t>> doomed;
  std::vector<size_t> whole_rows;
  const size_t rows = table->rows.size();
  const auto clamp_row = [&](int32_t value) { return std::min(static_cast<size_t>(value), rows) - 1; };
  if (row >= 1 && column == 0) {
    const size_t r = clamp_row(row);
    whole_rows.push_back(r);
    for (size_t c = 0; c < table->rows[r].cells.size(); ++c) doomed.emplace_back(r, c);
  } else if (row == 0 && column >= 1) {
    for (size_t r = 0; r < rows; ++r) {
      const size_t count = table->rows[r].cells.size();
      if (count > 0) doomed.emplace_back(r, std::min(static_cast<size_t>(column), count) - 1);
    }
  } else if (row == 0 && column == 0) {
    for (size_t r = 0; r < rows; ++r) {
      whole_rows.push_back(r);
      for (size_t c = 0; c < table->rows[r].cells.size(); ++c) doomed.emplace_back(r, c);
    }
  } else {
    size_t r = 0;
    size_t c = 0;
    // A row without cells has none to delete, wherever the cursor stands.
    if (row >= 1 && column >= 1 && table->rows[clamp_row(row)].cells.empty()) return false;
    if (!richtext::Document::CellHolding(*table, document_.cursor().story, r, c)) {
      if (row < 1 || column < 1) return false;
      r = clamp_row(row);
      if (table->rows[r].cells.empty()) return false;
      c = std::min(static_cast<size_t>(column), table->rows[r].cells.size()) - 1;
    }
    doomed.emplace_back(r, c);
  }
  ++table_changes_;
  const richtext::Document::DeletedCells deleted = document_.DeleteCells(*table, doomed, {&keep_region_}, whole_rows);
  for (int32_t id : deleted.tables) open_tables_.erase(id);
  if (std::find(deleted.tables.begin(), deleted.tables.end(), current_table_) != deleted.tables.end()) {
    current_table_ = open_tables_.empty() ? -1 : open_tables_.rbegin()->first;
  }
  // The current cell follows the cursor, as text written next goes there.
  size_t r = 0;
  size_t c = 0;
  if (richtext::Document::CellHolding(*table, document_.cursor().story, r, c)) {
    current_row_ = static_cast<int32_t>(r) + 1;
    current_column_ = static_cast<int32_t>(c) + 1;
  } else {
    current_row_ = current_column_ = -1;
  }
  return deleted.cells > 0 || !whole_rows.empty();
}

bool CRtfConvertWorker::InsertCellBeside(size_t offset) {
  richtext::Table* table = CurrentRefused() ? nullptr : document_.CurrentTable();
  size_t row = 0;
  size_t column = 0;
  if (table == nullptr || !document_.CellOfCursor(row, column)) return false;
  if (table->rows[row].cells.size() >= static_cast<size_t>(kMaxColumns)) {
    AddMessageOnce(messages, kRowFull);
    return false;
  }
  if (table_cells_ >= kMaxCells) {
    AddMessageOnce(messages, kCellsLeftOut);
    return false;
  }
  ++table_cells_;
  ++table_changes_;
  auto& cells = table->rows[row].cells;
  richtext::Cell cell;
  cell.width = cells[column].width;
  cell.story = std::make_unique<richtext::Story>();
  cell.story->owner = table;
  cell.story->blocks.push_back(richtext::Block{std::make_unique<richtext::Paragraph>(), nullptr});
  cells.insert(cells.begin() + static_cast<std::ptrdiff_t>(column + offset), std::move(cell));
  return true;
}

// The new cell takes the cursor's place, as in PDF: the cell there and those
// behind it move on by one, and the text that follows goes into the new one.
bool CRtfConvertWorker::AddCell(int32_t, int32_t, int32_t) {
  size_t row = 0;
  size_t column = 0;
  if (!document_.CellOfCursor(row, column) || !InsertCellBeside(0)) return false;
  return document_.GoToCell(document_.CurrentTable(), row, column);
}

bool CRtfConvertWorker::SplitCell(int32_t, int32_t, int32_t) {
  richtext::Table* table = CurrentRefused() ? nullptr : document_.CurrentTable();
  size_t r = 0;
  size_t c = 0;
  if (table == nullptr || !document_.CellOfCursor(r, c)) return false;
  const int32_t half = std::max(table->rows[r].cells[c].width / 2, 1);
  table->rows[r].cells[c].width = half;
  if (!InsertCellBeside(1)) return false;
  table->rows[r].cells[c + 1].width = half;
  return true;
}

bool CRtfConvertWorker::SetRowPosition(int32_t, int32_t row, int32_t position) {
  richtext::Table* table = Table(-1);
  if (table == nullptr) return false;
  if (row == 0) {
    for (richtext::Row& each : table->rows) each.position = position;
    return true;
  }
  richtext::Row* target = RowOf(row);
  if (target == nullptr) return false;
  target->position = position;
  return true;
}

}  // namespace vexo
