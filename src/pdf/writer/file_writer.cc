/*
 * Assembles the complete PDF from a writer context in one forward pass: header, objects,
 * cross-reference table, trailer. Numbering comes first, because objects written early, such as
 * the catalog and the pages, refer by number to objects written later. The numbering step also
 * prunes and compresses the pages that are still open, since the number of streams a page needs
 * depends on the outcome. The offsets gathered in context.object_offsets while objects are written
 * become the table at the end. Failures along the way are noted in context.file_failed, which
 * turns the final size into 0.
 */
#include <cstdlib>
#include <string>
#include <vector>

#include "foundation/parallel_for.h"
#include "foundation/utf8.h"
#include "pdf/document/pdf_document.h"
#include "pdf/document/pdf_layer.h"
#include "pdf/document/pdf_page.h"
#include "pdf/fonts/pdf_font.h"
#include "pdf/layout/image_record.h"
#include "pdf/writer/annotation.h"
#include "pdf/writer/outline.h"
#include "pdf/writer/page_writer.h"
#include "pdf/writer/security_handler.h"
#include "pdf/writer/text_encoding.h"
#include "pdf/writer/writer_context.h"
#include "platform/os/replace_file.h"

namespace vexo::pdf {
namespace {

// Numbers every object of the file, in the order in which they are written.
int AllotNumbers(PdfWriterContext& context, CPdfDocument& document) {
  // The bodies written ahead hold the numbers before.
  int next = context.next_ahead_number;
  // Cleared first, because WritePdfFile and WriteCatalog both test IsSet() to decide whether the
  // form object is written and mentioned; a number left from an earlier run would point to
  // nothing.
  context.special.acro_form = {};
  if (HasFormFields(context)) context.special.acro_form = {next++};
  std::vector<int> open_pages;
  for (auto& page : context.pages) {
    if (!page) continue;
    page->page_object = {next++};
    page->contents_object = {next++};
    if (!page->compressed) open_pages.push_back(page->GetNumber());
  }
  // Each page touches only its own content and resource lists.
  ParallelFor(open_pages.size(), [&](size_t i) {
    // Pruning looks for resource names in the readable content, so it has to come before
    // compression. Both calls return without effect for a page that is already sealed.
    PruneUnusedResources(context, open_pages[i]);
    CompressPageContents(context, open_pages[i]);
  });
  // A page whose body stands apart has a stream behind it only when content follows the body.
  for (auto& page : context.pages) {
    // This waits until the loop above is done, because body_apart and the size of the tail stream
    // are settled only when the page is compressed. A page without a tail gets an unset number,
    // which keeps the tail out of both /Contents and the written objects.
    if (page) page->tail_object = page->body_apart && page->TailStreamSize() > 0 ? PdfObjectId{next++} : PdfObjectId{};
  }
  for (int i = 0; i < document.GetFontCount(); ++i) {
    CPdfFont* font = document.GetFont(i);
    font->SetEmbedding(document.GetEmbedFonts());
    // A font takes the numbers it needs from next on and hands back the first one after them, so
    // numbering stays without gaps whatever the font uses.
    next = font->AllotObjectNumbers(next);
  }
  for (auto& image : context.images) next = AllotImageNumbers(*image, next);
  for (auto& annotation : context.annotations) {
    annotation->object_number = {next++};
    // Only widgets go on to appearance numbers: a button takes one for each slot of the array, a
    // text field just the first slot. For other annotations the slots stay unset.
    annotation->appearance_numbers = {};
    if (annotation->kind != AnnotationKind::kWidget) continue;
    if (annotation->field_type == FieldType::kButton) {
      for (PdfObjectId& id : annotation->appearance_numbers) id = {next++};
    } else if (annotation->field_type == FieldType::kText) {
      annotation->appearance_numbers[0] = {next++};
    }
  }
  for (int i = 0; i < document.GetLayerCount(); ++i) document.GetLayer(i)->SetObjectNumber({next++});
  next = AllotOutlineNumbers(context.first_outline, next);
  // The returned value is one past this number. It serves as the number of the encryption
  // dictionary if there is one, and otherwise as the size of the cross-reference table.
  context.special.info = {next++};
  return next;
}

void WriteFonts(PdfWriterContext& context, CPdfDocument& document) {
  std::vector<std::string> texts;
  for (int i = 0; i < document.GetFontCount(); ++i) {
    texts.clear();
    document.GetFont(i)->GetObjectTexts(texts);
    for (const std::string& text : texts) {
      // Font texts bring their own "N 0 obj" head, and the number for the offset table is read
      // back from it: strtol stops at the first blank, so "17 0 obj" gives 17. A text therefore
      // has to begin with its object number.
      BeginObject(context, {static_cast<int32_t>(std::strtol(text.c_str(), nullptr, 10))});
      WriteBytes(context, text);
    }
  }
}

void WriteInfoText(PdfWriterContext& context, const char* key, const std::string& text, PdfObjectId id) {
  std::string bytes = EncodeInfoText(text);
  // The order of the steps matters: encryption works on the encoded bytes, and escaping comes last
  // because encrypted bytes may contain parentheses or backslashes that would end the string
  // early. The id is that of the object holding the string, as the key depends on it.
  EncryptIfNeeded(context, bytes, id.number);
  WriteFormatted(context, "%s (", key);
  WriteBytes(context, EscapePdfString(bytes));
  WriteBytes(context, ")\n");
}

}  // namespace

// Returns the size of the file, or 0 when there is no document, no output string or some step
// failed. The previous content of the output string is dropped.
int64_t WritePdfFile(PdfWriterContext& context) {
  CPdfDocument* document = context.document;
  if (document == nullptr || !context.output) return 0;
  context.output->clear();
  context.file_failed = false;
  context.object_offsets.Reset(10000);
  // A file begun ahead holds the header and the bodies of the pages let go.
  context.bodies_in_output = context.file != nullptr && context.file == context.body_file;
  if (context.bodies_in_output) {
    // New objects are appended behind the bodies already in the file, so offsets count from its
    // present size and not from zero.
    context.current_offset = static_cast<int64_t>(context.file->Size());
    const std::string header = PdfHeader(context);
    // A version raised since goes into the header, which keeps its length.
    if (header != context.header_text) {
      // Only a header of equal length can be written over the old one, since the bodies behind it
      // stay where they are and their offsets are fixed.
      if (header.size() != context.header_text.size() || !context.file->WriteAt(0, header)) {
        context.file_failed = true;
      }
      context.header_text = header;
    }
  } else {
    context.current_offset = 0;
    WriteBytes(context, PdfHeader(context));
  }
  context.object_offsets.Set(0, 0);

  int next = AllotNumbers(context, *document);
  // Every number is given out now but the encryption dictionary's, and the
  // table is grown once to hold them.
  context.object_offsets.Grow(static_cast<size_t>(next) + 2, true);
  // A file written to disk goes on in pieces; one made in memory is made in one.
  if (context.file == nullptr) {
    // The estimate only spares the string repeated growth. Two pages with 10000 bytes of streams
    // each give 4096 + 2 * 10512 = 25120. Fonts and images are not counted, so the string may
    // still grow.
    size_t estimate = 4096;
    for (const auto& page : context.pages) {
      if (page) estimate += page->HeadStreamSize() + page->body_spill_size + page->TailStreamSize() + 512;
    }
    context.output->reserve(estimate);
  }
  // AllotNumbers does not hand out the numbers of the catalog, outline root, page tree and
  // procedure set; they have to stand in context.special before this function is called.
  WriteCatalog(context, context.special.catalog);
  WriteOutlineRoot(context, context.special.outline_root);
  WritePageTree(context, context.special.page_tree);
  WriteProcSet(context, context.special.proc_set);
  if (context.special.acro_form.IsSet()) WriteAcroForm(context, context.special.acro_form);
  for (auto& page : context.pages) {
    if (!page) continue;
    WritePageObject(context, *page);
    WritePageContents(context, *page);
  }
  WriteFonts(context, *document);
  for (auto& image : context.images) WriteImageXObject(context, *image, next);
  for (auto& annotation : context.annotations) {
    if (annotation) WriteAnnotation(context, *annotation);
  }
  for (int i = 0; i < document->GetLayerCount(); ++i) {
    const CPdfLayer* layer = document->GetLayer(i);
    std::string text;
    layer->GetObjectText(text);
    BeginObject(context, layer->GetObjectNumber());
    WriteBytes(context, text);
  }
  WriteOutlineSubtree(context, context.first_outline);
  WriteInfo(context, context.special.info);
  context.special.encrypt = {};
  if (IsEncrypted(context)) {
    // The dictionary takes its number after all other objects are written. If next is 40 here, it
    // becomes object 40 and the table is written with a count of 41, for entries 0 to 40.
    context.special.encrypt = {next++};
    WriteEncryptDictionary(context, context.special.encrypt);
  }
  const int64_t size = WriteXrefAndTrailer(context, next);
  FlushOutput(context);
  // The flag is read after the flush, so a failure noted at any step before this point makes the
  // result 0.
  return context.file_failed ? 0 : size;
}

int64_t WriteInfo(PdfWriterContext& context, PdfObjectId id) {
  BeginObject(context, id);
  WriteFormatted(context, "%ld 0 obj\n<<\n", static_cast<long>(id.number));
  const PdfDocumentInfo& info = GetDocumentInfo(context);
  WriteInfoText(context, "/Author", info.author, id);
  WriteInfoText(context, "/CreationDate", info.creation_date, id);
  WriteInfoText(context, "/ModDate", info.mod_date, id);
  WriteInfoText(context, "/Creator", info.creator, id);
  WriteInfoText(context, "/Producer", info.producer, id);
  WriteInfoText(context, "/Title", info.title, id);
  WriteInfoText(context, "/Subject", info.subject, id);
  WriteInfoText(context, "/Keywords", info.keywords, id);
  WriteBytes(context, ">>\nendobj\n");
  return context.current_offset;
}

int64_t WriteEncryptDictionary(PdfWriterContext& context, PdfObjectId id) {
  // O and U are made from the passwords and permissions of this moment.
  std::string probe;
  // The probe is empty and its result is not used; the call has to come before owner_value and
  // user_value are read below.
  EncryptBuffer(context, probe, id.number, 0);
  BeginObject(context, id);
  WriteFormatted(context, "%ld 0 obj\n", static_cast<long>(id.number));
  WriteBytes(context, "<<\n/Filter /Standard\n/R 3\n/O (");
  // The length is given explicitly because the 32 bytes are binary and may contain zeros. They are
  // escaped but not encrypted: a reader needs them to work out the key in the first place.
  WriteBytes(context, EscapePdfString({reinterpret_cast<const char*>(context.owner_value.data()), 32}));
  WriteBytes(context, ")\n/U (");
  WriteBytes(context, EscapePdfString({reinterpret_cast<const char*>(context.user_value.data()), 32}));
  WriteBytes(context, ")\n");
  // Printed as a signed number, so permissions with the high bits set come out negative: the bits
  // 0xFFFFFFFC are written as -4.
  WriteFormatted(context, "/P %d\n", context.permissions);
  WriteBytes(context, "/V 2\n/Length 128\n>>\nendobj\n");
  return context.current_offset;
}

int64_t WriteProcSet(PdfWriterContext& context, PdfObjectId id) {
  BeginObject(context, id);
  WriteFormatted(context, "%ld 0 obj\n", static_cast<long>(id.number));
  // One array serves all pages, which refer to it by number. With the bits for B and C set it
  // reads "[/PDF /Text /ImageB /ImageC ]".
  if (!context.images.empty()) {
    WriteBytes(context, "[/PDF /Text ");
    if (context.image_proc_bits & kProcSetImageB) WriteBytes(context, "/ImageB ");
    if (context.image_proc_bits & kProcSetImageC) WriteBytes(context, "/ImageC ");
    if (context.image_proc_bits & kProcSetImageI) WriteBytes(context, "/ImageI ");
    WriteBytes(context, "]\n");
  } else {
    WriteBytes(context, "[/PDF /Text]\n");
  }
  WriteBytes(context, "endobj\n");
  return context.current_offset;
}

// The count is one past the highest object number, as /Size demands; entries run from 0 to count -
// 1.
int64_t WriteXrefAndTrailer(PdfWriterContext& context, int32_t count) {
  context.xref_offset = context.current_offset;
  context.object_offsets.Grow(static_cast<size_t>(count));
  // Numbers whose object was not written are free entries, linked from entry 0.
  std::vector<int32_t> free_numbers;
  for (int32_t n = 1; n < count; ++n) {
    if (context.object_offsets.Get(n) < 0) free_numbers.push_back(n);
  }
  WriteFormatted(context, "xref\n0 %ld\n", static_cast<long>(count));
  if (free_numbers.empty()) {
    WriteBytes(context, "0000000000 65535 f \n");
  } else {
    // Entry 0 heads the chain of free entries. With objects 2 and 4 not written, entry 0 links to
    // 2, entry 2 to 4, and entry 4 back to 0.
    WriteFormatted(context, "%010ld 65535 f \n", static_cast<long>(free_numbers.front()));
  }
  size_t next_free = 0;
  for (int32_t n = 1; n < count; ++n) {
    const int64_t offset = context.object_offsets.Get(n);
    if (offset >= 0) {
      // Entries must be exactly 20 bytes long, which is why the numbers are padded with zeros and
      // a blank stands before the line end.
      WriteFormatted(context, "%010ld 00000 n \n", static_cast<long>(offset));
    } else {
      ++next_free;
      const long link = next_free < free_numbers.size() ? free_numbers[next_free] : 0;
      WriteFormatted(context, "%010ld 00001 f \n", link);
    }
  }
  WriteBytes(context, "trailer\n<<\n");
  WriteFormatted(context, "/Size %ld\n", static_cast<long>(count));
  WriteFormatted(context, "/Root %ld 0 R\n", static_cast<long>(context.special.catalog.number));
  if (context.special.encrypt.IsSet()) {
    WriteFormatted(context, "/Encrypt %ld 0 R\n", static_cast<long>(context.special.encrypt.number));
  }
  WriteFormatted(context, "/Info %ld 0 R\n", static_cast<long>(context.special.info.number));
  // The first identifier is the one that the document key was made from.
  std::string first = kFileIdentifiers[0];
  if (!context.file_identifier.empty()) {
    std::string bytes;
    HexToBytes(context.file_identifier, bytes);
    // Going through bytes and back gives 16 bytes and so 32 lower-case digits, whatever the length
    // of the stored text: a shorter identifier is filled up with zeros, a longer one is cut.
    bytes.resize(16, '\0');
    static constexpr char kHex[] = "0123456789abcdef";
    first.clear();
    for (const char c : bytes) {
      // Without the cast, a byte from 0x80 up could be negative and index before the table. 0xA7
      // gives "a" and then "7".
      first += kHex[static_cast<unsigned char>(c) >> 4];
      first += kHex[static_cast<unsigned char>(c) & 15];
    }
  }
  WriteFormatted(context, "/ID[<%s><%s>]\n", first.c_str(), kFileIdentifiers[1]);
  WriteBytes(context, ">>\n");
  WriteFormatted(context, "startxref\n%ld\n", static_cast<long>(context.xref_offset));
  WriteFormatted(context, "%%%%EOF\n");
  return context.current_offset;
}

}  // namespace vexo::pdf
