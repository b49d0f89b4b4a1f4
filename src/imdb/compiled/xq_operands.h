#pragma once

// Path operands as the XQuery steps take them from the operand stack: a
// head and, for ORed paths, the alternatives that lie below it.

#include <array>
#include <cstdint>

#include "imdb/compiled/engine.h"
#include "imdb/compiled/xml_nodes.h"

namespace vexo::imdb::compiled {

struct ImdbPathOperands {
  std::array<ImdbToken*, kMaxPathOperands> items{};
  uint32_t count = 0;

  [[nodiscard]] ImdbToken* Head() const { return items[0]; }
};

inline bool IsPathOperand(const ImdbToken* value) { return value && value->kind == kValueColumn; }

// Takes `head` and, when it is ORed, the further alternatives that its
// integer counts (the head included) from the stack. False with error 16
// beyond the limit.
bool ImdbPopAlternatives(CImdbEngine& e, ImdbToken* head, ImdbPathOperands* path);

// Appends the nodes below `context` that the path selects to v's list, in
// chain order.
bool ImdbAppendNodesBelow(CImdbEngine& e, uint32_t v, uint8_t* context, const ImdbPathOperands& path);

// Calls `visit` on each node that the path selects below its variable's
// current node, in chain order, until `visit` answers true. The answer:
// 1 when `visit` accepted a node, 0 when none, -1 when the engine's error
// is set. `found` tells whether any node was selected.
template <class Visit>
int ImdbForFoundNodes(CImdbEngine& e, const ImdbPathOperands& path, bool* found, Visit visit) {
  *found = false;
  uint8_t* context = e.rowArray[path.Head()->levelLink];
  if (!context) return 0;
  int32_t level = CImdbEngine::GetNodeLevel(context);
  uint32_t length = 0;
  CImdbEngine::GetNodePath(context, &length);
  for (uint8_t* n = context;;) {
    n = e.FindNextPathMatch(context, n, path.items.data(), &level, length, path.count);
    if (e.error) return -1;
    if (!n) return 0;
    *found = true;
    if (visit(n)) return 1;
    if (e.error) return -1;
  }
}

}  // namespace vexo::imdb::compiled
