#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/host/document_model.h"
#include "platform/host/host_object.h"
#include "platform/host/length_tree.h"
#include "platform/host/subject.h"

namespace vexo::host {

// The messages a document sends under kDocumentProtocol.
namespace change {
inline constexpr MessageID kInsertText{0x217};
inline constexpr MessageID kDeleteText{0x21A};
inline constexpr MessageID kStoryMade{0x203};
inline constexpr MessageID kStoryDeleted{0x21B};
inline constexpr MessageID kTag{0xBF35};
inline constexpr MessageID kDeleteElement{0xBF47};
inline constexpr MessageID kUntag{0xBF61};
inline constexpr MessageID kMoveElement{0xBF3B};
inline constexpr MessageID kAddAttribute{0xBF14};
inline constexpr MessageID kRemoveAttribute{0xBF15};
inline constexpr MessageID kSetAttribute{0xBF64};
inline constexpr MessageID kRenameAttribute{0xBF16};
inline constexpr MessageID kBulkBegin{0xBF01};
inline constexpr MessageID kBulkEnd{0xBF7A};
inline constexpr MessageID kDeleteFrame{0xF03};
inline constexpr MessageID kSelection{0x775};
}  // namespace change
// Every change goes to the document's subject under kDocumentProtocol. It
// also goes, as an observer of the layout program would hear it, to the
// subject it concerns: text changes to their story under kTextProtocol,
// structure changes to the root element under kStructureProtocol, frame
// changes to the document under kLayoutCommandProtocol.
inline constexpr ProtocolID kDocumentProtocol{0x1A5};
inline constexpr ProtocolID kSelectionProtocol{0x1A4};
inline constexpr ProtocolID kTextProtocol{0x202};
inline constexpr ProtocolID kStructureProtocol{0xBF07};
inline constexpr ProtocolID kLayoutCommandProtocol{0x2C04};

// The text commands whose host step a post-process may follow.
enum class TextCommand { kInsert, kPaste, kReplace };

// Command states of a sequence.
enum class CommandState : int32_t { kNotDone = 0, kDone = 2, kUndone = 4, kRedone = 6 };

// What a change message carries: the command's place, its state (0 told
// before the change, 2 after it, 4 when undone, 6 when redone) and its items.
struct DocumentChange {
  DocumentChange() = default;
  DocumentChange(UID at_story, int32_t at_index, int32_t at_length, UID at_element, UID at_frame,
                 CommandState at_state = CommandState::kDone, std::vector<UID> at_items = {},
                 std::string at_attribute = {})
      : story(at_story),
        index(at_index),
        length(at_length),
        element(at_element),
        frame(at_frame),
        state(at_state),
        items(std::move(at_items)),
        attribute(std::move(at_attribute)) {}
  UID story = kInvalidUID;
  int32_t index = 0;
  int32_t length = 0;
  UID element = kInvalidUID;
  UID frame = kInvalidUID;
  CommandState state = CommandState::kDone;
  // The stories, elements or frames that the command worked on.
  std::vector<UID> items;
  // The attribute of an attribute change.
  std::string attribute;
};

class CHostDocument;

// The object of one story (class 0x201): plug-ins add their implementations
// to it, and it tells the story's text changes.
class CHostStory : public CHostObject {
 public:
  CHostStory(CHostDocument* document, UID uid);
  ~CHostStory() override;
  [[nodiscard]] CHostDocument* GetDocument() const { return document_; }
  [[nodiscard]] UID GetUID() const { return uid_; }
  CSubject& Subject() { return subject_; }

 private:
  CHostDocument* document_;
  UID uid_;
  CSubject subject_;
};

// What is selected: nothing, a text range (a caret when empty) or an element.
struct CSelection {
  enum class Kind { kNone, kText, kElement } kind = Kind::kNone;
  UID story = kInvalidUID;
  int32_t start = 0;
  int32_t end = 0;
  UID element = kInvalidUID;
  bool operator==(const CSelection&) const = default;
};

// A layout document: one page with one layer, its stories, frames, tables,
// structure, styles, swatches and fonts. Every change goes through one of the
// edit operations below; each records its own inverse in the open command
// sequence, so undo and redo replay inverses and never copy the document.
class CHostDocument : public CHostObject {
 public:
  explicit CHostDocument(std::string name);
  ~CHostDocument() override;

