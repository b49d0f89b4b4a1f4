// Set-up, output, text, paragraph, font and style operations of the RTF
// output.
#include "convert/rtf/rtf_convert_worker.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>

#include "convert/tag/markup_values.h"
#include "convert/tag/tag_attributes.h"
#include "foundation/utf8.h"
#include "pdf/fonts/pdf_font.h"
#include "pdf/writer/pdf_format.h"
#include "platform/os/code_page.h"
#include "platform/os/replace_file.h"

namespace vexo {

namespace {

// The table is read in both directions by linear search. Each code page and each charset stands in
// it once, so a pair found one way leads back the same way.
struct CharsetOfCodePage {
  uint32_t code_page;
  int32_t charset;
};

// Windows character sets of the code pages that have one.
constexpr CharsetOfCodePage kCharsets[] = {
    {1252, 0},   {1250, 238}, {1251, 204}, {1253, 161}, {1254, 162}, {1255, 177}, {1256, 178},
    {1257, 186}, {1258, 163}, {874, 222},  {932, 128},  {936, 134},  {949, 129},  {950, 136},
};

// Stands for every code page without an entry, 0 included. It is not in the table itself, so
// CodePageOf turns it into 1252.
constexpr int32_t kDefaultCharset = 1;

// For example, 932 gives 128, while 65001 has no entry and gives 1.
int32_t CharsetOf(uint32_t code_page) {
  for (const CharsetOfCodePage& entry : kCharsets) {
    if (entry.code_page == code_page) return entry.charset;
  }
  return kDefaultCharset;
}

uint32_t CodePageOf(int32_t charset) {
  for (const CharsetOfCodePage& entry : kCharsets) {
    if (entry.charset == charset) return entry.code_page;
  }
  return 1252;
}

// Lies outside the 24-bit RGB range, so it cannot be mistaken for a real colour.
constexpr int32_t kNoColour = -1;
// RTF counts font sizes in half points, up to 32767.
constexpr int32_t kMaxFontSize = 1638;
constexpr int32_t kWhite = 0xFFFFFF;

// The key carries its equals sign, as the attribute lookup is given it. The id is the number that
// SetInformation takes, in the same numbering as the table in SetDocumentInfo.
struct InformationKey {
  const char* key;
  int32_t id;
};

constexpr InformationKey kInformationKeys[] = {
    {"title=", 0},    {"subject=", 1},  {"author=", 2},   {"manager=", 3}, {"company=", 4},
    {"operator=", 5}, {"category=", 6}, {"keywords=", 7}, {"comment=", 8}, {"addComment=", 9},
};

}  // namespace

CRtfConvertWorker::CRtfConvertWorker(CRtfConvertAddOn* add_on)
    : CConvertWorkerTo(kTypeCode),
      add_on_(add_on),
      default_code_page_(code_page),
      default_font_name_(font_name),
      default_font_size_(font_size) {
  document_.SetDefaultTab(decimal_tab_position);
  richtext::PageSetup& setup = document_.setup();
  // Only orientation 1 is portrait; every other value counts as landscape.
  setup.landscape = orientation != 1;
  setup.width = page_width;
  setup.height = page_height;
  setup.header_distance = header_distance;
  setup.footer_distance = footer_distance;
  // The order left, right, top, bottom is fixed by index, and SetMargins writes the same slots.
  // The two must change together.
  setup.margins[0] = left_margin;
  setup.margins[1] = right_margin;
  setup.margins[2] = top_margin;
  setup.margins[3] = bottom_margin;
  richtext::CharFormat& format = document_.format();
  // No font has been set yet, so a name that is not UTF-8 is read in code page 1252, the initial
  // value of text_code_page_.
  format.font = ToUtf8(default_font_name_);
  format.size = default_font_size_;
  document_.paragraph_format().tabs.clear();
  document_.SetLanguage(language);
  // Headers and footers hold the lines that the PDF output's faces fit in their room.
  richtext::Document::Measures measures;
  // Both measures work in twentieths of a point. At 12 points the size is 240, and without a face
  // the line height is 240 * 1.2 = 288. The lambdas keep this pointer, so the worker must stay at
  // its address as long as the document may call them.
  measures.line_height = [this](const richtext::CharFormat& format) {
    const pdf::CPdfFont* face = MeasuringFont(format);
    const double size = std::max(format.size, 1) * 20.0;
    return face ? static_cast<double>(face->GetLeading(static_cast<float>(size))) : size * 1.2;
  };
  // Face widths are thousandths of the font size: 500 units at 12 points give 500 * 240 / 1000 =
  // 120. Without a face, each UTF-16 unit counts as half the size, which is also 120.
  measures.text_width = [this](const richtext::CharFormat& format, std::u16string_view text) {
    const pdf::CPdfFont* face = MeasuringFont(format);
    const double size = std::max(format.size, 1) * 20.0;
    if (face == nullptr) return size * 0.5 * static_cast<double>(text.size());
    double units = 0;
    for (const char16_t unit : text) units += face->GetWidthUnits(unit, true);
    return units * size / 1000.0;
  };
  document_.SetMeasures(std::move(measures));
}

// Creates a face at the first request for a name and style, then serves it from the map. A null
// result is kept too, so a face that could not be made is not tried again, and both measures must
// handle null. The map owns the faces; callers only borrow them.
const pdf::CPdfFont* CRtfConvertWorker::MeasuringFont(const richtext::CharFormat& format) {
  const int style = (format.bold ? pdf::kStyleBold : 0) | (format.italic ? pdf::kStyleItalic : 0);
  auto [face, fresh] = measuring_fonts_.try_emplace({format.font, style});
  if (fresh) face->second = pdf::CreateMeasuringFont(format.font, style);
  return face->second.get();
}

// Defined here because the header only declares CPdfFont, and destroying the map of owned faces
// needs the complete type.
CRtfConvertWorker::~CRtfConvertWorker() = default;

// Gives a new worker of the same add-on with its own document; nothing already written here is
// carried over. Unlike CreateWorker, it does not register the worker, so the raw pointer passes
// ownership to the caller.
CConvertWorkerTo* CRtfConvertWorker::Duplicate() { return std::make_unique<CRtfConvertWorker>(add_on_).release(); }

// UTF-8 is tested first, so text that passes is never run through a code page. When the text's
// code page yields nothing for text that is not empty, 1252 is tried as a last resort.
std::string CRtfConvertWorker::ToUtf8(const std::string& text) const {
  if (IsUtf8Text(text.c_str(), static_cast<int>(text.size()))) return text;
  std::u16string wide = MultiByteToWide(text, text_code_page_);
  if (wide.empty() && !text.empty()) wide = MultiByteToWide(text, 1252u);
  return WideToMultiByte(wide, CodePage::kUtf8);
}

// The buffer, text and file outputs all come through here, and each call writes the whole document
// anew.
std::string CRtfConvertWorker::GetRtfText() {
  if (document_.LeftOutOfAreas()) AddMessageOnce(messages, "text that the header or footer cannot hold is left out");
  return document_.WriteRtf();
}

bool CRtfConvertWorker::HasOutputBuffer(int32_t output_type) { return output_type == kTypeCode; }

// Works in two calls. A length of 0 asks for the size and leaves the destination alone. Otherwise
// length is the room available and must exceed the text: 500 bytes need a length of at least 501.
// On success it becomes the number of bytes copied, with no terminator added; on failure it stays
// as it was.
bool CRtfConvertWorker::GetOutputBuffer(int32_t, uint8_t* destination, int64_t& length) {
  const std::string text = GetRtfText();
  const int64_t size = static_cast<int64_t>(text.size());
  if (length == 0) {
    length = size;
    return true;
  }
  if (destination == nullptr || size >= length) return false;
  std::memcpy(destination, text.data(), text.size());
  length = size;
  return true;
}

std::string CRtfConvertWorker::GetOutputText(int32_t) { return GetRtfText(); }

bool CRtfConvertWorker::SaveOutputFile(const std::string& path) { return ReplaceFile(path, GetRtfText()); }

// Modes 0 to 3 search for the position, with 0 and 1 passing true as the second argument and 2 and
// 3 passing false. The result is true in every case, so a caller cannot tell from it whether the
// position was found.
bool CRtfConvertWorker::StartConversion(const std::string& position, int32_t mode) {
  switch (mode) {
    case 0:
    case 1:
    case 2:
    case 3:
      document_.FindAndPlace(position, mode <= 1);
      break;
    case 4:
      document_.MoveToDocumentEnd();
      break;
    case 5:
      document_.MoveToDocumentStart();
      break;
    default:
      break;
  }
  return true;
}

bool CRtfConvertWorker::SetDocumentInfo(int32_t kind, const std::string& text) {
  // Maps the caller's kinds 1 to 8 to the document's ids; slot 0 only fills the index that no kind
  // uses. Kind 2 becomes id 8, the one that "comment=" has in kInformationKeys. Kinds out of range
  // are ignored and still report success.
  static constexpr int32_t kIds[] = {-1, 0, 8, 6, 5, 3, 2, 1, 7};
  if (kind < 1 || kind > 8) return true;
  document_.SetInformation(kIds[kind], ToUtf8(text));
  return true;
}

bool CRtfConvertWorker::SetDocumentInformation(const std::string& tag) {
  const CTagAttributes attributes(tag);
  for (const InformationKey& key : kInformationKeys) {
    // A key that the tag lacks leaves the earlier entry in place, so several tags can fill in the
    // information bit by bit.
    if (!attributes.Has(key.key)) continue;
    document_.SetInformation(key.id, ToUtf8(DecodeValueEntities(attributes.Whole(key.key))));
  }
  return true;
}

// Decodes by the same steps as ToUtf8 but stops at UTF-16, which is what the document takes. 65001
// is the code page number of UTF-8.
bool CRtfConvertWorker::InsertText(const std::string& text, int32_t) {
  const bool utf8 = IsUtf8Text(text.c_str(), static_cast<int>(text.size()));
  std::u16string wide = MultiByteToWide(text, utf8 ? 65001u : text_code_page_);
  if (wide.empty() && !text.empty()) wide = MultiByteToWide(text, 1252u);
  document_.InsertText(wide);
  return true;
}

// Page break and keep flags are cleared after the document has moved on, so they hold for one
// paragraph unless set again. Spacing, indents, alignment and tab stops are not reset here.
bool CRtfConvertWorker::NewParagraph() {
  document_.NewParagraph();
  ParagraphPageBreak(0);
  SetParagraphKeep(0, 0, 0);
  // An open keep-together region is looked at whenever a paragraph ends.
  if (keep_region_.story != nullptr) CheckNoPageBreak();
  return true;
}

bool CRtfConvertWorker::NewLine() {
  document_.InsertLineBreak();
  return true;
}

bool CRtfConvertWorker::InsertTab() {
  document_.InsertTab();
  return true;
}

// A value of -1 means unchanged, here and in SetParagraphKeep and SetIndents, while 0 is a real
// value that is stored.
bool CRtfConvertWorker::SetParagraphSpacing(int32_t before, int32_t after, int32_t line, int32_t) {
  richtext::ParaFormat& format = document_.paragraph_format();
  if (before != -1) format.before = before;
  if (after != -1) format.after = after;
  if (line != -1) format.line = line;
  return true;
}

bool CRtfConvertWorker::SetParagraphKeep(int32_t keep_together, int32_t keep_next, int32_t widow_control) {
  richtext::ParaFormat& format = document_.paragraph_format();
  if (widow_control != -1) format.widow_control = widow_control != 0;
  if (keep_together != -1) format.keep_together = keep_together != 0;
  if (keep_next != -1) format.keep_next = keep_next != 0;
  return true;
}

// Because -1 is taken as unchanged, an indent of exactly -1 cannot be set; other negative values,
// as for a hanging first line, go through.
bool CRtfConvertWorker::SetIndents(int32_t left, int32_t right, int32_t first) {
  richtext::ParaFormat& format = document_.paragraph_format();
  if (left != -1) format.left = left;
  if (right != -1) format.right = right;
  if (first != -1) format.first = first;
  return true;
}

namespace {

constexpr int32_t kClearTabs = 6;

// One counter serves the whole process, so two changes never get the same revision, even in
// different documents. Being atomic, it also gives distinct numbers to workers on different
// threads.
uint64_t NewTabsRevision() {
  static std::atomic<uint64_t> last{0};
  return ++last;
}

}  // namespace

// The revision moves only when the stops really change, since ApplyTabStops relies on it to see
// whether somebody else touched them. Kinds other than 2, 3, 4 and the clearing one give a left
// tab.
bool CRtfConvertWorker::SetTabStop(int32_t kind, int32_t position, const std::string&, const std::string&) {
  richtext::ParaFormat& format = document_.paragraph_format();
  if (kind == kClearTabs) {
    if (!format.tabs.empty()) format.tabs_revision = NewTabsRevision();
    format.tabs.clear();
    return true;
  }
  richtext::TabKind tab = richtext::TabKind::kLeft;
  if (kind == 2) tab = richtext::TabKind::kRight;
  if (kind == 3) tab = richtext::TabKind::kCenter;
  if (kind == 4) tab = richtext::TabKind::kDecimal;
  if (format.tabs.Set(position, tab)) format.tabs_revision = NewTabsRevision();
  return true;
}

void CRtfConvertWorker::ApplyTabStops(const CStyleDefinition& style) {
  richtext::ParaFormat& format = document_.paragraph_format();
  const std::vector<CTabStop>& stops = style.tab_stops;
  AppliedTabs& applied = applied_tabs_;
  size_t from = 0;
  // The shortcut needs the same format object, no change to its stops since, the same style
  // lineage and no fewer stops than before. If 3 stops were applied and the style now has 5, only
  // the last two are set. When a condition fails, the old stops are cleared and all are set from
  // the first.
  if (applied.format == &format && applied.format_revision == format.tabs_revision &&
      applied.style_lineage == style.GetTabLineage() && applied.style_count <= stops.size()) {
    from = applied.style_count;
  } else if (!format.tabs.empty()) {
    format.tabs.clear();
    format.tabs_revision = NewTabsRevision();
  }
  for (size_t i = from; i < stops.size(); ++i) {
    SetTabStop(stops[i].alignment, stops[i].position, stops[i].decimal_character, stops[i].leader);
  }
  // Recorded after the loop because SetTabStop moves the revision. An earlier record would no
  // longer match, and the next call would start from scratch.
  applied = {&format, format.tabs_revision, style.GetTabLineage(), stops.size()};
}

bool CRtfConvertWorker::SetDecimalTab(int32_t position, int32_t) {
  if (position < 1) return true;
  document_.SetDefaultTab(position);
  return true;
}

// An unknown number returns false and leaves the paragraph's alignment as it was.
bool CRtfConvertWorker::SetAlignment(int32_t alignment) {
  richtext::Alignment value;
  switch (alignment) {
    case 1:
      value = richtext::Alignment::kCenter;
      break;
    case 2:
      value = richtext::Alignment::kLeft;
      break;
    case 3:
      value = richtext::Alignment::kRight;
      break;
    case 4:
      value = richtext::Alignment::kJustified;
      break;
    default:
      return false;
  }
  document_.paragraph_format().alignment = value;
  return true;
}

bool CRtfConvertWorker::ParagraphPageBreak(int32_t value) {
  if (value != -1) document_.paragraph_format().page_break_before = value != 0;
  return true;
}

// The order matters. The code page comes first because the charset written to the format follows
// from it. The name is decoded by the text code page in force before the call, as that is renewed
// last. An empty name, a size not above 0 and a code page not above 0, such as "-1", each keep the
// present setting.
bool CRtfConvertWorker::SetFont(const std::string& name, int32_t size, const std::string& code_page) {
  if (ParseInteger(code_page) > 0) SetCodePage(code_page);
  richtext::CharFormat& format = document_.format();
  format.charset = charset_;
  if (!name.empty()) format.font = ToUtf8(name);
  if (size != -1 && size > 0) SetFontSize(size);
  // Text is decoded by its own code page, also one without a Windows
  // character set (written as Unicode then).
  text_code_page_ = code_page_ != 0 && IsKnownCodePage(code_page_) ? code_page_ : CodePageOf(charset_);
  return true;
}

bool CRtfConvertWorker::SetFontName(const std::string& name) { return SetFont(name, -1, "-1"); }

// A size of 2000 is stored as 1638 with one message; 0 and negative sizes change nothing.
bool CRtfConvertWorker::SetFontSize(int32_t size) {
  if (size <= 0) return true;
  if (size > kMaxFontSize) {
    AddMessageOnce(messages, "font sizes above 1638 points are set at 1638 points in RTF");
    size = kMaxFontSize;
  }
  document_.format().size = size;
  return true;
}

// Records only the number and its charset. The character format and the decoding of text follow at
// the next SetFont, which reads both. Zero, negative or non-numeric input ends as 0, for none.
bool CRtfConvertWorker::SetCodePage(const std::string& code_page) {
  const int32_t number = ParseInteger(code_page);
  code_page_ = number > 0 ? static_cast<uint32_t>(number) : 0;
  charset_ = CharsetOf(code_page_);
  return true;
}

bool CRtfConvertWorker::ApplyCurrentFont() { return SetCodePage(default_code_page_); }

// This and the two setters below change stored defaults only. The constructor has already copied
// font and size into the document, so the format at the cursor stays as it is.
bool CRtfConvertWorker::SetCurrentFontName(const std::string& name) {
  default_font_name_ = name;
  return true;
}

bool CRtfConvertWorker::SetCurrentCodePage(const std::string& code_page) {
  default_code_page_ = code_page;
  return true;
}

bool CRtfConvertWorker::SetCurrentFontSize(int32_t size) {
  default_font_size_ = size;
  return true;
}

// Styles come in pairs, odd for on and even for off: 5 turns underline on and 6 turns it off. Any
// other number, such as 0, clears the first four flags and leaves strike alone.
bool CRtfConvertWorker::SetFontStyle(int32_t style) {
  richtext::CharFormat& format = document_.format();
  const bool on = (style % 2) == 1;
  switch (style) {
    case 1:
    case 2:
      format.bold = on;
      break;
    case 3:
    case 4:
      format.italic = on;
      break;
    case 5:
    case 6:
      format.underline = on;
      break;
    case 7:
    case 8:
      format.double_underline = on;
      break;
    case 9:
    case 10:
      format.strike = on;
      break;
    default:
      format.bold = format.italic = format.underline = format.double_underline = false;
      break;
  }
  return true;
}

bool CRtfConvertWorker::SetTextColor(CColorValue color) {
  document_.format().color = color.ToRGB();
  return true;
}

bool CRtfConvertWorker::SetHeaderFooterDistance(int32_t which, int32_t distance) {
  if (which == 1) {
    document_.setup().header_distance = distance;
  } else if (which == 2) {
    document_.setup().footer_distance = distance;
  } else {
    return false;
  }
  return true;
}

bool CRtfConvertWorker::SetEditArea(int32_t area, int32_t) {
  switch (area) {
    case 1:
      return document_.EnterArea(richtext::StoryKind::kHeader);
    case 2:
      return document_.EnterArea(richtext::StoryKind::kFooter);
    case 3:
      // Back to the body: the text goes on at the end of the section.
      SwitchHeaderFooter();
      return MoveToBody(2, 0);
    default:
      return false;
  }
}

// A toggle, so two calls in a row cancel out. From the body it opens the header; the footer is
// reached only through SetEditArea.
bool CRtfConvertWorker::SwitchHeaderFooter() {
  if (document_.InArea()) {
    document_.LeaveArea();
    return true;
  }
  return document_.EnterArea(richtext::StoryKind::kHeader);
}

bool CRtfConvertWorker::MoveToBody(int32_t where, int32_t) {
  if (where == 1) {
    document_.MoveToSectionStart();
    return true;
  }
  if (where == 2) {
    document_.MoveToSectionEnd();
    return true;
  }
  return false;
}

bool CRtfConvertWorker::SetMargins(int32_t left, int32_t right, int32_t top, int32_t bottom) {
  int32_t* margins = document_.setup().margins;
  const int32_t values[4] = {left, right, top, bottom};
  for (int i = 0; i < 4; ++i) {
    if (values[i] != -1) margins[i] = values[i];
  }
  return true;
}

bool CRtfConvertWorker::SetOrientation(bool portrait) {
  document_.setup().landscape = !portrait;
  return true;
}

bool CRtfConvertWorker::SetPaperSize(int32_t, int32_t width, int32_t height) {
  // One refused side keeps both old sides, so the page never gets a mix of two sizes. The refusal
  // is told as a message, not by the result.
  if (!IsPaperSide(width) || !IsPaperSide(height)) {
    AddMessageOnce(messages, PaperSizeRefused(width, height));
    return true;
  }
  // The sides are kept as given; landscape turns them when written.
  richtext::PageSetup& setup = document_.setup();
  setup.width = width;
  setup.height = height;
  return true;
}

bool CRtfConvertWorker::PageBreak() {
  document_.InsertPageBreak();
  // A forced break ends the keep-together region. Were it left open, the next check would find the
  // cursor one page on and put another break in front of the region.
  keep_region_ = richtext::Cursor{};
  return true;
}

bool CRtfConvertWorker::SectionBreak() {
  document_.SectionBreak();
  return true;
}

bool CRtfConvertWorker::ColumnBreak() {
  document_.InsertColumnBreak();
  return true;
}

// At the end, the region is checked a last time before it is dropped. Starting a new region
// replaces an open one without checking it.
bool CRtfConvertWorker::NoPageBreak(bool end) {
  if (end && keep_region_.story != nullptr) CheckNoPageBreak();
  keep_region_ = end ? richtext::Cursor{} : document_.cursor();
  return true;
}

// Compares the cursor's page with the page where the region began. On the same page the region
// stays open for the next check. If it began on page 3 and the cursor is on 4, a break goes in
// front of it and a bookmark numbered 5 is set at the cursor. If the cursor is on 5, one break
// could not hold it together, so it is given up.
bool CRtfConvertWorker::CheckNoPageBreak() {
  if (keep_region_.story == nullptr) return true;
  const int32_t here = document_.PageOfCursor();
  const int32_t start = document_.PageOf(keep_region_);
  if (here == start + 1) {
    document_.BreakBefore(keep_region_);
    const std::string name = "$$CANPAGEBREAK_" + std::to_string(here + 1);
    document_.AddBookmarkTitle(name, name);
    document_.InsertBookmark(name);
    // The region is closed once it has been moved, so later paragraphs cannot cause a second break
    // in front of it.
    keep_region_ = richtext::Cursor{};
  } else if (here != start) {
    keep_region_ = richtext::Cursor{};
  }
  return true;
}

bool CRtfConvertWorker::SetSectionColumns(int32_t columns, int32_t spacing, int32_t page_number) {
  richtext::PageSetup& setup = document_.setup();
  if (columns > 0) setup.columns = columns;
  if (spacing > 0) setup.column_gap = spacing;
  // Unlike columns and spacing, the page number is written on each call; a negative one becomes 0.
  setup.first_page = std::max(page_number, 0);
  return true;
}

bool CRtfConvertWorker::TrimTrailingParagraph() {
  document_.RemoveTrailingEmptyParagraph();
  return true;
}

// Sets each flag on or off explicitly, so nothing of the previous style's bold, italic, underline
// or strike lingers. A text colour without a colour space keeps the present colour.
void CRtfConvertWorker::ApplyCharacterFormatting(const CStyleDefinition& style) {
  SetFont(style.font_name, style.font_size > 0 ? style.font_size : -1,
          style.code_page > 0 ? std::to_string(style.code_page) : std::string("-1"));
  if (style.text_color.space != ColorSpace::kNone) SetTextColor(style.text_color);
  const int32_t background = style.background_color.ToRGB();
  // A white background is stored as no background at all.
  document_.format().background = background == kWhite ? kNoColour : background;
  SetFontStyle(style.bold ? 1 : 2);
  SetFontStyle(style.underline ? 5 : 6);
  SetFontStyle(style.italic ? 3 : 4);
  SetFontStyle(style.double_underline ? 7 : 8);
  SetFontStyle(style.strike ? 9 : 10);
}

// Values of -1 in the style pass through the setters and keep what the paragraph has; so does an
// alignment outside 1 to 4, whose false result is not used.
void CRtfConvertWorker::ApplyParagraphFormatting(const CStyleDefinition& style) {
  ParagraphPageBreak(style.page_break_before);
  SetParagraphSpacing(style.space_before, style.space_after, style.line_spacing, style.fourth_spacing);
  SetIndents(style.left_indent, style.right_indent, style.first_indent);
  SetParagraphKeep(style.keep_together, style.keep_next, style.widow_control);
  SetAlignment(style.alignment);
  ApplyTabStops(style);
}

// Writes the Normal style at every call, but another style only when it is permanent and has no
// number yet; the rest return true untouched. Type 2 is a character style and gets neither
// paragraph formatting nor a next style. The formatting calls must stand between BeginStyle and
// EndStyle, so that they reach the style and not the text at the cursor.
bool CRtfConvertWorker::DefineStyle(CStyleDefinition* style) {
  if (style == nullptr) return false;
  const bool create = style->permanent && style->style_number == -1;
  if (!style->IsNormal() && !create) return true;
  const bool character = style->type == 2;
  const int32_t id = document_.BeginStyle(ToUtf8(style->name), !character);
  if (id < 0) {
    // A failed BeginStyle is closed as well, which keeps the calls paired.
    document_.EndStyle();
    return false;
  }
  // The stored number marks the style as made, so a later call does not create it again.
  style->style_number = id;
  ApplyCharacterFormatting(*style);
  if (!character) ApplyParagraphFormatting(*style);
  document_.EndStyle();
  if (!character && !style->next_style.empty()) {
    // The next style is made now when it is missing; its own definition
    // fills it in later.
    const int32_t next = document_.BeginStyle(ToUtf8(style->next_style), true);
    document_.EndStyle();
    if (next >= 0) document_.LinkNextStyle(id, next);
  }
  return true;
}

// Paragraph events take their style from the style bridge, while character events use the style
// passed in. Missing styles or a missing bridge make the event do nothing.
void CRtfConvertWorker::ApplyStyle(int32_t kind, CStyleDefinition* style) {
  CBridgeToStyleManager* styles = style_bridge();
  switch (static_cast<StyleEvent>(kind)) {
    case StyleEvent::kSecondRead: {
      if (styles == nullptr) return;
      CStyleDefinition* normal = styles->FindNormalStyle();
      if (normal != nullptr && normal->style_number == -1) DefineStyle(normal);
      document_.SelectParagraphStyle(0);
      return;
    }
    case StyleEvent::kParagraphStyle: {
      if (styles == nullptr) return;
      CStyleDefinition* selected = styles->GetSelectedStyle();
      if (selected == nullptr) return;
      if (selected->style_number == -1) {
        // DefineStyle creates only permanent styles, so the flag is raised for this one call and
        // then put back. If the definition fails, the number stays -1 and no paragraph style is
        // selected below.
        const bool permanent = selected->permanent;
        selected->permanent = true;
        DefineStyle(selected);
        selected->permanent = permanent;
      }
      if (selected->style_number >= 0) document_.SelectParagraphStyle(selected->style_number);
      // With Normal selected, the characters take their look from the style passed in, laid over
      // the paragraph style.
      if (selected->IsNormal() && style != nullptr) ApplyCharacterFormatting(*style);
      return;
    }
    case StyleEvent::kCharacterScopeOpened:
    case StyleEvent::kCharacterScopeClosed:
    case StyleEvent::kFrameClosed:
      if (styles == nullptr || styles->GetCurrentStyle() == nullptr || style == nullptr) return;
      // Only an opening scope with a numbered character style selects that style by number. A
      // closing scope, a closed frame or a style without a number sets the formatting directly.
      if (kind == static_cast<int32_t>(StyleEvent::kCharacterScopeOpened) && style->type == 2 &&
          style->style_number >= 0) {
        document_.SelectCharacterStyle(style->style_number);
        return;
      }
      ApplyCharacterFormatting(*style);
      return;
    case StyleEvent::kDefaultCharacter: {
      // A character style ends: the text goes back to the editor's default
      // character style, made when the document lacks it.
      if (style == nullptr || style->type != 2) return;
      // The pair of calls with nothing between them serves to obtain the id; false asks for a
      // character style, as in DefineStyle.
      const int32_t id = document_.BeginStyle("Default Paragraph Font", false);
      document_.EndStyle();
      if (id >= 0) document_.SelectCharacterStyle(id);
      return;
    }
    case StyleEvent::kParagraphAttributes: {
      if (styles == nullptr) return;
      CStyleDefinition* current = styles->GetCurrentStyle();
      if (current == nullptr) return;
      ApplyParagraphFormatting(*current);
      SetDecimalTab(current->decimal_tab_position, current->decimal_character_kind);
      return;
    }
    default:
      return;
  }
}

// Workers hold a plain pointer to their add-on, so they are released before it is gone.
CRtfConvertAddOn::~CRtfConvertAddOn() { ReleaseAllWorkers(); }

CConvertWorkerTo* CRtfConvertAddOn::CreateWorker() {
  auto worker = std::make_unique<CRtfConvertWorker>(this);
  // The pointer is taken before the move empties the unique_ptr. The returned pointer does not own
  // the worker, which AddWorker has taken over. A refused registration is thrown as an int32_t
  // code, so handlers must catch that type.
  CConvertWorkerTo* made = worker.get();
  if (!AddWorker(std::move(worker))) throw static_cast<int32_t>(kWorkerNotRegistered);
  return made;
}

// The caller owns the add-on and hands it back through DestroyRtfConvertAddOn.
CConvertToAddOn* CreateRtfConvertAddOn(CAddOnManager* registry) {
  return std::make_unique<CRtfConvertAddOn>(registry).release();
}

bool DestroyRtfConvertAddOn(CConvertToAddOn* add_on) {
  if (add_on == nullptr) throw static_cast<int32_t>(kNullAddOnDestroy);
  // Taking ownership deletes the add-on on return, and its workers with it, so no worker pointer
  // from CreateWorker may be used afterwards.
  std::unique_ptr<CConvertToAddOn> owned(add_on);
  return true;
}

}  // namespace vexo
