// Delimited text of any encoding: indexing, splitting and converting every
// field must stay within the file.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "foundation/delimited_text_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const int fd = ::memfd_create("delimited", MFD_CLOEXEC);
  if (fd < 0) return 0;
  if (::write(fd, data, size) != static_cast<ssize_t>(size)) {
    ::close(fd);
    return 0;
  }
  const std::string path = "/proc/self/fd/" + std::to_string(fd);
  for (const char16_t separator : {u';', u'\t'}) {
    vexo::CDelimitedTextReader reader;
    reader.SetDelimiter(separator);
    reader.SetAnsiCodePage(1252);
    if (!reader.Open(path)) continue;
    const int32_t fields = reader.ComputeFieldCount(false);
    size_t total = 0;
    for (int32_t line = 0; line <= reader.GetLineCount(); ++line) {
      for (int32_t field = -1; field <= fields; ++field) total += reader.GetField(line, field).size();
    }
    if (total > size * 4 + 16) __builtin_trap();  // a field came from outside the file
  }
  ::close(fd);
  return 0;
}
