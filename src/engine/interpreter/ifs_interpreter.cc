#include "engine/interpreter/ifs_interpreter.h"

#include "database/db_cursor.h"
#include "database/db_database.h"
#include "engine/hits/pre_post_process.h"
#include "engine/interpreter/stone_row_sources.h"
#include "engine/run/data_pool.h"
#include "model/er/er_node.h"
#include "model/ifs/ifs_node.h"
#include "model/ifs/ifs_node_items.h"
#include "repository/prop_stone_types.h"

namespace vexo::engine {

namespace {

constexpr int32_t kSourceInterpreter = 10;
constexpr int32_t kSourceEntityGroup = 9;
constexpr int32_t kWholeNumberType = 20;
constexpr int32_t kObjectTypeLibrary = 3;

// The rows of a bridge's table.
class CDLLTableRowSource final : public CRowSource {
 public:
  explicit CDLLTableRowSource(CDLLTablePtr table) : table_(std::move(table)) {}
  [[nodiscard]] CDLLTable* table() const { return table_.get(); }

  [[nodiscard]] int32_t GetRowCount() override { return table_->GetRowCount(); }
  [[nodiscard]] int32_t GetFieldCount() override { return table_->GetColumnCount(); }
  bool MoveFirst() override { return table_->MoveFirst(); }
  bool MoveNext() override { return table_->MoveNext(); }
  bool GetFieldName(int32_t index, CStringEx& name) override { return table_->GetFieldName(index, name); }
  bool GetFieldValue(int32_t index, CTypedValue& value) override { return table_->GetFieldValue(index, value); }
  bool GetFieldValueByName(const CStringEx& name, CTypedValue& value) override {
    return table_->GetFieldValueByName(name, value);
  }
  bool SetFieldValueByName(const CStringEx& name, const CTypedValue& value) override {
    return table_->SetFieldValueByName(name, value);
  }

 private:
  CDLLTablePtr table_;
};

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
    : CHitProcessingBase(pool),
      pool_(pool),
      level_(level),
      pre_processes_(std::make_unique<CPrePostProcessList>(*this, true)),
      post_processes_(std::make_unique<CPrePostProcessList>(*this, false)) {
  ifs_name_ = pool.GetCurrentIFSName();
}

CIFSInterpreter::~CIFSInterpreter() {
  // The executors report through this interpreter while they release.
  DeleteHitExecutors();
  cursor_.reset();
  rows_.reset();
  if (group_open_) pool_.EndMessageGroup();
}

bool CIFSInterpreter::RunPreProcesses() { return pre_processes_->RunPreProcesses(); }

bool CIFSInterpreter::RunPostProcesses() { return post_processes_->RunPostProcesses(); }

bool CIFSInterpreter::ReportDLLError(const CDLLError& error, int32_t type) {
  return AddMessage(type, kSourceInterpreter, error.code, error.keyword, error.text, error.description);
}

CStringEx CIFSInterpreter::GetEntityName() const { return node_ != nullptr ? node_->GetName() : CStringEx(); }

bool CIFSInterpreter::SetEntity(CIFSNode* node) {
  if (node == nullptr) return false;
  node_ = node;
  cursor_.reset();
  rows_.reset();
  dll_table_ = nullptr;
  prop_stones_ = nullptr;
  db_stones_ = nullptr;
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
    group_open_ = pool_.BeginMessageGroup(true, 3, kSourceEntityGroup, node_->GetName(), "", "");
  }
  if (top) SetUpGlobalTables();
  lock_key_ = node_->OpenedEntity ? pool_.GetLockKey() : CStringEx();
  const bool global = node_->IsGlobalTableSource();
  const bool stones = node_->IsDBStoneSource() || node_->IsPropStoneSource();
  if (node_->IsPlainSource() || global || stones) {
    table_node_ = node_->IsPlainSource() || global ? pool_.FindERNode(node_->GetTableName()) : nullptr;
    if (table_node_ == nullptr) {
      if (!stones || !PrepareStoneSource()) return ReportUnknownTable();
    } else {
      table_name_ = table_node_->GetName();
      if (global) {
        CIFSInterpreter* bottom = pool_.GetBottomLevel();
        bool temporary = false;
        CStringEx physical;
        table_name_.clear();
        if (bottom != nullptr && bottom->GetGlobalTablePhysicalName(node_->GetGlobalTableName(), temporary, physical)) {
          table_name_ = physical;
        }
      }
      if (table_node_->GetObjectType() == kObjectTypeLibrary) {
        if (!PrepareDLLTableSource()) return false;
      } else {
        CDBDatabase* database = pool_.GetCurrentDatabase();
        if (database == nullptr) {
          AddMessage(0, kSourceInterpreter, 0, "Datenbankfehler",
                     "Die eingestellte Datenbank konnte nicht geöffnet werden.", "");
          return false;
        }
        CDBCursor* cursor = database->CreateCursor();
        if (cursor == nullptr) {
          ReportDatabaseError(database->GetError());
          return false;
        }
        cursor_.reset(cursor);
      }
    }
  }
  pre_processes_->LoadPreProcesses();
  post_processes_->LoadPostProcesses();
  return true;
}

bool CIFSInterpreter::PrepareStoneSource() {
  if (node_->IsPropStoneSource()) {
    // The number is a type code or an index of the type table; the two do
    // not overlap.
    const int32_t number = node_->GetPropStoneType();
    if (!IsPropStoneTypeIndex(number) && FindPropStoneType(number) == nullptr) return false;
    auto source = std::make_unique<CPropStoneRowSource>();
    prop_stones_ = source.get();
    rows_ = std::move(source);
    return true;
  }
  auto source = std::make_unique<CDBStoneRowSource>();
  db_stones_ = source.get();
  rows_ = std::move(source);
  return true;
}

bool CIFSInterpreter::PrepareDLLTableSource() {
  CDataBridge* bridge = pool_.GetBridges().GetBridge(table_node_->GetDLLName(), pool_.GetSettings().bridge_parameter);
  CDLLTablePtr table;
  if (bridge != nullptr) {
    table = bridge->OpenTable(table_node_->GetDLLInterface(), ifs_name_, table_name_, node_->GetName(),
                              pool_.GetCurrentERModelXML());
  }
  if (table == nullptr) {
    AddMessage(0, kSourceInterpreter, 0, "Datenbankfehler",
               "Die eingestellte Datenbank konnte nicht initialisiert werden.", "");
    return false;
  }
  auto source = std::make_unique<CDLLTableRowSource>(std::move(table));
  dll_table_ = source->table();
  rows_ = std::move(source);
  return true;
}

bool CIFSInterpreter::ReportUnknownTable() {
  // A stone source names no table; its source name stands for it.
  const CStringEx table = node_->GetTableName().empty() ? node_->GetSourceName() : node_->GetTableName();
  CStringEx text;
  if (pool_.HasCurrentERModel()) {
    text.Format("Die Tabelle '%s' wurde nicht gefunden.", table.c_str());
    AddMessage(0, kSourceInterpreter, 0, "Levelvorbereitung", text, text);
  } else {
    text.Format("Sie probieren Tabelle '%s' benutzen, aber in Informationsicht ist kein ERModel eingestellt.",
                table.c_str());
    AddMessage(0, kSourceInterpreter, 0, "Levelvorbereitung", text, "");
  }
  return false;
}

}  // namespace vexo::engine
