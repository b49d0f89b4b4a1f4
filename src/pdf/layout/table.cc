// The grid of a table: border boxes, cells, rows and the edits of the grid.
#include "pdf/layout/table.h"

#include <algorithm>
#include <limits>
#include <new>
#include <vector>

#include "pdf/document/pdf_document.h"
#include "pdf/document/pdf_page.h"
#include "pdf/layout/table_detail.h"

namespace vexo::pdf {

// Builds and edits a table's grid: rows own their cells, and cells carry borders and text. Costly
// work is put off: border widths spread onto neighbours, sideways moves within one row, vertical
// shifts of rows and cell numbers are owed until a read or a later edit settles them. Code that
// goes to rows_ directly must therefore settle what it is about to read. Row widths, the height
// sum and the outer border extents are kept as running values, or marked unknown and worked out
// again on the next read. Edits that change the size tell the host area.
BorderSplit SplitBorderWidth(int flags, int width) {
  if (width <= 0) return {};
  // Any bit under this mask gives both halves the full width plus one, so a width of 4 becomes 5
  // and 5.
  if (flags & 0xF00) return {width + 1, width + 1};
  // The halves add up to the width, and the second takes the odd unit: 5 splits into 2 and 3, 1
  // into 0 and 1.
  return {width / 2, width / 2 + (width % 2)};
}

std::vector<int> CPdfBorderBox::SidesOf(int flags) {
  std::vector<int> sides;
  for (int side = 0; side < 6; ++side) {
    // The test for the first four sides comes before the lookup, so kDoubleBits is read at 0 to 3
    // only. A side whose single and double bits are both set is still listed once.
    if ((flags & kSideBits[side]) || (side < 4 && (flags & kDoubleBits[side]))) sides.push_back(side);
  }
  return sides;
}

// The getters below answer for one side. When `flags` names several, the lowest index wins,
// whatever the others hold, and -1 means that no side bit is set.
int CPdfBorderBox::FirstSideOf(int flags) {
  for (int side = 0; side < 6; ++side) {
    if ((flags & kSideBits[side]) || (side < 4 && (flags & kDoubleBits[side]))) return side;
  }
  return -1;
}

int CPdfBorderBox::GetBorderWidth(int side) const {
  const int first = FirstSideOf(side);
  return first < 0 ? 0 : widths_[first];
}

// The pointer leads into the shared colour set that the box holds now. SetBorderColor swaps that
// set for a new one, so the pointer should be read at once and not kept across a change.
const CPdfColor* CPdfBorderBox::GetBorderColor(int side) const {
  const int first = FirstSideOf(side);
  return first < 0 ? nullptr : &(*colors_)[first];
}

void CPdfBorderBox::SetBorderColor(int sides, const CPdfColor& color) {
  const std::vector<int> chosen = SidesOf(sides);
  if (chosen.empty()) return;
  // Boxes share one colour set, so the change goes into a copy of it that then takes its place.
  // Writing into the shared set would recolour every other box that holds it.
  auto own = std::make_shared<BorderColors>(*colors_);
  for (const int side : chosen) (*own)[side] = color;
  colors_ = std::move(own);
}

// Both sets are made once, on first use, and handed out by pointer, so a box with default colours
// costs no colour array of its own.
std::shared_ptr<const CPdfBorderBox::BorderColors> CPdfBorderBox::SharedColors(bool black) {
  static const std::shared_ptr<const BorderColors> kUnset = std::make_shared<const BorderColors>();
  static const std::shared_ptr<const BorderColors> kBlack = [] {
    auto colors = std::make_shared<BorderColors>();
    for (CPdfColor& color : *colors) color.SetRGB(0, 0, 0);
    return std::shared_ptr<const BorderColors>(std::move(colors));
  }();
  return black ? kBlack : kUnset;
}

// The four setters return 1 whatever the width. The places in spaces_ run left, right, top,
// bottom, the same order as the first four of widths_.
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
  // Every side starts one unit wide and black, but the width of a side counts only once its flag
  // is set.
  widths_.fill(1);
  colors_ = SharedColors(true);
  if (document != nullptr) {
    const auto margins = document->GetDefaultCellMargins();  // left, right, top, bottom
    // The defaults come as left, right, top, bottom while SetMargins is given left, top, right,
    // bottom, hence the swapped middle indexes.
    SetMargins(margins[0], margins[2], margins[1], margins[3]);
  }
  // A CellPosition holds the column first, the reverse of this constructor's parameters.
  position_ = {column, row};
  // The document's count of table cells holds this cell while it lives.
  if (document != nullptr) document->CountTableCells(1);
}

