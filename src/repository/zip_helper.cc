#include "repository/zip_helper.h"

#include <sys/stat.h>

#include <algorithm>
#include <optional>

#include "platform/os/folder_listing.h"
#include "platform/os/native_path.h"
#include "platform/zip/zip_archive.h"

namespace vexo {

namespace {

CStringEx Normalised(const CStringEx& name) {
  CStringEx out = name;
  std::replace(out.begin(), out.end(), '\\', '/');
  out.MakeLower();
  return out;
}

// The index of the first entry whose name matches, or nothing.
std::optional<int64_t> FindEntry(const ZipReader& reader, const CStringEx& name) {
  const CStringEx wanted = Normalised(name);
  const int64_t count = reader.GetEntryCount();
  for (int64_t i = 0; i < count; ++i) {
    if (Normalised(reader.GetEntryName(i)) == wanted) return i;
  }
  return std::nullopt;
}

CStringEx Join(const CStringEx& folder, const CStringEx& name) {
  if (folder.empty()) return name;
  const char last = folder.back();
  return (last == '/' || last == '\\') ? folder + name : folder + "/" + name;
}

// Identity of a file, so that the archive being written is never packed
// into itself.
struct FileId {
  dev_t device = 0;
  ino_t inode = 0;
  bool valid = false;
  bool operator==(const FileId& other) const {
    return valid && other.valid && device == other.device && inode == other.inode;
  }
};

FileId IdOf(const CStringEx& stored_path) {
  struct stat info {};
  if (::stat(NativePath(stored_path).c_str(), &info) != 0) return {};
  return {info.st_dev, info.st_ino, true};
}

// Walks a folder depth first: matching files first, then each sub-folder.
// Links to folders are not followed, so a loop cannot form.
class FolderWalk {
 public:
  FolderWalk(const CStringEx& pattern, bool recurse, FileId skip) : pattern_(pattern), recurse_(recurse), skip_(skip) {}

  template <typename OnFile, typename OnFolder>
  void Run(const CStringEx& folder, const CStringEx& relative, OnFile on_file, OnFolder on_folder) const {
    const std::vector<FolderEntry> entries = ListFolder(folder);
    for (const FolderEntry& entry : entries) {
      if (entry.is_folder || !MatchesWildcard(pattern_, entry.name)) continue;
      const CStringEx path = Join(folder, entry.name);
      if (IdOf(path) == skip_) continue;
      on_file(path, Join(relative, entry.name), entry.name);
    }
    if (!recurse_) return;
    for (const FolderEntry& entry : entries) {
      if (!entry.is_folder || entry.is_link) continue;
      const CStringEx path = Join(folder, entry.name);
      const CStringEx inner = Join(relative, entry.name);
      on_folder(path, inner, entry.name);
      Run(path, inner, on_file, on_folder);
    }
  }

 private:
  CStringEx pattern_;
  bool recurse_;
  FileId skip_;
};

CStringEx FullEntryName(const CStringEx& path) {
  CStringEx name = NativePath(path);
  name.TrimLeftChars("/");
  return name;
}

}  // namespace

bool CZipHelper::TestOpen() const { return !archive_path_.empty() && ZipReader::Open(archive_path_) != nullptr; }

bool CZipHelper::HasEntry(const CStringEx& name) const {
  if (archive_path_.empty()) return false;
  const auto reader = ZipReader::Open(archive_path_);
  return reader != nullptr && FindEntry(*reader, name).has_value();
}

uint64_t CZipHelper::GetEntrySize(const CStringEx& name) const {
  if (archive_path_.empty()) return 0;
  const auto reader = ZipReader::Open(archive_path_);
  if (reader == nullptr) return 0;
  const auto index = FindEntry(*reader, name);
  return index ? reader->GetEntrySize(*index) : 0;
}

bool CZipHelper::ExtractEntry(const CStringEx& name, std::string& bytes) const {
  if (archive_path_.empty()) return false;
  const auto reader = ZipReader::Open(archive_path_);
  if (reader == nullptr) return false;
  const auto index = FindEntry(*reader, name);
  if (!index) return false;
  auto content = reader->Extract(*index);
  if (!content) return false;
  bytes = std::move(*content);
  return true;
}

bool CZipHelper::ExtractEntry(const CStringEx& name, char* buffer, uint64_t size) const {
  std::string bytes;
  if (buffer == nullptr || !ExtractEntry(name, bytes)) return false;
  std::copy_n(bytes.data(), std::min<uint64_t>(size, bytes.size()), buffer);
  return true;
}

int32_t CZipHelper::CountFiles(const CStringEx& folder, const CStringEx& pattern) const {
  int32_t count = 0;
  FolderWalk(pattern, recurse_, IdOf(archive_path_))
      .Run(
          folder, "", [&](const CStringEx&, const CStringEx&, const CStringEx&) { ++count; },
          [](const CStringEx&, const CStringEx&, const CStringEx&) {});
  return count;
}

void CZipHelper::ZipPath(const CStringEx& path, bool recurse, ZipPathMode mode) {
  if (archive_path_.empty() || path.empty()) return;
  const size_t separator = path.find_last_of("/\\");
  if (separator == CStringEx::npos) {
    ZipFolder("", path, recurse, mode);
  } else {
    ZipFolder(path.Left(static_cast<int>(separator)), path.Mid(separator + 1), recurse, mode);
  }
}

void CZipHelper::ZipFolder(const CStringEx& folder, const CStringEx& pattern, bool recurse, ZipPathMode mode) {
  recurse_ = recurse;
  mode_ = mode;
  ZipWriter writer(archive_path_);
  if (!password_.empty()) writer.SetPassword(password_);

  const int32_t total = CountFiles(folder, pattern);
  if (listener_ != nullptr) listener_->OnZipStart(total);

  const auto entry_name = [&](const CStringEx& path, const CStringEx& relative, const CStringEx& name) {
    switch (mode_) {
      case ZipPathMode::kFullPath:
        return FullEntryName(path);
      case ZipPathMode::kRelative:
        return relative;
      case ZipPathMode::kFileNameOnly:
        return name;
    }
    return relative;
  };
  int32_t done = 0;
  // The archive is written to a neighbour and renamed at the end, so it does
  // not exist yet while the folder is walked; its identity is taken before.
  FolderWalk(pattern, recurse_, IdOf(archive_path_))
      .Run(
          folder, "",
          [&](const CStringEx& path, const CStringEx& relative, const CStringEx& name) {
            writer.AddFile(path, entry_name(path, relative, name));
            if (listener_ != nullptr) listener_->OnZipFile(++done, total);
          },
          [&](const CStringEx& path, const CStringEx& relative, const CStringEx& name) {
            writer.AddFolder(entry_name(path, relative, name) + "/");
          });
  if (listener_ != nullptr) listener_->OnZipEnd(total);
  writer.Close();
}

}  // namespace vexo
