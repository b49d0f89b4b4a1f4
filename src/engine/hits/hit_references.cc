#include <utility>

#include "engine/hits/hit_executor.h"
#include "engine/hits/hit_messages.h"
#include "engine/interpreter/ifs_interpreter.h"
#include "engine/run/data_pool.h"
#include "model/ifs/ifs_node.h"
#include "repository/work_paper_file.h"
#include "workpaper/addons/add_on_manager.h"
#include "workpaper/worker/format_worker.h"

namespace vexo::engine {

namespace {

struct WorkerErrorText {
  int32_t code;
  const char* text;
};

constexpr WorkerErrorText kWorkerErrorTexts[] = {
    {1, "Es ist ein unbekanntes Problem aufgetreten."},
    {2, "Die Allokierung ist fehlgeschlagen"},
    {3, "Die Operation wurde wegen ungültigem Übergabeparameter abgebrochen."},
    {4, "Die Operation wurde wegen Arrayproblem abgebrochen."},
    {5, "Die Entfernen des Objektes aus Array ist fehlgeschlagen."},
    {10000, "Das Hinzufügen des Formatworkers ist wegen NULL-Pointer fehlgeschlagen."},
    {10001, "Die Deregistrierung des Formatworkers ist wegen NULL-Pointer fehlgeschlagen."},
    {10002, "Die Erstellung des Formatworkers ist wegen NULL-Pointer fehlgeschlagen."},
    {10003, "Die Duplizierung des Formatworkers ist fehlgeschlagen."},
    {10004, "Fehler bei der Freigabe eines Formatworkers aufgetreten."},
    {10005, "Ein Control konnte nicht angelegt werden."},
    {10006, "Der Formatworker ist nicht angelegt."},
    {10007, "Eine nicht erlaubte Operation wird abgebrochen."},
    {10008, "Fehler bei der Freigabe eines Formatworkers aufgetreten."},
    {10009, "Die Operation kann nicht ausgeführt werden."},
    {10010, "Diese Art der Verarbeitung ist nicht erlaubt."},
    {10011, "Der Bastein kann nicht in dieser Vorlage verabeitet werden."},
    {10012, "Das zu ersetzende Textfeld konnte nicht gefunden werden."},
    {10013, "Das zu ersetzende Bereichfeld konnte nicht gefunden werden."},
    {10014, "Das zu ersetzendene Linkfeld konnte nicht gefunden werden."},
    {10015, "Abbruch der Verarbeitung durch Fehlende Klammer."},
    {10016, "Das Ersetzen eines Textfeldes ist nicht unterstützt."},
    {10017, "Das Ersetzen eines Bereichfeldes ist nicht unterstützt."},
    {10018, "Das Ersetzen eines Linkfeldes ist nicht unterstützt."},
    {10019, "Das Ersetzen eines grafischen Feldes ist nicht unterstützt."},
    {10020, "Die Ausgabedatei konnte nicht zum Schreiben geöffnet werden."},
    {10021, "Der Formatworker konnte nicht dupliziert werden."},
    {10022, "Die Initialisierung des Formatworker ist fehlgeschlagen."},
};

}  // namespace

CStringEx FormatWorkerErrorText(int32_t code) {
  for (const WorkerErrorText& entry : kWorkerErrorTexts) {
    if (entry.code == code) return entry.text;
  }
  CStringEx text;
  text.Format("Es ist folgender Fehler aufgetreten '%ld'.", static_cast<long>(code));
  return text;
}

void CHitExecutor::ReportErrorObject(const CStringEx& keyword, const CErrorObject& error) {
  interpreter_.AddMessage(1, kSourceWorkPaper, error.code, error.caption.empty() ? keyword : CStringEx(error.caption),
                          error.text, error.description);
}

void CHitExecutor::ReportFormatWorkerError(const CStringEx& keyword, int32_t code) {
  interpreter_.AddMessage(1, kSourceWorkPaper, code, keyword, FormatWorkerErrorText(code), "");
}

void CHitExecutor::ReportErrorText(const CStringEx& keyword, const CStringEx& text) {
  interpreter_.AddMessage(1, kSourceWorkPaper, 0, keyword, text, "");
}

bool CHitExecutor::AcceptChildWorkPaper(CFormatWorker* child, const CStringEx& target_name, bool& delivered,
                                        const CHitEntry* child_entry) {
  if (!target_name.empty() && target_name != entry_.WPName) return true;
  if (mode_ == HitMode::kInactive) return true;
  if (child == nullptr || child_entry == nullptr) return false;
  if (loaded_ && worker_ != nullptr) {
    bool not_found = false;
    int32_t inserted = 0;
    int32_t inserted_total = 0;
    if (!Guarded("Baustein einfügen",
                 [&] { return worker_->InsertWorkPaper(child, not_found, inserted, inserted_total); })) {
      return false;
    }
    if (pool().LogsHits()) {
      if (not_found) entry_.AddNotRealised(*child_entry);
      for (int32_t i = 0; i < inserted; ++i) entry_.AddRealised(*child_entry);
    }
    interpreter_.counters().insert_count += static_cast<uint32_t>(inserted_total);
    insert_total_ += inserted_total;
    if (inserted != 0) delivered = true;
    return true;
  }
  if (mode_ == HitMode::kStatic) {
    CStringEx text;
    text.Format("Das Arbeitsblatt '%s' ist nicht im Speicher.", entry_.WPName.c_str());
    Message(2, "Einfügeoperation", text);
    return true;
  }
  if (!target_name.empty()) return true;
  auto copy = std::make_unique<CHitEntry>(*child_entry);
  CFormatWorker* duplicate = nullptr;
  if (!Guarded("Baustein einfügen", [&] {
        duplicate = pool().GetRegistry()->DuplicateFormatWorker(child);
        return duplicate != nullptr;
      })) {
    return false;
  }
  // The copy is merged later as the child would have been: with its mode.
  duplicate->SetProcessingMode(child->GetProcessingMode());
  pending_workers_.push_back(duplicate);
  pending_entries_.push_back(std::move(copy));
  delivered = true;
  return true;
}

bool CHitExecutor::CleanUp() {
  if (worker_ == nullptr) return true;
  return Guarded("Aufräumarbeiten", [&] {
    if (worker_->HasNonPropChildWorker()) return true;
    return worker_->CleanUpWorkPaper(CleanUpTokens());
  });
}

std::vector<std::string> CHitExecutor::CleanUpTokens() const {
  std::vector<std::string> names;
  if (template_file_ != nullptr && template_file_->GetMainProperty() != nullptr) {
    for (const auto& constant : template_file_->GetMainProperty()->constants) names.push_back(constant->Name);
  }
  if (stone_file_ != nullptr && stone_file_->GetMainProperty() != nullptr) {
    for (const auto& constant : stone_file_->GetMainProperty()->constants) names.push_back(constant->Name);
  }
  return names;
}

bool CHitExecutor::DeliverByReference(bool& delivered) {
  delivered = false;
  CDataPool& context = pool();
  const auto next = [&](const CIFSInterpreter* below) {
    return target_entity_.empty() ? context.FindLevelByIFS(false, below, ifs_view_)
                                  : context.FindLevelByEntity(false, below, ifs_view_, target_entity_);
  };
  for (CIFSInterpreter* level = next(&interpreter_); level != nullptr; level = next(level)) {
    bool taken = false;
    if (!level->AcceptChildWorkPaper(worker_, stone_or_template_, taken, &entry_)) return false;
    if (taken) delivered = true;
  }
  return true;
}

void CHitExecutor::ReportUnresolvedReference() {
  CStringEx named;
  for (const CStringEx* part : {&ifs_view_, &target_entity_, &stone_or_template_, &token_to_replace_}) {
    if (part->empty()) continue;
    if (!named.empty()) named += ".";
    named += *part;
  }
  CStringEx text = "Die Referenz ";
  if (!named.empty()) text += "'" + named + "' ";
  text += "konnte in keinem Baustein, Vorlage aufgelöst werden.";
  Message(2, "Referenzzuweisung", text);
}

}  // namespace vexo::engine
