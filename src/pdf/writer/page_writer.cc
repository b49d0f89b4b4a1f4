/*
 * Collects the drawing operators of pages, compresses finished pages and writes page objects,
 * content streams, the page tree and the catalog. Content goes to the current page of the context
 * and is refused once that page is sealed or compressed. A page may have a body that was deflated
 * earlier and now waits in memory, in a scratch file or in the output file; its content is then
 * joined around that body into one zlib stream or split into separate streams. Compression may run
 * on worker threads, so access to the shared scratch file during it is guarded by
 * context.spill_lock.
 */
#include "pdf/writer/page_writer.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstdarg>
#include <cstdint>
#include <mutex>
#include <string_view>

#include "foundation/task_pool.h"
#include "pdf/document/pdf_document.h"
#include "pdf/document/pdf_layer.h"
#include "pdf/document/pdf_page.h"
#include "pdf/document/pdf_text.h"
#include "pdf/fonts/pdf_font.h"
#include "pdf/layout/image_record.h"
#include "pdf/writer/annotation.h"
#include "pdf/writer/pdf_format.h"
#include "pdf/writer/security_handler.h"
#include "platform/os/replace_file.h"

namespace vexo::pdf {
namespace {

// Indexed by the value of PageMode, and by non_full_screen_page_mode for the first three, so the
// order must match the enumerators. The layout names follow PageLayout in the same way.
const char* const kPageModeNames[] = {"/UseNone", "/UseOutlines", "/UseThumbs", "/FullScreen"};
const char* const kPageLayoutNames[] = {"/SinglePage", "/OneColumn", "/TwoColumnLeft", "/TwoColumnRight"};

// Takes an index from 0, while functions with a page_number parameter count from 1. The result is
// null for an index out of range and for an empty slot, so callers have to test it.
CPdfPage* PageAt(PdfWriterContext& context, int page_index) {
  if (page_index < 0 || page_index >= static_cast<int>(context.pages.size())) return nullptr;
  return context.pages[page_index].get();
}

// A page that still takes content: neither compressed nor handed over to be.
bool IsOpen(const CPdfPage& page) { return !page.sealed && !page.compressed; }

// Keeps the list free of duplicates and in the order of first use, so a font set many times on a
// page is listed once in its resources. The result is true whether or not the value was new.
bool AddToList(std::vector<int>& list, int value) {
  if (std::find(list.begin(), list.end(), value) == list.end()) list.push_back(value);
  return true;
}

// Boxes are kept in twips, 20 to the point, so a width of 12240 is written as 612. The order is
// left, bottom, right, top, as PDF expects.
void AppendBox(PdfWriterContext& context, const char* key, const PdfBox& box) {
  const std::string text =
      PdfFormat("%s [%ld %ld %ld %ld]", key, TwipsToPointsRounded(box.left), TwipsToPointsRounded(box.bottom),
                TwipsToPointsRounded(box.right), TwipsToPointsRounded(box.top));
  WriteFormatted(context, "%s\n", text.c_str());
}

// "%.4f " for each operand, then the operator: written in one piece when
// the numbers fit the room of six.
void AppendNumbersAndOperator(std::string& content, std::initializer_list<double> operands, std::string_view op) {
  constexpr size_t kMostInOnePiece = 6;
  if (operands.size() <= kMostInOnePiece) {
    std::array<char, kMostInOnePiece*(kFixedNumberRoom + 1)> buffer;
    char* at = buffer.data();
    for (const double value : operands) {
      at = WriteFixedNumber(at, value, 4);
      // A null pointer means that the number did not fit its room. Nothing has reached the content
      // yet, so the slower path below can start over without writing an operand twice.
      if (at == nullptr) break;
      *at++ = ' ';
    }
    if (at != nullptr) {
      content.append(buffer.data(), static_cast<size_t>(at - buffer.data()));
      content += op;
      return;
    }
  }
  for (const double value : operands) {
    AppendFixedNumber(content, value, 4);
    content.push_back(' ');
  }
  content += op;
}

}  // namespace

int SelectContentPage(PdfWriterContext& context, int page_number) {
  // The page that is current already is accepted even when it no longer takes content; the
  // functions that append test for that themselves.
  if (page_number - 1 == context.current_page_index && PageAt(context, page_number - 1) != nullptr) return 1;
  CPdfPage* page = PageAt(context, page_number - 1);
  if (page == nullptr || page->page_index == -1 || !IsOpen(*page)) return 0;
  context.current_page_index = page_number - 1;
  return 1;
}

// Returns 0 and changes nothing when the page is missing or closed or there are no bytes to add.
int AppendPageContent(PdfWriterContext& context, const void* bytes, size_t n, int page_index) {
  CPdfPage* page = PageAt(context, page_index);
  if (page == nullptr || bytes == nullptr || n == 0 || !IsOpen(*page)) return 0;
  page->content.append(static_cast<const char*>(bytes), n);
  return 1;
}

int AppendPageContent(PdfWriterContext& context, std::string_view bytes) {
  return AppendPageContent(context, bytes.data(), bytes.size(), context.current_page_index);
}

int AppendPageFormat(PdfWriterContext& context, const char* format, ...) {
  CPdfPage* page = PageAt(context, context.current_page_index);
  if (page == nullptr || !IsOpen(*page)) return 0;
  va_list arguments;
  va_start(arguments, format);
  AppendPdfFormatV(page->content, format, arguments);
  va_end(arguments);
  return 1;
}

int AddFontToPage(PdfWriterContext& context, int font_index, int page_index) {
  CPdfPage* page = PageAt(context, page_index);
  if (font_index < 0 || page == nullptr || context.document == nullptr ||
      font_index >= context.document->GetFontCount()) {
    return 0;
  }
  // The result tells that the font is listed on the page, not that it was added by this call.
  return AddToList(page->fonts, font_index) ? 1 : 0;
}

int AddAnnotationToPage(PdfWriterContext& context, int annotation_index, int page_index) {
  CPdfPage* page = PageAt(context, page_index);
  if (annotation_index < 0 || page == nullptr) return 0;
  // Annotations are not part of the content stream, so they can be added to a page that is already
  // compressed. The index has no upper check here; WritePageObject skips one beyond the list.
  return AddToList(page->Kept().annotations, annotation_index) ? 1 : 0;
}

int AppendPageOperator(PdfWriterContext& context, std::initializer_list<double> operands, std::string_view op) {
  CPdfPage* page = PageAt(context, context.current_page_index);
  if (page == nullptr || !IsOpen(*page)) return 0;
  AppendNumbersAndOperator(page->content, operands, op);
  return 1;
}

void BeginText(PdfWriterContext& context) {
  AppendPageContent(context, "\nBT\n");
  context.inside_text = 1;
  // BT sets the text matrix back to identity in the reader, so the copy kept here has to follow.
  context.text_matrix = {1, 0, 0, 1, 0, 0};
}

void EndText(PdfWriterContext& context) {
  AppendPageContent(context, "ET\n");
  context.inside_text = 0;
}

void SetWordSpacing(PdfWriterContext& context, float spacing) {
  context.word_spacing = spacing;
  // The spacing comes in twips: 10 is written as "0.50 Tw".
  AppendPageFormat(context, "%.2f Tw\n", spacing * 0.05);
}

void SetTextMatrix(PdfWriterContext& context, float a, float b, float c, float d, float e, float f) {
  // Only the offset is in twips and is converted, so 1440 becomes 72 points. The other four values
  // are plain factors.
  const float x = e * 0.05f;
  const float y = f * 0.05f;
  if (CPdfPage* page = PageAt(context, context.current_page_index); page != nullptr && IsOpen(*page)) {
    // "%.4f %.4f %.4f %.4f %.4f %.4f Tm\n", on the path of every line of text.
    AppendNumbersAndOperator(page->content, {a, b, c, d, x, y}, "Tm\n");
  }
  // Remembered in points, and also when no open page took the operator.
  context.text_matrix = {a, b, c, d, x, y};
}

void SetTextMatrixInt(PdfWriterContext& context, int a, int b, int c, int d, int e, int f) {
  SetTextMatrix(context, static_cast<float>(a), static_cast<float>(b), static_cast<float>(c), static_cast<float>(d),
                static_cast<float>(e), static_cast<float>(f));
}

int SetTextFont(PdfWriterContext& context, int font_index, float size_points) {
  CPdfDocument* document = context.document;
  CPdfFont* font = document ? document->GetFont(font_index) : nullptr;
  if (font == nullptr) return 0;
  // The font must be in the page's resources under the name written below, or a reader could not
  // resolve the operator.
  AddFontToPage(context, font_index, context.current_page_index);
  CPdfPage* page = PageAt(context, context.current_page_index);
  if (page == nullptr || !IsOpen(*page)) return 0;
  // "/%s %.5f Tf\n", on the path of every run of text.
  std::string& content = page->content;
  content.push_back('/');
  content += font->GetResourceName();
  content.push_back(' ');
  AppendFixedNumber(content, size_points, 5);
  content += " Tf\n";
  return 1;
}

int ShowText(PdfWriterContext& context, const PdfText& text, CPdfFont* font) {
  // Without a font from the caller, the current one of the document is used.
  if (font == nullptr && context.document != nullptr) font = context.document->GetCurrentFont();
  CPdfPage* page = PageAt(context, context.current_page_index);
  if (page == nullptr || !IsOpen(*page)) return 0;
  // The font writes its encoded string straight into the content and only the operator is added
  // here. If it declines, the narrow form of the text is written as a plain literal, and a text
  // without one gives 0.
  if (font != nullptr && font->AppendEncodedText(text, page->content)) {
    page->content += " Tj\n";
    return 1;
  }
  const std::string* narrow = text.GetNarrow();
  if (narrow == nullptr) return 0;
  if (context.hex_text) {
    // In this mode the text holds hex digits: "4869" is turned into the bytes of "Hi" and written
    // as "(Hi) Tj".
    std::string bytes;
    HexToBytes(*narrow, bytes);
    return AppendPageContent(context, "(" + EscapePdfString(bytes) + ") Tj\n");
  }
  return AppendPageContent(context, "(" + EscapePdfString(*narrow) + ") Tj\n");
}

int ShowText(PdfWriterContext& context, const char* text, CPdfFont* font) {
  return ShowText(context, PdfText(text), font);
}

// Drops fonts and images whose names do not occur in the content. It needs the content still
// readable, hence the test for an open page. The search is for a piece of text, so the name F1 is
// also found in F10; that may keep a font too many but does not drop one named there.
int PruneUnusedResources(PdfWriterContext& context, int page_number) {
  CPdfPage* page = PageAt(context, page_number - 1);
  CPdfDocument* document = context.document;
  if (page == nullptr || document == nullptr || page->page_index == -1 || !IsOpen(*page)) return 0;
  const std::string& content = page->content;
  std::erase_if(page->fonts, [&](int index) {
    CPdfFont* font = document->GetFont(index);
    // Entries without a font behind them go too, as WritePageObject uses the fonts of the list
    // without testing them. The same holds for the images below.
    if (font == nullptr) return true;
    // A body kept deflated tells which fonts it names.
    if (page->body_ahead_placed) {
      const std::vector<int>& named = document->SharedFontList(page->body_ahead_named);
      if (std::find(named.begin(), named.end(), index) != named.end()) return false;
    }
    return content.find(font->GetResourceName()) == std::string::npos;
  });
  if (page->HasExtras()) {
    std::erase_if(page->Kept().images, [&](int index) {
      PdfImageRecord* image = document->GetImage(index);
      return image == nullptr || content.find(image->name) == std::string::npos;
    });
  }
  return 1;
}

// Returns -1 when there is no such page and 3 when zlib fails. 0 means either success or nothing
// to do, because compression is off or the page is closed.
int CompressPageContents(PdfWriterContext& context, int page_number) {
  CPdfPage* page = PageAt(context, page_number - 1);
  if (page == nullptr) return -1;
  if (!context.compression || !IsOpen(*page)) return 0;
  return CompressPage(*page);
}

// Appends one piece of a longer deflate stream. The negative window size leaves out the zlib
// header and checksum, so pieces can stand one behind the other. A piece that is not the last ends
// on a whole byte without a final block; the last one closes the stream.
bool AppendDeflatePiece(std::string_view bytes, bool last, std::string& out) {
  if (bytes.size() > kMostDeflatedAtOnce) return false;
  z_stream stream{};
  // As compress() deflates: its level, window and memory.
  if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
    return false;
  }
  const size_t start = out.size();
  // The bound holds for the final block; a flush adds an empty stored block.
  const size_t room = deflateBound(&stream, static_cast<uLong>(bytes.size())) + 16;
  out.resize(start + room);
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
  stream.avail_in = static_cast<uInt>(bytes.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data() + start);
  stream.avail_out = static_cast<uInt>(room);
  const int result = deflate(&stream, last ? Z_FINISH : Z_SYNC_FLUSH);
  // After a flush, zlib may still hold output back if the buffer is exactly full, so room left
  // over is part of the proof that the piece is complete.
  const bool done = last ? result == Z_STREAM_END : result == Z_OK && stream.avail_in == 0 && stream.avail_out > 0;
  // On failure the string goes back to its old length, so the caller never sees half a piece.
  out.resize(done ? start + stream.total_out : start);
  deflateEnd(&stream);
  return done;
}

