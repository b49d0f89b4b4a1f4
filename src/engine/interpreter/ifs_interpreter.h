#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "database/db_record.h"
#include "engine/hits/hit_executor.h"
#include "engine/interpreter/row_source.h"
#include "engine/run/data_bridge.h"
#include "engine/run/data_bridge_registry.h"
#include "engine/run/execution_log.h"
#include "foundation/string_ex.h"
#include "foundation/typed_value.h"
#include "model/expression/expression_cache.h"
#include "model/expression/variable_value_callback.h"
#include "repository/work_paper_fields.h"

namespace vexo {
class CDBCursor;
class CDBError;
class CDBStone;
class CERField;
class CERNode;
class CExpression;
class CGlobalERTable;
class CIFSNode;
}  // namespace vexo

namespace vexo::engine {

class CDataPool;
class CDBStoneRowSource;
class CLogMessageNode;
class CPrePostProcessList;
class CProgressGuard;
class CPropStoneRowSource;

// One user variable of the entity on a level.
class CEntityVariable {
 public:
  CEntityVariable(const CStringEx& name, int32_t declared_type, int32_t initial_data);

  [[nodiscard]] const CStringEx& GetName() const { return name_; }
  [[nodiscard]] const CTypedValue& GetValue() const { return value_; }
  // A variable of type 20 takes the whole number of the new value.
  void SetValue(const CTypedValue& value);

 private:
  CStringEx name_;
  int32_t declared_type_;
  int32_t initial_data_;
  CTypedValue value_;
};

// The counters of a level, shown as status variables.
struct LevelCounters {
  uint32_t loop_count = 0;
  uint32_t count_true = 0;
  uint32_t count_false = 0;
  uint32_t order = 0;
  uint32_t main_condition = 0;
  uint32_t insert_count = 0;
  uint32_t count_db_rows = 0;
  uint32_t count_db_cols = 0;
  uint32_t actual_db_row = 0;
};

// Runs one entity of an IFS on one level of the data pool: prepares its row
// source, loops over the rows, evaluates the conditions and runs the child
// entities one level deeper. It answers the evaluator's questions for
// identifiers: status variables, user variables and row fields. Its hit
// executors fill and deliver the entity's work papers.
class CIFSInterpreter : public CHitProcessingBase, public CVariableValueCallBack {
 public:
  CIFSInterpreter(CDataPool& pool, int32_t level);
  ~CIFSInterpreter() override;
  CIFSInterpreter(const CIFSInterpreter&) = delete;
  CIFSInterpreter& operator=(const CIFSInterpreter&) = delete;

  bool SetEntity(CIFSNode* node);
  bool PrepareLevel(bool top);
  bool ExecuteEntity();
  bool FinishEntity(bool entity_result, bool top);

  [[nodiscard]] CIFSNode* GetEntity() const { return node_; }
  [[nodiscard]] CDataPool& GetDataPool() const { return pool_; }
  // The next evaluation starts its own message.
  void BeginEvaluation() { evaluation_ = {}; }
  [[nodiscard]] CStringEx GetEntityName() const;
  [[nodiscard]] const CStringEx& GetIFSName() const { return ifs_name_; }
  [[nodiscard]] int32_t GetLevel() const { return level_; }
  [[nodiscard]] CERNode* GetTableNode() const { return table_node_; }
  [[nodiscard]] const CStringEx& GetTableName() const { return table_name_; }
  [[nodiscard]] CDBCursor* GetCursor() const { return cursor_.get(); }
  [[nodiscard]] bool HasRowSource() const { return cursor_ != nullptr || rows_ != nullptr; }
  // The bridge's table, the property stones or the database stones that
  // the level reads instead of a cursor; null otherwise.
  [[nodiscard]] CDLLTable* GetDLLTable() const { return dll_table_; }
  [[nodiscard]] CPropStoneRowSource* GetPropStoneSource() const { return prop_stones_; }
  [[nodiscard]] CDBStoneRowSource* GetDBStoneSource() const { return db_stones_; }
  [[nodiscard]] const CStringEx& GetLockKey() const { return lock_key_; }
  // The table and row sources of a level: an empty name or this entity's
  // own gives this level's, another the level that runs that entity.
  [[nodiscard]] CERNode* FindLevelTable(const CStringEx& entity) const;
  [[nodiscard]] CDBCursor* FindLevelCursor(const CStringEx& entity) const;
  [[nodiscard]] CDLLTable* FindLevelDLLTable(const CStringEx& entity) const;
  [[nodiscard]] CPropStoneRowSource* FindLevelPropStoneSource(const CStringEx& entity) const;
  [[nodiscard]] CDBStoneRowSource* FindLevelDBStoneSource(const CStringEx& entity) const;
  // The ADO type of a field of an entity's ER table.
  bool GetFieldType(const CStringEx& entity, const CStringEx& field, int32_t& type);
  [[nodiscard]] LevelCounters& counters() { return counters_; }

