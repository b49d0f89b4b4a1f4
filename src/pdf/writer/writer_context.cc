#include "pdf/writer/writer_context.h"

#include <sys/stat.h>
#include <zlib.h>

#include <cstdarg>
#include <cstring>

#include "pdf/document/pdf_document.h"
#include "pdf/document/pdf_page.h"
#include "pdf/fonts/pdf_font.h"
#include "pdf/layout/image_record.h"
#include "pdf/writer/annotation.h"
#include "pdf/writer/outline.h"
#include "pdf/writer/pdf_format.h"
#include "platform/os/native_path.h"
#include "platform/os/replace_file.h"

namespace vexo::pdf {

const char* const kFileIdentifiers[2] = {"5665786f4c61796f7574504446000001", "5665786f4c61796f7574504446000002"};
const char* const kProducerText = "Vexo-Layout, VexoPDFLib Alpha-Version 1.0";

namespace {
constexpr size_t kFirstBufferSize = 25600;
// How much of a file written to disk is held before it is handed on.
constexpr size_t kFilePieceSize = size_t{1} << 20;

void HandOnFullPiece(PdfWriterContext& context) {
  if (context.file != nullptr && context.output->size() >= kFilePieceSize) FlushOutput(context);
}
}  // namespace

PdfWriterContext::PdfWriterContext() = default;
PdfWriterContext::~PdfWriterContext() = default;

namespace {
PdfDocumentInfo DefaultDocumentInfo() {
  PdfDocumentInfo info;
  info.producer = kProducerText;
  return info;
}
}  // namespace

const PdfDocumentInfo& GetDocumentInfo(const PdfWriterContext& context) {
  static const PdfDocumentInfo kDefault = DefaultDocumentInfo();
  return context.information != nullptr ? *context.information : kDefault;
}

PdfDocumentInfo& EditDocumentInfo(PdfWriterContext& context) {
  if (context.information == nullptr) context.information = std::make_unique<PdfDocumentInfo>(DefaultDocumentInfo());
  return *context.information;
}

int InitWriterContext(PdfWriterContext& context) {
  context.version_major = 1;
  context.version_minor = 4;
  context.information.reset();
  context.page_mode = PageMode::kUseNone;
  context.hide_toolbar = context.hide_menu_bar = context.hide_window_ui = 0;
  context.fit_window = context.center_window = 0;
  context.non_full_screen_page_mode = 0;
  context.right_to_left = 0;
  context.page_layout = PageLayout::kOneColumn;
  context.current_offset = 0;
  context.text_matrix = {1, 0, 0, 1, 0, 0};
  context.word_spacing = 0;
  context.inside_text = 0;
  context.compression = 0;
  context.hex_text = 0;
  context.default_tab_interval = 35;
  context.decimal_character = ',';
  context.default_style_flags = 0;
  context.default_scale = 100;
  return 1;
}

std::unique_ptr<PdfOutputBuffer> CreateOutputBuffer() {
  auto buffer = std::make_unique<PdfOutputBuffer>();
  buffer->reserve(kFirstBufferSize);
  return buffer;
}

CPdfDocument* DocumentFromContext(PdfWriterContext* context) { return context ? context->document : nullptr; }

size_t AppendOutput(PdfWriterContext& context, const void* bytes, size_t n) {
  if (!context.output || bytes == nullptr) return 0;
  context.output->append(static_cast<const char*>(bytes), n);
  HandOnFullPiece(context);
  return n;
}

size_t AppendFormatted(PdfWriterContext& context, const char* format, ...) {
  if (!context.output) return 0;
  const size_t before = context.output->size();
  va_list arguments;
  va_start(arguments, format);
  AppendPdfFormatV(*context.output, format, arguments);
  va_end(arguments);
  const size_t appended = context.output->size() - before;
  HandOnFullPiece(context);
  return appended;
}

void WriteBytes(PdfWriterContext& context, std::string_view bytes) {
  context.current_offset += static_cast<int64_t>(AppendOutput(context, bytes.data(), bytes.size()));
}

void WriteFormatted(PdfWriterContext& context, const char* format, ...) {
  if (!context.output) return;
  const size_t before = context.output->size();
  va_list arguments;
  va_start(arguments, format);
  AppendPdfFormatV(*context.output, format, arguments);
  va_end(arguments);
  context.current_offset += static_cast<int64_t>(context.output->size() - before);
  HandOnFullPiece(context);
}

void FlushOutput(PdfWriterContext& context) {
  if (context.file == nullptr || !context.output) return;
  if (!context.file->Write(*context.output)) context.file_failed = true;
  context.output->clear();
}

void BeginObject(PdfWriterContext& context, PdfObjectId id) { RecordObjectOffset(context, id, context.current_offset); }

std::string PdfHeader(const PdfWriterContext& context) {
  return "%PDF-" + std::to_string(context.version_major) + "." + std::to_string(context.version_minor) + "\n";
}

void RecordObjectOffset(PdfWriterContext& context, PdfObjectId id, int64_t offset) {
  if (id.number <= 0) return;
  const auto needed = static_cast<size_t>(id.number) + 1;
  if (needed >= context.object_offsets.size()) {
    // The table grows by whole steps, new entries free.
    size_t size = context.object_offsets.size();
    while (size <= needed) size += 10000;
    context.object_offsets.Grow(size);
  }
  context.object_offsets.Set(id.number, offset);
}

void PdfObjectOffsets::Reset(size_t count) {
  std::vector<int64_t>().swap(wide_);
  narrow_.clear();
  narrow_.shrink_to_fit();
  narrow_.assign(count, kNarrowNone);
}

void PdfObjectOffsets::Grow(size_t count, bool exact) {
  if (count <= size()) return;
  if (wide_.empty()) {
    if (exact) narrow_.reserve(count);
    narrow_.resize(count, kNarrowNone);
  } else {
    if (exact) wide_.reserve(count);
    wide_.resize(count, -1);
  }
}

void PdfObjectOffsets::Set(int32_t number, int64_t offset) {
  const auto at = static_cast<size_t>(number);
  if (wide_.empty() && offset >= 0 && offset < int64_t{kNarrowNone}) {
    narrow_[at] = static_cast<uint32_t>(offset);
    return;
  }
  if (wide_.empty()) {
    wide_.reserve(narrow_.size());
    for (const uint32_t narrow : narrow_) wide_.push_back(narrow == kNarrowNone ? -1 : int64_t{narrow});
    std::vector<uint32_t>().swap(narrow_);
  }
  wide_[at] = offset < 0 ? -1 : offset;
}

int64_t PdfObjectOffsets::Get(int32_t number) const {
  const auto at = static_cast<size_t>(number);
  if (!wide_.empty()) return wide_[at];
  return narrow_[at] == kNarrowNone ? -1 : int64_t{narrow_[at]};
}

const uint8_t* GetOutputData(const PdfWriterContext& context) {
  return context.output ? reinterpret_cast<const uint8_t*>(context.output->data()) : nullptr;
}

size_t GetOutputLength(const PdfWriterContext& context) { return context.output ? context.output->size() : 0; }

void SetCompression(PdfWriterContext& context, int on) {
  if (on == 0) {
    context.compression = 0;
    return;
  }
  if (context.filter_name.empty()) return;
  context.compression = 1;
  if (context.filter_name.find("FlateDecode") != std::string::npos) RequirePdfVersion(context, 1, 2);
}

void RequirePdfVersion(PdfWriterContext& context, int major, int minor) {
  if (context.version_major < major) {
    context.version_major = major;
    context.version_minor = minor;
  } else if (context.version_minor < minor) {
    context.version_minor = minor;
  }
}

void SetOwnerPassword(PdfWriterContext& context, const char* text) {
  if (text != nullptr) context.owner_password.assign(text, strnlen(text, kPasswordLength));
}

void SetUserPassword(PdfWriterContext& context, const char* text) {
  if (text != nullptr) context.user_password.assign(text, strnlen(text, kPasswordLength));
}

int32_t SetPermissions(PdfWriterContext& context, int flags) {
  static constexpr int kBitValues[8] = {4, 8, 16, 32, 256, 512, 1024, 2048};
  uint32_t value = 0xC0;
  for (int bit = 0; bit < 8; ++bit) {
    if (flags & (1 << bit)) value += kBitValues[bit];
  }
  value |= 0xFFFFF000u;
  context.permissions = static_cast<int32_t>(value);
  return context.permissions;
}

bool IsEncrypted(const PdfWriterContext& context) {
  return context.document != nullptr && context.document->IsEncrypted() != 0;
}

bool HasFormFields(const PdfWriterContext& context) {
  for (const auto& annotation : context.annotations) {
    if (annotation && annotation->kind == AnnotationKind::kWidget) return true;
  }
  return false;
}

void AppendEscaped(std::string& out, std::string_view bytes) {
  for (const char c : bytes) AppendEscapedByte(out, c);
}

std::string EscapePdfString(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size() + 8);
  AppendEscaped(out, bytes);
  return out;
}