// The reverse of AppendDeflatePiece. The caller must know the inflated length; the call succeeds
// only if exactly that many bytes come out and all of the input is used, and otherwise leaves the
// string as it was.
bool AppendInflatedPiece(std::string_view blocks, size_t length, std::string& out) {
  if (blocks.size() > UINT_MAX || length > UINT_MAX) return false;
  z_stream stream{};
  if (inflateInit2(&stream, -MAX_WBITS) != Z_OK) return false;
  const size_t start = out.size();
  out.resize(start + length);
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(blocks.data()));
  stream.avail_in = static_cast<uInt>(blocks.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data() + start);
  stream.avail_out = static_cast<uInt>(length);
  const int result = inflate(&stream, Z_SYNC_FLUSH);
  // With a length of 0 there is no room for output, and inflate may then report Z_BUF_ERROR for
  // blocks that are in order. The counts checked next still decide.
  const bool done = (result == Z_OK || result == Z_STREAM_END || (result == Z_BUF_ERROR && length == 0)) &&
                    stream.total_out == length && stream.avail_in == 0;
  if (!done) out.resize(start);
  inflateEnd(&stream);
  return done;
}

namespace {

// Makes a complete zlib stream with its own header and checksum, unlike the pieces above. The
// spare room is given back at the end because the result may stay in memory until the file is
// written.
bool CompressWhole(std::string_view bytes, std::string& out) {
  uLongf size = compressBound(static_cast<uLong>(bytes.size()));
  out.resize(size);
  if (compress(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(bytes.data()),
               static_cast<uLong>(bytes.size())) != Z_OK) {
    return false;
  }
  out.resize(size);
  out.shrink_to_fit();
  return true;
}

void ReleaseJoinedContent(CPdfPage& page) {
  // Swapping with an empty string really frees the memory, which clear() need not do. Views into
  // the content are invalid from here on, so callers must be finished with them.
  std::string().swap(page.content);
  page.SetBodyAhead({});
  // The place, size and checksum of a body that was moved to a file are left alone, since they are
  // needed when the page is written.
  page.body_ahead_named = -1;
  page.body_ahead_placed = false;
  page.compressed = true;
}

// The streams of a page whose body stands apart wait for the file in the
// writer's scratch file, one behind the other, so that a long document keeps
// only their place; false, with nothing kept there, when the file fails.
bool SpillStreams(CPdfPage& page, std::string_view head, std::string_view tail) {
  // The sizes are kept in 32 bits, so longer streams are refused and stay in memory with the
  // caller.
  if (page.document == nullptr || head.size() > UINT32_MAX || tail.size() > UINT32_MAX) return false;
  PdfWriterContext& context = page.document->GetWriterContext();
  // Several pages may be compressed at the same time and share this file. Holding the lock over
  // both appends also keeps the tail directly behind the head.
  const std::lock_guard lock(context.spill_lock);
  uint64_t offset = 0;
  uint64_t tail_offset = 0;
  if (!context.spill.Append(head, offset) || (!tail.empty() && !context.spill.Append(tail, tail_offset))) return false;
  // One offset is enough for both streams: with a head of 300 bytes at 5000, the tail is read from
  // 5300.
  page.streams_spill_offset = offset;
  page.head_spill_size = static_cast<uint32_t>(head.size());
  page.tail_spill_size = static_cast<uint32_t>(tail.size());
  page.streams_spilled = true;
  return true;
}

// A body that stands in the output file already stays a stream of its own:
// what stands before and after it become the streams around it.
int CompressApart(CPdfPage& page, std::string_view before, std::string_view after) {
  std::string head, tail;
  // Both pieces are compressed before the content they point into is released, so a failure leaves
  // the page as it was. The head is made even from empty content because the page always has a
  // contents object; an empty tail is left out and gets no number.
  if (!CompressWhole(before, head) || (!after.empty() && !CompressWhole(after, tail))) return 3;
  ReleaseJoinedContent(page);
  page.body_apart = true;
  if (SpillStreams(page, head, tail)) return 0;
  // The scratch file could not take the streams, so they stay in memory with the page.
  page.content = std::move(head);
  page.SetCompressedTail(std::move(tail));
  return 0;
}

// Two bytes of header, two of the empty final block and four of the checksum.
constexpr size_t kClosedStreamExtra = 8;

// A zlib stream of deflate blocks that end on a byte, closed by an empty
// final block and the checksum of what they hold, appended to `out`.
void AppendClosedStream(std::string& out, std::string_view blocks, uint32_t check) {
  out += std::string_view("\x78\x9c", 2);
  out += blocks;
  // The length is spelled out because the second byte is zero and would end an ordinary string.
  out += std::string_view("\x03\x00", 2);
  // The checksum is stored with its highest byte first: 0x11E60398 becomes 11 E6 03 98.
  for (const int shift : {24, 16, 8, 0}) out += static_cast<char>((check >> shift) & 0xFF);
}

std::string ClosedStream(std::string_view blocks, uint32_t check) {
  std::string stream;
  stream.reserve(blocks.size() + kClosedStreamExtra);
  AppendClosedStream(stream, blocks, check);
  return stream;
}

void AppendStreamHead(std::string& out, PdfObjectId id, const std::string& filter, size_t length) {
  AppendPdfFormat(out, "%ld 0 obj\n<<\n/Length %ld\n/Filter [%s]\n>>\nstream\n", static_cast<long>(id.number),
                  static_cast<long>(length), filter.c_str());
}

constexpr std::string_view kStreamEnd = "\nendstream\nendobj\n";

// Where the content stream of a body that went into the output file begins:
// before its blocks stand the object's head and the stream's two bytes.
int64_t BodyObjectOffset(const PdfWriterContext& context, const CPdfPage& page) {
  std::string head;
  // The head is built again just to learn its length, so number, filter name and stream length
  // must be the same as in WriteBodyToFile. With blocks at 1000 and a head of 62 bytes, the object
  // begins at 936.
  AppendStreamHead(head, page.body_object, context.filter_name, page.body_spill_size + kClosedStreamExtra);
  return static_cast<int64_t>(page.body_spill_offset - head.size() - 2);
}

void AppendStreamObject(std::string& out, PdfObjectId id, const std::string& filter, std::string_view bytes) {
  AppendStreamHead(out, id, filter, bytes.size());
  out += bytes;
  out += kStreamEnd;
}

// A compressed stream of the file, encrypted when the file is.
void WriteStreamObject(PdfWriterContext& context, PdfObjectId id, std::string_view bytes) {
  std::string encrypted;
  // The bytes belong to the page, so encryption works on a copy, and the view is then turned to
  // that copy. The length in the head is taken from it.
  if (IsEncrypted(context)) {
    encrypted.assign(bytes);
    EncryptIfNeeded(context, encrypted, id.number);
    bytes = encrypted;
  }
  std::string text;
  AppendStreamObject(text, id, context.filter_name, bytes);
  BeginObject(context, id);
  WriteBytes(context, text);
}

// The page's content with its body kept deflated between what stands before
// and after it: one zlib stream of the three pieces, whose checksum is joined
// from theirs.
int CompressJoined(CPdfPage& page) {
  const std::string_view content(page.content);
  // The recorded place of the body is limited to the end of the content, so the split below stays
  // in range.
  const size_t at = std::min<size_t>(page.body_ahead_at, content.size());
  const std::string_view before = content.substr(0, at);
  const std::string_view after = content.substr(at);
  // The body is already a finished stream in the file and can no longer be joined with other data.
  if (page.body_in_file) return CompressApart(page, before, after);
  std::string out("\x78\x9c", 2);
  // This piece ends on a whole byte, so the blocks of the body can follow it directly. Nothing
  // needs to be written for an empty one.
  if (!before.empty() && !AppendDeflatePiece(before, false, out)) return 3;
  // Blocks that wait in the scratch file join the stream as it is written.
  std::string head;
  if (page.body_ahead_spilled) {
    // The stream is cut in two where the body belongs: the head keeps the zlib header and the
    // first piece, and what follows is collected anew as the tail.
    head = std::move(out);
    head.shrink_to_fit();
    out.clear();
  } else {
    out += page.BodyAhead();
  }
  // Done even when nothing stands behind the body, because this piece carries the final block that
  // closes the stream.
  if (!AppendDeflatePiece(after, true, out)) return 3;
  const auto checksum = [](std::string_view bytes) {
    return adler32(adler32(0, nullptr, 0), reinterpret_cast<const Bytef*>(bytes.data()),
                   static_cast<uInt>(bytes.size()));
  };
  uLong check = checksum(before);
  // The checksum of joined data follows from those of its parts and the length of the second, so
  // the body need not be inflated. The parts must be combined in the order in which they stand.
  check = adler32_combine(check, page.body_ahead_check, static_cast<z_off_t>(page.body_ahead_length));
  check = adler32_combine(check, checksum(after), static_cast<z_off_t>(after.size()));
  for (const int shift : {24, 16, 8, 0}) out += static_cast<char>((check >> shift) & 0xFF);
  // The views before and after point into the content, so it is released only when the checksum
  // has been made from them.
  ReleaseJoinedContent(page);
  if (page.body_ahead_spilled) {
    out.shrink_to_fit();
    // WritePageContents puts the spilled blocks between these two strings.
    page.content = std::move(head);
    page.SetCompressedTail(std::move(out));
  } else {
    page.content = std::move(out);
  }
  return 0;
}

// The streams of a page whose body stands apart; the body's is written here
// only when it does not stand in the file already.
int64_t WriteApartContents(PdfWriterContext& context, CPdfPage& page) {
  std::string head, tail;
  if (page.streams_spilled) {
    // The lock ends with this block, before ReadSpilledBlocks below takes it for itself.
    const std::lock_guard lock(context.spill_lock);
    const auto append = [](std::string& out) { return [&out](std::string_view piece) { out += piece; }; };
    if (!context.spill.ReadTo(page.streams_spill_offset, page.head_spill_size, append(head)) ||
        !context.spill.ReadTo(page.streams_spill_offset + page.head_spill_size, page.tail_spill_size, append(tail))) {
      // Writing goes on after a failed read so that the numbering stays whole; the flag makes
      // WritePdfFile return 0.
      context.file_failed = true;
    }
  }
  WriteStreamObject(context, page.contents_object, page.streams_spilled ? std::string_view(head) : page.GetContent());
  if (context.bodies_in_output) {
    // The body is in this very file already, so only the place of its object is noted for the
    // cross-reference table.
    RecordObjectOffset(context, page.body_object, BodyObjectOffset(context, page));
  } else {
    // The blocks lie in another file without the frame of a zlib stream, so they are read back and
    // closed before they are written as an object.
    std::string blocks;
    if (!ReadSpilledBlocks(context, page, blocks)) context.file_failed = true;
    WriteStreamObject(context, page.body_object, ClosedStream(blocks, page.body_ahead_check));
  }
  // The number is set only when there is content behind the body; WritePageObject uses the same
  // test for its reference.
  if (page.tail_object.IsSet()) {
    WriteStreamObject(context, page.tail_object, page.streams_spilled ? std::string_view(tail) : page.CompressedTail());
  }
  return context.current_offset;
}

}  // namespace

