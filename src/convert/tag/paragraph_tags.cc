// Paragraph ends, line breaks, paragraph formatting and tab stops.
#include "convert/tag/tag_convert_worker.h"

namespace vexo {

namespace {

// The first word found in this order wins, wherever it stands in the value. With none of them the
// result is 0, on which OnParagraphFormat leaves the alignment as it was.
int32_t ParagraphAlignment(const std::string& value) {
  if (ContainsNoCase(value, "left")) return static_cast<int32_t>(StyleAlignment::kLeft);
  if (ContainsNoCase(value, "right")) return static_cast<int32_t>(StyleAlignment::kRight);
  if (ContainsNoCase(value, "center")) return static_cast<int32_t>(StyleAlignment::kCenter);
  if (ContainsNoCase(value, "justified")) return static_cast<int32_t>(StyleAlignment::kJustified);
  return 0;
}

// kTabDefault stands for a tab without a recognised alignment. kTabClear is no alignment:
// OnTabStop sends it to the output to ask for the removal of the tabs.
enum TabKind : int32_t { kTabLeft = 1, kTabRight = 2, kTabCenter = 3, kTabDecimal = 4, kTabDefault = 5, kTabClear = 6 };

int32_t TabAlignment(const CTagAttributes& tag) {
  if (!tag.Has("align=")) return kTabDefault;
  const std::string value = tag.Part("align=");
  if (ContainsNoCase(value, "decimal")) return kTabDecimal;
  if (ContainsNoCase(value, "center")) return kTabCenter;
  if (ContainsNoCase(value, "right")) return kTabRight;
  if (ContainsNoCase(value, "left")) return kTabLeft;
  return kTabDefault;
}

}  // namespace

bool CTagConvertWorker::OnParagraphEnd(const CTagAttributes&, const CTagRecord&) {
  if (!Output()) return true;
  output()->NewParagraph();
  // A page break asked for one paragraph does not carry on to the next.
  if (page_break_pending_) {
    // The flag was raised by OnParagraphFormat for a nonzero "pagebreak=". The stack is reset only
    // after NewParagraph, once the paragraph that asked for the break has ended.
    style_manager().stack().SetPageBreak(0);
    page_break_pending_ = false;
  }
  return true;
}

bool CTagConvertWorker::OnLineBreak(const CTagAttributes&, const CTagRecord&) {
  return Output() ? output()->NewLine() : true;
}

bool CTagConvertWorker::OnTab(const CTagAttributes&, const CTagRecord&) {
  return Output() ? output()->InsertTab() : true;
}

// Each attribute has two possible destinations. While Output() holds, the style stack is changed
// first, then ApplyStyle runs, then the output is told; inside a style definition the value is
// stored in that definition instead. With neither, the tag has no effect and still gives true.
bool CTagConvertWorker::OnParagraphFormat(const CTagAttributes& tag, const CTagRecord&) {
  const bool scope = Output();
  CStyleDefinition* style = state_ == ReadingState::kInDefinition ? InDefinition() : nullptr;
  CStyleStack& stack = style_manager().stack();
  auto scope_done = [this] { ApplyStyle(StyleEvent::kParagraphAttributes, Current()); };
  if (tag.Has("pagebreak=")) {
    const int32_t v = ParseInteger(tag.Part("pagebreak="));
    if (scope) {
      stack.SetPageBreak(v);
      // "pagebreak=0" also clears a break that is still pending, so OnParagraphEnd then has
      // nothing to reset.
      page_break_pending_ = v != 0;
      scope_done();
      output()->ParagraphPageBreak(v);
    } else if (style != nullptr) {
      style->page_break_before = v;
    }
  }
  if (tag.Has("keepnext=")) {
    const int32_t v = ParseInteger(tag.Part("keepnext="));
    if (scope) {
      stack.SetKeepNext(v);
      scope_done();
      // The three places are keep, keep with next and widow control; -1 fills the two that this
      // attribute does not set. That is why the definition branches do not store a -1 read from
      // the markup.
      output()->SetParagraphKeep(-1, v, -1);
    } else if (style != nullptr && v != -1) {
      style->keep_next = v;
    }
  }
  if (tag.Has("keep=")) {
    const int32_t v = ParseInteger(tag.Part("keep="));
    if (scope) {
      stack.SetKeep(v);
      scope_done();
      output()->SetParagraphKeep(v, -1, -1);
    } else if (style != nullptr && v != -1) {
      style->keep_together = v;
    }
  }
  if (tag.Has("widow=")) {
    const int32_t v = ParseInteger(tag.Part("widow="));
    if (scope) {
      stack.SetWidow(v);
      scope_done();
      output()->SetParagraphKeep(-1, -1, v);
    } else if (style != nullptr && v != -1) {
      style->widow_control = v;
    }
  }
  if (tag.Has("align=")) {
    const int32_t code = ParagraphAlignment(tag.Part("align="));
    // An unknown word must not overwrite an alignment set earlier.
    if (code != 0) {
      if (scope) {
        stack.SetAlignment(code);
        scope_done();
        output()->SetAlignment(code);
      } else if (style != nullptr) {
        style->alignment = code;
      }
    }
  }
  // One of the three is enough to set all of them, and those left out are passed as -1. With only
  // "left=10" in millimetres the call is SetIndents(566, -1, -1).
  if (tag.Has("left=") || tag.Has("right=") || tag.Has("indent=")) {
    const int32_t left = Length(tag, "left=", -1);
    const int32_t right = Length(tag, "right=", -1);
    const int32_t first = Length(tag, "indent=", -1);
    if (scope) {
      stack.SetIndents(left, right, first);
      scope_done();
      output()->SetIndents(left, right, first);
    } else if (style != nullptr) {
      style->SetIndents(left, right, first);
    }
  }
  // Unlike the blocks above, spacing is not tied to the presence of its attributes: a tag that
  // gives only "align=" also passes 0 for all three distances.
  const int32_t before = Length(tag, "spacebefore=", 0);
  const int32_t after = Length(tag, "spaceafter=", 0);
  const int32_t line = Length(tag, "linespace=", 0);
  if (scope) {
    stack.SetSpacing(before, after, line, 0);
    scope_done();
    output()->SetParagraphSpacing(before, after, line, 0);
  } else if (style != nullptr) {
    style->SetSpacing(before, after, line, 0);
  }
  return true;
}

bool CTagConvertWorker::OnTabDefault(const CTagAttributes& tag, const CTagRecord&) {
  // 1 stands for the comma, also when "decimal=" is missing; a value without the word "comma"
  // gives 2.
  const int32_t mark = (!tag.Has("decimal=") || ContainsNoCase(tag.Part("decimal="), "comma")) ? 1 : 2;
  // The default is text read in the current unit, so it is 708 twips in millimetres and 3000 in
  // picas.
  const int32_t interval = ParseLength(tag.Has("pos=") ? tag.Part("pos=") : std::string("12.5"), unit_);
  if (Output()) {
    style_manager().stack().SetDecimalTab(interval, mark);
    ApplyStyle(StyleEvent::kParagraphAttributes, Current());
    return output()->SetDecimalTab(interval, mark);
  }
  if (state_ == ReadingState::kInDefinition) {
    CStyleDefinition* style = InDefinition();
    style->decimal_tab_position = interval;
    style->decimal_character_kind = mark;
    return true;
  }
  return false;
}

bool CTagConvertWorker::OnTabStop(const CTagAttributes& tag, const CTagRecord&) {
  const bool scope = Output();
  CStyleDefinition* style = state_ == ReadingState::kInDefinition ? InDefinition() : nullptr;
  CStyleStack& stack = style_manager().stack();
  // Clearing comes before the new tab is added and does not end the handler, so a tag with both
  // "clear" and "pos=" replaces the old tabs by one new tab.
  if (tag.HasWord("clear")) {
    if (scope) {
      stack.ClearTabs();
      ApplyStyle(StyleEvent::kParagraphAttributes, Current());
      output()->SetTabStop(kTabClear, 0, std::string(), std::string());
    } else if (style != nullptr) {
      style->ClearTabs();
    }
  }
  const int32_t kind = TabAlignment(tag);
  const std::string decimal = tag.Part("decchar=");
  const std::string leader = tag.Part("leader=");
  // Without a position no tab is added, but a "clear" in the same tag has already taken effect.
  if (!tag.Has("pos=")) return false;
  const int32_t position = Length(tag, "pos=", 0);
  if (scope) {
    stack.AddTab(position, kind, decimal, leader);
    ApplyStyle(StyleEvent::kParagraphAttributes, Current());
    // The position goes to the stack and to the output alike, so both hold the same tab.
    return output()->SetTabStop(kind, position, decimal, leader);
  }
  if (style != nullptr) style->AddTab(position, kind, decimal, leader);
  return false;
}

}  // namespace vexo
