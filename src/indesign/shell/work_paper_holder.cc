/*
 * Owns a collection of work papers together with the add-on registry it uses, and moves the
 * collection between memory and a file. Loading and saving pass through one string that holds the
 * whole file, while the document and template calls are handed on to the collection. The
 * collection is given a raw pointer to the registry, so the registry has to outlive it.
 */
#include "indesign/shell/work_paper_holder.h"

#include "convert/converter_factories.h"
#include "platform/os/file_system.h"
#include "platform/os/replace_file.h"
#include "workpaper/addons/add_on_manager.h"
#include "workpaper/wrappers/all_work_papers.h"
#include "workpaper/wrappers/format_worker_wrapper.h"

namespace vexo {

CWorkPaperHolder::CWorkPaperHolder(host::CHostObject* owner)
    : host::CHostInterface(owner),
      registry_(std::make_unique<CAddOnManager>()),
      work_papers_(std::make_unique<CAllWorkPapers>()) {
  // Work papers are converted into documents by the tag-markup converter.
  registry_->SetConvertAddOnFactories(ConverterFactories());
  registry_->LoadAddOns();
  work_papers_->SetAddOnManager(registry_.get());
}

CWorkPaperHolder::~CWorkPaperHolder() {
  // The collection is emptied and destroyed while the registry is still alive; resetting registry_
  // first would leave it with a dangling pointer.
  work_papers_->Clear();
  work_papers_.reset();
  registry_.reset();
}

bool CWorkPaperHolder::LoadWorkPapers(const CStringEx& path, const CStringEx& xml_version) {
  work_papers_->Clear();
  std::string text;
  int64_t size = 0;
  if (GetFileSizeOf(path, size) && size > 0) {
    text.resize(static_cast<size_t>(size));
    // After a failed read the size drops to 0, so the resize below discards the buffer and Load
    // gets an empty text, as for a missing file.
    if (!ReadFileToBuffer(path, size, text.data())) size = 0;
    text.resize(static_cast<size_t>(size));
  }
  work_papers_->Load(text);
  if (work_papers_->GetXMLVersion() != xml_version) work_papers_->Clear();
  return true;
}

bool CWorkPaperHolder::SaveWorkPapers(const CStringEx& path, const CStringEx& xml_version) {
  work_papers_->SetXMLVersion(xml_version);
  std::string text;
  if (!work_papers_->Save(text, false)) return false;
  const size_t slash = path.find_last_of('/');
  // For "a/b/papers.xml" the folder "a/b" is created first. A bare name, or "/papers.xml" with its
  // slash at 0, has no folder to create.
  if (slash != std::string::npos && slash > 0 && !CreateDirectoryPath(path.substr(0, slash), true)) return false;
  return ReplacePrivateFile(path, text);
}

int32_t CWorkPaperHolder::GetDocumentCount() const { return static_cast<int32_t>(work_papers_->GetDocumentCount()); }
bool CWorkPaperHolder::ActivateFirstDocument() { return work_papers_->ActivateFirstDocument(false); }
bool CWorkPaperHolder::ActivateSecondDocument() { return work_papers_->ActivateSecondDocument(false); }

void CWorkPaperHolder::ResetTreeStartVariables() {
  if (CFormatWorkerWrapper_Template* top = GetCurrentTopWrapper()) top->ResetTreeStartVariables();
}

CFormatWorkerWrapper_Template* CWorkPaperHolder::GetCurrentTopWrapper() const {
  return work_papers_->GetActiveTemplate();
}

}  // namespace vexo