  // The document's name and the file it was opened from or saved to.
  std::string name;
  std::string path;
  CRect page{0, 0, 595.25, 841.85};
  CRect margins{36, 36, 36, 36};  // left, top, right, bottom

  CSubject& Subject() { return subject_; }
  // The subject of the root element: structure changes.
  CSubject& StructureSubject() { return structure_subject_; }
  // The object of a story that exists or existed; it lives as long as the
  // document, so observers on a deleted story can still be detached.
  [[nodiscard]] CHostStory* StoryObject(UID uid);
  // Adds the plug-ins' implementations to a new story object.
  std::function<void(CHostObject& object)> populate;
  // Told after a story was made (0x203) and before one goes (0x21B).
  std::function<void(MessageID signal, UID story)> story_signal;

  // --- objects by UID ---
  [[nodiscard]] CStoryData* Story(UID uid);
  [[nodiscard]] const CStoryData* Story(UID uid) const;
  [[nodiscard]] CFrameData* Frame(UID uid);
  [[nodiscard]] const CFrameData* Frame(UID uid) const;
  [[nodiscard]] CTableData* Table(UID uid);
  [[nodiscard]] const CTableData* Table(UID uid) const;
  [[nodiscard]] CElementData* Element(UID uid);
  [[nodiscard]] const CElementData* Element(UID uid) const;
  [[nodiscard]] const std::map<UID, CStoryData>& Stories() const { return stories_; }
  [[nodiscard]] const std::map<UID, CFrameData>& Frames() const { return frames_; }
  [[nodiscard]] const std::map<UID, CTableData>& Tables() const { return tables_; }
  [[nodiscard]] const ElementMap& Elements() const { return elements_; }
  [[nodiscard]] UID RootElement() const { return root_; }
  // The frames that show a story, in chain order.
  [[nodiscard]] std::vector<UID> FramesOf(UID story) const;
  // The text-model flag: the story has a frame.
  [[nodiscard]] bool IsPlaced(UID story) const;

  // --- text ---
  // Inserts at the index (0 to length - 1); the text takes the attributes of
  // the unit before it, and the pending attributes left at that index.
  bool InsertText(UID story, int32_t index, const std::u16string& text);
  // Deletes whole marker pairs only: a range that cuts a table or element
  // apart is refused. Elements and tables inside go with the text.
  bool DeleteText(UID story, int32_t index, int32_t length);
  // Character attributes over a range; on an empty range they become pending.
  bool ApplyCharacterAttributes(UID story, int32_t index, int32_t length, const AttributeMap& attributes);
  // Paragraph attributes of every paragraph that the range touches.
  bool ApplyParagraphAttributes(UID story, int32_t index, int32_t length, const AttributeMap& attributes);
  [[nodiscard]] std::pair<int32_t, int32_t> ParagraphAt(UID story, int32_t index) const;
  // The attributes that the next unit typed at the index would take.
  [[nodiscard]] AttributeMap CharacterAttributesAt(UID story, int32_t index) const;

  // --- stories and frames ---
  UID CreateStory();
  bool DeleteStory(UID story);
  UID CreateFrame(const CRect& bounds, UID story);
  // Deleting a story's last frame keeps a tagged story as unplaced.
  bool DeleteFrame(UID frame);
  // The second frame shows the rest of the first's story; its own story,
  // when empty and untagged, is dropped.
  bool LinkFrames(UID first, UID second);
  bool SetFrame(UID frame, const CFrameData& values);
  // An inline frame anchored at the index.
  UID InsertInlineFrame(UID story, int32_t index, double width, double height);
  [[nodiscard]] UID InlineFrameAt(UID story, int32_t index) const;

