/*
 * Loads picture files into image records and draws them on pages. LoadImageFile first looks the
 * path up among the images already loaded; otherwise it reads the file and lets the leading bytes,
 * not the name, choose between the libpng path and the general picture reader. A PNG whose
 * compressed data can go into the PDF unchanged is only located in the file bytes, other PNGs are
 * decoded into samples, and a JPEG keeps its file bytes and gives up only its properties. A loaded
 * record joins context.images under its index, which the path map, the page lists and the drawing
 * functions all use.
 */
#include "pdf/layout/image_record.h"

#include <png.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "pdf/document/pdf_document.h"
#include "pdf/document/pdf_page.h"
#include "pdf/layout/drawing.h"
#include "pdf/layout/picture_info.h"
#include "pdf/writer/page_writer.h"
#include "pdf/writer/pdf_format.h"
#include "platform/os/native_path.h"

namespace vexo::pdf {
namespace {

constexpr unsigned char kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr int kDefaultPngResolution = 72;
constexpr int kDefaultResolution = 96;

bool IsPng(const std::string& bytes) { return bytes.size() >= 8 && std::memcmp(bytes.data(), kPngSignature, 8) == 0; }
// The third byte is the start of the next marker, so three bytes are enough to tell the format.
bool IsJpeg(const std::string& bytes) {
  return bytes.size() >= 3 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
         static_cast<unsigned char>(bytes[1]) == 0xD8 && static_cast<unsigned char>(bytes[2]) == 0xFF;
}

// Only points at the file bytes, which must outlive the read.
struct PngSource {
  const std::string* bytes;
  size_t position;
};

void ReadFromMemory(png_structp png, png_bytep out, png_size_t length) {
  auto* source = static_cast<PngSource*>(png_get_io_ptr(png));
  // png_error does not return, so the copy below is reached only when all the bytes asked for are
  // there.
  if (source->position + length > source->bytes->size()) png_error(png, "truncated");
  std::memcpy(out, source->bytes->data() + source->position, length);
  source->position += length;
}

void IgnoreWarning(png_structp, png_const_charp) {}
// libpng requires that an error handler never returns. The jump lands in the setjmp of RunPngRead
// or DecodeEveryRow, whichever is running.
[[noreturn]] void Fail(png_structp png, png_const_charp) { png_longjmp(png, 1); }

// Everything that libpng may leave by a long jump lives here, without
// destructors to skip.
struct PngRead {
  png_structp png = nullptr;
  png_infop info = nullptr;
  PngSource source{};
  png_uint_32 width = 0, height = 0;
  int bit_depth = 0, color_type = 0, interlace = 0;
  // ReadPngImage points this into record.samples, so it must not be freed there; PngDecodes gets
  // it from png_malloc and frees it.
  png_bytep samples = nullptr;
  png_size_t row_bytes = 0;
  png_bytepp rows = nullptr;
};

// Reads header and, when `decode` is set, all rows. Returns false on any error of the file.
bool RunPngRead(PngRead& read, PdfImageRecord& record, bool (*before_rows)(PngRead&, PdfImageRecord&)) {
  // The jump target is valid only while this function runs, so the calls that read the file are
  // made below it. What must be released afterwards sits in `read`, which belongs to the caller
  // and survives the jump.
  if (setjmp(png_jmpbuf(read.png))) return false;
  png_set_read_fn(read.png, &read.source, ReadFromMemory);
  png_read_info(read.png, read.info);
  png_get_IHDR(read.png, read.info, &read.width, &read.height, &read.bit_depth, &read.color_type, &read.interlace,
               nullptr, nullptr);
  if (read.width == 0 || read.height == 0 || read.width > 100000 || read.height > 100000) return false;
  // The callback sets the transformations and the buffers, which must happen after the header is
  // read and before any row is.
  if (!before_rows(read, record)) return false;
  // No sample buffer means that the compressed data is used as it stands, and the rows are not
  // decoded.
  if (read.samples != nullptr) png_read_image(read.png, read.rows);
  return true;
}

// Decodes every row into one row's room, passes of an interlaced picture included.
bool DecodeEveryRow(PngRead& read) {
  if (setjmp(png_jmpbuf(read.png))) return false;
  png_set_read_fn(read.png, &read.source, ReadFromMemory);
  png_read_info(read.png, read.info);
  png_get_IHDR(read.png, read.info, &read.width, &read.height, &read.bit_depth, &read.color_type, &read.interlace,
               nullptr, nullptr);
  // Gives 7 passes for an interlaced picture and 1 otherwise. It must come before
  // png_read_update_info, which settles the row size.
  const int passes = png_set_interlace_handling(read.png);
  png_read_update_info(read.png, read.info);
  read.row_bytes = png_get_rowbytes(read.png, read.info);
  read.samples = static_cast<png_bytep>(png_malloc(read.png, std::max<png_size_t>(read.row_bytes, 1)));
  // Each row overwrites the one before, as only the success of the decoding matters. The room
  // stays one row however high the picture is.
  for (int pass = 0; pass < passes; ++pass) {
    for (png_uint_32 y = 0; y < read.height; ++y) png_read_row(read.png, read.samples, nullptr);
  }
  return true;
}

// Runs between header and rows. It fills the record from the header chunks, asks libpng for the
// transformations, and then either marks the file's compressed data for direct use or sets up the
// buffers for decoding. False refuses the picture.
bool ConfigurePng(PngRead& read, PdfImageRecord& record) {
  png_structp png = read.png;
  png_infop info = read.info;
  if (read.bit_depth == 16) png_set_strip_16(png);
  record.width = static_cast<int>(read.width);
  record.height = static_cast<int>(read.height);
  switch (read.color_type) {
    case PNG_COLOR_TYPE_PALETTE: {
      png_colorp palette = nullptr;
      int count = 0;
      if (png_get_PLTE(png, info, &palette, &count) && count > 0) {
        // The record's palette takes three bytes for each entry, so 256 entries fill 768 bytes.
        count = std::min(count, 256);
        for (int i = 0; i < count; ++i) {
          record.palette[i * 3] = palette[i].red;
          record.palette[i * 3 + 1] = palette[i].green;
          record.palette[i * 3 + 2] = palette[i].blue;
        }
        record.palette_entries = count;
      } else {
        return false;
      }
      record.color_kind = ImageColorKind::kIndexed;
      record.color_components = 1;
      break;
    }
    case PNG_COLOR_TYPE_GRAY_ALPHA:
      // The alpha channel is dropped, not blended, and the picture goes on as plain gray.
      png_set_strip_alpha(png);
      [[fallthrough]];
    case PNG_COLOR_TYPE_GRAY: {
      png_color_8p significant = nullptr;
      if (read.color_type == PNG_COLOR_TYPE_GRAY && png_get_sBIT(png, info, &significant) && significant != nullptr &&
          significant->gray > 0 && significant->gray < (read.bit_depth == 16 ? 8 : read.bit_depth)) {
        png_set_shift(png, significant);
      }
      record.color_kind = ImageColorKind::kGray;
      record.color_components = 1;
      break;
    }
    case PNG_COLOR_TYPE_RGB_ALPHA:
      png_set_strip_alpha(png);
      [[fallthrough]];
    case PNG_COLOR_TYPE_RGB:
      record.color_kind = ImageColorKind::kRgb;
      record.color_components = 3;
      break;
    default:
      return false;
  }
  // Lets png_read_image put the passes of an interlaced picture together into whole rows.
  png_set_interlace_handling(png);
  png_uint_32 x_ppm = 0, y_ppm = 0;
  int unit = 0;
  if (png_get_pHYs(png, info, &x_ppm, &y_ppm, &unit) && x_ppm > 0 && y_ppm > 0) {
    // Pixels per metre become pixels per inch: 2835 gives 72.009, rounded to 72.
    record.x_resolution = static_cast<int>(RoundHalfAway(x_ppm * 0.0254));
    record.y_resolution = static_cast<int>(RoundHalfAway(y_ppm * 0.0254));
  } else {
    record.x_resolution = record.y_resolution = kDefaultPngResolution;
  }
  png_bytep alphas = nullptr;
  int alpha_count = 0;
  png_color_16p key = nullptr;
  if (png_get_tRNS(png, info, &alphas, &alpha_count, &key) && alpha_count > 0) {
    if (read.color_type == PNG_COLOR_TYPE_GRAY && key != nullptr) {
      record.color_key = 1;
      record.key_bytes[0] = static_cast<uint8_t>(key->gray & 0xFF);
    } else if (read.color_type == PNG_COLOR_TYPE_RGB && key != nullptr) {
      record.color_key = 1;
      record.key_bytes = {static_cast<uint8_t>(key->red & 0xFF), static_cast<uint8_t>(key->green & 0xFF),
                          static_cast<uint8_t>(key->blue & 0xFF), 0};
    } else if (read.color_type == PNG_COLOR_TYPE_PALETTE && alphas != nullptr) {
      for (int i = 0; i < alpha_count; ++i) {
        // The key holds a single palette index, so the first entry less than half opaque wins and
        // the search ends. Alphas 255, 0, 0 give key 1; entry 2 is then painted like any other. If
        // all are 128 or more, no key is set.
        if (alphas[i] < 128) {
          record.color_key = 1;
          record.key_bytes[0] = static_cast<uint8_t>(i);
          break;
        }
      }
    }
  }
  // Applies the transformations asked for above. Bit depth and row size are read only after it, so
  // they describe the rows as delivered: a 16-bit picture now reports 8.
  png_read_update_info(png, info);
  record.bits_per_component = png_get_bit_depth(png, info);
  read.row_bytes = png_get_rowbytes(png, info);
  record.row_length = static_cast<int64_t>(read.row_bytes);
  // Both tests are needed: the scan also returns 1 for a well-formed file that has to be decoded,
  // and then leaves pass_through at 0.
  if (ScanPngChunks(*read.source.bytes, record) && record.pass_through) {
    // The PNG rows keep their leading filter bytes inside the compressed data; this predictor
    // tells the PDF reader to undo them.
    record.predictor = 15;
    record.filter = ImageFilter::kFlate;
    return true;
  }
  record.pass_through = 0;
  // The decoded rows are held in memory: a header that asks for more than
  // any page needs is refused before anything is allocated.
  if (static_cast<uint64_t>(read.row_bytes) * read.height > kMostSampleBytes) return false;
  record.samples.assign(read.row_bytes * read.height, '\0');
  read.samples = reinterpret_cast<png_bytep>(record.samples.data());
  read.rows = static_cast<png_bytepp>(png_malloc(png, sizeof(png_bytep) * read.height));
  // png_read_image wants one pointer for each row; they all point into the single block of
  // record.samples.
  for (png_uint_32 y = 0; y < read.height; ++y) read.rows[y] = read.samples + y * read.row_bytes;
  return true;
}

// Walks the segments from behind the two-byte start marker up to the first frame header, and fails
// if the data ends or breaks off before it. Only an Adobe segment ahead of that header is noticed.
bool ReadJpegProperties(const std::string& bytes, PdfImageRecord& record) {
  // Components and precision come from the frame header; an Adobe marker
  // says that CMYK samples are stored inverted.
  size_t position = 2;
  bool adobe = false;
  while (position + 4 <= bytes.size()) {
    if (static_cast<unsigned char>(bytes[position]) != 0xFF) return false;
    const auto marker = static_cast<unsigned char>(bytes[position + 1]);
    // Any number of 0xFF fill bytes may stand before a marker, so the walk goes on one byte at a
    // time.
    if (marker == 0xFF) {
      ++position;
      continue;
    }
    const size_t length =
        static_cast<unsigned char>(bytes[position + 2]) << 8 | static_cast<unsigned char>(bytes[position + 3]);
    // The length counts its own two bytes but not the marker, so a value under 2 is invalid. The
    // second test keeps all later reads of this segment inside the data.
    if (length < 2 || position + 2 + length > bytes.size()) return false;
    if (marker == 0xEE && length >= 7 && bytes.compare(position + 4, 5, "Adobe") == 0) adobe = true;
    // The three values left out lie in the same range but do not start a frame: they mark Huffman
    // tables, a reserved code and arithmetic coding conditions.
    const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
    if (frame) {
      // Two length bytes, one for precision, two each for height and width and one for the
      // component count make 8, so the reads up to position + 9 stay in the segment.
      if (length < 8) return false;
      record.bits_per_component = static_cast<unsigned char>(bytes[position + 4]);
      record.height =
          static_cast<unsigned char>(bytes[position + 5]) << 8 | static_cast<unsigned char>(bytes[position + 6]);
      record.width =
          static_cast<unsigned char>(bytes[position + 7]) << 8 | static_cast<unsigned char>(bytes[position + 8]);
      const int components = static_cast<unsigned char>(bytes[position + 9]);
      record.file_components = components == 3 ? 3 : components == 4 ? 4 : 1;
      record.invert = adobe && components == 4 ? 1 : 0;
      return record.width > 0 && record.height > 0;
    }
    // A segment of length 16 moves the walk on by 18, onto the next marker.
    position += 2 + length;
  }
  return false;
}

// Bits are only added, so the context gathers the needs of all the images loaded into it. One
// component counts as gray, three or four as colour.
void NoteProcSet(PdfWriterContext& context, int components) {
  if (components == 1) context.image_proc_bits |= kProcSetImageB;
  if (components > 2) context.image_proc_bits |= kProcSetImageC;
}

}  // namespace

// The caller must make sure that four bytes exist at the offset.
uint32_t ReadUInt32BE(const std::string& bytes, size_t offset) {
  uint32_t value = 0;
  for (size_t i = 0; i < 4; ++i) value = value << 8 | static_cast<unsigned char>(bytes[offset + i]);
  return value;
}

// Returns 0 when the path is known and 1 when it is not, the reverse of the loading functions.
int FindImageByPath(const PdfWriterContext& context, const char* path, int* index) {
  if (path != nullptr) {
    const auto it = context.image_index_by_path.find(path);
    if (it != context.image_index_by_path.end()) {
      *index = it->second;
      return 0;
    }
  }
  *index = static_cast<int>(context.images.size());
  // The index handed out on a miss is the one that the next image added will get.
  return 1;
}

// Returns 0 when the chunks cannot be followed to an IDAT, and 1 when the answer in pass_through
// can be used.
int ScanPngChunks(const std::string& bytes, PdfImageRecord& record) {
  if (!IsPng(bytes) || bytes.size() < 33 || ReadUInt32BE(bytes, 8) != 13 || bytes.compare(12, 4, "IHDR") != 0) return 0;
  const int depth = static_cast<unsigned char>(bytes[24]);
  const int color_type = static_cast<unsigned char>(bytes[25]);
  const int interlace = static_cast<unsigned char>(bytes[28]);
  // 16-bit samples, alpha channels and interlacing all need decoding, because the compressed data
  // then does not hold plain rows that the PDF image can describe.
  if (depth > 8 || color_type > 3 || interlace != 0) {
    record.pass_through = 0;
    return 1;
  }
  // The signature takes 8 bytes and the IHDR chunk 25: length 4, type 4, data 13 and checksum 4.
  size_t position = 33;
  while (position + 8 <= bytes.size()) {
    const uint32_t length = ReadUInt32BE(bytes, position);
    if (bytes.compare(position + 4, 4, "IDAT") == 0) {
      if (length > bytes.size() - position - 8) return 0;
      // The offset points at the chunk's data, past its 8 bytes of length and type, and counts
      // within the file bytes.
      record.first_idat_offset = static_cast<int64_t>(position + 8);
      record.first_idat_length = length;
      record.pass_through = 1;
      return 1;
    }
    if (length > bytes.size() - position - 12) return 0;
    // Skips length, type and checksum, 12 bytes together, as well as the data.
    position += 12 + length;
  }
  return 0;
}

// Sets decoded even for a file that passes through unchanged, so color_components and the palette
// are what later code goes by.
int ReadPngImage(const std::string& bytes, const std::string& /*path*/, PdfImageRecord& record) {
  record.decoded = 1;
  if (!IsPng(bytes)) return 0;
  PngRead read;
  read.source = {&bytes, 0};
  read.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, Fail, IgnoreWarning);
  if (read.png == nullptr) return 0;
  read.info = png_create_info_struct(read.png);
  bool ok = read.info != nullptr && RunPngRead(read, record, ConfigurePng);
  // The row pointers came from png_malloc and must go back before the read struct is destroyed.
  if (read.rows != nullptr) png_free(read.png, read.rows);
  png_destroy_read_struct(&read.png, read.info ? &read.info : nullptr, nullptr);
  // A read that breaks off halfway must not leave partly filled samples in the record.
  if (!ok) record.samples.clear();
  return ok ? 1 : 0;
}