CPdfTableCell::~CPdfTableCell() { Retire(); }

// Runs when a cell is deleted from the grid and again from the destructor. Clearing counted_ makes
// the second run harmless: the document's count goes down once for each cell, and as early as the
// deletion.
void CPdfTableCell::Retire() {
  if (counted_ && GetDocument() != nullptr) GetDocument()->CountTableCells(-1);
  counted_ = false;
  retired_ = true;
  in_grid_ = false;
}

// Inserting or detaching a cell leaves the column numbers behind it stale, so the table brings the
// row's numbers up to date before position_ is read. Outside the grid there is nothing to settle
// and the stored place is returned as it stands. Code that needs only the row may read
// position_.row directly, since row edits renumber at once.
CellPosition CPdfTableCell::Place() const {
  if (in_grid_ && owner_ != nullptr) owner_->SettleNumbersOf(position_.row);
  return position_;
}

// These overrides keep the base class's space and also pass it on as a border width of the text
// area. SetBorderWidths takes its sides as left, top, right, bottom, with -1 in the places of the
// sides that this call is not about.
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

// Shares out the cell's borders after a change of flags or widths: the inner part of each drawn
// border goes to this cell, the outer part to the table, which spreads it over the neighbours. A
// side that is not drawn passes on zero, so that clearing a flag also takes its width back.
int CPdfTableCell::TellTable() {
  // What the cells beside spread over this one comes before its own borders.
  if (owner_ != nullptr) owner_->SettleSpreadsOf(position_.row);
  std::array<BorderSplit, 4> split{};
  for (int side = 0; side < 4; ++side) {
    if (Draws(flags_, side))
      split[side] = SplitBorderWidth(flags_ & (kSideBits[side] | kDoubleBits[side]), widths_[side]);
  }
  // The split array runs left, right, top, bottom, and both this call and the spread below take
  // left, top, right, bottom.
  SetBorderWidths(static_cast<float>(split[0].inner), static_cast<float>(split[2].inner),
                  static_cast<float>(split[1].inner), static_cast<float>(split[3].inner));
  if (owner_ == nullptr) return 1;
  // The column matters here, as it decides which neighbours get the outer parts, so the settled
  // place is asked for and not position_.
  const CellPosition at = Place();
  return owner_->SpreadBorderSpaces(at.column, at.row, split[0].outer, split[2].outer, split[1].outer, split[3].outer);
}

// How far the top and bottom borders reach out, as half their width rounded down: a drawn border
// of 5 gives 2, one of 1 gives 0. The table's first and last rows add the largest of these to its
// height.
std::pair<int, int> CPdfTableCell::GetBorderExtents() const {
  const int top = flags_ & (kBorderTop | kBorderDoubleTop) ? widths_[2] / 2 : 0;
  const int bottom = flags_ & (kBorderBottom | kBorderDoubleBottom) ? widths_[3] / 2 : 0;
  return {top, bottom};
}

// Must run after the fields have changed, with the extents read before the change. The table needs
// both: the old value shows whether this cell may have been the one that set the row's extent.
void CPdfTableCell::TellExtents(std::pair<int, int> before) const {
  if (owner_ != nullptr && before != GetBorderExtents()) {
    owner_->OnExtentsChanged(position_.row, before, GetBorderExtents());
  }
}

