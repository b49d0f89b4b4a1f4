// A table over pages: the parts that the flow gives it, the rows cut where
// a part ends, and the header rows repeated above later parts.
#include <algorithm>
#include <vector>

#include "pdf/document/pdf_document.h"
#include "pdf/layout/table.h"
#include "pdf/layout/table_detail.h"

namespace vexo::pdf {

int64_t CPdfTable::GetRowBlockHeight(int* row) const {
  // Rows that keep with the next one travel with it; header rows do so too.
  int64_t height = 0;
  while (*row < GetRowCount()) {
    height += rows_[*row].height;
    const bool joins = rows_[*row].keep_with_next && *row + 1 < GetRowCount();
    ++*row;
    if (!joins) break;
  }
  return height;
}

int CPdfTable::GetRowSplitHeight(int row, int overflow) const {
  if (row < 0 || row >= GetRowCount() || rows_[row].cells.empty()) return -1;
  int most = -1;
  for (const auto& cell : rows_[row].cells) {
    const int below = cell->GetBreakHeight(rows_[row].height - overflow);
    if (below < 0) return -1;
    most = std::max(most, below);
  }
  return most;
}

int CPdfTable::SplitRow(int row, int room) {
  SettleMoves();
  if (row < 0 || row >= GetRowCount() || rows_[row].keep || rows_[row].header) return 0;
  // Each cell must be able to keep its first line; one must give some up.
  if (GetRowSplitHeight(row, rows_[row].height - room) < 0) return 0;
  bool overflows = false;
  for (const auto& cell : rows_[row].cells) {
    const int limit = room - (cell->GetHeight() - cell->GetTextHeight());
    if (limit <= 0) return 0;
    if (cell->GetContentHeight() > limit) overflows = true;
  }
  if (!overflows || !AddRow(-1, row + 1)) return 0;
  TableRow& upper = rows_[row];
  TableRow& lower = rows_[row + 1];
  lower.keep_with_next = upper.keep_with_next;
  lower.left_offset = upper.left_offset;
  upper.keep_with_next = false;
  upper.minimum_height = -1;
  for (size_t i = 0; i < upper.cells.size() && i < lower.cells.size(); ++i) {
    CPdfTableCell& cell = *upper.cells[i];
    CPdfTableCell& next = *lower.cells[i];
    next.CopyFormatFrom(cell);
    const int limit = room - (cell.GetHeight() - cell.GetTextHeight());
    if (cell.GetContentHeight() > limit) cell.FlowInto(next, 0, limit);
  }
  SetRowHeight(row, room, 0);
  for (const auto& cell : lower.cells) cell->Relayout();
  return 1;
}

int CPdfTable::PlaceInFlow(int x, int y, int split, CPdfTextArea* area) {
  SettleMoves();
  if (area == nullptr) return -1;
  if (!HasParts()) {
    SetBoxPageNumber(GetPageOfArea(area));
    MoveBoxTo(x, y);
    if (host_area_ != area) host_area_ = area;
  }
  if (split == 0) return 0;
  // The split asked for is always that of the part where the table ends so far.
  const bool first_part = !HasParts();
  const int64_t placed = rows_placed_;
  const int needed =
      ContinueOnPage((first_part ? box_.top : y) - area->GetTextBottom(), GetPageNumber() + GetPartCount());
  // A first page that would show the header rows alone gives the table up
  // when the flow can take it to the next area whole.
  if (split == 2 && first_part && needed > 0 && end_first_row_ <= GetHeaderRowCount()) {
    RemoveHeaderCopies(end_first_row_);
    parts_.pop_back();
    end_first_row_ = 0;
    rows_placed_ = placed;
    return 0;
  }
  return needed;
}

CPdfTextArea* CPdfTable::GetPartArea(int part) const {
  if (part < 0 || part > GetPartCount()) return nullptr;
  return part < GetPartCount() ? parts_[part].area : host_area_;
}

int CPdfTable::GetPageOfArea(const CPdfTextArea* area) const {
  if (area == nullptr) return GetPageNumber();
  for (int part = 0; part <= GetPartCount(); ++part) {
    if (GetPartArea(part) == area) return GetPageNumber() + part;
  }
  return area->GetPageNumber();
}

int CPdfTable::GetPartFirstRow(int part) const {
  return part < GetPartCount() ? parts_[part].first_row : end_first_row_;
}

int CPdfTable::ContinueOnPage(int available, int page) {
  SettleMoves();
  // The walk resumes where the last part ended, so only the page where the
  // table ends so far can be given its room.
  if (available < 0 || page != GetPageNumber() + GetPartCount()) return -1;
  const int64_t placed = rows_placed_;
  parts_.push_back({end_first_row_, available, host_area_});
  int needed = SplitRowsForPage(page + 1) ? GetHeightOnPage(page + 1) : -1;
  // The next page shows the header rows again, as rows of its own.
  if (needed > 0 && !RepeatHeaderRows(page + 1)) needed = -1;
  if (needed <= 0) {
    end_first_row_ = parts_.back().first_row;
    rows_placed_ = placed;
    parts_.pop_back();
  }
  return needed;
}

bool CPdfTable::MaySplitRow(int first, int last, int overflow) const {
  const TableRow& row = rows_[last];
  if (row.keep || row.header || overflow >= row.height) return false;
  if (last != first && !rows_[last - 1].header) return false;
  return GetRowSplitHeight(last, overflow) > 0;
}

int CPdfTable::SplitRowsForPage(int page) {
  SettleMoves();
  const int part = page - GetPageNumber() - 1;
  if (part < 0 || part >= GetPartCount()) return 0;
  const int available = parts_[part].available;
  if (rows_total_ < 0) {
    rows_total_ = 0;
    for (const TableRow& row : rows_) rows_total_ += row.height;
  }
  int leading = 0;
  while (leading < GetRowCount() && rows_[leading].header) ++leading;
  const int header = part > 0 ? GetHeaderHeight() : GetTopBorderExtent(0);
  int row = parts_[part].first_row;
  // The rows of a part add up in 64 bits: rows held at the layout's bound pass int.
  int64_t used = header;
  bool first_block = true;
  const auto place = [&](int r) {
    used += rows_[r].height;
    rows_placed_ += rows_[r].height;
  };
  // Cuts row r so that it keeps `room`; the upper part stays on this part.
  const auto split = [&](int r, int room) {
    const int old_height = rows_[r].height;
    if (room <= 0 || !SplitRow(r, room)) return false;
    rows_total_ += rows_[r].height + rows_[r + 1].height - old_height;
    place(r);
    return true;
  };
  // One walk over the blocks of the part, from the row where the last part ended.
  while (row < GetRowCount()) {
    if (first_block && part > 0 && (rows_[row].header_copy || row < leading)) {
      // The header rows stand on every later part already: its copies of
      // them, counted in the header height.
      ++row;
      continue;
    }
    int end = row;
    const int64_t height = GetRowBlockHeight(&end);
    const int last = end - 1;
    const int64_t overflow = used + height + GetBottomBorderExtent(last) - available;
    if (available <= 0 || overflow <= 0) {
      used += height;
      rows_placed_ += height;
      row = end;
      first_block = false;
      continue;
    }
    // The part is full. A block's last row is cut where the part ends when
    // it may be split; the next part begins with its remainder.
    if (MaySplitRow(row, last, Saturated(overflow))) {
      for (int r = row; r < last; ++r) place(r);
      if (split(last, Saturated(rows_[last].height - overflow))) {
        row = end;
        break;
      }
      for (int r = row; r < last; ++r) {
        used -= rows_[r].height;
        rows_placed_ -= rows_[r].height;
      }
    }
    // Otherwise the block moves to the next part. A part always takes some
    // of its first block, so that the table goes on: the rows that fit, and
    // the first one that does not cut where the room ends, or taken whole
    // when not even that fits. No row is lost below the part's end.
    if (first_block) {
      int r = row;
      while (r < last && used + rows_[r].height + GetBottomBorderExtent(r) <= available) place(r++);
      if (!split(r, Saturated(available - used - GetBottomBorderExtent(r))) && r == row) place(r++);
      row = r;
    }
    break;
  }
  end_first_row_ = row;
  return 1;
}

int CPdfTable::GetHeightOnPage(int page) const {
  const int part = page - GetPageNumber();
  if (part < 0 || part > GetPartCount()) return -1;
  if (part < GetPartCount()) return parts_[part].available;
  if (end_first_row_ >= GetRowCount()) return 0;
  // The rows from where the last part ended, under their repeated header rows.
  if (!HasParts()) return Saturated(height_sum_ + GetBottomBorderExtent(-1));
  return Saturated(rows_total_ - rows_placed_ + GetHeaderHeight() + GetBottomBorderExtent(-1));
}

int CPdfTable::GetRowsOfPage(int page, int* first, int* last) const {
  const int part = page - GetPageNumber();
  *first = -1;
  *last = -1;
  if (part < 0 || part > GetPartCount()) return 0;
  const int begin = GetPartFirstRow(part);
  const int end = part < GetPartCount() ? GetPartFirstRow(part + 1) : GetRowCount();
  if (begin < end) {
    *first = begin;
    *last = end - 1;
  }
  return 1;
}

int CPdfTable::HasRowsOnPage(int page) const {
  int first = -1, last = -1;
  return GetRowsOfPage(page, &first, &last) && first >= 0;
}

int CPdfTable::GetRowsInFirstPart() const { return HasParts() ? GetPartFirstRow(1) : GetRowCount(); }

int CPdfTable::RepeatHeaderRows(int page) {
  SettleMoves();
  const int part = page - GetPageNumber();
  if (part <= 0 || part > GetPartCount()) return 0;
  const int first = GetPartFirstRow(part);
  // The header rows above the page's first row, in order.
  std::vector<int> headers;
  for (int row = 0; row < first && rows_[row].header; ++row) {
    if (!rows_[row].header_copy) headers.push_back(row);
  }
  if (headers.empty()) return 1;
  // Copies grow with the pages as well as with the header: a page whose
  // copies the document cannot hold shows none, and the rows go on.
  int64_t cells = 0;
  for (const int row : headers) cells += GetCellCount(row);
  if (document_ != nullptr && cells > document_->GetTableCellRoom()) return 1;
  std::vector<TableRow> copies(headers.size());
  for (const int row : headers) SettleRow(row);
  for (size_t i = 0; i < headers.size(); ++i) {
    const TableRow& header = rows_[headers[i]];
    TableRow& copy = copies[i];
    copy.height = header.height;
    copy.left_offset = header.left_offset;
    copy.keep = header.keep;
    copy.header = true;
    copy.keep_with_next = true;
    copy.header_copy = true;
    for (size_t column = 0; column < header.cells.size(); ++column) {
      auto cell = header.cells[column]->Duplicate(first + static_cast<int>(i), static_cast<int>(column));
      if (cell == nullptr) return 0;
      cell->SetPageNumber(page);
      copy.width += cell->GetWidth();
      copy.cells.push_back(std::move(cell));
    }
  }
  // The copies join the grid once the flow has passed the table, all in
  // one pass: inserting each at once would move every later row per page.
  pending_copies_.emplace_back(first, std::move(copies));
  return 1;
}

void CPdfTable::RemoveHeaderCopies(int row) {
  if (!pending_copies_.empty() && pending_copies_.back().first == row) pending_copies_.pop_back();
}

void CPdfTable::InsertHeaderCopies() {
  if (pending_copies_.empty()) return;
  SettleRows();
  std::vector<TableRow> grid;
  grid.reserve(rows_.size() + pending_copies_.size() * pending_copies_.front().second.size());
  // Parts and copies come in row order, so one pointer walks each.
  std::vector<int> firsts;
  for (const TablePart& part : parts_) firsts.push_back(part.first_row);
  firsts.push_back(end_first_row_);
  size_t next = 0;
  size_t part = 0;
  int added = 0;
  for (int row = 0; row <= GetRowCount(); ++row) {
    for (; part < firsts.size() && firsts[part] == row; ++part) firsts[part] = row + added;
    for (; next < pending_copies_.size() && pending_copies_[next].first == row; ++next) {
      for (TableRow& copy : pending_copies_[next].second) {
        height_sum_ += copy.height;
        grid.push_back(std::move(copy));
        ++added;
      }
    }
    if (row < GetRowCount()) grid.push_back(std::move(rows_[row]));
  }
  for (size_t k = 0; k < parts_.size(); ++k) parts_[k].first_row = firsts[k];
  end_first_row_ = firsts.back();
  rows_ = std::move(grid);
  ForgetExtents();
  shifts_.Reset(rows_.size());
  pending_copies_.clear();
  Renumber(0);
}

int CPdfTable::DistributeParts(int x, int top) {
  InsertHeaderCopies();
  SettleRows();
  for (int part = 0; part <= GetPartCount(); ++part) {
    CPdfTextArea* area = GetPartArea(part);
    if (area == nullptr) return 0;
    int left = x;
    // Rows as high as the layout's bound add up beyond int.
    int64_t y = top;
    if (part > 0) {
      // A later part begins its area.
      left = area->GetTextLeft() + area->GetTableOffset(GetId());
      y = area->GetTextTop();
    }
    y -= GetTopBorderExtent(0);
    int first = -1, last = -1;
    GetRowsOfPage(GetPageNumber() + part, &first, &last);
    if (first < 0) continue;
    const int page = area->GetPageNumber();
    for (int row = first; row <= last; ++row) {
      // Cells of a row stand side by side from the part's left edge, or
      // from where the row was moved to.
      int64_t cell_left = int64_t{left} + rows_[row].left_offset;
      for (const auto& cell : rows_[row].cells) {
        cell->SetPageNumber(page);
        cell->MoveTo(Saturated(cell_left), Saturated(y));
        cell_left += cell->GetWidth();
      }
      y -= rows_[row].height;
    }
  }
  return 1;
}

int64_t CPdfTable::HeightWithin(int64_t room, int depth) const {
  SettleMoves();
  SettleRows();
  int64_t sum = GetTopBorderExtent(0);
  bool any = false;
  for (const TableRow& row : rows_) {
    if (sum + row.height <= room) {
      sum += row.height;
      any = true;
      continue;
    }
    int64_t part = 0;
    for (const auto& cell : row.cells) part = std::max(part, cell->HeightWithin(room - sum, depth));
    if (part > 0) return sum + part;
    break;
  }
  return any ? sum : 0;
}

}  // namespace vexo::pdf
