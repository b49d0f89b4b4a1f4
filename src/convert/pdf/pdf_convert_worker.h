#pragma once

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

// add_on.h needs the format worker complete.
#include "pdf/document/pdf_document.h"
#include "pdf/document/pdf_text.h"
#include "pdf/layout/text_layout.h"
#include "workpaper/addons/add_on.h"
#include "workpaper/worker/format_worker.h"

namespace vexo {

namespace pdf {
class CPdfTable;
class CPdfTextArea;
class CPdfColor;
}  // namespace pdf

class CPdfConvertAddOn;

// The PDF output: every operation builds one document of our PDF library,
// and the output is that document saved as a PDF file.
class CPdfConvertWorker : public CConvertWorkerTo {
 public:
  static constexpr int32_t kTypeCode = 6;
  // The name of the worker's one document.
  static constexpr const char* kDocumentName = "$$yswq1pbba02";

  explicit CPdfConvertWorker(CPdfConvertAddOn* add_on);
  ~CPdfConvertWorker() override;

  // Set-up and output.
  bool HasOutputBuffer(int32_t output_type) override { return output_type == kTypeCode; }
  bool GetOutputBuffer(int32_t output_type, uint8_t* destination, int64_t& length) override;
  std::string GetOutputText(int32_t) override { return std::string(); }
  // Writes the file at `path` as it is made, replacing the old one at the end.
  bool SaveOutputFile(const std::string& path) override;
  // Pages let go while the markup is read go into that file's neighbour.
  void SetOutputFile(const std::string& path) override;
  bool StartConversion(const std::string& position, int32_t mode) override;
  void SetMarkupReachesBack(bool reaches_back) override;
  void SetOnlyText(bool only) override { only_text_ = only; }
  void SetLayersOpenOnce(bool once) override { layers_open_once_ = once; }
  int32_t GetOutputKind() override { return 0; }
  bool ReservedOperationA(int32_t) override { return false; }
  bool ReservedOperationB(int32_t) override { return false; }
  bool ReservedOperationC(int32_t) override { return false; }
  bool ReservedOperationD() override { return false; }
  bool SetDocumentInfo(int32_t kind, const std::string& text) override;
  bool SetPassword(const std::string& owner, const std::string& user, int32_t permissions) override;
  bool SetPageBody(int32_t height) override;
  bool SetHeaderFooterDistance(int32_t which, int32_t distance) override;
  bool SetEditArea(int32_t area, int32_t mode) override;
  bool SwitchHeaderFooter() override;
  bool MoveToBody(int32_t where, int32_t reserved) override;
  bool SetMargins(int32_t left, int32_t right, int32_t top, int32_t bottom) override;
  bool SetOrientation(bool portrait) override;
  bool SetPaperSize(int32_t kind, int32_t width, int32_t height) override;
  bool SetDocumentInformation(const std::string& tag) override;
  bool PageBreak() override;
  bool FillPageBreak() override;
  bool SectionBreak() override;
  bool ColumnBreak() override;
  bool NoPageBreak(bool end) override;
  bool CheckNoPageBreak() override;
  bool SetSectionColumns(int32_t columns, int32_t spacing, int32_t page_number) override;
  bool ResetPageNumberFormat(int32_t) override { return false; }
  bool TrimTrailingParagraph() override { return false; }
  CConvertWorkerTo* Duplicate() override;
  // Embeds TrueType font files (the low byte of the flag), on by default.
  bool SetFontEmbedding(int32_t flag);

