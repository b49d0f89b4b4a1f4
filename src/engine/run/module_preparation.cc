#include "engine/run/module_preparation.h"

#include "engine/run/data_pool.h"

namespace vexo::engine {

namespace {
constexpr int32_t kSourceFrame = 7;
}

CModuleDatabase::CModuleDatabase(const CDBDefinition& definition, CModuleDatabase* shared)
    : definition_(definition), has_definition_(true), shared_(shared) {}

CDBDatabase* CModuleDatabase::GetDatabase() const {
  return shared_ != nullptr ? shared_->GetDatabase() : opened_.database;
}

bool CModuleDatabase::Prepare(CDataPool& pool, const CStringEx& project_folder, const CStringEx& er_model_text) {
  if (shared_ != nullptr) {
    if (shared_->GetDatabase() != nullptr) return true;
    pool.Message(0, kSourceFrame, 0, "Datenbankobjekt", "Modulvorbereitung",
                 "Unerwartetes Problem - Fehler in Implementierung!");
    return false;
  }
  CStringEx database_name;
  if (CreateDefinedServer(definition_, project_folder, database_name) == nullptr) {
    pool.Message(0, kSourceFrame, 0, "Ausführung", "Datenbankproblem", "Unbekannter Datenbanktyp!");
    return false;
  }
  opened_ = OpenDefinedDatabase(definition_, project_folder, er_model_text);
  if (opened_.database == nullptr) {
    pool.ReportDBError(opened_.error_code, opened_.native_code, opened_.error_text);
    opened_ = DefinedDatabase();
    return false;
  }
  return true;
}

void CModuleDatabase::Release() {
  shared_ = nullptr;
  opened_ = DefinedDatabase();
}

CModuleDatabase* CModulePreparation::FindOpenDatabase(const CStringEx& definition_name) const {
  for (auto it = modules_.rbegin(); it != modules_.rend(); ++it) {
    CModuleDatabase* database = (*it)->database.get();
    if (database != nullptr && database->HasDefinition() && database->GetDefinition().GetName() == definition_name) {
      return database->GetShared() != nullptr ? database->GetShared() : database;
    }
  }
  return nullptr;
}

void CModulePreparation::Pop() {
  if (!modules_.empty()) modules_.pop_back();
}

CDBDatabase* CModulePreparation::GetCurrentDatabase() const {
  const Module* module = GetCurrent();
  return module != nullptr && module->database != nullptr ? module->database->GetDatabase() : nullptr;
}

}  // namespace vexo::engine
