#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "pdf/document/outline_item.h"
#include "pdf/document/pdf_color.h"
#include "pdf/document/pdf_page.h"
#include "pdf/writer/writer_context.h"

namespace vexo {
class CTaskPool;
class ReplacementFile;
}  // namespace vexo

namespace vexo::pdf {

class CPdfFont;
class CPdfFontMetrics;
class CPdfFile;
struct CPdfFileField;
class CPdfLayer;
class CPdfTextFrame;
class CPdfTable;
struct PdfImageRecord;
struct TrueTypeFontInfo;

// Codes of the document information texts.
enum class InfoCode : int {
  kTitle = 1,
  kAuthor = 2,
  kSubject = 3,
  kKeywords = 4,
  kCreator = 5,
  kProducer = 6,
  kCreationDate = 7,
  kModDate = 8,
};

// One PDF file built in memory: pages and sections, fonts and the current
// text state, images, links and outlines, and the writer that turns them into
// the file on Save. Its state is read for every line, often on another
// thread than the one that made it: it keeps whole cache lines, so that no
// neighbour on the heap that another thread writes makes those reads wait.
class alignas(64) CPdfDocument {
 public:
  CPdfDocument();
  virtual ~CPdfDocument();
  CPdfDocument(const CPdfDocument&) = delete;
  CPdfDocument& operator=(const CPdfDocument&) = delete;

  // One open section, empty object tables, the Flate filter; 0 for a null name.
  int InitDocument(const char* name);
  [[nodiscard]] PdfWriterContext& GetWriterContext() { return *context_; }
  [[nodiscard]] const PdfWriterContext& GetWriterContext() const { return *context_; }

  // Fonts and the text state. Sizes are points unless named twips.
  virtual CPdfFont* SetFont(const char* name);
  virtual CPdfFont* SetFontWithSize(const char* name, float size, int code_page);
  virtual CPdfFont* PreloadFont(const char* name);
  virtual CPdfFont* PreloadFontKeepSize(const char* name, int ignored);
  virtual int IgnoreValue(int ignored);
  virtual int SetFontSize(float points);
  [[nodiscard]] virtual float GetFontSize() const;
  [[nodiscard]] virtual float GetFontSizeTwipsAlias() const;
  [[nodiscard]] virtual long GetLineHeight() const;
  [[nodiscard]] virtual long GetLineHeightOf(int font_index) const;
  [[nodiscard]] virtual long GetAscentAtSize() const;
  [[nodiscard]] virtual long GetDescentAtSize() const;
  // True while the current font's lines pass the layout's bound: its text
  // is left out, and the empty lines, rows and areas made under it take no room.
  [[nodiscard]] bool FontSetsNothing() const;
  [[nodiscard]] virtual int GetFontCount() const;
  virtual int SetFontStyle(int code);
  [[nodiscard]] virtual CPdfFont* GetCurrentFont() const;
  [[nodiscard]] virtual int GetCurrentFontIndex() const;
  virtual void SetCurrentFontIndex(int index);
  [[nodiscard]] virtual float GetFontSizeTwips() const;
  virtual void SetFontSizeTwips(float size);
  [[nodiscard]] virtual int GetStyleFlags() const;
  virtual void SetStyleFlags(int flags);
  [[nodiscard]] virtual int GetCodePage() const;
  virtual int SetCodePage(int code_page);
  [[nodiscard]] virtual CPdfFont* GetFont(int index) const;

  // Images.
  virtual PdfImageRecord* AddImage(const char* path);
  [[nodiscard]] virtual int GetImageCount() const;
  virtual int DrawImageAt(int page_number, const char* path, int x, int y, int rotation, int width, int height);
  virtual int DrawImageObject(int page_number, PdfImageRecord* image, int x, int y, int rotation, int width,
                              int height);
  [[nodiscard]] virtual PdfImageRecord* GetImage(int index) const;

  // TrueType faces are parsed once per document and shared by every font of the face.
  [[nodiscard]] CPdfFontMetrics* FindFontMetrics(const char* face) const;
  CPdfFontMetrics* RegisterFontMetrics(CPdfFontMetrics* metrics, const char* face);
  [[nodiscard]] std::shared_ptr<const TrueTypeFontInfo> FindTrueTypeFace(const std::string& key) const;
  void RegisterTrueTypeFace(const std::string& key, std::shared_ptr<const TrueTypeFontInfo> face);

