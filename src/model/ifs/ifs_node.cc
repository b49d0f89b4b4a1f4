/*
 * Implements a node of an IFS: what it reads, the entries it owns and the parameter values it
 * carries. The prefix of the source name decides whether the source is a plain table, a global
 * table, a property stone or a database stone, and GetTableName builds on that. Entries come in as
 * copies: the Add methods lead through AddCopy to Adopt, which settles the module and the owner
 * before the list takes the entry. A node flagged Main also holds the global tables by which its
 * global source is resolved, and only such a node reads and writes parameter values.
 */
#include "model/ifs/ifs_node.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "model/xml_attributes.h"

namespace vexo {

namespace {

// One code serves all five listener bases of the node.
constexpr ListenerCode kNodeListener = 17;

// Builds numbered attribute names: "FieldName" and 0 give "FieldName0".
CStringEx IndexedName(const char* stem, size_t i) {
  CStringEx name;
  name.Format("%s%ld", stem, static_cast<long>(i));
  return name;
}

// The leading decimal of a text: blanks skipped, an optional sign, then
// digits; 0 without digits. Saturates at the 32-bit range.
int32_t LeadingDecimal(const CStringEx& text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n' || text[i] == '\r' ||
                             text[i] == '\v' || text[i] == '\f')) {
    ++i;
  }
  bool negative = false;
  // The index moves past the sign for '+' as well as '-', so that the digit loop starts behind it.
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  int64_t number = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    // The cap is 2147483648, one above the largest 32-bit value, so that "-2147483648" keeps its
    // exact value. A positive number that reaches the cap becomes 2147483647 in the clamp below.
    // Capping at each step also keeps long digit strings from overflowing the 64-bit sum.
    number = std::min<int64_t>(number * 10 + (text[i] - '0'), int64_t{INT32_MAX} + 1);
  }
  if (negative) number = -number;
  return static_cast<int32_t>(std::clamp<int64_t>(number, INT32_MIN, INT32_MAX));
}

// Entries that know the node that holds them.
template <class T>
concept OwnedByNode = requires(T entry, CIFSNode* node) {
  entry.SetOwnerNode(node);
};

}  // namespace

CIFSNode::CIFSNode(CModuleObject* module)
    : CTypedObject(ObjectType::kIFSNode),
      CIFSItem(IFSItemKind::kNode, module),
      CRenameListener1(kNodeListener),
      CRenameListener2(kNodeListener),
      CRenameListener3(kNodeListener),
      CRenameListener4(kNodeListener),
      CRenameListener5(kNodeListener),
      condition_variations_(module),
      parameters_(module),
      sql_command_variations_(module) {
  // These three are members of the node rather than list entries, so they do not pass through
  // Adopt and get their owner here.
  condition_variations_.SetOwnerNode(this);
  parameters_.SetOwnerNode(this);
  sql_command_variations_.SetOwnerNode(this);
}

// Clearing in the body destroys the entries while the node's members are all still alive, in an
// order that does not depend on how the lists are declared.
CIFSNode::~CIFSNode() {
  fields_.clear();
  connections_.clear();
  connections_to_child_.clear();
  hit_names_.clear();
  variables_.clear();
  assignments_.clear();
  pre_processes_.clear();
  post_processes_.clear();
  global_er_tables_.clear();
  param_table_values_.clear();
}

// Gives the text behind the prefix, which is expected at the front since the cut is made at its
// length. The result is empty both without the prefix and with nothing behind it; the Is methods
// tell these two cases apart.
CStringEx CIFSNode::NamePart(const char* prefix) const {
  const size_t length = std::strlen(prefix);
  if (source_name_.find(prefix) == CStringEx::npos) return {};
  return source_name_.size() > length ? source_name_.Mid(length) : CStringEx();
}

