#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "pdf/document/pdf_color.h"
#include "pdf/layout/gap_vector.h"
#include "pdf/layout/row_shifts.h"
#include "pdf/layout/text_area.h"

namespace vexo::pdf {

class CPdfTable;

// Sides of a border box; the high bits draw the side as a double line.
enum BorderSide : int {
  kBorderLeft = 0x1,
  kBorderRight = 0x2,
  kBorderTop = 0x4,
  kBorderBottom = 0x8,
  kBorderRising = 0x10,
  kBorderFalling = 0x20,
  kBorderDoubleLeft = 0x100,
  kBorderDoubleRight = 0x200,
  kBorderDoubleTop = 0x400,
  kBorderDoubleBottom = 0x800,
};

// A place in a table, ordered by row, then column.
struct CellPosition {
  int column = -1;
  int row = -1;
  friend bool operator==(const CellPosition&, const CellPosition&) = default;
  friend bool operator<(const CellPosition& a, const CellPosition& b) {
    return a.row != b.row ? a.row < b.row : a.column < b.column;
  }
};

// The inner and outer part of a border width.
struct BorderSplit {
  int inner = 0;
  int outer = 0;
};
[[nodiscard]] BorderSplit SplitBorderWidth(int flags, int width);

// The borders of a table cell: six lines with widths, colours and double
// styles, and the cell's place in its table.
class CPdfBorderBox {
 public:
  virtual ~CPdfBorderBox() = default;
  [[nodiscard]] int GetBorderFlags() const { return flags_; }
  [[nodiscard]] int GetBorderWidth(int side) const;
  [[nodiscard]] const CPdfColor* GetBorderColor(int side) const;
  void SetBorderColor(int sides, const CPdfColor& color);
  [[nodiscard]] virtual CellPosition GetPosition() const { return position_; }
  void SetPosition(int column, int row) { position_ = {column, row}; }
  [[nodiscard]] virtual bool IsTable() const { return false; }

  // The inner spaces, left, right, top and bottom.
  virtual int SetLeftBorderSpace(int width);
  virtual int SetRightBorderSpace(int width);
  virtual int SetTopBorderSpace(int width);
  virtual int SetBottomBorderSpace(int width);
  [[nodiscard]] int GetBorderSpace(int index) const { return spaces_[index]; }
  virtual void GetBox(int* left, int* top, int* bottom, int* right) const = 0;
  virtual int SetBoxWidth(int width) = 0;
  virtual int SetBoxHeight(int height) = 0;
  virtual int SetBoxTextHeight(int height) = 0;
  virtual int MoveBoxTo(int x, int y) = 0;
  virtual int SetBoxPageNumber(int number) = 0;
  // Font and image indexes of the content replaced by those of another
  // document; 0 when an index is missing from the map.
  virtual int RemapFontIndexes(const std::map<int, int>& map) = 0;
  virtual int RemapImageIndexes(const std::map<int, int>& map) = 0;
  virtual void SetOwnerTable(CPdfTable* table) { owner_ = table; }
  [[nodiscard]] CPdfTable* GetOwnerTable() const { return owner_; }
  virtual int WriteBox() = 0;
  virtual int DrawBorders() = 0;

 protected:
  // Index 0 left, 1 right, 2 top, 3 bottom, 4 rising, 5 falling.
  [[nodiscard]] static std::vector<int> SidesOf(int flags);
  // The first side that `flags` name, as SidesOf lists them; -1 for none.
  [[nodiscard]] static int FirstSideOf(int flags);
  CPdfTable* owner_ = nullptr;
  CellPosition position_;
  int flags_ = 0;
  std::array<int, 6> widths_{};
  std::array<int, 4> spaces_{};  // left, right, top, bottom
  // The six colours, shared by the boxes that took them from one another,
  // as the cells of a long table do: a box that changes one takes its own copy.
  using BorderColors = std::array<CPdfColor, 6>;
  std::shared_ptr<const BorderColors> colors_ = SharedColors(false);
  // The set of unset colours, or of black ones; made once.
  [[nodiscard]] static std::shared_ptr<const BorderColors> SharedColors(bool black);
};

// A cell: a text area that holds the cell's text and a border box. Its text
// asks the table for a higher row when it grows.
class CPdfTableCell : public CPdfTextArea, public CPdfBorderBox {
 public:
  CPdfTableCell(CPdfDocument* document, CPdfTable* owner, int left, int top, int bottom, int right, int row, int column,
                int page_number);
  ~CPdfTableCell() override;
  CPdfTableCell(const CPdfTableCell&) = delete;
  CPdfTableCell& operator=(const CPdfTableCell&) = delete;
  // A deleted cell that lives on until its table goes gives its room in the
  // document's count of cells back now.
  void Retire();
  // Deleted: the cell is not written, nor what stands in it.
  [[nodiscard]] bool IsRetired() const { return retired_; }

