#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "pdf/document/pdf_color.h"
#include "pdf/document/pdf_page.h"
#include "pdf/layout/text_layout.h"
#include "pdf/writer/writer_context.h"

namespace vexo::pdf {

class CPdfDocument;
class CPdfFont;
class CPdfTable;

enum class AreaKind : int { kText = 1, kTableCell = 2, kFrame = 4, kPageArea = 8 };

// A rectangle on one page that owns laid-out paragraphs. Text is broken into
// lines as it is added; geometry changes lay the affected text out again.
class CPdfTextArea {
 public:
  CPdfTextArea(CPdfDocument* document, int page_number, int left, int top, int bottom, int right,
               AreaKind kind = AreaKind::kText);
  virtual ~CPdfTextArea();
  CPdfTextArea(const CPdfTextArea&) = delete;
  CPdfTextArea& operator=(const CPdfTextArea&) = delete;

  // Geometry.
  virtual int MoveTo(int left, int top);
  virtual int SetHeight(int height);
  virtual int SetTextHeight(int height);
  virtual int SetWidth(int width);
  int SetRect(int left, int top, int bottom, int right);
  int SetTextWidth(int width) { return SetWidth(width + GetWidth() - GetTextWidth()); }
  [[nodiscard]] PdfBox GetRect() const { return rect_; }
  [[nodiscard]] int GetTextLeft() const;
  [[nodiscard]] int GetTextRight() const;
  [[nodiscard]] int GetTextTop() const;
  [[nodiscard]] int GetTextBottom() const;
  // The rectangle inside the margins and borders: the four text edges.
  [[nodiscard]] PdfBox GetTextArea() const;
  [[nodiscard]] int GetTextWidth() const { return GetTextRight() - GetTextLeft(); }
  [[nodiscard]] int GetTextHeight() const { return GetTextTop() - GetTextBottom(); }
  [[nodiscard]] int GetWidth() const { return rect_.right - rect_.left; }
  [[nodiscard]] int GetHeight() const { return rect_.top - rect_.bottom; }
  int SetMargins(int left, int top, int right, int bottom);
  int SetBorderWidths(float left, float top, float right, float bottom);
  [[nodiscard]] std::array<float, 4> GetBorderWidths() const { return border_widths_; }
  // 1 normal; 2 text turned by +90 degrees, 3 by -90 degrees, laid out in
  // the turned rectangle.
  int SetOrientation(int code);
  [[nodiscard]] int GetOrientation() const { return orientation_; }
  [[nodiscard]] int GetPageNumber() const { return page_index_ + 1; }
  void SetPageNumber(int number) { page_index_ = number - 1; }
  [[nodiscard]] AreaKind GetKind() const { return kind_; }
  [[nodiscard]] CPdfDocument* GetDocument() const { return document_; }

  // Content. Each returns 1 on success and 0 on failure.
  virtual int AddText(const PdfText& text);
  int AddText(const char* text) { return AddText(PdfText(text)); }
  virtual int NewLine();
  virtual int InsertPageField(PageField field);
  int SetAnchor(const char* name);
  int SetBreakMark();
  int ClearBreakMark(int clear);
  int InsertFrameBreak();
  int InsertPageBreak();
  int InsertFillMarker(int page_count);
  // A fill marker met by the flow becomes page breaks up to the files' pages.
  void ExpandFillMarker(size_t paragraph, size_t line, size_t run);
  int BeginPageLink(const char* name, int page_number, int view_type, int left, int top, int right, int bottom,
                    float zoom);
  int BeginUriLink(const char* name, const char* address);
  int BeginRemoteLink(const char* name, int page_number, int view_type, int left, int top, int right, int bottom,
                      float zoom, const char* file_name);
  int EndLink();
  // The link that is open at the end of this area goes on at the end of `next`.
  void HandOverOpenLink(CPdfTextArea& next);

