/*
 * Turns the calls of a markup converter into changes of a host document: text, styles, tagged
 * fields, frames, tables and pictures. Nearly every operation asks GetTextModel for the story and
 * GetInsertionIndex for the place, and these follow shared state: the current table and cell
 * first, then the target story. In frame mode text goes to the story's end; once bound to a text
 * position it goes to the caret, which the insertions move along. A document must be set or
 * created first, and without one most operations do nothing.
 */
#include "indesign/document/convert/plug_in_convert.h"

#include <magick/api.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

#include "indesign/document/tagged_document.h"
#include "pdf/layout/picture_info.h"
#include "platform/host/document_list.h"
#include "platform/host/host_root.h"
#include "platform/host/host_services.h"
#include "platform/os/code_page.h"
#include "platform/os/native_path.h"
#include "workpaper/addons/tag_attribute_reader.h"

namespace vexo {

using host::AttributeMap;
using host::CHostDocument;
using host::kInvalidUID;
using host::UID;

namespace {

// A twip is a twentieth of a point, so 1440 twips give 72 points. Measures from the markup pass
// through this factor before they reach the host; font sizes do not.
constexpr double kTwipsToPoints = 0.05;
constexpr double kInlineFrameSize = 100;
constexpr double kRowHeight = 20;
constexpr double kColumnWidth = 80;
constexpr double kNormalPointSize = 7;
constexpr double kCellStrokeTint = 70;  // per cent

// What the user is shown when the host refuses a formatting command.
constexpr const char* kFontFailed = "SnpTextModelHelper::ApplyOverrides failed to apply character attributes";
constexpr const char* kTabStopsFailed = "CPlugInConvert::ApplyOverrides failed to apply character attributes";
constexpr const char* kParagraphStyleFailed = "Error:applyParStyleCmd";
constexpr const char* kCharacterStyleFailed = "Error:applyCharStyleCmd";
constexpr const char* kFontStyle = "kTextAttrFontStyleBoss";

// The tag in lower case with every quoted value, its quotes included, masked
// by quote characters: a word searched in it is found only outside quotes.
std::string UnquotedLowerCase(const std::string& tag) {
  std::string unquoted(tag.size(), '"');
  bool quoted = false;
  for (size_t i = 0; i < tag.size(); ++i) {
    const char c = tag[i];
    if (c == '"') {
      quoted = !quoted;
    } else if (!quoted) {
      unquoted[i] = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    }
  }
  return unquoted;
}

// The reader splits a value into up to four parts; only the first is of use here.
std::string Attribute(const std::string& tag, const std::string& name, bool split) {
  std::string first, second, third, fourth;
  GetTagAttributeParts(tag, name, first, second, third, fourth, split);
  return first;
}

// The tag name is the id up to its first slash, so "Price/12" gives "Price". An id without a slash
// is its own tag name.
std::string TagNameOf(const std::string& id) { return id.substr(0, id.find('/')); }

std::string ElementIdOf(const std::string& tag) {
  std::string id = Attribute(tag, "name=", false);
  while (!id.empty() && (id.back() == ' ' || id.back() == '>')) id.pop_back();
  return id;
}

std::u16string FromUtf8OrAnsi(const std::string& text) {
  // Text that is not UTF-8 is read as code page 1252.
  std::u16string wide = MultiByteToWide(text, CodePage::kUtf8);
  // A replacement character in the result marks bytes that were not UTF-8, unless the input itself
  // held that character in its encoded form. A lone byte E9 therefore takes the second path, and
  // valid UTF-8 that contains U+FFFD does not.
  if (wide.find(u'\uFFFD') != std::u16string::npos && text.find("\xEF\xBF\xBD") == std::string::npos) {
    return MultiByteToWide(text, 1252u);
  }
  return wide;
}

// The pixel size of a picture file; false when it cannot be read.
bool ReadPictureSize(const std::string& path, double& width, double& height) {
  pdf::InitializePictureLibrary();
  ImageInfo* info = CloneImageInfo(nullptr);
  std::snprintf(info->filename, sizeof info->filename, "%s", NativePath(path).c_str());
  ExceptionInfo exception;
  GetExceptionInfo(&exception);
  // Pinging reads the attributes of the picture without decoding its pixels, which is enough for
  // the size.
  Image* image = PingImage(info, &exception);
  const bool read = image != nullptr && image->columns > 0 && image->rows > 0;
  if (read) {
    const double x_resolution = image->x_resolution > 0 ? image->x_resolution : 72;
    const double y_resolution = image->y_resolution > 0 ? image->y_resolution : 72;
    width = static_cast<double>(image->columns) * 72 / x_resolution;
    height = static_cast<double>(image->rows) * 72 / y_resolution;
  }
  // The image, the exception record and the info are owned here and are released on success and
  // failure alike; only the image can be null.
  if (image != nullptr) DestroyImage(image);
  DestroyExceptionInfo(&exception);
  DestroyImageInfo(info);
  return read;
}

}  // namespace

// Red is the lowest byte of the number. The value 0x0000FF gives 0, 100, 100, 0, and the grey
// 0x808080 gives 0, 0, 0, 50, because the share common to all three inks moves into black.
CmykPercent RgbToCmykPercent(int32_t rgb) {
  const double c = 1 - (rgb & 0xFF) / 255.0;
  const double m = 1 - ((rgb >> 8) & 0xFF) / 255.0;
  const double y = 1 - ((rgb >> 16) & 0xFF) / 255.0;
  const double k = std::min({c, m, y});
  double cc = 0, mm = 0, yy = 0;
  // Pure black has k equal to 1, where the divisions would be by zero; the three colours then stay
  // at 0.
  if (k < 1) {
    cc = (c - k) / (1 - k);
    mm = (m - k) / (1 - k);
    yy = (y - k) / (1 - k);
  }
  auto percent = [](double value) { return static_cast<int32_t>(std::trunc(value * 100 + 0.5)); };
  return {percent(cc), percent(mm), percent(yy), percent(k)};
}

// The name serves as the key of the swatch, so colours that round to the same percentages share
// one swatch.
std::string FormatCmykSwatchName(int32_t rgb) {
  const CmykPercent cmyk = RgbToCmykPercent(rgb);
  return "C=" + std::to_string(cmyk.c) + " M=" + std::to_string(cmyk.m) + " Y=" + std::to_string(cmyk.y) +
         " K=" + std::to_string(cmyk.k);
}

CPlugInConvert::CPlugInConvert() : CConvertWorkerTo(kType) {}

void CPlugInConvert::SetDocument(CHostDocument* document) {
  document_ = document;
  bound_ = false;
}

// An unknown story leaves the earlier binding as it was. A position inside a table makes that
// table current and starts at its first cell, whatever cell the index lies in.
void CPlugInConvert::BindToTextPosition(UID story, int32_t index) {
  if (document_ == nullptr || document_->Story(story) == nullptr) return;
  target_story_ = story;
  bound_ = true;
  const UID table = document_->TableAt(story, index);
  if (table != kInvalidUID) {
    current_table_ = table;
    current_row_ = current_column_ = 1;
  }
}

bool CPlugInConvert::CreateDocument(float width_mm, float height_mm, host::CDocumentList& documents) {
  // The factor is about 56.69 twips for a millimetre. A width of 210 mm gives 11905 whole twips
  // after the cut, which is 595.25 points.
  const float factor = 14400.0f * 0.003937008f;
  const auto width_twips = static_cast<int32_t>(width_mm * factor);
  const auto height_twips = static_cast<int32_t>(height_mm * factor);
  document_ = documents.New(width_twips * kTwipsToPoints, height_twips * kTwipsToPoints);
  bound_ = false;
  return false;
}

// This belongs after the content, since it works on the finished elements. Where nothing was
// tagged or the document maps no tags to styles, it has nothing to do.
bool CPlugInConvert::FinishDocument() {
  if (!tagged_ || document_ == nullptr || document_->TagStyles().empty()) return true;
  // The document's tag-to-style map styles the paragraphs of tagged elements.
  for (const auto& [uid, element] : document_->Elements()) {
    const auto style = document_->TagStyles().find(element.tag);
    // Elements whose tag has no style, or that have no place in a text, are passed over.
    if (style == document_->TagStyles().end() || element.start() < 0) continue;
    document_->ApplyParagraphAttributes(element.story, element.start(), element.end() - element.start(),
                                        {{host::kParagraphStyleAttribute, style->second}});
  }
  return true;
}

// --- text target ------------------------------------------------------------

UID CPlugInConvert::GetTextModel() const {
  if (document_ == nullptr) return kInvalidUID;
  if (current_table_ != kInvalidUID) return document_->StoryOfTable(current_table_);
  return document_->Story(target_story_) != nullptr ? target_story_ : kInvalidUID;
}

// Rows and columns count from 1 here, while the host's cells count from 0. SetCurrentRow and
// SetCurrentColumn take any number, so this is where the range is tested.
bool CPlugInConvert::InCell() const {
  const host::CTableData* table = document_ == nullptr ? nullptr : document_->Table(current_table_);
  return table != nullptr && current_row_ >= 1 && current_column_ >= 1 && current_row_ <= table->rows &&
         current_column_ <= table->columns;
}

int32_t CPlugInConvert::GetInsertionIndex() const {
  const UID story = GetTextModel();
  const host::CStoryData* data = document_ == nullptr ? nullptr : document_->Story(story);
  if (data == nullptr) return 0;
  // The last character of a story is its closing paragraph end, and text goes in before it.
  const auto end = static_cast<int32_t>(data->text.size()) - 1;
  if (current_table_ != kInvalidUID) {
    // Text bound inside a table, like text in frame mode, goes to the end of the current cell.
    if (!InCell()) return 0;
    const int32_t start = document_->CellStart(current_table_, current_row_ - 1, current_column_ - 1);
    int32_t at = start;
    while (data->text[static_cast<size_t>(at)] != host::kParagraphEnd) ++at;
    return at;
  }
  if (bound_) {
    const host::CSelection& selection = document_->Selection();
    // The caret counts only if it is a text selection in this very story and not behind its end;
    // otherwise the text goes to the end as in frame mode.
    if (selection.kind == host::CSelection::Kind::kText && selection.story == story && selection.start <= end) {
      return selection.start;
    }
  }
  return end;
}

// False means that nothing was inserted, be it for want of a story, for an empty text or because
// the host refused. The caret moves only in bound mode outside tables, since in a cell the place
// is found from the current row and column.
bool CPlugInConvert::Insert(const std::u16string& text) {
  const UID story = GetTextModel();
  if (story == kInvalidUID || text.empty()) return false;
  const int32_t index = GetInsertionIndex();
  if (!document_->InsertText(story, index, text)) return false;
  if (bound_ && current_table_ == kInvalidUID) {
    // The caret moves behind the inserted text.
    const int32_t behind = index + static_cast<int32_t>(text.size());
    document_->Select({host::CSelection::Kind::kText, story, behind, behind, kInvalidUID});
  }
  return true;
}

// The flag is set before the calls, so a resolver that itself inserts text does not start this
// again. Without a resolver the flag stays clear, and one that is set later still gets its turn.
void CPlugInConvert::ResolvePicturesOnce() {
  if (pictures_resolved_ || picture_resolver == nullptr) return;
  pictures_resolved_ = true;
  picture_resolver->ResolvePicture("pic_1");
  picture_resolver->ResolvePicture("pic_2");
}

bool CPlugInConvert::InsertText(const std::string& text, int32_t /*flags*/) {
  ResolvePicturesOnce();
  if (GetTextModel() == kInvalidUID) return true;
  Insert(FromUtf8OrAnsi(text));
  return true;
}

// "<p>" ends the paragraph with the host's paragraph end, "<l>" breaks the
// line with its forced line break.
bool CPlugInConvert::NewParagraph() { return InsertText("\r", 2); }
bool CPlugInConvert::NewLine() { return InsertText("\n", 2); }
bool CPlugInConvert::InsertTab() { return InsertText("\t", 2); }

// --- tagged stones and fields -----------------------------------------------

host::UID CPlugInConvert::TagTextRange(const std::string& tag, int32_t start, int32_t end) {
  const UID story = GetTextModel();
  if (story == kInvalidUID) return kInvalidUID;
  // The end is exclusive, and an empty range is allowed: InsertField tags one for a field without
  // text.
  const UID element = document_->TagRange(story, start, end, tag);
  if (element != kInvalidUID && bound_ && current_table_ == kInvalidUID) {
    // The caret goes behind the new closing marker.
    const int32_t behind = document_->Element(element)->end() + 1;
    document_->Select({host::CSelection::Kind::kText, story, behind, behind, kInvalidUID});
  }
  return element;
}

// Callers have tested GetTextModel before, so the document is there. A story that already has its
// element is left alone, which makes repeated calls harmless.
void CPlugInConvert::EnsureStoryElement() {
  const UID story = GetTextModel();
  const host::CStoryData* data = document_->Story(story);
  if (data == nullptr || data->element != kInvalidUID) return;
  document_->AddElement(document_->RootElement(), host::CElementData::Kind::kStory, "Story", story);
}

void CPlugInConvert::EnsureTableElements() {
  if (current_table_ == kInvalidUID || current_table_ == table_with_elements_) return;
  // Remembering the last table spares the look into the document for each further field in it.
  table_with_elements_ = current_table_;
  if (document_->TableElement(current_table_) != kInvalidUID) return;
  const UID story = GetTextModel();
  const host::CStoryData* data = document_->Story(story);
  // EnsureStoryElement has to run first, because the table hangs below the story's element and
  // falls back to the root without one.
  const UID parent = data != nullptr && data->element != kInvalidUID ? data->element : document_->RootElement();
  // Table and cell elements carry their place in the grid.
  const UID table = document_->AddElement(parent, host::CElementData::Kind::kTable, "Table", story, current_table_);
  if (table == kInvalidUID) return;
  const host::CTableData* grid = document_->Table(current_table_);
  // Cells are numbered row by row from 0: a grid of 2 rows and 3 columns gets the cells 0 to 5,
  // and cell 3 opens the second row.
  for (int32_t cell = 0; cell < grid->rows * grid->columns; ++cell) {
    document_->AddElement(table, host::CElementData::Kind::kCell, "Cell", story, current_table_, cell);
  }
}

// Handles three kinds of tag. A stone or range comes as a start tag and an end tag, and the
// element is laid around the text between them; a field is one tag whose text is fetched, inserted
// and tagged at once. Other tags, and those without a name, are skipped. The answer is true in
// every case, and failures show only in the element status.
bool CPlugInConvert::InsertField(const std::string& tag) {
  ResolvePicturesOnce();
  // An unquoted value keeps the blank or the ">" that ended it.
  std::string type = Attribute(tag, "type=", true);
  while (!type.empty() && (type.back() == ' ' || type.back() == '>')) type.pop_back();
  const std::string unquoted = UnquotedLowerCase(tag);
  const bool named = unquoted.find("name=") != std::string::npos;
  const bool start = unquoted.find("start") != std::string::npos;
  const bool end = unquoted.find("end") != std::string::npos;
  std::string lower_type = type;
  std::transform(lower_type.begin(), lower_type.end(), lower_type.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  const bool stone = type == "stone";
  const bool range = lower_type.find("range") != std::string::npos;
  if (!named) return true;
  // Stones and ranges keep separate stacks, so the end of one kind never takes the start of the
  // other. Within a kind the innermost start is matched first.
  auto& starts = stone ? stone_starts_ : range_starts_;
  if ((stone || range) && start) {
    // A start without a text target still pushes a 0, so that its end tag pops its own entry and
    // not that of an outer pair.
    starts.push_back(GetTextModel() != kInvalidUID ? GetInsertionIndex() : 0);
    return true;
  }
  if ((stone || range) && end) {
    const int32_t from = starts.empty() ? 0 : starts.back();
    // The entry is popped before the name is checked, so an end tag with an unusable name still
    // uses up its start.
    if (!starts.empty()) starts.pop_back();
    const std::string id = ElementIdOf(tag);
    const std::string tag_name = TagNameOf(id);
    if (GetTextModel() == kInvalidUID || !CHostDocument::IsValidTagName(tag_name)) return true;
    const int32_t to = GetInsertionIndex();
    EnsureStoryElement();
    EnsureTableElements();
    const UID element = TagTextRange(tag_name, from, to);
    if (element == kInvalidUID) return true;
    if (stone) {
      document_->SetElementAttribute(element, "ElementID", id);
      document_->SetElementAttribute(element, "Type", "Stone");
      SetElementStatus(id, 1);
    }
    tagged_ = true;
    return true;
  }
  if (type != "field") return true;
  const std::string id = ElementIdOf(tag);
  const UID story = GetTextModel();
  if (story == kInvalidUID) return true;
  // The index is taken before the text goes in, as it is also the start of the range that is
  // tagged afterwards.
  const int32_t index = GetInsertionIndex();
  std::string content, mask, value;
  GetElementFieldInfo(id, content, mask, value);  // a missing item gives the empty text
  const std::u16string text = MultiByteToWide(content, CodePage::kUtf8);
  const std::string tag_name = TagNameOf(id);
  tagged_ = true;
  if (!CHostDocument::IsValidTagName(tag_name)) {
    // No element can carry the field, but its text is not lost.
    Insert(text);
    return true;
  }
  EnsureStoryElement();
  EnsureTableElements();
  // The document is called directly and not through Insert, so the caret stays put until
  // TagTextRange moves it behind the closing marker. A field with empty text skips the insertion
  // but still gets its element.
  const bool inserted = text.empty() || document_->InsertText(story, index, text);
  const UID element = inserted ? TagTextRange(tag_name, index, index + static_cast<int32_t>(text.size())) : kInvalidUID;
  if (element == kInvalidUID) {
    SetElementStatus(id, 4);
  } else if (current_table_ == kInvalidUID) {
    uint32_t checksum = 0;
    SetElementChecksum(id, text, checksum);
  }
  if (element != kInvalidUID) {
    document_->SetElementAttribute(element, "ElementID", id);
    document_->SetElementAttribute(element, "Type", "Field");
    SetElementStatus(id, 1);
  }
  return true;
}

// --- formatting -------------------------------------------------------------

bool CPlugInConvert::ApplyCharacter(const AttributeMap& attributes) {
  const UID story = GetTextModel();
  if (story == kInvalidUID) return false;
  return attributes.empty() || document_->ApplyCharacterAttributes(story, GetInsertionIndex(), 0, attributes);
}

bool CPlugInConvert::ApplyParagraph(const AttributeMap& attributes) {
  const UID story = GetTextModel();
  if (story == kInvalidUID) return false;
  return attributes.empty() || document_->ApplyParagraphAttributes(story, GetInsertionIndex(), 0, attributes);
}

// A value of -1 leaves its attribute out, so the paragraph keeps what it has.
bool CPlugInConvert::SetParagraphSpacing(int32_t before, int32_t after, int32_t line, int32_t /*reserved*/) {
  AttributeMap attributes;
  if (before != -1) attributes["kTextAttrSpaceBeforeBoss"] = before * kTwipsToPoints;
  if (after != -1) attributes["kTextAttrSpaceAfterBoss"] = after * kTwipsToPoints;
  if (line != -1) {
    // The test for -1 comes first; any other value of 0 or less takes this default. It works out
    // as 120.0 after rounding to one decimal and so as an automatic leading of 1.2.
    if (line <= 0) line = 6803;
    const double millimetres = std::floor(line * 254.0 / 14400.0 * 10 + 0.5) / 10;
    attributes["kTextAttrAutoLeadBoss"] = millimetres / 100;
  }
  ApplyParagraph(attributes);
  // The host's answer for spacing is always false; callers go on regardless.
  return false;
}

bool CPlugInConvert::SetParagraphKeep(int32_t keep, int32_t keep_next, int32_t widow) {
  AttributeMap attributes;
  if (widow != -1 && keep != 1) {
    attributes["kTextAttrKeepLinesBoss"] = widow != 0;
    attributes["kTextAttrKeepFirstNLinesBoss"] = int64_t{2};
    attributes["kTextAttrKeepLastNLinesBoss"] = int64_t{2};
  }
  if (keep != -1 && widow != 1) attributes["kTextAttrKeepTogetherBoss"] = keep != 0;
  // The value is handed on as a number, whereas keep and widow become flags.
  if (keep_next != -1) attributes["kTextAttrKeepWithNextBoss"] = int64_t{keep_next};
  ApplyParagraph(attributes);
  // As for spacing, the answer is always false.
  return false;
}

bool CPlugInConvert::SetIndents(int32_t left, int32_t right, int32_t first) {
  // -1 is an absent indent (the markup's left= without right=, a style that
  // sets only some): it leaves the paragraph's value rather than setting
  // -0.05 pt.
  AttributeMap attributes;
  if (left != -1) attributes["kTextAttrIndentBLBoss"] = left * kTwipsToPoints;
  if (right != -1) attributes["kTextAttrIndentBRBoss"] = right * kTwipsToPoints;
  if (first != -1) attributes["kTextAttrIndent1LBoss"] = first * kTwipsToPoints;
  ApplyParagraph(attributes);
  return true;
}

bool CPlugInConvert::SetTabStop(int32_t kind, int32_t position, const std::string& decimal_character,
                                const std::string& leader) {
  const UID story = GetTextModel();
  if (story == kInvalidUID) return true;
  // The attribute holds all tab stops of the paragraph in one string, so the present ones are read
  // first and the new one is appended; setting it alone would drop the others.
  const AttributeMap current = document_->Story(story)->paragraphs.At(GetInsertionIndex());
  std::string tabs;
  const auto found = current.find("kTextAttrTabsBoss");
  if (found != current.end()) tabs = std::get<std::string>(found->second);
  // Kind 6 removes all stops. A kind outside 1 to 6 writes the string back unchanged.
  if (kind == 6) {
    tabs.clear();
  } else if (kind >= 1 && kind <= 5) {
    static constexpr const char* kAlignments[] = {"", "left", "right", "center", "char", "left"};
    // Position 1440 with kind 2 gives "72.000000 right"; a leader of "." adds " leader=." to it.
    // Entries are joined by semicolons.
    std::string stop = std::to_string(position * kTwipsToPoints) + " " + kAlignments[kind];
    if (kind == 4)
      stop += " " + (decimal_character.empty() ? CConvertWorker::decimal_character : decimal_character.substr(0, 1));
    if (!leader.empty()) stop += " leader=" + leader;
    tabs += (tabs.empty() ? "" : ";") + stop;
  }
  if (!ApplyParagraph({{"kTextAttrTabsBoss", tabs}})) host::ShowStopMessageBox(kTabStopsFailed);
  return true;
}

bool CPlugInConvert::SetFont(const std::string& name, int32_t size, const std::string& /*code_page*/) {
  // The style is reset first, so bold and italic from earlier text do not carry over into the new
  // font.
  SetFontStyle(-1);
  SetFontName(name);
  SetFontSize(size);
  return true;
}

// A font that the document does not list adds nothing to the map. SetFontName then applies an
// empty map, which succeeds, so the text keeps its font and no message appears.
bool CPlugInConvert::AddFontAttribute(const std::string& name, AttributeMap& attributes, bool /*application*/) {
  if (document_ == nullptr) return false;
  const auto& fonts = document_->Fonts();
  if (std::find(fonts.begin(), fonts.end(), name) == fonts.end()) return false;
  attributes["kTextAttrFontUIDBoss"] = name;
  return true;
}

bool CPlugInConvert::SetFontName(const std::string& name) {
  if (GetTextModel() == kInvalidUID) return true;
  AttributeMap attributes;
  AddFontAttribute(name, attributes, false);
  if (!ApplyCharacter(attributes)) host::ShowStopMessageBox(kFontFailed);
  return true;
}

bool CPlugInConvert::SetFontSize(int32_t size) {
  if (GetTextModel() == kInvalidUID) return true;
  // The size is already in points and is not scaled.
  ApplyCharacter({{"kTextAttrPointSizeBoss", static_cast<double>(size)}});
  return true;
}

bool CPlugInConvert::SetFontStyle(int32_t style) {
  if (GetTextModel() == kInvalidUID) return false;
  constexpr int32_t kBold = 1, kItalic = 2;
  AttributeMap attributes;
  switch (style) {
    case 1:
      // Bold is bit 1 and italic bit 2 of a remembered state, because the host takes both as one
      // style name. Codes 1 and then 3 give the value 3 and so "Bold Italic"; code 2 after that
      // leaves "Italic".
      pending_font_style_ |= kBold;
      break;
    case 2:
      pending_font_style_ &= ~kBold;
      break;
    case 3:
      pending_font_style_ |= kItalic;
      break;
    case 4:
      pending_font_style_ &= ~kItalic;
      break;
    case 5:
      // Underline is an attribute of its own, so it leaves the remembered bold and italic alone.
      attributes["kTextAttrUnderlineBoss"] = true;
      break;
    case 6:
      attributes["kTextAttrUnderlineBoss"] = false;
      break;
    case 7:
    case 8:
    case 9:
    case 10:
      return true;  // leave the font style alone
    default:
      // Codes outside 1 to 10, such as the -1 from SetFont, go back to "Regular".
      pending_font_style_ = 0;
  }
  if (style < 5 || style > 10) {
    // Bold and italic are kept side by side.
    static constexpr const char* kStyles[] = {"Regular", "Bold", "Italic", "Bold Italic"};
    attributes[kFontStyle] = std::string(kStyles[pending_font_style_]);
  }
  return ApplyCharacter(attributes);
}

// The value -1 means no colour and gives an empty name, which callers take as a sign to leave the
// attribute out.
std::string CPlugInConvert::FindOrCreateSwatch(int32_t rgb) {
  if (document_ == nullptr || rgb == -1) return {};
  const std::string name = FormatCmykSwatchName(rgb);
  if (document_->FindSwatch(name) != nullptr) return name;
  const CmykPercent cmyk = RgbToCmykPercent(rgb);
  // Percentages become shares from 0 to 1. The swatch is looked up again afterwards, so the name
  // is returned only if the document really has it.
  document_->AddSwatch({name, cmyk.c / 100.0, cmyk.m / 100.0, cmyk.y / 100.0, cmyk.k / 100.0});
  return document_->FindSwatch(name) != nullptr ? name : std::string();
}

bool CPlugInConvert::AddColorAttribute(CColorValue color, AttributeMap& attributes) {
  const std::string swatch = FindOrCreateSwatch(color.ToRGB());
  if (swatch.empty()) return false;
  attributes["kTextAttrColorBoss"] = swatch;
  return true;
}

bool CPlugInConvert::SetTextColor(CColorValue color) {
  if (GetTextModel() == kInvalidUID) return true;
  AttributeMap attributes;
  AddColorAttribute(color, attributes);
  ApplyCharacter(attributes);
  return true;
}

bool CPlugInConvert::SetAlignment(int32_t alignment) {
  // The array is indexed by the alignment number: 1 gives 1, 2 gives 0 and 7 gives 5. Numbers
  // outside 1 to 7 give 0.
  static constexpr int64_t kHost[] = {0, 1, 0, 2, 3, 4, 6, 5};
  const int64_t value = alignment >= 1 && alignment <= 7 ? kHost[alignment] : 0;
  const UID story = GetTextModel();
  if (story == kInvalidUID) return true;
  const int32_t index = GetInsertionIndex();
  if (index >= 0 && index < static_cast<int32_t>(document_->Story(story)->text.size())) {
    ApplyParagraph({{"kTextAttrAlignmentBoss", value}});
  }
  return true;
}

// The kind selects the action: 2 applies the paragraph style selected in the style manager, 3
// starts a character style and 5 ends it. Kinds 4 and 5 with a definition of type 0 bring back the
// font, colour and font style of the manager's current style.
void CPlugInConvert::ApplyStyle(int32_t kind, CStyleDefinition* style) {
  CBridgeToStyleManager* manager = style_bridge();
  if (document_ == nullptr || GetTextModel() == kInvalidUID) return;
  if (kind == 2 && manager != nullptr) {
    const std::string name = manager->GetSelectedStyleName();
    if (name == "Normal") {
      // "Normal" is the workspace's default text style, not the text's.
      host::CHostRoot* root = host::GetHostRoot();
      // The first paragraph style of the document lends its name to the default; without any
      // paragraph style the default stays as it is.
      if (root != nullptr && root->GetWorkspace() != nullptr && !document_->ParagraphStyles().empty()) {
        root->GetWorkspace()->default_text_style = {document_->ParagraphStyles().front().name,
                                                    {{"kTextAttrPointSizeBoss", kNormalPointSize}}};
      }
      return;
    }
    // A missing style is made on first use, but only from a definition that bears the selected
    // name. If it is still missing afterwards, nothing is applied and no message appears.
    if (document_->FindParagraphStyle(name) == nullptr && style != nullptr && style->style_number == -1 &&
        style->name == name) {
      DefineStyle(style);
    }
    if (document_->FindParagraphStyle(name) != nullptr && !ApplyParagraph({{host::kParagraphStyleAttribute, name}})) {
      host::CAlert::InformationAlert(kParagraphStyleFailed);
    }
    return;
  }
  if (kind == 3 && style != nullptr && style->type == 2) {
    // A character style has to exist in the document already, as DefineStyle creates none. An
    // unknown one is passed over without a message.
    if (document_->FindCharacterStyle(style->name) != nullptr &&
        !ApplyCharacter({{host::kCharacterStyleAttribute, style->name}})) {
      host::CAlert::InformationAlert(kCharacterStyleFailed);
    }
    return;
  }
  if (kind == 5 && style != nullptr && style->type == 2) {
    // The character style ends: the text after it takes the root character style.
    if (!document_->CharacterStyles().empty() && document_->FindCharacterStyle(style->name) != nullptr) {
      ApplyCharacter({{host::kCharacterStyleAttribute, document_->CharacterStyles().front().name}});
    }
    return;
  }
  if ((kind == 4 || kind == 5) && manager != nullptr && style != nullptr && style->type == 0) {
    const CStyleDefinition* current = manager->GetCurrentStyle();
    if (current == nullptr) return;
    // SetFont comes first because it clears the bold and italic state, which the calls below set
    // again one by one.
    SetFont(current->font_name, current->font_size, {});
    SetTextColor(current->text_color);
    SetFontStyle(current->bold ? 1 : 2);
    SetFontStyle(current->underline ? 5 : 6);
    SetFontStyle(current->italic ? 3 : 4);
  }
}

bool CPlugInConvert::DefineStyle(CStyleDefinition* style) {
  // Only definitions with number -1 and a name are accepted.
  if (document_ == nullptr || style == nullptr || style->style_number != -1 || style->name.empty()) return false;
  // Nothing is created for character styles, for names that exist already and for the normal
  // style, yet the answer is true. An existing style is never overwritten by a later definition of
  // its name.
  if (style->type == 2 || document_->FindParagraphStyle(style->name) != nullptr || style->IsNormal()) return true;
  // The paragraph at the insertion index takes the definition's indents
  // too, as the indent operation sets them.
  SetIndents(style->left_indent, style->right_indent, style->first_indent);
  host::CStyleData created;
  created.name = style->name;
  AttributeMap& attributes = created.attributes;
  if (style->left_indent != -1) attributes["kTextAttrIndentBLBoss"] = style->left_indent * kTwipsToPoints;
  if (style->right_indent != -1) attributes["kTextAttrIndentBRBoss"] = style->right_indent * kTwipsToPoints;
  if (style->first_indent != -1) attributes["kTextAttrIndent1LBoss"] = style->first_indent * kTwipsToPoints;
  // A font or colour that the document cannot supply adds no attribute, and the style is created
  // without it.
  AddFontAttribute(style->font_name, attributes, false);
  if (style->font_size > 0) attributes["kTextAttrPointSizeBoss"] = static_cast<double>(style->font_size);
  AddColorAttribute(style->text_color, attributes);
  if (style->keep_together > 0) attributes["kTextAttrKeepTogetherBoss"] = true;
  if (style->widow_control > 0) {
    attributes["kTextAttrKeepLinesBoss"] = true;
    attributes["kTextAttrKeepFirstNLinesBoss"] = int64_t{2};
    attributes["kTextAttrKeepLastNLinesBoss"] = int64_t{2};
  }
  if (style->keep_next > 0) attributes["kTextAttrKeepWithNextBoss"] = int64_t{style->keep_next};
  attributes["kTextAttrSpaceAfterBoss"] = style->space_after * kTwipsToPoints;
  attributes["kTextAttrSpaceBeforeBoss"] = style->space_before * kTwipsToPoints;
  // The leading is worked out as in SetParagraphSpacing, but -1 takes the default here too, since
  // a created style always gets a value.
  const int32_t line = style->line_spacing <= 0 ? 6803 : style->line_spacing;
  attributes["kTextAttrAutoLeadBoss"] = std::floor(line * 254.0 / 14400.0 * 10 + 0.5) / 10 / 100;
  document_->AddStyle(true, created);
  return true;
}

// --- frames -----------------------------------------------------------------

int32_t CPlugInConvert::CreateTextFrame(const std::string& frame, const std::string& chained_to, int32_t left,
                                        int32_t top, int32_t width, int32_t height, int32_t vertical_alignment,
                                        int32_t /*alignment*/, int32_t vertical_reference, int32_t border_width,
                                        CColorValue border_color, CColorValue background_color, int32_t wrap,
                                        int32_t /*rotation*/) {
  // In bound mode the text goes into an existing story, so no frame is made, and the caller gets
  // the same answer as after success.
  if (document_ == nullptr || bound_) return 1;
  host::CRect bounds{left * kTwipsToPoints, top * kTwipsToPoints, left * kTwipsToPoints + width * kTwipsToPoints,
                     top * kTwipsToPoints + height * kTwipsToPoints};
  // Stored layouts are positioned with the margin added unless the reference is the margin.
  if (vertical_reference != 1) {
    bounds.left += document_->margins.left;
    bounds.right += document_->margins.left;
    bounds.top += document_->margins.top;
    bounds.bottom += document_->margins.top;
  }
  // No return lies between this call and EndSequence, so the sequence is always closed.
  document_->BeginSequence("Create text frame");
  const UID story = document_->CreateStory();
  const UID made = document_->CreateFrame(bounds, story);
  // The new frame and its story become the target at once, so that later text, columns and a first
  // picture go there even if the join below fails.
  target_frame_ = made;
  target_story_ = story;
  // The name is entered before the join is looked up. A frame chained to its own name therefore
  // finds itself, and the test against the new frame refuses that link.
  frame_names_[frame] = made;
  bool format = true;
  if (!chained_to.empty()) {
    const auto joined = frame_names_.find(chained_to);
    // The join continues the last frame of the joined chain.
    UID last = joined == frame_names_.end() ? kInvalidUID : joined->second;
    while (last != kInvalidUID && document_->Frame(last) != nullptr && document_->Frame(last)->next != kInvalidUID) {
      last = document_->Frame(last)->next;
    }
    format = last != kInvalidUID && last != made && document_->LinkFrames(last, made);
    // After the join the new frame shows the story of the chain, so text must go there and not
    // into the story made above.
    if (format) target_story_ = document_->Frame(made)->story;
  }
  if (format) {
    host::CFrameData values = *document_->Frame(made);
    static constexpr int32_t kJustification[] = {0, 1, 2, 0, 3};
    // The alignments 1 to 4 map to 1, 2, 0 and 3, and other values to 0.
    values.justification = vertical_alignment >= 1 && vertical_alignment <= 4 ? kJustification[vertical_alignment] : 0;
    static constexpr int32_t kWrap[] = {0, 0, 3, 5, 1, 2};
    // The wrap values 1 to 5 map to 0, 3, 5, 1 and 2, and other values to 0.
    values.wrap = wrap >= 1 && wrap <= 5 ? kWrap[wrap] : 0;
    const int32_t border_rgb = border_color.ToRGB();
    const int32_t fill_rgb = background_color.ToRGB();
    // Without a border or fill colour the border width is ignored as well.
    if (border_rgb != -1 || fill_rgb != -1) {
      if (border_width > 0) values.stroke_weight = border_width * kTwipsToPoints;
      if (border_rgb != -1) values.stroke_color = FindOrCreateSwatch(border_rgb);
      if (fill_rgb != -1) values.fill = FindOrCreateSwatch(fill_rgb);
    }
    document_->SetFrame(made, values);
  }
  document_->EndSequence();
  return 1;
}

// The frame name is not used: the columns go to the frame made last. The present values are
// copied, changed and written back, so the other settings of the frame survive.
bool CPlugInConvert::SetFrameColumns(const std::string& /*frame*/, int32_t columns, double /*width*/, double gutter) {
  if (document_ == nullptr || document_->Frame(target_frame_) == nullptr) return true;
  host::CFrameData values = *document_->Frame(target_frame_);
  if (columns > 0) values.columns = columns;
  // The gutter arrives in twips; -1 leaves it.
  if (gutter != -1) values.gutter = std::trunc(gutter) * kTwipsToPoints;
  document_->SetFrame(target_frame_, values);
  return true;
}

// --- tables -----------------------------------------------------------------

int32_t CPlugInConvert::CreateTable(int32_t rows, int32_t columns) {
  const UID story = GetTextModel();
  if (story == kInvalidUID) return 0;
  // In bound mode the table goes to the insertion index, like its text.
  const int32_t index = GetInsertionIndex();
  const UID table = document_->InsertTable(story, index, rows, columns);
  if (table == kInvalidUID) return 0;
  host::CTableData looks = *document_->Table(table);
  // Each row and column starts with the same default size; SetCellWidth can change the columns
  // later.
  looks.row_heights.assign(static_cast<size_t>(rows), kRowHeight);
  looks.column_widths.assign(static_cast<size_t>(columns), kColumnWidth);
  document_->SetTable(table, looks);
  current_table_ = table;
  current_row_ = current_column_ = 1;
  return 1;
}

// The caret is placed while the table is still current, since its story and end are found through
// it. Afterwards text goes to the target story again.
bool CPlugInConvert::EndTable(int32_t /*table*/) {
  if (current_table_ != kInvalidUID && bound_ && document_ != nullptr) {
    // The caret goes behind the table.
    const UID story = document_->StoryOfTable(current_table_);
    const int32_t behind = document_->TableEnd(current_table_) + 1;
    document_->Select({host::CSelection::Kind::kText, story, behind, behind, kInvalidUID});
  }
  current_table_ = kInvalidUID;
  return true;
}

bool CPlugInConvert::SetCurrentRow(int32_t row) {
  // A value of -1 keeps the present row, so SetCurrentCell can change the column alone.
  if (row != -1) current_row_ = row;
  return true;
}

bool CPlugInConvert::SetCurrentColumn(int32_t column) {
  if (column != -1) current_column_ = column;
  return true;
}

bool CPlugInConvert::SetCurrentCell(int32_t /*table*/, int32_t row, int32_t column, int32_t /*flag*/) {
  SetCurrentRow(row);
  SetCurrentColumn(column);
  return true;
}

// Without a current table both outputs keep what the caller put in, although the answer is true.
bool CPlugInConvert::GetTableSize(int32_t /*table*/, int32_t& rows, int32_t& columns) {
  const host::CTableData* table = document_ == nullptr ? nullptr : document_->Table(current_table_);
  if (table == nullptr) return true;
  rows = table->rows;
  columns = table->columns;
  return true;
}

// Each call adds a single row, whatever the count says. The number of rows is copied before the
// insertion because it serves afterwards as the index of the new row, counted from 0.
bool CPlugInConvert::AddRow(int32_t /*table*/, int32_t /*mode*/, int32_t /*count*/) {
  const host::CTableData* table = document_ == nullptr ? nullptr : document_->Table(current_table_);
  if (table == nullptr) return true;
  // The new row goes after the last one, so rows stay in the order they came.
  const int32_t rows = table->rows;
  document_->InsertRow(current_table_, rows);
  document_->SetRowHeight(current_table_, rows, kRowHeight);
  return true;
}

bool CPlugInConvert::SetCellColor(int32_t /*table*/, int32_t row, int32_t column, CColorValue color) {
  host::CTableData* table = document_ == nullptr ? nullptr : document_->Table(current_table_);
  if (table == nullptr) return true;
  if (row < 1 || column < 1 || row > table->rows || column > table->columns) return true;
  const std::string swatch = FindOrCreateSwatch(color.ToRGB());
  if (swatch.empty()) return true;
  // Cells lie row by row from index 0: row 2, column 3 of a table with 4 columns is index 6. The
  // border functions below count the same way.
  const int32_t cell = (row - 1) * table->columns + column - 1;
  // The cell is copied, changed and written back, so that its borders stay as they were.
  host::CTableData::Cell looks = table->cells[static_cast<size_t>(cell)];
  looks.fill = swatch;
  document_->SetTableCell(current_table_, cell, looks);
  return true;
}

bool CPlugInConvert::SetCellBorderWidth(int32_t /*table*/, int32_t row, int32_t column, int32_t left, int32_t top,
                                        int32_t right, int32_t bottom) {
  const host::CTableData* table = document_ == nullptr ? nullptr : document_->Table(current_table_);
  if (table == nullptr || row < 1 || column < 1 || row > table->rows || column > table->columns) return true;
  const int32_t at = (row - 1) * table->columns + column - 1;
  host::CTableData::Cell cell = table->cells[static_cast<size_t>(at)];
  // Widths arrive in twips, in the side order left, top, right, bottom.
  const int32_t widths[4] = {left, top, right, bottom};
  for (int side = 0; side < 4; ++side) {
    cell.stroke_weight[side] = widths[side] * kTwipsToPoints;
    // The tint is set together with the width on all four sides; the colour comes separately from
    // SetCellBorderColor.
    cell.stroke_tint[side] = kCellStrokeTint;
  }
  document_->SetTableCell(current_table_, at, cell);
  return true;
}

bool CPlugInConvert::SetCellBorderColor(int32_t /*table*/, int32_t row, int32_t column, CColorValue left,
                                        CColorValue top, CColorValue right, CColorValue bottom) {
  const host::CTableData* table = document_ == nullptr ? nullptr : document_->Table(current_table_);
  if (table == nullptr || row < 1 || column < 1 || row > table->rows || column > table->columns) return true;
  const int32_t at = (row - 1) * table->columns + column - 1;
  host::CTableData::Cell cell = table->cells[static_cast<size_t>(at)];
  const CColorValue colors[4] = {left, top, right, bottom};
  for (int side = 0; side < 4; ++side) {
    const std::string swatch = FindOrCreateSwatch(colors[side].ToRGB());
    // A side without a colour keeps the one it has.
    if (!swatch.empty()) cell.stroke_color[side] = swatch;
  }
  document_->SetTableCell(current_table_, at, cell);
  return true;
}

bool CPlugInConvert::SetCellWidth(int32_t /*table*/, int32_t /*row*/, int32_t column, int32_t width,
                                  int32_t /*reserved*/) {
  const host::CTableData* table = document_ == nullptr ? nullptr : document_->Table(current_table_);
  if (table == nullptr || column < 1 || column > table->columns) return true;
  // The host keeps one width for a whole column, so the call for one cell resizes every cell below
  // and above it; the row plays no part.
  document_->SetColumnWidth(current_table_, column - 1, width * kTwipsToPoints);
  return true;
}

bool CPlugInConvert::SetHeaderRow(int32_t /*table*/, int32_t row, int32_t /*column*/, int32_t flag) {
  if (document_ == nullptr || current_table_ == kInvalidUID) return true;
  const host::CTableData* table = document_->Table(current_table_);
  if (table == nullptr) return false;
  // The row counts from 1; only rows from the top can become header rows.
  if (flag == 0 || row < 1 || row > table->rows || row - 1 > table->header_rows) return true;
  document_->SetHeaderRows(current_table_, std::max(table->header_rows, row));
  return true;
}

// --- pictures ---------------------------------------------------------------

void CPlugInConvert::PlaceFile(const std::string& path, UID frame) {
  double width = 0, height = 0;
  if (!ReadPictureSize(path, width, height)) return;  // the frame stays empty
  host::CFrameData values = *document_->Frame(frame);
  values.picture = path;
  values.picture_width = width;
  values.picture_height = height;
  // Fitted proportionally into the frame, centred.
  const double frame_width = values.bounds.right - values.bounds.left;
  const double frame_height = values.bounds.bottom - values.bounds.top;
  // The smaller ratio makes the whole picture fit. A picture of 200 by 100 in a frame of 100 by
  // 100 gets the scale 0.5 and the offsets 0 and 25.
  values.picture_scale = std::min(frame_width / width, frame_height / height);
  values.picture_x = (frame_width - width * values.picture_scale) / 2;
  values.picture_y = (frame_height - height * values.picture_scale) / 2;
  document_->SetFrame(frame, values);
}

// A picture that comes first in a new frame fills that frame itself; any other becomes an inline
// frame at the insertion index. The size and zoom arguments are not used.
bool CPlugInConvert::InsertImage(const std::string& path, float /*width*/, float /*height*/, int32_t /*zoom*/,
                                 int32_t /*flags*/) {
  const UID story = GetTextModel();
  if (document_ == nullptr || story == kInvalidUID) return true;
  // A length of 1 is the closing paragraph end alone, so such a story counts as empty.
  const bool empty_story = document_->Story(story)->text.size() <= 1;
  if (current_table_ == kInvalidUID && empty_story && !bound_ && document_->Frame(target_frame_) != nullptr) {
    PlaceFile(path, target_frame_);
    return true;
  }
  document_->BeginSequence("Place picture");
  const int32_t index = GetInsertionIndex();
  const UID frame = document_->InsertInlineFrame(story, index, kInlineFrameSize, kInlineFrameSize);
  if (frame != kInvalidUID) {
    PlaceFile(path, frame);
    const host::CFrameData* placed = document_->Frame(frame);
    if (current_table_ != kInvalidUID && !placed->picture.empty()) {
      // In a cell the frame takes the size of its picture.
      host::CFrameData values = *placed;
      // With the frame of 100 by 100, a picture of 200 by 100 leaves a frame of 100 by 50. The
      // offsets drop to 0 because no space is left around the picture.
      values.bounds.right = values.bounds.left + values.picture_width * values.picture_scale;
      values.bounds.bottom = values.bounds.top + values.picture_height * values.picture_scale;
      values.picture_x = values.picture_y = 0;
      document_->SetFrame(frame, values);
    }
    if (bound_ && current_table_ == kInvalidUID) {
      // The inline frame takes up one character of the text, so the caret goes one place on.
      document_->Select({host::CSelection::Kind::kText, story, index + 1, index + 1, kInvalidUID});
    }
  }
  document_->EndSequence();
  return true;
}

}  // namespace vexo

namespace vexo {

namespace {
constexpr int32_t kAlreadySet = 2;
// The answer tells a change from a repeat: 0 when the preference was switched, 2 when it already
// had the wanted value and was not written.
int32_t SetPreference(bool& preference, bool show) {
  if (preference == show) return kAlreadySet;
  preference = show;
  return 0;
}
}  // namespace

int32_t SetShowTagMarkers(host::CHostRoot& root, bool show) { return SetPreference(root.show_tag_markers, show); }
int32_t SetShowTaggedFrames(host::CHostRoot& root, bool show) { return SetPreference(root.show_tagged_frames, show); }

}  // namespace vexo
