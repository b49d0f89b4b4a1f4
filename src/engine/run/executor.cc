#include "engine/run/executor.h"

#include <chrono>

#include "engine/run/data_pool.h"
#include "platform/os/file_system.h"
#include "repository/project.h"
#include "workpaper/addons/add_on_manager.h"

namespace vexo::engine {

namespace {

constexpr int32_t kSourceExecutor = 7;
constexpr const char* kExecution = "Ausführung";
constexpr const char* kProjectItems = "Projektdateien";
constexpr uint32_t kWaitForever = 0xFFFFFFFF;
constexpr int32_t kLogFileFormat = 15;
constexpr int32_t kLogFileType = 2;

int64_t NowSeconds() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

}  // namespace

CStringEx FormatRunDuration(int64_t seconds) {
  const long hours = static_cast<long>(seconds / 3600);
  const long minutes = static_cast<long>(seconds / 60 % 60);
  const long rest = static_cast<long>(seconds % 60);
  CStringEx text;
  if (hours != 0) {
    text.Format("%ld St. %ld Min. %ld Sek.", hours, minutes, rest);
  } else if (minutes != 0) {
    text.Format("%ld Min. %ld Sek.", minutes, rest);
  } else if (rest != 0) {
    text.Format("%ld Sek.", rest);
  }
  return text;
}

CExecutor::CExecutor(int32_t bridge_parameter, bool dynamic, bool production, const char* registry_semaphore_name,
                     const char* database_semaphore_name)
    : dynamic(dynamic), production(production), bridge_parameter_(bridge_parameter) {
  semaphore_.Create(1, 1, "");
  if (registry_semaphore_name != nullptr) registry_semaphore_name_ = registry_semaphore_name;
  if (database_semaphore_name != nullptr) database_semaphore_name_ = database_semaphore_name;
}

CExecutor::~CExecutor() {
  if (data_pool_ != nullptr) TearDownDataPool();
  if (project_ != nullptr) project_->Close();
}

bool CExecutor::OpenProject(const CStringEx& path) {
  if (project_open_ || project_ != nullptr) return false;
  auto project = std::make_unique<CProject>();
  if (!project->Load(InCurrentFolder(path), false)) return false;
  project_ = std::move(project);
  project_open_ = true;
  return true;
}

bool CExecutor::SetParameters(const CStringEx& text) {
  parameters_ = ParseParameterText(text);
  return true;
}

bool CExecutor::SetPropStoneText(const CStringEx& text) {
  prop_stone_text_ = text;
  return true;
}

bool CExecutor::SetDBStoneText(const CStringEx& text) {
  db_stone_text_ = text;
  return true;
}

void CExecutor::BeginExecution(CExecutionListener* listener, CTemplateResultSink* owner_handle, int32_t owner_value) {
  forwarder_.SetTarget(listener);
  forwarder_.ClearCounts();
  owner_handle_ = owner_handle;
  owner_value_ = owner_value;
  if (data_pool_ != nullptr) {
    data_pool_->SetListener(listener != nullptr ? &forwarder_ : nullptr);
    data_pool_->SetOwner(owner_handle_, owner_value_);
  }
}

bool CExecutor::EndExecution() {
  if (!project_open_) return false;
  project_->Close();
  project_.reset();
  project_open_ = false;
  forwarder_.SetTarget(nullptr);
  forwarder_.ClearCounts();
  owner_handle_ = nullptr;
  owner_value_ = 0;
  return true;
}

void CExecutor::PostMessage(int32_t type, int32_t code, const CStringEx& module, const CStringEx& keyword,
                            const CStringEx& text, const CStringEx& description) {
  if (!messages_) return;
  COutEntry entry(type, kSourceExecutor);
  entry.error_code = code;
  entry.module = module;
  entry.keyword = keyword;
  entry.text = text;
  entry.description = description;
  forwarder_.OnMessage(0, entry);
  log_.AddMessage(nullptr, entry);
}

bool CExecutor::RunIFS(bool messages, bool hits, const CStringEx& ifs_name) {
  messages_ = messages;
  hits_ = hits;
  if (!project_open_) return false;
  const bool temporary_pool = data_pool_ == nullptr;
  if (temporary_pool) {
    if (!BuildDataPool()) return false;
    log_.BeginCollecting();
  }
  CStringEx start;
  start.Format("IFS '%s' wird ausgeführt.", ifs_name.c_str());
  PostMessage(3, 0, kExecution, kExecution, start, "");

  const int64_t began = NowSeconds();
  // An item file that is there but unreadable ends the run before anything
  // is written: its part of the output would be missing without a trace.
  for (const CStringEx& problem : project_->GetUnreadableItems()) {
    PostMessage(1, 0, kExecution, kProjectItems, "Die Datei ist nicht lesbar: " + problem, "");
  }
  // A failed write of an output leaves the run going but makes it false.
  const bool result =
      project_->GetUnreadableItems().empty() &&
      data_pool_->ExecuteModule(messages_, hits_, ifs_name, &parameters_, &prop_stone_text_, &db_stone_text_) &&
      !data_pool_->HasFailedWrite();
  const int64_t ended = NowSeconds();

  CStringEx keyword;
  keyword.Format("Ausführung %s", FormatRunDuration(ended - began).c_str());
  CStringEx text;
  int32_t type = 3;
  if (result && forwarder_.GetTarget() != nullptr &&
      (forwarder_.GetErrorCount() != 0 || forwarder_.GetWarningCount() != 0)) {
    text.Format("IFS '%s' wurde mit %ld Fehler und %ld Warnungen beendet.", ifs_name.c_str(),
                static_cast<long>(forwarder_.GetErrorCount()), static_cast<long>(forwarder_.GetWarningCount()));
  } else if (result) {
    text.Format("IFS '%s' wurde ohne Fehler ausgeführt.", ifs_name.c_str());
  } else if (data_pool_->IsCancelled()) {
    type = 2;
    text.Format("IFS '%s' Ausführung wurde abgebrochen.", ifs_name.c_str());
  } else {
    type = 0;
    text.Format("IFS '%s' wurde mit Fehler ausgeführt.", ifs_name.c_str());
  }
  PostMessage(type, 0, kExecution, keyword, text, "");

  if (temporary_pool) {
    log_.EndCollecting();
    CStringEx path;
    if (log_.WriteLogFile(path)) {
      CGeneratedFileInfo info;
      info.full_name = path;
      info.saved_in_format = kLogFileFormat;
      info.file_type = kLogFileType;
      forwarder_.OnResultFile("", info);
    }
    log_.Clear();
    TearDownDataPool();
  }
  return result;
}

bool CExecutor::BuildDataPool() {
  registry_ =
      std::make_unique<CAddOnManager>(registry_semaphore_name_.empty() ? nullptr : registry_semaphore_name_.c_str());
  registry_->SetConvertAddOnFactories(factories_);
  bool loaded = false;
  try {
    loaded = registry_->LoadAddOns();
  } catch (int code) {
    CStringEx text;
    text.Format("Error: %ld", static_cast<long>(code));
    PostMessage(1, code, kExecution, kExecution, text, "");
  } catch (const char* thrown) {
    PostMessage(1, 1, kExecution, kExecution, thrown != nullptr ? thrown : "", "");
  } catch (const CStringEx& thrown) {
    PostMessage(1, 1, kExecution, kExecution, thrown, "");
  }
  if (!loaded) {
    registry_.reset();
    return false;
  }
  semaphore_.Wait(kWaitForever);
  CDataPool::Settings settings;
  settings.user_name = user_name;
  settings.session_id = session_id;
  settings.debug = debug;
  settings.bridge_parameter = bridge_parameter_;
  settings.dynamic = dynamic;
  settings.production = production;
  settings.database_semaphore_name = database_semaphore_name_;
  data_pool_ = std::make_unique<CDataPool>(settings, project_.get(), registry_.get());
  if (!data_pool_->SetOverriddenConditions(overridden_conditions)) {
    PostMessage(0, 0, kExecution, "Überschriebene Bedingungen nicht eingesetzt1",
                "Die überladene Bedingungen konnten nicht in DataPool gesetzt werden!", "");
    // The pool is not left behind for a later run.
    data_pool_.reset();
    registry_.reset();
    semaphore_.Release();
    return false;
  }
  data_pool_->SetListener(forwarder_.GetTarget() != nullptr ? &forwarder_ : nullptr);
  data_pool_->SetOwner(owner_handle_, owner_value_);
  data_pool_->SetLog(&log_);
  semaphore_.Release();
  return true;
}

void CExecutor::TearDownDataPool() {
  semaphore_.Wait(kWaitForever);
  data_pool_.reset();
  registry_.reset();
  semaphore_.Release();
}

}  // namespace vexo::engine
