// Parses outside bytes as an XML document, reads every element, walks the
// nodes, and edits the document; the index must keep pointing at the markup.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "foundation/base64.h"
#include "foundation/utf8.h"
#include "foundation/xml_document.h"
#include "foundation/xml_escape.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

// Every element record starts at a '<' followed by its name, and lies inside
// its parent.
void CheckIndex(const vexo::CXmlDocument& doc) {
  const std::string& text = doc.text();
  for (int32_t i = 1; i < doc.element_count(); ++i) {
    const vexo::XmlElement& element = doc.Element(i);
    Check(element.start >= 0 && static_cast<size_t>(element.start) < text.size() && text[element.start] == '<');
    Check(element.length >= element.start_tag_length && element.start_tag_length > 0);
    Check(static_cast<size_t>(element.start) + static_cast<size_t>(element.length) <= text.size());
    if (element.parent != 0) {
      const vexo::XmlElement& parent = doc.Element(element.parent);
      Check(parent.start < element.start && element.start + element.length <= parent.start + parent.length);
    }
  }
}

// A path is as long as its element is deep, so paths are asked for only a
// bounded number of elements, the deepest last one among them: every path of
// a deep document would take time of the square of its size.
constexpr int32_t kPathsAsked = 256;

void ReadAll(vexo::CXmlDocument& doc, const std::vector<std::string>& names) {
  for (int32_t i = 1; i < doc.element_count(); ++i) {
    doc.SetPos(doc.Element(i).parent, i, 0);
    for (const std::string& name : names) {
      (void)doc.GetAttribute(name.c_str());
      (void)doc.GetAttributeInt(name.c_str());
    }
    (void)doc.GetData();
    (void)doc.GetDataUtf8();
    if (i < kPathsAsked || i == doc.element_count() - 1) (void)doc.GetElementPath(i);
  }
  doc.SetPos(0, 0, 0);
  for (int steps = 0; steps < 64 && doc.FindNode(0) != vexo::XmlNodeKind::kNone; ++steps) {
    (void)doc.GetNodeName();
    (void)doc.GetData();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  vexo::XmlLocalCodePage = size % 2 == 0 ? 1252 : 65001;

  std::string bytes(input.size() + 3, '\0');
  (void)vexo::DecodeBase64(input, bytes.data(), static_cast<int32_t>(bytes.size()));
  (void)vexo::UnescapeXmlText(input);

  vexo::CXmlDocument doc;
  const bool parsed = doc.SetDocument(input.c_str());
  CheckIndex(doc);
  // A document that declares no encoding is UTF-8 when its bytes are; a
  // declaration of UTF-8 makes it so whatever the bytes.
  if (parsed) {
    const std::string text(input.c_str());
    const vexo::CStringEx declared = vexo::GetDeclaredEncoding(text);
    const bool beyond_ascii = std::any_of(text.begin(), text.end(), [](char c) { return (c & 0x80) != 0; });
    if (declared.empty() && beyond_ascii) Check(doc.is_utf8() == vexo::IsWellFormedUtf8(text));
    if (declared.CompareNoCase("UTF-8") == 0) Check(doc.is_utf8());
  }
  const std::vector<std::string> names = {"a", "b", "encoding", input.substr(0, 8)};
  ReadAll(doc, names);

  // Paths and names taken from the input itself.
  doc.SetPos(0, 0, 0);
  (void)doc.FindElement(input.substr(0, 32).c_str());
  (void)doc.FindChildElement(input.substr(size / 2, 16).c_str());
  (void)doc.EnterElement();
  (void)doc.LeaveElement();

  // Edits everywhere: every element gets an attribute, data or a child.
  for (int32_t i = 1; i < doc.element_count() && i < 200; ++i) {
    doc.SetPos(doc.Element(i).parent, i, 0);
    switch (i % 4) {
      case 0:
        (void)doc.SetAttribute("a", input.substr(0, 40).c_str());
        break;
      case 1:
        (void)doc.AddChildElement("n", i % 8 == 1 ? "v&<" : nullptr, static_cast<uint32_t>(i) & 0x2015);
        break;
      case 2:
        (void)doc.SetData("d\"'", static_cast<uint32_t>(i) & 9);
        break;
      default:
        (void)doc.SetAttribute("b", i);
        break;
    }
    CheckIndex(doc);
  }
  ReadAll(doc, names);

  // Each edit moves the text after it, so a bounded number of them.
  doc.SetPos(0, 0, 0);
  for (int steps = 0; steps < 200 && doc.FindNode(0x7E | 0x8080) != vexo::XmlNodeKind::kNone; ++steps) {
    if (doc.node_kind() != vexo::XmlNodeKind::kCData) (void)doc.SetData("x");
    CheckIndex(doc);
  }
  return 0;
}