// ReadPngImage can accept a pass-through file without ever decoding its rows; this test decodes
// them all and keeps nothing.
bool PngDecodes(const std::string& bytes) {
  if (!IsPng(bytes)) return false;
  PngRead read;
  read.source = {&bytes, 0};
  read.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, Fail, IgnoreWarning);
  if (read.png == nullptr) return false;
  read.info = png_create_info_struct(read.png);
  const bool ok = read.info != nullptr && DecodeEveryRow(read);
  if (read.samples != nullptr) png_free(read.png, read.samples);
  png_destroy_read_struct(&read.png, read.info ? &read.info : nullptr, nullptr);
  return ok;
}

int ReadPngImage(const std::string& path, PdfImageRecord& record) {
  std::ifstream in(NativePath(path), std::ios::binary);
  if (!in) return 0;
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return ReadPngImage(bytes, path, record);
}

// The picture library's own text names no file and speaks of its own
// sources: the caller gets the reason in the document's words instead.
int ReadOtherImage(const std::string& bytes, const std::string& path, PdfImageRecord& record, std::string& reason) {
  CPdfPictureInfo picture(bytes, path);
  if (!picture.IsValid()) {
    reason = "it is not a picture that can be read";
    return 0;
  }
  const auto resolution = [](double value) {
    const int rounded = static_cast<int>(RoundHalfAway(value));
    // A missing or tiny resolution that rounds to 0 becomes 96, while 300.2 becomes 300.
    return rounded == 0 ? kDefaultResolution : rounded;
  };
  record.x_resolution = resolution(picture.GetXResolution());
  record.y_resolution = resolution(picture.GetYResolution());
  // The samples of a JPEG stay compressed in the file bytes, so only its frame header is read.
  if (IsJpeg(bytes)) {
    record.decoded = 0;
    return ReadJpegProperties(bytes, record) ? 1 : 0;
  }
  // Any other picture is decoded into 8-bit RGB samples.
  record.width = static_cast<int>(picture.GetWidth());
  record.height = static_cast<int>(picture.GetHeight());
  if (!picture.GetRgbSamples(record.samples)) {
    reason = uint64_t{picture.GetWidth()} * picture.GetHeight() * 3 > kMostSampleBytes
                 ? "its samples would take more than 256 MB"
                 : "it is not a picture that can be read";
    return 0;
  }
  record.decoded = 1;
  record.bits_per_component = 8;
  record.color_kind = ImageColorKind::kRgb;
  record.color_components = 3;
  // Rows follow each other without padding: 5 pixels take 15 bytes.
  record.row_length = static_cast<int64_t>(record.width) * 3;
  record.filter = ImageFilter::kFlate;
  return 1;
}

