/*
 * Holds one hit as plain data and finds and changes the names stored in it. A rename runs in two
 * steps: a Find method records hits, and the matching Apply method is later given one hit and
 * changes the place it points at. A delete takes the same path with an empty new name. The four
 * listener bases each give the object an identity of its own, so the Find and Apply of a pair must
 * use the same base and number the places alike. Apply reports a change through SetModified, which
 * passes it to the owning node. Describe lists the saved values once.
 */
#pragma once

#include <array>
#include <cstdint>

#include "foundation/string_ex.h"
#include "foundation/xml_document.h"
#include "model/expression/expression.h"
#include "model/module_item.h"
#include "model/reference_procedure.h"
#include "model/rename_listener.h"
#include "model/typed_object.h"

namespace vexo {

// A declaration is enough, since this header only stores and returns the pointer. Code that calls
// into the node, such as SetModified, includes ifs_node.h itself.
class CIFSNode;

// One hit of an entity ("HitName"): which stone or template is filled, with
// which IFS view and target entity, how the work paper is copied and
// processed, and the expressions that name the hit, decide its visibility
// and give the template's file, folder and database.
class CHitName : public CTypedObject,
                 public CIFSItem,
                 public CRenameListener2,
                 public CRenameListener3,
                 public CRenameListener4,
                 public CRenameListener5 {
 public:
  // Hit types start at 1, not 0. The default matters to the reference search: types 1 and 2 hold
  // the name of a stone or template in HitName, so a fresh hit with type 2 has that text compared
  // as a plain name.
  static constexpr int32_t kDefaultHitType = 2;
  static constexpr int32_t kMaxHitType = 10;
  static constexpr int32_t kMaxWorkPaperCopyType = 6;
  static constexpr int32_t kMaxWorkPaperProcessingMode = 1;
  static constexpr int32_t kMaxTargetForTemplate = 2;
  static constexpr int32_t kMaxSaveTemplateInFormat = 20;

  explicit CHitName(CModuleObject* module);
  // Joins the source's module and takes everything from it (CopyFrom).
  CHitName(const CHitName& other);
  CHitName& operator=(const CHitName&) = delete;
  ~CHitName() override;

  // The owner, the numbers, flags, texts and all six expressions (whose
  // kinds stay); nothing for null.
  void CopyFrom(const CHitName* source);

  // A borrowed pointer: the node's list owns the hit, not the other way round. It is null until
  // CIFSNode::Adopt takes the hit in, so callers must expect null.
  [[nodiscard]] CIFSNode* GetOwnerNode() const { return owner_node_; }
  // CIFSNode::Adopt detects this method at compile time and skips the call for types without it.
  // Renaming it or changing its parameter would still compile there, but hits would stay without
  // an owner and SetModified would reach no node.
  void SetOwnerNode(CIFSNode* node) { owner_node_ = node; }
  // The name of the owning node; empty when no node holds the hit.
  [[nodiscard]] CStringEx GetNodeName() const;

  [[nodiscard]] CStringEx GetIFSView() const { return ifs_view_.text; }
  // The setters here only store the value and do not call SetModified. Code that edits a hit this
  // way has to report the change itself, as the Apply methods do.
  void SetIFSView(const CStringEx& view) { ifs_view_.text = view; }
  [[nodiscard]] CStringEx GetIFSTargetEntity() const { return ifs_target_entity_.text; }
  void SetIFSTargetEntity(const CStringEx& entity) { ifs_target_entity_.text = entity; }
  [[nodiscard]] CStringEx GetStoneOrTemplate() const { return stone_or_template_.text; }
  void SetStoneOrTemplate(const CStringEx& name) { stone_or_template_.text = name; }
  [[nodiscard]] CStringEx GetStoneOrTemplateRef() const { return stone_or_template_ref_; }
  void SetStoneOrTemplateRef(const CStringEx& name) { stone_or_template_ref_ = name; }
  [[nodiscard]] CStringEx GetAddOnValue() const { return add_on_value_; }
  void SetAddOnValue(const CStringEx& value) { add_on_value_ = value; }
  [[nodiscard]] CStringEx GetSymbolicDBName() const { return symbolic_db_name_; }
  void SetSymbolicDBName(const CStringEx& name) { symbolic_db_name_ = name; }
  [[nodiscard]] bool GetUseIFSView() const { return ifs_view_.use; }
  // The flag is independent of the text: setting or emptying the text leaves it alone, and the
  // reference searches look at the text without asking the flag.
  void SetUseIFSView(bool use) { ifs_view_.use = use; }
  [[nodiscard]] bool GetUseIFSTargetEntity() const { return ifs_target_entity_.use; }
  void SetUseIFSTargetEntity(bool use) { ifs_target_entity_.use = use; }
  [[nodiscard]] bool GetUseStoneOrTemplate() const { return stone_or_template_.use; }
  void SetUseStoneOrTemplate(bool use) { stone_or_template_.use = use; }

  bool WriteXML(CXmlDocument& document) const;
  bool ReadXML(CXmlDocument& document);

  // Self is a template parameter so that one body can serve a const object when writing and a
  // changeable one when reading.
  template <class Self, class Form>
  static void Describe(Self& self, Form& form);

  // Also decides how HitName is searched. For 1 and 2 its text is matched as a stone or template
  // name, for 10 it is searched as an expression, and for 3 to 9 the reference methods leave it
  // out. Changing the type therefore changes which references are found.
  int32_t HitType = kDefaultHitType;
  CExpression HitName{ExpressionKind::kHitNameAssignment};
  bool OverloadProperties = false;
  bool OverloadPropertiesChanged = false;
  CExpression Visibility{ExpressionKind::kVisibilityCondition};
  int32_t WorkPaperCopyType = 0;
  int32_t WorkPaperProcessingMode = 0;
  int32_t TargetForTemplate = 0;
  int32_t SaveTemplateInFormat = 0;
  int32_t TemplateFileIcon = 0;
  CExpression TemplateFileShowName{ExpressionKind::kTemplateFileShowNameAssignment};
  CExpression TemplateFile{ExpressionKind::kTemplateFileAssignment};
  CExpression TemplateFolder{ExpressionKind::kTemplateFolderAssignment};
  CExpression TemplateDBName{ExpressionKind::kTemplateDBNameAssignment};

  // Names that the hit name holds, in its plain properties and expressions.
  void SetModified() override;
  // The hit tells Apply what to change. Where the place is a plain text, the old name is ignored
  // and the whole text is replaced; for an expression the old name is passed on as well.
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
  void ApplyIFSRename(const CStringEx& old_name, const CStringEx& new_name, CReferenceHit& hit) override;
  void FindIFSRename(const CStringEx& old_name, const CStringEx& new_name, ReferenceHits& hits) override;
  void ApplyIFSDelete(const CStringEx& name, CReferenceHit& hit) override;
  void FindIFSDelete(const CStringEx& name, ReferenceHits& hits) override;
  // An entity name is unique only together with its IFS, so the entity and variable searches first
  // compare the IFS with the hit's view. An empty view lets each IFS through.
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
  void ApplyStoneOrTemplateRename(const CStringEx& old_name, const CStringEx& new_name, CReferenceHit& hit) override;
  void FindStoneOrTemplateRename(const CStringEx& old_name, const CStringEx& new_name, ReferenceHits& hits) override;
  void ApplyStoneOrTemplateDelete(const CStringEx& name, CReferenceHit& hit) override;
  void FindStoneOrTemplateDelete(const CStringEx& name, ReferenceHits& hits) override;
  // The reference counts only inside its stone or template, so the search also needs the name of
  // that stone; Apply relies on the hit alone.
  void ApplyStoneOrTemplateRefRename(const CStringEx& stoneOrTemplate, const CStringEx& old_name,
                                     const CStringEx& new_name, CReferenceHit& hit) override;
  void FindStoneOrTemplateRefRename(const CStringEx& stoneOrTemplate, const CStringEx& old_name,
                                    const CStringEx& new_name, ReferenceHits& hits) override;
  void ApplyStoneOrTemplateRefDelete(const CStringEx& stoneOrTemplate, const CStringEx& name,
                                     CReferenceHit& hit) override;
  void FindStoneOrTemplateRefDelete(const CStringEx& stoneOrTemplate, const CStringEx& name,
                                    ReferenceHits& hits) override;

 private:
  // The caller passes the identity because the object has one for each listener base, and the
  // header must carry that of the search being made.
  [[nodiscard]] HitHeader MakeHitHeader(ListenerIdentity owner) const;
  // The expressions numbered from the first index on; the hit name
  // expression only for the expression hit type.
  [[nodiscard]] std::vector<ExpressionSite> Sites(int32_t first_index);
  // The first index and the owner must equal those used by the Find method that recorded the hit;
  // otherwise the numbers point at other expressions.
  void ApplyToExpressions(const CReferenceHit& hit, int32_t first_index, ListenerIdentity owner,
                          const CStringEx& old_name, const CStringEx& new_name);
  // A name with the flag that says whether it is used.
  struct UsedText {
    // A fresh hit has an empty text with its flag on, so the flag alone does not show that a name
    // is present.
    CStringEx text;
    bool use = true;
  };

  CIFSNode* owner_node_ = nullptr;
  UsedText ifs_view_;
  UsedText ifs_target_entity_;
  UsedText stone_or_template_;
  // Belongs to the name in stone_or_template_: FindStoneOrTemplateRefDelete compares that name
  // first and looks here only when it is equal.
  CStringEx stone_or_template_ref_;
  CStringEx add_on_value_;
  CStringEx symbolic_db_name_;
};

// The names passed here are the saved format, so changing one cuts the link to files already
// written. A new saved member needs its line here; one with a limited range also passes its bounds
// and its default.
template <class Self, class Form>
void CHitName::Describe(Self& self, Form& form) {
  // The lower bound is 1 here and 0 for the other ranged numbers, because 0 is not a hit type.
  form.Clamped("HitType", self.HitType, 1, kMaxHitType, kDefaultHitType);
  form.Object(self.HitName);
  form.Bool("OverloadProperties", self.OverloadProperties);
  form.Bool("OverloadPropertiesChanged", self.OverloadPropertiesChanged);
  form.Object(self.Visibility);
  form.Text("IFSView", self.ifs_view_.text);
  form.Bool("UseIFSView", self.ifs_view_.use);
  form.Text("IFSTargetEntity", self.ifs_target_entity_.text);
  form.Bool("UseIFSTargetEntity", self.ifs_target_entity_.use);
  form.Text("StoneOrTemplate", self.stone_or_template_.text);
  form.Bool("UseStoneOrTemplate", self.stone_or_template_.use);
  form.Text("StoneOrTemplateRef", self.stone_or_template_ref_);
  form.Clamped("WorkPaperCopyType", self.WorkPaperCopyType, 0, kMaxWorkPaperCopyType, 0);
  form.Clamped("WorkPaperProcessingMode", self.WorkPaperProcessingMode, 0, kMaxWorkPaperProcessingMode, 0);
  form.Text("AddOnValue", self.add_on_value_);
  form.Clamped("TargetForTemplate", self.TargetForTemplate, 0, kMaxTargetForTemplate, 0);
  form.Clamped("SaveTemplateInFormat", self.SaveTemplateInFormat, 0, kMaxSaveTemplateInFormat, 0);
  // Passed as a plain number without bounds, so code that uses the icon has to cope with values
  // outside its own range.
  form.Int("TemplateFileIcon", self.TemplateFileIcon);
  form.Object(self.TemplateFileShowName);
  form.Object(self.TemplateFile);
  form.Object(self.TemplateFolder);
  form.Text("SymbolicDBName", self.symbolic_db_name_);
  form.Object(self.TemplateDBName);
}

}  // namespace vexo
