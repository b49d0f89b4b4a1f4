/*
 * Answers lookups by name from the project, with null or an empty string when no project is set,
 * and passes requests about global tables on to the bottom level.
 */
#include "engine/run/data_pool.h"
#include "repository/project.h"

namespace vexo::engine {

CERModelFile* CDataPool::FindERModelFile(const std::string& name) {
  return project_ != nullptr ? project_->FindERModelFile(name) : nullptr;
}

CDBDefinition* CDataPool::FindDBDefinition(const std::string& name) {
  return project_ != nullptr ? project_->db_definitions.FindByName(name) : nullptr;
}

std::string CDataPool::GetProjectFolder() { return project_ != nullptr ? project_->GetProjectFolder() : std::string(); }

bool CDataPool::IsGlobalTable(const CStringEx& name) const {
  const CIFSInterpreter* bottom = GetBottomLevel();
  // The call needs both outputs, but they are dropped; only whether the table was found counts.
  bool temporary = false;
  CStringEx physical;
  return bottom != nullptr && bottom->GetGlobalTablePhysicalName(name, temporary, physical);
}

bool CDataPool::WriteGlobalTableRecord(const CStringEx& name, const CDBStone* stone) {
  CIFSInterpreter* bottom = GetBottomLevel();
  return bottom != nullptr && bottom->WriteGlobalTableRecord(name, stone);
}

}  // namespace vexo::engine
