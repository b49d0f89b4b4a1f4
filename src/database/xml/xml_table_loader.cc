/*
 * Reads XML files into the tables of the SQLite mirror, following the hierarchy relations of the
 * ER model. CXmlTableLoader finds the root table of each tree that a query needs and builds a
 * CXmlTableNode for every table below it. LoadNeeded then clears and fills the trees inside one
 * savepoint. A root node parses the file; child nodes share its document and are loaded once for
 * each parent row, from the element where the parent stands. Errors are copied from node to node
 * up to the loader, where the cursor reads them.
 */
#include "database/xml/xml_table_loader.h"

#include <exception>
#include <unordered_set>

#include "database/sqlite/sqlite_cursor.h"
#include "database/sqlite/sqlite_database.h"
#include "database/xml/xml_database.h"
#include "model/er/er_field.h"
#include "model/er/er_node.h"
#include "model/er/er_relation.h"
#include "platform/os/file_system.h"
#include "platform/os/native_path.h"
#include "repository/er_model_file.h"

namespace vexo {

namespace {

// These two fields are filled from row positions instead of the XML. A child row's NodeID_Child
// equals the NodeID_Parent of the row it lies in, which lets a query join the two tables.
constexpr const char* kNodeIdChild = "NodeID_Child";
constexpr const char* kNodeIdParent = "NodeID_Parent";
constexpr const char* kLoadSavepoint = "xml_tree_load";

// A format with a single %s may be used too: the extra argument is then ignored.
CStringEx Formatted(const char* format, const CStringEx& first, const CStringEx& second = {}) {
  CStringEx text;
  text.Format(format, first.c_str(), second.c_str());
  return text;
}

CStringEx HierarchyText(const CStringEx& table) {
  return Formatted("In Table '%s' exists more than one hierarchy relation.", table);
}

// Empty steps are dropped, so "/a//b/" gives "a" and "b".
std::vector<CStringEx> PathSteps(std::string_view path) {
  std::vector<CStringEx> steps;
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    if (end > start) steps.emplace_back(path.substr(start, end - start));
    start = end + 1;
  }
  return steps;
}

// A field name that the element lookup would read as a path or pattern is
// only looked for as an attribute.
bool IsPlainName(std::string_view name) { return name.find_first_of("/[]*@") == std::string_view::npos; }

}  // namespace

// "/a[2]/b[1]/c" becomes "/a/b/c". A '[' without a later ']' ends the loop, and the rest stays as
// it is.
CStringEx RemovePositions(const CStringEx& path) {
  CStringEx out = path;
  for (;;) {
    const size_t open = out.find('[');
    if (open == std::string::npos) break;
    const size_t close = out.find(']', open);
    if (close == std::string::npos) break;
    out.erase(open, close - open + 1);
  }
  return out;
}

// "/a/b/c" gives "/a/b" and "c". A path with nothing before or after its last slash, such as "/c"
// or "a/", is refused, since a row element needs a parent to be searched in.
bool SplitElementPath(const CStringEx& path, CStringEx& parent, CStringEx& last) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return false;
  parent = path.substr(0, slash);
  last = path.substr(slash + 1);
  return !parent.empty() && !last.empty();
}

// Looks at the last step only: "/a/b[3]" gives 3, while "/a[2]/b" has no position at its end and
// gives 1.
int32_t GetElementPosition(const CStringEx& path) {
  if (path.empty() || path.back() != ']') return 1;
  const size_t open = path.rfind('[');
  if (open == std::string::npos) return 1;
  return static_cast<int32_t>(std::atoi(path.c_str() + open + 1));
}

CXmlTableNode::CXmlTableNode(CERModelFile* model, CERNode* node, CXmlTableNode* parent)
    : model_(model), node_(node), parent_(parent) {}

CXmlTableNode::~CXmlTableNode() {
  if (cursor_ != nullptr) {
    cursor_->CloseResult();
    delete cursor_;
  }
}

CStringEx CXmlTableNode::GetTableName() const { return node_->GetName(); }

bool CXmlTableNode::Fail(XmlLoadError code, const CStringEx& text) {
  error_code_ = static_cast<int32_t>(code);
  error_text_ = text;
  return false;
}

// Errors travel upwards through this copy, so the root ends up with the code and text of the node
// that failed.
bool CXmlTableNode::FailFrom(const CXmlTableNode& other) {
  error_code_ = other.error_code_;
  error_text_ = other.error_text_;
  return false;
}