  // Evaluation entries: conditions treat an unresolved name as false.
  bool EvaluateCheck(const CExpression& expression);
  // Also records the name and value of every variable resolved on the way.
  bool EvaluateCheck(const CExpression& expression, VisibilityValues* recorded);
  // With a description, it receives the expression and every name read, for
  // the log.
  bool EvaluateCondition(const CExpression& expression, bool& result, CStringEx* description = nullptr);
  bool EvaluateValue(const CExpression& expression, CTypedValue& value, CStringEx* description = nullptr);

  bool GetVariableValue(const CStringEx& module, const CStringEx& name, CTypedValue& value) override;
  bool GetStatusVariable(const CStringEx& qualifier, const CStringEx& part_name, const CStringEx& name,
                         CTypedValue& value);
  bool SetStatusVariable(const CStringEx& qualifier, const CStringEx& name, const CTypedValue& value);
  bool GetUserVariable(const CStringEx& name, CTypedValue& value) const;
  bool GetProjectConstant(const CStringEx& name, CTypedValue& value);
  bool SetUserVariable(const CStringEx& name, const CTypedValue& value);
  [[nodiscard]] bool HasUserVariable(const CStringEx& name) const;

  bool ReportDatabaseError(const CDBError& error);
  bool ReportDLLError(const CDLLError& error, int32_t type = 1);

  // Global tables of the main entity: made at the start of a run, dropped
  // at its end (temporary ones get a name of their own).
  void SetUpGlobalTables();
  void DropGlobalTables();
  bool GetGlobalTablePhysicalName(const CStringEx& name, bool& temporary, CStringEx& physical) const;
  [[nodiscard]] bool IsGlobalTableReady(const CStringEx& name) const;
  [[nodiscard]] int32_t GetGlobalTableCount() const;
  [[nodiscard]] CGlobalERTable* GetGlobalTable(int32_t index) const;
  bool AddMessage(int32_t type, int32_t source, int32_t code, const CStringEx& keyword, const CStringEx& text,
                  const CStringEx& description);

  // The statement of a plain table: the entity's own filter, the relation
  // to the parent's current row and the pushed-down main condition.
  bool BuildSelectStatement(CStringEx& statement);
  bool BuildRelationFilter(CStringEx& filter);
  bool PushDownMainCondition(CStringEx& filter);
  // Replaces the references Entity.Field of a WHERE text in one pass: this
  // entity's own by the bare field name, another's by its current value as
  // a literal of the engine. Quoted and numeric literals stay as they are.
  bool ResolveWhereReferences(CStringEx& text);
  // A stored SQL command with its variations, free selection, parameters
  // and global tables.
  bool BuildSQLCommand(CStringEx& statement);
  bool BuildProcedureParameters(std::vector<CProcedureParameter>& parameters);
  bool PrepareDLLTable(CDLLTable& table);
  bool SetUpDLLTableQuery(CDLLTable& table, CStringEx& statement);
  // The parameter lists and their one-pass substitution into a statement.
  bool SubstituteParameters(CStringEx& statement);
  // Records of the main entity's global tables.
  bool WriteGlobalTableRecord(const CStringEx& name, CDBStone& stone);

  // Runs the entity's pre- or post-processes for the current row.
  bool RunPreProcesses();
  bool RunPostProcesses();

 private:
  friend class CHitExecutor;

