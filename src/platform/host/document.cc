/*
 * Holds a layout document's stories, frames, tables, tagged elements and style lists, and changes
 * them through commands that can be undone. A command edits the data, hands Record a closure that
 * reverses the edit and, where observers are to hear of it, calls Notify. Undo and Redo run those
 * closures backwards, and the commands called inside them record their own inverses for the
 * opposite direction. Positions of element markers, anchors and table starts live in trees beside
 * the text, so a text edit has to move those trees in step with the text and its attribute runs.
 * Sequences group several commands into one undo step, and notices raised during a replay are
 * gathered and sent when it is over.
 */
#include "platform/host/document.h"

#include <algorithm>

#include "platform/host/search_near.h"

namespace vexo::host {

namespace {

constexpr ClassID kDocumentClass{0xD01};

// Gives a pointer into the map itself, const when the map is const, or null for an unknown UID.
// The pointer is good only while the entry stays in the map.
template <class Map>
auto* FindIn(Map& map, UID uid) {
  auto found = map.find(uid);
  return found == map.end() ? nullptr : &found->second;
}

// Takes an unsigned char because std::isalpha is undefined for negative values. Bytes from 0x80 up
// count as letters, so the bytes of a multi-byte UTF-8 character pass one by one.
bool IsNameStart(unsigned char c) { return std::isalpha(c) != 0 || c == '_' || c == ':' || c >= 0x80; }
bool IsNameChar(unsigned char c) { return IsNameStart(c) || std::isdigit(c) != 0 || c == '-' || c == '.'; }

}  // namespace

// The root element goes in through StoreElement, which records nothing, so a new document starts
// with an empty history and cannot be undone into one without a root.
CHostDocument::CHostDocument(std::string document_name) : CHostObject(kDocumentClass), name(std::move(document_name)) {
  subject_.SetOwner(this);
  selection_subject_.SetOwner(this);
  structure_subject_.SetOwner(this);
  fonts_ = {"Times New Roman", "Arial", "Courier New", "Minion Pro", "Myriad Pro"};
  paragraph_styles_.push_back({"[No paragraph style]", "", {}});
  character_styles_.push_back({"[No character style]", "", {}});
  swatches_ = {
      {"None", 0, 0, 0, 0}, {"Paper", 0, 0, 0, 0}, {"Black", 0, 0, 0, 100}, {"Registration", 100, 100, 100, 100}};
  CElementData root;
  root.uid = root_ = NewUID();
  root.kind = CElementData::Kind::kRoot;
  root.tag = "Root";
  StoreElement(root);
}

// The story objects hold a plain pointer back to this document, so they are destroyed first, while
// the document's own members are still alive.
CHostDocument::~CHostDocument() {
  story_objects_.clear();
  DestroyImplementations();
}

// Keeps the story's UID and not a pointer to its data, since undo can take the data away and put
// it back as a new entry.
CHostStory::CHostStory(CHostDocument* document, UID uid) : CHostObject(ClassID{0x201}), document_(document), uid_(uid) {
  subject_.SetOwner(this);
}

CHostStory::~CHostStory() { DestroyImplementations(); }

// Makes the object on first request and keeps it under its UID. The cache is asked before the
// story data, so an object already made is still found after its story was deleted, and serves
// again when undo restores the story. The populate callback runs before the object enters the map
// and cannot reach it by UID.
CHostStory* CHostDocument::StoryObject(UID uid) {
  auto found = story_objects_.find(uid);
  if (found != story_objects_.end()) return found->second.get();
  if (Story(uid) == nullptr) return nullptr;
  auto story = std::make_unique<CHostStory>(this, uid);
  if (populate) populate(*story);
  return story_objects_.emplace(uid, std::move(story)).first->second.get();
}

CStoryData* CHostDocument::Story(UID uid) { return FindIn(stories_, uid); }
const CStoryData* CHostDocument::Story(UID uid) const { return FindIn(stories_, uid); }
CFrameData* CHostDocument::Frame(UID uid) { return FindIn(frames_, uid); }
const CFrameData* CHostDocument::Frame(UID uid) const { return FindIn(frames_, uid); }
CTableData* CHostDocument::Table(UID uid) { return FindIn(tables_, uid); }
const CTableData* CHostDocument::Table(UID uid) const { return FindIn(tables_, uid); }
// UIDs below kIndexedUIDs are looked up in a flat vector, which answers without a map search. Such
// a UID beyond the vector's end was never stored, so the answer is null at once; only UIDs from
// kIndexedUIDs up go to the map.
CElementData* CHostDocument::Element(UID uid) {
  if (uid < element_index_.size()) return element_index_[uid];
  return uid < kIndexedUIDs ? nullptr : FindIn(elements_, uid);
}
const CElementData* CHostDocument::Element(UID uid) const {
  if (uid < element_index_.size()) return element_index_[uid];
  return uid < kIndexedUIDs ? nullptr : FindIn(elements_, uid);
}

// Keeps the flat index in step with the element map. The vector grows just as far as needed: with
// 10 slots in use, storing UID 500 (if below kIndexedUIDs) makes it 501 long. Clearing a slot
// beyond the end needs no growth. The slots hold addresses of entries in elements_, so whoever
// erases an entry must clear its slot.
void CHostDocument::IndexElement(UID uid, CElementData* element) {
  if (uid >= kIndexedUIDs) return;
  if (uid >= element_index_.size()) {
    if (element == nullptr) return;
    element_index_.resize(uid + 1, nullptr);
  }
  element_index_[uid] = element;
}

// Adds the element or overwrites the one with the same UID, then brings the marker tree, the flat
// index and the table lookup up to date. It neither records an inverse nor touches the parent's
// children list; both are left to the caller.
CElementData& CHostDocument::StoreElement(const CElementData& element) {
  CElementData& stored = elements_[element.uid];
  stored = element;
  // Linking comes after the copy, because it is the stored element's markers, not the caller's,
  // that have to sit in the story's tree and move with the text.
  stored.markers.Link(&marker_trees_[stored.story], stored.uid);
  IndexElement(element.uid, &stored);
  if (stored.kind == CElementData::Kind::kTable && stored.table != kInvalidUID)
    table_elements_[stored.table] = stored.uid;
  return stored;
}

// Undoes what StoreElement set up, except that the parent's children list is again the caller's to
// mend. An unknown UID is ignored.
void CHostDocument::EraseElement(UID uid) {
  const auto found = elements_.find(uid);
  if (found == elements_.end()) return;
  const auto table = table_elements_.find(found->second.table);
  // Cells carry their table's UID too, so the kind is checked; without that, erasing a cell would
  // drop the lookup entry of its table. The entry also stays when it names another element by now.
  if (found->second.kind == CElementData::Kind::kTable && table != table_elements_.end() && table->second == uid) {
    table_elements_.erase(table);
  }
  elements_.erase(found);
  IndexElement(uid, nullptr);
}

// --- commands ---------------------------------------------------------------

void CHostDocument::Record(std::function<void()> inverse) {
  // Set even when the inverse is dropped below: a quiet edit still changes the document.
  modified_ = true;
  if (quiet_) return;
  // This test has to precede the one for open sequences. An inverse such as DeleteFrame opens a
  // sequence of its own during undo; its inverses still land in the replay's list, the sequence
  // ends up empty, and EndSequence then leaves both history stacks alone.
  if (replay_target_ != nullptr) {
    replay_target_->push_back(std::move(inverse));
    return;
  }
  // Outside a sequence a command becomes an undo step by itself, without a name. A new step makes
  // the redo stack meaningless, since its closures expect the state that was just left.
  if (open_.empty()) {
    undo_.push_back({"", {std::move(inverse)}});
    redo_.clear();
    last_state_ = CommandState::kDone;
    return;
  }
  open_.back().inverses.push_back(std::move(inverse));
}

// Must be paired with EndSequence or AbortSequence: depth_ and open_ grow and shrink together, and
// Undo and Redo refuse to run while depth_ is above zero.
void CHostDocument::BeginSequence(const std::string& sequence_name) {
  ++depth_;
  open_.push_back({sequence_name, {}});
}

void CHostDocument::EndSequence() {
  if (depth_ == 0) return;
  --depth_;
  Sequence done = std::move(open_.back());
  open_.pop_back();
  if (!open_.empty()) {
    // A nested sequence becomes one step of its parent.
    auto& parent = open_.back().inverses;
    // Appending keeps the order in which the edits were made, so a backward run of the parent also
    // takes back the nested edits last to first.
    for (auto& inverse : done.inverses) parent.push_back(std::move(inverse));
    return;
  }
  // A sequence that recorded nothing leaves no empty undo step and does not cost the user the redo
  // stack.
  if (!done.inverses.empty()) {
    undo_.push_back(std::move(done));
    redo_.clear();
    last_state_ = CommandState::kDone;
  }
  // However often the selection changed inside the sequence, observers hear of it once, with the
  // final value.
  if (selection_changed_) {
    selection_changed_ = false;
    selection_subject_.Change(change::kSelection, kSelectionProtocol, &selection_);
  }
}

void CHostDocument::AbortSequence() {
  if (depth_ == 0) return;
  --depth_;
  Sequence aborted = std::move(open_.back());
  open_.pop_back();
  // The inverses record inverses of their own as they run. Those are caught in a throwaway list,
  // so that the aborted work shows up neither in the undo history nor in an enclosing sequence.
  // The enclosing sequence stays open with what it had. As replay_ is not set here, observers hear
  // the reversal as ordinary changes, at once.
  std::vector<std::function<void()>> discarded;
  std::vector<std::function<void()>>* outer = replay_target_;
  replay_target_ = &discarded;
  for (auto it = aborted.inverses.rbegin(); it != aborted.inverses.rend(); ++it) (*it)();
  replay_target_ = outer;
}

// Takes the newest step off the stack and runs its inverses last to first, since each one expects
// the document as its own command left it. Refused with nothing to undo or with a sequence open.
bool CHostDocument::Undo() {
  if (undo_.empty() || depth_ > 0) return false;
  Sequence sequence = std::move(undo_.back());
  undo_.pop_back();
  Sequence redo{sequence.name, {}};
  replay_target_ = &redo.inverses;
  // From here on Notify gathers notices instead of sending them. DeliverReplayed ends that mode,
  // and is called only when the redo step and last_state_ are in place, so observers meet a
  // settled history.
  replay_ = Replay::kUndo;
  for (auto it = sequence.inverses.rbegin(); it != sequence.inverses.rend(); ++it) (*it)();
  replay_target_ = nullptr;
  redo_.push_back(std::move(redo));
  last_state_ = CommandState::kUndone;
  DeliverReplayed();
  return true;
}

// The mirror of Undo, backward run included. If a step did 1, 2, 3, undo reversed 3, 2, 1 and
// recorded their counterparts in that order; running those from the back does 1, 2, 3 again.
bool CHostDocument::Redo() {
  if (redo_.empty() || depth_ > 0) return false;
  Sequence sequence = std::move(redo_.back());
  redo_.pop_back();
  Sequence undo{sequence.name, {}};
  replay_target_ = &undo.inverses;
  replay_ = Replay::kRedo;
  for (auto it = sequence.inverses.rbegin(); it != sequence.inverses.rend(); ++it) (*it)();
  replay_target_ = nullptr;
  undo_.push_back(std::move(undo));
  last_state_ = CommandState::kRedone;
  DeliverReplayed();
  return true;
}

// Leaves the modified flag as it is; Load resets that one itself.
void CHostDocument::ClearHistory() {
  undo_.clear();
  redo_.clear();
  last_state_ = CommandState::kNotDone;
}

// The notice goes out inside the sequence, so commands an observer runs in answer belong to the
// same undo step.
void CHostDocument::BeginBulkChange(const std::string& sequence_name) {
  BeginSequence(sequence_name);
  Notify(change::kBulkBegin, {});
}

void CHostDocument::EndBulkChange() {
  // Sent before the sequence closes, hence ahead of the selection notice that EndSequence may hold
  // back.
  Notify(change::kBulkEnd, {});
  EndSequence();
}

void CHostDocument::Notify(MessageID message, DocumentChange copy) {
  // An empty item list is filled with the most specific object named: the element, failing that
  // the frame, failing that the story. With none of them set the list stays empty.
  if (copy.items.empty()) {
    if (copy.element != kInvalidUID) {
      copy.items.push_back(copy.element);
    } else if (copy.frame != kInvalidUID) {
      copy.items.push_back(copy.frame);
    } else if (copy.story != kInvalidUID) {
      copy.items.push_back(copy.story);
    }
  }
  if (replay_ == Replay::kNone) {
    Deliver(message, copy);
    return;
  }
  // An undone insertion is heard as the insertion it was, with state 4; the
  // replay deletes text to undo it, and puts text back to undo a deletion.
  copy.state = replay_ == Replay::kUndo ? CommandState::kUndone : CommandState::kRedone;
  // Only undo needs the swap. Redo of an insertion runs RestoreText, which reports an insertion
  // already.
  if (replay_ == Replay::kUndo && message == change::kInsertText) {
    message = change::kDeleteText;
  } else if (replay_ == Replay::kUndo && message == change::kDeleteText) {
    message = change::kInsertText;
  }
  // Repeated notices with the same message, story and element merge into one. The first entry
  // keeps its place and length but takes the newest index, which DeliverReplayed uses for the
  // caret.
  for (auto& [seen, pending] : replayed_) {
    if (seen == message && pending.story == copy.story && pending.element == copy.element) {
      pending.index = copy.index;
      return;
    }
  }
  replayed_.emplace_back(message, std::move(copy));
}

// The state-0 notice that a command is about to change what it names.
void CHostDocument::NotifyBefore(MessageID message, const DocumentChange& data) {
  // A replay's changes are told afterwards as a group, so there is no moment "before" to announce.
  if (replay_ != Replay::kNone) return;
  DocumentChange copy = data;
  copy.state = CommandState::kNotDone;
  if (copy.items.empty() && copy.element != kInvalidUID) copy.items.push_back(copy.element);
  Deliver(message, copy);
}

void CHostDocument::DeliverReplayed() {
  // Cleared before anything is sent, so that commands run by observers are reported directly and
  // not gathered into a list nobody would deliver.
  replay_ = Replay::kNone;
  // The list is moved to a local, since an observer may start another undo and fill replayed_
  // again while this one is being walked.
  std::vector<std::pair<MessageID, DocumentChange>> replayed = std::move(replayed_);
  replayed_.clear();
  // The caret goes where the last replayed text change took place.
  for (auto it = replayed.rbegin(); it != replayed.rend(); ++it) {
    const CStoryData* story = Story(it->second.story);
    if ((it->first != change::kInsertText && it->first != change::kDeleteText) || story == nullptr) continue;
    // Later inverses may have shortened the text, so the index is pulled back into it: index 12 in
    // a text of 10 units becomes 9. The upper bound cannot fall below zero, because InsertText and
    // DeleteText leave the story's last unit in place.
    const int32_t at = std::clamp(it->second.index, 0, static_cast<int32_t>(story->text.size()) - 1);
    Select({CSelection::Kind::kText, story->uid, at, at, kInvalidUID});
    break;
  }
  for (auto& [message, data] : replayed) Deliver(message, data);
}

// Observers get the address of the caller's data, which lives only for the length of the call; one
// that needs it later has to copy it.
void CHostDocument::Deliver(MessageID message, DocumentChange& data) {
  subject_.Change(message, kDocumentProtocol, &data);
  const uint32_t id = message.value();
  if (message == change::kInsertText || message == change::kDeleteText) {
    // A text change is heard a second time on the story's own subject, for observers attached to
    // one story. StoryObject may make the object here, and gives null when the story is gone.
    if (CHostStory* story = StoryObject(data.story)) story->Subject().Change(message, kTextProtocol, &data);
  } else if (id >= 0xBF00 && id <= 0xBFFF) {
    // Message ids from 0xBF00 through 0xBFFF, both ends included, also go to the structure
    // subject.
    structure_subject_.Change(message, kStructureProtocol, &data);
  } else if (message == change::kDeleteFrame) {
    // Sent again on the same subject under the layout protocol, so an observer listening for
    // either protocol hears of the deleted frame.
    subject_.Change(message, kLayoutCommandProtocol, &data);
  }
}

// The selection is not part of the history: nothing is recorded. Setting an equal selection is
// silent, and inside a sequence the notice waits for the outermost EndSequence.
void CHostDocument::Select(const CSelection& selection) {
  if (selection == selection_) return;
  selection_ = selection;
  if (depth_ > 0) {
    selection_changed_ = true;
    return;
  }
  selection_subject_.Change(change::kSelection, kSelectionProtocol, &selection_);
}

// --- text -------------------------------------------------------------------

void CHostDocument::ShiftMarkers(UID story, int32_t index, int32_t delta) {
  CStoryData* shifted = Story(story);
  // Attributes waiting at or behind an insertion point no longer match their position and are
  // given up. Deletions are dealt with in DeleteText.
  if (shifted != nullptr && shifted->pending_index >= index && delta > 0) shifted->pending_index = -1;
  const auto markers = marker_trees_.find(story);
  // Element markers and anchors have separate trees and both have to move. Table starts are moved
  // by UpdateTablePlaces, not here.
  if (markers != marker_trees_.end()) markers->second.Shift(index, delta);
  const auto anchors = anchor_trees_.find(story);
  if (anchors != anchor_trees_.end()) anchors->second.Shift(index, delta);
}

// Enters each anchor in the given text into the story's anchor tree: an anchor at offset 3 of text
// placed at 20 is entered at 23. It has to run after ShiftMarkers, otherwise the new entries would
// be moved along by the very insertion that brought them.
void CHostDocument::NoteAnchors(UID story, int32_t index, std::u16string_view text) {
  for (size_t at = text.find(kAnchorMarker); at != std::u16string::npos; at = text.find(kAnchorMarker, at + 1)) {
    anchor_trees_[story].Insert(index + static_cast<int32_t>(at), 0, false);
  }
}

// The number of anchors before the index, which is also the position in inline_frames of an anchor
// standing at the index. With anchors at 4 and 9, index 9 gives 1. Other markers than the anchor
// give 0; tables are counted by TableMarkersBefore.
int32_t CHostDocument::CountBefore(const CStoryData& story, char16_t marker, int32_t index) const {
  // Anchors stand only where inline frames are; a story without any is not read.
  if (marker != kAnchorMarker || story.inline_frames.empty()) return 0;
  const auto anchors = anchor_trees_.find(story.uid);
  return anchors == anchor_trees_.end() ? 0 : anchors->second.CountBefore(index);
}

// The attributes that text typed at the index takes on: those of the character before it, so
// typing continues the run on its left. Index 5 reads position 4; index 0 has nothing before it
// and reads the first character.
AttributeMap CHostDocument::CharacterAttributesAt(UID story, int32_t index) const {
  const CStoryData* data = Story(story);
  if (data == nullptr) return {};
  AttributeMap attributes = data->characters.At(index > 0 ? index - 1 : 0);
  // Attributes set at a bare caret lie over the inherited ones, but only for the very index they
  // were set at.
  if (data->pending_index == index) {
    for (const auto& [key, value] : data->pending) attributes[key] = value;
  }
  return attributes;
}

// Puts text before the unit at the index. The steps depend on their order: attributes are read
// from the old runs, then text and runs grow by the same length, then markers shift, and only then
// are new anchors entered and table cells recounted from the new text.
bool CHostDocument::InsertText(UID story, int32_t index, const std::u16string& text) {
  CStoryData* data = Story(story);
  // The index has to be below the size, so text can go before the story's last unit but not behind
  // it.
  if (data == nullptr || data->locked || index < 0 || index >= static_cast<int32_t>(data->text.size()) ||
      text.empty()) {
    return false;
  }
  const auto length = static_cast<int32_t>(text.size());
  // Both lookups must come before the insertion; afterwards the index would address the new text
  // instead of its neighbours.
  const AttributeMap characters = CharacterAttributesAt(story, index);
  const AttributeMap paragraph = data->paragraphs.At(index);
  data->text.insert(static_cast<size_t>(index), text);
  data->characters.Insert(index, length, characters);
  data->paragraphs.Insert(index, length, paragraph);
  // The pending attributes went into the runs above and are used up.
  data->pending_index = -1;
  data->pending.clear();
  ShiftMarkers(story, index, length);
  NoteAnchors(story, index, text);
  UpdateTablePlaces(story, index, {}, text);
  // The closure keeps the UID and looks the story up when it runs, as the entry may have been
  // removed and restored in between.
  Record([this, story, index, length] { DeleteText(story, index, length); });
  Notify(change::kInsertText, {story, index, length, kInvalidUID, kInvalidUID});
  return true;
}

// Removes a range together with the inline frames, whole tables and marked elements in it, and
// keeps copies of all of them for RestoreText. Every refusal comes before the first change, so a
// false result leaves the document as it was.
bool CHostDocument::DeleteText(UID story, int32_t index, int32_t length) {
  CStoryData* data = Story(story);
  // The range must end before the story's last unit. In a text of 10 units, index 8 may lose one
  // unit but not two.
  if (data == nullptr || data->locked || index < 0 || length <= 0 ||
      index + length >= static_cast<int32_t>(data->text.size())) {
    return false;
  }
  const int32_t end = index + length;
  std::vector<CElementData> removed_elements;
  if (HasMarkersFrom(story, index) && !MarkedElementsIn(story, index, end, removed_elements)) return false;
  // Tables and inline frames by their ordinal among the markers.
  const int32_t first_table_marker = TableMarkersBefore(*data, index);
  const int32_t table_markers = TableMarkersBefore(*data, end) - first_table_marker;
  // Each table has two markers, so an odd count before the range means that it starts inside a
  // table. With tables at 5 to 12 and 20 to 30, the range from 5 up to 13 holds a whole table and
  // passes; 5 up to 10 holds one marker and fails; 10 up to 25 holds two, but from different
  // tables, and fails on the second test.
  if (table_markers % 2 != 0 || (table_markers > 0 && first_table_marker % 2 != 0)) return false;
  // Inside a table a cell's end goes only with its row, which undo replays.
  if (first_table_marker % 2 != 0 && replay_target_ == nullptr && !row_edit_ &&
      std::find(data->text.begin() + index, data->text.begin() + end, kParagraphEnd) != data->text.begin() + end) {
    return false;
  }
  // Text carrying a marked table or cell element is not deleted from here, even where the range
  // holds the element whole.
  for (const CElementData& element : removed_elements) {
    if (element.kind == CElementData::Kind::kTable || element.kind == CElementData::Kind::kCell) return false;
  }
  const int32_t first_anchor = CountBefore(*data, kAnchorMarker, index);
  const int32_t anchors = CountBefore(*data, kAnchorMarker, end) - first_anchor;

  std::u16string text = data->text.substr(static_cast<size_t>(index), static_cast<size_t>(length));
  std::vector<CTableData> removed_tables;
  for (int32_t i = 0; i < table_markers / 2; ++i) {
    // Halving the marker count gives the place in the list: four markers before the range are two
    // tables, so the first one removed is entry 2.
    const UID uid = data->tables[static_cast<size_t>(first_table_marker / 2 + i)];
    removed_tables.push_back(tables_[uid]);
    tables_.erase(uid);
    UnplaceTable(uid);
  }
  // The nth entry of this list belongs to the nth start in the story's tree of table starts.
  // UnplaceTable has removed the starts, so the entries must go too before UpdateTablePlaces uses
  // that pairing.
  data->tables.erase(data->tables.begin() + first_table_marker / 2,
                     data->tables.begin() + first_table_marker / 2 + table_markers / 2);
  std::vector<CFrameData> removed_frames;
  for (int32_t i = 0; i < anchors; ++i) {
    const UID uid = data->inline_frames[static_cast<size_t>(first_anchor + i)];
    removed_frames.push_back(frames_[uid]);
    frames_.erase(uid);
  }
  data->inline_frames.erase(data->inline_frames.begin() + first_anchor,
                            data->inline_frames.begin() + first_anchor + anchors);
  // Removed elements leave their parents; children of survivors stay put.
  for (const CElementData& element : removed_elements) {
    // Removed elements are all still stored at this point, so a parent that is itself being
    // removed is found as well and loses its child here. Its saved copy keeps the full children
    // list, which RestoreText relies on.
    CElementData* parent = Element(element.parent);
    if (parent == nullptr) continue;
    auto& children = parent->children;
    auto at = children.end();
    if (ChildrenInTextOrder(*parent)) {
      // A row replaced in place is deleted where the row before it was tagged.
      const size_t hint =
          parent->uid == last_tag_parent_ ? std::min(last_tag_position_, children.size()) : children.size();
      // Finds the first child that does not start before the element. The comparison needs the
      // start positions of the siblings, which is why elements are erased and markers shifted only
      // after this loop.
      at = PartitionPointNear(children.begin(), children.end(), children.begin() + static_cast<std::ptrdiff_t>(hint),
                              [&](UID child) {
                                const CElementData* sibling = Element(child);
                                return sibling != nullptr && sibling->start() < element.start();
                              });
    }
    // The search may stop at another child, and lists that are not in text order were not searched
    // at all; both cases fall back to removal by UID.
    if (at != children.end() && *at == element.uid) {
      children.erase(at);
    } else {
      children.Remove(element.uid);
    }
  }
  for (CElementData& element : removed_elements) {
    CElementData* parent = Element(element.parent);
    element.cell = parent == nullptr ? -1 : 0;
    EraseElement(element.uid);
  }
  data->text.erase(static_cast<size_t>(index), static_cast<size_t>(length));
  auto characters = data->characters.Erase(index, length);
  auto paragraphs = data->paragraphs.Erase(index, length);
  // Anchors inside the range are dropped before the shift, which starts at the end of the range.
  // After deleting 10 up to 15, an anchor at 20 stands at 15.
  if (const auto anchors = anchor_trees_.find(story); anchors != anchor_trees_.end()) {
    anchors->second.EraseRange(index, end);
  }
  ShiftMarkers(story, end, -length);
  UpdateTablePlaces(story, index, text, {});
  // Attributes waiting at the start of the deleted range remain valid; those waiting further on
  // have lost their position.
  if (data->pending_index > index) data->pending_index = -1;
  // The saved data is moved into the closure last, since UpdateTablePlaces above still reads the
  // deleted text.
  Record([this, story, index, text = std::move(text), characters = std::move(characters),
          paragraphs = std::move(paragraphs), removed_elements = std::move(removed_elements),
          removed_tables = std::move(removed_tables), removed_frames = std::move(removed_frames)] {
    RestoreText(story, index, text, characters, paragraphs, removed_elements, removed_tables, removed_frames);
  });
  Notify(change::kDeleteText, {story, index, length, kInvalidUID, kInvalidUID});
  return true;
}

// Collects the marked elements that lie in [index, end), ordered by UID;
// false when one of them is cut apart by the range. The walk of the range
// tells every marker's index, so no marker's index is asked of the tree.
bool CHostDocument::MarkedElementsIn(UID story, int32_t index, int32_t end, std::vector<CElementData>& found) const {
  const auto markers = marker_trees_.find(story);
  if (markers == marker_trees_.end()) return true;
  struct Seen {
    uint32_t owner;
    bool closing;
    int32_t index;
  };
  std::vector<Seen> seen;
  markers->second.Visit(index, end, [&](uint32_t owner, bool closing, int32_t at) {
    // Markers whose owner has no stored element are passed over and cannot make the range fail.
    if (Element(owner) != nullptr) seen.push_back({owner, closing, at});
  });
  // Brings the two markers of each element side by side, the opening one first. Owners 7, 3, 7, 3
  // become 3, 3, 7, 7, which the loops below take in steps of two.
  std::sort(seen.begin(), seen.end(), [](const Seen& a, const Seen& b) {
    return a.owner != b.owner ? a.owner < b.owner : !a.closing && b.closing;
  });
  // An element lies inside when both of its markers were seen.
  for (size_t at = 0; at < seen.size(); at += 2) {
    // Owners 3, 7, 7 fail at the first step, 3, 3, 7 at the second: the single marker belongs to
    // an element that reaches out of the range. Nothing has been added to the result by then.
    if (at + 1 == seen.size() || seen[at + 1].owner != seen[at].owner) return false;
  }
  found.reserve(found.size() + seen.size() / 2);
  for (size_t at = 0; at < seen.size(); at += 2) {
    const CElementData& element = *Element(seen[at].owner);
    // Every field but the markers, which take the indexes seen; a field
    // added to the element must be copied here too.
    CElementData& copy = found.emplace_back();
    copy.uid = element.uid;
    copy.kind = element.kind;
    copy.tag = element.tag;
    copy.attributes = element.attributes;
    copy.children = element.children;
    copy.parent = element.parent;
    copy.story = element.story;
    copy.markers = CElementMarkers(seen[at].index, seen[at + 1].index);
    copy.table = element.table;
    copy.cell = element.cell;
  }
  return true;
}

// Puts deleted text back with what lay in it: the inverse of DeleteText.
bool CHostDocument::RestoreText(UID story, int32_t index, const std::u16string& text,
                                const std::vector<CRunList::Run>& characters,
                                const std::vector<CRunList::Run>& paragraphs, const std::vector<CElementData>& elements,
                                const std::vector<CTableData>& tables, const std::vector<CFrameData>& inline_frames) {
  CStoryData* data = Story(story);
  if (data == nullptr) return false;
  const auto length = static_cast<int32_t>(text.size());
  // Both ordinals are read while the table and inline frame lists still agree with the text,
  // before the restored entries join them.
  const int32_t table_ordinal = TableMarkersBefore(*data, index) / 2;
  const int32_t anchor_ordinal = CountBefore(*data, kAnchorMarker, index);
  // Shift first, then enter anchors, as in InsertText. The shift also has to come before the
  // elements are stored below: their saved indexes already count with this text in place and must
  // not move again.
  ShiftMarkers(story, index, length);
  NoteAnchors(story, index, text);
  data->text.insert(static_cast<size_t>(index), text);
  data->characters.Restore(index, characters);
  data->paragraphs.Restore(index, paragraphs);
  UpdateTablePlaces(story, index, {}, text);
  size_t opening = 0;
  for (size_t i = 0; i < tables.size(); ++i) {
    tables_[tables[i].uid] = tables[i];
    data->tables.insert(data->tables.begin() + table_ordinal + static_cast<std::ptrdiff_t>(i), tables[i].uid);
    // The restored text holds the tables whole, in order.
    opening = text.find(kTableMarker, opening);
    PlaceTable(tables[i].uid, story, index + static_cast<int32_t>(opening));
    // Jumps from the opening marker past the closing one. With markers at offsets 2, 9, 12 and 20,
    // the first table is placed from 2, the search goes on at 10, and the next table is found at
    // 12.
    opening = text.find(kTableMarker, opening + 1) + 1;
    data = Story(story);
  }
  for (size_t i = 0; i < inline_frames.size(); ++i) {
    frames_[inline_frames[i].uid] = inline_frames[i];
    data->inline_frames.insert(data->inline_frames.begin() + anchor_ordinal + static_cast<std::ptrdiff_t>(i),
                               inline_frames[i].uid);
  }
  // All elements are stored before any is attached, so that parents and siblings from the same
  // deletion can be looked up in the next loop.
  for (const CElementData& element : elements) StoreElement(element);
  // Children lists of restored elements are whole; attach the outermost ones.
  for (const CElementData& element : elements) {
    CElementData* parent = Element(element.parent);
    if (parent == nullptr ||
        std::find(parent->children.begin(), parent->children.end(), element.uid) != parent->children.end()) {
      continue;
    }
    // A list in text order is searched by halves. In other lists the element goes before the first
    // child of the same story that starts behind it, children elsewhere being skipped, or to the
    // end when there is none.
    auto position = ChildrenInTextOrder(*parent)
                        ? std::partition_point(parent->children.begin(), parent->children.end(),
                                               [&](UID child) {
                                                 const CElementData* sibling = Element(child);
                                                 return sibling != nullptr && sibling->start() < element.start();
                                               })
                        : std::find_if(parent->children.begin(), parent->children.end(), [&](UID child) {
                            const CElementData* sibling = Element(child);
                            return sibling != nullptr && sibling->story == story && sibling->start() > element.start();
                          });
    parent->children.insert(position, element.uid);
  }
  Record([this, story, index, length] { DeleteText(story, index, length); });
  Notify(change::kInsertText, {story, index, length, kInvalidUID, kInvalidUID});
  return true;
}

// Sets attributes over a range, or, with length 0, stores them for text about to be typed at the
// index. Unlike in DeleteText, the range may include the story's last unit.
bool CHostDocument::ApplyCharacterAttributes(UID story, int32_t index, int32_t length, const AttributeMap& attributes) {
  CStoryData* data = Story(story);
  if (data == nullptr || data->locked || index < 0 || length < 0 ||
      index + length > static_cast<int32_t>(data->text.size())) {
    return false;
  }
  if (length == 0) {
    const int32_t old_index = data->pending_index;
    const AttributeMap old_pending = data->pending;
    // Attributes waiting at another index are discarded, while those at the same index are added
    // to: setting one key and then a second at one caret keeps both.
    if (data->pending_index != index) data->pending.clear();
    data->pending_index = index;
    for (const auto& [key, value] : attributes) data->pending[key] = value;
    Record([this, story, old_index, old_pending] {
      CStoryData* target = Story(story);
      if (target == nullptr) return;
      // The values now in force are taken before they are overwritten, so that redo can bring them
      // back.
      const int32_t now_index = target->pending_index;
      const AttributeMap now_pending = target->pending;
      target->pending_index = old_index;
      target->pending = old_pending;
      Record([this, story, now_index, now_pending] {
        CStoryData* again = Story(story);
        if (again == nullptr) return;
        again->pending_index = now_index;
        again->pending = now_pending;
      });
    });
    return true;
  }
  // Apply hands back the runs as they were, and the inverse needs those exact runs: the range may
  // have held several different values for one key.
  auto before = data->characters.Apply(index, length, attributes);
  std::function<void()> restore;
  Record([this, story, index, length, before] {
    CStoryData* target = Story(story);
    if (target == nullptr) return;
    // Erasing and restoring runs of the same total length exchanges the attributes without
    // touching the text.
    auto now = target->characters.Erase(index, length);
    target->characters.Restore(index, before);
    Record([this, story, index, length, now] {
      CStoryData* again = Story(story);
      if (again == nullptr) return;
      again->characters.Erase(index, length);
      again->characters.Restore(index, now);
    });
  });
  return true;
}

// The bounds of the paragraph around the index, the second one exclusive and behind the paragraph
// end. In "ab¶cd¶", index 4 gives 3 and 6; index 2, the first paragraph end, still belongs to the
// paragraph it closes and gives 0 and 3. An index outside the text is pulled in, and an unknown
// story gives 0 and 0.
std::pair<int32_t, int32_t> CHostDocument::ParagraphAt(UID story, int32_t index) const {
  const CStoryData* data = Story(story);
  if (data == nullptr) return {0, 0};
  const auto& text = data->text;
  index = std::clamp(index, 0, static_cast<int32_t>(text.size()) - 1);
  int32_t start = index;
  while (start > 0 && text[static_cast<size_t>(start) - 1] != kParagraphEnd) --start;
  int32_t end = index;
  while (end < static_cast<int32_t>(text.size()) && text[static_cast<size_t>(end)] != kParagraphEnd) ++end;
  return {start, end + 1};
}

// Paragraph attributes cover whole paragraphs, so the range is widened at both ends. In "ab¶cd¶",
// index 1 with length 2 reaches position 2 and covers the first paragraph alone; length 3 reaches
// position 3 and covers both.
bool CHostDocument::ApplyParagraphAttributes(UID story, int32_t index, int32_t length, const AttributeMap& attributes) {
  CStoryData* data = Story(story);
  if (data == nullptr || data->locked || index < 0 || index >= static_cast<int32_t>(data->text.size())) return false;
  const int32_t from = ParagraphAt(story, index).first;
  // A length of 0 counts as one position, so a bare caret formats its paragraph. A length beyond
  // the text is caught by the clamp in ParagraphAt.
  const int32_t to = ParagraphAt(story, index + std::max(length - 1, 0)).second;
  auto before = data->paragraphs.Apply(from, to - from, attributes);
  Record([this, story, from, to, before] {
    CStoryData* target = Story(story);
    if (target == nullptr) return;
    auto now = target->paragraphs.Erase(from, to - from);
    target->paragraphs.Restore(from, before);
    Record([this, story, from, to, now] {
      CStoryData* again = Story(story);
      if (again == nullptr) return;
      again->paragraphs.Erase(from, to - from);
      again->paragraphs.Restore(from, now);
    });
  });
  return true;
}

// --- stories and frames -----------------------------------------------------

UID CHostDocument::CreateStory() {
  CStoryData story;
  story.uid = NewUID();
  // One run of length 1 in each list; from then on InsertText and DeleteText change runs and text
  // by equal lengths.
  story.characters.Append({1, {}});
  story.paragraphs.Append({1, {}});
  const UID uid = story.uid;
  stories_[uid] = std::move(story);
  Record([this, uid] { DeleteStory(uid); });
  Notify(change::kStoryMade, {uid, 0, 0, kInvalidUID, kInvalidUID});
  // The signal comes last, when the story is stored, recorded and announced.
  if (story_signal) story_signal(change::kStoryMade, uid);
  return uid;
}

// Takes the story away with its tables, inline frames and elements, and copies them all into the
// inverse. Layout frames that name the story are not changed here.
bool CHostDocument::DeleteStory(UID uid) {
  if (stories_.count(uid) == 0) return false;
  // Signalled while the story still exists, so the callback can look at it. The callback might
  // also delete it, which is why the story is looked up again right after.
  if (story_signal) story_signal(change::kStoryDeleted, uid);
  auto found = stories_.find(uid);
  if (found == stories_.end()) return false;
  CStoryData story = found->second;
  std::vector<CTableData> tables;
  for (UID table : story.tables) tables.push_back(tables_[table]), tables_.erase(table), UnplaceTable(table);
  table_starts_.erase(uid);
  std::vector<CFrameData> inline_frames;
  for (UID frame : story.inline_frames) inline_frames.push_back(frames_[frame]), frames_.erase(frame);
  std::vector<CElementData> removed;
  for (auto it = elements_.begin(); it != elements_.end();) {
    if (it->second.story == uid) {
      removed.push_back(it->second);
      // The iterator moves on before the entry is erased, as the erasure makes an iterator to that
      // entry invalid.
      EraseElement((it++)->first);
    } else {
      ++it;
    }
  }
  // Parents from the same story are gone by now and give null; only a parent outside the story is
  // left to forget its child.
  for (const CElementData& element : removed) {
    CElementData* parent = Element(element.parent);
    if (parent != nullptr) parent->children.Remove(element.uid);
  }
  stories_.erase(found);
  anchor_trees_.erase(uid);
  Record([this, story, tables, inline_frames, removed] {
    // The story goes back first, because PlaceStoryTables reads its text and its table list.
    stories_[story.uid] = story;
    // Cleared so that NoteAnchors fills an empty tree; entries left from before would be counted
    // twice.
    anchor_trees_.erase(story.uid);
    NoteAnchors(story.uid, 0, story.text.View());
    for (const CTableData& table : tables) tables_[table.uid] = table;
    PlaceStoryTables(story.uid);
    for (const CFrameData& frame : inline_frames) frames_[frame.uid] = frame;
    for (const CElementData& element : removed) StoreElement(element);
    for (const CElementData& element : removed) {
      CElementData* parent = Element(element.parent);
      // Parents inside the story were saved with their children lists whole. Just the outermost
      // elements need attaching, and they go to the end of the list.
      if (parent != nullptr && parent->story != story.uid) parent->children.push_back(element.uid);
    }
    const UID uid = story.uid;
    Record([this, uid] { DeleteStory(uid); });
    Notify(change::kStoryMade, {uid, 0, 0, kInvalidUID, kInvalidUID});
    if (story_signal) story_signal(change::kStoryMade, uid);
  });
  Notify(change::kStoryDeleted, {uid, 0, 0, kInvalidUID, kInvalidUID});
  return true;
}

// Starts at each frame that holds the story, has no predecessor and is not anchored in text, and
// follows the links from there. Several separate chains come one after the other.
std::vector<UID> CHostDocument::FramesOf(UID story) const {
  std::vector<UID> chain;
  for (const auto& [uid, frame] : frames_) {
    if (frame.story == story && frame.previous == kInvalidUID && frame.anchor_story == kInvalidUID) {
      for (UID at = uid; at != kInvalidUID;) {
        chain.push_back(at);
        const CFrameData* next = Frame(at);
        at = next == nullptr ? kInvalidUID : next->next;
      }
    }
  }
  return chain;
}

// Has to use the same three conditions as FramesOf, or a story would count as placed here and yet
// have no frames there.
bool CHostDocument::IsPlaced(UID story) const {
  // The first frame of a chain is enough: no chain is built.
  return std::any_of(frames_.begin(), frames_.end(), [story](const auto& entry) {
    const CFrameData& frame = entry.second;
    return frame.story == story && frame.previous == kInvalidUID && frame.anchor_story == kInvalidUID;
  });
}

// Sends no notice and links nothing; a frame joins a chain through LinkFrames.
UID CHostDocument::CreateFrame(const CRect& bounds, UID story) {
  CFrameData frame;
  frame.uid = NewUID();
  frame.bounds = bounds;
  frame.story = story;
  const UID uid = frame.uid;
  frames_[uid] = frame;
  Record([this, uid] { DeleteFrame(uid); });
  return uid;
}

// Refuses inline frames, which go with their anchor character through DeleteText.
bool CHostDocument::DeleteFrame(UID uid) {
  auto found = frames_.find(uid);
  if (found == frames_.end() || found->second.anchor_story != kInvalidUID) return false;
  const CFrameData frame = found->second;
  // One sequence, so that a single undo brings back the frame, its links and, if it went too, its
  // story.
  BeginSequence("Delete frame");
  // Unlink from the chain first, so that the inverse relinks it.
  if (frame.previous != kInvalidUID) {
    // In a chain A, B, C, deleting B sets A's next frame to C and C's previous one to A. B's own
    // entry keeps both links.
    CFrameData previous = *Frame(frame.previous);
    previous.next = frame.next;
    SetFrame(frame.previous, previous);
  }
  if (frame.next != kInvalidUID) {
    CFrameData next = *Frame(frame.next);
    next.previous = frame.previous;
    SetFrame(frame.next, next);
  }
  const CFrameData unlinked = *Frame(uid);
  frames_.erase(uid);
  // Recorded after the relinking, so undo runs it first: B is back in the map before A and C point
  // to it again.
  Record([this, unlinked] {
    frames_[unlinked.uid] = unlinked;
    const UID again = unlinked.uid;
    Record([this, again] { DeleteFrame(again); });
  });
  // Sent when the frame is gone; observers get its UID but can no longer look it up.
  Notify(change::kDeleteFrame, {frame.story, 0, 0, kInvalidUID, uid});
  // A story without frames goes, unless it holds tagged text.
  if (frame.story != kInvalidUID && !IsPlaced(frame.story)) {
    const CStoryData* story = Story(frame.story);
    bool tagged = story != nullptr && story->element != kInvalidUID;
    for (const auto& [element_uid, element] : elements_) tagged = tagged || element.story == frame.story;
    if (!tagged) DeleteStory(frame.story);
  }
  EndSequence();
  return true;
}

// Replaces all values but the UID, whatever the caller's copy says. The inverse is the same call
// with the old values, which records its own counterpart, so undo and redo need no separate code.
bool CHostDocument::SetFrame(UID uid, const CFrameData& values) {
  CFrameData* frame = Frame(uid);
  if (frame == nullptr) return false;
  const CFrameData before = *frame;
  *frame = values;
  frame->uid = uid;
  Record([this, uid, before] { SetFrame(uid, before); });
  return true;
}

// Joins the end of one chain to the head of another: the first frame must have no successor and
// hold a story, the second must have no predecessor.
bool CHostDocument::LinkFrames(UID first, UID second) {
  CFrameData* a = Frame(first);
  CFrameData* b = Frame(second);
  if (a == nullptr || b == nullptr || first == second || a->next != kInvalidUID || b->previous != kInvalidUID ||
      a->story == kInvalidUID) {
    return false;
  }
  BeginSequence("Link frames");
  const UID dropped = b->story;
  // Both frames are copied and changed before the first SetFrame, so each goes in as one complete
  // set of values with one inverse.
  CFrameData new_a = *a;
  new_a.next = second;
  CFrameData new_b = *b;
  new_b.previous = first;
  new_b.story = a->story;
  SetFrame(first, new_a);
  SetFrame(second, new_b);
  // The story the second frame held goes only if no other chain shows it, nothing in it is tagged,
  // and its text is down to the one last unit. DeleteFrame, in contrast, also drops an untagged
  // story that still has text.
  if (dropped != kInvalidUID && dropped != new_a.story && !IsPlaced(dropped)) {
    const CStoryData* story = Story(dropped);
    bool tagged = false;
    for (const auto& [uid, element] : elements_) tagged = tagged || element.story == dropped;
    if (story != nullptr && story->text.size() == 1 && !tagged) DeleteStory(dropped);
  }
  EndSequence();
  return true;
}

// Puts a UID where its marker ranks among those of its kind. Table markers come in pairs, so their
// count is halved: with one table before the index the count is 2 and the new table becomes entry
// 1. The story must exist.
void CHostDocument::InsertOrdered(std::vector<UID>& list, UID story, char16_t marker, int32_t index, UID uid) {
  const CStoryData* data = Story(story);
  const int32_t ordinal =
      marker == kTableMarker ? TableMarkersBefore(*data, index) / 2 : CountBefore(*data, marker, index);
  list.insert(list.begin() + ordinal, uid);
}

UID CHostDocument::InsertInlineFrame(UID story, int32_t index, double width, double height) {
  CStoryData* data = Story(story);
  if (data == nullptr || index < 0 || index >= static_cast<int32_t>(data->text.size())) return kInvalidUID;
  BeginSequence("Insert inline frame");
  CFrameData frame;
  frame.uid = NewUID();
  frame.bounds = {0, 0, width, height};
  frame.anchor_story = story;
  const UID uid = frame.uid;
  // The frame is registered before its anchor, so that the anchor's inverse
  // (a deletion) takes the frame along and its restoration brings it back.
  InsertText(story, index, std::u16string(1, kAnchorMarker));
  // InsertText has called observers by now, so the pointer is fetched again.
  data = Story(story);
  // The frame needs no inverse of its own. Undoing the insertion runs DeleteText, which meets the
  // anchor, removes this frame and saves it; redo puts it back through RestoreText.
  frames_[uid] = frame;
  InsertOrdered(data->inline_frames, story, kAnchorMarker, index, uid);
  EndSequence();
  return uid;
}

UID CHostDocument::InlineFrameAt(UID story, int32_t index) const {
  const CStoryData* data = Story(story);
  if (data == nullptr || index < 0 || index >= static_cast<int32_t>(data->text.size()) ||
      data->text[static_cast<size_t>(index)] != kAnchorMarker) {
    return kInvalidUID;
  }
  // An anchor typed as text, with no frame of its own, anchors nothing.
  const auto ordinal = static_cast<size_t>(CountBefore(*data, kAnchorMarker, index));
  // Anchors and frames are matched by rank, so an ordinal past the end of the list means there is
  // no frame.
  return ordinal < data->inline_frames.size() ? data->inline_frames[ordinal] : kInvalidUID;
}

// --- tables -----------------------------------------------------------------

UID CHostDocument::InsertTable(UID story, int32_t index, int32_t rows, int32_t columns) {
  CStoryData* data = Story(story);
  if (data == nullptr || rows <= 0 || columns <= 0 || index < 0 || index >= static_cast<int32_t>(data->text.size())) {
    return kInvalidUID;
  }
  if (TableMarkersBefore(*data, index) % 2 != 0) return kInvalidUID;  // no tables inside cells
  BeginSequence("Insert table");
  CTableData table;
  table.uid = NewUID();
  table.rows = rows;
  table.columns = columns;
  table.column_widths.assign(static_cast<size_t>(columns), 100);
  table.row_heights.assign(static_cast<size_t>(rows), 14);
  table.cells.assign(static_cast<size_t>(rows * columns), {});
  // In the text a table is an opening marker, one paragraph end for each empty cell and a closing
  // marker. Two rows of three columns take 1 + 6 + 1 = 8 units.
  std::u16string text(1, kTableMarker);
  text.append(static_cast<size_t>(rows * columns), kParagraphEnd);
  text.push_back(kTableMarker);
  InsertText(story, index, text);
  data = Story(story);
  const UID uid = table.uid;
  // As with inline frames, the inverse recorded by InsertText covers the table too, since
  // DeleteText removes and saves the whole tables in its range.
  tables_[uid] = table;
  InsertOrdered(data->tables, story, kTableMarker, index, uid);
  // Needs the text in place, as it measures the cells there.
  PlaceTable(uid, story, index);
  EndSequence();
  return uid;
}

const CHostDocument::TablePlace* CHostDocument::PlaceOf(UID table) const { return FindIn(table_places_, table); }

// Places a loaded or restored story's tables by pairing the marker pairs in its text with its
// table list, both in text order.
void CHostDocument::PlaceStoryTables(UID story) {
  const CStoryData* data = Story(story);
  if (data == nullptr) return;
  size_t table = 0;
  for (size_t at = data->text.find(kTableMarker); at != std::u16string::npos && table < data->tables.size();
       at = data->text.find(kTableMarker, data->text.find(kTableMarker, at + 1) + 1)) {
    PlaceTable(data->tables[table++], story, static_cast<int32_t>(at));
    // Without a closing marker the loop's step would search from npos + 1, which wraps to 0, and
    // would find the first table again.
    if (data->text.find(kTableMarker, at + 1) == std::u16string::npos) break;
  }
}

// Stores where a table begins and how long each of its cells is. Later lookups work from these
// figures without reading the text, which is why text edits must keep them current.
void CHostDocument::PlaceTable(UID table, UID story, int32_t start) {
  const CStoryData* data = Story(story);
  if (data == nullptr) return;
  UnplaceTable(table);
  TablePlace place;
  place.story = story;
  CMarkerTree& starts = table_starts_[story];
  // The place points at the story's tree inside table_starts_, so a tree may be dropped only after
  // the places using it; DeleteStory unplaces each table first.
  place.starts = &starts;
  place.marker = starts.Insert(start, table, false);
  std::vector<int32_t> cells;
  int32_t length = 0;
  for (size_t at = static_cast<size_t>(start) + 1; at < data->text.size() && data->text[at] != kTableMarker; ++at) {
    ++length;
    // A cell's length includes its paragraph end. "ab¶" and "¶" between the markers give lengths 3
    // and 1.
    if (data->text[at] == kParagraphEnd) cells.push_back(length), length = 0;
  }
  // Text between the last paragraph end and the closing marker counts as a cell of its own.
  if (length > 0) cells.push_back(length);
  place.cells.Assign(cells);
  table_places_[table] = std::move(place);
}

void CHostDocument::UnplaceTable(UID table) {
  const auto found = table_places_.find(table);
  if (found == table_places_.end()) return;
  // The start is removed from the tree while the place, which holds its handle, still exists.
  table_starts_[found->second.story].Erase(found->second.marker);
  table_places_.erase(found);
}

// Counts the table starts before the index, which is the list position of the first table starting
// at or behind it. With starts at 5 and 20, index 20 gives 1 and index 21 gives 2.
size_t CHostDocument::FirstTableFrom(const CStoryData& story, int32_t index) const {
  const auto starts = table_starts_.find(story.uid);
  return starts == table_starts_.end() ? 0 : static_cast<size_t>(starts->second.CountBefore(index));
}

// Two markers for each table begun before the index, less one when the last of them has not closed
// yet. For a table from 5 to 12, index 5 gives 0, index 9 gives 1 and index 13 gives 2. An odd
// result therefore means inside a table, which DeleteText and InsertTable rely on.
int32_t CHostDocument::TableMarkersBefore(const CStoryData& story, int32_t index) const {
  const size_t before = FirstTableFrom(story, index);
  if (before == 0) return 0;
  const TablePlace* last = PlaceOf(story.tables[before - 1]);
  const bool inside = last != nullptr && last->End() >= index;
  return static_cast<int32_t>(2 * before) - (inside ? 1 : 0);
}

// Adjusts cell lengths and table starts after an edit at the index. The text must already be
// changed, while the starts and lengths still describe the state before; tables wholly removed
// must have been unplaced.
void CHostDocument::UpdateTablePlaces(UID story, int32_t index, const std::u16string& removed,
                                      const std::u16string& inserted) {
  const CStoryData* data = Story(story);
  if (data == nullptr || data->tables.empty()) return;
  const auto delta = static_cast<int32_t>(inserted.size()) - static_cast<int32_t>(removed.size());
  const size_t first_behind = FirstTableFrom(*data, index);
  // The table whose cells the edit lies in, if any.
  TablePlace* place = first_behind > 0 ? FindIn(table_places_, data->tables[first_behind - 1]) : nullptr;
  if (place != nullptr) {
    // The offset counts from the unit behind the opening marker, which is where the first cell
    // begins.
    const int32_t offset = index - place->Start() - 1;
    const int32_t total = place->cells.Total();
    if (offset >= 0 && offset + static_cast<int32_t>(removed.size()) <= total && place->End() >= index) {
      auto has_end = [](const std::u16string& text) { return text.find(kParagraphEnd) != std::u16string::npos; };
      size_t first = place->cells.Find(offset);
      size_t last = first;  // inclusive; Size() for text behind the last cell
      if (!removed.empty()) {
        last = place->cells.Find(offset + static_cast<int32_t>(removed.size()) - 1);
        // A deleted paragraph end joins the cell to the one behind it.
        if (place->cells.Prefix(last + 1) == offset + static_cast<int32_t>(removed.size()) &&
            last + 1 < place->cells.Size()) {
          // With cell lengths 3, 4 and 2, deleting the unit at offset 2 takes the first cell's
          // paragraph end. The second cell is included, and the 3 + 4 - 1 = 6 units left are cut
          // as one cell, giving 6 and 2.
          ++last;
        }
      }
      // Without a paragraph end on either side the number of cells stays, so one length changes
      // and no text is read.
      if (first < place->cells.Size() && !has_end(removed) && !has_end(inserted)) {
        place->cells.Add(first, delta);
      } else {
        // Cut the changed cells anew at their paragraph ends.
        const size_t count = first < place->cells.Size() ? last - first + 1 : 0;
        const int32_t from = place->Start() + 1 + place->cells.Prefix(first);
        // The old length of the affected cells plus the change. Inserting "x¶" behind the first
        // letter of "abc¶" leaves 4 + 2 = 6 units, "ax¶bc¶", which are cut into two cells of 3.
        const int32_t length = place->cells.Prefix(first + count) - place->cells.Prefix(first) + delta;
        std::vector<int32_t> cells;
        int32_t cell = 0;
        for (int32_t at = from; at < from + length; ++at) {
          ++cell;
          if (data->text[static_cast<size_t>(at)] == kParagraphEnd) cells.push_back(cell), cell = 0;
        }
        if (cell > 0) cells.push_back(cell);
        place->cells.Replace(first, count, cells);
      }
    }
  }
  // The starts move last, since everything above was worked out from their old positions.
  if (const auto starts = table_starts_.find(story); starts != table_starts_.end()) starts->second.Shift(index, delta);
}

UID CHostDocument::StoryOfTable(UID table) const {
  const TablePlace* place = PlaceOf(table);
  return place == nullptr ? kInvalidUID : place->story;
}

int32_t CHostDocument::TableStart(UID table) const {
  const TablePlace* place = PlaceOf(table);
  return place == nullptr ? -1 : place->Start();
}

int32_t CHostDocument::TableEnd(UID table) const {
  const TablePlace* place = PlaceOf(table);
  return place == nullptr ? -1 : place->End();
}

// The text index of a cell's first unit, or -1 for an unknown table or cell. Cells are numbered
// row by row: with 3 columns, row 1 and column 2 is cell 5. If the table starts at 10 and each
// cell holds one unit, that cell starts at 10 + 1 + 5 = 16.
int32_t CHostDocument::CellStart(UID table, int32_t row, int32_t column) const {
  const CTableData* data = Table(table);
  const TablePlace* place = PlaceOf(table);
  if (data == nullptr || place == nullptr || row < 0 || column < 0 || row >= data->rows || column >= data->columns) {
    return -1;
  }
  const auto cell = static_cast<size_t>(row * data->columns + column);
  // The grid can count more cells than the text, as between the two steps of InsertRow.
  if (cell >= place->cells.Size()) return -1;
  return place->Start() + 1 + place->cells.Prefix(cell);
}

// The cell whose text holds the index, its paragraph end included; the
// opening marker counts to the first cell. -1 outside the cells.
int32_t CHostDocument::CellAtIndex(UID table, int32_t index) const {
  const TablePlace* place = PlaceOf(table);
  if (place == nullptr) return -1;
  const int32_t start = place->Start();
  if (index < start || index >= start + 1 + place->cells.Total()) return -1;
  if (index == start) return 0;
  // For a start of 10 and cell lengths 3 and 1, index 13 is the last unit of cell 0, index 14 lies
  // in cell 1, and index 15, the closing marker, has already returned -1.
  return static_cast<int32_t>(place->cells.Find(index - start - 1));
}

UID CHostDocument::TableAt(UID story, int32_t index) const {
  const CStoryData* data = Story(story);
  if (data == nullptr) return kInvalidUID;
  // One is added so that a table starting exactly at the index counts. Both markers belong to the
  // table: from 5 to 12, each index from 5 through 12 finds it.
  const size_t behind = FirstTableFrom(*data, index + 1);
  if (behind == 0) return kInvalidUID;
  const UID table = data->tables[behind - 1];
  const TablePlace* place = PlaceOf(table);
  return place != nullptr && index <= place->End() ? table : kInvalidUID;
}

UID CHostDocument::TableElementOf(UID table) const {
  const auto found = table_elements_.find(table);
  return found == table_elements_.end() ? kInvalidUID : found->second;
}

// Adds the grid row first and its text second, so undo takes the text away before the grid row. A
// before_row equal to the row count appends a row, which takes the last row's height.
bool CHostDocument::InsertRow(UID table, int32_t before_row) {
  const CTableData* data = Table(table);
  if (data == nullptr || before_row < 0 || before_row > data->rows || PlaceOf(table) == nullptr) return false;
  BeginSequence("Insert row");
  AddGridRow(table, before_row, data->row_heights.empty() ? 14 : data->row_heights.back(),
             std::vector<CTableData::Cell>(static_cast<size_t>(data->columns)));
  AddRowText(table, before_row, {});
  EndSequence();
  return true;
}

// The grid's half of a row, paired with RemoveGridRow as its inverse. The row must lie from 0
// through the row count, and the cells given must number exactly one row.
void CHostDocument::AddGridRow(UID uid, int32_t row, double height, const std::vector<CTableData::Cell>& cells) {
  CTableData* table = Table(uid);
  if (table == nullptr) return;
  // Cells lie in one list row by row, so with 3 columns row 2 begins at entry 6.
  const auto first = static_cast<std::ptrdiff_t>(row) * table->columns;
  table->rows += 1;
  table->row_heights.insert(table->row_heights.begin() + row, height);
  table->cells.insert(table->cells.begin() + first, cells.begin(), cells.end());
  Record([this, uid, row] { RemoveGridRow(uid, row); });
}

void CHostDocument::RemoveGridRow(UID uid, int32_t row) {
  CTableData* table = Table(uid);
  if (table == nullptr || row < 0 || row >= table->rows) return;
  const auto first = table->cells.begin() + static_cast<std::ptrdiff_t>(row) * table->columns;
  // The cells and the height are copied before the erasure, so the inverse can bring the row back
  // with its contents.
  const std::vector<CTableData::Cell> cells(first, first + table->columns);
  const double height = table->row_heights[static_cast<size_t>(row)];
  table->cells.erase(first, first + table->columns);
  table->row_heights.erase(table->row_heights.begin() + row);
  table->rows -= 1;
  Record([this, uid, row, height, cells] { AddGridRow(uid, row, height, cells); });
}

// The row's paragraph ends and, in a tagged table, its cell elements: one
// step, so that the cells are numbered as the text has them whenever markers
// shift. Cells behind the row move on by one row.
void CHostDocument::AddRowText(UID table, int32_t row, const std::vector<UID>& cells) {
  const CTableData* grid = Table(table);
  const TablePlace* place = PlaceOf(table);
  if (grid == nullptr || place == nullptr) return;
  const int32_t columns = grid->columns;
  const auto first = static_cast<size_t>(row * columns);
  // Equality is allowed: a row behind the last one begins where the present cells end.
  if (first > place->cells.Size()) return;
  const UID story = place->story;
  const int32_t at = place->Start() + 1 + place->cells.Prefix(first);
  const UID table_element = TableElementOf(table);
  // Quiet, so that InsertText's own inverse is dropped; the one recorded at the end reverses text
  // and elements together. Observers are still told of the insertion.
  quiet_ = row_edit_ = true;
  InsertText(story, at, std::u16string(static_cast<size_t>(columns), kParagraphEnd));
  quiet_ = row_edit_ = false;
  std::vector<UID> added = cells;
  if (CElementData* parent = Element(table_element)) {
    auto position = static_cast<int32_t>(parent->children.size());
    // Relies on the cell elements standing last among the children, in ascending order. With 2
    // columns, a new row 1 gives first = 2: of the cells 0 to 3, cell 3 becomes 5 and cell 2
    // becomes 4, the walk stops at cell 1, and the new cells go in at position 2.
    for (auto i = position - 1; i >= 0; --i) {
      CElementData* cell = Element(parent->children[static_cast<size_t>(i)]);
      if (cell == nullptr || cell->cell < static_cast<int32_t>(first)) break;
      cell->cell += columns;
      position = i;
    }
    // UIDs handed over by RemoveRowText are used again, so that later steps in the history still
    // find the same elements. Missing ones are filled with kInvalidUID and get new UIDs below.
    added.resize(static_cast<size_t>(columns), kInvalidUID);
    for (int32_t column = 0; column < columns; ++column) {
      CElementData element;
      element.uid = added[static_cast<size_t>(column)] != kInvalidUID ? added[static_cast<size_t>(column)] : NewUID();
      element.kind = CElementData::Kind::kCell;
      element.tag = "Cell";
      element.story = story;
      element.parent = table_element;
      element.table = table;
      element.cell = static_cast<int32_t>(first) + column;
      added[static_cast<size_t>(column)] = element.uid;
      StoreElement(element);
    }
    parent = Element(table_element);
    parent->children.insert(parent->children.begin() + position, added.begin(), added.end());
  } else {
    added.clear();
  }
  // Recorded after the quiet phase, or it would be dropped as well.
  Record([this, table, row] { RemoveRowText(table, row); });
}

void CHostDocument::RemoveRowText(UID table, int32_t row) {
  const CTableData* grid = Table(table);
  const TablePlace* place = PlaceOf(table);
  if (grid == nullptr || place == nullptr) return;
  const int32_t columns = grid->columns;
  const auto first = static_cast<size_t>(row * columns);
  // The whole row has to be present in the text, otherwise nothing is done.
  if (first + static_cast<size_t>(columns) > place->cells.Size()) return;
  const UID story = place->story;
  const int32_t at = place->Start() + 1 + place->cells.Prefix(first);
  const int32_t length = place->cells.Prefix(first + static_cast<size_t>(columns)) - place->cells.Prefix(first);
  const UID table_element = TableElementOf(table);
  quiet_ = row_edit_ = true;
  // The row edit flag lets DeleteText take paragraph ends inside a table. It can still refuse, for
  // instance in a locked story; then the elements stay as they are and nothing is recorded.
  const bool deleted = DeleteText(story, at, length);
  quiet_ = row_edit_ = false;
  if (!deleted) return;
  std::vector<UID> removed;
  if (CElementData* parent = Element(table_element)) {
    // From the back: cells behind the row move back, the row's own cells go.
    for (auto i = static_cast<int32_t>(parent->children.size()) - 1; i >= 0; --i) {
      const UID uid = parent->children[static_cast<size_t>(i)];
      CElementData* cell = Element(uid);
      if (cell == nullptr || cell->cell < static_cast<int32_t>(first)) break;
      if (cell->cell >= static_cast<int32_t>(first) + columns) {
        cell->cell -= columns;
        continue;
      }
      for (UID child : cell->children) {
        if (CElementData* orphan = Element(child)) orphan->parent = table_element;
      }
      // The loop runs from the back, so each UID goes in at the front to keep column order: cells
      // met as 5, 4, 3 are saved as 3, 4, 5, the order AddRowText expects.
      removed.insert(removed.begin(), uid);
      parent->children.erase(parent->children.begin() + i);
      EraseElement(uid);
    }
  }
  Record([this, table, row, removed] { AddRowText(table, row, removed); });
}

// Replaces the grid data only; the table's text and its cell lengths are not adjusted to a new row
// or column count.
bool CHostDocument::SetTable(UID uid, const CTableData& values) {
  CTableData* table = Table(uid);
  if (table == nullptr) return false;
  const CTableData before = *table;
  *table = values;
  table->uid = uid;
  Record([this, uid, before] { SetTable(uid, before); });
  return true;
}

// The cell number counts row by row, as in CellStart. This setter and those below are their own
// inverses, called again with the old value.
bool CHostDocument::SetTableCell(UID uid, int32_t cell, const CTableData::Cell& values) {
  CTableData* table = Table(uid);
  if (table == nullptr || cell < 0 || cell >= static_cast<int32_t>(table->cells.size())) return false;
  const CTableData::Cell before = table->cells[static_cast<size_t>(cell)];
  table->cells[static_cast<size_t>(cell)] = values;
  Record([this, uid, cell, before] { SetTableCell(uid, cell, before); });
  return true;
}

bool CHostDocument::SetRowHeight(UID uid, int32_t row, double height) {
  CTableData* table = Table(uid);
  if (table == nullptr || row < 0 || row >= static_cast<int32_t>(table->row_heights.size())) return false;
  const double before = table->row_heights[static_cast<size_t>(row)];
  table->row_heights[static_cast<size_t>(row)] = height;
  Record([this, uid, row, before] { SetRowHeight(uid, row, before); });
  return true;
}

bool CHostDocument::SetColumnWidth(UID uid, int32_t column, double width) {
  CTableData* table = Table(uid);
  if (table == nullptr || column < 0 || column >= static_cast<int32_t>(table->column_widths.size())) return false;
  const double before = table->column_widths[static_cast<size_t>(column)];
  table->column_widths[static_cast<size_t>(column)] = width;
  Record([this, uid, column, before] { SetColumnWidth(uid, column, before); });
  return true;
}

bool CHostDocument::SetHeaderRows(UID uid, int32_t rows) {
  CTableData* table = Table(uid);
  // From no header rows up to all rows of the table.
  if (table == nullptr || rows < 0 || rows > table->rows) return false;
  const int32_t before = table->header_rows;
  table->header_rows = rows;
  Record([this, uid, before] { SetHeaderRows(uid, before); });
  return true;
}

// --- resources --------------------------------------------------------------

bool CHostDocument::AddFont(const std::string& family) {
  if (family.empty() || std::find(fonts_.begin(), fonts_.end(), family) != fonts_.end()) return false;
  fonts_.push_back(family);
  Record([this, family] {
    // Removal by name is exact because a second font of the same name is refused above.
    std::erase(fonts_, family);
    Record([this, family] { AddFont(family); });
  });
  return true;
}

// The pointer leads into the list and is good only until a style is added or removed.
const CStyleData* CHostDocument::FindParagraphStyle(const std::string& style) const {
  for (const CStyleData& data : paragraph_styles_) {
    if (data.name == style) return &data;
  }
  return nullptr;
}

const CStyleData* CHostDocument::FindCharacterStyle(const std::string& style) const {
  for (const CStyleData& data : character_styles_) {
    if (data.name == style) return &data;
  }
  return nullptr;
}

// A name must be unique within its own list, as undo removes the style by name; paragraph and
// character styles may share one.
bool CHostDocument::AddStyle(bool paragraph, const CStyleData& style) {
  auto& list = paragraph ? paragraph_styles_ : character_styles_;
  if (style.name.empty() || (paragraph ? FindParagraphStyle(style.name) : FindCharacterStyle(style.name)) != nullptr) {
    return false;
  }
  list.push_back(style);
  Record([this, paragraph, style] {
    auto& styles = paragraph ? paragraph_styles_ : character_styles_;
    std::erase_if(styles, [&](const CStyleData& data) { return data.name == style.name; });
    Record([this, paragraph, style] { AddStyle(paragraph, style); });
  });
  return true;
}

// Finds the style by name, so it cannot rename one, and an unknown name is refused rather than
// added.
bool CHostDocument::SetStyle(bool paragraph, const CStyleData& style) {
  auto& list = paragraph ? paragraph_styles_ : character_styles_;
  for (CStyleData& data : list) {
    if (data.name != style.name) continue;
    const CStyleData before = data;
    data = style;
    Record([this, paragraph, before] { SetStyle(paragraph, before); });
    return true;
  }
  return false;
}

const CSwatchData* CHostDocument::FindSwatch(const std::string& swatch) const {
  for (const CSwatchData& data : swatches_) {
    if (data.name == swatch) return &data;
  }
  return nullptr;
}

bool CHostDocument::AddSwatch(const CSwatchData& swatch) {
  if (swatch.name.empty() || FindSwatch(swatch.name) != nullptr) return false;
  swatches_.push_back(swatch);
  // Undo removes the swatch by name, and redo adds it again at the end of the list.
  Record([this, swatch] {
    std::erase_if(swatches_, [&](const CSwatchData& data) { return data.name == swatch.name; });
    Record([this, swatch] { AddSwatch(swatch); });
  });
  return true;
}

bool CHostDocument::AddTag(const std::string& tag) {
  if (!IsValidTagName(tag) || std::find(tags_.begin(), tags_.end(), tag) != tags_.end()) return false;
  tags_.push_back(tag);
  Record([this, tag] {
    std::erase(tags_, tag);
    Record([this, tag] { AddTag(tag); });
  });
  return true;
}

bool CHostDocument::MapTagToStyle(const std::string& tag, const std::string& style) {
  const auto found = tag_styles_.find(tag);
  // An optional tells "no mapping before" from a mapping to some style, as the two need different
  // inverses.
  const std::optional<std::string> before =
      found == tag_styles_.end() ? std::nullopt : std::optional<std::string>(found->second);
  tag_styles_[tag] = style;
  Record([this, tag, before, style] {
    // An earlier mapping is restored by the same call, which records its own inverse. Without one
    // the entry is erased, so the tag counts as unmapped again.
    if (before) {
      MapTagToStyle(tag, *before);
      return;
    }
    tag_styles_.erase(tag);
    Record([this, tag, style] { MapTagToStyle(tag, style); });
  });
  return true;
}

// Replaces the whole content without recording it, then rebuilds what is derived from it: marker
// trees, element index, table lookup, table places and anchor trees.
void CHostDocument::Load(Contents&& contents) {
  page = contents.page;
  margins = contents.margins;
  stories_ = std::move(contents.stories);
  frames_ = std::move(contents.frames);
  tables_ = std::move(contents.tables);
  elements_ = std::move(contents.elements);
  // Cleared after the old elements were replaced above, so no element is left linked into a tree
  // that is gone.
  marker_trees_.clear();
  element_index_.clear();
  table_elements_.clear();
  for (auto& [uid, element] : elements_) {
    IndexElement(uid, &element);
    if (element.kind == CElementData::Kind::kTable && element.table != kInvalidUID)
      table_elements_[element.table] = uid;
  }
  root_ = contents.root;
  fonts_ = std::move(contents.fonts);
  paragraph_styles_ = std::move(contents.paragraph_styles);
  character_styles_ = std::move(contents.character_styles);
  swatches_ = std::move(contents.swatches);
  tags_ = std::move(contents.tags);
  tag_styles_ = std::move(contents.tag_styles);
  // New UIDs begin one above the highest in the loaded content, so they cannot collide with a
  // loaded object: if 812 is the highest, the next is 813.
  UID highest = root_;
  for (const auto& [uid, story] : stories_) highest = std::max(highest, uid);
  for (const auto& [uid, frame] : frames_) highest = std::max(highest, uid);
  for (const auto& [uid, table] : tables_) highest = std::max(highest, uid);
  for (const auto& [uid, element] : elements_) highest = std::max(highest, uid);
  next_uid_ = highest + 1;
  // The places point into the trees of table_starts_, so they go first.
  table_places_.clear();
  table_starts_.clear();
  anchor_trees_.clear();
  // Needs the stories in place, since tables and anchors are found by reading their text.
  for (const auto& [uid, story] : stories_) {
    PlaceStoryTables(uid);
    NoteAnchors(uid, 0, story.text.View());
  }
  // The markers come with their indexes and are linked only here, when the elements sit in their
  // final map and the old trees are cleared.
  for (auto& [uid, element] : elements_) element.markers.Link(&marker_trees_[element.story], uid);
  // The recorded closures name objects of the former content and must not run against the new one.
  ClearHistory();
  modified_ = false;
  // Reset directly and not through Select, so no selection notice is sent.
  selection_ = {};
}

// Checks a name by bytes: "a2" and "_note" pass, while "2nd" fails because a digit may not come
// first. An empty name fails too.
bool CHostDocument::IsValidTagName(const std::string& tag) {
  if (tag.empty() || !IsNameStart(static_cast<unsigned char>(tag[0]))) return false;
  // XML reserves names beginning with these three letters in upper or lower case, so "XmlNote" is
  // refused while "xm" passes.
  if (tag.size() >= 3 && (tag[0] == 'x' || tag[0] == 'X') && (tag[1] == 'm' || tag[1] == 'M') &&
      (tag[2] == 'l' || tag[2] == 'L')) {
    return false;
  }
  return std::all_of(tag.begin(), tag.end(), [](char c) { return IsNameChar(static_cast<unsigned char>(c)); });
}

}  // namespace vexo::host