bool CXmlTableNode::FailFromCursor() {
  error_code_ = cursor_ != nullptr ? cursor_->GetNativeErrorCode() : 0;
  error_text_ = cursor_ != nullptr ? cursor_->GetError().GetText() : CStringEx();
  return false;
}

bool CXmlTableNode::HasSource() const { return !node_->GetXMLFile().empty() && !node_->GetXMLPath().empty(); }

// Only the root holds a document, so this climbs to it. The root's LoadXmlTable must have created
// it before any node calls this.
CXmlDocument& CXmlTableNode::Document() { return parent_ != nullptr ? parent_->Document() : *document_; }

// Builds the tree below this node, depth first. A table may have at most one hierarchy relation to
// a parent, otherwise its place in the tree would be ambiguous. Relations whose child table is not
// in the model are skipped.
bool CXmlTableNode::BuildChildren() {
  if (node_->GetHierarchyCount() > 1) return Fail(XmlLoadError::kHierarchy, HierarchyText(GetTableName()));
  for (int32_t i = 0; i < node_->GetHierarchyToChildCount(); ++i) {
    const CERRelation* relation = node_->GetHierarchyToChild(i);
    if (relation == nullptr) continue;
    CERNode* child = model_->FindNode(relation->GetChildTable());
    if (child == nullptr) continue;
    // A child that is also its own ancestor would make this recursion endless, so the whole chain
    // up to the root is compared, this node included.
    for (const CXmlTableNode* up = this; up != nullptr; up = up->parent_) {
      if (up->GetTableName() == child->GetName())
        return Fail(XmlLoadError::kHierarchy, HierarchyText(child->GetName()));
    }
    auto node = std::make_unique<CXmlTableNode>(model_, child, this);
    if (!node->BuildChildren()) return FailFrom(*node);
    children_.push_back(std::move(node));
  }
  return true;
}

bool CXmlTableNode::ContainsTable(const CStringEx& name) const {
  if (GetTableName() == name) return true;
  for (const auto& child : children_) {
    if (child->ContainsTable(name)) return true;
  }
  return false;
}

// One missing table is enough to make the whole tree due, because child rows can be found only
// while their parent rows are being read. Tables without a file or path do not count.
bool CXmlTableNode::NeedsLoad() const {
  if (HasSource() && (database_ == nullptr || !database_->IsTableLoaded(GetTableName()))) return true;
  for (const auto& child : children_) {
    if (child->NeedsLoad()) return true;
  }
  return false;
}

void CXmlTableNode::MarkLoaded() const {
  if (database_ != nullptr) database_->AddLoadedTable(GetTableName());
  for (const auto& child : children_) child->MarkLoaded();
}

void CXmlTableNode::SetDatabase(CDBDatabaseXML* database) {
  database_ = database;
  for (const auto& child : children_) child->SetDatabase(database);
}

// Each node gets a cursor of its own, because child rows are inserted between two rows of the
// parent while the parent's prepared insert is still in use. An earlier cursor is closed and
// deleted first.
bool CXmlTableNode::SetMirror(CDBDatabaseSQLite* mirror) {
  if (cursor_ != nullptr) {
    cursor_->CloseResult();
    delete cursor_;
    cursor_ = nullptr;
  }
  mirror_ = mirror;
  cursor_ = mirror != nullptr ? static_cast<CDBCursorSQLite*>(mirror->CreateCursor()) : nullptr;
  if (cursor_ == nullptr) {
    error_code_ = mirror != nullptr ? mirror->GetNativeErrorCode() : 0;
    error_text_ = mirror != nullptr ? mirror->GetError().GetText() : CStringEx();
    return false;
  }
  for (const auto& child : children_) {
    if (!child->SetMirror(mirror)) return FailFrom(*child);
  }
  return true;
}

void CXmlTableNode::SetFolder(const CStringEx& folder) {
  folder_ = folder;
  for (const auto& child : children_) child->SetFolder(folder);
}

// Empties the tables of the tree before a load, so that tables loaded earlier do not get their
// rows twice. Tables without an XML source keep theirs.
bool CXmlTableNode::ClearTables() {
  if (cursor_ == nullptr) return FailFromCursor();
  if (!cursor_->CloseResult()) return FailFromCursor();
  if (HasSource() && !cursor_->DeleteAllRows(GetTableName())) return FailFromCursor();
  for (const auto& child : children_) {
    if (!child->ClearTables()) return FailFrom(*child);
  }
  return true;
}

