// Templates against qpdf: a generated document laid over a repeated template
// of 400 KB (qpdf --underlay --repeat=1), and two files of generated pages
// appended with encrypted output (qpdf --encrypt --pages). The files are made
// once by our writer; both sides read and write files. A file appended behind
// a base is measured beside the same file taken as the base.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <zlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "pdf/document/pdf_document.h"
#include "pdf/document/pdf_text.h"
#include "pdf/writer/page_writer.h"

namespace {

using namespace vexo::pdf;

// The folder is made on the first call and kept for the life of the process. Its name is fixed, so
// inputs and outputs overwrite those of an earlier run; create_directories accepts a folder that
// already exists.
const std::filesystem::path& Folder() {
  static const std::filesystem::path folder = [] {
    auto path = std::filesystem::temp_directory_path() / "vexo-pdf-merge-bench";
    std::filesystem::create_directories(path);
    return path;
  }();
  return folder;
}

// The matrix leaves the text unscaled and moves its origin to x, y in page units. The font is
// whichever one the document has current, so SetFont must have run before the first call.
void Line(CPdfDocument& document, const std::string& text, int x, int y, float size) {
  PdfWriterContext& context = document.GetWriterContext();
  BeginText(context);
  SetTextFont(context, document.GetCurrentFontIndex(), size);
  SetTextMatrix(context, 1, 0, 0, 1, static_cast<float>(x), static_cast<float>(y));
  ShowText(context, PdfText(text), nullptr);
  EndText(context);
}

// Pages with one line each.
void FillPages(CPdfDocument& document, int pages) {
  for (int page = 1; page <= pages; ++page) {
    document.CreatePage(page, 11905, 16837, 0);
    document.SelectPage(page);
    // The font is set once, after the first page is selected. Later pages reuse it through
    // GetCurrentFontIndex in Line.
    if (page == 1) document.SetFont("Helvetica");
    Line(document, "Rechnung " + std::to_string(page), 1440, 12000, 12);
  }
}

void Write(CPdfDocument& document, const std::filesystem::path& path) {
  // Save has to come before GetOutput, which hands out the finished bytes. The stream is a
  // temporary, so the file is flushed and closed at the end of the statement and can be opened by
  // path as soon as Write returns.
  document.Save();
  const uint8_t* data = nullptr;
  const size_t length = document.GetOutput(&data);
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(length));
}

// An uncompressed one-page template of 4,200 short lines.
const std::string& Template() {
  static const std::string path = [] {
    CPdfDocumentRegistry registry;
    CPdfDocument& document = *registry.CreateDocument("template");
    document.SetCompression(0);
    document.CreatePage(1, 11905, 16837, 0);
    document.SetFont("Helvetica");
    // Six columns by 700 rows: i = 4199 lands in column 5 and row 699, at x = 9900 and y = 15778,
    // still inside the page of 11905 by 16837. A higher count would wrap back to row 0 and print
    // over earlier lines.
    for (int i = 0; i < 4200; ++i)
      Line(document, "Briefpapier Zeile", (i % 6) * 1900 + 400, (i / 6) % 700 * 22 + 400, 4);
    const auto file = Folder() / "template.pdf";
    Write(document, file);
    return file.string();
  }();
  return path;
}

// An empty path marks a page count whose file hasn't been made yet, so each size is built once per
// process. The map keeps its nodes in place, so a returned reference stays valid when other sizes
// are added later.
const std::string& Generated(int pages) {
  static std::map<int, std::string> files;
  auto& path = files[pages];
  if (path.empty()) {
    CPdfDocumentRegistry registry;
    CPdfDocument& document = *registry.CreateDocument("generated");
    document.SetCompression(1);
    FillPages(document, pages);
    path = (Folder() / ("generated" + std::to_string(pages) + ".pdf")).string();
    Write(document, path);
  }
  return path;
}

void Repeat(benchmark::State& state, int pages) {
  (void)Template();
  // The template was made just before the loop, which keeps its cost out of the timing; Template()
  // inside the loop merely returns the stored path.
  for (auto _ : state) {
    CPdfDocumentRegistry registry;
    CPdfDocument& document = *registry.CreateDocument("repeat");
    document.SetCompression(1);
    // The mode -1 repeats the file behind the pages, where 0 appends its pages. Generating the
    // text pages is part of the measured time here, while qpdf reads them from a finished file.
    document.AddPdfFile(Template().c_str(), -1, nullptr);
    FillPages(document, pages);
    Write(document, Folder() / "repeat.pdf");
  }
}

