#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "foundation/string_ex.h"
#include "foundation/typed_value.h"
#include "model/expression/expression.h"
#include "model/module_item.h"
#include "model/reference_procedure.h"
#include "model/rename_listener.h"
#include "model/typed_object.h"

namespace vexo {

class CXmlDocument;

// Who owns a field item: the module type of its template or stone, or none
// for a result copy held by a format worker.
enum class FieldOwnerKind : int32_t { kResultCopy = 0, kStone = 3, kTemplate = 4 };

// A named constant of a template or stone ("Constant").
class CWorkPaperConstant : public CTypedObject, public CWorkPaperItem {
 public:
  explicit CWorkPaperConstant(CModuleObject* module);
  // Joins the source's module.
  CWorkPaperConstant(const CWorkPaperConstant& other);
  CWorkPaperConstant& operator=(const CWorkPaperConstant&) = delete;
  ~CWorkPaperConstant() override;

  // Null changes nothing.
  void CopyFrom(const CWorkPaperConstant* source);
  [[nodiscard]] CStringEx GetName() const { return Name; }

  // Adds "Constant" below the current element; false when it cannot.
  virtual bool WriteXML(CXmlDocument& document) const;
  // Reads the entered "Constant" element; always true.
  virtual bool ReadXML(CXmlDocument& document);

  CStringEx Name;
  CStringEx Comment;
};

// The constant as a format worker keeps it in its work paper: an outer
// "Constant" that holds the inner one.
class CWorkPaperConstantCopy : public CWorkPaperConstant {
 public:
  CWorkPaperConstantCopy() : CWorkPaperConstant(nullptr) {}
  CWorkPaperConstantCopy(const CWorkPaperConstantCopy& other);
  ~CWorkPaperConstantCopy() override;

  bool WriteXML(CXmlDocument& document) const override;
  // False, and the copy unchanged, without an inner "Constant".
  bool ReadXML(CXmlDocument& document) override;
};

// One key column of a key item's text table and the expression of its value
// ("KeyValue").
class CTextTableKeyValue {
 public:
  CTextTableKeyValue() : value(ExpressionKind::kKeyFieldValueAssignment) {}
  // A null source gives an empty entry.
  explicit CTextTableKeyValue(const CTextTableKeyValue* source);
  virtual ~CTextTableKeyValue() = default;

  // "KeyColumn" on the current element, then the value below it.
  bool WriteXML(CXmlDocument& document) const;
  bool ReadXML(CXmlDocument& document);

