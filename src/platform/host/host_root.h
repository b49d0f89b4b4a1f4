#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "platform/host/document_list.h"
#include "platform/host/host_object.h"
#include "platform/host/host_services.h"
#include "platform/host/implementation_registry.h"
#include "platform/host/resources.h"
#include "platform/host/selection.h"
#include "platform/host/subject.h"
#include "platform/host/widget.h"

namespace vexo::host {

class CHostRoot;

// The workspace object: it keeps the persistent implementations of the
// plug-ins, which mark it dirty when their data change.
class CWorkspace : public CHostObject {
 public:
  explicit CWorkspace(CHostRoot* root) : CHostObject(ClassID{0x2201}), root_(root) {}
  ~CWorkspace() override { DestroyImplementations(); }
  void Dirty(ImplementationID id, bool dirty);
  [[nodiscard]] bool IsDirty() const { return dirty_; }
  void ClearDirty() { dirty_ = false; }
  [[nodiscard]] CHostRoot* GetRoot() const { return root_; }

  // The text style that the default-text-style command sets: a paragraph
  // style by name and the attributes that override it.
  struct DefaultTextStyle {
    std::string paragraph_style;
    AttributeMap overrides;
    bool operator==(const DefaultTextStyle&) const = default;
  };
  DefaultTextStyle default_text_style;

 private:
  CHostRoot* root_;
  bool dirty_ = false;
};

// A dialog made from a view: its root widget carries the dialog's class.
struct HostDialog {
  std::unique_ptr<CWidget> widget;
  bool open = false;
  bool ok = false;
};

// The host's root object: registry, workspace, document list, utilities and
// locale. Everything the plug-in reaches starts here.
class CHostRoot : public CHostObject {
 public:
  explicit CHostRoot(std::ostream& out);
  ~CHostRoot() override;

  [[nodiscard]] CImplementationRegistry* GetRegistry() const;
  [[nodiscard]] CWorkspace* GetWorkspace() const { return workspace_.get(); }
  [[nodiscard]] CSubject& GetDocumentList() { return document_list_; }
  // The open layout documents; they signal through the document list.
  [[nodiscard]] CDocumentList& GetDocuments() { return *documents_; }
  // The abstract selection, with its concrete text selection.
  [[nodiscard]] CActiveSelection& GetActiveSelection() { return *selection_; }
  [[nodiscard]] CHostPrompts& GetPrompts() { return prompts_; }
  [[nodiscard]] const CHostPrompts& GetPrompts() const { return prompts_; }

  // Locale: a language code and a feature set.
  void SetLocale(int32_t language, int32_t feature_set = 0) {
    language_ = language;
    feature_set_ = feature_set;
  }
  [[nodiscard]] int32_t GetLanguage() const { return language_; }
  // The text of a key in the current locale; a text that is no key stands
  // for itself.
  [[nodiscard]] std::string Translate(const std::string& key) const;
  [[nodiscard]] std::string ShownText(const CWidget& widget) const;

  // The plug-in: its resources are taken over and its implementations
  // registered.
  void AddPlugIn(CHostPlugIn* plug_in);
  [[nodiscard]] const PlugInResources* GetResources() const { return resources_; }
  // Builds the workspace's implementations and reads their stored data.
  void OpenWorkspace(const std::string& preferences_path);
  // Writes the persistent data when dirty; false when that failed.
  bool SaveWorkspace();
  void StartServices();
  void StopServices();

  // Objects of plug-in classes.
  [[nodiscard]] std::unique_ptr<CHostObject> CreateObject(ClassID class_id) const;
  [[nodiscard]] std::unique_ptr<CWidget> CreateWidgetFromView(ViewID view) const;

  // Menus and actions.
  [[nodiscard]] CActionComponent* GetActionComponent();
  [[nodiscard]] std::vector<ActionState> GetActionStates(const std::vector<ActionID>& actions);
  // The lines of a menu: items, separators and submenus, in position order.
  struct MenuLine {
    enum class Kind { kItem, kSeparator, kSubmenu } kind;
    ActionID action;
    std::string text;
    bool enabled = true;
    bool checked = false;
  };
  [[nodiscard]] std::vector<MenuLine> ListMenu(const std::string& path);
  [[nodiscard]] std::vector<std::string> ListMenuPaths() const;
  // Runs an enabled action; false when it is unknown or disabled.
  bool RunAction(ActionID action);
  [[nodiscard]] std::string ActionText(ActionID action) const;

  // Panels: made on first show; their observers are attached while shown.
  CWidget* ShowPanel(WidgetID panel);
  void HidePanel(WidgetID panel);
  [[nodiscard]] CWidget* FindPanel(WidgetID panel) const;
  bool ResizePanel(WidgetID panel, int32_t width, int32_t height);

  // Dialogs: made, opened (initialised and attached), waited for in a nested
  // command loop, closed by OK (0x602) or Cancel (0x603).
  HostDialog* CreateNewDialog(ViewID view);
  void OpenDialog(HostDialog* dialog);
  // Runs the nested command loop until the dialog is closed.
  void WaitForDialog(HostDialog* dialog);
  void CloseDialog(HostDialog* dialog, bool ok);
  [[nodiscard]] HostDialog* GetFrontDialog() const;
  [[nodiscard]] HostDialog* FindDialog(const CWidget* widget) const;
  // The loop that takes commands while a dialog waits; it returns false when
  // the commands ran out.
  void SetCommandLoop(std::function<bool(const std::function<bool()>& done)> loop) { command_loop_ = std::move(loop); }
  // Drops closed dialogs; called between commands.
  void CollectClosedDialogs();

  // The two XML view preferences.
  bool show_tagged_frames = false;
  bool show_tag_markers = false;

 private:
  struct PanelState {
    std::unique_ptr<CWidget> widget;
    bool shown = false;
  };
  void AttachObservers(CHostObject& object, bool attach);
  // Runs the responders whose providers offer the signal.
  void Respond(MessageID signal, CHostDocument* document, UID story);
  void PostProcess(TextCommand command, CHostDocument& document, UID story, int32_t start, int32_t end);
  void BuildWidgets(const ViewSpec& view, CWidget& root) const;
  [[nodiscard]] const StringTable* TableForLocale() const;

  std::unique_ptr<CWorkspace> workspace_;
  CSubject document_list_;
  std::unique_ptr<CDocumentList> documents_ = std::make_unique<CDocumentList>(document_list_);
  std::unique_ptr<CActiveSelection> selection_ = std::make_unique<CActiveSelection>(*documents_);
  std::vector<std::unique_ptr<CHostObject>> post_processes_;
  bool post_processes_made_ = false;
  CHostPrompts prompts_;
  int32_t language_ = 1;
  int32_t feature_set_ = 0;
  const PlugInResources* resources_ = nullptr;
  std::string preferences_path_;
  std::vector<std::unique_ptr<CHostObject>> services_;
  std::unique_ptr<CHostObject> action_component_;
  std::map<WidgetID, PanelState> panels_;
  std::vector<std::unique_ptr<HostDialog>> dialogs_;
  std::function<bool(const std::function<bool()>& done)> command_loop_;
};

// The process's one root object while it exists.
[[nodiscard]] CHostRoot* GetHostRoot();

}  // namespace vexo::host
