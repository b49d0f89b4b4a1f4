#include "model/rename_listener.h"

#include <atomic>

#include "model/reference_registry.h"

namespace vexo {

ListenerIdentity NextListenerIdentity() {
  static std::atomic<ListenerIdentity> next{1};
  return next.fetch_add(1, std::memory_order_relaxed);
}

// Each listener joins its registry list for its life, when a registry exists.
#define VEXO_LISTENER_LIFETIME(N)                                                                                   \
  CRenameListener##N::CRenameListener##N(ListenerCode code) : code_(code) {                                         \
    if (CReferenceRegistry* registry = GetReferenceRegistry()) registry->AddListener##N(this);                      \
  }                                                                                                                 \
  CRenameListener##N::CRenameListener##N(const CRenameListener##N& other) : CSyncEngineBase(), code_(other.code_) { \
    if (CReferenceRegistry* registry = GetReferenceRegistry()) registry->AddListener##N(this);                      \
  }                                                                                                                 \
  CRenameListener##N::~CRenameListener##N() {                                                                       \
    if (CReferenceRegistry* registry = GetReferenceRegistry()) registry->RemoveListener##N(this);                   \
  }

VEXO_LISTENER_LIFETIME(1)
VEXO_LISTENER_LIFETIME(2)
VEXO_LISTENER_LIFETIME(3)
VEXO_LISTENER_LIFETIME(4)
VEXO_LISTENER_LIFETIME(5)

#undef VEXO_LISTENER_LIFETIME

}  // namespace vexo