  // --- tables ---
  UID InsertTable(UID story, int32_t index, int32_t rows, int32_t columns);
  bool InsertRow(UID table, int32_t before_row);
  bool SetTable(UID table, const CTableData& values);
  // Single looks of a table; each records only what it changed.
  bool SetTableCell(UID table, int32_t cell, const CTableData::Cell& values);
  bool SetRowHeight(UID table, int32_t row, double height);
  bool SetColumnWidth(UID table, int32_t column, double width);
  bool SetHeaderRows(UID table, int32_t rows);
  [[nodiscard]] UID TableAt(UID story, int32_t index) const;
  // The text index of the opening marker and of the closing one, and where a
  // cell's text starts.
  [[nodiscard]] int32_t TableStart(UID table) const;
  [[nodiscard]] int32_t TableEnd(UID table) const;
  [[nodiscard]] int32_t CellStart(UID table, int32_t row, int32_t column) const;
  [[nodiscard]] UID StoryOfTable(UID table) const;
  // The table's structure element, or none while it is untagged.
  [[nodiscard]] UID TableElement(UID table) const { return TableElementOf(table); }

  // --- structure ---
  // Brackets the range in two tag markers; elements inside become children.
  UID TagRange(UID story, int32_t start, int32_t end, const std::string& tag);
  // A table or cell element names its table (and cell) and takes its place
  // among the parent's children in text order; other kinds are appended.
  UID AddElement(UID parent, CElementData::Kind kind, const std::string& tag, UID story, UID table = kInvalidUID,
                 int32_t cell = -1);
  bool Untag(UID element);
  bool DeleteElement(UID element);  // with its text
  bool SetElementAttribute(UID element, const std::string& name, const std::string& value);
  bool RemoveElementAttribute(UID element, const std::string& name);
  bool RenameElementAttribute(UID element, const std::string& from, const std::string& to);
  [[nodiscard]] UID ElementAt(UID story, int32_t index) const;  // the innermost text, table or cell element
  [[nodiscard]] static bool IsValidTagName(const std::string& name);
  // The attribute's value, empty when the element lacks it.
  [[nodiscard]] std::string ElementAttribute(UID element, const std::string& name) const;
  void WalkElements(UID from, const std::function<void(const CElementData&, int depth)>& visit) const;
  // The indexes of the opening and the closing marker of each element in the
  // story, stored at the element's UID; indexes grows to fit, and other
  // entries stay. One walk of the story's markers, where asking each
  // element's start and end is a search up the marker tree.
  void CollectMarkerIndexes(UID story, std::vector<std::pair<int32_t, int32_t>>& indexes) const;
  [[nodiscard]] bool HasTaggedElements() const;

  // --- resources ---
  [[nodiscard]] const std::vector<std::string>& Fonts() const { return fonts_; }
  bool AddFont(const std::string& family);
  [[nodiscard]] const std::vector<CStyleData>& ParagraphStyles() const { return paragraph_styles_; }
  [[nodiscard]] const std::vector<CStyleData>& CharacterStyles() const { return character_styles_; }
  [[nodiscard]] const CStyleData* FindParagraphStyle(const std::string& name) const;
  [[nodiscard]] const CStyleData* FindCharacterStyle(const std::string& name) const;
  bool AddStyle(bool paragraph, const CStyleData& style);
  bool SetStyle(bool paragraph, const CStyleData& style);
  [[nodiscard]] const std::vector<CSwatchData>& Swatches() const { return swatches_; }
  [[nodiscard]] const CSwatchData* FindSwatch(const std::string& name) const;
  bool AddSwatch(const CSwatchData& swatch);
  [[nodiscard]] const std::vector<std::string>& Tags() const { return tags_; }
  bool AddTag(const std::string& tag);
  [[nodiscard]] const std::map<std::string, std::string>& TagStyles() const { return tag_styles_; }
  bool MapTagToStyle(const std::string& tag, const std::string& style);

  // --- commands ---
  void BeginSequence(const std::string& sequence_name);
  void EndSequence();
  // Ends the innermost sequence by taking back what it did; nothing of it
  // reaches the undo history.
  void AbortSequence();
  // A sequence that structure observers hear begin (0xBF01) and end (0xBF7A).
  void BeginBulkChange(const std::string& sequence_name);
  void EndBulkChange();
  [[nodiscard]] bool InSequence() const { return depth_ > 0; }
  bool Undo();
  bool Redo();
  [[nodiscard]] bool CanUndo() const { return !undo_.empty(); }
  [[nodiscard]] bool CanRedo() const { return !redo_.empty(); }
  [[nodiscard]] std::string UndoName() const { return undo_.empty() ? "" : undo_.back().name; }
  [[nodiscard]] std::string RedoName() const { return redo_.empty() ? "" : redo_.back().name; }
  [[nodiscard]] CommandState LastState() const { return last_state_; }
  [[nodiscard]] bool IsModified() const { return modified_; }
  void ClearModified() { modified_ = false; }
  // Forgets undo history, as after opening a file.
  void ClearHistory();

