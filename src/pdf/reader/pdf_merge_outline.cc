// The document's own bookmarks and links in the merged file: its outline
// items follow the file's own, and its links stand on their pages.
#include <cstdlib>
#include <set>

#include "pdf/document/pdf_page.h"
#include "pdf/reader/pdf_file.h"
#include "pdf/reader/pdf_scan.h"
#include "pdf/writer/annotation.h"
#include "pdf/writer/outline.h"
#include "pdf/writer/writer_context.h"

namespace vexo::pdf {

namespace {

std::string Reference(int32_t number) { return std::to_string(number) + " 0 R"; }

std::string ObjectText(int32_t number, const std::string& dictionary) {
  return std::to_string(number) + " 0 obj\n" + dictionary + "\nendobj\n";
}

}  // namespace

// Indexes count from 0; -1 stands for a page that the file does not have.
long CPdfFile::PageObjectAt(int index) const {
  const auto found = pages_.find(index);
  return found == pages_.end() ? -1 : found->second.object_number;
}

int32_t CPdfFile::LastOutlineItem(std::string_view root) const {
  // The chain of top items is walked from the root's last one (or its first,
  // when it names no last) to its true end, each item once.
  int32_t start = GetReference(root, "/Last");
  if (start < 1) start = GetReference(root, "/First");
  int32_t last = -1;
  std::set<int32_t> seen;
  // The set ends the walk when /Next leads back to an item already seen. If /Last names 9 and 9
  // still has a /Next of 12, the result is 12; an outline without readable items gives -1.
  for (int32_t item = start; item > 0 && seen.insert(item).second;) {
    const auto text = GetObjectText(item);
    if (!text) break;
    last = item;
    item = GetReference(*text, "/Next");
  }
  return last;
}

// Hangs the document's outline behind the file's top items: numbers are allotted, the items
// written, and then the old last item and the root are linked to them. A document without
// bookmarks is a success and changes nothing.
int CPdfFile::AppendDocumentOutline(PdfWriterContext& context) {
  if (context.first_outline == nullptr || context.last_outline == nullptr) return 1;
  auto catalog = GetObjectText(root_object_);
  if (!catalog) return 0;
  int32_t root = GetReference(*catalog, "/Outlines");
  auto root_text = root > 0 ? GetObjectText(root) : std::nullopt;
  // A file without a readable outline root gets an empty one, and the catalog is pointed at it.
  if (!root_text) {
    root = AppendObject("<< /Type /Outlines /Count 0 >>");
    root_text = GetObjectText(root);
    if (!root_text || !SetDictionaryValue(*catalog, "/Outlines", Reference(root))) return 0;
    ReplaceObject(root_object_, std::move(*catalog));
  }
  const int32_t previous = LastOutlineItem(*root_text);
  const int32_t first = size_;
  // The whole tree is numbered before any item is written, because items refer to one another.
  // Numbering starts at size_, which itself moves on only as the items are appended, so no other
  // object may be added in between.
  const int next = AllotOutlineNumbers(context.first_outline, first);
  if (next <= first) return 0;
  bool written = true;
  // Goes along the siblings and down into the children, passing itself as an argument since a
  // lambda cannot name itself. Only the very first item needs a /Prev into the file's own outline.
  const auto write = [&](const auto& self, PdfOutlineItem* item) -> void {
    for (; item != nullptr && written; item = item->next) {
      std::string text = OutlineItemText(context, *item, root, PageObjectAt(item->target_page_index), false);
      if (item == context.first_outline && previous > 0 && !SetDictionaryValue(text, "/Prev", Reference(previous))) {
        written = false;
        return;
      }
      AppendObjectText(item->object_number.number, ObjectText(item->object_number.number, text));
      self(self, item->first_child);
    }
  };
  write(write, context.first_outline);
  if (!written) return 0;
  // With an old last item, its /Next leads to the new ones and the root's /First stays. Without
  // one, the new items are the whole chain and /First must name them.
  if (auto previous_text = previous > 0 ? GetObjectText(previous) : std::nullopt) {
    if (!SetDictionaryValue(*previous_text, "/Next", Reference(first))) return 0;
    ReplaceObject(previous, std::move(*previous_text));
  } else if (!SetDictionaryValue(*root_text, "/First", Reference(first))) {
    return 0;
  }
  // A negative or missing count is taken as 0: with 4 new entries, 3 becomes 7 and -3 becomes 4.
  const int64_t count = std::max<int64_t>(GetIntValue(*root_text, "/Count"), 0) + context.outline_count;
  if (!SetDictionaryValue(*root_text, "/Last", Reference(context.last_outline->object_number.number)) ||
      !SetDictionaryValue(*root_text, "/Count", std::to_string(count))) {
    return 0;
  }
  ReplaceObject(root, std::move(*root_text));
  return 1;
}

// Targets are adjusted before any link text is built, as the text is made from the annotation as
// it then stands.
int CPdfFile::AppendDocumentLinks(PdfWriterContext& context) {
  ApplyRetargets(context);
  const auto page_object = [this](int index) { return PageObjectAt(index); };
  for (const auto& page : context.pages) {
    if (!page) continue;
    std::string links;
    for (const int index : page->Seen().annotations) {
      if (index < 0 || index >= static_cast<int>(context.annotations.size())) continue;
      const PdfAnnotation* annotation = context.annotations[static_cast<size_t>(index)].get();
      if (annotation == nullptr || annotation->kind != AnnotationKind::kLink ||
          !IsAnnotationWritable(context, *annotation)) {
        continue;
      }
      links += Reference(AppendObject(LinkAnnotationText(context, *annotation, page_object, false))) + " ";
    }
    // A page's links are gathered and added in one edit of the page; page numbers count from 1
    // here.
    if (!links.empty() && !AddAnnotationsToPage(page->GetNumber(), links)) return 0;
  }
  return 1;
}

}  // namespace vexo::pdf
