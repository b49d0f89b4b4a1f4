#include "platform/host/document_model.h"

namespace vexo::host {

CWrapperStore& ElementStore() {
  // Never destroyed: documents held by other statics may go after it.
  static CWrapperStore* store = new CWrapperStore;
  return *store;
}

}  // namespace vexo::host