  // Document information.
  void SetInfo(InfoCode code, const char* text);
  [[nodiscard]] const std::string* GetInfo(InfoCode code) const;

  // Security and output settings.
  int32_t SetPassword(const char* owner, const char* user, int permissions);
  [[nodiscard]] const std::string& GetOwnerPassword() const { return context_->owner_password; }
  [[nodiscard]] const std::string& GetUserPassword() const { return context_->user_password; }
  [[nodiscard]] const uint8_t* GetOwnerValue() const { return context_->owner_value.data(); }
  [[nodiscard]] const uint8_t* GetUserValue() const { return context_->user_value.data(); }
  [[nodiscard]] int32_t GetPermissions() const { return context_->permissions; }
  void SetFileIdentifier(const char* text);
  [[nodiscard]] int IsEncrypted() const;
  void SetCompression(int on);
  int SetEmbedFonts(int value) { return embed_fonts_ = value; }
  [[nodiscard]] int GetEmbedFonts() const { return embed_fonts_; }
  void SetDefaultCellMargins(int left, int right, int top, int bottom);
  int SetDecimalTab(int interval, int character);
  [[nodiscard]] int GetDefaultTabInterval() const { return context_->default_tab_interval; }
  [[nodiscard]] int GetDecimalCharacter() const { return context_->decimal_character; }
  [[nodiscard]] int GetDefaultStyleFlags() const { return context_->default_style_flags; }
  [[nodiscard]] bool HasPdfFiles() const { return seldom_ != nullptr && !Seen().pdf_files.empty(); }

  // Attached PDF files: the first is the base of the output, into which
  // the document's own pages are merged on Save.
  int AddPdfFile(const char* path, int placement, const char* open_password);
  [[nodiscard]] int GetFileCount() const { return static_cast<int>(Seen().pdf_files.size()); }
  [[nodiscard]] int GetFilePageCount(int index) const;
  [[nodiscard]] int GetFilePageTextCount(int index, int page) const;
  [[nodiscard]] const std::u16string* GetFilePageText(int index, int page, int n) const;
  // The pages that the attached files imply by their placements.
  [[nodiscard]] int GetFilesPageCount() const;
  [[nodiscard]] int GetTotalPageCount() const;
  int MergeFiles();
  // The record of a form field of the attached files, the first found.
  [[nodiscard]] const CPdfFileField* FindFileField(const char* name) const;
  // What the document could not take from its attached files, for the
  // user: a file refused with its reason, a page not laid over another.
  void AddMessage(std::string text) { Kept().messages.push_back(std::move(text)); }
  // A message that tells of a template, or a page of one, not merged as the
  // markup asked: the conversion then fails, though its output is written.
  void AddRefusal(std::string text) {
    Kept().refused = true;
    AddMessage(std::move(text));
  }
  [[nodiscard]] bool HasRefusals() const { return seldom_ != nullptr && Seen().refused; }
  [[nodiscard]] const std::vector<std::string>& GetMessages() const { return Seen().messages; }
  std::vector<std::string> TakeMessages() {
    return seldom_ != nullptr ? std::exchange(Kept().messages, {}) : std::vector<std::string>{};
  }
  // A line of text that its area or its page cannot show, counted while the
  // pages are written and told in one message once they are. What a header
  // or footer cannot hold repeats on every page of its section: it is told
  // in a message of its own, once.
  void NoteLeftOutLine(int page_number, bool in_header_or_footer);
  // A picture larger than the area that shows it, or than its page: it is
  // left out, and told once for each file.
  void NoteLeftOutPicture(const std::string& path);
  // Pages share a header or footer while it is the same on each; a page
  // that needs one of its own copies it. Those copies together take at
  // most this much memory, so that no markup exhausts it by changing a long
  // header on many pages. A copy beyond it is not made: the page shows only
  // what is set in it afterwards, and that is told once the pages are written.
  static constexpr int64_t kMaxPageAreaCopyBytes = int64_t{256} << 20;
  struct PageAreaCopies {
    int64_t bytes = 0;    // of the copies that live
    int64_t refused = 0;  // copies not made
    int64_t limit = kMaxPageAreaCopyBytes;
    // Takes room for a copy of about `size` bytes; false, and counted, when
    // the copies would pass the bound.
    bool Take(int64_t size);
  };
  // A table in a header or footer is written again on every later page
  // that shows it; the cells so repeated, nested ones included, number at
  // most this many, so that the file stays within bounds. A page beyond it
  // shows the header without the table, and that is told.
  static constexpr int64_t kMaxRepeatedTableCells = 1000000;
  bool TakeRepeatedTableCells(int64_t cells);
  void SetRepeatedTableCellLimit(int64_t limit) { repeated_table_cell_limit_ = limit; }
  void NoteLeftOutHeaderTable() { ++left_out_header_tables_; }
  // While a header or footer that its text overflows writes its tables:
  // the height on the page below which none of their cells is drawn, for
  // what stands lower is what the area cannot hold.
  [[nodiscard]] std::optional<int> GetTableFloor() const { return table_floor_; }
  void SetTableFloor(std::optional<int> floor) { table_floor_ = floor; }
  // Shared with the copies, which give their room back as they go, even
  // while the document itself is taken down.
  [[nodiscard]] const std::shared_ptr<PageAreaCopies>& GetPageAreaCopies() const { return page_area_copies_; }
  // Form fields of the attached files, by full name.
  int SetFieldValue(const char* name, const char* value);
  [[nodiscard]] const char* GetFieldValue(const char* name) const;
  [[nodiscard]] int FieldValueOverflows(const char* name, const char* value) const;
  // Gives the field a font of the document in every file that has it; an
  // empty name or a code page below 1 keeps the field's own.
  int SetFieldFont(const char* name, const char* font_name, float size, int code_page);
  // Pads the current page body to the pages that the files imply.
  int FillPageBreak();
  // Breaks pages until the document has as many as the files imply.
  int EnsureFilePages();
  int MoveAllFields(long dx, long dy);
  int MoveField(long dx, long dy, const char* name);
  int AppendDocumentFonts();

