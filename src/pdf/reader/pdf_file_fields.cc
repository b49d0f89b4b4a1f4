// Form fields of an opened file: reading the form, changing values and
// positions, and writing changed fields back with new appearances.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "pdf/document/pdf_text.h"
#include "pdf/fonts/pdf_font.h"
#include "pdf/reader/pdf_file.h"
#include "pdf/reader/pdf_scan.h"

namespace vexo::pdf {

namespace {

// Bits of a field's /Ff entry, which the PDF standard counts from 1: bit 13 for several lines, bit
// 16 for a radio button, bit 17 for a push button.
constexpr int kMultiLine = 0x1000;
constexpr int kRadio = 0x8000;
constexpr int kPushButton = 0x10000;

// Turns UTF-8 into UTF-16 units. The bytes C3 A9 give U+00E9, and so does a lone E9 in front of a
// plain letter, because the letter is no continuation byte and the lead is then taken by itself.
std::u16string Utf8ToUtf16(std::string_view text) {
  std::u16string out;
  for (size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    uint32_t code = lead;
    size_t length = 1;
    if (lead >= 0xF0 && i + 3 < text.size() + 0) {
      code = lead & 0x07U;
      length = 4;
    } else if (lead >= 0xE0) {
      code = lead & 0x0FU;
      length = 3;
    } else if (lead >= 0xC0) {
      code = lead & 0x1FU;
      length = 2;
    }
    if (length > 1) {
      bool valid = i + length <= text.size();
      for (size_t k = 1; valid && k < length; ++k) {
        const auto next = static_cast<unsigned char>(text[i + k]);
        valid = (next & 0xC0U) == 0x80U;
        code = (code << 6U) | (next & 0x3FU);
      }
      // Bytes that are no UTF-8 are taken one by one as Latin-1.
      if (!valid) {
        code = lead;
        length = 1;
      }
    }
    // Codes above the 16-bit range become two units. U+1F600 less 0x10000 is 0xF600; its upper ten
    // bits 0x3D give D83D, its lower ten bits 0x200 give DE00. Length checks on the result
    // therefore count such a character twice.
    if (code >= 0x10000) {
      code -= 0x10000;
      out += static_cast<char16_t>(0xD800 + (code >> 10U));
      out += static_cast<char16_t>(0xDC00 + (code & 0x3FFU));
    } else {
      out += static_cast<char16_t>(code);
    }
    i += length;
  }
  return out;
}

// Appends one code point in one to four bytes: 0xE9 lies below 0x800 and becomes C3 A9.
void AppendUtf8(std::string& out, uint32_t code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6U));
    out += static_cast<char>(0x80 | (code & 0x3FU));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | (code >> 12U));
    out += static_cast<char>(0x80 | ((code >> 6U) & 0x3FU));
    out += static_cast<char>(0x80 | (code & 0x3FU));
  } else {
    out += static_cast<char>(0xF0 | (code >> 18U));
    out += static_cast<char>(0x80 | ((code >> 12U) & 0x3FU));
    out += static_cast<char>(0x80 | ((code >> 6U) & 0x3FU));
    out += static_cast<char>(0x80 | (code & 0x3FU));
  }
}

// A text string of the file as UTF-8: UTF-16BE with its mark, or bytes of
// the document encoding (taken as Latin-1).
std::string DecodeTextString(std::string_view bytes) {
  std::string out;
  if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFE &&
      static_cast<unsigned char>(bytes[1]) == 0xFF) {
    // Starts behind the two bytes of the mark and takes whole pairs, so an odd last byte is
    // dropped.
    for (size_t i = 2; i + 1 < bytes.size(); i += 2) {
      uint32_t code = (static_cast<unsigned char>(bytes[i]) << 8U) | static_cast<unsigned char>(bytes[i + 1]);
      if (code >= 0xD800 && code < 0xDC00 && i + 3 < bytes.size()) {
        const uint32_t low =
            (static_cast<unsigned char>(bytes[i + 2]) << 8U) | static_cast<unsigned char>(bytes[i + 3]);
        if (low >= 0xDC00 && low < 0xE000) {
          // Joins a surrogate pair into one code point: D83D and DE00 give 0x10000 + 0xF400 +
          // 0x200 = 0x1F600. The extra step of 2 that follows keeps the low half from being read
          // again as a character.
          code = 0x10000 + ((code - 0xD800) << 10U) + (low - 0xDC00);
          i += 2;
        }
      }
      AppendUtf8(out, code);
    }
    return out;
  }
  for (const char c : bytes) AppendUtf8(out, static_cast<unsigned char>(c));
  return out;
}

// A hexadecimal string of UTF-16BE with its byte-order mark.
std::string Utf16HexString(std::string_view utf8) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out = "<FEFF";
  for (const char16_t unit : Utf8ToUtf16(utf8)) {
    for (int shift = 12; shift >= 0; shift -= 4) out += kDigits[(unit >> shift) & 0xF];
  }
  return out + ">";
}

// A literal string of the field's own name part.
std::string LiteralString(std::string_view bytes) {
  std::string out = "(";
  for (const char c : bytes) {
    // Parentheses and backslashes have a meaning inside a literal string, so each gets a
    // backslash. Line ends are spelled out, because a PDF reader takes a raw carriage return in a
    // string for a line feed.
    if (c == '(' || c == ')' || c == '\\') out += '\\';
    if (c == '\r') {
      out += "\\r";
    } else if (c == '\n') {
      out += "\\n";
    } else {
      out += c;
    }
  }
  return out + ")";
}

std::string Format(const char* format, double value) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, format, value);
  return buffer;
}

std::string Number(double value) { return Format("%.4f", value); }

// Halves are rounded away from zero, so 100.5 becomes 101 and -2.5 becomes -3.
float RoundPoint(double value) { return static_cast<float>(std::round(value)); }

// The names of a dictionary's own keys.
std::vector<std::string> DictionaryKeys(std::string_view dictionary) {
  std::vector<std::string> keys;
  // The text may begin with the key that holds the dictionary.
  size_t position = 0;
  PdfToken open = ScanPdfToken(dictionary, position);
  if (open.kind == PdfTokenKind::kName) open = ScanPdfToken(dictionary, open.end);
  if (open.kind == PdfTokenKind::kDictOpen) position = open.end;
  for (;;) {
    const PdfToken key = ScanPdfToken(dictionary, position);
    if (key.kind != PdfTokenKind::kName) break;
    keys.emplace_back(key.In(dictionary));
    const PdfToken value = ScanPdfValue(dictionary, key.end);
    if (value.kind == PdfTokenKind::kEnd || value.kind == PdfTokenKind::kBad) break;
    position = value.end;
    // A reference counts as one value.
    const PdfToken generation = ScanPdfToken(dictionary, position);
    if (value.kind == PdfTokenKind::kNumber && generation.kind == PdfTokenKind::kNumber) {
      const PdfToken r = ScanPdfToken(dictionary, generation.end);
      if (r.kind == PdfTokenKind::kKeyword && r.In(dictionary) == "R") position = r.end;
    }
  }
  return keys;
}

}  // namespace

