#include "pdf/layout/table.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <new>
#include <optional>
#include <unordered_set>
#include <vector>

#include "pdf/document/pdf_document.h"
#include "pdf/layout/drawing.h"
#include "pdf/layout/image_record.h"
#include "pdf/writer/page_writer.h"

namespace vexo::pdf {
namespace {

// Rows and cells from outside markup can add up beyond the range of twips:
// an edge that would leave it is refused, a sum is held to it.
bool InTwips(int64_t value) {
  return value >= std::numeric_limits<int>::min() && value <= std::numeric_limits<int>::max();
}

int Saturated(int64_t sum) {
  return static_cast<int>(std::clamp<int64_t>(sum, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// The bit of each side, in the order of the widths, and its double-line bit.
constexpr std::array<int, 6> kSideBits = {kBorderLeft,   kBorderRight,  kBorderTop,
                                          kBorderBottom, kBorderRising, kBorderFalling};
constexpr std::array<int, 4> kDoubleBits = {kBorderDoubleLeft, kBorderDoubleRight, kBorderDoubleTop,
                                            kBorderDoubleBottom};

bool Draws(int flags, int side) { return (flags & kSideBits[side]) || (side < 4 && (flags & kDoubleBits[side])); }

}  // namespace

BorderSplit SplitBorderWidth(int flags, int width) {
  if (width <= 0) return {};
  if (flags & 0xF00) return {width + 1, width + 1};
  return {width / 2, width / 2 + (width % 2)};
}

std::vector<int> CPdfBorderBox::SidesOf(int flags) {
  std::vector<int> sides;
  for (int side = 0; side < 6; ++side) {
    if ((flags & kSideBits[side]) || (side < 4 && (flags & kDoubleBits[side]))) sides.push_back(side);
  }
  return sides;
}

int CPdfBorderBox::GetBorderWidth(int side) const {
  const std::vector<int> sides = SidesOf(side);
  return sides.empty() ? 0 : widths_[sides.front()];
}

const CPdfColor* CPdfBorderBox::GetBorderColor(int side) const {
  const std::vector<int> sides = SidesOf(side);
  return sides.empty() ? nullptr : &(*colors_)[sides.front()];
}

void CPdfBorderBox::SetBorderColor(int sides, const CPdfColor& color) {
  const std::vector<int> chosen = SidesOf(sides);
  if (chosen.empty()) return;
  auto own = std::make_shared<BorderColors>(*colors_);
  for (const int side : chosen) (*own)[side] = color;
  colors_ = std::move(own);
}

std::shared_ptr<const CPdfBorderBox::BorderColors> CPdfBorderBox::SharedColors(bool black) {
  static const std::shared_ptr<const BorderColors> kUnset = std::make_shared<const BorderColors>();
  static const std::shared_ptr<const BorderColors> kBlack = [] {
    auto colors = std::make_shared<BorderColors>();
    for (CPdfColor& color : *colors) color.SetRGB(0, 0, 0);
    return std::shared_ptr<const BorderColors>(std::move(colors));
  }();
  return black ? kBlack : kUnset;
}

int CPdfBorderBox::SetLeftBorderSpace(int width) {
  spaces_[0] = width;
  return 1;
}

int CPdfBorderBox::SetRightBorderSpace(int width) {
  spaces_[1] = width;
  return 1;
}

int CPdfBorderBox::SetTopBorderSpace(int width) {
  spaces_[2] = width;
  return 1;
}

int CPdfBorderBox::SetBottomBorderSpace(int width) {
  spaces_[3] = width;
  return 1;
}

// ---- Cells ----

CPdfTableCell::CPdfTableCell(CPdfDocument* document, CPdfTable* owner, int left, int top, int bottom, int right,
                             int row, int column, int page_number)
    : CPdfTextArea(document, page_number, left, top, bottom, right, AreaKind::kTableCell) {
  owner_ = owner;
  widths_.fill(1);
  colors_ = SharedColors(true);
  if (document != nullptr) {
    const auto margins = document->GetDefaultCellMargins();  // left, right, top, bottom
    SetMargins(margins[0], margins[2], margins[1], margins[3]);
  }
  position_ = {column, row};
  // The document's count of table cells holds this cell while it lives.
  if (document != nullptr) document->CountTableCells(1);
}

CPdfTableCell::~CPdfTableCell() { Retire(); }

void CPdfTableCell::Retire() {
  if (counted_ && GetDocument() != nullptr) GetDocument()->CountTableCells(-1);
  counted_ = false;
  retired_ = true;
}

int CPdfTableCell::SetLeftBorderSpace(int width) {
  CPdfBorderBox::SetLeftBorderSpace(width);
  return SetBorderWidths(static_cast<float>(width), -1, -1, -1);
}

int CPdfTableCell::SetRightBorderSpace(int width) {
  CPdfBorderBox::SetRightBorderSpace(width);
  return SetBorderWidths(-1, -1, static_cast<float>(width), -1);
}

int CPdfTableCell::SetTopBorderSpace(int width) {
  CPdfBorderBox::SetTopBorderSpace(width);
  return SetBorderWidths(-1, static_cast<float>(width), -1, -1);
}

int CPdfTableCell::SetBottomBorderSpace(int width) {
  CPdfBorderBox::SetBottomBorderSpace(width);
  return SetBorderWidths(-1, -1, -1, static_cast<float>(width));
}

void CPdfTableCell::GetBox(int* left, int* top, int* bottom, int* right) const {
  const PdfBox box = GetRect();
  *left = box.left;
  *top = box.top;
  *bottom = box.bottom;
  *right = box.right;
}

int CPdfTableCell::SetBoxPageNumber(int number) {
  SetPageNumber(number);
  return 1;
}

int CPdfTableCell::TellTable() {
  // What the cells beside spread over this one comes before its own borders.
  if (owner_ != nullptr) owner_->SettleSpreadsOf(position_.row);
  std::array<BorderSplit, 4> split{};
  for (int side = 0; side < 4; ++side) {
    if (Draws(flags_, side))
      split[side] = SplitBorderWidth(flags_ & (kSideBits[side] | kDoubleBits[side]), widths_[side]);
  }
  SetBorderWidths(static_cast<float>(split[0].inner), static_cast<float>(split[2].inner),
                  static_cast<float>(split[1].inner), static_cast<float>(split[3].inner));
  if (owner_ == nullptr) return 1;
  return owner_->SpreadBorderSpaces(position_.column, position_.row, split[0].outer, split[2].outer, split[1].outer,
                                    split[3].outer);
}

std::pair<int, int> CPdfTableCell::GetBorderExtents() const {
  const int top = flags_ & (kBorderTop | kBorderDoubleTop) ? widths_[2] / 2 : 0;
  const int bottom = flags_ & (kBorderBottom | kBorderDoubleBottom) ? widths_[3] / 2 : 0;
  return {top, bottom};
}

void CPdfTableCell::TellExtents(std::pair<int, int> before) const {
  if (owner_ != nullptr && before != GetBorderExtents()) {
    owner_->OnExtentsChanged(position_.row, before, GetBorderExtents());
  }
}

int CPdfTableCell::SetBorderWidth(int sides, int width) {
  if (width <= 0) width = 1;
  const std::pair<int, int> before = GetBorderExtents();
  for (const int side : SidesOf(sides)) widths_[side] = width;
  TellExtents(before);
  return TellTable();
}

int CPdfTableCell::SetBorderFlags(int flags) {
  const std::pair<int, int> before = GetBorderExtents();
  flags_ = flags;
  TellExtents(before);
  return TellTable();
}

std::unique_ptr<CPdfTableCell> CPdfTableCell::Duplicate(int row, int column) const try {
  if (GetDocument() != nullptr && GetDocument()->GetTableCellRoom() <= 0) return nullptr;
  const PdfBox box = GetRect();
  auto copy = std::make_unique<CPdfTableCell>(GetDocument(), owner_, box.left, box.top, box.bottom, box.right, row,
                                              column, GetPageNumber());
  copy->fixed_height_ = fixed_height_;
  copy->widths_ = widths_;
  copy->colors_ = colors_;
  copy->flags_ = flags_;
  if (GetOrientation() != copy->GetOrientation()) copy->SetOrientation(GetOrientation());
  copy->CopyContentFrom(*this);
  return copy;
} catch (const std::bad_alloc&) {
  return nullptr;
}

int CPdfTableCell::CopyBorderFormat(const CPdfTableCell& other) {
  if (owner_ != nullptr) owner_->SettleSpreadsOf(position_.row);
  if (other.owner_ != nullptr) other.owner_->SettleSpreadAt(other.position_.row, other.position_.column);
  const std::pair<int, int> before = GetBorderExtents();
  widths_ = other.widths_;
  colors_ = other.colors_;
  flags_ = other.flags_;
  TellExtents(before);
  CopyFormatFrom(other);
  return TellTable();
}

namespace {

// Replaces every index by its mapped value once all of them are found, so
// that a failed remap leaves the content as it was.
template <typename Visit>
int RemapIndexes(const std::map<int, int>& map, Visit visit) {
  bool missing = false;
  visit([&](int& index) { missing = missing || (index >= 0 && !map.contains(index)); });
  if (missing) return 0;
  visit([&](int& index) {
    if (index >= 0) index = map.at(index);
  });
  return 1;
}

}  // namespace

int CPdfTableCell::RemapFontIndexes(const std::map<int, int>& map) {
  SettleFonts();
  return RemapIndexes(map, [this](const auto& apply) {
    for (TextParagraph& paragraph : paragraphs_) {
      for (TextLine& line : paragraph.lines) {
        for (TextRun& run : line.runs) apply(run.font_index);
      }
    }
  });
}

int CPdfTableCell::RemapImageIndexes(const std::map<int, int>& map) {
  return RemapIndexes(map, [this](const auto& apply) {
    if (placed_ != nullptr) {
      for (PlacedImage& image : placed_->images) apply(image.image_index);
    }
    for (TextParagraph& paragraph : paragraphs_) {
      for (TextLine& line : paragraph.lines) {
        for (TextRun& run : line.runs) apply(run.image_index);
      }
    }
  });
}

int CPdfTableCell::CanShrinkBy(int* delta) const {
  if (*delta >= 0) return 1;
  // A content height held at the range of int is summed in 64 bits.
  if (int64_t{GetTextHeight()} + *delta < GetContentHeight()) {
    *delta = static_cast<int>(std::min<int64_t>(0, int64_t{GetContentHeight()} - GetTextHeight()));
    return 0;
  }
  return 1;
}

void CPdfTableCell::EdgesMoved() {
  if (owner_ != nullptr) owner_->ForgetCellOrder(*this);
}

bool CPdfTableCell::MovesAlone() const {
  return placed_ == nullptr || (placed_->objects.empty() && placed_->anchored_frames.empty());
}

int CPdfTableCell::Relayout() {
  if (fixed_height_ || GetOrientation() != 1) return 1;
  // No row grows past what the layout can place; the sum is taken in 64 bits.
  const int content = std::min(GetContentHeight(), kMaxLayoutTwips);
  const int text = GetTextHeight();
  if (content == text) return 1;
  if (owner_ != nullptr) {
    const int64_t height = int64_t{GetHeight()} + content - text;
    return owner_->SetRowHeight(
        position_.row,
        static_cast<int>(std::clamp<int64_t>(height, std::numeric_limits<int>::min(), std::numeric_limits<int>::max())),
        0);
  }
  return SetTextHeight(content);
}

int64_t CPdfTableCell::RoomToGrow() const {
  const int64_t room = CPdfTextArea::RoomToGrow();
  if (!preparing_fields_ || fixed_height_ || GetOrientation() != 1 || owner_ == nullptr || owner_->HasParts()) {
    return room;
  }
  const CPdfTextArea* host = owner_->GetHostArea();
  // A row that grows moves the rows below it and what follows the table.
  return host == nullptr ? room : room + host->RoomToGrow();
}

void CPdfTableCell::PrepareFields(int depth) {
  if (IsRetired() || GetDocument() == nullptr) return;
  preparing_fields_ = true;
  const int64_t before = GetContentHeight();
  for (const TextParagraph& paragraph : GetParagraphs()) {
    for (const TextLine& line : paragraph.lines) {
      for (const TextRun& run : line.runs) {
        if (run.object_id < 0 || run.band) continue;
        CPdfTable* nested = GetDocument()->FindTable(run.object_id);
        if (nested != nullptr && nested != owner_ && nested->GetHostArea() == this && !nested->HasParts()) {
          nested->PrepareFields(depth + 1);
        }
      }
    }
  }
  // A nested table that grew makes this row grow with it.
  if (GetContentHeight() != before) Relayout();
  ResolveFields();
  preparing_fields_ = false;
}

int CPdfTableCell::WriteAt(int page_number, int left, int top) {
  SetPageNumber(page_number);
  MoveTo(left, top);
  written_ = 0;
  const int result = Write();
  return result && DrawBorders();
}

int CPdfTableCell::DrawBorders() {
  CPdfDocument* document = GetDocument();
  if (document == nullptr || !document->SelectPage(GetPageNumber())) return 0;
  PdfWriterContext& context = document->GetWriterContext();
  const PdfBox box = GetRect();
  const float left = static_cast<float>(box.left), right = static_cast<float>(box.right);
  const float top = static_cast<float>(box.top), bottom = static_cast<float>(box.bottom);
  std::array<float, 4> half{};
  for (int side = 0; side < 4; ++side) {
    const float w = static_cast<float>(widths_[side]);
    if (flags_ & kDoubleBits[side]) {
      half[side] = w;
    } else if (flags_ & kSideBits[side]) {
      half[side] = widths_[side] % 2 == 0 ? w * 0.5f - 1.0f : w * 0.5f - 0.5f;
    }
  }
  const auto line = [&](int side, float x1, float y1, float x2, float y2) {
    document->AppendStrokeColor((*colors_)[side]);
    SetLineWidth(context, static_cast<float>(widths_[side]));
    PathMoveTo(context, x1, y1);
    LineToAndStroke(context, x2, y2);
  };
  const float left_offset = (flags_ & kBorderLeft) && widths_[0] > 1 ? 0.5f : 0.0f;
  for (int side = 0; side < 4; ++side) {
    const float w = static_cast<float>(widths_[side]);
    const bool single = (flags_ & kSideBits[side]) && !(flags_ & kDoubleBits[side]);
    const bool twin = (flags_ & kDoubleBits[side]) != 0;
    if (!single && !twin) continue;
    const float y_top = top + half[2], y_bottom = bottom - half[3];
    const float x_left = left - half[0], x_right = right + half[1];
    switch (side) {
      case 0:
        if (single) line(0, left + left_offset, y_top, left + left_offset, y_bottom);
        if (twin) {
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
  if (flags_ & kBorderRising) line(4, left, bottom, right, top);
  if (flags_ & kBorderFalling) line(5, left, top, right, bottom);
  return 1;
}

// ---- Tables ----

CPdfTable::CPdfTable(CPdfDocument* document, int page_number, int rows, int columns, int left, int top, int cell_width,
                     int row_height)
    : default_row_height_(row_height),
      default_cell_width_(cell_width),
      column_count_(columns),
      page_index_(page_number - 1),
      document_(document) {
  // The table's box follows its cells: it stays in twips however many there were to be.
  box_ = {left, top, Saturated(top - int64_t{rows} * row_height), Saturated(left + int64_t{columns} * cell_width)};
  try {
    for (int i = 0; i < rows; ++i) {
      const int64_t row_top = top - int64_t{i} * row_height;
      rows_.emplace_back().height = row_height;
      height_sum_ += row_height;
      for (int j = 0; j < columns; ++j) {
        const int64_t cell_left = left + int64_t{j} * cell_width;
        if (SetCell(i, j, MakeCell(cell_left, row_top, row_top - row_height, cell_left + cell_width, i, j)) == 0) {
          if (rows_.back().cells.empty()) {
            rows_.pop_back();
            height_sum_ -= row_height;
          }
          return;
        }
      }
    }
  } catch (const std::bad_alloc&) {
    // A row record that could not be made: the table keeps what it has.
  }
  shifts_.Reset(rows_.size());
}

int CPdfTable::SetCell(int row, int column, std::unique_ptr<CPdfTableCell> cell) {
  SettleSpreads();
  SettleMoves();
  ForgetExtents();
  if (cell == nullptr || row < 0 || row > GetRowCount()) return 0;
  if (row == GetRowCount()) {
    TableRow record;
    record.height = default_row_height_;
    rows_.push_back(std::move(record));
    shifts_.Append();
    height_sum_ += default_row_height_;
  }
  cell->SetOwnerTable(this);
  auto& cells = rows_[row].cells;
  if (column < 0 || column > static_cast<int>(cells.size())) column = static_cast<int>(cells.size());
  cells.insert(cells.begin() + column, std::move(cell));
  rows_[row].cells_in_order = -1;
  if (max_cells_ >= 0) max_cells_ = std::max(max_cells_, static_cast<int>(cells.size()));
  return 1;
}

std::unique_ptr<CPdfTableCell> CPdfTable::DetachCell(int row, int column) {
  SettleSpreads();
  SettleMoves();
  ForgetExtents();
  if (GetCell(row, column) == nullptr) return nullptr;
  auto& cells = rows_[row].cells;
  std::unique_ptr<CPdfTableCell> cell = std::move(cells[column]);
  cells.erase(cells.begin() + column);
  rows_[row].cells_in_order = -1;
  max_cells_ = -1;
  return cell;
}

int CPdfTable::RemoveCell(int row, int column) { return DetachCell(row, column) != nullptr ? 1 : 0; }

std::unique_ptr<CPdfTableCell> CPdfTable::MakeCell(int64_t left, int64_t top, int64_t bottom, int64_t right, int row,
                                                   int column) try {
  for (const int64_t edge : {left, top, bottom, right}) {
    if (!InTwips(edge)) return nullptr;
  }
  if (document_ != nullptr && document_->GetTableCellRoom() <= 0) return nullptr;
  auto cell =
      std::make_unique<CPdfTableCell>(document_, this, static_cast<int>(left), static_cast<int>(top),
                                      static_cast<int>(bottom), static_cast<int>(right), row, column, page_index_ + 1);
  cell->SetFixedHeight(0);
  return cell;
} catch (const std::bad_alloc&) {
  return nullptr;
}

int CPdfTable::GetCellCount(int row) const {
  return row >= 0 && row < GetRowCount() ? static_cast<int>(rows_[row].cells.size()) : 0;
}

CPdfTableCell* CPdfTable::GetCell(int row, int column) const {
  if (row < 0 || row >= GetRowCount() || column < 0 || column >= GetCellCount(row)) return nullptr;
  SettleRow(row);
  if (pending_move_.row == row && static_cast<size_t>(column) >= pending_move_.from) {
    // The next cell in order takes its own move; any other settles the row.
    if (static_cast<size_t>(column) == pending_move_.from) {
      MoveOwedCell(pending_move_.from++);
    } else {
      SettleMoves();
    }
  }
  return rows_[row].cells[column].get();
}

void CPdfTable::SettleRow(int row) const {
  const int64_t owed = shifts_.Owed(static_cast<size_t>(row));
  if (owed == 0) return;
  SettleSpreadsOf(row);
  // Settled first: a cell that moves its anchored frames may look at its row again.
  shifts_.Settle(static_cast<size_t>(row));
  for (const auto& cell : rows_[row].cells) cell->MoveTo(cell->GetRect().left, HoldTwips(cell->GetRect().top + owed));
}

void CPdfTable::SettleRows() const {
  SettleSpreads();
  SettleMoves();
  shifts_.SettleAll([this](size_t row, int64_t owed) {
    for (const auto& cell : rows_[row].cells) {
      cell->MoveTo(cell->GetRect().left, HoldTwips(cell->GetRect().top + owed));
    }
  });
}

void CPdfTable::MoveOwedCell(size_t column) const {
  const auto& cells = rows_[pending_move_.row].cells;
  if (column >= cells.size() || pending_move_.dx == 0) return;
  CPdfTableCell& cell = *cells[column];
  cell.MoveTo(static_cast<int>(cell.GetRect().left + pending_move_.dx), cell.GetRect().top);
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

bool CPdfTable::DeferMove(int row, int column, int64_t dx) {
  if (!widths_in_order_) return false;
  const size_t from = static_cast<size_t>(column) + 1;
  const auto& cells = rows_[row].cells;
  if (pending_move_.row != row || pending_move_.from != from) {
    SettleMoves();
    if (from >= cells.size()) return true;
    PendingMove fresh{row, from, 0, std::numeric_limits<int64_t>::max(), std::numeric_limits<int64_t>::min(), 0, 0};
    for (size_t i = from; i < cells.size(); ++i) {
      if (!cells[i]->MovesAlone()) return false;
      const PdfBox box = cells[i]->GetRect();
      fresh.lowest = std::min<int64_t>({fresh.lowest, box.left, box.right});
      fresh.highest = std::max<int64_t>({fresh.highest, box.left, box.right});
    }
    pending_move_ = fresh;
  }
  const int64_t next = pending_move_.dx + dx;
  const int64_t least = std::min(pending_move_.least, next);
  const int64_t most = std::max(pending_move_.most, next);
  if (pending_move_.lowest + least < -kMaxLayoutTwips || pending_move_.highest + most > kMaxLayoutTwips) {
    // An edge would be held at the bound on the way: the moves are made one by one.
    SettleMoves();
    return false;
  }
  pending_move_.dx = next;
  pending_move_.least = least;
  pending_move_.most = most;
  return true;
}

CPdfTable::WidthsInOrder::WidthsInOrder(CPdfTable& table) : table_(table), before_(table.widths_in_order_) {
  table.widths_in_order_ = true;
}

CPdfTable::WidthsInOrder::~WidthsInOrder() { table_.widths_in_order_ = before_; }

int CPdfTable::GetMaxCellCount() const {
  if (max_cells_ >= 0) return max_cells_;
  int most = 0;
  for (int row = 0; row < GetRowCount(); ++row) most = std::max(most, GetCellCount(row));
  max_cells_ = most;
  return most;
}

int CPdfTable::GetCellWidth(int column, int row) const {
  const CPdfTableCell* cell = GetCell(row, column);
  return cell ? cell->GetWidth() : 0;
}

int CPdfTable::GetRowHeight(int row) const { return row >= 0 && row < GetRowCount() ? rows_[row].height : 0; }

int CPdfTable::GetRowWidth(int count, int row) const {
  if (count <= 0) return 0;
  if (row < 0 || row >= GetRowCount() || count > GetCellCount(row)) return 0;
  // Widths stay as cells move: the cells are not settled for them.
  int64_t sum = 0;
  for (int column = 0; column < count; ++column) sum += rows_[row].cells[column]->GetWidth();
  return Saturated(sum);
}

int CPdfTable::GetWidth() const {
  int widest = 0;
  for (int row = 0; row < GetRowCount(); ++row) widest = std::max(widest, GetRowWidth(GetCellCount(row), row));
  return widest;
}

int CPdfTable::GetTopBorderExtent(int row) const {
  if (rows_.empty()) return 0;
  if (row == -1) row = 0;
  if (row == 0 && first_extent_ >= 0) return first_extent_;
  int extent = 0;
  for (const auto& cell : rows_[row].cells) {
    if (cell->GetBorderFlags() & (kBorderTop | kBorderDoubleTop)) {
      extent = std::max(extent, cell->GetBorderWidth(kBorderTop) / 2);
    }
  }
  if (row == 0) first_extent_ = extent;
  return extent;
}

int CPdfTable::GetBottomBorderExtent(int row) const {
  if (rows_.empty()) return 0;
  if (row == -1) row = GetRowCount() - 1;
  const bool last = row == GetRowCount() - 1;
  if (last && last_extent_ >= 0) return last_extent_;
  int extent = 0;
  for (const auto& cell : rows_[row].cells) {
    if (cell->GetBorderFlags() & (kBorderBottom | kBorderDoubleBottom)) {
      extent = std::max(extent, cell->GetBorderWidth(kBorderBottom) / 2);
    }
  }
  if (last) last_extent_ = extent;
  return extent;
}

void CPdfTable::OnExtentsChanged(int row, std::pair<int, int> before, std::pair<int, int> after) const {
  // A wider extent raises the row's; a narrower one that was the row's may lower it.
  const auto follow = [](int& kept, int old_extent, int new_extent) {
    if (kept < 0) return;
    if (new_extent >= kept) {
      kept = new_extent;
    } else if (old_extent == kept) {
      kept = -1;
    }
  };
  if (row == 0) follow(first_extent_, before.first, after.first);
  if (row == GetRowCount() - 1) follow(last_extent_, before.second, after.second);
}

int CPdfTable::GetHeight(int count) const {
  if (count < 0 || count > GetRowCount()) return 0;
  if (count == GetRowCount())
    return Saturated(int64_t{GetTopBorderExtent(0)} + height_sum_ + GetBottomBorderExtent(-1));
  int64_t sum = GetTopBorderExtent(0);
  for (int row = 0; row < count; ++row) sum += rows_[row].height;
  return Saturated(sum);
}

// The header rows are the table's leading rows with the header flag; copies
// of them that a page made there do not count.
int CPdfTable::GetHeaderRowCount() const {
  int count = 0;
  for (int row = 0; row < GetRowCount() && rows_[row].header; ++row) count += rows_[row].header_copy ? 0 : 1;
  return count;
}

int CPdfTable::GetHeaderHeight() const {
  int64_t sum = 0;
  bool any = false;
  for (int row = 0; row < GetRowCount() && rows_[row].header; ++row) {
    if (rows_[row].header_copy) continue;
    sum += rows_[row].height;
    any = true;
  }
  return any ? Saturated(sum + GetTopBorderExtent(0)) : 0;
}

void CPdfTable::SetHeaderRow(int row, int flag) {
  if (row < 0 || row >= GetRowCount() || rows_[row].header == (flag != 0)) return;
  rows_[row].header = flag != 0;
  rows_[row].keep_with_next = flag != 0;
}

void CPdfTable::SetKeepWithNext(int row, int flag) {
  if (row >= 0 && row < GetRowCount()) rows_[row].keep_with_next = flag != 0;
}

void CPdfTable::SetKeepRow(int row, int flag) {
  if (row >= 0 && row < GetRowCount()) rows_[row].keep = flag != 0;
}

int CPdfTable::SetCellWidth(int column, int row, int width, int mode) {
  CPdfTableCell* cell = GetCell(row, column);
  if (cell == nullptr || mode < 0 || mode > 2) return 0;
  const int64_t change = int64_t{width} - cell->GetWidth();
  if (change == 0) return 1;
  const PdfBox box = cell->GetRect();
  // A width whose edges would leave the range of twips changes nothing.
  if (pending_move_.row >= 0 && pending_move_.row != row) SettleMoves();
  const int64_t last_right =
      rows_[row].cells.back()->GetRect().right +
      (pending_move_.row == row && rows_[row].cells.size() - 1 >= pending_move_.from ? pending_move_.dx : 0);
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

void CPdfTable::GetBox(int* left, int* top, int* bottom, int* right) const {
  *left = box_.left;
  *top = box_.top;
  *bottom = box_.bottom;
  *right = box_.right;
}

int CPdfTable::SetBoxWidth(int width) {
  box_.right = HoldTwips(int64_t{box_.left} + width);
  return 1;
}

int CPdfTable::SetBoxHeight(int height) {
  box_.bottom = HoldTwips(int64_t{box_.top} - height);
  return 1;
}

int CPdfTable::MoveBoxTo(int x, int y) {
  SettleMoves();
  // Places far off any page, as rows below many high rows reach, are held
  // to the layout's bound; each cell keeps its offset within that bound.
  x = HoldTwips(x);
  y = HoldTwips(y);
  if (x == box_.left && y == box_.top) return 1;
  const int64_t dx = int64_t{x} - box_.left;
  const int64_t dy = int64_t{y} - box_.top;
  int moved = 1;
  for (TableRow& row : rows_) {
    for (const auto& cell : row.cells) {
      if (!cell->MoveTo(HoldTwips(cell->GetRect().left + dx), HoldTwips(cell->GetRect().top + dy))) moved = 0;
    }
  }
  box_ = {x, y, HoldTwips(int64_t{y} - (int64_t{box_.top} - box_.bottom)),
          HoldTwips(int64_t{x} + (int64_t{box_.right} - box_.left))};
  if (moved && dx != 0 && host_area_ != nullptr) host_area_->UpdateTableWidth(*this);
  return moved;
}

int CPdfTable::SetBoxPageNumber(int number) {
  if (number == page_index_ + 1) return 1;
  page_index_ = number - 1;
  for (TableRow& row : rows_) {
    for (const auto& cell : row.cells) cell->SetPageNumber(number);
  }
  return 1;
}

int CPdfTable::RemapFontIndexes(const std::map<int, int>& map) {
  int result = 1;
  for (TableRow& row : rows_) {
    for (const auto& cell : row.cells) {
      if (!cell->RemapFontIndexes(map)) result = 0;
    }
  }
  return result;
}

int CPdfTable::RemapImageIndexes(const std::map<int, int>& map) {
  int result = 1;
  for (TableRow& row : rows_) {
    for (const auto& cell : row.cells) {
      if (!cell->RemapImageIndexes(map)) result = 0;
    }
  }
  return result;
}

void CPdfTable::Renumber(int from_row) {
  for (int row = std::max(0, from_row); row < GetRowCount(); ++row) {
    for (int column = 0; column < GetCellCount(row); ++column) rows_[row].cells[column]->SetPosition(column, row);
  }
}

int CPdfTable::AddCell(int column, int row, int mode) {
  SettleSpreads();
  SettleMoves();
  ForgetExtents();
  if (row < 0 || row >= GetRowCount() || mode != 2) return 0;
  column = std::clamp(column, 0, GetCellCount(row));
  CPdfTableCell* at = GetCell(row, column);
  if (at == nullptr) return 0;
  const int w = at->GetWidth();
  const PdfBox box = at->GetRect();
  const int left = column > 0 ? GetCell(row, column - 1)->GetRect().right : box_.left;
  auto cell = MakeCell(left, box.top, box.bottom, int64_t{left} + w, row, column);
  if (cell == nullptr) return 0;
  for (int j = GetCellCount(row) - 1; j >= column; --j) {
    CPdfTableCell* later = GetCell(row, j);
    later->MoveTo(HoldTwips(int64_t{later->GetRect().left} + w), later->GetRect().top);
  }
  cell->CopyBorderFormat(*at);
  SetCell(row, column, std::move(cell));
  Renumber(row);
  ++column_count_;
  OnSizeChanged();
  return 1;
}

int CPdfTable::DeleteCell(int column, int row, int mode) {
  SettleSpreads();
  SettleMoves();
  ForgetExtents();
  CPdfTableCell* cell = GetCell(row, column);
  if (cell == nullptr) return 0;
  if (mode == 0 && column <= 0) return 0;
  if (!SetCellWidth(column, row, 0, mode)) return 0;
  retired_.push_back(DetachCell(row, column));
  retired_.back()->Retire();
  Renumber(row);
  column_count_ = std::max(1, column_count_ - 1);
  OnSizeChanged();
  return 1;
}

int CPdfTable::AddRow(int count, int position) {
  SettleSpreads();
  SettleMoves();
  ForgetExtents();
  if (document_ == nullptr) return 0;
  if (position < 0 || position >= GetRowCount()) position = GetRowCount();
  const TableRow* model = position > 0 ? &rows_[position - 1] : nullptr;
  if (count == -1) count = position > 0 ? GetCellCount(position - 1) : GetCellCount(0);
  if (count <= 0) return 0;
  if (document_->GetTableCellRoom() < count) return 0;
  // A row made under a font that sets nothing starts with no height.
  const int h =
      document_->FontSetsNothing()
          ? 0
          : static_cast<int>(std::clamp<long>(document_->GetLineHeight(), 0, std::numeric_limits<int>::max()));
  const bool appending = position == GetRowCount();
  if (appending && position > 0) SettleRow(position - 1);
  if (!appending) SettleRows();
  // Appending, the common case, needs no walk over the rows above.
  const int64_t top =
      position == GetRowCount() && position > 0 && !rows_[position - 1].cells.empty()
          ? rows_[position - 1].cells.front()->GetRect().bottom
          : int64_t{box_.top} - GetHeight(position) + (position == GetRowCount() ? GetBottomBorderExtent(-1) : 0);
  // The cells are made first, so that a row that cannot be made changes nothing.
  TableRow row;
  row.height = h;
  int64_t left = box_.left;
  for (int i = 0; i < count; ++i) {
    const CPdfTableCell* like = model && i < static_cast<int>(model->cells.size()) ? model->cells[i].get() : nullptr;
    const int width = like ? like->GetWidth() : default_cell_width_;
    auto cell = MakeCell(left, top, top - h, left + width, position, i);
    if (cell == nullptr) return 0;
    row.cells.push_back(std::move(cell));
    left += width;
  }
  for (int later = GetRowCount() - 1; later >= position; --later) {
    for (const auto& cell : rows_[later].cells) {
      cell->MoveTo(cell->GetRect().left, HoldTwips(int64_t{cell->GetRect().top} - h));
    }
  }
  rows_.insert(rows_.begin() + position, std::move(row));
  if (appending) {
    shifts_.Append();
  } else {
    shifts_.Reset(rows_.size());
  }
  if (max_cells_ >= 0) max_cells_ = std::max(max_cells_, count);
  height_sum_ += h;
  bool copied = true;
  model = position > 0 ? &rows_[position - 1] : nullptr;
  // Copying borders moves no cell across.
  const CellsHoldStill still(*this, position, position);
  for (int i = 0; model != nullptr && i < count; ++i) {
    if (i >= static_cast<int>(model->cells.size())) {
      copied = false;
      break;
    }
    rows_[position].cells[i]->CopyBorderFormat(*model->cells[i]);
  }
  if (position + 1 < GetRowCount()) Renumber(position);
  if (!copied) return 0;
  OnSizeChanged();
  return 1;
}

int CPdfTable::DeleteRow(int row) {
  SettleSpreads();
  SettleMoves();
  ForgetExtents();
  if (row < 0 || row >= GetRowCount()) return 0;
  SettleRows();
  const int h = rows_[row].height;
  for (int later = row + 1; later < GetRowCount(); ++later) {
    for (const auto& cell : rows_[later].cells) {
      cell->MoveTo(cell->GetRect().left, HoldTwips(int64_t{cell->GetRect().top} + h));
    }
  }
  for (auto& cell : rows_[row].cells) {
    cell->Retire();
    retired_.push_back(std::move(cell));
  }
  rows_.erase(rows_.begin() + row);
  shifts_.Reset(rows_.size());
  max_cells_ = -1;
  height_sum_ -= h;
  Renumber(row);
  OnSizeChanged();
  return 1;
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

void CPdfTable::SettleSpreadAt(int row, int column) const {
  if (column < 0) return;
  for (size_t k = 0; k < pending_spreads_.size(); ++k) {
    if (pending_spreads_[k].row == row) {
      WriteSpread(pending_spreads_[k], k == 1, static_cast<size_t>(column), static_cast<size_t>(column) + 1);
    }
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
  const CellPosition at = cell.GetPosition();
  if (at.row >= 0 && at.row < GetRowCount() && at.column >= 0 && at.column < GetCellCount(at.row) &&
      rows_[at.row].cells[at.column].get() == &cell) {
    rows_[at.row].cells_in_order = -1;
  } else {
    // A cell between two places, or not in the grid: no row is sure.
    cell_order_unsure_ = true;
  }
}

void CPdfTable::OnSizeChanged() {
  if (host_area_ != nullptr) host_area_->UpdateTableHeight(id_, GetHeight(GetRowCount()));
}

int CPdfTable::EndTable() {
  CPdfTextArea* end = GetPartArea(GetPartCount());
  if (end != nullptr && end->LastRunIsObject()) end->AddText("\n");
  return 1;
}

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

int CPdfTable::SetBackgroundImage(int row, int column, const char* name) {
  if (document_ == nullptr || name == nullptr || *name == '\0') return 0;
  if (row > 0 && column > 0) {
    CPdfTableCell* cell = GetCell(row - 1, column - 1);
    if (cell == nullptr || !cell->SetBackgroundImage(name)) return 0;
    cell->SetTransparent(0);
    return 1;
  }
  if (row > GetRowCount() || column > GetMaxCellCount()) return 0;
  const PdfImageRecord* image = document_->AddImage(name);
  if (image == nullptr) return 0;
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
  for (int row = 0; row < first; ++row) above += rows_[row].header_copy ? 0 : rows_[row].height;
  int shown = 0;
  for (int row = first; row < end; ++row) shown += rows_[row].height;
  int total = 0;
  for (const TableRow& row : rows_) total += row.header_copy ? 0 : row.height;
  // A picture's row counts the table's own rows.
  const auto grid_row = [&](int own) {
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
    ClipToRectangleInt(context, left, top, top - shown, left + width);
    Translate(context, static_cast<float>(x), static_cast<float>(y_top - h));
    ConcatMatrix(context, static_cast<float>(w) * 0.05f, 0, 0, static_cast<float>(h) * 0.05f, 0, 0);
    AppendPageContent(context, "/" + image->name + " Do\n");
    RestoreGraphicsState(context);
  };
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
      draw(index, left + cell->GetRect().left - base->GetRect().left, table_top, cell->GetWidth(), total);
    }
  }
}

int CPdfTable::InsertRows(int row, int count, int height) {
  SettleSpreads();
  SettleMoves();
  ForgetExtents();
  if (row < 0 || row > GetRowCount() || count < 0) return 0;
  if (count == 0) return 1;
  SettleRows();
  for (int r = row; r < GetRowCount(); ++r) {
    for (const auto& cell : rows_[r].cells) {
      cell->MoveTo(cell->GetRect().left, HoldTwips(int64_t{cell->GetRect().top} - height));
    }
  }
  std::vector<TableRow> fresh(static_cast<size_t>(count));
  rows_.insert(rows_.begin() + row, std::make_move_iterator(fresh.begin()), std::make_move_iterator(fresh.end()));
  shifts_.Reset(rows_.size());
  Renumber(row + count);
  return 1;
}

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
      copy.cells.push_back(std::move(cell));
    }
  }
  // The copies join the grid once the flow has passed the table, all in
  // one pass: inserting each at once would move every later row per page.
  pending_copies_.emplace_back(first, std::move(copies));
  return 1;
}

CPdfTable* CPdfTable::Clone() const {
  if (document_ == nullptr) return nullptr;
  int64_t cells = 0;
  for (const TableRow& row : rows_) cells += static_cast<int64_t>(row.cells.size());
  if (cells > document_->GetTableCellRoom()) return nullptr;
  SettleRows();
  int id = -1;
  CPdfTable* copy = document_->CreateTable(GetPageNumber(), GetRowCount(), 0, box_.left, box_.top, default_cell_width_,
                                           default_row_height_, &id);
  if (copy == nullptr || copy->GetRowCount() != GetRowCount()) return nullptr;
  for (int r = 0; r < GetRowCount(); ++r) {
    const TableRow& source = rows_[r];
    TableRow& target = copy->rows_[r];
    // The rows keep the heights that their cells were given.
    copy->height_sum_ += source.height - target.height;
    target.height = source.height;
    target.left_offset = source.left_offset;
    target.minimum_height = source.minimum_height;
    target.keep_with_next = source.keep_with_next;
    target.header = source.header;
    target.keep = source.keep;
    target.header_copy = source.header_copy;
    for (int c = 0; c < static_cast<int>(source.cells.size()); ++c) {
      if (copy->SetCell(r, c, source.cells[c]->Duplicate(r, c)) == 0) return nullptr;
    }
  }
  return copy;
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

int CPdfTable::WriteRow(int row) {
  SettleMoves();
  SettleRow(row);
  int result = 1;
  for (const auto& cell : rows_[row].cells) {
    if (!cell->WriteAt(cell->GetPageNumber(), cell->GetRect().left, cell->GetRect().top)) result = 0;
  }
  return result;
}

int CPdfTable::WritePart(int part, int page_number, int x, int top) {
  SettleMoves();
  if (document_ == nullptr || part < 0 || part > GetPartCount()) return 0;
  int first = -1, last = -1;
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
    DrawBackgroundImages(first, last + 1, x, y);
    for (int row = first; row <= last; ++row) {
      if (!WriteRow(row)) result = 0;
    }
  }
  document_->SelectPage(page_number);
  RestoreGraphicsState(context);
  return result;
}

int CPdfTable::IsWritten() const {
  for (const TableRow& row : rows_) {
    for (const auto& cell : row.cells) {
      if (!cell->IsWritten()) return 0;
    }
  }
  return 1;
}

void CPdfTable::ResolveRange(int row, int column, int* first_row, int* last_row, int* first_column,
                             int* last_column) const {
  *first_row = row;
  *last_row = row;
  *first_column = column;
  *last_column = column;
  if (row == 0) {
    *first_row = 1;
    *last_row = GetRowCount();
  }
  if (column == 0) {
    *first_column = 1;
    *last_column = -1;
  }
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
                if (nested != nullptr && seen.insert(nested).second) pending.push_back(nested);
              }
            }
          }
        }
      }
    }
  }
  if (!document_->TakeRepeatedTableCells(repeated_cells_)) return 0;
  for (CPdfTable* table : repeated_tables_) {
    for (TableRow& row : table->rows_) {
      for (const auto& cell : row.cells) cell->ForgetWritten();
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
    return floor && (cell.GetRect().top <= *floor || (cell.GetRect().bottom < *floor && cell.GetOrientation() != 1));
  };
  const auto cut = [&](const CPdfTableCell& cell) { return floor && cell.GetRect().bottom < *floor; };
  int shown_rows = GetRowCount();
  if (floor) {
    shown_rows = 0;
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
