#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

// add_on.h needs the format worker complete.
#include "platform/richtext/rich_text_document.h"
#include "workpaper/addons/add_on.h"
#include "workpaper/worker/format_worker.h"

namespace vexo {

namespace pdf {
class CPdfFont;
}  // namespace pdf

class CRtfConvertAddOn;

// The RTF output: every operation edits a rich-text document at its cursor,
// and the output is that document written as RTF.
// What the caller is told of a table or frame that would stand deeper than a document nests them.
inline constexpr const char* kDeeplyNestedNotMade =
    "tables and frames nested more than 64 deep are not made: their text stands where the tag stands";

class CRtfConvertWorker : public CConvertWorkerTo {
 public:
  static constexpr int32_t kTypeCode = 2;

  explicit CRtfConvertWorker(CRtfConvertAddOn* add_on);
  ~CRtfConvertWorker() override;

  bool HasOutputBuffer(int32_t output_type) override;
  bool GetOutputBuffer(int32_t output_type, uint8_t* destination, int64_t& length) override;
  std::string GetOutputText(int32_t format) override;
  bool SaveOutputFile(const std::string& path) override;
  bool StartConversion(const std::string& position, int32_t mode) override;
  int32_t GetOutputKind() override { return 1; }
  bool ReservedOperationA(int32_t) override { return false; }
  bool ReservedOperationB(int32_t) override { return false; }
  bool SetDocumentInfo(int32_t kind, const std::string& text) override;
  bool SetPassword(const std::string&, const std::string&, int32_t) override { return false; }
  bool InsertText(const std::string& text, int32_t flags) override;
  bool NewParagraph() override;
  bool SetPageBody(int32_t) override { return false; }
  bool ApplyCurrentFont() override;
  bool NewLine() override;
  bool SetParagraphSpacing(int32_t before, int32_t after, int32_t line, int32_t reserved) override;
  bool SetParagraphKeep(int32_t keep_together, int32_t keep_next, int32_t widow_control) override;
  bool SetIndents(int32_t left, int32_t right, int32_t first) override;
  bool SetTabStop(int32_t kind, int32_t position, const std::string& decimal_character,
                  const std::string& leader) override;
  bool SetDecimalTab(int32_t position, int32_t decimal_character) override;
  bool InsertTab() override;
  bool SetFont(const std::string& name, int32_t size, const std::string& code_page) override;
  bool SetFontName(const std::string& name) override;
  bool SetCurrentFontName(const std::string& name) override;
  bool SetCodePage(const std::string& code_page) override;
  bool SetCurrentCodePage(const std::string& code_page) override;
  std::string GetCurrentCodePage() override { return default_code_page_; }
  bool SetFontSize(int32_t size) override;
  bool SetCurrentFontSize(int32_t size) override;
  int32_t GetCurrentFontSize() override { return default_font_size_; }
  const char* GetCurrentFontName() override { return default_font_name_.c_str(); }
  bool InsertImage(const std::string& path, float width, float height, int32_t zoom, int32_t flags) override;
  bool SetFontStyle(int32_t style) override;
  bool SetTextColor(CColorValue color) override;
  bool SetHeaderFooterDistance(int32_t which, int32_t distance) override;
  bool SetEditArea(int32_t area, int32_t mode) override;
  bool SwitchHeaderFooter() override;
  bool SetAlignment(int32_t alignment) override;
  bool MoveToBody(int32_t where, int32_t reserved) override;
  bool SetFrameColumns(const std::string&, int32_t, double, double) override { return false; }
  int32_t CreateTextFrame(const std::string& frame, const std::string& chained_to, int32_t left, int32_t top,
                          int32_t width, int32_t height, int32_t vertical_alignment, int32_t alignment,
                          int32_t vertical_reference, int32_t border_width, CColorValue border_color,
                          CColorValue background_color, int32_t wrap, int32_t rotation) override;
  bool IsFrameOverflowing(const std::string&) override { return true; }
  bool DrawLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t thickness, CColorValue color) override;
  bool SetMargins(int32_t left, int32_t right, int32_t top, int32_t bottom) override;
  bool SetOrientation(bool portrait) override;
  bool SetPaperSize(int32_t kind, int32_t width, int32_t height) override;
  bool SetDocumentInformation(const std::string& tag) override;
  bool GetFormFieldValue(const std::string&, std::string&) override { return false; }
  bool MoveFormField(const std::string&, int32_t, int32_t) override { return false; }
  bool FillFormField(const std::string&, const std::string&, int32_t, const std::string&, int32_t, const std::string&,
                     int32_t, int32_t) override {
    return false;
  }
  bool IsFormFieldOverset(const std::string&, const std::string&) override { return false; }
  bool InsertMergeField(const std::string& tag) override;
  bool InsertField(const std::string& tag) override;
  bool InsertPageCount(int32_t flag) override;
  bool InsertPageNumber(int32_t flag) override;
  bool ResetPageNumberFormat(int32_t) override { return true; }
  bool BreakFrame() override { return false; }
  bool PageBreak() override;
  bool ParagraphPageBreak(int32_t value) override;
  bool FillPageBreak() override { return false; }
  bool SectionBreak() override;
  bool ColumnBreak() override;
  bool ReservedOperationC(int32_t) override { return false; }
  bool NoPageBreak(bool end) override;
  bool CheckNoPageBreak() override;
  bool SetSectionColumns(int32_t columns, int32_t spacing, int32_t page_number) override;
  bool AddBookmark(const std::string& level, const std::string& name, const std::string& anchor, int32_t zoom,
                   bool ignore, int32_t rgb, int32_t format) override;
  bool AddLink(const std::string&, const std::string&, int32_t, int32_t) override { return false; }
  bool SetAnchor(const std::string& name) override;
  bool UseTemplate(const std::string&, const std::string&, const std::string&, int32_t) override { return false; }
  int32_t CreateTable(int32_t rows, int32_t columns) override;
  [[nodiscard]] std::string TableRefusal() const override { return table_refusal_; }
  bool SetCellColor(int32_t table, int32_t row, int32_t column, CColorValue color) override;
  bool SetCellBorderWidth(int32_t table, int32_t row, int32_t column, int32_t left, int32_t top, int32_t right,
                          int32_t bottom) override;
  bool EndTable(int32_t table) override;
  bool SetHeaderRow(int32_t table, int32_t row, int32_t column, int32_t flag) override;
  bool SetKeepRow(int32_t table, int32_t row, int32_t column, int32_t flag) override;
  bool SetCellRotation(int32_t table, int32_t row, int32_t column, int32_t direction) override;
  bool CreateLayer(const std::string&, const std::string&, const std::string&, int32_t, int32_t, int32_t, int32_t,
                   int32_t, int32_t) override {
    return false;
  }
  bool EndLayer() override { return false; }
  int32_t GetCurrentTable() override { return current_table_; }
  bool SetCurrentTable(int32_t table) override;
  bool SetCurrentRow(int32_t row) override;
  bool SetCurrentColumn(int32_t column) override;
  int32_t GetCurrentRow() override { return current_row_; }
  int32_t GetCurrentColumn() override { return current_column_; }
  bool GetTableSize(int32_t table, int32_t& rows, int32_t& columns) override;
  bool AddRow(int32_t table, int32_t mode, int32_t count) override;
  bool SetCurrentCell(int32_t table, int32_t row, int32_t column, int32_t flag) override;
  bool SetRowHeight(int32_t table, int32_t row, int32_t column, int32_t height, int32_t reserved) override;
  bool SetCellWidth(int32_t table, int32_t row, int32_t column, int32_t width, int32_t reserved) override;
  bool SetCellBorderColor(int32_t table, int32_t row, int32_t column, CColorValue left, CColorValue top,
                          CColorValue right, CColorValue bottom) override;
  bool SetCellVerticalAlignment(int32_t table, int32_t row, int32_t column, int32_t alignment) override;
  bool SetCellMargin(int32_t table, int32_t row, int32_t column, int32_t left, int32_t top, int32_t right,
                     int32_t bottom) override;
  bool DeleteCell(int32_t table, int32_t row, int32_t column) override;
  bool AddCell(int32_t table, int32_t row, int32_t column) override;
  bool SplitCell(int32_t table, int32_t row, int32_t column) override;
  bool SetRowPosition(int32_t table, int32_t row, int32_t position) override;
  bool SetCellBackgroundImage(int32_t, int32_t, int32_t, const std::string&) override { return false; }
  bool TrimTrailingParagraph() override;
  bool ReservedOperationD() override { return false; }
  bool GetTemplateFileTexts(std::vector<std::string>&) override { return false; }
  void ApplyStyle(int32_t kind, CStyleDefinition* style) override;
  bool DefineStyle(CStyleDefinition* style) override;
  CConvertWorkerTo* Duplicate() override;

