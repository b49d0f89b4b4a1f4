// The work-paper XML of a format worker: "WorkPaper_1Stage" with "Format"
// and "Type", holding "WorkPaper_2Stage" with the settings, "Data", the four
// item lists and one nested "WorkPaper_1Stage" per child worker.
#include "foundation/xml_document.h"
#include "repository/work_paper_fields.h"
#include "repository/work_paper_result_copies.h"
#include "workpaper/addons/add_on_manager.h"
#include "workpaper/worker/format_worker.h"
#include "workpaper/wrappers/format_worker_wrapper.h"

namespace vexo {

namespace {

constexpr const char* kStage1 = "WorkPaper_1Stage";
constexpr const char* kStage2 = "WorkPaper_2Stage";
// SaveToString parses this skeleton first, so that WriteStage1 has the "WorkPaperContent" root to
// put the outermost work paper into.
constexpr const char* kEmptyContent =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\r\n<WorkPaperContent></WorkPaperContent>\r\n";

// Pairs an attribute name with a pointer to the member it stands for, so that writing and reading
// run over one table and their names cannot drift apart. The row {"Type", &CFormatWorker::Type},
// for instance, stores this->Type as attribute "Type".
struct IntAttribute {
  const char* name;
  int32_t CFormatWorker::*member;
};
struct TextAttribute {
  const char* name;
  std::string CFormatWorker::*member;
};

// A further whole-number setting needs just a row here to be both saved and read back. "Format" is
// the exception: it is written from this table, but ReadStage2 passes over it.
constexpr IntAttribute kIntAttributes[] = {
    {"Format", &CFormatWorker::Format},
    {"Type", &CFormatWorker::Type},
    {"TemplateTarget", &CFormatWorker::TemplateTarget},
    {"SaveTemplateInFormat", &CFormatWorker::SaveTemplateInFormat},
    {"CopyType", &CFormatWorker::CopyType},
};
constexpr TextAttribute kTextAttributes[] = {
    {"AddOnValue", &CFormatWorker::AddOnValue},   {"TokenToReplace", &CFormatWorker::TokenToReplace},
    {"TagProperty", &CFormatWorker::TagProperty}, {"Name", &CFormatWorker::Name},
    {"Comment", &CFormatWorker::Comment},         {"FileShowName", &CFormatWorker::FileShowName},
    {"Folder", &CFormatWorker::Folder},           {"File", &CFormatWorker::File},
    {"ERModelName", &CFormatWorker::ERModelName}, {"SymbolicDBName", &CFormatWorker::SymbolicDBName},
    {"DBName", &CFormatWorker::DBName},           {"Provider", &CFormatWorker::Provider},
};

// The container is written for an empty list too. Enter and leave are paired here, so the cursor
// ends where it began and the next container becomes a sibling of this one.
template <typename Item>
void WriteList(CXmlDocument& xml, const char* container, const std::vector<std::unique_ptr<Item>>& items) {
  if (!xml.AddChildElement(container, nullptr)) return;
  xml.EnterElement();
  for (const auto& item : items) item->WriteXML(xml);
  xml.LeaveElement();
}

// Reads every `element` of `container` into a fresh item handed to `keep`.
template <typename Item, typename Keep>
void ReadList(CXmlDocument& xml, const char* container, const char* element, Keep keep) {
  // An absent container reads as an empty list, not as an error.
  if (!xml.FindChildElement(container)) return;
  xml.EnterElement();
  while (xml.FindChildElement(element)) {
    xml.EnterElement();
    Item item;
    // An item that cannot be read is dropped and the rest of the list is still read. `keep` gets a
    // reference to a local that dies with this turn of the loop, so it has to copy what it wants
    // to hold.
    if (item.ReadXML(xml)) keep(item);
    xml.LeaveElement();
  }
  xml.LeaveElement();
}

}  // namespace

bool CFormatWorker::WriteStage1(CXmlDocument& xml) {
  if (!xml.AddChildElement(kStage1, nullptr)) return false;
  xml.EnterElement();
  // Format and type stand on the outer element because the child readers need them first: they
  // create the worker from these two and only then let it read the inner stage.
  xml.SetAttribute("Format", GetFormat());
  xml.SetAttribute("Type", GetType());
  if (!WriteData(xml)) return false;
  xml.LeaveElement();
  return true;
}

bool CFormatWorker::WriteData(CXmlDocument& xml) {
  if (!WriteStage2(xml)) return false;
  if (!xml.AddChildElement("Data", GetData().c_str())) return false;
  return WriteLists(xml);
}

// On success the cursor is still inside "WorkPaper_2Stage". WriteData relies on that to add "Data"
// and the lists there, and the last LeaveElement of WriteLists closes the level.
bool CFormatWorker::WriteStage2(CXmlDocument& xml) {
  if (!xml.AddChildElement(kStage2, nullptr)) return false;
  xml.EnterElement();
  for (const IntAttribute& attribute : kIntAttributes) xml.SetAttribute(attribute.name, this->*attribute.member);
  for (const TextAttribute& attribute : kTextAttributes) {
    xml.SetAttribute(attribute.name, (this->*attribute.member).c_str());
  }
  return true;
}

bool CFormatWorker::WriteLists(CXmlDocument& xml) {
  WriteList(xml, "Constants", constants_);
  WriteList(xml, "Keys", keys_);
  WriteList(xml, "Texts", texts_);
  WriteList(xml, "Areas", areas_);
  // Children follow the four lists inside the parent's second stage. WriteData calls this method
  // again for each child, so a tree of any depth is written.
  for (CFormatWorker* child : children_) {
    if (!xml.AddChildElement(kStage1, nullptr)) return false;
    xml.EnterElement();
    xml.SetAttribute("Format", child->GetFormat());
    xml.SetAttribute("Type", child->GetType());
    if (!child->WriteData(xml)) return false;
    xml.LeaveElement();
  }
  // Closes the level that WriteStage2 opened; this method has not entered it itself.
  xml.LeaveElement();
  return true;
}

bool CFormatWorker::SaveToString(std::string& text) {
  CXmlDocument xml;
  if (!xml.SetDocument(kEmptyContent)) return false;
  if (!xml.FindElement("WorkPaperContent")) return false;
  if (!WriteStage1(xml)) return false;
  // Assigned once everything is written, so a failed save leaves the caller's string as it was.
  text = xml.text();
  return true;
}

// Expects the cursor in a "WorkPaper_1Stage" and returns it there on true as on false, so callers
// can leave that element without looking at the result. With a null wrapper, items and children go
// into this worker, otherwise into the wrapper's tree.
bool CFormatWorker::ReadStage1(CFormatWorkerWrapper* wrapper, CXmlDocument& xml) {
  if (!ReadStage2(wrapper, xml)) return false;
  if (!xml.FindChildElement("Data")) {
    xml.LeaveElement();  // back out of "WorkPaper_2Stage"
    return false;
  }
  xml.EnterElement();
  const std::string data = xml.GetData();
  xml.LeaveElement();
  SetData(data);
  return ReadLists(wrapper, xml);
}

// On failure the cursor has not moved; on success it is inside the second stage, and ReadStage1 or
// ReadLists has to leave it.
bool CFormatWorker::ReadStage2(CFormatWorkerWrapper*, CXmlDocument& xml) {
  if (!xml.FindChildElement(kStage2)) return false;
  xml.EnterElement();
  // The format stays that of the add-on that made the worker, which the
  // first stage named: a second-stage format that differs or is missing
  // would save a work paper that reads back as another kind, or not at all.
  for (const IntAttribute& attribute : kIntAttributes) {
    if (attribute.member != &CFormatWorker::Format) this->*attribute.member = xml.GetAttributeInt(attribute.name);
  }
  for (const TextAttribute& attribute : kTextAttributes) this->*attribute.member = xml.GetAttribute(attribute.name);
  return true;
}

bool CFormatWorker::ReadLists(CFormatWorkerWrapper* wrapper, CXmlDocument& xml) {
  // Constants go to the worker itself, with a wrapper or without one.
  ReadList<CWorkPaperConstantCopy>(xml, "Constants", "Constant",
                                   [this](const CWorkPaperConstantCopy& item) { AddConstant(&item); });
  // Read into a wrapper, items and child work papers become its tree.
  auto field = [wrapper](auto bind) {
    auto child = std::make_unique<CFormatWorkerWrapper_Field>(wrapper->owner(), wrapper);
    bind(*child);
    wrapper->AddChild(std::move(child));
  };
  ReadList<CWorkPaperKeyCopy>(xml, "Keys", "Key", [&](const CWorkPaperKeyCopy& item) {
    if (wrapper == nullptr) return AddKey(&item);
    field([&](CFormatWorkerWrapper_Field& f) { f.BindKey(new CWorkPaperKeyCopy(item)); });
  });
  ReadList<CWorkPaperTextCopy>(xml, "Texts", "Text", [&](const CWorkPaperTextCopy& item) {
    if (wrapper == nullptr) return AddText(&item);
    field([&](CFormatWorkerWrapper_Field& f) { f.BindText(new CWorkPaperTextCopy(item)); });
  });
  ReadList<CWorkPaperAreaCopy>(xml, "Areas", "Area", [&](const CWorkPaperAreaCopy& item) {
    if (wrapper == nullptr) return AddArea(&item);
    field([&](CFormatWorkerWrapper_Field& f) { f.BindArea(new CWorkPaperAreaCopy(item)); });
  });
  while (xml.FindChildElement(kStage1)) {
    xml.EnterElement();
    const bool read = wrapper == nullptr ? ReadChildWorker(xml) : ReadChildWrapper(wrapper, xml);
    xml.LeaveElement();
    if (!read) {
      // Leaves the second stage as the normal end does. One child that cannot be read fails the
      // whole work paper, and since the result climbs through the recursion, its ancestors too.
      xml.LeaveElement();
      return false;
    }
  }
  xml.LeaveElement();
  return true;
}

bool CFormatWorker::ReadChildWrapper(CFormatWorkerWrapper* wrapper, CXmlDocument& xml) {
  CAddOnManager* registry = GetAddOnManager();
  if (registry == nullptr) return false;
  const int32_t type = xml.GetAttributeInt("Type");
  CFormatWorker* child = registry->CreateFormatWorker(xml.GetAttributeInt("Format"), type);
  if (child == nullptr) return false;
  std::unique_ptr<CFormatWorkerWrapper> node;
  if (type == static_cast<int32_t>(WorkPaperType::kStone)) {
    node = std::make_unique<CFormatWorkerWrapper_Stone>(wrapper->owner(), wrapper);
  } else {
    node = std::make_unique<CFormatWorkerWrapper_Template>(wrapper->owner(), wrapper);
  }
  bool read = false;
  try {
    // Until Bind the worker belongs to this method, so a failed read and an exception both give it
    // back to the registry, while the node goes with its unique_ptr. Binding before the read would
    // leave two owners on those paths.
    read = child->ReadStage1(node.get(), xml);
  } catch (...) {
    registry->ReleaseFormatWorker(child);
    throw;
  }
  if (!read) {
    registry->ReleaseFormatWorker(child);
    return false;
  }
  node->Bind(child);  // the wrapper owns the worker from here
  return wrapper->AddChild(std::move(node));
}

bool CFormatWorker::ReadChildWorker(CXmlDocument& xml) {
  CAddOnManager* registry = GetAddOnManager();
  if (registry == nullptr) return false;
  CFormatWorker* child = registry->CreateFormatWorker(xml.GetAttributeInt("Format"), xml.GetAttributeInt("Type"));
  if (child == nullptr) return false;
  bool kept = false;
  try {
    // The order matters: a child that was read in part is not added.
    kept = child->ReadStage1(nullptr, xml) && AddChildWorker(child);
  } catch (...) {
    registry->ReleaseFormatWorker(child);
    throw;
  }
  // Released on success as well, so what AddChildWorker keeps must not depend on this object.
  registry->ReleaseFormatWorker(child);
  return kept;
}

}  // namespace vexo
