// Queries of a wrapper tree: the settings that its property stones carry,
// its action stones, and what is known about one document element.
#include <strings.h>

#include <atomic>
#include <cstdio>
#include <unordered_map>

#include "foundation/typed_value.h"
#include "repository/work_paper_result_copies.h"
#include "workpaper/processors/work_paper_processor.h"
#include "workpaper/worker/prop_format_worker.h"
#include "workpaper/wrappers/element_index.h"
#include "workpaper/wrappers/format_worker_wrapper.h"

namespace vexo {

namespace {

// Answers questions about a tree of wrappers by reading property data from the workers bound to
// its stones and by finding elements by ID. The look-ups by ID go through an index kept per
// thread, with a full walk as fallback, and then read or write the wrapper that was hit. The
// index, the property stone lists and the flat-header answer all rest on one process-wide change
// count, so whatever changes a tree's shape or bindings has to move that count. Each walk visits a
// wrapper's fields, then its stones, then its templates, and the first match in that order is the
// one that counts. Output is made by running a processor over a wrapper or over a filled copy of
// it, and statuses are lifted from the children to their parents.
constexpr int32_t kFreeProperties = 0;
// The status walks turn a code into bit 1u << code of a uint32_t, so this limit can't go above 31.
// Codes outside 0 to 11 are left out of those bits.
constexpr int kHighestStatus = 11;

// Ignores case, so a stone named "fields" is taken for "Fields".
bool SameText(const std::string& a, const char* b) { return strcasecmp(a.c_str(), b) == 0; }

// Builds a property name or token from a pattern with one long conversion: "Column%ldMask" with 3
// gives "Column3Mask", and "$$COLUMN%02ld" with 4 gives "$$COLUMN04". The cast to long has to
// match the %ld of the patterns. A result over 63 characters would be cut to fit the buffer.
std::string ColumnKey(const char* pattern, int32_t n) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, pattern, static_cast<long>(n));
  return buffer;
}

// The gate for the settings getters: a worker counts only if it holds property data, has the
// free-properties type code and has a "Name" property. Anything else, a null worker included,
// gives null, which the readers below turn into an empty text, 0, false or a fallback.
CPropertyData* NamedDataOf(CFormatWorker* worker) {
  if (worker == nullptr || !worker->HasPropertyData()) return nullptr;
  auto* data = dynamic_cast<CPropertyData*>(worker);
  if (data == nullptr || data->GetTypeCode() != kFreeProperties || !data->HasProperty("Name")) return nullptr;
  return data;
}

bool HasValue(CPropertyData* data, const std::string& name) { return data != nullptr && data->HasProperty(name); }

// A missing property and an empty one both come back as empty text; HasValue tells them apart.
std::string TextOf(CPropertyData* data, const std::string& name) {
  CTypedValue value;
  if (data == nullptr || !data->GetPropertyValue(name, value)) return {};
  return value.GetText();
}

// Gives 0 for a missing property as well as for a stored 0, so callers that must know the
// difference ask HasValue first.
int32_t LongOf(CPropertyData* data, const std::string& name) {
  CTypedValue value;
  if (data == nullptr || !data->GetPropertyValue(name, value)) return 0;
  return value.GetLong();
}

bool BoolOf(CPropertyData* data, const std::string& name, bool fallback) {
  CTypedValue value;
  if (data == nullptr || !data->GetPropertyValue(name, value)) return fallback;
  return value.GetBool();
}

// The "ActionID" test matters for searches by number: LongOf reads a missing ID as 0, and without
// the test a stone that has no ID would match action 0.
bool IsActionStone(CPropertyData* data, const char* name) {
  return data != nullptr && SameText(TextOf(data, "Name"), name) && data->HasProperty("ActionID");
}

// Takes null so that the result of a Find method can be passed straight in; a wrapper without a
// worker gives null too.
CPropStone* PropStoneOf(const CFormatWorkerWrapper* wrapper) {
  if (wrapper == nullptr || wrapper->worker() == nullptr) return nullptr;
  return wrapper->worker()->GetPropertyData();
}

// The columns of a stone that carries named property data; none otherwise.
int32_t ColumnsOf(const CFormatWorkerWrapper& wrapper) {
  // The kind is tested first, so fields and templates are answered without reaching into a worker.
  // With a count of 0 the loops from 1 to the count don't run at all.
  if (wrapper.kind() != WrapperKind::kStone || wrapper.GetNamedPropertyData() == nullptr) return 0;
  return wrapper.GetColumnCount();
}

// Where an element ID was found: the wrapper's own element, or column n
// (from 1) of a stone.
struct Hit {
  CFormatWorkerWrapper* wrapper = nullptr;
  // 0 means the wrapper's own element and 1 or more a column of a stone. Callers use it to choose
  // between the wrapper's own members and the maps keyed by column ID.
  int32_t column = 0;
};

// The first element in visiting order for which `accept` holds.
template <typename Accept>
bool FindFirst(CFormatWorkerWrapper& wrapper, const std::string& id, Accept accept, Hit& hit) {
  bool done = false;
  // A named struct because the walk calls itself, which a plain lambda can't do. The order is the
  // wrapper's own ID, its columns, then fields, stones and templates, depth first;
  // ElementIndex::Add has to keep the same order, or index and walk would give different elements
  // for a duplicate ID. An element that `accept` refuses doesn't end the walk, and `hit` is
  // written only on success.
  struct Walker {
    const std::string& id;
    Accept& accept;
    Hit& hit;
    bool Walk(CFormatWorkerWrapper& w) {
      if (w.HasElementID() && w.ElementID == id && accept(w, 0)) {
        hit = {&w, 0};
        return true;
      }
      const int32_t columns = ColumnsOf(w);
      for (int32_t n = 1; n <= columns; ++n) {
        if (w.GetColumnElementID(n) == id && accept(w, n)) {
          hit = {&w, n};
          return true;
        }
      }
      for (size_t i = 0; i < w.GetFieldCount(); ++i)
        if (Walk(*w.GetField(i))) return true;
      for (size_t i = 0; i < w.GetStoneCount(); ++i)
        if (Walk(*w.GetStone(i))) return true;
      for (size_t i = 0; i < w.GetTemplateCount(); ++i)
        if (Walk(*w.GetTemplate(i))) return true;
      return false;
    }
  };
  Walker walker{id, accept, hit};
  done = walker.Walk(wrapper);
  return done;
}