  // Formatting of the current and the last paragraph.
  virtual int SetAlignment(Alignment alignment);
  int SetParagraphFormat(int left_indent, int space_before, int right_indent, int space_after, int first_line_indent);
  void GetParagraphFormat(int* left_indent, int* space_before, int* right_indent, int* space_after,
                          int* first_line_indent) const;
  virtual int SetIndents(int left, int right, int first_line);
  int SetSpacing(int before, int after);
  // Keeps spacing and first-line indent.
  int SetLeftRightIndents(int left, int right) { return SetIndents(left, right, format_.first_line_indent); }
  int SetLineSpacing(int extra);
  // Inserts one stop behind those at its position, in the area's stops and
  // the last paragraph's.
  virtual int AddTabStop(TabKind kind, int position);
  // Takes back the last stop of that kind at that position; 0 when none.
  virtual int RemoveTabStop(TabKind kind, int position);
  int SetTabStops(const TabStop* stops, int count);
  // Changes whenever the area's stops do, and only then: equal revisions
  // mean equal stops, across areas and paragraphs too, for a copy of the
  // stops carries their revision.
  [[nodiscard]] uint64_t GetTabRevision() const { return tab_revision_; }
  int SetDefaultTabs(int interval, char decimal_character);
  virtual int SetTextColor(float red, float green, float blue);
  CPdfColor& GetTextColor() { return text_color_; }
  CPdfColor& GetBackgroundColor() { return background_color_; }
  void SetTransparent(int flag) { transparent_ = flag; }
  // A picture of the document, loaded when needed, painted over the whole
  // area in place of the background colour; 0 for an empty name or a
  // picture that cannot be loaded.
  int SetBackgroundImage(const char* name);
  [[nodiscard]] int GetBackgroundImage() const { return background_image_; }
  int SetVerticalAlignment(VerticalAlignment alignment);
  int SetKeepTogether(bool flag);
  int SetKeepWithNext(bool flag);
  int SetWidowControl(bool flag);
  int SetPageBreakBefore(bool flag);
  // After a font change: an empty last line takes the current font's height.
  int RefreshLastLine();
  int CopyFormatFrom(const CPdfTextArea& other);

  // Pictures, loaded when the document does not hold them yet. Inline ones
  // stand on the baseline of the text; others float at (x, y) from the
  // text's top-left corner. Sizes are twips; 0 or less keeps the aspect ratio.
  // Sizes and gaps are held from 0 to kMaxLayoutTwips.
  int InsertImage(const char* name, int x, int y, int width, int height, int gap_left, int gap_right, int gap_top,
                  int gap_bottom, int inline_flag);
  int InsertImageScaled(const char* name, int x, int y, float scale_x, float scale_y, int gap_left, int gap_right,
                        int gap_top, int gap_bottom, int inline_flag);

  // Makes the text flow around another frame: with `with_border` its
  // rectangle widened by its borders keeps the text away; else the frame is
  // anchored at the current position and follows it.
  virtual int AddFrameObstacle(CPdfTextArea& frame, int with_border);
  // Each frame's rectangle widened by its borders keeps the text away, as
  // AddFrameObstacle with a border places it; the text is laid out once.
  virtual int AddFrameObstacles(const std::vector<CPdfTextArea*>& frames);
  // Adds or moves an object that the text flows around (frames, anchors).
  int PlaceObject(int left, int top, int bottom, int right, const void* object, PlacedKind kind);
  // The objects that keep text away, sorted by left; anchored frames are not among them.
  [[nodiscard]] const std::vector<PlacedObject>& GetPlacedObjects() const { return Placed().objects; }
  // Moves every frame anchored in this area to the top of the line that
  // holds its anchor, paragraph spacing included. Tables take the top of
  // their line when the area writes them, after frames and cells have moved.
  int RepositionObjects();
  // A band of that height across the area at the current position; the
  // text goes on below it.
  int ReserveTopBand(int height);
  // Tables in the flow: a line of the table's height that the table fills.
  int InsertTable(CPdfTable* table);
  int UpdateTableHeight(int id, int height);
  // The offset from the text left of the line that shows table `id`; 0 without one.
  [[nodiscard]] int GetTableOffset(int id);
  // The table moved across: it keeps its left edge from the text left
  // wherever the area writes it. 0 when the area does not show the table.
  int UpdateTableWidth(const CPdfTable& table);
  // Drops an empty last line, or an empty last paragraph, that follows a
  // line showing a table, so that nothing stands below the table's end.
  int RemoveEmptyLineAfterTable();
  [[nodiscard]] bool LastRunIsObject() const;
  [[nodiscard]] bool HoldsOnlyTable() const;
  [[nodiscard]] bool StartsWithTable(int id) const;
  // Whether a frame is anchored in the area or flows around it: a frame is
  // placed by the one area that holds it, so a copy of the area is not the
  // same content. A table is not bound so: every area that shows it writes it.
  [[nodiscard]] bool HoldsFrames() const;
  // The frames that the area places or anchors, each once.
  [[nodiscard]] std::vector<const CPdfTextArea*> HeldFrames() const;
  // Whether the area holds a frame or a table.
  [[nodiscard]] bool HoldsBoundObjects() const;
  // About the memory that a copy of the area's laid-out content takes.
  [[nodiscard]] int64_t ContentBytes() const;
  [[nodiscard]] bool LastLineIsBlank() const { return paragraphs_.back().lines.back().IsBlank(); }

