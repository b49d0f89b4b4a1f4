#include "indesign/ui/tree/panel_tree_node.h"

#include <strings.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>

#include "indesign/ui/panel_controller.h"
#include "indesign/ui/tree/execute_action_stone.h"
#include "platform/host/host_services.h"
#include "repository/prop_stone.h"
#include "workpaper/worker/format_worker.h"
#include "workpaper/wrappers/all_work_papers.h"
#include "workpaper/wrappers/format_worker_wrapper.h"

namespace vexo {
namespace {

constexpr int32_t kFreeProperties = 0;
constexpr int32_t kHeaderSlots = 11;

// The flat header's column widths, remembered for the data rows laid out
// below it.
std::array<int32_t, kHeaderSlots>& HeaderWidths() {
  static std::array<int32_t, kHeaderSlots> widths{};
  return widths;
}

// The length of the path extended by the index as six digits at least
// ("%06ld"), written into text when it is given.
size_t Segment(std::string_view path, int32_t index, char* text) {
  char digits[16];
  const auto [end, error] = std::to_chars(digits, digits + sizeof digits, index < 0 ? -int64_t{index} : index);
  (void)error;
  const size_t length = static_cast<size_t>(end - digits);
  const size_t width = index < 0 ? 5 : 6;
  const size_t size = path.size() + (path.empty() ? 0 : 1) + (index < 0 ? 1 : 0) + std::max(length, width);
  if (text == nullptr) return size;
  text = std::copy(path.begin(), path.end(), text);
  if (!path.empty()) *text++ = '.';
  if (index < 0) *text++ = '-';
  if (length < width) text = std::fill_n(text, width - length, '0');
  std::copy(digits, digits + length, text);
  return size;
}

// Whether the property stone is a row of the flat arrangement: one of free
// properties named "Fields". Its stone is read in place, once: the listing
// asks this of every row.
bool IsFieldsStone(const CFormatWorkerWrapper& stone) {
  static const CStringEx kName("Name");
  const CPropStone* data = stone.worker()->GetPropertyData();
  if (data == nullptr || data->GetType() != kFreeProperties) return false;
  const CPropStoneProperty* name = data->FindProperty(kName);
  return name != nullptr && strcasecmp(name->GetValue().GetText().c_str(), "Fields") == 0;
}

CPanelTreeNode::Kind KindOf(const CFormatWorkerWrapper& wrapper) {
  switch (wrapper.kind()) {
    case WrapperKind::kTemplate:
      return CPanelTreeNode::Kind::kTemplate;
    case WrapperKind::kStone:
      return CPanelTreeNode::Kind::kStone;
    case WrapperKind::kField:
      return CPanelTreeNode::Kind::kField;
  }
  return CPanelTreeNode::Kind::kGeneric;
}

// The picture base plus a status code; -1 and numbers that are no base stay.
int32_t WithStatus(int32_t icon, bool has_status, int32_t status) {
  if (icon == -1 || icon % 100 != 0 || !has_status) return icon;
  return icon + status;
}

}  // namespace

uint32_t& PanelTreeGeneration() {
  static uint32_t generation = 0;
  return generation;
}

bool& PanelInsertEnabled() {
  static bool enabled = false;
  return enabled;
}

std::string FormatKindName(const CFormatWorkerWrapper* wrapper) {
  static const char* const kNames[] = {"Plain", "Html", "Rtf",     "Tag",      "DB",  "Prop",
                                       "Pdf",   "Word", "Outlook", "InDesign", "Fdf", "Xml"};
  if (wrapper == nullptr) return {};
  if (wrapper->worker() == nullptr) return "Plain";
  const int32_t code = wrapper->worker()->GetFormat();
  if (code < 0 || code >= static_cast<int32_t>(std::size(kNames))) return {};
  return kNames[code];
}

const CPanelTreeNode* AsPanelTreeNode(const host::CNodeIDBase* node) {
  // The node type is this class's alone.
  if (node == nullptr || node->GetNodeType() != CPanelTreeNode::kNodeType) return nullptr;
  return static_cast<const CPanelTreeNode*>(node);
}

// The nodes of one tree generation, side by side in blocks, and their
// paths; all freed at once with the store.
class CPanelTreeNode::Generation final : public host::CNodeStore {
 public:
  Generation() = default;
  Generation(const Generation&) = delete;
  Generation& operator=(const Generation&) = delete;
  ~Generation() override {
    for (const Block& block : blocks_) {
      for (size_t i = 0; i < block.used; ++i) block.nodes[i].~CPanelTreeNode();
      std::allocator<CPanelTreeNode>().deallocate(block.nodes, block.capacity);
    }
  }