CStringEx CIFSNode::GetPlainSourceName() const {
  for (const char* prefix : {kGlobalTablePrefix, kPropStonePrefix, kDBStonePrefix}) {
    if (source_name_.find(prefix) != CStringEx::npos) return {};
  }
  return source_name_;
}

CStringEx CIFSNode::GetGlobalTableName() const { return NamePart(kGlobalTablePrefix); }
bool CIFSNode::IsGlobalTableSource() const { return source_name_.find(kGlobalTablePrefix) != CStringEx::npos; }
CStringEx CIFSNode::GetDBStoneName() const { return NamePart(kDBStonePrefix); }
bool CIFSNode::IsDBStoneSource() const { return source_name_.find(kDBStonePrefix) != CStringEx::npos; }

// -1 means that the source is no property stone. With the prefix but no digits behind it the type
// is 0, so 0 does not mean "none".
int32_t CIFSNode::GetPropStoneType() const {
  if (source_name_.find(kPropStonePrefix) == CStringEx::npos) return -1;
  return LeadingDecimal(NamePart(kPropStonePrefix));
}

CStringEx CIFSNode::GetTableName() const {
  CStringEx plain = GetPlainSourceName();
  if (!plain.empty()) return plain;
  if (!IsGlobalTableSource()) return {};
  const CStringEx global_table = GetGlobalTableName();
  // The main node resolves the name in its own list; other nodes use the lookup of CModuleItem. A
  // name that the main node does not know gives an empty table name.
  if (Main) return ItemGlobalTableRealName(global_table);
  return CModuleItem::GetGlobalTableRealName(global_table);
}

CStringEx CIFSNode::ItemGlobalTableRealName(const CStringEx& global_table) const {
  const CGlobalERTable* table = FindGlobalERTable(global_table);
  return table == nullptr ? CStringEx() : table->GetGlobalERTableName();
}

void CIFSNode::ItemListGlobalERTables(std::vector<CStringEx>& names) const {
  if (!Main) return;
  for (const auto& table : global_er_tables_) names.push_back(table->GetName());
}

void CIFSNode::ItemNotifyWhenMain() {
  if (Main) NotifyDisplay();
}

// Only stores the values; the view is not told, so a caller that wants them shown has to notify
// it.
void CIFSNode::ItemSetDisplayText(const CStringEx& text, int32_t state) {
  display_text_ = text;
  display_state_ = state;
}

void CIFSNode::NotifyDisplay() {
  if (view_ != nullptr) view_->UpdateView();
}

void CIFSNode::RenameSource(const CStringEx& old_name, const CStringEx& new_name) {
  const CStringEx plain = GetPlainSourceName();
  // Sources with a prefix give an empty plain name and are left alone. The test for empty also
  // keeps an empty old name from matching them.
  if (plain.empty() || plain != old_name) return;
  source_name_ = new_name;
  NotifyDisplay();
}

// False when the name is already there; the first value is then kept.
bool CIFSNode::AddParamTableValue(const CStringEx& name, const CStringEx& value) {
  return param_table_values_.emplace(name, value).second;
}

bool CIFSNode::GetParamTableFieldName(int32_t i, CStringEx& name) const {
  if (i < 0 || static_cast<size_t>(i) >= param_table_values_.size()) return false;
  // The index counts in the container's own order, the same as in GetParamTableFieldValue, so one
  // index gives a matching name and value as long as no entry is added in between.
  name = std::next(param_table_values_.begin(), i)->first;
  return true;
}

bool CIFSNode::GetParamTableFieldValue(int32_t i, CStringEx& value) const {
  if (i < 0 || static_cast<size_t>(i) >= param_table_values_.size()) return false;
  value = std::next(param_table_values_.begin(), i)->second;
  return true;
}

void CIFSNode::AppendParamTableValues(const ParamTableValues& other) {
  // Existing names win: A=1 here, joined by A=2 and B=3, gives A=1 and B=3.
  for (const auto& [name, value] : other) param_table_values_.emplace(name, value);
}

