/*
 * Reads a database template from XML, holds its ER model name, three flags and table entries for
 * editing, and writes it out again. LoadFromString drops the old content first and fills the list
 * through AddTable; SaveToString starts from an empty skeleton and lets the entries write
 * themselves. Elements the model does not know travel in kept_ from a load to a later save. The
 * file owns its entries, which point back to it through a raw parent pointer. The editing methods
 * raise modified_, and a load or a successful save clears it.
 */
#include "repository/db_template_file.h"

#include <algorithm>

#include "foundation/xml_document.h"

namespace vexo {

namespace {

constexpr ListenerCode kDBTemplateFileListener = 30;
constexpr ListenerCode kDBTemplateTableListener = 31;
constexpr const char* kDBTemplateSkeleton =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\r\n<DBTemplateFile></DBTemplateFile>\r\n";

}  // namespace

CDBTemplateTable::CDBTemplateTable(CDBTemplateFile* parent, CModuleObject* module)
    : CTypedObject(ObjectType::kDBTemplateTable),
      CWorkPaperItem(WorkPaperItemKind::kDBTemplateTable, module),
      CRenameListener2(kDBTemplateTableListener),
      CRenameListener3(kDBTemplateTableListener),
      CRenameListener4(kDBTemplateTableListener),
      parent(parent) {}

// CSyncEngineBase and CModuleItem are virtual bases, so this class has to construct them itself;
// they start afresh while the direct bases are copied. CopyFrom then replaces the null parent with
// the source's.
CDBTemplateTable::CDBTemplateTable(const CDBTemplateTable& other)
    : CSyncEngineBase(),
      CModuleItem(),
      CTypedObject(other),
      CWorkPaperItem(other),
      CRenameListener2(other),
      CRenameListener3(other),
      CRenameListener4(other),
      parent(nullptr) {
  CopyFrom(&other);
}

CDBTemplateTable::~CDBTemplateTable() = default;

void CDBTemplateTable::CopyFrom(const CDBTemplateTable* source) {
  if (source == nullptr) return;
  // Set before the self test, so copying an entry onto itself marks it modified too; a null source
  // leaves the flag as it was.
  modified_ = true;
  if (source == this) return;
  parent = source->parent;
  TableName = source->TableName;
  CreateTable = source->CreateTable;
  value.Assign(&source->value);
}

void CDBTemplateTable::SetTableName(const CStringEx& name) {
  TableName = name;
  modified_ = true;
}

bool CDBTemplateTable::WriteXML(CXmlDocument& document) {
  // The caller must have entered "Tables". EnterElement and LeaveElement are paired so that the
  // next entry lands beside this one, not inside it.
  if (!document.AddChildElement("Table", nullptr)) return false;
  document.EnterElement();
  document.SetAttribute("TableName", TableName.c_str());
  document.SetAttribute("CreateTable", CreateTable ? 1 : 0);
  value.WriteXML(document);
  document.LeaveElement();
  modified_ = false;
  return true;
}

bool CDBTemplateTable::ReadXML(CXmlDocument& document) {
  TableName = document.GetAttribute("TableName");
  CreateTable = document.GetAttributeInt("CreateTable") != 0;
  value.ReadXML(document);
  modified_ = false;
  return true;
}

CDBTemplateFile::CDBTemplateFile(CModuleObject* module)
    : CTypedObject(ObjectType::kDBTemplateFile),
      CWorkPaperItem(WorkPaperItemKind::kDBTemplateFile, module),
      CRenameListener3(kDBTemplateFileListener) {}

// The entries go while the file they point back to is still whole.
CDBTemplateFile::~CDBTemplateFile() { tables_.clear(); }

bool CDBTemplateFile::SaveToString(std::string& text) {
  CXmlDocument document;
  document.SetDocument(kDBTemplateSkeleton);
  bool result = false;
  if (document.FindElement("DBTemplateFile") && document.AddChildElement("DBTemplate", nullptr)) {
    document.EnterElement();
    document.SetAttribute("ERModel", er_model_name_.c_str());
    document.SetAttribute("DropTables", DropTables ? 1 : 0);
    document.SetAttribute("DeleteDBAfterNoHit", DeleteDBAfterNoHit ? 1 : 0);
    document.SetAttribute("DeleteDBTablesAfterNoHit", DeleteDBTablesAfterNoHit ? 1 : 0);
    if (document.AddChildElement("Tables", nullptr)) {
      document.EnterElement();
      for (auto& table : tables_) table->WriteXML(document);
      document.LeaveElement();
    }
    document.LeaveElement();
    modified_ = false;
    result = true;
  }
  // PutBack works on the finished text, so it follows the last write.
  text = kept_.PutBack(document.text());
  return result;
}

bool CDBTemplateFile::LoadFromString(const std::string& text) {
  tables_.clear();
  er_model_name_.clear();
  // A text without the expected elements leaves these defaults: no model, no tables, three flags
  // true, and still a result of true.
  DropTables = DeleteDBAfterNoHit = DeleteDBTablesAfterNoHit = true;
  CXmlDocument document;
  kept_.Clear();
  document.SetDocument(text);
  // Watch has to come before the first read, and Keep after the last.
  kept_.Watch(document);
  if (document.FindElement("DBTemplateFile")) {
    if (document.FindChildElement("DBTemplate")) {
      document.EnterElement();
      er_model_name_ = document.GetAttribute("ERModel");
      DropTables = document.GetAttributeInt("DropTables") != 0;
      DeleteDBAfterNoHit = document.GetAttributeInt("DeleteDBAfterNoHit") != 0;
      DeleteDBTablesAfterNoHit = document.GetAttributeInt("DeleteDBTablesAfterNoHit") != 0;
      if (document.FindChildElement("Tables")) {
        document.EnterElement();
        while (document.FindChildElement("Table")) {
          document.EnterElement();
          // A local object is enough, since AddTable stores a copy.
          CDBTemplateTable read(this, GetOwner());
          read.ReadXML(document);
          AddTable(read);
          document.LeaveElement();
        }
        document.LeaveElement();
      }
      document.LeaveElement();
    }
  }
  kept_.Keep(document);
  // AddTable raises the flag for each entry read, so it is cleared last.
  modified_ = false;
  return true;
}

void CDBTemplateFile::SetERModelName(const CStringEx& name) {
  er_model_name_ = name;
  modified_ = true;
}

void CDBTemplateFile::AddTable(const CDBTemplateTable& table) {
  auto copy = std::make_unique<CDBTemplateTable>(table);
  // Replaces the source's parent, which CopyFrom brought along; an entry taken from another file
  // would otherwise still point to that file.
  copy->parent = this;
  if (GetOwner() != nullptr && copy->GetOwner() != GetOwner()) copy->AttachToModule(GetOwner());
  tables_.push_back(std::move(copy));
  modified_ = true;
}

CDBTemplateTable* CDBTemplateFile::GetTable(size_t index) const {
  return index < tables_.size() ? tables_[index].get() : nullptr;
}

CDBTemplateTable* CDBTemplateFile::FindTable(const CStringEx& name) const {
  for (const auto& table : tables_) {
    // Adding does not check for duplicate names; the first match wins, here and in RemoveTable.
    if (table->TableName == name) return table.get();
  }
  return nullptr;
}

bool CDBTemplateFile::GetCreateTable(const CStringEx& name) const {
  const CDBTemplateTable* table = FindTable(name);
  return table == nullptr || table->CreateTable;
}

bool CDBTemplateFile::RemoveTable(size_t index) {
  if (index >= tables_.size()) return false;
  tables_.erase(tables_.begin() + static_cast<std::ptrdiff_t>(index));
  modified_ = true;
  return true;
}

bool CDBTemplateFile::RemoveTable(const CStringEx& name) {
  const auto found =
      std::find_if(tables_.begin(), tables_.end(), [&](const auto& table) { return table->TableName == name; });
  if (found == tables_.end()) return false;
  // With entries A, B, B, removing B finds index 1 and leaves A, B. The index overload erases and
  // raises the flag.
  return RemoveTable(static_cast<size_t>(found - tables_.begin()));
}

bool CDBTemplateFile::RemoveAllTables() {
  if (!tables_.empty()) modified_ = true;
  tables_.clear();
  return true;
}

}  // namespace vexo
