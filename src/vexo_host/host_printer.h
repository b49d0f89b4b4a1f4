#pragma once

#include <ostream>
#include <string>

namespace vexo::host {

class CHostRoot;
class CWidget;

// Panels, dialogs and trees as tidy text: one widget a line, indented by
// depth; hidden widgets are left out.
void PrintWidgetTree(const CHostRoot& root, const CWidget& widget, std::ostream& out);
[[nodiscard]] std::string DescribeWidget(const CHostRoot& root, const CWidget& widget);
void PrintTree(const CHostRoot& root, CWidget& tree, std::ostream& out);
// The widgets of a tree row that take room, with their left and right edges
// in the row: pictures as their number, texts with their alignment, buttons
// as their caption.
void PrintRowFrames(const CWidget& row, std::ostream& out);

}  // namespace vexo::host
