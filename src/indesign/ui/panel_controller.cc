/*
 * Drives a panel with a catalog list, a project list, a parameter field and a tree of work papers.
 * Selections arrive as messages in Update: choosing a catalog refills the project list, and
 * choosing a project loads its work papers into the holder and rebuilds the tree. One catalog
 * index covers both kinds, remote catalogs first and local ones after them. The selected indices,
 * the work paper path and the XML version together name the loaded project, so saving has to come
 * before they are reset. Most steps return quietly when the panel is not attached or a widget is
 * missing.
 */
#include "indesign/ui/panel_controller.h"

#include <vector>

#include "foundation/xml_document.h"
#include "indesign/resources/plug_in_ids.h"
#include "indesign/shell/registration.h"
#include "indesign/shell/work_paper_holder.h"
#include "indesign/ui/catalog_ini.h"
#include "indesign/ui/plugin_data.h"
#include "indesign/ui/shell_state.h"
#include "indesign/ui/tree/panel_tree_node.h"
#include "platform/host/host_root.h"
#include "platform/host/tree_view.h"
#include "platform/os/code_page.h"
#include "workpaper/wrappers/all_work_papers.h"
#include "workpaper/wrappers/format_worker_wrapper.h"

namespace vexo {
namespace {

using host::ids::kListDataProtocol;
using host::ids::kTriStateProtocol;

struct WidgetProtocol {
  uint32_t widget;
  host::ProtocolID protocol;
};
// The widgets the controller hears, in the order it attaches to them; the
// parameter field is detached under the protocol it was attached with.
constexpr WidgetProtocol kObserved[] = {
    {0xE4314, kListDataProtocol}, {0xE4315, kTriStateProtocol}, {0xE4316, kTriStateProtocol},
    {0xE4317, kListDataProtocol}, {0xE4318, kTriStateProtocol}, {0xE4369, kTriStateProtocol},
    {0xE436A, kTriStateProtocol}, {0xE436B, kTriStateProtocol}, {0xE436C, kTriStateProtocol},
    {0xE431C, kListDataProtocol},
};

}  // namespace

CPanelController::CPanelController(host::CHostObject* owner) : host::CObserver(owner) {
  XmlLocalCodePage = static_cast<uint32_t>(CodePage::kUtf8);
}

// Looks the panel up afresh on each call and keeps no pointer, so a closed panel cannot leave a
// stale one behind. Null means no root or no panel, or that the panel does not supply the
// interface; callers have to test for it.
CPanelController* FindPanelController() {
  host::CHostRoot* root = Shell().root;
  if (root == nullptr) return nullptr;
  host::CWidget* panel = root->FindPanel(ids::kPanelWidget);
  return panel == nullptr ? nullptr : panel->FindAs<CPanelController>(ids::kPanelControllerInterface);
}

// The controller's owner is expected to be the panel widget itself. An owner of another type gives
// null, which the callers treat like a missing panel.
host::CWidget* CPanelController::Panel() const { return dynamic_cast<host::CWidget*>(GetOwner()); }

// Searches below this panel, so null stands both for a missing panel and for an ID that the panel
// does not contain.
host::CWidget* CPanelController::Widget(uint32_t id) const {
  host::CWidget* panel = Panel();
  return panel == nullptr ? nullptr : panel->FindWidget(host::WidgetID{id});
}

CPluginData* CPanelController::Data() const {
  host::CHostRoot* root = Shell().root;
  return root == nullptr ? nullptr : root->GetWorkspace()->FindAs<CPluginData>(ids::kPluginDataInterface);
}

CWorkPaperHolder* CPanelController::Holder() const {
  host::CHostRoot* root = Shell().root;
  return root == nullptr ? nullptr : root->GetWorkspace()->FindAs<CWorkPaperHolder>(ids::kWorkPaperHolderInterface);
}

// Catalog numbers run through the remote catalogs first: with 3 remote ones, 0 to 2 are remote and
// 3 is the first local one. The no-selection value -1 gives false, and so does missing plug-in
// data.
bool CPanelController::IsLocalCatalog(int32_t catalog) const {
  const CPluginData* data = Data();
  return data != nullptr && catalog >= data->GetRemoteCatalogCount();
}

// Asking the subject first makes both directions repeatable: a second attach adds no duplicate,
// and a detach without an attach does nothing. A widget that is not in the panel is skipped.
void CPanelController::AttachWidgetObserver(uint32_t id, host::ProtocolID protocol, bool attach) {
  host::CWidget* widget = Widget(id);
  if (widget == nullptr) return;
  host::CSubject& subject = widget->GetSubject();
  if (attach && !subject.IsAttached(this, protocol)) subject.AttachObserver(this, protocol);
  if (!attach && subject.IsAttached(this, protocol)) subject.DetachObserver(this, protocol);
}

void RefreshPanelCatalogs() {
  if (CPanelController* controller = FindPanelController()) controller->RefreshCatalogs();
}

void CPanelController::RefreshCatalogs() { FillCatalogList(); }

void CPanelController::ClearCatalogList() {
  if (host::CWidget* catalogs = Widget(0xE4314)) catalogs->ClearEntries();
}

void CPanelController::ClearProjectList() {
  if (host::CWidget* projects = Widget(0xE4317)) projects->ClearEntries();
  // The argument means disable. With no project in the list there is nothing to report on, and
  // this runs even when the list widget is missing.
  SetReportButtonsState(true);
}

void CPanelController::AutoAttach() {
  CPluginData* data = Data();
  if (Panel() == nullptr || data == nullptr) return;
  for (const WidgetProtocol& observed : kObserved) AttachWidgetObserver(observed.widget, observed.protocol, true);
  // Must be set before the catalogs are refreshed: Update drops messages while it is false, so a
  // selection made during the fill would not load a project.
  attached_ = true;
  // Comes before the refresh because the lists are filled from the same plug-in data that is
  // handed over here.
  TakeOverPluginIni(*data, Shell().ini_path, Shell().plug_in_folder);
  RefreshCatalogs();
  SetOptionWidgetState(false);
}

void CPanelController::AutoDetach() {
  // The tree's rows point into the work papers that the save unloads.
  ClearTree();
  // Has to run while attached_ is still true, since the save returns at once without it. Swapping
  // this with the next line would lose the edits of the open project.
  SaveProjectWorkPapers();
  attached_ = false;
  for (const WidgetProtocol& observed : kObserved) AttachWidgetObserver(observed.widget, observed.protocol, false);
}

// Dispatches on the message and the ID of the sending widget; the protocol plays no part.
// Combinations not listed are ignored, among them changes of the parameter field, whose text is
// fetched from the widget when it is stored.
void CPanelController::Update(host::MessageID change, host::CSubject* subject, host::ProtocolID protocol, void* data) {
  (void)protocol;
  (void)data;
  auto* widget = dynamic_cast<host::CWidget*>(subject->GetOwner());
  // Widgets may still send messages while observers are being detached; by then the flag is false
  // and they are dropped.
  if (!attached_ || widget == nullptr) return;
  const uint32_t id = widget->GetID().value();
  const uint32_t message = change.value();
  if (message == 0x775 && id == 0xE4314) {
    // Saving first is right here because the selection fields still name the old project, although
    // the list already shows the new choice.
    OnCatalogSelected(true);
  } else if (message == 0x775 && id == 0xE4317) {
    OnProjectSelected(true);
  } else if (id == 0xE4318 && (message == 0x767 || message == 0x768)) {
    // The option works as a switch between two documents: 0x767 shows the project's own work
    // papers, 0x768 the holder's second document.
    ShowWorkPapers(message == 0x767);
  } else if (message == 0x768 && id == 0xE4315) {
    ExecuteSelectedProject();
  } else if (message == 0x768 && id == 0xE4316) {
    OpenImportDialog();
  } else if (message == 0x768 && id == 0xE4369) {
    InsertSelectedNodes();
  } else if (message == 0x768 && id == 0xE436A) {
    WriteStatusReport();
  } else if (message == 0x768 && id == 0xE436B) {
    UpdateDocumentToPanel();
  } else if (message == 0x768 && id == 0xE436C) {
    UpdatePanelToDatabase();
  }
}

void CPanelController::ClearTree() {
  host::CWidget* tree = Widget(0xE431A);
  if (tree == nullptr) return;
  // A tree with a manager is emptied through it, so that the manager's own record of the nodes
  // goes too; removing the child widgets is the fallback for a tree without one.
  if (auto* manager = tree->FindAs<host::CTreeViewMgr>(host::ids::kTreeViewManagerInterface)) {
    manager->ClearTree();
  } else {
    tree->RemoveChildren();
  }
}

// Rebuilds the catalog list and restores the remembered choice. It does not call OnCatalogSelected
// itself; the project list follows when Update hears 0x775 from the catalog list.
void CPanelController::FillCatalogList() {
  CPluginData* data = Data();
  host::CWidget* catalogs = Widget(0xE4314);
  host::CWidget* projects = Widget(0xE4317);
  if (data == nullptr || catalogs == nullptr || projects == nullptr) return;
  // The last run's work papers go to the file of the project they belong to
  // before the lists forget it.
  SaveProjectWorkPapers();
  work_paper_path_.clear();
  xml_version_.clear();
  // With no selection and an empty path, a later save finds nothing to write. Otherwise the save
  // made on the next selection could use indices that belong to the old lists.
  selected_catalog_ = selected_project_ = -1;
  ClearCatalogList();
  ClearProjectList();
  // Read before Select is called, because OnCatalogSelected overwrites the stored index.
  const int32_t previous = data->GetIndexedInt(static_cast<int32_t>(PluginText::kSelectedCatalog));
  const int32_t remote = data->GetRemoteCatalogCount();
  // Falls back to the first entry when the remembered index no longer exists. With 2 remote and 3
  // local catalogs, a stored 3 matches at j = 1 and picks the second local catalog, while a stored
  // 9 matches nothing and leaves 0.
  int32_t chosen = 0;
  for (int32_t i = 0; i < remote; ++i) {
    catalogs->AddEntry(data->GetRemoteCatalog(i).name);
    if (i == previous) chosen = i;
  }
  for (int32_t j = 0; j < data->GetLocalCatalogCount(); ++j) {
    catalogs->AddEntry(data->GetLocalCatalog(j).name);
    if (remote + j == previous) chosen = remote + j;
  }
  if (!catalogs->GetEntries().empty()) catalogs->Select(chosen);
}

void CPanelController::OnCatalogSelected(bool save_first) {
  // Must precede the resets below: the save needs the path and both indices of the project that is
  // being left.
  if (save_first) SaveProjectWorkPapers();
  work_paper_path_.clear();
  xml_version_.clear();
  // Kept from before the reset to tell a change of catalog from a refill. After FillCatalogList it
  // is -1, so the remembered project can survive a refresh.
  const int32_t previous_catalog = selected_catalog_;
  selected_catalog_ = selected_project_ = -1;
  ClearTree();
  ClearProjectList();
  CPluginData* data = Data();
  host::CWidget* catalogs = Widget(0xE4314);
  if (data != nullptr && catalogs != nullptr) {
    const int32_t selected = catalogs->GetSelection();
    // The remembered project holds as long as the catalog stays the same one.
    const int32_t stored = data->GetIndexedInt(static_cast<int32_t>(PluginText::kSelectedCatalog));
    // Project indices mean something only within one catalog. If catalog 2 is stored and 2 is
    // selected after a refill, the project index stays; if 1 is selected, it becomes -1 and
    // FillProjectList falls back to the first project.
    if (selected != stored || (previous_catalog >= 0 && previous_catalog != selected)) {
      data->SetIndexedInt(-1, static_cast<int32_t>(PluginText::kSelectedProject));
    }
    data->SetIndexedInt(selected, static_cast<int32_t>(PluginText::kSelectedCatalog));
    selected_catalog_ = selected;
  }
  // Runs last because it depends on selected_catalog_ and on the stored project index, both
  // settled above.
  FillProjectList();
}

void CPanelController::FillProjectList() {
  CPluginData* data = Data();
  host::CWidget* projects = Widget(0xE4317);
  if (data == nullptr || projects == nullptr) return;
  ClearProjectList();
  const int32_t previous = data->GetIndexedInt(static_cast<int32_t>(PluginText::kSelectedProject));
  const int32_t remote = data->GetRemoteCatalogCount();
  // Remote and local entries have different types, so their names and comments are gathered here
  // first and one loop can fill the list. With selected_catalog_ at -1 neither branch applies and
  // the list stays empty.
  std::vector<std::pair<CStringEx, CStringEx>> names;
  if (selected_catalog_ >= 0 && selected_catalog_ < remote) {
    const CRemoteCatalog catalog = data->GetRemoteCatalog(selected_catalog_);
    for (const CRemoteExecEntry& entry : catalog.Projects()) {
      names.emplace_back(entry.Get(RemoteText::kSymbolicName), entry.Get(RemoteText::kComment));
    }
  } else if (selected_catalog_ >= remote) {
    const CLocalCatalog catalog = data->GetLocalCatalog(selected_catalog_ - remote);
    for (const CLocalExecEntry& entry : catalog.Projects()) {
      names.emplace_back(entry.Get(LocalText::kSymbolicName), entry.Get(LocalText::kComment));
    }
  }
  int32_t chosen = 0;
  for (size_t i = 0; i < names.size(); ++i) {
    // A project "A" with the comment "b" is listed as "A / b"; without a comment it is just "A".
    // List positions match project indices, which the selection code relies on.
    projects->AddEntry(names[i].second.empty() ? names[i].first : names[i].first + " / " + names[i].second);
    // A stored -1, or an index beyond the end, matches no entry, so the first project is chosen.
    if (static_cast<int32_t>(i) == previous) chosen = previous;
  }
  if (!names.empty()) projects->Select(chosen);
}

// Makes the list's current entry the loaded project: saves the old one, records the new index,
// finds its path and XML version, loads the papers and shows them.
void CPanelController::OnProjectSelected(bool save_first) {
  if (save_first) SaveProjectWorkPapers();
  work_paper_path_.clear();
  xml_version_.clear();
  // Reset together with the path before the check below, so that an early return leaves a state in
  // which saving does nothing.
  selected_project_ = -1;
  SetReportButtonsState(true);
  CPluginData* data = Data();
  host::CWidget* projects = Widget(0xE4317);
  if (data == nullptr || projects == nullptr) return;
  const int32_t selected = projects->GetSelection();
  data->SetIndexedInt(selected, static_cast<int32_t>(PluginText::kSelectedProject));
  selected_project_ = selected;
  // The rows point into the loaded work papers, so they have to go before the holder loads others.
  ClearTree();
  const int32_t remote = data->GetRemoteCatalogCount();
  if (selected_catalog_ >= 0 && selected_catalog_ < remote) {
    work_paper_path_ = data->GetRemoteWorkPaperPath(selected_catalog_, selected);
    xml_version_ = data->GetRemoteXMLVersion(selected_catalog_, selected);
  } else if (selected_catalog_ >= remote) {
    work_paper_path_ = data->GetLocalWorkPaperPath(selected_catalog_ - remote, selected);
    xml_version_ = data->GetLocalXMLVersion(selected_catalog_ - remote, selected);
  }
  if (CWorkPaperHolder* holder = Holder()) holder->LoadWorkPapers(work_paper_path_, xml_version_);
  if (host::CWidget* option = Widget(0xE4318)) {
    // Set without notification: a reported 0x768 would make Update show the second document. It
    // also has to precede ShowWorkPapers, since LayoutPanel reads this option to decide whether
    // the parameter field is visible.
    option->SetTriState(host::TriState::kUnselected, host::Notify::kNo);
  }
  ShowWorkPapers(true);
}

// Writes the holder's papers back to the selected project's file. An empty path or an index of -1
// means that no project is loaded, and the call does nothing, so it may be called at any point.
void CPanelController::SaveProjectWorkPapers() {
  CPluginData* data = Data();
  CWorkPaperHolder* holder = Holder();
  if (!attached_ || work_paper_path_.empty() || selected_catalog_ < 0 || selected_project_ < 0 || data == nullptr ||
      holder == nullptr) {
    return;
  }
  // The typed parameter text belongs to the project being saved, so it is stored while the
  // selection still names that project.
  StoreParameterValue();
  const int32_t remote = data->GetRemoteCatalogCount();
  // The path is asked for again instead of reusing the one found at selection, so a path changed
  // in the project's data since then is followed. The XML version stays the one read at selection.
  work_paper_path_ = selected_catalog_ >= remote
                         ? data->GetLocalWorkPaperPath(selected_catalog_ - remote, selected_project_)
                         : data->GetRemoteWorkPaperPath(selected_catalog_, selected_project_);
  holder->SaveWorkPapers(work_paper_path_, xml_version_);
}

void CPanelController::StoreParameterValue() {
  CPluginData* data = Data();
  host::CWidget* field = Widget(0xE431C);
  if (!attached_ || work_paper_path_.empty() || data == nullptr || field == nullptr || selected_catalog_ < 0 ||
      selected_project_ < 0) {
    return;
  }
  const CStringEx text = field->GetText();
  const int32_t remote = data->GetRemoteCatalogCount();
  // Works for both catalog types. The catalog and the entry are copies, so a new value takes
  // effect only after the entry is put back into the catalog and the catalog back into the plug-in
  // data; leaving out either step loses the edit.
  auto store = [&](auto catalog, auto write_back) {
    auto entry = catalog.GetProject(selected_project_);
    const int32_t p = FindPanelParameter(entry);
    // No panel parameter, or unchanged text, ends here and spares the write to the plug-in data.
    if (p < 0 || entry.Parameters()[static_cast<size_t>(p)].value == text) return;
    entry.Parameters()[static_cast<size_t>(p)].value = text;
    catalog.SetProject(selected_project_, entry);
    write_back(catalog);
  };
  if (selected_catalog_ >= remote) {
    const int32_t local = selected_catalog_ - remote;
    store(data->GetLocalCatalog(local), [&](const CLocalCatalog& c) { data->SetLocalCatalog(local, c); });
  } else {
    store(data->GetRemoteCatalog(selected_catalog_),
          [&](const CRemoteCatalog& c) { data->SetRemoteCatalog(selected_catalog_, c); });
  }
}

// Switches the panel between the holder's first document (the project) and its second, then brings
// layout, elements, tree and buttons into line. The tree is built last of the displays, so its
// rows are created after the document elements have been synchronised.
void CPanelController::ShowWorkPapers(bool project_mode) {
  CWorkPaperHolder* holder = Holder();
  if (!attached_ || holder == nullptr) return;
  // The old rows are removed before the active document changes under them.
  ClearTree();
  if (project_mode) {
    holder->ActivateFirstDocument();
  } else {
    holder->ActivateSecondDocument();
  }
  LayoutPanel();
  SyncDocumentElements();
  RebuildTree();
  // The option is judged in project mode alone: it needs a remote or local AllUsed stone and also
  // the ValueAndStatus stone. In document mode it is left as it is, so the user can still switch
  // back.
  if (project_mode) {
    const CAllWorkPapers* papers = holder->GetAllWorkPapers();
    const bool with_document =
        papers != nullptr &&
        (papers->GetAllUsedRemoteStone() != nullptr || papers->GetAllUsedLocalStone() != nullptr) &&
        papers->GetValueAndStatusStone() != nullptr;
    if (host::CWidget* option = Widget(0xE4318)) option->Enable(with_document);
  }
  SetReportButtonsState(false);
}

void CPanelController::RebuildTree() {
  host::CWidget* tree = Widget(0xE431A);
  if (!attached_ || tree == nullptr) return;
  auto* manager = tree->FindAs<host::CTreeViewMgr>(host::ids::kTreeViewManagerInterface);
  if (manager == nullptr) return;
  // Raised before the root changes, so that the nodes created for the new root belong to the new
  // generation. The expansion afterwards walks those new nodes.
  ++PanelTreeGeneration();
  manager->ChangeRoot();
  ExpandMarkedNodes();
}

namespace {

// Walks the panel tree below the root, children before their parent; visit
// is told each panel node with whether it was changed before its children
// were walked. The children are the ones the node's copies share, so the
// walk makes no copy.
template <class Visit>
void WalkChangedNodes(const CPanelTreeNode& node, Visit& visit) {
  // The node passed in is not visited itself, so the tree's root is left out. Recursion ends at a
  // node without children.
  const int32_t count = node.GetChildCount();
  if (count <= 0) return;
  // A node's children lie side by side in the store of its generation: the
  // walk steps through them in that order.
  const CPanelTreeNode* const first = node.PeekChild(0);
  if (first == nullptr) return;
  for (const CPanelTreeNode* child = first; child != first + count; ++child) {
    // The next sibling's wrapper head is on its way while this child's
    // subtree is walked.
    if (child + 1 != first + count && child[1].GetWrapper() != nullptr) child[1].GetWrapper()->PrefetchStatusHead();
    CFormatWorkerWrapper* wrapper = child->GetWrapper();
    // Tested before the descent because visit may clear statuses further down, which could change
    // the answer. Visiting children first matters for the same reason: clearing a parent reaches
    // its descendants, and a changed child tested after that could look unchanged and miss its
    // redraw. A node without a wrapper is not visited, but its children are.
    const bool changed = wrapper != nullptr && wrapper->DiffersFromStatus(0);
    WalkChangedNodes(*child, visit);
    if (changed) visit(*child, wrapper);
  }
}

}  // namespace

void CPanelController::ResetTreeStatus() { WalkTree(true); }

void CPanelController::RefreshChangedTreeNodes() { WalkTree(false); }

void CPanelController::WalkTree(bool clear) {
  host::CWidget* tree = Widget(0xE431A);
  if (!attached_ || tree == nullptr) return;
  auto* manager = tree->FindAs<host::CTreeViewMgr>(host::ids::kTreeViewManagerInterface);
  auto* adapter = tree->FindAs<host::CTreeViewHierarchyAdapter>(host::ids::kTreeAdapterInterface);
  if (manager == nullptr || adapter == nullptr) return;
  // Held in a local for the whole walk, since panel_root below points to the node that it refers
  // to.
  host::NodeID root = adapter->GetRoot();
  const CPanelTreeNode* panel_root = AsPanelTreeNode(root.get());
  if (panel_root == nullptr) return;
  auto visit = [&](const host::CNodeIDBase& node, CFormatWorkerWrapper* wrapper) {
    if (clear) wrapper->ClearElementStatus();  // reaches every descendant
    manager->NodeChanged(&node);
  };
  WalkChangedNodes(*panel_root, visit);
}

// Turns the element's dotted address into a walk down the tree, then redraws from the found node
// upwards. An unknown element gives an empty address and nothing happens.
void CPanelController::RedrawTreeNodeByElementID(const std::string& element_id) {
  CWorkPaperHolder* holder = Holder();
  host::CWidget* tree = Widget(0xE431A);
  if (!attached_ || holder == nullptr || tree == nullptr || holder->GetAllWorkPapers() == nullptr) return;
  const std::string path = holder->GetAllWorkPapers()->GetClientAddressByElementID(element_id);
  if (path.empty()) return;
  std::vector<int32_t> fields;
  for (size_t start = 0;;) {
    const size_t dot = path.find('.', start);
    // In the last field dot is npos; the length is then larger than the rest of the string and
    // substr stops at its end. The address "0.2.1" becomes 0, 2, 1.
    fields.push_back(std::atoi(path.substr(start, dot - start).c_str()));
    if (dot == std::string::npos) break;
    start = dot + 1;
  }
  auto* manager = tree->FindAs<host::CTreeViewMgr>(host::ids::kTreeViewManagerInterface);
  auto* adapter = tree->FindAs<host::CTreeViewHierarchyAdapter>(host::ids::kTreeAdapterInterface);
  if (manager == nullptr || adapter == nullptr) return;
  host::NodeID node = adapter->GetRoot();
  // The first field stands for the root, so the descent starts at index 1: for 0, 2, 1 it takes
  // child 2 of the root and then child 1 of that node.
  for (size_t i = 1; i < fields.size() && node != nullptr; ++i) {
    // An address from an older tree may name a child that is gone.
    if (fields[i] < 0 || fields[i] >= adapter->CountChildrenOf(node.get())) return;
    node = adapter->GetChildOf(node.get(), fields[i]);
  }
  // Makes as many steps up as there were steps down, so the root is not redrawn. For 0, 2, 1 that
  // is the found node and then its parent; an address with one field redraws nothing.
  for (size_t i = 1; i < fields.size() && node != nullptr; ++i) {
    manager->NodeChanged(node.get());
    node = adapter->GetParentOf(node.get());
  }
}

void CPanelController::ExpandMarkedNodes() {
  host::CWidget* tree = Widget(0xE431A);
  if (!attached_ || tree == nullptr) return;
  auto* manager = tree->FindAs<host::CTreeViewMgr>(host::ids::kTreeViewManagerInterface);
  auto* adapter = tree->FindAs<host::CTreeViewHierarchyAdapter>(host::ids::kTreeAdapterInterface);
  if (manager == nullptr || adapter == nullptr) return;
  // Every marked node is expanded, and the tree laid out once.
  std::vector<host::NodeID> marked;
  // Serves as a stack in place of recursion, so the depth of the tree does not load the call
  // stack.
  std::vector<host::NodeID> pending;
  if (host::NodeID root = adapter->GetRoot()) pending.push_back(std::move(root));
  while (!pending.empty()) {
    host::NodeID node = std::move(pending.back());
    pending.pop_back();
    const CPanelTreeNode* panel = AsPanelTreeNode(node.get());
    if (panel == nullptr) continue;
    const int32_t count = adapter->CountChildrenOf(node.get());
    // Pushed from last to first, so that the first child is popped first. The marked list
    // therefore has parents before their children and siblings in tree order.
    for (int32_t i = count - 1; i >= 0; --i) {
      if (host::NodeID child = adapter->GetChildOf(node.get(), i)) pending.push_back(std::move(child));
    }
    // The node is moved away only here, after its children have been read and panel, which points
    // to it, has been used for the last time.
    if (panel->IsExpanded()) marked.push_back(std::move(node));
  }
  manager->ExpandNodes(marked);
}

// Returns the index of the parameter to show, or -1 for none or without a selection. The import
// file is filled for local projects alone; for a remote one it stays empty, which makes
// LayoutPanel hide the import button.
int32_t CPanelController::PanelParameterOfSelection(CStringEx& import_file) const {
  const CPluginData* data = Data();
  import_file.clear();
  if (data == nullptr || selected_catalog_ < 0 || selected_project_ < 0) return -1;
  const int32_t remote = data->GetRemoteCatalogCount();
  if (selected_catalog_ < remote) {
    return FindPanelParameter(data->GetRemoteCatalog(selected_catalog_).GetProject(selected_project_));
  }
  const CLocalExecEntry entry = data->GetLocalCatalog(selected_catalog_ - remote).GetProject(selected_project_);
  import_file = entry.Get(LocalText::kDBForImport);
  return FindPanelParameter(entry);
}

// Fits the panel to the selected project: the parameter's name and value appear when the project
// has a panel parameter and the document data option is off, and the group and tree give up height
// for them.
void CPanelController::LayoutPanel() {
  host::CWidget* panel = Panel();
  host::CWidget* name = Widget(0xE431B);
  host::CWidget* value = Widget(0xE431C);
  host::CWidget* group = Widget(0xE4319);
  host::CWidget* tree = Widget(0xE431A);
  host::CWidget* import = Widget(0xE4316);
  CPluginData* data = Data();
  if (!attached_ || panel == nullptr || name == nullptr || value == nullptr || group == nullptr || tree == nullptr ||
      import == nullptr || data == nullptr) {
    return;
  }
  const bool option_off = !IsDocumentDataOptionOn();
  CStringEx import_file;
  const int32_t p = PanelParameterOfSelection(import_file);
  const bool show_parameter = p >= 0 && option_off;
  if (show_parameter) {
    const int32_t remote = data->GetRemoteCatalogCount();
    const CExecParameter parameter = selected_catalog_ < remote ? data->GetRemoteCatalog(selected_catalog_)
                                                                      .GetProject(selected_project_)
                                                                      .Parameters()[static_cast<size_t>(p)]
                                                                : data->GetLocalCatalog(selected_catalog_ - remote)
                                                                      .GetProject(selected_project_)
                                                                      .Parameters()[static_cast<size_t>(p)];
    name->SetText(parameter.visible_name, false, host::Notify::kNo);
    value->SetText(parameter.value, false, host::Notify::kNo);
  }
  host::Frame frame = group->GetFrame();
  const int32_t height = panel->GetFrame().Height();
  // In a panel 300 high the group ends at 254 with the parameter row and at 277 without it.
  frame.bottom = show_parameter ? height - 18 - 10 - 18 : height - 18 - 5;
  group->SetFrame(frame);
  host::Frame tree_frame = tree->GetFrame();
  // Derived from the group's new frame, so the group must be set first. If the group starts at 60
  // and ends at 254, it is 194 high and the tree becomes 192 high.
  tree_frame.bottom = tree_frame.top + frame.Height() - 2;
  tree->SetFrame(tree_frame);
  name->Show(show_parameter);
  value->Show(show_parameter);
  import->Show(!import_file.empty() && option_off);
}

void CPanelController::OpenSettingsDialog() {
  host::CHostRoot* root = Shell().root;
  if (!attached_ || root == nullptr) return;
  host::HostDialog* dialog = root->CreateNewDialog(ids::kSettingsDialogView);
  if (dialog == nullptr) return;
  // LayoutPanel refills the field from the stored value after the dialog, so text typed but not
  // yet stored would be overwritten without this.
  StoreParameterValue();
  root->OpenDialog(dialog);
  root->WaitForDialog(dialog);
  // Waits for the dialog to end because the settings may have changed the parameter or the import
  // file of the selected project.
  LayoutPanel();
}

void CPanelController::OpenImportDialog() {
  host::CHostRoot* root = Shell().root;
  CPluginData* data = Data();
  if (!attached_ || root == nullptr || data == nullptr) return;
  if (selected_catalog_ < 0 || selected_project_ < 0) {
    // Without a project the user is asked whether to open the settings; answer 1 does so. The
    // import is not resumed afterwards and has to be started again.
    if (host::CAlert::ModalAlert(root->Translate("0xe4301kAlert_NoProjectExist_Key"), {"Yes", "No"}) == 1) {
      OpenSettingsDialog();
    }
    return;
  }
  const int32_t remote = data->GetRemoteCatalogCount();
  // Remote entries carry no import database here, so the command ends without a message.
  if (selected_catalog_ < remote) return;
  const CLocalCatalog catalog = data->GetLocalCatalog(selected_catalog_ - remote);
  // The stored catalog may have become shorter since the project was selected, so the index is
  // checked before use.
  if (selected_project_ >= catalog.GetProjectCount()) return;
  // The database name reaches the dialog through the plug-in data, so it is set before the dialog
  // is created.
  data->SetText(PluginText::kImportDatabase, catalog.GetProject(selected_project_).Get(LocalText::kDBForImport));
  host::HostDialog* dialog = root->CreateNewDialog(ids::kImportDialogView);
  if (dialog == nullptr) return;
  root->OpenDialog(dialog);
  root->WaitForDialog(dialog);
}

void CPanelController::ToggleTaggedFrames() {
  // The flag lives in the host root and not in the controller, so it keeps its value when the
  // panel is detached. Nothing is redrawn here.
  if (host::CHostRoot* root = Shell().root; attached_ && root != nullptr) {
    root->show_tagged_frames = !root->show_tagged_frames;
  }
}

void CPanelController::ToggleTagMarkers() {
  if (host::CHostRoot* root = Shell().root; attached_ && root != nullptr) {
    root->show_tag_markers = !root->show_tag_markers;
  }
}

// A missing widget counts as off, as does a state other than kSelected.
bool CPanelController::IsDocumentDataOptionOn() const {
  const host::CWidget* option = Widget(0xE4318);
  return option != nullptr && option->GetTriState() == host::TriState::kSelected;
}

// Both results are reset first, so a caller gets false and an empty name when there is no
// selection, data or holder. The name is filled in even when the log flag is off.
void CPanelController::GetSelectedProjectLogInfo(bool& log_flag, std::string& log_name) const {
  log_flag = false;
  log_name.clear();
  const CPluginData* data = Data();
  if (selected_catalog_ < 0 || selected_project_ < 0 || data == nullptr || Holder() == nullptr) return;
  const int32_t remote = data->GetRemoteCatalogCount();
  if (selected_catalog_ >= remote) {
    log_flag = data->IsLocalLogFileOn(selected_catalog_ - remote, selected_project_);
    log_name = data->GetLocalWorkPaperFileName(selected_catalog_ - remote, selected_project_);
  } else {
    log_flag = data->IsRemoteLogFileOn(selected_catalog_, selected_project_);
    log_name = data->GetRemoteWorkPaperFileName(selected_catalog_, selected_project_);
  }
}

std::string CPanelController::GetSelectedLocalProjectFile() const {
  const CPluginData* data = Data();
  if (selected_catalog_ < 0 || selected_project_ < 0 || data == nullptr) return {};
  // With 3 remote catalogs, selection 4 becomes local catalog 1, while selection 2 becomes -1 and
  // is turned away below as remote.
  const int32_t local = selected_catalog_ - data->GetRemoteCatalogCount();
  if (local < 0 || local >= data->GetLocalCatalogCount()) return {};
  const CLocalCatalog catalog = data->GetLocalCatalog(local);
  const CLocalExecEntry* entry = catalog.FindProject(selected_project_);
  // The entry points into the local catalog copy, so the text is copied into the returned string
  // before that copy goes out of scope.
  return entry == nullptr ? std::string() : std::string(entry->Get(LocalText::kProjectFile));
}

VEXO_REGISTER_IMPLEMENTATION(CPanelController, 0xE4301, nullptr);

}  // namespace vexo
