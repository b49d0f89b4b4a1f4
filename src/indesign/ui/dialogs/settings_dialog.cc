/*
 * Edits the plug-in settings, the login-server data and the projects of remote and local catalogs.
 * LoadSettings copies the stored catalogs into remote_ and local_; selecting a row writes the
 * project on screen back into these copies and shows the next one, and OK stores everything. A
 * download from the login server is the exception, as it stores the remote catalogs at once. List
 * rows are found by counting, so the list and the two copies have to change together: rows 0 and 1
 * are fixed pages, followed by the remote and then the local catalogs with their projects.
 */
#include "indesign/ui/dialogs/settings_dialog.h"

#include <charconv>

#include "foundation/utf8.h"
#include "indesign/document/exec_error_text.h"
#include "indesign/resources/plug_in_ids.h"
#include "indesign/shell/registration.h"
#include "indesign/ui/panel_controller.h"
#include "indesign/ui/plugin_data.h"
#include "indesign/ui/shell_state.h"
#include "platform/host/host_root.h"
#include "platform/os/code_page.h"
#include "remote/execution_facade.h"

namespace vexo {
namespace {

constexpr uint32_t kRowList = 0xE4377;
constexpr uint32_t kHeading = 0x623;
constexpr uint32_t kSettingsPage = 0xE4397;
constexpr uint32_t kLoginServerPage = 0xE43A1;
constexpr uint32_t kRemotePage = 0xE442D;
constexpr uint32_t kLocalPage = 0xE445F;
constexpr uint32_t kSyncBoxes[] = {0xE4399, 0xE439A, 0xE439B};
constexpr uint32_t kWorkspaceFolder = 0xE439F;
constexpr uint32_t kFolderButton = 0xE43A0;
constexpr uint32_t kLoginServerBoxes[] = {0xE43A4, 0xE43A6, 0xE43A8, 0xE43AA};
constexpr uint32_t kGetProjects = 0xE43AE;
constexpr uint32_t kDeleteProjects = 0xE43B0;
constexpr int32_t kParameterRows = 3;

// Ties an edit box to the number of the entry text it shows, as taken by GetText and SetText.
struct EditText {
  uint32_t widget;
  int32_t text;
};
struct ParameterRow {
  uint32_t name;
  uint32_t value;
  uint32_t panel_visible;
};

std::u16string Wide(const std::string& text) { return MultiByteToWide(text, CodePage::kUtf8); }

// Texts from the login server are UTF-8 when they are valid UTF-8, else 1252.
CStringEx FromPeer(const std::string& text) {
  // Validity is tested first because a UTF-8 text would also convert from 1252, with wrong
  // characters. A lone byte 0xE9 is not valid UTF-8 and becomes the two bytes of "é".
  if (IsUtf8Text(text.data(), static_cast<int>(text.size()))) return text;
  return WideToMultiByte(MultiByteToWide(text, CodePage::kWestern), CodePage::kUtf8);
}

// Parsing stops at the first character that is not a digit, so "4711x" gives 4711. An empty text,
// leading blanks or a number too large for int32_t leave value at 0, and a negative number is
// raised to 0.
int32_t LeadingNumber(const std::string& text) {
  int32_t value = 0;
  std::from_chars(text.data(), text.data() + text.size(), value);
  return value < 0 ? 0 : value;
}

}  // namespace

// Describes one project page by its widget ids and text numbers, so that the same load and save
// templates serve remote and local projects.
struct CSettingsDialogObserver::ProjectPanel {
  uint32_t page;
  std::vector<EditText> edits;
  EditText log_file;
  std::array<ParameterRow, kParameterRows> rows;
};

namespace {

const CSettingsDialogObserver::ProjectPanel& RemotePanel();
const CSettingsDialogObserver::ProjectPanel& LocalPanel();

}  // namespace

host::CWidget* CSettingsDialogObserver::Widget(uint32_t id) const {
  host::CWidget* dialog = GetDialogWidget();
  return dialog == nullptr ? nullptr : dialog->FindWidget(host::WidgetID{id});
}

// Returns null while the shell has no root. The callers test for that and then leave the dialog or
// the stored data as it is.
CPluginData* CSettingsDialogObserver::Data() const {
  host::CHostRoot* root = Shell().root;
  return root == nullptr ? nullptr : root->GetWorkspace()->FindAs<CPluginData>(ids::kPluginDataInterface);
}

void CSettingsDialogObserver::AutoAttach() {
  host::CDialogObserver::AutoAttach();
  catalogs_changed_ = false;
  AttachToWidget(host::WidgetID{kRowList}, host::ids::kListDataProtocol);
  for (const uint32_t id : {kFolderButton, kGetProjects, kDeleteProjects}) {
    AttachToWidget(host::WidgetID{id}, host::ids::kTriStateProtocol);
  }
  for (const auto* panel : {&RemotePanel(), &LocalPanel()}) {
    for (const ParameterRow& row : panel->rows) {
      AttachToWidget(host::WidgetID{row.panel_visible}, host::ids::kTriStateProtocol);
    }
  }
  // The settings are loaded before the list is filled, since the rows are built from remote_ and
  // local_.
  LoadSettings();
  FillPanelList();
}

void CSettingsDialogObserver::AutoDetach() {
  host::CDialogObserver::AutoDetach();
  DetachFromWidget(host::WidgetID{kRowList}, host::ids::kListDataProtocol);
  for (const uint32_t id : {kFolderButton, kGetProjects, kDeleteProjects}) {
    DetachFromWidget(host::WidgetID{id}, host::ids::kTriStateProtocol);
  }
  for (const auto* panel : {&RemotePanel(), &LocalPanel()}) {
    for (const ParameterRow& row : panel->rows) {
      DetachFromWidget(host::WidgetID{row.panel_visible}, host::ids::kTriStateProtocol);
    }
  }
  // The rows to remove are counted from remote_ and local_, which therefore still have to match
  // the list at this point.
  RemoveRemoteRows();
  RemoveLocalRows();
  // The panel's catalog index names a catalog of the stored lists: they are
  // read again whenever they changed.
  if (catalogs_changed_) RefreshPanelCatalogs();
}

void CSettingsDialogObserver::Update(host::MessageID change, host::CSubject* subject, host::ProtocolID protocol,
                                     void* data) {
  auto* widget = dynamic_cast<host::CWidget*>(subject->GetOwner());
  const uint32_t id = widget == nullptr ? 0 : widget->GetID().value();
  // The dialog's own work comes before the call of the host's Update at the end, so the settings
  // are applied before the host handles the OK click.
  if (change == host::ids::kTurnedOn && id == host::ids::kOkButton.value()) ApplySettings();
  if (change == host::ids::kSelectionChanged && id == kRowList) ShowSelectedRow();
  if (change == host::ids::kTurnedOn && id == kFolderButton) ChooseWorkspaceFolder();
  if (change == host::ids::kTurnedOn && id == kGetProjects) GetProjectsFromLoginServer();
  if (change == host::ids::kTurnedOn && id == kDeleteProjects) DeleteRemoteProjects();
  if (change == host::ids::kTurnedOn) {
    // At most one parameter of a panel is shown in the panel.
    for (const auto* panel : {&RemotePanel(), &LocalPanel()}) {
      bool in_panel = false;
      // Finds the panel that owns the clicked box; for other widgets both panels are skipped.
      // Turning on 0xE4445 clears 0xE4444 and 0xE4446 of the remote panel and leaves the local one
      // alone. Turning a box off is not handled, so a panel may have no box ticked.
      for (const ParameterRow& row : panel->rows) in_panel = in_panel || row.panel_visible == id;
      if (!in_panel) continue;
      for (const ParameterRow& row : panel->rows) {
        if (row.panel_visible == id) continue;
        if (host::CWidget* other = Widget(row.panel_visible)) {
          // Without notification, so clearing a box does not lead back into Update.
          other->SetTriState(host::TriState::kUnselected, host::Notify::kNo);
        }
      }
    }
  }
  host::CDialogObserver::Update(change, subject, protocol, data);
}

// Fills the working copy that the dialog edits; the stored catalogs do not change until
// StoreRemoteCatalogs runs.
void CSettingsDialogObserver::ReloadRemoteCatalogs() {
  remote_.clear();
  if (const CPluginData* data = Data()) {
    for (int32_t i = 0; i < data->GetRemoteCatalogCount(); ++i) remote_.push_back(data->GetRemoteCatalog(i));
  }
}

void CSettingsDialogObserver::ReloadLocalCatalogs() {
  local_.clear();
  if (const CPluginData* data = Data()) {
    for (int32_t i = 0; i < data->GetLocalCatalogCount(); ++i) local_.push_back(data->GetLocalCatalog(i));
  }
}

void CSettingsDialogObserver::LoadSettings() {
  const CPluginData* data = Data();
  if (data == nullptr) return;
  for (int32_t i = 0; i < 3; ++i) {
    if (host::CWidget* box = Widget(kSyncBoxes[i])) {
      // The boxes stand for the stored numbers 12 to 14, in the order of kSyncBoxes. ApplySettings
      // writes them back with the same offset, so the two have to agree.
      box->SetTriState(data->GetIndexedInt(12 + i) != 0 ? host::TriState::kSelected : host::TriState::kUnselected,
                       host::Notify::kNo);
    }
  }
  if (host::CWidget* folder = Widget(kWorkspaceFolder)) {
    folder->SetText(data->GetText(PluginText::kWorkspaceFolder), false, host::Notify::kNo);
  }
  for (int32_t i = 0; i < 4; ++i) {
    if (host::CWidget* box = Widget(kLoginServerBoxes[i])) {
      // The four login boxes use the stored strings 16 to 19, again with the same offset in
      // ApplySettings.
      box->SetText(data->GetIndexedString(16 + i), false, host::Notify::kNo);
    }
  }
  ReloadRemoteCatalogs();
  ReloadLocalCatalogs();
}

namespace {

// Counts the list rows that AppendRows makes: one for each catalog and one for each of its
// projects. Two catalogs with 2 and 0 projects take 3 + 1 = 4 rows. Removing rows and finding the
// selected one both rely on this count.
template <class Catalogs>
int32_t RowCount(const Catalogs& catalogs) {
  int32_t rows = 0;
  for (const auto& catalog : catalogs) rows += 1 + catalog.GetProjectCount();
  return rows;
}

template <class Catalogs>
void AppendRows(host::CWidget& list, const Catalogs& catalogs) {
  for (const auto& catalog : catalogs) {
    list.AddEntry(catalog.name);
    for (const auto& entry : catalog.Projects()) {
      // Texts 0 and 1 are the name and the comment for both kinds of entry. A project "Ads" with
      // the comment "weekly" is listed as " - Ads (weekly)", without a comment as " - Ads".
      const CStringEx& name = entry.GetText(0);
      const CStringEx& comment = entry.GetText(1);
      list.AddEntry(comment.empty() ? " - " + name : " - " + name + " (" + comment + ")");
    }
  }
}

}  // namespace

void CSettingsDialogObserver::AddRemoteRows() {
  if (host::CWidget* list = Widget(kRowList)) AppendRows(*list, remote_);
}

void CSettingsDialogObserver::AddLocalRows() {
  if (host::CWidget* list = Widget(kRowList)) AppendRows(*list, local_);
}

// The remote part starts at row 2; the local part follows it, so it is
// removed after the remote one.
void CSettingsDialogObserver::RemoveRemoteRows() {
  host::CWidget* list = Widget(kRowList);
  // Later rows move up after each removal, so removing row 2 again and again takes out the whole
  // block. The count comes from remote_, so this has to run before remote_ changes.
  for (int32_t i = RowCount(remote_); list != nullptr && i > 0; --i) list->RemoveEntry(2);
}

void CSettingsDialogObserver::RemoveLocalRows() {
  host::CWidget* list = Widget(kRowList);
  // This also removes from row 2, which is right only once the remote rows are gone; with remote
  // rows still present it would take those instead.
  for (int32_t i = RowCount(local_); list != nullptr && i > 0; --i) list->RemoveEntry(2);
}

void CSettingsDialogObserver::FillPanelList() {
  host::CWidget* list = Widget(kRowList);
  host::CHostRoot* root = Shell().root;
  if (list == nullptr || root == nullptr) return;
  // The indices are cleared before a row is selected, so that a selection change arriving in
  // ShowSelectedRow finds no project to save from the widgets.
  remote_catalog_ = remote_project_ = local_catalog_ = local_project_ = -1;
  list->ClearEntries();
  list->AddEntry(root->Translate("0xe4301kSettingsPanel_Name_Key"));
  list->AddEntry(root->Translate("0xe4301kLISPanel_Name_Key"));
  list->Select(0);
  AddRemoteRows();
  AddLocalRows();
}

// With translate set, text is a key to be translated. Catalog and project names are passed without
// it and appear as they are.
void CSettingsDialogObserver::SetPanelHeading(const CStringEx& text, bool translate) {
  if (host::CWidget* heading = Widget(kHeading)) heading->SetText(text, translate, host::Notify::kNo);
}

void CSettingsDialogObserver::ShowPage(uint32_t page, bool show) {
  if (host::CWidget* widget = Widget(page)) widget->Show(show);
}

void CSettingsDialogObserver::ShowSettingsPanel(bool show) { ShowPage(kSettingsPage, show); }
void CSettingsDialogObserver::ShowLoginServerPanel(bool show) { ShowPage(kLoginServerPage, show); }
void CSettingsDialogObserver::ShowRemoteProjectPanel(bool show) { ShowPage(kRemotePage, show); }
void CSettingsDialogObserver::ShowLocalProjectPanel(bool show) { ShowPage(kLocalPage, show); }

void CSettingsDialogObserver::LoadRemoteProjectPanel() {
  LoadProjectPanel(RemotePanel(), remote_, remote_catalog_, remote_project_);
}
void CSettingsDialogObserver::SaveRemoteProjectPanel() {
  SaveProjectPanel(RemotePanel(), remote_, remote_catalog_, remote_project_);
}
void CSettingsDialogObserver::LoadLocalProjectPanel() {
  LoadProjectPanel(LocalPanel(), local_, local_catalog_, local_project_);
}
void CSettingsDialogObserver::SaveLocalProjectPanel() {
  SaveProjectPanel(LocalPanel(), local_, local_catalog_, local_project_);
}

void CSettingsDialogObserver::StoreRemoteCatalogs() {
  CPluginData* data = Data();
  if (data == nullptr) return;
  // The stored list is replaced as a whole, so an empty working copy empties it.
  data->ClearRemoteCatalogs();
  for (const CRemoteCatalog& catalog : remote_) data->AddRemoteCatalog(catalog);
}

void CSettingsDialogObserver::StoreLocalCatalogs() {
  CPluginData* data = Data();
  if (data == nullptr) return;
  data->ClearLocalCatalogs();
  for (const CLocalCatalog& catalog : local_) data->AddLocalCatalog(catalog);
}

// Writes the project on screen into its working copy and then forgets it. A second call does
// nothing, and the indices no longer refer to a list that the caller is about to change. At most
// one of the two kinds is set, because ShowSelectedRow calls this before it picks a new project.
void CSettingsDialogObserver::SaveCurrentProject() {
  if (remote_catalog_ >= 0) SaveRemoteProjectPanel();
  if (local_catalog_ >= 0) SaveLocalProjectPanel();
  remote_catalog_ = remote_project_ = local_catalog_ = local_project_ = -1;
}

void CSettingsDialogObserver::ShowSelectedRow() {
  host::CWidget* list = Widget(kRowList);
  if (list == nullptr) return;
  const int32_t n = list->GetSelection();
  if (n < 0) return;
  // The edits have to be saved before the new project is loaded, because both projects of one kind
  // use the same widgets.
  SaveCurrentProject();
  if (n == 0 || n == 1) {
    SetPanelHeading(n == 0 ? "0xe4301kSettingsPanel_Name_Key" : "0xe4301kLISPanel_Name_Key", true);
    ShowSettingsPanel(n == 0);
    ShowLoginServerPanel(n == 1);
    ShowRemoteProjectPanel(false);
    ShowLocalProjectPanel(false);
    return;
  }
  // Walks the catalogs of one kind to row m: the catalog row, or a project.
  auto walk = [&](const auto& catalogs, int32_t m, int32_t& catalog, int32_t& project) {
    for (size_t i = 0; i < catalogs.size(); ++i) {
      if (m == 0) {
        SetPanelHeading(catalogs[i].name);
        return;
      }
      --m;
      if (m < catalogs[i].GetProjectCount()) {
        SetPanelHeading(catalogs[i].GetProject(m).GetText(0));
        catalog = static_cast<int32_t>(i);
        project = m;
        return;
      }
      m -= catalogs[i].GetProjectCount();
    }
  };
  const int32_t remote_rows = RowCount(remote_);
  // The two fixed rows come off first. With 5 remote rows, list row 6 gives m = 4 and is the last
  // remote row, while row 7 gives m = 5 and becomes row 0 of the local catalogs.
  const int32_t m = n - 2;
  ShowSettingsPanel(false);
  ShowLoginServerPanel(false);
  if (m < remote_rows) {
    walk(remote_, m, remote_catalog_, remote_project_);
    ShowLocalProjectPanel(false);
    ShowRemoteProjectPanel(remote_catalog_ >= 0);
    if (remote_catalog_ >= 0) LoadRemoteProjectPanel();
  } else {
    walk(local_, m - remote_rows, local_catalog_, local_project_);
    ShowRemoteProjectPanel(false);
    ShowLocalProjectPanel(local_catalog_ >= 0);
    if (local_catalog_ >= 0) LoadLocalProjectPanel();
  }
}

// Copies one project from the working copy into the widgets of its page, without notifications.
// Indices that name no project leave the page as it was.
template <class Catalog>
void CSettingsDialogObserver::LoadProjectPanel(const ProjectPanel& panel, const std::vector<Catalog>& catalogs,
                                               int32_t catalog, int32_t project) {
  if (catalog < 0 || static_cast<size_t>(catalog) >= catalogs.size()) return;
  const auto* entry = catalogs[static_cast<size_t>(catalog)].FindProject(project);
  if (entry == nullptr) return;
  for (const EditText& edit : panel.edits) {
    if (host::CWidget* box = Widget(edit.widget)) box->SetText(entry->GetText(edit.text), false, host::Notify::kNo);
  }
  if (host::CWidget* box = Widget(panel.log_file.widget)) {
    box->SetTriState(
        entry->GetText(panel.log_file.text) == "0" ? host::TriState::kUnselected : host::TriState::kSelected,
        host::Notify::kNo);
  }
  const int32_t visible = CountVisibleParameters(*entry);
  for (int32_t r = 0; r < kParameterRows; ++r) {
    const ParameterRow& row = panel.rows[static_cast<size_t>(r)];
    host::CWidget* name = Widget(row.name);
    host::CWidget* value = Widget(row.value);
    host::CWidget* shown = Widget(row.panel_visible);
    if (name == nullptr || value == nullptr || shown == nullptr) continue;
    // Row r shows the parameter that is r-th among the visible ones, and rows beyond their number
    // are hidden. With 2 visible parameters, rows 0 and 1 are filled and row 2 disappears.
    const bool used = r < visible;
    name->Show(used);
    value->Show(used);
    shown->Show(used);
    if (!used) continue;
    // The row number has to be converted into a position in Parameters(), because that list holds
    // the invisible parameters too.
    const CExecParameter& parameter = entry->Parameters()[static_cast<size_t>(GetVisibleParameterIndex(*entry, r))];
    name->SetText(parameter.visible_name, false, host::Notify::kNo);
    value->SetText(parameter.value, false, host::Notify::kNo);
    shown->SetTriState(parameter.panel_visible ? host::TriState::kSelected : host::TriState::kUnselected,
                       host::Notify::kNo);
  }
}

// The counterpart of LoadProjectPanel: it changes a copy of the entry and puts it back with
// SetProject. Texts without a widget on the page, parameters without a row and the visible names
// keep their values.
template <class Catalog>
void CSettingsDialogObserver::SaveProjectPanel(const ProjectPanel& panel, std::vector<Catalog>& catalogs,
                                               int32_t catalog, int32_t project) {
  if (catalog < 0 || static_cast<size_t>(catalog) >= catalogs.size()) return;
  Catalog& target = catalogs[static_cast<size_t>(catalog)];
  if (target.FindProject(project) == nullptr) return;
  auto entry = target.GetProject(project);
  for (const EditText& edit : panel.edits) {
    if (const host::CWidget* box = Widget(edit.widget)) entry.SetText(edit.text, box->GetText());
  }
  if (const host::CWidget* box = Widget(panel.log_file.widget)) {
    entry.SetText(panel.log_file.text, box->IsSelected() ? "1" : "0");
  }
  // Only the rows on screen are read back: the first three visible ones.
  const int32_t visible = std::min(CountVisibleParameters(entry), kParameterRows);
  for (int32_t r = 0; r < visible; ++r) {
    const ParameterRow& row = panel.rows[static_cast<size_t>(r)];
    const host::CWidget* value = Widget(row.value);
    const host::CWidget* shown = Widget(row.panel_visible);
    if (value == nullptr || shown == nullptr) continue;
    // Uses the same mapping from row to parameter as loading does. The visible flags do not change
    // here, so each value returns to the parameter it came from.
    CExecParameter& parameter = entry.Parameters()[static_cast<size_t>(GetVisibleParameterIndex(entry, r))];
    parameter.value = value->GetText();
    parameter.panel_visible = shown->IsSelected();
  }
  target.SetProject(project, entry);
}

void CSettingsDialogObserver::ChooseWorkspaceFolder() {
  host::CHostRoot* root = Shell().root;
  if (root == nullptr) return;
  std::string folder;
  if (!root->GetPrompts().ChooseFolder(root->Translate("0xe4301kSettings_FolderDialogTitle_Key"), folder)) return;
  // The folder goes into the text box alone; ApplySettings stores it on OK, and cancelling drops
  // it.
  if (host::CWidget* text = Widget(kWorkspaceFolder)) text->SetText(folder, false, host::Notify::kNo);
}

void CSettingsDialogObserver::DeleteRemoteProjects() {
  // Saving first keeps edits to a local project on screen and resets the remote indices before
  // remote_ is emptied. The stored remote catalogs remain until OK.
  SaveCurrentProject();
  // The rows go before remote_ is cleared, since their number is counted from it. The local rows
  // then move up to row 2.
  RemoveRemoteRows();
  remote_.clear();
}

void CSettingsDialogObserver::GetProjectsFromLoginServer() {
  CPluginData* data = Data();
  if (data == nullptr) return;
  // The login uses what is in the boxes now, whether or not it has been stored. A box that is not
  // found counts as empty, and an empty port becomes 0.
  std::array<std::string, 4> login;
  for (size_t i = 0; i < login.size(); ++i) {
    if (const host::CWidget* box = Widget(kLoginServerBoxes[i])) login[i] = box->GetText();
  }
  remote::CExecutionFacade facade;
  remote::CLisCatalogList downloaded;
  // The working copies stay as they are unless the download succeeds.
  if (!facade.GetLoginServerProjects(Wide(login[0]), LeadingNumber(login[1]), Wide(login[2]), Wide(login[3]),
                                     downloaded)) {
    ExecErrorText(facade.GetRemoteError());
    return;
  }
  // Pending edits are saved, and then both blocks of rows are removed while the counts still fit
  // the old catalogs. The local block goes as well because new rows are added at the end of the
  // list and the remote ones have to come before it.
  SaveCurrentProject();
  RemoveRemoteRows();
  RemoveLocalRows();
  remote_.clear();
  for (const remote::CLisCatalog& lis : downloaded) {
    CRemoteCatalog catalog;
    catalog.name = FromPeer(lis.symbolic_name);
    catalog.comment = FromPeer(lis.comment);
    for (const remote::CLisProject& project : lis.projects) {
      CRemoteExecEntry entry;
      // The order is the text numbering of the remote entry, 0 to 9, which AppendRows and
      // RemotePanel rely on: 0 is the name, 1 the comment, 2 the server name and 7 the IFS name.
      // Moving an element would put a text into the wrong box.
      const std::string* texts[] = {&project.symbolic_name, &project.comment,   &project.server_name,
                                    &project.server_port,   &project.user_name, &project.user_password,
                                    &project.project_name,  &project.ifs_name,  &project.xml_version,
                                    &project.xml_file_name};
      for (int32_t i = 0; i < 10; ++i) entry.SetText(i, FromPeer(*texts[i]));
      entry.Set(RemoteText::kLogFile, project.create_log_file != 0 ? "1" : "0");
      for (const remote::CLisParameter& lis_parameter : project.parameters) {
        entry.Parameters().push_back({FromPeer(lis_parameter.name), FromPeer(lis_parameter.value),
                                      FromPeer(lis_parameter.visible_name), lis_parameter.visible,
                                      lis_parameter.panel_visible});
      }
      catalog.AddProject(entry);
    }
    remote_.push_back(catalog);
  }
  // The download is stored at once; the local working copy keeps its edits.
  StoreRemoteCatalogs();
  // Cancelling does not undo the stored download, so this flag makes AutoDetach refresh the panel
  // in that case too.
  catalogs_changed_ = true;
  AddRemoteRows();
  AddLocalRows();
}

// Compares the catalogs position by position, so a changed order counts as a difference. The
// numbers are compared first, which keeps the indices used below within both lists.
bool CSettingsDialogObserver::StoredCatalogsDiffer() const {
  const CPluginData* data = Data();
  if (data == nullptr) return false;
  if (data->GetRemoteCatalogCount() != static_cast<int32_t>(remote_.size()) ||
      data->GetLocalCatalogCount() != static_cast<int32_t>(local_.size())) {
    return true;
  }
  for (size_t i = 0; i < remote_.size(); ++i) {
    if (!(data->GetRemoteCatalog(static_cast<int32_t>(i)) == remote_[i])) return true;
  }
  for (size_t i = 0; i < local_.size(); ++i) {
    if (!(data->GetLocalCatalog(static_cast<int32_t>(i)) == local_[i])) return true;
  }
  return false;
}

void CSettingsDialogObserver::ApplySettings() {
  CPluginData* data = Data();
  if (data == nullptr) return;
  // Brings the edits still on screen into the working copies; without it they would be missing
  // from both the comparison and the stored catalogs.
  SaveCurrentProject();
  for (int32_t i = 0; i < 3; ++i) {
    if (const host::CWidget* box = Widget(kSyncBoxes[i])) data->SetIndexedInt(box->IsSelected() ? 1 : 0, 12 + i);
  }
  if (const host::CWidget* folder = Widget(kWorkspaceFolder)) {
    data->SetText(PluginText::kWorkspaceFolder, folder->GetText());
  }
  for (int32_t i = 0; i < 4; ++i) {
    if (const host::CWidget* box = Widget(kLoginServerBoxes[i])) data->SetIndexedString(box->GetText(), 16 + i);
  }
  // The comparison has to come before storing, after which the two sides would match. A flag
  // already set by a download stays set.
  catalogs_changed_ = catalogs_changed_ || StoredCatalogsDiffer();
  StoreRemoteCatalogs();
  StoreLocalCatalogs();
}

namespace {

const CSettingsDialogObserver::ProjectPanel& RemotePanel() {
  // Edit boxes cover texts 2 to 7, from the server name to the IFS name; texts 0, 1, 8 and 9
  // cannot be edited on this page. Text 10 is the log-file flag. Each group of three ids is one
  // parameter row: name, value and panel box.
  static const CSettingsDialogObserver::ProjectPanel kPanel{
      kRemotePage,
      {{0xE4430, 2}, {0xE4432, 3}, {0xE4434, 4}, {0xE4436, 5}, {0xE4438, 6}, {0xE443A, 7}},
      {0xE443B, 10},
      {{{0xE443E, 0xE4441, 0xE4444}, {0xE443F, 0xE4442, 0xE4445}, {0xE4440, 0xE4443, 0xE4446}}}};
  return kPanel;
}

const CSettingsDialogObserver::ProjectPanel& LocalPanel() {
  // The text numbers are those of the local entry, which has its own numbering: text 7 is the
  // log-file flag here but an ordinary edit box on the remote page.
  static const CSettingsDialogObserver::ProjectPanel kPanel{
      kLocalPage,
      {{0xE4462, 2}, {0xE4464, 3}},
      {0xE4465, 7},
      {{{0xE4468, 0xE446B, 0xE446E}, {0xE4469, 0xE446C, 0xE446F}, {0xE446A, 0xE446D, 0xE4470}}}};
  return kPanel;
}

// The host's dialog controller without additions.
class CSettingsDialogController : public host::CDialogController {
 public:
  using host::CDialogController::CDialogController;
};

}  // namespace

VEXO_REGISTER_IMPLEMENTATION(CSettingsDialogController, 0xE4303, nullptr);
VEXO_REGISTER_IMPLEMENTATION(CSettingsDialogObserver, 0xE4304, nullptr);

}  // namespace vexo