// Returns 0 on success and 3 when zlib fails, in which case the page keeps its readable content.
// Apart from the scratch file, which is locked, it changes only the page, so different pages can
// be compressed side by side.
int CompressPage(CPdfPage& page) {
  if (page.body_ahead_placed) return CompressJoined(page);
  // One buffer for each thread, which only grows, so a run of pages does not allocate its largest
  // size again and again.
  thread_local std::string out;
  uLongf size = compressBound(static_cast<uLong>(page.content.size()));
  if (out.size() < size) out.resize(size);
  if (compress(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(page.content.data()),
               static_cast<uLong>(page.content.size())) != Z_OK) {
    return 3;
  }
  // A new string, so that the buffer of the content as built goes.
  page.content = std::string(out.data(), size);
  page.compressed = true;
  return 0;
}

// Hands a finished page to a worker. The task refers to the page itself, which therefore has to
// live until the task has run. Without compression the page simply stays open.
void SealPage(PdfWriterContext& context, CPdfPage& page, CTaskPool& compressor) {
  if (!context.compression || !IsOpen(page)) return;
  // Pruning has to come before the page is sealed, as it skips pages that are no longer open.
  PruneUnusedResources(context, page.GetNumber());
  // Set before the task is submitted, so that nothing is appended to the content while the worker
  // reads it.
  page.sealed = true;
  compressor.Submit([&page] { CompressPage(page); });
}

