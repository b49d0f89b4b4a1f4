/*
 * Gives the main entity's global tables a physical table for a run, tells their run names and
 * writes records into them. SetUpGlobalTables has to come first: it chooses the run names and sets
 * Ready, and both the name lookup and the write refuse a table that is not ready. DropGlobalTables
 * removes the temporary tables again and leaves the permanent ones alone. All of these methods do
 * nothing for an entity that is not marked Main.
 */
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

}  // namespace

// A table that cannot be set up is reported and stays not ready, while the loop goes on with the
// others.
void CIFSInterpreter::SetUpGlobalTables() {
  if (node_ == nullptr || !node_->Main) return;
  for (int32_t i = 0; i < node_->GetGlobalERTableCount(); ++i) {
    CGlobalERTable* table = node_->GetGlobalERTable(i);
    // The flag lives in the node, so a value left from before must not make a table look usable if
    // its setup fails now.
    table->Ready = false;
    // A temporary table is created under "T" and a time stamp, which keeps it apart from the ER
    // table whose structure it copies.
    table->SetRunTableName(table->TableIsTemporary ? CStringEx("T" + MakeTimeStampName(true))
                                                   : table->GetGlobalERTableName());
    CERNode* structure = pool_.FindERNode(table->GetGlobalERTableName());
    if (structure == nullptr) {
      CStringEx text;
      text.Format("In ER-Model wurde Tabelle '%s' nicht gefunden!", table->GetGlobalERTableName().c_str());
      AddMessage(0, kSourceInterpreter, 0, "Tabelle nicht gefunden!", text, "");
      continue;
    }
    if (structure->GetObjectType() != kObjectTypeTable) continue;
    // A permanent table is taken to exist: nothing is created and the database is not asked.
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
    // Ready also tells that the creation succeeded, so a table that was never made is not dropped.
    if (!table->Ready || !table->TableIsTemporary) continue;
    CERNode* structure = pool_.FindERNode(table->GetGlobalERTableName());
    if (structure == nullptr || structure->GetObjectType() != kObjectTypeTable) continue;
    CDBDatabase* database = pool_.GetCurrentDatabase();
    if (database == nullptr) {
      AddMessage(0, kSourceInterpreter, 0, "Datenbankfehler", "Es ist keine Datenbank geöffnet!", "");
      continue;
    }
    if (!database->DropTable(table->GetRunTableName())) ReportDatabaseError(database->GetError());
    // Cleared even after a failed drop, so that the table is neither used nor dropped again.
    table->Ready = false;
  }
}

// The two outputs are written only when the return is true.
bool CIFSInterpreter::GetGlobalTablePhysicalName(const CStringEx& name, bool& temporary, CStringEx& physical) const {
  if (node_ == nullptr || !node_->Main) return false;
  const CGlobalERTable* table = node_->FindGlobalERTable(name);
  if (table == nullptr || !table->Ready) return false;
  temporary = table->TableIsTemporary;
  physical = table->GetRunTableName();
  return true;
}

bool CIFSInterpreter::WriteGlobalTableRecord(const CStringEx& name, const CDBStone* stone) {
  if (node_ == nullptr || !node_->Main || stone == nullptr) return false;
  const CGlobalERTable* table = node_->FindGlobalERTable(name);
  // An unknown table or one that is not ready gives a plain false; the failures after this point
  // are also logged.
  if (table == nullptr || !table->Ready) return false;
  CERNode* structure = pool_.FindERNode(table->GetGlobalERTableName());
  CStringEx text;
  if (structure == nullptr) {
    text.Format("In ER-Model wurde Tabelle '%s' nicht gefunden!", table->GetGlobalERTableName().c_str());
    AddMessage(1, kSourceInterpreter, 0, "Record Verarbeitung in globaler Tabelle", text, "");
    return false;
  }
  if (structure->GetObjectType() != kObjectTypeTable) {
    // Records of bridge tables go through the data bridge, which this run
    // has not loaded.
    AddMessage(1, kSourceInterpreter, 0, "Record Verarbeitung in globaler Tabelle",
               "Die eingestellte Datenbank konnte nicht initialisiert werden.", "");
    return false;
  }
  CDBDatabase* database = pool_.GetCurrentDatabase();
  if (database == nullptr) {
    text.Format("Globale Tabelle '%s' kann nicht verarbetet werden, da keine Datenbank geöffnet wurde!",
                table->GetName().c_str());
    AddMessage(1, kSourceInterpreter, 0, "Record Verarbeitung in globaler Tabelle", text, "");
    return false;
  }
  // The record goes to the run name, which differs for a temporary table from the ER name used to
  // find the structure.
  if (!database->WriteRecord(table->GetRunTableName(), stone)) {
    ReportDatabaseError(database->GetError());
    return false;
  }
  return true;
}

}  // namespace vexo::engine
