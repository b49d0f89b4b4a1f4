/*
 * Runs one entity of an information view: walks its rows, tests the main condition for each and,
 * where it holds, runs processes, hits and child entities. On the read path ProcessHit runs inside
 * the loop of ExecuteEntity for each row that holds; on the condition path the loop only counts,
 * and FinishEntity runs ProcessHit once afterwards. ExecuteChildren enters a new level of the data
 * pool for each child and calls the same methods on it, so the tree is walked depth first.
 * Counters_ carries the row and loop state, which assignments may change.
 */
#include <algorithm>

#include "database/db_cursor.h"
#include "engine/interpreter/ifs_interpreter.h"
#include "engine/interpreter/stone_row_sources.h"
#include "engine/run/data_pool.h"
#include "model/er/ado_types.h"
#include "model/er/er_node.h"
#include "model/expression/expression.h"
#include "model/ifs/connection.h"
#include "model/ifs/ifs_node.h"

namespace vexo::engine {

namespace {

constexpr int32_t kSourceInterpreter = 10;
constexpr int32_t kSourceSubIFS = 11;
constexpr int32_t kSourceExit = 37;
// The read method decides where a hit is processed: 0 during the row loop, 1 once after it.
constexpr int32_t kReadPath = 0;
constexpr int32_t kConditionPath = 1;
// Parent types of a connection, telling which branch of the entity the child hangs on.
constexpr int32_t kTrueBranch = 3;
constexpr int32_t kFalseBranch = 4;
constexpr int32_t kEntityWithExit = 1;
// The parent runs its children in order and skips the rest once one of them had a row for which
// its condition held.
constexpr int32_t kEntityStopsAtFirstTrueChild = 2;
constexpr int32_t kHitsBeforeChildren = 1;
constexpr int32_t kChildrenBeforeHits = 0;
constexpr int32_t kSQLiteDone = 101;
// How a condition item of the overridden conditions picks the condition.
constexpr int32_t kConditionByIndex = 1;
constexpr int32_t kConditionOwnIndexed = 2;
constexpr int32_t kConditionByName = 3;
constexpr int32_t kConditionOwnNamed = 4;
constexpr int32_t kConditionOwn = 5;

// ExecuteEntity treats such an entity as done: it leaves a message and returns true, so the
// siblings still run.
bool IsSwitchedOff(int32_t show_behaviour) { return show_behaviour == 2 || show_behaviour == 4; }

constexpr int32_t kMaxDescribedFields = 100;

// Appends one line of a row's description: the name padded to 15, the value,
// all padded to 40, then the type.
void AppendFieldLine(CStringEx& text, const CStringEx& name, const CStringEx& value, const CStringEx& type) {
  // Widths are measured from here, not from the start of the whole text. Name "ID" gets 13 blanks,
  // " = " brings the line to 18, value "7" to 19, and 21 more blanks to 40. Longer names or values
  // are not cut; they only push the rest to the right.
  const size_t start = text.size();
  text += name;
  if (text.size() - start < 15) text.append(15 - (text.size() - start), ' ');
  text += " = ";
  text += value;
  if (text.size() - start < 40) text.append(40 - (text.size() - start), ' ');
  text += " (";
  text += type;
  text += ") \r\n";
}

}  // namespace

// A range of progress steps on the listener for the length of a scope.
class CProgressGuard {
 public:
  // With no steps or no listener listener_ stays null, and Step and the destructor do nothing.
  // Otherwise the range pushed here is popped on any way out, which keeps nested levels balanced.
  CProgressGuard(CDataPool& pool, uint32_t steps) : listener_(steps != 0 ? pool.GetListener() : nullptr), pool_(pool) {
    if (listener_ != nullptr) listener_->PushProgressRange(static_cast<int32_t>(steps));
  }
  ~CProgressGuard() {
    if (listener_ != nullptr) listener_->PopProgressRange();
  }
  CProgressGuard(const CProgressGuard&) = delete;
  CProgressGuard& operator=(const CProgressGuard&) = delete;

  // Reports the steps one by one but sends the status once for the whole batch.
  void Step(uint32_t count = 1) {
    if (listener_ == nullptr) return;
    for (uint32_t i = 0; i < count; ++i) listener_->StepProgress();
    pool_.SendProgressStatus();
  }

