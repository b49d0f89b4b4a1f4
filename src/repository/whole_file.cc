#include "repository/whole_file.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <memory>
#include <unordered_map>

#include "foundation/md5_digest.h"
#include "platform/os/file_system.h"
#include "platform/os/native_path.h"
#include "platform/zip/zip_archive.h"

namespace vexo {

namespace {

std::string EntryKey(const std::string& name) {
  std::string key = name;
  std::replace(key.begin(), key.end(), '\\', '/');
  std::transform(key.begin(), key.end(), key.begin(),
                 [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); });
  return key;
}

}  // namespace

struct OpenArchiveScope::State {
  CStringEx path;
  std::unique_ptr<ZipReader> reader;
  std::unordered_map<std::string, int64_t> entries;  // the first entry of each name
};

namespace {

thread_local OpenArchiveScope::State* current_archive = nullptr;

OpenArchiveScope::State* ScopeFor(const CStringEx& path) {
  return current_archive != nullptr && current_archive->path == path ? current_archive : nullptr;
}

std::optional<int64_t> FindEntry(const ZipReader& reader, const std::string& key) {
  const int64_t count = reader.GetEntryCount();
  for (int64_t i = 0; i < count; ++i) {
    if (EntryKey(reader.GetEntryName(i)) == key) return i;
  }
  return std::nullopt;
}

}  // namespace

OpenArchiveScope::OpenArchiveScope(const CStringEx& archive_path)
    : state_(new State{archive_path, ZipReader::Open(archive_path), {}}), previous_(current_archive) {
  if (state_->reader != nullptr) {
    const int64_t count = state_->reader->GetEntryCount();
    for (int64_t i = 0; i < count; ++i) state_->entries.emplace(EntryKey(state_->reader->GetEntryName(i)), i);
  }
  current_archive = state_;
}

OpenArchiveScope::~OpenArchiveScope() {
  current_archive = previous_;
  delete state_;
}

bool ReadWholeFile(const CStringEx& path, std::string& text) {
  const std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(NativePath(path).c_str(), "rb"), &std::fclose);
  if (file == nullptr) return false;
  struct stat info {};
  if (fstat(fileno(file.get()), &info) != 0 || !S_ISREG(info.st_mode)) return false;
  std::string bytes(static_cast<size_t>(info.st_size), '\0');
  if (std::fread(bytes.data(), 1, bytes.size(), file.get()) != bytes.size()) return false;
  text = std::move(bytes);
  return true;
}

bool WriteWholeFile(const CStringEx& path, const std::string& text) { return WriteBufferToFile(path, text); }

bool IsZipArchive(const CStringEx& path) {
  if (const auto* scope = ScopeFor(path)) return scope->reader != nullptr;
  return ZipReader::Open(path) != nullptr;
}

bool ExtractZipEntryToString(const CStringEx& archive_path, const CStringEx& entry_name, std::string& text) {
  const std::string key = EntryKey(entry_name);
  std::optional<std::string> bytes;
  if (const auto* scope = ScopeFor(archive_path)) {
    if (scope->reader == nullptr) return false;
    const auto found = scope->entries.find(key);
    if (found == scope->entries.end()) return false;
    bytes = scope->reader->Extract(found->second);
  } else {
    const auto reader = ZipReader::Open(archive_path);
    if (reader == nullptr) return false;
    const auto index = FindEntry(*reader, key);
    if (!index) return false;
    bytes = reader->Extract(*index);
  }
  if (!bytes) return false;
  text = std::move(*bytes);
  return true;
}

CStringEx ContentFingerprint(const std::string& text) {
  CMd5Digest digest;
  digest.Update(text.data(), text.size());
  return CStringEx(digest.ToBase64());
}

namespace {

CStringEx FormatLocal(int64_t seconds, bool with_seconds) {
  const std::time_t time = static_cast<std::time_t>(seconds);
  std::tm parts{};
  if (localtime_r(&time, &parts) == nullptr) return {};
  char buffer[64];
  const size_t length =
      std::strftime(buffer, sizeof buffer, with_seconds ? "%d.%m.%Y %H:%M:%S" : "%d.%m.%Y %H:%M", &parts);
  return CStringEx(std::string(buffer, length));
}

}  // namespace

void GetFileTimesText(const CStringEx& path, CStringEx& created, CStringEx& modified, bool with_seconds) {
  created.clear();
  modified.clear();
  const std::string native = NativePath(path);
  struct statx info {};
  if (statx(AT_FDCWD, native.c_str(), 0, STATX_BTIME | STATX_MTIME | STATX_CTIME, &info) != 0) return;
  // Where the file system keeps no birth time, the last status change stands in.
  const int64_t birth = (info.stx_mask & STATX_BTIME) != 0 ? info.stx_btime.tv_sec : info.stx_ctime.tv_sec;
  created = FormatLocal(birth, with_seconds);
  modified = FormatLocal(info.stx_mtime.tv_sec, with_seconds);
}

int64_t ModificationTimeOf(const CStringEx& path) {
  int64_t seconds = 0;
  return GetFileModificationTime(path, seconds) ? seconds : 0;
}

}  // namespace vexo