bool ReadSpilledBlocks(PdfWriterContext& context, const CPdfPage& page, std::string& out) {
  // The lock is taken here, so callers must not hold it already.
  const std::lock_guard lock(context.spill_lock);
  if (page.body_in_file) {
    return context.body_file != nullptr && context.body_file->ReadAt(page.body_spill_offset, page.body_spill_size, out);
  }
  return context.spill.ReadTo(page.body_spill_offset, page.body_spill_size,
                              [&out](std::string_view piece) { out += piece; });
}

// Writes a deflated body as a complete object into the file begun ahead. It gives false when there
// is no usable file or the body has no number, and the caller then has to keep the blocks
// elsewhere.
bool WriteBodyToFile(PdfWriterContext& context, CPdfPage& page, std::string_view blocks) {
  ReplacementFile* file = context.body_file;
  if (file == nullptr || !file->Ok() || !page.body_object.IsSet()) return false;
  std::string text;
  AppendStreamHead(text, page.body_object, context.filter_name, blocks.size() + kClosedStreamExtra);
  // The blocks stand behind the object's head and the stream's two bytes.
  const size_t blocks_at = text.size() + 2;
  text.reserve(blocks_at + blocks.size() + kClosedStreamExtra + kStreamEnd.size());
  AppendClosedStream(text, blocks, page.body_ahead_check);
  text += kStreamEnd;
  // Taken before writing, as this is where the new object begins. At 500 with a head of 60 bytes,
  // the blocks stand at 562.
  const uint64_t at = file->Size();
  if (!file->WriteThrough(text)) return false;
  // The page is changed only after the write has succeeded, so that after a failure KeepBodyApart
  // still finds it as it was.
  page.body_in_file = true;
  page.body_ahead_spilled = true;
  page.body_spill_offset = at + blocks_at;
  page.body_spill_size = static_cast<uint32_t>(blocks.size());
  return true;
}

