#include "workpaper/worker/exec_process.h"

#include <fcntl.h>
#include <spawn.h>
#include <stdio.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <thread>

#include "platform/os/file_system.h"
#include "platform/os/native_path.h"
#include "platform/zip/zip_archive.h"
#include "repository/prop_stone.h"
#include "repository/zip_helper.h"

extern char** environ;

namespace vexo {

namespace {

constexpr const char* kNotExpected = "Übergebenes Property Baustein ist nicht in erwartetem Format!";
constexpr const char* kNotExpectedZip = "Übergebener Property Baustein ist nicht in erwartetem Format!";
constexpr const char* kNotExpectedUnzip = "Übergebener Property Baustein ist nicht im erwarteten Format!";

// The processes that are not carried out: they read their properties and
// throw their text.
class CUnsupportedProcess : public CExecProcess {
 public:
  CUnsupportedProcess(int32_t type_code, const char* wrong_type, std::vector<int32_t> reads, const char* text)
      : type_code_(type_code), wrong_type_(wrong_type), reads_(std::move(reads)), text_(text) {}

  bool Execute(const std::string& text) override {
    Prepare(text, type_code_, wrong_type_);
    for (int32_t code : reads_) (void)Text(code);
    ThrowText(text_);
  }

 private:
  int32_t type_code_;
  const char* wrong_type_;
  std::vector<int32_t> reads_;
  const char* text_;
};

class CExecProcessFtp : public CUnsupportedProcess {
 public:
  CExecProcessFtp() : CUnsupportedProcess(660, kNotExpectedZip, {}, "static lib - FTP not supported") {}
};

class CExecProcessSmtp : public CUnsupportedProcess {
 public:
  CExecProcessSmtp() : CUnsupportedProcess(880, kNotExpected, {}, "static lib - SMTP not supported") {}
};

class CExecProcessZip : public CExecProcess {
 public:
  bool Execute(const std::string& text) override {
    Prepare(text, 550, kNotExpectedZip);
    const std::string archive = Text(551);
    const std::string files = Text(552);
    const bool subfolders = Truth(553, true);
    const bool store_paths = Truth(554, true);
    const std::string password = Text(555);
    if (files.find_first_of("/\\") == std::string::npos) {
      ThrowText("Die Angabe der Dateien '" + files + "' nennt kein Verzeichnis.");
    }
    CZipHelper zip;
    zip.SetArchivePath(archive.c_str());
    zip.SetPassword(password.c_str());
    try {
      zip.ZipPath(CStringEx(files), subfolders, store_paths ? ZipPathMode::kRelative : ZipPathMode::kFileNameOnly);
    } catch (const std::exception& error) {
      ThrowText(error.what());
    }
    return true;
  }
};

class CExecProcessUnzip : public CExecProcess {
 public:
  bool Execute(const std::string& text) override {
    Prepare(text, 440, kNotExpectedUnzip);
    for (int32_t code : {441, 442, 443, 444}) (void)Text(code);
    ThrowText("CExecProcessUnzip::Execute nicht implementiert!");
  }
};

class CExecProcessCommand : public CExecProcess {
 public:
  bool Execute(const std::string& text) override {
    Prepare(text, 770, kNotExpected);
    const std::string program = NativePath(Text(771));
    const std::string folder = Text(772);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!folder.empty()) posix_spawn_file_actions_addchdir_np(&actions, NativePath(folder).c_str());
    char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
    pid_t pid = 0;
    const int result = program.empty() ? ENOENT : posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (result != 0 || !Started(pid)) {
      error_object_ = CErrorObject(100, "", "Aufgerufenes Programm wurde nicht gefunden!",
                                   "Prüfen Sie ob das Programm im angegebenen Verzeichnis vorhanden ist.");
      throw CErrorObject(error_object_);
    }
    // Its end is not awaited, but it is reaped when it comes.
    std::thread([pid] { waitpid(pid, nullptr, 0); }).detach();
    return true;
  }