std::string EscapePdfStringZ(const char* text) { return text ? EscapePdfString(text) : std::string(); }

size_t HexToBytes(std::string_view hex, std::string& out) {
  out.clear();
  int high = -1;
  for (const char c : hex) {
    int nibble;
    if (c >= '0' && c <= '9') {
      nibble = c - '0';
    } else if (c >= 'a' && c <= 'f') {
      nibble = c - 'a' + 10;
    } else if (c >= 'A' && c <= 'F') {
      nibble = c - 'A' + 10;
    } else {
      continue;
    }
    if (high < 0) {
      high = nibble;
    } else {
      out.push_back(static_cast<char>(high << 4 | nibble));
      high = -1;
    }
  }
  return out.size();
}

bool CompressBuffer(std::string_view bytes, std::string& out) {
  uLongf size = compressBound(static_cast<uLong>(bytes.size()));
  out.resize(size);
  if (compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(bytes.data()),
                static_cast<uLong>(bytes.size()), 6) != Z_OK) {
    out.clear();
    return false;
  }
  out.resize(size);
  return true;
}

int64_t GetFileSize(const std::string& path) {
  struct stat info {};
  if (::stat(NativePath(path).c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return 0;
  return static_cast<int64_t>(info.st_size);
}

long TwipsToPointsRounded(double twips) { return RoundHalfAway(twips * 0.05); }
long PointsToTwipsRounded(double points) { return RoundHalfAway(points * 20); }

}  // namespace vexo::pdf
