/*
 * Builds, copies, searches, saves and reloads the tree of template, stone and field wrappers of a
 * work paper. Templates and stones hold a worker made and released through the owner's registry,
 * while fields hold key, text or area items. Binding a worker or item gives a wrapper its element
 * ID, from which the start and end markers are made. Saving and loading go down the tree with one
 * XML cursor, so reading follows the order of writing. Changes to the tree are counted, and the
 * top wrapper uses that count to tell whether its list of subtrees to reset still stands.
 */
#include "workpaper/wrappers/format_worker_wrapper.h"

#include <strings.h>

#include "foundation/xml_document.h"
#include "repository/work_paper_result_copies.h"
#include "workpaper/addons/add_on_manager.h"
#include "workpaper/worker/prop_format_worker.h"
#include "workpaper/wrappers/all_work_papers.h"

namespace vexo {

namespace {

// Writing and reading share these element names, so a text saved under one name no longer loads
// once that name is changed.
constexpr const char* kTemplateElement = "WorkPaperWrapper_Template";
constexpr const char* kStoneElement = "WorkPaperWrapper_Stone";
constexpr const char* kFieldElement = "WorkPaperWrapper_Field";
constexpr const char* kBaseElement = "WorkPaperWrapper_Base";
// The empty frame that SaveToText fills with one template and whose content element LoadFromText
// looks for.
constexpr const char* kWrapperContent =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\r\n<WorkPaperWrapperContent></WorkPaperWrapperContent>\r\n";
constexpr int32_t kPropertyFormat = 5;
constexpr int32_t kTagFormat = 3;
constexpr int32_t kFreeProperties = 0;

// Without an owner there is no registry, and then no worker is created, duplicated or released.
CAddOnManager* RegistryOf(const CAllWorkPapers* owner) { return owner == nullptr ? nullptr : owner->GetAddOnManager(); }

CPropertyData* PropertyDataOf(CFormatWorker* worker) {
  if (worker == nullptr || !worker->HasPropertyData()) return nullptr;
  // The cast gives null when the worker's class has no such base, so callers need only the null
  // check.
  return dynamic_cast<CPropertyData*>(worker);
}

// The free-properties text of a property work paper; empty otherwise.
std::string FreeProperty(CFormatWorker* worker, const char* name) {
  CPropertyData* data = PropertyDataOf(worker);
  // Other kinds of property work papers count as having no free properties, even if they hold a
  // property of that name.
  if (data == nullptr || data->GetTypeCode() != kFreeProperties) return {};
  CTypedValue value;
  if (!data->GetPropertyValue(name, value)) return {};
  return value.GetText();
}

// The element ID as the markup must carry it, so that escaping gives back
// the wrapper's own ID.
std::string ProtectedId(const std::string& id) {
  std::string out;
  out.reserve(id.size());
  for (char c : id) {
    // A backslash goes before each character that has a meaning in markup: a&b becomes a\&b, while
    // ab stays as it is.
    if (c == '&' || c == '\'' || c == '<' || c == '>' || c == '"') out.push_back('\\');
    out.push_back(c);
  }
  return out;
}

// Null for an index past the end: with three children, index 2 gives the last one and index 3
// gives null.
template <typename List>
auto* ItemAt(const List& list, size_t i) {
  return i < list.size() ? list[i].get() : nullptr;
}

// Reads every child element `name` after the current child into a new
// wrapper of type W; one that fails is dropped.
template <typename W, typename Add>
void ReadGroup(CXmlDocument& xml, const char* name, CAllWorkPapers* owner, CFormatWorkerWrapper* parent, Add add) {
  // Each turn must leave the element it entered, whether or not the child read well, or the next
  // search would run inside that child instead of after it.
  while (xml.FindChildElement(name)) {
    xml.EnterElement();
    auto child = std::make_unique<W>(owner, parent);
    const bool read = child->ReadXML(xml);
    xml.LeaveElement();
    if (read) add(std::move(child));
  }
}

}  // namespace

// A deep copy: the worker is duplicated by the registry and each child is cloned with its own
// subtree, so the copy and the source release their workers separately.
CFormatWorkerWrapper::CFormatWorkerWrapper(const CFormatWorkerWrapper& other)
    : status(other.status),
      GUITreeStatus(other.GUITreeStatus),
      kind_(other.kind_),
      column_statuses(other.column_statuses),
      ElementID(other.ElementID),
      owner_(other.owner_),
      parent_(other.parent_),
      ClientAddress(other.ClientAddress),
      column_data(other.column_data),
      element_values(other.element_values) {
  NoteWrapperChange();
  CAddOnManager* registry = RegistryOf(owner_);
  if (registry != nullptr && other.worker_ != nullptr) {
    try {
      worker_ = registry->DuplicateFormatWorker(other.worker_);
    } catch (...) {
      // A worker that can't be duplicated leaves the copy without one; the rest of the wrapper and
      // its children are still copied.
      worker_ = nullptr;
    }
  }
  for (const auto& field : other.fields_) fields_.push_back(std::make_unique<CFormatWorkerWrapper_Field>(*field));
  for (const auto& stone : other.stones_) stones_.push_back(std::make_unique<CFormatWorkerWrapper_Stone>(*stone));
  for (const auto& child : other.templates_) {
    templates_.push_back(std::make_unique<CFormatWorkerWrapper_Template>(*child));
  }
}

// The children go before the wrapper's own worker, whatever the order of the members. Releasing
// asks the owner for its registry, so the owner must still be alive here.
CFormatWorkerWrapper::~CFormatWorkerWrapper() {
  // Counted before anything is freed: a top wrapper may have this one in its list of noted
  // subtrees, and the changed count keeps it from following that pointer.
  NoteWrapperChange();
  fields_.clear();
  stones_.clear();
  templates_.clear();
  ReleaseWorker();
}

void CFormatWorkerWrapper::ReleaseWorker() {
  CFormatWorker* worker = worker_;
  // Cleared before the registry is called, so the wrapper doesn't point at a released worker, even
  // when the release throws.
  worker_ = nullptr;
  CAddOnManager* registry = RegistryOf(owner_);
  if (worker == nullptr || registry == nullptr) return;
  try {
    registry->ReleaseFormatWorker(worker);
  } catch (...) {
    // Nothing here reports to the user.
  }
}

void CFormatWorkerWrapper::TakeElementIdOfWorker() {
  NoteWrapperChange();
  // The values belong to the element bound before, so they go together with its ID.
  element_values.clear();
  ElementID.clear();
  if (worker_ == nullptr) return;
  ElementID = worker_->GetTagProperty();
  // The worker's tag comes first. Only a stone with a property worker falls back to the free
  // property, so a template with an empty tag stays without an ID.
  if (ElementID.empty() && kind_ == WrapperKind::kStone && worker_->GetFormat() == kPropertyFormat) {
    ElementID = FreeProperty(worker_, "ElementID");
  }
}

// Takes ownership of the child and refuses null, so the loops over the child lists can dereference
// every entry. The change is counted as in the other methods that alter the tree.
bool CFormatWorkerWrapper::AddField(std::unique_ptr<CFormatWorkerWrapper_Field> child) {
  if (child == nullptr) return false;
  NoteWrapperChange();
  fields_.push_back(std::move(child));
  return true;
}

bool CFormatWorkerWrapper::AddStone(std::unique_ptr<CFormatWorkerWrapper_Stone> child) {
  if (child == nullptr) return false;
  NoteWrapperChange();
  stones_.push_back(std::move(child));
  return true;
}

bool CFormatWorkerWrapper::AddTemplate(std::unique_ptr<CFormatWorkerWrapper_Template> child) {
  if (child == nullptr) return false;
  NoteWrapperChange();
  templates_.push_back(std::move(child));
  return true;
}

// Sorts a child into the list of its kind. The static casts rely on kind() matching the real
// class; the child changes hands by release(), so it has one owner throughout.
bool CFormatWorkerWrapper::AddChild(std::unique_ptr<CFormatWorkerWrapper> child) {
  if (child == nullptr) return false;
  switch (child->kind()) {
    case WrapperKind::kTemplate:
      return AddTemplate(
          std::unique_ptr<CFormatWorkerWrapper_Template>(static_cast<CFormatWorkerWrapper_Template*>(child.release())));
    case WrapperKind::kStone:
      return AddStone(
          std::unique_ptr<CFormatWorkerWrapper_Stone>(static_cast<CFormatWorkerWrapper_Stone*>(child.release())));
    case WrapperKind::kField:
      return AddField(
          std::unique_ptr<CFormatWorkerWrapper_Field>(static_cast<CFormatWorkerWrapper_Field*>(child.release())));
  }
  return false;
}

CFormatWorkerWrapper_Field* CFormatWorkerWrapper::GetField(size_t i) const { return ItemAt(fields_, i); }
CFormatWorkerWrapper_Stone* CFormatWorkerWrapper::GetStone(size_t i) const { return ItemAt(stones_, i); }
CFormatWorkerWrapper_Template* CFormatWorkerWrapper::GetTemplate(size_t i) const { return ItemAt(templates_, i); }

bool CFormatWorkerWrapper::DeleteFields() {
  NoteWrapperChange();
  fields_.clear();
  return true;
}

bool CFormatWorkerWrapper::DeleteStones() {
  NoteWrapperChange();
  stones_.clear();
  return true;
}

bool CFormatWorkerWrapper::DeleteTemplates() {
  NoteWrapperChange();
  templates_.clear();
  return true;
}

bool CFormatWorkerWrapper::RemovePropStones() {
  NoteWrapperChange();
  // Looks at direct children only; a stone without a worker stays.
  std::erase_if(stones_, [](const auto& stone) {
    return stone->worker() != nullptr && stone->worker()->GetFormat() == kPropertyFormat;
  });
  return true;
}

// The first direct stone with a tag worker, or null; stones further down are not searched.
CFormatWorkerWrapper_Stone* CFormatWorkerWrapper::FindTagStone() const {
  for (const auto& stone : stones_) {
    if (stone->worker() != nullptr && stone->worker()->GetFormat() == kTagFormat) return stone.get();
  }
  return nullptr;
}

// The quotes of the marker are themselves written with a backslash before them, as are its opening
// and closing brackets.
std::string FieldMarkerFor(const std::string& id) {
  return "\\<field name=\\\"" + ProtectedId(id) + "\\\" type=\\\"field\\\" \\>";
}

// A wrapper without an ID has no marker. Templates and stones get a pair that differs in the words
// start and end, with the kind as the type.
std::string CFormatWorkerWrapper::GetStartMarker() const {
  if (ElementID.empty()) return {};
  const std::string head = "\\<field name=\\\"" + ProtectedId(ElementID);
  switch (kind_) {
    case WrapperKind::kTemplate:
      return head + "\\\" type=\\\"template\\\" start \\>";
    case WrapperKind::kStone:
      return head + "\\\" type=\\\"stone\\\" start \\>";
    case WrapperKind::kField:
      return FieldMarkerFor(ElementID);
  }
  return {};
}

std::string CFormatWorkerWrapper::GetEndMarker() const {
  if (ElementID.empty()) return {};
  const std::string head = "\\<field name=\\\"" + ProtectedId(ElementID);
  switch (kind_) {
    case WrapperKind::kTemplate:
      return head + "\\\" type=\\\"template\\\" end \\>";
    case WrapperKind::kStone:
      return head + "\\\" type=\\\"stone\\\" end \\>";
    case WrapperKind::kField:
      // A field encloses nothing, so one marker serves as both its start and its end.
      return GetStartMarker();
  }
  return {};
}

// Sets the value on this wrapper's worker alone, unlike the two setters below that go through the
// whole subtree. Returns that worker, which may be null.
CFormatWorker* CFormatWorkerWrapper::SetTreeStartActiontyp(int32_t value) {
  NoteTreeStart();
  if (worker_ != nullptr) worker_->TreeStartActiontyp = value;
  return worker_;
}

void CFormatWorkerWrapper::NoteTreeStart() {
  // Past this many, a reset walks the whole tree again.
  constexpr size_t kMostNoted = 4096;
  // The list is kept by the topmost wrapper, since the reset of the whole tree starts there.
  CFormatWorkerWrapper* top = this;
  while (top->parent_ != nullptr) top = top->parent_;
  // With the list not in use the next reset of the top walks everything anyway, so there is
  // nothing to note.
  if (!top->tree_starts_known_) return;
  // The 4096th note still fits; the next one drops the list, and it stays unused until a full
  // reset from the top starts it again.
  if (top->tree_starts_.size() == kMostNoted) {
    top->tree_starts_known_ = false;
    top->tree_starts_.clear();
    return;
  }
  top->tree_starts_.push_back(this);
}

// Visits the wrapper first, then its fields, stones and templates, each with its subtree. The
// visitor is passed by value at every level, so state it gathers must be captured by reference. It
// must not add or remove children while the walk runs.
template <typename Visit>
static void ForTree(CFormatWorkerWrapper& wrapper, Visit visit) {
  visit(wrapper);
  for (size_t i = 0; i < wrapper.GetFieldCount(); ++i) ForTree(*wrapper.GetField(i), visit);
  for (size_t i = 0; i < wrapper.GetStoneCount(); ++i) ForTree(*wrapper.GetStone(i), visit);
  for (size_t i = 0; i < wrapper.GetTemplateCount(); ++i) ForTree(*wrapper.GetTemplate(i), visit);
}

void CFormatWorkerWrapper::SetTreeStartElementtyp(const std::string& text) {
  // Noted before the values are set. One note for the root of the subtree is enough, because the
  // reset walks down from it.
  NoteTreeStart();
  ForTree(*this, [&](CFormatWorkerWrapper& w) {
    if (w.worker() != nullptr) w.worker()->SetTreeStartElementtyp(text);
  });
}

void CFormatWorkerWrapper::SetTextFocusActive(bool value) {
  NoteTreeStart();
  ForTree(*this, [&](CFormatWorkerWrapper& w) {
    if (w.worker() != nullptr) w.worker()->TextFocusActive = value;
  });
}

void CFormatWorkerWrapper::ResetTreeStartVariables() {
  auto reset = [](CFormatWorkerWrapper& subtree) {
    ForTree(subtree, [](CFormatWorkerWrapper& w) {
      if (w.worker() != nullptr) w.worker()->ResetTreeStartVariables();
    });
  };
  const bool top = parent_ == nullptr;
  // Every insertion resets the whole tree first: a top whose noted subtrees
  // still stand resets only those.
  if (top && tree_starts_known_ && tree_starts_changes_ == WrapperChangeCount()) {
    // Nothing noted since the last reset means nothing to do. The equal change count is what
    // vouches for these raw pointers: destroying a wrapper counts as a change.
    for (CFormatWorkerWrapper* subtree : tree_starts_) reset(*subtree);
    tree_starts_.clear();
    return;
  }
  reset(*this);
  // A reset that starts below the top clears its own subtree but leaves the top's list as it is.
  if (!top) return;
  tree_starts_.clear();
  tree_starts_known_ = true;
  // After the full walk no start values are left, so an empty list is correct from this count on.
  // A child added later changes the count and leads to another full walk.
  tree_starts_changes_ = WrapperChangeCount();
}

// The key item wins over the text item and the text item over the area. The check of the kind must
// come before the cast, which is valid for fields only.
std::string CFormatWorkerWrapper::GetFieldItemName() const {
  if (kind_ != WrapperKind::kField) return {};
  const auto& field = static_cast<const CFormatWorkerWrapper_Field&>(*this);
  if (field.key() != nullptr) return field.key()->Name;
  if (field.text() != nullptr) return field.text()->Name;
  if (field.area() != nullptr) return field.area()->Name;
  return {};
}

std::string CFormatWorkerWrapper::GetFieldItemComment() const {
  if (kind_ != WrapperKind::kField) return {};
  const auto& field = static_cast<const CFormatWorkerWrapper_Field&>(*this);
  if (field.key() != nullptr) return field.key()->Comment;
  if (field.text() != nullptr) return field.text()->Comment;
  if (field.area() != nullptr) return field.area()->Comment;
  return {};
}

// Only a text item has this content; a field with a key or an area alone gives an empty string.
std::string CFormatWorkerWrapper::GetFieldContentTextResult() const {
  if (kind_ != WrapperKind::kField) return {};
  const auto& field = static_cast<const CFormatWorkerWrapper_Field&>(*this);
  return field.text() == nullptr ? std::string() : std::string(field.text()->GetContentTextResult());
}

std::string CFormatWorkerWrapper::GetFieldContentTextMask() const {
  if (kind_ != WrapperKind::kField) return {};
  const auto& field = static_cast<const CFormatWorkerWrapper_Field&>(*this);
  return field.text() == nullptr ? std::string() : std::string(field.text()->ContentTextMask);
}

bool CFormatWorkerWrapper::ReadXML(CXmlDocument& xml) { return ReadBase(xml); }

bool CFormatWorkerWrapper::WriteXML(CXmlDocument& xml) { return WriteBase(xml); }

bool CFormatWorkerWrapper::ReadBase(CXmlDocument& xml) {
  // Without the base element nothing has been changed yet, and the caller gives up the wrapper
  // with all that lies below it.
  if (!xml.FindChildElement(kBaseElement)) return false;
  xml.EnterElement();
  NoteWrapperChange();
  ElementID = xml.GetAttribute("ElementID");
  ClientAddress = xml.GetAttribute("ClientAddress");
  const int32_t tree_status = xml.GetAttributeInt("GUITreeStatus");
  // Any stored value but 2 is read as 1: 0, 1 and 7 all give 1.
  GUITreeStatus = tree_status == 2 ? 2 : 1;
  CAddOnManager* registry = RegistryOf(owner_);
  // The worker's data lies inside the base element, so it is created while the cursor is still
  // there. Fields get none, as their content comes from their items.
  if (registry != nullptr && kind_ != WrapperKind::kField) {
    CFormatWorker* worker = registry->CreateWorkerFromXml(xml);
    if (worker != nullptr) {
      // The old worker is released only once a new one exists; assigning over it would lose the
      // pointer without giving it back to the registry.
      ReleaseWorker();
      worker_ = worker;
    }
  }
  xml.LeaveElement();
  return true;
}

bool CFormatWorkerWrapper::WriteBase(CXmlDocument& xml) {
  if (!xml.AddChildElement(kBaseElement, "")) return false;
  xml.EnterElement();
  xml.SetAttribute("ElementID", ElementID.c_str());
  xml.SetAttribute("ClientAddress", ClientAddress.c_str());
  xml.SetAttribute("GUITreeStatus", GUITreeStatus);
  // The worker writes into the base element, where ReadBase has it created again. A wrapper
  // without a worker counts as written.
  const bool written = worker_ == nullptr || worker_->WriteStage1(xml);
  xml.LeaveElement();
  return written;
}

bool CFormatWorkerWrapper::ReadTemplates(CXmlDocument& xml) {
  ReadGroup<CFormatWorkerWrapper_Template>(xml, kTemplateElement, owner_, this,
                                           [this](auto child) { AddTemplate(std::move(child)); });
  return true;
}

bool CFormatWorkerWrapper::ReadStones(CXmlDocument& xml) {
  ReadGroup<CFormatWorkerWrapper_Stone>(xml, kStoneElement, owner_, this, [this](auto child) {
    // Fetched before the child is moved away; the pointer stays good because the stone, now in the
    // list, keeps the worker.
    CFormatWorker* worker = child->worker();
    // The cast below holds for templates only, hence the check of the kind. The name is compared
    // without regard to case, so flatheader sets the flag too; a stone without a worker gives an
    // empty name and doesn't.
    if (AddStone(std::move(child)) && kind_ == WrapperKind::kTemplate &&
        strcasecmp(FreeProperty(worker, "Name").c_str(), "FlatHeader") == 0) {
      static_cast<CFormatWorkerWrapper_Template*>(this)->flat_header_ = true;
    }
  });
  return true;
}

bool CFormatWorkerWrapper::ReadFields(CXmlDocument& xml) {
  ReadGroup<CFormatWorkerWrapper_Field>(xml, kFieldElement, owner_, this,
                                        [this](auto child) { AddField(std::move(child)); });
  return true;
}

// The order of templates, stones and fields must stay that of the ReadXML methods, because each
// search goes on after the current child. The first child that fails ends the writing.
bool CFormatWorkerWrapper::WriteChildren(CXmlDocument& xml, bool with_templates) {
  auto write = [&xml](const char* name, CFormatWorkerWrapper& child) {
    if (!xml.AddChildElement(name, nullptr)) return false;
    xml.EnterElement();
    if (!child.WriteXML(xml)) return false;
    xml.LeaveElement();
    return true;
  };
  if (with_templates) {
    for (const auto& child : templates_) {
      if (!write(kTemplateElement, *child)) return false;
    }
  }
  for (const auto& child : stones_) {
    if (!write(kStoneElement, *child)) return false;
  }
  for (const auto& child : fields_) {
    if (!write(kFieldElement, *child)) return false;
  }
  return true;
}

// The flag is set while stones are read, a step that copying skips, so it has to be carried over
// here.
CFormatWorkerWrapper_Template::CFormatWorkerWrapper_Template(const CFormatWorkerWrapper_Template& other)
    : CFormatWorkerWrapper(other), flat_header_(other.flat_header_) {}

void CFormatWorkerWrapper_Template::Bind(CFormatWorker* worker) {
  // The worker must be in place first, since the ID is taken from it.
  SetWorker(worker);
  TakeElementIdOfWorker();
}

bool CFormatWorkerWrapper_Template::ReadXML(CXmlDocument& xml) {
  if (!ReadBase(xml)) return false;
  ReadTemplates(xml);
  ReadStones(xml);
  ReadFields(xml);
  return true;
}

bool CFormatWorkerWrapper_Template::WriteXML(CXmlDocument& xml) {
  if (!WriteBase(xml)) return false;
  return WriteChildren(xml, true);
}

bool CFormatWorkerWrapper_Template::SaveToText(std::string& text) {
  CXmlDocument xml;
  if (!xml.SetDocument(kWrapperContent) || !xml.FindElement("WorkPaperWrapperContent")) return false;
  if (!xml.AddChildElement(kTemplateElement, nullptr)) return false;
  xml.EnterElement();
  if (!WriteXML(xml)) return false;
  xml.LeaveElement();
  // Assigned only after all has been written, so a failed save leaves the caller's text as it was.
  text = xml.text();
  return true;
}

// Reads the first template of the content. Its children are added to those already in this
// wrapper, so loading twice into one wrapper would double them.
bool CFormatWorkerWrapper_Template::LoadFromText(const std::string& text) {
  CXmlDocument xml;
  if (!xml.SetDocument(text) || !xml.FindElement("WorkPaperWrapperContent")) return false;
  if (!xml.FindChildElement(kTemplateElement)) return false;
  xml.EnterElement();
  return ReadXML(xml);
}

std::string CFormatWorkerWrapper_Template::GetWorkerName() const {
  return worker_ == nullptr ? std::string() : worker_->GetName();
}

std::string CFormatWorkerWrapper_Template::GetWorkerComment() const {
  return worker_ == nullptr ? std::string() : worker_->GetComment();
}

std::string CFormatWorkerWrapper_Template::GetWorkerFileShowName() const {
  return worker_ == nullptr ? std::string() : worker_->GetFileShowName();
}

void CFormatWorkerWrapper_Stone::Bind(CFormatWorker* worker) {
  SetWorker(worker);
  TakeElementIdOfWorker();
}

bool CFormatWorkerWrapper_Stone::ReadXML(CXmlDocument& xml) {
  if (!ReadBase(xml)) return false;
  // A stone has no template children in the stored form: none are read here, and WriteXML passes
  // false to leave them out.
  ReadStones(xml);
  ReadFields(xml);
  return true;
}

bool CFormatWorkerWrapper_Stone::WriteXML(CXmlDocument& xml) {
  if (!WriteBase(xml)) return false;
  return WriteChildren(xml, false);
}

CFormatWorkerWrapper_Field::CFormatWorkerWrapper_Field(CAllWorkPapers* owner, CFormatWorkerWrapper* parent)
    : CFormatWorkerWrapper(WrapperKind::kField, owner, parent) {}

CFormatWorkerWrapper_Field::CFormatWorkerWrapper_Field(const CFormatWorkerWrapper_Field& other)
    : CFormatWorkerWrapper(other) {
  // Each item is cloned, because a field deletes its own items and a shared one would be deleted
  // twice.
  if (other.key_ != nullptr) key_ = std::make_unique<CWorkPaperKeyCopy>(*other.key_);
  if (other.text_ != nullptr) text_ = std::make_unique<CWorkPaperTextCopy>(*other.text_);
  if (other.area_ != nullptr) area_ = std::make_unique<CWorkPaperAreaCopy>(*other.area_);
}

// Defined here, where the item classes are complete, as deleting them through unique_ptr needs.
CFormatWorkerWrapper_Field::~CFormatWorkerWrapper_Field() = default;

// Takes ownership of the item and deletes the key bound before; a text or area item stays. Null
// unbinds the key and empties the ID.
void CFormatWorkerWrapper_Field::BindKey(CWorkPaperKeyCopy* item) {
  key_.reset(item);
  element_values.clear();
  ElementID = item == nullptr ? std::string() : std::string(item->GetTagPropertyResult());
}

void CFormatWorkerWrapper_Field::BindText(CWorkPaperTextCopy* item) {
  text_.reset(item);
  element_values.clear();
  ElementID = item == nullptr ? std::string() : std::string(item->GetTagPropertyResult());
}

void CFormatWorkerWrapper_Field::BindArea(CWorkPaperAreaCopy* item) {
  area_.reset(item);
  element_values.clear();
  // An area carries no ID, so the field has no marker while its area was the last item bound.
  ElementID.clear();
}

namespace {

template <typename Item>
std::unique_ptr<Item> ReadItemGroup(CXmlDocument& xml, const char* group, const char* inner) {
  // Null when the group or its inner element is missing or the item fails to read. Both levels are
  // left in each case, so that the search for the next group starts among the field's own
  // children.
  if (!xml.FindChildElement(group)) return nullptr;
  xml.EnterElement();
  std::unique_ptr<Item> item;
  if (xml.FindChildElement(inner)) {
    xml.EnterElement();
    auto candidate = std::make_unique<Item>();
    if (candidate->ReadXML(xml)) item = std::move(candidate);
    xml.LeaveElement();
  }
  xml.LeaveElement();
  return item;
}

template <typename Item>
bool WriteItemGroup(CXmlDocument& xml, const char* group, const Item* item, bool& result) {
  // A missing item writes no group at all, which reads back as a missing item.
  if (item == nullptr) return true;
  if (!xml.AddChildElement(group, nullptr)) return false;
  xml.EnterElement();
  result = item->WriteXML(xml);
  xml.LeaveElement();
  return true;
}

}  // namespace

bool CFormatWorkerWrapper_Field::ReadXML(CXmlDocument& xml) {
  if (!ReadBase(xml)) return false;
  if (auto item = ReadItemGroup<CWorkPaperKeyCopy>(xml, "WorkPaperWrapper_Field_Key", "Key")) key_ = std::move(item);
  if (auto item = ReadItemGroup<CWorkPaperTextCopy>(xml, "WorkPaperWrapper_Field_Text", "Text")) {
    text_ = std::move(item);
  }
  if (auto item = ReadItemGroup<CWorkPaperAreaCopy>(xml, "WorkPaperWrapper_Field_Area", "Area")) {
    area_ = std::move(item);
  }
  // A field needs at least one item: with only its base element it reads as failed, and ReadGroup
  // drops it.
  return key_ != nullptr || text_ != nullptr || area_ != nullptr;
}

bool CFormatWorkerWrapper_Field::WriteXML(CXmlDocument& xml) {
  if (!WriteBase(xml)) return false;
  bool result = true;
  if (!WriteItemGroup(xml, "WorkPaperWrapper_Field_Key", key_.get(), result)) return false;
  if (!WriteItemGroup(xml, "WorkPaperWrapper_Field_Text", text_.get(), result)) return false;
  if (!WriteItemGroup(xml, "WorkPaperWrapper_Field_Area", area_.get(), result)) return false;
  return result;
}

}  // namespace vexo
