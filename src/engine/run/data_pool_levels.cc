/*
 * Keeps the stack of interpreters that a run builds up, one level for each entity entered, and
 * answers questions about it. EnterNewLevel and LeaveLevel keep four things in step: levels_, the
 * entity names, level_has_condition_level_ and condition_levels_. The searches that return a level
 * walk levels_ from its end, the top, towards index 0 and answer null when nothing fits. Other
 * lookups go to the models of the current module, to the overridden conditions or, for global
 * tables, to the bottom level. RunMainEntity shows the full cycle: enter, prepare, execute,
 * finish, leave.
 */
#include "engine/interpreter/ifs_interpreter.h"
#include "engine/run/data_pool.h"
#include "model/ifs/ifs_main_property.h"
#include "model/ifs/ifs_node.h"
#include "repository/er_model_file.h"
#include "repository/ifs_file.h"

namespace vexo::engine {

namespace {

constexpr int32_t kSourceDataPool = 8;
// Far deeper than any IFS goes; reached only by IFS that call each other
// without end.
constexpr size_t kMaxLevels = 512;

bool EqualsIgnoreCase(const CStringEx& a, std::string_view b) { return a.CompareNoCase(b) == 0; }

}  // namespace

// On failure the answer is null and the stacks are as before, so LeaveLevel belongs only after a
// non-null result. A cancelled run is turned away without a message.
CIFSInterpreter* CDataPool::EnterNewLevel(CIFSNode* node) {
  if (cancelled_) return nullptr;
  // With 512 levels present the next one is refused, so the highest index is 511.
  if (levels_.size() >= kMaxLevels) {
    Message(0, kSourceDataPool, 0, "EnterNewLevel", "Stacküberlauf im Pool ist aufgetreten.", "");
    return nullptr;
  }
  if (node == nullptr) {
    Message(0, kSourceDataPool, 0, "EnterNewLevel",
            "Aufgrund eines Speicherproblems schlug das Anlegen eines neuen Levels im Datenpool fehl.", "");
    return nullptr;
  }
  // The name goes on before SetEntity so that messages raised meanwhile carry this entity. If
  // SetEntity fails, the name is taken off first and the failure message carries the enclosing
  // entity.
  PushEntityName(node->GetName());
  // The number passed is the index the interpreter will have in levels_, 0 for the first.
  auto level = std::make_unique<CIFSInterpreter>(*this, static_cast<int32_t>(levels_.size()));
  if (!level->SetEntity(node)) {
    PopEntityName();
    Message(0, kSourceDataPool, 0, "EnterNewLevel",
            "Aufgrund eines Speicherproblems schlug das Anlegen eines neuen Levels im Datenpool fehl.", "");
    return nullptr;
  }
  levels_.push_back(std::move(level));
  // One flag for each level, because some nodes add no condition level; LeaveLevel needs it to
  // know whether there is one to remove.
  level_has_condition_level_.push_back(AddConditionLevel(*node));
  return levels_.back().get();
}

bool CDataPool::LeaveLevel() {
  if (levels_.empty()) {
    Message(0, kSourceDataPool, 0, "LeaveLevel", "Stacküberlauf im Pool ist aufgetreten.", "");
    return false;
  }
  // The interpreter is destroyed first, while its entity name and its condition level are still in
  // place.
  levels_.pop_back();
  if (level_has_condition_level_.back()) condition_levels_.RemoveLastLevel();
  level_has_condition_level_.pop_back();
  PopEntityName();
  return true;
}

// Two facts choose the kind of condition level: an opened entity with a sub IFS gives type 4, an
// opened entity alone type 2, a sub IFS alone type 3. With neither, nothing is added and the
// answer is false, which EnterNewLevel stores for LeaveLevel.
bool CDataPool::AddConditionLevel(const CIFSNode& node) {
  const bool sub_ifs = !node.GetSubIFS().empty();
  const CStringEx opened = node.GetOpenedEntityName();
  const CStringEx name = node.GetName();
  if (node.OpenedEntity) {
    if (sub_ifs) {
      condition_levels_.AddLevelType4(opened, name, node.ShowExpanded, node.ShowBehaviour, node.ShowAddCondition,
                                      node.ShowAddFreeSelection);
    } else {
      condition_levels_.AddLevelType2(opened, name, node.ShowExpanded, node.ShowBehaviour, node.ShowAddCondition,
                                      node.ShowAddFreeSelection);
    }
    return true;
  }
  if (!sub_ifs) return false;
  condition_levels_.AddLevelType3(opened, name, node.ShowExpanded, node.ShowBehaviour, node.ShowAddCondition,
                                  node.ShowAddFreeSelection);
  return true;
}

CIFSInterpreter* CDataPool::FindParentLevel(const CIFSInterpreter* level) const {
  // Stops before index 0, since the bottom level has no parent. With three levels the indexes 2
  // and 1 are compared, and a hit at 2 returns level 1.
  for (size_t i = levels_.size(); i-- > 1;) {
    if (levels_[i].get() == level) return levels_[i - 1].get();
  }
  return nullptr;
}

// The root is the nearest level below the given one whose entity is a main entity, not necessarily
// the bottom of the stack. The given level itself does not count, even if its entity is a main
// one.
CIFSInterpreter* CDataPool::FindRootLevel(const CIFSInterpreter* level) const {
  size_t i = levels_.size();
  while (i > 0 && levels_[i - 1].get() != level) --i;
  if (i == 0) return nullptr;
  // Here i is the index of the level plus one. For a level at index 3, i is 4 and j runs over 2, 1
  // and 0.
  for (size_t j = i - 1; j-- > 0;) {
    if (levels_[j]->GetEntity() != nullptr && levels_[j]->GetEntity()->Main) return levels_[j].get();
  }
  return nullptr;
}

// The words "parent" and "root" are tested first and in any case of letters, so an entity of such
// a name cannot be reached through this lookup. Both are relative to the top level. With other
// names the topmost match wins, which lets an inner level hide an outer one of the same entity.
CIFSInterpreter* CDataPool::FindLevel(const CStringEx& qualifier) const {
  if (levels_.empty()) return nullptr;
  if (EqualsIgnoreCase(qualifier, "parent")) return FindParentLevel(levels_.back().get());
  if (EqualsIgnoreCase(qualifier, "root")) return FindRootLevel(levels_.back().get());
  for (size_t i = levels_.size(); i-- > 0;) {
    if (levels_[i]->GetEntityName() == qualifier) return levels_[i].get();
  }
  return nullptr;
}

// Common walk of the three FindLevelBy methods; `wanted` is the test in which they differ. Without
// `start` the top level is the first candidate; with it, the search begins one level below
// `start`, and a `start` that is not on the stack finds nothing. An empty ifs_name fits any IFS.
template <class Wanted>
CIFSInterpreter* CDataPool::FindLevelBelow(bool stop_at_main, const CIFSInterpreter* start, const CStringEx& ifs_name,
                                           Wanted wanted) const {
  size_t i = levels_.size();
  if (start != nullptr) {
    while (i > 0 && levels_[i - 1].get() != start) --i;
    if (i == 0) return nullptr;
    --i;
    // When `start` is itself a main entity, all that lies below belongs to another main entity and
    // is out of bounds.
    if (stop_at_main && start->GetEntity() != nullptr && start->GetEntity()->Main) return nullptr;
  }
  while (i-- > 0) {
    CIFSInterpreter* level = levels_[i].get();
    // Levels without hit executors are passed over. The caller's test comes last, so it runs just
    // for levels that meet the other conditions.
    if (level->GetHitExecutorCount() != 0 && (ifs_name.empty() || level->GetIFSName() == ifs_name) && wanted(*level)) {
      return level;
    }
    // Tested after the match, so the main level itself can still be found. With main entities at 0
    // and 2 and a start at 3, level 2 is tried and the search ends there.
    if (stop_at_main && level->GetEntity() != nullptr && level->GetEntity()->Main) return nullptr;
  }
  return nullptr;
}

CIFSInterpreter* CDataPool::FindLevelByEntity(bool stop_at_main, const CIFSInterpreter* start,
                                              const CStringEx& ifs_name, const CStringEx& entity) const {
  if (entity.empty()) return nullptr;
  return FindLevelBelow(stop_at_main, start, ifs_name,
                        [&](const CIFSInterpreter& level) { return level.GetEntityName() == entity; });
}

CIFSInterpreter* CDataPool::FindLevelByWorkPaper(bool stop_at_main, const CIFSInterpreter* start,
                                                 const CStringEx& ifs_name, const CStringEx& work_paper) const {
  return FindLevelBelow(stop_at_main, start, ifs_name,
                        [&](const CIFSInterpreter& level) { return level.HasHitWorkPaper(work_paper); });
}

CIFSInterpreter* CDataPool::FindLevelByIFS(bool stop_at_main, const CIFSInterpreter* start,
                                           const CStringEx& ifs_name) const {
  return FindLevelBelow(stop_at_main, start, ifs_name, [](const CIFSInterpreter&) { return true; });
}

bool CDataPool::IsEntityRunning(const CStringEx& entity, const CStringEx& ifs_name) const {
  // Every level is looked at, not only the topmost of the name: two IFS
  // that call each other through entities of one name are caught too.
  for (const auto& level : levels_) {
    if (level->GetEntityName() == entity && level->GetIFSName() == ifs_name) return true;
  }
  return false;
}

CERNode* CDataPool::FindERNode(const CStringEx& name) const {
  const CModulePreparation::Module* module = modules_.GetCurrent();
  return module != nullptr && module->er_model != nullptr ? module->er_model->FindNode(name) : nullptr;
}

CIFSNode* CDataPool::FindIFSNode(const CStringEx& name) const {
  const CModulePreparation::Module* module = modules_.GetCurrent();
  return module != nullptr && module->ifs != nullptr ? module->ifs->FindEntity(name) : nullptr;
}

bool CDataPool::HasCurrentERModel() const {
  const CModulePreparation::Module* module = modules_.GetCurrent();
  return module != nullptr && module->er_model != nullptr;
}

CStringEx CDataPool::GetCurrentERModelXML() const {
  const CModulePreparation::Module* module = modules_.GetCurrent();
  return module != nullptr && module->er_model != nullptr ? CStringEx(module->er_model->GetXMLText()) : CStringEx();
}

CStringEx CDataPool::GetPropStoneText() const {
  // A dynamic run uses the text handed to the pool and does not fall back to the IFS: without such
  // a text the result is empty.
  if (settings_.dynamic) return prop_stone_text_ != nullptr ? *prop_stone_text_ : CStringEx();
  const CModulePreparation::Module* module = modules_.GetCurrent();
  const CIFSMainProperty* property =
      module != nullptr && module->ifs != nullptr ? module->ifs->GetMainProperty() : nullptr;
  return property != nullptr ? property->GetIFSPropertyStones() : CStringEx();
}

CStringEx CDataPool::GetDBStoneText() const {
  if (settings_.dynamic) return db_stone_text_ != nullptr ? *db_stone_text_ : CStringEx();
  const CModulePreparation::Module* module = modules_.GetCurrent();
  const CIFSMainProperty* property =
      module != nullptr && module->ifs != nullptr ? module->ifs->GetMainProperty() : nullptr;
  return property != nullptr ? property->GetIFSDBStones() : CStringEx();
}

bool CDataPool::IsGlobalTable(const CStringEx& name) const {
  const CIFSInterpreter* bottom = GetBottomLevel();
  return bottom != nullptr && bottom->IsGlobalTableReady(name);
}

// The bottom level answers for global tables, whichever level is on top at the time. Without any
// level the result is false and both outputs keep their values.
bool CDataPool::GetGlobalTableInfo(const CStringEx& name, bool& temporary, CStringEx& physical_name) const {
  const CIFSInterpreter* bottom = GetBottomLevel();
  return bottom != nullptr && bottom->GetGlobalTablePhysicalName(name, temporary, physical_name);
}

int32_t CDataPool::GetGlobalTableCount() const {
  const CIFSInterpreter* bottom = GetBottomLevel();
  return bottom != nullptr ? bottom->GetGlobalTableCount() : 0;
}

CGlobalERTable* CDataPool::GetGlobalTable(int32_t index) const {
  const CIFSInterpreter* bottom = GetBottomLevel();
  return bottom != nullptr ? bottom->GetGlobalTable(index) : nullptr;
}

bool CDataPool::WriteGlobalTableRecord(const CStringEx& name, CDBStone& stone) {
  CIFSInterpreter* bottom = GetBottomLevel();
  return bottom != nullptr && bottom->WriteGlobalTableRecord(name, stone);
}

CConditionItem* CDataPool::FindConditionItem(const CStringEx& key) const {
  return overridden_conditions_.FindConditionItem(key);
}

CLockItem* CDataPool::FindLockItem(const CStringEx& key) const { return overridden_conditions_.FindLockItem(key); }

CParametersItem* CDataPool::FindParametersItem(const CStringEx& key) const {
  return overridden_conditions_.FindParametersItem(key);
}

CFreeSelectionsItem* CDataPool::FindFreeSelectionItem(const CStringEx& key) const {
  return overridden_conditions_.FindFreeSelectionsItem(key);
}

CStringEx CDataPool::GetCurrentIFSName() const {
  const CModulePreparation::Module* module = modules_.GetCurrent();
  return module != nullptr && module->ifs != nullptr ? module->ifs->GetName() : CStringEx();
}

void CDataPool::SendProgressStatus() {
  if (listener_ == nullptr) return;
  listener_->OnProgressStatus(progress_value_, progress_maximum_, progress_text_, ifs_name_, ifs_alternative_name_);
}

bool CDataPool::RunMainEntity(CIFSNode& main_entity) {
  CIFSInterpreter* level = EnterNewLevel(&main_entity);
  if (level == nullptr) return false;
  // Asked after entering, so a size of 1 means that this entity is the bottom level.
  const bool top = levels_.size() == 1;
  bool result = level->PrepareLevel(top) && level->ExecuteEntity();
  // FinishEntity runs even when preparing or executing failed; it is given the result so far and
  // its answer replaces it. It has to come before LeaveLevel, which destroys the interpreter that
  // `level` points to.
  result = level->FinishEntity(result, top);
  LeaveLevel();
  return result;
}

}  // namespace vexo::engine
