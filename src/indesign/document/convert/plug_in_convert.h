/*
 * Receives a converter's calls as it reads tag markup and writes the outcome into an open layout
 * document instead of a file or buffer. The creator supplies the document, may bind a text
 * position, connects the worker to the converter, and calls FinishDocument once the conversion is
 * over. In between, members carry the state from one call to the next: the target story or frame,
 * the current table and cell, and the starts of elements not yet closed. Operations without an
 * effect here are answered inline with a constant. Two colour helpers and two setters for the
 * host's XML view complete the interface.
 */
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/host/document.h"
#include "platform/host/document_list.h"
#include "workpaper/addons/convert_worker.h"

namespace vexo {

// Resolves picture references of action stones once per conversion.
class CPictureResolver {
 public:
  virtual ~CPictureResolver() = default;
  virtual std::string ResolvePicture(const std::string& reference) = 0;
};

// The output worker that writes a tag-markup conversion into a layout
// document: text into stories, formatting as runs and styles, frames, tables,
// pictures and the tagged elements of stones and fields.
class CPlugInConvert : public CConvertWorkerTo {
 public:
  static constexpr int32_t kType = 9;
  CPlugInConvert();

  // --- set up by the creator ---
  void SetDocument(host::CHostDocument* document);
  // Text goes to the index of the story; inside a table into its first cell.
  void BindToTextPosition(host::UID story, int32_t index);
  // A new document in front, of the size in millimetres; answers false.
  bool CreateDocument(float width_mm, float height_mm, host::CDocumentList& documents);
  // ConvertIntoDocument calls this after the converter is disconnected but before it ends the undo
  // sequence, so that whatever is still written here belongs to the same undo step as the
  // converted text.
  bool FinishDocument();
  // Starts as null, so the caller asks after SetDocument or CreateDocument and tests the answer
  // before it opens an undo sequence on the document.
  [[nodiscard]] host::CHostDocument* GetDocument() const { return document_; }
  [[nodiscard]] bool IsTagged() const { return tagged_; }
  // Borrowed, not owned. ConvertIntoDocument declares the resolver after the worker, so the
  // resolver is destroyed first; the worker's destructor must therefore not use this pointer.
  CPictureResolver* picture_resolver = nullptr;

  // --- worker's own ---
  bool AddFontAttribute(const std::string& name, host::AttributeMap& attributes, bool application);
  bool AddColorAttribute(CColorValue color, host::AttributeMap& attributes);
  bool ReservedOperationE() { return false; }
  // The swatch of the packed RGB value, made when missing; empty for none.
  std::string FindOrCreateSwatch(int32_t rgb);

