#include "engine/hits/pre_post_process.h"

#include <algorithm>
#include <optional>

#include "engine/interpreter/ifs_interpreter.h"
#include "engine/run/data_pool.h"
#include "model/ifs/ifs_node.h"
#include "model/ifs/ifs_node_items.h"
#include "repository/project.h"
#include "repository/prop_stone.h"
#include "repository/prop_stone_types.h"
#include "repository/work_paper_file.h"
#include "workpaper/addons/error_object.h"
#include "workpaper/worker/exec_process.h"

namespace vexo::engine {

namespace {

constexpr int32_t kSourceProperty = 38;
constexpr int32_t kSourcePrePreparation = 39;
constexpr int32_t kSourcePostPreparation = 40;
constexpr int32_t kSourcePreRun = 41;
constexpr int32_t kSourcePostRun = 42;
constexpr int32_t kSourceOnePre = 43;
constexpr int32_t kSourceOnePost = 44;

// Properties whose values are secrets (passwords and keys): their values
// and expressions never reach a message.
constexpr int32_t kSecretProperties[] = {121, 122, 231, 232, 339, 340, 444, 555, 668, 888, 1213};

bool IsSecret(int32_t property) {
  return std::find(std::begin(kSecretProperties), std::end(kSecretProperties), property) != std::end(kSecretProperties);
}

CDataPool* GroupsOf(CIFSInterpreter& interpreter) {
  return interpreter.GetDataPool().KeepsMessages() ? &interpreter.GetDataPool() : nullptr;
}

}  // namespace

CPrePostProcessRun::CPrePostProcessRun(const CPrePostProcess& entry, CPrePostProcessList& holder, int32_t index)
    : entry_(entry), holder_(holder), index_(index) {}

CStringEx CPrePostProcessRun::Keyword() const {
  CStringEx keyword;
  keyword.Format(entry_.IsPre() ? "PreProcess(%ld)" : "PostProcess(%ld)", static_cast<long>(index_ + 1));
  return keyword;
}

int32_t CPrePostProcessRun::Source() const { return entry_.IsPre() ? kSourceOnePre : kSourceOnePost; }

bool CPrePostProcessRun::Prepare() {
  CIFSInterpreter& interpreter = holder_.GetInterpreter();
  const CStringEx keyword = Keyword();
  CMessageGroup group(false, 3, Source(), keyword, "Vorbereitung", "", GroupsOf(interpreter));
  const CStringEx name = entry_.GetPrePostProcessStone();
  CStringEx text;
  if (name.empty()) {
    text = "Es ist kein Baustein eingestellt.";
  } else {
    const CStoneFile* stone = interpreter.GetDataPool().GetProject()->FindStoneFile(name);
    if (stone != nullptr) {
      stone_text_ = stone->GetContentText();
      return true;
    }
    text.Format("Der Baustein '%s' wurde im Projekt nicht gefunden.", name.c_str());
  }
  interpreter.AddMessage(1, Source(), 0, keyword, text, "");
  return false;
}

bool CPrePostProcessRun::Execute() {
  CIFSInterpreter& interpreter = holder_.GetInterpreter();
  CDataPool* groups = GroupsOf(interpreter);
  const CStringEx keyword = Keyword();
  CMessageGroup group(true, 3, Source(), keyword, "Ausführung", "", groups);
  {
    std::optional<CMessageGroup> validity;
    validity.emplace(false, 3, kSourceProperty, "Gültigkeit", "", "", groups);
    bool valid = false;
    interpreter.BeginEvaluation();
    if (!interpreter.EvaluateCondition(entry_.Visibility, valid)) {
      interpreter.GetDataPool().SetPendingTexts(entry_.Visibility.GetText(), "");
      return false;
    }
    if (!valid) {
      CStringEx text;
      text.Format("%s wird wegen Gültigkeit nicht weiterverarbeitet.", keyword.c_str());
      interpreter.GetDataPool().SetPendingTexts(text, "");
      return true;
    }
  }
  // A fresh copy of the stone for every row.
  CPropStoneFile file(nullptr);
  file.LoadFromString(stone_text_);
  const int32_t type_code = file.GetStone().GetType();
  EvaluateProperties(file);
  std::string text;
  file.SaveToString(text);
  RunProcess(type_code, text);
  return true;
}

void CPrePostProcessRun::EvaluateProperties(CPropStoneFile& file) {
  CIFSInterpreter& interpreter = holder_.GetInterpreter();
  CDataPool* groups = GroupsOf(interpreter);
  for (CPropStoneProperty& property : file.GetStone().properties()) {
    const auto kind = static_cast<PropertyType>(property.PropertyType);
    if (kind == PropertyType::kHeading || kind == PropertyType::kFromFile) continue;
    CMessageGroup group(true, 3, kSourceProperty, property.InternalName, "", "", groups);
    CTypedValue value;
    interpreter.BeginEvaluation();
    const bool evaluated = interpreter.EvaluateValue(property.expression, value);
    if (groups != nullptr) {
      CStringEx shown;
      if (IsSecret(property.Property)) {
        shown = "Wert='***'";
      } else {
        shown.Format("Wert='%s'", evaluated ? value.GetText().c_str() : property.expression.GetText().c_str());
      }
      interpreter.GetDataPool().SetPendingTexts(shown, "");
    }
    property.SetValue(evaluated ? value : CTypedValue());
  }
}

void CPrePostProcessRun::RunProcess(int32_t type_code, const std::string& text) {
  const CStringEx keyword = Keyword();
  try {
    std::unique_ptr<CExecProcess> process = CreateExecProcess(type_code);
    process->Execute(text);
  } catch (const CErrorObject& error) {
    holder_.ReportProcessErrorObject(keyword, error);
  } catch (const CStringEx& thrown) {
    holder_.ReportProcessErrorText(keyword, thrown);
  } catch (const std::string& thrown) {
    holder_.ReportProcessErrorText(keyword, thrown);
  } catch (const char* thrown) {
    holder_.ReportProcessErrorText(keyword, thrown != nullptr ? thrown : "");
  } catch (...) {
    holder_.ReportProcessErrorText(keyword, "");
  }
}

CPrePostProcessList::CPrePostProcessList(CIFSInterpreter& interpreter, bool pre)
    : interpreter_(interpreter), pre_(pre) {}

CPrePostProcessList::~CPrePostProcessList() = default;

bool CPrePostProcessList::LoadPreProcesses() { return pre_ && Load(); }

bool CPrePostProcessList::LoadPostProcesses() { return !pre_ && Load(); }

bool CPrePostProcessList::Load() {
  const CIFSNode* node = interpreter_.GetEntity();
  if (node == nullptr) return false;
  const int32_t count = pre_ ? node->GetPreProcessCount() : node->GetPostProcessCount();
  if (count == 0) return true;
  CMessageGroup group(false, 3, pre_ ? kSourcePrePreparation : kSourcePostPreparation,
                      pre_ ? "PreProcess" : "PostProcess", "Vorbereitung", "", GroupsOf(interpreter_));
  for (int32_t i = 0; i < count; ++i) {
    const CPrePostProcess* entry = pre_ ? node->GetPreProcess(i) : node->GetPostProcess(i);
    auto run = std::make_unique<CPrePostProcessRun>(*entry, *this, i);
    if (run->Prepare()) prepared_.push_back(std::move(run));
  }
  return true;
}

bool CPrePostProcessList::RunPreProcesses() { return !pre_ || Run(); }

bool CPrePostProcessList::RunPostProcesses() { return pre_ || Run(); }

bool CPrePostProcessList::Run() {
  if (prepared_.empty()) return true;
  CMessageGroup group(true, 3, pre_ ? kSourcePreRun : kSourcePostRun, pre_ ? "PreProcess" : "PostProcess", "Ausführung",
                      "", GroupsOf(interpreter_));
  for (const auto& run : prepared_) run->Execute();
  return true;
}

void CPrePostProcessList::ReportProcessErrorText(const CStringEx& keyword, const CStringEx& text) {
  interpreter_.AddMessage(1, pre_ ? kSourcePreRun : kSourcePostRun, 0, keyword, text, "");
}

void CPrePostProcessList::ReportProcessErrorObject(const CStringEx& keyword, const CErrorObject& error) {
  interpreter_.AddMessage(1, pre_ ? kSourcePreRun : kSourcePostRun, error.code,
                          error.caption.empty() ? keyword : CStringEx(error.caption), error.text, error.description);
}

}  // namespace vexo::engine
