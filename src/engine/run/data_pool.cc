#include "engine/run/data_pool.h"

#include "model/er/er_main_property.h"
#include "model/ifs/ifs_main_property.h"
#include "model/ifs/ifs_node.h"
#include "repository/er_model_file.h"
#include "repository/ifs_file.h"
#include "repository/project.h"

namespace vexo::engine {

namespace {

constexpr int32_t kSourceFrame = 7;
constexpr int32_t kSourceDataPool = 8;
constexpr int32_t kSourceInterpreter = 10;
constexpr const char* kPreprocessKeyword = "Vorverarbeitung";

// ShowBehaviour values that switch an IFS off.
bool IsSwitchedOff(int32_t show_behaviour) { return show_behaviour == 2 || show_behaviour == 4; }

}  // namespace

CDataPool::CDataPool(const Settings& settings, CProject* project, CAddOnManager* registry)
    : settings_(settings), project_(project), registry_(registry) {}

CDataPool::~CDataPool() {
  // Levels left behind by a failed run go first, innermost first: their
  // cursors and work papers need the databases, the registry and the
  // message groups that are still here.
  while (!levels_.empty()) levels_.pop_back();
  while (!modules_.IsEmpty()) modules_.Pop();
}

bool CDataPool::SetOverriddenConditions(const CStringEx& xml_text) {
  if (xml_text.empty()) {
    overridden_conditions_.Clear();
    return true;
  }
  return overridden_conditions_.LoadFromString(xml_text);
}

bool CDataPool::ExecuteModule(bool messages, bool hits, const CStringEx& ifs_name, const ParameterMap* parameters,
                              const CStringEx* prop_stone_text, const CStringEx* db_stone_text) {
  messages_ = messages;
  hits_ = hits;
  parameters_ = parameters;
  prop_stone_text_ = prop_stone_text;
  db_stone_text_ = db_stone_text;
  return ExecuteIFSModule(ifs_name);
}

bool CDataPool::ExecuteIFSModule(const CStringEx& ifs_name) {
  CIFSFile* ifs = project_ != nullptr ? project_->FindIFSFile(ifs_name) : nullptr;
  if (ifs == nullptr) {
    CStringEx text;
    text.Format("Die Informationssicht '%s' wurde im Projekt nicht gefunden.", ifs_name.c_str());
    Message(0, kSourceFrame, 0, "ExecuteIFSModule", text, "");
    return false;
  }
  if (!PreprocessIFS(*ifs)) return false;
  // From here on the prepared module is ended on every path.
  const auto end_module = [this] {
    modules_.Pop();
    PopModuleName();
  };
  CIFSNode* main_entity = ifs->GetMainEntity();
  if (main_entity == nullptr) {
    CStringEx text;
    text.Format("Hauptentität aus '%s' wurde nicht im Datenpool gefunden.", ifs_name.c_str());
    Message(0, kSourceFrame, 0, "ExecuteIFSModule", text, "");
    end_module();
    return false;
  }
  CIFSMainProperty* main_property = ifs->GetMainProperty();
  if (main_property == nullptr) {
    CStringEx text;
    text.Format("Die Eigenschaft aus Hauptentität in '%s' wurde nicht gefunden.", ifs_name.c_str());
    Message(0, kSourceFrame, 0, "ExecuteIFSModule", text, "");
    end_module();
    return false;
  }
  if (modules_.GetDepth() == 1) {
    SetUpParameterTable(FindERNode(main_property->GetParamTable()), main_entity->GetParamTableValues());
  }
  if (main_property->ShowBehaviour != 0 && IsSwitchedOff(main_property->ShowBehaviour)) {
    CStringEx keyword = main_property->GetIFSNameForThirdParty();
    if (keyword.empty()) keyword = main_property->GetName();
    Message(2, kSourceFrame, 0, keyword, "Informationssicht ist von Ausführung ausgeschaltet!", "");
    end_module();
    return true;
  }
  progress_value_ = 0;
  progress_maximum_ = 0;
  progress_text_.clear();
  ifs_name_ = main_property->GetName();
  ifs_alternative_name_ = main_property->GetIFSNameForThirdParty();
  if (listener_ != nullptr) listener_->OnIFSStart(ifs_name);
  const bool result = RunMainEntity(*main_entity);
  if (listener_ != nullptr) listener_->OnIFSEnd(ifs_name);
  end_module();
  return result;
}

bool CDataPool::PreprocessIFS(CIFSFile& ifs) {
  CIFSMainProperty* main_property = ifs.GetMainProperty();
  if (main_property == nullptr) {
    Message(0, kSourceInterpreter, 0, kPreprocessKeyword,
            "In der Informationsicht wurden keine Eigenschaften gefunden.", "");
    return false;
  }
  PushModuleName(main_property->GetName());
  auto module = std::make_unique<CModulePreparation::Module>();
  module->ifs = &ifs;
  const CStringEx er_model_name = main_property->GetERModelName();
  if (er_model_name.empty()) {
    module->database = std::make_unique<CModuleDatabase>();
    modules_.Push(std::move(module));
    return true;
  }
  const auto fail = [this] {
    PopModuleName();
    return false;
  };
  CERModelFile* er_model = project_->FindERModelFile(er_model_name);
  if (er_model == nullptr) {
    CStringEx text;
    text.Format("Das in der Informationssicht '%s' eingestellte ER-Modell '%s' wurde im Projekt nicht gefunden.",
                main_property->GetName().c_str(), er_model_name.c_str());
    Message(0, kSourceInterpreter, 0, kPreprocessKeyword, text, "");
    return fail();
  }
  CERMainProperty* er_property = er_model->GetMainProperty();
  if (er_property == nullptr) {
    CStringEx text;
    text.Format("Im ER-Modell '%s' wurden keine Eigenschaften gefunden.", er_model_name.c_str());
    Message(0, kSourceInterpreter, 0, kPreprocessKeyword, text, "");
    return fail();
  }
  module->er_model = er_model;
  const CStringEx reference = settings_.production ? er_property->GetDBNameProduction() : er_property->GetDBNameTest();
  const CDBDefinition* definition = project_->db_definitions.FindByName(reference);
  if (definition == nullptr && !reference.empty()) {
    CStringEx text;
    text.Format("Für eingegebenem Datenbankverweis '%s' im ER-Modell existiert keine Datenbank.", reference.c_str());
    Message(0, kSourceDataPool, 0, kPreprocessKeyword, text, "");
    return fail();
  }
  if (definition == nullptr) {
    Message(3, kSourceDataPool, 0, kPreprocessKeyword, "Im ER-Modell ist kein Verweis zur Datenbank eingestellt.", "");
    module->database = std::make_unique<CModuleDatabase>();
    modules_.Push(std::move(module));
    return true;
  }
  module->database = std::make_unique<CModuleDatabase>(*definition, modules_.FindOpenDatabase(reference));
  if (!module->database->Prepare(*this, project_->GetProjectFolder(), er_model->GetXMLText())) return fail();
  modules_.Push(std::move(module));
  return true;
}

}  // namespace vexo::engine
