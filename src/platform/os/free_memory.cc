/*
 * Has glibc trim its heap; elsewhere the call does nothing.
 */
#include "platform/os/free_memory.h"

#include <malloc.h>

namespace vexo {

void ReturnFreeMemory() {
#if defined(__GLIBC__)
  (void)malloc_trim(0);
#endif
}

}  // namespace vexo