int CPdfTableCell::SetBorderWidth(int sides, int width) {
  // A width of zero or less becomes 1. A border is taken away through its flag, not through its
  // width.
  if (width <= 0) width = 1;
  const std::pair<int, int> before = GetBorderExtents();
  for (const int side : SidesOf(sides)) widths_[side] = width;
  TellExtents(before);
  return TellTable();
}

// Replaces the whole set of flags, so a side that is missing from `flags` loses its border. The
// widths stay and apply again when the side's flag comes back.
int CPdfTableCell::SetBorderFlags(int flags) {
  const std::pair<int, int> before = GetBorderExtents();
  flags_ = flags;
  TellExtents(before);
  return TellTable();
}

// Makes a copy that is in no grid yet, for SetCell to place. Flags and widths are written straight
// into the fields, so the copy spreads nothing over this table's cells; SetCell reports its
// extents to the table that takes it. Null means that the document has no room for another cell or
// that memory ran out.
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
  // The other cell may still be owed a spread from its neighbours. It is settled before its format
  // is copied, so that the copy does not start from an outdated state.
  if (other.owner_ != nullptr) other.owner_->SettleSpreadAt(other);
  const std::pair<int, int> before = GetBorderExtents();
  widths_ = other.widths_;
  colors_ = other.colors_;
  flags_ = other.flags_;
  TellExtents(before);
  CopyFormatFrom(other);
  // Comes last, because the split works from the flags and widths that were just copied.
  return TellTable();
}

