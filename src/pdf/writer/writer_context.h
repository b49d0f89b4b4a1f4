#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/os/scratch_file.h"

namespace vexo {
class ReplacementFile;
}

namespace vexo::pdf {

class CPdfDocument;
class CPdfPage;
class CPdfTextArea;
struct PdfAnnotation;
struct PdfImageRecord;
struct PdfOutlineItem;

// The number of an indirect object. Generation is always 0 in our output.
struct PdfObjectId {
  int32_t number = -1;
  [[nodiscard]] bool IsSet() const { return number > 0; }
  friend bool operator==(PdfObjectId, PdfObjectId) = default;
};

// The offset of each object of a file by its number, or none for a number
// whose object was not written. Offsets below 4 GiB, those of nearly every
// file, take four bytes each; the table turns to eight once one passes.
class PdfObjectOffsets {
 public:
  // Every number free, with room for `count` numbers.
  void Reset(size_t count);
  void Set(int32_t number, int64_t offset);
  // -1 for none.
  [[nodiscard]] int64_t Get(int32_t number) const;
  [[nodiscard]] size_t size() const { return wide_.empty() ? narrow_.size() : wide_.size(); }
  // Room for numbers up to `count` - 1, new numbers free; with `exact`, the
  // table takes no more room than that.
  void Grow(size_t count, bool exact = false);

 private:
  static constexpr uint32_t kNarrowNone = UINT32_MAX;
  std::vector<uint32_t> narrow_;
  std::vector<int64_t> wide_;
};

// The growing buffer in which a file or a content stream is built.
using PdfOutputBuffer = std::string;

// Numbers of the objects that every file has, and of those that only some have.
struct PdfSpecialObjects {
  PdfObjectId catalog{1};
  PdfObjectId outline_root{2};
  PdfObjectId page_tree{3};
  PdfObjectId proc_set{4};
  PdfObjectId acro_form;
  PdfObjectId info;
  PdfObjectId encrypt;
};

enum class PageMode : int { kUseNone = 0, kUseOutlines = 1, kUseThumbs = 2, kFullScreen = 3 };
enum class PageLayout : int { kSinglePage = 0, kOneColumn = 1, kTwoColumnLeft = 2, kTwoColumnRight = 3 };

// Bits of the procedure set that images ask for.
enum ProcSetBits : uint8_t { kProcSetImageB = 1, kProcSetImageC = 2, kProcSetImageI = 4 };

// Kinds of objects that the layout reports to the document when it places them.
enum class PlacementKind : int { kTextArea = 2, kTable = 3 };
// How the layout tells the document that it placed or moved an object of a
// text area: the object, its kind, the page number, the top and left where
// the flow put it, whether a table is to be split there (1), may also move
// to the next area whole (2) or is only placed (0), and the area that holds
// it. A negative answer is a failure; a table asked to split answers the
// height that goes on to the next area, 0 when it is not split.
using PlacementCallback =
    std::function<int(void* object, PlacementKind kind, int page_number, int y, int x, int split, CPdfTextArea* area)>;

constexpr size_t kPasswordLength = 32;

// Document information, each field cut to its size less one byte.
struct PdfDocumentInfo {
  std::string title, author, subject, keywords, creator, producer;
  std::string creation_date, mod_date;
};

// The writer's record inside every document: everything that the plain
// writer functions need, and the way back to the document.
struct PdfWriterContext {
  PdfWriterContext();
  ~PdfWriterContext();
  PdfWriterContext(const PdfWriterContext&) = delete;
  PdfWriterContext& operator=(const PdfWriterContext&) = delete;

