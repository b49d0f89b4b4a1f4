/*
 * Carries child elements that a reader did not ask for from a document it read into a text written
 * later. Watch attaches a record to the document, the reader then does its work, and Keep compares
 * the names asked for with the children present and stores the markup of the rest. PutBack parses
 * the new text, finds each old parent again and inserts the stored markup. Element indexes do not
 * carry over from one document to the other, so parents and siblings are remembered as steps,
 * which describe a child by its name, Name attribute and position.
 */
#include "foundation/xml_kept_elements.h"

#include <algorithm>
#include <map>
#include <tuple>
#include <unordered_map>
#include <utility>

namespace vexo {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The value of the Name attribute, as it is written in the start tag.
bool NameAttributeOf(const CXmlCore& document, int32_t index, std::string& value) {
  const XmlElement& element = document.Element(index);
  const std::string_view tag =
      std::string_view(document.text()).substr(static_cast<size_t>(element.start), element.start_tag_length);
  size_t at = 1 + document.TagName(index).size();
  while (at < tag.size()) {
    while (at < tag.size() && IsBlank(tag[at])) ++at;
    const size_t name_begin = at;
    while (at < tag.size() && !IsBlank(tag[at]) && tag[at] != '=' && tag[at] != '>' && tag[at] != '/') ++at;
    const std::string_view name = tag.substr(name_begin, at - name_begin);
    if (name.empty()) {
      // Steps over a lone '=', '/' or '>', which cannot begin a name; without it the loop would
      // never advance.
      ++at;
      continue;
    }
    while (at < tag.size() && IsBlank(tag[at])) ++at;
    if (at >= tag.size() || tag[at] != '=') continue;
    ++at;
    while (at < tag.size() && IsBlank(tag[at])) ++at;
    if (at >= tag.size() || (tag[at] != '"' && tag[at] != '\'')) continue;
    const char quote = tag[at++];
    const size_t end = tag.find(quote, at);
    if (end == std::string_view::npos) return false;
    if (name == "Name") {
      value.assign(tag.substr(at, end - at));
      return true;
    }
    at = end + 1;
  }
  return false;
}

// The steps of every child of one element, made in one walk, and the
// children found by their steps.
class Children {
 public:
  Children(const CXmlCore& document, int32_t parent) {
    std::map<std::tuple<std::string, bool, std::string>, int32_t> same;
    std::map<std::string, int32_t, std::less<>> tags;
    for (int32_t child = document.Element(parent).first_child; child != 0;
         child = document.Element(child).next_sibling) {
      CKeptElements::Step step;
      step.name = std::string(document.TagName(child));
      // The flag tells an element with an empty Name from one without the attribute, since the
      // value is empty for both.
      step.has_name_attribute = NameAttributeOf(document, child, step.name_attribute);
      // Both ordinals count from 0. For three "a" children named x, y and x, ordinal is 0, 0, 1
      // and tag_ordinal is 0, 1, 2.
      step.ordinal = same[{step.name, step.has_name_attribute, step.name_attribute}]++;
      step.tag_ordinal = tags[step.name]++;
      children_.emplace_back(child, std::move(step));
    }
    // The totals are known only after the whole walk, and must be read before tags is moved away
    // below.
    for (auto& [child, step] : children_) step.tag_count = tags[step.name];
    for (size_t i = 0; i < children_.size(); ++i) {
      const CKeptElements::Step& step = children_[i].second;
      by_identity_.emplace(std::make_tuple(step.name, step.has_name_attribute, step.name_attribute, step.ordinal),
                           children_[i].first);
      by_place_.emplace(std::make_pair(step.name, step.tag_ordinal), children_[i].first);
      position_.emplace(children_[i].first, i);
    }
    tag_counts_ = std::move(tags);
  }

  // The child must belong to the parent this object was made for; at() throws for any other index.
  [[nodiscard]] const CKeptElements::Step& StepOf(int32_t child) const { return children_[position_.at(child)].second; }

  // By name and Name attribute; else, when the element holds as many
  // children of the name as before, by place (an element renamed since).
  [[nodiscard]] int32_t Find(const CKeptElements::Step& step) const {
    const auto same =
        by_identity_.find(std::make_tuple(step.name, step.has_name_attribute, step.name_attribute, step.ordinal));
    if (same != by_identity_.end()) return same->second;
    // With three "a" children before and three now, the second still matches after its Name
    // changed. With four now, the position proves nothing and 0, meaning not found, is returned.
    const auto count = tag_counts_.find(step.name);
    if (count == tag_counts_.end() || count->second != step.tag_count) return 0;
    const auto place = by_place_.find(std::make_pair(step.name, step.tag_ordinal));
    return place != by_place_.end() ? place->second : 0;
  }

 private:
  std::vector<std::pair<int32_t, CKeptElements::Step>> children_;
  std::map<std::tuple<std::string, bool, std::string, int32_t>, int32_t> by_identity_;
  std::map<std::pair<std::string, int32_t>, int32_t> by_place_;
  std::map<std::string, int32_t, std::less<>> tag_counts_;
  std::unordered_map<int32_t, size_t> position_;
};

// Children indexes made once for each element that asks for one.
class ChildrenIndex {
 public:
  explicit ChildrenIndex(const CXmlCore& document) : document_(document) {}
  // The reference stays valid while other parents are added, because an unordered_map does not
  // move its elements when it grows. Keep relies on this. The document must not change meanwhile,
  // as the indexes made are not refreshed.
  const Children& Of(int32_t parent) {
    auto found = made_.find(parent);
    if (found == made_.end()) found = made_.try_emplace(parent, document_, parent).first;
    return found->second;
  }

