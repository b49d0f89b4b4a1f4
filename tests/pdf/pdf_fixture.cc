/*
 * Builds, writes and checks the PDFs and pictures that the tests work on. PdfFixture drives the
 * library's own writer, while BuildPdf and Stream put a file together byte by byte for a reader to
 * load. Finished files go to outside tools, whose answers come back as strings or word boxes. The
 * font set-up is a static initialiser, because FONTCONFIG_FILE has to be set before fontconfig
 * first loads its configuration.
 */
#include "pdf_fixture.h"

#include <png.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

#include "pdf/document/pdf_text.h"
#include "pdf/writer/page_writer.h"
#include "support/pdf_words.h"

namespace vexo::pdf::test {
namespace {

// The tests see the Liberation, DejaVu and URW OpenType faces only, whatever the machine has installed.
const bool kFontsSetUp = [] {
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / "vexo-pdf-fontconfig";
  std::filesystem::create_directories(folder);
  const std::string config = (folder / "fonts.conf").string();
  // Test programs run side by side: each writes a file of its own and
  // renames it over the shared one, so that no reader sees half a file.
  const std::string own = config + "." + std::to_string(::getpid());
  // The stream is a temporary, so it is flushed and closed at the end of this statement, before
  // the rename. Both names lie in one folder, which lets POSIX replace the target in a single
  // step.
  std::ofstream(own) << "<?xml version=\"1.0\"?>\n<fontconfig>\n"
                        "<dir>/usr/share/fonts/truetype/liberation2</dir>\n"
                        "<dir>/usr/share/fonts/truetype/dejavu</dir>\n"
                        "<dir>/usr/share/fonts/opentype/urw-base35</dir>\n<cachedir>"
                     << (folder / "cache").string() << "</cachedir>\n</fontconfig>\n";
  std::filesystem::rename(own, config);
  ::setenv("FONTCONFIG_FILE", config.c_str(), 1);
  return true;
}();

}  // namespace

PdfFixture::PdfFixture() {
  (void)kFontsSetUp;
  document = registry.CreateDocument("VexoDocument1");
  document->SetCompression(1);
  // Sizes are in twips, 20 to the point: 11905 x 16837 is 595.25 x 841.85 points. Page 1 exists
  // from here on, so a test adds its own pages from 2.
  document->CreatePage(1, 11905, 16837, 0);
}

// Returns an empty path when the document fails to save, so callers assert on the path before they
// hand it to a tool.
std::string PdfFixture::Save(const std::string& name) {
  if (!document->Save()) return {};
  const uint8_t* data = nullptr;
  const size_t length = document->GetOutput(&data);
  return folder.Write(name, std::string(reinterpret_cast<const char*>(data), length));
}

void PdfFixture::WriteText(const PdfText& text, float x, float y, float size) {
  PdfWriterContext& context = document->GetWriterContext();
  BeginText(context);
  SetTextFont(context, document->GetCurrentFontIndex(), size);
  // Points become twips, so x = 72 is passed as 1440. The matrix must follow BeginText, since a
  // PDF text object starts with its matrix reset.
  SetTextMatrix(context, 1, 0, 0, 1, x * 20, y * 20);
  ShowText(context, text, nullptr);
  EndText(context);
}

void PdfFixture::WriteLine(const std::string& text, float x, float y, float size) {
  WriteText(PdfText(text), x, y, size);
}

void PdfFixture::WriteLine(const std::u16string& text, float x, float y, float size) {
  WriteText(PdfText(text), x, y, size);
}

std::string QpdfProblems(const std::string& path, const std::string& password) {
  std::vector<std::string> arguments = {"--check", path};
  if (!password.empty()) arguments.insert(arguments.begin(), "--password=" + password);
  const auto result = vexo::test::RunTool("qpdf", arguments);
  // A run that exits with 0 but prints a warning still counts as a problem. A failing run without
  // output yields its exit code as text, because an empty string would read as success.
  if (result.exit_code == 0 && result.output.find("WARNING") == std::string::npos) return {};
  return result.output.empty() ? "qpdf exit " + std::to_string(result.exit_code) : result.output;
}

std::string PdfToText(const std::string& path) {
  return vexo::test::RunTool("pdftotext", {"-enc", "UTF-8", "-layout", path, "-"}).output;
}

// A file of the given object bodies, numbered from 1, with its table.
std::string BuildPdf(const std::vector<std::string>& objects) {
  // Object 0 heads the free list and counts towards /Size: three bodies give /Size 4.
  return BuildPdfWithTrailer(objects, "/Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R");
}

std::string BuildPdfWithTrailer(const std::vector<std::string>& objects, const std::string& trailer) {
  std::string body = "%PDF-1.4\n";
  std::vector<size_t> offsets;
  for (size_t i = 0; i < objects.size(); ++i) {
    // The offset is taken before the object is appended. The header is 9 bytes long, so object 1
    // starts at 9.
    offsets.push_back(body.size());
    body += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
  }
  const size_t xref = body.size();
  body += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
  for (const size_t offset : offsets) {
    char line[24];
    // A table entry must be exactly 20 bytes, including the blank before the newline: offset 9
    // becomes "0000000009 00000 n ". With its terminator it needs 21 of the 24 characters.
    std::snprintf(line, sizeof line, "%010zu 00000 n \n", offset);
    body += line;
  }
  return body + "trailer\n<< " + trailer + " >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
}

std::string Stream(const std::string& data) {
  // /Length counts the data alone, not the newline before "endstream": "abc" gives 3.
  return "<< /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
}

std::vector<WordBox> WordBoxes(const std::string& path) {
  std::vector<WordBox> words;
  for (const vexo::test::PdfWord& word : vexo::test::PdfWords(path)) {
    words.push_back({word.text, word.page + 1, word.x_min, word.y_min, word.x_max, word.y_max});
  }
  return words;
}

// Returns the first exact match or null. The pointer leads into the caller's vector, so it must
// not outlive it.
const WordBox* Find(const std::vector<WordBox>& words, const std::string& text) {
  for (const WordBox& box : words) {
    if (box.word == text) return &box;
  }
  return nullptr;
}

std::string WriteBlackPng(const std::string& path) {
  FILE* file = std::fopen(path.c_str(), "wb");
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_init_io(png, file);
  png_set_IHDR(png, info, 30, 20, 8, PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  // One grey sample of 8 bits per pixel makes 30 bytes a row, and 0 is black; the same row serves
  // all 20 lines.
  std::vector<png_byte> row(30, 0);
  for (int y = 0; y < 20; ++y) png_write_row(png, row.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  std::fclose(file);
  return path;
}

std::string WritePng(const std::string& path, int width, int height, int color_type) {
  FILE* file = std::fopen(path.c_str(), "wb");
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_init_io(png, file);
  png_set_IHDR(png, info, width, height, 8, color_type, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  const int channels = color_type == PNG_COLOR_TYPE_RGBA ? 4 : color_type == PNG_COLOR_TYPE_RGB ? 3 : 1;
  // Each sample is 0x80, so an RGBA picture is half transparent as well as grey. A row 10 pixels
  // wide takes 40 bytes in RGBA and 30 in RGB.
  std::vector<png_byte> row(static_cast<size_t>(width) * channels, 0x80);
  for (int y = 0; y < height; ++y) png_write_row(png, row.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  std::fclose(file);
  return path;
}

}  // namespace vexo::pdf::test