  // Lists of fonts that pages name, each held once however many pages name
  // the same: the number of the list equal to `fonts`, and the list of a
  // number, empty for -1 or a number not given out.
  int32_t ShareFontList(const std::vector<int>& fonts);
  [[nodiscard]] const std::vector<int>& SharedFontList(int32_t number) const;

  // Pages and sections.
  [[nodiscard]] CPdfPage* GetPage(int number) const;
  // A layer that was settled has no pages of its own any more (see FinishLayer).
  [[nodiscard]] int GetPageCount() const { return context_ ? static_cast<int>(context_->pages.size()) : 0; }
  [[nodiscard]] int GetCurrentPageNumber() const { return context_ ? context_->current_page_index + 1 : 0; }
  // The page whose body receives the text of the current page: the last
  // page once the current page was flowed ahead.
  [[nodiscard]] int GetTextPageNumber() const {
    return flowed_ahead_ > 0 && GetCurrentPageNumber() == flow_base_page_ ? GetPageCount() : GetCurrentPageNumber();
  }
  int SelectPage(int number);
  CPdfPage* CreatePage(int number, int width, int height, int rotation);
  CPdfPage* CreatePage(int number, const CPdfSection* section, int rotation);
  CPdfPage* InsertPage(int number, const CPdfSection* section, int rotation);
  [[nodiscard]] CPdfSection* FindSection(int number) const;
  // Width and height of page `number` of `section`. A layer's pages take
  // the paper of the document's pages that they are laid on; those beyond
  // its last page, that of its last section, to which they are added.
  [[nodiscard]] std::pair<int, int> PaperOf(int number, const CPdfSection& section) const;
  // The page count that page-number fields print: the whole document's,
  // also in a layer's text.
  [[nodiscard]] int GetFieldPageCount() const { return ground_ != nullptr ? ground_->GetPageCount() : GetPageCount(); }
  CPdfSection* AddSection(const CPdfSection& section);
  [[nodiscard]] int GetSectionCount() const { return static_cast<int>(sections_.size()); }

  // Drawing on the current content page.
  int AppendStrokeColor(const CPdfColor& color);
  int AppendFillColor(const CPdfColor& color);
  int StrokeLine(float x1, float y1, float x2, float y2);
  int StrokeLineInt(int x1, int y1, int x2, int y2);
  int SetLineWidth(float width);
  int SetLineWidthInt(int width);
  int RetargetLinks(const char* anchor, int page_number, int view_type, int left, int top, int right, int bottom,
                    float zoom);

