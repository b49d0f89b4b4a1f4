/*
 * Presents parsed stones as rows and columns for the interpreter. Load parses a text and counts
 * the stones of the wanted type or name; MoveFirst and MoveNext then step through them with Seek,
 * which passes over the others. current_ is an index into the whole container, not a row number.
 * The type or stone name has to be set before Load, and MoveFirst has to succeed before fields are
 * read, since index 0 may hold a stone that is no row. Writing a field changes the stone in
 * memory.
 */
#include "engine/interpreter/stone_row_sources.h"

#include "repository/prop_stone_types.h"

namespace vexo::engine {

bool CPropStoneRowSource::Load(const std::string& text) {
  // Reset before parsing, so that after a failed Load the source has no rows and MoveFirst returns
  // false.
  stone_count_ = 0;
  field_count_ = 0;
  type_code_ = 0;
  current_ = 0;
  stones_.DeleteAllPropStones();
  stones_.DeleteAllTypedPropStones();
  if (!stones_.LoadFromString(text)) return false;
  // The code is taken from the name here, so a later SetTypeName has no effect on the rows until
  // the next Load.
  type_code_ = GetPropStoneTypeCode(type_name_);
  for (const auto& stone : stones_.stones()) {
    if (stone->GetType() != type_code_) continue;
    ++stone_count_;
    // The last matching stone decides the column count. A row with fewer properties answers false
    // for the columns it lacks.
    field_count_ = static_cast<int32_t>(stone->properties().size());
  }
  return true;
}

// Finds the next matching stone at or after from. Without a match current_ stays where it was.
bool CPropStoneRowSource::Seek(size_t from) {
  const auto& stones = stones_.stones();
  for (size_t i = from; i < stones.size(); ++i) {
    if (stones[i]->GetType() == type_code_) {
      current_ = i;
      return true;
    }
  }
  return false;
}

bool CPropStoneRowSource::MoveFirst() {
  current_ = 0;
  return stone_count_ != 0 && Seek(0);
}

// For the types A, B, A with A wanted, the index goes from 0 to 2. The next call finds nothing,
// returns false and leaves current_ on the last row, so repeated calls fail as well.
bool CPropStoneRowSource::MoveNext() {
  if (current_ >= stones_.stones().size()) return false;
  return Seek(current_ + 1);
}

// Checks the range but not the type; that the stone is a row follows from a successful MoveFirst.
CPropStone* CPropStoneRowSource::Current() const {
  const auto& stones = stones_.stones();
  return current_ < stones.size() ? stones[current_].get() : nullptr;
}

CPropStoneProperty* CPropStoneRowSource::PropertyAt(int32_t index) const {
  const CPropStone* stone = Current();
  // The sign is tested before the cast, since -1 as size_t would be a huge index.
  if (stone == nullptr || index < 0 || static_cast<size_t>(index) >= stone->properties().size()) return nullptr;
  return &stone->properties()[static_cast<size_t>(index)];
}

bool CPropStoneRowSource::GetFieldName(int32_t index, CStringEx& name) {
  const CPropStoneProperty* property = PropertyAt(index);
  if (property == nullptr) return false;
  name = StripNonIdentifierChars(property->InternalName);
  return true;
}

bool CPropStoneRowSource::GetFieldValue(int32_t index, CTypedValue& value) {
  const CPropStoneProperty* property = PropertyAt(index);
  if (property == nullptr) return false;
  value = property->GetValue();
  return true;
}

// The stored name is stripped but the given one is not, so callers have to pass the form that
// GetFieldName returns.
bool CPropStoneRowSource::GetFieldValueByName(const CStringEx& name, CTypedValue& value) {
  const CPropStone* stone = Current();
  if (stone == nullptr) return false;
  for (const CPropStoneProperty& property : stone->properties()) {
    if (StripNonIdentifierChars(property.InternalName) == name) {
      value = property.GetValue();
      return true;
    }
  }
  return false;
}

bool CPropStoneRowSource::SetFieldValueByName(const CStringEx& name, const CTypedValue& value) {
  CPropStone* stone = Current();
  if (stone == nullptr) return false;
  // The direct hit is a fallback: a property whose stripped name equals name replaces it in the
  // loop.
  CPropStoneProperty* found = stone->FindProperty(name);
  for (CPropStoneProperty& property : stone->properties()) {
    if (StripNonIdentifierChars(property.InternalName) == name) found = &property;
  }
  if (found == nullptr) return false;
  found->SetValue(value);
  return true;
}

bool CDBStoneRowSource::Load(const std::string& text) {
  stone_count_ = 0;
  field_count_ = 0;
  current_ = 0;
  entries_.DeleteAll();
  if (!entries_.LoadFromString(text)) return false;
  for (size_t i = 0; i < entries_.entries().size(); ++i) {
    if (!Matches(i)) continue;
    ++stone_count_;
    field_count_ = static_cast<int32_t>(entries_.entries()[i]->stone->GetFieldCount());
  }
  return true;
}

// An entry without a stone is no row, so the Load loop may use the stone pointer after this test.
// The name is compared at each step, so SetStoneName after Load would change the rows found but
// not stone_count_.
bool CDBStoneRowSource::Matches(size_t index) const {
  const CDBStoneEntry& entry = *entries_.entries()[index];
  return entry.stone != nullptr && entry.name == stone_name_;
}

bool CDBStoneRowSource::Seek(size_t from) {
  for (size_t i = from; i < entries_.entries().size(); ++i) {
    if (Matches(i)) {
      current_ = i;
      return true;
    }
  }
  return false;
}

bool CDBStoneRowSource::MoveFirst() {
  current_ = 0;
  return stone_count_ != 0 && Seek(0);
}

bool CDBStoneRowSource::MoveNext() {
  if (current_ >= entries_.entries().size()) return false;
  return Seek(current_ + 1);
}

// The container keeps the stone; nullptr comes back for an empty container or an entry without a
// stone.
CDBStone* CDBStoneRowSource::Current() const {
  const auto& entries = entries_.entries();
  return current_ < entries.size() ? entries[current_]->stone.get() : nullptr;
}

bool CDBStoneRowSource::GetFieldName(int32_t index, CStringEx& name) {
  const CDBStone* stone = Current();
  if (stone == nullptr || index < 0) return false;
  const CDBStoneField* field = stone->GetField(static_cast<size_t>(index));
  if (field == nullptr) return false;
  name = field->GetFieldName();
  return true;
}

bool CDBStoneRowSource::GetFieldValue(int32_t index, CTypedValue& value) {
  const CDBStone* stone = Current();
  if (stone == nullptr || index < 0) return false;
  const CDBStoneField* field = stone->GetField(static_cast<size_t>(index));
  if (field == nullptr) return false;
  value = field->GetValue();
  return true;
}

// No current stone and an unknown field give the same answer, false, and leave value as it was.
bool CDBStoneRowSource::GetFieldValueByName(const CStringEx& name, CTypedValue& value) {
  const CDBStone* stone = Current();
  const CDBStoneField* field = stone != nullptr ? stone->FindField(name) : nullptr;
  if (field == nullptr) return false;
  value = field->GetValue();
  return true;
}

bool CDBStoneRowSource::SetFieldValueByName(const CStringEx& name, const CTypedValue& value) {
  CDBStone* stone = Current();
  CDBStoneField* field = stone != nullptr ? stone->FindField(name) : nullptr;
  if (field == nullptr) return false;
  field->SetValue(value);
  return true;
}

}  // namespace vexo::engine