  int SetBorderWidth(int sides, int width);
  int SetBorderFlags(int flags);
  int CopyBorderFormat(const CPdfTableCell& other);
  // A cell's inner spaces are also its text area's insets.
  int SetLeftBorderSpace(int width) override;
  int SetRightBorderSpace(int width) override;
  int SetTopBorderSpace(int width) override;
  int SetBottomBorderSpace(int width) override;
  // A cell in its table's rows has its row's numbering settled first.
  [[nodiscard]] CellPosition GetPosition() const override { return Place(); }
  // The box of a cell is its text area's rectangle.
  void GetBox(int* left, int* top, int* bottom, int* right) const override;
  int SetBoxWidth(int width) override { return SetWidth(width); }
  int SetBoxHeight(int height) override { return SetHeight(height); }
  int SetBoxTextHeight(int height) override { return SetTextHeight(height); }
  int MoveBoxTo(int x, int y) override { return MoveTo(x, y); }
  int SetBoxPageNumber(int number) override;
  int RemapFontIndexes(const std::map<int, int>& map) override;
  int RemapImageIndexes(const std::map<int, int>& map) override;
  int WriteBox() override { return Write(); }
  // 0 when the text no longer fits `delta` lower; delta then shrinks.
  int CanShrinkBy(int* delta) const;
  // How far its top and its bottom border reach beyond the cell.
  [[nodiscard]] std::pair<int, int> GetBorderExtents() const;
  // Whether moving the cell moves nothing but its rectangle: it holds no
  // placed object and no anchored frame.
  [[nodiscard]] bool MovesAlone() const;
  void SetFixedHeight(int flag) { fixed_height_ = flag; }
  int DrawBorders() override;
  int Relayout() override;
  // With what its row may take from the area that holds its table, while
  // that area prepares its fields.
  [[nodiscard]] int64_t RoomToGrow() const override;
  // Sets the fields of the cell and of the tables in it, innermost first,
  // before the area that holds its table is written.
  void PrepareFields(int depth);
  // Writes the cell at another place: that of the part that shows it.
  int WriteAt(int page_number, int left, int top);
  // The cell is written again, on another page.
  // A cell of the same size, format, borders and laid-out text, for (row, column).
  // Null when the document holds no more cells or the memory runs out.
  [[nodiscard]] std::unique_ptr<CPdfTableCell> Duplicate(int row, int column) const;

 protected:
  void EdgesMoved() override;
  void WidthChanged(int64_t change) override;

 private:
  friend class CPdfTable;
  int TellTable();
  // The cell's place, its row's numbering settled first when it stands in a row.
  [[nodiscard]] CellPosition Place() const;
  // The height of the lines higher than the page, which writing leaves out.
  [[nodiscard]] int64_t LeftOutLinesHeight() const;
  // Tells the table when a change of borders moved the cell's extents.
  void TellExtents(std::pair<int, int> before) const;
  int fixed_height_ = 0;
  bool counted_ = true;  // in the document's count of cells
  bool retired_ = false;
  // Whether the cell stands in its table's rows; its row number is then kept.
  bool in_grid_ = false;
  // The table's total of owed moves when the cell last took its own.
  int64_t move_mark_ = 0;
};

struct TableRow {
  int height = 0;
  int left_offset = 0;  // of a row moved on its own, from the table's left
  int minimum_height = -1;
  bool keep_with_next = false;
  bool header = false;
  bool keep = false;
  bool header_copy = false;  // a header row repeated above a later page's rows
  // The cell that stopped the row's last shrink, asked first the next time.
  size_t shrink_stop = 0;
  // Whether the cells stand in order of both edges: -1 until asked for
  // after a cell of the row moved across or the row's cells changed.
  mutable int8_t cells_in_order = -1;
  // The sum of the cells' widths, kept as they change.
  mutable int64_t width = 0;
  // The leading cells that know their column: a cell added or taken out
  // leaves those behind it to be numbered when one of them is asked.
  mutable size_t numbered = 0;
  // Cells are added one by one at one place: an insert there moves none.
  GapVector<std::unique_ptr<CPdfTableCell>> cells;
};

// A page on which a table does not end: the row that the page begins with,
// the height available there and the text area that holds it.
struct TablePart {
  int first_row = -1;
  int available = 0;
  CPdfTextArea* area = nullptr;
};

// A grid of cells that stands in the text flow of its host area.
class CPdfTable : public CPdfBorderBox {
 public:
  // While one lives, no cell of the rows from `first_row` to `last_row` (from
  // 0) and of the rows beside them moves across, as border changes move none:
  // the cells over a stretch of those rows are found by a search where their
  // edges stand in order.
  class CellsHoldStill {
   public:
    CellsHoldStill(CPdfTable& table, int first_row, int last_row);
    ~CellsHoldStill();
    CellsHoldStill(const CellsHoldStill&) = delete;
    CellsHoldStill& operator=(const CellsHoldStill&) = delete;