void CIFSNode::ReadParamTableValues(CXmlDocument& document) {
  // Stands before the test for Main, so a node that is not the main one ends up with no values
  // rather than with old ones.
  param_table_values_.clear();
  if (!Main) return;
  XmlReadForm form(document);
  form.Element("ParamTableValues", [&] {
    for (size_t i = 0;; ++i) {
      const CStringEx name = document.GetAttribute(IndexedName("FieldName", i).c_str());
      // The first empty name ends the list: with FieldName0 and FieldName2 present but no
      // FieldName1, only the first is read. Of two equal names the earlier value stays.
      if (name.empty()) break;
      AddParamTableValue(name, document.GetAttribute(IndexedName("FieldValue", i).c_str()));
    }
  });
}

void CIFSNode::WriteParamTableValues(CXmlDocument& document) const {
  if (!Main) return;
  XmlWriteForm form(document);
  form.Element("ParamTableValues", [&] {
    // Numbers without gaps from 0, as the reader stops at the first missing number.
    size_t i = 0;
    for (const auto& [name, value] : param_table_values_) {
      document.SetAttribute(IndexedName("FieldName", i).c_str(), name.c_str());
      document.SetAttribute(IndexedName("FieldValue", i).c_str(), value.c_str());
      ++i;
    }
  });
}

// Takes ownership of the entry. The module and the owner are set while the entry is still at hand,
// before it is moved into the list.
template <class T>
void CIFSNode::Adopt(List<T>& list, std::unique_ptr<T> entry) {
  // A new entry has just joined its module at the end; when that is the
  // node's module it stands where attaching would put it.
  if (entry->GetOwner() != GetOwner()) entry->AttachToModule(GetOwner());
  if constexpr (OwnedByNode<T>) entry->SetOwnerNode(this);
  list.push_back(std::move(entry));
}

// The caller keeps its source; the node owns a separate copy. Null adds nothing and is not
// reported.
template <class T>
void CIFSNode::AddCopy(List<T>& list, const T* source) {
  if (source == nullptr) return;
  Adopt(list, std::make_unique<T>(*source));
}

void CIFSNode::AddField(const CIFSField* field) { AddCopy(fields_, field); }
void CIFSNode::AddConnection(const CConnection* connection) { AddCopy(connections_, connection); }
void CIFSNode::AddConnectionToChild(const CConnection* connection) { AddCopy(connections_to_child_, connection); }
void CIFSNode::AddHitName(const CHitName* hit) { AddCopy(hit_names_, hit); }
void CIFSNode::AddVariable(const CVariable* variable) { AddCopy(variables_, variable); }
void CIFSNode::AddAssignment(const CAssignment* assignment) { AddCopy(assignments_, assignment); }
void CIFSNode::AddPreProcess(const CPrePostProcess* process) { AddCopy(pre_processes_, process); }
void CIFSNode::AddPostProcess(const CPrePostProcess* process) { AddCopy(post_processes_, process); }
void CIFSNode::AddGlobalERTable(const CGlobalERTable* table) { AddCopy(global_er_tables_, table); }

bool CIFSNode::RemoveField(int32_t index) { return RemoveAt(fields_, index); }
bool CIFSNode::RemoveVariable(int32_t index) { return RemoveAt(variables_, index); }
bool CIFSNode::RemoveAssignment(int32_t index) { return RemoveAt(assignments_, index); }
bool CIFSNode::RemovePreProcess(int32_t index) { return RemoveAt(pre_processes_, index); }
bool CIFSNode::RemovePostProcess(int32_t index) { return RemoveAt(post_processes_, index); }
bool CIFSNode::RemoveGlobalERTable(int32_t index) { return RemoveAt(global_er_tables_, index); }

