/*
 * Ties one plug-in's resource tables to live objects: the registry fills objects, widgets,
 * documents and the workspace with implementations, and lookups by interface ID then find the
 * roles to call. AddPlugIn has to come first, since services, menus, panels, dialogs and
 * translation read the resources it stores. Document signals and text commands arrive through
 * callbacks set in the constructor and go on to responders and post-processes. Preferences pass
 * from file to workspace in OpenWorkspace and back in SaveWorkspace while the dirty flag is set.
 * Panels and dialogs share one pattern: a widget tree is built from a view, and its observers are
 * attached only while it is shown or open.
 */
#include "platform/host/host_root.h"

#include <algorithm>

#include "platform/host/host_stream.h"
#include "platform/os/file_system.h"
#include "platform/os/replace_file.h"

namespace vexo::host {
namespace {

// The preferences file: a magic word, then per persistent implementation its
// ID, the length of its data and the data.
constexpr int32_t kPreferencesMagic = 0x50584856;  // "VHXP"

// Not owned. The root constructed last is the one found here, and a root clears the pointer only
// if it is still its own.
CHostRoot* g_root = nullptr;

// Returns false for a missing, empty or foreign file and for a damaged one, but records read
// before the damage stay in the map. A zero or negative count gives no records; when an ID comes
// twice, the later data win.
bool ReadPreferences(const std::string& path, std::map<uint32_t, std::string>& records) {
  int64_t size = 0;
  if (!GetFileSizeOf(path, size) || size <= 0) return false;
  std::string bytes(static_cast<size_t>(size), '\0');
  if (!ReadFileToBuffer(path, size, bytes.data())) return false;
  bytes.resize(static_cast<size_t>(size));
  CHostStream stream = CHostStream::ForReading(std::move(bytes));
  int32_t magic = 0;
  int32_t count = 0;
  stream.ReadWrite(magic);
  stream.ReadWrite(count);
  if (magic != kPreferencesMagic) return false;
  for (int32_t i = 0; i < count && !stream.Failed(); ++i) {
    int32_t id = 0;
    std::string data;
    stream.ReadWrite(id);
    stream.ReadWriteBytes(data);
    // A record cut short is dropped whole, so half-read data never reach an implementation.
    if (!stream.Failed()) records[static_cast<uint32_t>(id)] = std::move(data);
  }
  return !stream.Failed();
}

}  // namespace

// Can only set the flag: false is ignored, because the one flag covers all implementations and one
// of them being unchanged says nothing about the others. ClearDirty resets it after a load or a
// successful save.
void CWorkspace::Dirty(ImplementationID id, bool dirty) {
  (void)id;
  if (dirty) dirty_ = true;
}

CHostRoot::CHostRoot(std::ostream& out) : CHostObject(ClassID{0x101}), prompts_(out) {
  // The registry is itself an implementation of the root. GetRegistry finds it by this interface
  // ID, so it must be in place before anything is populated.
  AddImplementation(InterfaceID{0x104}, ImplementationID{0x104},
                    &ImplementationTraits<CImplementationRegistry>::Construct,
                    &ImplementationTraits<CImplementationRegistry>::Destroy,
                    &ImplementationTraits<CImplementationRegistry>::Size, nullptr);
  workspace_ = std::make_unique<CWorkspace>(this);
  document_list_.SetOwner(this);
  // The three callbacks hold a plain pointer to this root, so the document list must not outlive
  // it. The destructor drops the list while the registry still exists.
  documents_->populate = [this](CHostObject& object) { GetRegistry()->Populate(object); };
  documents_->respond = [this](MessageID signal, CHostDocument* document, UID story) {
    Respond(signal, document, story);
  };
  documents_->post_process = [this](TextCommand command, CHostDocument& document, UID story, int32_t start,
                                    int32_t end) { PostProcess(command, document, story, start, end); };
  g_root = this;
}

// The selection starts or stops following a document before the responders run, and is told of a
// changed front document after them. Responder objects are made anew for each signal and dropped
// at once, so a responder cannot keep state in itself from one signal to the next.
void CHostRoot::Respond(MessageID signal, CHostDocument* document, UID story) {
  if (document != nullptr && story == kInvalidUID) {
    // Only signals about a whole document get here; one with a valid story leaves the selection
    // where it is.
    if (signal == signal::kNewDocument || signal == signal::kOpenDocument) selection_->Follow(*document, true);
    if (signal == signal::kBeforeClose) selection_->Follow(*document, false);
  }
  if (resources_ != nullptr) {
    for (const ClassDescription& description : resources_->classes) {
      // An add-in description extends another class and is no class to create by itself.
      if (description.add_in) continue;
      const bool responds =
          std::any_of(description.pairs.begin(), description.pairs.end(),
                      [](const InterfacePair& pair) { return pair.interface_id == InterfaceID{0x169}; });
      // Tests the description first, so that a signal does not cost an object for each class that
      // has no responder.
      if (!responds) continue;
      auto service = CreateObject(description.class_id);
      auto* provider = service->FindAs<CServiceProvider>(InterfaceID{0x124});
      auto* responder = service->FindAs<CResponder>(InterfaceID{0x169});
      if (provider == nullptr || responder == nullptr) continue;
      const std::vector<MessageID> offered = provider->GetServiceIDs();
      // The provider's list decides which signals are passed on; the responder alone is not
      // enough.
      if (std::find(offered.begin(), offered.end(), signal) == offered.end()) continue;
      responder->Respond(CSignalData{signal, document, story});
    }
  }
  if (signal == signal::kFrontChanged || signal == signal::kAfterClose) selection_->Changed();
}

void CHostRoot::PostProcess(TextCommand command, CHostDocument& document, UID story, int32_t start, int32_t end) {
  // The post-process objects are made on the first text command after a plug-in was added, and
  // kept, so unlike responders they may hold state between commands. The flag, not an empty list,
  // marks the search as done, so a plug-in without any is not searched again for each command.
  if (!post_processes_made_ && resources_ != nullptr) {
    post_processes_made_ = true;
    for (const ClassDescription& description : resources_->classes) {
      if (description.add_in) continue;
      for (const InterfacePair& pair : description.pairs) {
        if (pair.interface_id == InterfaceID{0x223}) post_processes_.push_back(CreateObject(description.class_id));
      }
    }
  }
  for (const auto& object : post_processes_) {
    if (auto* process = object->FindAs<CTextCommandPostProcess>(InterfaceID{0x223})) {
      process->PostProcess(command, document, story, start, end);
    }
  }
}

// The order is spelled out because the objects dropped here were filled from the registry, which
// goes with the root's own implementations near the end. The global pointer is cleared last, so
// GetHostRoot still works in their destructors. PluginShutdown is not called here; StopServices
// does that and has to run earlier.
CHostRoot::~CHostRoot() {
  dialogs_.clear();
  panels_.clear();
  action_component_.reset();
  services_.clear();
  post_processes_.clear();
  // Documents go before the plug-in's selection implementations.
  documents_.reset();
  selection_.reset();
  workspace_.reset();
  DestroyImplementations();
  if (g_root == this) g_root = nullptr;
}

CHostRoot* GetHostRoot() { return g_root; }

CImplementationRegistry* CHostRoot::GetRegistry() const { return FindAs<CImplementationRegistry>(InterfaceID{0x104}); }

// Keeps a pointer to the plug-in's resources, not a copy, so the plug-in must outlive its use by
// the root. A second call would replace the resources of the first. Descriptions and
// implementations are both registered before the first Populate, which needs the two together.
void CHostRoot::AddPlugIn(CHostPlugIn* plug_in) {
  resources_ = &plug_in->GetResources();
  for (const IdNameEntry& entry : resources_->id_names) SetIdName(entry.kind, entry.value, entry.name);
  GetRegistry()->AddClassDescriptions(resources_->classes);
  plug_in->Register(this);
  // The plug-in's add-ins to the root class and to the selection's classes.
  GetRegistry()->Populate(*this);
  GetRegistry()->Populate(*selection_);
  GetRegistry()->Populate(selection_->Text());
}

// The first entry that fits wins, so the order of the locale entries matters: for language 5 and
// feature set 2, an entry (5, any, table 11) listed before (5, 2, table 12) gives table 11. Table
// ID 0 stands for no match and cannot be used for a real table.
const StringTable* CHostRoot::TableForLocale() const {
  if (resources_ == nullptr) return nullptr;
  int32_t table_id = 0;
  for (const LocaleEntry& entry : resources_->locales) {
    if (entry.language == language_ && (entry.feature_set == kAnyFeatureSet || entry.feature_set == feature_set_)) {
      table_id = entry.table;
      break;
    }
  }
  // A locale that no entry names falls back to the English table.
  if (table_id == 0) {
    for (const LocaleEntry& entry : resources_->locales) {
      // The feature set plays no part here, and with several English entries the last one counts.
      if (entry.language == static_cast<int32_t>(Language::kEnglish)) table_id = entry.table;
    }
  }
  for (const StringTable& table : resources_->string_tables) {
    if (table.id == table_id) return &table;
  }
  return nullptr;
}

// Looks in the locale's table, then in the table of untranslated texts, and at last returns the
// key itself. Plain text can therefore be passed through without harm unless it equals a key.
std::string CHostRoot::Translate(const std::string& key) const {
  if (const StringTable* table = TableForLocale()) {
    for (const StringEntry& entry : table->entries) {
      if (key == entry.key) return entry.text;
    }
  }
  if (resources_ != nullptr) {
    for (const StringTable& table : resources_->string_tables) {
      if (table.id != resources_->untranslated_table) continue;
      for (const StringEntry& entry : table.entries) {
        if (key == entry.key) return entry.text;
      }
    }
  }
  return key;
}

std::string CHostRoot::ShownText(const CWidget& widget) const {
  return widget.GetTranslate() ? Translate(widget.GetText()) : widget.GetText();
}

void CHostRoot::OpenWorkspace(const std::string& preferences_path) {
  preferences_path_ = preferences_path;
  // The implementations must exist before the records are handed out, as each record is matched to
  // an entry by implementation ID.
  GetRegistry()->Populate(*workspace_);
  std::map<uint32_t, std::string> records;
  // The result is ignored on purpose of the flow below: without a file there are no records, and
  // the implementations keep the state they were constructed with. Records read before a damaged
  // spot are still used.
  if (!preferences_path.empty()) ReadPreferences(preferences_path, records);
  for (const CHostObject::Entry& entry : workspace_->GetEntries()) {
    if (entry.persist == nullptr) continue;
    const auto found = records.find(entry.implementation_id.value());
    if (found == records.end()) continue;
    CHostStream stream = CHostStream::ForReading(found->second);
    // The same persist function reads or writes, depending on how the stream was made;
    // SaveWorkspace calls it with a writing stream.
    entry.persist(entry.implementation, &stream, entry.implementation_id);
  }
  // An implementation may mark the workspace dirty while it reads, yet data just loaded need no
  // saving.
  workspace_->ClearDirty();
}

// Having nothing to save, or no path to save to, counts as success. Only implementations present
// now are written, so a stored record whose implementation is gone disappears with the next save.
bool CHostRoot::SaveWorkspace() {
  if (!workspace_->IsDirty() || preferences_path_.empty()) return true;
  CHostStream file = CHostStream::ForWriting();
  std::vector<std::pair<int32_t, std::string>> records;
  for (const CHostObject::Entry& entry : workspace_->GetEntries()) {
    if (entry.persist == nullptr) continue;
    CHostStream stream = CHostStream::ForWriting();
    entry.persist(entry.implementation, &stream, entry.implementation_id);
    records.emplace_back(static_cast<int32_t>(entry.implementation_id.value()), stream.GetBytes());
  }
  // ReadWrite takes a variable it could also read into, so the constant is copied first.
  int32_t magic = kPreferencesMagic;
  int32_t count = static_cast<int32_t>(records.size());
  file.ReadWrite(magic);
  file.ReadWrite(count);
  for (auto& [id, data] : records) {
    file.ReadWrite(id);
    file.ReadWriteBytes(data);
  }
  const std::string& bytes = file.GetBytes();
  // On failure the dirty flag stays set, and the next call tries again.
  if (!ReplacePrivateFile(preferences_path_, bytes)) return false;
  workspace_->ClearDirty();
  return true;
}

// Services start in the order of the class descriptions and are kept for StopServices. A second
// call without a stop between would start a second set.
void CHostRoot::StartServices() {
  if (resources_ == nullptr) return;
  for (const ClassDescription& description : resources_->classes) {
    if (description.add_in) continue;
    for (const InterfacePair& pair : description.pairs) {
      if (pair.interface_id != InterfaceID{0x149}) continue;
      auto service = CreateObject(description.class_id);
      if (auto* startup = service->FindAs<CStartupShutdownService>(InterfaceID{0x149})) {
        startup->PluginStartup();
        services_.push_back(std::move(service));
      }
    }
  }
}

void CHostRoot::StopServices() {
  // Panel observers are detached while the services still run. The panel widgets stay in the map
  // and are freed with the root.
  for (auto& [id, panel] : panels_) {
    if (panel.shown) {
      AttachObservers(*panel.widget, false);
      panel.shown = false;
    }
  }
  // Shuts down in reverse order of the start, so a service can rely on those started before it
  // until its own shutdown is over.
  for (auto it = services_.rbegin(); it != services_.rend(); ++it) {
    if (auto* startup = (*it)->FindAs<CStartupShutdownService>(InterfaceID{0x149})) startup->PluginShutdown();
  }
  services_.clear();
}

std::unique_ptr<CHostObject> CHostRoot::CreateObject(ClassID class_id) const {
  auto object = std::make_unique<CHostObject>(class_id);
  GetRegistry()->Populate(*object);
  return object;
}

// The list of made widgets runs parallel to the view's specs, so a parent index can only refer to
// a widget listed earlier. A negative index, or one not made yet, puts the widget directly under
// the root.
void CHostRoot::BuildWidgets(const ViewSpec& view, CWidget& root) const {
  std::vector<CWidget*> made;
  made.reserve(view.widgets.size());
  for (const WidgetSpec& spec : view.widgets) {
    auto widget = std::make_unique<CWidget>(spec.id, spec.kind, spec.class_id);
    widget->SetFrame(spec.frame);
    // Nothing is notified while the tree is still being built.
    if (spec.text != nullptr) widget->SetText(spec.text, true, Notify::kNo);
    widget->SetPicture(spec.picture);
    if (!spec.entries.empty()) {
      std::vector<std::string> entries(spec.entries.begin(), spec.entries.end());
      widget->SetEntries(std::move(entries));
    }
    if (resources_ != nullptr) {
      for (const TipEntry& tip : resources_->tips) {
        if (tip.widget == spec.id) widget->SetTip(tip.key);
      }
    }
    if (spec.class_id.IsValid()) GetRegistry()->Populate(*widget);
    CWidget* parent = spec.parent < 0 || static_cast<size_t>(spec.parent) >= made.size()
                          ? &root
                          : made[static_cast<size_t>(spec.parent)];
    made.push_back(parent->AddChild(std::move(widget)));
  }
}

std::unique_ptr<CWidget> CHostRoot::CreateWidgetFromView(ViewID view_id) const {
  if (resources_ == nullptr) return nullptr;
  for (const ViewSpec& view : resources_->views) {
    if (view.id != view_id || view.widgets.empty()) continue;
    // The view's first widget is its root.
    const WidgetSpec& first = view.widgets.front();
    // The root takes the class of the view, not that of its first widget spec.
    auto root = std::make_unique<CWidget>(first.id, first.kind, view.class_id);
    root->SetFrame(first.frame);
    if (first.text != nullptr) root->SetText(first.text, true, Notify::kNo);
    ViewSpec rest{view.id, view.class_id, view.widgets.subspan(1)};
    // Parent indices count from the view's root, which is index 0.
    std::vector<WidgetSpec> shifted(rest.widgets.begin(), rest.widgets.end());
    // With the root taken out, indices drop by one: a widget with parent 0 gets -1 and hangs on
    // the root, while parent 2 becomes 1, the place of the view's third widget in the shortened
    // list.
    for (WidgetSpec& spec : shifted) spec.parent = spec.parent <= 0 ? -1 : spec.parent - 1;
    BuildWidgets(ViewSpec{view.id, view.class_id, shifted}, *root);
    // Comes after the children are built, so the root's implementations are added to a complete
    // tree.
    if (view.class_id.IsValid()) GetRegistry()->Populate(*root);
    return root;
  }
  return nullptr;
}

// The component is made on first use and kept, so it can hold state between actions. The result is
// null when its class lacks the interface.
CActionComponent* CHostRoot::GetActionComponent() {
  if (resources_ == nullptr) return nullptr;
  if (action_component_ == nullptr) action_component_ = CreateObject(resources_->action_component_class);
  return action_component_->FindAs<CActionComponent>(InterfaceID{0xD201});
}

// States start out enabled and unchecked, and the component changes them in place. Without a
// component they stay that way.
std::vector<ActionState> CHostRoot::GetActionStates(const std::vector<ActionID>& actions) {
  std::vector<ActionState> states;
  for (const ActionID action : actions) states.push_back(ActionState{action});
  if (CActionComponent* component = GetActionComponent()) component->UpdateActionStates(states);
  return states;
}

// An empty result means that the action is unknown, and RunAction relies on this.
std::string CHostRoot::ActionText(ActionID action) const {
  if (resources_ == nullptr) return {};
  for (const ActionEntry& entry : resources_->actions) {
    if (entry.action == action) return Translate(entry.name_key);
  }
  return {};
}

std::vector<std::string> CHostRoot::ListMenuPaths() const {
  std::vector<std::string> paths;
  if (resources_ == nullptr) return paths;
  for (const MenuEntry& entry : resources_->menus) {
    std::string path = entry.path;
    if (path.ends_with(":-")) continue;
    if (std::find(paths.begin(), paths.end(), path) == paths.end()) paths.push_back(path);
  }
  return paths;
}

// For path "Main", an entry at "Main" is an item, one at "Main:-" a separator, and one at
// "Main:Tools:Export" shows up as the submenu "Tools".
std::vector<CHostRoot::MenuLine> CHostRoot::ListMenu(const std::string& path) {
  std::vector<std::pair<double, MenuLine>> lines;
  std::vector<ActionID> actions;
  if (resources_ != nullptr) {
    for (const MenuEntry& entry : resources_->menus) {
      const std::string entry_path = entry.path;
      if (entry_path == path + ":-") {
        lines.push_back({entry.position, MenuLine{MenuLine::Kind::kSeparator, entry.action, "-"}});
      } else if (entry_path == path && entry.action != ids::kSeparatorAction) {
        lines.push_back({entry.position, MenuLine{MenuLine::Kind::kItem, entry.action, ActionText(entry.action)}});
        actions.push_back(entry.action);
      } else if (entry_path.starts_with(path + ":")) {
        std::string rest = entry_path.substr(path.size() + 1);
        rest = rest.substr(0, rest.find(':'));
        if (rest == "-") continue;
        // Many entries can lie below one submenu; it is listed once, at the position of the first
        // entry found.
        const bool known = std::any_of(lines.begin(), lines.end(), [&](const auto& line) {
          return line.second.kind == MenuLine::Kind::kSubmenu && line.second.text == Translate(rest);
        });
        if (!known) lines.push_back({entry.position, MenuLine{MenuLine::Kind::kSubmenu, ActionID{}, Translate(rest)}});
      }
    }
  }
  // Stable, so lines with equal positions keep the order of the resources.
  std::stable_sort(lines.begin(), lines.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  const std::vector<ActionState> states = GetActionStates(actions);
  std::vector<MenuLine> result;
  for (auto& [position, line] : lines) {
    // Sorting has moved the lines away from the order of the states, so they are matched by action
    // ID.
    for (const ActionState& state : states) {
      if (line.kind == MenuLine::Kind::kItem && state.action == line.action) {
        line.enabled = state.enabled;
        line.checked = state.checked;
      }
    }
    result.push_back(std::move(line));
  }
  return result;
}

bool CHostRoot::RunAction(ActionID action) {
  if (ActionText(action).empty()) return false;
  const std::vector<ActionState> states = GetActionStates({action});
  // The component gets the vector by reference and could empty it, hence the first test.
  if (states.empty() || !states.front().enabled) return false;
  CActionComponent* component = GetActionComponent();
  // Without a component the state would still read as enabled, so this has to be tested
  // separately.
  if (component == nullptr) return false;
  component->DoAction(action);
  return true;
}

// Looks at the object's own implementations and does not go down to child widgets.
void CHostRoot::AttachObservers(CHostObject& object, bool attach) {
  for (const CHostObject::Entry& entry : object.GetEntries()) {
    if (auto* observer = dynamic_cast<CObserver*>(entry.implementation)) {
      if (attach) {
        observer->AutoAttach();
      } else {
        observer->AutoDetach();
      }
    }
  }
}

CWidget* CHostRoot::ShowPanel(WidgetID panel_id) {
  auto found = panels_.find(panel_id);
  if (found == panels_.end()) {
    if (resources_ == nullptr) return nullptr;
    for (const PanelEntry& entry : resources_->panels) {
      if (entry.widget != panel_id) continue;
      PanelState state;
      state.widget = CreateWidgetFromView(entry.view);
      if (state.widget == nullptr) return nullptr;
      found = panels_.emplace(panel_id, std::move(state)).first;
    }
    if (found == panels_.end()) return nullptr;
  }
  PanelState& panel = found->second;
  if (!panel.shown) {
    // Set before the observers attach, so a call back into ShowPanel for this panel does not
    // attach them twice.
    panel.shown = true;
    panel.widget->Show(true);
    AttachObservers(*panel.widget, true);
  }
  return panel.widget.get();
}

// Undoes ShowPanel in reverse order. The widget is kept, so its content is still there at the next
// show.
void CHostRoot::HidePanel(WidgetID panel_id) {
  const auto found = panels_.find(panel_id);
  if (found == panels_.end() || !found->second.shown) return;
  AttachObservers(*found->second.widget, false);
  found->second.shown = false;
  found->second.widget->Show(false);
}

// A hidden panel counts as not found, although its widget still exists.
CWidget* CHostRoot::FindPanel(WidgetID panel_id) const {
  const auto found = panels_.find(panel_id);
  return found == panels_.end() || !found->second.shown ? nullptr : found->second.widget.get();
}

// The top left corner stays put: a panel at 10, 20 sized to 200 by 300 asks for right 210 and
// bottom 320. The panel's view may change that frame, and the result is true even then.
bool CHostRoot::ResizePanel(WidgetID panel_id, int32_t width, int32_t height) {
  CWidget* panel = FindPanel(panel_id);
  if (panel == nullptr) return false;
  Frame wanted{panel->GetFrame().left, panel->GetFrame().top, panel->GetFrame().left + width,
               panel->GetFrame().top + height};
  if (auto* view = panel->FindAs<CPanelView>(InterfaceID{0x601})) wanted = view->ConstrainFrame(wanted);
  panel->SetFrame(wanted);
  return true;
}

// The root owns the dialog, and the pointer stays valid while others are added. A new dialog is
// not open yet, so it must be opened before CollectClosedDialogs runs, which would delete it.
HostDialog* CHostRoot::CreateNewDialog(ViewID view) {
  auto dialog = std::make_unique<HostDialog>();
  dialog->widget = CreateWidgetFromView(view);
  if (dialog->widget == nullptr) return nullptr;
  dialogs_.push_back(std::move(dialog));
  return dialogs_.back().get();
}

void CHostRoot::OpenDialog(HostDialog* dialog) {
  if (dialog == nullptr || dialog->open) return;
  dialog->open = true;
  if (auto* controller = dialog->widget->FindAs<CDialogController>(InterfaceID{0x62A})) {
    // Runs before the observers attach, so filling in the fields does not set them off.
    controller->InitializeDialogFields();
  }
  AttachObservers(*dialog->widget, true);
}

// Returns at once when no command loop is set, leaving the dialog open. The test below reads the
// dialog after it closed, so CollectClosedDialogs must not run before the wait is over and the
// caller has read the result.
void CHostRoot::WaitForDialog(HostDialog* dialog) {
  if (dialog == nullptr || !dialog->open || !command_loop_) return;
  if (!command_loop_([dialog] { return !dialog->open; })) {
    // The commands ran out with the dialog still open: it is cancelled.
    if (dialog->open) CloseDialog(dialog, false);
  }
}

// The first close decides the result; later ones do nothing. The widget is not freed here, because
// the call can come from the dialog's own observer, which is still running.
void CHostRoot::CloseDialog(HostDialog* dialog, bool ok) {
  if (dialog == nullptr || !dialog->open) return;
  dialog->open = false;
  dialog->ok = ok;
  AttachObservers(*dialog->widget, false);
}

HostDialog* CHostRoot::FindDialog(const CWidget* widget) const {
  for (const auto& dialog : dialogs_) {
    if (dialog->widget.get() == widget) return dialog.get();
  }
  return nullptr;
}

// Goes by the order in which dialogs were made, not opened: the newest open one is in front.
HostDialog* CHostRoot::GetFrontDialog() const {
  for (auto it = dialogs_.rbegin(); it != dialogs_.rend(); ++it) {
    if ((*it)->open) return it->get();
  }
  return nullptr;
}

void CHostRoot::CollectClosedDialogs() {
  std::erase_if(dialogs_, [](const auto& dialog) { return !dialog->open; });
}

// The host's own part of a dialog observer.

void CDialogObserver::AttachToWidget(WidgetID widget, ProtocolID protocol) {
  if (CWidget* found = GetDialogWidget()->FindWidget(widget)) found->GetSubject().AttachObserver(this, protocol);
}

void CDialogObserver::DetachFromWidget(WidgetID widget, ProtocolID protocol) {
  if (CWidget* found = GetDialogWidget()->FindWidget(widget)) found->GetSubject().DetachObserver(this, protocol);
}

// A derived observer that overrides this has to call it too, or OK and Cancel no longer close the
// dialog. The same holds for Update, and AutoDetach must match.
void CDialogObserver::AutoAttach() {
  AttachToWidget(ids::kOkButton, ids::kTriStateProtocol);
  AttachToWidget(ids::kCancelButton, ids::kTriStateProtocol);
}

void CDialogObserver::AutoDetach() {
  DetachFromWidget(ids::kOkButton, ids::kTriStateProtocol);
  DetachFromWidget(ids::kCancelButton, ids::kTriStateProtocol);
}

void CDialogObserver::Update(MessageID change, CSubject* subject, ProtocolID protocol, void* data) {
  (void)protocol;
  (void)data;
  auto* widget = dynamic_cast<CWidget*>(subject->GetOwner());
  if (widget == nullptr || change != ids::kTurnedOn) return;
  CWidget* dialog_widget = GetDialogWidget();
  auto* controller = dialog_widget->FindAs<CDialogController>(InterfaceID{0x62A});
  const bool ok = widget->GetID() == ids::kOkButton;
  if (!ok && widget->GetID() != ids::kCancelButton) return;
  if (ok && controller != nullptr) {
    // A valid ID names the widget with wrong content, so the dialog stays open and nothing is
    // applied. Cancel skips both validation and applying.
    if (controller->ValidateDialogFields().IsValid()) return;
    controller->ApplyDialogFields(widget->GetID());
  }
  // The dialog is found by its root widget; for a widget that is no dialog the search gives null,
  // which CloseDialog ignores.
  if (CHostRoot* root = GetHostRoot()) root->CloseDialog(root->FindDialog(dialog_widget), ok);
}

}  // namespace vexo::host
