#pragma once

#include <memory>
#include <vector>

#include "database/db_database.h"
#include "database/defined_database.h"
#include "foundation/string_ex.h"
#include "model/database_definitions.h"

namespace vexo {
class CERModelFile;
class CIFSFile;
class CProject;
class CDBDatabase;
}  // namespace vexo

namespace vexo::engine {

class CDataPool;

// The database of one IFS module. Nested modules whose ER models name the
// same database definition share the first one's server.
class CModuleDatabase {
 public:
  CModuleDatabase() = default;
  CModuleDatabase(const CDBDefinition& definition, CModuleDatabase* shared);
  ~CModuleDatabase() { Release(); }
  CModuleDatabase(const CModuleDatabase&) = delete;
  CModuleDatabase& operator=(const CModuleDatabase&) = delete;

  // Opens the database of the definition (or checks the shared one).
  bool Prepare(CDataPool& pool, const CStringEx& project_folder, const CStringEx& er_model_text);
  void Release();

  [[nodiscard]] bool HasDefinition() const { return has_definition_; }
  [[nodiscard]] const CDBDefinition& GetDefinition() const { return definition_; }
  [[nodiscard]] CDBDatabase* GetDatabase() const;
  [[nodiscard]] CModuleDatabase* GetShared() const { return shared_; }

 private:
  CDBDefinition definition_;
  bool has_definition_ = false;
  CModuleDatabase* shared_ = nullptr;
  DefinedDatabase opened_;
};

// The IFS modules being run, the innermost one current.
class CModulePreparation {
 public:
  struct Module {
    CIFSFile* ifs = nullptr;
    CERModelFile* er_model = nullptr;
    std::unique_ptr<CModuleDatabase> database;
  };

  // A module database of this definition among the open ones, or null.
  [[nodiscard]] CModuleDatabase* FindOpenDatabase(const CStringEx& definition_name) const;
  void Push(std::unique_ptr<Module> module) { modules_.push_back(std::move(module)); }
  // Removes the current module and releases its database.
  void Pop();
  [[nodiscard]] bool IsEmpty() const { return modules_.empty(); }
  [[nodiscard]] size_t GetDepth() const { return modules_.size(); }
  [[nodiscard]] Module* GetCurrent() const { return modules_.empty() ? nullptr : modules_.back().get(); }
  [[nodiscard]] CDBDatabase* GetCurrentDatabase() const;

 private:
  std::vector<std::unique_ptr<Module>> modules_;
};

}  // namespace vexo::engine