   private:
    CPdfTable& table_;
    std::vector<int> before_;
  };

  // While one lives, width changes come from left to right along a row, as
  // one tag makes them: the cells that a change moves to the right of it
  // take the move when they are next looked at, or before the table is
  // changed otherwise, laid out or written. Tags that set the widths of a
  // row cell by cell so move each cell once.
  class WidthsInOrder {
   public:
    explicit WidthsInOrder(CPdfTable& table);
    ~WidthsInOrder();
    WidthsInOrder(const WidthsInOrder&) = delete;
    WidthsInOrder& operator=(const WidthsInOrder&) = delete;

   private:
    CPdfTable& table_;
    bool before_;
  };

  CPdfTable(CPdfDocument* document, int page_number, int rows, int columns, int left, int top, int cell_width,
            int row_height);

  [[nodiscard]] bool IsTable() const override { return true; }
  [[nodiscard]] int GetRowCount() const { return static_cast<int>(rows_.size()); }
  [[nodiscard]] int GetCellCount(int row) const;
  [[nodiscard]] CPdfTableCell* GetCell(int row, int column) const;
  [[nodiscard]] CPdfTableCell* GetCellAt(int column, int row) const { return GetCell(row, column); }
  [[nodiscard]] int GetMaxCellCount() const;
  [[nodiscard]] int GetCellWidth(int column, int row) const;
  [[nodiscard]] int GetRowHeight(int row) const;
  [[nodiscard]] int GetRowWidth(int count, int row) const;
  [[nodiscard]] int GetWidth() const;
  // Narrows the row to `room` when it is wider, each cell's right edge put
  // where its share of the room ends; false when the row fits. Callers hold
  // a WidthsInOrder over the table.
  bool NarrowRow(int row, int64_t room);
  [[nodiscard]] int GetHeight(int count) const;
  [[nodiscard]] int GetTopBorderExtent(int row) const;
  [[nodiscard]] int GetBottomBorderExtent(int row) const;
  [[nodiscard]] int GetHeaderRowCount() const;
  [[nodiscard]] int GetHeaderHeight() const;
  [[nodiscard]] int GetPageNumber() const { return page_index_ + 1; }
  [[nodiscard]] int GetLeft() const { return box_.left; }
  [[nodiscard]] int GetTop() const { return box_.top; }
  void SetId(int id) { id_ = id; }
  [[nodiscard]] int GetId() const { return id_; }
  void SetHostArea(CPdfTextArea* area) { host_area_ = area; }
  [[nodiscard]] CPdfTextArea* GetHostArea() const { return host_area_; }