// Turns a line feed, and also a backslash followed by n or r, into one carriage return, the sign
// at which BreakFieldLines splits. Reading, setting and checking a value go through here, so they
// work with the same form of line break.
void CPdfFile::NormalizeLineBreaks(std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 1 < text.size() && (text[i + 1] == 'n' || text[i + 1] == 'r')) {
      out += '\r';
      ++i;
    } else if (text[i] == '\n') {
      out += '\r';
    } else {
      out += text[i];
    }
  }
  text = std::move(out);
}

// A file without a form gives 1 and an empty `out`; 0 means that there is no catalog or that the
// form it names could not be read. Callers must test for both. The form may be an object of its
// own or stand inside the catalog.
int CPdfFile::GetAcroForm(std::string& out) const {
  out.clear();
  if (!catalog_) return 0;
  const std::string& catalog = catalog_->text();
  if (const int32_t reference = GetReference(catalog, "/AcroForm"); reference > 0) {
    const auto form = GetObjectText(reference);
    if (!form) return 0;
    out = *form;
    return 1;
  }
  if (!FindDictKey(catalog, "/AcroForm")) return 1;
  const auto form = CopyKeyDictionary(catalog, "/AcroForm");
  if (!form) return 0;
  out = *form;
  return 1;
}

// With no form the result is true and `out` is empty. With a form, the result tells whether a /DR
// dictionary was found in it.
bool CPdfFile::GetAcroFormResources(std::string& out) const {
  std::string form;
  if (!GetAcroForm(form)) return false;
  out.clear();
  return form.empty() || GetDictionaryEntry(form, "/DR", "<<", ">>", true, out);
}

// A form without /DA still gives true, with an empty string, so the result says whether the form
// could be read and not whether it has a default appearance.
bool CPdfFile::GetAcroFormAppearance(std::string& out) const {
  std::string form;
  if (!GetAcroForm(form)) return false;
  out = form.empty() ? std::string() : GetStringBytes(form, "/DA").value_or("");
  return true;
}

// Needs `fields_` to be complete, since pages are matched to fields by object number. Fields that
// no page lists keep the page number they had.
int CPdfFile::AssignFieldPages() {
  // Widgets are found by object number once, not by a walk of every field
  // for each annotation of each page.
  std::multimap<int32_t, CPdfFileField*> by_object;
  for (const auto& [name, field] : fields_) by_object.emplace(field->object_number, field.get());
  for (const auto& [index, page] : pages_) {
    auto text = GetObjectText(page.object_number);
    if (!text) return 0;
    std::string annotations;
    if (!GetDictionaryEntry(*text, "/Annots", "[", "]", true, annotations)) continue;
    size_t at = 0;
    for (;;) {
      const std::string token = NextToken(annotations, at);
      if (token.empty()) break;
      // The generation in "12 0 R" is a number too and is looked up as well; the usual 0 finds
      // nothing, because the object numbers read for fields begin at 1.
      if (!IsNumberToken(token)) continue;
      const auto [first, last] = by_object.equal_range(static_cast<int32_t>(std::atoll(token.c_str())));
      // Page numbers are stored one above the page's index, and the other methods take a number
      // above 0 to mean that the field has a page.
      for (auto widget = first; widget != last; ++widget) widget->second->page_number = index + 1;
    }
  }
  return 1;
}

int CPdfFile::BuildTabOrder() {
  tab_order_.clear();
  // Reading order: lower page first, then the higher top edge, then the smaller left edge. A
  // rectangle is kept as left, top, bottom, right, so index 1 is the top and index 0 the left.
  const auto earlier = [](const CPdfFileField& a, const CPdfFileField& b) {
    if (a.page_number != b.page_number) return a.page_number < b.page_number;
    if (a.rect[1] != b.rect[1]) return a.rect[1] > b.rect[1];
    return a.rect[0] < b.rect[0];
  };
  for (const auto& [name, field] : fields_) {
    // Widgets without a name of their own carry this mark in their generated name. They get no
    // place in the order because their field stands for them.
    if (name.find("vexo____") != std::string::npos) continue;
    // A field with kids stands where its first widget in reading order does:
    // its own widgets, or those of the fields below it.
    const CPdfFileField* own = field.get();  // a lambda may not capture a structured binding in clang 14
    const CPdfFileField* place = own->page_number > 0 ? own : nullptr;
    const auto consider = [&](const CPdfFileField& widget) {
      // A kid with a page replaces the field's own place whatever their order; after that a kid
      // wins by coming earlier.
      if (widget.page_number > 0 && (place == nullptr || place == own || earlier(widget, *place))) {
        place = &widget;
      }
    };
    for (const std::string& kid_name : field->kid_names) {
      if (const auto kid = fields_.find(kid_name); kid != fields_.end()) consider(*kid->second);
    }
    if (place == nullptr) {
      // The map is sorted by name, so the fields below "form", such as "form.city" and "form.zip",
      // stand together behind "form." and the walk can stop at the first name without that prefix.
      for (auto below = fields_.upper_bound(name + ".");
           below != fields_.end() && below->first.compare(0, name.size() + 1, name + ".") == 0; ++below) {
        consider(*below->second);
      }
    }
    if (place == nullptr) continue;  // no widget on any page
    char key[64];
    // Each number is padded to 20 characters so that text order equals number order for values
    // from 0 up. Of 3 pages, a field on page 1 with top 700 and left 50 gets 2, 700, 9950. Earlier
    // pages, higher tops and smaller lefts all give larger keys, so reading order runs from the
    // last key to the first.
    std::snprintf(key, sizeof key, "%20ld%20ld%20ld", static_cast<long>(GetPageCount() - place->page_number),
                  static_cast<long>(place->rect[1]), static_cast<long>(10000 - static_cast<long>(place->rect[0])));
    tab_order_[key] = name;
  }
  return 1;
}