  // Measuring.
  int GetContentSize(int* width, int* height) const;
  [[nodiscard]] int GetContentHeight() const;
  [[nodiscard]] bool IsOverflowing() const { return GetTextHeight() < content_height_; }
  [[nodiscard]] bool IsEmpty() const;
  [[nodiscard]] bool HasPendingBreaks() const;
  // Whether something follows a column or frame break: in the last area of
  // a chain it goes on in the first of the next page.
  [[nodiscard]] bool HasPendingFrameBreak() const;
  [[nodiscard]] bool IsPageOverflowing() const;
  // Cut at `limit` below the area's top: the height below the last line
  // that fits, or, for a line showing a table, below the limit; -1 when not
  // even the first line fits. When every line fits, the height they take.
  [[nodiscard]] int GetBreakHeight(int limit) const;
  [[nodiscard]] bool HasBreakMark() const { return break_mark_flag_ != 0; }
  [[nodiscard]] const SlidingVector<TextParagraph>& GetParagraphs() const { return paragraphs_; }

  // Flow between areas.
  [[nodiscard]] CPdfTextArea* GetNext() const { return next_; }
  [[nodiscard]] CPdfTextArea* GetPrevious() const { return previous_; }
  void SetNext(CPdfTextArea* next) { next_ = next; }
  void SetPrevious(CPdfTextArea* previous) { previous_ = previous; }
  // A column begun below what its page held before the columns were set is
  // shorter than a page's: a first line higher than its room goes on to the
  // next area, where a column of full height takes it, and is not kept here
  // to stand past the page's bottom.
  void SetBegunLow(bool low) { begun_low_ = low; }
  // Moves what does not fit below `limit` (-1: the text height) into `next`.
  virtual int FlowInto(CPdfTextArea& next, int strict, int limit);
  // Moves everything behind the first page or frame break into `next`.
  int MoveContentAfterBreak(CPdfTextArea& next);
  int MoveAllContent(CPdfTextArea& next);
  int DistributeOverflow();
  // Lays every paragraph out again from the first one.
  int Reflow();