  void SetHeaderRow(int row, int flag);
  void SetKeepWithNext(int row, int flag);
  void SetKeepRow(int row, int flag);
  int SetCellWidth(int column, int row, int width, int mode);
  int SetRowHeight(int row, int height, int fix);
  int SetRowLeft(int row, int x);
  void GetBox(int* left, int* top, int* bottom, int* right) const override;
  int SetBoxWidth(int width) override;
  int SetBoxHeight(int height) override;
  int SetBoxTextHeight(int height) override { return SetBoxHeight(height); }
  int MoveBoxTo(int x, int y) override;
  int SetBoxPageNumber(int number) override;
  // Table borders live in the cells: the table keeps no inner spaces.
  int SetLeftBorderSpace(int /*width*/) override { return 1; }
  int SetRightBorderSpace(int /*width*/) override { return 1; }
  int SetTopBorderSpace(int /*width*/) override { return 1; }
  int SetBottomBorderSpace(int /*width*/) override { return 1; }
  // Passes the map to every cell.
  int RemapFontIndexes(const std::map<int, int>& map) override;
  int RemapImageIndexes(const std::map<int, int>& map) override;
  int DrawBorders() override { return 1; }
  // Takes `cell` into the row at `column` (at the end for a column out of
  // range) as its owner; a row one past the last appends a row.
  int SetCell(int row, int column, std::unique_ptr<CPdfTableCell> cell);
  // Takes the cell out of its row, the cells behind it moving up one place.
  std::unique_ptr<CPdfTableCell> DetachCell(int row, int column);
  int RemoveCell(int row, int column);
  int AddCell(int column, int row, int mode);
  int DeleteCell(int column, int row, int mode);
  int AddRow(int count, int position);
  int DeleteRow(int row);
  int SpreadBorderSpaces(int column, int row, int left, int top, int right, int bottom);
  // Writes the border spaces that cells spread over the row and have not
  // written yet, before a cell of the row is changed or laid out.
  void SettleSpreadsOf(int row) const;
  // Writes them into one cell only, before it is read.
  void SettleSpreadAt(const CPdfTableCell& cell) const;
  // Gives the cells of `row` that do not know their column its number.
  void SettleNumbersOf(int row) const;
  // The top and bottom border extents of a cell of `row` changed from the
  // first pair to the second.
  void OnExtentsChanged(int row, std::pair<int, int> before, std::pair<int, int> after) const;
  void OnSizeChanged();
  // A cell of the table moved across or changed its width.
  void ForgetCellOrder(const CPdfTableCell& cell) const;
  // A cell of the table became `change` wider.
  void OnCellWidthChanged(const CPdfTableCell& cell, int64_t change);
  int EndTable();
  // A picture behind a cell (row and column above 0), or behind the whole
  // table, a row or a column (0 for all); numbers count from 1.
  int SetBackgroundImage(int row, int column, const char* name);
  // Flow over pages, counted from the table's first page. The page where
  // the table ends so far gets `available` height; the answer is the
  // height that the rest of the table needs on the next page (its repeated
  // header rows included), 0 when the table ends on this page, -1 for
  // another page or a negative height.
  int ContinueOnPage(int available, int page);
  // The text flow placed the table at (x, y) of `area`, or asks it to
  // split there (`split` 1): a table on one page takes that page and
  // position and `area` as its host; a split answers as ContinueOnPage does
  // for the room from the table's top (from y once it has parts) down to
  // the area's text bottom. -1 without an area. With `split` 2 a table
  // whose first page would hold its header rows alone is not split (0), so
  // that the flow takes it to the next area whole.
  int PlaceInFlow(int x, int y, int split, CPdfTextArea* area);
  // The available height of a page with a recorded part; for the page where
  // the table ends the height it needs there; -1 for other pages.
  [[nodiscard]] int GetHeightOnPage(int page) const;
  // The rows that stand on a page (-1 and -1 for none); 0 for a page
  // outside the table's parts. Repeated header rows are not counted.
  int GetRowsOfPage(int page, int* first, int* last) const;
  [[nodiscard]] int HasRowsOnPage(int page) const;
  [[nodiscard]] int GetRowsInFirstPart() const;
  // The height that the text of the row's cells needs below a cut
  // `overflow` above the row's bottom, the most over its cells; -1 when the
  // row has no cells or a cell cannot keep its first line above the cut.
  [[nodiscard]] int GetRowSplitHeight(int row, int overflow) const;
  [[nodiscard]] bool HasParts() const { return !parts_.empty(); }
  [[nodiscard]] int GetPartCount() const { return static_cast<int>(parts_.size()); }
  // The text area of part `part`; the part count gives the area where the
  // table ends. The flow records each area as it passes the table on.
  [[nodiscard]] CPdfTextArea* GetPartArea(int part) const;
  // The page of the part that `area` holds; an area that holds no part of
  // the table gives its own page.
  [[nodiscard]] int GetPageOfArea(const CPdfTextArea* area) const;
  // Places the rows of every part in the area that shows it, before any is
  // written: part 0 at (x, top), the table's line in its host area; each
  // later part at the text top of its area, as far from the text left as
  // its line. Each cell takes its area's page. 0 when a part has no area.
  int DistributeParts(int x, int top);
  // Writes the placed rows of part `part` (its header copies first), whose
  // line stands at (x, top) of a page.
  int WritePart(int part, int page_number, int x, int top);
  // Makes room for `count` empty rows at `row`: the cells from there on
  // move down by `height` and their row numbers grow by `count`.
  int InsertRows(int row, int count, int height);
  // Puts copies of the header rows above the first row of `page`, a later
  // page of the table: ordinary rows of the grid from then on. 0 for
  // another page.
  int RepeatHeaderRows(int page);
  // A new table of the document at the same place, with the same rows and a
  // duplicate of every cell; null without a document or when the document
  // cannot hold that many more cells.
  CPdfTable* Clone() const;
  // The document's table floor, when one is set, holds every cell: a cell
  // below it is left out, one that reaches past it is cut there.
  int WriteBox() override;
  [[nodiscard]] int IsWritten() const;
  // The height of the rows, and of the lines of the first row that passes,
  // that fit within `room` below the table's top. `depth` counts the
  // tables around.
  [[nodiscard]] int64_t HeightWithin(int64_t room, int depth) const;
  // A table that a header or footer shows is written again on each page
  // that shows it, with the tables nested in its cells: their cells are
  // marked unwritten. 0, and nothing marked, when the document's bound on
  // the cells so repeated would be passed.
  int PrepareRepeat();
  // Sets the page fields of every cell before the area that holds the
  // table is written, so that a row grows for a line that its numbers make
  // longer while the area has room for it. `depth` counts the tables around.
  void PrepareFields(int depth);
  // The cells that (row, column) address, numbered from 1: a row and a
  // column give one cell, a 0 stands for all rows or all columns; a last
  // column of -1 runs to the end of each row.
  void ResolveRange(int row, int column, int* first_row, int* last_row, int* first_column, int* last_column) const;
  // Checks every table nested in the cells, depth first: 0 when one is
  // missing or fails.
  int PrepareNested() const;

