#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/host/gap_vector.h"
#include "platform/host/marker_tree.h"
#include "platform/host/story_text.h"
#include "platform/os/wrapper_store.h"

namespace vexo::host {

// A persistent object of a document is named by its UID; 0 names nothing.
using UID = uint32_t;
inline constexpr UID kInvalidUID = 0;

// The store of the documents' element records and their attribute pairs,
// carved in the order they are made: a work paper's elements are made in
// document order, so a walk of the structure runs through memory in order.
// It lives in the host, so that every library's copies of an element are
// made and freed in this one store.
CWrapperStore& ElementStore();
template <class T>
using ElementStoreAllocator = CWrapperStoreAllocator<T, &ElementStore>;

// The marker characters of a story.
inline constexpr char16_t kParagraphEnd = u'\r';
inline constexpr char16_t kAnchorMarker = u'\uFFFC';  // an inline frame
inline constexpr char16_t kTableMarker = u'\uFFFE';   // before and after a table's cells
inline constexpr char16_t kTagMarker = u'\uFEFF';     // before and after a text element

// A text attribute's value: flags, counts, lengths in points, names and UIDs.
using AttributeValue = std::variant<bool, int64_t, double, std::string>;
// Attributes by their host class name, such as "kTextAttrPointSizeBoss".
using AttributeMap = std::map<std::string, AttributeValue>;

// The attribute that names a run's or paragraph's applied style.
inline constexpr const char* kParagraphStyleAttribute = "kTextAttrParaStyleBoss";
inline constexpr const char* kCharacterStyleAttribute = "kTextAttrCharStyleBoss";

// Consecutive ranges of a story with one attribute set each; none is empty
// and no two neighbours are alike. Each run is the marker at its end in a
// marker tree, so finding, splitting, lengthening and merging a run cost
// logarithmic time, and an edit touches only the runs in its range.
class CRunList {
 public:
  struct Run {
    int32_t length = 0;
    AttributeMap attributes;
    bool operator==(const Run&) const = default;
  };

  // Every run in text order: a copy, for files and dumps.
  [[nodiscard]] std::vector<Run> Runs() const;
  [[nodiscard]] int32_t Length() const { return ends_.Empty() ? 0 : ends_.Last(); }
  // The attributes that cover the index; the last run's at the end.
  [[nodiscard]] const AttributeMap& At(int32_t index) const;
  void Insert(int32_t index, int32_t length, const AttributeMap& attributes);
  // Removes the range and returns its runs, so that Restore can put them back.
  std::vector<Run> Erase(int32_t index, int32_t length);
  void Restore(int32_t index, const std::vector<Run>& runs);
  // Merges the overrides into the range; returns the runs it had before.
  std::vector<Run> Apply(int32_t index, int32_t length, const AttributeMap& overrides);
  void Append(const Run& run) { Insert(Length(), run.length, run.attributes); }

 private:
  // Makes the index a boundary between two runs.
  void SplitAt(int32_t index);
  // Joins the two runs that meet at the index when they are alike.
  void MergeAt(int32_t index);
  void MergeIn(int32_t from, int32_t to);
  // The runs between two boundaries, with the slots that hold their attributes.
  std::vector<Run> RunsIn(int32_t from, int32_t to, std::vector<uint32_t>* slots) const;
  // Clamps [index, index + length) to the text and splits runs at both of its
  // ends; false when nothing is left of it.
  bool SplitRange(int32_t* index, int32_t length, int32_t* to);
  void AddRun(int32_t end, const AttributeMap& attributes);
  void FreeSlot(uint32_t slot);
  [[nodiscard]] const AttributeMap& AttributesOf(CMarkerTree::Handle run) const { return slots_[ends_.Owner(run)]; }

