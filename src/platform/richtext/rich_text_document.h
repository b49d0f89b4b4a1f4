#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace vexo::richtext {

// Lengths are twips, font sizes points, colours packed RGB with red in the
// low byte (-1: none).
enum class Alignment : int32_t { kLeft, kCenter, kRight, kJustified };
enum class TabKind : int32_t { kLeft, kRight, kCenter, kDecimal };
enum class VerticalAlignment : int32_t { kTop, kMiddle, kBottom };
enum class StoryKind : int32_t { kBody, kHeader, kFooter };

struct CharFormat {
  std::string font = "Arial";
  int32_t charset = 0;
  int32_t size = 12;
  bool bold = false;
  bool italic = false;
  bool underline = false;
  bool double_underline = false;
  bool strike = false;
  int32_t color = -1;
  int32_t background = -1;
  int32_t character_style = -1;
};

struct TabStop {
  int32_t position = 0;
  TabKind kind = TabKind::kLeft;
};

// The tab stops of a paragraph: one at each position, sorted, the kind set
// last at a position holding. A stop that is set waits beside the sorted ones
// until they are read, so that setting many costs one sort. Copies share one
// list until one of them changes: every paragraph takes the stops before it.
class TabList {
 public:
  // False when the stop is the one set last, which changes nothing.
  bool Set(int32_t position, TabKind kind);
  void clear() { list_.reset(); }
  [[nodiscard]] bool empty() const { return list_ == nullptr || list_->stops.empty(); }
  [[nodiscard]] size_t size() const { return Sorted().size(); }
  [[nodiscard]] std::vector<TabStop>::const_iterator begin() const { return Sorted().begin(); }
  [[nodiscard]] std::vector<TabStop>::const_iterator end() const { return Sorted().end(); }

 private:
  struct List {
    std::vector<TabStop> stops;  // the first `sorted`, then those set since in the order they came
    size_t sorted = 0;
  };
  // Every holder of a shared list reads the same order, so it is sorted in place.
  const std::vector<TabStop>& Sorted() const;

  std::shared_ptr<List> list_;
};

struct ParaFormat {
  int32_t left = 0;
  int32_t right = 0;
  int32_t first = 0;
  int32_t before = 0;
  int32_t after = 0;
  int32_t line = 0;  // at least this height; 0 is single spacing
  Alignment alignment = Alignment::kLeft;
  bool keep_together = false;
  bool keep_next = false;
  bool widow_control = true;
  bool page_break_before = false;
  TabList tabs;
  // Names the stops: whoever changes them gives a number not used before,
  // so that equal numbers mean equal stops. A copy keeps the number.
  uint64_t tabs_revision = 0;
  int32_t style = 0;
};

struct Story;

// A picture as it is embedded: PNG or JPEG bytes.
struct Picture {
  std::string data;
  bool jpeg = false;
  int32_t pixel_width = 0;
  int32_t pixel_height = 0;
  int32_t width = 0;  // shown size in twips
  int32_t height = 0;
};

// A line or a text frame, anchored to its paragraph.
struct Shape {
  bool frame = false;
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;
  int32_t bottom = 0;
  int32_t line_width = 0;
  int32_t line_color = 0;
  bool line_on = true;
  int32_t fill_color = -1;
  int32_t vertical_reference = 0;  // 0 margin, 1 page, 2 paragraph
  int32_t rotation = 0;
  std::unique_ptr<Story> text;  // frames only
};

enum class ItemKind : int32_t {
  kText,
  kTab,
  kLineBreak,
  kPageBreak,
  kColumnBreak,
  kField,
  kPicture,
  kBookmark,  // a named place; becomes a bookmark when it has a title
  kShape,
};

struct Item {
  ItemKind kind = ItemKind::kText;
  CharFormat format;
  std::u16string text;  // text, or the result of a field
  std::string code;     // field instruction, or the bookmark's name
  std::shared_ptr<Picture> picture;
  std::shared_ptr<Shape> shape;
};