  // Text, paragraphs, fonts and styles.
  bool InsertText(const std::string& text, int32_t flags) override;
  bool InsertWideText(const std::u16string& text, int32_t flags);
  bool NewParagraph() override;
  bool NewLine() override;
  bool InsertTab() override;
  bool InsertImage(const std::string& path, float width, float height, int32_t zoom, int32_t flags) override;
  bool InsertPageCount(int32_t flag) override;
  bool InsertPageNumber(int32_t flag) override;
  bool SetAnchor(const std::string& name) override;
  bool InsertMergeField(const std::string&) override { return true; }
  bool InsertField(const std::string&) override { return true; }
  bool SetParagraphSpacing(int32_t before, int32_t after, int32_t line, int32_t reserved) override;
  bool SetParagraphKeep(int32_t keep_together, int32_t keep_next, int32_t widow_control) override;
  bool SetIndents(int32_t left, int32_t right, int32_t first) override;
  bool SetTabStop(int32_t kind, int32_t position, const std::string& decimal_character,
                  const std::string& leader) override;
  bool SetDecimalTab(int32_t interval, int32_t decimal_mark) override;
  bool SetAlignment(int32_t alignment) override;
  bool ParagraphPageBreak(int32_t value) override;
  bool ApplyCurrentFont() override;
  bool SetFont(const std::string& name, int32_t size, const std::string& code_page) override;
  bool SetFontName(const std::string& name) override;
  bool SetCodePage(const std::string& code_page) override;
  bool SetFontSize(int32_t size) override;
  bool SetFontStyle(int32_t style) override;
  bool SetTextColor(CColorValue color) override;
  bool SetCurrentFontName(const std::string& name) override;
  bool SetCurrentCodePage(const std::string& code_page) override;
  std::string GetCurrentCodePage() override { return default_code_page_; }
  bool SetCurrentFontSize(int32_t size) override;
  int32_t GetCurrentFontSize() override { return default_font_size_; }
  const char* GetCurrentFontName() override { return default_font_name_.c_str(); }
  bool DefineStyle(CStyleDefinition* style) override;
  void ApplyStyle(int32_t kind, CStyleDefinition* style) override;

  // Tables.
  int32_t CreateTable(int32_t rows, int32_t columns) override;
  [[nodiscard]] std::string TableRefusal() const override { return table_refusal_; }
  bool EndTable(int32_t table) override;
  int32_t GetCurrentTable() override { return current_table_; }
  bool SetCurrentTable(int32_t table) override;
  bool SetCurrentRow(int32_t row) override;
  bool SetCurrentColumn(int32_t column) override;
  int32_t GetCurrentRow() override { return current_row_; }
  int32_t GetCurrentColumn() override { return current_column_; }
  bool GetTableSize(int32_t table, int32_t& rows, int32_t& columns) override;
  bool AddRow(int32_t table, int32_t position, int32_t count) override;
  bool SetCurrentCell(int32_t table, int32_t row, int32_t column, int32_t flag) override;
  bool SetCellColor(int32_t table, int32_t row, int32_t column, CColorValue color) override;
  bool SetCellBorderWidth(int32_t table, int32_t row, int32_t column, int32_t left, int32_t top, int32_t right,
                          int32_t bottom) override;
  bool SetCellBorderColor(int32_t table, int32_t row, int32_t column, CColorValue left, CColorValue top,
                          CColorValue right, CColorValue bottom) override;
  bool SetHeaderRow(int32_t table, int32_t row, int32_t column, int32_t flag) override;
  bool SetKeepRow(int32_t table, int32_t row, int32_t column, int32_t flag) override;
  bool SetCellRotation(int32_t table, int32_t row, int32_t column, int32_t direction) override;
  bool SetRowHeight(int32_t table, int32_t row, int32_t column, int32_t height, int32_t reserved) override;
  bool SetCellWidth(int32_t table, int32_t row, int32_t column, int32_t width, int32_t reserved) override;
  bool SetCellVerticalAlignment(int32_t table, int32_t row, int32_t column, int32_t alignment) override;
  bool SetCellMargin(int32_t table, int32_t row, int32_t column, int32_t left, int32_t top, int32_t right,
                     int32_t bottom) override;
  bool DeleteCell(int32_t table, int32_t row, int32_t column) override;
  bool AddCell(int32_t table, int32_t row, int32_t column) override;
  bool SplitCell(int32_t, int32_t, int32_t) override { return false; }
  bool SetRowPosition(int32_t table, int32_t row, int32_t position) override;
  bool SetCellBackgroundImage(int32_t table, int32_t row, int32_t column, const std::string& image) override;

  // Frames, lines, bookmarks and links.
  int32_t CreateTextFrame(const std::string& frame, const std::string& chained_to, int32_t left, int32_t top,
                          int32_t width, int32_t height, int32_t vertical_alignment, int32_t alignment,
                          int32_t vertical_reference, int32_t border_width, CColorValue border_color,
                          CColorValue background_color, int32_t wrap, int32_t rotation) override;
  bool SetFrameColumns(const std::string& frame, int32_t columns, double width, double gutter) override;
  bool IsFrameOverflowing(const std::string& frame) override;
  bool BreakFrame() override;
  bool DrawLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t thickness, CColorValue color) override;
  bool AddBookmark(const std::string& level, const std::string& title, const std::string& anchor, int32_t zoom,
                   bool top_of_page, int32_t rgb, int32_t format) override;
  bool AddLink(const std::string& target, const std::string& anchor, int32_t page, int32_t zoom) override;

