/*
 * Turns host widgets into plain text for the shell. PrintLevel walks from a widget down to its
 * children and asks DescribeWidget for a widget's line, but takes the rows of a tree view from its
 * manager. PrintRowFrames is a separate walk that reports the edges of a row's widgets. No state
 * is kept between calls.
 */
#include "host_printer.h"

#include <functional>

#include "platform/host/host_root.h"
#include "platform/host/tree_view.h"

namespace vexo::host {
namespace {

// The first entry with the number wins. Without an entry, or without resources, the number itself
// is shown: 7 gives "[picture 7]".
std::string PictureGlyph(const CHostRoot& root, int32_t picture) {
  if (const PlugInResources* resources = root.GetResources()) {
    for (const PictureEntry& entry : resources->pictures) {
      if (entry.id == picture) return entry.glyph;
    }
  }
  return "[picture " + std::to_string(picture) + "]";
}

// A hidden widget ends the walk here, so its children stay out even if they are visible
// themselves.
void PrintLevel(const CHostRoot& root, const CWidget& widget, int depth, std::ostream& out) {
  if (!widget.IsVisible()) return;
  out << std::string(static_cast<size_t>(depth) * 2, ' ') << DescribeWidget(root, widget) << "\n";
  if (widget.GetKind() == WidgetKind::kTreeView) {
    if (auto* manager = widget.FindAs<CTreeViewMgr>(InterfaceID{0x66B})) {
      for (const CTreeViewMgr::Row& row : manager->GetRows()) {
        // Rows start one step deeper than their tree: under a tree at depth 1, a row of depth 0
        // gets (1 + 1 + 0) * 2 = 4 blanks.
        out << std::string(static_cast<size_t>(depth + 1 + row.depth) * 2, ' ')
            << (manager->IsSelected(row.node.get()) ? "* " : "- ") << RowText(row) << "\n";
      }
      // The manager may hold just a part of the rows. GetFirstRow counts from 0 and the text from
      // 1: first row 10 with 5 of 40 rows prints "(rows 11-15 of 40)".
      if (manager->GetTotalRowCount() > static_cast<int32_t>(manager->GetRows().size())) {
        out << std::string(static_cast<size_t>(depth + 1) * 2, ' ') << "(rows " << manager->GetFirstRow() + 1 << "-"
            << manager->GetFirstRow() + static_cast<int32_t>(manager->GetRows().size()) << " of "
            << manager->GetTotalRowCount() << ")\n";
      }
    }
    // The rows stand for the tree's content, so its child widgets are not walked as well.
    return;
  }
  for (const auto& child : widget.GetChildren()) PrintLevel(root, *child, depth + 1, out);
}

}  // namespace

std::string DescribeWidget(const CHostRoot& root, const CWidget& widget) {
  const std::string text = root.ShownText(widget);
  std::string line;
  switch (widget.GetKind()) {
    case WidgetKind::kPanel:
    case WidgetKind::kDialog:
      line = "== " + text + " ==";
      break;
    case WidgetKind::kPage:
      line = "-- page --";
      break;
    case WidgetKind::kGroup:
      line = text.empty() ? "+ group" : "+ " + text;
      break;
    case WidgetKind::kStaticText:
      line = text;
      break;
    case WidgetKind::kEditBox:
      line = "[" + text + "]";
      break;
    case WidgetKind::kPasswordBox:
      // One star for each byte of the text, which itself stays out of the line.
      line = "[" + std::string(text.size(), '*') + "]";
      break;
    case WidgetKind::kButton:
      line = "(" + text + ")";
      break;
    case WidgetKind::kPictureButton:
      line = PictureGlyph(root, widget.GetPicture());
      if (!widget.GetTip().empty()) line += " " + root.Translate(widget.GetTip());
      break;
    case WidgetKind::kCheckBox:
      line = std::string(widget.IsSelected() ? "[x] " : "[ ] ") + text;
      break;
    case WidgetKind::kDropDown: {
      line = "<" + widget.GetSelectedEntry() + ">";
      const auto& entries = widget.GetEntries();
      if (!entries.empty()) {
        line += " of";
        for (const std::string& entry : entries) line += " \"" + entry + "\"";
      }
      break;
    }
    case WidgetKind::kTreeView:
      line = "tree";
      break;
    case WidgetKind::kTreeRow:
    case WidgetKind::kContainer:
      line = text;
      break;
  }
  if (!widget.IsEnabled()) line += "  (disabled)";
  return line;
}

void PrintWidgetTree(const CHostRoot& root, const CWidget& widget, std::ostream& out) {
  PrintLevel(root, widget, 0, out);
}

void PrintTree(const CHostRoot& root, CWidget& tree, std::ostream& out) { PrintLevel(root, tree, 0, out); }

void PrintRowFrames(const CWidget& row, std::ostream& out) {
  // Indexed by the numeric value of the alignment, so the order must follow that enum.
  static const char* const kAlignments[] = {"left", "center", "right"};
  out << "row 0-" << row.GetFrame().right << "\n";
  const std::function<void(const CWidget&, int32_t, int)> print = [&](const CWidget& widget, int32_t origin,
                                                                      int depth) {
    for (const auto& child : widget.GetChildren()) {
      if (!child->IsVisible() || child->GetFrame().Width() <= 0) continue;
      // Frames are relative to the parent, so the origin adds up on the way down: a child at 5-15
      // in a widget at 20 prints as 25-35.
      const int32_t left = origin + child->GetFrame().left;
      out << std::string(static_cast<size_t>(depth) * 2, ' ') << HexText(child->GetID().value()) << " " << left << "-"
          << origin + child->GetFrame().right;
      switch (child->GetKind()) {
        case WidgetKind::kPictureButton:
          out << " [" << child->GetPicture() << "]";
          break;
        case WidgetKind::kStaticText:
          out << " " << kAlignments[static_cast<int>(child->GetAlignment())] << " \"" << child->GetText() << "\"";
          break;
        case WidgetKind::kButton:
          out << " [" << child->GetText() << "]";
          break;
        default:
          break;
      }
      if (!child->IsEnabled()) out << " (disabled)";
      out << "\n";
      print(*child, left, depth + 1);
    }
  };
  print(row, 0, 1);
}

}  // namespace vexo::host