 private:
  const CXmlCore& document_;
  std::unordered_map<int32_t, Children> made_;
};

}  // namespace

void CKeptElements::Watch(CXmlDocument& document) {
  // The document is given the address of record_, so this object must stay alive and in place
  // until Keep detaches it.
  record_ = {};
  document.SetReadRecord(&record_);
}

void CKeptElements::Keep(CXmlDocument& document) {
  kept_.clear();
  const bool watched = document.read_record() == &record_;
  // Detached before the checks, so that no way out of this function leaves the document pointing
  // at record_.
  document.SetReadRecord(nullptr);
  if (!watched || !document.IsWellFormed()) {
    record_ = {};
    return;
  }
  std::vector<int32_t> looked_into;
  looked_into.reserve(record_.asked.size());
  for (const auto& [element, names] : record_.asked) {
    // Elements listed in any are passed over, and so is index 0, the level above the root. The
    // upper bound guards Element() against an index the document does not have.
    if (record_.any.count(element) == 0 && element > 0 && element < document.element_count()) {
      looked_into.push_back(element);
    }
  }
  // Makes the order of kept_ independent of the order in which the record lists its elements.
  std::sort(looked_into.begin(), looked_into.end());
  ChildrenIndex index(document);
  for (const int32_t element : looked_into) {
    const auto& names = record_.asked[element];
    const Children& children = index.Of(element);
    std::vector<Step> path;
    int32_t last_known = 0;
    for (int32_t child = document.Element(element).first_child; child != 0;
         child = document.Element(child).next_sibling) {
      if (names.count(std::string(document.TagName(child))) != 0) {
        // The anchor for the unasked children that follow. With a, x, y, b and only a and b asked
        // for, x and y are both stored as coming after a; an unasked child before a gets no
        // sibling.
        last_known = child;
        continue;
      }
      // Built at the first unasked child and shared by the later ones of this element. The walk
      // goes upwards, so the path is reversed to start at the root, as PutBack follows it.
      if (path.empty()) {
        for (int32_t up = element; up != 0; up = document.Element(up).parent) {
          path.push_back(index.Of(document.Element(up).parent).StepOf(up));
        }
        std::reverse(path.begin(), path.end());
      }
      Kept kept;
      kept.parent = path;
      kept.after_sibling = last_known != 0;
      if (last_known != 0) kept.sibling = children.StepOf(last_known);
      kept.markup = document.ElementMarkupUtf8(child);
      kept_.push_back(std::move(kept));
    }
  }
  record_ = {};
}

std::string CKeptElements::PutBack(std::string text) const {
  if (kept_.empty()) return text;
  CXmlDocument document;
  // The stored markup is UTF-8 and must not be mixed into a text of another code page; such a
  // text, or one that does not parse, is returned as it came.
  if (!document.SetDocument(text) || !document.is_utf8()) return text;
  struct Insert {
    size_t offset = 0;
    size_t replaced = 0;
    std::string text;
  };
  std::vector<Insert> inserts;
  // An element written "<a/>" takes all of its kept children in one end tag.
  std::map<int32_t, size_t> opened;
  ChildrenIndex index(document);
  for (const Kept& kept : kept_) {
    int32_t parent = 0;
    for (const Step& step : kept.parent) {
      parent = index.Of(parent).Find(step);
      // A parent that is gone from the new text takes its kept children with it: they are left
      // out, not placed elsewhere.
      if (parent == 0) break;
    }
    if (parent == 0) continue;
    const XmlElement& at = document.Element(parent);
    if ((at.flags & CXmlCore::kEmptyTag) != 0) {
      // The map holds a position in inserts, not a pointer, because push_back may move the
      // entries. Later children join the first one's entry; a second entry would replace the same
      // two characters again.
      auto [entry, added] = opened.try_emplace(parent, inserts.size());
      if (added) {
        // The "/>" gives way to ">": for "<a/>" starting at 10 the offset is 10 + 4 - 2 = 12. The
        // end tag is added after all children are collected.
        inserts.push_back({static_cast<size_t>(at.start + at.start_tag_length - 2), 2, ">"});
      }
      inserts[entry->second].text += kept.markup;
      continue;
    }
    size_t offset = static_cast<size_t>(at.start + at.start_tag_length);
    if (kept.after_sibling) {
      // A sibling that is no longer there sends the element to the end of its parent, just before
      // the end tag.
      const int32_t sibling = index.Of(parent).Find(kept.sibling);
      offset = sibling != 0 ? static_cast<size_t>(document.Element(sibling).start + document.Element(sibling).length)
                            : static_cast<size_t>(at.start + at.length - at.end_tag_length);
    }
    inserts.push_back({offset, 0, kept.markup});
  }
  for (const auto& [parent, index] : opened) {
    inserts[index].text += "</" + std::string(document.TagName(parent)) + ">";
  }
  // From the end, so that earlier offsets stay; at one offset the later
  // element goes in first, so that the two keep their order.
  std::vector<size_t> order(inserts.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
    if (inserts[a].offset != inserts[b].offset) return inserts[a].offset > inserts[b].offset;
    return a > b;
  });
  // The offsets were measured in the parsed document's text, so the insertions are made in a copy
  // of that.
  std::string result = document.text();
  for (const size_t i : order) result.replace(inserts[i].offset, inserts[i].replaced, inserts[i].text);
  return result;
}

}  // namespace vexo