 private:
  PdfBox box_;
  // Null when the rectangle cannot be held in twips, the document holds no
  // more cells or the memory runs out.
  std::unique_ptr<CPdfTableCell> MakeCell(int64_t left, int64_t top, int64_t bottom, int64_t right, int row,
                                          int column);
  void Renumber(int from_row);
  // Moves the cells of a row, or of every row, by what they owe: a row that
  // grows records the move of the rows below it instead of making it.
  void SettleRow(int row) const;
  void SettleRows() const;

  // Paints the pictures of the table, its rows and columns for the rows
  // from `first` to `end`, which stand at `top` (the first row's top) and
  // `left`; each is clipped to those rows.
  void DrawBackgroundImages(int first, int end, int left, int top);

  // Cuts a row that does not fit into `room`: what its cells cannot hold
  // within that height goes into a new row below it. 0 when the row keeps
  // together or no cell could give up a line.
  int SplitRow(int row, int room);

  // Height of the block of rows that must stay together from `*row` on;
  // `*row` moves behind it.
  // Summed in 64 bits: rows held at the layout's bound add up beyond int.
  int64_t GetRowBlockHeight(int* row) const;
  // Whether the last row of the block from `first` to `last` may be cut
  // `overflow` above its bottom: it is not kept whole, it is the block's
  // only row or follows a header row, and its cells keep some text above
  // the cut.
  [[nodiscard]] bool MaySplitRow(int first, int last, int overflow) const;
  // Walks the blocks of the part before `page` and records where `page`
  // begins. The block that overflows the part has its last row cut there
  // when it may be split; otherwise it moves to `page`, unless it is the
  // part's first block, which keeps what fits.
  int SplitRowsForPage(int page);
  // Drops the header copies made for a page that begins at `row`.
  void RemoveHeaderCopies(int row);
  // Puts the header copies that the flow made into the grid, above the
  // first row of their pages, in one pass.
  void InsertHeaderCopies();
  // Writes the cells of a row where they were placed.
  int WriteRow(int row);
  [[nodiscard]] int GetPartFirstRow(int part) const;