// The argument is a pattern and need not be an entry of this node: the first connection that
// Equals it is removed, and further equal ones stay. False means null or no match.
bool CIFSNode::RemoveConnection(const CConnection* connection) {
  if (connection == nullptr) return false;
  for (int32_t i = 0; i < Count(connections_); ++i) {
    if (connections_[static_cast<size_t>(i)]->Equals(*connection)) return RemoveAt(connections_, i);
  }
  return false;
}

bool CIFSNode::RemoveConnectionToChild(const CConnection* connection) {
  if (connection == nullptr) return false;
  for (int32_t i = 0; i < Count(connections_to_child_); ++i) {
    if (connections_to_child_[static_cast<size_t>(i)]->Equals(*connection)) return RemoveAt(connections_to_child_, i);
  }
  return false;
}

bool CIFSNode::RemoveHitName(const CHitName* hit) {
  if (hit == nullptr) return false;
  for (int32_t i = 0; i < Count(hit_names_); ++i) {
    const CHitName& entry = *hit_names_[static_cast<size_t>(i)];
    // Type and name text together identify a hit; differences in view, entity or template are
    // ignored, and the first match goes.
    if (entry.HitType == hit->HitType && entry.HitName.text() == hit->HitName.text()) return RemoveAt(hit_names_, i);
  }
  return false;
}

// The RemoveAll methods return true even when the list was already empty, so the result does not
// show whether something was removed.
bool CIFSNode::RemoveAllFields() {
  fields_.clear();
  return true;
}
bool CIFSNode::RemoveAllConnections() {
  connections_.clear();
  return true;
}
bool CIFSNode::RemoveAllConnectionsToChild() {
  connections_to_child_.clear();
  return true;
}
bool CIFSNode::RemoveAllHitNames() {
  hit_names_.clear();
  return true;
}
bool CIFSNode::RemoveAllVariables() {
  variables_.clear();
  return true;
}
bool CIFSNode::RemoveAllAssignments() {
  assignments_.clear();
  return true;
}
bool CIFSNode::RemoveAllPreProcesses() {
  pre_processes_.clear();
  return true;
}
bool CIFSNode::RemoveAllPostProcesses() {
  post_processes_.clear();
  return true;
}
bool CIFSNode::RemoveAllGlobalERTables() {
  global_er_tables_.clear();
  return true;
}

// The list keeps ownership, so the pointer is good only while the table stays in it. Of tables
// with equal names the first is found.
CGlobalERTable* CIFSNode::FindGlobalERTable(const CStringEx& name) const {
  for (const auto& table : global_er_tables_) {
    if (table->GetName() == name) return table.get();
  }
  return nullptr;
}

// Gives the 1-based position of the named entry behind the opening text, which must bring its own
// bracket: the third pre-process gives "PreProcess(3)". An unknown name gives position 1, the same
// text as for the first entry, so callers cannot detect it from the result.
template <class T>
CStringEx CIFSNode::TextForm(const char* opening, const List<T>& list, const CStringEx& name) {
  size_t position = 1;
  for (size_t i = 0; i < list.size(); ++i) {
    if (list[i]->GetName() == name) {
      position = i + 1;
      break;
    }
  }
  CStringEx text;
  text.Format("%s%ld)", opening, static_cast<long>(position));
  return text;
}

CStringEx CIFSNode::GetAssignmentTextForm(const CStringEx& name) const {
  return TextForm("Zuweisung(", assignments_, name);
}
CStringEx CIFSNode::GetPreProcessTextForm(const CStringEx& name) const {
  return TextForm("PreProcess(", pre_processes_, name);
}
CStringEx CIFSNode::GetPostProcessTextForm(const CStringEx& name) const {
  return TextForm("PostProcess(", post_processes_, name);
}

bool CIFSNode::WriteXML(CXmlDocument& document) const { return WriteDescribedElement(document, "Node", *this); }

bool CIFSNode::ReadXML(CXmlDocument& document) { return ReadDescribed(document, *this); }

}  // namespace vexo
