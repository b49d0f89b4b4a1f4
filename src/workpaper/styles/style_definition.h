#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "workpaper/styles/color_value.h"

namespace vexo {

// Bits of CStyleDefinition::attribute_bits: which character attributes an
// entry sets itself.
enum StyleAttributeBit : int32_t {
  kStyleBold = 0x01,
  kStyleItalic = 0x02,
  kStyleUnderline = 0x04,
  kStyleDoubleUnderline = 0x08,
  kStyleStrike = 0x10,
  kStyleFontName = 0x20,
  kStyleFontSize = 0x40,
  kStyleTextColor = 0x80,
  kStyleBackgroundColor = 0x100,
  kStyleCodePage = 0x200,
  kStyleInheritsAll = 0x8000,  // made by CopyFrom: takes what it does not set
};

enum class StyleAlignment : int32_t { kCenter = 1, kLeft = 2, kRight = 3, kJustified = 4 };

struct CTabStop {
  int32_t position = 0;
  int32_t alignment = 0;
  std::string decimal_character = ".";
  std::string leader;
};

class CVexoClassProperty {
 public:
  CVexoClassProperty() = default;
  CVexoClassProperty(std::string name, int32_t type, std::string value)
      : name(std::move(name)), type(type), value(std::move(value)) {}
  virtual ~CVexoClassProperty() = default;
  CVexoClassProperty(const CVexoClassProperty&) = default;
  CVexoClassProperty& operator=(const CVexoClassProperty&) = default;

  std::string name;
  int32_t type = 0;
  std::string value;
};

// One named style, or one entry of the style stack.
class CStyleDefinition {
 public:
  // All colour components at -1, then the reset values without a name.
  CStyleDefinition();
  explicit CStyleDefinition(std::string name);
  CStyleDefinition(const CStyleDefinition& other) { Assign(other); }
  CStyleDefinition& operator=(const CStyleDefinition& other) {
    Assign(other);
    return *this;
  }

  void Reset(bool with_name);
  // Everything, tab stops and class properties deep.
  void Assign(const CStyleDefinition& other);
  // The formatting only; attribute bits become 0, the identity stays.
  void CopyFormatting(const CStyleDefinition& other);
  // Identity and the character attributes that the other sets; marks 0x8000.
  void CopyFrom(const CStyleDefinition* other);
  // The character attributes of `other` named by `mask`.
  void TakeAttributes(const CStyleDefinition& other, int32_t mask);

  [[nodiscard]] bool IsNormal() const { return name == "Normal"; }

  void SetIndents(int32_t left, int32_t right, int32_t first);
  void SetSpacing(int32_t before, int32_t after, int32_t line, int32_t fourth);
  void GetSpacing(int32_t& before, int32_t& after, int32_t& line, int32_t& fourth) const;
  void SetTextColor(ColorSpace space, double c0, double c1, double c2, double c3);
  void SetBackgroundColor(ColorSpace space, double c0, double c1, double c2, double c3);

  // Appends a stop; the stops before it stay as they were.
  void AddTab(int32_t position, int32_t alignment, const std::string& decimal_character, const std::string& leader);
  void ClearTabs();
  // Names the list of tab stops: two lists with one lineage agree on their
  // stops as far as both reach, for AddTab only appends. Every other change
  // of the list, and every copy, takes a new lineage, so that an output
  // worker can add only the stops that came after those it applied last.
  [[nodiscard]] uint64_t GetTabLineage() const { return tab_lineage_; }
  [[nodiscard]] size_t GetTabStopCount() const { return tab_stops.size(); }
  [[nodiscard]] const CTabStop* GetTabStop(size_t i) const { return i < tab_stops.size() ? &tab_stops[i] : nullptr; }

  void SetClassProperty(const CVexoClassProperty& property);
  // In name order; null out of range.
  [[nodiscard]] const CVexoClassProperty* GetClassProperty(size_t i) const;
  [[nodiscard]] size_t GetClassPropertyCount() const { return class_properties.size(); }
  void ClearClassProperties() { class_properties.clear(); }

  std::string name;
  int32_t type = 0;  // 1 paragraph style, 2 character style
  int32_t style_number = -1;
  int32_t attribute_bits = 0;
  bool permanent = true;
  std::string next_style;
  std::string font_name;
  int32_t font_size = 0;
  CColorValue text_color;
  CColorValue background_color;
  int32_t code_page = 0;
  bool bold = false;
  bool italic = false;
  bool underline = false;
  bool double_underline = false;
  bool strike = false;
  int32_t left_indent = -1;
  int32_t right_indent = -1;
  int32_t first_indent = -1;
  int32_t alignment = static_cast<int32_t>(StyleAlignment::kLeft);
  int32_t keep_together = -1;
  int32_t keep_next = -1;
  int32_t widow_control = -1;
  int32_t page_break_before = 0;
  int32_t space_before = 0;
  int32_t space_after = 0;
  int32_t line_spacing = 0;
  int32_t fourth_spacing = 0;
  int32_t decimal_tab_position = 0;
  int32_t decimal_character_kind = 0;  // 1 comma, 2 any other
  std::vector<CTabStop> tab_stops;
  std::map<std::string, CVexoClassProperty> class_properties;

 private:
  void CopyParagraph(const CStyleDefinition& other);

  uint64_t tab_lineage_ = 0;
};

}  // namespace vexo