// Moves the blocks to the scratch file, or leaves them in memory with the page if that fails, so
// they are kept either way.
void KeepBodyApart(PdfWriterContext& context, CPdfPage& page, std::string blocks) {
  uint64_t offset = 0;
  if (context.spill.Append(blocks, offset)) {
    page.body_ahead_spilled = true;
    page.body_spill_offset = offset;
    page.body_spill_size = static_cast<uint32_t>(blocks.size());
    return;
  }
  blocks.shrink_to_fit();
  page.SetBodyAhead(std::move(blocks));
}

// Bodies may arrive in any order but go into the file by rising object number. If 7 is next, 8 and
// 9 wait; when 7 comes, all three are written and 10 is next. A null page adds nothing, and with
// all set the rest is written even across gaps.
void WriteBodiesInTurn(PdfWriterContext& context, CPdfPage* page, std::unique_ptr<std::string> blocks, bool all) {
  // A number whose turn has passed came already.
  if (page != nullptr && page->body_object.number >= context.next_body_in_turn)
    context.bodies_waiting.emplace(page->body_object.number, std::make_pair(page, std::move(blocks)));
  while (!context.bodies_waiting.empty() &&
         (all || context.bodies_waiting.begin()->first == context.next_body_in_turn)) {
    auto waiting = context.bodies_waiting.extract(context.bodies_waiting.begin());
    // Counted on from the number just taken, because with all set some numbers may have been
    // passed over.
    context.next_body_in_turn = waiting.key() + 1;
    CPdfPage& next = *waiting.mapped().first;
    std::unique_ptr<std::string>& body = waiting.mapped().second;
    // An entry without blocks only uses up its turn, so the bodies behind it are not held back.
    if (body == nullptr || WriteBodyToFile(context, next, *body)) continue;
    KeepBodyApart(context, next, std::move(*body));
  }
}

