#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "pdf/writer/writer_context.h"

namespace vexo::pdf {

class CPdfDocument;

// Filters and colour spaces of image objects, by their index in the writer's name tables.
enum class ImageFilter : int { kNone = 0, kLzw = 1, kRunLength = 2, kCcittFax = 3, kDct = 4, kFlate = 5 };
enum class ImageColorKind : int { kGray = 0, kRgb = 1, kCmyk = 2, kIndexed = 6, kImageMask = 9 };

// One picture of a document, read once per path.
struct PdfImageRecord {
  PdfObjectId object_number;
  PdfObjectId palette_number;
  std::string name;
  int png_name = 0;
  int mask = 0;
  int invert = 0;
  int width = 0;
  int height = 0;
  int file_components = 0;
  int bits_per_component = 0;
  int x_resolution = 0;
  int y_resolution = 0;
  std::string path;
  std::string data;  // the whole picture file
  int index = 0;
  int decoded = 0;  // 1: samples or PNG data; 0: the file bytes with the DCT filter
  int64_t first_idat_offset = 0;
  int color_components = 0;
  ImageFilter filter = ImageFilter::kNone;
  ImageColorKind color_kind = ImageColorKind::kGray;
  int color_key = 0;
  std::array<uint8_t, 4> key_bytes{};
  int predictor = 1;
  int palette_entries = 0;
  std::array<uint8_t, 768> palette{};
  int64_t first_idat_length = 0;
  int64_t row_length = 0;
  std::string samples;
  int pass_through = 0;
  CPdfDocument* document = nullptr;
};

// The index of the record of `path`, loading the file when the document has
// none yet; the image is registered on the current content page. 0 on
// failure, with its reason, in words for the user, in `reason`.
int LoadImageFile(PdfWriterContext& context, const char* path, int* index, std::string& reason);
// Why the file at `path` can hold no picture: a folder, a file that cannot be
// read or an empty one; empty when none of these. Both outputs name a lost
// picture with these words.
[[nodiscard]] std::string PictureFileProblem(const std::string& path);
// 0 and the index when a record of exactly this path exists; else 1 and the next index.
int FindImageByPath(const PdfWriterContext& context, const char* path, int* index);
// The most bytes of decoded samples that one picture may take.
inline constexpr uint64_t kMostSampleBytes = uint64_t{1} << 28;
int ReadPngImage(const std::string& path, PdfImageRecord& record);
// Whether every row of a PNG file decodes; the rows are read one at a time,
// so that a picture of any size takes the room of one row.
[[nodiscard]] bool PngDecodes(const std::string& bytes);
int ReadPngImage(const std::string& bytes, const std::string& path, PdfImageRecord& record);
int ScanPngChunks(const std::string& bytes, PdfImageRecord& record);
// Any other picture: a JPEG is kept as it is, the rest decoded into samples.
int ReadOtherImage(const std::string& bytes, const std::string& path, PdfImageRecord& record);
// Four bytes from `offset` as a big-endian number; the caller checks the bounds.
[[nodiscard]] uint32_t ReadUInt32BE(const std::string& bytes, size_t offset);
int UseImageOnPage(PdfWriterContext& context, int image_index, int page_index);
int DrawImageByIndex(PdfWriterContext& context, int image_index, int x, int y, int rotation, int width, int height);
int DrawImageByPath(PdfWriterContext& context, const char* path, int x, int y, int rotation, int width, int height);
// Returns the next free number.
int AllotImageNumbers(PdfImageRecord& record, int next);
// The image object, as a normal save writes it (with its palette object).
int64_t WriteImageXObject(PdfWriterContext& context, PdfImageRecord& record, int& next_free);
// The same objects as text, for the output of a merged document.
int WriteImageXObjectText(PdfWriterContext& context, PdfImageRecord& record, std::string& output);

}  // namespace vexo::pdf