  // Writing.
  virtual int Relayout() { return 1; }
  // Whether `Relayout` gives the area the height of its text once it is
  // written, as a frame that follows its text does.
  [[nodiscard]] virtual bool GrowsWithText() const { return false; }
  // How much higher its text may grow while its page is written: what is
  // left of its height, without bound for an area that grows with its text.
  [[nodiscard]] virtual int64_t RoomToGrow() const;
  int ResolveFields();
  virtual int Write();
  [[nodiscard]] int IsWritten() const { return written_; }
  // For an area written while its document is read, which no later step
  // reads again: it lets go of its text and keeps one empty paragraph.
  void ReleaseWrittenText();
  // Written under a rotation by `degrees` about (x, y) of the page, as a
  // turned frame and its columns are: its lines land where the turn puts them.
  void SetRotatedOnPage(int degrees, int x, int y) {
    rotated_on_page_ = degrees % 360 != 0;
    turn_ = {degrees, x, y};
  }
  // Lets a written area be written once more, onto another page.
  void ForgetWritten() { written_ = false; }
  // The height of the area's top part that shows the lines fitting within
  // `room` below its top, its insets counted; for a line showing a table,
  // the rows and lines of the table that fit. 0 when not even the first
  // line fits. `depth` counts the tables around.
  [[nodiscard]] int64_t HeightWithin(int64_t room, int depth) const;
  // Writing stops at `floor` on the page: the area is written as if its
  // bottom stood there, and what it leaves out is what a header or footer
  // cannot hold. `EndClip` gives it back the rectangle returned.
  PdfBox ClipBottomTo(int floor);
  void EndClip(const PdfBox& rect);
  // The area stands wholly below such a floor: it is not drawn, and what it
  // shows is told as left out. It counts as written. Gives the tables that
  // its lines show, whose cells are left out alike.
  std::vector<int> LeaveOutAll();
  // The text height that the area can show on its page at most: a page's
  // body or column its own, a cell its page's body, a frame what lies
  // between its text's top and the page's bottom edge.
  [[nodiscard]] virtual int MostTextHeight() const;

 protected:
  // Called when the area's content is changed from outside its own
  // operations, by the table that it shows.
  virtual void ContentChanged() {}
  // Called when the left or the right edge of the area moved.
  virtual void EdgesMoved() {}
  // The width of the rectangle changed by `change`.
  virtual void WidthChanged(int64_t /*change*/) {}
  // The same area with the format, content and chain of none.
  void CopyAreaFrom(const CPdfTextArea& other);
  // The format and the laid-out content of `other`, with its pictures and objects.
  void CopyContentFrom(const CPdfTextArea& other);
  // The part of a header or footer that its writing reads: the lines down to
  // the first that it leaves out behind the last that it shows. The lines
  // behind them are never written; `rest_shows` tells whether one of them
  // would show text, `rest_pictures` what pictures they hold. Empty when
  // every line is read: a line behind
  // still counts for what it holds (a table, an anchor, a frame) or for the
  // spacing of its justified paragraph.
  struct WrittenPart {
    size_t paragraphs = 0;           // whole ones
    size_t lines = 0;                // of the paragraph behind them
    bool rest_shows = false;         // text or a field
    std::vector<int> rest_pictures;  // the pictures of those lines, by index
  };
  [[nodiscard]] std::optional<WrittenPart> FindWrittenPart() const;
  // As CopyContentFrom, with the written part of the text only.
  void CopyWrittenPartFrom(const CPdfTextArea& other, const WrittenPart& part);
  // The placed objects, measures and flags of `other`'s laid-out content.
  void CopyLayoutStateFrom(const CPdfTextArea& other);

