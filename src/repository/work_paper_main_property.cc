/*
 * Moves the main properties of templates and stones to and from the "MainProperty" element and
 * keeps their owned items in step with the module and the IFS view. Reading expects the cursor
 * inside the entered element: attributes and expressions fill the fields first, then ReadLists
 * replaces all six lists. Writing adds the element, enters it, fills it and leaves it again. Items
 * arrive in two ways, built in place by ReadLists or copied in by the Add methods through Append.
 * Both take module and view from the property as it stands at that moment; a later SetIFSView
 * still reaches the items that carry a view.
 */
#include "repository/work_paper_main_property.h"

#include "foundation/xml_document.h"
#include "model/xml_attributes.h"

namespace vexo {

namespace {

// One code for each main property class. The base constructor hands it to all four listener bases,
// so they agree on it.
constexpr ListenerCode kStoneMainPropertyListener = 3;
constexpr ListenerCode kTemplateMainPropertyListener = 4;

// Range checks on reading: a value outside 0..bound becomes 0.
constexpr int32_t kTargetForTemplateBound = 2;
constexpr int32_t kSaveTemplateInFormatBound = 20;
// Equals the highest DataFormatCode, kXml. A format with a higher number needs a higher bound
// here, or ReadXML turns it into 0, which is kPlainText. The codes 6 to 10 pass although they have
// no enumerator.
constexpr int32_t kDataFormatBound = 11;
// Shared by View1 and View2. A stored 9 becomes 0, which for View1 is not the 1 that a new object
// starts with.
constexpr int32_t kViewBound = 5;
constexpr int32_t kWorkPaperCopyTypeBound = 6;
// Leaves 0 and 1 as the only values that survive reading.
constexpr int32_t kWorkPaperProcessingModeBound = 1;

// Reads each element of the container into a new item and hands it on.
template <class Make, class Add>
void ReadContainer(CXmlDocument& document, const char* container, const char* entry, Make&& make, Add&& add) {
  // A container that is absent is no error: the list, emptied beforehand by ReadLists, stays
  // empty.
  if (!document.FindChildElement(container)) return;
  document.EnterElement();
  // The search must go on from the element just left. The loop therefore needs every EnterElement
  // matched by a LeaveElement, and an item's ReadXML that leaves the cursor where it found it.
  while (document.FindChildElement(entry)) {
    document.EnterElement();
    auto item = make();
    item->ReadXML(document);
    add(std::move(item));
    document.LeaveElement();
  }
  // Back to the level of the container, so that the next container is looked for among its
  // siblings.
  document.LeaveElement();
}

// Each item adds its own entry element, so the entry name is not passed here. It must match the
// one that ReadLists looks for, such as "Key" inside "Keys".
template <class List>
void WriteContainer(CXmlDocument& document, const char* container, const List& list) {
  // When the container cannot be added, its items are skipped without a report to the caller.
  if (!document.AddChildElement(container, nullptr)) return;
  document.EnterElement();
  for (const auto& item : list) item->WriteXML(document);
  document.LeaveElement();
}

}  // namespace

// The three codes describe one and the same class and must fit together. The module goes to
// CWorkPaperItem, from where GetOwner supplies it to the items; the owner kind is kept for the
// items that ReadLists builds.
CWorkPaperMainProperty::CWorkPaperMainProperty(WorkPaperItemKind kind, ListenerCode code, FieldOwnerKind owner_kind,
                                               CModuleObject* module)
    : CTypedObject(ObjectType::kMainProperty),
      CWorkPaperItem(kind, module),
      CRenameListener2(code),
      CRenameListener3(code),
      CRenameListener4(code),
      CRenameListener5(code),
      owner_kind_(owner_kind) {}

// Frees the items in the order in which the lists are declared. Left to the compiler, the vectors
// would be destroyed in reverse, graphics first.
CWorkPaperMainProperty::~CWorkPaperMainProperty() {
  constants.clear();
  keys.clear();
  texts.clear();
  areas.clear();
  links.clear();
  graphics.clear();
}

// Constants are left out because they carry no view. A new list of items with a view needs its own
// loop here, or its items keep the old name.
void CWorkPaperMainProperty::SetIFSView(const CStringEx& view) {
  IFSView = view;
  for (auto& item : keys) item->SetIFSView(view);
  for (auto& item : texts) item->SetIFSView(view);
  for (auto& item : areas) item->SetIFSView(view);
  for (auto& item : links) item->SetIFSView(view);
  for (auto& item : graphics) item->SetIFSView(view);
}

// Stores a copy, so the caller keeps its item. The template is defined in this file only, so calls
// from another source file would not link.
template <class Item, class List>
void CWorkPaperMainProperty::Append(List& list, const Item& item, bool takes_view) {
  auto copy = std::make_unique<Item>(item);
  // An item from another module moves over to this property's module. Without an owner here there
  // is nothing to attach to, and the copy's own owner stays as it is.
  if (GetOwner() != nullptr && copy->GetOwner() != GetOwner()) copy->AttachToModule(GetOwner());
  // Checked at compile time, so item types without SetIFSView also compile. At run time takes_view
  // decides, and AddConstant passes false.
  if constexpr (requires { copy->SetIFSView(IFSView); }) {
    if (takes_view) copy->SetIFSView(IFSView);
  }
  list.push_back(std::move(copy));
}

void CWorkPaperMainProperty::AddConstant(const CWorkPaperConstant& item) { Append(constants, item, false); }
void CWorkPaperMainProperty::AddKey(const CWorkPaperKey& item) { Append(keys, item, true); }
void CWorkPaperMainProperty::AddText(const CWorkPaperText& item) { Append(texts, item, true); }
void CWorkPaperMainProperty::AddArea(const CWorkPaperArea& item) { Append(areas, item, true); }
void CWorkPaperMainProperty::AddLink(const CWorkPaperLink& item) { Append(links, item, true); }
void CWorkPaperMainProperty::AddGraphic(const CWorkPaperGraphic& item) { Append(graphics, item, true); }

// The list keeps ownership. With two constants, indexes 0 and 1 give an item and 2 gives null.
CWorkPaperConstant* CWorkPaperMainProperty::GetConstant(size_t index) const {
  return index < constants.size() ? constants[index].get() : nullptr;
}

// Appends to what the vector already holds and keeps duplicates; a caller that wants only these
// names passes an empty vector.
void CWorkPaperMainProperty::GetConstantNames(std::vector<CStringEx>& names) const {
  for (const auto& constant : constants) names.push_back(constant->Name);
}

void CWorkPaperMainProperty::WriteLists(CXmlDocument& document) const {
  WriteContainer(document, "Constants", constants);
  WriteContainer(document, "Keys", keys);
  WriteContainer(document, "Texts", texts);
  WriteContainer(document, "Areas", areas);
  WriteContainer(document, "Links", links);
  WriteContainer(document, "Graphics", graphics);
}

// Clearing first makes a second read replace the items instead of adding to them. IFSView must be
// up to date before the call, since the new items are built with it.
void CWorkPaperMainProperty::ReadLists(CXmlDocument& document) {
  RemoveAllConstants();
  RemoveAllKeys();
  RemoveAllTexts();
  RemoveAllAreas();
  RemoveAllLinks();
  RemoveAllGraphics();
  CModuleObject* module = GetOwner();
  const auto kind = static_cast<int32_t>(owner_kind_);
  // Items go straight into the list instead of through Append: they are already built with this
  // module, so neither a copy nor a new attachment is needed. Constants take no owner kind and no
  // view.
  ReadContainer(
      document, "Constants", "Constant", [&] { return std::make_unique<CWorkPaperConstant>(module); },
      [&](auto item) { constants.push_back(std::move(item)); });
  ReadContainer(
      document, "Keys", "Key", [&] { return std::make_unique<CWorkPaperKey>(kind, IFSView, module); },
      [&](auto item) { keys.push_back(std::move(item)); });
  ReadContainer(
      document, "Texts", "Text", [&] { return std::make_unique<CWorkPaperText>(kind, IFSView, module); },
      [&](auto item) { texts.push_back(std::move(item)); });
  ReadContainer(
      document, "Areas", "Area", [&] { return std::make_unique<CWorkPaperArea>(kind, IFSView, module); },
      [&](auto item) { areas.push_back(std::move(item)); });
  ReadContainer(
      document, "Links", "Link", [&] { return std::make_unique<CWorkPaperLink>(kind, IFSView, module); },
      [&](auto item) { links.push_back(std::move(item)); });
  ReadContainer(
      document, "Graphics", "Graphic", [&] { return std::make_unique<CWorkPaperGraphic>(kind, IFSView, module); },
      [&](auto item) { graphics.push_back(std::move(item)); });
}

// Template

CTemplateMainProperty::CTemplateMainProperty(CModuleObject* module)
    : CWorkPaperMainProperty(WorkPaperItemKind::kTemplateMainProperty, kTemplateMainPropertyListener,
                             FieldOwnerKind::kTemplate, module) {}

CTemplateMainProperty::~CTemplateMainProperty() = default;

// Returns false before anything is written when the element cannot be added. Values go out without
// range checks: a DataFormat of 12 set in memory is written as it is and becomes 0 on the next
// read.
bool CTemplateMainProperty::WriteXML(CXmlDocument& document) const {
  if (!document.AddChildElement("MainProperty", nullptr)) return false;
  document.EnterElement();
  XmlWriteForm form(document);
  form.Text("Name", Name);
  form.Text("Comment", Comment);
  form.Text("Autor", Autor);
  form.Int("SourceViewActive", SourceViewActive);
  form.Int("TargetForTemplate", TargetForTemplate);
  form.Int("SaveTemplateInFormat", SaveTemplateInFormat);
  form.Int("TemplateFileIcon", TemplateFileIcon);
  form.Text("SymbolicDBName", SymbolicDBName);
  form.Int("DataFormat", DataFormat);
  form.Int("View1", View1);
  form.Int("View2", View2);
  form.Text("IFSView", IFSView);
  form.Bool("UseIFSView", UseIFSView);
  form.Text("IFSTargetEntity", IFSTargetEntity);
  form.Bool("UseIFSTargetEntity", UseIFSTargetEntity);
  form.Text("StoneOrTemplate", StoneOrTemplate);
  form.Bool("UseStoneOrTemplate", UseStoneOrTemplate);
  form.Int("WorkPaperCopyType", WorkPaperCopyType);
  form.Int("WorkPaperProcessingMode", WorkPaperProcessingMode);
  // The expressions write into the entered element too, ahead of the lists, and must leave the
  // cursor there for those that follow.
  visibility.WriteXML(document);
  tag.WriteXML(document);
  file_show_name.WriteXML(document);
  file_name.WriteXML(document);
  folder.WriteXML(document);
  db_name.WriteXML(document);
  WriteLists(document);
  document.LeaveElement();
  return true;
}

// Fills an existing object: the lists are replaced, while the other fields are handled one by one
// through the form.
void CTemplateMainProperty::ReadXML(CXmlDocument& document) {
  XmlReadForm form(document);
  form.Text("Name", Name);
  form.Text("Comment", Comment);
  form.Text("Autor", Autor);
  form.Int("SourceViewActive", SourceViewActive);
  form.Clamped("TargetForTemplate", TargetForTemplate, 0, kTargetForTemplateBound, 0);
  form.Clamped("SaveTemplateInFormat", SaveTemplateInFormat, 0, kSaveTemplateInFormatBound, 0);
  form.Int("TemplateFileIcon", TemplateFileIcon);
  form.Text("SymbolicDBName", SymbolicDBName);
  form.Clamped("DataFormat", DataFormat, 0, kDataFormatBound, 0);
  form.Clamped("View1", View1, 0, kViewBound, 0);
  form.Clamped("View2", View2, 0, kViewBound, 0);
  // Goes through SetIFSView rather than the form so that items already present follow. It must
  // come before ReadLists, which hands the view to each new item.
  SetIFSView(document.GetAttribute("IFSView"));
  form.Bool("UseIFSView", UseIFSView);
  form.Text("IFSTargetEntity", IFSTargetEntity);
  form.Bool("UseIFSTargetEntity", UseIFSTargetEntity);
  form.Text("StoneOrTemplate", StoneOrTemplate);
  form.Bool("UseStoneOrTemplate", UseStoneOrTemplate);
  form.Clamped("WorkPaperCopyType", WorkPaperCopyType, 0, kWorkPaperCopyTypeBound, 0);
  form.Clamped("WorkPaperProcessingMode", WorkPaperProcessingMode, 0, kWorkPaperProcessingModeBound, 0);
  visibility.ReadXML(document);
  tag.ReadXML(document);
  file_show_name.ReadXML(document);
  file_name.ReadXML(document);
  folder.ReadXML(document);
  db_name.ReadXML(document);
  ReadLists(document);
}

// Fetches the name alone, without building a property. The cursor must be inside "MainProperty".
// The result is true whatever the attribute holds, so it does not tell whether there is a name.
bool CTemplateMainProperty::ReadName(CXmlDocument& document, CStringEx& name) {
  name = document.GetAttribute("Name");
  return true;
}

// Stone

CStoneMainProperty::CStoneMainProperty(CModuleObject* module)
    : CWorkPaperMainProperty(WorkPaperItemKind::kStoneMainProperty, kStoneMainPropertyListener, FieldOwnerKind::kStone,
                             module) {}

CStoneMainProperty::~CStoneMainProperty() = default;

// Has the same frame as the template's version, but with the stone's own StoneOrTemplateRef and
// AddOnValue and with only two expressions. A field added here needs its counterpart in ReadXML,
// or it is lost on the next load.
bool CStoneMainProperty::WriteXML(CXmlDocument& document) const {
  if (!document.AddChildElement("MainProperty", nullptr)) return false;
  document.EnterElement();
  XmlWriteForm form(document);
  form.Text("Name", Name);
  form.Text("Comment", Comment);
  form.Text("Autor", Autor);
  form.Int("SourceViewActive", SourceViewActive);
  form.Text("IFSView", IFSView);
  form.Bool("UseIFSView", UseIFSView);
  form.Text("IFSTargetEntity", IFSTargetEntity);
  form.Bool("UseIFSTargetEntity", UseIFSTargetEntity);
  form.Text("StoneOrTemplate", StoneOrTemplate);
  form.Bool("UseStoneOrTemplate", UseStoneOrTemplate);
  form.Text("StoneOrTemplateRef", StoneOrTemplateRef);
  form.Int("WorkPaperCopyType", WorkPaperCopyType);
  form.Int("WorkPaperProcessingMode", WorkPaperProcessingMode);
  form.Text("AddOnValue", AddOnValue);
  form.Int("DataFormat", DataFormat);
  form.Int("View1", View1);
  form.Int("View2", View2);
  visibility.WriteXML(document);
  tag.WriteXML(document);
  WriteLists(document);
  document.LeaveElement();
  return true;
}

void CStoneMainProperty::ReadXML(CXmlDocument& document) {
  XmlReadForm form(document);
  form.Text("Name", Name);
  form.Text("Comment", Comment);
  form.Text("Autor", Autor);
  form.Int("SourceViewActive", SourceViewActive);
  // Read ahead of the remaining attributes, unlike the order in WriteXML. Attributes are found by
  // name, so this works as long as both expressions leave the cursor inside "MainProperty".
  visibility.ReadXML(document);
  tag.ReadXML(document);
  SetIFSView(document.GetAttribute("IFSView"));
  form.Bool("UseIFSView", UseIFSView);
  form.Text("IFSTargetEntity", IFSTargetEntity);
  form.Bool("UseIFSTargetEntity", UseIFSTargetEntity);
  form.Text("StoneOrTemplate", StoneOrTemplate);
  form.Bool("UseStoneOrTemplate", UseStoneOrTemplate);
  form.Text("StoneOrTemplateRef", StoneOrTemplateRef);
  form.Clamped("WorkPaperCopyType", WorkPaperCopyType, 0, kWorkPaperCopyTypeBound, 0);
  form.Clamped("WorkPaperProcessingMode", WorkPaperProcessingMode, 0, kWorkPaperProcessingModeBound, 0);
  form.Text("AddOnValue", AddOnValue);
  form.Clamped("DataFormat", DataFormat, 0, kDataFormatBound, 0);
  form.Clamped("View1", View1, 0, kViewBound, 0);
  form.Clamped("View2", View2, 0, kViewBound, 0);
  // Comes last because the items need the IFSView set above.
  ReadLists(document);
}

// Works like the template's ReadName: the cursor must be inside the element, and the result is
// true in every case.
bool CStoneMainProperty::ReadName(CXmlDocument& document, CStringEx& name) {
  name = document.GetAttribute("Name");
  return true;
}

}  // namespace vexo