void RepeatReference(benchmark::State& state, int pages) {
  // Building the command also creates both input files, so the loop measures nothing but the runs
  // of qpdf. std::system waits for the child, so the wall time covers the shell and qpdf, which
  // the CPU time of this process doesn't include.
  const std::string command = "qpdf " + Generated(pages) + " --underlay " + Template() + " --repeat=1 -- " +
                              (Folder() / "underlay.pdf").string();
  for (auto _ : state) benchmark::DoNotOptimize(std::system(command.c_str()));
}

void Append(benchmark::State& state, int pages) {
  const std::string& file = Generated(pages);
  for (auto _ : state) {
    CPdfDocumentRegistry registry;
    CPdfDocument& document = *registry.CreateDocument("append");
    document.SetCompression(1);
    // The same file is added twice, matching the reference, which names it twice after --pages.
    // With 2000 pages that makes 4000 appended pages.
    document.AddPdfFile(file.c_str(), 0, nullptr);
    document.AddPdfFile(file.c_str(), 0, nullptr);
    document.SetPassword("master", "reader", 4);
    FillPages(document, 1);
    Write(document, Folder() / "append.pdf");
  }
}

void AppendReference(benchmark::State& state, int pages) {
  const std::string& file = Generated(pages);
  // qpdf takes the user password before the owner password, the reverse of the order in the
  // SetPassword call of Append. With a 128-bit key and AES turned off it writes RC4, which newer
  // releases refuse without --allow-weak-crypto. Starting from --empty means the pages come solely
  // from the two listed copies.
  const std::string command = "qpdf --allow-weak-crypto --encrypt reader master 128 --use-aes=n -- --empty --pages " +
                              file + " " + file + " -- " + (Folder() / "pages.pdf").string();
  for (auto _ : state) benchmark::DoNotOptimize(std::system(command.c_str()));
}

