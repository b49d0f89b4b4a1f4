/*
 * Parses an XML text into a flat index of elements that refer to the text by offset and to each
 * other by index. Element 0 stands for the document itself, so an index of 0 also serves as "none"
 * in the links. Parsing rebuilds the whole index and links each element as its start tag is met;
 * Splice later changes the text and moves the stored offsets along with it. Children are chained
 * forwards up to 0, while the first child's backward link leads to the last child, so appending
 * needs no walk.
 */
#include "foundation/xml_core.h"

#include "foundation/xml_scanner.h"

namespace vexo {

struct CXmlCore::OpenElement {
  int32_t index;
  std::string_view name;
};

// Parsing at once creates element 0, which IsWellFormed and the link methods rely on.
CXmlCore::CXmlCore() { ParseDocument(); }

bool CXmlCore::SetDoc(const char* text) {
  text_ = text == nullptr ? "" : text;
  result_text_.clear();
  return ParseDocument();
}

void CXmlCore::ClearNode() {
  node_kind_ = XmlNodeKind::kNone;
  node_offset_ = 0;
  node_length_ = 0;
}

// Errors met while parsing are flagged on element 0. Beyond that there must be exactly one
// top-level element: an empty text has no flag but fails for want of a child.
bool CXmlCore::IsWellFormed() const {
  const XmlElement& top = elements_[0];
  return (top.flags & kIllFormed) == 0 && top.first_child != 0 && Element(top.first_child).next_sibling == 0;
}

// Without a wanted size the capacity grows by half, from 8 to 12 for example. Growing can move the
// elements, so references to them must not be held across this call or NewElement.
bool CXmlCore::GrowIndex(int32_t wanted) {
  size_t capacity = wanted > 0 ? static_cast<size_t>(wanted) : elements_.size() + elements_.size() / 2;
  if (capacity > elements_.capacity()) elements_.reserve(capacity);
  return true;
}

bool CXmlCore::ParseDocument() {
  // A result text that was already there is put in front of the new message, joined by a comma.
  // SetDoc clears it first, so its messages stand alone.
  const std::string kept = std::move(result_text_);
  result_text_.clear();
  // The current positions are indexes into the old element list and would point at unrelated
  // elements after the rebuild.
  parent_ = element_ = child_ = 0;
  ClearNode();
  saved_.clear();
  reading_.record = nullptr;
  StructureChanged();
  ordinals_.clear();
  ordinal_stamps_.clear();
  elements_.clear();
  // A starting guess of one element per 64 bytes: a text of 6400 bytes reserves room for 108.
  elements_.reserve(text_.size() / 64 + 8);
  elements_.emplace_back();

  std::string message;
  if (text_.size() > kMaxTextSize) {
    elements_[0].flags |= kIllFormed;
    message = "Document too large";
  } else if (text_.empty()) {
    message = "Empty document";
  } else {
    ParseContent(message);
    elements_[0].length = static_cast<int32_t>(text_.size());
    // Only the document element exists. This message replaces one noted during parsing, and the
    // test makes sure that the next branch finds a first child.
    if (elements_.size() == 1) {
      message = "No root element";
    } else if (Element(elements_[0].first_child).next_sibling != 0) {
      message = "Root element has sibling";
    }
  }
  if (kept.empty()) {
    result_text_ = std::move(message);
  } else {
    result_text_ = message.empty() ? kept : kept + ", " + message;
  }
  return IsWellFormed();
}

int32_t CXmlCore::NewElement(int32_t start, int32_t length, int32_t start_tag_length) {
  if (elements_.size() == elements_.capacity()) GrowIndex(0);
  XmlElement& element = elements_.emplace_back();
  element.start = start;
  element.length = length;
  element.start_tag_length = start_tag_length;
  return static_cast<int32_t>(elements_.size() - 1);
}

// Example: with children A and B, A's backward link gives B as the last. C is hooked behind B, and
// A's backward link then moves on to C. An only child links back to itself.
void CXmlCore::LinkLast(int32_t index, int32_t parent) {
  XmlElement& owner = MutableElement(parent);
  XmlElement& element = MutableElement(index);
  element.parent = parent;
  element.next_sibling = 0;
  if (owner.first_child == 0) {
    owner.first_child = index;
    element.previous_sibling = index;
    return;
  }
  XmlElement& first = MutableElement(owner.first_child);
  const int32_t last = first.previous_sibling;
  MutableElement(last).next_sibling = index;
  element.previous_sibling = last;
  first.previous_sibling = index;
}

void CXmlCore::LinkAfter(int32_t index, int32_t sibling) {
  XmlElement& before = MutableElement(sibling);
  // Behind the last child the first child's backward link has to change too, which LinkLast takes
  // care of.
  if (before.next_sibling == 0) return LinkLast(index, before.parent);
  XmlElement& element = MutableElement(index);
  element.parent = before.parent;
  element.previous_sibling = sibling;
  element.next_sibling = before.next_sibling;
  MutableElement(before.next_sibling).previous_sibling = index;
  before.next_sibling = index;
}

void CXmlCore::LinkFirst(int32_t index, int32_t parent) {
  XmlElement& owner = MutableElement(parent);
  if (owner.first_child == 0) return LinkLast(index, parent);
  XmlElement& element = MutableElement(index);
  XmlElement& first = MutableElement(owner.first_child);
  element.parent = parent;
  element.next_sibling = owner.first_child;
  // The new first child takes over the link to the last child before the old first one is pointed
  // back at it.
  element.previous_sibling = first.previous_sibling;
  first.previous_sibling = index;
  owner.first_child = index;
}

// Open elements are found by name through `levels` (stack levels per name),
// so that end tags cost the same however deep the nesting.
void CXmlCore::ParseContent(std::string& message) {
  std::vector<OpenElement> open;
  open.reserve(6);
  std::unordered_map<std::string_view, std::vector<size_t>> levels;
  int32_t current = 0;
  // Keeps the first message only, since later errors often follow from the first.
  const auto note = [&message](std::string text) {
    if (message.empty()) message = std::move(text);
  };
  const std::string_view text(text_);
  size_t next = 0;
  for (;;) {
    const XmlNode node = ScanXmlNode(text, next);
    if (node.type == XmlTokenType::kEndOfText) break;
    switch (node.type) {
      case XmlTokenType::kStartTag: {
        const int32_t index = NewElement(node.offset, node.length, node.length);
        LinkLast(index, current);
        if (node.empty) {
          MutableElement(index).flags = kNoEndTag | kEmptyTag;
        } else {
          // The stack size before the push is the level that the element is about to get. The
          // names are views, so the text must not change while these tables live.
          levels[node.name].push_back(open.size());
          open.push_back({index, node.name});
          current = index;
        }
        break;
      }
      case XmlTokenType::kEndTag: {
        const auto found = levels.find(node.name);
        if (found == levels.end() || found->second.empty()) {
          elements_[0].flags |= kIllFormed;
          note("No start tag for end tag '" + std::string(node.name) + "' at offset " + std::to_string(node.offset));
          break;
        }
        const size_t level = found->second.back();
        // The end tag belongs to an outer element. In <a><b><c></a> it finds a at level 0, so b
        // and c are closed without end tags and a is on top of the stack again.
        if (level + 1 < open.size()) {
          const OpenElement& inner = open.back();
          note("End tag '" + std::string(node.name) + "' at offset " + std::to_string(node.offset + 1) +
               " does not match start tag '" + std::string(inner.name) + "' at offset " +
               std::to_string(Element(inner.index).start));
          CloseUnended(open, levels, level + 1);
        }
        XmlElement& element = MutableElement(open.back().index);
        // The length runs from the start tag through the end tag: <a>x</a> at offset 0 has its end
        // tag at 4, so the length is 4 + 4 - 0 = 8.
        element.length = node.offset + node.length - element.start;
        element.end_tag_length = node.length;
        current = element.parent;
        found->second.pop_back();
        open.pop_back();
        break;
      }
      case XmlTokenType::kError:
        elements_[0].flags |= kIllFormed;
        note(node.message);
        break;
      default:
        break;
    }
  }
  if (!open.empty()) {
    const OpenElement& inner = open.back();
    note("Element '" + std::string(inner.name) + "' at offset " + std::to_string(Element(inner.index).start) +
         " not ended");
    CloseUnended(open, levels, 0);
  }
}

// The open elements from stack level `from` up get no end tag. Their children
// follow each of them in order, as children of the outermost one's parent;
// every element moves once, whatever the depth.
void CXmlCore::CloseUnended(std::vector<OpenElement>& open,
                            std::unordered_map<std::string_view, std::vector<size_t>>& levels, size_t from) {
  elements_[0].flags |= kIllFormed;
  // An open element is the last child of its parent, so its forward link is free to take its own
  // children. For <a><b><c></a> b and c both become children of a.
  const int32_t owner = Element(open[from].index).parent;
  int32_t last = 0;
  for (size_t level = from; level < open.size(); ++level) {
    const int32_t index = open[level].index;
    XmlElement& element = MutableElement(index);
    element.length = element.start_tag_length;
    element.flags |= kNoEndTag;
    levels[open[level].name].pop_back();
    const int32_t first = element.first_child;
    if (first == 0) {
      last = index;
      continue;
    }
    element.first_child = 0;
    element.next_sibling = first;
    // Read before the next line overwrites it: the first child's backward link is what leads to
    // the last child.
    last = Element(first).previous_sibling;
    MutableElement(first).previous_sibling = index;
    for (int32_t child = first; child != 0; child = Element(child).next_sibling) MutableElement(child).parent = owner;
  }
  // The list of the owner now ends at another element, so its first child must point back to that
  // one.
  MutableElement(Element(owner).first_child).previous_sibling = last;
  open.resize(from);
}

std::string_view CXmlCore::TagName(int32_t index) const {
  if (index <= 0 || index >= element_count()) return {};
  const XmlElement& element = Element(index);
  const std::string_view tag = std::string_view(text_).substr(static_cast<size_t>(element.start) + 1);
  size_t end = 0;
  while (end < tag.size() && !IsXmlNameEnd(tag[end])) ++end;
  return tag.substr(0, end);
}

// Replaces a part of the text inside the element `anchor` and corrects the offsets behind it.
// Inserting 4 bytes at 7 in <r><a/><b/></r>, with r as anchor, moves b from 7 to 11, leaves a at 3
// and lengthens r from 15 to 19. The replaced range must lie within the text. Start and end tag
// lengths are not touched here, so a caller that changes a tag has to update them. A result that
// is too long returns false with nothing changed.
bool CXmlCore::Splice(size_t offset, size_t old_length, std::string_view insert, int32_t anchor) {
  if (text_.size() - old_length + insert.size() > kMaxTextSize) return false;
  text_.replace(offset, old_length, insert);
  const auto delta = static_cast<int32_t>(static_cast<int64_t>(insert.size()) - static_cast<int64_t>(old_length));
  const auto at = static_cast<int32_t>(offset);
  if (delta != 0) {
    const int32_t first = Element(anchor).first_child;
    if (first != 0) {
      // Goes backwards from the last child and stops at the first one that starts before the
      // change. The backward links form a ring, so the loop must also end at the first child.
      for (int32_t child = Element(first).previous_sibling; Element(child).start >= at;
           child = Element(child).previous_sibling) {
        ShiftSubtree(child, delta);
        if (child == first) break;
      }
    }
    // Each enclosing element grows by the difference, and whatever follows it on its level moves.
    // Element 0 is left out and gets its length from the text below.
    for (int32_t level = anchor; level != 0; level = Element(level).parent) {
      MutableElement(level).length += delta;
      for (int32_t next = Element(level).next_sibling; next != 0; next = Element(next).next_sibling) {
        ShiftSubtree(next, delta);
      }
    }
  }
  elements_[0].length = static_cast<int32_t>(text_.size());
  return true;
}

// Visits the subtree through the parent and sibling links, without recursion, so deep nesting
// needs no call stack. The climb ends at the root, whose own siblings are not moved.
void CXmlCore::ShiftSubtree(int32_t root, int32_t delta) {
  int32_t index = root;
  for (;;) {
    XmlElement& element = MutableElement(index);
    element.start += delta;
    if (element.first_child != 0) {
      index = element.first_child;
      continue;
    }
    while (index != root && Element(index).next_sibling == 0) index = Element(index).parent;
    if (index == root) return;
    index = Element(index).next_sibling;
  }
}

}  // namespace vexo
