/*
 * Carries out the work paper step for a row: RunHitStep asks EvaluateHitCondition first and, if
 * the row is a hit, fills and delivers the papers. Both act only on the path that matches the
 * entity's ReadMethod, so calling the step on both paths does the work at most once.
 */
#include "engine/interpreter/ifs_interpreter.h"
#include "engine/run/data_pool.h"
#include "model/ifs/ifs_node.h"

namespace vexo::engine {

namespace {

constexpr int32_t kSourceHitCondition = 19;
constexpr int32_t kReadPath = 0;
constexpr int32_t kConditionPath = 1;

}  // namespace

bool CIFSInterpreter::IsOwnReadPath(bool read_path) const {
  return node_->ReadMethod == (read_path ? kReadPath : kConditionPath);
}

bool CIFSInterpreter::EvaluateHitCondition(bool read_path, bool& hit) {
  hit = true;
  if (GetHitExecutorCount() == 0 || !HasActiveHit() || !IsOwnReadPath(read_path)) return true;
  CMessageGroup group(true, 3, kSourceHitCondition, "Trefferbedingung", "", "",
                      pool_.KeepsMessages() ? &pool_ : nullptr);
  evaluation_ = {};
  if (!EvaluateCondition(node_->HitCondition, hit)) {
    SetCurrentMessageText(node_->HitCondition.GetText());
    return false;
  }
  // The group shows the same text whatever the condition gave.
  SetCurrentMessageText("Wert=1");
  return true;
}

bool CIFSInterpreter::RunHitStep(bool read_path) {
  bool hit = true;
  if (!EvaluateHitCondition(read_path, hit)) return false;
  if (!hit || GetHitExecutorCount() == 0 || !IsOwnReadPath(read_path)) return true;
  // Failed loading skips only the filling; clean-up and output still follow. False is returned
  // solely when the condition could not be evaluated.
  if (LoadDynamicWorkPapers()) FillWorkPapers();
  if (CleanUpWorkPapers()) OutputWorkPapers();
  return true;
}

}  // namespace vexo::engine