  CPdfDocument* document = nullptr;
  std::unique_ptr<PdfOutputBuffer> output;
  // The file that the save writes straight to disk, or null for a file made
  // in `output` alone: the buffer is handed on whenever it holds a mebibyte,
  // so that the file is never whole in memory. `file_failed` tells that a
  // piece was lost, and the file with it.
  ReplacementFile* file = nullptr;
  bool file_failed = false;
  // The deflated bodies of pages written while the markup is read, which
  // wait here for the save, one after the other; pool threads append to it
  // under the lock.
  CScratchFile spill;
  std::mutex spill_lock;
  // The output file begun before the save, into which such bodies go as
  // whole content streams under numbers given out ahead, so that a long
  // document keeps only their places; null while there is none. Pool
  // threads write to it under `spill_lock`. A save that goes on in it leaves
  // them where they stand (`bodies_in_output`); any other save reads them
  // back. `header_text` is the header that it begins with.
  ReplacementFile* body_file = nullptr;
  bool bodies_in_output = false;
  std::string header_text;
  // The number that the next body written ahead takes; the save numbers
  // its objects from here.
  int32_t next_ahead_number = 5;
  // Bodies go into that file in the order of their numbers, whatever thread
  // deflates them first, so that the file does not depend on the threads:
  // one deflated before its turn waits here (null blocks: its body was lost)
  // under `spill_lock`.
  int32_t next_body_in_turn = 5;
  std::map<int32_t, std::pair<CPdfPage*, std::unique_ptr<std::string>>> bodies_waiting;
  std::string document_name;
  int32_t version_major = 1;
  int32_t version_minor = 4;

  // Document information, made when a text is set: until then every text
  // is empty but the producer's.
  std::unique_ptr<PdfDocumentInfo> information;

  PageMode page_mode = PageMode::kUseNone;
  int hide_toolbar = 0, hide_menu_bar = 0, hide_window_ui = 0, fit_window = 0, center_window = 0;
  int non_full_screen_page_mode = 0;
  int right_to_left = 0;
  PageLayout page_layout = PageLayout::kOneColumn;

  int64_t current_offset = 0;
  PdfObjectOffsets object_offsets;
  PdfSpecialObjects special;

  std::vector<std::unique_ptr<CPdfPage>> pages;
  int current_page_index = -1;
  std::vector<std::unique_ptr<PdfAnnotation>> annotations;
  // The annotations by name, in the order of the list, for the first
  // `annotations_named` of them: a name never changes once an annotation
  // is in the list, so the index grows as the list does.
  std::unordered_map<std::string, std::vector<int>> annotations_by_name;
  size_t annotations_named = 0;
  // The last place that each anchor name was sent to, for the first `count`
  // annotations of that name: later places of one name replace earlier ones
  // before any annotation is read, so that many anchors of one name cost
  // one pass over its links.
  struct Retarget {
    int page_number = 0;
    int view_type = 0;
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    float zoom = 0;
    size_t count = 0;
  };
  std::unordered_map<std::string, Retarget> retargets;
  std::vector<std::unique_ptr<PdfImageRecord>> images;
  std::unordered_map<std::string, int> image_index_by_path;
  uint8_t image_proc_bits = 0;

  // The outline tree; the items are owned here in creation order.
  std::vector<std::unique_ptr<PdfOutlineItem>> outline_items;
  int outline_count = 0;
  PdfOutlineItem* first_outline = nullptr;
  PdfOutlineItem* last_outline = nullptr;

  std::array<float, 6> text_matrix{1, 0, 0, 1, 0, 0};
  float word_spacing = 0;
  int inside_text = 0;
  int compression = 0;
  std::string filter_name;
  int hex_text = 0;
  int64_t xref_offset = 0;

  // Standard security handler.
  std::string owner_password, user_password;
  std::array<uint8_t, 16> document_key{};
  bool document_key_set = false;
  std::array<uint8_t, 32> owner_value{};
  bool owner_value_set = false;
  std::array<uint8_t, 32> user_value{};
  bool user_value_set = false;
  std::string file_identifier;  // 32 hexadecimal digits, or empty
  int32_t permissions = 0;

  // Layout defaults that every new text area copies.
  int default_tab_interval = 35;
  int decimal_character = ',';
  int default_style_flags = 0;
  int default_scale = 100;

