#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace vexo {

// Where the cursor stands when it walks nodes; also the mask bits of FindNode.
enum class XmlNodeKind : int32_t {
  kNone = 0,
  kElement = 1,
  kText = 2,
  kWhitespace = 4,
  kCData = 8,
  kProcessingInstruction = 16,
  kComment = 32,
  kDeclaration = 64,
  kStrayEndTag = 128,  // an end tag that ends no element
  kError = 0x8000,
};

// One element of the index: byte ranges into the document text and tree links
// by element index. Index 0 is a virtual record above the top level, so 0
// means "none" in every link.
struct XmlElement {
  int32_t start = 0;   // the '<' of the start tag
  int32_t length = 0;  // through the end tag, or the start tag alone
  int32_t start_tag_length = 0;
  int32_t end_tag_length = 0;  // 0 when there is no end tag
  uint32_t flags = 0;
  int32_t parent = 0;
  int32_t first_child = 0;
  int32_t next_sibling = 0;
  int32_t previous_sibling = 0;  // the first child's names the last child
};

// What a reader asked of a document: for each element that it looked into,
// the names of the children that it looked for. An element whose children it
// looked for by a path or by any name stands in `any`.
struct XmlReadRecord {
  std::unordered_map<int32_t, std::unordered_set<std::string>> asked;
  std::unordered_set<int32_t> any;
};

// The engine of an XML document: the whole text and an index of its elements,
// with a cursor of parent, current element and current child. Nothing is ever
// re-serialised: edits splice the text and fix the index. The parse is lenient
// and keeps its first message; see ParseDocument.
class CXmlCore {
 public:
  static constexpr uint32_t kNoEndTag = 0x100000;   // written "<a/>" or a start tag without end tag
  static constexpr uint32_t kIllFormed = 0x800000;  // on record 0 only
  static constexpr uint32_t kEmptyTag = 0x1;        // written "<a/>"

  CXmlCore();
  CXmlCore(const CXmlCore&) = default;
  CXmlCore& operator=(const CXmlCore&) = default;
  virtual ~CXmlCore() = default;

  // Replaces the text (null gives an empty document) and parses it.
  bool SetDoc(const char* text);
  // Rebuilds the index from the text, drops the cursor and saved positions.
  // Returns IsWellFormed(); the result text holds the first message.
  bool ParseDocument();
  // The last parse had no error and there is exactly one top-level element.
  [[nodiscard]] bool IsWellFormed() const;
  // Makes room for `wanted` element records (0: half as many again as used).
  bool GrowIndex(int32_t wanted);

  [[nodiscard]] const std::string& text() const { return text_; }
  [[nodiscard]] const std::string& result_text() const { return result_text_; }

  // Lookups by name or simple path: "a", "*", "/a/b[2]", "//a", "a[@x]",
  // "a[b]". They never go back behind the current element or child, and leave
  // the cursor unchanged when nothing matches.
  bool FindElement(const char* name);
  bool FindChildElement(const char* name);
  bool EnterElement();
  bool LeaveElement();

  bool SavePosition(const char* name);
  bool RestorePosition(const char* name);
  // Sets the cursor directly; false (and unchanged) for an index out of range.
  bool SetPos(int32_t parent, int32_t element, int32_t child);

  // "/a/b[2]/c": the position in brackets only after the first of same-named siblings.
  [[nodiscard]] std::string GetElementPath(int32_t index) const;
  [[nodiscard]] std::string GetCurrentElementPath() const { return GetElementPath(element_); }

  // The next node at the current level whose kind is in `mask` (0: any).
  XmlNodeKind FindNode(int32_t mask);

  [[nodiscard]] int32_t parent() const { return parent_; }
  [[nodiscard]] int32_t element() const { return element_; }
  [[nodiscard]] int32_t child() const { return child_; }
  [[nodiscard]] XmlNodeKind node_kind() const { return node_kind_; }
  [[nodiscard]] int32_t element_count() const { return static_cast<int32_t>(elements_.size()); }
  [[nodiscard]] const XmlElement& Element(int32_t index) const { return elements_[static_cast<size_t>(index)]; }
  [[nodiscard]] std::string_view TagName(int32_t index) const;

