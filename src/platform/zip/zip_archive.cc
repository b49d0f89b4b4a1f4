/*
 * Reads and writes zip archives through libzip, turning stored paths into native ones first. The
 * reader reports failure through empty results, the writer by throwing ZipError. Adding a file
 * registers a source, and its data is read when Close writes the archive, so the files must stay
 * in place until then.
 */
#include "platform/zip/zip_archive.h"

#include <zip.h>

#include "platform/os/native_path.h"

namespace vexo {

namespace {

std::string ErrorText(zip* archive) {
  const char* text = archive == nullptr ? nullptr : zip_strerror(archive);
  return text == nullptr ? std::string("unknown zip error") : std::string(text);
}

}  // namespace

std::unique_ptr<ZipReader> ZipReader::Open(std::string_view stored_path) {
  const std::string native = NativePath(stored_path);
  int error = 0;
  zip* archive = zip_open(native.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &error);
  if (archive == nullptr) return nullptr;
  return std::make_unique<ZipReader>(Key(), archive);
}

// Discarding closes the archive without writing anything.
ZipReader::~ZipReader() { zip_discard(archive_); }

int64_t ZipReader::GetEntryCount() const { return zip_get_num_entries(archive_, 0); }

std::string ZipReader::GetEntryName(int64_t index) const {
  const char* name = zip_get_name(archive_, static_cast<zip_uint64_t>(index), ZIP_FL_ENC_GUESS);
  return name == nullptr ? std::string() : std::string(name);
}

uint64_t ZipReader::GetEntrySize(int64_t index) const {
  zip_stat_t info;
  zip_stat_init(&info);
  // A size of 0 can mean an empty entry, a failed query or a size that is not known.
  if (zip_stat_index(archive_, static_cast<zip_uint64_t>(index), 0, &info) != 0) return 0;
  return (info.valid & ZIP_STAT_SIZE) != 0 ? info.size : 0;
}

void ZipReader::SetPassword(std::string_view password) {
  const std::string text(password);
  // A null password takes back one set before.
  zip_set_default_password(archive_, text.empty() ? nullptr : text.c_str());
}

std::optional<std::string> ZipReader::Extract(int64_t index) const {
  zip_file_t* file = zip_fopen_index(archive_, static_cast<zip_uint64_t>(index), 0);
  if (file == nullptr) return std::nullopt;
  std::string bytes;
  // The size just reserves memory; the loop reads until the data ends.
  bytes.reserve(GetEntrySize(index));
  char buffer[65536];
  for (;;) {
    const zip_int64_t read = zip_fread(file, buffer, sizeof buffer);
    if (read < 0) {
      zip_fclose(file);
      return std::nullopt;  // damaged data or a failed checksum
    }
    if (read == 0) break;
    bytes.append(buffer, static_cast<size_t>(read));
  }
  // An error reported on closing also voids the bytes already read.
  if (zip_fclose(file) != 0) return std::nullopt;
  return bytes;
}

ZipWriter::ZipWriter(std::string_view stored_path) {
  const std::string native = NativePath(stored_path);
  int error = 0;
  archive_ = zip_open(native.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  if (archive_ == nullptr) {
    zip_error_t details;
    zip_error_init_with_code(&details, error);
    const std::string text = zip_error_strerror(&details);
    zip_error_fini(&details);
    throw ZipError("cannot create " + native + ": " + text);
  }
}

// A writer destroyed without a successful Close drops its entries.
ZipWriter::~ZipWriter() {
  if (archive_ != nullptr) zip_discard(archive_);
}

void ZipWriter::AddFile(std::string_view stored_path, std::string_view entry_name) {
  const std::string native = NativePath(stored_path);
  // Offset 0 and length -1 take the whole file.
  zip_source_t* source = zip_source_file(archive_, native.c_str(), 0, -1);
  if (source == nullptr) throw ZipError("cannot read " + native + ": " + ErrorText(archive_));
  const std::string name(entry_name);
  // An entry that already has this name is replaced.
  const zip_int64_t index = zip_file_add(archive_, name.c_str(), source, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
  if (index < 0) {
    // The archive takes over the source only when adding succeeds, so it is freed here and not
    // after a later failure.
    zip_source_free(source);
    throw ZipError("cannot add " + name + ": " + ErrorText(archive_));
  }
  // The password held at this moment applies, so a later change leaves this entry as it is.
  if (!password_.empty() &&
      zip_file_set_encryption(archive_, static_cast<zip_uint64_t>(index), ZIP_EM_TRAD_PKWARE, password_.c_str()) != 0) {
    throw ZipError("cannot encrypt " + name + ": " + ErrorText(archive_));
  }
}

void ZipWriter::AddFolder(std::string_view entry_name) {
  const std::string name(entry_name);
  if (zip_dir_add(archive_, name.c_str(), ZIP_FL_ENC_UTF_8) < 0) {
    throw ZipError("cannot add folder " + name + ": " + ErrorText(archive_));
  }
}

void ZipWriter::Close() {
  // A second call does nothing.
  if (archive_ == nullptr) return;
  if (zip_close(archive_) != 0) {
    const std::string text = ErrorText(archive_);
    // A failed close leaves the archive open, so it is discarded here. The pointer is cleared
    // before the throw to keep the destructor from discarding it again.
    zip_discard(archive_);
    archive_ = nullptr;
    throw ZipError("cannot write the archive: " + text);
  }
  archive_ = nullptr;
}

}  // namespace vexo