// An empty result means that no problem was found. The folder test comes first because some
// systems let a folder be opened as a stream.
std::string PictureFileProblem(const std::string& path) {
  std::error_code error;
  if (std::filesystem::is_directory(NativePath(path), error)) return "it is a folder, not a picture";
  std::ifstream in(NativePath(path), std::ios::binary);
  if (!in) return "the file cannot be read";
  if (GetFileSize(path) <= 0) return "the file is empty";
  return {};
}

// On success the image is in the context, listed on the current page, and its index is in *index.
// On failure the new record is dropped and context.images stays as it was, so *index must be used
// only after a result of 1.
int LoadImageFile(PdfWriterContext& context, const char* path, int* index, std::string& reason) {
  if (path == nullptr || index == nullptr || context.document == nullptr) return 0;
  if (FindImageByPath(context, path, index) == 0 && *index < static_cast<int>(context.images.size())) {
    UseImageOnPage(context, *index, context.current_page_index);
    return 1;
  }
  auto record = std::make_unique<PdfImageRecord>();
  record->document = context.document;
  reason = PictureFileProblem(path);
  if (!reason.empty()) return 0;
  std::ifstream in(NativePath(path), std::ios::binary);
  // The bytes stay in the record, since the offset of the IDAT data counts in them.
  record->data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  const std::string name = path;
  // Compares the last three characters exactly, so "a.PNG" gives 0. The choice of reader below
  // does not depend on it.
  record->png_name = name.size() >= 3 && name.compare(name.size() - 3, 3, "png") == 0 ? 1 : 0;
  int ok = 0;
  if (IsPng(record->data)) {
    ok = ReadPngImage(record->data, name, *record);
    if (!ok) {
      // The size in the header, read as the decoder reads it: width and height behind the signature.
      const auto field = [&](size_t at) {
        uint32_t value = 0;
        for (size_t i = 0; i < 4 && at + i < record->data.size(); ++i) {
          value = value << 8 | static_cast<unsigned char>(record->data[at + i]);
        }
        return uint64_t{value};
      };
      // ReadPngImage gives no reason for a failure, so it is worked out from the header: width at
      // byte 16, height at byte 20.
      reason = record->data.size() >= 24 && field(16) * field(20) * 3 > kMostSampleBytes
                   ? "its samples would take more than 256 MB"
                   : "it is not a PNG picture that can be read";
    }
  } else {
    ok = ReadOtherImage(record->data, name, *record, reason);
  }
  if (!ok) return 0;
  NoteProcSet(context, record->decoded ? record->color_components : record->file_components);
  *index = static_cast<int>(context.images.size());
  // Index 2 gives "Imgpdf2", the name that DrawImageByIndex writes into the page. Name, path and
  // index must be set before the record is moved into the list.
  record->name = PdfFormat("Imgpdf%ld", static_cast<long>(*index));
  record->path = name;
  record->index = *index;
  context.images.push_back(std::move(record));
  context.image_index_by_path.emplace(name, *index);
  UseImageOnPage(context, *index, context.current_page_index);
  return 1;
}