  PlacementCallback placement_callback;
};

// The pair of file identifiers of every file we write.
extern const char* const kFileIdentifiers[2];
// "Vexo-Layout, VexoPDFLib Alpha-Version 1.0"
extern const char* const kProducerText;

int InitWriterContext(PdfWriterContext& context);
// The document information as it stands; the one to change, made when there is none.
[[nodiscard]] const PdfDocumentInfo& GetDocumentInfo(const PdfWriterContext& context);
PdfDocumentInfo& EditDocumentInfo(PdfWriterContext& context);
[[nodiscard]] std::unique_ptr<PdfOutputBuffer> CreateOutputBuffer();
CPdfDocument* DocumentFromContext(PdfWriterContext* context);

// Append to the file being built; both return the number of bytes appended.
// The caller adds it to the current offset, as WriteBytes does.
size_t AppendOutput(PdfWriterContext& context, const void* bytes, size_t n);
size_t AppendFormatted(PdfWriterContext& context, const char* format, ...) __attribute__((format(printf, 2, 3)));
// Append and advance the current offset in one step.
void WriteBytes(PdfWriterContext& context, std::string_view bytes);
void WriteFormatted(PdfWriterContext& context, const char* format, ...) __attribute__((format(printf, 2, 3)));
// Hands what `output` holds to the file being written, if there is one.
void FlushOutput(PdfWriterContext& context);
// Records the current offset as where object `id` begins.
void BeginObject(PdfWriterContext& context, PdfObjectId id);
// Records `offset` as where object `id` begins.
void RecordObjectOffset(PdfWriterContext& context, PdfObjectId id, int64_t offset);
// The file's first line for the context's version.
[[nodiscard]] std::string PdfHeader(const PdfWriterContext& context);
[[nodiscard]] const uint8_t* GetOutputData(const PdfWriterContext& context);
[[nodiscard]] size_t GetOutputLength(const PdfWriterContext& context);

void SetCompression(PdfWriterContext& context, int on);
void RequirePdfVersion(PdfWriterContext& context, int major, int minor);
void SetOwnerPassword(PdfWriterContext& context, const char* text);
void SetUserPassword(PdfWriterContext& context, const char* text);
// Turns an 8-bit permission set into the P value and stores it.
int32_t SetPermissions(PdfWriterContext& context, int flags);

// The document holds no attached PDF files and its owner password is set.
[[nodiscard]] bool IsEncrypted(const PdfWriterContext& context);
[[nodiscard]] bool HasFormFields(const PdfWriterContext& context);

int64_t WritePdfFile(PdfWriterContext& context);
int64_t WriteInfo(PdfWriterContext& context, PdfObjectId id);
int64_t WriteEncryptDictionary(PdfWriterContext& context, PdfObjectId id);
int64_t WriteProcSet(PdfWriterContext& context, PdfObjectId id);
int64_t WriteXrefAndTrailer(PdfWriterContext& context, int32_t count);

// Shared helpers.
[[nodiscard]] std::string EscapePdfString(std::string_view bytes);
[[nodiscard]] std::string EscapePdfStringZ(const char* text);
void AppendEscaped(std::string& out, std::string_view bytes);
// One byte of a literal string, with its escape when it needs one.
inline void AppendEscapedByte(std::string& out, char c) {
  switch (c) {
    case '\b':
      out += "\\b";
      break;
    case '\t':
      out += "\\t";
      break;
    case '\n':
      out += "\\n";
      break;
    case '\f':
      out += "\\f";
      break;
    case '\r':
      out += "\\r";
      break;
    case '(':
      out += "\\(";
      break;
    case ')':
      out += "\\)";
      break;
    case '\\':
      out += "\\\\";
      break;
    default:
      out.push_back(c);
  }
}
// Packs digit pairs; other characters are skipped. Returns the byte count.
size_t HexToBytes(std::string_view hex, std::string& out);
// A zlib stream at level 6; false when zlib fails.
bool CompressBuffer(std::string_view bytes, std::string& out);
[[nodiscard]] int64_t GetFileSize(const std::string& path);

[[nodiscard]] inline float TwipsToPoints(float twips) { return twips * 0.05f; }
[[nodiscard]] long TwipsToPointsRounded(double twips);
[[nodiscard]] inline float PointsToTwips(float points) { return points * 20.0f; }
[[nodiscard]] long PointsToTwipsRounded(double points);
[[nodiscard]] inline float MillimetresToTwipsF(float mm) { return mm * 56.692913f; }

}  // namespace vexo::pdf