  CMarkerTree ends_;  // a marker at each run's end; its owner is the run's slot
  std::vector<AttributeMap> slots_;
  std::vector<uint32_t> free_slots_;
};

// A table's place, grid and looks. Its cells lie in the story's text between
// two table markers, row by row, each cell ending in a paragraph end.
struct CTableData {
  enum StrokeSide : int32_t { kLeft = 1, kTop = 4, kRight = 2, kBottom = 8 };
  struct Cell {
    std::string fill;                        // swatch name, empty for none
    double stroke_weight[4] = {0, 0, 0, 0};  // left, top, right, bottom
    std::string stroke_color[4];
    double stroke_tint[4] = {100, 100, 100, 100};  // per cent of the stroke colour
    bool operator==(const Cell&) const = default;
  };
  UID uid = kInvalidUID;
  int32_t rows = 0;
  int32_t columns = 0;
  int32_t header_rows = 0;
  std::vector<double> column_widths;
  std::vector<double> row_heights;
  std::vector<Cell> cells;  // row by row
  bool operator==(const CTableData&) const = default;
};

// Code points of the story and their attributes. The last unit is always a
// paragraph end; "length - 1" is the end of the main text.
struct CStoryData {
  UID uid = kInvalidUID;
  CStoryText text = CStoryText(std::u16string_view(&kParagraphEnd, 1));
  CRunList characters;
  CRunList paragraphs;
  std::vector<UID> tables;         // in text order, one for each marker pair
  std::vector<UID> inline_frames;  // in text order, one for each anchor
  UID element = kInvalidUID;       // the story's structure element
  // What an attribute change on an empty range left for the next insertion there.
  // A story that another user has checked out refuses edits of its text and
  // attributes; the lock is not saved with the document.
  bool locked = false;
  int32_t pending_index = -1;
  AttributeMap pending;
};

struct CRect {
  double left = 0, top = 0, right = 0, bottom = 0;
  bool operator==(const CRect&) const = default;
};

// A text frame shows a story; a picture frame shows a picture; an empty frame
// shows neither. Frames linked in a chain share one story.
struct CFrameData {
  UID uid = kInvalidUID;
  CRect bounds;
  int32_t columns = 1;
  double gutter = 12;
  int32_t justification = 0;  // vertical: 0 top, 1 centre, 2 bottom, 3 justify
  int32_t wrap = 0;           // text wrap mode: 0 none
  double stroke_weight = 0;
  std::string stroke_color;
  std::string fill;
  UID story = kInvalidUID;
  UID next = kInvalidUID;  // the frame the story flows on into
  UID previous = kInvalidUID;
  std::string picture;  // the placed file
  double picture_width = 0, picture_height = 0;
  double picture_x = 0, picture_y = 0, picture_scale = 1;
  UID anchor_story = kInvalidUID;  // set for an inline frame
};

// The two tag markers of a text element. Inside a document they stand in
// their story's marker tree, which keeps them current through every edit; a
// copy holds their indexes as they were, as a file or an undo step keeps them.
class CElementMarkers {
 public:
  CElementMarkers() = default;
  CElementMarkers(int32_t start, int32_t end) : start_(start), end_(end) {}
  CElementMarkers(const CElementMarkers& other) : start_(other.Start()), end_(other.End()) {}
  CElementMarkers& operator=(const CElementMarkers& other) {
    if (this == &other) return *this;
    const int32_t start = other.Start();
    const int32_t end = other.End();
    Release();
    start_ = start;
    end_ = end;
    return *this;
  }
  ~CElementMarkers() { Release(); }

  [[nodiscard]] int32_t Start() const { return tree_ == nullptr ? start_ : tree_->Index(opening_); }
  [[nodiscard]] int32_t End() const { return tree_ == nullptr ? end_ : tree_->Index(closing_); }
  [[nodiscard]] bool IsLinked() const { return tree_ != nullptr; }
  // Places both markers in the tree at their indexes; -1 places nothing.
  void Link(CMarkerTree* tree, uint32_t owner) {
    Unlink();
    if (start_ < 0 || tree == nullptr) return;
    tree_ = tree;
    opening_ = tree->Insert(start_, owner, false);
    closing_ = tree->Insert(end_, owner, true);
  }
  // Takes the markers out of the tree, keeping their indexes.
  void Unlink() {
    if (tree_ == nullptr) return;
    start_ = tree_->Index(opening_);
    end_ = tree_->Index(closing_);
    tree_->Erase(opening_);
    tree_->Erase(closing_);
    tree_ = nullptr;
  }

 private:
  // Takes the markers out of the tree where their indexes are not wanted.
  void Release() {
    if (tree_ == nullptr) return;
    tree_->Erase(opening_);
    tree_->Erase(closing_);
    tree_ = nullptr;
  }

  int32_t start_ = -1;
  int32_t end_ = -1;
  CMarkerTree* tree_ = nullptr;
  CMarkerTree::Handle opening_ = CMarkerTree::kNone;
  CMarkerTree::Handle closing_ = CMarkerTree::kNone;
};

// An element's attribute pairs, in the order they were set.
using ElementAttributes =
    std::vector<std::pair<std::string, std::string>, ElementStoreAllocator<std::pair<std::string, std::string>>>;

// An element of the document's logical structure. A text element covers the
// range between its two tag markers; its start is the index of the first.
struct CElementData {
  enum class Kind : int32_t { kRoot = 0, kText = 1, kStory = 2, kTable = 3, kCell = 4 };
  // What a walk of the structure reads of every element comes first.
  UID uid = kInvalidUID;
  Kind kind = Kind::kText;
  UID parent = kInvalidUID;
  UID story = kInvalidUID;
  ElementAttributes attributes;
  // In a gap buffer: replacing or tagging one child after another among very
  // many siblings moves only the siblings between two edits.
  CGapVector<UID> children;
  std::string tag;
  CElementMarkers markers;
  [[nodiscard]] int32_t start() const { return markers.Start(); }  // the opening marker
  [[nodiscard]] int32_t end() const { return markers.End(); }      // the closing marker
  UID table = kInvalidUID;
  int32_t cell = -1;
};

// The elements of a document by their UIDs.
using ElementMap = std::map<UID, CElementData, std::less<>, ElementStoreAllocator<std::pair<const UID, CElementData>>>;

struct CStyleData {
  std::string name;
  std::string based_on;
  AttributeMap attributes;
};

struct CSwatchData {
  std::string name;
  double cyan = 0, magenta = 0, yellow = 0, black = 0;
};

}  // namespace vexo::host
