/*
 * Puts pictures into documents, saves them, and compares what pdfimages takes out again with the
 * sources. WritePng makes the sources from a formula, and RgbPixels and MagickPixels bring both
 * sides to 8-bit RGB so that they can be compared whatever form the file stores. Extracted
 * pictures are numbered, and the tests rely on these numbers following the order in which the
 * pictures were added. The last test goes the other way: damaged input has to be refused and must
 * leave no record in the document.
 */
#include <Magick++.h>
#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <filesystem>

#include "pdf/document/pdf_document.h"
#include "pdf/layout/image_record.h"
#include "pdf/layout/picture_info.h"
#include "pdf/writer/annotation.h"
#include "pdf/writer/page_writer.h"
#include "pdf_fixture.h"

namespace vexo::pdf {
namespace {

using test::PdfFixture;
using test::QpdfProblems;
using vexo::test::ReadFile;
using vexo::test::RunTool;

// WritePng handles depths 16 and 8, and 4 for pictures of one channel; any other depth would be
// packed as if it were 4.
struct PngSpec {
  const char* name;
  int color_type;
  int bit_depth;
  bool interlaced;
  bool transparency;
};

// A test picture: colour follows x, y and the channel, so that every pixel differs.
uint16_t Sample(int x, int y, int channel, int depth) {
  // The value wraps within the depth: at 8 bits, x 1, y 2, channel 0 gives 37 + 22 = 59; at 4 bits
  // the same sum gives 59 % 16 = 11.
  const int max = (1 << depth) - 1;
  return static_cast<uint16_t>((x * 37 + y * 11 + channel * 101) % (max + 1));
}

// Returns the path so that the call can stand where the file name is needed.
std::string WritePng(const std::string& path, const PngSpec& spec, int width = 23, int height = 17) {
  // The tests that use Magick::Image write their source picture first, so this call also comes
  // before their first image.
  InitializePictureLibrary();
  FILE* file = std::fopen(path.c_str(), "wb");
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_init_io(png, file);
  png_set_IHDR(png, info, width, height, spec.bit_depth, spec.color_type,
               spec.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  // Grey and palette pictures both fall through to one channel, a sample or a palette index.
  const int channels = spec.color_type == PNG_COLOR_TYPE_RGB ? 3 : spec.color_type == PNG_COLOR_TYPE_RGB_ALPHA ? 4 : 1;
  if (spec.color_type == PNG_COLOR_TYPE_PALETTE) {
    // Sixteen entries cover the whole range of a 4-bit index, so no pixel can point outside the
    // palette.
    png_color palette[16];
    for (int i = 0; i < 16; ++i)
      palette[i] = {static_cast<png_byte>(i * 16), static_cast<png_byte>(255 - i * 8), static_cast<png_byte>(i * 5)};
    png_set_PLTE(png, info, palette, 16);
    if (spec.transparency) {
      // Only entry 1 is transparent; entries beyond the three listed count as opaque.
      png_byte alphas[3] = {255, 0, 255};
      png_set_tRNS(png, info, alphas, 3, nullptr);
    }
  }
  png_write_info(png, info);
  // PNG stores 16-bit samples with the high byte first while the row below holds native numbers,
  // so libpng has to swap them on a little-endian machine.
  if (spec.bit_depth == 16) png_set_swap(png);
  const int bytes = spec.bit_depth == 16 ? 2 : 1;
  // Sized at a byte per sample, which is more than 4-bit rows need: 23 pixels pack into 12 bytes.
  std::vector<png_byte> row(static_cast<size_t>(width) * channels * bytes);
  // Seven passes when interlaced, otherwise one. libpng picks the pixels of a pass itself and
  // wants every row again in each pass.
  const int passes = png_set_interlace_handling(png);
  for (int pass = 0; pass < passes; ++pass) {
    for (int y = 0; y < height; ++y) {
      // The 4-bit branch ORs two pixels into one byte, so bits left from the row before would show
      // through.
      std::fill(row.begin(), row.end(), 0);
      for (int x = 0; x < width; ++x) {
        for (int c = 0; c < channels; ++c) {
          const int depth = spec.color_type == PNG_COLOR_TYPE_PALETTE ? 4 : spec.bit_depth;
          const uint16_t v = Sample(x, y, c, depth);
          if (spec.bit_depth == 16) {
            reinterpret_cast<uint16_t*>(row.data())[x * channels + c] = v;
          } else if (spec.bit_depth == 8) {
            row[x * channels + c] = static_cast<png_byte>(v);
          } else {  // 4 bits, one channel
            // The left pixel of a pair takes the high half of the byte: x 0 is shifted by 4, x 1
            // is not.
            row[x / 2] |= static_cast<png_byte>(v << (x % 2 == 0 ? 4 : 0));
          }
        }
      }
      png_write_row(png, row.data());
    }
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  std::fclose(file);
  return path;
}

// The pixels of a PNG as 8-bit RGB.
std::vector<uint8_t> RgbPixels(const std::string& path, int* width, int* height) {
  FILE* file = std::fopen(path.c_str(), "rb");
  // An unreadable file gives an empty vector and leaves width and height alone.
  if (file == nullptr) return {};
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_init_io(png, file);
  png_read_info(png, info);
  // Expands palettes, small depths and transparency to full samples; the next calls cut that down
  // to three 8-bit channels. Without stripping alpha, a palette with transparency would yield four
  // bytes per pixel.
  png_set_expand(png);
  png_set_strip_16(png);
  png_set_strip_alpha(png);
  png_set_gray_to_rgb(png);
  png_set_interlace_handling(png);
  // Applies the transformations to the info structure. Row size is asked only afterwards, or the
  // buffer would be sized for the stored format.
  png_read_update_info(png, info);
  *width = static_cast<int>(png_get_image_width(png, info));
  *height = static_cast<int>(png_get_image_height(png, info));
  const size_t row_bytes = png_get_rowbytes(png, info);
  std::vector<uint8_t> pixels(row_bytes * *height);
  // The row pointers all lead into one buffer, which therefore must not be resized before the read
  // ends.
  std::vector<png_bytep> rows(*height);
  for (int y = 0; y < *height; ++y) rows[y] = pixels.data() + y * row_bytes;
  png_read_image(png, rows.data());
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(file);
  return pixels;
}

std::vector<uint8_t> MagickPixels(const std::string& path) {
  Magick::Image image(path);
  std::vector<uint8_t> pixels(image.columns() * image.rows() * 3);
  // Three bytes per pixel without padding, the same layout that RgbPixels returns.
  image.write(0, 0, image.columns(), image.rows(), "RGB", Magick::CharPixel, pixels.data());
  return pixels;
}

// Every image of the file as a PNG, in object order.
std::vector<std::string> ExtractPngs(const std::string& pdf, const std::string& folder) {
  RunTool("pdfimages", {"-png", pdf, folder + "/x"});
  std::vector<std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.path().filename().string().rfind("x-", 0) == 0) files.push_back(entry.path().string());
  }
  // A directory is listed in no fixed order. The numbers in the names are padded with zeros, so
  // sorting by name restores the picture order.
  std::sort(files.begin(), files.end());
  return files;
}

TEST(Images, PngPixelsComeBackFromThePdf) {
  const PngSpec specs[] = {
      {"grey.png", PNG_COLOR_TYPE_GRAY, 8, false, false},      {"rgb.png", PNG_COLOR_TYPE_RGB, 8, false, false},
      {"palette.png", PNG_COLOR_TYPE_PALETTE, 4, false, true}, {"deep.png", PNG_COLOR_TYPE_RGB, 16, false, false},
      {"interlaced.png", PNG_COLOR_TYPE_RGB, 8, true, false},  {"alpha.png", PNG_COLOR_TYPE_RGB_ALPHA, 8, false, false},
  };
  PdfFixture fixture;
  std::vector<std::string> sources;
  int y = 1000;
  for (const PngSpec& spec : specs) {
    sources.push_back(WritePng(fixture.folder / spec.name, spec));
    ASSERT_NE(fixture.document->AddImage(sources.back().c_str()), nullptr) << spec.name;
    // Drawing by the same path uses the record that AddImage made; the count of 6 below shows it
    // adds no second one.
    fixture.document->DrawImageAt(1, sources.back().c_str(), 1000, y, 0, 0, 0);
    y += 2000;
  }
  // Records are numbered in the order of adding, so 2, 3 and 4 are the palette, deep and
  // interlaced pictures of the list above.
  const PdfImageRecord* palette = fixture.document->GetImage(2);
  EXPECT_EQ(palette->pass_through, 1);
  // Predictor 15 tells the reader that the rows still carry their PNG filter bytes, as they must
  // when the data is not unpacked.
  EXPECT_EQ(palette->predictor, 15);
  // The transparent palette entry, number 1 in WritePng.
  EXPECT_EQ(palette->key_bytes[0], 1);
  // 16-bit samples are reduced to 8.
  EXPECT_EQ(fixture.document->GetImage(3)->bits_per_component, 8);
  // A PDF image has no interlaced form, so this data has to be decoded and cannot go through as it
  // is.
  EXPECT_EQ(fixture.document->GetImage(4)->pass_through, 0);
  // WritePng stores no resolution; 72 is the value used then.
  EXPECT_EQ(fixture.document->GetImage(0)->x_resolution, 72);
  // The same path twice is one image.
  EXPECT_NE(fixture.document->AddImage(sources[0].c_str()), nullptr);
  EXPECT_EQ(fixture.document->GetImageCount(), 6);
  const std::string path = fixture.Save();
  EXPECT_EQ(QpdfProblems(path), "");
  const std::string out = fixture.folder / "images";
  std::filesystem::create_directories(out);
  const auto images = ExtractPngs(path, out);
  // Six files for six pictures; the loop pairs them by index, so any extra image would shift the
  // comparison.
  ASSERT_EQ(images.size(), 6u);
  for (size_t i = 0; i < images.size(); ++i) {
    int w1 = 0, h1 = 0, w2 = 0, h2 = 0;
    EXPECT_EQ(RgbPixels(images[i], &w1, &h1), RgbPixels(sources[i], &w2, &h2)) << specs[i].name;
    EXPECT_EQ(w1, 23);
  }
}

TEST(Images, GifAndTiffAreDecodedAndJpegKeptByteForByte) {
  PdfFixture fixture;
  const std::string png = WritePng(fixture.folder / "source.png", {"", PNG_COLOR_TYPE_RGB, 8, false, false});
  Magick::Image picture(png);
  std::vector<std::string> files;
  for (const char* type : {"gif", "tiff", "jpg", "JPEG"}) {
    const std::string file = fixture.folder / (std::string("picture.") + type);
    // Setting the format changes the image, so every type starts from a fresh copy.
    Magick::Image copy = picture;
    copy.magick(std::string(type) == "jpg" || std::string(type) == "JPEG" ? "JPEG" : type);
    copy.write(file);
    files.push_back(file);
    ASSERT_NE(fixture.document->AddImage(file.c_str()), nullptr) << type;
    fixture.document->DrawImageAt(1, file.c_str(), 1000, 1000 + 2000 * static_cast<int>(files.size()), 0, 460, 340);
  }
  // Record 2 is the "jpg" file: its compressed data is kept and not decoded.
  EXPECT_EQ(fixture.document->GetImage(2)->decoded, 0);
  // Pictures are told by their bytes, not by the ending of their names.
  const std::string upper = fixture.folder.Write("SOURCE.PNG", ReadFile(png));
  const PdfImageRecord* upper_record = fixture.document->AddImage(upper.c_str());
  ASSERT_NE(upper_record, nullptr);
  // The ending in capitals does not count as a PNG name, yet the record is decoded as RGB like any
  // other PNG.
  EXPECT_EQ(upper_record->png_name, 0);
  EXPECT_EQ(upper_record->decoded, 1);
  EXPECT_EQ(upper_record->color_kind, ImageColorKind::kRgb);
  const std::string path = fixture.Save();
  EXPECT_EQ(QpdfProblems(path), "");
  const std::string out = fixture.folder / "images";
  std::filesystem::create_directories(out);
  // With -all, pdfimages writes JPEG data out untouched, which makes the byte comparison at the
  // end possible.
  RunTool("pdfimages", {"-all", path, out + "/x"});
  int w = 0, h = 0;
  // Compared with the GIF itself, not with the source PNG: a GIF holds at most 256 colours, so
  // writing it may already have changed pixels.
  EXPECT_EQ(RgbPixels(out + "/x-000.png", &w, &h), MagickPixels(files[0]));
  EXPECT_EQ(RgbPixels(out + "/x-001.png", &w, &h), MagickPixels(files[1]));
  EXPECT_EQ(ReadFile(out + "/x-002.jpg"), ReadFile(files[2]));
}

TEST(Images, CmykJpegWithAdobeMarkerIsInvertedOverFourComponents) {
  PdfFixture fixture;
  const std::string png = WritePng(fixture.folder / "source.png", {"", PNG_COLOR_TYPE_RGB, 8, false, false});
  Magick::Image picture(png);
  picture.colorSpace(Magick::CMYKColorspace);
  picture.magick("JPEG");
  const std::string file = fixture.folder / "cmyk.jpg";
  picture.write(file);
  PdfImageRecord* record = fixture.document->AddImage(file.c_str());
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->file_components, 4);
  // JPEG files with the Adobe marker hold their CMYK values inverted, so the record has to note
  // it.
  EXPECT_EQ(record->invert, 1);
  fixture.document->DrawImageAt(1, file.c_str(), 1000, 1000, 0, 0, 0);
  const std::string path = fixture.Save();
  EXPECT_EQ(QpdfProblems(path), "");
  const uint8_t* data = nullptr;
  const size_t length = fixture.document->GetOutput(&data);
  // One pair "1 0" for each of the four components turns the values back when the picture is
  // drawn; three pairs would not fit a CMYK image.
  EXPECT_NE(std::string(reinterpret_cast<const char*>(data), length).find("/Decode [1 0 1 0 1 0 1 0]"),
            std::string::npos);
}

TEST(Images, TwoPalettePicturesLinksAndEncryptionTogether) {
  PdfFixture fixture;
  fixture.document->SetPassword("master", "reader", 0xFF);
  fixture.document->SetFont("Arial");
  fixture.WriteLine("Bilder", 72, 800);
  for (const char* name : {"one.png", "two.png"}) {
    const std::string file = WritePng(fixture.folder / name, {"", PNG_COLOR_TYPE_PALETTE, 4, false, true});
    // No AddImage before it: drawing by path makes the record by itself, as the count of 2 at the
    // end confirms.
    fixture.document->DrawImageAt(1, file.c_str(), 2000, 2000, 45, 2000, 1000);
  }
  PdfWriterContext& context = fixture.document->GetWriterContext();
  for (const int link :
       {AddUriLink(context, "", "http://example.org/"), AddPageLink(context, "", 1, 2, 0, 0, 0, 0, 1)}) {
    // A link needs its rectangle before it is attached to the page.
    context.annotations[link]->rect = {1000, 2000, 1000, 4000};
    AddAnnotationToPage(context, link, 0);
  }
  const std::string path = fixture.Save();
  // Opening with the reader password makes qpdf decrypt the file, so a stream or string encrypted
  // wrongly shows up here.
  const auto checked = RunTool("qpdf", {"--password=reader", "--check", path});
  EXPECT_EQ(checked.exit_code, 0) << checked.output;
  EXPECT_EQ(checked.output.find("WARNING"), std::string::npos) << checked.output;
  const std::string out = fixture.folder / "images";
  std::filesystem::create_directories(out);
  RunTool("pdfimages", {"-upw", "reader", "-png", path, out + "/x"});
  int w1 = 0, h1 = 0, w2 = 0, h2 = 0;
  // The second picture is compared, so its own data and palette must be found behind those of the
  // first.
  EXPECT_EQ(RgbPixels(out + "/x-001.png", &w1, &h1), RgbPixels(fixture.folder / "two.png", &w2, &h2));
  EXPECT_EQ(fixture.document->GetImageCount(), 2);
}

TEST(Images, BrokenPicturesFailWithoutARecord) {
  PdfFixture fixture;
  const std::string png = WritePng(fixture.folder / "whole.png", {"", PNG_COLOR_TYPE_RGB, 8, false, false});
  const std::string bytes = ReadFile(png);
  // 8 bytes are just the signature, 40 end shortly behind the 33 bytes of signature and header
  // chunk, and half a file ends inside the later chunks.
  for (const size_t size : {size_t{8}, size_t{40}, bytes.size() / 2}) {
    const std::string cut = fixture.folder.Write("cut" + std::to_string(size) + ".png", bytes.substr(0, size));
    EXPECT_EQ(fixture.document->AddImage(cut.c_str()), nullptr) << size;
  }
  // A header of 100,000 x 100,000 RGBA pixels over a few bytes of data asks
  // for 40 GB of samples: it is refused before anything is allocated.
  std::string huge = bytes.substr(0, 33);
  // 0x000186A0 is 100,000, high byte first as PNG stores it.
  const uint8_t side[4] = {0x00, 0x01, 0x86, 0xA0};
  // Signature, chunk length and chunk type take 16 bytes, so width lies at 16, height at 20, depth
  // at 24 and colour type at 25.
  huge.replace(16, 4, reinterpret_cast<const char*>(side), 4);
  huge.replace(20, 4, reinterpret_cast<const char*>(side), 4);
  huge[25] = PNG_COLOR_TYPE_RGBA;
  // The checksum covers the chunk type and its 13 data bytes, 17 in all from offset 12. It has to
  // be right, or the file would be refused for its checksum and the size would never be looked at.
  const uint32_t crc = static_cast<uint32_t>(::crc32(0, reinterpret_cast<const Bytef*>(huge.data() + 12), 17));
  for (int i = 0; i < 4; ++i) huge[29 + i] = static_cast<char>(crc >> (24 - 8 * i));
  huge += bytes.substr(33);
  EXPECT_EQ(fixture.document->AddImage(fixture.folder.Write("huge.png", huge).c_str()), nullptr);
  // Starts like a JPEG, so it passes a look at the first bytes and must fail in the reading of the
  // header.
  const std::string junk = fixture.folder.Write("junk.jpg", "\xFF\xD8\xFF\xE0 not really");
  EXPECT_EQ(fixture.document->AddImage(junk.c_str()), nullptr);
  EXPECT_EQ(fixture.document->AddImage((fixture.folder / "missing.png").c_str()), nullptr);
  // None of the refused files left a record behind.
  EXPECT_EQ(fixture.document->GetImageCount(), 0);
}

}  // namespace
}  // namespace vexo::pdf