// Finds the names of a button's two states among the keys of its /N dictionary. "/Yes" and "/No"
// give on "/Yes" and off "/No"; "/Off" and "/Yes" give on "/Yes" and off "/Off". The result is 0
// when no on state was found, and `off` is filled even then.
int CPdfFile::GetAppearanceStates(std::string_view appearances, std::string& on, std::string& off) const {
  on.clear();
  off.clear();
  std::optional<std::string> normal;
  // The normal appearance may be a reference or stand inline. For a reference, the dictionary is
  // cut out of the object's text at its first opening brackets.
  if (const int32_t object = GetReference(appearances, "/N"); object > 0) {
    if (const auto text = GetObjectText(object)) {
      const size_t open = text->find("<<");
      if (open != std::string::npos) normal = CopyBalanced(*text, open, "<<", ">>");
    }
  } else {
    normal = CopyKeyDictionary(appearances, "/N");
  }
  // "/Off" is the off state wherever it stands; a button with one state
  // is off under "/Off".
  for (const std::string& key : DictionaryKeys(normal.value_or(""))) {
    if (key == "/Off") {
      off = key;
    } else if (on.empty()) {
      on = key;
    } else if (off.empty()) {
      off = key;
    }
  }
  if (off.empty()) off = "/Off";
  return on.empty() ? 0 : 1;
}

PdfLoadError CPdfFile::ReadFields() {
  fields_.clear();
  fields_by_object_.clear();
  std::string form_text;
  // A file without a form, or with one that cannot be read, loads with no fields and no error. The
  // same holds for a form without a /Fields array.
  if (!GetAcroForm(form_text) || form_text.empty()) return PdfLoadError::kNone;
  const std::optional<std::string> form = form_text;
  std::string list;
  if (!GetDictionaryEntry(*form, "/Fields", "[", "]", true, list)) return PdfLoadError::kNone;
  std::string appearance;
  GetAcroFormAppearance(appearance);
  std::string resources;
  if (GetAcroFormResources(resources) && !GetDictionaryEntry(resources, "/Font", "<<", ">>", true, form_fonts_)) {
    form_fonts_.clear();
  }
  // One set serves the whole form, so an object reached a second time, be it from itself or from
  // another branch, ends the reading with kFieldCycle.
  std::set<int32_t> seen;
  size_t position = 0;
  for (;;) {
    const std::string number = NextToken(list, position);
    if (number.empty()) break;
    // "null" is a single token, unlike a reference of three, so it is passed over before the other
    // two are read.
    if (number == "null") continue;  // no field
    const std::string generation = NextToken(list, position);
    const std::string r = NextToken(list, position);
    if (!IsNumberToken(number) || r != "R") return PdfLoadError::kBadObject;
    const int64_t object = std::atoll(number.c_str());
    if (object < 1 || object > INT32_MAX) return PdfLoadError::kBadObject;
    if (const PdfLoadError error = ReadField(static_cast<int32_t>(object), {}, nullptr, {}, 0, appearance, seen, 0);
        error != PdfLoadError::kNone) {
      return error;
    }
  }
  // Each widget takes the page whose annotations list it.
  if (!AssignFieldPages() || !BuildTabOrder()) return PdfLoadError::kBadObject;
  return PdfLoadError::kNone;
}