// For look-ups where a template's or a stone's own ID is as good as a field's: status, data and
// client address.
auto AnyElement() {
  return [](CFormatWorkerWrapper&, int32_t) { return true; };
}

// Field wrappers' own elements and stone columns.
auto ValueElement() {
  // Refuses the own ID of a template or stone, since those wrappers have no text, mask and value
  // of their own to report in this sense. If a template and a field below it share an ID, a search
  // with this filter passes the template and finds the field.
  return [](CFormatWorkerWrapper& w, int32_t column) { return column > 0 || w.kind() == WrapperKind::kField; };
}

// Compared for equality only, by the indexes of every thread and by the lists and answers kept
// further down. Values, statuses and an ElementID that is assigned directly don't move it.
std::atomic<uint64_t> wrapper_changes{0};

// The first element of each ID in visiting order, for one tree, as long as
// no wrapper was made, bound, reparented or destroyed: a lookup then costs
// the same in a work paper of any size. The tables read the IDs back from
// the wrappers and keep no copies.
struct ElementIndex {
  CFormatWorkerWrapper* root = nullptr;
  uint64_t changes = 0;
  // Holds own elements of every kind as well as columns.
  CElementIndex any;
  CElementIndex value;  // fields' own elements and stone columns
  // The parent of each wrapper within this tree, made when first asked.
  std::unordered_map<const CFormatWorkerWrapper*, CFormatWorkerWrapper*> parents;
  bool parents_known = false;

  // Enters a wrapper before its children and in the order of FindFirst, so that the first entry
  // for an ID is the one that a full walk would reach first.
  void Add(CFormatWorkerWrapper& w) {
    if (w.HasElementID()) {
      any.Add(w.ElementID, {&w, 0});
      if (ValueElement()(w, 0)) value.Add(w.ElementID, {&w, 0});
    }
    const int32_t columns = ColumnsOf(w);
    for (int32_t n = 1; n <= columns; ++n) {
      const std::string id = w.GetColumnElementID(n);
      any.Add(id, {&w, n});
      value.Add(id, {&w, n});
    }
    for (size_t i = 0; i < w.GetFieldCount(); ++i) Add(*w.GetField(i));
    for (size_t i = 0; i < w.GetStoneCount(); ++i) Add(*w.GetStone(i));
    for (size_t i = 0; i < w.GetTemplateCount(); ++i) Add(*w.GetTemplate(i));
  }

  // The tree's top is entered with a null parent even if it hangs below another wrapper, so a
  // climb through this map can't leave the tree that was asked about.
  void AddParents(CFormatWorkerWrapper& w, CFormatWorkerWrapper* parent) {
    parents.emplace(&w, parent);
    for (size_t i = 0; i < w.GetFieldCount(); ++i) AddParents(*w.GetField(i), &w);
    for (size_t i = 0; i < w.GetStoneCount(); ++i) AddParents(*w.GetStone(i), &w);
    for (size_t i = 0; i < w.GetTemplateCount(); ++i) AddParents(*w.GetTemplate(i), &w);
  }

  // Both the address and the count are compared. The address alone wouldn't do, since a new
  // wrapper may be placed where a destroyed one was; the count has moved by then and forces a
  // rebuild.
  void Refresh(CFormatWorkerWrapper& tree) {
    const uint64_t now = wrapper_changes.load();
    if (root == &tree && changes == now) return;
    root = &tree;
    changes = now;
    any.Clear();
    value.Clear();
    parents.clear();
    // The parents are dropped here but not made again: only the client address look-up climbs the
    // tree, so the other look-ups don't pay for the map.
    parents_known = false;
    Add(tree);
    // Sealed after the whole tree has been added; the tables are searched only after this.
    any.Seal();
    value.Seal();
  }

  // Null both for the top of the tree and for a wrapper that isn't in it. Needs a Refresh before
  // it, as `root` is followed without a test.
  CFormatWorkerWrapper* ParentOf(CFormatWorkerWrapper* wrapper) {
    if (!parents_known) {
      AddParents(*root, nullptr);
      parents_known = true;
    }
    const auto parent = parents.find(wrapper);
    return parent == parents.end() ? nullptr : parent->second;
  }
};

ElementIndex& IndexOf(CFormatWorkerWrapper& tree) {
  // One index per thread, so no lock is needed around it, and it holds one tree at a time. Asking
  // for another wrapper, even one inside the same tree, rebuilds it, and a reference taken earlier
  // then describes the new tree. Code that looks things up again and again should do so from the
  // same top wrapper.
  thread_local ElementIndex index;
  index.Refresh(tree);
  return index;
}

// FindFirst through the index. An ID may be given to a wrapper directly,
// without a change that the index hears: a miss, or a kept place that holds
// another ID now, is searched in full.
template <typename Accept>
bool FindIndexed(CFormatWorkerWrapper& tree, const std::string& id, bool values_only, Accept accept, Hit& hit) {
  // `values_only` and `accept` go together: true with ValueElement, false with AnyElement. The
  // index keeps one place per ID, so when `accept` refuses that place the full walk looks for a
  // later one. An ID that the tree lacks costs a full walk each time.
  ElementIndex& index = IndexOf(tree);
  bool stale = false;
  const CElementPlace place = (values_only ? index.value : index.any).Find(id, stale);
  if (place.wrapper != nullptr && !stale && accept(*place.wrapper, place.column)) {
    hit = {place.wrapper, place.column};
    return true;
  }
  return FindFirst(tree, id, accept, hit);
}

