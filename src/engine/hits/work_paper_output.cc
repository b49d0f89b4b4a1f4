/*
 * Delivers the finished work paper of a hit, a stone or a template, to its target. Both paths
 * evaluate the tag and prepare the worker's output first, then test the validity, and only then
 * deliver by reference, into a global table, to a file or to memory. The outcome travels in
 * entry_, which TakeTargets fills before a success is notified to the data pool. In dynamic mode
 * FinishDelivery also runs when the validity or the delivery turns the paper away.
 */
#include "engine/hits/hit_executor.h"
#include "engine/hits/hit_messages.h"
#include "engine/interpreter/ifs_interpreter.h"
#include "engine/run/data_pool.h"
#include "platform/os/native_path.h"
#include "repository/db_stone.h"
#include "repository/work_paper_file.h"
#include "workpaper/worker/format_worker.h"
#include "workpaper/worker/template_result_sink.h"

namespace vexo::engine {

namespace {

// Selects the branch in OutputTemplate; a value outside these three delivers nothing and still
// counts as success.
constexpr int32_t kTargetFile = 0;
constexpr int32_t kTargetReference = 1;
constexpr int32_t kTargetMemory = 2;
// The file of this type gives the name shown in the messages of OutputToFile.
constexpr int32_t kMainOutputFile = 0;

// An empty token passes only for copy types 4, 5 and 6 or for stones in database or property
// format. With copy type 1 and another format it makes OutputStone report the missing constant.
bool CanDeliverStone(const CStringEx& token, int32_t copy_type, int32_t data_format) {
  return !token.empty() || copy_type == 4 || copy_type == 5 || copy_type == 6 ||
         data_format == static_cast<int32_t>(DataFormatCode::kDatabase) ||
         data_format == static_cast<int32_t>(DataFormatCode::kProperty);
}

// Cuts after the last separator of either style: "out/a\b.txt" gives "b.txt". Without a separator
// the whole path is the name, and a path ending in one gives an empty name.
CStringEx FileNamePart(const CStringEx& path) {
  const size_t cut = path.find_last_of("/\\");
  return cut == std::string::npos ? path : CStringEx(path.substr(cut + 1));
}

// The counterpart of FileNamePart: "out/a\b.txt" gives "out/a". A bare file name gives an empty
// folder, and so does "/b.txt".
CStringEx FolderPart(const CStringEx& path) {
  const size_t cut = path.find_last_of("/\\");
  return cut == std::string::npos ? CStringEx() : CStringEx(path.substr(0, cut));
}

// Keeps the hit's message group as the current one for a scope.
class ReenteredGroup {
 public:
  ReenteredGroup(CDataPool& pool, uint32_t handle, CLogMessageNode* node) : pool_(pool) {
    pool_.PushMessageHandles(handle, node);
  }
  // Pops on every way out of the scope, early returns included. A copy would pop a second time,
  // hence the deleted copy operations.
  ~ReenteredGroup() { pool_.PopMessageHandles(); }
  ReenteredGroup(const ReenteredGroup&) = delete;
  ReenteredGroup& operator=(const ReenteredGroup&) = delete;