  // --- the contract ---
  bool HasOutputBuffer(int32_t) override { return true; }
  // The result lives in the layout document, so there are no bytes to hand out. The size argument
  // is left as the caller had it and must not be read after the false answer.
  bool GetOutputBuffer(int32_t, uint8_t*, int64_t&) override { return false; }
  std::string GetOutputText(int32_t) override { return {}; }
  // Writes no file and still answers true, since the conversion's result is the document itself.
  bool SaveOutputFile(const std::string&) override { return true; }
  bool StartConversion(const std::string&, int32_t) override { return true; }
  int32_t GetOutputKind() override { return 3; }
  // An inline body with a constant answer ignores its arguments: no document edit, no member
  // change. Changing such an answer alters what the converter is told and nothing else; an effect
  // in the document needs a real body.
  bool ReservedOperationA(int32_t) override { return false; }
  bool ReservedOperationB(int32_t) override { return false; }
  bool SetDocumentInfo(int32_t, const std::string&) override { return true; }
  bool SetPassword(const std::string&, const std::string&, int32_t) override { return true; }
  bool InsertText(const std::string& text, int32_t flags) override;
  bool NewParagraph() override;
  bool SetPageBody(int32_t) override { return false; }
  bool ApplyCurrentFont() override { return true; }
  bool NewLine() override;
  bool SetParagraphSpacing(int32_t before, int32_t after, int32_t line, int32_t reserved) override;
  bool SetParagraphKeep(int32_t keep_together, int32_t keep_next, int32_t widow_control) override;
  bool SetIndents(int32_t left, int32_t right, int32_t first) override;
  bool SetTabStop(int32_t kind, int32_t position, const std::string& decimal_character,
                  const std::string& leader) override;
  bool SetDecimalTab(int32_t, int32_t) override { return true; }
  bool InsertTab() override;
  bool SetFont(const std::string& name, int32_t size, const std::string& code_page) override;
  bool SetFontName(const std::string& name) override;
  // The "current" variants of font name, size and code page keep nothing, and their getters answer
  // an empty string or 0. A converter therefore cannot read a font back from this worker and has
  // to track it by itself.
  bool SetCurrentFontName(const std::string&) override { return true; }
  bool SetCodePage(const std::string&) override { return false; }
  bool SetCurrentCodePage(const std::string&) override { return false; }
  std::string GetCurrentCodePage() override { return {}; }
  bool SetFontSize(int32_t size) override;
  bool SetCurrentFontSize(int32_t) override { return true; }
  int32_t GetCurrentFontSize() override { return 0; }
  // A string literal, so the pointer is not null and stays valid after the call and after the
  // worker is gone.
  const char* GetCurrentFontName() override { return ""; }
  bool InsertImage(const std::string& path, float width, float height, int32_t zoom, int32_t flags) override;
  bool SetFontStyle(int32_t style) override;
  bool SetTextColor(CColorValue color) override;
  bool SetHeaderFooterDistance(int32_t, int32_t) override { return true; }
  bool SetEditArea(int32_t, int32_t) override { return true; }
  bool SwitchHeaderFooter() override { return true; }
  bool SetAlignment(int32_t alignment) override;
  bool MoveToBody(int32_t, int32_t) override { return true; }
  bool SetFrameColumns(const std::string& frame, int32_t columns, double width, double gutter) override;
  int32_t CreateTextFrame(const std::string& frame, const std::string& chained_to, int32_t left, int32_t top,
                          int32_t width, int32_t height, int32_t vertical_alignment, int32_t alignment,
                          int32_t vertical_reference, int32_t border_width, CColorValue border_color,
                          CColorValue background_color, int32_t wrap, int32_t rotation) override;
  bool IsFrameOverflowing(const std::string&) override { return true; }
  bool DrawLine(int32_t, int32_t, int32_t, int32_t, int32_t, CColorValue) override { return true; }
  bool SetMargins(int32_t, int32_t, int32_t, int32_t) override { return true; }
  bool SetOrientation(bool) override { return true; }
  bool SetPaperSize(int32_t, int32_t, int32_t) override { return true; }
  bool SetDocumentInformation(const std::string&) override { return true; }
  // The string argument is not written, so after the false answer it still holds what the caller
  // put there. GetTemplateFileTexts treats its vector the same way.
  bool GetFormFieldValue(const std::string&, std::string&) override { return false; }
  bool MoveFormField(const std::string&, int32_t, int32_t) override { return true; }
  bool FillFormField(const std::string&, const std::string&, int32_t, const std::string&, int32_t, const std::string&,
                     int32_t, int32_t) override {
    return true;
  }
  bool IsFormFieldOverset(const std::string&, const std::string&) override { return true; }
  bool InsertMergeField(const std::string&) override { return true; }
  // The field operation with a body of its own. Form fields, merge fields, page numbers and page
  // counts are answered inline and put nothing into the text.
  bool InsertField(const std::string& tag) override;
  bool InsertPageCount(int32_t) override { return true; }
  bool InsertPageNumber(int32_t) override { return true; }
  bool ResetPageNumberFormat(int32_t) override { return false; }
  // Frame, page, section and column breaks report success without inserting anything, so the text
  // runs on in its story; its flow over pages is left to the layout.
  bool BreakFrame() override { return true; }
  bool PageBreak() override { return true; }
  bool ParagraphPageBreak(int32_t) override { return false; }
  bool FillPageBreak() override { return false; }
  bool SectionBreak() override { return true; }
  bool ColumnBreak() override { return true; }
  bool ReservedOperationC(int32_t) override { return false; }
  bool NoPageBreak(bool) override { return true; }
  bool CheckNoPageBreak() override { return true; }
  bool SetSectionColumns(int32_t, int32_t, int32_t) override { return true; }
  bool AddBookmark(const std::string&, const std::string&, const std::string&, int32_t, bool, int32_t,
                   int32_t) override {
    return true;
  }
  bool AddLink(const std::string&, const std::string&, int32_t, int32_t) override { return true; }
  bool SetAnchor(const std::string&) override { return false; }
  bool UseTemplate(const std::string&, const std::string&, const std::string&, int32_t) override { return true; }
  int32_t CreateTable(int32_t rows, int32_t columns) override;
  bool SetCellColor(int32_t table, int32_t row, int32_t column, CColorValue color) override;
  bool SetCellBorderWidth(int32_t table, int32_t row, int32_t column, int32_t left, int32_t top, int32_t right,
                          int32_t bottom) override;
  bool EndTable(int32_t table) override;
  bool SetHeaderRow(int32_t table, int32_t row, int32_t column, int32_t flag) override;
  bool SetKeepRow(int32_t, int32_t, int32_t, int32_t) override { return true; }
  bool SetCellRotation(int32_t, int32_t, int32_t, int32_t) override { return false; }
  // CreateLayer and EndLayer both answer false. No layer is opened, so there is no layer state to
  // unwind when a conversion stops halfway.
  bool CreateLayer(const std::string&, const std::string&, const std::string&, int32_t, int32_t, int32_t, int32_t,
                   int32_t, int32_t) override {
    return false;
  }
  bool EndLayer() override { return false; }
  // Answers 0 whatever current_table_ holds, because that member is a host UID and not a table
  // number of the converter. SetCurrentTable changes nothing either, so these two cannot be used
  // to save and restore a table.
  int32_t GetCurrentTable() override { return 0; }
  bool SetCurrentTable(int32_t) override { return true; }
  bool SetCurrentRow(int32_t row) override;
  bool SetCurrentColumn(int32_t column) override;
  // Answers -1, as does GetCurrentColumn, until a row or column has been set; a caller must not
  // use that value as an index.
  int32_t GetCurrentRow() override { return current_row_; }
  int32_t GetCurrentColumn() override { return current_column_; }
  bool GetTableSize(int32_t table, int32_t& rows, int32_t& columns) override;
  bool AddRow(int32_t table, int32_t mode, int32_t count) override;
  bool SetCurrentCell(int32_t table, int32_t row, int32_t column, int32_t flag) override;
  bool SetRowHeight(int32_t, int32_t, int32_t, int32_t, int32_t) override { return false; }
  bool SetCellWidth(int32_t table, int32_t row, int32_t column, int32_t width, int32_t reserved) override;
  bool SetCellBorderColor(int32_t table, int32_t row, int32_t column, CColorValue left, CColorValue top,
                          CColorValue right, CColorValue bottom) override;
  bool SetCellVerticalAlignment(int32_t, int32_t, int32_t, int32_t) override { return true; }
  // Cell margins and row heights are refused with false, whereas vertical alignment and row
  // position are accepted without effect.
  bool SetCellMargin(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t) override { return false; }
  bool DeleteCell(int32_t, int32_t, int32_t) override { return true; }
  bool AddCell(int32_t, int32_t, int32_t) override { return true; }
  bool SplitCell(int32_t, int32_t, int32_t) override { return false; }
  bool SetRowPosition(int32_t, int32_t, int32_t) override { return true; }
  bool SetCellBackgroundImage(int32_t, int32_t, int32_t, const std::string&) override { return true; }
  bool TrimTrailingParagraph() override { return true; }
  bool ReservedOperationD() override { return true; }
  bool GetTemplateFileTexts(std::vector<std::string>&) override { return false; }
  void ApplyStyle(int32_t kind, CStyleDefinition* style) override;
  bool DefineStyle(CStyleDefinition* style) override;
  // This worker cannot be cloned; a caller that wants a second one has to test for null.
  CConvertWorkerTo* Duplicate() override { return nullptr; }