// What GetFieldInfoByElementID answers for the element found.
void ReadFieldInfo(const Hit& hit, const std::string& id, std::string& generated, std::string& mask,
                   std::string& value) {
  // A field's own element takes its text and mask from the bound item; a column takes them from
  // the stone's settings. The value comes from element_values in both cases and is empty until one
  // has been set for this ID.
  if (hit.column == 0) {
    generated = hit.wrapper->GetFieldContentTextResult();
    mask = hit.wrapper->GetFieldContentTextMask();
  } else {
    generated = hit.wrapper->GetColumn(hit.column);
    mask = hit.wrapper->GetColumnMask(hit.column);
  }
  value = hit.wrapper->GetElementValue(id);
}

// A copy of the child pointers in visiting order, for walks that treat all kinds alike. The
// wrapper still owns the children, so the pointers last no longer than they do.
std::vector<CFormatWorkerWrapper*> ChildrenOf(CFormatWorkerWrapper& w) {
  std::vector<CFormatWorkerWrapper*> children;
  children.reserve(w.GetFieldCount() + w.GetStoneCount() + w.GetTemplateCount());
  for (size_t i = 0; i < w.GetFieldCount(); ++i) children.push_back(w.GetField(i));
  for (size_t i = 0; i < w.GetStoneCount(); ++i) children.push_back(w.GetStone(i));
  for (size_t i = 0; i < w.GetTemplateCount(); ++i) children.push_back(w.GetTemplate(i));
  return children;
}

// Replaces $$COLUMN01 to $$COLUMN10 of a tag-stone copy from the columns of
// `source`; a token that the copy lacks is skipped.
void FillColumns(CFormatWorker* worker, const CFormatWorkerWrapper& source) {
  for (int32_t n = 1; n <= 10; ++n) {
    // Two digits keep the tokens apart: with one, "$$COLUMN1" would also be found at the start of
    // "$$COLUMN10".
    const std::string token = ColumnKey("$$COLUMN%02ld", n);
    if (worker->GetData().find(token) == std::string::npos) continue;
    // The picture setting goes before the column's text. If the source has neither, as for a
    // column past its last one, the token is replaced by empty text and doesn't stay in the
    // output.
    std::string value = source.GetColumnPicture(n);
    if (value.empty()) value = source.GetColumn(n);
    worker->ReplaceTextField(token, value);
  }
}

bool ProcessWrapper(CFormatWorkerWrapper& wrapper, const std::string& element_type, bool text_focus,
                    std::string& text) {
  // The action type, element type and focus are set before Process runs, the last two on every
  // wrapper of the tree, because nested wrappers are to be worked on under the same settings as
  // the top one.
  wrapper.SetTreeStartActiontyp(1);
  wrapper.VisitTree([&](CFormatWorkerWrapper& w) {
    w.SetTreeStartElementtyp(element_type);
    w.SetTextFocusActive(text_focus);
  });
  CWorkPaperProcessor processor;
  // Only stones and templates come here, from SearchElementOutput, so whatever isn't a stone is a
  // template.
  if (wrapper.kind() == WrapperKind::kStone)
    processor.SetStoneWrapper(&wrapper);
  else
    processor.SetTemplateWrapper(&wrapper);
  processor.SetFlags(false, false, false);
  std::string out;
  const bool processed = processor.Process(out);
  // On failure the caller's text is emptied, so partial output never gets out.
  text = processed ? out : std::string();
  return processed;
}

}  // namespace

// Any wrapper in the process moves the count, not just those of the tree in question. The
// short-lived copies that SearchElementOutput makes for a flat header count too, so the next
// look-up after one rebuilds its index.
void NoteWrapperChange() { ++wrapper_changes; }
uint64_t WrapperChangeCount() { return wrapper_changes.load(); }

const std::vector<CFormatWorkerWrapper_Stone*>& CFormatWorkerWrapper::PropertyStones() const {
  // Most wrappers have no child stones: their list is not read at all.
  static const std::vector<CFormatWorkerWrapper_Stone*> kNone;
  if (stones_.empty()) return kNone;
  // Making this wrapper counted a change, so a count of 0 is never current.
  const uint64_t now = wrapper_changes.load();
  // The method is const but rewrites the kept list here, so a reference from an earlier call
  // mustn't be walked across a wrapper change followed by another call. The stones listed have a
  // worker that isn't null, which lets callers use stone->worker() without a test.
  if (property_stones_at_ != now) {
    property_stones_.clear();
    for (const auto& stone : stones_) {
      if (stone->worker() != nullptr && stone->worker()->HasPropertyData()) property_stones_.push_back(stone.get());
    }
    property_stones_at_ = now;
  }
  return property_stones_;
}

// The wrapper is visited before its children, and the child lists are iterated in place, so
// `visit` mustn't add or remove children of a wrapper whose list is being walked.
void CFormatWorkerWrapper::VisitTree(const std::function<void(CFormatWorkerWrapper&)>& visit) {
  visit(*this);
  for (auto& f : fields_) f->VisitTree(visit);
  for (auto& s : stones_) s->VisitTree(visit);
  for (auto& t : templates_) t->VisitTree(visit);
}

CPropertyData* CFormatWorkerWrapper::GetNamedPropertyData() const { return NamedDataOf(worker_); }