// Reads one field object, stores its record and then calls itself for the kids. Type, flags and
// default appearance pass down as arguments, because in a PDF an object without these entries
// takes them from its parent.
PdfLoadError CPdfFile::ReadField(int32_t object_number, const std::string& parent_name, CPdfFileField* parent,
                                 const std::string& inherited_type, int inherited_flags,
                                 const std::string& inherited_appearance, std::set<int32_t>& seen, size_t depth) {
  // Field trees are bounded as page trees are.
  if (depth >= kFieldTreeDepth) return PdfLoadError::kFieldTreeTooDeep;
  // Entered before the kids are read, so a kid that points back to one of its ancestors is caught.
  if (!seen.insert(object_number).second) return PdfLoadError::kFieldCycle;
  const auto text = GetObjectText(object_number);
  if (!text) return PdfLoadError::kNone;  // a missing field object is passed over
  const std::string type = GetNameValue(*text, "/FT").value_or(inherited_type);
  const int64_t own_flags = GetIntValue(*text, "/Ff");
  // A negative result stands for a missing /Ff, so an explicit 0 overrides the inherited flags.
  const int flags = own_flags >= 0 ? static_cast<int>(own_flags) : inherited_flags;
  const std::string appearance = GetStringBytes(*text, "/DA").value_or(inherited_appearance);
  const auto partial = GetStringBytes(*text, "/T");

  auto field = std::make_unique<CPdfFileField>();
  field->object_number = object_number;
  field->generation = 0;
  field->file = this;
  field->flags = flags;
  field->default_appearance = appearance;
  field->type = type;
  if (type == "/Tx") {
    field->kind = 0;
  } else if (type == "/Btn") {
    // Kinds are 0 for text, 1 for radio buttons, 2 for check boxes and 3 for push buttons. The
    // push button bit is tested first and so wins when both bits are set. Other field types keep
    // the record's initial kind.
    field->kind = (flags & kPushButton) != 0 ? 3 : (flags & kRadio) != 0 ? 1 : 2;
  }
  if (partial) {
    const std::string own = DecodeTextString(*partial);
    field->own_name = own;
    // Full names join the parts with dots: "city" under "address" is "address.city". No parent
    // pointer is set for a kid with its own name, so the methods that look for fields without a
    // parent treat it as a field in its own right.
    field->name = parent_name.empty() ? own : parent_name + "." + own;
  } else if (parent != nullptr) {
    // A widget without /T gets a made-up name, such as "sexvexo____0" under "sex", and is tied to
    // its field by `parent` and `kid_names`. The counter keeps two widgets of one field apart.
    field->name = parent->name + "vexo____" + std::to_string(kid_counter_++);
    field->parent = parent;
  } else {
    field->name = "vexo____" + std::to_string(kid_counter_++);
  }
  // The font is the name in front of the size in front of "Tf".
  {
    std::vector<PdfToken> tokens;
    for (size_t at = 0;;) {
      const PdfToken token = ScanPdfToken(appearance, at);
      if (token.kind == PdfTokenKind::kEnd || token.kind == PdfTokenKind::kBad) break;
      // In "/Helv 12 Tf 0 g" the two tokens before Tf are the name and the size. The search goes
      // on to the end, so the last Tf of the string counts.
      if (token.kind == PdfTokenKind::kKeyword && token.In(appearance) == "Tf" && tokens.size() >= 2 &&
          tokens[tokens.size() - 2].kind == PdfTokenKind::kName) {
        field->font_name = std::string(tokens[tokens.size() - 2].In(appearance));
        // The size is cut to a whole number, 9.5 to 9. A size of 0 means that the text is fitted
        // to the field when its appearance is built.
        field->font_size = static_cast<int>(std::atof(std::string(tokens.back().In(appearance)).c_str()));
      }
      tokens.push_back(token);
      at = token.end;
    }
    // An unknown font, or none, is measured as Helvetica.
    if (field->font_name.empty() || !FindFormFont(field->font_name, field->font_key)) {
      if (field->font_name.empty()) field->font_name = "/Helv";
      field->font_key = LoadStandardFont(0) ? 0 : -1;
    }
  }
  // The limit on the length comes from the parent's record when the object has none of its own, so
  // it reaches the kids level by level.
  if (const int64_t max_length = GetIntValue(*text, "/MaxLen"); max_length >= 0) {
    field->max_length = static_cast<int>(max_length);
  } else if (parent != nullptr) {
    field->max_length = parent->max_length;
  }
  // The alignment is 0 for left, 1 for centred and 2 for right; any other number is ignored.
  if (const int64_t quadding = GetIntValue(*text, "/Q"); quadding >= 0 && quadding <= 2) {
    field->quadding = static_cast<int>(quadding);
  }
  // Text values are strings and are decoded to UTF-8. The other kinds hold a name, kept with its
  // slash, which SetFieldValue compares with the on state.
  if (field->kind == 0) {
    if (const auto value = GetStringBytes(*text, "/V")) {
      std::string decoded = DecodeTextString(*value);
      NormalizeLineBreaks(decoded);
      field->value = decoded;
    }
  } else if (const auto state = GetNameValue(*text, "/V")) {
    field->value = *state;
  }
  if (FindDictKey(*text, "/Rect")) {
    const PdfRect rect = GetRectValue(*text, "/Rect");
    // The record's order is left, top, bottom, right, which differs from the order in the file.
    // The other methods index it that way.
    field->rect = {static_cast<float>(rect.left), static_cast<float>(rect.top), static_cast<float>(rect.bottom),
                   static_cast<float>(rect.right)};
  }
  if (const auto characteristics = CopyKeyDictionary(*text, "/MK")) {
    const PdfRgb background = GetColorValue(*characteristics, "/BG");
    const PdfRgb border = GetColorValue(*characteristics, "/BC");
    field->background = {static_cast<float>(background.red), static_cast<float>(background.green),
                         static_cast<float>(background.blue)};
    field->border = {static_cast<float>(border.red), static_cast<float>(border.green), static_cast<float>(border.blue)};
  }
  if (const auto style = CopyKeyDictionary(*text, "/BS")) {
    std::string width;
    size_t at = 0;
    if (const auto found = FindNumberAfterKey(*style, "/W")) {
      at = *found;
      width = NextToken(*style, at);
      field->border_width = static_cast<float>(std::atof(width.c_str()));
    }
  }
  if (const auto appearances = CopyKeyDictionary(*text, "/AP")) {
    field->appearance = *appearances;
    int32_t generation = -1;
    field->appearance_object = GetReference(*appearances, "/N", &generation);
    field->appearance_generation = generation;
    // Just radio buttons and check boxes have states to look up; for the other kinds /N is not
    // searched for them.
    if (field->kind == 1 || field->kind == 2) GetAppearanceStates(*appearances, field->on_state, field->off_state);
  }

  const std::string name = field->name;
  // `kid_names` lists the nameless widgets alone. Kids with a name of their own are found through
  // the dotted prefix instead.
  if (parent != nullptr && !partial) parent->kid_names.push_back(name);
  // The first field of a name is the one kept; the kids of a later one are
  // read under it.
  const auto [stored, inserted] = fields_.try_emplace(name, std::move(field));
  // For a repeated name this is the earlier record, and the new one is dropped at the end of the
  // call. The pointer stays good while the kids are added, since the map owns records on the heap
  // and not by value.
  CPdfFileField* record = stored->second.get();
  if (inserted) fields_by_object_.emplace(record->object_number, record);

  std::string kids;
  if (!GetDictionaryEntry(*text, "/Kids", "[", "]", true, kids)) return PdfLoadError::kNone;
  size_t position = 0;
  for (;;) {
    const std::string number = NextToken(kids, position);
    if (number.empty()) break;
    // The generation and the R are read and dropped, so that the next round starts at the next
    // reference.
    NextToken(kids, position);
    NextToken(kids, position);
    if (!IsNumberToken(number)) continue;
    const int64_t kid = std::atoll(number.c_str());
    if (kid < 1 || kid > INT32_MAX) continue;
    if (const PdfLoadError error =
            ReadField(static_cast<int32_t>(kid), record->name, record, type, flags, appearance, seen, depth + 1);
        error != PdfLoadError::kNone) {
      return error;
    }
  }
  return PdfLoadError::kNone;
}

const CPdfFileField* CPdfFile::GetField(const std::string& name) const {
  const auto found = fields_.find(name);
  return found == fields_.end() ? nullptr : found->second.get();
}

// Returns nullptr both for an unknown field and for one without a value. The characters belong to
// the record, so the pointer must not be kept across a change of the value.
const char* CPdfFile::GetFieldValue(const std::string& name) const {
  const CPdfFileField* field = GetField(name);
  return field != nullptr && field->value ? field->value->c_str() : nullptr;
}