// Moves the document to the element that contains the rows. last_name receives the name of the row
// element and base the path of its container, from which LoadRows builds the row paths.
bool CXmlTableNode::FindParentElement(CStringEx& last_name, CStringEx& base) {
  CXmlDocument& document = Document();
  CStringEx parent_path;
  CStringEx searched_path;
  std::vector<CStringEx> steps;
  if (parent_ == nullptr) {
    if (!SplitElementPath(row_path_, parent_path, last_name)) {
      return Fail(XmlLoadError::kPathNotSupported, Formatted("XML-Path '%s' is not supported.", row_path_));
    }
    searched_path = parent_path;
    steps = PathSteps(parent_path);
    document.SetPos(0, 0, 0);
    if (steps.empty() || !document.FindElement(steps.front().c_str())) {
      return Fail(XmlLoadError::kPathNotFound,
                  Formatted("XML-Path '%s' in file '%s' was not found.", searched_path, NativePath(file_path_)));
    }
    // FindElement already stands on the first step, so only the steps below it are left to enter.
    steps.erase(steps.begin());
  } else {
    // Below the parent's current row, which is the document's current element.
    const CStringEx& prefix = parent_->row_path_;
    // The slash test matters: "/a/bc" begins with "/a/b" but does not lie below it. A path equal
    // to the parent's is refused as well.
    if (row_path_.compare(0, prefix.size(), prefix) != 0 || row_path_.size() <= prefix.size() ||
        row_path_[prefix.size()] != '/') {
      return Fail(XmlLoadError::kNotChildPath, Formatted("Table '%s' is not a child XML-Path to table '%s'.",
                                                         GetTableName(), parent_->GetTableName()));
    }
    // With the parent path "/a/b", the own path "/a/b/c/d" and the parent now at "/a/b[2]", this
    // gives "/a/b[2]/c/d". It is split into "/a/b[2]/c" and "d", and the one step left to enter is
    // "c".
    const CStringEx relative = parent_->current_row_path_ + row_path_.substr(prefix.size());
    if (!SplitElementPath(relative, parent_path, last_name)) {
      return Fail(XmlLoadError::kPathNotSupported, Formatted("XML-Path '%s' is not supported.", relative));
    }
    searched_path = parent_path;
    steps = PathSteps(row_path_.substr(prefix.size(), row_path_.rfind('/') - prefix.size()));
  }
  for (const CStringEx& step : steps) {
    // Child position 0 makes the search begin at the first child instead of after the last one
    // found.
    document.SetPos(document.parent(), document.element(), 0);
    if (!document.FindChildElement(step.c_str()) || !document.EnterElement()) {
      return Fail(XmlLoadError::kPathNotFound,
                  Formatted("XML-Path '%s' in file '%s' was not found.", searched_path, NativePath(file_path_)));
    }
  }
  // A child's steps are the first of their name, so its path needs no
  // positions beyond the parent row's; the root's is made once.
  base = parent_ != nullptr ? searched_path : CStringEx(document.GetCurrentElementPath());
  return true;
}

// A child element wins over an attribute of the same name. The search starts at the first child
// each time, so the order of the fields in the model need not match the order in the file.
CStringEx CXmlTableNode::ReadFieldValue(const CStringEx& field_name) {
  CXmlDocument& document = Document();
  if (IsPlainName(field_name)) {
    document.SetPos(document.parent(), document.element(), 0);
    if (document.FindChildElement(field_name.c_str())) {
      document.EnterElement();
      CStringEx value = document.GetDataUtf8();
      document.LeaveElement();
      return value;
    }
  }
  return document.GetAttributeUtf8(field_name.c_str());
}

