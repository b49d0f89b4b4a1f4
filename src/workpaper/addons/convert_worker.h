#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "workpaper/addons/error_object.h"
#include "workpaper/styles/color_value.h"
#include "workpaper/styles/style_manager.h"

namespace vexo {

class CConvertWorkerTo;

// The common base of input and output converters: the defaults from which an
// output converter sets up its document. Lengths are twips.
class CConvertWorker {
 public:
  CConvertWorker();
  virtual ~CConvertWorker() = default;
  CConvertWorker(const CConvertWorker&) = delete;
  CConvertWorker& operator=(const CConvertWorker&) = delete;

  [[nodiscard]] virtual int32_t GetType() const = 0;
  // Stores the owner's 64-bit value and returns it.
  virtual int64_t SetContext(uint32_t low, uint32_t high);

  // True when a file or folder exists at the stored path.
  [[nodiscard]] static bool FileExists(const std::string& path);

  int64_t context = 0;
  int32_t language = 0;
  std::string font_name = "Arial";
  std::string code_page = "1252";
  int32_t font_size = 12;
  std::string decimal_character = ",";
  int32_t inner_margin = 22;
  int32_t decimal_tab_position = 708;
  int32_t orientation = 1;
  int32_t page_width = 11905;
  int32_t page_height = 16837;
  int32_t left_margin = 1133;
  int32_t right_margin = 1133;
  int32_t top_margin = 1133;
  int32_t bottom_margin = 1133;
  int32_t header_distance = 708;
  int32_t footer_distance = 708;
  CErrorObject last_error;
  // What the conversion left out, in words for its caller: a template that
  // was not taken, with the reason.
  std::vector<std::string> messages;
  // Set when one of the messages tells of something the markup asked for
  // and did not get, a template refused or not merged: the conversion fails
  // though its output is made.
  bool refused = false;
  std::string template_search_path;
  std::string picture_search_path;
};

// Adds a message for the caller unless the same one was told already.
void AddMessageOnce(std::vector<std::string>& messages, std::string message);

// A side of a page, in twips, that both outputs can lay out: above 0 and up
// to 14,400 points, the largest page that PDF readers show.
constexpr int32_t kMaxPaperSide = 288000;
[[nodiscard]] constexpr bool IsPaperSide(int32_t twips) { return twips > 0 && twips <= kMaxPaperSide; }
// What the caller is told when a paper size is refused: the page keeps its size.
std::string PaperSizeRefused(int32_t width, int32_t height);

// What a conversion tells its caller while it reads the markup.
class CConversionProgress {
 public:
  virtual ~CConversionProgress() = default;
  virtual void Begin() = 0;
  virtual void SetPosition(int32_t position) = 0;  // 0 to 1000
  virtual void End() = 0;
};

// One record of a tag filter table; a record without a name ends the table.
struct CTagFilterAttribute {
  const char* name;
  bool enabled;
};
struct CTagFilterEntry {
  const char* tag;
  const bool* enabled;
  const CTagFilterAttribute* attributes;  // ended by a record without a name
};

// The markup reader. It is linked to one output converter for a conversion
// and drives it in the order of the markup.
// How a reader took a piece of markup that comes in pieces.
enum class PieceReading : int32_t {
  kRead = 0,
  kFailed = 1,
  // The markup must be read whole: it reaches back to what is laid out, or
  // the reader cannot take it in pieces. Nothing read so far counts.
  kNeedsWhole = 2,
};

class CConvertWorkerFrom : public CConvertWorker {
 public:
  explicit CConvertWorkerFrom(int32_t type) : type_(type) {}
  // A reader that goes unlinks its output.
  ~CConvertWorkerFrom() override { Disconnect(); }

  [[nodiscard]] int32_t GetType() const override { return type_; }
  virtual bool Convert(const std::string& markup, const std::string& position, int32_t mode) = 0;
  // The next piece of a document's whole markup, as Convert would read the
  // pieces joined; `last` ends the document. After kFailed or kNeedsWhole
  // no piece follows.
  virtual PieceReading ConvertPiece(std::string_view /*piece*/, bool /*last*/) { return PieceReading::kNeedsWhole; }
  // Throws the integer 10021 when no copy can be made.
  virtual CConvertWorkerFrom* Duplicate() = 0;