// Changes the records alone and marks them; the file's objects follow in WriteChangedFields. Kids
// are updated here as well, because each widget shows the value on its own.
int CPdfFile::SetFieldValue(const std::string& name, const std::string& given) {
  const auto found = fields_.find(name);
  if (found == fields_.end()) return 0;
  CPdfFileField& field = *found->second;
  std::string value = given;
  NormalizeLineBreaks(value);
  if (field.kind == 0) {
    if (field.max_length > 0 && Utf8ToUtf16(value).size() > static_cast<size_t>(field.max_length)) {
      // Cut behind whole characters.
      size_t characters = 0;
      size_t i = 0;
      // Each round takes one lead byte and its continuation bytes, so a character is not split.
      // With a limit of 3, "añob" is cut after 4 bytes to "año".
      while (i < value.size() && characters < static_cast<size_t>(field.max_length)) {
        ++i;
        while (i < value.size() && (static_cast<unsigned char>(value[i]) & 0xC0U) == 0x80U) ++i;
        ++characters;
      }
      value.resize(i);
    }
    field.value = value;
    for (const std::string& kid : field.kid_names) {
      if (const auto child = fields_.find(kid); child != fields_.end()) {
        child->second->value = value;
        child->second->changed = 1;
      }
    }
  } else if (field.kind == 1 || field.kind == 2) {
    // Button states are names, so both "Yes" and "/Yes" are accepted and stored as "/Yes".
    if (value.empty() || value.front() != '/') value = "/" + value;
    field.value = value;
    for (const std::string& kid : field.kid_names) {
      const auto child = fields_.find(kid);
      if (child == fields_.end()) continue;
      CPdfFileField& widget = *child->second;
      // In a group, the widget whose on state equals the value is switched on and the others go to
      // their off state. With on states "/A" and "/B", the value "/B" leaves the first off. A
      // single widget takes the value whatever its states are.
      widget.value = widget.on_state == value || field.kid_names.size() == 1 ? value : widget.off_state;
      widget.changed = 1;
    }
  } else {
    // Push buttons and the remaining kinds hold no value that could be set, so the field stays
    // unmarked.
    return 0;
  }
  field.changed = 1;
  return 1;
}

int CPdfFile::MoveField(const std::string& name, long dx, long dy) {
  const auto found = fields_.find(name);
  if (found == fields_.end()) return 0;
  CPdfFileField& field = *found->second;
  auto& r = field.rect;
  // A negative coordinate marks a field without a place of its own, such as one that just groups
  // its widgets. Its kids are still moved below.
  if (r[0] >= 0 && r[1] >= 0 && r[2] >= 0 && r[3] >= 0) {
    // Offsets count in twentieths of the rectangle's unit, and each edge is rounded to a whole
    // number. A left edge of 100 moved by 20 becomes 101, and moved by 5 stays at 100.
    r[0] = RoundPoint(r[0] + dx * 0.05);
    r[3] = RoundPoint(r[3] + dx * 0.05);
    r[1] = RoundPoint(r[1] + dy * 0.05);
    r[2] = RoundPoint(r[2] + dy * 0.05);
    field.changed = 1;
  }
  int result = 1;
  for (const std::string& kid : field.kid_names) {
    if (!MoveField(kid, dx, dy)) result = 0;
  }
  return result;
}

int CPdfFile::MoveAllFields(long dx, long dy) {
  int result = 1;
  std::vector<std::string> names;
  for (const auto& [name, field] : fields_) {
    // MoveField moves the kids along with their field, so widgets that have a parent are left out;
    // they would be moved twice otherwise.
    if (field->parent == nullptr) names.push_back(name);
  }
  for (const std::string& name : names) {
    if (!MoveField(name, dx, dy)) result = 0;
  }
  return result;
}

// An object number that belongs to no field changes nothing and still gives 1. The tab order is
// not rebuilt here.
int CPdfFile::SetFieldPage(int32_t object_number, int page_number) {
  const auto [begin, end] = fields_by_object_.equal_range(object_number);
  for (auto field = begin; field != end; ++field) field->second->page_number = page_number;
  return 1;
}

// The font key tells where a font comes from. Above 0 it is the object number of a font in the
// file, from 0 down to -19 it stands for a standard font, and from -20 down for a font given
// through SetFieldFont. The result is the font's object number, or -1 if the font is not found.
int32_t CPdfFile::FieldFontObject(const CPdfFileField& field) {
  if (field.font_key > 0) return field.font_key;
  if (field.font_key <= -20) {
    const CPdfFont* font = GetFont(field.font_key);
    return font != nullptr ? font->GetObjectNumber().number : -1;
  }
  // A standard font of the form gets an object of its own, once.
  const int index = -field.font_key;
  // A reference into the table, so the number stored below is found by the next field with the
  // same font and no second object is written.
  int32_t& object = standard_font_objects_[index];
  if (object <= 0) {
    const CPdfFont* font = GetFont(field.font_key);
    if (font == nullptr) return -1;
    std::string body = "<< /Type /Font /Subtype /Type1 /BaseFont /" + font->GetBaseFontName();
    // From index 12 on no encoding is written, which leaves the font with its built-in one.
    if (index < 12) body += " /Encoding /WinAnsiEncoding";
    object = AppendObject(body + " >>");
  }
  return object;
}