 private:
  CExecutionListener* listener_;
  CDataPool& pool_;
};

// Builds the detail text of a hit's message group. A cursor is read in preference to rows_, and a
// field whose name or value can't be read is left out without ending the description.
CStringEx CIFSInterpreter::DescribeRow() {
  if (!HasRowSource()) return {};
  // Wide rows are cut off after 100 fields.
  const int32_t count = std::min(GetSourceFieldCount(), kMaxDescribedFields);
  CStringEx text;
  text.reserve(64 + static_cast<size_t>(count) * 64);
  text += "Entität: ";
  text += node_->GetName();
  text += "\r\n";
  if (cursor_ != nullptr || dll_table_ != nullptr) {
    text += "Tabelle: ";
    text += table_name_;
    text += "\r\n";
  }
  if (dll_table_ != nullptr && table_node_ != nullptr) {
    text += "DLL: " + table_node_->GetDLLName() + "\r\n";
    text += "DLL: " + table_node_->GetDLLInterface() + "\r\n";
  }
  for (int32_t i = 0; i < count; ++i) {
    CStringEx name;
    CTypedValue value;
    const bool read = cursor_ != nullptr ? cursor_->GetFieldName(i, name) && cursor_->GetFieldValue(i, value)
                                         : rows_->GetFieldName(i, name) && rows_->GetFieldValue(i, value);
    if (!read) continue;
    AppendFieldLine(text, name, value.GetText(), ADOTypeToName(static_cast<int32_t>(value.GetType())));
  }
  return text;
}

int32_t CIFSInterpreter::GetSourceFieldCount() {
  if (cursor_ != nullptr) return cursor_->GetFieldCount();
  return rows_ != nullptr ? rows_->GetFieldCount() : 0;
}

// Later choices override earlier ones: the node's own condition, then the one of the pool's
// condition item if the entity was opened, then the variation selected by entity and variable. A
// choice that finds no condition leaves the previous one standing. The result is a reference into
// the node or the item, not a copy.
const CExpression& CIFSInterpreter::GetMainCondition() {
  const CExpression* condition = &node_->MainCondition;
  const CConditionVariations& variations = node_->GetConditionVariations();
  const CConditionItem* item = node_->OpenedEntity ? pool_.FindConditionItem(lock_key_) : nullptr;
  if (item != nullptr) {
    const CCondition* variation = nullptr;
    switch (item->ConditionType) {
      case kConditionByIndex:
        variation = variations.GetCondition(item->ConditionIndex);
        break;
      case kConditionByName:
        variation = variations.FindCondition(item->ConditionName);
        break;
      case kConditionOwnIndexed:
      case kConditionOwnNamed:
      case kConditionOwn:
        condition = &item->Condition;
        break;
      default:
        break;
    }
    if (variation != nullptr) condition = &variation->Condition;
  }
  const auto& list = variations.variations();
  int32_t index = 0;
  // Checked last, so it wins even over an overridden condition.
  if (list.UseDetermineViaEntityAndVariable &&
      SelectVariationIndex(list.DetermineViaEntity, list.DetermineViaVariable, index)) {
    if (const CCondition* chosen = variations.GetCondition(index)) condition = &chosen->Condition;
  }
  return *condition;
}

// Children that the pool can't find are passed over here without a message. In debug mode only
// those marked for it are collected.
void CIFSInterpreter::CollectChildEntities(std::vector<CStringEx>& names, bool true_branch) const {
  std::vector<CIFSNode*> children;
  for (int32_t i = 0; i < node_->GetConnectionToChildCount(); ++i) {
    const CConnection* connection = node_->GetConnectionToChild(i);
    if (connection->GetParentType() != (true_branch ? kTrueBranch : kFalseBranch)) continue;
    CIFSNode* child = pool_.FindIFSNode(connection->GetChildTable());
    if (child == nullptr) continue;
    if (pool_.GetSettings().debug && !child->DebugMode) continue;
    children.push_back(child);
  }
  // The order of the diagram, left to right, by the exchange that stored
  // projects were made with: equal X may change places.
  for (bool exchanged = true; exchanged;) {
    // Each swap restarts the scan, and it ends with a pass that swaps nothing. Given A at 20, B at
    // 20 and C at 10, A and C are exchanged, which gives C, B, A; a stable sort would give C, A, B
    // and change the execution order of stored projects.
    exchanged = false;
    for (size_t i = 0; i < children.size() && !exchanged; ++i) {
      for (size_t j = i + 1; j < children.size(); ++j) {
        if (children[j]->GetDisplay().X < children[i]->GetDisplay().X) {
          std::swap(children[i], children[j]);
          exchanged = true;
          break;
        }
      }
    }
  }
  for (const CIFSNode* child : children) names.push_back(child->GetName());
}

bool CIFSInterpreter::ExecuteEntity() {
  int32_t show_behaviour = node_->ShowBehaviour;
  // The lock item can only change a behaviour that is already non-zero on the node; with 0 it is
  // not even looked up.
  if (show_behaviour != 0) {
    if (const CLockItem* lock = pool_.FindLockItem(lock_key_)) show_behaviour = lock->ShowBehaviour;
  }
  if (IsSwitchedOff(show_behaviour)) {
    const CStringEx keyword = node_->GetOpenedEntityName().empty() ? node_->GetName() : node_->GetOpenedEntityName();
    AddMessage(2, kSourceInterpreter, 0, keyword, "Die Entität ist von Ausführung ausgeschaltet!", "");
    return true;
  }
  std::vector<CStringEx> true_branch;
  std::vector<CStringEx> false_branch;
  CollectChildEntities(true_branch, true);
  CollectChildEntities(false_branch, false);
  const uint32_t child_count = static_cast<uint32_t>(true_branch.size() + false_branch.size());
  // Chosen once, before the query, and used for all rows of this run.
  const CExpression& main_condition = GetMainCondition();
  if (HasRowSource() && !ExecuteQuery()) return false;
  counters_.count_db_rows = 0;
  counters_.count_db_cols = 0;
  counters_.actual_db_row = 0;
  // A single pass unless there are rows or an assignment raises the count.
  counters_.loop_count = 1;
  uint32_t rows = 0;
  if (HasRowSource()) {
    int32_t row_count = 0;
    if (!StartRows(row_count)) return false;
    // An entity without rows is a success and ends before the condition is evaluated.
    if (row_count <= 0) return true;
    rows = static_cast<uint32_t>(row_count);
    counters_.count_db_rows = rows;
    counters_.count_db_cols = static_cast<uint32_t>(GetSourceFieldCount());
    counters_.actual_db_row = 1;
    counters_.loop_count = rows;
  } else {
    SetCurrentMessageText("Tabelle=<keine Auswahl>");
  }
  // One step per child and row: 3 children and 10 rows give 30, no children and 10 rows give 10.
  // Without a row source only the children count.
  const uint32_t total = !HasRowSource() ? child_count : child_count != 0 ? child_count * rows : rows;
  CProgressGuard guard(pool_, total);
  if (pool_.IsCancelled()) return false;
  for (;;) {
    bool holds = false;
    evaluation_ = {};
    if (!EvaluateCondition(main_condition, holds)) return false;
    if (holds) {
      // Counted before the hit is processed, because the group's keyword below shows this number.
      ++counters_.count_true;
      counters_.main_condition = 1;
    } else {
      ++counters_.count_false;
      counters_.main_condition = 0;
    }
    if (counters_.loop_count != 0 && node_->ReadMethod == kReadPath) {
      if (!holds) {
        // The children of a row that does not hold are skipped, but their steps are still due, or
        // the range would not fill up.
        if (child_count != 0) guard.Step(child_count);
      } else {
        CStringEx keyword;
        keyword.Format("Hauptbedingung (%ld)", static_cast<long>(counters_.count_true));
        CMessageGroup group(true, 3, kSourceInterpreter, keyword, "Wert=True, Lesemethode=Lesepfad",
                            pool_.KeepsMessages() ? DescribeRow() : CStringEx(),
                            pool_.KeepsMessages() ? &pool_ : nullptr);
        ExecuteAssignments();
        if (!ProcessHit(guard, true, true_branch, false_branch)) return false;
      }
    }
    if (node_->ReadMethod == kReadPath && child_count == 0) guard.Step();
    // An entity without rows loops while @loopcount, which its assignments
    // may set, says so.
    if (HasRowSource()) {
      bool failed = false;
      if (!NextRow(failed)) {
        if (failed) return false;
        break;
      }
    }
    // Tested before the decrement, so that a 0 set by an assignment ends the loop instead of being
    // counted down further. If the first pass of an entity without rows sets 3 and later ones
    // leave it alone, the count goes 3, 2, 1, 0 and three passes run. With rows, the loop ends at
    // whichever comes first, the last row or the count.
    if (counters_.loop_count == 0) break;
    --counters_.loop_count;
    if (counters_.loop_count == 0) break;
    ++counters_.actual_db_row;
    if (pool_.IsCancelled()) return false;
  }
  return true;
}

// Sets row_count and moves to the first row. False means a database error; no rows is reported as
// true with a count of 0 or less.
bool CIFSInterpreter::StartRows(int32_t& row_count) {
  CStringEx text;
  if (cursor_ != nullptr) {
    row_count = cursor_->GetRowCount();
    text.Format("Tabelle='%s', Zeilen=%ld", table_name_.c_str(), static_cast<long>(row_count));
  } else {
    row_count = rows_->GetRowCount();
    if (dll_table_ != nullptr) {
      text.Format("Datenbank(DLL-Tabelle)='%s', Zeilen=%ld", table_name_.c_str(), static_cast<long>(row_count));
    } else if (prop_stones_ != nullptr) {
      text.Format("Bausteine von Typ '%s', Zeilen=%ld", prop_stones_->GetTypeName().c_str(),
                  static_cast<long>(row_count));
    } else {
      // The last kind of source left, so db_stones_ must be set when none of the others is.
      text.Format("Datenbankbausteine des Namen '%s', Zeilen=%ld", db_stones_->GetStoneName().c_str(),
                  static_cast<long>(row_count));
    }
  }
  SetCurrentMessageText(text);
  if (row_count <= 0) return true;
  if (cursor_ != nullptr) {
    if (cursor_->MoveFirst()) return true;
    ReportDatabaseError(cursor_->GetError());
    return false;
  }
  // No first row of a counted source ends the entity as if it had none.
  if (!rows_->MoveFirst()) row_count = 0;
  return true;
}

// False means no further row, and failed tells the end apart from an error. Only a cursor can set
// failed; the other sources just end.
bool CIFSInterpreter::NextRow(bool& failed) {
  failed = false;
  if (cursor_ == nullptr) return rows_->MoveNext();
  if (cursor_->MoveNext()) return true;
  // The end of the rows is no error; anything else is. Engines that record
  // the end give SQLite's "done" or, as MySQL's fetch at the end, the engine
  // number 0.
  const bool end_of_rows = cursor_->GetNativeErrorCode() == kSQLiteDone ||
                           (cursor_->GetErrorCode() == DB_ERR_DB_SPECIFIC && cursor_->GetNativeErrorCode() == 0);
  if (cursor_->GetErrorCode() != 0 && !end_of_rows) {
    ReportDatabaseError(cursor_->GetError());
    failed = true;
  }
  return false;
}

// The order is fixed: pre-processes, preparation of hits, exit condition, hits and children,
// post-processes. A failure on the way returns at once, without the post-processes.
bool CIFSInterpreter::ProcessHit(CProgressGuard& guard, bool read_path, const std::vector<CStringEx>& true_branch,
                                 const std::vector<CStringEx>& false_branch) {
  RunPreProcesses();
  if (IsOwnReadPath(read_path)) PrepareHits();
  // Stays true for an entity without an exit condition, which therefore takes the true branch.
  bool exit_result = true;
  if (node_->TypeOfEntity == kEntityWithExit) {
    CMessageGroup group(true, 3, kSourceExit, "Ausgangbedingung", "", "", pool_.KeepsMessages() ? &pool_ : nullptr);
    if (!EvaluateCondition(node_->PortCondition, exit_result)) {
      SetCurrentMessageText(node_->PortCondition.GetText());
      return false;
    }
    SetCurrentMessageText(exit_result ? "Wert='true'" : "Wert='false'");
  }
  // With hits first the order is hits, sub view, children; with children first it is children, sub
  // view, hits. The sub view thus runs between the two in both cases.
  if (node_->ChildExecution == kHitsBeforeChildren && (!RunHitStep(read_path) || !ExecuteSubIFS())) return false;
  if (exit_result) {
    // The branch not taken is stepped over at once, so both branches together use up the steps
    // planned for the hit.
    guard.Step(static_cast<uint32_t>(false_branch.size()));
    if (!true_branch.empty() && !ExecuteChildren(guard, true_branch)) return false;
  } else {
    guard.Step(static_cast<uint32_t>(true_branch.size()));
    if (!false_branch.empty() && !ExecuteChildren(guard, false_branch)) return false;
  }
  if (node_->ChildExecution == kChildrenBeforeHits && (!ExecuteSubIFS() || !RunHitStep(read_path))) return false;
  RunPostProcesses();
  return true;
}

bool CIFSInterpreter::ExecuteSubIFS() {
  if (node_->GetSubIFS().empty()) return true;
  CStringEx text;
  text.Format("Informationssicht '%s' wird ausgeführt.", node_->GetSubIFS().c_str());
  AddMessage(3, kSourceSubIFS, 0, "SubIFS ausgeführt", text, "");
  return pool_.ExecuteIFSModule(node_->GetSubIFS());
}

// Stops at the first child that fails. The variable remaining holds the children not yet stepped,
// so that leaving early over a missing or cyclic child, or by a stop, can still use up their
// steps.
bool CIFSInterpreter::ExecuteChildren(CProgressGuard& guard, const std::vector<CStringEx>& names) {
  counters_.order = 0;
  uint32_t remaining = static_cast<uint32_t>(names.size());
  for (const CStringEx& name : names) {
    ++counters_.order;
    CIFSNode* child = pool_.FindIFSNode(name);
    if (child == nullptr) {
      CStringEx text;
      text.Format("Die Entität  '%s' wurde nicht in IFS gefunden.", name.c_str());
      AddMessage(0, kSourceInterpreter, 0, "Childausführung", text, "");
      guard.Step(remaining);
      return false;
    }
    // An entity that is still running further up would call itself without end, so it is refused
    // here.
    if (pool_.IsEntityRunning(child->GetName(), ifs_name_)) {
      CStringEx text;
      text.Format("Die Entität '%s' ist bereits im DataPool. Zyklische Aufrufe sind nicht erlaubt.",
                  child->GetName().c_str());
      AddMessage(0, kSourceInterpreter, 0, "Childausführung", text, "");
      guard.Step(remaining);
      return false;
    }
    CIFSInterpreter* level = pool_.EnterNewLevel(child);
    // No level was entered, so none may be left.
    if (level == nullptr) {
      guard.Step(remaining);
      return false;
    }
    bool ok = level->PrepareLevel(false) && level->ExecuteEntity();
    --remaining;
    guard.Step();
    // Read before LeaveLevel, as level is not to be used after it. With three children and a hit
    // in the first, one step is made here and the remaining two below.
    const bool stop = node_->TypeOfEntity == kEntityStopsAtFirstTrueChild && level->counters_.count_true > 0;
    if (ok) ok = level->FinishEntity(ok, false);
    // Runs for success and failure alike, to match EnterNewLevel before any return.
    pool_.LeaveLevel();
    if (!ok) return false;
    if (stop) {
      guard.Step(remaining);
      return true;
    }
  }
  guard.Step(remaining);
  return true;
}

// Called after ExecuteEntity to complete the entity. A failed entity_result skips the hit and
// stays false; it is never turned into a success here.
bool CIFSInterpreter::FinishEntity(bool entity_result, bool top) {
  bool result = true;
  if (entity_result && node_->ReadMethod == kConditionPath) {
    std::vector<CStringEx> true_branch;
    std::vector<CStringEx> false_branch;
    CollectChildEntities(true_branch, true);
    CollectChildEntities(false_branch, false);
    CProgressGuard guard(pool_, static_cast<uint32_t>(true_branch.size() + false_branch.size()));
    // However many rows held, the hit is processed once; with none it is not processed at all.
    if (counters_.count_true > 0) {
      CMessageGroup group(true, 3, kSourceInterpreter, "Hauptbedingung", "Wert=True, Lesemethode=Bedingungspfad", "",
                          pool_.KeepsMessages() ? &pool_ : nullptr);
      if (!ProcessHit(guard, false, true_branch, false_branch)) result = false;
    }
  }
  // Temporary tables go also after a failed run; the entity's own rows are
  // done with, and an open statement would keep the database from dropping.
  if (top) {
    // The cursor has to go before the tables are dropped.
    cursor_.reset();
    DropGlobalTables();
  }
  return entity_result ? result : false;
}

}  // namespace vexo::engine
