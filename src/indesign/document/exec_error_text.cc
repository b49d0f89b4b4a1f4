#include "indesign/document/exec_error_text.h"

#include <utility>

#include "platform/host/host_services.h"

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

}  // namespace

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

void ExecErrorText(int32_t code) { host::CAlert::InformationAlert(ExecErrorMessage(code)); }

}  // namespace vexo