// Runs once for a root and once per parent row for a child. The root parses the file; a child must
// name the same file, because it reads from the root's document.
bool CXmlTableNode::LoadXmlTable() {
  if (node_->GetXMLFile().empty() && node_->GetXMLPath().empty()) return true;
  row_path_ = RemovePositions(node_->GetXMLPath());
  file_path_ = CStringEx(CombinePath(folder_, node_->GetXMLFile()));
  if (!PathExists(file_path_)) {
    return Fail(XmlLoadError::kFileNotFound, Formatted("File '%s' could not be found.", NativePath(file_path_)));
  }
  if (parent_ != nullptr) {
    if (parent_->file_path_ != file_path_) {
      return Fail(XmlLoadError::kOtherFile,
                  Formatted("Table '%s' and '%s' are not in the same file.", GetTableName(), parent_->GetTableName()));
    }
  } else {
    document_ = std::make_unique<CXmlDocument>();
    // A folder is no file to load; and nothing thrown may leave the layer.
    bool loaded = false;
    try {
      loaded = !IsFolder(file_path_) && document_->LoadFile(file_path_);
    } catch (const std::exception&) {
      loaded = false;
    }
    // Text without a successful load means that the file was read but could not be parsed; no text
    // means that nothing was read.
    if (!loaded && !document_->text().empty()) {
      return Fail(XmlLoadError::kNotWellFormed,
                  Formatted("XML-File '%s' is not well formated.", NativePath(file_path_)));
    }
    if (!loaded) {
      return Fail(XmlLoadError::kNotLoaded,
                  Formatted("File '%s' was not loaded. Probably it is not a XML file?", NativePath(file_path_)));
    }
    if (!document_->IsWellFormed()) {
      return Fail(XmlLoadError::kNotWellFormed,
                  Formatted("XML-File '%s' is not well formated.", NativePath(file_path_)));
    }
  }
  CStringEx last_name;
  CStringEx base;
  if (!FindParentElement(last_name, base)) return false;
  // The insert has one parameter for each model field, and LoadRows binds them by field index,
  // starting at 0.
  if (cursor_ == nullptr || !cursor_->PrepareInsert(GetTableName(), node_->GetFieldCount())) return FailFromCursor();
  if (!LoadRows(last_name, base)) return false;
  if (!cursor_->CloseResult()) return FailFromCursor();
  // Frees the parsed file after the root's last row; in a child the pointer is empty already.
  document_.reset();
  return true;
}

// Inserts one row for each element named last_name in the current element, and loads the child
// tables of that row before going on to the next.
bool CXmlTableNode::LoadRows(const CStringEx& last_name, const CStringEx& base) {
  CXmlDocument& document = Document();
  const CStringEx table = GetTableName();
  int32_t position = 0;
  while (document.FindChildElement(last_name.c_str())) {
    document.EnterElement();
    ++position;
    current_position_ = position;
    current_row_path_ = base + "/" + last_name;
    // The first row has no position in its path: with base "/a" and name "b" the rows are "/a/b",
    // "/a/b[2]", "/a/b[3]". Children build their own paths and messages on this.
    if (position > 1) current_row_path_ += "[" + std::to_string(position) + "]";
    for (int32_t i = 0; i < node_->GetFieldCount(); ++i) {
      const CERField* field = node_->GetField(i);
      const CStringEx name = field != nullptr ? field->GetName() : CStringEx();
      CStringEx value;
      // A root has no parent row, so there a field of this name is read from the XML like any
      // other.
      if (name == kNodeIdChild && parent_ != nullptr) {
        value = std::to_string(parent_->current_position_);
      } else if (name == kNodeIdParent) {
        value = std::to_string(current_position_);
      } else {
        value = ReadFieldValue(name);
      }
      if (!cursor_->BindText(value.data(), static_cast<int32_t>(value.size()), i)) return FailFromCursor();
    }
    if (!cursor_->ExecuteInsert()) return FailFromCursor();
    if (!children_.empty()) {
      // Child tables move the shared document. The position is kept under the table name, which
      // BuildChildren has made unique along a branch, so deeper levels use other names.
      document.SavePosition(table.c_str());
      for (const auto& child : children_) {
        if (!child->LoadXmlTable()) return FailFrom(*child);
      }
      document.RestorePosition(table.c_str());
    }
    document.LeaveElement();
  }
  return true;
}

bool CXmlTableLoader::FailFrom(const CXmlTableNode& node) {
  error_code_ = node.GetErrorCode();
  error_text_ = node.GetErrorText();
  return false;
}