// Builds the form stream that shows a text field: background, border, then the clipped text.
// Nothing comes back for a rectangle without area or a font that is missing, and the caller then
// leaves the old appearance in place.
std::optional<std::string> CPdfFile::BuildFieldAppearance(const CPdfFileField& field) {
  const auto& r = field.rect;
  const double w = r[3] - r[0];
  const double h = r[1] - r[2];
  if (w <= 0 || h <= 0) return std::nullopt;
  const double b = field.border_width;
  CPdfFont* font = GetFont(field.font_key);
  const int32_t font_object = FieldFontObject(field);
  if (font == nullptr || font_object <= 0) return std::nullopt;
  const std::array<int, 4> box = font->GetBBox();
  // The font's box is in thousandths of the size: 900 above and -300 below give a height of 1.2.
  // An empty or reversed box counts as 1, which also keeps the division further down from failing.
  const double height = (box[1] - box[2]) * 0.001 > 0 ? (box[1] - box[2]) * 0.001 : 1.0;
  const std::u16string value = Utf8ToUtf16(field.value.value_or(""));
  double size = field.font_size;
  double leading = 0;
  double descent = 0;
  if (size > 0) {
    leading = height * size;
    descent = font->GetDescent() * size;
  } else {
    const double k = 1.0 / height;
    // Without a fixed size the text fills the height between the borders: h 20, b 1 and a font
    // height of 1.2 give 18 / 1.2 = 15. The width may reduce this further.
    size = (h - 2 * b) * k;
    if (!value.empty()) {
      size = std::min(size, static_cast<double>(font->GetFitSize(PdfText(value), static_cast<float>(size),
                                                                 static_cast<float>(w - 2 * b))));
    }
    if (size <= 0) size = 1;
    leading = size;
    descent = font->GetDescent() * (h - 2 * b) * k * k;
  }
  auto width_of = [&](const std::u16string& text) {
    return static_cast<double>(font->GetTextWidth(PdfText(text), static_cast<float>(size), 0, 0, 100));
  };

  std::vector<std::u16string> lines;
  if ((field.flags & kMultiLine) != 0) {
    // The limit leaves twice the border width free on each side, which matches the left margin of
    // 2 * b used for the lines below.
    lines = BreakFieldLines(*font, value, size, w - 4 * b);
  } else {
    std::u16string line = value;
    for (char16_t& c : line) {
      // A field of one line cannot break, so a carriage return left in its value is shown as a
      // blank.
      if (c == u'\r') c = u' ';
    }
    lines.push_back(line);
  }

  std::string content;
  // Negative components mean that no colour was given, and then no background is painted.
  if (field.background[0] >= 0 && field.background[1] >= 0 && field.background[2] >= 0) {
    content += Number(field.background[0]) + " " + Number(field.background[1]) + " " + Number(field.background[2]) +
               " rg 0 0 " + Number(w) + " " + Number(h) + " re f ";
  }
  if (field.border[0] >= 0 && field.border[1] >= 0 && field.border[2] >= 0) {
    // A stroke lies half on each side of its path, so the path is moved in by b / 2. For w 100 and
    // b 2 it runs from 1 to 99 and the line covers 0 to 2 and 98 to 100, all inside the box.
    content += Number(field.border[0]) + " " + Number(field.border[1]) + " " + Number(field.border[2]) + " RG " +
               Number(b) + " w " + Number(b / 2) + " " + Number(b / 2) + " " + Number(w - b) + " " + Number(h - b) +
               " re s ";
  }
  // The clip keeps long text off the border. The q and Q around it end the clip again, and the /Tx
  // BMC and EMC marks enclose the part that a viewer replaces when the field is filled in.
  content +=
      "/Tx BMC q " + Number(b) + " " + Number(b) + " " + Number(w - 2 * b) + " " + Number(h - 2 * b) + " re W n BT\n";
  if (field.default_appearance.empty()) {
    content += field.font_name + " " + Number(size) + " Tf 0 g";
  } else {
    content += field.default_appearance;
    // A default appearance with size 0 asks for automatic size. The second Tf comes after it and
    // sets the size worked out above.
    if (field.font_size <= 0) content += " " + field.font_name + " " + Number(size) + " Tf";
  }
  content += "\n";
  auto show = [&](const std::u16string& line, const char* op) {
    std::string operand;
    // An empty line, or one that the font cannot encode, is shown as "()" and not left out,
    // because its operator also moves down to the next line.
    if (line.empty() || !font->EncodeText(PdfText(line), operand)) operand = "()";
    content += operand + op;
  };
  double previous_x = 0;
  for (size_t i = 0; i < lines.size(); ++i) {
    std::u16string line = lines[i];
    // One blank at the end is dropped before measuring, so that it does not push centred or
    // right-aligned text aside.
    if (!line.empty() && line.back() == u' ') line.pop_back();
    const double text_width = width_of(line);
    const double x = field.quadding == 1 ? (w - text_width) / 2 : field.quadding == 2 ? w - text_width - 2 * b : 2 * b;
    if (i == 0) {
      // Text of several lines starts at the top, one leading and twice the border below the edge;
      // a single line is centred in the height.
      const double y = (field.flags & kMultiLine) != 0 ? h - leading - 2 * b : (h - leading) / 2 - descent;
      content += Number(x) + " " + Number(y) + " Td\n" + Number(leading) + " TL\n";
      show(line, " Tj\n");
    } else {
      // Td counts from the start of the previous line, hence the difference in x. Its y is 0
      // because the ' operator goes down by the leading that TL set with the first line.
      content += Number(x - previous_x) + " 0 Td\n";
      show(line, " '\n");
    }
    previous_x = x;
  }
  content += "ET Q EMC";
  char head[256];
  // The length counts the content alone, without the line break in front of "endstream". The box
  // starts at 0 0, so the coordinates in the content are relative to the field's lower left
  // corner.
  std::snprintf(head, sizeof head, "<< /Length %zu /Subtype /Form /BBox [ 0 0 %.5f %.5f ] ", content.size(), w, h);
  // The resource name must be the one that Tf selects in the content, or a viewer would not find
  // the font.
  return std::string(head) + "/Resources << /ProcSet [ /PDF /Text ] /Font << " + field.font_name + " " +
         std::to_string(font_object) + " 0 R >> >> >>\nstream\n" + content + "\nendstream";
}

// A CR breaks; a line that grows too wide breaks behind its last blank, else
// in front of the character, and always keeps one character.
std::vector<std::u16string> CPdfFile::BreakFieldLines(const CPdfFont& font, const std::u16string& value, double size,
                                                      double limit) {
  auto width_of = [&](const std::u16string& text) {
    return static_cast<double>(font.GetTextWidth(PdfText(text), static_cast<float>(size), 0, 0, 100));
  };
  std::vector<std::u16string> lines;
  std::u16string line;
  for (size_t i = 0; i < value.size(); ++i) {
    if (value[i] == u'\r') {
      lines.push_back(line);
      line.clear();
      continue;
    }
    line += value[i];
    if (line.size() > 1 && width_of(line) > limit) {
      // The search starts one before the end, so the character just added is not taken as the
      // break. If 5 characters fit, "ab cdef" is too wide at "ab cde"; "ab" is stored and the next
      // line goes on with "cde".
      const size_t blank = line.find_last_of(u" \t", line.size() - 2);
      if (blank != std::u16string::npos && blank > 0) {
        lines.push_back(line.substr(0, blank));
        line = line.substr(blank + 1);
      } else {
        line.pop_back();
        lines.push_back(line);
        line = std::u16string(1, value[i]);
      }
    }
  }
  // The last line is stored even when it is empty, so an empty value gives one line and a value
  // ending in a carriage return gives one more.
  lines.push_back(line);
  return lines;
}

