#include "workpaper/styles/style_definition.h"

#include <atomic>

namespace vexo {
namespace {

uint64_t NewTabLineage() {
  static std::atomic<uint64_t> last{0};
  return ++last;
}

}  // namespace

CStyleDefinition::CStyleDefinition() { Reset(false); }

CStyleDefinition::CStyleDefinition(std::string style_name) {
  Reset(false);
  name = std::move(style_name);
}

void CStyleDefinition::Reset(bool with_name) {
  if (with_name) name = "Normal";
  type = 0;
  style_number = -1;
  attribute_bits = 0;
  permanent = true;
  next_style.clear();
  font_name = "Arial";
  font_size = 12;
  text_color = CColorValue(ColorSpace::kRgb, 0, 0, 0, -1.0);
  background_color = CColorValue(ColorSpace::kRgb, 255, 255, 255, -1.0);
  code_page = 1252;
  bold = italic = underline = double_underline = strike = false;
  left_indent = right_indent = first_indent = -1;
  alignment = static_cast<int32_t>(StyleAlignment::kLeft);
  keep_together = keep_next = widow_control = -1;
  page_break_before = 0;
  space_before = space_after = line_spacing = fourth_spacing = 0;
  decimal_tab_position = 0;
  decimal_character_kind = 0;
  ClearTabs();
  class_properties.clear();
}

void CStyleDefinition::Assign(const CStyleDefinition& other) {
  if (&other == this) return;
  name = other.name;
  type = other.type;
  style_number = other.style_number;
  attribute_bits = other.attribute_bits;
  permanent = other.permanent;
  font_name = other.font_name;
  font_size = other.font_size;
  text_color = other.text_color;
  background_color = other.background_color;
  code_page = other.code_page;
  bold = other.bold;
  italic = other.italic;
  underline = other.underline;
  double_underline = other.double_underline;
  strike = other.strike;
  CopyParagraph(other);
}

void CStyleDefinition::CopyParagraph(const CStyleDefinition& other) {
  next_style = other.next_style;
  left_indent = other.left_indent;
  right_indent = other.right_indent;
  first_indent = other.first_indent;
  alignment = other.alignment;
  keep_together = other.keep_together;
  keep_next = other.keep_next;
  widow_control = other.widow_control;
  page_break_before = other.page_break_before;
  space_before = other.space_before;
  space_after = other.space_after;
  line_spacing = other.line_spacing;
  fourth_spacing = other.fourth_spacing;
  decimal_tab_position = other.decimal_tab_position;
  decimal_character_kind = other.decimal_character_kind;
  tab_stops = other.tab_stops;
  tab_lineage_ = NewTabLineage();
  class_properties = other.class_properties;
}

void CStyleDefinition::CopyFormatting(const CStyleDefinition& other) {
  if (&other == this) {
    attribute_bits = 0;
    return;
  }
  TakeAttributes(other, kStyleBold | kStyleItalic | kStyleUnderline | kStyleDoubleUnderline | kStyleStrike |
                            kStyleFontName | kStyleFontSize | kStyleTextColor | kStyleBackgroundColor | kStyleCodePage);
  CopyParagraph(other);
  attribute_bits = 0;
}

void CStyleDefinition::TakeAttributes(const CStyleDefinition& other, int32_t mask) {
  if (mask & kStyleFontName) font_name = other.font_name;
  if (mask & kStyleFontSize) font_size = other.font_size;
  if (mask & kStyleTextColor) text_color = other.text_color;
  if (mask & kStyleBackgroundColor) background_color = other.background_color;
  if (mask & kStyleCodePage) code_page = other.code_page;
  if (mask & kStyleBold) bold = other.bold;
  if (mask & kStyleItalic) italic = other.italic;
  if (mask & kStyleUnderline) underline = other.underline;
  if (mask & kStyleDoubleUnderline) double_underline = other.double_underline;
  if (mask & kStyleStrike) strike = other.strike;
}

void CStyleDefinition::CopyFrom(const CStyleDefinition* other) {
  if (other != nullptr && other != this) {
    name = other->name;
    type = other->type;
    style_number = other->style_number;
    attribute_bits = other->attribute_bits;
    permanent = other->permanent;
    TakeAttributes(*other, other->attribute_bits);
    class_properties = other->class_properties;
  }
  attribute_bits |= kStyleInheritsAll;
}

void CStyleDefinition::SetIndents(int32_t left, int32_t right, int32_t first) {
  left_indent = left;
  right_indent = right;
  first_indent = first;
}

void CStyleDefinition::SetSpacing(int32_t before, int32_t after, int32_t line, int32_t fourth) {
  space_before = before;
  space_after = after;
  line_spacing = line;
  fourth_spacing = fourth;
}

void CStyleDefinition::GetSpacing(int32_t& before, int32_t& after, int32_t& line, int32_t& fourth) const {
  before = space_before;
  after = space_after;
  line = line_spacing;
  fourth = fourth_spacing;
}

void CStyleDefinition::SetTextColor(ColorSpace space, double c0, double c1, double c2, double c3) {
  text_color = CColorValue(space, c0, c1, c2, c3);
  attribute_bits |= kStyleTextColor;
}

void CStyleDefinition::SetBackgroundColor(ColorSpace space, double c0, double c1, double c2, double c3) {
  background_color = CColorValue(space, c0, c1, c2, c3);
  attribute_bits |= kStyleBackgroundColor;
}

void CStyleDefinition::AddTab(int32_t position, int32_t tab_alignment, const std::string& decimal_character,
                              const std::string& leader) {
  tab_stops.push_back(CTabStop{position, tab_alignment, decimal_character, leader});
}

void CStyleDefinition::ClearTabs() {
  tab_stops.clear();
  tab_lineage_ = NewTabLineage();
}

void CStyleDefinition::SetClassProperty(const CVexoClassProperty& property) {
  class_properties.insert_or_assign(property.name, property);
}

const CVexoClassProperty* CStyleDefinition::GetClassProperty(size_t i) const {
  if (i >= class_properties.size()) return nullptr;
  auto it = class_properties.begin();
  std::advance(it, static_cast<std::ptrdiff_t>(i));
  return &it->second;
}

}  // namespace vexo