std::string CFormatWorkerWrapper::GetPropStoneName() const { return TextOf(GetNamedPropertyData(), "Name"); }
// 0 when the wrapper has no named property data or the data has no "ColumnCount".
int32_t CFormatWorkerWrapper::GetColumnCount() const { return LongOf(GetNamedPropertyData(), "ColumnCount"); }
std::string CFormatWorkerWrapper::GetColumn(int32_t n) const {
  return TextOf(GetNamedPropertyData(), ColumnKey("Column%ld", n));
}
std::string CFormatWorkerWrapper::GetColumnMask(int32_t n) const {
  return TextOf(GetNamedPropertyData(), ColumnKey("Column%ldMask", n));
}
std::string CFormatWorkerWrapper::GetColumnElementID(int32_t n) const {
  return TextOf(GetNamedPropertyData(), ColumnKey("Column%ldElementID", n));
}
std::string CFormatWorkerWrapper::GetColumnPicture(int32_t n) const {
  return TextOf(GetNamedPropertyData(), ColumnKey("Column%ldPicture", n));
}
std::string CFormatWorkerWrapper::GetColumnTag(int32_t n) const {
  return TextOf(GetNamedPropertyData(), ColumnKey("Column%ldTag", n));
}
// GetColumnWidth gives 0 both for a stored 0 and for a missing setting; this tells which it is.
// The Icon, Alignment and Button pairs work the same way.
bool CFormatWorkerWrapper::HasColumnWidth(int32_t n) const {
  return HasValue(GetNamedPropertyData(), ColumnKey("Column%ldWidth", n));
}
int32_t CFormatWorkerWrapper::GetColumnWidth(int32_t n) const {
  return LongOf(GetNamedPropertyData(), ColumnKey("Column%ldWidth", n));
}
bool CFormatWorkerWrapper::HasColumnIcon(int32_t n) const {
  return HasValue(GetNamedPropertyData(), ColumnKey("Column%ldIcon", n));
}
int32_t CFormatWorkerWrapper::GetColumnIcon(int32_t n) const {
  return LongOf(GetNamedPropertyData(), ColumnKey("Column%ldIcon", n));
}
bool CFormatWorkerWrapper::HasColumnAlignment(int32_t n) const {
  return HasValue(GetNamedPropertyData(), ColumnKey("Column%ldAlignment", n));
}
int32_t CFormatWorkerWrapper::GetColumnAlignment(int32_t n) const {
  return LongOf(GetNamedPropertyData(), ColumnKey("Column%ldAlignment", n));
}
bool CFormatWorkerWrapper::HasColumnButton(int32_t n) const {
  return HasValue(GetNamedPropertyData(), ColumnKey("Column%ldButton", n));
}
int32_t CFormatWorkerWrapper::GetColumnButton(int32_t n) const {
  return LongOf(GetNamedPropertyData(), ColumnKey("Column%ldButton", n));
}

// A column without an element ID setting gives empty text, not a marker made for an empty ID.
std::string CFormatWorkerWrapper::GetColumnFieldMarker(int32_t n) const {
  CPropertyData* data = GetNamedPropertyData();
  const std::string key = ColumnKey("Column%ldElementID", n);
  if (!HasValue(data, key)) return {};
  return FieldMarkerFor(TextOf(data, key));
}

// Looks at direct children only, and the first one with the name wins. The data returned is the
// child's worker itself, so it is good only while that child keeps its worker.
CPropertyData* CFormatWorkerWrapper::FindChildPropStone(const std::string& name) const {
  for (const CFormatWorkerWrapper_Stone* stone : PropertyStones()) {
    CPropertyData* data = NamedDataOf(stone->worker());
    if (data != nullptr && strcasecmp(TextOf(data, "Name").c_str(), name.c_str()) == 0) return data;
  }
  return nullptr;
}

bool CFormatWorkerWrapper::HasFields() const { return FindChildPropStone("Fields") != nullptr; }
// Each of the GetFields and GetFlatHeader getters looks up its stone anew, so a loop over columns
// repeats that search. Without such a stone the data is null and they answer 0, empty text or
// false.
int32_t CFormatWorkerWrapper::GetFieldsColumnCount() const {
  return LongOf(FindChildPropStone("Fields"), "ColumnCount");
}
std::string CFormatWorkerWrapper::GetFieldsColumn(int32_t n) const {
  return TextOf(FindChildPropStone("Fields"), ColumnKey("Column%ld", n));
}
std::string CFormatWorkerWrapper::GetFieldsColumnElementID(int32_t n) const {
  return TextOf(FindChildPropStone("Fields"), ColumnKey("Column%ldElementID", n));
}
std::string CFormatWorkerWrapper::GetFieldsColumnTag(int32_t n) const {
  return TextOf(FindChildPropStone("Fields"), ColumnKey("Column%ldTag", n));
}
bool CFormatWorkerWrapper::HasFieldsColumnWidth(int32_t n) const {
  return HasValue(FindChildPropStone("Fields"), ColumnKey("Column%ldWidth", n));
}
int32_t CFormatWorkerWrapper::GetFieldsColumnWidth(int32_t n) const {
  return LongOf(FindChildPropStone("Fields"), ColumnKey("Column%ldWidth", n));
}
bool CFormatWorkerWrapper::HasFieldsColumnIcon(int32_t n) const {
  return HasValue(FindChildPropStone("Fields"), ColumnKey("Column%ldIcon", n));
}
int32_t CFormatWorkerWrapper::GetFieldsColumnIcon(int32_t n) const {
  return LongOf(FindChildPropStone("Fields"), ColumnKey("Column%ldIcon", n));
}
bool CFormatWorkerWrapper::HasFieldsColumnAlignment(int32_t n) const {
  return HasValue(FindChildPropStone("Fields"), ColumnKey("Column%ldAlignment", n));
}
int32_t CFormatWorkerWrapper::GetFieldsColumnAlignment(int32_t n) const {
  return LongOf(FindChildPropStone("Fields"), ColumnKey("Column%ldAlignment", n));
}
bool CFormatWorkerWrapper::HasFieldsColumnButton(int32_t n) const {
  return HasValue(FindChildPropStone("Fields"), ColumnKey("Column%ldButton", n));
}
int32_t CFormatWorkerWrapper::GetFieldsColumnButton(int32_t n) const {
  return LongOf(FindChildPropStone("Fields"), ColumnKey("Column%ldButton", n));
}
bool CFormatWorkerWrapper::HasFlatHeader() const {
  // Asked for every element of a walk: the answer is kept while no wrapper
  // changes.
  thread_local const CFormatWorkerWrapper* asked = nullptr;
  thread_local uint64_t changes = 0;
  thread_local bool answer = false;
  // One answer per thread, for the wrapper asked last. The count is compared along with the
  // address, so a new wrapper at an old address doesn't get the old answer, and the first call
  // always looks because `asked` starts as null.
  if (asked != this || changes != wrapper_changes.load()) {
    asked = this;
    changes = wrapper_changes.load();
    answer = FindChildPropStone("FlatHeader") != nullptr;
  }
  return answer;
}
int32_t CFormatWorkerWrapper::GetFlatHeaderColumnCount() const {
  return LongOf(FindChildPropStone("FlatHeader"), "ColumnCount");
}
std::string CFormatWorkerWrapper::GetFlatHeaderColumn(int32_t n) const {
  return TextOf(FindChildPropStone("FlatHeader"), ColumnKey("Column%ld", n));
}
bool CFormatWorkerWrapper::HasFlatHeaderColumnWidth(int32_t n) const {
  return HasValue(FindChildPropStone("FlatHeader"), ColumnKey("Column%ldWidth", n));
}
int32_t CFormatWorkerWrapper::GetFlatHeaderColumnWidth(int32_t n) const {
  return LongOf(FindChildPropStone("FlatHeader"), ColumnKey("Column%ldWidth", n));
}
bool CFormatWorkerWrapper::HasFlatHeaderColumnIcon(int32_t n) const {
  return HasValue(FindChildPropStone("FlatHeader"), ColumnKey("Column%ldIcon", n));
}
int32_t CFormatWorkerWrapper::GetFlatHeaderColumnIcon(int32_t n) const {
  return LongOf(FindChildPropStone("FlatHeader"), ColumnKey("Column%ldIcon", n));
}
bool CFormatWorkerWrapper::HasFlatHeaderColumnAlignment(int32_t n) const {
  return HasValue(FindChildPropStone("FlatHeader"), ColumnKey("Column%ldAlignment", n));
}
int32_t CFormatWorkerWrapper::GetFlatHeaderColumnAlignment(int32_t n) const {
  return LongOf(FindChildPropStone("FlatHeader"), ColumnKey("Column%ldAlignment", n));
}
bool CFormatWorkerWrapper::HasFlatHeaderColumnButton(int32_t n) const {
  return HasValue(FindChildPropStone("FlatHeader"), ColumnKey("Column%ldButton", n));
}
int32_t CFormatWorkerWrapper::GetFlatHeaderColumnButton(int32_t n) const {
  return LongOf(FindChildPropStone("FlatHeader"), ColumnKey("Column%ldButton", n));
}

