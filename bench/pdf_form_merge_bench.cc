// A one-page form of 20 text fields and 5 links repeated under every page of
// a generated document: each page gets copies of the annotations and fields,
// beside qpdf copying the page as often (qpdf --pages form.pdf 1,1,...).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "pdf/document/pdf_document.h"

namespace {

using namespace vexo::pdf;

// The folder is made on the first call and not removed afterwards, so the form and both results
// can be looked at after a run.
const std::filesystem::path& Folder() {
  static const std::filesystem::path folder = [] {
    auto path = std::filesystem::temp_directory_path() / "vexo-pdf-form-merge-bench";
    std::filesystem::create_directories(path);
    return path;
  }();
  return folder;
}

// The form, written object by object with its table.
const std::string& Form() {
  // The first call builds and writes the file; later calls only return its path.
  static const std::string path = [] {
    constexpr int kFields = 20;
    constexpr int kLinks = 5;
    // Object numbers are the index plus one: 1 is the catalog, 2 the page tree, 3 the page and 4
    // the font. Entries 1 and 3 start empty because they list fields and annotations whose numbers
    // are known only after the loops.
    std::vector<std::string> objects = {"", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>", "",
                                        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"};
    std::string fields;
    std::string annotations;
    for (int i = 0; i < kFields; ++i) {
      // Taken before the push, this is the number the new object will get: the fields become 5 to
      // 24 and the links 25 to 29.
      const int number = static_cast<int>(objects.size()) + 1;
      const int y = 780 - i * 36;
      objects.push_back("<< /Type /Annot /Subtype /Widget /FT /Tx /T (feld" + std::to_string(i) + ") /V (Wert " +
                        std::to_string(i) + ") /DA (/Helv 10 Tf 0 g) /Rect [72 " + std::to_string(y) + " 300 " +
                        std::to_string(y + 20) + "] /P 3 0 R /F 4 >>");
      // One dictionary serves as both field and widget, so its number goes into the form's field
      // list and the page's annotations. Links go into the annotations alone.
      fields += std::to_string(number) + " 0 R ";
      annotations += std::to_string(number) + " 0 R ";
    }
    for (int i = 0; i < kLinks; ++i) {
      annotations += std::to_string(objects.size() + 1) + " 0 R ";
      objects.push_back("<< /Type /Annot /Subtype /Link /Rect [320 " + std::to_string(700 - i * 40) + " 500 " +
                        std::to_string(720 - i * 40) + "] /Border [0 0 1] /A << /S /URI /URI (https://example.org/" +
                        std::to_string(i) + ") >> >>");
    }
    objects[0] = "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [" + fields +
                 "] /DR << /Font << /Helv 4 0 R >> >> /DA (/Helv 0 Tf 0 g) /NeedAppearances true >> >>";
    objects[2] = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Annots [" + annotations + "] >>";
    std::string body = "%PDF-1.4\n";
    std::vector<size_t> offsets;
    for (size_t i = 0; i < objects.size(); ++i) {
      // The offset is noted before the object is appended, so it points at the object's own
      // number, as the table requires.
      offsets.push_back(body.size());
      body += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const size_t xref = body.size();
    // The count includes the free entry for object 0, so 29 objects give 30.
    body += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (const size_t offset : offsets) {
      // A table entry must be exactly 20 bytes: ten digits, a blank, five digits, a blank, the
      // letter and a two-character line end. With the closing null that fits into 24.
      char line[24];
      std::snprintf(line, sizeof line, "%010zu 00000 n \n", offset);
      body += line;
    }
    body += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
            std::to_string(xref) + "\n%%EOF\n";
    const auto file = Folder() / "form.pdf";
    std::ofstream(file, std::ios::binary) << body;
    return file.string();
  }();
  return path;
}

void RepeatForm(benchmark::State& state, int pages) {
  for (auto _ : state) {
    CPdfDocumentRegistry registry;
    CPdfDocument& document = *registry.CreateDocument("form");
    document.SetCompression(1);
    // The form is added before any page is created. The pages are A4 in twips: 11905 / 20 = 595.25
    // points, close to the form's width of 595.
    document.AddPdfFile(Form().c_str(), -1, nullptr);
    for (int page = 1; page <= pages; ++page) document.CreatePage(page, 11905, 16837, 0);
    document.SetFieldValue("feld3", "Neu");
    document.Save();
    const uint8_t* data = nullptr;
    // The bytes are written while the registry and its document are still alive; both end with the
    // pass.
    const size_t length = document.GetOutput(&data);
    std::ofstream(Folder() / "repeated.pdf", std::ios::binary)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(length));
  }
}

void RepeatFormReference(benchmark::State& state, int pages) {
  std::string range = "1";
  // Three pages give "1,1,1". Calling Form() ahead of the loop makes the file exist before qpdf
  // starts and keeps its creation out of this time.
  for (int page = 1; page < pages; ++page) range += ",1";
  const std::string command =
      "qpdf --empty --pages " + Form() + " " + range + " -- " + (Folder() / "copied.pdf").string();
  for (auto _ : state) benchmark::DoNotOptimize(std::system(command.c_str()));
}

}  // namespace

// The first pair compares with qpdf at 2,000 pages; the second sets 200 pages against 2,000 to
// show how the time grows.
BENCHMARK_CAPTURE(RepeatForm, x, 2000)->Name("RepeatForm2000Pages/vexo")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RepeatFormReference, x, 2000)->Name("RepeatForm2000Pages/reference")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RepeatForm, x, 200)->Name("RepeatFormPages/small")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RepeatForm, x, 2000)->Name("RepeatFormPages/large")->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