struct Paragraph {
  ParaFormat format;
  std::vector<Item> items;
};

struct Table;

struct Block {
  std::unique_ptr<Paragraph> paragraph;
  std::unique_ptr<Table> table;
};

struct Section;

struct Story {
  std::vector<Block> blocks;
  Table* owner = nullptr;      // the table whose cell this is
  Story* parent = nullptr;     // the story that holds this frame
  int32_t frame_width = 0;     // the width of the frame whose text this is
  Section* section = nullptr;  // set for the three stories of a section
};

// The gap that a row keeps on each side of its cells' text, in twips.
inline constexpr int32_t kRowGap = 108;

struct Cell {
  std::unique_ptr<Story> story;
  int32_t width = 0;
  int32_t color = -1;
  int32_t borders[4] = {0, 0, 0, 0};  // left, top, right, bottom
  int32_t border_colors[4] = {-1, -1, -1, -1};
  VerticalAlignment vertical = VerticalAlignment::kTop;
  int32_t margin = -1;
  int32_t rotation = 0;
};

struct Row {
  std::vector<Cell> cells;
  int32_t height = 0;
  bool header = false;
  bool keep = false;
  int32_t position = 0;
};

struct Table {
  int32_t id = 0;
  std::vector<Row> rows;  // a row may have lost every cell: it is not written
  Story* parent = nullptr;

  [[nodiscard]] size_t CellCount() const {
    size_t count = 0;
    for (const Row& row : rows) count += row.cells.size();
    return count;
  }
};

struct PageSetup {
  int32_t width = 11905;  // as given; landscape swaps the sides on writing
  int32_t height = 16837;
  bool landscape = false;
  int32_t margins[4] = {1133, 1133, 1133, 1133};  // left, right, top, bottom
  int32_t header_distance = 708;
  int32_t footer_distance = 708;
  int32_t columns = 1;
  int32_t column_gap = 720;
  int32_t first_page = 0;  // 0 continues the numbering
};

struct Section {
  PageSetup setup;
  Story body;
  Story header;
  Story footer;
  // A section after a break shows the header and the footer of the section
  // before it until its markup enters its own, which starts empty.
  bool header_from_before = false;
  bool footer_from_before = false;
  size_t position = 0;  // in the document's list of sections
};

struct Style {
  std::string name;
  bool paragraph = true;
  CharFormat chars;
  ParaFormat para;
  int32_t next = -1;
};

// Where text goes: a paragraph of a story and a place in it.
struct Cursor {
  Story* story = nullptr;
  size_t block = 0;
  size_t item = 0;
};

// A rich-text document in memory with one cursor. Operations act at the
// cursor; what they insert lies before it afterwards.
class Document {
 public:
  // How deep cells and frames may lie inside each other: the document is
  // written by descending into them.
  static constexpr int32_t kMaxNesting = 64;

  Document();