// The child stone and the property in it have the same name. If either is missing the answer is
// true, so only a stone that says otherwise turns it off; GetShowChilds does the same.
bool CFormatWorkerWrapper::GetShow() const { return BoolOf(FindChildPropStone("Show"), "Show", true); }
bool CFormatWorkerWrapper::GetShowChilds() const {
  return BoolOf(FindChildPropStone("ShowChilds"), "ShowChilds", true);
}

// Tests this wrapper's own data, not its children's, and doesn't ask for an "ActionID", unlike the
// searches by number below.
CPropertyData* CFormatWorkerWrapper::GetExecuteActionRemote() const {
  CPropertyData* data = GetNamedPropertyData();
  return data != nullptr && SameText(TextOf(data, "Name"), "ExecuteActionRemote") ? data : nullptr;
}

CPropertyData* CFormatWorkerWrapper::GetExecuteActionLocal() const {
  CPropertyData* data = GetNamedPropertyData();
  return data != nullptr && SameText(TextOf(data, "Name"), "ExecuteActionLocal") ? data : nullptr;
}

// Compares the ID as a number, while the template's FindExecuteActionRemote compares it as text,
// where case and each character count. The first matching child wins in both.
CFormatWorkerWrapper_Stone* CFormatWorkerWrapper::FindExecuteActionRemoteByNumber(int32_t number) const {
  for (CFormatWorkerWrapper_Stone* stone : PropertyStones()) {
    CPropertyData* data = NamedDataOf(stone->worker());
    if (IsActionStone(data, "ExecuteActionRemote") && LongOf(data, "ActionID") == number) return stone;
  }
  return nullptr;
}

CFormatWorkerWrapper_Stone* CFormatWorkerWrapper::FindExecuteActionLocalByNumber(int32_t number) const {
  for (CFormatWorkerWrapper_Stone* stone : PropertyStones()) {
    CPropertyData* data = NamedDataOf(stone->worker());
    if (IsActionStone(data, "ExecuteActionLocal") && LongOf(data, "ActionID") == number) return stone;
  }
  return nullptr;
}

CPropStone* CFormatWorkerWrapper::GetExecuteActionRemotePropStoneByNumber(int32_t number) const {
  return PropStoneOf(FindExecuteActionRemoteByNumber(number));
}

CPropStone* CFormatWorkerWrapper::GetExecuteActionLocalPropStoneByNumber(int32_t number) const {
  return PropStoneOf(FindExecuteActionLocalByNumber(number));
}

CFormatWorkerWrapper_Stone* CFormatWorkerWrapper_Template::FindExecuteActionRemote(const std::string& action_id) const {
  for (CFormatWorkerWrapper_Stone* stone : PropertyStones()) {
    CPropertyData* data = NamedDataOf(stone->worker());
    if (IsActionStone(data, "ExecuteActionRemote") && TextOf(data, "ActionID") == action_id) return stone;
  }
  return nullptr;
}

CFormatWorkerWrapper_Stone* CFormatWorkerWrapper_Template::FindExecuteActionLocal(const std::string& action_id) const {
  for (CFormatWorkerWrapper_Stone* stone : PropertyStones()) {
    CPropertyData* data = NamedDataOf(stone->worker());
    if (IsActionStone(data, "ExecuteActionLocal") && TextOf(data, "ActionID") == action_id) return stone;
  }
  return nullptr;
}

