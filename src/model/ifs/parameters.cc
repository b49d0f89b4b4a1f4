/*
 * Keeps an ordered list of named constants beside a text form, and saves and loads both as XML.
 * The list owns its constants: adding stores a copy, and the lookups lend raw pointers that die
 * with the removed entry. Adding or removing a constant does not touch the text form.
 */
#include "model/ifs/parameters.h"

#include <algorithm>

#include "model/xml_attributes.h"

namespace vexo {

namespace {

constexpr ListenerCode kParametersListener = 24;

}  // namespace

CStringEx MakeBracketedName(const CStringEx& name) { return "<" + name + ">"; }

CParameters::CParameters(CModuleObject* module)
    : CTypedObject(ObjectType::kParameters),
      CIFSItem(IFSItemKind::kParameters, module),
      CRenameListener2(kParametersListener),
      CRenameListener3(kParametersListener),
      CRenameListener4(kParametersListener) {}

CParameters::~CParameters() = default;

CParameterConstant* CParameters::GetParameterConstant(int32_t index) const {
  if (index < 0 || static_cast<size_t>(index) >= constants_.size()) return nullptr;
  return constants_[static_cast<size_t>(index)].get();
}

CParameterConstant* CParameters::FindParameterConstant(const CStringEx& name) const {
  // Adding does not refuse duplicate names, so the first match in list order wins, here and in the
  // removal by name.
  for (const auto& constant : constants_) {
    if (constant->Name == name) return constant.get();
  }
  return nullptr;
}

bool CParameters::AddParameterConstant(const CParameterConstant* constant) {
  if (constant == nullptr) return false;
  auto copy = std::make_unique<CParameterConstant>();
  // Appended only once the copy has succeeded, so a failure leaves the list unchanged.
  if (!copy->CopyFrom(constant)) return false;
  constants_.push_back(std::move(copy));
  return true;
}

bool CParameters::RemoveParameterConstant(int32_t index) {
  // The lookup doubles as the range check that keeps the iterator arithmetic below valid; later
  // constants move down one index.
  if (GetParameterConstant(index) == nullptr) return false;
  constants_.erase(constants_.begin() + index);
  return true;
}

bool CParameters::RemoveParameterConstantByName(const CStringEx& name) {
  const auto found =
      std::find_if(constants_.begin(), constants_.end(), [&](const auto& constant) { return constant->Name == name; });
  if (found == constants_.end()) return false;
  constants_.erase(found);
  return true;
}

bool CParameters::CopyFrom(const CParameters* other) {
  if (other == nullptr) return false;
  // Without this exit the clear below would empty the very list that the loop reads.
  if (other == this) return true;
  name_ = other->name_;
  text_form_ = other->text_form_;
  ShowTextForm = other->ShowTextForm;
  SPSQLAttached = other->SPSQLAttached;
  constants_.clear();
  for (const auto& constant : other->constants_) AddParameterConstant(constant.get());
  return true;
}

bool CParameters::FindInTextForm(const CStringEx& text, int32_t& position, int32_t& length) const {
  const size_t found = text_form_.find(text);
  if (found == CStringEx::npos) {
    position = -1;
    length = 0;
    return false;
  }
  position = static_cast<int32_t>(found);
  length = static_cast<int32_t>(text.size());
  return true;
}

// With the text form "A = <Id>", outer "<Id>" and inner "Id", outer starts at 4 and inner 1 into
// it, giving position 5 and length 2. Searching for the bare name could hit the same letters
// elsewhere.
bool CParameters::FindNameInTextForm(const CStringEx& outer, const CStringEx& inner, int32_t& position,
                                     int32_t& length) const {
  const size_t inside = outer.find(inner);
  const size_t found = text_form_.find(outer);
  if (inside == CStringEx::npos || found == CStringEx::npos) {
    position = -1;
    length = 0;
    return false;
  }
  position = static_cast<int32_t>(found + inside);
  length = static_cast<int32_t>(inner.size());
  return true;
}

bool CParameters::WriteXML(CXmlDocument& document) const {
  WriteDescribedElement(document, "Parameters", *this);
  return true;
}

bool CParameters::ReadXML(CXmlDocument& document) {
  XmlReadForm form(document);
  // Describe empties the constants before reading them, so a second load replaces the list instead
  // of extending it.
  form.Element("Parameters", [&] { Describe(*this, form); });
  return true;
}

}  // namespace vexo
