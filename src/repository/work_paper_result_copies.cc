#include "repository/work_paper_result_copies.h"

#include "foundation/xml_document.h"

namespace vexo {

bool WriteVisibilityPreprocess(const VisibilityValues& values, CXmlDocument& document) {
  if (!document.AddChildElement("VisibilityPreprocess", nullptr)) return true;
  document.EnterElement();
  for (const auto& [name, value] : values) {
    if (!document.AddChildElement("VisibilityPreprocess_Value", nullptr)) continue;
    document.EnterElement();
    AdoType type = AdoType::kEmpty;
    CStringEx text;
    value.GetTextAndType(type, text);
    document.SetAttribute("Name", name.c_str());
    document.SetAttribute("vt", static_cast<int32_t>(type));
    document.SetAttribute("Val", text.c_str());
    document.LeaveElement();
  }
  document.LeaveElement();
  return true;
}

bool ReadVisibilityPreprocess(VisibilityValues& values, CXmlDocument& document) {
  if (!document.FindChildElement("VisibilityPreprocess")) return true;
  document.EnterElement();
  while (document.FindChildElement("VisibilityPreprocess_Value")) {
    document.EnterElement();
    CTypedValue value;
    value.SetFromTypedText(static_cast<AdoType>(document.GetAttributeInt("vt")), document.GetAttribute("Val"));
    values[document.GetAttribute("Name")] = value;
    document.LeaveElement();
  }
  document.LeaveElement();
  return true;
}

namespace {

// The outer element of a result copy: attributes, the inner field element,
// the recorded values.
template <class Attributes, class Inner>
bool WriteCopy(CXmlDocument& document, const char* name, const VisibilityValues& values, Attributes&& attributes,
               Inner&& inner) {
  if (!document.AddChildElement(name, nullptr)) return false;
  document.EnterElement();
  attributes();
  const bool inner_written = inner();
  const bool values_written = WriteVisibilityPreprocess(values, document);
  document.LeaveElement();
  return inner_written && values_written;
}

template <class Inner>
bool ReadCopy(CXmlDocument& document, const char* name, VisibilityValues& values, Inner&& inner) {
  if (!document.FindChildElement(name)) return false;
  document.EnterElement();
  const bool inner_read = inner();
  document.LeaveElement();
  return inner_read && ReadVisibilityPreprocess(values, document);
}

}  // namespace

CWorkPaperKeyCopy::~CWorkPaperKeyCopy() = default;

void CWorkPaperKeyCopy::CopyFrom(const CWorkPaperKeyCopy* source) {
  if (source == nullptr || source == this) return;
  CWorkPaperKey::CopyFrom(source);
  values = source->values;
  KeyResult = source->KeyResult;
  TagPropertyResult = source->TagPropertyResult;
}

bool CWorkPaperKeyCopy::WriteXML(CXmlDocument& document) const {
  return WriteCopy(
      document, "Key", values,
      [&] {
        document.SetAttribute("KeyResult", KeyResult.c_str());
        document.SetAttribute("TagPropertyResult", TagPropertyResult.c_str());
      },
      [&] { return CWorkPaperKey::WriteXML(document); });
}

bool CWorkPaperKeyCopy::ReadXML(CXmlDocument& document) {
  KeyResult = document.GetAttribute("KeyResult");
  TagPropertyResult = document.GetAttribute("TagPropertyResult");
  return ReadCopy(document, "Key", values, [&] { return CWorkPaperKey::ReadXML(document); });
}

CWorkPaperTextCopy::~CWorkPaperTextCopy() = default;

void CWorkPaperTextCopy::CopyFrom(const CWorkPaperTextCopy* source) {
  if (source == nullptr || source == this) return;
  CWorkPaperText::CopyFrom(source);
  values = source->values;
  ContentTextResult = source->ContentTextResult;
  TagPropertyResult = source->TagPropertyResult;
}

bool CWorkPaperTextCopy::WriteXML(CXmlDocument& document) const {
  return WriteCopy(
      document, "Text", values,
      [&] {
        document.SetAttribute("ContentTextResult", ContentTextResult.c_str());
        document.SetAttribute("TagPropertyResult", TagPropertyResult.c_str());
      },
      [&] { return CWorkPaperText::WriteXML(document); });
}

bool CWorkPaperTextCopy::ReadXML(CXmlDocument& document) {
  ContentTextResult = document.GetAttribute("ContentTextResult");
  TagPropertyResult = document.GetAttribute("TagPropertyResult");
  return ReadCopy(document, "Text", values, [&] { return CWorkPaperText::ReadXML(document); });
}

CWorkPaperAreaCopy::~CWorkPaperAreaCopy() = default;

void CWorkPaperAreaCopy::CopyFrom(const CWorkPaperAreaCopy* source) {
  if (source == nullptr || source == this) return;
  CWorkPaperArea::CopyFrom(source);
  values = source->values;
}

bool CWorkPaperAreaCopy::WriteXML(CXmlDocument& document) const {
  return WriteCopy(
      document, "Area", values, [] {}, [&] { return CWorkPaperArea::WriteXML(document); });
}

bool CWorkPaperAreaCopy::ReadXML(CXmlDocument& document) {
  return ReadCopy(document, "Area", values, [&] { return CWorkPaperArea::ReadXML(document); });
}

}  // namespace vexo
