#include "database/db_database.h"
#include "engine/interpreter/ifs_interpreter.h"
#include "engine/run/data_pool.h"
#include "model/er/er_node.h"
#include "model/ifs/ifs_node.h"
#include "model/ifs/ifs_node_items.h"
#include "platform/os/file_system.h"
#include "repository/db_stone.h"

namespace vexo::engine {

namespace {

constexpr int32_t kSourceInterpreter = 10;
constexpr int32_t kObjectTypeTable = 0;
constexpr int32_t kObjectTypeLibrary = 3;
constexpr const char* kRecordKeyword = "Record Verarbeitung in globaler Tabelle";

}  // namespace

void CIFSInterpreter::SetUpGlobalTables() {
  if (node_ == nullptr || !node_->Main) return;
  for (int32_t i = 0; i < node_->GetGlobalERTableCount(); ++i) {
    CGlobalERTable* table = node_->GetGlobalERTable(i);
    table->Ready = false;
    table->SetRunTableName(table->TableIsTemporary ? CStringEx("T" + MakeTimeStampName(true))
                                                   : table->GetGlobalERTableName());
    CERNode* structure = pool_.FindERNode(table->GetGlobalERTableName());
    if (structure == nullptr) {
      CStringEx text;
      text.Format("In ER-Model wurde Tabelle '%s' nicht gefunden!", table->GetGlobalERTableName().c_str());
      AddMessage(0, kSourceInterpreter, 0, "Tabelle nicht gefunden!", text, "");
      continue;
    }
    if (structure->GetObjectType() == kObjectTypeLibrary) {
      CDLLTablePtr dll = OpenGlobalDLLTable(*structure, true);
      if (dll == nullptr) continue;
      if (dll->CreateGlobalTable(table->GetGlobalERTableName(), table->GetRunTableName(), table->TableIsTemporary)) {
        table->Ready = true;
      } else {
        ReportDLLError(dll->GetError(), 0);
      }
      continue;
    }
    if (structure->GetObjectType() != kObjectTypeTable) continue;
    if (!table->TableIsTemporary) {
      table->Ready = true;
      continue;
    }
    CDBDatabase* database = pool_.GetCurrentDatabase();
    if (database == nullptr) {
      AddMessage(0, kSourceInterpreter, 0, "Datenbankfehler", "Es ist keine Datenbank geöffnet!", "");
      continue;
    }
    if (database->CreateTable(table->GetRunTableName(), structure)) {
      table->Ready = true;
    } else {
      ReportDatabaseError(database->GetError());
    }
  }
}

void CIFSInterpreter::DropGlobalTables() {
  if (node_ == nullptr || !node_->Main) return;
  for (int32_t i = 0; i < node_->GetGlobalERTableCount(); ++i) {
    CGlobalERTable* table = node_->GetGlobalERTable(i);
    if (!table->Ready) continue;
    CERNode* structure = pool_.FindERNode(table->GetGlobalERTableName());
    if (structure != nullptr && structure->GetObjectType() == kObjectTypeLibrary) {
      if (CDLLTablePtr dll = OpenGlobalDLLTable(*structure, false)) {
        dll->DropGlobalTable(table->GetGlobalERTableName(), table->GetRunTableName(), table->TableIsTemporary);
      }
      table->Ready = false;
      continue;
    }
    if (!table->TableIsTemporary) continue;
    if (structure == nullptr || structure->GetObjectType() != kObjectTypeTable) continue;
    CDBDatabase* database = pool_.GetCurrentDatabase();
    if (database == nullptr) {
      AddMessage(0, kSourceInterpreter, 0, "Datenbankfehler", "Es ist keine Datenbank geöffnet!", "");
      continue;
    }
    if (!database->DropTable(table->GetRunTableName())) ReportDatabaseError(database->GetError());
    table->Ready = false;
  }
}

CDLLTablePtr CIFSInterpreter::OpenGlobalDLLTable(const CERNode& structure, bool report_missing_library,
                                                 bool* library_missing) {
  CDataBridge* bridge = pool_.GetBridges().GetBridge(structure.GetDLLName(), pool_.GetSettings().bridge_parameter);
  if (library_missing != nullptr) *library_missing = bridge == nullptr;
  if (bridge == nullptr) {
    if (report_missing_library) {
      CStringEx text;
      text.Format("Es wurde '%s' nicht gefunden!", structure.GetDLLName().c_str());
      AddMessage(0, kSourceInterpreter, 0, kRecordKeyword, text, "");
    }
    return nullptr;
  }
  return bridge->OpenTable(structure.GetDLLInterface(), ifs_name_, structure.GetName(), node_->GetName(),
                           pool_.GetCurrentERModelXML());
}

bool CIFSInterpreter::WriteGlobalTableRecord(const CStringEx& name, CDBStone& stone) {
  if (node_ == nullptr || !node_->Main) return false;
  const CGlobalERTable* table = node_->FindGlobalERTable(name);
  if (table == nullptr || !table->Ready) return false;
  CERNode* structure = pool_.FindERNode(table->GetGlobalERTableName());
  if (structure == nullptr) {
    CStringEx text;
    text.Format("In ER-Model wurde Tabelle '%s' nicht gefunden!", table->GetGlobalERTableName().c_str());
    AddMessage(0, kSourceInterpreter, 0, kRecordKeyword, text, "");
    return false;
  }
  if (structure->GetObjectType() == kObjectTypeLibrary) {
    bool library_missing = false;
    CDLLTablePtr dll = OpenGlobalDLLTable(*structure, true, &library_missing);
    if (library_missing) return false;
    if (dll == nullptr) {
      AddMessage(0, kSourceInterpreter, 0, kRecordKeyword,
                 "Die eingestellte Datenbank konnte nicht initialisiert werden.", "");
      return false;
    }
    if (dll->WriteRecord(table->GetRunTableName(), stone)) return true;
    ReportDLLError(dll->GetError(), 0);
    return false;
  }
  if (structure->GetObjectType() != kObjectTypeTable) return true;
  CDBDatabase* database = pool_.GetCurrentDatabase();
  if (database == nullptr) {
    CStringEx text;
    text.Format("Globale Tabelle '%s' kann nicht verarbetet werden, da keine Datenbank geöffnet wurde!",
                table->GetName().c_str());
    AddMessage(0, kSourceInterpreter, 0, kRecordKeyword, text, "");
    return false;
  }
  if (database->WriteRecord(table->GetRunTableName(), &stone)) return true;
  ReportDatabaseError(database->GetError());
  return false;
}

bool CIFSInterpreter::IsGlobalTableReady(const CStringEx& name) const {
  if (node_ == nullptr || !node_->Main) return false;
  const CGlobalERTable* table = node_->FindGlobalERTable(name);
  return table != nullptr && table->Ready;
}

int32_t CIFSInterpreter::GetGlobalTableCount() const {
  return node_ != nullptr && node_->Main ? node_->GetGlobalERTableCount() : 0;
}

CGlobalERTable* CIFSInterpreter::GetGlobalTable(int32_t index) const {
  return node_ != nullptr && node_->Main ? node_->GetGlobalERTable(index) : nullptr;
}

bool CIFSInterpreter::GetGlobalTablePhysicalName(const CStringEx& name, bool& temporary, CStringEx& physical) const {
  if (node_ == nullptr || !node_->Main) return false;
  const CGlobalERTable* table = node_->FindGlobalERTable(name);
  if (table == nullptr || !table->Ready) return false;
  temporary = table->TableIsTemporary;
  physical = table->GetRunTableName();
  return true;
}

}  // namespace vexo::engine
