/*
 * Splices nodes in and out in constant time without allocating or freeing; `after` and a node to
 * unlink must already be in that list.
 */
#include "imdb/storage/result_list.h"

namespace vexo::imdb {

void ImdbListInsert(ImdbList* list, ImdbListNode* node, ImdbListNode* after) {
  // Null when `node` becomes the last; in an empty list it becomes both ends.
  ImdbListNode* next = after ? after->next : list->first;
  node->next = next;
  node->prev = after;
  if (after) {
    after->next = node;
  } else {
    list->first = node;
  }
  if (next) {
    next->prev = node;
  } else {
    list->last = node;
  }
  ++list->count;
}

ImdbListNode* ImdbListUnlink(ImdbList* list, ImdbListNode* node) {
  if (node->prev) {
    node->prev->next = node->next;
  } else {
    list->first = node->next;
  }
  if (node->next) {
    node->next->prev = node->prev;
  } else {
    list->last = node->prev;
  }
  // Cleared only after both neighbours were reached through these links.
  node->next = node->prev = nullptr;
  --list->count;
  return node;
}

}  // namespace vexo::imdb