namespace {
// Like FindChildPropStone, but gives the wrapper and not its data. It expects a list from
// PropertyStones, whose workers aren't null.
CFormatWorkerWrapper_Stone* FindNamedStone(const std::vector<CFormatWorkerWrapper_Stone*>& stones, const char* name) {
  for (CFormatWorkerWrapper_Stone* stone : stones) {
    CPropertyData* data = NamedDataOf(stone->worker());
    if (data != nullptr && SameText(TextOf(data, "Name"), name)) return stone;
  }
  return nullptr;
}
}  // namespace

CFormatWorkerWrapper_Stone* CFormatWorkerWrapper_Template::FindValueAndStatus() const {
  return FindNamedStone(PropertyStones(), "ValueAndStatus");
}
CFormatWorkerWrapper_Stone* CFormatWorkerWrapper_Template::FindReportFilter() const {
  return FindNamedStone(PropertyStones(), "ReportFilter");
}
CFormatWorkerWrapper_Stone* CFormatWorkerWrapper_Template::FindPicture() const {
  return FindNamedStone(PropertyStones(), "Picture");
}
CPropStone* CFormatWorkerWrapper_Template::GetExecuteActionRemotePropStone(const std::string& action_id) const {
  return PropStoneOf(FindExecuteActionRemote(action_id));
}
CPropStone* CFormatWorkerWrapper_Template::GetExecuteActionLocalPropStone(const std::string& action_id) const {
  return PropStoneOf(FindExecuteActionLocal(action_id));
}
CPropStone* CFormatWorkerWrapper_Template::GetReportFilterPropStone() const { return PropStoneOf(FindReportFilter()); }

// Two ways to answer: a wrapper with the ID is returned, while a column with the ID is reported by
// setting *stone and returning null. Null alone therefore doesn't mean a miss. *stone is written
// only on a column hit, so the caller sets it to null beforehand; with a null `stone` the columns
// aren't looked at.
CFormatWorkerWrapper* CFormatWorkerWrapper::FindByElementID(const std::string& id, CFormatWorkerWrapper_Stone** stone) {
  if (HasElementID() && ElementID == id) return this;
  if (stone != nullptr) {
    const int32_t columns = ColumnsOf(*this);
    for (int32_t n = 1; n <= columns; ++n) {
      if (GetColumnElementID(n) == id) {
        *stone = static_cast<CFormatWorkerWrapper_Stone*>(this);
        return nullptr;
      }
    }
  }
  for (CFormatWorkerWrapper* child : ChildrenOf(*this)) {
    if (CFormatWorkerWrapper* found = child->FindByElementID(id, stone)) return found;
  }
  return nullptr;
}

std::string CFormatWorkerWrapper::GetClientAddressByElementID(const std::string& id, bool& found) {
  // The address of the element's wrapper, else of its nearest ancestor that
  // has one.
  Hit hit;
  if (FindIndexed(*this, id, false, AnyElement(), hit)) {
    found = true;
    ElementIndex& index = IndexOf(*this);
    // Climbs from the element to this wrapper and no further. For a field without an address, in a
    // stone without one, in a template with address A, it passes the field and the stone and
    // returns A. At this wrapper it stops even if the address is empty.
    for (CFormatWorkerWrapper* at = hit.wrapper; at != nullptr; at = index.ParentOf(at)) {
      if (!at->ClientAddress.empty() || at == this) return at->ClientAddress.str();
    }
    return {};
  }
  return SearchClientAddress(id, found);
}

// `found` must be false on entry: it is only ever set to true here, and a true value would end the
// walk at the first child.
std::string CFormatWorkerWrapper::SearchClientAddress(const std::string& id, bool& found) {
  bool own = HasElementID() && ElementID == id;
  const int32_t columns = ColumnsOf(*this);
  for (int32_t n = 1; !own && n <= columns; ++n) own = GetColumnElementID(n) == id;
  if (own) {
    found = true;
    return ClientAddress.str();
  }
  for (CFormatWorkerWrapper* child : ChildrenOf(*this)) {
    std::string address = child->SearchClientAddress(id, found);
    if (!address.empty()) return address;
    // The element lies below but no address has turned up on the way back, so this wrapper offers
    // its own. If that is empty too, the caller one level up does the same.
    if (found) return ClientAddress.str();
  }
  return {};
}

// A column without a recorded status reads as 0. `out` is left as it was when the ID isn't found.
bool CFormatWorkerWrapper::GetStatusByElementID(const std::string& id, int32_t& out) {
  Hit hit;
  if (!FindIndexed(*this, id, false, AnyElement(), hit)) return false;
  out = hit.column == 0 ? hit.wrapper->status : hit.wrapper->GetColumnStatus(id);
  return true;
}

bool CFormatWorkerWrapper::GetFieldInfoByElementID(const std::string& id, std::string& generated, std::string& mask,
                                                   std::string& value) {
  Hit hit;
  if (!FindIndexed(*this, id, true, ValueElement(), hit)) return false;
  ReadFieldInfo(hit, id, generated, mask, value);
  return true;
}

// The value is kept by the wrapper that holds the element, under the ID, where GetElementValue
// reads it back. This moves no wrapper count, so the index stays good.
bool CFormatWorkerWrapper::SetValueByElementID(const std::string& id, const std::string& value) {
  Hit hit;
  if (!FindIndexed(*this, id, true, ValueElement(), hit)) return false;
  hit.wrapper->element_values[id] = value;
  return true;
}

// Changes one element and nothing above it; UpdateStatus carries the change up to the parents. A
// later UpdateStatus also replaces what is set here on a wrapper that has elements below it.
bool CFormatWorkerWrapper::SetStatusByElementID(const std::string& id, int32_t value) {
  Hit hit;
  if (!FindIndexed(*this, id, false, AnyElement(), hit)) return false;
  if (hit.column == 0)
    hit.wrapper->status = value;
  else
    hit.wrapper->column_statuses[id] = value;
  return true;
}