  // False for null, when this one is linked, or when the other is linked to
  // another reader (both stay as they were).
  bool Connect(CConvertWorkerTo* output);
  void Disconnect();
  [[nodiscard]] CConvertWorkerTo* output() const { return output_; }

  static bool CombinePath(std::string& path, const std::string& folder, const std::string& file_name);
  static void GetApplicationDirectory(std::string& folder);
  bool MakeTempPictureName(const std::string& source, std::string& name, const std::string& extension);
  void ReadAppIniString(std::string& value, const std::string& section, const std::string& key,
                        const std::string& ini_file_name);
  [[nodiscard]] bool IsTagEnabled(const std::string& tag) const;
  [[nodiscard]] bool IsTagAttributeEnabled(const std::string& tag, const std::string& attribute) const;

  void SetProgress(CConversionProgress* progress) { progress_ = progress; }
  [[nodiscard]] CConversionProgress* progress() const { return progress_; }
  void SetTagFilter(const CTagFilterEntry* table) { tag_filter_ = table; }
  void SetByteOption(uint8_t option) { byte_option_ = option; }
  [[nodiscard]] uint8_t byte_option() const { return byte_option_; }
  [[nodiscard]] CVexoStyleManager& style_manager() { return style_manager_; }

 private:
  friend class CConvertWorkerTo;

  [[nodiscard]] const CTagFilterEntry* FindTag(const std::string& tag) const;

  int32_t type_;
  CConvertWorkerTo* output_ = nullptr;
  CConversionProgress* progress_ = nullptr;
  CVexoStyleManager style_manager_;
  const CTagFilterEntry* tag_filter_ = nullptr;
  uint8_t byte_option_ = 0;
};

// Kinds of ApplyStyle.
enum class StyleEvent : int32_t {
  kFirstRead = 0,
  kSecondRead = 1,
  kParagraphStyle = 2,
  kCharacterScopeOpened = 3,
  kCharacterScopeClosed = 4,
  kDefaultCharacter = 5,
  kParagraphAttributes = 6,
  kFrameClosed = 7,
};

// The contract between the markup reader and every output. The order of the
// operations is binding: the outputs are interchangeable behind it.
class CConvertWorkerTo : public CConvertWorker {
 public:
  explicit CConvertWorkerTo(int32_t type) : type_(type) {}
  ~CConvertWorkerTo() override;

  [[nodiscard]] int32_t GetType() const override { return type_; }

