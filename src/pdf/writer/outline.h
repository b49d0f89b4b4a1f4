#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "pdf/writer/writer_context.h"

namespace vexo::pdf {

// One entry of the outline tree.
struct PdfOutlineItem {
  PdfObjectId object_number;
  int descendant_count = 0;
  int target_page_index = 0;  // negative: the item carries an action
  int open = 0;
  // Where the item points on its page, in points, as FormatDestination
  // writes it when the item is written; a view of -1 writes nothing.
  struct Destination {
    int32_t view_type = -1;
    int32_t a = 0, b = 0, c = 0, d = 0;
    float zoom = 0;
  };
  Destination destination;
  std::string title;
  std::array<float, 3> color{};
  int16_t style_flags = 0;
  int font_index = 0;
  PdfOutlineItem* parent = nullptr;
  PdfOutlineItem* previous = nullptr;
  PdfOutlineItem* next = nullptr;
  PdfOutlineItem* first_child = nullptr;
  PdfOutlineItem* last_child = nullptr;
};

struct OutlineRequest {
  PdfOutlineItem* reference = nullptr;
  bool as_child = false;
  int target_page_number = 0;
  int view_type = 1;
  int left = 0, top = 0, right = 0, bottom = 0;  // points
  float zoom = 0;
  std::string title;
  std::array<float, 3> color{};
  int style_flags = 0;
  int font_index = 0;
  int open = 0;
};

// Links a new item into the tree; null when the target page is beyond the
// last page or the title or destination cannot be built.
PdfOutlineItem* AddOutlineItem(PdfWriterContext& context, const OutlineRequest& request);

int64_t WriteOutlineRoot(PdfWriterContext& context, PdfObjectId id);
int64_t WriteOutlineItem(PdfWriterContext& context, PdfOutlineItem& item);
// The item's dictionary, "<<" through ">>": a top item's parent is `root`,
// its destination on `page_object` (0 or less: none); its title encrypted
// when asked.
std::string OutlineItemText(PdfWriterContext& context, const PdfOutlineItem& item, long root, long page_object,
                            bool encrypt);
int64_t WriteOutlineSubtree(PdfWriterContext& context, PdfOutlineItem* first);
// Numbers the tree depth first from `next`; returns the next free number.
int AllotOutlineNumbers(PdfOutlineItem* first, int next);

}  // namespace vexo::pdf
