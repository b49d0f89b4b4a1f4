#include "indesign/document/stone_action_executor.h"

#include <ctime>
#include <map>
#include <string_view>
#include <vector>

#include "foundation/base64.h"
#include "foundation/date_time.h"
#include "foundation/md5_digest.h"
#include "foundation/typed_value.h"
#include "indesign/document/action_stone_run.h"
#include "indesign/ui/panel_controller.h"
#include "platform/os/file_system.h"
#include "repository/prop_stone.h"
#include "workpaper/worker/format_worker.h"
#include "workpaper/worker/prop_format_worker.h"
#include "workpaper/wrappers/all_work_papers.h"
#include "workpaper/wrappers/format_worker_wrapper.h"

namespace vexo {
namespace {

// The property-stone classes of a run's file answers and their properties.
constexpr int32_t kFileInfoClass = 1870;
constexpr int32_t kFileInfoName = 1872;
constexpr int32_t kFileInfoFingerprint = 1874;
constexpr int32_t kFileClass = 1760;
constexpr int32_t kFileName = 1762;
constexpr int32_t kFileContent = 1764;
constexpr int32_t kFileDate = 1765;

CPropStone* StoneOfClass(CFormatWorkerWrapper* stone, int32_t type) {
  CFormatWorker* worker = stone == nullptr ? nullptr : stone->worker();
  if (worker == nullptr || !worker->HasPropertyData()) return nullptr;
  CPropStone* data = worker->GetPropertyData();
  return data != nullptr && data->GetType() == type ? data : nullptr;
}

std::string TextByCode(const CPropStone& stone, int32_t code) {
  CTypedValue value;
  return stone.GetPropertyValueByCode(code, value) ? std::string(value.GetText()) : std::string();
}

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

bool IsAbsoluteName(std::string_view name) {
  if (!name.empty() && name[0] == '/') return true;
  if (name.size() >= 2 && IsSeparator(name[0]) && IsSeparator(name[1])) return true;
  return name.size() >= 2 && name[1] == ':';
}

bool HasParentStep(std::string_view name) {
  size_t start = 0;
  while (start <= name.size()) {
    size_t end = start;
    while (end < name.size() && !IsSeparator(name[end])) ++end;
    if (name.substr(start, end - start) == "..") return true;
    start = end + 1;
  }
  return false;
}

// Seconds since 1970 of a file date: its calendar fields read as local time.
bool FileDateToTime(const CTypedValue& value, time_t& out) {
  if (value.GetType() != AdoType::kDate) return false;
  CDateTimeParts parts;
  FileTimeToDateTimeParts(&parts, value.GetDateTime().GetTicks());
  out = DateTimePartsToTimeT(parts);
  return true;
}

}  // namespace

CStoneActionExecutor::CStoneActionExecutor(CAllWorkPapers* work_papers) : work_papers(work_papers) {}

namespace {
// What `find` answers for the collection's active template; null without one.
// Every insertion resolves its pictures, and each search goes through all the
// template's stones: the answers are kept while the work paper stays as it is.
enum class ActionSearch { kGetPictureLocal, kGetPictureRemote, kGetPictureInfoLocal, kGetPictureInfoRemote, kPicture };

template <typename Find>
CFormatWorkerWrapper_Stone* FindInActive(CAllWorkPapers* papers, ActionSearch search, Find find) {
  CFormatWorkerWrapper_Template* active = papers == nullptr ? nullptr : papers->GetActiveTemplate();
  if (active == nullptr) return nullptr;
  struct Answers {
    const CFormatWorkerWrapper_Template* top = nullptr;
    uint64_t changes = 0;
    std::map<ActionSearch, CFormatWorkerWrapper_Stone*> stones;
  };
  static Answers answers;
  if (answers.top != active || answers.changes != WrapperChangeCount()) answers = {active, WrapperChangeCount(), {}};
  const auto known = answers.stones.find(search);
  if (known != answers.stones.end()) return known->second;
  return answers.stones[search] = find(*active);
}
}  // namespace

CFormatWorkerWrapper_Stone* CStoneActionExecutor::FindGetPictureLocal() const {
  return FindInActive(work_papers, ActionSearch::kGetPictureLocal,
                      [](auto& active) { return active.FindExecuteActionLocal("GetPicture"); });
}
CFormatWorkerWrapper_Stone* CStoneActionExecutor::FindGetPictureRemote() const {
  return FindInActive(work_papers, ActionSearch::kGetPictureRemote,
                      [](auto& active) { return active.FindExecuteActionRemote("GetPicture"); });
}
CFormatWorkerWrapper_Stone* CStoneActionExecutor::FindGetPictureInfoLocal() const {
  return FindInActive(work_papers, ActionSearch::kGetPictureInfoLocal,
                      [](auto& active) { return active.FindExecuteActionLocal("GetPictureInfo"); });
}
CFormatWorkerWrapper_Stone* CStoneActionExecutor::FindGetPictureInfoRemote() const {
  return FindInActive(work_papers, ActionSearch::kGetPictureInfoRemote,
                      [](auto& active) { return active.FindExecuteActionRemote("GetPictureInfo"); });
}
CFormatWorkerWrapper_Stone* CStoneActionExecutor::FindPictureStone() const {
  return FindInActive(work_papers, ActionSearch::kPicture, [](auto& active) { return active.FindPicture(); });
}

std::string CStoneActionExecutor::ResolvePicture(const std::string& reference) {
  result_path.clear();
  if (!ReadWorkspaceFolder(workspace)) return {};
  CFormatWorkerWrapper_Stone* get_picture = FindGetPictureLocal();
  if (get_picture == nullptr) get_picture = FindGetPictureRemote();
  CFormatWorkerWrapper_Stone* get_info = FindGetPictureInfoLocal();
  if (get_info == nullptr) get_info = FindGetPictureInfoRemote();
  CFormatWorkerWrapper_Stone* picture = FindPictureStone();
  if (get_picture == nullptr || get_info == nullptr || picture == nullptr || picture->worker() == nullptr) return {};

  CPropStoneFile file(nullptr);
  file.LoadFromString(picture->worker()->GetData());
  file.GetStone().SetPropertyValue("SymbolicName", CTypedValue(std::string_view(reference)));
  CPropStoneContainer container;
  container.AddPropStone(&file.GetStone());
  prop_stones.clear();
  container.SaveToString(prop_stones);

  if (CPanelController* panel = FindPanelController()) panel->GetSelectedProjectLogInfo(create_log_default, log_name);

  result = StoneActionResult::kCheck;
  RunActionStone(get_info);
  if (result == StoneActionResult::kFailed) return {};
  if (result == StoneActionResult::kCurrent) return result_path;
  result = StoneActionResult::kStore;
  RunActionStone(get_picture);
  return result == StoneActionResult::kFailed ? std::string() : result_path;
}

void CStoneActionExecutor::RunActionStone(CFormatWorkerWrapper* stone) {
  if (stone == nullptr) {
    result = StoneActionResult::kFailed;
  } else if (CPropertyData* remote = stone->GetExecuteActionRemote()) {
    ExecuteRemoteFromStone(remote);
  } else if (CPropertyData* local = stone->GetExecuteActionLocal()) {
    ExecuteLocalFromStone(local);
  } else {
    result = StoneActionResult::kFailed;
  }
}

void CStoneActionExecutor::ExecuteRemoteFromStone(CPropertyData* stone) {
  if (stone == nullptr) {
    result = StoneActionResult::kFailed;
    return;
  }
  const CActionStoneSettings settings = ReadActionStoneSettings(*stone);
  CActionStoneRun run(settings);
  // A run that failed after a cancel is evaluated too: it delivered nothing.
  if (!run.Upload() || run.ExecuteRemote(prop_stones, {}, settings.parameter,
                                         settings.create_log || create_log_default) == ActionRunOutcome::kFailed) {
    result = StoneActionResult::kFailed;
    return;
  }
  CFormatWorkerWrapper* answer = run.host.GetFirstResultWrapper();
  if (answer == nullptr) {
    result = StoneActionResult::kFailed;
    return;
  }
  EvaluateResult(answer, ResultPathPolicy::kInsideWorkspace);
  if (!run.Download()) result = StoneActionResult::kFailed;
}

void CStoneActionExecutor::ExecuteLocalFromStone(CPropertyData* stone) {
  std::string folder;
  if (stone == nullptr || !ReadWorkspaceFolder(folder)) {
    result = StoneActionResult::kFailed;
    return;
  }
  const CActionStoneSettings settings = ReadActionStoneSettings(*stone);
  const std::string log_path =
      settings.create_log || create_log_default ? StoneRunLogPath(folder, log_name) : std::string();
  CActionStoneRun run(settings);
  if (run.ExecuteLocal(prop_stones, {}, settings.parameter, log_path) == ActionRunOutcome::kFailed) {
    result = StoneActionResult::kFailed;
    return;
  }
  EvaluateResult(run.host.GetFirstResultWrapper(), ResultPathPolicy::kAsWritten);
}

void CStoneActionExecutor::EvaluateResult(CFormatWorkerWrapper* answer, ResultPathPolicy policy) {
  if (answer == nullptr) {
    result = StoneActionResult::kFailed;
  } else if (result == StoneActionResult::kCheck) {
    CheckPictureFile(answer, policy);
  } else if (result == StoneActionResult::kStore) {
    StorePictureFile(answer, policy);
  } else {
    result = StoneActionResult::kFailed;
  }
}

std::string CStoneActionExecutor::ResultFilePath(const std::string& name, ResultPathPolicy policy) const {
  if (policy == ResultPathPolicy::kInsideWorkspace &&
      (name.empty() || workspace.empty() || IsAbsoluteName(name) || HasParentStep(name))) {
    return {};
  }
  std::string base = workspace;
  if (!base.empty() && IsSeparator(base.back())) base.pop_back();
  return MakeAbsolutePath(base, name);
}

void CStoneActionExecutor::CheckPictureFile(CFormatWorkerWrapper* answer, ResultPathPolicy policy) {
  result = StoneActionResult::kFailed;
  if (answer == nullptr) return;
  for (size_t i = 0; i < answer->GetStoneCount(); ++i) {
    const CPropStone* info = StoneOfClass(answer->GetStone(i), kFileInfoClass);
    if (info == nullptr) continue;
    const std::string path = ResultFilePath(TextByCode(*info, kFileInfoName), policy);
    if (path.empty()) return;
    std::string actual;
    // A file that cannot be read is fetched, whatever the answer expects.
    if (FileFingerprint(path, actual) && actual == TextByCode(*info, kFileInfoFingerprint)) {
      result_path = path;
      result = StoneActionResult::kCurrent;
    } else {
      result = StoneActionResult::kDiffers;
    }
    return;
  }
}

void CStoneActionExecutor::StorePictureFile(CFormatWorkerWrapper* answer, ResultPathPolicy policy) {
  result = StoneActionResult::kFailed;
  if (answer == nullptr) return;
  for (size_t i = 0; i < answer->GetStoneCount(); ++i) {
    const CPropStone* file = StoneOfClass(answer->GetStone(i), kFileClass);
    if (file == nullptr) continue;
    const std::string content = TextByCode(*file, kFileContent);
    const int32_t bound = content.empty() ? 0 : DecodeBase64(content, nullptr, 0);
    if (bound <= 0) continue;
    std::vector<char> bytes(static_cast<size_t>(bound));
    const int32_t size = DecodeBase64(content, bytes.data(), bound);
    const std::string path = ResultFilePath(TextByCode(*file, kFileName), policy);
    if (size <= 0 || path.empty() ||
        !WriteBufferToFile(path, std::string_view(bytes.data(), static_cast<size_t>(size)))) {
      return;
    }
    result_path = path;
    result = StoneActionResult::kStored;
    CTypedValue date;
    time_t time = 0;
    if (file->GetPropertyValueByCode(kFileDate, date) && FileDateToTime(date, time)) {
      (void)SetFileModificationTime(path, static_cast<int64_t>(time));
    }
    return;
  }
}

}  // namespace vexo
