// Character formatting, fonts, styles, class properties and the unit.
#include "convert/tag/tag_convert_worker.h"
#include "foundation/string_ex.h"

namespace vexo {

namespace {

// Turns character, font and style tags into changes to the style stack and matching calls on the
// output. An opening tag pushes a copy of the current entry, alters it and applies it; a closing
// tag ends the attributes by their mask and applies what is then current. While state_ is
// kInDefinition, the formatting tags write into the style being defined instead of the stack.
// OnStyle and OnStyleEnd move state_: definitions are built in the first reading and skipped in
// the second.
constexpr int32_t kFontMask =
    kStyleFontName | kStyleFontSize | kStyleTextColor | kStyleBackgroundColor | kStyleCodePage;
constexpr int32_t kParagraphKind = 1;
constexpr int32_t kCharacterKind = 2;

// Sets the mask bit for off as well as for on, so a definition can say outright that bold is off
// instead of leaving it open. Whatever mask is not one of the four named cases lands on strike, so
// callers pass exactly one bit.
void SetAttribute(CStyleDefinition& style, int32_t mask, bool on) {
  switch (mask) {
    case kStyleBold:
      style.bold = on;
      break;
    case kStyleItalic:
      style.italic = on;
      break;
    case kStyleUnderline:
      style.underline = on;
      break;
    case kStyleDoubleUnderline:
      style.double_underline = on;
      break;
    default:
      style.strike = on;
      break;
  }
  style.attribute_bits |= mask;
}

}  // namespace

// Ends the attributes in mask for the closing tags. Two events go out: the entry found in scope is
// applied as kDefaultCharacter, then the style left on top as kCharacterScopeClosed. With no entry
// in scope the first event is left out.
void CTagConvertWorker::CloseAttributes(int32_t mask) {
  CStyleStack& stack = style_manager().stack();
  // Has to run before EndAttributes, because entry points into the stack that the call changes.
  if (CStyleStackEntry* entry = stack.FindInScope(mask)) ApplyStyle(StyleEvent::kDefaultCharacter, &entry->style);
  int32_t index = -1;
  stack.EndAttributes(mask, index);
  ApplyStyle(StyleEvent::kCharacterScopeClosed, Current());
}

bool CTagConvertWorker::OnCharacter(const CTagAttributes&, const CTagRecord& record) {
  const int32_t code = record.kind - 17;  // 1 bold on, 2 bold off, ... 10 strike off
  const bool open = (code % 2) == 1;
  // Each on/off pair shares one bit. Kind 21 gives code 4, which is even and so closes, and mask 1
  // << 1 = 2; kind 26 gives code 9, which opens with mask 1 << 4 = 16. The kStyle bits therefore
  // have to keep the order of the record kinds.
  const int32_t mask = 1 << ((code - 1) / 2);
  // Tested ahead of Output(), so a definition collects its attributes whether or not anything is
  // being written.
  if (state_ == ReadingState::kInDefinition) {
    SetAttribute(*InDefinition(), mask, open);
    return true;
  }
  if (!Output()) return true;
  if (open) {
    // The copy comes first so that SetAttribute changes the new entry and the enclosing one stays
    // as it was for the closing tag to return to.
    style_manager().stack().PushCopy(-1);
    SetAttribute(*Current(), mask, true);
    ApplyStyle(StyleEvent::kCharacterScopeOpened, Current());
  } else {
    CloseAttributes(mask);
  }
  return output()->SetFontStyle(code);
}

bool CTagConvertWorker::OnFontEnd(const CTagAttributes&, const CTagRecord&) {
  // One closing tag ends all five font attributes together, whichever of them the opening tag had
  // set.
  if (Output()) CloseAttributes(kFontMask);
  return true;
}

bool CTagConvertWorker::OnFont(const CTagAttributes& tag, const CTagRecord&) {
  const bool output = Output();
  // Stays null when nothing is written and no definition is open; the attributes are then still
  // parsed but stored nowhere, hence the null test in every block below.
  CStyleDefinition* target = nullptr;
  if (output) {
    style_manager().stack().PushCopy(-1);
    target = Current();
  } else if (state_ == ReadingState::kInDefinition) {
    target = InDefinition();
  }
  if (tag.Has("codepage=")) {
    const std::string value = tag.Part("codepage=");
    if (target != nullptr) {
      target->code_page = ParseInteger(value);
      target->attribute_bits |= kStyleCodePage;
    }
    if (output) this->output()->SetCodePage(value);
  }
  if (tag.Has("size=")) {
    int32_t size = ParseInteger(tag.Part("size="));
    // Zero and negative sizes become 11 in the stored style and in the output alike.
    if (size <= 0) size = 11;
    if (target != nullptr) {
      target->font_size = size;
      target->attribute_bits |= kStyleFontSize;
    }
    if (output) this->output()->SetFontSize(size);
  }
  if (tag.Has("name=")) {
    const std::string name = tag.Part("name=");
    if (target != nullptr) {
      // The Arial fallback applies to the stack entry when writing; a definition keeps an empty
      // name, and SetFontName below gets the name as the tag gave it.
      target->font_name = (output && name.empty()) ? std::string("Arial") : name;
      target->attribute_bits |= kStyleFontName;
    }
    if (output) this->output()->SetFontName(name);
  }
  if (tag.Has("color=")) {
    const CColorValue color = ParseColor(tag.Whole("color="));
    if (target != nullptr) {
      target->text_color = color;
      target->attribute_bits |= kStyleTextColor;
    }
    if (output) this->output()->SetTextColor(color);
  }
  if (tag.Has("bgcolor=")) {
    const CColorValue color = ParseColor(tag.Whole("bgcolor="));
    if (target != nullptr) {
      target->background_color = color;
      target->attribute_bits |= kStyleBackgroundColor;
    }
  }
  // Comes after all attributes are stored, so one event carries the whole entry, including the
  // background color, which has no output call of its own above.
  if (output) ApplyStyle(StyleEvent::kCharacterScopeOpened, Current());
  return true;
}

bool CTagConvertWorker::OnStyle(const CTagAttributes& tag, const CTagRecord&) {
  CVexoStyleManager& styles = style_manager();
  if (tag.Has("select=")) {
    if (!Output()) return true;
    const std::string name = tag.Part("select=");
    int32_t wanted = kParagraphKind;
    if (tag.Has("type=") && EqualsNoCase(tag.Part("type="), "Character")) wanted = kCharacterKind;
    CStyleDefinition* found = styles.FindStyle(name);
    // A known style's own type wins over type= in the tag; the tag's word counts just for names
    // that FindStyle does not know.
    const int32_t kind = found != nullptr ? found->type : wanted;
    // Normal may carry type 0, which neither branch below would handle, so it is treated as a
    // paragraph style here.
    if (found != nullptr && found->IsNormal() && found->type == 0) {
      // "Normal" is the base paragraph style.
      styles.SelectStyle(name);
      ApplyStyle(StyleEvent::kParagraphStyle, Current());
      return true;
    }
    if (kind == kParagraphKind) {
      styles.SelectStyle(name);
      ApplyStyle(StyleEvent::kParagraphStyle, Current());
    } else if (kind == kCharacterKind) {
      CStyleStack& stack = styles.stack();
      // A character style already in scope is ended before the new one goes in, so selected
      // character styles replace each other instead of nesting.
      if (CStyleStackEntry* entry = stack.FindInScope(kStyleInheritsAll)) {
        ApplyStyle(StyleEvent::kDefaultCharacter, &entry->style);
      }
      int32_t index = -1;
      stack.EndAttributes(kStyleInheritsAll, index);
      stack.PushCopy(index);
      // This reference leads into the stack, so it is filled before InheritFrom works on the
      // entries.
      CStyleDefinition& entry = stack.GetAt(index)->style;
      entry.CopyFrom(found);
      // An unknown name still gets an entry of character kind, so the closing tag finds something
      // to end.
      if (found == nullptr) {
        entry.name = name;
        entry.type = kCharacterKind;
      }
      stack.InheritFrom(index);
      if (index < 0) {
        ApplyStyle(StyleEvent::kCharacterScopeOpened, Current());
      } else {
        // Entries above the new one build on it and must be applied again, from the bottom up.
        // With index 3 and a stack of 6, entries 3, 4 and 5 are sent in that order.
        for (size_t j = static_cast<size_t>(index); j < stack.size(); ++j) {
          ApplyStyle(StyleEvent::kCharacterScopeOpened, &stack.GetAt(static_cast<int32_t>(j))->style);
        }
      }
    }
    return true;
  }
  if (!tag.Has("name=")) return false;
  // The second reading passes over the definition; kSkippedDefinition holds until OnStyleEnd sets
  // the state back.
  if (state_ == ReadingState::kSecondReading) {
    state_ = ReadingState::kSkippedDefinition;
    return true;
  }
  if (state_ != ReadingState::kFirstReading) return true;
  const std::string name = tag.Part("name=");
  // A style is permanent unless the tag has a permanent= that parses to 0.
  const bool permanent = !tag.Has("permanent=") || ParseInteger(tag.Part("permanent=")) != 0;
  const std::string type = tag.Has("type=") ? tag.Part("type=") : std::string("Paragraph");
  const std::string next = tag.Part("nextstyle=");
  const std::string based_on = tag.Part("basedon=");
  // Stays 0 for a type that is neither word, and then no style is created. A missing type= counts
  // as Paragraph.
  int32_t kind = 0;
  if (EqualsNoCase(type, "Paragraph")) kind = kParagraphKind;
  if (EqualsNoCase(type, "Character")) kind = kCharacterKind;
  if (kind != 0) {
    CStyleDefinition* style = styles.CreateStyle(name, based_on);
    style->permanent = permanent;
    style->type = kind;
    styles.BeginStyleDefinition(name);
    style->next_style = next;
  }
  state_ = ReadingState::kInDefinition;
  return true;
}

bool CTagConvertWorker::OnStyleEnd(const CTagAttributes&, const CTagRecord&) {
  switch (state_) {
    case ReadingState::kInDefinition:
      // The output gets the style before EndStyleDefinition closes it, while InDefinition() still
      // refers to it.
      output()->DefineStyle(InDefinition());
      style_manager().EndStyleDefinition();
      state_ = ReadingState::kFirstReading;
      break;
    case ReadingState::kSkippedDefinition:
      state_ = ReadingState::kSecondReading;
      break;
    case ReadingState::kSecondReading:
      // In the second reading outside a definition, the closing tag belongs to a selected
      // character style.
      CloseAttributes(kStyleInheritsAll);
      break;
    case ReadingState::kFirstReading:
      break;
  }
  return true;
}

bool CTagConvertWorker::OnClass(const CTagAttributes& tag, const CTagRecord&) {
  // Class properties belong to the style being defined; outside a definition, or without a name,
  // the tag changes nothing.
  if (state_ != ReadingState::kInDefinition || !tag.Has("name=")) return false;
  const std::string name = tag.Part("name=");
  if (name.empty()) return false;
  const int32_t type = tag.Has("type=") ? ParseInteger(tag.Part("type=")) : 0;
  InDefinition()->SetClassProperty(CVexoClassProperty(name, type, tag.Part("value=")));
  return false;
}

bool CTagConvertWorker::OnMetrics(const CTagAttributes& tag, const CTagRecord&) {
  if (!tag.Has("name=")) return false;
  const std::string name = tag.Part("name=");
  // The comparison is exact, so "inch" in lower case selects millimetres like every other unlisted
  // name. There is no test of state_ or Output(): the unit changes in either reading and holds for
  // lengths parsed with unit_ from then on.
  if (name == "Inch") {
    unit_ = LengthUnit::kInch;
  } else if (name == "Pica") {
    unit_ = LengthUnit::kPica;
  } else {
    unit_ = LengthUnit::kMillimetre;
  }
  return false;
}

}  // namespace vexo