 private:
  // The story that receives text, and where the next text goes in it.
  [[nodiscard]] host::UID GetTextModel() const;
  [[nodiscard]] int32_t GetInsertionIndex() const;
  bool Insert(const std::u16string& text);
  // The host's answer; an empty list is applied at once, and without a text
  // target nothing is applied (false).
  bool ApplyCharacter(const host::AttributeMap& attributes);
  bool ApplyParagraph(const host::AttributeMap& attributes);
  host::UID TagTextRange(const std::string& tag, int32_t start, int32_t end);
  void EnsureStoryElement();
  void EnsureTableElements();
  [[nodiscard]] bool InCell() const;
  // Resolves the picture references once, before the first text.
  void ResolvePicturesOnce();
  void PlaceFile(const std::string& path, host::UID frame);

  // Borrowed from the host's document list, which owns it. The document has to stay open until
  // FinishDocument has run.
  host::CHostDocument* document_ = nullptr;
  host::UID target_story_ = host::kInvalidUID;  // the story of the text target
  host::UID target_frame_ = host::kInvalidUID;  // frame mode: the frame made last
  bool bound_ = false;
  // The converter names frames by string, also when it chains one to another, while the host knows
  // them by UID; this map joins the two. It holds one UID per name, so two frames of the same name
  // cannot both be found through it.
  std::map<std::string, host::UID> frame_names_;
  host::UID current_table_ = host::kInvalidUID;
  host::UID table_with_elements_ = host::kInvalidUID;  // the table last seen to have its elements
  bool tagged_ = false;
  int32_t current_row_ = -1;
  int32_t current_column_ = -1;
  // Pending starts of stones and ranges, innermost last.
  std::vector<int32_t> stone_starts_;
  // Kept apart from stone_starts_ so that closing a range cannot use up the start of a stone. With
  // starts 10 and 25 pending, the next end pairs with 25 and the one after it with 10.
  std::vector<int32_t> range_starts_;
  // Starts false for each worker, so a worker made for a new conversion resolves its pictures
  // afresh.
  bool pictures_resolved_ = false;
  int32_t pending_font_style_ = 0;  // bit 1 bold, bit 2 italic
};

// Percentages of the CMYK equivalent of the packed RGB value, rounded half up.
struct CmykPercent {
  // Whole percents are coarser than the 256 steps of a byte, so neighbouring RGB values can fall
  // on the same four numbers.
  int32_t c, m, y, k;
};
[[nodiscard]] CmykPercent RgbToCmykPercent(int32_t rgb);
// Takes the colour and no document, so a name can be worked out before looking whether a document
// already has that swatch.
[[nodiscard]] std::string FormatCmykSwatchName(int32_t rgb);

}  // namespace vexo

namespace vexo {
namespace host {
// A declaration is enough here because the functions below take the root by reference; callers
// that use its members need the host's own header.
class CHostRoot;
}
// The two XML view preferences of the host: 2 when the preference already has
// the value, else 0 after it was changed.
int32_t SetShowTagMarkers(host::CHostRoot& root, bool show);
int32_t SetShowTaggedFrames(host::CHostRoot& root, bool show);
}  // namespace vexo
