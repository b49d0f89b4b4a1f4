#pragma once

namespace vexo {

// Hands the free pages of the heap back to the system. A step that has just
// let go of many small blocks calls it before it asks for large ones: those
// come from fresh pages, and the freed small blocks would otherwise stay
// resident beside them.
void ReturnFreeMemory();

}  // namespace vexo
