// Ini files of any encoding: decoding and parsing must stay within the bytes.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/os/ini_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vexo::CIniFile ini;
  ini.LoadFromBytes(std::string_view(reinterpret_cast<const char*>(data), size));
  (void)ini.GetString("Common", "Version", "", 2048);
  (void)ini.GetInt("Catalog0", "Count", 0);
  return 0;
}