int64_t WritePageContents(PdfWriterContext& context, CPdfPage& page) {
  if (page.body_apart) return WriteApartContents(context, page);
  const PdfObjectId id = page.contents_object;
  BeginObject(context, id);
  WriteFormatted(context, "%ld 0 obj\n", static_cast<long>(id.number));
  // A body in the scratch file stands between the content's two pieces.
  const bool joined = page.compressed && page.body_ahead_spilled;
  const std::string& content = page.GetContent();
  // The length stands before the data, so it is added up from the parts: a head of 120, a body of
  // 4000 and a tail of 30 give 4150.
  const uint64_t length = content.size() + (joined ? page.body_spill_size + page.CompressedTail().size() : 0);
  if (page.compressed) {
    WriteFormatted(context, "<<\n/Length %ld\n/Filter [%s]\n>>\nstream\n", static_cast<long>(length),
                   context.filter_name.c_str());
  } else {
    WriteFormatted(context, "<</Length %ld>>\nstream\n", static_cast<long>(length));
  }
  const auto write = [&context](std::string_view piece) { WriteBytes(context, piece); };
  if (IsEncrypted(context)) {
    // The stream has to be encrypted as a whole, so its pieces are first gathered in one string.
    // Without encryption they are written one by one, which saves that copy.
    std::string bytes = content;
    if (joined) {
      if (!ReadSpilledBlocks(context, page, bytes)) context.file_failed = true;
      bytes += page.CompressedTail();
    }
    EncryptIfNeeded(context, bytes, id.number);
    WriteBytes(context, bytes);
  } else {
    WriteBytes(context, content);
    if (joined) {
      if (page.body_in_file) {
        std::string blocks;
        if (!ReadSpilledBlocks(context, page, blocks)) context.file_failed = true;
        WriteBytes(context, blocks);
      } else {
        const std::lock_guard lock(context.spill_lock);
        // The blocks pass from the scratch file to the output piece by piece, without being held
        // in memory as a whole.
        if (!context.spill.ReadTo(page.body_spill_offset, page.body_spill_size, write)) context.file_failed = true;
      }
      WriteBytes(context, page.CompressedTail());
    }
  }
  WriteBytes(context, "\nendstream\nendobj\n");
  return context.current_offset;
}