namespace {

// Replaces every index by its mapped value once all of them are found, so
// that a failed remap leaves the content as it was.
template <typename Visit>
int RemapIndexes(const std::map<int, int>& map, Visit visit) {
  // Negative indexes stand for no entry and are passed over in both rounds. With a map of 0 to 3,
  // the indexes 0 and -1 become 3 and -1; the indexes 0 and 2 give 0 as the result and both stay.
  // The first round also ensures that map.at finds its key in the second.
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
  // Placed images and images in text runs go through one visit, so an index missing from either
  // group leaves both as they were.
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

// Tells whether the cell can lose -*delta of height without cutting into its content. If not,
// *delta becomes the largest shrink that fits: with a text height of 500, content of 450 and a
// delta of -100, it becomes -50 and the result is 0. Content already higher than the cell gives a
// delta of 0.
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

// Keeps the row's running width right: the change is added to the sum, so the table need not add
// up the cells again.
void CPdfTableCell::WidthChanged(int64_t change) {
  if (owner_ != nullptr) owner_->OnCellWidthChanged(*this, change);
}

// True when moving the cell carries no placed objects or anchored frames along. SetCell lets only
// such a cell join a row that still owes a move.
bool CPdfTableCell::MovesAlone() const {
  return placed_ == nullptr || (placed_->objects.empty() && placed_->anchored_frames.empty());
}

// Sums the lines that are left out for being higher than the page, which Relayout takes off the
// content height. A line that high which shows nothing is not counted, and without a page the sum
// is 0.
int64_t CPdfTableCell::LeftOutLinesHeight() const {
  const CPdfPage* page = GetDocument() != nullptr ? GetDocument()->GetPage(GetPageNumber()) : nullptr;
  if (page == nullptr) return 0;
  const PdfBox media = page->GetMediaBox();
  const int64_t page_height = int64_t{media.top} - media.bottom;
  // Only a cell that holds more than a page can hold such a line, and only
  // in a paragraph higher than the page.
  if (GetContentHeight() <= page_height) return 0;
  int64_t height = 0;
  for (const TextParagraph& paragraph : GetParagraphs()) {
    if (paragraph.height <= page_height) continue;
    for (const TextLine& line : paragraph.lines) {
      if (line.height > page_height && line.ShowsSomething()) height += line.height;
    }
  }
  return height;
}

int CPdfTableCell::Relayout() {
  if (fixed_height_ || GetOrientation() != 1) return 1;
  // No row grows past what the layout can place; the sum is taken in 64 bits.
  // A line higher than the page is left out when the cell is written, and
  // takes no room in its row.
  const int content = static_cast<int>(
      std::clamp<int64_t>(int64_t{GetContentHeight()} - LeftOutLinesHeight(), 0, int64_t{kMaxLayoutTwips}));
  const int text = GetTextHeight();
  if (content == text) return 1;
  if (owner_ != nullptr) {
    // Only the difference between content and text height is added, so that what the cell has
    // around its text stays: a height of 440 with a text height of 400 and content of 520 becomes
    // 560. The table sets the height for the whole row, as the cells of a row share it.
    const int64_t height = int64_t{GetHeight()} + content - text;
    return owner_->SetRowHeight(
        position_.row,
        static_cast<int>(std::clamp<int64_t>(height, std::numeric_limits<int>::min(), std::numeric_limits<int>::max())),
        0);
  }
  return SetTextHeight(content);
}

// While fields are being prepared, a cell that can grow may also use the room of the area around
// its table, since its row can push the rest down. Cells of fixed height, cells turned to another
// orientation and tables split into parts get only the room of their own area.
int64_t CPdfTableCell::RoomToGrow() const {
  const int64_t room = CPdfTextArea::RoomToGrow();
  if (!preparing_fields_ || fixed_height_ || GetOrientation() != 1 || owner_ == nullptr || owner_->HasParts()) {
    return room;
  }
  const CPdfTextArea* host = owner_->GetHostArea();
  // A row that grows moves the rows below it and what follows the table.
  return host == nullptr ? room : room + host->RoomToGrow();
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
          // A cell that cannot be made ends the grid there. A row that has some cells stays,
          // shorter than the others; a row without any is dropped together with its height. With 4
          // columns and a failure at row 1, column 2, the table has rows of 4 and 2 cells.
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

// Takes ownership of the cell and puts it in front of the one now at `column`; a column out of
// range means the end of the row. A row equal to the row count adds a row of default height, a row
// beyond that fails, and so does a null cell. The other cells are not moved on the page: AddCell
// does that.
int CPdfTable::SetCell(int row, int column, std::unique_ptr<CPdfTableCell> cell) {
  SettleSpreads();
  if (cell == nullptr || row < 0 || row > GetRowCount()) return 0;
  // Only one row at a time can owe a sideways move, so a move owed by another row is carried out
  // first. So is one in this row when the new cell has objects or frames that must move with it.
  if (pending_move_.row >= 0 && (pending_move_.row != row || !cell->MovesAlone())) SettleMoves();
  if (row == GetRowCount()) {
    TableRow record;
    record.height = default_row_height_;
    rows_.push_back(std::move(record));
    shifts_.Append();
    height_sum_ += default_row_height_;
    // The kept bottom extent belonged to the row that was last until now.
    ForgetExtents();
  }
  cell->SetOwnerTable(this);
  TableRow& record = rows_[row];
  auto& cells = record.cells;
  if (column < 0 || column > static_cast<int>(cells.size())) column = static_cast<int>(cells.size());
  cell->SetPosition(column, row);
  cell->in_grid_ = true;
  // The cell counts as a change from no borders at all, so the kept extents can grow without a
  // walk over the row.
  OnExtentsChanged(row, {0, 0}, cell->GetBorderExtents());
  // A cell put among those that owe a move owes none of it; one put in
  // front of them moves them one place on.
  const auto at = static_cast<size_t>(column);
  if (pending_move_.row == row && at >= pending_move_.from) {
    const PdfBox box = cell->GetRect();
    // What a cell owes is the total less its mark, which is nothing for the new one. Its edges
    // enter the range less that mark as well: with 300 owed, an edge at 1000 counts as 700, and
    // 700 plus 300 is where it stands.
    cell->move_mark_ = pending_move_.total;
    pending_move_.lowest =
        std::min<int64_t>({pending_move_.lowest, box.left - cell->move_mark_, box.right - cell->move_mark_});
    pending_move_.highest =
        std::max<int64_t>({pending_move_.highest, box.left - cell->move_mark_, box.right - cell->move_mark_});
  } else if (pending_move_.row == row) {
    ++pending_move_.from;
  }
  record.width += cells.insert(cells.begin() + column, std::move(cell))->get()->GetWidth();
  // `numbered` counts the leading cells whose column is right. With 5 numbered and an insert at 2
  // it becomes 3, since the cells behind are one off until they are settled. With 1 numbered and
  // an insert at 3 it stays 1.
  record.numbered = record.numbered >= at ? at + 1 : record.numbered;
  record.cells_in_order = -1;
  if (max_cells_ >= 0) max_cells_ = std::max(max_cells_, static_cast<int>(cells.size()));
  return 1;
}

// Hands the cell over to the caller and takes it out of the row's sums. The cells behind it keep
// their places on the page, so a caller that wants the gap closed must see to that, as DeleteCell
// does by first setting the width to 0. Moves are settled before, because the pending range is
// counted in cell indexes.
std::unique_ptr<CPdfTableCell> CPdfTable::DetachCell(int row, int column) {
  SettleSpreads();
  SettleMoves();
  ForgetExtents();
  if (GetCell(row, column) == nullptr) return nullptr;
  auto& cells = rows_[row].cells;
  std::unique_ptr<CPdfTableCell> cell = std::move(cells[column]);
  cells.erase(cells.begin() + column);
  cell->in_grid_ = false;
  rows_[row].width -= cell->GetWidth();
  rows_[row].numbered = std::min(rows_[row].numbered, static_cast<size_t>(column));
  rows_[row].cells_in_order = -1;
  // The row may have been the longest one, so the maximum is unknown until the next read.
  max_cells_ = -1;
  return cell;
}

int CPdfTable::RemoveCell(int row, int column) { return DetachCell(row, column) != nullptr ? 1 : 0; }

// The edges come in 64 bits and are checked before they are narrowed, so callers can add up
// positions without watching for overflow. Null means an edge out of range, no room in the
// document for another cell, or no memory; the grid is unchanged in each case.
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

// Reading a cell carries out what it still owes, although the method is const: first the vertical
// shift of its row, then its sideways move. Code that reads positions through rows_ does not get
// this.
CPdfTableCell* CPdfTable::GetCell(int row, int column) const {
  if (row < 0 || row >= GetRowCount() || column < 0 || column >= GetCellCount(row)) return nullptr;
  SettleRow(row);
  if (pending_move_.row == row && static_cast<size_t>(column) >= pending_move_.from) {
    // The next cell in order takes its own move; any other settles the row.
    if (static_cast<size_t>(column) == pending_move_.from) {
      // The index goes up before the move runs, so a lookup of the same cell from within the move
      // finds it settled. A walk from left to right thus costs one move for each cell.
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

// Needed before any edit that shifts row indexes, because the owed shifts are kept by index and
// are reset after such an edit.
void CPdfTable::SettleRows() const {
  SettleSpreads();
  SettleMoves();
  shifts_.SettleAll([this](size_t row, int64_t owed) {
    for (const auto& cell : rows_[row].cells) {
      cell->MoveTo(cell->GetRect().left, HoldTwips(cell->GetRect().top + owed));
    }
  });
}

// -1 means unknown. Inserts raise a known value; removals forget it, since only a walk can find
// the next longest row.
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

void CPdfTable::OnCellWidthChanged(const CPdfTableCell& cell, int64_t change) {
  // While one row is being moved, its changes are booked to it directly, without looking up the
  // cell.
  if (moving_row_ >= 0) {
    rows_[moving_row_].width += change;
    return;
  }
  const CellPosition at = cell.GetPosition();
  // The stored column may be stale, so the slot must really hold this cell before its row is
  // changed. On a mismatch the flag makes the next GetRowWidth add up all rows again, which costs
  // time but cannot leave a wrong sum.
  if (at.row >= 0 && at.row < GetRowCount() && at.column >= 0 && at.column < GetCellCount(at.row) &&
      rows_[at.row].cells[at.column].get() == &cell) {
    rows_[at.row].width += change;
  } else {
    // A cell between two places, or not in the grid: no row is sure.
    widths_unsure_ = true;
  }
}

void CPdfTable::SumRowWidths() const {
  SettleHeldMoves();
  for (const TableRow& record : rows_) {
    record.width = 0;
    for (const auto& cell : record.cells) record.width += cell->GetWidth();
  }
  widths_unsure_ = false;
}

// The width of the row's first `count` cells. A count above the number of cells gives 0, not the
// width of the whole row.
int CPdfTable::GetRowWidth(int count, int row) const {
  if (count <= 0) return 0;
  if (row < 0 || row >= GetRowCount() || count > GetCellCount(row)) return 0;
  // A whole row's width is kept as its cells change.
  if (count == GetCellCount(row)) {
    SettleHeldMoves();
    if (widths_unsure_) SumRowWidths();
    return Saturated(rows_[row].width);
  }
  // Widths stay as cells move: the cells are not settled for them.
  int64_t sum = 0;
  for (int column = 0; column < count; ++column) sum += rows_[row].cells[column]->GetWidth();
  return Saturated(sum);
}

// Scales the cells so that the row fits into `room`; a row that already fits is left alone. Each
// cell gets the distance between rounded running edges, so rounding does not add up: three cells
// of 100 in a room of 200 have edges at 66, 133 and 200 and become 66, 67 and 67.
bool CPdfTable::NarrowRow(int row, int64_t room) {
  const int count = GetCellCount(row);
  const int64_t width = GetRowWidth(count, row);
  if (room <= 0 || width <= room) return false;
  int64_t before = 0;
  int64_t placed = 0;
  for (int cell = 0; cell < count; ++cell) {
    before += GetCellWidth(cell, row);
    const int64_t edge = before * room / width;
    SetCellWidth(cell, row, static_cast<int>(edge - placed), 2);
    placed = edge;
  }
  return true;
}

// Rows can differ in their number of cells and in width, so the widest one gives the table's.
int CPdfTable::GetWidth() const {
  int widest = 0;
  for (int row = 0; row < GetRowCount(); ++row) widest = std::max(widest, GetRowWidth(GetCellCount(row), row));
  return widest;
}

// Half the widest top border drawn in the row; -1 stands for the first row. Only the first row's
// value is kept, with a negative one for unknown, and other rows are walked on each call. Apart
// from -1, the row must exist, as it is not checked.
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

// The counterpart for the bottom border, where -1 stands for the last row and only that row's
// value is kept. Adding or removing rows changes which row that is, so such edits call
// ForgetExtents.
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
    // Nothing is kept, so there is nothing to correct; the next read walks the row.
    if (kept < 0) return;
    if (new_extent >= kept) {
      kept = new_extent;
    } else if (old_extent == kept) {
      // Another cell may have the same extent, so the value is forgotten, not lowered. With 4
      // kept, a cell going from 4 to 2 leads to a new walk, while one going from 2 to 3 changes
      // nothing.
      kept = -1;
    }
  };
  if (row == 0) follow(first_extent_, before.first, after.first);
  if (row == GetRowCount() - 1) follow(last_extent_, before.second, after.second);
}

// The height of the first `count` rows with the top border extent; the bottom extent joins only
// for the whole table. Two rows of 300 with extents of 2 and 3 give 302 for one row and 605 for
// both. The whole height comes from the running sum, so it needs no walk over the rows.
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

// Adds up the same rows that GetHeaderRowCount counts. The top extent is added once, and only if
// there is a header row, so a table without one gives 0.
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
  // Leaves when the flag is already so, which lets a keep_with_next that was set on its own stand.
  // A real change overwrites it with the header flag.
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

void CPdfTable::GetBox(int* left, int* top, int* bottom, int* right) const {
  *left = box_.left;
  *top = box_.top;
  *bottom = box_.bottom;
  *right = box_.right;
}

// Changes the box alone: the left edge stays and no cell is resized or moved. SetBoxHeight does
// the same from the top edge, with the bottom lying below it.
int CPdfTable::SetBoxWidth(int width) {
  box_.right = HoldTwips(int64_t{box_.left} + width);
  return 1;
}

int CPdfTable::SetBoxHeight(int height) {
  box_.bottom = HoldTwips(int64_t{box_.top} - height);
  return 1;
}

// Moves the table by moving each cell by the same distance, which leaves vertical shifts that rows
// still owe to be added later. The result is 0 when a cell could not move, but the box takes its
// new place even then.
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
  // The host's record of the table's width depends on where it lies across, so a purely vertical
  // move does not touch it.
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

// Each cell is remapped whole or not at all. One that fails does not stop the others, so a result
// of 0 means that at least one cell still has its old indexes.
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

// Writes the places of all cells from a row on, as row edits need for the rows behind them.
// Afterwards these rows count as fully numbered, and Place has nothing left to settle there.
void CPdfTable::Renumber(int from_row) {
  for (int row = std::max(0, from_row); row < GetRowCount(); ++row) {
    TableRow& record = rows_[row];
    for (size_t column = 0; column < record.cells.size(); ++column) {
      record.cells[column]->SetPosition(static_cast<int>(column), row);
      record.cells[column]->in_grid_ = true;
    }
    record.numbered = record.cells.size();
  }
}

// Puts a new cell in front of an existing one, with that cell's width and borders, and moves the
// rest of the row right. With cells at 1000 to 1100 and 1100 to 1300, adding at column 1 makes a
// cell at 1100 to 1300 and moves the old one to 1300. A negative column means the first; one past
// the end fails.
int CPdfTable::AddCell(int column, int row, int mode) {
  SettleSpreads();
  if (pending_move_.row != row) SettleMoves();
  if (row < 0 || row >= GetRowCount() || mode != 2) return 0;
  column = std::clamp(column, 0, GetCellCount(row));
  if (column >= GetCellCount(row)) return 0;
  SettleRow(row);
  // The cells from `column` on owe the new cell's width as a move; the
  // cell at `column`, whose width that is, and those in front of it, one of
  // which the new cell starts at, take what they owe first.
  const auto& cells = rows_[row].cells;
  CPdfTableCell& at = *cells[column];
  SettleMovesBefore(row, static_cast<size_t>(column) + 1);
  const int w = at.GetWidth();
  const PdfBox box = at.GetRect();
  // In front of the first cell the new one starts where that cell starts:
  // a row moved on its own, or whose first cell widened to the left, does
  // not begin at the table's left.
  const int left = column > 0 ? cells[column - 1]->GetRect().right : box.left;
  auto cell = MakeCell(left, box.top, box.bottom, int64_t{left} + w, row, column);
  if (cell == nullptr) return 0;
  if (!OweMove(row, static_cast<size_t>(column), w)) {
    // When the move cannot be owed it is made now, from the right end, so that each cell moves
    // into room that its neighbour has already left.
    for (int j = GetCellCount(row) - 1; j >= column; --j) {
      CPdfTableCell& later = *cells[j];
      later.MoveTo(HoldTwips(int64_t{later.GetRect().left} + w), later.GetRect().top);
    }
  }
  cell->CopyBorderFormat(at);
  SetCell(row, column, std::move(cell));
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
  // The width goes to 0 while the cell is still in the row, so that `mode` can decide what becomes
  // of the room. Only then is the cell taken out.
  if (!SetCellWidth(column, row, 0, mode)) return 0;
  // The cell leaves the grid but stays alive in retired_, so a pointer that GetCell gave out
  // earlier does not dangle. Retire takes it off the document's count at once.
  retired_.push_back(DetachCell(row, column));
  retired_.back()->Retire();
  column_count_ = std::max(1, column_count_ - 1);
  OnSizeChanged();
  return 1;
}

// Puts a row at `position`, or at the end when that is out of range, with widths and borders taken
// from the row above. A count of -1 takes the number of cells of that row, or of the first row
// when the new one goes in front.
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
  // The new row hangs from the bottom of the last one, so only that row must be up to date. An
  // insert further up moves the rows below and needs them all settled.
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
    // Cells beyond the end of the row above have no model and take the table's default width.
    const int width = like ? like->GetWidth() : default_cell_width_;
    auto cell = MakeCell(left, top, top - h, left + width, position, i);
    if (cell == nullptr) return 0;
    row.width += cell->GetWidth();
    cell->in_grid_ = true;
    row.cells.push_back(std::move(cell));
    left += width;
  }
  row.numbered = row.cells.size();
  for (int later = GetRowCount() - 1; later >= position; --later) {
    for (const auto& cell : rows_[later].cells) {
      cell->MoveTo(cell->GetRect().left, HoldTwips(int64_t{cell->GetRect().top} - h));
    }
  }
  rows_.insert(rows_.begin() + position, std::move(row));
  // Adding at the end leaves the shifts that earlier rows owe in place. An insert changes the row
  // indexes, and as SettleRows has left nothing owed, the shifts can start afresh.
  if (appending) {
    shifts_.Append();
  } else {
    shifts_.Reset(rows_.size());
  }
  if (max_cells_ >= 0) max_cells_ = std::max(max_cells_, count);
  height_sum_ += h;
  bool copied = true;
  // The insert may have moved the row records in memory, so the pointer is taken again. The row
  // above still has the same index.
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

// Rows below move up by the deleted row's height, and its cells stay alive in retired_ as in
// DeleteCell. All shifts are settled first, because their indexes no longer fit once the row is
// gone.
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

// Called at the end of an edit, when the rows and the height sum agree again, because the host
// takes the height from them.
void CPdfTable::OnSizeChanged() {
  if (host_area_ != nullptr) host_area_->UpdateTableHeight(id_, GetHeight(GetRowCount()));
}

// Adds a line break only when the area of the table's last part ends with an object; one that
// already ends otherwise is left as it is.
int CPdfTable::EndTable() {
  CPdfTextArea* end = GetPartArea(GetPartCount());
  if (end != nullptr && end->LastRunIsObject()) end->AddText("\n");
  return 1;
}

// Opens a gap for `count` rows without cells. `height` is that of the whole gap, not of one row: 2
// rows with 600 move the rows below down by 600 once. The row heights, the height sum and the host
// are left to the caller.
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
  // Row records own their cells through unique pointers, so they can be moved in but not copied.
  rows_.insert(rows_.begin() + row, std::make_move_iterator(fresh.begin()), std::make_move_iterator(fresh.end()));
  shifts_.Reset(rows_.size());
  Renumber(row + count);
  return 1;
}

CPdfTable* CPdfTable::Clone() const {
  if (document_ == nullptr) return nullptr;
  int64_t cells = 0;
  for (const TableRow& row : rows_) cells += static_cast<int64_t>(row.cells.size());
  // Room for all cells is checked before the new table is made, so that a document that is nearly
  // full is not left with part of a copy.
  if (cells > document_->GetTableCellRoom()) return nullptr;
  SettleRows();
  int id = -1;
  // Made with no columns, the copy starts with empty rows, and the loop fills each of them from
  // its source.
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
      // Duplicate gives null when it fails, and SetCell turns that into 0, which ends the copying.
      if (copy->SetCell(r, c, source.cells[c]->Duplicate(r, c)) == 0) return nullptr;
    }
  }
  return copy;
}

// One cell that is not written yet makes the answer 0; a table without cells counts as written.
int CPdfTable::IsWritten() const {
  for (const TableRow& row : rows_) {
    for (const auto& cell : row.cells) {
      if (!cell->IsWritten()) return 0;
    }
  }
  return 1;
}

// Turns a row or column of 0 into the whole range, counted from 1. With 5 rows, row 0 and column 2
// give rows 1 to 5 and column 2 only. The last column becomes -1, since rows may differ in their
// number of cells and no single number would fit them all.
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

}  // namespace vexo::pdf
