#include "indesign/document/exec_error_text.h"

#include <string_view>
#include <utility>
#include <vector>

#include "indesign/ui/shell_state.h"
#include "platform/host/host_root.h"
#include "platform/host/host_services.h"
#include "platform/host/resources.h"

namespace vexo {
namespace {

// The texts of the execution error codes up to the client's own failures.
constexpr std::pair<int32_t, const char*> kTexts[] = {
    {1, "Es ist ein unbekannter Fehler bei der Ausführung aufgetreten."},
    {2, "Die Ausführung wurde mit einem Fehler beendet."},
    {100, "Das lokale Projekt konnte nicht geöffnet werden."},
    {201, "Die Remote-Ausführung wurde mit einem Protokollfehler beendet."},
    {202, "Die Remote-Ausführung wurde mit einem Webservice Fehler beendet."},
    {203, "Die Remote-Ausführung wurde mit dem Fehler 'Download läuft bereits' beendet."},
    {204, "Die Remote-Ausführung wurde durch einen internen Thread-Fehler beendet."},
    {205, "Die Remote-Datei konnte lokal nicht angelegt werden."},
    {206, "Die Remote-Datei konnte nicht in die lokale Datei abgespeichert werden."},
    {207, "Der Download der Remote-Datei wurde abgebrochen."},
    {208, "Es läuft bereits eine Remote-Upload Prozedur."},
    {209, "EBE_REMOTE_VWEBErr_Upload_ThreadNotStarted"},
    {210, "EBE_REMOTE_VWEBErr_Upload_LocalFileInfoRetrievalFailed"},
    {211, "EBE_REMOTE_VWEBErr_Upload_LocalFileNotOpened"},
    {212, "EBE_REMOTE_VWEBErr_Upload_LocalFileNotReaded"},
    {213, "EBE_REMOTE_VWEBErr_Upload_Canceled"},
    {214, "EBE_REMOTE_VWEBErr_Exec_ExecIsAlreadyRunning"},
    {215, "EBE_REMOTE_VWEBErr_Exec_ThreadNotStarted"},
    {216, "EBE_REMOTE_VWEBErr_AdminWork_LocalProjectNotOpened"},
    {217, "EBE_REMOTE_VWEBErr_AdminWork_LocalFileNotCreated"},
};

// The same in English; the names of the client's and the server's failures
// are the same in both.
constexpr std::pair<int32_t, const char*> kEnglishTexts[] = {
    {1, "An unknown error occurred in the execution."},
    {2, "The execution ended with an error."},
    {100, "The local project could not be opened."},
    {201, "The remote execution ended with a protocol error."},
    {202, "The remote execution ended with a web service error."},
    {203, "The remote execution ended with the error 'download already running'."},
    {204, "The remote execution ended through an internal thread error."},
    {205, "The remote file could not be created locally."},
    {206, "The remote file could not be stored in the local file."},
    {207, "The download of the remote file was cancelled."},
    {208, "A remote upload is already running."},
};

// The server's results 1 to 45 come as the codes 218 to 262.
constexpr int32_t kFirstServerResult = 218;
constexpr const char* kServerResults[] = {
    "MemoryError",
    "UnexpectedError",
    "ParametersError",
    "ShutDownNotAllowed",
    "UserNotAllowed",
    "UserNotLoggedIn",
    "UserLogOutFailed",
    "UserIDNotAddedInList",
    "UserIDNotValid",
    "ProjectsBlockedBecauseOfAdminWork",
    "ProjectNotFound",
    "ProjectNotOpened",
    "ProjectConstantNotEvaluated",
    "DBDefNotFound",
    "ERNotFound",
    "IFSNotFound",
    "ProjectExclusivelyOpened_TryExecLater",
    "WorkerThreadNotCreated",
    "WorkerThreadNotInitialized",
    "WorkerThreadNotStarted",
    "LongOperationIDNotValid",
    "ThisUserHasNotThisLongOperation",
    "LongOperationNotFound",
    "GeneratedFileForThisFileIDNotPresent",
    "IndexOfRequiredGeneratedFileOutOfRange",
    "RequiredGeneratedFileNotExist",
    "FileNotOpened",
    "FileNotReaded",
    "FileInfoRetrievalError",
    "PathForFileNotCreated",
    "FileNotCreated",
    "FileNotWritten",
    "AccessToFileDenied",
    "FileNotExist",
    "BlockNumberExceedsBlockCountByDownloadOrUpload",
    "ForUserIsExecActive",
    "AW_OnlyOneAdminWorkForOneUserAllowed",
    "AW_ProjectIsInAdminWorkByAnotherUser",
    "AW_ProjectNotOpened",
    "AW_NoProjectInAdminWork",
    "AW_ModuleNotFound",
    "AW_UserHasNotProjectInUploadMode",
    "LIS_UserNotAllowedOrPasswordIncorrect",
    "LIS_ProjectRetrievalError",
    "LIS_ParameterRetrievalError",
};

// Reasons that a run reports in the engine's words, as the English
// interface shows them: each "%s" of the German form is the same value in
// the English one, in the same order.
constexpr std::pair<const char*, const char*> kEnglishReasons[] = {
    {"Der Parameter '%s' ist eine Zahl, sein Wert '%s' aber nicht.",
     "The parameter '%s' is a number, but its value '%s' is not."},
};

// The values that stand for the "%s" of `form` in `text`; false when the
// text is not of the form.
bool ReadForm(std::string_view form, std::string_view text, std::vector<std::string_view>& values) {
  std::vector<std::string_view> parts;
  for (size_t at = 0;;) {
    const size_t hole = form.find("%s", at);
    parts.push_back(form.substr(at, hole == std::string_view::npos ? std::string_view::npos : hole - at));
    if (hole == std::string_view::npos) break;
    at = hole + 2;
  }
  if (text.size() < parts.front().size() + parts.back().size() ||
      text.substr(0, parts.front().size()) != parts.front() ||
      text.substr(text.size() - parts.back().size()) != parts.back()) {
    return false;
  }
  values.clear();
  size_t at = parts.front().size();
  const size_t end = text.size() - parts.back().size();
  for (size_t i = 1; i + 1 < parts.size(); ++i) {
    const size_t found = text.substr(0, end).find(parts[i], at);
    if (found == std::string_view::npos) return false;
    values.push_back(text.substr(at, found - at));
    at = found + parts[i].size();
  }
  if (parts.size() > 1) values.push_back(text.substr(at, end - at));
  return true;
}

std::string Fill(std::string_view form, const std::vector<std::string_view>& values) {
  std::string text;
  size_t value = 0;
  for (size_t at = 0;;) {
    const size_t hole = form.find("%s", at);
    text += form.substr(at, hole == std::string_view::npos ? std::string_view::npos : hole - at);
    if (hole == std::string_view::npos) return text;
    if (value < values.size()) text += values[value++];
    at = hole + 2;
  }
}

}  // namespace

std::string ExecErrorReason(const std::string& reason, int32_t language) {
  if (language != static_cast<int32_t>(host::Language::kEnglish)) return reason;
  std::vector<std::string_view> values;
  for (const auto& [german, english] : kEnglishReasons) {
    if (ReadForm(german, reason, values)) return Fill(english, values);
  }
  return reason;
}

std::string ExecErrorMessage(int32_t code) {
  for (const auto& [known, text] : kTexts) {
    if (known == code) return text;
  }
  const int32_t server = code - kFirstServerResult;
  if (server >= 0 && server < static_cast<int32_t>(std::size(kServerResults))) {
    return std::string("EBE_REMOTE_VWEBErr_Vexo_") + kServerResults[server];
  }
  return "Unknown error";
}

std::string ExecErrorMessage(int32_t code, int32_t language) {
  if (language == static_cast<int32_t>(host::Language::kEnglish)) {
    for (const auto& [known, text] : kEnglishTexts) {
      if (known == code) return text;
    }
  }
  return ExecErrorMessage(code);
}

void ExecErrorText(int32_t code, const std::string& reason) {
  const host::CHostRoot* root = Shell().root;
  const int32_t language = root != nullptr ? root->GetLanguage() : static_cast<int32_t>(host::Language::kGerman);
  std::string text = ExecErrorMessage(code, language);
  if (!reason.empty()) text += "\n" + ExecErrorReason(reason, language);
  host::CAlert::InformationAlert(text);
}

}  // namespace vexo
