#pragma once

#include <string>
#include <vector>

#include "platform/os/replace_file.h"
#include "workpaper/addons/add_on_manager.h"
#include "workpaper/addons/convert_worker.h"

namespace vexo::testing {

// An output converter that records the calls it receives and answers with
// the document it was given.
class FakeOutput : public CConvertWorkerTo {
 public:
  FakeOutput(int32_t type, std::vector<std::string>* log) : CConvertWorkerTo(type), log_(log) {}

  bool HasOutputBuffer(int32_t code) override { return Record("HasOutputBuffer") && code == GetType() && has_buffer; }
  bool GetOutputBuffer(int32_t, uint8_t* destination, int64_t& length) override {
    Record("GetOutputBuffer");
    const auto size = static_cast<int64_t>(document.size());
    if (destination == nullptr || length < size) {
      length = size;
      return false;
    }
    std::copy(document.begin(), document.end(), destination);
    length = size;
    return true;
  }
  std::string GetOutputText(int32_t) override {
    Record("GetOutputText");
    return document;
  }
  // Writes the document it was given, as a converter that makes its file
  // itself; one that yields nothing writes nothing and fails.
  bool SaveOutputFile(const std::string& path) override {
    return Record("SaveOutputFile " + path) && !document.empty() && ReplaceFile(path, document);
  }
  int32_t GetOutputKind() override { return GetType() == 6 ? 0 : 1; }
  bool SetPassword(const std::string& owner, const std::string& user, int32_t permissions) override {
    return Record("SetPassword " + owner + "," + user + "," + std::to_string(permissions));
  }
  bool SetDocumentInfo(int32_t kind, const std::string& text) override {
    return Record("SetDocumentInfo " + std::to_string(kind) + "," + text);
  }
  CConvertWorkerTo* Duplicate() override { return new FakeOutput(GetType(), log_); }