  // Attached PDF files, their form fields, and layers.
  bool GetFormFieldValue(const std::string& field, std::string& value) override;
  bool MoveFormField(const std::string& field, int32_t x, int32_t y) override;
  bool FillFormField(const std::string& field, const std::string& value, int32_t type, const std::string& mask,
                     int32_t length, const std::string& font_name, int32_t font_size, int32_t code_page) override;
  bool IsFormFieldOverset(const std::string& field, const std::string& value) override;
  bool GetTemplateFileTexts(std::vector<std::string>& texts) override;
  bool UseTemplate(const std::string& file, const std::string& layer, const std::string& open_password,
                   int32_t placement) override;
  bool CreateLayer(const std::string& name, const std::string& group, const std::string& parent, int32_t intent,
                   int32_t default_state, int32_t locked, int32_t visible, int32_t print, int32_t exported) override;
  bool EndLayer() override;

  [[nodiscard]] pdf::CPdfDocument* document() const { return document_; }
  // Where content goes: 0 to 2 the page, 3 a text frame, 4 a table cell.
  [[nodiscard]] int32_t GetTargetMode() const;
  [[nodiscard]] pdf::CPdfTextArea* GetTextTarget();

 private:
  struct TableRecord {
    int32_t table = -1;
    int32_t row = -1;
    int32_t column = -1;
  };
  struct CellRange {
    int32_t first_row = 0;
    int32_t last_row = 0;
    int32_t first_column = 0;
    int32_t last_column = 0;
  };

  // Where text goes next. 0 to 2 go back to the page: nothing stays open.
  // 3 opens the text frame `id` (the current text frame), 4 the table `id`
  // (the current table's cell); each stands above what held it. -1 closes
  // the innermost open table, with whatever was opened above it, and goes
  // back to what held it.
  void SelectTarget(int32_t mode, int32_t id = -1);
  // Closes the innermost open frame, with the tables opened in it, and goes
  // back to what held it; false when no frame is open.
  bool LeaveFrame();
  // Ends the tables still open in the header or footer being written, so
  // that their rows take the room of all they hold: at its end tag, and
  // when the markup ends inside it. False when one cannot be ended.
  bool EndHeaderOrFooterTables();
  // The innermost open frame and table become the current ones again, the
  // table at the row and column where its text stood; with no table open the
  // current table stays as it is.
  void ResumeTarget();
  // The layer that is open, else the document.
  [[nodiscard]] pdf::CPdfDocument* ActiveTarget() const;
  [[nodiscard]] pdf::CPdfPage* CurrentPage() const;
  // Runs a paper setting of the open layer on the document's page below
  // the layer's page; true, and nothing done, without a layer.
  bool SetPaperUnderLayer(const std::function<int(pdf::CPdfPage&)>& set);
  // Reflow from the page of the text target; its result.
  bool Reflow(const pdf::CPdfTextArea& target);
  bool AddToTarget(const pdf::PdfText& text);
  // A page or column break whose text target is a table cell goes into the
  // cell; false when the target is no cell.
  bool BreakInCell(bool column);
  // Tells the caller once of each kind of text that is lost or cut off.
  void TellLeftOut(const char* message);
  // Choice fields of the templates whose filling the caller was told of.
  std::set<std::string> unfillable_fields_;
  // False for visible text in the body of a page whose line is higher than
  // the body: it is set, and its page cuts it off.
  [[nodiscard]] bool FitsThePageBody(const pdf::CPdfTextArea& target, const pdf::PdfText& text) const;
  [[nodiscard]] int32_t DefaultCodePage() const;
  void ApplyCharacterFormatting(const CStyleDefinition& style);
  // A style's paragraph settings all go to one text target, found once.
  void ApplyParagraphFormatting(const CStyleDefinition& style);
  // The style's stops replace the target's; when the target still holds
  // what the style gave it last, only the stops added since are set.
  void ApplyTabStops(pdf::CPdfTextArea* target, const CStyleDefinition& style);
  // The paragraph settings of the markup, on a text target already found.
  bool SetParagraphKeepOn(pdf::CPdfTextArea* target, int32_t keep_together, int32_t keep_next, int32_t widow_control);
  bool ParagraphPageBreakOn(pdf::CPdfTextArea* target, int32_t value);
  bool SetParagraphSpacingOn(pdf::CPdfTextArea* target, int32_t before, int32_t after, int32_t line);
  bool SetAlignmentOn(pdf::CPdfTextArea* target, int32_t alignment);
  bool SetDecimalTabOn(pdf::CPdfTextArea* target, int32_t interval, int32_t decimal_mark);

