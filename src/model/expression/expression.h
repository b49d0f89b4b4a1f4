#pragma once

#include <cstdint>

#include "foundation/string_ex.h"

namespace vexo {

class CXmlDocument;

// The kind of a stored expression names the element it is stored in below its
// owner's element. The values are fixed by the owners.
enum class ExpressionKind : int32_t {
  kTemporary = -1,  // made by the engine, stored as "WhatIsIt"
  kMainCondition = 0,
  kPortCondition = 1,
  kERTableRealNameCondition = 2,
  kHitNameAssignment = 3,
  kHitCondition = 4,
  kTagAssignment = 5,
  kTemplateFileShowNameAssignment = 6,
  kTemplateFileAssignment = 7,
  kTemplateFolderAssignment = 8,
  kTemplateDBNameAssignment = 9,
  kVisibilityCondition = 10,
  kContentAssignment = 11,
  kAddressAssignment = 12,
  kQuickInfoAssignment = 13,
  kPicFileNameLocalAssignment = 14,
  kPicFileNameAssignment = 15,
  kAssignmentAssignment = 16,
  kAssignFieldAssignment = 17,
  kAssignValueAssignment = 18,
  kProjConstantAssignment = 19,
  kPropStonePropertyAssignment = 20,
  kDBStoneValueAssignment = 21,
  kDBTemplateValueAssignment = 22,
  kOneConditionVariationCondition = 23,
  kParameterForTextFormAssignment = 24,
  kKeyFieldValueAssignment = 25,
  kHierarchyItemCondition = 26,
};

// A stored condition or assignment: the text as written, the token values and
// symbols (parallel ";"-separated lists in postfix order, which the evaluator
// runs), the character ranges that renames keep in step, and the IFS and
// entity it was last edited in. The lists are stored as they came from the
// editor; nothing here splits them.
class CExpression {
 public:
  explicit CExpression(int32_t kind) : kind(kind) {}
  explicit CExpression(ExpressionKind kind) : kind(static_cast<int32_t>(kind)) {}

  // Empties the six texts and sets the flag; the kind stays.
  void Clear();
  // Copies the six texts and the flag; the kind stays. Null changes nothing.
  void Assign(const CExpression* other);
  // The six texts and the flag; the kind is not compared.
  bool operator==(const CExpression& other) const;

  [[nodiscard]] CStringEx GetText() const { return text_; }
  [[nodiscard]] CStringEx GetValues() const { return values_; }
  [[nodiscard]] CStringEx GetSymbols() const { return symbols_; }
  [[nodiscard]] CStringEx GetOffsets() const { return offsets_; }
  [[nodiscard]] CStringEx GetLastUsedIFS() const { return last_used_ifs_; }
  [[nodiscard]] CStringEx GetLastUsedEntity() const { return last_used_entity_; }
  [[nodiscard]] const CStringEx& text() const { return text_; }
  [[nodiscard]] const CStringEx& values() const { return values_; }
  [[nodiscard]] const CStringEx& symbols() const { return symbols_; }

  void SetText(const CStringEx& text) { text_ = text; }
  void SetValues(const CStringEx& values) { values_ = values; }
  void SetSymbols(const CStringEx& symbols) { symbols_ = symbols; }
  void SetOffsets(const CStringEx& offsets) { offsets_ = offsets; }
  void SetLastUsedIFS(const CStringEx& name) { last_used_ifs_ = name; }
  void SetLastUsedEntity(const CStringEx& name) { last_used_entity_ = name; }

  // The element name of the kind; "WhatIsIt" outside 0 to 26.
  void GetKindName(CStringEx& name) const;
  // The attribute names of the older form, stored on the owner's element;
  // left as passed outside 0 to 26.
  void GetLegacyAttributeNames(CStringEx& text_name, CStringEx& values_name, CStringEx& symbols_name) const;

  // Writes an element of the kind below the current element; always true.
  bool WriteXML(CXmlDocument& document) const;
  // Reads the element of the kind that follows the current child, or else the
  // legacy attributes of the current element. Never fails: what is absent
  // reads as empty.
  bool ReadXML(CXmlDocument& document);

  bool use_entity_in_expression = true;
  int32_t kind;

 private:
  void ReadElement(CXmlDocument& document);

  CStringEx text_;
  CStringEx values_;
  CStringEx symbols_;
  CStringEx offsets_;
  CStringEx last_used_ifs_;
  CStringEx last_used_entity_;
};

}  // namespace vexo