  // --- selection ---
  [[nodiscard]] const CSelection& Selection() const { return selection_; }
  void Select(const CSelection& selection);
  CSubject& SelectionSubject() { return selection_subject_; }
  // False while the structure view has the focus (state 0xBF29).
  bool text_focus = true;

  // Restores the state read from a file; used by the file reader only.
  struct Contents;
  void Load(Contents&& contents);

 private:
  struct Sequence {
    std::string name;
    std::vector<std::function<void()>> inverses;
  };
  void Record(std::function<void()> inverse);
  void Notify(MessageID message, DocumentChange data);
  void NotifyBefore(MessageID message, const DocumentChange& data);
  void Deliver(MessageID message, DocumentChange& data);
  // Undo and redo tell each kind of change once per story or element, when
  // the replay is over.
  void DeliverReplayed();
  std::vector<std::pair<MessageID, DocumentChange>> replayed_;
  UID NewUID() { return next_uid_++; }
  void ShiftMarkers(UID story, int32_t index, int32_t delta);
  bool RestoreText(UID story, int32_t index, const std::u16string& text, const std::vector<CRunList::Run>& characters,
                   const std::vector<CRunList::Run>& paragraphs, const std::vector<CElementData>& elements,
                   const std::vector<CTableData>& tables, const std::vector<CFrameData>& inline_frames);
  void InsertOrdered(std::vector<UID>& list, UID story, char16_t marker, int32_t index, UID uid);
  bool MarkedElementsIn(UID story, int32_t index, int32_t end, std::vector<CElementData>& found) const;
  [[nodiscard]] int32_t CountBefore(const CStoryData& story, char16_t marker, int32_t index) const;
  // The element leaves the structure, its children taking its place; the
  // text and its markers stay.
  void DetachElement(UID uid);
  [[nodiscard]] UID ParentForRange(UID story, int32_t start, int32_t end) const;
  [[nodiscard]] UID TextElementAt(UID story, int32_t index) const;
  void ReattachElement(const CElementData& element, int32_t position);
  void AttachChild(UID parent, UID child, int32_t position);
  void DetachChild(UID parent, UID child);
  [[nodiscard]] int32_t ChildPosition(UID parent, UID child) const;
  // Where an element lies in its story: a text element from its opening to
  // its closing marker; a table between its two table markers; a cell from
  // just before its first unit to its paragraph end. {-1, -1} for others.
  [[nodiscard]] std::pair<int32_t, int32_t> ElementSpan(const CElementData& element) const;

  // Where each table lies: its opening marker and the length of each cell,
  // its paragraph end included. Every edit of the story's text keeps them
  // current, so tables and cells are found without reading the text.
  // A table's opening marker stands in its story's tree of table starts, so an
  // edit in front of many tables moves one distance.
  struct TablePlace {
    UID story = kInvalidUID;
    const CMarkerTree* starts = nullptr;
    CMarkerTree::Handle marker = CMarkerTree::kNone;
    CLengthTree cells;
    [[nodiscard]] int32_t Start() const { return starts->Index(marker); }
    [[nodiscard]] int32_t End() const { return Start() + 1 + cells.Total(); }
  };
  std::map<UID, TablePlace> table_places_;
  std::map<UID, CMarkerTree> table_starts_;  // by story; a marker's owner is its table
  [[nodiscard]] const TablePlace* PlaceOf(UID table) const;
  // Measures a table's cells from the text between its markers.
  void PlaceTable(UID table, UID story, int32_t start);
  void UnplaceTable(UID table);
  void PlaceStoryTables(UID story);
  // Follows an edit of the story's text: the removed text lay at the index,
  // the inserted text lies there now.
  void UpdateTablePlaces(UID story, int32_t index, const std::u16string& removed, const std::u16string& inserted);
  // How many table markers lie before the index.
  [[nodiscard]] int32_t TableMarkersBefore(const CStoryData& story, int32_t index) const;
  // The position of the story's first table whose opening marker is at or behind the index.
  [[nodiscard]] size_t FirstTableFrom(const CStoryData& story, int32_t index) const;
  [[nodiscard]] int32_t CellAtIndex(UID table, int32_t index) const;
  [[nodiscard]] UID TableElementOf(UID table) const;
  // The grid's rows, and their text with the cell elements of a tagged
  // table; each records the other as its inverse.
  void AddGridRow(UID table, int32_t row, double height, const std::vector<CTableData::Cell>& cells);
  void RemoveGridRow(UID table, int32_t row);
  void AddRowText(UID table, int32_t row, const std::vector<UID>& cells);
  void RemoveRowText(UID table, int32_t row);
  // Whether the parent's children are text elements of its story in text
  // order, so that they can be searched by halves. A table's element may
  // stand out of order, and the root holds elements of every story.
  [[nodiscard]] bool ChildrenInTextOrder(const CElementData& parent) const;
  // Where a new child goes among the parent's children to keep text order.
  [[nodiscard]] int32_t TextOrderPosition(UID parent, const CElementData& element) const;
  // Where the element tagged last went among its parent's children. Ranges
  // are mostly tagged one behind the other, so the next search by halves
  // starts there and costs what lies between the two places.
  UID last_tag_parent_ = kInvalidUID;
  size_t last_tag_position_ = 0;