  // Bookmarks. The item is kept even when its page does not exist yet; it
  // is then in no outline. A layer's bookmarks are its document's, on the
  // layer's pages, which the document takes on the save.
  CPdfOutlineItem* AddBookmark(int page_number, const char* path, const char* title, int left, int top, float zoom,
                               float red, float green, float blue, int style_flags, int font_index);
  [[nodiscard]] CPdfOutlineItem* FindOutlineItem(int id) const;
  [[nodiscard]] int GetOutlineItemCount() const { return static_cast<int>(Seen().outline_items.size()); }
  void IndexOutlineAnchor(CPdfOutlineItem* item);
  // An anchor met while writing: bookmarks and links that name it point there.
  // The bookmarks take the place of the last anchor of their name when the
  // document is saved, so that many anchors of one name cost one each.
  void ResolveAnchor(const std::string& name, int page_number, int x, int y);

  // Page flow. While the document is built, breaks are marks in the text;
  // while it is saved they move content to following pages.
  int FlowPages(int page_number);
  int BreakPage();
  int BreakPageIfFull();
  int SectionBreak();
  int ColumnBreak();
  int SetBreakMark(int on);

  // Tables, by id in creation order.
  CPdfTable* CreateTable(int page_number, int rows, int columns, int left, int top, int cell_width, int row_height,
                         int* id);
  [[nodiscard]] CPdfTable* FindTable(int id) const;
  [[nodiscard]] std::array<int, 4> GetDefaultCellMargins() const { return default_cell_margins_; }
  // The cells of all tables live in memory at once, about a kilobyte each,
  // and each is laid out: a document holds at most this many, so that no size
  // in outside markup can exhaust the memory or the time, and more as its
  // caller grants room for what each of its own steps adds. A cell beyond it
  // is not made.
  static constexpr int64_t kMaxTableCells = 100000;
  [[nodiscard]] int64_t GetTableCellRoom() const { return table_cell_limit_ - table_cells_; }
  void SetTableCellLimit(int64_t limit) { table_cell_limit_ = limit; }
  void AddTableCellRoom(int64_t cells) { table_cell_limit_ += cells; }
  // Kept by the cells themselves as they are made and destroyed.
  void CountTableCells(int64_t delta) { table_cells_ += delta; }

  // Named text frames, by id in creation order.
  CPdfTextFrame* CreateTextFrame(int page_number, int left, int top, int bottom, int right, int position_mode, int* id,
                                 const char* name);
  [[nodiscard]] CPdfTextFrame* FindFrame(int id) const;
  [[nodiscard]] CPdfTextFrame* FindFrameByName(const char* name, int* id) const;
  // The frame continues the overflow of the frame of that name.
  int ChainFrame(CPdfTextFrame* frame, const char* name);

  // Layers. Content goes to the layer that is open, else to the document.
  CPdfLayer* CreateLayer(const char* name);
  void EndLayer() {
    if (seldom_ != nullptr) seldom_->current_layer_name.clear();
  }
  // Ends the open layer for a caller that opens it no more. A layer whose
  // content cannot change on the save, one page that holds its text without
  // a table, frame, header, footer, column, bookmark or page number, is
  // written into its page now and keeps only what the save reads of it: the
  // page's content with its fonts, pictures and links, and its messages.
  // Any other layer ends as EndLayer ends it.
  void FinishLayer();
  // Makes an existing layer the one that receives content; 0 when there is
  // none of that name, or when its page was written as it was finished.
  int OpenLayer(const char* name);
  CPdfDocument* GetActiveLayer(int fallback) {
    // Inline for the common case: the markup asks for its target at every step.
    if (seldom_ == nullptr || seldom_->current_layer_name.empty()) return fallback ? this : nullptr;
    return FindActiveLayer(fallback);
  }
  [[nodiscard]] virtual CPdfLayer* FindLayer(const std::string& name);
  // Layers nest no deeper, counted from a layer that has no parent as 1.
  static constexpr int kMaxLayerDepth = 64;
  // Makes `child` a child of `parent`; 0, and nothing changed, where the
  // child has another parent, or its layers would then nest deeper than
  // kMaxLayerDepth, or the parent lies among them. A layer has one parent,
  // so that the layers form trees whose content is written once.
  int AttachLayer(CPdfLayer* child, CPdfLayer* parent);
  [[nodiscard]] CPdfLayer* GetLayer(int index) const;
  [[nodiscard]] int GetLayerCount() const { return static_cast<int>(Seen().layers.size()); }
  int GetLayerOrder(std::string& out) const;
  int GetOptionalContentProperties(std::string& out) const;
  // Lays each layer's pages over the document's pages of the same number.
  int MergeLayers();

