#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/run/execution_log.h"
#include "foundation/string_ex.h"
#include "model/expression/expression.h"
#include "model/hit_entry.h"
#include "model/ifs/hit_name.h"
#include "repository/work_paper_fields.h"

namespace vexo {
class CErrorObject;
class CFormatWorker;
class CStoneFile;
class CTemplateFile;
class CWorkPaperMainProperty;
}  // namespace vexo

namespace vexo::engine {

class CDataPool;
class CIFSInterpreter;
class CLogMessageNode;

enum class HitMode : int32_t { kInactive = 0, kStatic = 1, kDynamic = 2 };

// One hit of an entity at work: on each row whose hit condition holds it
// loads the named template or stone into a fresh format worker, fills its
// fields from the row and delivers it, into the work papers of outer
// entities, to a file or database, or into memory. The base part is a copy
// of the entity's hit and never changes.
class CHitExecutor : public CHitName {
 public:
  CHitExecutor(const CStringEx& entity_name, const CHitName& hit, CIFSInterpreter& interpreter);
  ~CHitExecutor() override;
  CHitExecutor(const CHitExecutor&) = delete;
  CHitExecutor& operator=(const CHitExecutor&) = delete;

  // Decides the mode for the coming row; a static work paper is loaded now.
  bool PrepareHit();
  bool LoadWorkPaper();
  // A dynamic hit loads its work paper and takes the children that waited.
  bool LoadDynamicWorkPaper();
  int32_t ResetWorkContent();
  // "%d" becomes the run's output counter.
  void ReplaceRunningNumber(CStringEx& text) const;
  bool FillWorkPaper(int32_t index);
  bool CleanUp();
  bool OutputWorkPaper();
  void ResetDynamicMembers();
  bool AcceptChildWorkPaper(CFormatWorker* child, const CStringEx& target_name, bool& delivered,
                            const CHitEntry* child_entry);

  [[nodiscard]] HitMode mode() const { return mode_; }
  [[nodiscard]] bool loaded() const { return loaded_; }
  [[nodiscard]] const CHitEntry& entry() const { return entry_; }
  [[nodiscard]] const CStringEx& GetWPName() const { return entry_.WPName; }
  [[nodiscard]] CStringEx GetInsertCountText() const;
  [[nodiscard]] CFormatWorker* worker() const { return worker_; }

  // Reporters of what workers and the registry throw.
  void ReportErrorObject(const CStringEx& keyword, const CErrorObject& error);
  void ReportFormatWorkerError(const CStringEx& keyword, int32_t code);
  void ReportErrorText(const CStringEx& keyword, const CStringEx& text);

 private:
  // Runs `step`; whatever it throws is reported under `keyword` and gives
  // false.
  template <class Step>
  bool Guarded(const char* keyword, Step step);
  void ReleaseWorker(CFormatWorker*& worker, const char* keyword);
  bool Message(int32_t type, const CStringEx& keyword, const CStringEx& text);
  [[nodiscard]] CWorkPaperMainProperty* MainProperty() const;
  [[nodiscard]] CDataPool& pool() const;

  // Loading.
  bool LoadTemplate(CTemplateFile& file);
  // The tokens that the clean-up takes out of the work paper.
  [[nodiscard]] std::vector<std::string> CleanUpTokens() const;
  bool LoadStone(CStoneFile& file);
  bool ConfigureWorker(const CStringEx& name, int32_t data_format, int32_t type);
  bool NameTemplateOutput(int32_t data_format);
  // Evaluates in a deferred group of that keyword; an empty text after a
  // failure.
  CStringEx EvaluateNaming(const char* keyword, const CExpression& expression);

  // Field replacement.
  bool FindRemovedArea(const CStringEx& field, const CWorkPaperMainProperty* template_property,
                       const CWorkPaperMainProperty* stone_property, CStringEx& area) const;
  // True (and said in the field's group) when the field lies in an area
  // that is removed.
  bool InRemovedArea(const CStringEx& field, const CWorkPaperMainProperty* template_property,
                     const CWorkPaperMainProperty* stone_property, uint32_t handle, CLogMessageNode* node);
  // The field's visibility as a condition, or, with `recorded`, evaluated
  // for the worker (then always valid).
  bool EvaluateFieldValidity(const CExpression& visibility, VisibilityValues* recorded, uint32_t handle,
                             CLogMessageNode* node, int32_t not_valid_source, bool& failed);
  bool EvaluateAreaValidity(CWorkPaperArea& area);
  bool ProcessArea(CWorkPaperArea& area);
  bool ProcessTextField(const CWorkPaperText& text, const CWorkPaperMainProperty* template_property,
                        const CWorkPaperMainProperty* stone_property);
  bool ProcessKeyField(const CWorkPaperKey& key, const CWorkPaperMainProperty* template_property,
                       const CWorkPaperMainProperty* stone_property);
  bool ProcessLinkField(const CWorkPaperLink& link, const CWorkPaperMainProperty* template_property,
                        const CWorkPaperMainProperty* stone_property);
  bool ProcessGraphicField(const CWorkPaperGraphic& graphic, const CWorkPaperMainProperty* template_property,
                           const CWorkPaperMainProperty* stone_property);
  bool ReplaceTextField(const CStringEx& token, const CStringEx& value);
  bool ReplaceAreaField(const CStringEx& name, bool remove);
  bool ReplaceLinkField(const CStringEx& name);
  bool ReplaceGraphicField(const CStringEx& name);
  bool FillDBStoneContent();
  bool FillPropStoneContent();
  // One evaluation inside a sub-group of its own.
  bool EvaluateInGroup(const char* keyword, const CExpression& expression, CTypedValue& value, bool& failed);

