#include "repository/work_paper_fields.h"

#include "foundation/xml_document.h"

namespace vexo {

namespace {

constexpr ListenerCode kKeyListener = 6;
constexpr ListenerCode kTextListener = 7;
constexpr ListenerCode kAreaListener = 8;
constexpr ListenerCode kLinkListener = 9;
constexpr ListenerCode kGraphicListener = 10;

// Adds and enters the item's element, writes, leaves; false when the element
// cannot be added.
template <class Body>
bool WriteElement(CXmlDocument& document, const char* name, Body&& body) {
  if (!document.AddChildElement(name, nullptr)) return false;
  document.EnterElement();
  body();
  document.LeaveElement();
  return true;
}

void WriteNameAndComment(CXmlDocument& document, const CStringEx& name, const CStringEx& comment) {
  document.SetAttribute("Name", name.c_str());
  document.SetAttribute("Comment", comment.c_str());
}

}  // namespace

// Constant

CWorkPaperConstant::CWorkPaperConstant(CModuleObject* module)
    : CTypedObject(ObjectType::kWorkPaperConstant), CWorkPaperItem(WorkPaperItemKind::kConstant, module) {}

CWorkPaperConstant::CWorkPaperConstant(const CWorkPaperConstant& other)
    : CSyncEngineBase(), CModuleItem(), CTypedObject(other), CWorkPaperItem(other) {
  CopyFrom(&other);
}

CWorkPaperConstant::~CWorkPaperConstant() = default;

void CWorkPaperConstant::CopyFrom(const CWorkPaperConstant* source) {
  if (source == nullptr || source == this) return;
  Name = source->Name;
  Comment = source->Comment;
}

bool CWorkPaperConstant::WriteXML(CXmlDocument& document) const {
  return WriteElement(document, "Constant", [&] { WriteNameAndComment(document, Name, Comment); });
}

bool CWorkPaperConstant::ReadXML(CXmlDocument& document) {
  Name = document.GetAttribute("Name");
  Comment = document.GetAttribute("Comment");
  return true;
}

CWorkPaperConstantCopy::CWorkPaperConstantCopy(const CWorkPaperConstantCopy& other)
    : CSyncEngineBase(), CModuleItem(), CWorkPaperConstant(other) {}

CWorkPaperConstantCopy::~CWorkPaperConstantCopy() = default;

bool CWorkPaperConstantCopy::WriteXML(CXmlDocument& document) const {
  bool inner = false;
  if (!WriteElement(document, "Constant", [&] { inner = CWorkPaperConstant::WriteXML(document); })) return false;
  return inner;
}

bool CWorkPaperConstantCopy::ReadXML(CXmlDocument& document) {
  if (!document.FindChildElement("Constant")) return false;
  document.EnterElement();
  CWorkPaperConstant::ReadXML(document);
  document.LeaveElement();
  return true;
}

// Key value

CTextTableKeyValue::CTextTableKeyValue(const CTextTableKeyValue* source)
    : value(ExpressionKind::kKeyFieldValueAssignment) {
  if (source == nullptr) return;
  KeyColumn = source->KeyColumn;
  value.Assign(&source->value);
}

bool CTextTableKeyValue::WriteXML(CXmlDocument& document) const {
  document.SetAttribute("KeyColumn", KeyColumn.c_str());
  value.WriteXML(document);
  return true;
}

bool CTextTableKeyValue::ReadXML(CXmlDocument& document) {
  KeyColumn = document.GetAttribute("KeyColumn");
  value.ReadXML(document);
  return true;
}

// Common field part

CWorkPaperField::CWorkPaperField(ObjectType type, WorkPaperItemKind kind, ListenerCode code, int32_t owner_kind,
                                 const CStringEx& ifs_view, CModuleObject* module)
    : CTypedObject(type),
      CWorkPaperItem(kind, module),
      CRenameListener2(code),
      CRenameListener3(code),
      CRenameListener4(code),
      owner_kind(owner_kind),
      ifs_view(ifs_view) {}

CWorkPaperField::CWorkPaperField(const CWorkPaperField& other)
    : CSyncEngineBase(),
      CModuleItem(),
      CTypedObject(other),
      CWorkPaperItem(other),
      CRenameListener2(other),
      CRenameListener3(other),
      CRenameListener4(other),
      owner_kind(other.owner_kind) {}

CWorkPaperField::~CWorkPaperField() = default;

void CWorkPaperField::CopyCommon(const CWorkPaperField& source) {
  ifs_view = source.ifs_view;
  Name = source.Name;
  Comment = source.Comment;
}

// Key

CWorkPaperKey::CWorkPaperKey(int32_t owner_kind, const CStringEx& ifs_view, CModuleObject* module)
    : CWorkPaperField(ObjectType::kWorkPaperKey, WorkPaperItemKind::kKey, kKeyListener, owner_kind, ifs_view, module) {}

CWorkPaperKey::CWorkPaperKey(const CWorkPaperKey& other) : CSyncEngineBase(), CModuleItem(), CWorkPaperField(other) {
  CopyFrom(&other);
}

CWorkPaperKey::~CWorkPaperKey() = default;

void CWorkPaperKey::CopyFrom(const CWorkPaperKey* source) {
  if (source == nullptr || source == this) return;
  CopyCommon(*source);
  visibility.Assign(&source->visibility);
  tag.Assign(&source->tag);
  TextTable = source->TextTable;
  TextColumn = source->TextColumn;
  RemoveAllKeyValues();
  for (const auto& key_value : source->key_values) AddKeyValue(key_value.get());
  owner_kind = source->owner_kind;
}

void CWorkPaperKey::AddKeyValue(const CTextTableKeyValue* key_value) {
  key_values.push_back(std::make_unique<CTextTableKeyValue>(key_value));
}

bool CWorkPaperKey::RemoveAllKeyValues() {
  key_values.clear();
  return true;
}

bool CWorkPaperKey::WriteXML(CXmlDocument& document) const {
  return WriteElement(document, "Key", [&] {
    WriteNameAndComment(document, Name, Comment);
    visibility.WriteXML(document);
    tag.WriteXML(document);
    document.SetAttribute("TextTable", TextTable.c_str());
    document.SetAttribute("TextColumn", TextColumn.c_str());
    WriteElement(document, "KeyValues", [&] {
      for (const auto& key_value : key_values) {
        WriteElement(document, "KeyValue", [&] { key_value->WriteXML(document); });
      }
    });
  });
}

bool CWorkPaperKey::ReadXML(CXmlDocument& document) {
  Name = document.GetAttribute("Name");
  Comment = document.GetAttribute("Comment");
  visibility.ReadXML(document);
  tag.ReadXML(document);
  TextTable = document.GetAttribute("TextTable");
  TextColumn = document.GetAttribute("TextColumn");
  RemoveAllKeyValues();
  if (document.FindChildElement("KeyValues")) {
    document.EnterElement();
    while (document.FindChildElement("KeyValue")) {
      document.EnterElement();
      CTextTableKeyValue read;
      read.ReadXML(document);
      AddKeyValue(&read);
      document.LeaveElement();
    }
    document.LeaveElement();
  }
  return true;
}

// Text

CWorkPaperText::CWorkPaperText(int32_t owner_kind, const CStringEx& ifs_view, CModuleObject* module)
    : CWorkPaperField(ObjectType::kWorkPaperText, WorkPaperItemKind::kText, kTextListener, owner_kind, ifs_view,
                      module) {}

CWorkPaperText::CWorkPaperText(const CWorkPaperText& other) : CSyncEngineBase(), CModuleItem(), CWorkPaperField(other) {
  CopyFrom(&other);
}

CWorkPaperText::~CWorkPaperText() = default;

void CWorkPaperText::CopyFrom(const CWorkPaperText* source) {
  if (source == nullptr || source == this) return;
  CopyCommon(*source);
  visibility.Assign(&source->visibility);
  tag.Assign(&source->tag);
  content.Assign(&source->content);
  ContentTextMask = source->ContentTextMask;
  owner_kind = source->owner_kind;
}

bool CWorkPaperText::WriteXML(CXmlDocument& document) const {
  return WriteElement(document, "Text", [&] {
    WriteNameAndComment(document, Name, Comment);
    visibility.WriteXML(document);
    tag.WriteXML(document);
    content.WriteXML(document);
    document.SetAttribute("ContentTextMask", ContentTextMask.c_str());
  });
}

bool CWorkPaperText::ReadXML(CXmlDocument& document) {
  Name = document.GetAttribute("Name");
  Comment = document.GetAttribute("Comment");
  visibility.ReadXML(document);
  tag.ReadXML(document);
  content.ReadXML(document);
  ContentTextMask = document.GetAttribute("ContentTextMask");
  return true;
}

// Link

CWorkPaperLink::CWorkPaperLink(int32_t owner_kind, const CStringEx& ifs_view, CModuleObject* module)
    : CWorkPaperField(ObjectType::kWorkPaperLink, WorkPaperItemKind::kLink, kLinkListener, owner_kind, ifs_view,
                      module) {}

CWorkPaperLink::CWorkPaperLink(const CWorkPaperLink& other) : CSyncEngineBase(), CModuleItem(), CWorkPaperField(other) {
  CopyFrom(&other);
}

CWorkPaperLink::~CWorkPaperLink() = default;

void CWorkPaperLink::CopyFrom(const CWorkPaperLink* source) {
  if (source == nullptr || source == this) return;
  CopyCommon(*source);
  visibility.Assign(&source->visibility);
  address.Assign(&source->address);
  quick_info.Assign(&source->quick_info);
  tag.Assign(&source->tag);
  TargetFrame = source->TargetFrame;
  owner_kind = source->owner_kind;
}

bool CWorkPaperLink::WriteXML(CXmlDocument& document) const {
  return WriteElement(document, "Link", [&] {
    WriteNameAndComment(document, Name, Comment);
    visibility.WriteXML(document);
    address.WriteXML(document);
    quick_info.WriteXML(document);
    tag.WriteXML(document);
    document.SetAttribute("TargetFrame", TargetFrame.c_str());
  });
}

bool CWorkPaperLink::ReadXML(CXmlDocument& document) {
  Name = document.GetAttribute("Name");
  Comment = document.GetAttribute("Comment");
  visibility.ReadXML(document);
  address.ReadXML(document);
  quick_info.ReadXML(document);
  tag.ReadXML(document);
  TargetFrame = document.GetAttribute("TargetFrame");
  return true;
}

// Graphic

CWorkPaperGraphic::CWorkPaperGraphic(int32_t owner_kind, const CStringEx& ifs_view, CModuleObject* module)
    : CWorkPaperField(ObjectType::kWorkPaperGraphic, WorkPaperItemKind::kGraphic, kGraphicListener, owner_kind,
                      ifs_view, module) {}

CWorkPaperGraphic::CWorkPaperGraphic(const CWorkPaperGraphic& other)
    : CSyncEngineBase(), CModuleItem(), CWorkPaperField(other) {
  CopyFrom(&other);
}

CWorkPaperGraphic::~CWorkPaperGraphic() = default;

void CWorkPaperGraphic::CopyFrom(const CWorkPaperGraphic* source) {
  if (source == nullptr || source == this) return;
  CopyCommon(*source);
  visibility.Assign(&source->visibility);
  pic_file_name_local.Assign(&source->pic_file_name_local);
  pic_file_name.Assign(&source->pic_file_name);
  quick_info.Assign(&source->quick_info);
  tag.Assign(&source->tag);
  PicSizeInPercent = source->PicSizeInPercent;
  PicWidth = source->PicWidth;
  PicHeight = source->PicHeight;
  owner_kind = source->owner_kind;
}

bool CWorkPaperGraphic::WriteXML(CXmlDocument& document) const {
  return WriteElement(document, "Graphic", [&] {
    WriteNameAndComment(document, Name, Comment);
    visibility.WriteXML(document);
    pic_file_name_local.WriteXML(document);
    pic_file_name.WriteXML(document);
    quick_info.WriteXML(document);
    tag.WriteXML(document);
    document.SetAttribute("PicSizeInPercent", PicSizeInPercent);
    document.SetAttribute("PicWidth", PicWidth);
    document.SetAttribute("PicHeight", PicHeight);
  });
}

bool CWorkPaperGraphic::ReadXML(CXmlDocument& document) {
  Name = document.GetAttribute("Name");
  Comment = document.GetAttribute("Comment");
  visibility.ReadXML(document);
  pic_file_name_local.ReadXML(document);
  pic_file_name.ReadXML(document);
  quick_info.ReadXML(document);
  tag.ReadXML(document);
  PicSizeInPercent = document.GetAttributeInt("PicSizeInPercent");
  PicWidth = document.GetAttributeInt("PicWidth");
  PicHeight = document.GetAttributeInt("PicHeight");
  return true;
}

// Area

CWorkPaperArea::CWorkPaperArea(int32_t owner_kind, const CStringEx& ifs_view, CModuleObject* module)
    : CWorkPaperField(ObjectType::kWorkPaperArea, WorkPaperItemKind::kArea, kAreaListener, owner_kind, ifs_view,
                      module) {}

CWorkPaperArea::CWorkPaperArea(const CWorkPaperArea& other) : CSyncEngineBase(), CModuleItem(), CWorkPaperField(other) {
  CopyFrom(&other);
}

CWorkPaperArea::~CWorkPaperArea() = default;

void CWorkPaperArea::CopyFrom(const CWorkPaperArea* source) {
  if (source == nullptr || source == this) return;
  CopyCommon(*source);
  visibility.Assign(&source->visibility);
  owner_kind = source->owner_kind;
  visible = source->visible;
  visibility_values = source->visibility_values;
}

bool CWorkPaperArea::WriteXML(CXmlDocument& document) const {
  return WriteElement(document, "Area", [&] {
    WriteNameAndComment(document, Name, Comment);
    visibility.WriteXML(document);
  });
}

bool CWorkPaperArea::ReadXML(CXmlDocument& document) {
  Name = document.GetAttribute("Name");
  Comment = document.GetAttribute("Comment");
  visibility.ReadXML(document);
  return true;
}

}  // namespace vexo