  CStringEx KeyColumn;
  CExpression value;
};

// What the key, text, area, link and graphic items share: Name, Comment, the
// owner kind and the copy of their main property's IFS view, which are never
// stored.
class CWorkPaperField : public CTypedObject,
                        public CWorkPaperItem,
                        public CRenameListener2,
                        public CRenameListener3,
                        public CRenameListener4 {
 public:
  CWorkPaperField(ObjectType type, WorkPaperItemKind kind, ListenerCode code, int32_t owner_kind,
                  const CStringEx& ifs_view, CModuleObject* module);
  // Joins the source's module.
  CWorkPaperField(const CWorkPaperField& other);
  CWorkPaperField& operator=(const CWorkPaperField&) = delete;
  ~CWorkPaperField() override;

  [[nodiscard]] CStringEx GetName() const { return Name; }
  [[nodiscard]] CStringEx GetIFSView() const { return ifs_view; }
  void SetIFSView(const CStringEx& view) { ifs_view = view; }
  [[nodiscard]] int32_t GetOwnerKind() const { return owner_kind; }

  virtual bool WriteXML(CXmlDocument& document) const = 0;
  virtual bool ReadXML(CXmlDocument& document) = 0;

  CStringEx Name;
  CStringEx Comment;
  int32_t owner_kind;
  CStringEx ifs_view;

  // Constants, ER fields, entities and variables in the item's expressions.
  void ApplyProjectConstantRename(const CStringEx& old_name, const CStringEx& new_name, CReferenceHit& hit) override;
  void FindProjectConstantRename(const CStringEx& old_name, const CStringEx& new_name, ReferenceHits& hits) override;
  void ApplyProjectConstantDelete(const CStringEx& name, CReferenceHit& hit) override;
  void FindProjectConstantDelete(const CStringEx& name, ReferenceHits& hits) override;
  void ApplyERFieldRename(const CStringEx& model, const CStringEx& table, const CStringEx& old_name,
                          const CStringEx& new_name, CReferenceHit& hit) override;
  void FindERFieldRename(const CStringEx& model, const CStringEx& table, const CStringEx& old_name,
                         const CStringEx& new_name, ReferenceHits& hits) override;
  void ApplyERFieldDelete(const CStringEx& model, const CStringEx& table, const CStringEx& name,
                          CReferenceHit& hit) override;
  void FindERFieldDelete(const CStringEx& model, const CStringEx& table, const CStringEx& name,
                         ReferenceHits& hits) override;
  void ApplyEntityRename(const CStringEx& ifs, const CStringEx& old_name, const CStringEx& new_name,
                         CReferenceHit& hit) override;
  void FindEntityRename(const CStringEx& ifs, const CStringEx& old_name, const CStringEx& new_name,
                        ReferenceHits& hits) override;
  void ApplyEntityDelete(const CStringEx& ifs, const CStringEx& name, CReferenceHit& hit) override;
  void FindEntityDelete(const CStringEx& ifs, const CStringEx& name, ReferenceHits& hits) override;
  void ApplyVariableRename(const CStringEx& ifs, const CStringEx& entity, const CStringEx& old_name,
                           const CStringEx& new_name, CReferenceHit& hit) override;
  void FindVariableRename(const CStringEx& ifs, const CStringEx& entity, const CStringEx& old_name,
                          const CStringEx& new_name, ReferenceHits& hits) override;
  void ApplyVariableDelete(const CStringEx& ifs, const CStringEx& entity, const CStringEx& name,
                           CReferenceHit& hit) override;
  void FindVariableDelete(const CStringEx& ifs, const CStringEx& entity, const CStringEx& name,
                          ReferenceHits& hits) override;

 protected:
  // One searched expression, with the object name that its hits carry.
  struct FieldSite {
    ExpressionSite site;
    CStringEx object_name;
  };
  // The item's expressions in search order; entity_group: the indexes of
  // the entity group.
  [[nodiscard]] virtual std::vector<FieldSite> ReferenceSites(bool entity_group) = 0;
  void CopyCommon(const CWorkPaperField& source);

 private:
  void FindInExpressions(const NameQuery& query, bool entity_group, ListenerIdentity owner, ReferenceHits& hits);
  void ApplyToExpressions(const CReferenceHit& hit, bool entity_group, ListenerIdentity owner,
                          const CStringEx& old_name, const CStringEx& new_name);
};

// A field whose text is looked up in a text table ("Key").
class CWorkPaperKey : public CWorkPaperField {
 public:
  CWorkPaperKey(int32_t owner_kind, const CStringEx& ifs_view, CModuleObject* module);
  CWorkPaperKey(const CWorkPaperKey& other);
  ~CWorkPaperKey() override;

  void CopyFrom(const CWorkPaperKey* source);
  void AddKeyValue(const CTextTableKeyValue* key_value);
  bool RemoveAllKeyValues();
  [[nodiscard]] const std::vector<std::unique_ptr<CTextTableKeyValue>>& GetKeyValues() const { return key_values; }

  bool WriteXML(CXmlDocument& document) const override;
  bool ReadXML(CXmlDocument& document) override;

  CExpression visibility{ExpressionKind::kVisibilityCondition};
  CExpression tag{ExpressionKind::kTagAssignment};
  CStringEx TextTable;
  CStringEx TextColumn;
  std::vector<std::unique_ptr<CTextTableKeyValue>> key_values;

 protected:
  [[nodiscard]] std::vector<FieldSite> ReferenceSites(bool entity_group) override;
};

// A text field ("Text").
class CWorkPaperText : public CWorkPaperField {
 public:
  CWorkPaperText(int32_t owner_kind, const CStringEx& ifs_view, CModuleObject* module);
  CWorkPaperText(const CWorkPaperText& other);
  ~CWorkPaperText() override;