  [[nodiscard]] pdf::CPdfTable* FindTable(int32_t id) const;
  // The first table that the markup can still reach: the current one and
  // those that it stands in; -1 for none.
  [[nodiscard]] int32_t FirstOpenTable() const;
  [[nodiscard]] int32_t GetRowIndex() const;
  [[nodiscard]] int32_t GetColumnIndex() const;
  // The same for a table already found.
  [[nodiscard]] int32_t RowIndexIn(const pdf::CPdfTable& table) const;
  [[nodiscard]] int32_t ColumnIndexIn(const pdf::CPdfTable& table, int32_t row) const;
  // The rows and columns (1-based) that a row and a column address.
  [[nodiscard]] CellRange ResolveCellRange(const pdf::CPdfTable& table, int32_t row, int32_t column) const;
  // Calls `action` with each addressed cell that exists; a false answer
  // stops the walk and is the result.
  template <typename Action>
  bool ForEachCell(int32_t table, int32_t row, int32_t column, bool with_tables, Action action);

  // What the text target's stops are since a style's stops were applied:
  // the first `style_count` stops of the style's lineage, and the stops
  // added beside them since, in that order. Only trusted while the target
  // and its tab revision are the same.
  struct AppliedTabs {
    const pdf::CPdfTextArea* target = nullptr;
    uint64_t target_revision = 0;
    uint64_t style_lineage = 0;
    size_t style_count = 0;
    std::vector<pdf::TabStop> extras;
  };

  CPdfConvertAddOn* add_on_;
  AppliedTabs applied_tabs_;
  // What holds the text, innermost last: open text frames (frame >= 0) and
  // open tables (frame -1), each above what it was opened in. A table's
  // record keeps the row and column where its text stood when something was
  // opened inside it.
  struct TargetRecord {
    int32_t frame = -1;
    TableRecord table;
    // How many records lie up to the innermost table and the innermost
    // frame at or below this one (0: none), so that a deep stack of
    // frames finds them at once.
    size_t tables_up_to = 0;
    size_t frames_up_to = 0;
  };
  std::vector<TargetRecord> targets_;
  void PushTarget(TargetRecord record);
  // The innermost table or frame record; targets_.size() when none.
  [[nodiscard]] size_t InnermostTable() const;
  [[nodiscard]] size_t InnermostFrame() const;
  // Names of the layers that were nested too deep to be made.
  std::unordered_set<std::string> unmade_layers_;
  // For each layer tag still open: false when it stood in a cell or a frame
  // and made no layer, so that its end leaves the target as it is.
  std::vector<bool> layer_tags_;
  int32_t current_table_ = -1;
  int32_t current_row_ = -1;
  int32_t current_column_ = -1;
  // Whether the table stands, however deep, in a cell that was deleted,
  // which writes nothing of what it holds. Answers hold until the next delete.
  bool StandsInDeletedCell(const pdf::CPdfTable& table);
  int64_t deletions_ = 0;
  std::unordered_map<const pdf::CPdfTable*, std::pair<int64_t, bool>> deleted_hosts_;
  int32_t current_frame_ = -1;
  TableRecord cell_cursor_;
  std::string default_code_page_;
  std::string default_font_name_;
  std::string table_refusal_;  // why the last table was not made
  int32_t default_font_size_;
  int32_t next_style_number_ = 1;
  int32_t area_mode_ = 0;
  pdf::CPdfDocumentRegistry registry_;
  pdf::CPdfDocument* document_ = nullptr;
  bool only_text_ = false;         // the caller converts the whole document in one text
  bool layers_open_once_ = false;  // this text opens no layer a second time
};

class CPdfConvertAddOn : public CConvertToAddOn {
 public:
  explicit CPdfConvertAddOn(CAddOnManager* registry) : CConvertToAddOn(registry) {}
  ~CPdfConvertAddOn() override;

  CConvertWorkerTo* CreateWorker() override;
};

CConvertToAddOn* CreatePdfConvertAddOn(CAddOnManager* registry);
bool DestroyPdfConvertAddOn(CConvertToAddOn* add_on);

// A colour of the markup as a PDF colour: kind 0 unsets it; false for an
// unknown kind.
bool ToPdfColor(const CColorValue& value, pdf::CPdfColor& color);

}  // namespace vexo