  PdfWriterContext* Context() const;
  // Tells the document's placement callback where the flow put an object
  // of this area; -1 without a callback.
  int Place(void* object, PlacementKind kind, int y, int x, int split);
  CPdfFont* CurrentFont() const;
  TextParagraph& LastParagraph() { return paragraphs_.back(); }
  // A paragraph in the area's format with one empty line; `storage`, emptied,
  // holds the line, so that a paragraph made again keeps its room.
  TextParagraph MakeParagraph(SlidingVector<TextLine> storage = {}) const;
  TextLine MakeLine(int extra_spacing) const;
  void StartParagraph();
  // Makes the only paragraph of an empty area again, as StartParagraph would
  // after dropping it, in the storage that it has.
  void RenewOnlyParagraph();
  void StartLine(TextParagraph& paragraph);
  // Writes a font that the last line took as a whole into its runs, before
  // the runs are read one by one, moved or laid out again.
  void SettleFonts();
  // The run that markers go on: the last run, or a new empty one.
  TextRun& MarkerRun(bool always_new);
  // The run that a link's start or end goes on.
  TextRun& LinkRun();
  int AddWord(PdfText word);
  // The parts of the current line that placed objects cover, measured from
  // the line's start, and the highest bottom of those objects.
  struct ExclusionZone {
    int left, right;
  };
  int LineZones(const TextParagraph& paragraph, size_t line, std::vector<ExclusionZone>& zones) const;
  void AppendGap(TextLine& line, int width);
  // The stop that a tab at the end of the last line goes to; a new line
  // starts (stop 0) when a second tab would pass the line's end.
  int NextTabStop();
  int RegisterTab();
  // Puts measured text at the end of `line`, in the last run when that one
  // has the same font, size and colour.
  void AddTextRun(TextLine& line, PdfText&& piece, float width, CPdfFont* font);
  void AppendRun(TextLine& line, TextRun run);
  int LineEnd(const TextParagraph& paragraph, size_t line, std::vector<int>* starts = nullptr, int extra = 0) const;
  [[nodiscard]] int LineRight() const;
  [[nodiscard]] int AvailableWidth(const TextParagraph& paragraph) const;
  void ReplayParagraph(const TextParagraph& paragraph, bool start_new);
  void ReplayRun(const TextRun& run);
  // The formatting that a replay of stored paragraphs changes, with the
  // document's font, put back when the replay ends.
  class SavedLayoutState;
  // Where the text of a line ends, its trailing spaces left out.
  // With `starts`, also where each run of the line starts (as LineEnd).
  [[nodiscard]] int VisibleLineEnd(const TextParagraph& paragraph, size_t line,
                                   std::vector<int>* starts = nullptr) const;
  // Sets paragraph `index` again with its fields as wide as their numbers,
  // when that keeps the area's text within its height or the area grows
  // for it; false if not.
  bool RewrapResolvedParagraph(size_t index);
  // Leaves out, and names, the words of a line of resolved fields that pass
  // the area's side, for an area that has no room for another line.
  void LeaveOutPastSide(TextParagraph& paragraph, size_t line);
  // Starts a new line for a resolved field that passes the line's end.
  void CarryWordBeforeField(TextParagraph& paragraph);
  void RecomputeContentSize();
  // Splits the content at (paragraph, line, run): what lies before stays.
  void MoveTail(CPdfTextArea& next, size_t paragraph, size_t line, size_t run);
  // The link that is open in front of (paragraph, line, run); -1 for none.
  [[nodiscard]] int OpenLinkAt(size_t paragraph, size_t line, size_t run) const;
  // The content that was moved here begins inside `link`.
  void GoOnWithLink(int link);
  // Frames anchored in the part that moved to `next` are placed objects of `next` from now on.
  void HandOverAnchoredFrames(CPdfTextArea& next);
  struct TablePlace {
    int id;
    int part;
    int top;
    int offset;
  };
  // The line and run that show table `id`, looked for from the end, where
  // a table stands while it is built.
  struct TableRun {
    TextParagraph* paragraph = nullptr;
    TextLine* line = nullptr;
    TextRun* run = nullptr;
  };
  TableRun FindTableRun(int id);
  void WriteText(PdfWriterContext& context, std::vector<TablePlace>& tables);
  // A table line that overflows keeps the rows that fit; 1 when it split.
  int SplitTableLine(CPdfTextArea& next, size_t paragraph, size_t line, int available);
  // Writes the line whose runs start where `starts` holds.
  void WriteLine(PdfWriterContext& context, const TextParagraph& paragraph, size_t line, const std::vector<int>& starts,
                 int x, int baseline);
  void ResolveAnchors();
  // Tells the document what a line left out loses: its pictures by name, its text as a line.
  void NoteLeftOut(const TextLine& line) const;
  // Of a line that shows a table and passes `room`: the height of the
  // table's part that fits within it (HeightWithin), 0 for none.
  [[nodiscard]] int64_t TablePartWithin(const TextLine& line, int64_t room, int depth) const;
  // Sets the numbers of the fields in the cells of the tables that the area
  // holds before its text is written, so that their rows may still grow.
  void PrepareTableFields();