  void CopyFrom(const CWorkPaperText* source);

  bool WriteXML(CXmlDocument& document) const override;
  bool ReadXML(CXmlDocument& document) override;

  CExpression visibility{ExpressionKind::kVisibilityCondition};
  CExpression tag{ExpressionKind::kTagAssignment};
  CExpression content{ExpressionKind::kContentAssignment};
  CStringEx ContentTextMask;

 protected:
  [[nodiscard]] std::vector<FieldSite> ReferenceSites(bool entity_group) override;
};

// A link field ("Link").
class CWorkPaperLink : public CWorkPaperField {
 public:
  CWorkPaperLink(int32_t owner_kind, const CStringEx& ifs_view, CModuleObject* module);
  CWorkPaperLink(const CWorkPaperLink& other);
  ~CWorkPaperLink() override;

  void CopyFrom(const CWorkPaperLink* source);
  [[nodiscard]] CStringEx GetTargetFrame() const { return TargetFrame; }

  bool WriteXML(CXmlDocument& document) const override;
  bool ReadXML(CXmlDocument& document) override;

  CExpression visibility{ExpressionKind::kVisibilityCondition};
  CExpression address{ExpressionKind::kAddressAssignment};
  CExpression quick_info{ExpressionKind::kQuickInfoAssignment};
  CExpression tag{ExpressionKind::kTagAssignment};
  CStringEx TargetFrame;

 protected:
  [[nodiscard]] std::vector<FieldSite> ReferenceSites(bool entity_group) override;
};

// A picture field ("Graphic").
class CWorkPaperGraphic : public CWorkPaperField {
 public:
  CWorkPaperGraphic(int32_t owner_kind, const CStringEx& ifs_view, CModuleObject* module);
  CWorkPaperGraphic(const CWorkPaperGraphic& other);
  ~CWorkPaperGraphic() override;

  void CopyFrom(const CWorkPaperGraphic* source);

  bool WriteXML(CXmlDocument& document) const override;
  // Absent sizes read as 0, not as the defaults.
  bool ReadXML(CXmlDocument& document) override;

  CExpression visibility{ExpressionKind::kVisibilityCondition};
  CExpression pic_file_name_local{ExpressionKind::kPicFileNameLocalAssignment};
  CExpression pic_file_name{ExpressionKind::kPicFileNameAssignment};
  CExpression quick_info{ExpressionKind::kQuickInfoAssignment};
  CExpression tag{ExpressionKind::kTagAssignment};
  int32_t PicSizeInPercent = 100;
  int32_t PicWidth = 10;
  int32_t PicHeight = 10;

 protected:
  [[nodiscard]] std::vector<FieldSite> ReferenceSites(bool entity_group) override;
};

// Visibility values recorded during a run: variable name to value, in
// byte-wise order of the names.
using VisibilityValues = std::map<CStringEx, CTypedValue>;

// The name under which a value is recorded and looked up again: the name as
// the evaluator asked for it, "Products.Stock" for the module part "Products"
// and the member "Stock".
[[nodiscard]] inline CStringEx VisibilityValueKey(const CStringEx& module, const CStringEx& member) {
  return module.empty() ? member : CStringEx(module + "." + member);
}

// An area ("Area"); its visible flag and recorded values are run-time state.
class CWorkPaperArea : public CWorkPaperField {
 public:
  CWorkPaperArea(int32_t owner_kind, const CStringEx& ifs_view, CModuleObject* module);
  CWorkPaperArea(const CWorkPaperArea& other);
  ~CWorkPaperArea() override;

  void CopyFrom(const CWorkPaperArea* source);

  bool WriteXML(CXmlDocument& document) const override;
  bool ReadXML(CXmlDocument& document) override;

  CExpression visibility{ExpressionKind::kVisibilityCondition};
  bool visible = false;
  VisibilityValues visibility_values;

 protected:
  [[nodiscard]] std::vector<FieldSite> ReferenceSites(bool entity_group) override;
};

}  // namespace vexo