bool CFormatWorkerWrapper::GetDataByElementID(const std::string& id, intptr_t& data) {
  Hit hit;
  if (!FindIndexed(*this, id, false, AnyElement(), hit)) return false;
  if (hit.column == 0) {
    // A column that has no data yet leaves `data` untouched although true is returned, so callers
    // should give it a start value.
    data = hit.wrapper->element_data;
  } else if (auto it = hit.wrapper->column_data.find(id); it != hit.wrapper->column_data.end()) {
    data = it->second;
  }
  return true;
}

bool CFormatWorkerWrapper::SetDataByElementID(const std::string& id, intptr_t data) {
  Hit hit;
  if (!FindIndexed(*this, id, false, AnyElement(), hit)) return false;
  if (hit.column == 0)
    hit.wrapper->element_data = data;
  else
    hit.wrapper->column_data[id] = data;
  return true;
}

std::string CFormatWorkerWrapper::GetElementValue(const std::string& id) const {
  auto it = element_values.find(id);
  return it == element_values.end() ? std::string() : it->second;
}

int32_t CFormatWorkerWrapper::GetColumnStatus(const std::string& id) const {
  auto it = column_statuses.find(id);
  return it == column_statuses.end() ? 0 : it->second;
}

bool CFormatWorkerWrapper::HasElements(int32_t depth) const {
  // At depth 0 the wrapper's own ID doesn't count, so a call with 0 asks whether it holds elements
  // of its own columns or anything below; a lone field with an ID answers false.
  if (depth > 0 && HasElementID()) return true;
  const int32_t columns = ColumnsOf(*this);
  for (int32_t n = 1; n <= columns; ++n)
    if (!GetColumnElementID(n).empty()) return true;
  for (const auto& f : fields_)
    if (f->HasElements(depth + 1)) return true;
  for (const auto& s : stones_)
    if (s->HasElements(depth + 1)) return true;
  for (const auto& t : templates_)
    if (t->HasElements(depth + 1)) return true;
  return false;
}

void CFormatWorkerWrapper::CollectElements(std::map<std::string, CElementRecord>& templates,
                                           std::map<std::string, CElementRecord>& stones,
                                           std::map<std::string, CElementRecord>& fields) {
  if (HasElementID()) {
    auto& map = kind_ == WrapperKind::kTemplate ? templates : kind_ == WrapperKind::kStone ? stones : fields;
    // The first wrapper with an ID keeps its record; later duplicates of the same kind are
    // skipped, which matches what the look-ups by ID would find.
    if (!map.contains(ElementID)) {
      CElementRecord record{ElementID, {}, {}, status};
      // The lookups below search this wrapper's own subtree, where the
      // answer lies near: a field finds itself, a stone looks through its
      // children only. The index, kept for one whole tree, would be rebuilt
      // for every wrapper of the walk.
      Hit hit;
      std::string mask;
      if (FindFirst(*this, ElementID, ValueElement(), hit))
        ReadFieldInfo(hit, ElementID, record.GeneratedText, mask, record.Value);
      map.emplace(ElementID, std::move(record));
    }
  }
  const int32_t columns = ColumnsOf(*this);
  for (int32_t n = 1; n <= columns; ++n) {
    const std::string id = GetColumnElementID(n);
    // Columns are listed among the fields. A stone's columns come before its children, so if a
    // column and a child field share an ID, the column makes the record.
    if (id.empty() || fields.contains(id)) continue;
    CElementRecord record{id, {}, {}, 0};
    Hit hit;
    std::string mask;
    if (FindFirst(*this, id, ValueElement(), hit)) ReadFieldInfo(hit, id, record.GeneratedText, mask, record.Value);
    // Searched again with the wider filter, since the status may belong to another element than
    // the text: if the stone's own ID equals the column's, the text comes from the column and the
    // status from the stone. The column itself always matches, so there is a hit.
    if (FindFirst(*this, id, AnyElement(), hit)) {
      record.Status = hit.column == 0 ? hit.wrapper->status : hit.wrapper->GetColumnStatus(id);
    }
    fields.emplace(id, std::move(record));
  }
  for (CFormatWorkerWrapper* child : ChildrenOf(*this)) child->CollectElements(templates, stones, fields);
}

bool CFormatWorkerWrapper::GetElementOutput(const std::string& id, const std::string& element_type, bool text_focus,
                                            bool flat_header, std::string& text) {
  Hit hit;
  // Starts at the wrapper that the index gives, which normally answers at once. If it can't, for
  // instance a stone asked for a flat header without a tag stone, the whole tree is walked, since
  // another wrapper may carry the same ID.
  if (FindIndexed(*this, id, false, AnyElement(), hit) &&
      hit.wrapper->SearchElementOutput(id, element_type, text_focus, flat_header, text)) {
    return true;
  }
  return SearchElementOutput(id, element_type, text_focus, flat_header, text);
}

