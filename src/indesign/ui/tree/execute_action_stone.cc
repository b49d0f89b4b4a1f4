#include "indesign/ui/tree/execute_action_stone.h"

#include <strings.h>

#include "foundation/string_ex_w.h"
#include "foundation/typed_value.h"
#include "indesign/document/action_stone_run.h"
#include "platform/host/host_services.h"
#include "platform/os/code_page.h"
#include "platform/os/desktop_open.h"
#include "repository/db_stone.h"
#include "repository/prop_stone.h"
#include "workpaper/worker/format_worker.h"
#include "workpaper/worker/prop_format_worker.h"
#include "workpaper/wrappers/format_worker_wrapper.h"

namespace vexo {
namespace {

constexpr int32_t kDatabaseFormat = 4;
constexpr int32_t kPropertyFormat = 5;

// The names that a run gets exchanged, compared without regard to case.
struct NameExchange {
  const char* name;
  const char* value;
};
constexpr NameExchange kExchanges[] = {{"YourName", "MyNameIsBrown"}, {"MyName", "YourNameIsBrown"}};

const char* ExchangeFor(const std::string& text) {
  for (const NameExchange& exchange : kExchanges) {
    if (strcasecmp(text.c_str(), exchange.name) == 0) return exchange.value;
  }
  return nullptr;
}

// Hands every result file of the run to the desktop's opener.
template <typename Count, typename File>
void OpenResultFiles(Count count, File file) {
  for (uint32_t i = 0; i < count(); ++i) OpenWithDesktop(WideToMultiByte(file(i), CodePage::kUtf8));
}

std::string JoinParameters(const std::string& own, const std::string& extra) {
  return own + (!own.empty() && !extra.empty() ? ";" : "") + extra;
}

}  // namespace

CActionPayload GatherActionPayload(const CFormatWorkerWrapper& source) {
  CPropStoneContainer props;
  CDBStoneContainer dbs;
  for (size_t i = 0; i < source.GetStoneCount(); ++i) {
    CFormatWorker* worker = source.GetStone(i)->worker();
    if (worker == nullptr) continue;
    if (worker->GetFormat() == kPropertyFormat) {
      CPropStoneFile file(nullptr);
      file.LoadFromString(worker->GetData());
      props.AddPropStone(&file.GetStone());
    } else if (worker->GetFormat() == kDatabaseFormat) {
      CDBStoneEntry entry;
      entry.name = worker->GetName();
      entry.stone->LoadFromString(worker->GetData());
      dbs.AddEntry(entry);
    }
  }
  for (const auto& stone : props.stones()) {
    for (CPropStoneProperty& property : stone->properties()) {
      if (const char* value = ExchangeFor(property.InternalName)) {
        property.SetValue(CTypedValue(std::string_view(value)));
      }
    }
  }
  for (const auto& entry : dbs.entries()) {
    for (size_t i = 0; i < entry->stone->GetFieldCount(); ++i) {
      CDBStoneField* field = entry->stone->GetField(i);
      if (const char* value = ExchangeFor(field->GetValue().GetText())) {
        field->SetValue(CTypedValue(std::string_view(value)));
      }
    }
  }
  CActionPayload payload;
  props.SaveToString(payload.prop_stones);
  dbs.SaveToString(payload.db_stones);
  return payload;
}

bool ExecuteActionStoneRemote(bool open_results, CPropertyData* stone, const std::string& prop_stones,
                              const std::string& db_stones, const std::string& extra_parameters, bool default_log) {
  if (stone == nullptr) return false;
  const CActionStoneSettings settings = ReadActionStoneSettings(*stone);
  CActionStoneRun run(settings);
  if (!run.Upload()) return false;
  // A run that failed after a cancel is no success and shows nothing; nor is
  // a local run that the user cancelled, though it went on to its end.
  if (run.ExecuteRemote(prop_stones, db_stones, JoinParameters(settings.parameter, extra_parameters),
                        settings.create_log || default_log) != ActionRunOutcome::kSucceeded ||
      run.host.cancelled) {
    return false;
  }
  const bool downloaded = run.Download();
  const remote::CExecutionFacade& facade = run.host.facade;
  if (open_results) {
    OpenResultFiles([&] { return facade.GetRemoteResultFileCount(); },
                    [&](uint32_t i) { return facade.GetRemoteResultFile(i); });
  }
  return downloaded;
}

bool ExecuteActionStoneLocal(bool open_results, CPropertyData* stone, const std::string& prop_stones,
                             const std::string& db_stones, const std::string& extra_parameters, bool default_log,
                             const std::string& log_name) {
  if (stone == nullptr) return false;
  const CActionStoneSettings settings = ReadActionStoneSettings(*stone);
  std::string workspace;
  (void)ReadWorkspaceFolder(workspace);  // without it the run still starts
  const std::string log_path =
      settings.create_log || default_log ? StoneRunLogPath(workspace, log_name) : std::string();
  CActionStoneRun run(settings);
  if (run.ExecuteLocal(prop_stones, db_stones, JoinParameters(settings.parameter, extra_parameters), log_path) !=
          ActionRunOutcome::kSucceeded ||
      run.host.cancelled) {
    return false;
  }
  const remote::CExecutionFacade& facade = run.host.facade;
  if (open_results) {
    OpenResultFiles([&] { return facade.GetLocalResultFileCount(); },
                    [&](uint32_t i) { return facade.GetLocalResultFile(i); });
  }
  return true;
}

bool ExecuteActionStone(bool open_results, CFormatWorkerWrapper* stone, const std::string& prop_stones,
                        const std::string& db_stones, const std::string& extra_parameters, bool default_log,
                        const std::string& log_name) {
  if (CPropertyData* remote = stone == nullptr ? nullptr : stone->GetExecuteActionRemote()) {
    return ExecuteActionStoneRemote(open_results, remote, prop_stones, db_stones, extra_parameters, default_log);
  }
  if (CPropertyData* local = stone == nullptr ? nullptr : stone->GetExecuteActionLocal()) {
    return ExecuteActionStoneLocal(open_results, local, prop_stones, db_stones, extra_parameters, default_log,
                                   log_name);
  }
  host::CAlert::InformationAlert("ExecuteAction Baustein (Remote oder Lokal) wurde nicht gefunden");
  return false;
}

}  // namespace vexo