  // The tag markers of each story's elements. It is declared before the
  // elements, whose markers leave it when they are destroyed.
  std::map<UID, CMarkerTree> marker_trees_;
  // Where each story's anchor characters (U+FFFC) stand, so that an inline
  // frame's ordinal is counted without reading the text.
  std::map<UID, CMarkerTree> anchor_trees_;
  void NoteAnchors(UID story, int32_t index, std::u16string_view text);
  [[nodiscard]] bool HasMarkersFrom(UID story, int32_t index) const {
    const auto found = marker_trees_.find(story);
    return found != marker_trees_.end() && found->second.Last() >= index;
  }

  CSubject subject_;
  CSubject selection_subject_;
  CSubject structure_subject_;
  std::map<UID, std::unique_ptr<CHostStory>> story_objects_;
  std::map<UID, CStoryData> stories_;
  std::map<UID, CFrameData> frames_;
  std::map<UID, CTableData> tables_;
  ElementMap elements_;
  // Elements by UID, for lookups in constant time; UIDs beyond the bound
  // (only a file can bring them) are found in the map.
  static constexpr UID kIndexedUIDs = 1U << 24;
  std::vector<CElementData*> element_index_;
  // The element of each tagged table.
  std::map<UID, UID> table_elements_;
  void IndexElement(UID uid, CElementData* element);
  CElementData& StoreElement(const CElementData& element);
  void EraseElement(UID uid);
  UID root_ = kInvalidUID;
  UID next_uid_ = 100;
  std::vector<std::string> fonts_;
  std::vector<CStyleData> paragraph_styles_;
  std::vector<CStyleData> character_styles_;
  std::vector<CSwatchData> swatches_;
  std::vector<std::string> tags_;
  std::map<std::string, std::string> tag_styles_;

  std::vector<Sequence> undo_;
  std::vector<Sequence> redo_;
  std::vector<Sequence> open_;  // nested sequences being recorded
  int32_t depth_ = 0;
  enum class Replay { kNone, kUndo, kRedo } replay_ = Replay::kNone;
  std::vector<std::function<void()>>* replay_target_ = nullptr;
  CommandState last_state_ = CommandState::kNotDone;
  bool row_edit_ = false;
  bool quiet_ = false;  // the edit's caller records one inverse for it
  bool modified_ = false;
  CSelection selection_;
  bool selection_changed_ = false;
};

// Everything a document file holds.
struct CHostDocument::Contents {
  CRect page, margins;
  std::map<UID, CStoryData> stories;
  std::map<UID, CFrameData> frames;
  std::map<UID, CTableData> tables;
  ElementMap elements;
  UID root = kInvalidUID;
  std::vector<std::string> fonts;
  std::vector<CStyleData> paragraph_styles, character_styles;
  std::vector<CSwatchData> swatches;
  std::vector<std::string> tags;
  std::map<std::string, std::string> tag_styles;
};

}  // namespace vexo::host
