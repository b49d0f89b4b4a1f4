// Reads outside bytes as ER and IFS design elements: every "Node" as an ER
// table and as an IFS entity, every "MainProperty" as both main properties,
// and the database definitions. What a reader takes in, its writer must
// write so that reading and writing it again gives the same elements and
// attributes in the same order. (Values are not compared: local text that
// holds control characters is converted again on every write.)
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "foundation/xml_document.h"
#include "model/database_definitions.h"
#include "model/er/er_main_property.h"
#include "model/er/er_node.h"
#include "model/ifs/ifs_main_property.h"
#include "model/ifs/ifs_node.h"
#include "model/module_object.h"

namespace {

constexpr int32_t kMaxElements = 64;

void Check(bool condition) {
  if (!condition) std::abort();
}

// The object's text as its writer makes it below an empty root.
template <class T>
std::string Written(const T& object) {
  vexo::CXmlDocument out;
  out.SetDocument("<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\r\n<Root></Root>\r\n");
  out.FindElement("Root");
  object.WriteXML(out);
  return out.text();
}

// The markup without quoted values and element text.
std::string Skeleton(const std::string& text) {
  std::string skeleton;
  bool quoted = false;
  bool markup = false;
  for (char c : text) {
    if (quoted) {
      quoted = c != '"';
    } else if (markup) {
      skeleton += c;
      quoted = c == '"';
      markup = c != '>';
    } else if (c == '<') {
      skeleton += c;
      markup = true;
    }
  }
  return skeleton;
}

// Reads the written text into a fresh object of the same kind and checks
// that it writes the same markup again.
template <class T, class Make>
void CheckStable(const std::string& written, const char* element, Make&& make) {
  vexo::CXmlDocument again;
  Check(again.SetDocument(written));
  Check(again.FindElement("Root") && again.EnterElement() && again.FindElement(element));
  auto object = make();
  object->ReadXML(again);
  Check(Skeleton(Written(*object)) == Skeleton(written));
}

void ReadElement(vexo::CXmlDocument& doc, int32_t index) {
  const std::string_view name = doc.TagName(index);
  doc.SetPos(doc.Element(index).parent, index, 0);
  if (name == "Node") {
    {
      vexo::CERModelModule module("SetGroupNameLater", vexo::ModuleType::kERModel);
      const auto make = [&] { return std::make_unique<vexo::CERNode>(&module); };
      auto node = make();
      node->ReadXML(doc);
      (void)node->FindField(node->GetName());
      CheckStable<vexo::CERNode>(Written(*node), "Node", make);
    }
    {
      vexo::CIFSModule module("SetGroupNameLater", vexo::ModuleType::kIFS);
      const auto make = [&] { return std::make_unique<vexo::CIFSNode>(&module); };
      auto node = make();
      node->ReadXML(doc);
      (void)node->GetTableName();
      (void)node->GetPropStoneType();
      CheckStable<vexo::CIFSNode>(Written(*node), "Node", make);
    }
  } else if (name == "MainProperty") {
    vexo::CERModelModule er_module("SetGroupNameLater", vexo::ModuleType::kERModel);
    const auto make_er = [&] { return std::make_unique<vexo::CERMainProperty>(&er_module); };
    auto er_main = make_er();
    er_main->ReadXML(doc);
    CheckStable<vexo::CERMainProperty>(Written(*er_main), "MainProperty", make_er);
    doc.SetPos(doc.Element(index).parent, index, 0);
    vexo::CIFSModule ifs_module("SetGroupNameLater", vexo::ModuleType::kIFS);
    const auto make_ifs = [&] { return std::make_unique<vexo::CIFSMainProperty>(&ifs_module); };
    auto ifs_main = make_ifs();
    ifs_main->ReadXML(doc);
    CheckStable<vexo::CIFSMainProperty>(Written(*ifs_main), "MainProperty", make_ifs);
  } else if (name == "DBDefinitions") {
    doc.SetPos(doc.Element(index).parent == 0 ? 0 : doc.Element(doc.Element(index).parent).parent,
               doc.Element(index).parent, 0);
    vexo::CDBDefinitions definitions;
    definitions.ReadXML(doc);
    (void)definitions.FindByName("");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  vexo::XmlLocalCodePage = size % 2 == 0 ? 1252 : 65001;
  vexo::CXmlDocument doc;
  doc.SetDocument(input.c_str());
  for (int32_t i = 1; i < doc.element_count() && i <= kMaxElements; ++i) ReadElement(doc, i);
  return 0;
}