int UseImageOnPage(PdfWriterContext& context, int image_index, int page_index) {
  // A layer's pictures are the document's: the index counts in its list.
  const int count =
      context.document != nullptr ? context.document->GetImageCount() : static_cast<int>(context.images.size());
  if (image_index < 0 || image_index >= count) return 0;
  if (page_index < 0 || page_index >= static_cast<int>(context.pages.size())) return 0;
  CPdfPage& page = *context.pages[page_index];
  const std::vector<int>& images = page.Seen().images;
  // Lists an image once for each page however often it is drawn. Kept() is asked for only when the
  // list has to change.
  if (std::find(images.begin(), images.end(), image_index) == images.end()) page.Kept().images.push_back(image_index);
  return 1;
}

// Width and height are in twips. A width below 1 or a height of exactly 0 falls back to the
// record's own value, while a negative height stays and turns the picture over.
int DrawImageByIndex(PdfWriterContext& context, int image_index, int x, int y, int rotation, int width, int height) {
  if (image_index < 0 || image_index >= static_cast<int>(context.images.size())) return 0;
  const PdfImageRecord& record = *context.images[image_index];
  UseImageOnPage(context, image_index, context.current_page_index);
  if (width < 1) width = record.width;
  if (height == 0) height = record.height;
  // Keeps the three matrices below from reaching whatever is drawn next.
  SaveGraphicsState(context);
  // The matrix written last acts first: the picture is scaled, then turned about its corner, then
  // moved to x, y. Another order would also turn or scale the offset.
  TranslateInt(context, x, y);
  Rotate(context, rotation);
  // A PDF image fills a square of one unit, so the scale is its size in points: a width of 1440
  // gives 72. The factor is applied here because ConcatMatrix converts only the offsets.
  ConcatMatrix(context, width * 0.05f, 0, 0, height * 0.05f, 0, 0);
  AppendPageContent(context, PdfFormat("/%s %s\n", record.name.c_str(), "Do"));
  RestoreGraphicsState(context);
  return 0;
}

int DrawImageByPath(PdfWriterContext& context, const char* path, int x, int y, int rotation, int width, int height) {
  if (context.document == nullptr) return 0;
  // The document decides whether the path gives a record; without one nothing is drawn.
  const PdfImageRecord* record = context.document->AddImage(path);
  if (record != nullptr) DrawImageByIndex(context, record->index, x, y, rotation, width, height);
  return 0;
}

// Hands out consecutive object numbers and returns the next free one. From 12, an indexed picture
// takes 12 and 13 and returns 14; any other takes 12 and returns 13.
int AllotImageNumbers(PdfImageRecord& record, int next) {
  record.object_number = {next++};
  // Cleared first, so that a number from an earlier round does not stay on a picture without a
  // palette.
  record.palette_number = {};
  if (record.decoded && record.color_kind == ImageColorKind::kIndexed) record.palette_number = {next++};
  return next;
}

}  // namespace vexo::pdf