int64_t WritePageObject(PdfWriterContext& context, CPdfPage& page) {
  CPdfDocument* document = context.document;
  BeginObject(context, page.page_object);
  WriteFormatted(context, "%ld 0 obj\n<<\n/Type /Page\n/Parent %ld 0 R\n/Resources <<\n",
                 static_cast<long>(page.page_object.number), static_cast<long>(context.special.page_tree.number));
  // The dictionaries for fonts, images and layers are written only when their lists have entries.
  if (!page.fonts.empty()) {
    WriteBytes(context, "/Font <<\n");
    for (const int index : page.fonts) {
      const CPdfFont* font = document->GetFont(index);
      // These names must be the same as those in the content stream, since a reader finds the font
      // through them.
      WriteFormatted(context, "/%s %ld 0 R\n", font->GetResourceName().c_str(),
                     static_cast<long>(font->GetObjectNumber().number));
    }
    WriteBytes(context, ">>\n");
  }
  if (!page.Seen().images.empty()) {
    WriteBytes(context, "/XObject <<\n");
    for (const int index : page.Seen().images) {
      const PdfImageRecord* image = document->GetImage(index);
      WriteFormatted(context, "/%s %ld 0 R\n", image->name.c_str(), static_cast<long>(image->object_number.number));
    }
    WriteBytes(context, ">>\n");
  }
  if (!page.Seen().layers.empty()) {
    WriteBytes(context, "/Properties <<\n");
    for (const int index : page.Seen().layers) {
      const CPdfLayer* layer = document->GetLayer(index);
      if (layer == nullptr) continue;
      WriteFormatted(context, "/%s %ld 0 R\n", layer->GetPropertyName().c_str(),
                     static_cast<long>(layer->GetObjectNumber().number));
    }
    WriteBytes(context, ">>\n");
  }
  WriteFormatted(context, "/ProcSet %ld 0 R >>\n", static_cast<long>(context.special.proc_set.number));
  AppendBox(context, "/MediaBox", page.media_box);
  AppendBox(context, "/CropBox", page.GetCropBox());
  if (page.body_apart) {
    // A reader takes the streams of the array as one content in the order given, so it has to be
    // head, body, tail.
    WriteFormatted(context, "/Rotate %ld\n/Contents [%ld 0 R %ld 0 R", static_cast<long>(page.rotation),
                   static_cast<long>(page.contents_object.number), static_cast<long>(page.body_object.number));
    if (page.tail_object.IsSet()) WriteFormatted(context, " %ld 0 R", static_cast<long>(page.tail_object.number));
    WriteBytes(context, "]\n");
  } else {
    WriteFormatted(context, "/Rotate %ld\n/Contents %ld 0 R\n", static_cast<long>(page.rotation),
                   static_cast<long>(page.contents_object.number));
  }
  // Only annotations that are written are listed.
  std::string annotations;
  // The references are collected first, so that /Annots is left out when none of the annotations
  // qualifies.
  for (const int index : page.Seen().annotations) {
    if (index >= static_cast<int>(context.annotations.size())) continue;
    const PdfAnnotation& annotation = *context.annotations[index];
    if (!IsAnnotationWritable(context, annotation)) continue;
    AppendPdfFormat(annotations, "%ld 0 R ", static_cast<long>(annotation.object_number.number));
  }
  if (!annotations.empty()) {
    WriteBytes(context, "/Annots [ ");
    WriteBytes(context, annotations);
    WriteBytes(context, "]\n");
  }
  WriteBytes(context, ">>\nendobj\n");
  return context.current_offset;
}