  bool EvaluateExpression(const CExpression& expression, bool condition_mode, CTypedValue& result,
                          CStringEx* description = nullptr);
  bool RunEvaluator(const CExpression& expression, bool condition_mode, CTypedValue& result);
  bool ReportEvaluationFailure(const CStringEx& keyword, const CStringEx& text, const CStringEx& description);
  bool ExecuteAssignments();
  // FieldValue[...], FieldName[...] and FieldCount of the row source; true
  // when the name is none of them or was resolved.
  bool ResolveFieldVariable(const CStringEx& name, CTypedValue& value, bool& handled);
  bool ExecuteQuery();
  bool ProcessHit(CProgressGuard& guard, bool read_path, const std::vector<CStringEx>& true_branch,
                  const std::vector<CStringEx>& false_branch);
  // The hit condition, then filling and delivering the work papers; only on
  // the path of the entity's read method.
  [[nodiscard]] bool IsOwnReadPath(bool read_path) const;
  bool EvaluateHitCondition(bool read_path, bool& hit);
  bool RunHitStep(bool read_path);
  bool ExecuteChildren(CProgressGuard& guard, const std::vector<CStringEx>& names);
  void CollectChildEntities(std::vector<CStringEx>& names, bool true_branch) const;
  [[nodiscard]] const CExpression& GetMainCondition();
  // The entity, its table and the fields of the current row, for the log.
  CStringEx DescribeRow();
  bool ExecuteSubIFS();
  // Counts the rows and moves to the first; false after a reported failure.
  bool StartRows(int32_t& row_count);
  // False at the end of the rows, and with `failed` after a reported error.
  bool NextRow(bool& failed);
  bool ReadRowField(const CStringEx& qualifier, const CStringEx& name, CTypedValue& value);
  bool WriteRowField(const CStringEx& qualifier, const CStringEx& name, const CTypedValue& value);
  bool ReportNotEvaluated(const char* keyword, const CStringEx& qualifier, const CStringEx& name);
  bool ReportEntityNotFound(const char* keyword, const CStringEx& entity);
  // "@insertcount" of one work paper: the part name's on the qualifier's
  // level, or the qualifier's own on the level that holds it.
  bool ReadWorkPaperInsertCount(const CStringEx& qualifier, const CStringEx& part_name, CTypedValue& value);
  bool ReportMissingField(const char* keyword, const CStringEx& name);
  bool ReadCounter(const CStringEx& name, CIFSInterpreter& level, CTypedValue& value) const;
  CIFSInterpreter* LevelOf(const CStringEx& qualifier);
  [[nodiscard]] const CIFSInterpreter* ConstLevelOf(const CStringEx& entity) const;
  void SetCurrentMessageText(const CStringEx& text);
  bool ReportUnknownTable();
  CDLLTablePtr OpenGlobalDLLTable(const CERNode& structure, bool report_missing_library,
                                  bool* library_missing = nullptr);
  bool PrepareDLLTableSource();
  bool PrepareStoneSource();
  bool ExecuteStoneQuery();
  bool ExecuteDLLQuery();
  bool ExecuteCursorQuery(int32_t object_type);
  // The table name of the statement: the real-table-name expression's value
  // when it has one, which must be a plain, qualified or quoted name.
  bool ResolveRealTableName(CStringEx& name);
  // Every used key pair of the relations to the parent's current row: this
  // table's field, its ER field and the parent's value.
  // Visits each related field with the parent's value and the text that the
  // parent's engine stored for it (empty when it keeps none).
  bool WalkRelationValues(
      const std::function<void(const CStringEx&, const CERField&, const CTypedValue&, const CStringEx&)>& visit);
  bool ReadSourceField(const CStringEx& name, CTypedValue& value);
  bool ReportSourceFailure(const CStringEx& field);
  // The active SQL command, or the one a variable chooses, replaces the
  // statement (and the free-selection data).
  void ActiveSQLCommand(CStringEx& statement, CStringEx* free_selection);
  void ApplyOverriddenParameters();
  bool SelectVariationIndex(const CStringEx& entity, const CStringEx& variable, int32_t& index);
  [[nodiscard]] int32_t GetSourceFieldCount();

  CDataPool& pool_;
  int32_t level_;
  CIFSNode* node_ = nullptr;
  CStringEx ifs_name_;
  std::vector<CEntityVariable> variables_;
  CERNode* table_node_ = nullptr;
  CStringEx table_name_;
  std::unique_ptr<CDBCursor> cursor_;
  std::unique_ptr<CRowSource> rows_;
  CDLLTable* dll_table_ = nullptr;
  CPropStoneRowSource* prop_stones_ = nullptr;
  CDBStoneRowSource* db_stones_ = nullptr;
  CStringEx lock_key_;
  std::unique_ptr<CPrePostProcessList> pre_processes_;
  std::unique_ptr<CPrePostProcessList> post_processes_;
  bool group_open_ = false;
  LevelCounters counters_;
  // The message of the evaluation in progress, which later failures of the
  // same evaluation extend.
  struct EvaluationPosition {
    uint32_t handle = 0;
    CLogNodeHold node;
  };
  EvaluationPosition evaluation_;
  int32_t constant_depth_ = 0;
  VisibilityValues* recorded_ = nullptr;
  CStringEx* trace_ = nullptr;  // the description of the evaluation in progress
  static constexpr int32_t kScriptContextCode = 0;
  // The level's expressions, read once and evaluated for each of its rows.
  CExpressionCache expressions_{kScriptContextCode, this};
};

}  // namespace vexo::engine
