#include "engine/hits/hit_executor.h"

#include "engine/hits/hit_messages.h"
#include "engine/interpreter/ifs_interpreter.h"
#include "engine/run/data_pool.h"
#include "model/ifs/ifs_node.h"
#include "repository/db_template_file.h"
#include "repository/project.h"
#include "repository/work_paper_file.h"
#include "workpaper/addons/add_on_manager.h"
#include "workpaper/addons/error_object.h"
#include "workpaper/worker/format_worker.h"

namespace vexo::engine {

namespace {

constexpr int32_t kHitStatic = 1;
constexpr int32_t kHitStaticDefault = 2;
constexpr int32_t kHitDynamic = 10;
constexpr int32_t kTemplateToFile = 0;
constexpr int32_t kDatabaseFormat = static_cast<int32_t>(DataFormatCode::kDatabase);

bool IsAbsolute(const CStringEx& path) {
  return !path.empty() && (path[0] == '/' || path[0] == '\\' || (path.size() > 1 && path[1] == ':'));
}

// A relative output folder lies in the project's folder, and so does a
// relative file without a folder.
CStringEx InProjectFolder(const CStringEx& folder, const CStringEx& file, const CStringEx& project_folder) {
  if (project_folder.empty() || IsAbsolute(folder)) return folder;
  if (folder.empty()) return IsAbsolute(file) || file.empty() ? folder : project_folder;
  return project_folder + folder;
}

}  // namespace

CHitExecutor::CHitExecutor(const CStringEx& entity_name, const CHitName& hit, CIFSInterpreter& interpreter)
    : CHitName(hit), interpreter_(interpreter), entry_(entity_name) {}

CHitExecutor::~CHitExecutor() {
  for (CFormatWorker*& pending : pending_workers_) ReleaseWorker(pending, "ReleaseFormatWorker");
  ReleaseWorker(worker_, "ReleaseFormatWorker");
}

CDataPool& CHitExecutor::pool() const { return interpreter_.pool_; }

bool CHitExecutor::Message(int32_t type, const CStringEx& keyword, const CStringEx& text) {
  return interpreter_.AddMessage(type, kSourceWorkPaper, 0, keyword, text, "");
}

CStringEx CHitExecutor::GetInsertCountText() const { return std::to_string(insert_total_); }

CWorkPaperMainProperty* CHitExecutor::MainProperty() const {
  if (template_file_ != nullptr) return template_file_->GetMainProperty();
  if (stone_file_ != nullptr) return stone_file_->GetMainProperty();
  return nullptr;
}

void CHitExecutor::ReleaseWorker(CFormatWorker*& worker, const char* keyword) {
  if (worker == nullptr) return;
  CFormatWorker* released = worker;
  worker = nullptr;
  Guarded(keyword, [&] {
    released->BeforeRelease();
    return pool().GetRegistry()->ReleaseFormatWorker(released);
  });
}

bool CHitExecutor::PrepareHit() {
  mode_ = HitMode::kInactive;
  if (HitName.text().empty()) return true;
  if (HitType == kHitStatic || HitType == kHitStaticDefault) {
    mode_ = HitMode::kStatic;
    return LoadWorkPaper();
  }
  if (HitType == kHitDynamic) mode_ = HitMode::kDynamic;
  return true;
}

bool CHitExecutor::LoadDynamicWorkPaper() {
  if (mode_ != HitMode::kDynamic) return true;
  const bool loaded = LoadWorkPaper();
  if (loaded) {
    for (size_t i = 0; i < pending_workers_.size(); ++i) {
      bool delivered = false;
      AcceptChildWorkPaper(pending_workers_[i], "", delivered, pending_entries_[i].get());
    }
  }
  return loaded;
}

bool CHitExecutor::LoadWorkPaper() {
  if (mode_ == HitMode::kInactive) return true;
  CMessageGroup group(false, 3, kSourceHitPreparation, "Treffer - Vorbereitung", "", "", MessagePool(pool()));
  CStringEx name;
  CStringEx shown;
  if (mode_ == HitMode::kDynamic) {
    CTypedValue value;
    interpreter_.evaluation_ = {};
    if (interpreter_.EvaluateValue(HitName, value)) {
      name = value.GetText();
      shown = name;
    } else {
      shown = HitName.text();
    }
  } else {
    name = HitName.text();
    shown = name;
  }
  if (pool().KeepsMessages()) pool().SetPendingTexts(ValueText(shown), "");
  entry_.WPName = name;
  if (name.empty()) {
    mode_ = HitMode::kInactive;
    return true;
  }
  naming_failed_ = false;
  CProject* project = pool().GetProject();
  if (CTemplateFile* file = project->FindTemplateFile(name); file != nullptr) return LoadTemplate(*file);
  if (CStoneFile* file = project->FindStoneFile(name); file != nullptr) return LoadStone(*file);
  CStringEx text;
  text.Format("Der Baustein oder die Vorlage '%s' wurde im Projekt nicht gefunden.", name.c_str());
  Message(2, "Vorverarbeitung", text);
  mode_ = HitMode::kInactive;
  entry_.WPName.clear();
  return false;
}

bool CHitExecutor::LoadTemplate(CTemplateFile& file) {
  template_file_ = &file;
  stone_file_ = nullptr;
  CTemplateMainProperty* property = file.GetMainProperty();
  if (property == nullptr) {
    interpreter_.AddMessage(1, kSourceWorkPaper, 0, "Vorlagenverarbeitung",
                            "Die Eigenschaft konnte nicht in der Vorlage gefunden werden.", "");
    return false;
  }
  CStringEx text;
  if (!pool().GetRegistry()->HasFormatAddOn(property->DataFormat)) {
    text.Format("Für die Vorlage '%s' ist kein Formatworker vorhanden!", property->GetName().c_str());
    interpreter_.AddMessage(1, kSourceWorkPaper, 0, "Vorlagenvorbereitung", text, "");
    return false;
  }
  ReleaseWorker(worker_, "LoadWorkPaper");
  return Guarded("LoadWorkPaper", [&] {
    worker_ =
        pool().GetRegistry()->CreateFormatWorker(property->DataFormat, static_cast<int32_t>(WorkPaperType::kTemplate));
    if (worker_ == nullptr) {
      text.Format("Der Formatworker für die Vorlage '%s' konnte nicht erzeugt werden.", property->GetName().c_str());
      interpreter_.AddMessage(1, kSourceWorkPaper, 0, "Vorlageneinfügeoperation", text, "");
      return false;
    }
    entry_.WPComment = property->GetComment();
    const bool from_hit = OverloadProperties;
    copy_type_ = from_hit ? WorkPaperCopyType : property->WorkPaperCopyType;
    processing_mode_ = from_hit ? WorkPaperProcessingMode : property->WorkPaperProcessingMode;
    token_to_replace_ = from_hit ? GetStoneOrTemplateRef() : CStringEx();
    if (from_hit ? GetUseStoneOrTemplate() : property->UseStoneOrTemplate)
      stone_or_template_ = from_hit ? GetStoneOrTemplate() : property->GetStoneOrTemplate();
    if (from_hit ? GetUseIFSTargetEntity() : property->UseIFSTargetEntity)
      target_entity_ = from_hit ? GetIFSTargetEntity() : property->GetIFSTargetEntity();
    if (from_hit ? GetUseIFSView() : property->UseIFSView) ifs_view_ = from_hit ? GetIFSView() : property->GetIFSView();
    visibility_.Assign(from_hit ? &Visibility : &property->visibility);
    template_target_ = from_hit ? TargetForTemplate : property->TargetForTemplate;
    save_format_ = from_hit ? SaveTemplateInFormat : property->SaveTemplateInFormat;
    file_icon_ = from_hit ? TemplateFileIcon : property->TemplateFileIcon;
    show_name_.Assign(from_hit ? &TemplateFileShowName : &property->file_show_name);
    file_.Assign(from_hit ? &TemplateFile : &property->file_name);
    folder_.Assign(from_hit ? &TemplateFolder : &property->folder);
    symbolic_db_name_ = from_hit ? GetSymbolicDBName() : property->GetSymbolicDBName();
    db_name_.Assign(from_hit ? &TemplateDBName : &property->db_name);
    if (from_hit) add_on_value_ = GetAddOnValue();
    if (!ConfigureWorker(entry_.WPName, property->DataFormat, 2)) return false;
    NameTemplateOutput(property->DataFormat);
    worker_->ResetOutputState();
    // A template written to its file whose own fields replace nothing is
    // only added to and cleaned: its text may flow into the conversion.
    if (template_target_ == kTemplateToFile && property->texts.empty() && property->keys.empty() &&
        property->areas.empty() && property->links.empty() && property->graphics.empty()) {
      worker_->LetMarkupFlow(CleanUpTokens());
    }
    return true;
  });
}

bool CHitExecutor::LoadStone(CStoneFile& file) {
  stone_file_ = &file;
  template_file_ = nullptr;
  CStoneMainProperty* property = file.GetMainProperty();
  if (property == nullptr) {
    interpreter_.AddMessage(1, kSourceWorkPaper, 0, "Bausteinvorbereitung",
                            "Das Property konnte nicht im Baustein gefunden werden.", "");
    return false;
  }
  CStringEx text;
  if (!pool().GetRegistry()->HasFormatAddOn(property->DataFormat)) {
    text.Format("Für Baustein '%s' ist AddOn nicht vorhanden!", property->GetName().c_str());
    interpreter_.AddMessage(1, kSourceWorkPaper, 0, "Bausteinvorbereitung", text, "");
    return false;
  }
  ReleaseWorker(worker_, "LoadWorkPaper");
  return Guarded("LoadWorkPaper", [&] {
    worker_ =
        pool().GetRegistry()->CreateFormatWorker(property->DataFormat, static_cast<int32_t>(WorkPaperType::kStone));
    if (worker_ == nullptr) {
      text.Format("Der Formatworker für Baustein '%s' wurde nicht erzeugt.", property->GetName().c_str());
      interpreter_.AddMessage(1, kSourceWorkPaper, 0, "Bausteinverarbeitung", text, "");
      return false;
    }
    entry_.WPComment = property->GetComment();
    const bool from_hit = OverloadProperties;
    copy_type_ = from_hit ? WorkPaperCopyType : property->WorkPaperCopyType;
    processing_mode_ = from_hit ? WorkPaperProcessingMode : property->WorkPaperProcessingMode;
    token_to_replace_ = from_hit ? GetStoneOrTemplateRef() : property->GetStoneOrTemplateRef();
    if (from_hit ? GetUseStoneOrTemplate() : property->UseStoneOrTemplate)
      stone_or_template_ = from_hit ? GetStoneOrTemplate() : property->GetStoneOrTemplate();
    if (from_hit ? GetUseIFSTargetEntity() : property->UseIFSTargetEntity)
      target_entity_ = from_hit ? GetIFSTargetEntity() : property->GetIFSTargetEntity();
    if (from_hit ? GetUseIFSView() : property->UseIFSView) ifs_view_ = from_hit ? GetIFSView() : property->GetIFSView();
    add_on_value_ = from_hit ? GetAddOnValue() : property->GetAddOnValue();
    visibility_.Assign(from_hit ? &Visibility : &property->visibility);
    if (!ConfigureWorker(entry_.WPName, property->DataFormat, 1)) return false;
    worker_->ResetOutputState();
    return true;
  });
}

bool CHitExecutor::ConfigureWorker(const CStringEx& name, int32_t /*data_format*/, int32_t /*type*/) {
  worker_->SetCallbackContext(static_cast<CVariableValueCallBack*>(&interpreter_), &pool());
  worker_->SetCallbackFlag(nullptr);
  worker_->SetName(name);
  worker_->SetComment(entry_.WPComment);
  worker_->SetCopyType(copy_type_);
  worker_->SetProcessingMode(processing_mode_);
  worker_->SetAddOnValue(add_on_value_);
  worker_->SetTokenToReplace(token_to_replace_);
  worker_->SetTagProperty("");
  worker_->SetSaveTemplateInFormat(save_format_);
  worker_->SetTemplateTarget(template_target_);
  ResetWorkContent();
  return true;
}

CStringEx CHitExecutor::EvaluateNaming(const char* keyword, const CExpression& expression) {
  CMessageGroup group(false, 3, kSourceWorkPaper, keyword, "", "", MessagePool(pool()));
  CTypedValue value;
  interpreter_.evaluation_ = {};
  if (!interpreter_.EvaluateValue(expression, value)) {
    naming_failed_ = true;
    if (pool().KeepsMessages()) pool().SetPendingTexts(expression.text(), "");
    return {};
  }
  if (pool().KeepsMessages()) pool().SetPendingTexts(value.GetText(), "");
  return value.GetText();
}

bool CHitExecutor::NameTemplateOutput(int32_t data_format) {
  const CStringEx show_name = EvaluateNaming("Darstellungsdateiname", show_name_);
  if (data_format == kDatabaseFormat) {
    CStringEx db_name = EvaluateNaming("Datenbankname", db_name_);
    CDBTemplateFile tables(&template_file_->GetModule());
    tables.LoadFromString(worker_->GetData());
    for (size_t i = 0; i < tables.GetTableCount(); ++i) {
      CDBTemplateTable* table = tables.GetTable(i);
      CMessageGroup group(false, 3, kSourceFieldStep, table->GetTableName(), "", "", MessagePool(pool()));
      CTypedValue value;
      interpreter_.evaluation_ = {};
      if (interpreter_.EvaluateValue(table->value, value)) {
        if (pool().KeepsMessages()) pool().SetPendingTexts(ValueText(value.GetText()), "");
        table->value.SetText(value.GetText());
      } else {
        if (pool().KeepsMessages()) pool().SetPendingTexts(ValueText(table->value.text()), "");
        table->value.SetText("");
        naming_failed_ = true;
      }
    }
    std::string text;
    tables.SaveToString(text);
    worker_->SetData(text);
    ReplaceRunningNumber(db_name);
    worker_->SetDBTarget(tables.GetERModelName(), symbolic_db_name_, db_name, show_name);
    return true;
  }
  const CStringEx folder = EvaluateNaming("Verzeichnis", folder_);
  CStringEx file = EvaluateNaming("Dateiname", file_);
  ReplaceRunningNumber(file);
  worker_->SetFileTarget(InProjectFolder(folder, file, pool().GetProject()->GetProjectFolder()), file, show_name);
  return true;
}

int32_t CHitExecutor::ResetWorkContent() {
  entry_.ClearChildren();
  if (mode_ == HitMode::kInactive) return 0;
  int32_t result = 0;
  Guarded("ResetWorkContent", [&] {
    if (template_file_ == nullptr && stone_file_ == nullptr) {
      loaded_ = false;
      return true;
    }
    const std::string& content =
        template_file_ != nullptr ? template_file_->GetContentText() : stone_file_->GetContentText();
    const bool set = worker_ != nullptr && worker_->SetData(content);
    if (set) loaded_ = true;
    result = set ? 1 : 0;
    return set;
  });
  return result;
}

void CHitExecutor::ReplaceRunningNumber(CStringEx& text) const {
  if (text.find("%d") == std::string::npos) return;
  text.Replace("%d", std::to_string(pool().GetOutputCounter()));
}

void CHitExecutor::ResetDynamicMembers() {
  if (mode_ != HitMode::kDynamic) return;
  for (CFormatWorker*& pending : pending_workers_) ReleaseWorker(pending, "ResetDynamicMembers");
  pending_workers_.clear();
  pending_entries_.clear();
  template_file_ = nullptr;
  stone_file_ = nullptr;
  copy_type_ = 0;
  processing_mode_ = 0;
  token_to_replace_.clear();
  stone_or_template_.clear();
  target_entity_.clear();
  ifs_view_.clear();
  add_on_value_.clear();
  visibility_.Clear();
  show_name_.Clear();
  file_.Clear();
  folder_.Clear();
  db_name_.Clear();
  template_target_ = 0;
  save_format_ = 0;
  file_icon_ = 0;
  symbolic_db_name_.clear();
  ReleaseWorker(worker_, "ResetDynamicMembers");
  entry_.WPName.clear();
  entry_.WPComment.clear();
  entry_.TargetInformationSight.clear();
  entry_.TargetEntityName.clear();
  entry_.TargetWPName.clear();
  entry_.PlaceHolder.clear();
  entry_.WorkPaperCopyType = 0;
  entry_.WorkPaperProcessingMode = 0;
  entry_.TemplateTarget = 0;
  entry_.SaveTemplateInFormat = 0;
  entry_.WPType = 1;
}

void CHitExecutor::FinishDelivery() {
  loaded_ = false;
  ResetDynamicMembers();
}

CHitProcessingBase::~CHitProcessingBase() = default;

bool CHitProcessingBase::CreateHitExecutors(CIFSInterpreter& interpreter) {
  hits_.clear();
  CIFSNode* node = interpreter.GetEntity();
  if (node == nullptr) return false;
  for (int32_t i = 0; i < node->GetHitNameCount(); ++i) {
    const CHitName* hit = node->GetHitName(i);
    if (hit == nullptr) continue;
    hits_.push_back(std::make_unique<CHitExecutor>(node->GetName(), *hit, interpreter));
  }
  return true;
}

template <class Step>
bool CHitProcessingBase::EachNamed(Step step) {
  bool result = true;
  for (size_t i = 0; i < hits_.size(); ++i) {
    context_.PushWorkPaperName(hits_[i]->GetWPName());
    if (!step(*hits_[i], i)) result = false;
    context_.PopWorkPaperName();
  }
  return result;
}

bool CHitProcessingBase::PrepareHits() {
  bool result = true;
  for (auto& hit : hits_) result = hit->PrepareHit() && result;
  return result;
}

bool CHitProcessingBase::HasActiveHit() const {
  for (const auto& hit : hits_) {
    if (hit->mode() != HitMode::kInactive) return true;
  }
  return false;
}

bool CHitProcessingBase::LoadDynamicWorkPapers() {
  bool result = true;
  for (auto& hit : hits_) result = hit->LoadDynamicWorkPaper() && result;
  return result;
}

bool CHitProcessingBase::FillWorkPapers() {
  return EachNamed([](CHitExecutor& hit, size_t i) { return hit.FillWorkPaper(static_cast<int32_t>(i)); });
}

bool CHitProcessingBase::CleanUpWorkPapers() {
  return EachNamed([](CHitExecutor& hit, size_t) { return hit.CleanUp(); });
}

bool CHitProcessingBase::OutputWorkPapers() {
  return EachNamed([](CHitExecutor& hit, size_t) { return hit.OutputWorkPaper(); });
}

bool CHitProcessingBase::AcceptChildWorkPaper(CFormatWorker* child, const CStringEx& target_name, bool& delivered,
                                              const CHitEntry* child_entry) {
  delivered = false;
  return EachNamed([&](CHitExecutor& hit, size_t) {
    bool taken = false;
    const bool accepted = hit.AcceptChildWorkPaper(child, target_name, taken, child_entry);
    if (taken) delivered = true;
    return accepted;
  });
}

bool CHitProcessingBase::HasHitWorkPaper(const CStringEx& name) const {
  for (const auto& hit : hits_) {
    if (hit->GetWPName() == name) return true;
  }
  return false;
}

CStringEx CHitProcessingBase::GetHitInsertCount(const CStringEx& name) const {
  for (const auto& hit : hits_) {
    if (hit->GetWPName() == name) return hit->GetInsertCountText();
  }
  return "0";
}

}  // namespace vexo::engine