  // Room for count nodes side by side from the next one on.
  void Reserve(size_t count) {
    if (!blocks_.empty() && blocks_.back().capacity - blocks_.back().used >= count) return;
    const size_t capacity = std::max(count, next_block_);
    next_block_ = std::min(next_block_ * 2, kLargestBlock);
    blocks_.push_back(Block{std::allocator<CPanelTreeNode>().allocate(capacity), 0, capacity});
  }

  CPanelTreeNode* Place(Kind kind, CFormatWorkerWrapper* wrapper, int32_t index, std::string_view path) {
    Reserve(1);
    Block& block = blocks_.back();
    auto* node = new (block.nodes + block.used) CPanelTreeNode(kind, wrapper, index, path);
    ++block.used;
    Adopt(*node);
    return node;
  }

  // The path extended by the index, kept in the store.
  std::string_view ChildPath(std::string_view path, int32_t index) {
    const size_t size = Segment(path, index, nullptr);
    char* text = Chars(size);
    Segment(path, index, text);
    return {text, size};
  }
  std::string_view Keep(std::string_view path) {
    char* text = Chars(path.size());
    std::copy(path.begin(), path.end(), text);
    return {text, path.size()};
  }

 private:
  static constexpr size_t kLargestBlock = 4096;
  static constexpr size_t kCharBlock = 64 * 1024;
  struct Block {
    CPanelTreeNode* nodes = nullptr;
    size_t used = 0;
    size_t capacity = 0;
  };

  char* Chars(size_t size) {
    if (size > chars_left_) {
      const size_t capacity = std::max(size, kCharBlock);
      chars_.push_back(std::make_unique_for_overwrite<char[]>(capacity));
      chars_next_ = chars_.back().get();
      chars_left_ = capacity;
    }
    char* text = chars_next_;
    chars_next_ += size;
    chars_left_ -= size;
    return text;
  }

  std::vector<Block> blocks_;
  size_t next_block_ = 16;
  std::vector<std::unique_ptr<char[]>> chars_;
  char* chars_next_ = nullptr;
  size_t chars_left_ = 0;
};

namespace {

// The last tree generation: every walk of the tree starts at a new root, and
// within a generation, while no wrapper is made, changed or deleted and the
// active template stays, they are one root in one store.
struct CurrentTree {
  CAllWorkPapers* collection = nullptr;
  uint32_t generation = 0;
  uint64_t changes = 0;
  const CFormatWorkerWrapper* active = nullptr;
  host::NodeID root;

