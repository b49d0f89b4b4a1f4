#pragma once

#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "platform/host/host_ids.h"
#include "platform/host/widget.h"

namespace vexo::host {

// The static tables through which a plug-in declares its user interface.
// Texts marked as keys are translated through the string tables.

struct StringEntry {
  const char* key;
  const char* text;
};

struct StringTable {
  int32_t id;
  std::span<const StringEntry> entries;
};

// Language codes of the host's locales.
enum class Language : int32_t { kEnglish = 1, kFrench = 2, kGerman = 3, kJapanese = 5 };
inline constexpr int32_t kAnyFeatureSet = -1;

struct LocaleEntry {
  int32_t language;
  int32_t feature_set;  // kAnyFeatureSet for every feature set
  int32_t table;
};

struct MenuEntry {
  ActionID action;
  const char* path;
  double position;
};

struct ActionEntry {
  ActionID action;
  const char* name_key;
  uint32_t enabling;
  bool in_shortcut_editor;
};

struct WidgetSpec {
  WidgetID id;
  WidgetKind kind;
  const char* text;  // a key, or nullptr
  int32_t parent;    // index into the view's widgets, -1 for the view's root
  Frame frame;
  int32_t picture = 0;
  ClassID class_id = ClassID{};
  std::span<const char* const> entries = {};
};

struct ViewSpec {
  ViewID id;
  ClassID class_id;
  std::span<const WidgetSpec> widgets;
};

struct InterfacePair {
  InterfaceID interface_id;
  ImplementationID implementation_id;
};

struct ClassDescription {
  bool add_in;
  ClassID class_id;
  ClassID parent;
  std::span<const InterfacePair> pairs;
};

struct PanelEntry {
  ViewID view;
  WidgetID widget;
  ClassID class_id;
  const char* title_key;
};

struct TipEntry {
  WidgetID widget;
  const char* key;
};

struct PictureEntry {
  int32_t id;
  const char* glyph;  // how a text host draws it
};

struct IdNameEntry {
  IdKind kind;
  uint32_t value;
  const char* name;
};

struct PlugInResources {
  PlugInID plug_in;
  const char* version_text;
  std::span<const ClassDescription> classes;
  std::span<const StringTable> string_tables;
  std::span<const LocaleEntry> locales;
  int32_t untranslated_table;
  std::span<const MenuEntry> menus;
  std::span<const ActionEntry> actions;
  ClassID action_component_class;
  std::span<const ViewSpec> views;
  std::span<const PanelEntry> panels;
  std::span<const TipEntry> tips;
  std::span<const PictureEntry> pictures;
  std::span<const IdNameEntry> id_names;
};

}  // namespace vexo::host