 private:
  // A child that could not change into its folder or load its program ends
  // at once with 127.
  static bool Started(pid_t pid) {
    int status = 0;
    for (int i = 0; i < 20; ++i) {
      const pid_t done = waitpid(pid, &status, WNOHANG);
      if (done == pid) return !(WIFEXITED(status) && WEXITSTATUS(status) == 127);
      if (done < 0) return false;
      usleep(1000);
    }
    return true;
  }
};

class CExecProcessFileMove : public CExecProcess {
 public:
  bool Execute(const std::string& text) override {
    Prepare(text, 1320, kNotExpected);
    const std::string source = Text(1321);
    const std::string target = Text(1322);
    const size_t separator = target.find_last_of("/\\");
    if (separator != std::string::npos && separator > 0) (void)CreateDirectoryPath(target.substr(0, separator), true);
    if (!Move(NativePath(source), NativePath(target))) {
      ThrowText("Die Datei '" + NativePath(source) + "' konnte nicht nach '" + NativePath(target) +
                "' verschoben werden.");
    }
    return true;
  }

 private:
  // Never over an existing file.
  static bool Move(const std::string& source, const std::string& target) {
    if (renameat2(AT_FDCWD, source.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno != EXDEV) return false;
    std::error_code error;
    if (!std::filesystem::copy_file(source, target, std::filesystem::copy_options::none, error)) return false;
    return std::filesystem::remove(source, error);
  }
};

}  // namespace

std::unique_ptr<CExecProcess> MakeExecProcess(int32_t type_code);

CExecProcess::CExecProcess() : file_(std::make_unique<CPropStoneFile>(nullptr)) {}

CExecProcess::~CExecProcess() = default;

bool CExecProcess::Execute(const std::string& prop_stone_text) { return file_->LoadFromString(prop_stone_text); }

void CExecProcess::Prepare(const std::string& text, int32_t type_code, const char* wrong_type) {
  CExecProcess::Execute(text);
  if (file_->GetStone().GetType() != type_code) ThrowText(wrong_type);
}

std::string CExecProcess::Text(int32_t code) {
  CTypedValue value;
  if (!file_->GetStone().GetPropertyValueByCode(code, value)) return {};
  return value.GetText();
}

bool CExecProcess::Truth(int32_t code, bool missing) {
  CTypedValue value;
  if (!file_->GetStone().GetPropertyValueByCode(code, value)) return missing;
  return value.GetBool();
}

void CExecProcess::ThrowText(std::string text) {
  error_text_ = std::move(text);
  throw CStringEx(error_text_);
}

std::unique_ptr<CExecProcess> CreateExecProcess(int32_t type_code) {
  try {
    return MakeExecProcess(type_code);
  } catch (const std::bad_alloc&) {
    throw CStringEx("Verlangte Instanz wurde nicht erzeugt. Wahrscheinlich Speicher Problem.");
  }
}

std::unique_ptr<CExecProcess> MakeExecProcess(int32_t type_code) {
  switch (type_code) {
    case 440:
      return std::make_unique<CExecProcessUnzip>();
    case 550:
      return std::make_unique<CExecProcessZip>();
    case 660:
      return std::make_unique<CExecProcessFtp>();
    case 770:
      return std::make_unique<CExecProcessCommand>();
    case 880:
      return std::make_unique<CExecProcessSmtp>();
    case 1100:
      return std::make_unique<CUnsupportedProcess>(1100, kNotExpected, std::vector<int32_t>{1101, 1102, 1103},
                                                   "CExecProcessEncoding::Execute nicht implementiert!");
    case 1210:
      return std::make_unique<CUnsupportedProcess>(1210, kNotExpected, std::vector<int32_t>{1211, 1212, 1213},
                                                   "CExecProcessEncryption::Execute nicht implementiert!");
    case 1320:
      return std::make_unique<CExecProcessFileMove>();
    case 1430:
      return std::make_unique<CUnsupportedProcess>(1430, kNotExpected, std::vector<int32_t>{1431, 1432},
                                                   "CExecProcessFileCopy::Execute nicht implementiert!");
    case 1540:
      return std::make_unique<CUnsupportedProcess>(1540, kNotExpected, std::vector<int32_t>{1541},
                                                   "CExecProcessFileRemove::Execute nicht implementiert!");
    default:
      throw CStringEx("Für verlangten Property Baustein ist kein Pre- / Post- Process vorhanden!");
  }
}

}  // namespace vexo
