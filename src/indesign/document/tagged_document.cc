#include "indesign/document/tagged_document.h"

#include <unordered_map>

#include "foundation/crc32.h"
#include "indesign/resources/plug_in_ids.h"
#include "indesign/shell/work_paper_holder.h"
#include "indesign/ui/panel_controller.h"
#include "indesign/ui/shell_state.h"
#include "platform/host/host_root.h"
#include "platform/os/code_page.h"
#include "workpaper/wrappers/all_work_papers.h"

namespace vexo {

using host::CElementData;

namespace {

constexpr std::string_view kElementIdAttribute = "ElementID";
constexpr std::string_view kTypeAttribute = "Type";
constexpr int32_t kNotComputed = 4;
constexpr int32_t kSelected = 0;

// Batches of status changes open, and whether one of them stored a change.
int32_t batch_depth = 0;
bool batch_changed = false;

const std::string* FindAttribute(const CElementData& element, std::string_view name) {
  for (const auto& [key, value] : element.attributes) {
    if (key == name) return &value;
  }
  return nullptr;
}

// The first "ElementID" and "Type" of an element, from one scan of its
// attributes.
struct TagAttributes {
  const std::string* id = nullptr;
  const std::string* type = nullptr;
  [[nodiscard]] bool Tagged() const {
    return id != nullptr && type != nullptr && (*type == "Field" || *type == "Stone");
  }
};

TagAttributes TagAttributesOf(const CElementData& element) {
  TagAttributes found;
  for (const auto& [key, value] : element.attributes) {
    const std::string_view name(key);
    if (found.id == nullptr && name == kElementIdAttribute) {
      found.id = &value;
    } else if (found.type == nullptr && name == kTypeAttribute) {
      found.type = &value;
    }
    if (found.id != nullptr && found.type != nullptr) break;
  }
  return found;
}

bool IsTagged(const CElementData& element) { return TagAttributesOf(element).Tagged(); }

bool IsHashed(char16_t unit) {
  switch (unit) {
    case u'\t':
    case u'\n':
    case u'\r':
    case host::kTagMarker:
    case host::kTableMarker:
    case host::kAnchorMarker:
      return false;
    default:
      return true;
  }
}

void HashUnit(CCrc32& crc, char16_t unit) {
  const unsigned char bytes[2] = {static_cast<unsigned char>(unit & 0xFF), static_cast<unsigned char>(unit >> 8)};
  crc.Update(bytes, 2);
}

void ReplaceAll(std::string& text, std::string_view find, std::string_view replacement) {
  // Most texts hold none: they are not copied.
  if (text.find(find) == std::string::npos) return;
  std::string out;
  out.reserve(text.size());
  size_t from = 0;
  for (size_t at = text.find(find); at != std::string::npos; at = text.find(find, from)) {
    out.append(text, from, at - from);
    out.append(replacement);
    from = at + find.size();
  }
  out.append(text, from, std::string::npos);
  text = std::move(out);
}

std::string StripMarkup(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  bool in_markup = false;
  for (const char c : text) {
    if (c == '<') {
      in_markup = true;
    } else if (c == '>') {
      in_markup = false;
    } else if (!in_markup) {
      out += c;
    }
  }
  return out;
}

std::string ElementIdOf(const CElementData& element) {
  const std::string* id = FindAttribute(element, kElementIdAttribute);
  return id == nullptr ? std::string() : *id;
}

// The panel's work papers and its controller, both present.
struct PanelSide {
  CAllWorkPapers* papers = GetPanelWorkPapers();
  CPanelController* controller = FindPanelController();
  [[nodiscard]] bool Complete() const { return papers != nullptr && controller != nullptr; }
};

int32_t StoredStatus(CAllWorkPapers& papers, const std::string& id) {
  int32_t status = 0;
  if (!papers.GetStatusByElementID(id, status)) status = 0;
  return status;
}

// Recomputes the statuses and redraws the element's rows, or leaves both to
// the end of the open batch.
void AfterStatusChange(CAllWorkPapers& papers, CPanelController& controller, const std::string& id) {
  if (batch_depth > 0) {
    batch_changed = true;
    return;
  }
  papers.UpdateStatus();
  controller.RedrawTreeNodeByElementID(id);
}

}  // namespace

uint32_t TextChecksum(std::u16string_view text) {
  CCrc32 crc;
  for (const char16_t unit : text) {
    if (IsHashed(unit)) HashUnit(crc, unit);
  }
  return crc.GetValue();
}

uint32_t CTaggedDocument::TextChecksumSkippingTags(std::u16string_view text) {
  CCrc32 crc;
  bool in_markup = false;
  for (const char16_t unit : text) {
    if (unit == u'<') {
      in_markup = true;
    } else if (unit == u'>') {
      in_markup = false;
    } else if (!in_markup && IsHashed(unit)) {
      HashUnit(crc, unit);
    }
  }
  return crc.GetValue();
}

std::u16string ReferenceTextOfOutput(const std::string& output, bool markup) {
  std::string text = markup ? StripMarkup(output) : output;
  if (markup) {
    // In this order: an encoded ampersand before "lt;" stays encoded once.
    static constexpr std::pair<std::string_view, std::string_view> kEntities[] = {
        {"&lt;", "<"}, {"&gt;", ">"}, {"&amp;", "&"}, {"&apos;", "'"}, {"&quot;", "\""}};
    for (const auto& [entity, character] : kEntities) ReplaceAll(text, entity, character);
  }
  // The converter drops escaped line breaks and tabs from a stone's text; a
  // field's text goes into the document as it stands.
  if (markup) {
    for (const std::string_view gone : {"\\n", "\\t"}) ReplaceAll(text, gone, "");
  }
  for (const std::string_view gone : {"\n", "\r", "\t"}) ReplaceAll(text, gone, "");
  return MultiByteToWide(text, CodePage::kUtf8);
}

CWorkPaperHolder* GetPanelWorkPaperHolder() {
  host::CHostRoot* root = Shell().root;
  if (root == nullptr || root->GetWorkspace() == nullptr) return nullptr;
  return root->GetWorkspace()->FindAs<CWorkPaperHolder>(ids::kWorkPaperHolderInterface);
}

CAllWorkPapers* GetPanelWorkPapers() {
  CWorkPaperHolder* holder = GetPanelWorkPaperHolder();
  return holder == nullptr ? nullptr : holder->GetAllWorkPapers();
}

// --- one element ------------------------------------------------------------

namespace {

// The text between the element's markers at start and end without markers,
// its length and checksum; without a text to fill, only counted.
void ReadElementText(const host::CStoryData* story, int32_t start, int32_t end, std::u16string* text, int32_t& length,
                     uint32_t& checksum) {
  length = end - start;
  if (story == nullptr || start < 0 || length <= 0) return;
  const std::u16string_view range = story->text.View(static_cast<size_t>(start), static_cast<size_t>(length));
  length = 0;
  CCrc32 crc;
  for (const char16_t unit : range) {
    if (unit == host::kTagMarker || unit == host::kTableMarker) continue;
    if (IsHashed(unit)) HashUnit(crc, unit);
    if (text != nullptr) *text += unit;
    ++length;
  }
  checksum = crc.GetValue();
}

// The status of an element from its checksum in the document; a reference
// checksum not yet known is made from the element's output first.
int32_t StatusFromChecksum(CAllWorkPapers& papers, const std::string& element_id, const std::string* type, bool placed,
                           uint32_t document_checksum) {
  static const std::string kNoType;
  intptr_t stored = 0;
  const bool known = papers.GetDataByElementID(element_id, stored);
  auto reference = static_cast<uint32_t>(stored);
  if (known && reference == 0) {
    std::string output;
    papers.GetElementOutput(element_id, type == nullptr ? kNoType : *type, true, output);
    // A stone's output is markup; a field or a column is its plain text.
    reference = TextChecksum(ReferenceTextOfOutput(output, type != nullptr && *type == "Stone"));
    papers.SetDataByElementID(element_id, static_cast<intptr_t>(reference));
  }
  const bool same = reference == document_checksum;
  return placed ? (same ? 1 : 2) : (same ? 5 : 6);
}

}  // namespace

bool GetElementTextAndChecksum(const XMLReference& element, std::u16string& text, int32_t& length, uint32_t& checksum) {
  const CElementData* data = element.Instantiate();
  if (data == nullptr) return false;
  ReadElementText(element.database->Story(data->story), data->start(), data->end(), &text, length, checksum);
  return element.database->IsPlaced(data->story);
}

bool ComputeElementStatus(const XMLReference& element, const std::string& element_id, int32_t& status) {
  CAllWorkPapers* papers = GetPanelWorkPapers();
  const CElementData* data = element.Instantiate();
  if (papers == nullptr || data == nullptr) return true;
  int32_t length = 0;
  uint32_t document_checksum = 0;
  ReadElementText(element.database->Story(data->story), data->start(), data->end(), nullptr, length, document_checksum);
  status = StatusFromChecksum(*papers, element_id, FindAttribute(*data, kTypeAttribute),
                              element.database->IsPlaced(data->story), document_checksum);
  return true;
}

bool UpdateElementStatus(const XMLReference& element, const std::string& element_id) {
  const CElementData* data = element.Instantiate();
  const std::string* type = data == nullptr ? nullptr : FindAttribute(*data, kTypeAttribute);
  if (type == nullptr || *type == "Range") return false;
  int32_t status = kNotComputed;
  ComputeElementStatus(element, element_id, status);
  CAllWorkPapers* papers = GetPanelWorkPapers();
  if (papers == nullptr) return false;
  const int32_t old = StoredStatus(*papers, element_id);
  if (!papers->SetStatusByElementID(element_id, status)) return false;
  if (old == status) return true;
  CPanelController* controller = FindPanelController();
  if (controller == nullptr) return false;
  AfterStatusChange(*papers, *controller, element_id);
  return true;
}

bool ResetElementStatusInPanel(const XMLReference& element) {
  const CElementData* data = element.Instantiate();
  if (data == nullptr || FindAttribute(*data, kElementIdAttribute) == nullptr) return false;
  PanelSide panel;
  if (!panel.Complete()) return false;
  const std::string id = ElementIdOf(*data);
  panel.papers->SetStatusByElementID(id, kSelected);
  AfterStatusChange(*panel.papers, *panel.controller, id);
  return true;
}

// --- what the convert worker reports ----------------------------------------

bool SetElementStatus(const std::string& element_id, int32_t status) {
  CAllWorkPapers* papers = GetPanelWorkPapers();
  if (papers == nullptr) return false;
  if (StoredStatus(*papers, element_id) == status) return true;
  papers->SetStatusByElementID(element_id, status);
  // The node is redrawn, not selected: the user's selection stays.
  CPanelController* controller = FindPanelController();
  if (controller == nullptr) return false;
  AfterStatusChange(*papers, *controller, element_id);
  return true;
}

bool SetElementChecksum(const std::string& element_id, const std::u16string& text, uint32_t& checksum) {
  checksum = TextChecksum(text);
  CAllWorkPapers* papers = GetPanelWorkPapers();
  return papers != nullptr && papers->SetDataByElementID(element_id, static_cast<intptr_t>(checksum));
}

bool GetElementFieldInfo(const std::string& element_id, std::string& text, std::string& mask, std::string& value) {
  CAllWorkPapers* papers = GetPanelWorkPapers();
  return papers != nullptr && papers->GetFieldInfoByElementID(element_id, text, mask, value);
}

CElementStatusBatch::CElementStatusBatch() { ++batch_depth; }

CElementStatusBatch::~CElementStatusBatch() {
  if (--batch_depth > 0 || !batch_changed) return;
  batch_changed = false;
  PanelSide panel;
  if (panel.papers != nullptr) panel.papers->UpdateStatus();
  if (panel.controller != nullptr) panel.controller->RefreshChangedTreeNodes();
}

// --- the whole document -----------------------------------------------------

void CTaggedDocument::CollectTaggedElements(std::vector<XMLReference>& elements) const {
  if (database_ == nullptr || database_->Element(database_->RootElement()) == nullptr) return;
  // An explicit stack: structures read from files may be deep.
  std::vector<host::UID> pending{database_->RootElement()};
  while (!pending.empty()) {
    const CElementData* element = database_->Element(pending.back());
    pending.pop_back();
    if (element == nullptr) continue;
    if (IsTagged(*element)) elements.push_back({database_, element->uid});
    pending.insert(pending.end(), element->children.rbegin(), element->children.rend());
  }
}

uint32_t CTaggedElementSpan::Checksum(int32_t& units) const {
  uint32_t checksum = 0;
  units = 0;
  ReadElementText(story, start, end, nullptr, units, checksum);
  // An element that covers no text has none.
  if (story == nullptr || start < 0 || end - start <= 0) units = 0;
  return checksum;
}

void CTaggedElementSpan::ReadText(std::u16string& text, int32_t& length, uint32_t& checksum) const {
  ReadElementText(story, start, end, &text, length, checksum);
}

void CTaggedDocument::VisitElements(std::vector<CTaggedElementInfo>& infos) const {
  VisitElements({}, [&infos](const CTaggedElementInfo& info) { infos.push_back(info); });
}

void CTaggedDocument::VisitElements(std::string_view type,
                                    const std::function<void(const CTaggedElementInfo&)>& visit) const {
  // One record for all: its texts keep their room from element to element.
  CTaggedElementInfo info;
  VisitElementSpans(type, [&](const CTaggedElementSpan& span) {
    info.tagName = span.element->tag;
    info.tagUID = span.element->uid;
    info.elementID = *span.elementID;
    info.type = *span.type;
    info.text.clear();
    info.textLength = 0;
    info.checksum = 0;
    span.ReadText(info.text, info.textLength, info.checksum);
    info.storyFlag = span.storyFlag;
    visit(info);
  });
}

void CTaggedDocument::VisitElementSpans(std::string_view type,
                                        const std::function<void(const CTaggedElementSpan&)>& visit) const {
  if (database_ == nullptr) return;
  // What each story answers for all its elements: its text, whether it is
  // placed, and the indexes of its markers from one walk. A story's
  // elements mostly follow each other, so the last one is kept at hand.
  struct StoryState {
    const host::CStoryData* data = nullptr;
    bool placed = false;
  };
  std::unordered_map<host::UID, StoryState> stories;
  std::vector<std::pair<int32_t, int32_t>> markers;
  host::UID last_story = host::kInvalidUID;
  StoryState last;
  CTaggedElementSpan span;
  database_->WalkElements(database_->RootElement(), [&](const CElementData& element, int /*depth*/) {
    const TagAttributes tag = TagAttributesOf(element);
    if (!tag.Tagged() || (!type.empty() && *tag.type != type)) return;
    if (element.story != last_story || stories.empty()) {
      auto [story, first] = stories.try_emplace(element.story);
      if (first) {
        story->second = {database_->Story(element.story), database_->IsPlaced(element.story)};
        database_->CollectMarkerIndexes(element.story, markers);
      }
      last_story = element.story;
      last = story->second;
    }
    // An element outside its story's markers reads its own indexes.
    const bool marked = element.uid < markers.size() && markers[element.uid].first >= 0;
    span.element = &element;
    span.elementID = tag.id;
    span.type = tag.type;
    span.story = last.data;
    span.start = marked ? markers[element.uid].first : element.start();
    span.end = marked ? markers[element.uid].second : element.end();
    span.storyFlag = last.placed;
    visit(span);
  });
}

bool CTaggedDocument::HasTaggedElements() const {
  if (database_ == nullptr) return false;
  const CElementData* root = database_->Element(database_->RootElement());
  if (root == nullptr) return false;
  if (IsTagged(*root)) return true;
  // Depth first with the next child's position on each level, so that no
  // child list is copied: the walk ends at the first tagged element.
  std::vector<std::pair<const CElementData*, size_t>> path{{root, 0}};
  while (!path.empty()) {
    auto& [element, next] = path.back();
    if (next == element->children.size()) {
      path.pop_back();
      continue;
    }
    const CElementData* child = database_->Element(element->children[next++]);
    if (child == nullptr) continue;
    if (IsTagged(*child)) return true;
    path.emplace_back(child, 0);
  }
  return false;
}

bool CTaggedDocument::ResetDocumentElementState() {
  PanelSide panel;
  if (!panel.Complete()) return false;
  panel.papers->ClearElementValues();
  panel.controller->ResetTreeStatus();
  return true;
}

void CTaggedDocument::WalkTaggedElements(bool clear_values, bool reset_tree) {
  PanelSide panel;
  if (!panel.Complete()) return;
  if (reset_tree) panel.controller->ResetTreeStatus();
  if (clear_values) panel.papers->ClearElementValues();
  if (database_ == nullptr) return;
  // The document is only read during the walk: what the panel's side does
  // for each element changes wrappers, never the document.
  bool tagged = false;
  bool changed = false;
  VisitElementSpans({}, [&](const CTaggedElementSpan& span) {
    tagged = true;
    const std::string& id = *span.elementID;
    const int32_t old = StoredStatus(*panel.papers, id);
    int32_t units = 0;
    const uint32_t checksum = span.Checksum(units);
    const int32_t status = StatusFromChecksum(*panel.papers, id, span.type, span.storyFlag, checksum);
    panel.papers->SetStatusByElementID(id, status);
    changed = changed || status != old;
  });
  if (!tagged) {
    ResetDocumentElementState();
    return;
  }
  if (!changed) return;
  panel.papers->UpdateStatus();
  panel.controller->RefreshChangedTreeNodes();
}

}  // namespace vexo
