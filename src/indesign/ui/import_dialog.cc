#include "indesign/ui/import_dialog.h"

#include "indesign/resources/plug_in_ids.h"
#include "indesign/shell/registration.h"
#include "indesign/ui/csv_import.h"
#include "indesign/ui/plugin_data.h"
#include "indesign/ui/shell_state.h"
#include "platform/host/host_root.h"
#include "platform/host/tree_view.h"

namespace vexo {
namespace {

CDelimitedTextReader* g_text_source = nullptr;

constexpr uint32_t kObserved[] = {0xE4304, 0xE4307, 0xE4308, 0xE4309, 0xE430A};
constexpr uint32_t kWesternCodePage = 1252;

CPluginData* Data() {
  host::CHostRoot* root = Shell().root;
  return root == nullptr ? nullptr : root->GetWorkspace()->FindAs<CPluginData>(ids::kPluginDataInterface);
}

// The project file of the selected local project; empty for a remote one.
CStringEx SelectedProjectFile(const CPluginData& data) {
  const int32_t catalog =
      data.GetIndexedInt(static_cast<int32_t>(PluginText::kSelectedCatalog)) - data.GetRemoteCatalogCount();
  const int32_t project = data.GetIndexedInt(static_cast<int32_t>(PluginText::kSelectedProject));
  if (catalog < 0 || catalog >= data.GetLocalCatalogCount() || project < 0) return {};
  const CLocalCatalog local = data.GetLocalCatalog(catalog);
  if (project >= local.GetProjectCount()) return {};
  return local.GetProject(project).Get(LocalText::kProjectFile);
}

host::ProtocolID ProtocolOf(uint32_t widget) {
  return widget == 0xE4309 || widget == 0xE430A ? host::ids::kListDataProtocol : host::ids::kTriStateProtocol;
}

// The host's dialog controller without additions.
class CImportDialogController : public host::CDialogController {
 public:
  using host::CDialogController::CDialogController;
};

}  // namespace

CDelimitedTextReader* ImportTextSource() { return g_text_source; }

CImportDialogObserver::CImportDialogObserver(host::CHostObject* owner) : host::CDialogObserver(owner) {
  g_text_source = &reader_;
}

CImportDialogObserver::~CImportDialogObserver() {
  reader_.Close();
  if (g_text_source == &reader_) g_text_source = nullptr;
}

host::CWidget* CImportDialogObserver::Widget(uint32_t id) const {
  host::CWidget* dialog = GetDialogWidget();
  return dialog == nullptr ? nullptr : dialog->FindWidget(host::WidgetID{id});
}

void CImportDialogObserver::AutoAttach() {
  host::CDialogObserver::AutoAttach();
  for (const uint32_t id : kObserved) AttachToWidget(host::WidgetID{id}, ProtocolOf(id));
  if (const CPluginData* data = Data()) import_file_ = data->GetText(PluginText::kImportFile);
  if (host::CWidget* text = Widget(0xE4306)) text->SetText(import_file_, false, host::Notify::kNo);
  if (host::CWidget* delimiters = Widget(0xE4309)) {
    delimiters->SetEntries({";", ",", "TAB"});
    delimiters->Select(0, host::Notify::kNo);
  }
  if (host::CWidget* quotes = Widget(0xE430A)) {
    quotes->SetEntries({"\""});
    quotes->Select(0, host::Notify::kNo);
  }
  ready_ = true;
  ReloadPreview();
}

void CImportDialogObserver::AutoDetach() {
  host::CDialogObserver::AutoDetach();
  for (const uint32_t id : kObserved) DetachFromWidget(host::WidgetID{id}, ProtocolOf(id));
}

void CImportDialogObserver::Update(host::MessageID change, host::CSubject* subject, host::ProtocolID protocol,
                                   void* data) {
  host::CDialogObserver::Update(change, subject, protocol, data);
  auto* widget = dynamic_cast<host::CWidget*>(subject->GetOwner());
  if (widget == nullptr) return;
  const uint32_t id = widget->GetID().value();
  if (change == host::ids::kTurnedOn && id == 0xE4304) {
    ImportCsvIntoSQLite();
  } else if (change == host::ids::kTurnedOn && id == 0xE4307) {
    ChooseImportFile();
  } else if (change == host::ids::kSelectionChanged && (id == 0xE4309 || id == 0xE430A) && ready_) {
    ReloadPreview();
  }
}

void CImportDialogObserver::ReloadPreview() {
  host::CWidget* tree = Widget(0xE431E);
  auto* manager = tree == nullptr ? nullptr : tree->FindAs<host::CTreeViewMgr>(host::ids::kTreeViewManagerInterface);
  if (manager != nullptr) manager->ClearTree();
  const host::CWidget* names = Widget(0xE4308);
  const bool first_line_names = names != nullptr && names->IsSelected();
  const host::CWidget* delimiters = Widget(0xE4309);
  const std::string delimiter = delimiters == nullptr ? std::string() : delimiters->GetSelectedEntry();
  char16_t separator = u';';
  if (delimiter == ",") separator = u',';
  if (delimiter == "TAB") separator = u'\t';
  reader_.Close();
  if (!reader_.Open(import_file_)) return;
  reader_.SetAnsiCodePage(kWesternCodePage);
  reader_.SetDelimiter(separator);
  reader_.SetQuoteChar(u'"');
  reader_.ComputeFieldCount(first_line_names);
  if (manager == nullptr) return;
  try {
    manager->ChangeRoot();
  } catch (...) {
    host::CAlert::InformationAlert("ChangeRoot failed !!!!!");
  }
}

void CImportDialogObserver::ChooseImportFile() {
  host::CHostRoot* root = Shell().root;
  if (root == nullptr) return;
  std::string path;
  if (!root->GetPrompts().ChooseFile(root->Translate("0xe4301kImport_FileStatic_Key"), path)) return;
  import_file_ = path;
  if (CPluginData* data = Data()) data->SetText(PluginText::kImportFile, import_file_);
  if (host::CWidget* text = Widget(0xE4306)) text->SetText(import_file_, false, host::Notify::kNo);
  ReloadPreview();
}

void CImportDialogObserver::ImportCsvIntoSQLite() {
  const CPluginData* data = Data();
  const CStringEx database = data == nullptr ? CStringEx() : data->GetText(PluginText::kImportDatabase);
  if (data != nullptr && IsDatabaseOfProject(SelectedProjectFile(*data), database)) {
    host::CAlert::InformationAlert(ProjectDatabaseRefusal(database));
    return;
  }
  const host::CWidget* names = Widget(0xE4308);
  const CStringEx message = vexo::ImportCsvIntoSQLite(reader_, database, names != nullptr && names->IsSelected());
  if (!message.empty()) host::CAlert::InformationAlert(message);
}

VEXO_REGISTER_IMPLEMENTATION(CImportDialogController, 0xE4305, nullptr);
VEXO_REGISTER_IMPLEMENTATION(CImportDialogObserver, 0xE4306, nullptr);

}  // namespace vexo
