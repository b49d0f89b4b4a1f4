/*
 * Builds the tree of bookmarks and writes it as PDF objects. Items are linked by plain pointers,
 * while context.outline_items owns them. All items must be numbered before the root or any item is
 * written, because each names its neighbors, parent and children by object number. Numbering and
 * writing walk the tree in the same order, an item before its children and these before its next
 * sibling.
 */
#include "pdf/writer/outline.h"

#include "foundation/utf8.h"
#include "pdf/document/pdf_document.h"
#include "pdf/document/pdf_page.h"
#include "pdf/fonts/pdf_font.h"
#include "pdf/writer/annotation.h"
#include "pdf/writer/pdf_format.h"
#include "pdf/writer/security_handler.h"
#include "pdf/writer/text_encoding.h"

namespace vexo::pdf {
namespace {

// Puts the item directly behind the reference, on the same level. With A and C in place, adding B
// after A gives A, B, C, and the end of the list stays C.
void LinkAfter(PdfWriterContext& context, PdfOutlineItem* reference, PdfOutlineItem* item) {
  item->parent = reference->parent;
  item->previous = reference;
  item->next = reference->next;
  // The old neighbor has to be relinked before the next line overwrites the only pointer to it.
  if (reference->next != nullptr) reference->next->previous = item;
  reference->next = item;
  // The item is now the last of its level, so the end pointer moves too: that of the parent, or
  // that of the context for the top level.
  if (item->next == nullptr) {
    if (item->parent != nullptr) {
      item->parent->last_child = item;
    } else {
      context.last_outline = item;
    }
  }
}

void LinkAsLastChild(PdfOutlineItem* parent, PdfOutlineItem* item) {
  item->parent = parent;
  item->previous = parent->last_child;
  if (parent->last_child != nullptr) {
    parent->last_child->next = item;
  } else {
    parent->first_child = item;
  }
  parent->last_child = item;
}

// Keeps the numbers for /Count up to date as items are added. Going up from the parent, each
// ancestor counts the new item until a closed one has counted it: a child added to a closed A
// inside an open R raises A but not R.
void Count(PdfWriterContext& context, PdfOutlineItem* item) {
  if (item->parent == nullptr) {
    ++context.outline_count;
    return;
  }
  if (item->parent->open) ++context.outline_count;
  for (PdfOutlineItem* ancestor = item->parent; ancestor != nullptr; ancestor = ancestor->parent) {
    ++ancestor->descendant_count;
    if (!ancestor->open) break;
  }
}

// Picks the encoding of the title: UTF-8 text goes through EncodeInfoText, text of a font with a
// code page other than 1252 becomes UTF-16, and anything else, including a failed conversion,
// keeps its bytes.
std::string TitleBytes(PdfWriterContext& context, const PdfOutlineItem& item) {
  if (IsUtf8Text(item.title.c_str(), static_cast<int>(item.title.size()))) return EncodeInfoText(item.title);
  const CPdfFont* font = context.document ? context.document->GetFont(item.font_index) : nullptr;
  std::string bytes;
  if (font != nullptr && font->GetCodePage() != 1252 && font->ToUtf16BE(item.title, bytes)) return bytes;
  return item.title;
}

}  // namespace

PdfOutlineItem* AddOutlineItem(PdfWriterContext& context, const OutlineRequest& request) {
  if (request.target_page_number > static_cast<int>(context.pages.size())) return nullptr;
  auto owned = std::make_unique<PdfOutlineItem>();
  PdfOutlineItem* item = owned.get();
  item->open = request.open;
  // Page numbers count from 1 and indexes from 0, so page 3 gives 2. A number of 0 gives -1, which
  // WriteOutlineItem takes as no target.
  item->target_page_index = request.target_page_number - 1;
  if (request.target_page_number > 0) {
    item->destination = {request.view_type, request.left, request.top, request.right, request.bottom, request.zoom};
  }
  item->title = request.title;
  item->color = request.color;
  item->style_flags = static_cast<int16_t>(request.style_flags);
  item->font_index = request.font_index;

  PdfOutlineItem* reference = request.reference;
  // Without a reference the item goes to the end of the top level. The very first item becomes
  // both its start and its end.
  if (reference == nullptr) {
    if (context.last_outline == nullptr) {
      context.first_outline = context.last_outline = item;
    } else {
      LinkAfter(context, context.last_outline, item);
    }
  } else if (request.as_child) {
    LinkAsLastChild(reference, item);
  } else {
    LinkAfter(context, reference, item);
  }
  // Counting follows the parent pointer and therefore has to come after linking.
  Count(context, item);
  // The item itself stays at its place in memory when the vector grows, so the pointers in the
  // tree and the one returned remain valid as long as the context keeps it.
  context.outline_items.push_back(std::move(owned));
  return item;
}

int AllotOutlineNumbers(PdfOutlineItem* first, int next) {
  for (PdfOutlineItem* item = first; item != nullptr; item = item->next) {
    item->object_number = {next++};
    // The children are numbered before the next sibling. From 20 on, A with a child A1, followed
    // by B, gives A 20, A1 21 and B 22.
    next = AllotOutlineNumbers(item->first_child, next);
  }
  return next;
}

int64_t WriteOutlineRoot(PdfWriterContext& context, PdfObjectId id) {
  BeginObject(context, id);
  WriteFormatted(context, "%ld 0 obj\n<<\n/Type /Outlines\n/Count %ld\n", static_cast<long>(id.number),
                 static_cast<long>(context.outline_count));
  if (context.outline_count != 0 && context.first_outline != nullptr) {
    WriteFormatted(context, "/First %ld 0 R\n/Last %ld 0 R\n",
                   static_cast<long>(context.first_outline->object_number.number),
                   static_cast<long>(context.last_outline->object_number.number));
  }
  WriteBytes(context, ">>\nendobj\n");
  return context.current_offset;
}

std::string OutlineItemText(PdfWriterContext& context, const PdfOutlineItem& item, long root, long page_object,
                            bool encrypt) {
  const long parent = item.parent ? item.parent->object_number.number : root;
  std::string text = PdfFormat("<<\n/Parent %ld 0 R\n", parent);
  if (page_object > 0) {
    const PdfOutlineItem::Destination& to = item.destination;
    std::string destination;
    FormatDestination(destination, to.view_type, to.a, to.b, to.c, to.d, to.zoom);
    text += "/Dest [" + std::to_string(page_object) + " 0 R " + destination + "]\n";
  }
  AppendPdfFormat(text, "/C [%.4f %.4f %.4f]/F %d/Title (", item.color[0], item.color[1], item.color[2],
                  static_cast<int>(item.style_flags));
  std::string title = TitleBytes(context, item);
  // Encrypted before it is escaped, and under the number of the item, since the title is a string
  // inside that object.
  if (encrypt) EncryptIfNeeded(context, title, item.object_number.number);
  text += EscapePdfString(title) + ")\n";
  const auto reference = [&](const char* key, const PdfOutlineItem* other) {
    if (other) AppendPdfFormat(text, "%s %ld 0 R\n", key, static_cast<long>(other->object_number.number));
  };
  reference("/Next", item.next);
  reference("/Prev", item.previous);
  reference("/First", item.first_child);
  reference("/Last", item.last_child);
  if (item.descendant_count != 0) {
    // The sign tells the reader whether the item starts open: three items below a closed one give
    // "/Count -3". Without descendants the entry is left out.
    AppendPdfFormat(text, item.open ? "/Count %ld\n" : "/Count -%ld\n", static_cast<long>(item.descendant_count));
  }
  return text + ">>";
}

int64_t WriteOutlineItem(PdfWriterContext& context, PdfOutlineItem& item) {
  const PdfObjectId id = item.object_number;
  BeginObject(context, id);
  const int pages = static_cast<int>(context.pages.size());
  const int index = item.target_page_index;
  // An index out of range or an empty page slot gives -1, and the item is then written without
  // /Dest.
  const long page = index >= 0 && index < pages && context.pages[index] ? context.pages[index]->page_object.number : -1;
  WriteFormatted(context, "%ld 0 obj\n", static_cast<long>(id.number));
  WriteBytes(context, OutlineItemText(context, item, context.special.outline_root.number, page, true));
  WriteBytes(context, "\nendobj\n");
  return context.current_offset;
}

int64_t WriteOutlineSubtree(PdfWriterContext& context, PdfOutlineItem* first) {
  // Siblings are handled by the loop and only children by recursion, so the call depth follows the
  // nesting of the outline and not its length.
  for (PdfOutlineItem* item = first; item != nullptr; item = item->next) {
    WriteOutlineItem(context, *item);
    WriteOutlineSubtree(context, item->first_child);
  }
  return context.current_offset;
}

}  // namespace vexo::pdf