// Tells whether a value would be too long or too large for a text field, without changing the
// field. An unknown field, another kind or a missing font gives 0.
int CPdfFile::FieldValueOverflows(const std::string& name, const std::string& given) const {
  const CPdfFileField* field = GetField(name);
  if (field == nullptr || field->kind != 0) return 0;
  std::string value = given;
  NormalizeLineBreaks(value);
  const std::u16string text = Utf8ToUtf16(value);
  if (field->max_length > 0 && text.size() > static_cast<size_t>(field->max_length)) return 1;
  const auto& r = field->rect;
  const double b = field->border_width;
  const double width = r[3] - r[0] - 4 * b;
  const double height = r[1] - r[2] - 4 * b;
  const CPdfFont* font = GetFont(field->font_key);
  // With an automatic size the text is fitted when it is drawn, so the measurements apply to fixed
  // sizes alone. The limit on the length has been checked before this.
  if (font == nullptr || field->font_size <= 0) return 0;
  if ((field->flags & kMultiLine) == 0) {
    // A line exactly as wide as the room already counts as too wide.
    return font->GetTextWidth(PdfText(text), static_cast<float>(field->font_size), 0, 0, 100) >= width ? 1 : 0;
  }
  const std::array<int, 4> box = font->GetBBox();
  const double line_height = (box[1] - box[2]) * 0.001 * field->font_size;
  const auto lines = BreakFieldLines(*font, text, field->font_size, width);
  // With a line height of 12 and room for 50, four lines take 48 and fit, while five take 60 and
  // give 1.
  return static_cast<double>(lines.size()) * line_height > height ? 1 : 0;
}

CPdfFont* CPdfFile::GetFieldFont(const std::string& name) const {
  const CPdfFileField* field = GetField(name);
  return field == nullptr ? nullptr : GetFont(field->font_key);
}

int CPdfFile::SetFieldFont(const std::string& name, CPdfFont& font, float size) {
  const auto found = fields_.find(name);
  if (found == fields_.end()) return 0;
  CPdfFileField& field = *found->second;
  // A negative size keeps the present one; others are rounded to a whole number. A size of 0
  // selects automatic fitting.
  const int new_size = size < 0 ? field.font_size : static_cast<int>(std::lround(size));
  const std::string resource = "/" + font.GetResourceName();
  const std::string selection = resource + " " + std::to_string(new_size);
  // The font and size in front of "Tf" are replaced whole; the rest of the
  // appearance, such as its colour, stays.
  std::string& appearance = field.default_appearance;
  std::vector<PdfToken> tokens;
  bool replaced = false;
  for (size_t at = 0;;) {
    const PdfToken token = ScanPdfToken(appearance, at);
    if (token.kind == PdfTokenKind::kEnd || token.kind == PdfTokenKind::kBad) break;
    if (token.kind == PdfTokenKind::kKeyword && token.In(appearance) == "Tf" && tokens.size() >= 2 &&
        tokens[tokens.size() - 2].kind == PdfTokenKind::kName) {
      const size_t begin = tokens[tokens.size() - 2].begin;
      // With resource "/F3" and size 10, "/Helv 12 Tf 0 g" becomes "/F3 10 Tf 0 g". The loop must
      // end here, as the collected offsets belong to the text before the change.
      appearance.replace(begin, tokens.back().end - begin, selection);
      replaced = true;
      break;
    }
    tokens.push_back(token);
    at = token.end;
  }
  // Without a Tf the selection goes in front of what is there, so "0.5 g" becomes "/F3 10 Tf 0.5
  // g". An empty appearance also gets "0 g" for black text.
  if (!replaced) appearance = selection + " Tf" + (appearance.empty() ? " 0 g" : " " + appearance);
  field.font_name = resource;
  field.font_size = new_size;
  // Font number 3 gives the key -23. The shift by 20 keeps these keys apart from those of the
  // standard fonts.
  field.font_key = -font.GetFontNumber() - 20;
  field.changed = 1;
  font.SetFormFont(true);
  int result = 1;
  for (const std::string& kid : field.kid_names) {
    if (!SetFieldFont(kid, font, size)) result = 0;
  }
  return result;
}

// Must run before a field of the same name is put into the map, because that assignment would
// destroy the record already there. A result of false means that no free name was found.
bool CPdfFile::MakeRoomForField(const std::string& name, const CPdfFile& other) {
  const auto clash = fields_.find(name);
  if (clash == fields_.end()) return true;
  // This file's field steps aside under a name free in both files.
  std::string renamed;
  // Kept per name, so that the search for many copies of one field does not start from 0 each
  // time.
  long& next = next_renames_[name];  // the suffixes below it are taken
  for (; next < 100000; ++next) {
    std::string candidate = name + "vexo_d__" + std::to_string(next);
    if (!other.fields_.contains(candidate) && !fields_.contains(candidate)) {
      renamed = std::move(candidate);
      break;
    }
  }
  if (renamed.empty()) return false;
  // The record is taken out before its entry is erased and stays at the same address, so the
  // pointers held by its kids and by `fields_by_object_` remain good.
  auto record = std::move(clash->second);
  fields_.erase(clash);
  // A widget without a name of its own goes by its field's name in the file.
  if (!record->own_name.empty()) {
    // The name part in the file gets the same suffix as the full name: "a.city" renamed to
    // "a.cityvexo_d__0" has the part "cityvexo_d__0". The mark makes WriteChangedFields write it
    // to /T.
    record->own_name += renamed.substr(name.size());
    record->renamed = 1;
  }
  if (record->parent != nullptr) {
    for (std::string& kid : record->parent->kid_names) {
      if (kid == name) kid = renamed;
    }
  }
  record->name = renamed;
  fields_[renamed] = std::move(record);
  return true;
}

// `shift` is what the target adds to this file's object numbers, so each number in the record that
// names an object is moved by it.
std::unique_ptr<CPdfFileField> CPdfFile::CopyFieldRecord(const CPdfFileField& field, CPdfFile& target,
                                                         int32_t shift) const {
  auto copy = std::make_unique<CPdfFileField>(field);
  copy->object_number += shift;
  copy->generation = 0;
  if (copy->appearance_object > 0) {
    copy->appearance_object += shift;
    copy->appearance_generation = 0;
  }
  copy->file = &target;
  // The old pointer leads to a record of the source file. TakeFieldCopies sets the new one once
  // all the copies exist.
  copy->parent = nullptr;
  if (copy->font_key > 0) {
    copy->font_key += shift;
    if (const auto font = fonts_.find(field.font_key); font != fonts_.end()) {
      // The font itself is shared under its new number and not read a second time.
      target.fonts_[copy->font_key] = font->second;
    }
  } else if (copy->font_key > -20 && copy->font_key <= 0 && !target.LoadStandardFont(-copy->font_key)) {
    return nullptr;
  }
  return copy;
}

int CPdfFile::MergeFieldsInto(CPdfFile& target) const {
  // This file's objects must have been imported into the target before, as that is where the shift
  // is kept; otherwise the result is 0 and no field is copied.
  const auto shift_found = target.imported_.find(this);
  if (shift_found == target.imported_.end()) return 0;
  return target.TakeFieldCopies(*this, shift_found->second, {}, 0) ? 1 : 0;
}