  // While a record is set, the lookups and entries of the cursor are noted
  // in it, by element index; a new parse or a copy of the document ends it.
  void SetReadRecord(XmlReadRecord* record) { reading_.record = record; }
  [[nodiscard]] const XmlReadRecord* read_record() const { return reading_.record; }

 protected:
  // The largest text that the 32-bit offsets can index.
  static constexpr size_t kMaxTextSize = 0x7FFFFFFF;

  struct Attribute {
    size_t name_begin = 0;
    size_t name_end = 0;
    size_t value_begin = 0;  // inside the quotes
    size_t value_end = 0;
    bool has_value = false;  // written with '=' and a value
    bool quoted = false;
  };

  // The attribute `name` in the tag text [begin, end), read after the tag
  // name that ends at `after_name`. `last_token_end` receives the end of the
  // tag's last token. False when it is absent.
  bool FindAttribute(size_t after_name, size_t end, std::string_view name, Attribute& found,
                     size_t& last_token_end) const;
  // Locates the start tag (or the current processing instruction) for attribute access.
  bool AttributeRange(bool allow_node, size_t& after_name, size_t& end) const;

  // Replaces `old_length` bytes at `offset` by `insert`, inside element
  // `anchor` (0 at top level): the anchor and its ancestors grow, and the
  // elements that follow move. False when the text would grow too large.
  bool Splice(size_t offset, size_t old_length, std::string_view insert, int32_t anchor);
  int32_t NewElement(int32_t start, int32_t length, int32_t start_tag_length);
  void LinkLast(int32_t index, int32_t parent);
  void LinkAfter(int32_t index, int32_t sibling);
  void LinkFirst(int32_t index, int32_t parent);
  void StructureChanged() { ++generation_; }
  XmlElement& MutableElement(int32_t index) { return elements_[static_cast<size_t>(index)]; }

  [[nodiscard]] int32_t node_offset() const { return node_offset_; }
  [[nodiscard]] int32_t node_length() const { return node_length_; }
  void SetNodeLength(int32_t length) { node_length_ = length; }

  std::string text_;
  std::string result_text_;

 private:
  enum class SavedKind { kParent, kElement, kChild };
  struct Saved {
    int32_t index = 0;
    SavedKind kind = SavedKind::kParent;
  };
  struct Segment;
  struct OpenElement;

  void ClearNode();
  void ParseContent(std::string& message);
  void CloseUnended(std::vector<OpenElement>& open, std::unordered_map<std::string_view, std::vector<size_t>>& levels,
                    size_t from);
  void ShiftSubtree(int32_t root, int32_t delta);
  [[nodiscard]] int32_t Following(int32_t index) const;
  [[nodiscard]] int32_t FindPath(std::string_view path, int32_t first, int32_t after) const;
  [[nodiscard]] int32_t MatchSegment(const Segment& segment, int32_t first, bool document_order) const;
  [[nodiscard]] bool Matches(int32_t index, const Segment& segment) const;
  [[nodiscard]] bool HasAttribute(int32_t index, std::string_view name) const;
  [[nodiscard]] int32_t Ordinal(int32_t index) const;

  std::vector<XmlElement> elements_;
  int32_t parent_ = 0;
  int32_t element_ = 0;
  int32_t child_ = 0;
  XmlNodeKind node_kind_ = XmlNodeKind::kNone;
  int32_t node_offset_ = 0;
  int32_t node_length_ = 0;
  std::unordered_map<std::string, Saved> saved_;

  // Not carried by a copy: the record's indexes are those of this parse.
  struct ReadingLink {
    XmlReadRecord* record = nullptr;
    ReadingLink() = default;
    ReadingLink(const ReadingLink& /*other*/) {}
    ReadingLink& operator=(const ReadingLink& /*other*/) {
      record = nullptr;
      return *this;
    }
  };
  ReadingLink reading_;
  void NoteLookup(int32_t parent, const char* name);

  // Positions among same-named siblings, computed a parent at a time and
  // valid while the parent's stamp equals the structure generation.
  uint32_t generation_ = 1;
  mutable std::vector<int32_t> ordinals_;
  mutable std::vector<uint32_t> ordinal_stamps_;
};

}  // namespace vexo
