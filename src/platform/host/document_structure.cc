/*
 * Keeps the tree of structure elements laid over the stories: it finds the element around an
 * index, picks the parent for a new one, and adds, dissolves and deletes elements and their
 * attributes. The tree is held twice, in each element's parent field and in the parent's child
 * list, and both must change together. Child order matters too, since several searches here halve
 * the list. Text elements take their place from tag markers in the text, tables and cells from the
 * table's layout. Edits record their inverse as a closure, and running that closure records the
 * opposite step again, which serves undo and redo alike.
 */
#include <algorithm>
#include <limits>

#include "platform/host/document.h"
#include "platform/host/search_near.h"

namespace vexo::host {

// First and last index of an element, or {-1, -1} for one without a place of its own, such as the
// root or a story element. A cell has no opening marker, so its span starts one index before its
// first character, to behave like a text element's in strict comparisons. With a table marker at
// 10 and cells of 4 and 6 units, cell 1 has its text at 15 to 20 and the span {14, 20}.
std::pair<int32_t, int32_t> CHostDocument::ElementSpan(const CElementData& element) const {
  if (element.kind == CElementData::Kind::kText) return {element.start(), element.end()};
  const TablePlace* place = PlaceOf(element.table);
  if (place == nullptr) return {-1, -1};
  if (element.kind == CElementData::Kind::kTable) return {place->Start(), place->End()};
  if (element.kind != CElementData::Kind::kCell || element.cell < 0 ||
      static_cast<size_t>(element.cell) >= place->cells.Size()) {
    return {-1, -1};
  }
  const auto cell = static_cast<size_t>(element.cell);
  const int32_t start = place->Start() + 1 + place->cells.Prefix(cell);
  return {start - 1, start + place->cells.At(cell) - 1};
}

// Index in the parent's child list at which the element keeps the list in order. With children
// starting at 3, 8 and 20, an element starting at 10 gets position 2. A missing parent gives 0,
// and an element without a span goes to the end.
int32_t CHostDocument::TextOrderPosition(UID parent, const CElementData& element) const {
  const CElementData* data = Element(parent);
  if (data == nullptr) return 0;
  auto position = static_cast<int32_t>(data->children.size());
  if (element.kind == CElementData::Kind::kCell) {
    // Behind the cells of the same table that come before it in the grid.
    while (position > 0) {
      const CElementData* child = Element(data->children[static_cast<size_t>(position) - 1]);
      if (child == nullptr || child->kind != CElementData::Kind::kCell || child->cell < element.cell) break;
      --position;
    }
    return position;
  }
  const int32_t start = ElementSpan(element).first;
  if (start < 0) return position;
  // From the back, where appended text lies, past the children behind it.
  while (position > 0) {
    const CElementData* child = Element(data->children[static_cast<size_t>(position) - 1]);
    const int32_t child_start = child == nullptr || child->story != element.story ? -1 : ElementSpan(*child).first;
    if (child_start >= 0 && child_start < start) break;
    // A sibling of the same story without a span cannot be compared, so the search stops behind
    // it. Missing children and those of other stories are stepped over.
    if (child_start < 0 && child != nullptr && child->story == element.story) break;
    --position;
  }
  return position;
}

// Tells whether TagRange may search the children by halves on their opening markers. One table
// element among them rules that out: it has no markers, so its start() is -1 wherever it stands.
bool CHostDocument::ChildrenInTextOrder(const CElementData& parent) const {
  if (parent.kind != CElementData::Kind::kText && parent.kind != CElementData::Kind::kStory) return false;
  for (const auto& [table, uid] : table_elements_) {
    const CElementData* element = Element(uid);
    if (element != nullptr && element->parent == parent.uid) return false;
  }
  return true;
}

int32_t CHostDocument::ChildPosition(UID parent, UID child) const {
  const CElementData* data = Element(parent);
  if (data == nullptr) return -1;
  const auto found = std::find(data->children.begin(), data->children.end(), child);
  return found == data->children.end() ? -1 : static_cast<int32_t>(found - data->children.begin());
}

// Does not take the child out of a former parent's list; the caller has to do that first or the
// child is listed twice. The position is clamped, so -1 means the front.
void CHostDocument::AttachChild(UID parent, UID child, int32_t position) {
  CElementData* data = Element(parent);
  CElementData* element = Element(child);
  if (data == nullptr || element == nullptr) return;
  position = std::clamp(position, 0, static_cast<int32_t>(data->children.size()));
  data->children.insert(data->children.begin() + position, child);
  element->parent = parent;
}

// The child's parent field still names the old parent afterwards, until the caller attaches the
// child elsewhere or erases it.
void CHostDocument::DetachChild(UID parent, UID child) {
  CElementData* data = Element(parent);
  if (data != nullptr) data->children.Remove(child);
}

// The innermost text element around the index, found from the last marker at
// or before it: an opening marker opens that element; behind a closing one the
// element's nearest ancestor that reaches the index holds it.
UID CHostDocument::TextElementAt(UID story, int32_t index) const {
  const auto markers = marker_trees_.find(story);
  if (markers == marker_trees_.end()) return kInvalidUID;
  int32_t at = 0;
  const CMarkerTree::Handle last = markers->second.LastUpTo(index, &at);
  if (last == CMarkerTree::kNone) return kInvalidUID;
  const CElementData* element = Element(markers->second.Owner(last));
  // The last marker decides at once when it opens an element, or when it closes one exactly at the
  // index, as a closing marker belongs to its element. With an outer element at 0 to 20 and an
  // inner one at 5 to 9, index 9 gives the inner one, while index 12 goes on to the ancestors and
  // gives the outer one.
  if (element == nullptr || !markers->second.IsClosing(last) || at == index) {
    return element == nullptr ? kInvalidUID : element->uid;
  }
  // Tables, cells and the story element carry no markers: they are passed.
  for (element = Element(element->parent); element != nullptr; element = Element(element->parent)) {
    if (element->story != story || element->kind == CElementData::Kind::kRoot) break;
    if (element->start() >= 0 && element->start() <= index && index <= element->end()) return element->uid;
  }
  return kInvalidUID;
}

UID CHostDocument::ElementAt(UID story, int32_t index) const {
  const CStoryData* data = Story(story);
  if (data == nullptr) return kInvalidUID;
  const UID text = TextElementAt(story, index);
  // A table around the index inside that text element holds the innermost
  // elements there: the cell's element, or the table's own.
  const UID table = data->tables.empty() ? kInvalidUID : TableAt(story, index);
  const CElementData* text_element = Element(text);
  // If the text element opens before the table, the table lies inside it and its elements are the
  // inner ones. With a table starting at 10 and the index at 15, a text element opened at 2 gives
  // way to the cell, but one opened at 14 lies within the cell and wins.
  if (table != kInvalidUID && (text_element == nullptr || text_element->start() < TableStart(table))) {
    if (const CElementData* table_element = Element(TableElementOf(table))) {
      const int32_t cell = CellAtIndex(table, index);
      // A table with an element for every cell holds cell k as its child k;
      // cell elements stand in grid order.
      const auto& children = table_element->children;
      const CElementData* direct = cell >= 0 && static_cast<size_t>(cell) < children.size()
                                       ? Element(children[static_cast<size_t>(cell)])
                                       : nullptr;
      if (direct != nullptr && direct->kind == CElementData::Kind::kCell && direct->cell == cell) return direct->uid;
      // Some cells may have no element, so child k need not be cell k. The first child whose cell
      // is not below the wanted one is either the match or proof that this cell has none, and then
      // the table's element answers.
      const auto at = std::partition_point(children.begin(), children.end(), [&](UID child) {
        const CElementData* sibling = Element(child);
        return sibling != nullptr && sibling->kind == CElementData::Kind::kCell && sibling->cell < cell;
      });
      const CElementData* child = at == children.end() ? nullptr : Element(*at);
      if (cell >= 0 && child != nullptr && child->kind == CElementData::Kind::kCell && child->cell == cell) {
        return child->uid;
      }
      return table_element->uid;
    }
  }
  return text != kInvalidUID ? text : data->element;
}

// The element that will hold a new element over [start, end): the innermost
// one around the range. Invalid when the range cuts an element apart.
UID CHostDocument::ParentForRange(UID story, int32_t start, int32_t end) const {
  const UID story_element = Story(story) != nullptr ? Story(story)->element : kInvalidUID;
  const UID top = story_element != kInvalidUID ? story_element : root_;
  // Climbs from the innermost element at an index until one encloses the whole range. For an
  // element at 5 to 9, the range [6, 9) lies inside and gives that element, [3, 10) wraps it and
  // climbs on, and both [7, 12) and [3, 8) cut it and are refused.
  auto parent_from = [&](int32_t index) -> UID {
    for (UID at = ElementAt(story, index); at != kInvalidUID && at != top;) {
      const CElementData* element = Element(at);
      if (element == nullptr) return at;
      const auto [element_start, element_end] = ElementSpan(*element);
      if (element_start < 0) return at;
      if (element_start < start && end <= element_end) return at;
      // A table or cell is not cut apart by a range around it.
      if (element->kind != CElementData::Kind::kText && start <= element_start && element_end < end) {
        at = element->parent;
        continue;
      }
      if (element_start < start || element_end >= end) return kInvalidUID;  // cut apart
      at = element->parent;
    }
    return top;
  };
  const UID from_start = parent_from(start);
  // The range excludes end, so its last index is end - 1; an empty range is asked about at start
  // twice. Both ends must arrive at the same parent, otherwise the range would straddle two
  // branches of the tree.
  const UID from_end = parent_from(std::max(start, end - 1));
  return from_start == from_end ? from_start : kInvalidUID;
}

UID CHostDocument::TagRange(UID story, int32_t start, int32_t end, const std::string& tag) {
  CStoryData* data = Story(story);
  // The end may reach the story's final paragraph end but not pass it: a text of 10 units allows
  // an end of 9, so the closing marker still lands before that paragraph end.
  if (data == nullptr || !IsValidTagName(tag) || start < 0 || end < start ||
      end >= static_cast<int32_t>(data->text.size())) {
    return kInvalidUID;
  }
  const UID parent = ParentForRange(story, start, end);
  if (parent == kInvalidUID) return kInvalidUID;
  BeginSequence("Tag text");
  AddTag(tag);
  // The closing marker goes in first, while end is still valid. The opening one then pushes it up
  // by one: for [4, 9) the markers finish at 4 and 10, hence end + 1 below.
  InsertText(story, end, std::u16string(1, kTagMarker));
  InsertText(story, start, std::u16string(1, kTagMarker));
  CElementData element;
  element.uid = NewUID();
  element.kind = CElementData::Kind::kText;
  element.tag = tag;
  element.story = story;
  element.markers = CElementMarkers(start, end + 1);
  element.parent = parent;
  const UID uid = element.uid;
  // Adopt the siblings wholly inside, from the back: children are in text
  // order, so the first child before the range ends the search.
  CElementData* parent_data = Element(parent);
  auto position = static_cast<int32_t>(parent_data->children.size());
  std::vector<UID> adopted;
  std::vector<int32_t> adopted_at;  // from the back
  const CElementData* last_child = parent_data->children.empty() ? nullptr : Element(parent_data->children.back());
  if (last_child != nullptr && last_child->kind == CElementData::Kind::kText && last_child->story == story &&
      last_child->end() < element.start()) {
    // Appended text: every child lies before the range.
  } else if (ChildrenInTextOrder(*parent_data)) {
    // Those before the range, then those inside it, are found by halves.
    const auto& children = parent_data->children;
    auto starts_before = [this](int32_t index) {
      return [this, index](UID child) {
        const CElementData* sibling = Element(child);
        return sibling != nullptr && sibling->start() < index;
      };
    };
    // Ranges are often tagged one after another under one parent, so the search begins just behind
    // the element tagged last. The list may have shrunk since then, so the remembered position is
    // capped at its size.
    const size_t hint = parent == last_tag_parent_ ? std::min(last_tag_position_, children.size()) : children.size();
    const auto first =
        PartitionPointNear(children.begin(), children.end(), children.begin() + static_cast<std::ptrdiff_t>(hint),
                           starts_before(element.start()));
    // Testing the start alone is enough here, because ParentForRange has refused any range that
    // cuts a sibling. With siblings starting at 2, 7 and 22 and new markers at 5 and 11, first is
    // 1 and last is 2, so only the middle one is adopted.
    const auto last = PartitionPointNear(first, children.end(), first, starts_before(element.end()));
    position = static_cast<int32_t>(first - children.begin());
    for (auto at = static_cast<int32_t>(last - children.begin()) - 1; at >= position; --at) {
      adopted.push_back(children[static_cast<size_t>(at)]);
      adopted_at.push_back(at);
    }
  } else {
    for (auto i = static_cast<int32_t>(parent_data->children.size()) - 1; i >= 0; --i) {
      const CElementData* child = Element(parent_data->children[static_cast<size_t>(i)]);
      if (child == nullptr || child->story != story) continue;
      const auto [child_start, child_end] = ElementSpan(*child);
      if (child_start < 0) continue;
      const bool inside = child_start > element.start() && child_end < element.end();
      if (child->kind != CElementData::Kind::kText && !inside) continue;  // may stand out of text order
      // Going backwards, position falls to each sibling behind or inside the range, so the new
      // element ends up in front of those behind it and in the place of the first one adopted. A
      // text sibling before the range ends the loop.
      if (child_start > element.end()) {
        position = i;
      } else if (inside) {
        adopted.push_back(child->uid);
        adopted_at.push_back(i);
        position = i;
      } else {
        break;
      }
    }
  }
  // Gathered from the back, so they are turned round to stand in text order under the new element.
  std::reverse(adopted.begin(), adopted.end());
  // Erased by position, back to front: the adopted lie near the end of a
  // long list of siblings, so this costs what was adopted.
  for (const int32_t at : adopted_at) parent_data->children.erase(parent_data->children.begin() + at);
  StoreElement(element).children.assign(adopted.begin(), adopted.end());
  for (UID child : adopted) Element(child)->parent = uid;
  // The position is still right after the erasures, since no adopted child stood before it.
  AttachChild(parent, uid, position);
  last_tag_parent_ = parent;
  last_tag_position_ = static_cast<size_t>(position) + 1;
  Record([this, uid] { DetachElement(uid); });
  EndSequence();
  // The reported length counts the two markers as well: 7 for [4, 9).
  Notify(change::kTag, {story, start, end + 2 - start, uid, kInvalidUID});
  return uid;
}

// Makes an element without putting markers in the text, so its start() and end() stay -1. A table
// or cell element is placed in order, which ElementAt relies on when it searches cells by halves;
// one without a table goes last.
UID CHostDocument::AddElement(UID parent, CElementData::Kind kind, const std::string& tag, UID story, UID table,
                              int32_t cell) {
  if (Element(parent) == nullptr || !IsValidTagName(tag)) return kInvalidUID;
  BeginSequence("Add element");
  AddTag(tag);
  CElementData element;
  element.uid = NewUID();
  element.kind = kind;
  element.tag = tag;
  element.story = story;
  element.parent = parent;
  element.table = table;
  element.cell = cell;
  const UID uid = element.uid;
  const int32_t position = table != kInvalidUID ? TextOrderPosition(parent, element)
                                                : static_cast<int32_t>(Element(parent)->children.size());
  StoreElement(element);
  AttachChild(parent, uid, position);
  // The story points back to its element, which ElementAt and ParentForRange then use as the
  // outermost holder of the story's text.
  if (kind == CElementData::Kind::kStory && Story(story) != nullptr) {
    Story(story)->element = uid;
  }
  Record([this, uid] { DetachElement(uid); });
  EndSequence();
  Notify(change::kTag, {story, 0, 0, uid, kInvalidUID});
  return uid;
}

// Takes an element out of the tree but leaves its tag markers in the text; Untag deletes those
// itself. The root cannot be detached.
void CHostDocument::DetachElement(UID uid) {
  CElementData* found = Element(uid);
  if (found == nullptr || uid == root_) return;
  // A full copy, since EraseElement destroys the original and the recorded inverse needs its
  // fields and child list to rebuild it.
  const CElementData element = *found;
  const int32_t position = ChildPosition(element.parent, uid);
  // Children move up into the element's place.
  DetachChild(element.parent, uid);
  // Inserting at rising positions keeps the order: a parent with A, E, D where E holds B and C
  // becomes A, B, C, D.
  int32_t at = position;
  for (UID child : element.children) AttachChild(element.parent, child, at++);
  EraseElement(uid);
  if (element.kind == CElementData::Kind::kStory && Story(element.story) != nullptr) {
    Story(element.story)->element = kInvalidUID;
  }
  Record([this, element, position] { ReattachElement(element, position); });
}

// Exact inverse of DetachElement, and valid only on the tree as that left it. The stored copy
// brings its own child list, so the children need only leave the parent's list and have their
// parent field set back.
void CHostDocument::ReattachElement(const CElementData& element, int32_t position) {
  StoreElement(element);
  for (UID child : element.children) {
    DetachChild(element.parent, child);
    if (CElementData* moved = Element(child)) moved->parent = element.uid;
  }
  AttachChild(element.parent, element.uid, position);
  if (element.kind == CElementData::Kind::kStory && Story(element.story) != nullptr) {
    Story(element.story)->element = element.uid;
  }
  const UID uid = element.uid;
  Record([this, uid] { DetachElement(uid); });
}

bool CHostDocument::Untag(UID uid) {
  const CElementData* found = Element(uid);
  if (found == nullptr || uid == root_) return false;
  // The copy's marker indexes stay fixed while the element is erased and the text changes, so the
  // deletions and the last notification can still use them.
  const CElementData element = *found;
  NotifyBefore(change::kUntag, {element.story, element.start(), 0, uid, kInvalidUID});
  BeginSequence("Untag");
  DetachElement(uid);
  if (element.start() >= 0) {
    // The closing marker goes first, so that the opening one keeps its index.
    DeleteText(element.story, element.end(), 1);
    DeleteText(element.story, element.start(), 1);
  }
  EndSequence();
  Notify(change::kUntag, {element.story, element.start(), 0, uid, kInvalidUID});
  return true;
}

// A text element goes together with its markers and everything between them: markers at 4 and 10
// delete 7 units. An element without markers has its children deleted one by one and is then
// untagged itself, so text that belongs directly to it stays. The closing notification is sent
// only on success.
bool CHostDocument::DeleteElement(UID uid) {
  const CElementData* element = Element(uid);
  if (element == nullptr || uid == root_) return false;
  const UID story = element->story;
  const int32_t start = element->start();
  const int32_t end = element->end();
  NotifyBefore(change::kDeleteElement, {story, start, 0, uid, kInvalidUID});
  BeginSequence("Delete element");
  bool done = true;
  if (start >= 0) {
    done = DeleteText(story, start, end - start + 1);
  } else {
    // Walks a copy of the list, because a child's removal from the tree changes the original
    // during the loop.
    for (UID child : std::vector<UID>(element->children.begin(), element->children.end())) DeleteElement(child);
    done = Untag(uid);
  }
  EndSequence();
  if (done) Notify(change::kDeleteElement, {story, start, 0, uid, kInvalidUID});
  return done;
}

// An absent attribute and one set to an empty value both give an empty string, as does an unknown
// element.
std::string CHostDocument::ElementAttribute(UID uid, const std::string& attribute) const {
  const CElementData* element = Element(uid);
  if (element == nullptr) return {};
  for (const auto& [key, value] : element->attributes) {
    if (key == attribute) return value;
  }
  return {};
}

// Overwrites the value in place or appends a new pair, so the order of first setting is kept. The
// two cases send different notifications and have different inverses: the old value is set again,
// or the new pair is removed.
bool CHostDocument::SetElementAttribute(UID uid, const std::string& attribute, const std::string& value) {
  CElementData* element = Element(uid);
  if (element == nullptr || !IsValidTagName(attribute)) return false;
  for (auto& [key, old] : element->attributes) {
    if (key != attribute) continue;
    const std::string before = old;
    old = value;
    Record([this, uid, attribute, before] { SetElementAttribute(uid, attribute, before); });
    Notify(change::kSetAttribute, {element->story, 0, 0, uid, kInvalidUID, CommandState::kDone, {}, attribute});
    return true;
  }
  element->attributes.emplace_back(attribute, value);
  Record([this, uid, attribute] { RemoveElementAttribute(uid, attribute); });
  Notify(change::kAddAttribute, {element->story, 0, 0, uid, kInvalidUID, CommandState::kDone, {}, attribute});
  return true;
}

bool CHostDocument::RemoveElementAttribute(UID uid, const std::string& attribute) {
  CElementData* element = Element(uid);
  if (element == nullptr) return false;
  auto found = std::find_if(element->attributes.begin(), element->attributes.end(),
                            [&](const auto& pair) { return pair.first == attribute; });
  if (found == element->attributes.end()) return false;
  NotifyBefore(change::kRemoveAttribute,
               {element->story, 0, 0, uid, kInvalidUID, CommandState::kNotDone, {}, attribute});
  element = Element(uid);
  // Whoever was notified may have changed the attributes, and an insertion or erasure in a vector
  // invalidates the iterator, so the pair is looked up again. If it has gone meanwhile, nothing is
  // recorded.
  found = std::find_if(element->attributes.begin(), element->attributes.end(),
                       [&](const auto& pair) { return pair.first == attribute; });
  if (found == element->attributes.end()) return false;
  const auto position = found - element->attributes.begin();
  const std::string value = found->second;
  element->attributes.erase(found);
  // Puts the pair back at its old position; SetElementAttribute would append it and so change the
  // order. The inner Record makes the removal repeatable.
  Record([this, uid, attribute, value, position] {
    CElementData* again = Element(uid);
    if (again == nullptr) return;
    again->attributes.insert(again->attributes.begin() + position, {attribute, value});
    Record([this, uid, attribute] { RemoveElementAttribute(uid, attribute); });
  });
  Notify(change::kRemoveAttribute, {element->story, 0, 0, uid, kInvalidUID, CommandState::kDone, {}, attribute});
  return true;
}

// Changes only the key, so the value and its place among the pairs stay. The inverse is the same
// call with the names exchanged.
bool CHostDocument::RenameElementAttribute(UID uid, const std::string& from, const std::string& to) {
  CElementData* element = Element(uid);
  if (element == nullptr || !IsValidTagName(to)) return false;
  for (auto& [key, value] : element->attributes) {
    if (key != from) continue;
    key = to;
    Record([this, uid, from, to] { RenameElementAttribute(uid, to, from); });
    Notify(change::kRenameAttribute, {element->story, 0, 0, uid, kInvalidUID, CommandState::kDone, {}, to});
    return true;
  }
  return false;
}

void CHostDocument::WalkElements(UID from, const std::function<void(const CElementData&, int depth)>& visit) const {
  // An explicit stack: structures from files may be deep.
  std::vector<std::pair<UID, int>> stack{{from, 0}};
  while (!stack.empty()) {
    const auto [uid, depth] = stack.back();
    stack.pop_back();
    const CElementData* element = Element(uid);
    if (element == nullptr) continue;
    // The children are read after this call, so visit must not erase the element it is given.
    visit(*element, depth);
    // Pushed last to first, so that the first child is popped next and its whole subtree is
    // visited before its sibling: parents come before children, in document order.
    for (auto it = element->children.rbegin(); it != element->children.rend(); ++it) {
      stack.emplace_back(*it, depth + 1);
    }
  }
}

// Fills a table indexed by UID with each element's opening and closing marker index, in one pass
// over the story's markers instead of two tree lookups per element. Entries without a marker in
// this story are left alone, so calls for several stories can share one vector; new entries start
// as {-1, -1}.
void CHostDocument::CollectMarkerIndexes(UID story, std::vector<std::pair<int32_t, int32_t>>& indexes) const {
  const auto markers = marker_trees_.find(story);
  if (markers == marker_trees_.end()) return;
  if (indexes.size() < next_uid_) indexes.resize(next_uid_, {-1, -1});
  markers->second.Visit(0, std::numeric_limits<int32_t>::max(), [&](uint32_t owner, bool closing, int32_t index) {
    if (owner >= indexes.size()) return;
    (closing ? indexes[owner].second : indexes[owner].first) = index;
  });
}

// True as soon as the root has a child of whatever kind, so a story element without tagged text in
// it counts too.
bool CHostDocument::HasTaggedElements() const {
  const CElementData* root = Element(root_);
  return root != nullptr && !root->children.empty();
}

}  // namespace vexo::host
