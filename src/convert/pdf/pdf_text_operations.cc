// Text, paragraph, font, colour and style operations of the PDF output. The
// font state is the document's (or the open layer's): it holds for all text
// that follows, wherever it goes.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "convert/pdf/pdf_convert_worker.h"
#include "convert/tag/markup_values.h"
#include "foundation/utf8.h"
#include "pdf/document/pdf_text.h"
#include "pdf/fonts/pdf_font.h"
#include "pdf/layout/table.h"
#include "pdf/layout/text_area.h"
#include "platform/os/code_page.h"
#include "platform/os/native_path.h"

namespace vexo {

namespace {

// Puts text and formatting into the layout and flows the pages again where lines may have moved.
// Text passes from InsertText or InsertWideText to AddToTarget, which finds the current text area,
// appends to it and calls Reflow. Several paragraph settings have a second method ending in "On"
// that takes the area as an argument, so that ApplyParagraphFormatting can look it up once and
// share it. ApplyStyle turns style events into these calls, font first, then indents, then
// paragraph settings. The tab methods share applied_tabs_, a record of the stops last set, which
// must be updated with every change made here.
std::string StripBlanks(const std::string& text) {
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return std::string();
  const size_t last = text.find_last_not_of(' ');
  return text.substr(first, last - first + 1);
}

}  // namespace

// Called after a change that can alter line heights or breaks. A false result means that there is
// no active document or that the flow failed, and callers hand it on as their own result.
bool CPdfConvertWorker::Reflow(const pdf::CPdfTextArea& target) {
  pdf::CPdfDocument* active = ActiveTarget();
  return active != nullptr && active->FlowPages(target.GetPageNumber()) != 0;
}

namespace {

// Null, tab, line feed, carriage return and space do not count, so the "\n" of NewParagraph and
// the "\t" of InsertTab raise no message about lost text. Empty text gives false; a no-break space
// (160) counts as visible.
bool HasVisibleCharacter(const pdf::PdfText& text) {
  for (size_t i = 0; i < text.GetLength(); ++i) {
    const uint32_t code = text.CodeAt(i);
    if (code != 0 && code != 9 && code != 10 && code != 13 && code != 32) return true;
  }
  return false;
}

}  // namespace

// Answers true wherever the check does not apply: target modes above 2, areas that are not plain
// text, no document, or text with nothing to see. The caller uses a false result for a message,
// not to reject the text.
bool CPdfConvertWorker::FitsThePageBody(const pdf::CPdfTextArea& target, const pdf::PdfText& text) const {
  // A line of the current font that is higher than the body fits on no page.
  if (GetTargetMode() > 2 || target.GetKind() != pdf::AreaKind::kText) return true;
  const pdf::CPdfDocument* active = ActiveTarget();
  if (active == nullptr || !HasVisibleCharacter(text)) return true;
  // With the descent counted as negative, the sum is what the line needs above its baseline: a
  // height of 1200, a descent of -250 and 100 of extra spacing make 1050, which fits a body of
  // 1050 but not one of 1049. The cast on the first operand makes the whole sum 64-bit. The area
  // must hold at least one paragraph for back().
  const int64_t above_baseline = static_cast<int64_t>(active->GetLineHeight()) + active->GetDescentAtSize() +
                                 target.GetParagraphs().back().extra_line_spacing;
  return above_baseline <= target.GetTextHeight();
}

void CPdfConvertWorker::TellLeftOut(const char* message) { AddMessageOnce(messages, message); }

// Text in a font beyond the layout's bound is left out, the caller is told,
// and the conversion goes on with what follows.
bool CPdfConvertWorker::AddToTarget(const pdf::PdfText& text) {
  // Without an area, empty text still succeeds, since nothing is lost; other text fails.
  pdf::CPdfTextArea* target = GetTextTarget();
  if (target == nullptr) return text.IsEmpty();
  if (const pdf::CPdfDocument* active = ActiveTarget(); active != nullptr && active->FontSetsNothing()) {
    // The whole text is dropped here, a lone line break or tab too, but a message is due only if
    // something visible goes. The result is true so that callers do not take it for an error.
    if (HasVisibleCharacter(text)) TellLeftOut("text in a font larger than the layout can set is left out");
    return true;
  }
  // Such a line is set alone at the top of a page, which cuts off what
  // reaches past it.
  if (!FitsThePageBody(*target, text)) {
    TellLeftOut("text whose line is higher than the page body is cut off by its page");
  }
  // A text that was reported as cut off is still added. The pages are flowed only after the area
  // has accepted it.
  return target->AddText(text) != 0 && Reflow(*target);
}

namespace {

// Code pages whose characters take more than one byte: their text is read
// into characters before it is set, never byte by byte.
bool IsMultiByteCodePage(int code_page) {
  // These are the double-byte Windows code pages for East Asian text. UTF-8 is not among them
  // because InsertText recognises it from the text itself, whatever code page is set.
  return code_page == 932 || code_page == 936 || code_page == 949 || code_page == 950;
}

}  // namespace

// Chooses one of three routes, and their order matters: valid UTF-8 wins over the document's code
// page, then the multi-byte code pages are converted, and what remains goes to the layout as
// single bytes.
bool CPdfConvertWorker::InsertText(const std::string& text, int32_t flags) {
  if (IsUtf8Text(text.c_str(), static_cast<int>(text.size()))) {
    return InsertWideText(MultiByteToWide(text, 65001u), flags);
  }
  if (const pdf::CPdfDocument* active = ActiveTarget();
      active != nullptr && IsMultiByteCodePage(active->GetCodePage())) {
    // The fonts set such text in Windows-1252: what that lacks is left out.
    std::string western;
    bool left_out = false;
    for (char16_t character : MultiByteToWide(text, static_cast<uint32_t>(active->GetCodePage()))) {
      // Characters are converted one at a time so that a failure can be pinned to its character. A
      // "?" returned for anything but a question mark is taken as a substitute: "A" comes back as
      // "A" and is kept, while an ideograph that comes back as "?" is dropped and noted.
      const std::string byte = WideToMultiByte(std::u16string(1, character), 1252u);
      if (byte == "?" && character != u'?') {
        left_out = true;
      } else {
        western += byte;
      }
    }
    // One message covers the whole text, however many characters were dropped.
    if (left_out) TellLeftOut("characters of a code page that the fonts cannot show are left out");
    return AddToTarget(pdf::PdfText(western));
  }
  // Letters of the code page that the font cannot set show nothing: the
  // caller is told, as for the pages above (Thai or Arabic in a standard
  // font; a face that has their glyphs sets them).
  if (const pdf::CPdfDocument* active = ActiveTarget(); active != nullptr) {
    if (const pdf::CPdfFont* font = active->GetCurrentFont(); font != nullptr) {
      // The cast keeps bytes above 127 from reaching the font as negative numbers where char is
      // signed. The search stops at the first byte without a glyph, and the text is still added in
      // full below.
      const bool unshown = std::any_of(
          text.begin(), text.end(), [font](char byte) { return !font->ShowsByte(static_cast<unsigned char>(byte)); });
      if (unshown) TellLeftOut("characters of a code page that the fonts cannot show are left out");
    }
  }
  return AddToTarget(pdf::PdfText(text));
}

bool CPdfConvertWorker::InsertWideText(const std::u16string& text, int32_t) { return AddToTarget(pdf::PdfText(text)); }

// The flow ahead must succeed before the break goes in; if it fails, no paragraph is added. Target
// modes above 2 skip it. The break is ordinary text, so it passes the font checks of AddToTarget.
bool CPdfConvertWorker::NewParagraph() {
  // The paragraphs before this one are complete: the pages that they fill may go.
  if (GetTargetMode() <= 2 && ActiveTarget() != nullptr && !ActiveTarget()->FlowAhead(FirstOpenTable())) return false;
  return AddToTarget(pdf::PdfText("\n"));
}

bool CPdfConvertWorker::InsertTab() { return AddToTarget(pdf::PdfText("\t")); }

// Asks the area itself for the line break, so the font checks and messages of AddToTarget play no
// part here.
bool CPdfConvertWorker::NewLine() {
  pdf::CPdfTextArea* target = GetTextTarget();
  if (target == nullptr || target->NewLine() == 0) return false;
  return Reflow(*target);
}

bool CPdfConvertWorker::InsertImage(const std::string& path, float width, float height, int32_t zoom, int32_t flags) {
  pdf::CPdfTextArea* target = ActiveTarget() != nullptr && !path.empty() ? GetTextTarget() : nullptr;
  bool result = false;
  if (target != nullptr) {
    // Taken before the picture goes in, so the flow below starts from the page the area had at
    // that moment.
    const int page_number = target->GetPageNumber();
    const int w = pdf::RoundTwips(width);
    const int h = pdf::RoundTwips(height);
    // A zoom of -1 selects the given width and height. Any other zoom is used for both directions
    // and the size is ignored: zoom 50 passes 50 and 50, whatever width and height say.
    const int placed = zoom == -1 ? target->InsertImage(path.c_str(), 0, 0, w, h, 0, 0, 0, 0, 1)
                                  : target->InsertImageScaled(path.c_str(), 0, 0, static_cast<float>(zoom),
                                                              static_cast<float>(zoom), 0, 0, 0, 0, 1);
    if (placed != 0) result = ActiveTarget()->FlowPages(page_number) != 0;
    // A picture left out is told at once, so that the caller can name it as the markup does.
    for (std::string& message : ActiveTarget()->TakeMessages()) messages.push_back(std::move(message));
  }
  // A non-zero low byte in flags hands the file over to this method, which deletes it even if the
  // picture could not be placed: 0x01 deletes, 0x100 keeps. The file must therefore not be needed
  // after the call.
  if ((flags & 0xFF) != 0 && !path.empty()) std::remove(NativePath(path).c_str());
  return result;
}

// Inserts a field instead of a figure, since pages can still be added after this point.
bool CPdfConvertWorker::InsertPageCount(int32_t) {
  pdf::CPdfTextArea* target = GetTextTarget();
  return target != nullptr && target->InsertPageField(pdf::PageField::kPageCount) != 0;
}

bool CPdfConvertWorker::InsertPageNumber(int32_t) {
  pdf::CPdfTextArea* target = GetTextTarget();
  return target != nullptr && target->InsertPageField(pdf::PageField::kPageNumber) != 0;
}

bool CPdfConvertWorker::SetAnchor(const std::string& name) {
  pdf::CPdfTextArea* target = GetTextTarget();
  return target != nullptr && target->SetAnchor(name.c_str()) != 0;
}

bool CPdfConvertWorker::SetParagraphSpacing(int32_t before, int32_t after, int32_t line, int32_t) {
  return SetParagraphSpacingOn(GetTextTarget(), before, after, line);
}

// A value of -1 keeps the present setting. The line spacing goes first, and if the area refuses
// it, the space before and after stays untouched.
bool CPdfConvertWorker::SetParagraphSpacingOn(pdf::CPdfTextArea* target, int32_t before, int32_t after, int32_t line) {
  if (target == nullptr) return false;
  if (line != -1 && target->SetLineSpacing(line) == 0) return false;
  int left = 0, space_before = 0, right = 0, space_after = 0, first = 0;
  // The area takes indents and spacing in one call, so the present values are read first and
  // written back. With a left indent of 720 and 120 before, the arguments -1, 240, -1 change the
  // space after to 240 and leave the other two alone.
  target->GetParagraphFormat(&left, &space_before, &right, &space_after, &first);
  if (before != -1) space_before = before;
  if (after != -1) space_after = after;
  return target->SetParagraphFormat(left, space_before, right, space_after, first) != 0;
}

bool CPdfConvertWorker::SetParagraphKeep(int32_t keep_together, int32_t keep_next, int32_t widow_control) {
  return SetParagraphKeepOn(GetTextTarget(), keep_together, keep_next, widow_control);
}

// For each flag, -1 means no change, 0 off and anything else on. A refusal ends the method, but
// flags set before it stay set.
bool CPdfConvertWorker::SetParagraphKeepOn(pdf::CPdfTextArea* target, int32_t keep_together, int32_t keep_next,
                                           int32_t widow_control) {
  if (target == nullptr) return false;
  if (keep_together != -1 && target->SetKeepTogether(keep_together != 0) == 0) return false;
  if (widow_control != -1 && target->SetWidowControl(widow_control != 0) == 0) return false;
  if (keep_next == -1) return true;
  // In target mode 4 keep-with-next belongs to table rows, not to the text area. It is set on the
  // current row index and the one after it, so index 3 marks 3 and 4.
  if (GetTargetMode() == 4) {
    pdf::CPdfTable* table = FindTable(current_table_);
    if (table == nullptr) return false;
    const int row = GetRowIndex();
    table->SetKeepWithNext(row, keep_next != 0 ? 1 : 0);
    table->SetKeepWithNext(row + 1, keep_next != 0 ? 1 : 0);
    return true;
  }
  return target->SetKeepWithNext(keep_next != 0) != 0;
}

// Because -1 stands for absent, it cannot be used as a real indent; other negative values, such as
// -360 for a hanging first line, are passed on as they are.
bool CPdfConvertWorker::SetIndents(int32_t left, int32_t right, int32_t first) {
  pdf::CPdfTextArea* target = GetTextTarget();
  if (target == nullptr) return false;
  // Every indent is set, 0 included; an absent one (-1) clears the old one.
  const auto indent = [](int32_t value) { return value == -1 ? 0 : value; };
  left = indent(left);
  right = indent(right);
  first = indent(first);
  if (target->SetIndents(left, right, first) == 0) return false;
  return Reflow(*target);
}

namespace {

// Not a kind of stop but an order to drop the stops set so far. It is used both as the kind in
// SetTabStop and as the alignment in a style's list.
constexpr int32_t kClearTabs = 6;

// Any kind other than 2, 3 or 4 becomes a left tab, kClearTabs included, so callers must test for
// that one before they use the result.
pdf::TabStop ToPdfTab(int32_t kind, int32_t position) {
  pdf::TabKind type = pdf::TabKind::kLeft;
  if (kind == 2) type = pdf::TabKind::kRight;
  if (kind == 3) type = pdf::TabKind::kCentre;
  if (kind == 4) type = pdf::TabKind::kDecimal;
  return {type, position};
}

}  // namespace

bool CPdfConvertWorker::SetTabStop(int32_t kind, int32_t position, const std::string&, const std::string&) {
  pdf::CPdfTextArea* target = CurrentPage() != nullptr ? GetTextTarget() : nullptr;
  if (target == nullptr) return false;
  if (kind == kClearTabs) {
    // Forgetting the record makes the next ApplyTabStops build the list anew instead of extending
    // one that is gone.
    applied_tabs_ = {};
    return target->SetTabStops(nullptr, 0) != 0;
  }
  const pdf::TabStop stop = ToPdfTab(kind, position);
  // Must be read before the stop is added, because adding can change the revision and the
  // comparison would then fail on this method's own work.
  const bool tracked = applied_tabs_.target == target && applied_tabs_.target_revision == target->GetTabRevision();
  if (target->AddTabStop(stop.kind, stop.position) == 0) return false;
  if (tracked) {
    // The stop is noted as an extra, apart from those of the style, so that ApplyTabStops can take
    // it away again. The new revision is stored with it, or the record would look out of date.
    applied_tabs_.extras.push_back(stop);
    applied_tabs_.target_revision = target->GetTabRevision();
  } else {
    applied_tabs_ = {};
  }
  return true;
}

// Makes the area's stops equal to the style's, with as little work as the record allows. If a
// style had two stops applied, SetTabStop added one more and the style has since gained a third,
// the extra is removed and just the third is added. Otherwise the list is rebuilt.
void CPdfConvertWorker::ApplyTabStops(pdf::CPdfTextArea* target, const CStyleDefinition& style) {
  if (target == nullptr) return;
  const std::vector<CTabStop>& stops = style.tab_stops;
  AppliedTabs& applied = applied_tabs_;
  // The short way needs an untouched area, a style of the same lineage that has not shrunk, and no
  // clearing entry among its new stops, since that would also drop stops already applied.
  const bool in_step = applied.target == target && applied.target_revision == target->GetTabRevision() &&
                       applied.style_lineage == style.GetTabLineage() && applied.style_count <= stops.size() &&
                       std::none_of(stops.begin() + static_cast<long>(applied.style_count), stops.end(),
                                    [](const CTabStop& stop) { return stop.alignment == kClearTabs; });
  if (in_step) {
    for (auto extra = applied.extras.rbegin(); extra != applied.extras.rend(); ++extra) {
      target->RemoveTabStop(extra->kind, extra->position);
    }
    for (size_t i = applied.style_count; i < stops.size(); ++i) {
      const pdf::TabStop stop = ToPdfTab(stops[i].alignment, stops[i].position);
      target->AddTabStop(stop.kind, stop.position);
    }
  } else if (target->GetKind() == pdf::AreaKind::kPageArea) {
    // A header or footer passes each stop that it takes on to the other
    // pages of its section.
    target->SetTabStops(nullptr, 0);
    for (const CTabStop& stop : stops) {
      const pdf::TabStop converted = ToPdfTab(stop.alignment, stop.position);
      if (stop.alignment == kClearTabs) {
        target->SetTabStops(nullptr, 0);
      } else {
        target->AddTabStop(converted.kind, converted.position);
      }
    }
  } else {
    // As clearing the stops and adding the style's one by one would: a
    // clearing stop drops those before it, a negative position is no stop.
    std::vector<pdf::TabStop> sorted;
    for (const CTabStop& stop : stops) {
      if (stop.alignment == kClearTabs) {
        sorted.clear();
      } else if (stop.position >= 0) {
        sorted.push_back(ToPdfTab(stop.alignment, stop.position));
      }
    }
    // The stops of left 720, clear, right 1440 and decimal -5 leave right 1440 alone in the list.
    // Handing the list over in one call replaces whatever the area had.
    target->SetTabStops(sorted.data(), static_cast<int>(sorted.size()));
  }
  // Has to come last, as the revision must be the one after all changes above. The extras start
  // empty again.
  applied = {target, target->GetTabRevision(), style.GetTabLineage(), stops.size(), {}};
}

bool CPdfConvertWorker::SetDecimalTab(int32_t interval, int32_t decimal_mark) {
  return SetDecimalTabOn(CurrentPage() != nullptr ? GetTextTarget() : nullptr, interval, decimal_mark);
}

// The decimal mark is 1 for a comma and 2 for a point; any other value changes nothing and returns
// false.
bool CPdfConvertWorker::SetDecimalTabOn(pdf::CPdfTextArea* target, int32_t interval, int32_t decimal_mark) {
  char character;
  if (decimal_mark == 1) {
    character = ',';
  } else if (decimal_mark == 2) {
    character = '.';
  } else {
    return false;
  }
  if (document_ == nullptr) return false;
  // The document's setting changes even when there is no text area, although the method then
  // returns false.
  document_->SetDecimalTab(interval, character);
  if (target == nullptr || target->SetDefaultTabs(interval, character) == 0) return false;
  return Reflow(*target);
}

bool CPdfConvertWorker::SetAlignment(int32_t alignment) { return SetAlignmentOn(GetTextTarget(), alignment); }

// Values outside 1 to 4 leave the area's alignment as it was. Note that 1 is centred and 2 is
// left.
bool CPdfConvertWorker::SetAlignmentOn(pdf::CPdfTextArea* target, int32_t alignment) {
  pdf::Alignment code;
  switch (alignment) {
    case 1:
      code = pdf::Alignment::kCentre;
      break;
    case 2:
      code = pdf::Alignment::kLeft;
      break;
    case 3:
      code = pdf::Alignment::kRight;
      break;
    case 4:
      code = pdf::Alignment::kJustified;
      break;
    default:
      return false;
  }
  return target != nullptr && target->SetAlignment(code) != 0;
}

// The test for -1 comes before the area is looked up, so "no change" succeeds even where there is
// no area.
bool CPdfConvertWorker::ParagraphPageBreak(int32_t value) {
  return value == -1 || ParagraphPageBreakOn(GetTextTarget(), value);
}

bool CPdfConvertWorker::ParagraphPageBreakOn(pdf::CPdfTextArea* target, int32_t value) {
  if (value == -1) return true;
  return target != nullptr && target->SetPageBreakBefore(value != 0) != 0;
}

// The SetCurrent methods below just store a name, size and code page; nothing reaches the document
// until this call passes them to SetFont.
bool CPdfConvertWorker::ApplyCurrentFont() {
  return SetFont(default_font_name_, default_font_size_, default_code_page_);
}

bool CPdfConvertWorker::SetFont(const std::string& name, int32_t size, const std::string& code_page) {
  pdf::CPdfDocument* active = ActiveTarget();
  if (active == nullptr) return false;
  // A size below 1 keeps the current one.
  const float points = size >= 1 ? static_cast<float>(size) : active->GetFontSize();
  // The font is set on the document before an area is looked for, so a false result further down
  // does not mean that the font is unchanged.
  if (active->SetFontWithSize(StripBlanks(name).c_str(), points, ParseInteger(code_page)) == nullptr) return false;
  pdf::CPdfTextArea* target = CurrentPage() != nullptr ? GetTextTarget() : nullptr;
  if (target == nullptr) return false;
  target->RefreshLastLine();
  return Reflow(*target);
}

// Like SetCodePage and SetFontStyle, this touches the document alone: it needs no text area and
// flows no pages.
bool CPdfConvertWorker::SetFontName(const std::string& name) {
  pdf::CPdfDocument* active = ActiveTarget();
  return active != nullptr && active->SetFont(StripBlanks(name).c_str()) != nullptr;
}

bool CPdfConvertWorker::SetCodePage(const std::string& code_page) {
  pdf::CPdfDocument* active = ActiveTarget();
  return active != nullptr && active->SetCodePage(ParseInteger(code_page)) != 0;
}

bool CPdfConvertWorker::SetFontSize(int32_t size) {
  pdf::CPdfDocument* active = ActiveTarget();
  if (active == nullptr) return false;
  active->SetFontSize(static_cast<float>(size));
  pdf::CPdfTextArea* target = CurrentPage() != nullptr ? GetTextTarget() : nullptr;
  if (target == nullptr) return false;
  target->RefreshLastLine();
  return Reflow(*target);
}

// Codes come in pairs, as ApplyCharacterFormatting uses them: an odd one turns an attribute on and
// the even one after it turns it off, so 3 is italic and 4 not italic. Values outside 1 to 10 are
// passed as 0.
bool CPdfConvertWorker::SetFontStyle(int32_t style) {
  pdf::CPdfDocument* active = ActiveTarget();
  if (active == nullptr) return false;
  return active->SetFontStyle(style >= 1 && style <= 10 ? style : 0) != 0;
}

bool CPdfConvertWorker::SetTextColor(CColorValue color) {
  pdf::CPdfTextArea* target = CurrentPage() != nullptr ? GetTextTarget() : nullptr;
  return target != nullptr && ToPdfColor(color, target->GetTextColor());
}

bool CPdfConvertWorker::SetCurrentFontName(const std::string& name) {
  default_font_name_ = StripBlanks(name);
  return true;
}

bool CPdfConvertWorker::SetCurrentCodePage(const std::string& code_page) {
  default_code_page_ = code_page;
  return true;
}

bool CPdfConvertWorker::SetCurrentFontSize(int32_t size) {
  default_font_size_ = size;
  return true;
}

// Sends an on or off code for every attribute, so that bold or underline from an earlier style
// does not carry over. Results are ignored, and one failing step does not stop the next.
void CPdfConvertWorker::ApplyCharacterFormatting(const CStyleDefinition& style) {
  SetFont(style.font_name, style.font_size, std::to_string(style.code_page));
  SetTextColor(style.text_color);
  SetFontStyle(style.bold ? 1 : 2);
  SetFontStyle(style.underline ? 5 : 6);
  SetFontStyle(style.italic ? 3 : 4);
  SetFontStyle(style.double_underline ? 7 : 8);
  SetFontStyle(style.strike ? 9 : 10);
}

void CPdfConvertWorker::ApplyParagraphFormatting(const CStyleDefinition& style) {
  pdf::CPdfTextArea* target = GetTextTarget();
  SetParagraphKeepOn(target, style.keep_together, style.keep_next, style.widow_control);
  ParagraphPageBreakOn(target, style.page_break_before);
  int32_t before = 0, after = 0, line = 0, fourth = 0;
  style.GetSpacing(before, after, line, fourth);
  // The spacing step writes the area's present indents back, so those that SetIndents set just
  // before survive.
  SetParagraphSpacingOn(target, before, after, line);
  SetAlignmentOn(target, style.alignment);
  ApplyTabStops(target, style);
  // This is the one step here that calls Reflow, so it comes after the others and the flow sees
  // their settings.
  SetDecimalTabOn(target, style.decimal_tab_position, style.decimal_character_kind);
}

// Numbers a style at most once. With the counter at 5, a permanent style numbered -1 gets 5 and
// the counter moves to 6; a second call changes nothing. The normal style gets 0 and uses up no
// number, and a style that is not permanent keeps what it has.
bool CPdfConvertWorker::DefineStyle(CStyleDefinition* style) {
  if (style == nullptr) return false;
  const bool create = style->permanent && style->style_number == -1;
  if (style->IsNormal()) {
    style->style_number = 0;
  } else if (!create) {
    return true;
  }
  // The definition only numbers the style; it is applied where it is used.
  if (style->style_number == -1) style->style_number = next_style_number_++;
  return true;
}

// Unknown events are ignored, and failures of single settings are not reported to the caller.
void CPdfConvertWorker::ApplyStyle(int32_t kind, CStyleDefinition* style) {
  switch (static_cast<StyleEvent>(kind)) {
    case StyleEvent::kSecondRead: {
      // The body begins in "Normal".
      CBridgeToStyleManager* styles = style_bridge();
      CStyleDefinition* normal = styles != nullptr ? styles->FindNormalStyle() : nullptr;
      if (normal == nullptr) return;
      DefineStyle(normal);
      ApplyCharacterFormatting(*normal);
      SetIndents(normal->left_indent, normal->right_indent, normal->first_indent);
      ApplyParagraphFormatting(*normal);
      return;
    }
    case StyleEvent::kParagraphStyle: {
      if (style == nullptr) return;
      if (style->style_number == -1) {
        // DefineStyle gives new numbers to permanent styles only, so the flag is raised for the
        // call and then put back, leaving the caller's style with its own flag and a number.
        const bool permanent = style->permanent;
        style->permanent = true;
        DefineStyle(style);
        style->permanent = permanent;
      }
      if (style->style_number == -1) return;
      ApplyCharacterFormatting(*style);
      SetIndents(style->left_indent, style->right_indent, style->first_indent);
      ApplyParagraphFormatting(*style);
      return;
    }
    // These events change character settings alone; the paragraph around them keeps its indents,
    // tabs and spacing.
    case StyleEvent::kCharacterScopeOpened:
    case StyleEvent::kCharacterScopeClosed:
    case StyleEvent::kFrameClosed:
      if (style != nullptr) ApplyCharacterFormatting(*style);
      return;
    // Indents are not part of ApplyParagraphFormatting, so this event leaves them as they are.
    case StyleEvent::kParagraphAttributes:
      if (style != nullptr) ApplyParagraphFormatting(*style);
      return;
    default:
      return;
  }
}

}  // namespace vexo