// An empty `numbers` takes all fields of the source. Otherwise it maps shifted object numbers to
// their final ones, and fields that it does not list stay behind. A `page_number` of 0 leaves the
// copies with the page they had.
bool CPdfFile::TakeFieldCopies(const CPdfFile& source, int32_t shift, const std::map<int32_t, int32_t>& numbers,
                               int page_number) {
  std::map<const CPdfFileField*, CPdfFileField*> copies;
  for (const auto& [name, field] : source.fields_) {
    int32_t number = field->object_number + shift;
    if (!numbers.empty()) {
      const auto found = numbers.find(number);
      if (found == numbers.end()) continue;
      number = found->second;
    }
    if (!MakeRoomForField(name, source)) return false;
    auto copy = source.CopyFieldRecord(*field, *this, shift);
    if (!copy) return false;
    copy->object_number = number;
    if (page_number > 0) copy->page_number = page_number;
    copies[field.get()] = copy.get();
    fields_by_object_.emplace(copy->object_number, copy.get());
    fields_[name] = std::move(copy);
  }
  // A second pass, because a kid may come before its parent in the map. A copy whose parent stayed
  // behind becomes a field without a parent.
  for (auto& [from, copy] : copies) {
    if (from->parent != nullptr) {
      const auto parent = copies.find(from->parent);
      copy->parent = parent == copies.end() ? nullptr : parent->second;
    }
    // Widgets that stayed behind are no kids of the copy.
    std::erase_if(copy->kid_names, [&](const std::string& kid) {
      const auto record = source.fields_.find(kid);
      return record == source.fields_.end() || !copies.contains(record->second.get());
    });
  }
  return true;
}

int CPdfFile::TakeFieldChanges(const CPdfFile& other) {
  for (const auto& [name, field] : other.fields_) {
    if (!field->changed) continue;
    const auto own = fields_.find(name);
    // The two files must have the same field under the same object number. The first changed field
    // that does not match ends the transfer, and those before it have been taken over by then.
    if (own == fields_.end() || own->second->object_number != field->object_number) return 0;
    CPdfFileField& copy = *own->second;
    copy.value = field->value;
    copy.rect = field->rect;
    // A font given to the field goes with it.
    copy.default_appearance = field->default_appearance;
    copy.font_name = field->font_name;
    copy.font_size = field->font_size;
    if (copy.font_key != field->font_key) {
      copy.font_key = field->font_key;
      // The key alone is not enough: the font behind it has to be present in this file too, so a
      // standard font is loaded here and a font of the file is imported below.
      if (field->font_key > -20 && field->font_key <= 0 && !LoadStandardFont(-field->font_key)) return 0;
      if (field->font_key > 0 && ImportFont(field->font_key) == nullptr) return 0;
    }
    copy.changed = 1;
  }
  return 1;
}

int CPdfFile::WriteChangedFields() {
  // The first of the keys that the object holds: where a new entry goes.
  const auto anchor = [](std::string_view text, std::initializer_list<std::string_view> keys) {
    for (const std::string_view key : keys) {
      if (FindDictKey(text, key)) return key;
    }
    return std::string_view();
  };
  for (auto& [name, record] : fields_) {
    CPdfFileField& field = *record;
    if (!field.changed && !field.renamed) continue;
    auto text = GetObjectText(field.object_number);
    if (!text) return 0;
    if (field.renamed && !field.own_name.empty()) {
      const bool plain = std::all_of(field.own_name.begin(), field.own_name.end(),
                                     [](char c) { return static_cast<unsigned char>(c) < 0x80; });
      // A name of plain ASCII bytes can stand as a literal string. Others are written as UTF-16,
      // since the bytes of UTF-8 would be read as separate characters.
      if (!SetDictionaryValue(*text, "/T", plain ? LiteralString(field.own_name) : Utf16HexString(field.own_name))) {
        return 0;
      }
    }
    // A field that was only renamed keeps its value and its appearance.
    const auto& r = field.rect;
    const bool placed = r[0] >= 0 && r[1] >= 0 && r[2] >= 0 && r[3] >= 0;
    if (field.changed && placed &&
        !SetRectEntry(*text, "/Rect", anchor(*text, {"/T", "/FT", "/Subtype"}), r[0], r[1], r[2], r[3])) {
      return 0;
    }
    // /DA is written when the object has one already or a font was set through SetFieldFont.
    // Otherwise the entry stays out, and the object goes on inheriting it.
    if (field.changed && !field.default_appearance.empty() && (FindDictKey(*text, "/DA") || field.font_key <= -20) &&
        !SetDictionaryValue(*text, "/DA", LiteralString(field.default_appearance))) {
      return 0;
    }
    if (field.changed && (field.kind == 1 || field.kind == 2) && field.value && !field.value->empty()) {
      const bool is_widget = field.kid_names.empty() && FindDictKey(*text, "/Rect");
      // The value belongs to the field and the state to the widget, so /V goes to records without
      // a parent and /AS to those with a rectangle and no kids. A field that is its own widget
      // gets both.
      if (field.parent == nullptr && !SetDictionaryValue(*text, "/V", *field.value)) return 0;
      if (is_widget && !SetDictionaryValue(*text, "/AS", *field.value)) return 0;
    } else if (field.changed && field.kind == 0) {
      // The value is the default as well, so that resetting the form keeps it.
      const std::string value = Utf16HexString(field.value.value_or(""));
      if (field.parent == nullptr &&
          (!SetDictionaryValue(*text, "/V", value) || !SetDictionaryValue(*text, "/DV", value))) {
        return 0;
      }
      if (field.kid_names.empty() && placed) {
        if (const auto appearance = BuildFieldAppearance(field)) {
          // The appearance is a new object and the field's /AP is pointed to it; the stream used
          // before is not edited, so anything else that refers to it looks the same.
          const int32_t stream = AppendObject(*appearance);
          field.appearance_object = stream;
          field.appearance_generation = 0;
          if (!SetDictionaryValue(*text, "/AP", "<< /N " + std::to_string(stream) + " 0 R >>")) return 0;
        }
      }
    }
    // The edits were made on a local text that is stored in one step. A return further up leaves
    // the stored object as it was and the field still marked.
    ReplaceObject(field.object_number, std::move(*text));
    // Cleared after the object has been stored, so a later call skips this field until it is
    // changed again.
    field.changed = 0;
    field.renamed = 0;
  }
  return 1;
}

}  // namespace vexo::pdf
