/*
 * Creates the variations of an entity and moves them to and from XML. Both list classes go through
 * the same pair of templates, which differ only in the element names and in the function that
 * makes a new entry. The list part stores the active name and the determining rule, then one
 * record per variation; a condition describes its own content through CCondition::Describe. New
 * entries get the module object and a pointer back to the list that owns them.
 */
#include "model/ifs/condition_variations.h"

#include "model/xml_attributes.h"

namespace vexo {

namespace {

// Given to all three listener bases of CCondition, so the code names the kind of object, and only
// the listener identity tells the bases apart.
constexpr ListenerCode kConditionListener = 23;
constexpr ListenerCode kConditionVariationsListener = 25;
constexpr ListenerCode kSQLCommandVariationsListener = 26;

// The stored form shared by both kinds of variations: the element, its
// active name, the rule that determines the variation at run time, and one
// element per variation.
struct VariationNames {
  const char* element;
  const char* active;
  const char* entry;
};

constexpr VariationNames kConditionNames{"ConditionVariations", "ActiveCondition", "ConditionVariation"};
constexpr VariationNames kSQLCommandNames{"SQLCommandVariations", "ActiveSQLCommand", "SQLCommandVariation"};

// Asking for the active name also corrects it: with the variations "A" and "B" and the active name
// "C", "A" is written and kept in the list. The append callback is empty because writing adds
// nothing to the list.
template <class Variation, class Make>
void WriteVariations(CXmlDocument& document, const VariationNames& names, const CVariationList<Variation>& list,
                     Make&& make) {
  XmlWriteForm form(document);
  form.Element(names.element, [&] {
    form.Text(names.active, list.GetActiveName());
    form.Bool("UseDetermineViaEntityAndVariable", list.UseDetermineViaEntityAndVariable);
    form.Text("DetermineViaEntity", list.DetermineViaEntity);
    form.Text("DetermineViaVariable", list.DetermineViaVariable);
    form.Records(names.entry, list.entries(), make, [](auto) {});
  });
}

// Reads the fields in the order in which WriteVariations stores them; a change to one needs the
// same change in the other.
template <class Variation, class Make>
void ReadVariations(CXmlDocument& document, const VariationNames& names, CVariationList<Variation>& list, Make&& make) {
  XmlReadForm form(document);
  form.Element(names.element, [&] {
    // Clearing happens inside the callback, so the old variations survive when the element is
    // absent.
    list.Clear();
    // The list keeps its active name private, hence the detour through a local. The name is set
    // before the variations exist, which works because it is matched against them only when it is
    // asked for.
    CStringEx active;
    form.Text(names.active, active);
    list.SetActiveName(active);
    form.Bool("UseDetermineViaEntityAndVariable", list.UseDetermineViaEntityAndVariable);
    form.Text("DetermineViaEntity", list.DetermineViaEntity);
    form.Text("DetermineViaVariable", list.DetermineViaVariable);
    // The list takes over each variation that was read, in document order. That order matters: the
    // first one stands in when the active name matches none.
    form.Records(names.entry, list.entries(), make,
                 [&](std::unique_ptr<Variation> variation) { list.Append(std::move(variation)); });
  });
}

}  // namespace

CCondition::CCondition(CModuleObject* module, CConditionVariations* owner)
    : CTypedObject(ObjectType::kCondition),
      CIFSItem(IFSItemKind::kCondition, module),
      CRenameListener2(kConditionListener),
      CRenameListener3(kConditionListener),
      CRenameListener4(kConditionListener),
      owner_(owner) {}

CCondition::~CCondition() = default;

// Null for an index outside the list. The constant stays owned by the condition.
CConditionConstant* CCondition::GetConstant(int32_t index) const {
  if (index < 0 || static_cast<size_t>(index) >= constants_.size()) return nullptr;
  return constants_[static_cast<size_t>(index)].get();
}

// Always true; the fields and their order come from Describe, which ReadXML shares.
bool CCondition::WriteXML(CXmlDocument& document) const {
  WriteDescribed(document, *this);
  return true;
}

bool CCondition::ReadXML(CXmlDocument& document) {
  ReadDescribed(document, *this);
  return true;
}

CConditionVariations::CConditionVariations(CModuleObject* module)
    : CTypedObject(ObjectType::kConditionVariations),
      CIFSItem(IFSItemKind::kConditionVariations, module),
      CRenameListener4(kConditionVariationsListener) {}

CConditionVariations::~CConditionVariations() = default;

// The entry goes in at the end, so the last index finds it again. It has no name until the caller
// sets one.
CCondition* CConditionVariations::AddCondition() {
  list_.Append(std::make_unique<CCondition>(GetOwner(), this));
  return list_.GetAt(list_.GetCount() - 1);
}

bool CConditionVariations::WriteXML(CXmlDocument& document) const {
  WriteVariations(document, kConditionNames, list_, [] { return nullptr; });
  return true;
}

// True even if there was no element to read, so the result does not tell whether anything was
// loaded.
bool CConditionVariations::ReadXML(CXmlDocument& document) {
  ReadVariations(document, kConditionNames, list_, [this] { return std::make_unique<CCondition>(GetOwner(), this); });
  return true;
}

CSQLCommandVariations::CSQLCommandVariations(CModuleObject* module)
    : CTypedObject(ObjectType::kSQLCommandVariations),
      CIFSItem(IFSItemKind::kSQLCommandVariations, module),
      CRenameListener4(kSQLCommandVariationsListener) {}

CSQLCommandVariations::~CSQLCommandVariations() = default;

// The command belongs to the list; the pointer is valid until the command is removed or the list
// is cleared.
CSQLCommand* CSQLCommandVariations::AddSQLCommand() {
  list_.Append(std::make_unique<CSQLCommand>(GetOwner(), this));
  return list_.GetAt(list_.GetCount() - 1);
}

bool CSQLCommandVariations::RemoveSQLCommand(const CSQLCommand* command) {
  for (int32_t i = 0; i < list_.GetCount(); ++i) {
    // Equality is decided by IsEqual, not by address. The loop ends with the removal, so the
    // shifted indexes behind it do no harm.
    if (list_.GetAt(i)->IsEqual(command)) return list_.RemoveAt(i);
  }
  return false;
}

bool CSQLCommandVariations::WriteXML(CXmlDocument& document) const {
  WriteVariations(document, kSQLCommandNames, list_, [] { return nullptr; });
  return true;
}

bool CSQLCommandVariations::ReadXML(CXmlDocument& document) {
  ReadVariations(document, kSQLCommandNames, list_, [this] { return std::make_unique<CSQLCommand>(GetOwner(), this); });
  return true;
}

}  // namespace vexo
