// Damaged database files: a good image of a shared SQL table with a primary
// key and a key column, a second table and an XML table, with bytes changed
// as the input says, opened as a closed file or as one whose user was
// killed. The open must refuse the image with a code or make it whole, and
// every statement against it must run or fail with a code; nothing may read
// or write outside the image, and nothing may hang.
//
// Input: byte 0 bit 0 marks the image as not closed; bit 1 aims the changes
// at the rows (the first 64 KiB behind the header) rather than anywhere. Then
// groups of four bytes: a 24-bit offset (little-endian, taken modulo the
// part aimed at) and the byte to write there.
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "imdb/imdb.h"

namespace {

constexpr size_t kHeaderBytes = 1076;
constexpr size_t kOpenCountAt = 1068;
constexpr size_t kRowArea = 64 * 1024;

const char* const kStatements[] = {
    "select count(*) from t",
    "select k, v, s from t where k = 77",
    "select count(*) from t where s = 'x99'",
    "select count(*) from u",
    "select count(*) from x",
    "xql for $a in x/r/a where $a/@n = '5' return $a/text()",
    "insert into t values (500000, 1, 'n')",
    "update t set v = v + 1 where k < 100",
    "delete from t where k < 50",
    "grab k from t where k > 1900",
    "xql for $a in x/r/a where $a/@n = '7' delete $a",
    "drop table u",
    "select count(*) from qsys_table_info",
};

std::string scratchFolder;

void RemoveScratch() { ::rmdir(scratchFolder.c_str()); }

struct Scratch {
  std::string folder;
  std::string image;  // the good image's bytes
  std::string base;
};

bool WriteFile(const std::string& path, const std::string& bytes) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  const bool wrote = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  return std::fclose(file) == 0 && wrote;
}

std::string ReadFile(const std::string& path) {
  std::string bytes;
  if (FILE* file = std::fopen(path.c_str(), "rb")) {
    char buffer[65536];
    for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, file)) > 0;) bytes.append(buffer, got);
    std::fclose(file);
  }
  return bytes;
}

Scratch MakeScratch() {
  Scratch scratch;
  char folder[] = "/tmp/vexo-image-fuzz-XXXXXX";
  if (!::mkdtemp(folder)) std::abort();
  scratch.folder = folder;
  scratch.base = "imagefuzz" + std::to_string(::getpid());
  const std::string good = scratch.folder + "/good.db";
  vexo::imdb::CImdb db;
  if (db.Open(good.c_str(), scratch.base.c_str()) != 1) std::abort();
  db.ExecSql("create shared table t (k int primary key, v int, s varchar(20) key)");
  for (int k = 0; k < 2000; ++k)
    db.ExecSql(("insert into t values (" + std::to_string(k) + ", " + std::to_string(7 * k) + ", 'x" +
                std::to_string(k) + "')")
                   .c_str());
  db.ExecSql("create shared table u (a int, b varchar(30))");
  db.ExecSql("insert into u values (1, 'one')");
  db.ExecXql("create shared table x");
  std::string document = "<r>";
  for (int n = 1; n <= 60; ++n)
    document += "<a n=\"" + std::to_string(n) + "\">" + std::to_string(n) + "<i>" + std::to_string(n) + "</i></a>";
  db.ExecXql(("insert into x '" + document + "</r>'").c_str());
  db.Close();
  scratch.image = ReadFile(good);
  ::unlink(good.c_str());
  scratchFolder = scratch.folder;
  std::atexit(RemoveScratch);
  if (scratch.image.size() <= kHeaderBytes) std::abort();
  return scratch;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const Scratch scratch = MakeScratch();
  if (size == 0) return 0;
  std::string image = scratch.image;
  const bool killed = (data[0] & 1) != 0;
  const bool rows = (data[0] & 2) != 0;
  const size_t span = rows ? std::min(kRowArea, image.size() - kHeaderBytes) : image.size();
  const size_t start = rows ? kHeaderBytes : 0;
  for (size_t at = 1; at + 4 <= size; at += 4) {
    const size_t offset = data[at] | size_t{data[at + 1]} << 8 | size_t{data[at + 2]} << 16;
    image[start + offset % span] = static_cast<char>(data[at + 3]);
  }
  if (killed) {
    const uint32_t one = 1;
    std::memcpy(image.data() + kOpenCountAt, &one, sizeof one);
  }
  const std::string file = scratch.folder + "/damaged.db";
  if (!WriteFile(file, image)) std::abort();
  {
    vexo::imdb::CImdb db;
    // The open that finds the image not closed repairs it (812); the next
    // uses it.
    bool open = db.Open(file.c_str(), scratch.base.c_str()) == 1;
    if (!open && db.GetLastError() == 812) open = db.Open(file.c_str(), scratch.base.c_str()) == 1;
    if (open) {
      for (const char* statement : kStatements) {
        const bool xql = std::strncmp(statement, "xql ", 4) == 0;
        if (xql ? db.ExecXql(statement + 4) : db.ExecSql(statement)) {
          for (const void* row = db.MoveFirst(); row; row = db.MoveNext())
            for (int c = 1; c <= db.GetColumnCount(); ++c) (void)db.GetValue(c);
        }
        db.CloseCursor();
        (void)db.GetLastError();
      }
      db.Close();
    }
  }
  ::unlink(file.c_str());
  return 0;
}
