#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "database/db_error.h"
#include "engine/interpreter/ifs_interpreter.h"
#include "engine/run/data_bridge_registry.h"
#include "engine/run/execution_listener.h"
#include "engine/run/execution_log.h"
#include "engine/run/key_mapping_table.h"
#include "engine/run/module_preparation.h"
#include "engine/run/parameter_text.h"
#include "foundation/string_ex.h"
#include "model/ifs/condition_lock_items.h"
#include "workpaper/worker/format_worker.h"
#include "workpaper/worker/template_result_sink.h"

namespace vexo {
class CProject;
class CAddOnManager;
class CIFSFile;
class CIFSNode;
class CERNode;
class CDBStone;
class CGlobalERTable;
}  // namespace vexo

namespace vexo::engine {

// The execution context of one run: the project, the registry, the message
// operations with their group stacks, the current IFS module and the flags
// that the status variables show. Format workers reach the project through it.
class CDataPool : public CProjectAccess {
 public:
  struct Settings {
    CStringEx user_name;
    CStringEx session_id;
    bool debug = false;
    int32_t bridge_parameter = 0;
    bool dynamic = false;
    bool production = false;
    CStringEx database_semaphore_name;
  };

  CDataPool(const Settings& settings, CProject* project, CAddOnManager* registry);
  virtual ~CDataPool();

  // The project's key mapping, loaded when the pool is made.
  [[nodiscard]] CKeyMappingTable& KeyMapping() { return key_mapping_; }
  CDataPool(const CDataPool&) = delete;
  CDataPool& operator=(const CDataPool&) = delete;

  // An empty text clears the overridden conditions.
  bool SetOverriddenConditions(const CStringEx& xml_text);
  void SetListener(CExecutionListener* listener) { listener_ = listener; }
  void SetLog(CExecutionLog* log) { log_ = log; }
  void SetOwner(CTemplateResultSink* owner_handle, int32_t owner_value) {
    owner_handle_ = owner_handle;
    owner_value_ = owner_value;
  }

  bool ExecuteModule(bool messages, bool hits, const CStringEx& ifs_name, const ParameterMap* parameters,
                     const CStringEx* prop_stone_text, const CStringEx* db_stone_text);
  bool ExecuteIFSModule(const CStringEx& ifs_name);

  // The level stack: one interpreter per entity being executed.
  CIFSInterpreter* EnterNewLevel(CIFSNode* node);
  bool LeaveLevel();
  [[nodiscard]] size_t GetLevelCount() const { return levels_.size(); }
  [[nodiscard]] CIFSInterpreter* GetTopLevel() const { return levels_.empty() ? nullptr : levels_.back().get(); }
  [[nodiscard]] CIFSInterpreter* GetBottomLevel() const { return levels_.empty() ? nullptr : levels_.front().get(); }
  // Counted from the bottom of the stack.
  [[nodiscard]] CIFSInterpreter* GetLevel(size_t i) const { return i < levels_.size() ? levels_[i].get() : nullptr; }
  // "parent", "root" (any case) or the topmost level of an entity name.
  [[nodiscard]] CIFSInterpreter* FindLevel(const CStringEx& qualifier) const;
  [[nodiscard]] CIFSInterpreter* FindParentLevel(const CIFSInterpreter* level) const;
  [[nodiscard]] CIFSInterpreter* FindRootLevel(const CIFSInterpreter* level) const;
  // The work papers of other entities: each search walks down from the top,
  // below `start` when one is given, over the levels that have hits, in the
  // IFS module of that name when one is given, to the first level of that
  // entity (an empty name finds none), the first whose hits hold a work paper
  // of that name, or the first at all. With `stop_at_main` the walk ends
  // after the first main-entity level.
  [[nodiscard]] CIFSInterpreter* FindLevelByEntity(bool stop_at_main, const CIFSInterpreter* start,
                                                   const CStringEx& ifs_name, const CStringEx& entity) const;
  [[nodiscard]] CIFSInterpreter* FindLevelByWorkPaper(bool stop_at_main, const CIFSInterpreter* start,
                                                      const CStringEx& ifs_name, const CStringEx& work_paper) const;
  [[nodiscard]] CIFSInterpreter* FindLevelByIFS(bool stop_at_main, const CIFSInterpreter* start,
                                                const CStringEx& ifs_name) const;
  // Whether an entity of that name runs in an IFS module of that name.
  [[nodiscard]] bool IsEntityRunning(const CStringEx& entity, const CStringEx& ifs_name) const;

