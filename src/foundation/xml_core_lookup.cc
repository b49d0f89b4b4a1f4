// The cursor of CXmlCore: lookups by name and path, saved positions, node
// walking, element paths and attribute reading.
#include <charconv>

#include "foundation/xml_core.h"
#include "foundation/xml_scanner.h"

namespace vexo {
namespace {

// A name matches up to its end or up to its first blank, '=', '/', '[' or ']'.
std::string_view MatchName(std::string_view name) {
  // "a[2]" gives "a", and "[2]" gives an empty view, which Matches accepts for every tag name. The
  // view points into the argument and lives no longer than it does.
  const size_t end = name.find_first_of(" =/[]");
  return end == std::string_view::npos ? name : name.substr(0, end);
}

// Where the first segment is sought: "a/b" from the candidate at the cursor, "/a/b" from the first
// top-level element, "//a" from the next element in document order.
enum class PathStart { kHere, kRoot, kFollowing };

}  // namespace

// One step of a path. Both names are views into the path string, so a segment must not outlive the
// path it was split from.
struct CXmlCore::Segment {
  enum class Predicate { kNone, kPosition, kAttribute, kChild };
  std::string_view name;
  Predicate predicate = Predicate::kNone;
  // Counts matches from the first element looked at, not from the first child of the parent. With
  // the cursor on the first of four b siblings, "b[2]" is the third of them. The default 1 makes a
  // segment without a position take the first match.
  int64_t position = 1;
  std::string_view predicate_name;
};

namespace {

// Splits a path into its start and its segments at '/' outside brackets.
template <typename Segment>
PathStart SplitPath(std::string_view path, std::vector<Segment>& segments) {
  PathStart start = PathStart::kHere;
  if (path.starts_with("//")) {
    start = PathStart::kFollowing;
    path.remove_prefix(2);
  } else if (path.starts_with('/')) {
    start = PathStart::kRoot;
    path.remove_prefix(1);
  }
  size_t begin = 0;
  int depth = 0;
  // Runs one step past the end and pretends a '/' there, so that the last segment is stored by the
  // same code as the others. An empty path therefore still yields one segment, with an empty name.
  for (size_t i = 0; i <= path.size(); ++i) {
    const char c = i < path.size() ? path[i] : '/';
    if (c == '[') ++depth;
    if (c == ']' && depth > 0) --depth;
    // A '/' inside brackets belongs to the predicate and does not split. At the end of the path
    // the segment is stored even if a bracket is still open.
    if (c != '/' || (depth > 0 && i < path.size())) continue;
    const std::string_view text = path.substr(begin, i - begin);
    begin = i + 1;
    Segment segment;
    segment.name = MatchName(text);
    const size_t open = text.find('[');
    if (open != std::string_view::npos) {
      std::string_view inner = text.substr(open + 1);
      // Without a ']' the find gives npos and substr keeps the whole rest, so "a[2" reads like
      // "a[2]".
      inner = inner.substr(0, inner.find(']'));
      if (inner.starts_with('@')) {
        segment.predicate = Segment::Predicate::kAttribute;
        segment.predicate_name = MatchName(inner.substr(1));
      } else if (!inner.empty() && inner[0] >= '0' && inner[0] <= '9') {
        segment.predicate = Segment::Predicate::kPosition;
        // from_chars leaves the value alone when the number does not fit, so the 0 set here
        // remains and MatchSegment finds nothing, just as for "a[0]".
        segment.position = 0;
        std::from_chars(inner.data(), inner.data() + inner.size(), segment.position);
      } else {
        // Empty brackets also end here: "a[]" has an empty predicate name, which Matches takes as
        // "has some child element".
        segment.predicate = Segment::Predicate::kChild;
        segment.predicate_name = MatchName(inner);
      }
    }
    segments.push_back(segment);
  }
  return start;
}

}  // namespace

bool CXmlCore::Matches(int32_t index, const Segment& segment) const {
  // An empty name or "*" lets each tag name through; other names must be equal byte for byte, case
  // included.
  if (!segment.name.empty() && segment.name != "*" && TagName(index) != segment.name) return false;
  switch (segment.predicate) {
    case Segment::Predicate::kAttribute:
      return HasAttribute(index, segment.predicate_name);
    case Segment::Predicate::kChild:
      for (int32_t child = Element(index).first_child; child != 0; child = Element(child).next_sibling) {
        if (segment.predicate_name.empty() || TagName(child) == segment.predicate_name) return true;
      }
      return false;
    // A position cannot be judged from one element alone, so it counts as a match here and
    // MatchSegment does the counting.
    default:
      return true;
  }
}

// The element after `index` in document order: its first child, else its next
// sibling, else the next sibling of its nearest ancestor that has one.
int32_t CXmlCore::Following(int32_t index) const {
  // Record 0 can be passed in too: it gives the first top-level element, or 0 in a document
  // without elements, because the climb stops at 0.
  if (Element(index).first_child != 0) return Element(index).first_child;
  while (index != 0) {
    if (Element(index).next_sibling != 0) return Element(index).next_sibling;
    index = Element(index).parent;
  }
  return 0;
}

// Returns the match number `position`, counted from `first` onwards, or 0. The walk covers either
// the following siblings or, for "//", the rest of the document.
int32_t CXmlCore::MatchSegment(const Segment& segment, int32_t first, bool document_order) const {
  if (segment.position < 1) return 0;
  int64_t wanted = segment.position;
  for (int32_t index = first; index != 0; index = document_order ? Following(index) : Element(index).next_sibling) {
    // The counter goes down on matches only, because && skips it otherwise. For "b[2]" the first b
    // takes it from 2 to 1 and the second to 0, which ends the walk.
    if (Matches(index, segment) && --wanted == 0) return index;
  }
  return 0;
}

// The element that `path` names. Relative paths start with the candidate
// `first` and its following siblings; "//" starts after `after` in document
// order; "/" starts at the root.
int32_t CXmlCore::FindPath(std::string_view path, int32_t first, int32_t after) const {
  // A plain name, the usual case, needs no segment list. An empty path passes here as well and
  // names the candidate `first` itself.
  if (path.find_first_of("/[") == std::string_view::npos) {
    Segment plain;
    plain.name = MatchName(path);
    return MatchSegment(plain, first, false);
  }
  std::vector<Segment> segments;
  const PathStart start = SplitPath(path, segments);
  if (start == PathStart::kFollowing) {
    // "//" takes a single segment: "//a/b" finds nothing.
    if (segments.size() != 1) return 0;
    // Starting at Following(after) keeps the current element out of the search, so repeated calls
    // with "//a" move on from one a to the next.
    return MatchSegment(segments[0], Following(after), true);
  }
  // An absolute path takes no notice of the cursor and starts at the first top-level element on
  // each call.
  int32_t found = start == PathStart::kRoot ? Element(0).first_child : first;
  // Goes down into one match per segment and does not come back for another. "a/b" finds nothing
  // when the first matching a has no b, even if a later a has one.
  for (size_t i = 0; i < segments.size(); ++i) {
    if (i > 0) found = Element(found).first_child;
    found = MatchSegment(segments[i], found, false);
    if (found == 0) return 0;
  }
  return found;
}

// Only notes the question and has no influence on the answer. Lookups at top level, under record
// 0, are not noted. A null or empty name asks for whatever comes next, so it counts as a lookup by
// any name.
void CXmlCore::NoteLookup(int32_t parent, const char* name) {
  if (reading_.record == nullptr || parent == 0) return;
  const std::string_view asked = name == nullptr ? std::string_view() : std::string_view(name);
  if (asked.empty() || asked.find_first_of("/[*@") != std::string_view::npos) {
    reading_.record->any.insert(parent);
  } else {
    reading_.record->asked[parent].emplace(asked);
  }
}

bool CXmlCore::FindElement(const char* name) {
  // Noted before the search, so that a name that was looked for and not found is recorded too.
  NoteLookup(element_ != 0 ? Element(element_).parent : parent_, name);
  // The search begins behind the current element, so calling again with the same name steps
  // through the siblings that bear it. Without a current element it begins at the first child of
  // the parent.
  const int32_t first = element_ != 0 ? Element(element_).next_sibling : Element(parent_).first_child;
  const int32_t found = FindPath(name == nullptr ? "" : name, first, element_ != 0 ? element_ : parent_);
  if (found == 0) return false;
  element_ = found;
  // A path may end on another level than the one it began on, so the parent comes from the element
  // found.
  parent_ = Element(found).parent;
  child_ = 0;
  ClearNode();
  return true;
}

bool CXmlCore::FindChildElement(const char* name) {
  const int32_t saved_parent = parent_;
  const int32_t saved_element = element_;
  const int32_t saved_child = child_;
  // Without a current element the next one is taken first, and the child is then looked for
  // beneath it. That moves the cursor, which is why all three indexes are saved above and put back
  // when the child is not found.
  if (element_ == 0 && !FindElement(nullptr)) return false;
  NoteLookup(element_, name);
  const int32_t first = child_ != 0 ? Element(child_).next_sibling : Element(element_).first_child;
  // Without a current child, "//" starts from the current element, so its own descendants come
  // first.
  const int32_t found = FindPath(name == nullptr ? "" : name, first, child_ != 0 ? child_ : element_);
  if (found == 0) {
    parent_ = saved_parent;
    element_ = saved_element;
    child_ = saved_child;
    return false;
  }
  child_ = found;
  // With the cursor on a, the path "b/c" makes c the child, b the element and a the parent, so
  // element and parent are both taken from the links.
  element_ = Element(found).parent;
  parent_ = Element(element_).parent;
  ClearNode();
  return true;
}

bool CXmlCore::EnterElement() {
  // While the cursor stands on a comment, text or other non-element node there is nothing to
  // enter.
  if (element_ == 0 || (node_kind_ != XmlNodeKind::kNone && node_kind_ != XmlNodeKind::kElement)) return false;
  parent_ = element_;
  // The current child becomes the current element. If there was none, element_ is 0 and the next
  // FindElement starts at the first child.
  element_ = child_;
  child_ = 0;
  ClearNode();
  // Creates an empty set of names if there is none yet. An element that was entered thus appears
  // in the record even when no child of it is asked for.
  if (reading_.record != nullptr && element_ != 0) reading_.record->asked.try_emplace(element_);
  return true;
}

bool CXmlCore::LeaveElement() {
  if (parent_ == 0) return false;
  // The element just left becomes the current child, so the next FindChildElement goes on behind
  // it. Leaving thereby undoes EnterElement exactly.
  child_ = element_;
  element_ = parent_;
  parent_ = Element(parent_).parent;
  ClearNode();
  return true;
}

bool CXmlCore::SavePosition(const char* name) {
  if (name == nullptr) return false;
  Saved saved;
  // Only the deepest index in use is kept. RestorePosition works out the levels above it from the
  // parent links, and the kind tells it which level the index belongs to.
  if (child_ != 0) {
    saved = {child_, SavedKind::kChild};
  } else if (element_ != 0) {
    saved = {element_, SavedKind::kElement};
  } else {
    saved = {parent_, SavedKind::kParent};
  }
  // A second save under the same name replaces the first.
  saved_[name] = saved;
  return true;
}

bool CXmlCore::RestorePosition(const char* name) {
  if (name == nullptr) return false;
  const auto found = saved_.find(name);
  if (found == saved_.end()) return false;
  // The entry stays in the map, so one saved position can be restored many times.
  const Saved& saved = found->second;
  switch (saved.kind) {
    case SavedKind::kChild:
      child_ = saved.index;
      element_ = Element(child_).parent;
      parent_ = Element(element_).parent;
      break;
    case SavedKind::kElement:
      child_ = 0;
      element_ = saved.index;
      parent_ = Element(element_).parent;
      break;
    case SavedKind::kParent:
      child_ = 0;
      element_ = 0;
      parent_ = saved.index;
      break;
  }
  ClearNode();
  return true;
}

bool CXmlCore::SetPos(int32_t parent, int32_t element, int32_t child) {
  // Checks the range alone, not whether the three belong together; the caller must pass a child of
  // the element and an element of the parent, or 0.
  const auto valid = [this](int32_t index) { return index >= 0 && index < element_count(); };
  if (!valid(parent) || !valid(element) || !valid(child)) return false;
  parent_ = parent;
  element_ = element;
  child_ = child;
  ClearNode();
  return true;
}

int32_t CXmlCore::Ordinal(int32_t index) const {
  const int32_t parent = Element(index).parent;
  // New slots are filled with 0. The generation starts at 1, so a new stamp does not pass for a
  // current one.
  ordinals_.resize(elements_.size());
  ordinal_stamps_.resize(elements_.size());
  // One walk numbers all children of the parent, and the parent's stamp answers for all of them:
  // children b, c, b get 1, 1, 2. Although the method is const it writes these caches, so
  // concurrent calls on one document need a lock outside.
  if (ordinal_stamps_[static_cast<size_t>(parent)] != generation_) {
    std::unordered_map<std::string_view, int32_t> counts;
    for (int32_t child = Element(parent).first_child; child != 0; child = Element(child).next_sibling) {
      ordinals_[static_cast<size_t>(child)] = ++counts[TagName(child)];
    }
    ordinal_stamps_[static_cast<size_t>(parent)] = generation_;
  }
  return ordinals_[static_cast<size_t>(index)];
}

std::string CXmlCore::GetElementPath(int32_t index) const {
  if (index <= 0 || index >= element_count()) return {};
  std::vector<int32_t> chain;
  // Collects the chain from the element upwards; the path is then written from its far end, the
  // top level, downwards.
  for (int32_t level = index; level != 0; level = Element(level).parent) chain.push_back(level);
  std::string path;
  for (auto level = chain.rbegin(); level != chain.rend(); ++level) {
    path += '/';
    path += TagName(*level);
    const int32_t ordinal = Ordinal(*level);
    // Position 1 is left out because a segment without a position already means the first match.
    // The finished path starts with '/', so FindElement can take it from any cursor position.
    if (ordinal > 1) path += "[" + std::to_string(ordinal) + "]";
  }
  return path;
}

XmlNodeKind CXmlCore::FindNode(int32_t mask) {
  const auto wanted = [mask](XmlNodeKind kind) { return mask == 0 || (mask & static_cast<int32_t>(kind)) != 0; };
  const bool on_node = node_kind_ != XmlNodeKind::kNone && node_kind_ != XmlNodeKind::kElement;
  // The indexed element expected next, which spares a search through the siblings for each start
  // tag met.
  int32_t candidate = element_ != 0 ? Element(element_).next_sibling : Element(parent_).first_child;
  size_t from = 0;
  if (on_node) {
    // After a non-element node the scan goes on at its end. element_ still names the last element
    // passed, so the candidate above remains right.
    from = static_cast<size_t>(node_offset_) + static_cast<size_t>(node_length_);
  } else if (element_ != 0) {
    from = static_cast<size_t>(Element(element_).start) + static_cast<size_t>(Element(element_).length);
  } else if (parent_ != 0) {
    from = static_cast<size_t>(Element(parent_).start) + static_cast<size_t>(Element(parent_).start_tag_length);
  }
  const XmlElement& owner = Element(parent_);
  // The level ends before the parent's end tag, which therefore is not reported as a node. At top
  // level it ends with the text.
  const size_t end = parent_ == 0 ? text_.size()
                                  : static_cast<size_t>(owner.start) + static_cast<size_t>(owner.length) -
                                        static_cast<size_t>(owner.end_tag_length);
  const std::string_view text(text_);
  while (from < end) {
    const size_t at = from;
    const XmlNode node = ScanXmlNode(text, from);
    if (node.type == XmlTokenType::kEndOfText) break;
    if (node.type == XmlTokenType::kStartTag) {
      int32_t element = candidate;
      // The scanner knows only offsets. If the expected element does not start here, the children
      // are searched for the one that does.
      if (element == 0 || Element(element).start != node.offset) {
        element = 0;
        for (int32_t child = owner.first_child; child != 0; child = Element(child).next_sibling) {
          if (Element(child).start == node.offset) element = child;
        }
      }
      // The index holds no child at this offset, so the scan simply goes on behind the tag.
      if (element == 0) continue;
      if (wanted(XmlNodeKind::kElement)) {
        element_ = element;
        child_ = 0;
        ClearNode();
        node_kind_ = XmlNodeKind::kElement;
        return XmlNodeKind::kElement;
      }
      // Jumps over the whole element, since its content belongs to a deeper level. at + 1 makes
      // sure that the loop moves forward even if the recorded length were 0.
      from =
          std::max(at + 1, static_cast<size_t>(Element(element).start) + static_cast<size_t>(Element(element).length));
      candidate = Element(element).next_sibling;
      continue;
    }
    // Relies on XmlTokenType and XmlNodeKind having equal values, apart from the two kinds
    // translated below. A new token type needs the same value in both or a line here.
    XmlNodeKind kind = static_cast<XmlNodeKind>(node.type);
    if (node.type == XmlTokenType::kEndTag) kind = XmlNodeKind::kStrayEndTag;
    if (node.type == XmlTokenType::kError) kind = XmlNodeKind::kError;
    if (wanted(kind)) {
      // element_ is left as it is: FindElement continues from the last element, while the next
      // FindNode continues from the end of this node.
      node_kind_ = kind;
      node_offset_ = node.offset;
      node_length_ = node.length;
      child_ = 0;
      return kind;
    }
  }
  return XmlNodeKind::kNone;
}

bool CXmlCore::AttributeRange(bool allow_node, size_t& after_name, size_t& end) const {
  const bool on_node = node_kind_ != XmlNodeKind::kNone && node_kind_ != XmlNodeKind::kElement;
  if (on_node) {
    if (!allow_node || node_kind_ != XmlNodeKind::kProcessingInstruction) return false;
    // Skips "<?" and then the target name: in "<?xml version=..." the attributes begin behind
    // "xml".
    after_name = static_cast<size_t>(node_offset_) + 2;
    end = static_cast<size_t>(node_offset_) + static_cast<size_t>(node_length_);
    while (after_name < end && !IsXmlNameEnd(text_[after_name])) ++after_name;
    return true;
  }
  if (element_ == 0) return false;
  const XmlElement& element = Element(element_);
  // The 1 is the '<' before the tag name. `end` lies behind the '>' of the start tag, which
  // FindAttribute cuts off itself.
  after_name = static_cast<size_t>(element.start) + 1 + TagName(element_).size();
  end = static_cast<size_t>(element.start) + static_cast<size_t>(element.start_tag_length);
  return true;
}

bool CXmlCore::FindAttribute(size_t after_name, size_t end, std::string_view name, Attribute& found,
                             size_t& last_token_end) const {
  const std::string_view wanted = MatchName(name);
  const std::string_view text(text_);
  if (end > 0 && text[end - 1] == '>') --end;
  const auto skip_blanks = [&](size_t i) {
    while (i < end && IsXmlBlank(text[i])) ++i;
    return i;
  };
  // A quoted run, or an unquoted one that stops at a blank or '>' (and, for a
  // name, at '=', '/' and '?'). Returns the end of the token.
  const auto token = [&](size_t i, bool is_name, size_t& begin, size_t& stop, bool& quoted) {
    quoted = text[i] == '"' || text[i] == '\'';
    if (quoted) {
      // The quote is sought in the whole text, but one beyond the tag does not count: an unclosed
      // value ends with the tag.
      const size_t close = text.find(text[i], i + 1);
      begin = i + 1;
      stop = close == std::string_view::npos || close >= end ? end : close;
      return stop < end ? stop + 1 : end;
    }
    begin = i;
    // '=', '/' and '?' end a name but not an unquoted value, so href=a/b keeps "a/b" whole.
    while (i < end && !IsXmlBlank(text[i]) && text[i] != '>' &&
           !(is_name && (text[i] == '=' || text[i] == '/' || text[i] == '?'))) {
      ++i;
    }
    stop = i;
    return i;
  };
  // In a tag without attributes this remains the end of the name, which is where SetAttribute
  // inserts the first one.
  last_token_end = after_name;
  size_t i = after_name;
  for (;;) {
    i = skip_blanks(i);
    if (i >= end) return false;
    // These characters cannot begin a name. token() would return an empty name at '=', '/' or '?'
    // without moving, and the loop would never end.
    if (text[i] == '/' || text[i] == '?' || text[i] == '=' || text[i] == '>') {
      ++i;
      continue;
    }
    Attribute attribute;
    bool quoted = false;
    i = token(i, true, attribute.name_begin, attribute.name_end, quoted);
    last_token_end = i;
    const size_t equals = skip_blanks(i);
    if (equals < end && text[equals] == '=') {
      const size_t value = skip_blanks(equals + 1);
      if (value < end) {
        attribute.has_value = true;
        i = token(value, false, attribute.value_begin, attribute.value_end, attribute.quoted);
        last_token_end = i;
      } else {
        i = value;
      }
    }
    // An attribute without a value reads as its own name: <a checked> gives "checked".
    if (!attribute.has_value) {
      attribute.value_begin = attribute.name_begin;
      attribute.value_end = attribute.name_end;
    }
    const std::string_view attribute_name =
        text.substr(attribute.name_begin, attribute.name_end - attribute.name_begin);
    // An empty name matches nothing, and of two attributes with the same name the first one
    // counts.
    if (!wanted.empty() && attribute_name == wanted) {
      found = attribute;
      return true;
    }
  }
}

bool CXmlCore::HasAttribute(int32_t index, std::string_view name) const {
  // Computes the tag range for any index, since path predicates test elements that the cursor does
  // not stand on.
  const XmlElement& element = Element(index);
  const size_t after_name = static_cast<size_t>(element.start) + 1 + TagName(index).size();
  const size_t end = static_cast<size_t>(element.start) + static_cast<size_t>(element.start_tag_length);
  Attribute found;
  size_t last = 0;
  return FindAttribute(after_name, end, name, found, last);
}

}  // namespace vexo
