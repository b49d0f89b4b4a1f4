/*
 * Holds a property work paper in two forms, the text as it was given and the stone parsed from it,
 * and answers look-ups by name or code from the stone. SetData fills both, so they change
 * together. The add-on creates the workers and keeps them, while a duplicate belongs to whoever
 * asked for it. Operations on text, area, link and graphic fields end in a thrown int32_t code.
 */
#include "workpaper/worker/prop_format_worker.h"

#include <memory>

#include "repository/prop_stone.h"
#include "workpaper/worker/tag_format_worker.h"

namespace vexo {

namespace {

constexpr int32_t kDatabaseFormat = 4;
constexpr int32_t kFreeProperties = 0;

// Throws a plain int32_t whatever type the constant has, so a handler for int32_t catches it.
// Being [[noreturn]], it lets the bool methods below do without a return.
[[noreturn]] void Throw(int32_t code) { throw code; }

}  // namespace

CPropFormatWorker::CPropFormatWorker(CPropFormatAddOn* add_on, int32_t type)
    : CFormatWorker(add_on, type), prop_add_on_(add_on) {
  Format = kFormat;
}

CPropFormatWorker::~CPropFormatWorker() = default;

bool CPropFormatWorker::SetData(const std::string& text) {
  content_ = text;
  return file_.LoadFromString(text);
}

// Takes children of format 5 of any type, and of format 4 just the stones. No token is looked up,
// so `not_found` stays as the caller set it.
bool CPropFormatWorker::InsertWorkPaper(CFormatWorker* child, bool&, int32_t& inserted, int32_t& inserted_total) {
  if (child == nullptr) Throw(kNullChildWorkPaper);
  const bool database_stone =
      child->GetFormat() == kDatabaseFormat && child->GetType() == static_cast<int32_t>(WorkPaperType::kStone);
  if (child->GetFormat() != kFormat && !database_stone) Throw(kProcessingNotAllowed);
  AddChildWorker(child);
  ++inserted;
  ++inserted_total;
  return true;
}

bool CPropFormatWorker::ReplaceTextField(const std::string&, const std::string&) { Throw(kTextFieldNotSupported); }
bool CPropFormatWorker::ReplaceAreaField(const std::string&, bool) { Throw(kAreaFieldNotSupported); }
bool CPropFormatWorker::ReplaceLinkField() { Throw(kLinkFieldNotSupported); }
bool CPropFormatWorker::ReplaceGraphicField() { Throw(kGraphicFieldNotSupported); }
bool CPropFormatWorker::IsFieldInArea(const std::string&, const std::string&) { Throw(kAreaFieldNotSupported); }

CAddOnManager* CPropFormatWorker::GetAddOnManager() {
  return prop_add_on_ == nullptr ? nullptr : prop_add_on_->registry();
}

CPropStone* CPropFormatWorker::GetPropertyData() { return &file_.GetStone(); }

CFormatWorker* CPropFormatWorker::Duplicate() {
  auto copy = std::make_unique<CPropFormatWorker>(prop_add_on_, GetType());
  if (!CopyTo(copy.get())) throw static_cast<int32_t>(kDuplicateNotCopied);
  // The copy parses the text into a stone of its own, so the two workers share none.
  copy->SetData(GetData());
  return copy.release();
}

int32_t CPropFormatWorker::GetTypeCode() { return file_.GetStone().GetType(); }

// An empty string means either another type code than 0 or no "Name" found.
std::string CPropFormatWorker::GetNameFromChildren() {
  if (GetTypeCode() != kFreeProperties) return {};
  CTypedValue value;
  if (!FindFreePropertyValue(value, "Name")) return {};
  return value.GetText();
}

bool CPropFormatWorker::GetPropertyValue(const std::string& name, CTypedValue& value) {
  return file_.GetStone().GetPropertyValue(CStringEx(name), value);
}

bool CPropFormatWorker::GetPropertyValueByCode(int32_t code, CTypedValue& value) {
  return file_.GetStone().GetPropertyValueByCode(code, value);
}

bool CPropFormatWorker::HasProperty(const std::string& name) {
  // The type is tested first: for a code other than 0 the answer is false and the stone is not
  // searched.
  return GetTypeCode() == kFreeProperties && file_.GetStone().FindProperty(CStringEx(name)) != nullptr;
}

CFormatWorker* CPropFormatAddOn::CreateWorker(int32_t type) {
  auto worker = std::make_unique<CPropFormatWorker>(this, type);
  // Taken before the move, which leaves `worker` empty. The caller gets a borrowed pointer.
  CFormatWorker* made = worker.get();
  RegisterWorker(std::move(worker));
  return made;
}

CFormatAddOn* CreateProcessFormatAddOn(CAddOnManager* registry) { return new CPropFormatAddOn(registry); }

}  // namespace vexo