  bool StartConversion(const std::string& /*position*/, int32_t /*mode*/) override { return Record("StartConversion"); }
  bool ReservedOperationA(int32_t /*value*/) override { return Record("ReservedOperationA"); }
  bool ReservedOperationB(int32_t /*value*/) override { return Record("ReservedOperationB"); }
  bool InsertText(const std::string& /*text*/, int32_t /*flags*/) override { return Record("InsertText"); }
  bool NewParagraph() override { return Record("NewParagraph"); }
  bool SetPageBody(int32_t /*position*/) override { return Record("SetPageBody"); }
  bool ApplyCurrentFont() override { return Record("ApplyCurrentFont"); }
  bool NewLine() override { return Record("NewLine"); }
  bool SetParagraphSpacing(int32_t /*before*/, int32_t /*after*/, int32_t /*line*/, int32_t /*reserved*/) override {
    return Record("SetParagraphSpacing");
  }
  bool SetParagraphKeep(int32_t /*keep_together*/, int32_t /*keep_next*/, int32_t /*widow_control*/) override {
    return Record("SetParagraphKeep");
  }
  bool SetIndents(int32_t /*left*/, int32_t /*right*/, int32_t /*first*/) override { return Record("SetIndents"); }
  bool SetTabStop(int32_t /*kind*/, int32_t /*position*/, const std::string& /*decimal_character*/,
                  const std::string& /*leader*/) override {
    return Record("SetTabStop");
  }
  bool SetDecimalTab(int32_t /*position*/, int32_t /*decimal_character*/) override { return Record("SetDecimalTab"); }
  bool InsertTab() override { return Record("InsertTab"); }
  bool SetFont(const std::string& /*name*/, int32_t /*size*/, const std::string& /*code_page*/) override {
    return Record("SetFont");
  }
  bool SetFontName(const std::string& /*name*/) override { return Record("SetFontName"); }
  bool SetCurrentFontName(const std::string& /*name*/) override { return Record("SetCurrentFontName"); }
  bool SetCodePage(const std::string& /*code_page*/) override { return Record("SetCodePage"); }
  bool SetCurrentCodePage(const std::string& /*code_page*/) override { return Record("SetCurrentCodePage"); }
  std::string GetCurrentCodePage() override {
    Record("GetCurrentCodePage");
    return {};
  }
  bool SetFontSize(int32_t /*size*/) override { return Record("SetFontSize"); }
  bool SetCurrentFontSize(int32_t /*size*/) override { return Record("SetCurrentFontSize"); }
  int32_t GetCurrentFontSize() override {
    Record("GetCurrentFontSize");
    return 0;
  }
  const char* GetCurrentFontName() override {
    Record("GetCurrentFontName");
    return "";
  }
  bool InsertImage(const std::string& /*path*/, float /*width*/, float /*height*/, int32_t /*zoom*/,
                   int32_t /*flags*/) override {
    return Record("InsertImage");
  }
  bool SetFontStyle(int32_t /*style*/) override { return Record("SetFontStyle"); }
  bool SetTextColor(CColorValue /*color*/) override { return Record("SetTextColor"); }
  bool SetHeaderFooterDistance(int32_t /*which*/, int32_t /*distance*/) override {
    return Record("SetHeaderFooterDistance");
  }
  bool SetEditArea(int32_t /*area*/, int32_t /*mode*/) override { return Record("SetEditArea"); }
  bool SwitchHeaderFooter() override { return Record("SwitchHeaderFooter"); }
  bool SetAlignment(int32_t /*alignment*/) override { return Record("SetAlignment"); }
  bool MoveToBody(int32_t /*where*/, int32_t /*reserved*/) override { return Record("MoveToBody"); }
  bool SetFrameColumns(const std::string& /*frame*/, int32_t /*columns*/, double /*width*/,
                       double /*gutter*/) override {
    return Record("SetFrameColumns");
  }
  int32_t CreateTextFrame(const std::string& /*frame*/, const std::string& /*chained_to*/, int32_t /*left*/,
                          int32_t /*top*/, int32_t /*width*/, int32_t /*height*/, int32_t /*vertical_alignment*/,
                          int32_t /*alignment*/, int32_t /*vertical_reference*/, int32_t /*border_width*/,
                          CColorValue /*border_color*/, CColorValue /*background_color*/, int32_t /*wrap*/,
                          int32_t /*rotation*/) override {
    Record("CreateTextFrame");
    return 0;
  }
  bool IsFrameOverflowing(const std::string& /*frame*/) override { return Record("IsFrameOverflowing"); }
  bool DrawLine(int32_t /*x1*/, int32_t /*y1*/, int32_t /*x2*/, int32_t /*y2*/, int32_t /*thickness*/,
                CColorValue /*color*/) override {
    return Record("DrawLine");
  }
  bool SetMargins(int32_t /*left*/, int32_t /*right*/, int32_t /*top*/, int32_t /*bottom*/) override {
    return Record("SetMargins");
  }
  bool SetOrientation(bool /*portrait*/) override { return Record("SetOrientation"); }
  bool SetPaperSize(int32_t /*kind*/, int32_t /*width*/, int32_t /*height*/) override { return Record("SetPaperSize"); }
  bool SetDocumentInformation(const std::string& /*tag*/) override { return Record("SetDocumentInformation"); }
  bool GetFormFieldValue(const std::string& /*field*/, std::string& /*value*/) override {
    return Record("GetFormFieldValue");
  }
  bool MoveFormField(const std::string& /*field*/, int32_t /*x*/, int32_t /*y*/) override {
    return Record("MoveFormField");
  }
  bool FillFormField(const std::string& /*field*/, const std::string& /*value*/, int32_t /*type*/,
                     const std::string& /*mask*/, int32_t /*length*/, const std::string& /*font_name*/,
                     int32_t /*font_size*/, int32_t /*code_page*/) override {
    return Record("FillFormField");
  }
  bool IsFormFieldOverset(const std::string& /*field*/, const std::string& /*value*/) override {
    return Record("IsFormFieldOverset");
  }
  bool InsertMergeField(const std::string& /*tag*/) override { return Record("InsertMergeField"); }
  bool InsertField(const std::string& /*tag*/) override { return Record("InsertField"); }
  bool InsertPageCount(int32_t /*flag*/) override { return Record("InsertPageCount"); }
  bool InsertPageNumber(int32_t /*flag*/) override { return Record("InsertPageNumber"); }
  bool ResetPageNumberFormat(int32_t /*unused*/) override { return Record("ResetPageNumberFormat"); }
  bool BreakFrame() override { return Record("BreakFrame"); }
  bool PageBreak() override { return Record("PageBreak"); }
  bool ParagraphPageBreak(int32_t /*value*/) override { return Record("ParagraphPageBreak"); }
  bool FillPageBreak() override { return Record("FillPageBreak"); }
  bool SectionBreak() override { return Record("SectionBreak"); }
  bool ColumnBreak() override { return Record("ColumnBreak"); }
  bool ReservedOperationC(int32_t /*value*/) override { return Record("ReservedOperationC"); }
  bool NoPageBreak(bool /*end*/) override { return Record("NoPageBreak"); }
  bool CheckNoPageBreak() override { return Record("CheckNoPageBreak"); }
  bool SetSectionColumns(int32_t /*columns*/, int32_t /*spacing*/, int32_t /*page_number*/) override {
    return Record("SetSectionColumns");
  }
  bool AddBookmark(const std::string& /*level*/, const std::string& /*name*/, const std::string& /*anchor*/,
                   int32_t /*zoom*/, bool /*ignore*/, int32_t /*rgb*/, int32_t /*format*/) override {
    return Record("AddBookmark");
  }
  bool AddLink(const std::string& /*name*/, const std::string& /*anchor*/, int32_t /*page*/,
               int32_t /*zoom*/) override {
    return Record("AddLink");
  }
  bool SetAnchor(const std::string& /*name*/) override { return Record("SetAnchor"); }
  bool UseTemplate(const std::string& /*file*/, const std::string& /*layer*/, const std::string& /*open_password*/,
                   int32_t /*mode*/) override {
    return Record("UseTemplate");
  }
  int32_t CreateTable(int32_t /*rows*/, int32_t /*columns*/) override {
    Record("CreateTable");
    return 0;
  }
  bool SetCellColor(int32_t /*table*/, int32_t /*row*/, int32_t /*column*/, CColorValue /*color*/) override {
    return Record("SetCellColor");
  }
  bool SetCellBorderWidth(int32_t /*table*/, int32_t /*row*/, int32_t /*column*/, int32_t /*left*/, int32_t /*top*/,
                          int32_t /*right*/, int32_t /*bottom*/) override {
    return Record("SetCellBorderWidth");
  }
  bool EndTable(int32_t /*table*/) override { return Record("EndTable"); }
  bool SetHeaderRow(int32_t /*table*/, int32_t /*row*/, int32_t /*column*/, int32_t /*flag*/) override {
    return Record("SetHeaderRow");
  }
  bool SetKeepRow(int32_t /*table*/, int32_t /*row*/, int32_t /*column*/, int32_t /*flag*/) override {
    return Record("SetKeepRow");
  }
  bool SetCellRotation(int32_t /*table*/, int32_t /*row*/, int32_t /*column*/, int32_t /*direction*/) override {
    return Record("SetCellRotation");
  }
  bool CreateLayer(const std::string& /*name*/, const std::string& /*group*/, const std::string& /*parent*/,
                   int32_t /*intent*/, int32_t /*default_state*/, int32_t /*locked*/, int32_t /*visible*/,
                   int32_t /*print*/, int32_t /*exported*/) override {
    return Record("CreateLayer");
  }
  bool EndLayer() override { return Record("EndLayer"); }
  int32_t GetCurrentTable() override {
    Record("GetCurrentTable");
    return 0;
  }
  bool SetCurrentTable(int32_t /*table*/) override { return Record("SetCurrentTable"); }
  bool SetCurrentRow(int32_t /*row*/) override { return Record("SetCurrentRow"); }
  bool SetCurrentColumn(int32_t /*column*/) override { return Record("SetCurrentColumn"); }
  int32_t GetCurrentRow() override {
    Record("GetCurrentRow");
    return 0;
  }
  int32_t GetCurrentColumn() override {
    Record("GetCurrentColumn");
    return 0;
  }
  bool GetTableSize(int32_t /*table*/, int32_t& /*rows*/, int32_t& /*columns*/) override {
    return Record("GetTableSize");
  }
  bool AddRow(int32_t /*table*/, int32_t /*mode*/, int32_t /*count*/) override { return Record("AddRow"); }
  bool SetCurrentCell(int32_t /*table*/, int32_t /*row*/, int32_t /*column*/, int32_t /*flag*/) override {
    return Record("SetCurrentCell");
  }
  bool SetRowHeight(int32_t /*table*/, int32_t /*row*/, int32_t /*column*/, int32_t /*height*/,
                    int32_t /*reserved*/) override {
    return Record("SetRowHeight");
  }
  bool SetCellWidth(int32_t /*table*/, int32_t /*row*/, int32_t /*column*/, int32_t /*width*/,
                    int32_t /*reserved*/) override {
    return Record("SetCellWidth");
  }
  bool SetCellBorderColor(int32_t /*table*/, int32_t /*row*/, int32_t /*column*/, CColorValue /*left*/,
                          CColorValue /*top*/, CColorValue /*right*/, CColorValue /*bottom*/) override {
    return Record("SetCellBorderColor");
  }
  bool SetCellVerticalAlignment(int32_t /*table*/, int32_t /*row*/, int32_t /*column*/,
                                int32_t /*alignment*/) override {
    return Record("SetCellVerticalAlignment");
  }
  bool SetCellMargin(int32_t /*table*/, int32_t /*row*/, int32_t /*column*/, int32_t /*left*/, int32_t /*top*/,
                     int32_t /*right*/, int32_t /*bottom*/) override {
    return Record("SetCellMargin");
  }
  bool DeleteCell(int32_t /*table*/, int32_t /*row*/, int32_t /*column*/) override { return Record("DeleteCell"); }
  bool AddCell(int32_t /*table*/, int32_t /*row*/, int32_t /*column*/) override { return Record("AddCell"); }
  bool SplitCell(int32_t /*table*/, int32_t /*row*/, int32_t /*column*/) override { return Record("SplitCell"); }
  bool SetRowPosition(int32_t /*table*/, int32_t /*row*/, int32_t /*position*/) override {
    return Record("SetRowPosition");
  }
  bool SetCellBackgroundImage(int32_t /*table*/, int32_t /*row*/, int32_t /*column*/,
                              const std::string& /*image*/) override {
    return Record("SetCellBackgroundImage");
  }
  bool TrimTrailingParagraph() override { return Record("TrimTrailingParagraph"); }
  bool ReservedOperationD() override { return Record("ReservedOperationD"); }
  bool GetTemplateFileTexts(std::vector<std::string>& /*texts*/) override { return Record("GetTemplateFileTexts"); }

  std::string document;
  bool has_buffer = true;

 private:
  bool Record(const std::string& call) {
    if (log_ != nullptr) log_->push_back(call);
    return true;
  }
  std::vector<std::string>* log_;
};

// A markup reader that hands the markup to its output as text.
class FakeReader : public CConvertWorkerFrom {
 public:
  FakeReader() : CConvertWorkerFrom(3) {}
  bool Convert(const std::string& markup, const std::string&, int32_t mode) override {
    if (output() == nullptr || mode != 6) return false;
    return output()->InsertText(markup, 2) && succeed;
  }
  CConvertWorkerFrom* Duplicate() override { return new FakeReader(); }
  bool succeed = true;
};

// What the next fake converters made start with.
struct FakeSettings {
  std::string document;
  bool reader_succeeds = true;
};
FakeSettings& NextFakes();

// Factories as the converter library hands them to a registry.
CConvertAddOnFactories FakeConverterFactories();
// Every call that the fake outputs of all registries received.
std::vector<std::string>& FakeOutputLog();
// The fake outputs made last, by type.
FakeOutput* LastFakeOutput(int32_t type);
FakeReader* LastFakeReader();

}  // namespace vexo::testing