bool CFormatWorkerWrapper::SearchElementOutput(const std::string& id, const std::string& element_type, bool text_focus,
                                               bool flat_header, std::string& text) {
  // Fields and columns give their text directly; the element type and focus matter only for stones
  // and templates, which go through the processor. Columns are tested before a stone's own ID, so
  // a column wins if the two are equal.
  if (kind_ == WrapperKind::kField && HasElementID() && ElementID == id) {
    text = GetFieldContentTextResult();
    return true;
  }
  const int32_t columns = ColumnsOf(*this);
  for (int32_t n = 1; n <= columns; ++n) {
    if (GetColumnElementID(n) == id) {
      text = GetColumn(n);
      return true;
    }
  }
  if (kind_ == WrapperKind::kStone && HasElementID() && ElementID == id) {
    if (!flat_header) return ProcessWrapper(*this, element_type, text_focus, text);
    if (parent_ == nullptr || parent_->kind() != WrapperKind::kTemplate) return false;
    CFormatWorkerWrapper_Stone* tag_stone = parent_->FindTagStone();
    if (tag_stone == nullptr) return false;
    // The tag stone is a pattern for every row, so a copy is filled and the original keeps its
    // $$COLUMN tokens for the next one.
    auto copy = std::make_unique<CFormatWorkerWrapper_Stone>(*tag_stone);
    if (copy->worker() == nullptr) return false;
    FillColumns(copy->worker(), *this);
    return ProcessWrapper(*copy, element_type, text_focus, text);
  }
  if (kind_ == WrapperKind::kTemplate && HasElementID() && ElementID == id) {
    if (!flat_header) return ProcessWrapper(*this, element_type, text_focus, text);
    CFormatWorkerWrapper_Stone* tag_stone = FindTagStone();
    if (tag_stone == nullptr) return false;
    // The header is put together in a copy of the template, so this wrapper keeps its stones. The
    // copy is destroyed on return, after the text has been taken from it.
    auto copy = std::make_unique<CFormatWorkerWrapper_Template>(static_cast<CFormatWorkerWrapper_Template&>(*this));
    if (copy->worker() == nullptr) return false;
    copy->RemovePropStones();
    for (const auto& stone : stones_) {
      if (stone->worker() == nullptr || !stone->worker()->HasPropertyData()) continue;
      // Each child stone named "Fields" becomes one row made from the tag stone, in the order of
      // the stones. A stone without named data gives an empty name here and is passed over. The
      // rows are read from this wrapper's stones, not from the copy's.
      if (!SameText(TextOf(NamedDataOf(stone->worker()), "Name"), "Fields")) continue;
      auto row = std::make_unique<CFormatWorkerWrapper_Stone>(*tag_stone);
      if (row->worker() == nullptr) return false;
      FillColumns(row->worker(), *stone);
      copy->AddStone(std::move(row));
    }
    return ProcessWrapper(*copy, element_type, text_focus, text);
  }
  for (CFormatWorkerWrapper* child : ChildrenOf(*this)) {
    if (child->SearchElementOutput(id, element_type, text_focus, flat_header, text)) return true;
  }
  return false;
}

void CFormatWorkerWrapper::UpdateStatus() {
  bool has_elements = false;
  UpdateSubtreeStatus(has_elements);
}

// One pass, children first: a wrapper with elements below it takes the
// highest status of its descendants and of its own columns. Returns those
// statuses and its own as bits; has_elements tells whether the subtree,
// this wrapper's own ID included, holds an element.
uint32_t CFormatWorkerWrapper::UpdateSubtreeStatus(bool& has_elements) {
  // Codes outside 0 to 11 give no bit, which also keeps the shift within the width of the type.
  auto bit = [](int32_t code) { return code >= 0 && code <= kHighestStatus ? 1u << code : 0u; };
  uint32_t below = 0;
  bool elements_below = false;
  auto visit = [&](CFormatWorkerWrapper& child) {
    bool child_has = false;
    below |= child.UpdateSubtreeStatus(child_has);
    elements_below = elements_below || child_has;
  };
  for (const auto& f : fields_) visit(*f);
  for (const auto& s : stones_) visit(*s);
  for (const auto& t : templates_) visit(*t);
  // Column statuses are gathered even if no element is found below, since the parents need the
  // bits.
  for (const auto& [id, code] : column_statuses) below |= bit(code);
  // The columns are read only when no child has told already: reading them
  // reaches into the worker.
  if (!elements_below) {
    const int32_t columns = ColumnsOf(*this);
    for (int32_t n = 1; n <= columns && !elements_below; ++n) elements_below = !GetColumnElementID(n).empty();
  }
  if (elements_below) {
    int32_t highest = 0;
    // With statuses 2 and 5 below, the bits are 4 + 32 = 36 and the loop, coming down from 11,
    // stops at 5. Code 0 needs no test, as it is what remains when nothing higher is set. A
    // wrapper without elements below keeps the status it was given.
    for (int code = kHighestStatus; code > 0; --code) {
      if ((below & (1u << code)) != 0) {
        highest = code;
        break;
      }
    }
    status = highest;
  }
  has_elements = elements_below || HasElementID();
  // Uses the status just worked out, so this has to follow the block above.
  return below | bit(status);
}

// Only adds bits, so the caller starts with 0. The top wrapper's own status is left out at depth
// 0, while its column statuses are counted.
void CFormatWorkerWrapper::CollectStatusBits(int32_t depth, uint32_t& bits) const {
  auto add = [&bits](int32_t code) {
    if (code >= 0 && code <= kHighestStatus) bits |= 1u << code;
  };
  if (depth > 0) add(status);
  for (const auto& [id, code] : column_statuses) add(code);
  for (const auto& f : fields_) f->CollectStatusBits(depth + 1, bits);
  for (const auto& s : stones_) s->CollectStatusBits(depth + 1, bits);
  for (const auto& t : templates_) t->CollectStatusBits(depth + 1, bits);
}

// Stops at the first status in the subtree, this wrapper's included, that isn't `code`. Columns
// are compared only if a status has been recorded for them; one that was never set doesn't count
// as different.
bool CFormatWorkerWrapper::DiffersFromStatus(int32_t code) const {
  if (status != code) return true;
  for (const auto& [id, value] : column_statuses)
    if (value != code) return true;
  for (const auto& f : fields_)
    if (f->DiffersFromStatus(code)) return true;
  for (const auto& s : stones_)
    if (s->DiffersFromStatus(code)) return true;
  for (const auto& t : templates_)
    if (t->DiffersFromStatus(code)) return true;
  return false;
}

// Resets the whole subtree and leaves values, data and GUITreeStatus alone.
void CFormatWorkerWrapper::ClearElementStatus() {
  VisitTree([](CFormatWorkerWrapper& w) {
    w.column_statuses.clear();
    w.status = 0;
  });
}

// Clears values and attached data but no statuses. The data are plain integers here, so whatever
// they may refer to isn't released.
void CFormatWorkerWrapper::ClearElementValues() {
  VisitTree([](CFormatWorkerWrapper& w) {
    w.element_values.clear();
    w.element_data = 0;
    w.column_data.clear();
  });
}

}  // namespace vexo