  CPdfDocument* document_;
  AreaKind kind_;
  CPdfColor text_color_;
  CPdfColor background_color_;
  int transparent_ = 1;
  int background_image_ = -1;
  std::array<int, 4> margins_{};  // left, top, bottom, right
  ParagraphFormat format_;
  std::array<float, 4> border_widths_{};  // left, top, bottom, right
  Alignment alignment_ = Alignment::kLeft;
  VerticalAlignment vertical_alignment_ = VerticalAlignment::kTop;
  int orientation_ = 1;
  int page_index_;
  PdfBox rect_;
  // The rectangle that text is laid out in: turned for orientations 2 and 3.
  [[nodiscard]] PdfBox TextBox() const;
  int extra_line_spacing_ = 0;
  int64_t content_height_ = 0;
  int default_tab_interval_;
  int content_width_ = 0;
  char decimal_character_;
  struct Turn {
    int degrees = 0;
    int x = 0;
    int y = 0;
  };
  Turn turn_;
  // Flags side by side: a table holds thousands of areas.
  bool rotated_on_page_ = false;
  bool break_mark_flag_ = false;
  bool page_marker_flag_ = false;
  bool frame_marker_flag_ = false;
  bool field_flag_ = false;
  bool reflowing_ = false;
  bool begun_low_ = false;
  // Written under a header's or footer's floor, by ClipBottomTo.
  bool clipped_ = false;
  // A cell whose table's area is about to be written: its row may grow.
  bool preparing_fields_ = false;
  // A replay that sets resolved fields with the width of their numbers.
  bool replaying_resolved_ = false;
  // While a cell sets its last paragraph again, its row grows once, at the
  // end, not for every run; `relayout_owed_` when a run asked for it.
  bool holding_relayout_ = false;
  bool relayout_owed_ = false;
  // Lays the area out after its text grew, unless it is being laid out anew.
  void RelayoutAfterText();
  bool written_ = false;
  TabStops tab_stops_;
  uint64_t tab_revision_ = 0;  // 0 for no stops
  // The last paragraph takes the area's changed stops, laid out again when a
  // tab stands on it.
  void TakeTabStops(TextParagraph& paragraph);
  void ReplayLastParagraph();
  SlidingVector<TextParagraph> paragraphs_;
  CPdfTextArea* next_ = nullptr;
  CPdfTextArea* previous_ = nullptr;
  int PlaceImage(int index, int x, int y, int width, int height, const std::array<int, 4>& gaps, int inline_flag);
  // Whether a picture of that size, its gaps included, can be shown in a
  // line as wide as `room` and in this area on its page; a picture that
  // cannot is named to the document as left out.
  bool PictureFits(int image_index, int total_width, int total_height, int64_t room) const;
  // The room of the line that the last paragraph would start next.
  [[nodiscard]] int64_t NextLineRoom(const TextParagraph& paragraph) const;
  // The pictures and objects of the area. Most areas, every plain table
  // cell among them, hold none, so they are made on first use.
  struct PlacedItems {
    std::vector<PlacedImage> images;    // sorted by left - left gap
    std::vector<PlacedObject> objects;  // the obstacles, sorted by left
    // Frames anchored here take no room in a line: they only follow the
    // text, so they stand apart from the obstacles that every line looks at.
    std::vector<PlacedObject> anchored_frames;
    std::unordered_set<const void*> all;  // the objects of both lists
  };
  [[nodiscard]] const PlacedItems& Placed() const;
  PlacedItems& MakePlaced();
  std::unique_ptr<PlacedItems> placed_;
  // Takes `object` out of both lists; false when neither holds it.
  bool UnplaceObject(const void* object);
  int current_link_ = -1;
  // The link whose rectangle is being written, carried from line to line.
  struct LinkState {
    int index = -1;
    int start_x = 0;
  } link_state_;
};

}  // namespace vexo::pdf