  // Reading ahead. A document whose caller knows that its markup reaches no
  // laid-out page again may flow the last page while it is read, and write
  // and let go of each page that no later step reaches: the tables from
  // `first_open_table` on are those that the caller can still add to. The
  // file stays the one that the save alone would make.
  void SetFlowAhead(bool on) { flow_ahead_ = on; }
  int FlowAhead(int first_open_table);
  [[nodiscard]] bool FlowsAhead() const { return flowed_ahead_ > 0; }

  // Builds the file; a second call returns 1 at once.
  int Save();
  // Builds the file at `path` (a stored path), through a neighbour that
  // replaces it only once the whole file is written: a failure or a run cut
  // short leaves the old file as it was. Unless templates are merged in or
  // the file is encrypted (both want the whole file at hand), the file goes
  // to disk in pieces as it is written and GetOutput then holds nothing.
  int SaveToFile(const std::string& path);
  // Tells the file that SaveToFile will build, before the markup is read:
  // pages let go while it is read then go into that file's neighbour at
  // once, and a save to the same path goes on behind them. Any other save
  // reads them back from it.
  void BeginFile(const std::string& path) { ahead_path_ = path; }
  // For a document whose tables nobody asks for once it is saved: the save
  // lets them go before it assembles the file, and FindTable then finds none.
  void SetReleaseTablesOnSave(bool release) { release_tables_on_save_ = release; }
  // The finished file; its length, 0 when there is none.
  size_t GetOutput(const uint8_t** data) const;
  [[nodiscard]] int IsSaved() const { return saved_; }
  [[nodiscard]] int IsFlowEnabled() const { return flow_enabled_; }

 private:
  // Tells when the document's text stands beyond the base file's page that it lies on.
  void NoteSmallerBasePage(const CPdfFile& base);
  // A frame that a header or footer holds is written on each page that shows it.
  int WriteHeaderFramesOnEveryPage();
  int FindFont(const char* name) const;
  CPdfFont* CreateFont(const std::string& name);
  CPdfFont* SelectFont(const std::string& name);
  CPdfFont* UseNewFont(std::unique_ptr<CPdfFont> font);
  static std::string RequestKey(std::string_view name, int style_flags, int code_page);

  // First, so that writer and document reach each other. Held apart, so that
  // a layer whose pages are written can let it go.
  std::unique_ptr<PdfWriterContext> context_ = std::make_unique<PdfWriterContext>();
  int saved_ = 0;
  bool release_tables_on_save_ = false;
  int flow_enabled_ = 0;
  std::array<int, 4> default_cell_margins_{};  // left, right, top, bottom
  int64_t left_out_lines_ = 0;
  bool header_or_footer_left_out_ = false;
  std::optional<int> table_floor_;
  std::shared_ptr<PageAreaCopies> page_area_copies_ = std::make_shared<PageAreaCopies>();
  int64_t repeated_table_cells_ = 0;
  int64_t repeated_table_cell_limit_ = kMaxRepeatedTableCells;
  int64_t left_out_header_tables_ = 0;
  int first_left_out_page_ = 0;
  int embed_fonts_ = 1;
  struct LastFontRequest {
    std::string name;
    int style_flags = 0;
    int code_page = 0;
    int index = -1;
  };
  int current_font_index_ = 0;
  float font_size_ = 200;
  int style_flags_ = 0;
  int code_page_ = 1252;
  std::map<int, std::unique_ptr<CPdfSection>> sections_;
  // True while the sections follow each other in key order: each ends before
  // the next begins, and only the last may stay open. Then a section is
  // found by a search over their last pages.
  bool sections_in_order_ = true;
  std::vector<CPdfSection*> section_order_;  // the sections in key order
  [[nodiscard]] bool SectionKeepsOrder(size_t index) const;
  // While the sections are in order: the place in section_order_ of the one
  // that holds page `number`, its size for none.
  [[nodiscard]] size_t OrderedSectionIndex(int number) const;
  // The last anchor met of each name that bookmarks point at. Bookmarks are
  // indexed in turn (see CPdfOutlineItem::GetIndexTurn); those indexed up to
  // `resolved_through` were indexed before that anchor was met, and go where
  // it stands. The bookmarks themselves are found in the document's list.
  struct OutlineAnchor {
    uint32_t resolved_through = 0;
    int page_number = 0;
    int x = 0;
    int y = 0;
    int page_height = 0;
  };
  // Points the bookmarks at the anchors met so far.
  void SettleOutlineAnchors();
  // For a layer: whether its save would do nothing but write its one page
  // as it stands, reading no text state of its owner.
  [[nodiscard]] bool WritesAsItStands() const;
  // Writes the layer's page, keeps what the save reads of it, and lets its
  // working parts go.
  void SettleLayer(CPdfLayer& layer);
  // What most layers and many documents never use, made on first use.
  struct Seldom;
  std::unique_ptr<Seldom> seldom_;
  Seldom& Kept();
  // The part made so far, or an empty one. Read on every font and layer
  // look-up: it is kept inline.
  CPdfDocument* FindActiveLayer(int fallback);
  [[nodiscard]] const Seldom& Seen() const {
    if (seldom_ != nullptr) return *seldom_;
    return kNoSeldom;
  }
  static const Seldom kNoSeldom;
  std::vector<std::vector<int>> font_lists_;
  std::map<std::vector<int>, int32_t> font_list_numbers_;
  int64_t table_cells_ = 0;  // outlives the tables, whose cells count down as they go
  int64_t table_cell_limit_ = kMaxTableCells;
  std::vector<std::unique_ptr<CPdfTable>> tables_;  // by id, in creation order
  // The operator text of the colour written last, for each of the two kinds.
  struct ColorText {
    CPdfColor color;
    std::string text;
  };

