/*
 * Processes a tree of format worker wrappers depth first and takes the finished text from the top
 * worker. Each node's processor keeps its worker's content when it is made, lets its children
 * insert themselves into that worker, replaces the fields, adds markers and then inserts itself
 * into its parent. Its destructor puts the kept content back, so the result must be taken while
 * the processor lives. Failures go as messages into one record shared by the nodes, and a false
 * result climbs up to Process.
 */
#include "workpaper/processors/work_paper_processor.h"

#include "repository/work_paper_result_copies.h"
#include "workpaper/worker/format_worker.h"
#include "workpaper/wrappers/format_worker_wrapper.h"

namespace vexo {

namespace {

constexpr int32_t kPropertyFormat = 5;

// The stone itself must not be null. One without a worker is no property stone, so
// ProcessChildStones still takes it up, and CheckWorker then fails the run.
bool IsPropertyStone(const CFormatWorkerWrapper* stone) {
  return stone->worker() != nullptr && stone->worker()->GetFormat() == kPropertyFormat;
}

// Start and end markers around a worker's content.
bool AddMarkers(CFormatWorkerWrapper& wrapper, CProcessorRecord& record, const char* front_failed,
                const char* tail_failed) {
  CFormatWorker* worker = wrapper.worker();
  try {
    worker->InsertText_Front(wrapper.GetStartMarker());
  } catch (...) {
    record.messages.emplace_back(front_failed);
    return false;
  }
  try {
    worker->InsertText_Tail(wrapper.GetEndMarker());
  } catch (...) {
    record.messages.emplace_back(tail_failed);
    return false;
  }
  return true;
}

}  // namespace

void CWorkPaperProcessor::SetFlags(bool field_markers, bool stone_markers, bool template_markers) {
  record_.field_markers = field_markers;
  record_.stone_markers = stone_markers;
  record_.template_markers = template_markers;
}

std::unique_ptr<CTemplateProcessor> CWorkPaperProcessor::CreateTemplateProcessor(CTemplateProcessor* parent,
                                                                                 CFormatWorkerWrapper* wrapper) {
  return std::make_unique<CTemplateProcessor>(&record_, parent, this, wrapper);
}

std::unique_ptr<CTemplateProcessor> CWorkPaperProcessor::CreateTemplateProcessor(CFormatWorkerWrapper* wrapper) {
  return CreateTemplateProcessor(nullptr, wrapper);
}

std::unique_ptr<CStoneProcessor> CWorkPaperProcessor::CreateStoneProcessor(CStoneProcessor* parent,
                                                                           CFormatWorkerWrapper* wrapper) {
  return std::make_unique<CStoneProcessor>(&record_, parent, nullptr, this, wrapper);
}

std::unique_ptr<CStoneProcessor> CWorkPaperProcessor::CreateStoneProcessor(CTemplateProcessor* parent,
                                                                           CFormatWorkerWrapper* wrapper) {
  return std::make_unique<CStoneProcessor>(&record_, nullptr, parent, this, wrapper);
}

// A template wrapper wins: with both wrappers set, the stone wrapper is not looked at. content is
// written on success only.
bool CWorkPaperProcessor::Process(std::string& content) {
  if (template_wrapper_ != nullptr) {
    auto processor = CreateTemplateProcessor(template_wrapper_);
    if (processor == nullptr) {
      record_.messages.emplace_back("CreateTemplateProcessor failed!");
      return false;
    }
    if (!processor->ProcessTemplate()) {
      record_.messages.emplace_back("ProcessTemplate failed!");
      return false;
    }
    // Has to be read before the block ends, because the destructor of processor then sets the
    // worker back to its old content.
    content = template_wrapper_->worker()->GetData();
    return true;
  }
  if (stone_wrapper_ != nullptr) {
    // The cast picks the overload; a bare nullptr would fit both the stone and the template parent
    // and not compile.
    auto processor = CreateStoneProcessor(static_cast<CStoneProcessor*>(nullptr), stone_wrapper_);
    if (processor == nullptr) {
      record_.messages.emplace_back("CreateStoneProcessor failed!");
      return false;
    }
    if (!processor->ProcessStone()) {
      record_.messages.emplace_back("ProcessStone failed!");
      return false;
    }
    content = stone_wrapper_->worker()->GetData();
    return true;
  }
  record_.messages.emplace_back("Es wurde kein WorkPaperWrapper übergeben!");
  return false;
}

// Scans at once, so the property stones are read before the body of a derived constructor runs.
// record must not be null, since a null wrapper is already reported through it here.
CPropProcessor::CPropProcessor(CFormatWorkerWrapper* wrapper, CProcessorRecord* record)
    : wrapper_(wrapper), record_(record) {
  ScanPropStones();
}

bool CPropProcessor::ScanPropStones() {
  if (wrapper_ == nullptr) {
    Message("m_pFormatWorkerWrapper ist NULL in CPropProcessor::ScanPropStones!");
    return false;
  }
  for (size_t i = 0; i < wrapper_->GetStoneCount(); ++i) {
    CFormatWorkerWrapper* stone = wrapper_->GetStone(i);
    if (stone == nullptr || !IsPropertyStone(stone)) continue;
    CPropStoneFile file(nullptr);
    // Text that cannot be loaded is passed over without a message, and the scan goes on.
    if (file.LoadFromString(stone->worker()->GetData())) AddPropStone(&file.GetStone());
  }
  return true;
}

bool CPropProcessor::CheckWorker(const std::string& where) {
  if (wrapper_ == nullptr) {
    Message("m_pFormatWorkerWrapper ist NULL in " + where + "!");
    return false;
  }
  if (wrapper_->worker() == nullptr) {
    Message("FormatWorker in m_pFormatWorkerWrapper ist NULL in " + where + "!");
    return false;
  }
  return true;
}

// Parent is CStoneProcessor or CTemplateProcessor, and its pointer type selects the
// CreateStoneProcessor overload. Property stones are skipped, as ScanPropStones deals with them;
// they are not inserted as content. The first child that fails ends the loop.
template <class Parent>
bool CPropProcessor::ProcessChildStones(Parent* parent, CWorkPaperProcessor* processor, const std::string& where) {
  for (size_t i = 0; i < wrapper_->GetStoneCount(); ++i) {
    CFormatWorkerWrapper* stone = wrapper_->GetStone(i);
    if (stone == nullptr || IsPropertyStone(stone)) continue;
    // child is destroyed at the end of each pass, after it has inserted itself into parent. Its
    // worker thus has its old content back before the next stone starts.
    auto child = processor->CreateStoneProcessor(parent, stone);
    if (child == nullptr) {
      Message("CStoneProcessor nicht erzeugt in " + where + "!");
      return false;
    }
    if (!child->ProcessStone()) {
      // Each level adds its own message, innermost first. For a stone without a worker under a top
      // template, CheckWorker reports the null worker, then this line adds "ProcessStone failed in
      // CTemplateProcessor::ProcessTemplate!", and Process adds "ProcessTemplate failed!".
      Message("ProcessStone failed in " + where + "!");
      return false;
    }
  }
  return true;
}

bool CPropProcessor::AddOwnMarkers(bool wanted, const std::string& where) {
  if (!wrapper_->HasElementID() || !wanted) return true;
  const std::string front = "Exception in " + where + " bei InsertText_Front!";
  const std::string tail = "Exception in " + where + " bei InsertText_Tail!";
  return AddMarkers(*wrapper_, *record_, front.c_str(), tail.c_str());
}

CStoneProcessor::CStoneProcessor(CProcessorRecord* record, CStoneProcessor* parent_stone,
                                 CTemplateProcessor* parent_template, CWorkPaperProcessor* processor,
                                 CFormatWorkerWrapper* wrapper)
    : CPropProcessor(wrapper, record),
      parent_stone_(parent_stone),
      parent_template_(parent_template),
      processor_(processor) {
  // Kept before processing touches the worker; the destructor writes it back even when
  // ProcessStone has stopped halfway.
  if (wrapper_ != nullptr && wrapper_->worker() != nullptr) saved_content_ = wrapper_->worker()->GetData();
}

CStoneProcessor::~CStoneProcessor() {
  insert_.reset();
  // The worker is still used here, so wrapper and worker must outlive this processor.
  if (wrapper_ != nullptr && wrapper_->worker() != nullptr) wrapper_->worker()->SetData(saved_content_);
}

bool CStoneProcessor::OnStartProcessStone() {
  insert_ = std::make_unique<CStoneInsertProcessor>(this, record_);
  return true;
}

// The order matters: children insert themselves into this worker first, then the fields are
// replaced, then the markers go around the finished text, and only then does the node go into its
// parent, which so receives the text with its markers. A step that returns false before that
// leaves the parent without this node.
bool CStoneProcessor::ProcessStone() {
  const std::string where = "CStoneProcessor::ProcessStone";
  if (!CheckWorker(where)) return false;
  if (!OnStartProcessStone()) {
    Message("OnStartProcessStone failed in " + where + "!");
    return false;
  }
  if (!ProcessChildStones(this, processor_, where)) return false;
  insert_->FinishWorkWithFields();
  if (!AddOwnMarkers(record_->stone_markers, where)) return false;
  // A parent has its insert processor by now, as it makes it before it starts on its children. A
  // top stone has neither parent and skips both blocks.
  if (parent_template_ != nullptr && parent_template_->insert_processor() != nullptr) {
    parent_template_->insert_processor()->InsertStone(this);
  }
  if (parent_stone_ != nullptr && parent_stone_->insert_processor() != nullptr) {
    parent_stone_->insert_processor()->InsertStone(this);
  }
  if (!OnEndProcessStone()) {
    Message("OnEndProcessStone failed in CStoneProcessor::ProcessStone!");
    return false;
  }
  return true;
}

CTemplateProcessor::CTemplateProcessor(CProcessorRecord* record, CTemplateProcessor* parent,
                                       CWorkPaperProcessor* processor, CFormatWorkerWrapper* wrapper)
    : CPropProcessor(wrapper, record), parent_(parent), processor_(processor) {
  if (wrapper_ != nullptr && wrapper_->worker() != nullptr) saved_content_ = wrapper_->worker()->GetData();
}

CTemplateProcessor::~CTemplateProcessor() {
  insert_.reset();
  if (wrapper_ != nullptr && wrapper_->worker() != nullptr) wrapper_->worker()->SetData(saved_content_);
}

bool CTemplateProcessor::OnStartProcessTemplate() {
  insert_ = std::make_unique<CTemplateInsertProcessor>(this, record_);
  return true;
}

// Works as ProcessStone does, with nested templates between the child stones and the fields: the
// stones are inserted first, then the templates in wrapper order, each finished down to its
// deepest level before the next begins.
bool CTemplateProcessor::ProcessTemplate() {
  const std::string where = "CTemplateProcessor::ProcessTemplate";
  if (!CheckWorker(where)) return false;
  if (!OnStartProcessTemplate()) {
    Message("OnStartProcessTemplate failed in " + where + "!");
    return false;
  }
  if (!ProcessChildStones(this, processor_, where)) return false;
  for (size_t i = 0; i < wrapper_->GetTemplateCount(); ++i) {
    CFormatWorkerWrapper* nested = wrapper_->GetTemplate(i);
    if (nested == nullptr) continue;
    auto child = processor_->CreateTemplateProcessor(this, nested);
    if (child == nullptr) {
      Message("CTemplateProcessor nicht erzeugt in CTemplateProcessor::ProcessTemplate!");
      return false;
    }
    if (!child->ProcessTemplate()) {
      Message("ProcessTemplate failed in CTemplateProcessor::ProcessTemplate!");
      return false;
    }
  }
  insert_->FinishWorkWithFields();
  if (!AddOwnMarkers(record_->template_markers, where)) return false;
  if (parent_ != nullptr && parent_->insert_processor() != nullptr) parent_->insert_processor()->InsertTemplate(this);
  if (!OnEndProcessTemplate()) {
    Message("OnEndProcessTemplate failed in CTemplateProcessor::ProcessTemplate!");
    return false;
  }
  return true;
}

// Puts the child's worker into this node's worker. It is called while the child is still being
// processed, so that worker holds the finished text with its markers and not yet the restored old
// one.
bool CInsertProcessor::Insert(CPropProcessor* child, const char* operation) {
  const std::string where = std::string(" in ") + class_name_ + "::" + operation + "!";
  if (child == nullptr) {
    Message("pProcessor ist NULL" + where);
    return false;
  }
  CFormatWorkerWrapper* insert = child->wrapper();
  CFormatWorkerWrapper* own = node_->wrapper();
  if (insert == nullptr) {
    Message("pFWToInsert ist NULL" + where);
    return false;
  }
  if (own == nullptr) {
    Message("pMyFW ist NULL" + where);
    return false;
  }
  if (insert->worker() == nullptr) {
    Message("FormatWorker in pFWToInsert ist NULL" + where);
    return false;
  }
  if (own->worker() == nullptr) {
    Message("FormatWorker in pMyFW ist NULL" + where);
    return false;
  }
  insert->worker()->SetProcessingMode(0);
  bool not_found = false;
  int32_t inserted = 0;
  int32_t total = 0;
  try {
    own->worker()->InsertWorkPaper(insert->worker(), not_found, inserted, total);
  } catch (...) {
    Message(std::string("Exception in ") + class_name_ + "::" + operation + " bei InsertWorkPaper!");
    return false;
  }
  return true;
}

// Replaces fields in three rounds, for keys, texts and areas, each first from the worker's own
// list and then from the wrapper's fields. When a replacement throws, that is reported, the next
// entry follows and the result stays true.
bool CInsertProcessor::FinishWorkWithFields() {
  const std::string where = std::string(" in ") + class_name_ + "::FinishWorkWithFields!";
  CFormatWorkerWrapper* own = node_->wrapper();
  if (own == nullptr) {
    Message("FormatWorkerWrapper ist NULL" + where);
    return false;
  }
  CFormatWorker* worker = own->worker();
  if (worker == nullptr) {
    Message("FormatWorker in pMyFW ist NULL" + where);
    return false;
  }
  bool result = true;
  auto replace_text = [&](const std::string& name, const std::string& value, const char* pass) {
    try {
      worker->ReplaceTextField(name, value);
    } catch (...) {
      Message(std::string("Exception bei ReplaceTextField (") + pass + ")" + where);
    }
  };
  auto replace_area = [&](const std::string& name, bool remove, const char* pass) {
    try {
      worker->ReplaceAreaField(name, remove);
    } catch (...) {
      Message(std::string("Exception bei ReplaceAreaField (") + pass + ")" + where);
    }
  };
  // With field markers on, a wrapper field that has an element ID yields its start marker in place
  // of its value. A key whose KeyResult is "12" thus gives the marker with an ID and "12" without
  // one.
  auto marker_or = [&](CFormatWorkerWrapper* field, std::string value) {
    if (field->HasElementID() && record_->field_markers) return field->GetStartMarker();
    return value;
  };
  for (size_t i = 0; i < worker->GetKeyCount(); ++i) {
    CWorkPaperKeyCopy* key = worker->GetKey(i);
    if (key == nullptr) continue;
    CTypedValue visible;
    worker->EvaluateKeyVisibility(key, visible);
    replace_text(key->Name, visible.GetBool() ? std::string(key->KeyResult) : std::string(), "KEY original");
  }
  for (size_t i = 0; i < own->GetFieldCount(); ++i) {
    CFormatWorkerWrapper_Field* field = own->GetField(i);
    // One list of wrapper fields serves all three rounds; each round takes the fields that carry
    // its kind of entry and skips the rest.
    if (field == nullptr || field->key() == nullptr) continue;
    CTypedValue visible;
    worker->EvaluateKeyVisibility(field->key(), visible);
    const std::string value = marker_or(field, field->key()->KeyResult);
    // Visibility beats the marker: a hidden field gets empty text even when marker_or gave a
    // marker.
    replace_text(field->key()->Name, visible.GetBool() ? value : std::string(), "KEY wrapper");
  }
  for (size_t i = 0; i < worker->GetTextCount(); ++i) {
    CWorkPaperTextCopy* text = worker->GetText(i);
    if (text == nullptr) continue;
    CTypedValue visible;
    worker->EvaluateTextVisibility(text, visible);
    replace_text(text->Name, visible.GetBool() ? std::string(text->ContentTextResult) : std::string(), "TEXT original");
  }
  for (size_t i = 0; i < own->GetFieldCount(); ++i) {
    CFormatWorkerWrapper_Field* field = own->GetField(i);
    if (field == nullptr || field->text() == nullptr) continue;
    CTypedValue visible;
    worker->EvaluateTextVisibility(field->text(), visible);
    const std::string value = marker_or(field, field->text()->ContentTextResult);
    replace_text(field->text()->Name, visible.GetBool() ? value : std::string(), "TEXT wrapper");
  }
  for (size_t i = 0; i < worker->GetAreaCount(); ++i) {
    CWorkPaperAreaCopy* area = worker->GetArea(i);
    if (area == nullptr) continue;
    CTypedValue visible;
    worker->EvaluateAreaVisibility(area, visible);
    // The argument says whether to remove, hence the negation: a visible area passes false, a
    // hidden one true.
    replace_area(area->Name, !visible.GetBool(), "AREA original");
  }
  for (size_t i = 0; i < own->GetFieldCount(); ++i) {
    CFormatWorkerWrapper_Field* field = own->GetField(i);
    if (field == nullptr || field->area() == nullptr) continue;
    CTypedValue visible;
    worker->EvaluateAreaVisibility(field->area(), visible);
    replace_area(field->area()->Name, !visible.GetBool(), "AREA wrapper");
  }
  std::vector<std::string> constants;
  worker->GetConstantNames(constants);
  try {
    // Comes last, after the replacements. Unlike a throw in one of those, a throw here turns the
    // result false.
    worker->CleanUpWorkPaper(constants);
  } catch (...) {
    Message("Exception bei CleanUpWorkPaper" + where);
    result = false;
  }
  return result;
}

}  // namespace vexo