  virtual bool HasOutputBuffer(int32_t output_type) = 0;
  // With a length of 0 or too small, gives the size needed in `length`.
  virtual bool GetOutputBuffer(int32_t output_type, uint8_t* destination, int64_t& length) = 0;
  virtual std::string GetOutputText(int32_t format) = 0;
  virtual bool SaveOutputFile(const std::string& path) = 0;
  // Told before the conversion by a caller that will save to `path`: an
  // output may begin that file's neighbour at once and write into it what
  // is final while the markup is read.
  virtual void SetOutputFile(const std::string& /*path*/) {}
  virtual bool StartConversion(const std::string& position, int32_t mode) = 0;
  // Told before the second reading whether the markup reaches back to pages
  // laid out before it; an output may let go of full pages when it does not.
  virtual void SetMarkupReachesBack(bool /*reaches_back*/) {}
  // Told before the second reading whether the markup opens each layer once
  // and sets no paper after one: an output may then write a layer as it
  // ends and let go of its parts.
  virtual void SetLayersOpenOnce(bool /*once*/) {}
  // Told by a caller whose next text is the document's whole markup, after
  // which no text follows: only then may an output let go of full pages, as
  // a later text could change the format of every page of their section.
  virtual void SetOnlyText(bool /*only*/) {}
  virtual int32_t GetOutputKind() = 0;  // 0 PDF, 1 RTF, 3 InDesign
  virtual bool ReservedOperationA(int32_t value) = 0;
  virtual bool ReservedOperationB(int32_t value) = 0;
  virtual bool SetDocumentInfo(int32_t kind, const std::string& text) = 0;
  virtual bool SetPassword(const std::string& owner, const std::string& user, int32_t permissions) = 0;
  virtual bool InsertText(const std::string& text, int32_t flags) = 0;
  virtual bool NewParagraph() = 0;
  virtual bool SetPageBody(int32_t position) = 0;
  virtual bool ApplyCurrentFont() = 0;
  virtual bool NewLine() = 0;
  virtual bool SetParagraphSpacing(int32_t before, int32_t after, int32_t line, int32_t reserved) = 0;
  virtual bool SetParagraphKeep(int32_t keep_together, int32_t keep_next, int32_t widow_control) = 0;
  virtual bool SetIndents(int32_t left, int32_t right, int32_t first) = 0;
  virtual bool SetTabStop(int32_t kind, int32_t position, const std::string& decimal_character,
                          const std::string& leader) = 0;
  virtual bool SetDecimalTab(int32_t position, int32_t decimal_character) = 0;
  virtual bool InsertTab() = 0;
  virtual bool SetFont(const std::string& name, int32_t size, const std::string& code_page) = 0;
  virtual bool SetFontName(const std::string& name) = 0;
  virtual bool SetCurrentFontName(const std::string& name) = 0;
  virtual bool SetCodePage(const std::string& code_page) = 0;
  virtual bool SetCurrentCodePage(const std::string& code_page) = 0;
  virtual std::string GetCurrentCodePage() = 0;
  virtual bool SetFontSize(int32_t size) = 0;
  virtual bool SetCurrentFontSize(int32_t size) = 0;
  virtual int32_t GetCurrentFontSize() = 0;
  virtual const char* GetCurrentFontName() = 0;
  virtual bool InsertImage(const std::string& path, float width, float height, int32_t zoom, int32_t flags) = 0;
  virtual bool SetFontStyle(int32_t style) = 0;
  virtual bool SetTextColor(CColorValue color) = 0;
  virtual bool SetHeaderFooterDistance(int32_t which, int32_t distance) = 0;
  virtual bool SetEditArea(int32_t area, int32_t mode) = 0;
  virtual bool SwitchHeaderFooter() = 0;
  virtual bool SetAlignment(int32_t alignment) = 0;
  virtual bool MoveToBody(int32_t where, int32_t reserved) = 0;
  virtual bool SetFrameColumns(const std::string& frame, int32_t columns, double width, double gutter) = 0;
  virtual int32_t CreateTextFrame(const std::string& frame, const std::string& chained_to, int32_t left, int32_t top,
                                  int32_t width, int32_t height, int32_t vertical_alignment, int32_t alignment,
                                  int32_t vertical_reference, int32_t border_width, CColorValue border_color,
                                  CColorValue background_color, int32_t wrap, int32_t rotation) = 0;
  virtual bool IsFrameOverflowing(const std::string& frame) = 0;
  virtual bool DrawLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t thickness, CColorValue color) = 0;
  virtual bool SetMargins(int32_t left, int32_t right, int32_t top, int32_t bottom) = 0;
  virtual bool SetOrientation(bool portrait) = 0;
  virtual bool SetPaperSize(int32_t kind, int32_t width, int32_t height) = 0;
  virtual bool SetDocumentInformation(const std::string& tag) = 0;
  virtual bool GetFormFieldValue(const std::string& field, std::string& value) = 0;
  virtual bool MoveFormField(const std::string& field, int32_t x, int32_t y) = 0;
  virtual bool FillFormField(const std::string& field, const std::string& value, int32_t type, const std::string& mask,
                             int32_t length, const std::string& font_name, int32_t font_size, int32_t code_page) = 0;
  virtual bool IsFormFieldOverset(const std::string& field, const std::string& value) = 0;
  virtual bool InsertMergeField(const std::string& tag) = 0;
  virtual bool InsertField(const std::string& tag) = 0;
  virtual bool InsertPageCount(int32_t flag) = 0;
  virtual bool InsertPageNumber(int32_t flag) = 0;
  virtual bool ResetPageNumberFormat(int32_t unused) = 0;
  virtual bool BreakFrame() = 0;
  virtual bool PageBreak() = 0;
  virtual bool ParagraphPageBreak(int32_t value) = 0;
  virtual bool FillPageBreak() = 0;
  virtual bool SectionBreak() = 0;
  virtual bool ColumnBreak() = 0;
  virtual bool ReservedOperationC(int32_t value) = 0;
  virtual bool NoPageBreak(bool end) = 0;
  virtual bool CheckNoPageBreak() = 0;
  virtual bool SetSectionColumns(int32_t columns, int32_t spacing, int32_t page_number) = 0;
  virtual bool AddBookmark(const std::string& level, const std::string& name, const std::string& anchor, int32_t zoom,
                           bool ignore, int32_t rgb, int32_t format) = 0;
  virtual bool AddLink(const std::string& name, const std::string& anchor, int32_t page, int32_t zoom) = 0;
  virtual bool SetAnchor(const std::string& name) = 0;
  virtual bool UseTemplate(const std::string& file, const std::string& layer, const std::string& open_password,
                           int32_t mode) = 0;
  virtual int32_t CreateTable(int32_t rows, int32_t columns) = 0;
  // Why the last CreateTable made no table, as the caller is told it: one
  // text for every table that a bound refuses. Empty when the sizes given
  // say it themselves.
  [[nodiscard]] virtual std::string TableRefusal() const { return {}; }
  virtual bool SetCellColor(int32_t table, int32_t row, int32_t column, CColorValue color) = 0;
  virtual bool SetCellBorderWidth(int32_t table, int32_t row, int32_t column, int32_t left, int32_t top, int32_t right,
                                  int32_t bottom) = 0;
  virtual bool EndTable(int32_t table) = 0;
  virtual bool SetHeaderRow(int32_t table, int32_t row, int32_t column, int32_t flag) = 0;
  virtual bool SetKeepRow(int32_t table, int32_t row, int32_t column, int32_t flag) = 0;
  virtual bool SetCellRotation(int32_t table, int32_t row, int32_t column, int32_t direction) = 0;
  virtual bool CreateLayer(const std::string& name, const std::string& group, const std::string& parent, int32_t intent,
                           int32_t default_state, int32_t locked, int32_t visible, int32_t print, int32_t exported) = 0;
  virtual bool EndLayer() = 0;
  virtual int32_t GetCurrentTable() = 0;
  virtual bool SetCurrentTable(int32_t table) = 0;
  virtual bool SetCurrentRow(int32_t row) = 0;
  virtual bool SetCurrentColumn(int32_t column) = 0;
  virtual int32_t GetCurrentRow() = 0;
  virtual int32_t GetCurrentColumn() = 0;
  virtual bool GetTableSize(int32_t table, int32_t& rows, int32_t& columns) = 0;
  virtual bool AddRow(int32_t table, int32_t mode, int32_t count) = 0;
  virtual bool SetCurrentCell(int32_t table, int32_t row, int32_t column, int32_t flag) = 0;
  virtual bool SetRowHeight(int32_t table, int32_t row, int32_t column, int32_t height, int32_t reserved) = 0;
  virtual bool SetCellWidth(int32_t table, int32_t row, int32_t column, int32_t width, int32_t reserved) = 0;
  virtual bool SetCellBorderColor(int32_t table, int32_t row, int32_t column, CColorValue left, CColorValue top,
                                  CColorValue right, CColorValue bottom) = 0;
  virtual bool SetCellVerticalAlignment(int32_t table, int32_t row, int32_t column, int32_t alignment) = 0;
  virtual bool SetCellMargin(int32_t table, int32_t row, int32_t column, int32_t left, int32_t top, int32_t right,
                             int32_t bottom) = 0;
  virtual bool DeleteCell(int32_t table, int32_t row, int32_t column) = 0;
  virtual bool AddCell(int32_t table, int32_t row, int32_t column) = 0;
  virtual bool SplitCell(int32_t table, int32_t row, int32_t column) = 0;
  virtual bool SetRowPosition(int32_t table, int32_t row, int32_t position) = 0;
  virtual bool SetCellBackgroundImage(int32_t table, int32_t row, int32_t column, const std::string& image) = 0;
  virtual bool TrimTrailingParagraph() = 0;
  virtual bool ReservedOperationD() = 0;
  virtual bool GetTemplateFileTexts(std::vector<std::string>& texts) = 0;
  virtual void ApplyStyle(int32_t kind, CStyleDefinition* style);
  virtual bool DefineStyle(CStyleDefinition* style);
  // A fresh converter of the same class; its add-on registers it.
  virtual CConvertWorkerTo* Duplicate() = 0;

  [[nodiscard]] CConvertWorkerFrom* input() const { return input_; }
  [[nodiscard]] CBridgeToStyleManager* style_bridge() const { return style_bridge_; }

 private:
  friend class CConvertWorkerFrom;

  int32_t type_;
  CConvertWorkerFrom* input_ = nullptr;
  CBridgeToStyleManager* style_bridge_ = nullptr;
};

}  // namespace vexo