  [[nodiscard]] CERNode* FindERNode(const CStringEx& name) const;
  [[nodiscard]] CIFSNode* FindIFSNode(const CStringEx& name) const;
  [[nodiscard]] bool HasCurrentERModel() const;
  [[nodiscard]] CStringEx GetCurrentIFSName() const;
  [[nodiscard]] bool KeepsMessages() const { return messages_; }
  // Whether hit entries are reported; without it none are kept.
  [[nodiscard]] bool LogsHits() const { return hits_; }
  [[nodiscard]] CStringEx GetCurrentERModelXML() const;

  // The stones that stone row sources read: the run's texts in a dynamic
  // run, the current IFS's stored ones otherwise.
  [[nodiscard]] CStringEx GetPropStoneText() const;
  [[nodiscard]] CStringEx GetDBStoneText() const;
  [[nodiscard]] CDataBridgeRegistry& GetBridges() { return bridges_; }

  // The global tables of the main entity of the outermost IFS; false, 0 or
  // null without a level.
  [[nodiscard]] bool IsGlobalTable(const CStringEx& name) const;
  bool GetGlobalTableInfo(const CStringEx& name, bool& temporary, CStringEx& physical_name) const;
  [[nodiscard]] int32_t GetGlobalTableCount() const;
  [[nodiscard]] CGlobalERTable* GetGlobalTable(int32_t index) const;
  bool WriteGlobalTableRecord(const CStringEx& name, CDBStone& stone);

  // The overridden conditions of the run, found by the key of the current
  // path: the IFS modules and the entities on the way down.
  [[nodiscard]] CStringEx GetLockKey() const { return condition_levels_.GetKey(); }
  [[nodiscard]] CConditionItem* FindConditionItem(const CStringEx& key) const;
  [[nodiscard]] CLockItem* FindLockItem(const CStringEx& key) const;
  [[nodiscard]] CParametersItem* FindParametersItem(const CStringEx& key) const;
  [[nodiscard]] CFreeSelectionsItem* FindFreeSelectionItem(const CStringEx& key) const;

  // The parameter table of the outermost IFS: its ER table names the
  // parameters and their types; a dynamic run reads the run's values, any
  // other the IFS's stored ones.
  void SetUpParameterTable(CERNode* node, const std::map<std::string, CStringEx>& static_values);
  [[nodiscard]] bool IsParameterTable(const CStringEx& name) const;
  enum class ParameterRead { kRead, kUnknown, kNotANumber };
  // kNotANumber: a number parameter whose text is no finite number in the
  // project's regional form; `value` then holds that text.
  ParameterRead GetParameter(const CStringEx& name, CTypedValue& value) const;
  bool SetParameter(const CStringEx& name, const CTypedValue& value);

  [[nodiscard]] uint32_t GetProgressValue() const { return progress_value_; }
  [[nodiscard]] uint32_t GetProgressMaximum() const { return progress_maximum_; }
  [[nodiscard]] const CStringEx& GetProgressText() const { return progress_text_; }
  void SetProgressValue(uint32_t value) { progress_value_ = value; }
  void SetProgressMaximum(uint32_t value) { progress_maximum_ = value; }
  void SetProgressText(const CStringEx& text) { progress_text_ = text; }
  [[nodiscard]] CExecutionListener* GetListener() const { return listener_; }
  void SendProgressStatus();

  // Messages. Without the messages flag nothing is sent and Message is true.
  virtual bool Message(int32_t type, int32_t source, int32_t code, const CStringEx& keyword, const CStringEx& text,
                       const CStringEx& description);
  virtual bool SetMessageTexts(uint32_t handle, CLogMessageNode* node, const CStringEx& text,
                               const CStringEx& description);
  virtual bool SetPendingTexts(const CStringEx& text, const CStringEx& description);
  virtual bool AppendMessageTextAt(uint32_t handle, CLogMessageNode* node, const CStringEx& text);
  virtual bool AppendPendingText(const CStringEx& text);
  virtual bool SetMessageSource(uint32_t handle, CLogMessageNode* node, int32_t source);
  virtual bool ReportDBError(const CDBError& error);
  bool ReportDBError(int32_t code, int32_t native_code, const CStringEx& text);

  bool BeginMessageGroup(bool emit_now, int32_t type, int32_t source, const CStringEx& keyword, const CStringEx& text,
                         const CStringEx& description);
  void EndMessageGroup();
  void PushMessageHandles(uint32_t handle, CLogMessageNode* node);
  void PopMessageHandles();
  void NotifyHit(const CHitEntry& hit, bool realised);
  [[nodiscard]] uint32_t GetLastHandle() const { return last_handle_; }
  [[nodiscard]] CLogMessageNode* GetLastNode() const { return last_node_.get(); }

  void PushModuleName(const CStringEx& name) { module_names_.push_back(name); }
  void PopModuleName();
  void PushEntityName(const CStringEx& name) { entity_names_.push_back(name); }
  void PopEntityName();
  void PushWorkPaperName(const CStringEx& name) { work_paper_names_.push_back(name); }
  void PopWorkPaperName();

