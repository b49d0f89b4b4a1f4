// Widths and moves of a table's cells: cell widths, row heights, the moves
// that a change owes the cells behind it, and the border spaces that cells
// spread over their neighbours.
#include <algorithm>
#include <cstdlib>
#include <limits>
#include <vector>

#include "pdf/document/pdf_document.h"
#include "pdf/layout/table.h"
#include "pdf/layout/table_detail.h"

namespace vexo::pdf {

void CPdfTable::MoveOwedCell(size_t column) const {
  const auto& cells = rows_[pending_move_.row].cells;
  if (column >= cells.size()) return;
  CPdfTableCell& cell = *cells[column];
  const int64_t owed = pending_move_.total - cell.move_mark_;
  cell.move_mark_ = pending_move_.total;
  if (owed == 0) return;
  moving_row_ = pending_move_.row;
  cell.MoveTo(HoldTwips(cell.GetRect().left + owed), cell.GetRect().top);
  moving_row_ = -1;
}

void CPdfTable::SettleMoves() const {
  if (pending_move_.row < 0) return;
  if (pending_move_.row < GetRowCount()) {
    for (size_t column = pending_move_.from; column < rows_[pending_move_.row].cells.size(); ++column) {
      MoveOwedCell(column);
    }
  }
  pending_move_ = {};
}

void CPdfTable::SettleHeldMoves() const {
  if (pending_move_.row >= 0 && pending_move_.highest + pending_move_.most > kMaxLayoutTwips) SettleMoves();
}

void CPdfTable::SettleMovesBefore(int row, size_t end) const {
  if (pending_move_.row != row) return;
  for (; pending_move_.from < end; ++pending_move_.from) MoveOwedCell(pending_move_.from);
}

bool CPdfTable::OweMove(int row, size_t first, int64_t dx) {
  if (pending_move_.row != row) {
    SettleMoves();
    pending_move_ = {};
    pending_move_.row = row;
    pending_move_.from = rows_[row].cells.size();
    pending_move_.lowest = std::numeric_limits<int64_t>::max();
    pending_move_.highest = std::numeric_limits<int64_t>::min();
  }
  const auto& cells = rows_[row].cells;
  if (first >= cells.size()) return true;
  // Cells in front of those that owe take what they owe; cells behind join
  // them, owing nothing so far.
  SettleMovesBefore(row, first);
  for (; pending_move_.from > first; --pending_move_.from) {
    CPdfTableCell& cell = *cells[pending_move_.from - 1];
    if (!cell.MovesAlone()) {
      SettleMoves();
      return false;
    }
    cell.move_mark_ = pending_move_.total;
    const PdfBox box = cell.GetRect();
    pending_move_.lowest =
        std::min<int64_t>({pending_move_.lowest, box.left - cell.move_mark_, box.right - cell.move_mark_});
    pending_move_.highest =
        std::max<int64_t>({pending_move_.highest, box.left - cell.move_mark_, box.right - cell.move_mark_});
  }
  const int64_t next = pending_move_.total + dx;
  const int64_t least = std::min(pending_move_.least, next);
  const int64_t most = std::max(pending_move_.most, next);
  // Moves to the right alone, each held at the bound, end where their sum
  // held there ends; a move back may not.
  const bool rising = pending_move_.rising && dx >= 0;
  if (!rising && (pending_move_.lowest + least < -kMaxLayoutTwips || pending_move_.highest + most > kMaxLayoutTwips)) {
    // An edge would be held at the bound on the way: the moves are made one by one.
    SettleMoves();
    return false;
  }
  pending_move_.rising = rising;
  pending_move_.total = next;
  pending_move_.least = least;
  pending_move_.most = most;
  return true;
}

bool CPdfTable::DeferMove(int row, int column, int64_t dx) {
  return widths_in_order_ && OweMove(row, static_cast<size_t>(column) + 1, dx);
}

CPdfTable::WidthsInOrder::WidthsInOrder(CPdfTable& table) : table_(table), before_(table.widths_in_order_) {
  table.widths_in_order_ = true;
}

CPdfTable::WidthsInOrder::~WidthsInOrder() { table_.widths_in_order_ = before_; }

int CPdfTable::SetCellWidth(int column, int row, int width, int mode) {
  CPdfTableCell* cell = GetCell(row, column);
  if (cell == nullptr || mode < 0 || mode > 2) return 0;
  int64_t change = int64_t{width} - cell->GetWidth();
  // Space taken from a neighbour is at most what the neighbour has: a cell
  // asked to grow further stops where the neighbour ends.
  if (const CPdfTableCell* neighbour = mode == 0   ? GetCell(row, column - 1)
                                       : mode == 1 ? GetCell(row, column + 1)
                                                   : nullptr;
      neighbour != nullptr && change > neighbour->GetWidth()) {
    change = std::max(0, neighbour->GetWidth());
  }
  if (change == 0) return 1;
  const PdfBox box = cell->GetRect();
  // A width whose edges would leave the range of twips changes nothing.
  if (pending_move_.row >= 0 && pending_move_.row != row) SettleMoves();
  const CPdfTableCell& last = *rows_[row].cells.back();
  const int64_t last_right = pending_move_.row == row && rows_[row].cells.size() - 1 >= pending_move_.from
                                 ? HoldTwips(last.GetRect().right + pending_move_.total - last.move_mark_)
                                 : last.GetRect().right;
  const int64_t moved_edge = mode == 0 ? box.left - change : mode == 1 ? box.right + change : last_right + change;
  if (!InTwips(change) || !InTwips(moved_edge) || !InTwips(box.right + change)) return 0;
  const int d = static_cast<int>(change);
  if (mode == 0) {
    cell->SetRect(box.left - d, box.top, box.bottom, box.right);
    if (CPdfTableCell* left = GetCell(row, column - 1)) {
      const PdfBox l = left->GetRect();
      left->SetRect(l.left, l.top, l.bottom, l.right - d);
    }
  } else if (mode == 1) {
    cell->SetRect(box.left, box.top, box.bottom, box.right + d);
    if (CPdfTableCell* right = GetCell(row, column + 1)) {
      const PdfBox r = right->GetRect();
      right->SetRect(r.left + d, r.top, r.bottom, r.right);
    }
  } else {
    cell->SetRect(box.left, box.top, box.bottom, box.right + d);
    for (int j = DeferMove(row, column, d) ? GetCellCount(row) : column + 1; j < GetCellCount(row); ++j) {
      CPdfTableCell* next = GetCell(row, j);
      const PdfBox r = next->GetRect();
      next->MoveTo(HoldTwips(int64_t{r.left} + d), r.top);
    }
  }
  cell->SetBorderFlags(cell->GetBorderFlags());
  OnSizeChanged();
  return 1;
}

int CPdfTable::SetRowHeight(int row, int height, int fix) {
  if (resizing_ || row < 0 || row >= GetRowCount()) return 1;
  SettleSpreadsOf(row);
  SettleRow(row);
  TableRow& record = rows_[row];
  if (!InTwips(int64_t{height} - record.height)) return 0;
  int d = height - record.height;
  if (d == 0) return 1;
  if (d < 0) {
    // A cell whose text fills it stops any shrink. The one that stopped the
    // last is asked first: the cells of a row each asking for a lower row in
    // turn then do not each walk the whole row.
    int probe = d;
    if (record.shrink_stop < record.cells.size()) record.cells[record.shrink_stop]->CanShrinkBy(&probe);
    if (probe == 0) return 1;
    for (size_t i = 0; i < record.cells.size() && d < 0; ++i) {
      record.cells[i]->CanShrinkBy(&d);
      if (d == 0) record.shrink_stop = i;
    }
    if (d == 0) return 1;
  }
  int64_t asked = int64_t{record.height} + d;
  if (record.minimum_height >= 0 && asked < record.minimum_height) asked = record.minimum_height;
  // A height whose bottom edges would leave the range of twips changes nothing.
  const int64_t lowest = rows_.back().cells.empty() ? 0
                                                    : rows_.back().cells.front()->GetRect().bottom +
                                                          shifts_.Owed(static_cast<size_t>(GetRowCount() - 1));
  const int64_t top = record.cells.empty() ? 0 : record.cells.front()->GetRect().top;
  if (!InTwips(asked) || !InTwips(top - asked) || !InTwips(lowest - (asked - record.height))) return 0;
  resizing_ = 1;
  const int new_height = static_cast<int>(asked);
  if (fix == 1) record.minimum_height = new_height;
  // Later rows move by the change really made, not by the one asked for.
  const int change = new_height - record.height;
  record.height = new_height;
  height_sum_ += change;
  for (const auto& cell : record.cells) cell->SetHeight(new_height);
  shifts_.ShiftFrom(static_cast<size_t>(row) + 1, -int64_t{change});
  resizing_ = 0;
  OnSizeChanged();
  return 1;
}

int CPdfTable::SetRowLeft(int row, int x) {
  SettleMoves();
  if (row < 0 || row >= GetRowCount() || rows_[row].cells.empty()) return 0;
  const int64_t dx = int64_t{HoldTwips(x)} - rows_[row].cells.front()->GetRect().left;
  if (dx == 0) return 1;
  rows_[row].left_offset = HoldTwips(int64_t{rows_[row].left_offset} + dx);
  int result = 1;
  for (const auto& cell : rows_[row].cells) {
    if (!cell->MoveTo(HoldTwips(int64_t{cell->GetRect().left} + dx), cell->GetRect().top)) result = 0;
  }
  return result;
}

int CPdfTable::SpreadBorderSpaces(int column, int row, int left, int top, int right, int bottom) {
  // The rows beside are looked at where their cells stand; the cells of
  // this row are taken one by one, each with its own move.
  if (pending_move_.row >= 0 && std::abs(pending_move_.row - row) == 1) SettleMoves();
  const CPdfTableCell* cell = GetCell(row, column);
  if (cell == nullptr) return 0;
  const PdfBox box = cell->GetRect();
  const int from = box.left - left;
  const int to = box.right + right;
  // Each cell of `beside` under or over the stretch from `from` to `to`, in order.
  const auto spread = [&](int beside, bool top_spaces, int width) {
    const auto& cells = rows_[beside].cells;
    if (std::binary_search(ordered_rows_.begin(), ordered_rows_.end(), beside)) {
      const auto first = std::partition_point(cells.begin(), cells.end(),
                                              [&](const auto& other) { return other->GetRect().right <= from; });
      const auto end =
          std::partition_point(first, cells.end(), [&](const auto& other) { return other->GetRect().left < to; });
      PendingSpread& pending = pending_spreads_[top_spaces ? 1 : 0];
      const auto at = static_cast<size_t>(first - cells.begin());
      const auto behind = static_cast<size_t>(end - cells.begin());
      // A stretch that holds no cell writes nothing.
      if (at >= behind) return;
      if (pending.row == beside && pending.first == at && pending.end == behind) {
        pending.width = width;
        return;
      }
      WriteSpread(pending, top_spaces, 0, std::numeric_limits<size_t>::max());
      pending = {beside, at, behind, width};
      return;
    }
    for (const auto& other : cells) {
      if (other->GetRect().left >= to || other->GetRect().right <= from) continue;
      if (top_spaces) {
        other->SetTopBorderSpace(width);
      } else {
        other->SetBottomBorderSpace(width);
      }
    }
  };
  if (row > 0) spread(row - 1, false, bottom);
  if (row + 1 < GetRowCount()) spread(row + 1, true, top);
  if (CPdfTableCell* before = GetCell(row, column - 1)) before->SetRightBorderSpace(left);
  if (CPdfTableCell* after = GetCell(row, column + 1)) after->SetLeftBorderSpace(right);
  return 1;
}

void CPdfTable::WriteSpread(PendingSpread& spread, bool top, size_t first, size_t end) const {
  if (spread.row < 0 || spread.row >= GetRowCount()) {
    spread = {};
    return;
  }
  const auto& cells = rows_[spread.row].cells;
  const size_t from = std::max(first, spread.first);
  const size_t to = std::min({end, spread.end, cells.size()});
  for (size_t i = from; i < to; ++i) {
    if (top) {
      cells[i]->SetTopBorderSpace(spread.width);
    } else {
      cells[i]->SetBottomBorderSpace(spread.width);
    }
  }
  // Written whole, the spread is done; written into one cell, it stays for
  // the others and for the spread that may replace it.
  if (first == 0 && end == std::numeric_limits<size_t>::max()) spread = {};
}

void CPdfTable::SettleSpreads() const {
  for (size_t k = 0; k < pending_spreads_.size(); ++k) {
    WriteSpread(pending_spreads_[k], k == 1, 0, std::numeric_limits<size_t>::max());
  }
}

void CPdfTable::SettleSpreadsOf(int row) const {
  for (size_t k = 0; k < pending_spreads_.size(); ++k) {
    if (pending_spreads_[k].row == row) {
      WriteSpread(pending_spreads_[k], k == 1, 0, std::numeric_limits<size_t>::max());
    }
  }
}

void CPdfTable::SettleSpreadAt(const CPdfTableCell& cell) const {
  for (size_t k = 0; k < pending_spreads_.size(); ++k) {
    if (pending_spreads_[k].row != cell.position_.row) continue;
    const CellPosition at = cell.Place();
    if (at.column < 0) return;
    WriteSpread(pending_spreads_[k], k == 1, static_cast<size_t>(at.column), static_cast<size_t>(at.column) + 1);
  }
}

void CPdfTable::SettleNumbersOf(int row) const {
  if (row < 0 || row >= GetRowCount()) return;
  const TableRow& record = rows_[row];
  for (; record.numbered < record.cells.size(); ++record.numbered) {
    record.cells[record.numbered]->SetPosition(static_cast<int>(record.numbered), row);
  }
}

CPdfTable::CellsHoldStill::CellsHoldStill(CPdfTable& table, int first_row, int last_row)
    : table_(table), before_(std::move(table.ordered_rows_)) {
  table.SettleSpreads();
  table.SettleMoves();
  if (table.cell_order_unsure_) {
    for (const TableRow& row : table.rows_) row.cells_in_order = -1;
    table.cell_order_unsure_ = false;
  }
  table.ordered_rows_.clear();
  for (int row = std::max(0, first_row - 1); row <= last_row + 1 && row < table.GetRowCount(); ++row) {
    if (table.CellsInOrder(row)) table.ordered_rows_.push_back(row);
  }
}

CPdfTable::CellsHoldStill::~CellsHoldStill() {
  table_.SettleSpreads();
  table_.ordered_rows_ = std::move(before_);
}

bool CPdfTable::CellsInOrder(int row) const {
  if (row < 0 || row >= GetRowCount()) return false;
  const TableRow& record = rows_[row];
  if (record.cells_in_order >= 0) return record.cells_in_order != 0;
  const auto& cells = record.cells;
  bool in_order = true;
  for (size_t i = 1; i < cells.size() && in_order; ++i) {
    const PdfBox before = cells[i - 1]->GetRect();
    const PdfBox box = cells[i]->GetRect();
    if (box.left < before.left || box.right < before.right) in_order = false;
  }
  record.cells_in_order = in_order ? 1 : 0;
  return in_order;
}

void CPdfTable::ForgetCellOrder(const CPdfTableCell& cell) const {
  if (moving_row_ >= 0) {
    rows_[moving_row_].cells_in_order = -1;
    return;
  }
  // A cell of the grid knows its row, if not yet its column.
  const int row = cell.position_.row;
  if (cell.in_grid_ && cell.GetOwnerTable() == this && row >= 0 && row < GetRowCount()) {
    rows_[row].cells_in_order = -1;
  } else {
    // A cell between two places, or not in the grid: no row is sure.
    cell_order_unsure_ = true;
  }
}

namespace {

// The tables that `cell` holds, each with the room that the cell has for it.
// A cell moved by the narrowing of its row has not moved the tables in it
// yet, which start at its text's left.
void AddHeldTables(const CPdfTableCell& cell, std::vector<TableRoom>& tables) {
  const CPdfDocument* document = cell.GetDocument();
  if (document == nullptr) return;
  for (CPdfTable* table : TablesHeldBy(cell, *document)) {
    tables.push_back({table, -1, int64_t{cell.GetRect().right} - cell.GetTextLeft()});
  }
}

}  // namespace

std::vector<CPdfTable*> TablesHeldBy(const CPdfTextArea& area, const CPdfDocument& document) {
  std::vector<CPdfTable*> held;
  for (const TextParagraph& paragraph : area.GetParagraphs()) {
    for (const TextLine& line : paragraph.lines) {
      for (const TextRun& run : line.runs) {
        if (run.object_id < 0 || run.band) continue;
        CPdfTable* table = document.FindTable(run.object_id);
        if (table != nullptr && table->GetHostArea() == &area) held.push_back(table);
      }
    }
  }
  return held;
}

void NarrowTables(std::vector<TableRoom> tables) {
  std::vector<CPdfTable*> narrowed;
  while (!tables.empty()) {
    const TableRoom next = tables.back();
    tables.pop_back();
    CPdfTable& table = *next.table;
    const int first = next.row < 0 ? 0 : next.row;
    const int end = next.row < 0 ? table.GetRowCount() : std::min(next.row + 1, table.GetRowCount());
    bool any = false;
    {
      const CPdfTable::WidthsInOrder order(table);
      for (int row = first; row < end; ++row) any = table.NarrowRow(row, next.room) || any;
    }
    if (!any) continue;
    narrowed.push_back(&table);
    for (int row = first; row < end; ++row) {
      for (int cell = 0; cell < table.GetCellCount(row); ++cell) {
        if (const CPdfTableCell* held = table.GetCell(row, cell)) AddHeldTables(*held, tables);
      }
    }
  }
  // A nested table that its narrowing made higher grows the row of the cell
  // that holds it: each came after those around it.
  for (auto table = narrowed.rbegin(); table != narrowed.rend(); ++table) {
    CPdfTextArea* host = (*table)->GetHostArea();
    if (host != nullptr && host->GetKind() == AreaKind::kTableCell) host->Relayout();
  }
}

}  // namespace vexo::pdf