  // Flows the pages and writes their areas into their content; with a
  // compressor, each page is sealed once its areas are written.
  int SaveAreas(CTaskPool* compressor = nullptr);
  // The two halves of it: the flow, once, which leaves the document at least
  // as many pages as its files imply; and the writing of what was flowed.
  int FlowAreas();
  int WriteFlowedAreas(CTaskPool* compressor);
  bool areas_flowed_ = false;
  // Pages added behind the last, as pages of the last section: they show
  // its header and footer and count.
  int EnsurePages(int count);
  // Each layer flowed on the paper of the pages that it is laid on, and the
  // document given as many pages as the longest has.
  int FlowLayers();
  // For a layer: its pages take the paper of the document's again.
  int FitPagesToGround();
  // Points the links and bookmarks that no anchor of their own document
  // reached at the anchor of that name in another: the document's own,
  // else the last that a layer met.
  void ResolveAnchorsAcrossLayers();
  // For a layer: the document whose pages it is laid on, which keeps its
  // bookmarks and hears of its anchors.
  CPdfDocument* ground_ = nullptr;
  struct WholeAnchor {
    int page_number = 0;
    int x = 0;
    int y = 0;
    int page_height = 0;
    bool in_layer = false;
  };

  // Reading ahead: the pages before the last one were flowed up to
  // `flowed_ahead_`, and their bodies written up to `written_ahead_`; the
  // anchors that those bodies met, in the order met, are met again by the
  // save, for the bookmarks and links made after them. A long list meets
  // many: their names stand one behind the other in one text.
  class AnchorsMet {
   public:
    void Add(std::string_view name, int page_number, int x, int y);
    [[nodiscard]] size_t size() const { return places_.size(); }
    [[nodiscard]] bool empty() const { return places_.empty(); }
    // Forgets those met from the `count`-th on.
    void Truncate(size_t count);
    [[nodiscard]] std::string_view Name(size_t i) const;
    struct Place {
      uint64_t name_end = 0;
      int32_t page_number = 0;
      int32_t x = 0;
      int32_t y = 0;
    };
    [[nodiscard]] const Place& At(size_t i) const { return places_[i]; }