 private:
  CDataPool& pool_;
};

}  // namespace

// True also means there was nothing to deliver: no name, nothing loaded or no worker. A stone
// takes precedence over a template if both are set.
bool CHitExecutor::OutputWorkPaper() {
  if (entry_.WPName.empty() || !loaded_ || worker_ == nullptr) return true;
  ReenteredGroup group(pool(), hit_handle_, hit_node_.get());
  if (stone_file_ != nullptr) return OutputStone(*stone_file_);
  if (template_file_ != nullptr) return OutputTemplate(*template_file_);
  Message(2, "Referenzzuweisung", "Der angegebene Baustein oder die Vorlage sind nicht vorhanden.");
  return false;
}

// A tag that can't be evaluated does not stop the output: the message then shows the expression's
// own text, and the worker still gets the text of value.
void CHitExecutor::EvaluateTag(const CExpression& tag) {
  CMessageGroup group(true, 3, kSourceFieldStep, "Tag", "", "", MessagePool(pool()));
  CTypedValue value;
  interpreter_.evaluation_ = {};
  if (interpreter_.EvaluateValue(tag, value)) {
    interpreter_.SetCurrentMessageText(ValueText(value.GetText()));
  } else {
    interpreter_.SetCurrentMessageText(ValueText(tag.text()));
  }
  worker_->SetTagProperty(value.GetText());
}

// Returns 1 for valid, 0 for dropped by the rule and -1 when the rule could not be evaluated.
// Callers must keep 0 and -1 apart, since only -1 is notified as a failed hit.
int32_t CHitExecutor::EvaluateVisibility() {
  CMessageGroup group(true, 3, kSourceFieldStep, "Gültigkeit", "", "", MessagePool(pool()));
  bool valid = false;
  interpreter_.evaluation_ = {};
  if (!interpreter_.EvaluateCondition(visibility_, valid)) {
    interpreter_.SetCurrentMessageText(visibility_.text());
    return -1;
  }
  if (!valid) {
    const CWorkPaperMainProperty* property = MainProperty();
    CStringEx text;
    text.Format(stone_file_ != nullptr ? "Der Baustein '%s' wird wegen Gültigkeit nicht weiterverarbeitet."
                                       : "Die Vorlage '%s' wurde wegen Gültigkeitsregel nicht weiterverarbeitet.",
                property->GetName().c_str());
    interpreter_.SetCurrentMessageText(text);
  }
  return valid ? 1 : 0;
}

// Copies the target into entry_, the record that NotifyHit passes on, so it has to run before a
// success is notified. The two template fields are left untouched for a stone.
void CHitExecutor::TakeTargets(int32_t type, const CStringEx& place_holder) {
  entry_.TargetInformationSight = ifs_view_;
  entry_.TargetEntityName = target_entity_;
  entry_.TargetWPName = stone_or_template_;
  entry_.PlaceHolder = place_holder;
  entry_.WorkPaperCopyType = copy_type_;
  entry_.WorkPaperProcessingMode = processing_mode_;
  entry_.WPType = type;
  if (type == static_cast<int32_t>(WorkPaperType::kTemplate)) {
    entry_.TemplateTarget = template_target_;
    entry_.SaveTemplateInFormat = save_format_;
  }
}

// Returns false for a stone dropped by its validity, unlike OutputTemplate, which returns true in
// that case.
bool CHitExecutor::OutputStone(CStoneFile& file) {
  CStoneMainProperty* property = file.GetMainProperty();
  if (property == nullptr) {
    interpreter_.AddMessage(1, kSourceWorkPaper, 0, "Bausteineinfügeoperation",
                            "Die Eigenschaft konnte nicht im Baustein gefunden werden.", "");
    pool().NotifyHit(entry_, false);
    return false;
  }
  // The tag is set before PrepareOutput, and both run inside Guarded so that a failure in either
  // ends the delivery here.
  bool prepared = Guarded("Vorlageneinfügeoperation", [&] {
    EvaluateTag(property->tag);
    return worker_->PrepareOutput();
  });
  if (!prepared) return false;
  const int32_t validity = EvaluateVisibility();
  if (validity < 0) pool().NotifyHit(entry_, false);
  if (validity <= 0) {
    // Dropped: a dynamic work paper must not keep its children for the next row.
    if (mode_ == HitMode::kDynamic) FinishDelivery();
    return false;
  }
  if (!CanDeliverStone(token_to_replace_, copy_type_, property->DataFormat)) {
    CStringEx text;
    text.Format("Im Arbeitsblatt '%s' ist keine X-Konstante definiert.", property->GetName().c_str());
    interpreter_.AddMessage(1, kSourceWorkPaper, 0, "Bausteineinfügeoperation", text, "");
    pool().NotifyHit(entry_, false);
    if (mode_ == HitMode::kDynamic) FinishDelivery();
    return false;
  }
  TakeTargets(static_cast<int32_t>(WorkPaperType::kStone), token_to_replace_);
  bool delivered = false;
  // Two answers come back: the return value tells whether delivery failed, delivered whether a
  // reference took the stone. Only a stone that did not fail and was not taken goes on to the
  // global table.
  if (!DeliverByReference(delivered)) {
    if (mode_ == HitMode::kDynamic) FinishDelivery();
    return false;
  }
  if (!delivered) {
    if (property->DataFormat == static_cast<int32_t>(DataFormatCode::kDatabase) &&
        pool().IsGlobalTable(stone_or_template_)) {
      WriteIntoGlobalTable(property->GetName());
    } else {
      ReportUnresolvedReference();
      pool().NotifyHit(entry_, false);
    }
  }
  FinishDelivery();
  return true;
}

// Relies on stone_file_ being set, which holds because OutputStone is reached only with one. The
// outcome goes to the pool through NoteFailedWrite and NotifyHit; OutputStone does not use the
// return value.
bool CHitExecutor::WriteIntoGlobalTable(const CStringEx& stone_name) {
  CMessageGroup group(true, 3, kSourceWorkPaper, "Globale Tabelle operation", stone_name, "", MessagePool(pool()));
  if (naming_failed_) {
    // A field of the record could not be computed: no record is written.
    pool().NoteFailedWrite();
    pool().NotifyHit(entry_, false);
    return false;
  }
  CDBStone stone(&stone_file_->GetModule());
  stone.LoadFromString(worker_->GetData());
  const bool written = pool().WriteGlobalTableRecord(stone_or_template_, stone);
  if (!written) pool().NoteFailedWrite();
  pool().NotifyHit(entry_, written);
  return written;
}

bool CHitExecutor::OutputTemplate(CTemplateFile& file) {
  CTemplateMainProperty* property = file.GetMainProperty();
  if (property == nullptr) {
    interpreter_.AddMessage(1, kSourceWorkPaper, 0, "Vorlageneinfügeoperation",
                            "Die Eigenschaft für Vorlage wurde nicht gefunden.", "");
    pool().NotifyHit(entry_, false);
    return false;
  }
  bool prepared = Guarded("Vorlageneinfügeoperation", [&] {
    EvaluateTag(property->tag);
    return worker_->PrepareOutput();
  });
  // A failed preparation counts as a failed write only where a file was to be written.
  if (!prepared) {
    if (template_target_ == kTargetFile) pool().NoteFailedWrite();
    return false;
  }
  const int32_t validity = EvaluateVisibility();
  if (validity < 0) pool().NotifyHit(entry_, false);
  if (validity <= 0) {
    if (mode_ == HitMode::kDynamic) FinishDelivery();
    // Dropped by the rule is a regular outcome and gives true; a rule that could not be evaluated
    // gives false.
    return validity == 0;
  }
  bool result = true;
  switch (template_target_) {
    case kTargetFile:
      result = OutputToFile(*property);
      break;
    case kTargetReference: {
      TakeTargets(static_cast<int32_t>(WorkPaperType::kTemplate), "");
      bool delivered = false;
      result = DeliverByReference(delivered);
      if (result && !delivered) {
        ReportUnresolvedReference();
        pool().NotifyHit(entry_, false);
      }
      break;
    }
    case kTargetMemory:
      result = OutputToMemory();
      break;
    default:
      break;
  }
  if (result || mode_ == HitMode::kDynamic) FinishDelivery();
  return result;
}

bool CHitExecutor::OutputToFile(const CWorkPaperMainProperty& property) {
  const bool database = property.DataFormat == static_cast<int32_t>(DataFormatCode::kDatabase);
  struct Shown {
    uint32_t handle = 0;
    CLogNodeHold node;
  };
  // The groups are opened before the write so that they stand ahead of its messages, but the names
  // are known only afterwards. Handle and node are kept to fill in the texts later; if the pool
  // keeps no messages, both stay empty.
  auto emit = [&](const char* keyword) {
    CMessageGroup group(true, 3, kSourceWorkPaper, keyword, "", "", MessagePool(pool()));
    return pool().KeepsMessages() ? Shown{pool().GetLastHandle(), CLogNodeHold(pool().GetLastNode())} : Shown{};
  };
  Shown db_group;
  Shown folder_group;
  Shown file_group;
  if (database) {
    db_group = emit("Datenbankname");
  } else {
    folder_group = emit("Verzeichnis");
    file_group = emit("Dateiname");
  }
  CGeneratedFileList files;
  // Null if no main file was listed, for instance when the naming failed and files stayed empty.
  auto first_main = [&files]() -> const CGeneratedFileInfo* {
    for (const CGeneratedFileInfo& info : files) {
      if (info.file_type == kMainOutputFile) return &info;
    }
    return nullptr;
  };
  // What the markup's conversion left out is told as a warning; what it
  // refused fails the conversion, and is told as an error, though the file
  // is written without it.
  const auto tellConversion = [&] {
    const CFormatWorker::OutputNotes notes = worker_->TakeOutputNotes();
    for (const std::string& message : notes.messages) Message(notes.refused ? 1 : 2, "Konvertierung", message);
  };
  bool written = false;
  if (naming_failed_) {
    // The folder, file or database name could not be computed: nothing is
    // written under a stale or empty name.
    written = false;
  } else if (!Guarded("Vorlageneinfügeoperation", [&] {
               written = database ? worker_->WriteOutputDatabase(files) : worker_->WriteOutputFile(files);
               return true;
             })) {
    // The notes are told on this path too, before the return.
    tellConversion();
    pool().NoteFailedWrite();
    pool().NotifyHit(entry_, false);
    return false;
  }
  tellConversion();
  if (!written) {
    const CGeneratedFileInfo* main = first_main();
    CStringEx text;
    text.Format("Fehler beim Anlegen der Datei '%s' aufgetreten.",
                main != nullptr ? NativePath(main->full_name).c_str() : "");
    Message(2, "Vorlagenerstellung", text);
    pool().NoteFailedWrite();
    pool().NotifyHit(entry_, false);
    return false;
  }
  pool().RaiseOutputCounter();
  // The place holder takes the first listed file whatever its type, whereas the messages below use
  // the first main file.
  TakeTargets(static_cast<int32_t>(WorkPaperType::kTemplate), files.empty() ? CStringEx() : files[0].full_name);
  pool().NotifyHit(entry_, true);
  if (const CGeneratedFileInfo* main = first_main(); main != nullptr) {
    if (database) {
      pool().SetMessageTexts(db_group.handle, db_group.node.get(), FileNamePart(main->full_name), "");
    } else {
      pool().SetMessageTexts(folder_group.handle, folder_group.node.get(), NativePath(FolderPart(main->full_name)), "");
      pool().SetMessageTexts(file_group.handle, file_group.node.get(), FileNamePart(main->full_name), "");
    }
  }
  // The listener hears of each generated file, and only after a successful write.
  if (CExecutionListener* listener = pool().GetListener(); listener != nullptr) {
    for (const CGeneratedFileInfo& info : files) listener->OnResultFile(interpreter_.GetIFSName(), info);
  }
  return true;
}

bool CHitExecutor::OutputToMemory() {
  std::string text;
  bool saved = false;
  if (!Guarded("Vorlageneinfügeoperation", [&] {
        saved = worker_->SaveToString(text);
        return true;
      })) {
    return false;
  }
  // Guarded only covers a step that breaks off; a worker that reports failure is handled here.
  if (!saved) {
    interpreter_.AddMessage(1, kSourceWorkPaper, 0, "Vorlagenerstellung",
                            "Fehler beim Anlegen des Speichermodels für FormatWorker aufgetreten.", "");
    pool().NotifyHit(entry_, false);
    return false;
  }
  TakeTargets(static_cast<int32_t>(WorkPaperType::kTemplate), "");
  // The hit is notified before the sink is asked, so a refusal does not change its outcome.
  pool().NotifyHit(entry_, true);
  bool accepted = false;
  if (!Guarded("Vorlageneinfügeoperation", [&] {
        CTemplateResultSink* sink = pool().GetResultSink();
        // Without a sink the text counts as not accepted. That gives a message of level 2, but the
        // method still returns true.
        accepted = sink != nullptr && sink->OnTemplateResult(entry_.WPName, text);
        return true;
      })) {
    return false;
  }
  if (accepted) {
    interpreter_.AddMessage(3, kSourceWorkPaper, 0, "Vorlagenerstellung", "Vorlage wurde über Speicher abgelegt.", "");
  } else {
    Message(2, "Vorlagenerstellung", "Vorlage wurde nicht über Speicher abgelegt.");
  }
  return true;
}

}  // namespace vexo::engine