  [[nodiscard]] const richtext::Document& document() const { return document_; }

 private:
  struct OpenTable {
    int32_t row = -1;
    int32_t column = -1;
    bool refused = false;  // not made: its commands act on no table
  };
  // Whether the current table is one that was not made.
  [[nodiscard]] bool CurrentRefused() const;

  // The document as RTF; bookmarks are placed while it is written.
  // What the document left out is told with the output.
  std::string GetRtfText();
  void ApplyCharacterFormatting(const CStyleDefinition& style);
  void ApplyParagraphFormatting(const CStyleDefinition& style);
  // The style's stops replace the paragraph's; when the paragraph still
  // holds what the style gave it last, only the stops added since are set.
  void ApplyTabStops(const CStyleDefinition& style);
  [[nodiscard]] richtext::Table* Table(int32_t id) const;
  // The cells that a row and a column address: one cell, a row, a column or
  // the whole table (0 for all); -1 is the current row or column.
  std::vector<richtext::Cell*> ResolveCell(int32_t row, int32_t column);
  [[nodiscard]] richtext::Row* RowOf(int32_t row);
  // A new empty cell as wide as the cursor's, at `offset` 0 (in front of the
  // cursor's cell) or 1 (behind it); false when the row or the document is full.
  bool InsertCellBeside(size_t offset);
  // The row widths of `table` when it stands in a cell, else null. They are
  // kept while the markup sets the widths of its cells one by one, so that a
  // width costs no walk over the table; any other change to the tables
  // makes them summed anew.
  struct NestedRowWidths {
    const richtext::Table* table = nullptr;
    int32_t id = 0;
    uint64_t changes = 0;    // table_changes_ when they were summed
    int64_t host_width = 0;  // of the cell that holds the table
    std::vector<int64_t> rows;
    std::multiset<int64_t> sorted;  // the same widths, for the widest
  };
  NestedRowWidths* NestedWidthsOf(const richtext::Table& table);
  void InsertFieldItem(const std::string& code, const std::string& display);
  // Markup text as UTF-8: as it stands when it is UTF-8, else read in the
  // code page of the text.
  [[nodiscard]] std::string ToUtf8(const std::string& text) const;

