#pragma once

#include <map>
#include <memory>

#include "foundation/string_ex.h"
#include "model/expression/expression.h"

namespace vexo {

class CXmlDocument;

// One project constant: its name and the assignment that yields its value.
class CProjectConstantEntry {
 public:
  CProjectConstantEntry() : expression(ExpressionKind::kProjConstantAssignment) {}

  // Reads "Name" of the current "ProjectConstant" element, then the
  // assignment from its children.
  bool ReadXML(CXmlDocument& document);

  CStringEx Name;
  CExpression expression;
};

// One named set of project constants ("ProjectConstantsTest" or
// "ProjectConstantsProduction"), ordered by name, one entry per name.
class CProjectConstant {
 public:
  explicit CProjectConstant(const char* element_name) : element_name_(element_name) {}

  // False when the set has no entry of exactly that name; the out
  // expression keeps its kind.
  bool GetConstant(const CStringEx& name, CExpression& expression) const;
  void Clear() { entries_.clear(); }
  bool CopyFrom(const CProjectConstant& other);
  // Inserts unless the name is present; false then.
  bool Insert(std::unique_ptr<CProjectConstantEntry> entry);
  [[nodiscard]] size_t size() const { return entries_.size(); }
  [[nodiscard]] const CStringEx& element_name() const { return element_name_; }

  // Adds the set's element with one "ProjectConstant" per entry in name order.
  bool WriteXML(CXmlDocument& document) const;
  // Empties the set, then reads the set's element after the child found last;
  // of two entries of one name the first read stays.
  bool ReadXML(CXmlDocument& document);

 private:
  CStringEx element_name_;
  std::map<CStringEx, std::unique_ptr<CProjectConstantEntry>> entries_;
};

}  // namespace vexo