  [[nodiscard]] bool Holds(CAllWorkPapers* papers, uint32_t number) const {
    const CFormatWorkerWrapper* now = papers == nullptr ? nullptr : papers->GetActiveTemplate();
    return root != nullptr && collection == papers && generation == number && changes == WrapperChangeCount() &&
           active == now;
  }
};

CurrentTree& LastTree() {
  static CurrentTree tree;
  return tree;
}

}  // namespace

CPanelTreeNode::CPanelTreeNode(Kind kind, CFormatWorkerWrapper* wrapper, int32_t index, std::string_view path)
    : kind_(kind),
      wrapper_(wrapper),
      wrapper_parent_(wrapper == nullptr ? nullptr : wrapper->parent()),
      index_(index),
      path_(path),
      hash_(std::hash<std::string_view>{}(path)) {}

CPanelTreeNode::Generation& CPanelTreeNode::Store() const { return *static_cast<Generation*>(GetStore()); }

CPanelTreeNode* CPanelTreeNode::Add(Generation& store, CFormatWorkerWrapper* wrapper, int32_t index,
                                    std::string_view path, const CPanelTreeNode* parent) {
  wrapper->ClientAddress = path;
  CPanelTreeNode* node = store.Place(KindOf(*wrapper), wrapper, index, path);
  node->parent_ = parent;
  return node;
}

host::NodeID CPanelTreeNode::MakeRoot(CAllWorkPapers* collection, uint32_t generation) {
  CurrentTree& last = LastTree();
  if (collection != nullptr && last.Holds(collection, generation)) return last.root;
  auto* store = new Generation;
  const auto number = static_cast<int32_t>(generation);
  CPanelTreeNode* root = store->Place(Kind::kRoot, nullptr, number, store->ChildPath({}, number));
  root->collection_ = collection;
  // A root of no collection has no children: it stands alone.
  if (collection == nullptr) return host::NodeID(root);
  const CFormatWorkerWrapper* active = collection == nullptr ? nullptr : collection->GetActiveTemplate();
  // The last generation's store goes here, all at once, unless the host
  // still holds a node of it.
  last = {collection, generation, WrapperChangeCount(), active, host::NodeID(root)};
  return last.root;
}

host::NodeID CPanelTreeNode::MakeGeneric() {
  auto* store = new Generation;
  return host::NodeID(store->Place(Kind::kGeneric, nullptr, 0, store->ChildPath("1", 0)));
}

host::NodeID CPanelTreeNode::MakeFor(CFormatWorkerWrapper* wrapper, int32_t index, std::string_view path) {
  if (wrapper == nullptr) return nullptr;
  auto* store = new Generation;
  return host::NodeID(Add(*store, wrapper, index, store->Keep(path), nullptr));
}

int32_t CPanelTreeNode::Compare(const host::CNodeIDBase* other) const {
  const CPanelTreeNode* node = AsPanelTreeNode(other);
  if (node == nullptr) return -1;
  if (node == this) return 0;
  const int result = path_.compare(node->path_);
  return result == 0 ? 0 : (result < 0 ? -1 : 1);
}

size_t CPanelTreeNode::Hash() const { return hash_; }

CAllWorkPapers* CPanelTreeNode::GetCollection() const {
  if (kind_ == Kind::kRoot) return collection_;
  return wrapper_ == nullptr ? nullptr : wrapper_->owner();
}

int32_t CPanelTreeNode::GetDepth() const {
  int32_t depth = 0;
  for (const CFormatWorkerWrapper* w = wrapper_; w != nullptr; w = w->parent()) ++depth;
  return depth;
}

bool CPanelTreeNode::IsFlat() const {
  for (const CFormatWorkerWrapper* w = wrapper_; w != nullptr; w = w->parent()) {
    if (w->kind() == WrapperKind::kTemplate) return static_cast<const CFormatWorkerWrapper_Template*>(w)->flat_header();
  }
  return false;
}

void CPanelTreeNode::BuildChildren() const {
  built_ = true;
  children_ = nullptr;
  child_count_ = 0;
  Generation& store = Store();
  // The children are made side by side: room for the most there can be.
  auto make = [&](size_t most, auto&& each) {
    if (most == 0) return;
    store.Reserve(most);
    each([&](CFormatWorkerWrapper* wrapper) {
      if (wrapper == nullptr) return;
      const CPanelTreeNode* child = Add(store, wrapper, child_count_, store.ChildPath(path_, child_count_), this);
      if (children_ == nullptr) children_ = child;
      ++child_count_;
    });
  };
  if (kind_ == Kind::kRoot) {
    if (collection_ == nullptr || collection_->GetActiveTemplate() == nullptr) return;
    make(1, [&](auto&& append) { append(collection_->GetActiveTemplate()); });
    return;
  }
  CFormatWorkerWrapper* w = wrapper_;
  if (w == nullptr) return;
  const bool flat = IsFlat();
  // "ShowChilds" is searched among every child stone: only when it counts.
  if (!flat && !w->GetShowChilds()) return;
  if (!flat) {
    if (!w->GetShow()) return;
    make(w->GetTemplateCount() + w->GetStoneCount() + w->GetFieldCount(), [&](auto&& append) {
      for (size_t i = 0; i < w->GetTemplateCount(); ++i) append(w->GetTemplate(i));
      // The property stones are known in order: the other stones' workers
      // are not read.
      const std::vector<CFormatWorkerWrapper_Stone*>& properties = w->PropertyStones();
      size_t next_property = 0;
      for (size_t i = 0; i < w->GetStoneCount(); ++i) {
        CFormatWorkerWrapper_Stone* stone = w->GetStone(i);
        if (next_property < properties.size() && properties[next_property] == stone) {
          ++next_property;
        } else if (stone->worker() != nullptr) {
          append(stone);
        }
      }
      for (size_t i = 0; i < w->GetFieldCount(); ++i) append(w->GetField(i));
    });
    return;
  }
  const std::vector<CFormatWorkerWrapper_Stone*>& properties = w->PropertyStones();
  make(properties.size(), [&](auto&& append) {
    for (CFormatWorkerWrapper_Stone* stone : properties) {
      if (IsFieldsStone(*stone)) append(stone);
    }
  });
}

int32_t CPanelTreeNode::GetChildCount() const {
  if (!built_) BuildChildren();
  return child_count_;
}

const CPanelTreeNode* CPanelTreeNode::PeekChild(int32_t n) const {
  if (!built_) BuildChildren();
  if (n < 0 || n >= child_count_) return nullptr;
  return children_ + n;
}

host::NodeID CPanelTreeNode::GetChild(int32_t n) const {
  const CPanelTreeNode* child = PeekChild(n);
  return child == nullptr ? nullptr : child->Clone();
}

host::NodeID CPanelTreeNode::GetParent() const {
  if (kind_ == Kind::kRoot || kind_ == Kind::kGeneric || wrapper_ == nullptr) return nullptr;
  CFormatWorkerWrapper* parent = wrapper_parent_;
  if (parent == nullptr) {
    if (wrapper_->kind() != WrapperKind::kTemplate || wrapper_->owner() == nullptr) return nullptr;
    return MakeRoot(wrapper_->owner(), PanelTreeGeneration());
  }
  const size_t last = path_.rfind('.');
  if (last == std::string_view::npos) return nullptr;
  const std::string_view parent_path = path_.substr(0, last);
  // In the tree of the current generation the parent is the node that made
  // this one; it writes its path again, as every node made for a wrapper.
  if (parent_ != nullptr && parent_->wrapper_ == parent && LastTree().root != nullptr &&
      LastTree().root->GetStore() == GetStore() && LastTree().Holds(LastTree().collection, PanelTreeGeneration())) {
    if (parent->ClientAddress != parent_path) parent->ClientAddress = parent_path;
    return parent_->Clone();
  }
  const size_t before = parent_path.rfind('.');
  int32_t index = 0;
  if (before != std::string_view::npos) {
    const std::string digits(parent_path.substr(before + 1));
    index = std::atoi(digits.c_str());
  }
  return MakeFor(parent, index, parent_path);
}

bool CPanelTreeNode::IsExpanded() const { return wrapper_ != nullptr && wrapper_->GUITreeStatus == 2; }
void CPanelTreeNode::SetExpanded() {
  if (wrapper_ != nullptr) wrapper_->GUITreeStatus = 2;
}
void CPanelTreeNode::SetCollapsed() {
  if (wrapper_ != nullptr) wrapper_->GUITreeStatus = 1;
}

std::string CPanelTreeNode::GetElementID() const {
  if (wrapper_ == nullptr || (kind_ == Kind::kField && IsFlat())) return {};
  return wrapper_->GetElementID();
}

void CPanelTreeNode::CollectColumnElementIDs(std::vector<std::string>& ids) const {
  if (!IsDataRow()) return;
  const int32_t count = wrapper_->GetColumnCount();
  for (int32_t n = 0; n < count; ++n) {
    std::string id = wrapper_->GetColumnElementID(n);
    if (!id.empty()) ids.push_back(std::move(id));
  }
}

// Flat header rows read "FlatHeader", flat data rows their own property
// stone, other rows the "Fields" stone of their wrapper. A field row in the
// flat arrangement has no columns.
bool CPanelTreeNode::HasColumns() const {
  if (wrapper_ == nullptr) return false;
  if (IsFlat()) return kind_ != Kind::kField;
  return wrapper_->HasFields();
}

int32_t CPanelTreeNode::GetColumnCount() const {
  if (wrapper_ == nullptr) return 0;
  if (IsHeaderRow()) return wrapper_->GetFlatHeaderColumnCount();
  if (IsDataRow()) return wrapper_->GetColumnCount();
  if (IsFlat()) return 0;
  return wrapper_->GetFieldsColumnCount();
}

std::string CPanelTreeNode::GetColumnText(int32_t n) const {
  if (wrapper_ == nullptr) return {};
  CAllWorkPapers* collection = wrapper_->owner();
  if (IsHeaderRow()) return wrapper_->GetFlatHeaderColumn(n);
  if (IsDataRow()) {
    std::string text = wrapper_->GetColumn(n);
    const std::string id = wrapper_->GetColumnElementID(n);
    std::string generated, mask, value;
    if (!id.empty() && collection != nullptr && collection->GetFieldInfoByElementID(id, generated, mask, value) &&
        !value.empty()) {
      text = value;
    }
    return text;
  }
  if (IsFlat()) return {};
  const std::string caption = wrapper_->GetFieldsColumn(n);
  for (size_t i = 0; i < wrapper_->GetFieldCount(); ++i) {
    CFormatWorkerWrapper_Field* field = wrapper_->GetField(i);
    if (field->GetFieldItemName() != caption) continue;
    std::string text = field->GetFieldContentTextResult();
    std::string generated, mask, value;
    if (field->HasElementID() && collection != nullptr &&
        collection->GetFieldInfoByElementID(field->GetElementID(), generated, mask, value) && !value.empty()) {
      text = value;
    }
    return text;
  }
  return caption;
}

bool CPanelTreeNode::HasColumnIcon(int32_t n) const {
  if (wrapper_ == nullptr) return false;
  if (IsHeaderRow()) return wrapper_->HasFlatHeaderColumnIcon(n);
  if (IsDataRow()) return wrapper_->HasColumnIcon(n);
  if (IsFlat()) return false;
  return wrapper_->HasFieldsColumnIcon(n);
}

int32_t CPanelTreeNode::GetColumnIcon(int32_t n) const {
  if (wrapper_ == nullptr) return -1;
  if (IsHeaderRow()) {
    return WithStatus(wrapper_->GetFlatHeaderColumnIcon(n), n == 0, wrapper_->status);
  }
  if (IsFlat() && !IsDataRow()) return -1;
  const int32_t icon = IsDataRow() ? wrapper_->GetColumnIcon(n) : wrapper_->GetFieldsColumnIcon(n);
  if (n == 0) return WithStatus(icon, true, wrapper_->status);
  const std::string id = IsDataRow() ? wrapper_->GetColumnElementID(n) : wrapper_->GetFieldsColumnElementID(n);
  int32_t status = 0;
  const bool found = !id.empty() && wrapper_->GetStatusByElementID(id, status);
  return WithStatus(icon, found, status);
}

bool CPanelTreeNode::HasColumnWidth(int32_t n) const {
  if (wrapper_ == nullptr) return false;
  if (IsHeaderRow()) {
    if (n == 0) HeaderWidths().fill(-1);
    return wrapper_->HasFlatHeaderColumnWidth(n);
  }
  if (IsDataRow()) {
    const bool remembered = n >= 0 && n < kHeaderSlots && HeaderWidths()[static_cast<size_t>(n)] != -1;
    return remembered || wrapper_->HasColumnWidth(n);
  }
  if (IsFlat()) return false;
  return wrapper_->HasFieldsColumnWidth(n);
}

int32_t CPanelTreeNode::GetColumnWidth(int32_t n) const {
  if (wrapper_ == nullptr) return 0;
  if (IsHeaderRow()) {
    const int32_t width = wrapper_->GetFlatHeaderColumnWidth(n);
    if (n >= 0 && n < kHeaderSlots) HeaderWidths()[static_cast<size_t>(n)] = width;
    return width;
  }
  if (IsDataRow()) {
    const int32_t width = wrapper_->GetColumnWidth(n);
    if (width == 0 && n >= 0 && n < kHeaderSlots) return HeaderWidths()[static_cast<size_t>(n)];
    return width;
  }
  if (IsFlat()) return 0;
  return wrapper_->GetFieldsColumnWidth(n);
}

bool CPanelTreeNode::HasColumnAlignment(int32_t n) const {
  if (wrapper_ == nullptr) return false;
  if (IsHeaderRow()) return wrapper_->HasFlatHeaderColumnAlignment(n);
  if (IsDataRow()) return wrapper_->HasColumnAlignment(n);
  if (IsFlat()) return false;
  return wrapper_->HasFieldsColumnAlignment(n);
}

int32_t CPanelTreeNode::GetColumnAlignment(int32_t n) const {
  if (wrapper_ == nullptr) return 0;
  if (IsHeaderRow()) return wrapper_->GetFlatHeaderColumnAlignment(n);
  if (IsDataRow()) return wrapper_->GetColumnAlignment(n);
  if (IsFlat()) return 0;
  return wrapper_->GetFieldsColumnAlignment(n);
}

bool CPanelTreeNode::HasColumnButton(int32_t n) const {
  if (wrapper_ == nullptr) return false;
  if (IsHeaderRow()) return wrapper_->HasFlatHeaderColumnButton(n);
  if (IsDataRow()) return wrapper_->HasColumnButton(n);
  if (IsFlat()) return false;
  return wrapper_->HasFieldsColumnButton(n);
}

int32_t CPanelTreeNode::GetColumnButton(int32_t n) const {
  if (wrapper_ == nullptr) return 0;
  if (IsHeaderRow()) return wrapper_->GetFlatHeaderColumnButton(n);
  if (IsDataRow()) return wrapper_->GetColumnButton(n);
  if (IsFlat()) return 0;
  return wrapper_->GetFieldsColumnButton(n);
}

std::string CPanelTreeNode::GetDescription() const {
  auto format_id = [&](const std::string& label) {
    std::string text = label + " / Format: '" + FormatKindName(wrapper_) + "'";
    if (!wrapper_->GetElementID().empty()) text += "  /  ID: '" + wrapper_->GetElementID() + "'";
    return text;
  };
  switch (kind_) {
    case Kind::kRoot:
      return "<root>";
    case Kind::kGeneric:
      return {};
    case Kind::kTemplate: {
      std::string label = static_cast<const CFormatWorkerWrapper_Template*>(wrapper_)->GetWorkerComment();
      return format_id(label.empty() ? "Vorlage" : label);
    }
    case Kind::kStone: {
      std::string label = wrapper_->worker() == nullptr ? std::string() : wrapper_->worker()->GetComment();
      return format_id(label.empty() ? "Baustein" : label);
    }
    case Kind::kField: {
      std::string label = wrapper_->GetFieldItemComment();
      if (label.empty()) label = "Feld";
      return label + " / Value: '" + wrapper_->GetFieldContentTextResult() + "'  /  Mask: '" +
             wrapper_->GetFieldContentTextMask() + "'  /  ID: '" + wrapper_->GetElementID() + "'";
    }
  }
  return {};
}

bool CPanelTreeNode::RunExecuteAction(int32_t column) const {
  if (wrapper_ == nullptr) return false;
  int32_t number = 0;
  if (IsHeaderRow()) {
    number = wrapper_->GetFlatHeaderColumnButton(column);
  } else if (IsDataRow()) {
    number = wrapper_->GetColumnButton(column);
  } else {
    number = wrapper_->GetFieldsColumnButton(column);
  }
  if (number == 0) {
    host::CAlert::InformationAlert("Es ist kein ExecuteAction definiert!");
    return false;
  }
  if (wrapper_->GetExecuteActionRemotePropStoneByNumber(number) == nullptr &&
      wrapper_->GetExecuteActionLocalPropStoneByNumber(number) == nullptr) {
    char text[96];
    std::snprintf(text, sizeof text, "ExecuteAction Baustein (Remote oder Lokal) (%ld) wurde nicht gefunden",
                  static_cast<long>(number));
    host::CAlert::InformationAlert(text);
    return false;
  }
  // With both stones the remote one runs, with the local one's payload.
  CFormatWorkerWrapper_Stone* remote = wrapper_->FindExecuteActionRemoteByNumber(number);
  CFormatWorkerWrapper_Stone* local = wrapper_->FindExecuteActionLocalByNumber(number);
  const CFormatWorkerWrapper* source = local != nullptr ? local : remote;
  const CActionPayload payload = GatherActionPayload(*source);
  bool log_flag = false;
  std::string log_name;
  if (const CPanelController* panel = FindPanelController()) panel->GetSelectedProjectLogInfo(log_flag, log_name);
  if (remote != nullptr) {
    return ExecuteActionStoneRemote(false, remote->GetNamedPropertyData(), payload.prop_stones, payload.db_stones, {},
                                    log_flag);
  }
  return ExecuteActionStoneLocal(false, local->GetNamedPropertyData(), payload.prop_stones, payload.db_stones, {},
                                 log_flag, log_name);
}

}  // namespace vexo