  std::vector<TableRow> rows_;
  // Deleted cells live on with the table: tables inside them, and whatever
  // else was handed a pointer to them, may still reach them until the end.
  std::vector<std::unique_ptr<CPdfTableCell>> retired_;
  mutable RowShifts shifts_;  // one entry for each row
  std::map<CellPosition, int> background_images_;
  // The most cells of a row, -1 until asked for again after a removal.
  mutable int max_cells_ = -1;
  // One part for each page on which the table does not end, and the first
  // row of the page where it ends.
  std::vector<TablePart> parts_;
  // Header copies made by the flow, with the row that their page begins at.
  std::vector<std::pair<int, std::vector<TableRow>>> pending_copies_;
  int end_first_row_ = 0;
  int64_t rows_total_ = -1;
  int64_t height_sum_ = 0;  // of all rows, kept as rows grow
  int64_t rows_placed_ = 0;
  int resizing_ = 0;
  // While cells hold still: the rows, ascending, whose cells stand in order
  // of both edges.
  std::vector<int> ordered_rows_;
  // A cell moved across whose row is not known: every row's order is asked for again.
  mutable bool cell_order_unsure_ = false;
  // A cell changed its width where its row is not known: the rows' widths
  // are summed again when next asked for.
  mutable bool widths_unsure_ = false;
  void SumRowWidths() const;
  // Border spaces spread over a stretch of a row that holds still, not yet
  // written: a spread over the same stretch takes the place of the last one.
  // Cells too narrow to be seen each reach every cell of the row beside
  // them, which would be written once for each of them.
  struct PendingSpread {
    int row = -1;
    size_t first = 0;
    size_t end = 0;
    int width = 0;
  };
  // The bottom spaces of a row above the cell that spreads them, and the top
  // spaces of a row below it.
  mutable std::array<PendingSpread, 2> pending_spreads_;
  // Moves to the right that the cells of `row` from `from` on owe, made
  // once for each cell when it is next looked at: `total` sums the moves
  // since the first, and a cell owes what the total grew since its mark, so
  // that cells that joined at different times owe different moves. They are
  // kept only while each cell moves nothing but its rectangle and no edge
  // passes the layout's bound on the way, so that one move ends where the
  // many would.
  struct PendingMove {
    int row = -1;
    size_t from = 0;
    int64_t total = 0;
    int64_t lowest = 0;   // the lowest edge of the cells that owe, less its mark
    int64_t highest = 0;  // and the highest
    int64_t least = 0;    // the least and the most that the total has been
    int64_t most = 0;
    bool rising = true;  // no move so far went to the left
  };
  mutable PendingMove pending_move_;
  // The row whose cells the table moves itself: a cell that moves there
  // unsettles that row's order alone.
  mutable int moving_row_ = -1;
  // The border extents of the first and the last row, -1 until asked for
  // after a border or a row changed: each change of the table's height asks.
  mutable int first_extent_ = -1;
  mutable int last_extent_ = -1;
  void ForgetExtents() const {
    first_extent_ = -1;
    last_extent_ = -1;
  }
  bool widths_in_order_ = false;
  void MoveOwedCell(size_t column) const;
  void SettleMoves() const;
  // Owed moves that hold a cell at the bound narrow it: they are made
  // before the widths of the cells are summed.
  void SettleHeldMoves() const;
  // The cells of the row with owed moves before `end` take them.
  void SettleMovesBefore(int row, size_t end) const;
  // Records that the cells of `row` from `first` on move by `dx`; false,
  // and nothing owed on the row, when they must move at once.
  bool OweMove(int row, size_t first, int64_t dx);
  // Records that the cells of `row` behind `column` move by `dx`, while
  // widths change in order; false when they must move at once.
  bool DeferMove(int row, int column, int64_t dx);
  void WriteSpread(PendingSpread& spread, bool top, size_t first, size_t end) const;
  void SettleSpreads() const;
  [[nodiscard]] bool CellsInOrder(int row) const;
  // Set once the tables nested in the cells were all found, as the table is written.
  mutable bool nested_checked_ = false;
  // The tables that a header or footer repeats with this one, itself first,
  // and their cells; gathered on the first repeat, -1 before.
  std::vector<CPdfTable*> repeated_tables_;
  int64_t repeated_cells_ = -1;
  CPdfTextArea* host_area_ = nullptr;
  int default_row_height_;
  int default_cell_width_;
  int column_count_;
  int page_index_;
  int id_ = -1;
  CPdfDocument* document_;
};

// The rows of a table to narrow to a room: one row, or every row (-1).
struct TableRoom {
  CPdfTable* table;
  int row;
  int64_t room;
};

// Narrows each row to its room, as NarrowRow does, and each table held in a
// cell that this narrows to that cell, its rows in turn, at any depth. A cell
// that holds a narrowed table is laid out again, the innermost first, so that
// its row grows with the table.
void NarrowTables(std::vector<TableRoom> tables);

// The tables that `area` holds itself, in the order of its text: tables held
// deeper, in the cells of these, are not among them.
std::vector<CPdfTable*> TablesHeldBy(const CPdfTextArea& area, const CPdfDocument& document);

}  // namespace vexo::pdf
