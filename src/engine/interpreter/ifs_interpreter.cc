/*
 * Manages the life of one level. SetEntity binds it to a node and rebuilds the variables and hit
 * executors; PrepareLevel then opens the message group, finds the table and creates the cursor,
 * and fails if no node was set. The destructor releases these in a fixed order. The message
 * helpers hand their texts to the data pool, and CEntityVariable keeps a user variable's value.
 */
#include "engine/interpreter/ifs_interpreter.h"

#include "database/db_cursor.h"
#include "database/db_database.h"
#include "engine/run/data_pool.h"
#include "model/er/er_node.h"
#include "model/ifs/ifs_node.h"
#include "model/ifs/ifs_node_items.h"

namespace vexo::engine {

namespace {

constexpr int32_t kSourceInterpreter = 10;
constexpr int32_t kSourceEntityGroup = 9;
constexpr int32_t kWholeNumberType = 20;

// The category of the declared type picks the start value; a type that is neither float, date nor
// text starts as the whole number 0.
CTypedValue EmptyValueOf(int32_t declared_type) {
  CTypedValue value;
  switch (GetValueTypeCategory(static_cast<AdoType>(declared_type))) {
    case ValueCategory::kFloat:
      value.SetDouble(0.0);
      break;
    case ValueCategory::kDateTime:
      value.SetDateTime(CDateTime());
      break;
    case ValueCategory::kText:
      value.SetString("");
      break;
    default:
      value.SetLong(0);
      break;
  }
  return value;
}

}  // namespace

CEntityVariable::CEntityVariable(const CStringEx& name, int32_t declared_type, int32_t initial_data)
    : name_(name), declared_type_(declared_type), initial_data_(initial_data), value_(EmptyValueOf(declared_type)) {}

// Type 20 cuts off the fraction towards zero, so 2.9 becomes 2 and -2.9 becomes -2. Any other
// variable takes over the new value together with its type, whatever was declared.
void CEntityVariable::SetValue(const CTypedValue& value) {
  if (declared_type_ != kWholeNumberType) {
    value_ = value;
    return;
  }
  // From the number itself, not from its regional text (999 + 1 is
  // "1.000,000000" as text).
  CTypedValue whole;
  const ValueCategory category = GetValueTypeCategory(value.GetType());
  if (category == ValueCategory::kFloat) {
    whole.SetLong(static_cast<int32_t>(value.GetDouble()));
  } else {
    whole.SetLong(value.GetLong());
  }
  value_ = whole;
}

CIFSInterpreter::CIFSInterpreter(CDataPool& pool, int32_t level)
    : CHitProcessingBase(pool), pool_(pool), level_(level) {
  ifs_name_ = pool.GetCurrentIFSName();
}

CIFSInterpreter::~CIFSInterpreter() {
  // The executors report through this interpreter while they release.
  DeleteHitExecutors();
  cursor_.reset();
  // Closed last, so that messages from releasing the executors still fall into the level's group.
  if (group_open_) pool_.EndMessageGroup();
}

CStringEx CIFSInterpreter::GetEntityName() const { return node_ != nullptr ? node_->GetName() : CStringEx(); }

// A null node is refused before anything changes. Otherwise the former entity's cursor, table and
// variables are dropped, and the new variables start with the empty value of their type.
bool CIFSInterpreter::SetEntity(CIFSNode* node) {
  if (node == nullptr) return false;
  node_ = node;
  cursor_.reset();
  table_node_ = nullptr;
  table_name_.clear();
  variables_.clear();
  for (int32_t i = 0; i < node->GetVariableCount(); ++i) {
    const CVariable* variable = node->GetVariable(i);
    variables_.emplace_back(variable->GetName(), variable->GetType(), 0);
  }
  return CreateHitExecutors(*this);
}

bool CIFSInterpreter::AddMessage(int32_t type, int32_t source, int32_t code, const CStringEx& keyword,
                                 const CStringEx& text, const CStringEx& description) {
  return pool_.Message(type, source, code, keyword, text, description);
}

void CIFSInterpreter::SetCurrentMessageText(const CStringEx& text) { pool_.SetPendingTexts(text, ""); }

// The return is that of AddMessage and not a failure flag, so callers return false themselves.
bool CIFSInterpreter::ReportDatabaseError(const CDBError& error) {
  CStringEx text;
  text.Format("Fehler: %ld DBError: %ld", static_cast<long>(error.GetCode()), static_cast<long>(error.GetNativeCode()));
  CStringEx description;
  description.Format("Fehler: %ld\r\nDB-Fehler: %ld\r\n%s", static_cast<long>(error.GetCode()),
                     static_cast<long>(error.GetNativeCode()), error.GetText().c_str());
  return AddMessage(0, kSourceInterpreter, 0, "Datenbank Fehler", text, description);
}

bool CIFSInterpreter::PrepareLevel(bool top) {
  if (node_ == nullptr) return false;
  if (pool_.KeepsMessages()) {
    // The pool's answer is kept because the destructor may end only a group that was really
    // opened.
    group_open_ = pool_.BeginMessageGroup(true, 3, kSourceEntityGroup, node_->GetName(), "", "");
  }
  // Comes before the table lookup, because the run name of a global table is not known until this
  // has run.
  if (top) SetUpGlobalTables();
  const bool global = node_->IsGlobalTableSource();
  if (!node_->IsPlainSource() && !global) {
    return !node_->IsDBStoneSource() && !node_->IsPropStoneSource() ? true : ReportUnknownTable();
  }
  table_node_ = pool_.FindERNode(node_->GetTableName());
  if (table_node_ == nullptr) return ReportUnknownTable();
  table_name_ = table_node_->GetName();
  if (global) {
    // The bottom level is asked for the run name. If it has no such table ready, table_name_ stays
    // empty instead of falling back to the ER name.
    CIFSInterpreter* bottom = pool_.GetBottomLevel();
    bool temporary = false;
    CStringEx physical;
    table_name_.clear();
    if (bottom != nullptr && bottom->GetGlobalTablePhysicalName(node_->GetGlobalTableName(), temporary, physical)) {
      table_name_ = physical;
    }
  }
  CDBDatabase* database = pool_.GetCurrentDatabase();
  if (database == nullptr) {
    AddMessage(0, kSourceInterpreter, 0, "Datenbankfehler", "Die eingestellte Datenbank konnte nicht geöffnet werden.",
               "");
    return false;
  }
  CDBCursor* cursor = database->CreateCursor();
  if (cursor == nullptr) {
    ReportDatabaseError(database->GetError());
    return false;
  }
  // From here the level owns the cursor and deletes it on the next SetEntity or in the destructor.
  cursor_.reset(cursor);
  return true;
}

// Tells a table missing from the ER model apart from a run with no ER model set. The result is
// always false, so PrepareLevel can return it directly.
bool CIFSInterpreter::ReportUnknownTable() {
  CStringEx text;
  if (pool_.HasCurrentERModel()) {
    text.Format("Die Tabelle '%s' wurde nicht gefunden.", node_->GetTableName().c_str());
    AddMessage(0, kSourceInterpreter, 0, "Levelvorbereitung", text, text);
  } else {
    text.Format("Sie probieren Tabelle '%s' benutzen, aber in Informationsicht ist kein ERModel eingestellt.",
                node_->GetTableName().c_str());
    AddMessage(0, kSourceInterpreter, 0, "Levelvorbereitung", text, "");
  }
  return false;
}

}  // namespace vexo::engine
