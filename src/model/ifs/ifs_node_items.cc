#include "model/ifs/ifs_node_items.h"

#include "model/xml_attributes.h"

namespace vexo {

namespace {

constexpr ListenerCode kVariableListener = 20;
constexpr ListenerCode kAssignmentListener = 19;
constexpr ListenerCode kPreProcessListener = 21;
constexpr ListenerCode kPostProcessListener = 22;
constexpr ListenerCode kGlobalERTableListener = 27;

}  // namespace

CIFSField::CIFSField(CModuleObject* module)
    : CTypedObject(ObjectType::kIFSField), CIFSItem(IFSItemKind::kField, module) {}

CIFSField::CIFSField(const CIFSField& other)
    : CSyncEngineBase(),
      CModuleItem(),
      CTypedObject(other),
      CIFSItem(other),
      name_(other.name_),
      comment_(other.comment_) {}

CIFSField::~CIFSField() = default;

bool CIFSField::WriteXML(CXmlDocument& document) const { return WriteDescribedElement(document, "Field", *this); }

bool CIFSField::ReadXML(CXmlDocument& document) {
  ReadDescribed(document, *this);
  return true;
}

CVariable::CVariable(CModuleObject* module)
    : CTypedObject(ObjectType::kVariable),
      CIFSItem(IFSItemKind::kVariable, module),
      CRenameListener1(kVariableListener) {}

CVariable::CVariable(const CVariable& other)
    : CSyncEngineBase(),
      CModuleItem(),
      CTypedObject(other),
      CIFSItem(other),
      CRenameListener1(other),
      owner_node_(other.owner_node_),
      name_(other.name_),
      comment_(other.comment_),
      type_(other.type_),
      defined_size_(other.defined_size_) {}

CVariable::~CVariable() = default;

bool CVariable::WriteXML(CXmlDocument& document) const { return WriteDescribedElement(document, "Variable", *this); }

bool CVariable::ReadXML(CXmlDocument& document) {
  ReadDescribed(document, *this);
  return true;
}

CAssignment::CAssignment(CModuleObject* module)
    : CTypedObject(ObjectType::kAssignment),
      CIFSItem(IFSItemKind::kAssignment, module),
      CRenameListener2(kAssignmentListener),
      CRenameListener3(kAssignmentListener),
      CRenameListener4(kAssignmentListener) {}

CAssignment::CAssignment(const CAssignment& other)
    : CSyncEngineBase(),
      CModuleItem(),
      CTypedObject(ObjectType::kAssignment),
      CIFSItem(other),
      CRenameListener2(other),
      CRenameListener3(other),
      CRenameListener4(other),
      Assignment(other.Assignment),
      AssignField(other.AssignField),
      AssignValue(other.AssignValue),
      owner_node_(other.owner_node_),
      name_(other.name_),
      table_(other.table_) {}

CAssignment::~CAssignment() = default;

bool CAssignment::WriteXML(CXmlDocument& document) const {
  return WriteDescribedElement(document, "Assignment", *this);
}

bool CAssignment::ReadXML(CXmlDocument& document) {
  ReadDescribed(document, *this);
  return true;
}

CPrePostProcess::CPrePostProcess(bool pre, CModuleObject* module)
    : CTypedObject(pre ? ObjectType::kPreProcess : ObjectType::kPostProcess),
      CIFSItem(pre ? IFSItemKind::kPreProcess : IFSItemKind::kPostProcess, module),
      CRenameListener2(pre ? kPreProcessListener : kPostProcessListener),
      CRenameListener3(pre ? kPreProcessListener : kPostProcessListener),
      CRenameListener4(pre ? kPreProcessListener : kPostProcessListener),
      CRenameListener5(pre ? kPreProcessListener : kPostProcessListener),
      pre_(pre) {}

CPrePostProcess::CPrePostProcess(const CPrePostProcess& other)
    : CSyncEngineBase(),
      CModuleItem(),
      CTypedObject(other),
      CIFSItem(other),
      CRenameListener2(other),
      CRenameListener3(other),
      CRenameListener4(other),
      CRenameListener5(other),
      Visibility(other.Visibility),
      owner_node_(other.owner_node_),
      pre_(other.pre_),
      name_(other.name_),
      stone_(other.stone_) {}

CPrePostProcess::~CPrePostProcess() = default;

bool CPrePostProcess::WriteXML(CXmlDocument& document) const {
  return WriteDescribedElement(document, pre_ ? "PreProcess" : "PostProcess", *this);
}

bool CPrePostProcess::ReadXML(CXmlDocument& document) {
  ReadDescribed(document, *this);
  return true;
}

CGlobalERTable::CGlobalERTable(CModuleObject* module)
    : CTypedObject(ObjectType::kGlobalERTable),
      CIFSItem(IFSItemKind::kGlobalERTable, module),
      CRenameListener3(kGlobalERTableListener) {}

CGlobalERTable::CGlobalERTable(const CGlobalERTable& other)
    : CSyncEngineBase(),
      CModuleItem(),
      CTypedObject(other),
      CIFSItem(other),
      CRenameListener3(other),
      TableIsTemporary(other.TableIsTemporary),
      Ready(other.Ready),
      owner_node_(other.owner_node_),
      name_(other.name_),
      global_er_table_name_(other.global_er_table_name_),
      run_table_name_(other.run_table_name_) {}

CGlobalERTable::~CGlobalERTable() = default;

bool CGlobalERTable::WriteXML(CXmlDocument& document) const {
  return WriteDescribedElement(document, "GlobalERTable", *this);
}

bool CGlobalERTable::ReadXML(CXmlDocument& document) {
  ReadDescribed(document, *this);
  return true;
}

}  // namespace vexo