  CRtfConvertAddOn* add_on_;
  richtext::Document document_;
  // The face of each font name and style that a header or footer used, as the PDF output sets it.
  std::map<std::pair<std::string, int>, std::unique_ptr<pdf::CPdfFont>> measuring_fonts_;
  [[nodiscard]] const pdf::CPdfFont* MeasuringFont(const richtext::CharFormat& format);
  // The paragraph format whose stops are the first `style_count` of a
  // style's lineage, while its revision stays.
  struct AppliedTabs {
    const richtext::ParaFormat* format = nullptr;
    uint64_t format_revision = 0;
    uint64_t style_lineage = 0;
    size_t style_count = 0;
  } applied_tabs_;
  std::map<int32_t, OpenTable> open_tables_;
  int32_t current_table_ = -1;
  int32_t current_row_ = -1;
  int32_t current_column_ = -1;
  NestedRowWidths nested_widths_;
  uint64_t table_changes_ = 0;  // rows and cells made, added or deleted
  // Every table cell made, deleted ones included: the bound of a document.
  int64_t table_cells_ = 0;
  std::string table_refusal_;  // why the last table was not made
  std::string default_code_page_;
  std::string default_font_name_;
  int32_t default_font_size_;
  int32_t charset_ = 1;
  uint32_t text_code_page_ = 1252;
  uint32_t code_page_ = 0;  // as the markup names it; 0 for none
  // The start of an open keep-together region.
  richtext::Cursor keep_region_;
  int64_t marker_count_ = 0;
};

class CRtfConvertAddOn : public CConvertToAddOn {
 public:
  explicit CRtfConvertAddOn(CAddOnManager* registry) : CConvertToAddOn(registry) {}
  ~CRtfConvertAddOn() override;

  CConvertWorkerTo* CreateWorker() override;
};

CConvertToAddOn* CreateRtfConvertAddOn(CAddOnManager* registry);
bool DestroyRtfConvertAddOn(CConvertToAddOn* add_on);

}  // namespace vexo