// A file as other programs write it: one flat page tree whose root hands its
// media box and resources down to every page.
const std::string& Inheriting(int pages) {
  static std::map<int, std::string> files;
  auto& path = files[pages];
  if (!path.empty()) return path;
  std::string bytes = "%PDF-1.4\n";
  std::vector<size_t> offsets;
  // An object's number is its position in the order of calls, because its offset is pushed before
  // the number is read from the size. The references below are computed from that order, so adding
  // or moving a call shifts them all.
  auto object = [&](const std::string& body) {
    offsets.push_back(bytes.size());
    bytes += std::to_string(offsets.size()) + " 0 obj\n" + body + "\nendobj\n";
  };
  object("<< /Type /Catalog /Pages 2 0 R >>");
  std::string kids;
  // Catalog, page tree and font take numbers 1 to 3, then each page is followed by its content.
  // Counted from zero, page 0 is object 4 and page 1 is object 6; in the loop below, which counts
  // from one, page 1 is object 4 with its content in object 5.
  for (int page = 0; page < pages; ++page) kids += std::to_string(4 + 2 * page) + " 0 R ";
  object("<< /Type /Pages /Count " + std::to_string(pages) + " /MediaBox [0 0 595 842] /Resources << /Font << /F1 3 " +
         "0 R >> >> /Kids [" + kids + "] >>");
  object("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
  for (int page = 1; page <= pages; ++page) {
    object("<< /Type /Page /Parent 2 0 R /Contents " + std::to_string(3 + 2 * page) + " 0 R >>");
    const std::string content = "BT /F1 12 Tf 72 700 Td (Rechnung " + std::to_string(page) + ") Tj ET";
    // Length counts the content alone, without the line breaks next to the stream keywords: 41
    // bytes for page 1.
    object("<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream");
  }
  // startxref must point at the xref keyword, so the position is taken before the table is added.
  // The table has one entry more than there are objects, for the free entry of object 0.
  const size_t xref = bytes.size();
  bytes += "xref\n0 " + std::to_string(offsets.size() + 1) + "\n0000000000 65535 f \n";
  for (const size_t offset : offsets) {
    char line[24];
    // A cross-reference entry is exactly 20 bytes, including the space before the newline, since
    // readers find entries by multiplication. With the terminating zero it needs 21 of the 24
    // bytes.
    std::snprintf(line, sizeof line, "%010zu 00000 n \n", offset);
    bytes += line;
  }
  bytes += "trailer\n<< /Size " + std::to_string(offsets.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
           std::to_string(xref) + "\n%%EOF\n";
  path = (Folder() / ("inheriting" + std::to_string(pages) + ".pdf")).string();
  std::ofstream(path, std::ios::binary) << bytes;
  return path;
}

// Such a file as the base of the output, or appended behind a one-page
// base: appending must cost about what opening the file as base costs.
void AsBase(benchmark::State& state, int pages) {
  // The inherited file comes first here and second in AppendBehindBase; the remaining steps are
  // the same, so the difference between the two is the cost of appending plus that of the one-page
  // base.
  const std::string& file = Inheriting(pages);
  for (auto _ : state) {
    CPdfDocumentRegistry registry;
    CPdfDocument& document = *registry.CreateDocument("base");
    document.SetCompression(1);
    document.AddPdfFile(file.c_str(), 0, nullptr);
    FillPages(document, 1);
    Write(document, Folder() / "base.pdf");
  }
}

void AppendBehindBase(benchmark::State& state, int pages) {
  const std::string& base = Generated(1);
  const std::string& file = Inheriting(pages);
  for (auto _ : state) {
    CPdfDocumentRegistry registry;
    CPdfDocument& document = *registry.CreateDocument("behind");
    document.SetCompression(1);
    document.AddPdfFile(base.c_str(), 0, nullptr);
    document.AddPdfFile(file.c_str(), 0, nullptr);
    FillPages(document, 1);
    Write(document, Folder() / "behind.pdf");
  }
}

// A file of the given objects, numbered from 1; the first is the catalog.
std::string Objects(const std::vector<std::string>& bodies) {
  // Offsets are taken from the string's size, so bodies may hold binary data, including zero
  // bytes, as the packed stream of InflatingContent does. The trailer always names object 1 as the
  // root, hence the rule about the catalog.
  std::string bytes = "%PDF-1.4\n";
  std::vector<size_t> offsets;
  for (const std::string& body : bodies) {
    offsets.push_back(bytes.size());
    bytes += std::to_string(offsets.size()) + " 0 obj\n" + body + "\nendobj\n";
  }
  const size_t xref = bytes.size();
  bytes += "xref\n0 " + std::to_string(offsets.size() + 1) + "\n0000000000 65535 f \n";
  for (const size_t offset : offsets) {
    char line[24];
    std::snprintf(line, sizeof line, "%010zu 00000 n \n", offset);
    bytes += line;
  }
  return bytes + "trailer\n<< /Size " + std::to_string(offsets.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
         std::to_string(xref) + "\n%%EOF\n";
}

// A one-page form whose fields nest `depth` levels above its widget.
const std::string& DeepForm(int depth) {
  static std::map<int, std::string> files;
  auto& path = files[depth];
  if (!path.empty()) return path;
  std::vector<std::string> bodies = {
      "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [5 0 R] >> >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 /MediaBox [0 0 595 842] >>",
      "<< /Type /Page /Parent 2 0 R /Contents 4 0 R /Annots [" + std::to_string(5 + depth) + " 0 R] >>",
      "<< /Length 0 >>\nstream\n\nendstream",
  };
  // Level i is object 5 + i, its child 6 + i and its parent 4 + i; the top level has no parent and
  // is the one listed in the catalog. At depth 25 the levels are objects 5 to 29 and the widget is
  // 30, which the page's Annots also names. The depth must be at least 1, or the widget's parent
  // would be object 4, the content stream.
  for (int i = 0; i < depth; ++i) {
    bodies.push_back("<< /T (f" + std::to_string(i) + ") /Kids [" + std::to_string(6 + i) + " 0 R]" +
                     (i > 0 ? " /Parent " + std::to_string(4 + i) + " 0 R" : "") + " >>");
  }
  bodies.push_back("<< /Type /Annot /Subtype /Widget /Parent " + std::to_string(4 + depth) +
                   " 0 R /T (leaf) /FT /Tx /Rect [72 600 272 620] >>");
  path = (Folder() / ("deep" + std::to_string(depth) + ".pdf")).string();
  std::ofstream(path, std::ios::binary) << Objects(bodies);
  return path;
}

// A one-page file whose content inflates to `megabytes` of comment lines.
const std::string& InflatingContent(int megabytes) {
  static std::map<int, std::string> files;
  auto& path = files[megabytes];
  if (!path.empty()) return path;
  // Zeroed allocator fields make zlib use its default allocation functions, and they must be set
  // before deflateInit.
  z_stream stream{};
  deflateInit(&stream, 9);
  // One mebibyte that starts with a percent sign and ends with a newline is a single PDF comment,
  // so the content draws nothing however long it gets. The run of equal characters packs to
  // roughly a thousandth of its size.
  std::string line(size_t{1} << 20, '0');
  line.front() = '%';
  line.back() = '\n';
  std::string packed;
  std::vector<char> buffer(1 << 16);
  for (int i = 0; i < megabytes; ++i) {
    // deflate advances next_in and uses up avail_in, so both are reset for each round over the
    // same line. The inflated content is therefore never held in memory as a whole.
    stream.next_in = reinterpret_cast<Bytef*>(line.data());
    stream.avail_in = static_cast<uInt>(line.size());
    // Just the last round finishes the stream; for 25 megabytes that is i = 24. At least one round
    // is needed, or no valid stream would come out.
    const int flush = i + 1 == megabytes ? Z_FINISH : Z_NO_FLUSH;
    // A full output buffer means deflate may have more to deliver, so it is called again with the
    // same flush value. Space left over means the input is consumed and, in the last round, that
    // the stream has ended.
    do {
      stream.next_out = reinterpret_cast<Bytef*>(buffer.data());
      stream.avail_out = static_cast<uInt>(buffer.size());
      deflate(&stream, flush);
      packed.append(buffer.data(), buffer.size() - stream.avail_out);
    } while (stream.avail_out == 0);
  }
  deflateEnd(&stream);
  path = (Folder() / ("inflating" + std::to_string(megabytes) + ".pdf")).string();
  std::ofstream(path, std::ios::binary) << Objects({
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 /MediaBox [0 0 595 842] >>",
      "<< /Type /Page /Parent 2 0 R /Contents 4 0 R >>",
      "<< /Length " + std::to_string(packed.size()) + " /Filter /FlateDecode >>\nstream\n" + packed + "\nendstream",
  });
  return path;
}

// The process's peak resident size so far, in megabytes.
double PeakMegabytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  // Linux reports ru_maxrss in kilobytes. The peak never falls during a process, so a value also
  // covers whatever ran earlier.
  return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// A template repeated behind an appended base over three pages: laid over
// two of them, appended as the third.
void RepeatBehindBase(benchmark::State& state, const std::string& file) {
  const std::string& base = Generated(2);
  for (auto _ : state) {
    CPdfDocumentRegistry registry;
    CPdfDocument& document = *registry.CreateDocument("behind");
    document.SetCompression(1);
    document.AddPdfFile(base.c_str(), 0, nullptr);
    document.AddPdfFile(file.c_str(), -1, nullptr);
    FillPages(document, 3);
    Write(document, Folder() / "repeated.pdf");
    // A message left by the document marks the run as failed, so an input that was reported as a
    // problem doesn't pass for a fast result.
    if (!document.GetMessages().empty()) state.SkipWithError(document.GetMessages().front().c_str());
  }
  state.counters["peak_MB"] = PeakMegabytes();
}

// The file is built while the argument is evaluated, before the timed loop in RepeatBehindBase
// starts.
void DeepFields(benchmark::State& state, int depth) { RepeatBehindBase(state, DeepForm(depth)); }
void Inflating(benchmark::State& state, int megabytes) { RepeatBehindBase(state, InflatingContent(megabytes)); }

}  // namespace

// The name given here replaces the one made from the function and x. Small and large differ by a
// factor of ten, so their ratio shows how the time grows with the input. The benchmarks that
// report peak memory are registered first, small before large, so that in the default order the
// bigger cases further down don't raise their values.
BENCHMARK_CAPTURE(DeepFields, x, 25)->Name("RepeatFieldsLevelsDeep/small")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(DeepFields, x, 250)->Name("RepeatFieldsLevelsDeep/large")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Inflating, x, 25)->Name("RepeatContentInflatingMB/small")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Inflating, x, 250)->Name("RepeatContentInflatingMB/large")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(AppendBehindBase, x, 20000)->Name("AppendFile20000Pages/vexo")->Unit(benchmark::kMillisecond);
// The reference in this pair is our own AsBase and not qpdf: the same file of 20000 pages, opened
// as the base.
BENCHMARK_CAPTURE(AsBase, x, 20000)->Name("AppendFile20000Pages/reference")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(AppendBehindBase, x, 2000)->Name("AppendFilePages/small")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(AppendBehindBase, x, 20000)->Name("AppendFilePages/large")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(AsBase, x, 2000)->Name("BaseFilePages/small")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(AsBase, x, 20000)->Name("BaseFilePages/large")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Repeat, x, 2000)->Name("RepeatTemplate2000Pages/vexo")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RepeatReference, x, 2000)->Name("RepeatTemplate2000Pages/reference")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Repeat, x, 200)->Name("RepeatTemplatePages/small")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Repeat, x, 2000)->Name("RepeatTemplatePages/large")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Append, x, 2000)->Name("AppendEncrypted2x2000Pages/vexo")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(AppendReference, x, 2000)
    ->Name("AppendEncrypted2x2000Pages/reference")
    ->Unit(benchmark::kMillisecond);
// Small appends two copies of 200 pages, 400 in all; large repeats the 2000-page case of the pair
// above under the name used for the growth comparison.
BENCHMARK_CAPTURE(Append, x, 200)->Name("AppendEncryptedPages/small")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Append, x, 2000)->Name("AppendEncryptedPages/large")->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