  // Delivery.
  bool OutputStone(CStoneFile& file);
  bool OutputTemplate(CTemplateFile& file);
  bool OutputToFile(const CWorkPaperMainProperty& property);
  bool OutputToMemory();
  void EvaluateTag(const CExpression& tag);
  // 1 valid, 0 dropped for its visibility, -1 failed evaluation.
  int32_t EvaluateVisibility();
  void TakeTargets(int32_t type, const CStringEx& place_holder);
  // Offers the work paper to the outer entities that reference it: false
  // when one refused; `delivered` when one took it.
  bool DeliverByReference(bool& delivered);
  void ReportUnresolvedReference();
  bool WriteIntoGlobalTable(const CStringEx& stone_name);
  // The end of a delivery and of every path that drops a dynamic work paper.
  void FinishDelivery();

  CIFSInterpreter& interpreter_;
  CHitEntry entry_;
  int32_t copy_type_ = 0;
  int32_t processing_mode_ = 0;
  CStringEx token_to_replace_;
  CStringEx stone_or_template_;
  CStringEx target_entity_;
  CStringEx ifs_view_;
  CStringEx add_on_value_;
  CExpression visibility_{ExpressionKind::kVisibilityCondition};
  int32_t template_target_ = 0;
  int32_t save_format_ = 0;
  int32_t file_icon_ = 0;
  CExpression show_name_{ExpressionKind::kTemplateFileShowNameAssignment};
  CExpression file_{ExpressionKind::kTemplateFileAssignment};
  CExpression folder_{ExpressionKind::kTemplateFolderAssignment};
  CStringEx symbolic_db_name_;
  CExpression db_name_{ExpressionKind::kTemplateDBNameAssignment};
  HitMode mode_ = HitMode::kInactive;
  CFormatWorker* worker_ = nullptr;
  CTemplateFile* template_file_ = nullptr;
  CStoneFile* stone_file_ = nullptr;
  bool loaded_ = false;
  std::vector<CFormatWorker*> pending_workers_;
  std::vector<std::unique_ptr<CHitEntry>> pending_entries_;
  int32_t insert_total_ = 0;
  // The hit's "Treffer" message group, which the delivery re-enters.
  uint32_t hit_handle_ = 0;
  CLogNodeHold hit_node_;
  // Set when an evaluation that names the output or a record failed: that
  // work paper is not written.
  bool naming_failed_ = false;
};

// The hit executors of one entity, in the order of its hits, and the walks
// over them that the entity loop makes.
class CHitProcessingBase {
 public:
  explicit CHitProcessingBase(CDataPool& context) : context_(context) {}
  virtual ~CHitProcessingBase();
  CHitProcessingBase(const CHitProcessingBase&) = delete;
  CHitProcessingBase& operator=(const CHitProcessingBase&) = delete;

  bool CreateHitExecutors(CIFSInterpreter& interpreter);
  bool PrepareHits();
  [[nodiscard]] bool HasActiveHit() const;
  bool LoadDynamicWorkPapers();
  bool FillWorkPapers();
  bool CleanUpWorkPapers();
  bool OutputWorkPapers();
  bool AcceptChildWorkPaper(CFormatWorker* child, const CStringEx& target_name, bool& delivered,
                            const CHitEntry* child_entry);
  [[nodiscard]] bool HasHitWorkPaper(const CStringEx& name) const;
  [[nodiscard]] CStringEx GetHitInsertCount(const CStringEx& name) const;
  [[nodiscard]] size_t GetHitExecutorCount() const { return hits_.size(); }
  [[nodiscard]] CHitExecutor* GetHitExecutor(size_t i) const { return i < hits_.size() ? hits_[i].get() : nullptr; }

 protected:
  void DeleteHitExecutors() { hits_.clear(); }

 private:
  // Calls `step` on each executor with its work-paper name as the current
  // one; the AND of the results.
  template <class Step>
  bool EachNamed(Step step);

  CDataPool& context_;
  std::vector<std::unique_ptr<CHitExecutor>> hits_;
};

}  // namespace vexo::engine
