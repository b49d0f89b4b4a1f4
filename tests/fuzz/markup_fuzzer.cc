// Reads outside bytes as tag markup into the RTF output and writes the RTF,
// then into the PDF output and writes the PDF, and then reads its second half
// into the saved PDF document. Tags that name files are left
// out, but for pictures: every picture tag shows the fuzzer's own picture, so
// that picture sizes, zooms and resampling are reached while the fuzzer
// reads and writes no other file of the machine it runs on.
#include <stdlib.h>

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "convert/pdf/pdf_convert_worker.h"
#include "convert/rtf/rtf_convert_worker.h"
#include "convert/tag/tag_attributes.h"
#include "convert/tag/tag_convert_worker.h"

namespace {

// A PNG of 4 x 3 red pixels.
constexpr char kPicture[] =
    "\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x00\x04\x00\x00\x00\x03\x08\x02\x00"
    "\x00\x00\x3b\x96\x39\x91\x00\x00\x00\x10\x49\x44\x41\x54\x78\x9c\x63\xf8\xcf\xc0\x00\x47\x0c\x38\x39\x00"
    "\xf5\x31\x0b\xf5\x35\x7b\xfb\x82\x00\x00\x00\x00\x49\x45\x4e\x44\xae\x42\x60\x82";

// The picture lies in a folder of the fuzzer's own, which also takes the
// temporary pictures that resampling makes and the thumbnails; the folder
// goes when the fuzzer ends.
const std::string& OwnPicture() {
  static const std::string path = [] {
    char folder[] = "/tmp/vexo-fuzz-markup-XXXXXX";
    if (mkdtemp(folder) == nullptr) __builtin_trap();
    static const std::string made = folder;
    setenv("TMPDIR", folder, 1);
    std::atexit([] {
      std::error_code error;
      std::filesystem::remove_all(made, error);
    });
    const std::string file = made + "/picture.png";
    std::ofstream(file, std::ios::binary).write(kPicture, sizeof kPicture - 1);
    return file;
  }();
  return path;
}

// Each "<image" gets the fuzzer's picture as its first name; the names that
// the input gives stand behind it and are never read.
std::string WithOwnPicture(const std::string& markup) {
  std::string lower = markup;
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  const std::string name = " name=\"" + OwnPicture() + "\" ";
  std::string out;
  size_t from = 0;
  for (size_t at = lower.find("<image"); at != std::string::npos; at = lower.find("<image", from)) {
    out.append(markup, from, at + 6 - from);
    out += name;
    from = at + 6;
  }
  out.append(markup, from, std::string::npos);
  return out;
}

void ConvertToRtf(const std::string& markup) {
  vexo::CTagConvertWorker reader(nullptr);
  vexo::CRtfConvertWorker writer(nullptr);
  reader.Connect(&writer);
  reader.Convert(markup, std::string(), 6);
  const std::string rtf = writer.GetOutputText(2);
  if (rtf.rfind("{\\rtf1", 0) != 0) __builtin_trap();
  reader.Disconnect();
}

void ConvertToPdf(const std::string& markup) {
  vexo::CTagConvertWorker reader(nullptr);
  vexo::CPdfConvertWorker writer(nullptr);
  reader.Connect(&writer);
  writer.SetOnlyText(true);
  if (reader.Convert(markup, std::string(), 6)) {
    int64_t length = 0;
    writer.GetOutputBuffer(6, nullptr, length);
    if (length > 0) {
      std::string pdf(static_cast<size_t>(length), '\0');
      if (writer.GetOutputBuffer(6, reinterpret_cast<uint8_t*>(pdf.data()), length) && pdf.rfind("%PDF-", 0) != 0) {
        __builtin_trap();
      }
      // Markup that reaches the saved document, whose tables are gone by
      // now, changes nothing of the file handed out.
      reader.Convert(markup.substr(markup.size() / 2), std::string(), 6);
      int64_t again = 0;
      writer.GetOutputBuffer(6, nullptr, again);
      if (again != length) __builtin_trap();
    }
  }
  reader.Disconnect();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string given(reinterpret_cast<const char*>(data), size);
  for (const char* word : {"bgimage", "<sym", "<checkbox", "<template"}) {
    if (vexo::ContainsNoCase(given, word)) return 0;
  }
  const std::string markup = WithOwnPicture(given);
  ConvertToRtf(markup);
  ConvertToPdf(markup);
  return 0;
}