// Climbs from the named table to the root of its hierarchy and adds the tree once, even if several
// names lead to it.
bool CXmlTableLoader::SetTable(const CStringEx& name) {
  CERNode* node = model_->FindNode(name);
  if (node == nullptr) return false;
  std::unordered_set<std::string> seen{node->GetName()};
  while (node->GetHierarchyCount() > 0) {
    const CERRelation* relation = node->GetHierarchy(0);
    CERNode* parent = relation != nullptr ? model_->FindNode(relation->GetParentTable()) : nullptr;
    if (parent == nullptr) return false;
    // A name met twice on the way up means that the relations form a circle, and the climb would
    // not end.
    if (!seen.insert(parent->GetName()).second) {
      error_code_ = static_cast<int32_t>(XmlLoadError::kHierarchy);
      error_text_ = HierarchyText(parent->GetName());
      return false;
    }
    node = parent;
  }
  for (const auto& root : roots_) {
    if (root->GetTableName() == node->GetName()) return true;
  }
  auto root = std::make_unique<CXmlTableNode>(model_, node, nullptr);
  if (!root->BuildChildren()) return FailFrom(*root);
  roots_.push_back(std::move(root));
  return true;
}

// The first pass adds the trees of the names that are roots themselves. The second requires every
// name to lie in one of these trees, so a child table is accepted only together with its root, and
// a name not in the model fails.
bool CXmlTableLoader::SetTables(const std::vector<CStringEx>& names) {
  for (const CStringEx& name : names) {
    const CERNode* node = model_->FindNode(name);
    if (node != nullptr && node->GetHierarchyCount() == 0 && !SetTable(name)) return false;
  }
  for (const CStringEx& name : names) {
    bool contained = false;
    for (const auto& root : roots_) contained = contained || root->ContainsTable(name);
    if (!contained) return false;
  }
  return true;
}

// Reaches just the trees that exist now, so it must follow SetTable or SetTables.
void CXmlTableLoader::SetDatabase(CDBDatabaseXML* database) {
  database_ = database;
  for (const auto& root : roots_) root->SetDatabase(database);
}

bool CXmlTableLoader::NeedsLoad() const {
  for (const auto& root : roots_) {
    if (root->NeedsLoad()) return true;
  }
  return false;
}

// Only keeps the pointer. ClearAll passes it on to the trees that need loading, so no cursors are
// made for the others.
bool CXmlTableLoader::SetMirror(CDBDatabaseSQLite* mirror) {
  mirror_ = mirror;
  return true;
}

void CXmlTableLoader::SetFolder(const CStringEx& folder) {
  folder_ = folder;
  for (const auto& root : roots_) root->SetFolder(folder);
}

// Empties every tree that is due and notes it in pending_. The list is fixed here, so LoadAll and
// MarkLoaded work on the same trees.
bool CXmlTableLoader::ClearAll() {
  pending_.clear();
  for (const auto& root : roots_) {
    if (!root->NeedsLoad()) continue;
    if (!root->SetMirror(mirror_)) return FailFrom(*root);
    root->SetFolder(folder_);
    if (!root->ClearTables()) return FailFrom(*root);
    pending_.push_back(root.get());
  }
  return true;
}

bool CXmlTableLoader::LoadAll() {
  for (CXmlTableNode* root : pending_) {
    if (!root->LoadXmlTable()) return FailFrom(*root);
  }
  return true;
}

void CXmlTableLoader::MarkLoaded() {
  for (CXmlTableNode* root : pending_) root->MarkLoaded();
}

bool CXmlTableLoader::MirrorFailed() {
  error_code_ = mirror_ != nullptr ? mirror_->GetNativeErrorCode() : 0;
  error_text_ = mirror_ != nullptr ? mirror_->GetError().GetText() : CStringEx();
  return false;
}

// Needs the mirror and folder to be set. All due trees load or none does: a failure in the second
// file also takes back the rows of the first.
bool CXmlTableLoader::LoadNeeded() {
  if (mirror_ == nullptr || !mirror_->Savepoint(kLoadSavepoint)) return MirrorFailed();
  if (!ClearAll() || !LoadAll()) {
    // The loader already holds the error of the failed node, so the rollback does not replace it.
    mirror_->RollbackToSavepoint(kLoadSavepoint);
    return false;
  }
  if (!mirror_->ReleaseSavepoint(kLoadSavepoint)) return MirrorFailed();
  // Comes after the release, so after a failure the tables still count as missing and the next
  // query tries again.
  MarkLoaded();
  return true;
}

}  // namespace vexo
