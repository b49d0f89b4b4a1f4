#include "workpaper/addons/convert_worker.h"

#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>

#include "platform/os/file_system.h"
#include "platform/os/ini_file.h"

namespace vexo {

namespace {

constexpr int32_t kLanguageGerman = 0x0407;
constexpr int32_t kLanguageEnglish = 0x0409;

// The user's language, as the process environment names it.
int32_t UserLanguage() {
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0') continue;
    return strncasecmp(value, "de", 2) == 0 ? kLanguageGerman : kLanguageEnglish;
  }
  return kLanguageEnglish;
}

std::string ExtensionOf(const std::string& path) {
  const size_t dot = path.find_last_of('.');
  const size_t separator = path.find_last_of("/\\");
  if (dot == std::string::npos || (separator != std::string::npos && dot < separator)) return {};
  return path.substr(dot);
}

}  // namespace

CConvertWorker::CConvertWorker() : language(UserLanguage()) {}

int64_t CConvertWorker::SetContext(uint32_t low, uint32_t high) {
  context = static_cast<int64_t>((static_cast<uint64_t>(high) << 32) | low);
  return context;
}

bool CConvertWorker::FileExists(const std::string& path) { return PathExists(path); }

bool CConvertWorkerFrom::Connect(CConvertWorkerTo* output) {
  if (output == nullptr || output_ != nullptr) return false;
  if (output->input_ != nullptr) return false;
  output_ = output;
  output->input_ = this;
  output->style_bridge_ = &style_manager_;
  return true;
}

void CConvertWorkerFrom::Disconnect() {
  if (output_ != nullptr) {
    output_->input_ = nullptr;
    output_->style_bridge_ = nullptr;
  }
  output_ = nullptr;
}

bool CConvertWorkerFrom::CombinePath(std::string& path, const std::string& folder, const std::string& file_name) {
  if (folder.empty() && file_name.empty()) return false;
  if (folder.empty() || file_name.front() == '/' || file_name.front() == '\\') {
    path = file_name;
    return true;
  }
  const char last = folder.back();
  path = (last == '/' || last == '\\') ? folder + file_name : folder + "/" + file_name;
  return true;
}

void CConvertWorkerFrom::GetApplicationDirectory(std::string& folder) {
  std::error_code error;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
  folder = error ? std::string("./") : exe.parent_path().string() + "/";
}

bool CConvertWorkerFrom::MakeTempPictureName(const std::string& source, std::string& name,
                                             const std::string& extension) {
  static std::atomic<uint32_t> counter{0};
  std::error_code error;
  const std::filesystem::path folder = std::filesystem::temp_directory_path(error);
  if (error) return false;
  const std::string ending = extension.empty() ? ExtensionOf(source) : extension;
  for (int attempt = 0; attempt < 1000; ++attempt) {
    const std::string candidate =
        (folder / ("$vexopic" + std::to_string(getpid()) + "_" + std::to_string(counter.fetch_add(1)) + ending))
            .string();
    if (!PathExists(candidate)) {
      name = candidate;
      return true;
    }
  }
  return false;
}

void CConvertWorkerFrom::ReadAppIniString(std::string& value, const std::string& section, const std::string& key,
                                          const std::string& ini_file_name) {
  std::string folder;
  GetApplicationDirectory(folder);
  CIniFile ini;
  ini.Load(folder + ini_file_name);
  value = ini.GetString(section, key, "", 261);
}

const CTagFilterEntry* CConvertWorkerFrom::FindTag(const std::string& tag) const {
  if (tag_filter_ == nullptr) return nullptr;
  for (const CTagFilterEntry* entry = tag_filter_; entry->tag != nullptr; ++entry) {
    if (strcasecmp(entry->tag, tag.c_str()) == 0) return entry;
  }
  return nullptr;
}

bool CConvertWorkerFrom::IsTagEnabled(const std::string& tag) const {
  const CTagFilterEntry* entry = FindTag(tag);
  return entry == nullptr || entry->enabled == nullptr || *entry->enabled;
}

bool CConvertWorkerFrom::IsTagAttributeEnabled(const std::string& tag, const std::string& attribute) const {
  const CTagFilterEntry* entry = FindTag(tag);
  if (entry == nullptr || entry->attributes == nullptr) return true;
  for (const CTagFilterAttribute* a = entry->attributes; a->name != nullptr; ++a) {
    if (strcasecmp(a->name, attribute.c_str()) == 0) return a->enabled;
  }
  return true;
}

CConvertWorkerTo::~CConvertWorkerTo() {
  if (input_ != nullptr) input_->output_ = nullptr;
}

void CConvertWorkerTo::ApplyStyle(int32_t, CStyleDefinition*) {}

bool CConvertWorkerTo::DefineStyle(CStyleDefinition*) { return true; }

void AddMessageOnce(std::vector<std::string>& messages, std::string message) {
  if (std::find(messages.begin(), messages.end(), message) == messages.end()) messages.push_back(std::move(message));
}

}  // namespace vexo

namespace vexo {

std::string PaperSizeRefused(int32_t width, int32_t height) {
  return "a paper size of " + std::to_string(width) + " x " + std::to_string(height) +
         " twips cannot be set; the page keeps its size";
}

}  // namespace vexo
