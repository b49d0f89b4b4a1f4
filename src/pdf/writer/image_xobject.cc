/*
 * Turns an image record into the text of a PDF image object and, for a palette image, of a second
 * object with the palette. One builder makes both strings for two callers: one writes them to the
 * output and marks where each object begins, the other appends them to a string in a more compact
 * layout. The object numbers must already stand in the record, since the dictionary, the reference
 * to the palette and the encryption all use them.
 */
#include <algorithm>

#include "pdf/layout/image_record.h"
#include "pdf/writer/pdf_format.h"
#include "pdf/writer/security_handler.h"

namespace vexo::pdf {
namespace {

// Indexed by the numeric value of ImageFilter, so the order here must follow that of the
// enumerators. The same holds for the color space names and ImageColorKind.
const char* const kFilterNames[] = {"", "LZWDecode", "RunLengthDecode", "CCITTFaxDecode", "DCTDecode", "FlateDecode"};
const char* const kColorSpaceNames[] = {"DeviceGray", "DeviceRGB", "DeviceCMYK", "CalGray",    "CalRGB",
                                        "Lab",        "Indexed",   "Pattern",    "Separation", "Invalid_CS"};

// The data of all consecutive IDAT chunks from the first one.
std::string JoinIdat(const PdfImageRecord& record) {
  std::string joined;
  size_t position = static_cast<size_t>(record.first_idat_offset);
  size_t length = static_cast<size_t>(record.first_idat_length);
  const std::string& data = record.data;
  // The test subtracts instead of adding, so that a huge length cannot wrap around. A chunk that
  // would run past the end of the data stops the loop and is left out.
  while (position <= data.size() && length <= data.size() - position) {
    joined.append(data, position, length);
    position += length + 4;  // the chunk's CRC
    // With data at 41 and a length of 100, the checksum fills 141 to 144, the next length stands
    // at 145, its type at 149 and its data at 153. If the type is not IDAT, or too few bytes are
    // left, the joined data is complete.
    if (position + 8 > data.size() || data.compare(position + 4, 4, "IDAT") != 0) break;
    length = ReadUInt32BE(data, position);
    position += 8;
  }
  return joined;
}

// One dictionary entry; `merged` is the spaced form of a merged file's output.
struct Entries {
  // A reference to the string being built, not a copy, so Add can be mixed freely with direct
  // appends to the same string and the entries stay in order.
  std::string& out;
  bool merged;
  void Add(const std::string& entry) {
    out += entry;
    out += merged ? " " : "\n";
  }
};

// "/Decode[1 0 ...]": one inverting pair per component.
std::string DecodeEntry(int components, bool spaced) {
  // Three components without spacing give "/Decode[1 0 1 0 1 0]". There is at least one pair, even
  // for a count of 0.
  std::string text = spaced ? "/Decode [1 0" : "/Decode[1 0";
  for (int i = 1; i < components; ++i) text += " 1 0";
  return text + "]";
}

// The image object's text up to and including its stream data, and its palette object.
void BuildImageObjects(PdfWriterContext& context, const PdfImageRecord& record, bool merged, std::string& image,
                       std::string& palette) {
  const long number = record.object_number.number;
  image = merged ? PdfFormat("%ld 0 obj << /Type /XObject /Subtype /Image ", number)
                 : PdfFormat("%ld 0 obj\n<<\n/Type /XObject\n/Subtype /Image\n", number);
  Entries e{image, merged};
  e.Add(PdfFormat("/Name /%s", record.name.c_str()));
  e.Add(PdfFormat("/Width %ld", static_cast<long>(record.width)));
  e.Add(PdfFormat("/Height %ld", static_cast<long>(record.height)));
  std::string data;
  // Data that was not decoded is embedded as it stands and left to the reader's JPEG decoder, so
  // the dictionary has to describe the components of the file itself.
  if (!record.decoded) {
    const int components = record.file_components;
    e.Add("/Filter /DCTDecode");
    // One or two components are treated as a single gray one, here as well as for the color space
    // below; the two choices have to agree.
    if (record.invert) e.Add(DecodeEntry(components <= 2 ? 1 : components, true));
    e.Add(PdfFormat("/BitsPerComponent %ld", static_cast<long>(record.bits_per_component)));
    if (record.mask && components == 1 && record.bits_per_component == 1) {
      e.Add("/ImageMask true");
    } else {
      e.Add(PdfFormat("/ColorSpace /%s", components <= 2   ? "DeviceGray"
                                         : components == 3 ? "DeviceRGB"
                                                           : "DeviceCMYK"));
    }
    e.Add("/Interpolate true");
    data = record.data;
  } else {
    e.Add(PdfFormat("/BitsPerComponent %d", record.bits_per_component));
    if (record.color_key) {
      const auto& k = record.key_bytes;
      switch (record.color_kind) {
        case ImageColorKind::kGray:
        case ImageColorKind::kIndexed:
          // /Mask takes a lowest and a highest value for each component. Giving the same value
          // twice masks exactly that color: a key of 255, 0, 0 becomes "/Mask[255 255 0 0 0 0]".
          e.Add(PdfFormat("/Mask[%d %d]", k[0], k[0]));
          break;
        case ImageColorKind::kRgb:
          e.Add(PdfFormat("/Mask[%d %d %d %d %d %d]", k[0], k[0], k[1], k[1], k[2], k[2]));
          break;
        case ImageColorKind::kCmyk:
          e.Add(PdfFormat("/Mask[%d %d %d %d %d %d %d %d]", k[0], k[0], k[1], k[1], k[2], k[2], k[3], k[3]));
          break;
        default:
          break;
      }
    }
    if (record.color_kind == ImageColorKind::kImageMask) {
      e.Add("/ImageMask true");
    } else if (record.color_kind == ImageColorKind::kIndexed) {
      if (record.color_components == 1) {
        image += "/ColorSpace[/Indexed/DeviceRGB ";
        // The dictionary wants the highest index and not the number of entries, so a palette of
        // 256 colors is written as 255. The colors themselves stand in the palette object.
        image +=
            PdfFormat("%d %ld 0 R]\n", record.palette_entries - 1, static_cast<long>(record.palette_number.number));
      }
    } else {
      e.Add(PdfFormat("/ColorSpace/%s", kColorSpaceNames[static_cast<int>(record.color_kind)]));
    }
    // Samples that are not passed through are deflated below, so the filter is Flate for them,
    // whatever the record says.
    const ImageFilter filter = record.pass_through ? record.filter : ImageFilter::kFlate;
    if (filter != ImageFilter::kNone) image += PdfFormat("/Filter[/%s]\n", kFilterNames[static_cast<int>(filter)]);
    if (record.pass_through) {
      image += merged ? "/DecodeParms[<< " : "/DecodeParms[<<";
      // A predictor of 1 means none and is the default. With any other, the decoder must know the
      // shape of a row; only values that differ from the defaults of one color and 8 bits are
      // written, so gray and indexed images need no /Colors.
      if ((filter == ImageFilter::kFlate || filter == ImageFilter::kLzw) && record.predictor != 1) {
        e.Add(PdfFormat("/Predictor %d", record.predictor));
        e.Add(PdfFormat("/Columns %d", record.width));
        if (record.bits_per_component != 8) e.Add(PdfFormat("/BitsPerComponent %d", record.bits_per_component));
        if (record.color_kind == ImageColorKind::kRgb) e.Add("/Colors 3");
        if (record.color_kind == ImageColorKind::kCmyk) e.Add("/Colors 4");
      }
      if (filter == ImageFilter::kCcittFax) {
        // 1728 is the default width of CCITTFaxDecode and need not be written.
        if (record.width != 1728) e.Add(PdfFormat("/Columns %d", record.width));
        e.Add(PdfFormat("/Rows %d", record.height));
      }
      e.Add(">>]");
    }
    if (record.invert) e.Add(DecodeEntry(record.color_components, false));
    if (record.pass_through) {
      // The stored stream may be spread over several chunks and is put back together here. Where
      // no IDAT chunk follows, the result is just the first range.
      data = JoinIdat(record);
    } else if (!CompressBuffer(record.samples, data)) {
      // If deflating fails, the object is still written, with an empty stream, so that the pages'
      // references to it keep a target.
      data.clear();
    }
  }
  // Encryption comes before /Length is written, so the length counts the bytes that are really
  // stored.
  EncryptIfNeeded(context, data, record.object_number.number);
  if (merged && !record.decoded) {
    image += PdfFormat("/Length %ld >> stream\n", static_cast<long>(data.size()));
  } else {
    image += PdfFormat("/Length %ld\n>>\nstream\n", static_cast<long>(data.size()));
  }
  image += data;
  image += merged ? "\nendstream endobj\n" : "\nendstream\nendobj\n";

  palette.clear();
  if (record.palette_number.IsSet()) {
    std::string bytes;
    // Three bytes for each entry, red, green and blue: 16 entries make 48 bytes.
    if (!CompressBuffer(std::string_view(reinterpret_cast<const char*>(record.palette.data()),
                                         static_cast<size_t>(record.palette_entries) * 3),
                        bytes)) {
      // The palette text stays empty here, and the callers then add no palette object.
      return;
    }
    // The palette is an object of its own and is encrypted under its own number, not under that of
    // the image.
    EncryptIfNeeded(context, bytes, record.palette_number.number);
    const long id = record.palette_number.number;
    palette = merged ? PdfFormat("%ld 0 obj << /Filter[/FlateDecode] /Length %ld >>\nstream\n", id,
                                 static_cast<long>(bytes.size()))
                     : PdfFormat("%ld 0 obj\n<<\n/Filter[/FlateDecode]\n/Length %ld\n>>\nstream\n", id,
                                 static_cast<long>(bytes.size()));
    palette += bytes;
    palette += merged ? "\nendstream endobj\n" : "\nendstream\nendobj\n";
  }
}

}  // namespace

int64_t WriteImageXObject(PdfWriterContext& context, PdfImageRecord& record, int& /*next_free*/) {
  std::string image, palette;
  BuildImageObjects(context, record, false, image, palette);
  // Each of the two objects is begun right before its text, so that the offset noted for it is
  // that of its first byte.
  BeginObject(context, record.object_number);
  WriteBytes(context, image);
  if (!palette.empty()) {
    BeginObject(context, record.palette_number);
    WriteBytes(context, palette);
  }
  return context.current_offset;
}

// No offsets are noted, because the text goes to the caller's string and its final place is not
// known here. The result is 1 in all cases.
int WriteImageXObjectText(PdfWriterContext& context, PdfImageRecord& record, std::string& output) {
  std::string image, palette;
  BuildImageObjects(context, record, true, image, palette);
  output += image;
  output += palette;
  return 1;
}

}  // namespace vexo::pdf
