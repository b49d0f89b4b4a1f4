#include "repository/prop_stone.h"

#include <algorithm>

#include "foundation/base64.h"
#include "foundation/date_time.h"
#include "foundation/xml_document.h"
#include "platform/os/file_system.h"
#include "repository/prop_stone_types.h"
#include "repository/whole_file.h"

namespace vexo {

namespace {

constexpr ListenerCode kPropStoneListener = 33;
constexpr int32_t kTypeStep = 110;
constexpr int32_t kHighestTypeCode = 1979;
constexpr const char* kPropStoneFileSkeleton =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\r\n<PropStoneFile></PropStoneFile>\r\n";
constexpr const char* kPropStonesSkeleton =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\r\n<PropStones></PropStones>\r\n";

bool IsTypeCode(int32_t type) { return type % kTypeStep == 0 && type <= kHighestTypeCode; }

// Writes "PropStone" > "Properties" for the stone below the current element.
bool WritePropStoneElement(CXmlDocument& document, CPropStone& stone) {
  if (!document.AddChildElement("PropStone", nullptr)) return false;
  document.EnterElement();
  if (document.AddChildElement("Properties", nullptr)) {
    document.EnterElement();
    stone.WriteXML(document);
    document.LeaveElement();
  }
  document.LeaveElement();
  return true;
}

// Reads the "Properties" child of the entered "PropStone"; false without one.
bool ReadPropStoneElement(CXmlDocument& document, CPropStone& stone) {
  if (!document.FindChildElement("Properties")) return false;
  document.EnterElement();
  stone.ReadXML(document);
  document.LeaveElement();
  return true;
}

}  // namespace

CPropStoneProperty::CPropStoneProperty(int32_t stone_type) : stone_type(stone_type % kTypeStep == 0 ? stone_type : 0) {}

void CPropStoneProperty::SetValue(const CTypedValue& value) {
  value_ = value;
  if (owner != nullptr) owner->SetModified();
}

void CPropStoneProperty::CopyValues(const CPropStoneProperty* other) {
  if (other == nullptr) return;
  if (other != this) {
    expression.Assign(&other->expression);
    InternalName = other->InternalName;
    Property = other->Property;
    PropertyType = other->PropertyType;
    PropertyFunction = other->PropertyFunction;
    value_ = other->value_;
  }
  if (owner != nullptr) owner->SetModified();
}

bool CPropStoneProperty::WriteXML(CXmlDocument& document) const {
  AdoType type = AdoType::kEmpty;
  CStringEx text;
  value_.GetTextAndType(type, text);
  document.SetAttribute("InternalName", InternalName.c_str());
  document.SetAttribute("Property", Property);
  document.SetAttribute("PropertyType", PropertyType);
  document.SetAttribute("PropertyFunction", PropertyFunction);
  document.SetAttribute("ValueType", static_cast<int32_t>(type));
  document.SetAttribute("ValueValue", text.c_str());
  if (type == AdoType::kEmpty) expression.WriteXML(document);
  return true;
}

bool CPropStoneProperty::ReadXML(CXmlDocument& document) {
  InternalName = document.GetAttribute("InternalName");
  Property = document.GetAttributeInt("Property");
  PropertyType = document.GetAttributeInt("PropertyType");
  PropertyFunction = document.GetAttributeInt("PropertyFunction");
  const auto type = static_cast<AdoType>(document.GetAttributeInt("ValueType"));
  value_.SetFromTypedText(type, document.GetAttribute("ValueValue"));
  if (type == AdoType::kEmpty) expression.ReadXML(document);
  return true;
}

CPropStone::CPropStone(CModuleObject* module)
    : CTypedObject(ObjectType::kPropStone),
      CWorkPaperItem(WorkPaperItemKind::kPropStone, module),
      CRenameListener2(kPropStoneListener),
      CRenameListener3(kPropStoneListener),
      CRenameListener4(kPropStoneListener) {}

CPropStone::CPropStone(int32_t type, bool with_defaults) : CPropStone(nullptr) { SetType(type, with_defaults); }

CPropStone::CPropStone(const CPropStone& other)
    : CSyncEngineBase(),
      CModuleItem(),
      CTypedObject(other),
      CWorkPaperItem(other),
      CRenameListener2(other),
      CRenameListener3(other),
      CRenameListener4(other) {
  CopyFrom(&other);
}

CPropStone::~CPropStone() = default;

bool CPropStone::SetType(int32_t type, bool with_defaults) {
  if (!IsTypeCode(type)) return false;
  if (type == type_) return true;
  properties_.clear();
  const PropStoneType* found = FindPropStoneType(type);
  if (found == nullptr) return false;
  type_ = type;
  properties_.reserve(std::size(found->templates));
  for (const PropertyTemplate& entry : found->templates) {
    CPropStoneProperty property(type);
    if (with_defaults && entry.default_text != nullptr) property.expression.SetText(entry.default_text);
    property.InternalName = entry.internal_name;
    property.Property = entry.code;
    property.PropertyType = static_cast<int32_t>(entry.type);
    property.PropertyFunction = static_cast<int32_t>(entry.function);
    AddProperty(&property);
  }
  return true;
}

bool CPropStone::AddProperty(const CPropStoneProperty* property) {
  if (property == nullptr) return false;
  // Copied before the list grows: the property may be one of its own.
  CPropStoneProperty copy(type_);
  copy.CopyValues(property);
  copy.owner = this;
  properties_.push_back(std::move(copy));
  return true;
}

void CPropStone::DeleteProperties(bool keep_name) {
  if (!keep_name) {
    properties_.clear();
    return;
  }
  std::erase_if(properties_, [](const CPropStoneProperty& property) {
    return property.PropertyType != static_cast<int32_t>(PropertyType::kFreeStoneName);
  });
}

void CPropStone::CopyFrom(const CPropStone* other) {
  if (other == nullptr) return;
  modified_ = true;
  if (other == this) return;
  properties_.clear();
  type_ = other->type_;
  properties_.reserve(other->properties_.size());
  for (const CPropStoneProperty& property : other->properties_) AddProperty(&property);
}

CPropStoneProperty* CPropStone::FindProperty(const CStringEx& internal_name) const {
  for (CPropStoneProperty& property : properties_) {
    if (property.InternalName == internal_name) return &property;
  }
  return nullptr;
}

bool CPropStone::GetPropertyValue(const CStringEx& internal_name, CTypedValue& value) const {
  const CPropStoneProperty* property = FindProperty(internal_name);
  if (property == nullptr) return false;
  value = property->GetValue();
  return true;
}

bool CPropStone::GetPropertyValueByCode(int32_t code, CTypedValue& value) const {
  for (const CPropStoneProperty& property : properties_) {
    if (property.Property == code) {
      value = property.GetValue();
      return true;
    }
  }
  return false;
}

bool CPropStone::SetPropertyValue(const CStringEx& internal_name, const CTypedValue& value) {
  CPropStoneProperty* property = FindProperty(internal_name);
  if (property == nullptr) return false;
  property->SetValue(value);
  return true;
}

int32_t CPropStone::GetTypeCategory() const {
  const PropStoneType* type = FindPropStoneType(type_);
  return type == nullptr ? 0 : type->category;
}

bool CPropStone::ApplyPropertyFunction(size_t index) {
  if (index >= properties_.size() || properties_[index].PropertyType != static_cast<int32_t>(PropertyType::kFromFile)) {
    return false;
  }
  const CPropStoneProperty* path_property = nullptr;
  for (size_t i = index; i-- > 0;) {
    if (properties_[i].PropertyType == static_cast<int32_t>(PropertyType::kValue)) {
      path_property = &properties_[i];
      break;
    }
  }
  if (path_property == nullptr) return false;
  const CStringEx path = path_property->GetValue().GetText();
  CTypedValue result;
  switch (static_cast<PropertyFunction>(properties_[index].PropertyFunction)) {
    case PropertyFunction::kContentBase64: {
      std::string bytes;
      if (!ReadWholeFile(path, bytes)) return false;
      result.SetString(bytes.empty() ? std::string() : EncodeBase64(bytes.data(), bytes.size()));
      break;
    }
    case PropertyFunction::kModificationTime: {
      int64_t seconds = 0;
      if (!GetFileModificationTime(path, seconds)) return false;
      CDateTimeParts parts;
      TimeTToDateTimeParts(&parts, static_cast<time_t>(seconds));
      result = CDateTime(DateTimePartsToFileTime(parts));
      break;
    }
    case PropertyFunction::kSize: {
      int64_t size = 0;
      if (!GetFileSizeOf(path, size)) size = 0;
      // A 32-bit integer where the size fits, else an exact double.
      if (size <= INT32_MAX) {
        result.SetLong(static_cast<int32_t>(size));
      } else {
        result.SetDouble(static_cast<double>(size));
      }
      break;
    }
    case PropertyFunction::kMd5: {
      std::string bytes;
      if (!ReadWholeFile(path, bytes)) return false;
      result.SetString(ContentFingerprint(bytes));
      break;
    }
    default:
      return false;
  }
  properties_[index].SetValue(result);
  return true;
}

bool CPropStone::WriteXML(CXmlDocument& document) {
  document.SetAttribute("PropGroup", type_);
  for (const CPropStoneProperty& property : properties_) {
    if (!document.AddChildElement("Property", nullptr)) continue;
    document.EnterElement();
    property.WriteXML(document);
    document.LeaveElement();
  }
  modified_ = false;
  return true;
}

bool CPropStone::ReadXML(CXmlDocument& document) {
  int32_t type = document.GetAttributeInt("PropGroup");
  if (!IsTypeCode(type)) type = 0;
  type_ = -1;
  properties_.clear();
  SetType(type, false);
  const bool free_stone = type_ == 0;
  if (free_stone) DeleteProperties(true);
  while (document.FindChildElement("Property")) {
    document.EnterElement();
    CPropStoneProperty read(type_);
    read.ReadXML(document);
    if (CPropStoneProperty* known = FindProperty(read.InternalName)) {
      known->CopyValues(&read);
    } else if (free_stone) {
      AddProperty(&read);
    }
    document.LeaveElement();
  }
  modified_ = false;
  return true;
}

CPropStoneFile::CPropStoneFile(CModuleObject* module)
    : CTypedObject(ObjectType::kPropStoneFile),
      CWorkPaperItem(WorkPaperItemKind::kPropStoneFile, module),
      stone_(module) {
  stone_.owner = this;
}

CPropStoneFile::~CPropStoneFile() = default;

bool CPropStoneFile::SaveToString(std::string& text) {
  CXmlDocument document;
  document.SetDocument(kPropStoneFileSkeleton);
  document.FindElement("PropStoneFile");
  const bool written = WritePropStoneElement(document, stone_);
  if (written) modified_ = false;
  text = kept_.PutBack(document.text());
  return written;
}

bool CPropStoneFile::LoadFromString(const std::string& text) {
  CXmlDocument document;
  kept_.Clear();
  if (!document.SetDocument(text)) return true;
  kept_.Watch(document);
  if (!document.FindElement("PropStoneFile")) return true;
  if (document.FindChildElement("PropStone")) {
    document.EnterElement();
    if (ReadPropStoneElement(document, stone_)) modified_ = false;
    document.LeaveElement();
  }
  kept_.Keep(document);
  return true;
}

bool CPropStoneContainer::AddPropStone(const CPropStone* stone) {
  if (stone == nullptr) return false;
  stones_.push_back(std::make_unique<CPropStone>(*stone));
  return true;
}

bool CPropStoneContainer::DeleteAllPropStones() {
  stones_.clear();
  return true;
}

bool CPropStoneContainer::DeleteAllTypedPropStones() {
  typed_.clear();
  return true;
}

bool CPropStoneContainer::LoadFromString(const std::string& text) {
  CXmlDocument document;
  if (!document.SetDocument(text) || !document.FindElement("PropStones")) return true;
  while (document.FindChildElement("PropStone")) {
    document.EnterElement();
    CPropStone read(nullptr);
    if (ReadPropStoneElement(document, read)) AddPropStone(&read);
    document.LeaveElement();
  }
  return true;
}

bool CPropStoneContainer::SaveToString(std::string& text) const {
  CXmlDocument document;
  document.SetDocument(kPropStonesSkeleton);
  document.FindElement("PropStones");
  for (const auto& stone : stones_) WritePropStoneElement(document, *stone);
  text = document.text();
  return true;
}

namespace {

template <int32_t... Codes>
std::unique_ptr<CPropStone> MakeTyped(int32_t type, const CPropStone* source,
                                      std::integer_sequence<int32_t, Codes...> /*codes*/) {
  std::unique_ptr<CPropStone> made;
  ((type == Codes ? (made = std::make_unique<CPropStoneOfType<Codes>>(source), 0) : 0), ...);
  return made;
}

using TypedCodes =
    std::integer_sequence<int32_t, 110, 220, 330, 440, 550, 660, 770, 880, 990, 1100, 1210, 1320, 1430, 1540, 1650>;

}  // namespace

CPropStone* CPropStoneContainer::GetPropStoneByType(int32_t type, const CPropStone* previous) {
  const CPropStone* found = nullptr;
  if (previous == nullptr) {
    for (const auto& stone : stones_) {
      if (stone->GetType() == type) {
        found = stone.get();
        break;
      }
    }
  } else {
    // The source of a typed object; a free stone's copy is its own source.
    const auto* typed = dynamic_cast<const CTypedPropStone*>(previous);
    const CPropStone* source = typed != nullptr ? typed->GetSource() : previous;
    const auto at =
        std::find_if(stones_.begin(), stones_.end(), [&](const auto& stone) { return stone.get() == source; });
    if (at != stones_.end()) {
      for (auto next = at + 1; next != stones_.end(); ++next) {
        if ((*next)->GetType() == type) {
          found = next->get();
          break;
        }
      }
    }
    if (typed == nullptr && type != 0) found = nullptr;
  }
  if (found == nullptr) return nullptr;
  std::unique_ptr<CPropStone> made;
  if (type == 0) {
    made = std::make_unique<CPropStone>(nullptr);
    made->CopyFrom(found);
  } else {
    made = MakeTyped(type, found, TypedCodes{});
  }
  if (made == nullptr) return nullptr;
  typed_.push_back(std::move(made));
  return typed_.back().get();
}

}  // namespace vexo