   private:
    std::string names_;
    std::vector<Place> places_;
  };
  bool flow_ahead_ = false;
  bool writing_ahead_ = false;
  int flowed_ahead_ = 0;
  int written_ahead_ = 0;
  // Deflates the bodies written ahead while the markup goes on; the save
  // waits for it before it writes the areas.
  std::unique_ptr<CTaskPool> body_deflater_;
  // The neighbour of the file told by BeginFile, made at the first page let
  // go; the bodies in it are read back until the document ends, unless the
  // save goes on in it.
  std::string ahead_path_;
  std::unique_ptr<ReplacementFile> ahead_file_;
  // The file begun ahead for the next body, made on first use; null when
  // bodies wait in the scratch file instead.
  ReplacementFile* AheadFile();
  // Once the file is saved, the neighbour begun ahead is of no more use.
  void DropAheadFile();
  int flow_base_page_ = 0;  // the current page, as the markup knows it, since the first page flowed ahead
  // One page more, when the cut lies before every table still open.
  [[nodiscard]] bool CanFlowLastPage(const CPdfTextArea& area, int first_open_table) const;
  int FlowLastPage();
  // Each flowed page whose tables are all closed and end on flowed pages.
  int WriteFlowedPages(int first_open_table);
  [[nodiscard]] bool CanWriteAhead(const CPdfPage& page, int first_open_table) const;
  int WriteBodyAhead(CPdfPage& page);
  // Lets go of the body areas of the pages written ahead that nothing
  // reaches any more: the markup's current page, whose number the markup
  // keeps, and the pages from the first of a table still alive on are kept.
  void ReleaseWrittenBodies();
  size_t first_live_table_ = 0;
  int bodies_released_ = 0;  // the pages up to it were looked at
  // The host area that the save's preparation looks at: the last page's body
  // stands for the bodies flowed ahead of it.
  [[nodiscard]] CPdfTextArea* PreparedHost(CPdfTextArea* host) const;
  // The placement callback that the document installs in its writer context.
  int PlaceLayoutObject(void* object, PlacementKind kind, int page_number, int y, int x, int split, CPdfTextArea* area);

  struct Seldom {
    Seldom();
    ~Seldom();
    Seldom(const Seldom&) = delete;
    Seldom& operator=(const Seldom&) = delete;
    std::vector<std::unique_ptr<CPdfFont>> fonts;
    // Index of the font made for each request of name, style and code page.
    std::unordered_map<std::string, int> font_requests;
    LastFontRequest last_font_request;
    std::vector<std::shared_ptr<CPdfFile>> pdf_files;
    std::vector<std::string> messages;
    bool refused = false;  // a message told of a template not merged
    // Why the last merge failed: the file and the step.
    std::string merge_error;
    // Pictures already named as left out: each is told once.
    std::set<std::string> left_out_pictures;
    std::map<std::string, CPdfFontMetrics*> font_metrics;
    std::unordered_map<std::string, std::shared_ptr<const TrueTypeFontInfo>> true_type_faces;
    std::vector<std::unique_ptr<CPdfOutlineItem>> outline_items;  // by id, in the order made
    std::unordered_map<std::string, OutlineAnchor> outline_anchors;
    uint32_t outline_turns = 0;  // bookmarks indexed so far
    std::map<int, std::unique_ptr<CPdfTextFrame>> frames;
    std::unordered_map<std::string, int> frame_ids;  // by name; a name is given once
    ColorText stroke_text;
    ColorText fill_text;
    AnchorsMet anchors_met_ahead;
    // The anchors of the document and of its layers, by name.
    std::unordered_map<std::string, WholeAnchor> whole_anchors;
    std::string current_layer_name;
    std::vector<std::unique_ptr<CPdfLayer>> layers;
    std::unordered_map<std::string, CPdfLayer*> layers_by_name;  // a name is given once
  };

  friend int LoadImageFile(PdfWriterContext& context, const char* path, int* index, std::string& reason);
};

// Documents by name (case-sensitive).
class CPdfDocumentRegistry {
 public:
  CPdfDocumentRegistry() = default;
  CPdfDocumentRegistry(const CPdfDocumentRegistry&) = delete;
  CPdfDocumentRegistry& operator=(const CPdfDocumentRegistry&) = delete;

  CPdfDocument* CreateDocument(const char* name);
  [[nodiscard]] CPdfDocument* FindDocument(const char* name) const;
  int SaveAll();

 private:
  std::map<std::string, std::unique_ptr<CPdfDocument>> documents_;
};

// Twips helpers of the document's callers; a value beyond the range of int gives its nearest end.
[[nodiscard]] inline int RoundUnits(int value) { return value; }
[[nodiscard]] int RoundTwips(float value);
[[nodiscard]] int MillimetresToTwips(float millimetres);

}  // namespace vexo::pdf