  [[nodiscard]] bool IsCancelled() const { return cancelled_; }
  [[nodiscard]] CProject* GetProject() const { return project_; }
  [[nodiscard]] CAddOnManager* GetRegistry() const { return registry_; }
  [[nodiscard]] const Settings& GetSettings() const { return settings_; }
  [[nodiscard]] CDBDatabase* GetCurrentDatabase() const { return modules_.GetCurrentDatabase(); }
  [[nodiscard]] CExecutionLog* GetLog() const { return log_; }
  [[nodiscard]] CTemplateResultSink* GetResultSink() const { return owner_handle_; }
  [[nodiscard]] int32_t GetOwnerValue() const { return owner_value_; }

  // Raised after every template written to a file or a database; "%d" in an
  // output name stands for it.
  [[nodiscard]] uint32_t GetOutputCounter() const { return output_counter_; }
  void RaiseOutputCounter() { ++output_counter_; }
  // A write of an output file, an output database or a global-table record
  // failed: the run goes on but ends false.
  void NoteFailedWrite() { failed_write_ = true; }
  [[nodiscard]] bool HasFailedWrite() const { return failed_write_; }

  CERModelFile* FindERModelFile(const std::string& name) override;
  CDBDefinition* FindDBDefinition(const std::string& name) override;
  std::string GetUser() override { return settings_.user_name; }
  std::string GetProjectFolder() override;
  std::string GetSessionId() override { return settings_.session_id; }

 private:
  // One open group: its header's handles, or deferred until a message
  // inside it needs the header; the header record when the group has one.
  struct OpenGroup {
    uint32_t handle = 0;
    CLogNodeHold node;
    bool deferred = false;
    std::unique_ptr<COutEntry> header;
  };

  [[nodiscard]] COutEntry MakeEntry(int32_t type, int32_t source) const;
  bool GetParentHandles(uint32_t& handle, CLogMessageNode*& node);
  bool PreprocessIFS(CIFSFile& ifs);
  bool RunMainEntity(CIFSNode& main_entity);
  // The walk of the FindLevelBy searches, with the test of each level.
  template <class Wanted>
  CIFSInterpreter* FindLevelBelow(bool stop_at_main, const CIFSInterpreter* start, const CStringEx& ifs_name,
                                  Wanted wanted) const;
  // The condition level of an entity, when its kind has one.
  bool AddConditionLevel(const CIFSNode& node);

  Settings settings_;
  CProject* project_;
  CAddOnManager* registry_;
  CExecutionListener* listener_ = nullptr;
  CExecutionLog* log_ = nullptr;
  CTemplateResultSink* owner_handle_ = nullptr;
  int32_t owner_value_ = 0;
  uint32_t output_counter_ = 0;
  bool failed_write_ = false;
  bool messages_ = false;
  bool hits_ = false;
  bool cancelled_ = false;
  bool emitting_headers_ = false;

  const ParameterMap* parameters_ = nullptr;
  const CStringEx* prop_stone_text_ = nullptr;
  const CStringEx* db_stone_text_ = nullptr;
  CConditionLockItems overridden_conditions_;
  CConditionLockItem condition_levels_;
  // Per level on the stack: whether it added a condition level.
  std::vector<bool> level_has_condition_level_;
  CModulePreparation modules_;
  CKeyMappingTable key_mapping_;
  CERNode* parameter_node_ = nullptr;
  ParameterMap static_parameters_;
  ParameterMap dynamic_parameters_;
  // Declared before the levels, whose bridge tables must go first.
  CDataBridgeRegistry bridges_;
  std::vector<std::unique_ptr<CIFSInterpreter>> levels_;

  uint32_t progress_value_ = 0;
  uint32_t progress_maximum_ = 0;
  CStringEx progress_text_;
  CStringEx ifs_name_;
  CStringEx ifs_alternative_name_;

  uint32_t last_handle_ = 0;
  CLogNodeHold last_node_;
  std::vector<OpenGroup> groups_;
  std::vector<CStringEx> module_names_;
  std::vector<CStringEx> entity_names_;
  std::vector<CStringEx> work_paper_names_;
};

// Opens a message group for the length of a scope; does nothing without a
// data pool.
class CMessageGroup {
 public:
  CMessageGroup(bool emit_now, int32_t type, int32_t source, const CStringEx& keyword, const CStringEx& text,
                const CStringEx& description, CDataPool* pool);
  ~CMessageGroup();
  CMessageGroup(const CMessageGroup&) = delete;
  CMessageGroup& operator=(const CMessageGroup&) = delete;

 private:
  CDataPool* pool_;
};

}  // namespace vexo::engine