int64_t WritePageTree(PdfWriterContext& context, PdfObjectId id) {
  BeginObject(context, id);
  WriteFormatted(context, "%ld 0 obj\n<<\n/Type /Pages\n/Count %ld\n/Kids [ ", static_cast<long>(id.number),
                 static_cast<long>(context.pages.size()));
  for (const auto& page : context.pages) {
    // The tree is flat: the pages hang directly below this one node, which they name as their
    // /Parent, and their order here is the order in which they are shown.
    if (page) WriteFormatted(context, "%ld 0 R ", static_cast<long>(page->page_object.number));
  }
  WriteBytes(context, "]\n>>\nendobj\n");
  return context.current_offset;
}

int64_t WriteCatalog(PdfWriterContext& context, PdfObjectId id) {
  BeginObject(context, id);
  WriteFormatted(context, "%ld 0 obj\n<<\n/Type /Catalog\n/Pages %ld 0 R\n/Outlines %ld 0 R\n",
                 static_cast<long>(id.number), static_cast<long>(context.special.page_tree.number),
                 static_cast<long>(context.special.outline_root.number));
  // Masking with 3 keeps the index within the four names, whatever value was set.
  WriteFormatted(context, "/PageMode %s\n", kPageModeNames[static_cast<int>(context.page_mode) & 3]);
  WriteFormatted(context, "/PageLayout %s\n", kPageLayoutNames[static_cast<int>(context.page_layout) & 3]);
  WriteBytes(context, "/ViewerPreferences <<\n");
  if (context.hide_toolbar) WriteBytes(context, "/HideToolbar true\n");
  if (context.hide_menu_bar) WriteBytes(context, "/HideMenubar true\n");
  if (context.hide_window_ui) WriteBytes(context, "/HideWindowUI true\n");
  if (context.fit_window) WriteBytes(context, "/FitWindow true\n");
  if (context.center_window) WriteBytes(context, "/CenterWindow true\n");
  if (context.page_mode == PageMode::kFullScreen) {
    // This mode applies after full screen is left, so /FullScreen at index 3 is not allowed. Any
    // value outside 0 to 2 becomes /UseNone, and the corrected value stays in the context.
    if (context.non_full_screen_page_mode < 0 || context.non_full_screen_page_mode > 2) {
      context.non_full_screen_page_mode = 0;
    }
    WriteFormatted(context, "/NonFullScreenPageMode %s\n", kPageModeNames[context.non_full_screen_page_mode]);
  }
  if (context.right_to_left) WriteFormatted(context, "%s /R2L\n", "/Direction");
  WriteBytes(context, ">>\n");
  // The same test decides in WritePdfFile whether the form object is written, so this reference
  // has a target.
  if (context.special.acro_form.IsSet()) {
    WriteFormatted(context, "/AcroForm %ld 0 R\n", static_cast<long>(context.special.acro_form.number));
  }
  // The entry appears only in documents with layers; the layer objects themselves are written
  // later by WritePdfFile.
  if (context.document != nullptr && context.document->GetLayerCount() > 0) {
    std::string properties;
    context.document->GetOptionalContentProperties(properties);
    WriteBytes(context, "/OCProperties << ");
    WriteBytes(context, properties);
    WriteBytes(context, " >>\n");
  }
  WriteBytes(context, ">>\nendobj\n");
  return context.current_offset;
}

}  // namespace vexo::pdf
