#pragma once

#include <cstdint>

namespace vexo::imdb {

// A doubly linked chain of private-heap elements whose first two words are
// the links, as the members of result sets are kept.
struct ImdbListNode {
  ImdbListNode* next;
  ImdbListNode* prev;
};

struct ImdbList {
  ImdbListNode* first;
  ImdbListNode* last;
  uint32_t count;
};

// Links `node` right after `after`, or at the front when `after` is null.
void ImdbListInsert(ImdbList* list, ImdbListNode* node, ImdbListNode* after);
// Takes `node` out of the chain and returns it.
ImdbListNode* ImdbListUnlink(ImdbList* list, ImdbListNode* node);

}  // namespace vexo::imdb