  // Text and breaks.
  void InsertText(const std::u16string& text);
  void InsertTab();
  void InsertLineBreak();
  void InsertPageBreak();
  void InsertColumnBreak();
  void NewParagraph();
  void InsertField(const std::string& code, const std::u16string& result);
  void InsertBookmark(const std::string& name);
  void InsertPicture(std::shared_ptr<Picture> picture);
  void InsertLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t width, int32_t color);
  // The cursor moves into the frame; LeaveFrame brings it back. False, and
  // nothing inserted, where frames and tables already nest kMaxNesting deep.
  bool InsertFrame(std::shared_ptr<Shape> frame);
  bool LeaveFrame();
  [[nodiscard]] bool InFrame() const { return !frame_returns_.empty(); }

  // Formatting of following text, and of the paragraph at the cursor (or of
  // the style being edited).
  CharFormat& format() { return editing_ < 0 ? format_ : styles_[static_cast<size_t>(editing_)].chars; }
  ParaFormat& paragraph_format();

  // Sections and page set-up. The cursor's section is the one set up.
  PageSetup& setup() {
    Forget();
    return sections_[CursorSection()]->setup;
  }
  void SectionBreak();
  bool EnterArea(StoryKind kind);
  void LeaveArea();
  [[nodiscard]] bool InArea() const { return area_return_.story != nullptr; }
  // A header or footer holds text up to two fifths of its page, as estimated
  // like the pages; what would go beyond is left out, and this tells so.
  [[nodiscard]] bool LeftOutOfAreas() const { return left_out_of_areas_; }
  // The most that a picture at the cursor can take: the width of its cell,
  // frame or column, and the height of its page's body, or two fifths of
  // the page in a header or footer.
  struct Room {
    int64_t width = 0;
    int64_t height = 0;
  };
  [[nodiscard]] Room PictureRoom() const;
  // How many cells and frames hold the cursor.
  [[nodiscard]] int32_t CursorNesting() const { return NestingOf(cursor_.story); }
  void MoveToSectionStart();
  void MoveToSectionEnd();
  void MoveToDocumentStart();
  void MoveToDocumentEnd();
  // Finds a text in the body texts; with `remove` it is taken out. The cursor
  // goes to its place.
  bool FindAndPlace(const std::string& utf8, bool remove);
  [[nodiscard]] int32_t PageOfCursor() const { return PageOf(cursor_); }
  // Explicit breaks counted, the text between them estimated.
  [[nodiscard]] int32_t PageOf(const Cursor& place) const;
  // A page break in front of the paragraph at the place.
  void BreakBefore(const Cursor& place);
  [[nodiscard]] int32_t LineCount() const;
  bool RemoveTrailingEmptyParagraph();

  // Tables. Create inserts at the cursor and puts the cursor into the first
  // cell; the columns share the width of the cell or frame that holds the
  // cursor, else the text width.
  // Null where frames and tables already nest kMaxNesting deep.
  Table* CreateTable(int32_t rows, int32_t columns, int32_t id);
  [[nodiscard]] Table* FindTable(int32_t id) const;
  [[nodiscard]] Table* CurrentTable() const { return cursor_.story->owner; }
  bool GoToCell(Table* table, size_t row, size_t column);
  [[nodiscard]] bool CellOfCursor(size_t& row, size_t& column) const;
  bool LeaveTable();
  bool InsertRow(Table* table, size_t at);
  // The cell of the table that holds the story, at any depth of cells and
  // frames inside it.
  [[nodiscard]] static bool CellHolding(const Table& table, const Story* story, size_t& row, size_t& column);
  struct DeletedCells {
    size_t cells = 0;
    std::vector<int32_t> tables;  // the ids of the tables that lay inside them
  };
  // Removes the cells that `doomed` names, and the rows that `whole_rows`
  // names (ascending), cells or none. A row that loses its cells otherwise
  // stays without them, so later rows keep their numbers. Every place kept inside them, the cursor's and those of
  // `others` included, moves to the nearest cell left before the one that held it, else to the first cell after it,
  // else behind the table; the frames that the cursor would return from are forgotten.
  DeletedCells DeleteCells(Table& table, const std::vector<std::pair<size_t, size_t>>& doomed,
                           const std::vector<Cursor*>& others, const std::vector<size_t>& whole_rows);

  // Styles.
  int32_t BeginStyle(const std::string& name, bool paragraph);
  void EndStyle() { editing_ = -1; }
  [[nodiscard]] int32_t FindStyle(const std::string& name, bool paragraph) const;
  // The paragraph that follows one of the style's paragraphs takes the next
  // style; false when either style is not a paragraph style.
  bool LinkNextStyle(int32_t style, int32_t next);
  void SelectParagraphStyle(int32_t id);
  void SelectCharacterStyle(int32_t id);
  [[nodiscard]] const std::vector<Style>& styles() const { return styles_; }
  [[nodiscard]] bool EditingStyle() const { return editing_ >= 0; }

  void SetInformation(int32_t id, const std::string& text) { information_[id] = text; }
  // A bookmark with the title at the named place; a name that is never
  // placed gives none.
  void AddBookmarkTitle(const std::string& name, const std::string& title) { titles_[name].push_back(title); }
  void SetDefaultTab(int32_t width) { default_tab_ = width; }
  // How headers and footers measure their text against their room, in
  // twips: the height of a line set in a format, and the width of a text in
  // it. Without them a line is 1.2 times its font size and a character half
  // its size wide.
  struct Measures {
    std::function<double(const CharFormat&)> line_height;
    std::function<double(const CharFormat&, std::u16string_view)> text_width;
  };
  void SetMeasures(Measures measures) { measures_ = std::move(measures); }
  void SetLanguage(int32_t language) { language_ = language; }

  // The whole document as RTF.
  [[nodiscard]] std::string WriteRtf() const;

  [[nodiscard]] const std::vector<std::unique_ptr<Section>>& sections() const { return sections_; }
  [[nodiscard]] const Cursor& cursor() const { return cursor_; }

 private:
  friend class RtfWriter;

  [[nodiscard]] Paragraph& CurrentParagraph();
  void InsertItem(Item item);
  // Puts the item at the cursor, joined to the text before it where the two
  // look alike.
  void PlaceItem(Paragraph& paragraph, size_t at, Item item);
  void KeepToTheRoom(Paragraph& paragraph);
  // The room of the header or footer at the cursor and the width of its
  // text, in twips. A header reaches from its distance below the page's top
  // down to two fifths of the page height above the bottom; a footer from
  // its distance above the bottom up to that height.
  [[nodiscard]] double AreaRoom() const;
  [[nodiscard]] double AreaWidth() const;
  [[nodiscard]] size_t CursorSection() const;
  void EnsureParagraph(Story& story);
  [[nodiscard]] int32_t TextWidth() const;
  // The story of the section that holds the story, through cells and frames.
  [[nodiscard]] static const Story* TopStory(const Story* story);
  // Whether the cursor stands in a header or footer that is full; it is
  // noted when so.
  bool AreaIsFull();
  // How many cells and frames hold the story.
  [[nodiscard]] static int32_t NestingOf(const Story* story);
  // The width that a table made at the cursor divides among its columns.
  [[nodiscard]] int32_t AvailableWidth() const;

  // Puts a section at a place of the list, and tells each section behind it its place.
  void InsertSection(size_t at, std::unique_ptr<Section> section);
  std::vector<std::unique_ptr<Section>> sections_;
  std::vector<Style> styles_;
  // The first style of each name, character ([0]) and paragraph ([1]); -1 for none.
  std::unordered_map<std::string, std::array<int32_t, 2>> style_ids_;
  int32_t AddStyle(Style style);
  CharFormat format_;
  Cursor cursor_;
  Cursor area_return_;
  std::vector<Cursor> frame_returns_;
  int32_t editing_ = -1;
  bool left_out_of_areas_ = false;
  Measures measures_;
  // Headers and footers that a cut has closed: they take nothing more.
  std::unordered_set<const Story*> closed_areas_;
  int32_t default_tab_ = 708;
  int32_t language_ = 1033;
  std::map<int32_t, std::string> information_;
  std::map<std::string, std::vector<std::string>> titles_;
  std::vector<Table*> tables_;

  // The page estimate in front of a body block, valid while nothing before
  // that block changes.
  struct PageMemo {
    bool valid = false;
    size_t section = 0;
    size_t block = 0;
    int32_t page = 0;
    double used = 0;
  };
  // Two, so that the page of a region's start and of the cursor, asked for
  // in turn, each go on from their own place.
  mutable std::array<PageMemo, 2> page_memos_;
  mutable size_t older_memo_ = 0;
  // A change of the body block (or of the blocks from it on) forgets the
  // estimate when it lies before it.
  void Changed(const Story* story, size_t block);
  void Forget() {
    for (PageMemo& memo : page_memos_) memo.valid = false;
  }
};

}  // namespace vexo::richtext
