#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "pdf/writer/writer_context.h"

namespace vexo {
class CTaskPool;
}  // namespace vexo

namespace vexo::pdf {

class CPdfFont;
class CPdfPage;
class PdfText;

// Content of the current page.
int SelectContentPage(PdfWriterContext& context, int page_number);
int AppendPageContent(PdfWriterContext& context, const void* bytes, size_t n, int page_index);
int AppendPageContent(PdfWriterContext& context, std::string_view bytes);
// Formats straight into the current page's content, as PdfFormat would;
// 0 when there is no such page or it is compressed.
int AppendPageFormat(PdfWriterContext& context, const char* format, ...) __attribute__((format(printf, 2, 3)));
// The operands as "%.4f" writes them, each followed by a blank, then the
// operator text: what AppendPageFormat makes of "%.4f ... %.4f op", without a
// format to read. 0 as there.
int AppendPageOperator(PdfWriterContext& context, std::initializer_list<double> operands, std::string_view op);
int AddFontToPage(PdfWriterContext& context, int font_index, int page_index);
int AddAnnotationToPage(PdfWriterContext& context, int annotation_index, int page_index);
void BeginText(PdfWriterContext& context);
void EndText(PdfWriterContext& context);
void SetWordSpacing(PdfWriterContext& context, float spacing);
void SetTextMatrix(PdfWriterContext& context, float a, float b, float c, float d, float e, float f);
void SetTextMatrixInt(PdfWriterContext& context, int a, int b, int c, int d, int e, int f);
// Selects a font of the document for the following text: "/Name size Tf".
int SetTextFont(PdfWriterContext& context, int font_index, float size_points);
// A null font is the document's current font.
int ShowText(PdfWriterContext& context, const PdfText& text, CPdfFont* font);
int ShowText(PdfWriterContext& context, const char* text, CPdfFont* font);

// Run on each page while the numbers are given out.
int PruneUnusedResources(PdfWriterContext& context, int page_number);
int CompressPageContents(PdfWriterContext& context, int page_number);
// The most that one piece of deflate takes: what passes it cannot be
// deflated in one call, and so stands in no page's content.
constexpr size_t kMostDeflatedAtOnce = UINT32_MAX / 2;
// Appends `bytes` as raw deflate blocks at the file's level; the last piece
// of a stream ends with the final block, any other on a byte boundary, so
// that pieces deflated apart join into one stream. False when zlib fails.
bool AppendDeflatePiece(std::string_view bytes, bool last, std::string& out);
// Inflates raw deflate blocks of a known length into the end of `out`.
bool AppendInflatedPiece(std::string_view blocks, size_t length, std::string& out);
// Deflates the page's content in place, joined with a body kept deflated:
// 0, or 3 when zlib fails. It reads and
// writes nothing but the page, so it may run on another thread.
int CompressPage(CPdfPage& page);
// For a page that takes no more content: prunes its resources and hands it to
// `compressor`. Until the compressor has been waited for, the page takes no
// content and its content must not be read. Nothing happens without
// compression or when the page is compressed already.
void SealPage(PdfWriterContext& context, CPdfPage& page, CTaskPool& compressor);

// The blocks of a body that wait in the scratch file or the output file,
// appended to `out`; false when they cannot be read.
bool ReadSpilledBlocks(PdfWriterContext& context, const CPdfPage& page, std::string& out);
// Writes the blocks of a body let go before the save into the output file
// begun ahead, as the content stream `page.body_object`, and keeps their
// place; false, with nothing kept, when there is no such file or it fails.
// The caller holds `spill_lock`.
bool WriteBodyToFile(PdfWriterContext& context, CPdfPage& page, std::string_view blocks);
// Hands the deflated blocks of `page`'s body (null: lost) to the file begun
// ahead in the order of the bodies' numbers: each whose turn has come is
// written, or, when the file fails, kept by the page in the scratch file or in
// memory. With `all`, those still waiting behind a number that never came are
// written too (the save's last call). The caller holds `spill_lock`.
void WriteBodiesInTurn(PdfWriterContext& context, CPdfPage* page, std::unique_ptr<std::string> blocks, bool all);
// Keeps a body's blocks in the scratch file, or in memory when it fails.
void KeepBodyApart(PdfWriterContext& context, CPdfPage& page, std::string blocks);

int64_t WritePageObject(PdfWriterContext& context, CPdfPage& page);
int64_t WritePageContents(PdfWriterContext& context, CPdfPage& page);
int64_t WritePageTree(PdfWriterContext& context, PdfObjectId id);
int64_t WriteCatalog(PdfWriterContext& context, PdfObjectId id);

}  // namespace vexo::pdf
