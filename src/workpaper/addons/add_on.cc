#include "workpaper/addons/add_on.h"

#include "workpaper/addons/add_on_manager.h"
#include "workpaper/addons/convert_worker.h"
#include "workpaper/worker/format_worker.h"

namespace vexo {

CFormatAddOn::~CFormatAddOn() { ReleaseAllWorkers(); }

bool CFormatAddOn::RegisterWorker(std::unique_ptr<CFormatWorker> worker) {
  const size_t before = workers_.size();
  workers_.Add(std::move(worker));
  if (workers_.size() != before + 1) throw static_cast<int32_t>(kWorkerNotRegistered);
  return true;
}

CFormatWorker* CFormatAddOn::DuplicateWorker(CFormatWorker* worker) {
  if (worker == nullptr) throw static_cast<int32_t>(kNullWorkerToDuplicate);
  std::unique_ptr<CFormatWorker> copy(worker->Duplicate());
  CFormatWorker* made = copy.get();
  RegisterWorker(std::move(copy));
  return made;
}

bool CFormatAddOn::ReleaseWorker(CFormatWorker* worker) {
  if (worker == nullptr) throw static_cast<int32_t>(kNullWorkerToRelease);
  if (!workers_.Holds(worker)) throw static_cast<int32_t>(kWorkerNotHeld);
  worker->OnAddOnRelease(workers_.size());
  std::unique_ptr<CFormatWorker> taken = workers_.Take(worker);
  taken.reset();  // its children are released through the registry here
  return true;
}

void CFormatAddOn::ReleaseAllWorkers() {
  std::vector<CFormatWorker*> top_level;
  workers_.ForEach([&top_level](CFormatWorker* worker) {
    if (!worker->owned_by_parent()) top_level.push_back(worker);
  });
  for (CFormatWorker* worker : top_level) {
    if (!workers_.Holds(worker) || worker->owned_by_parent()) continue;
    if (registry_ == nullptr || !registry_->ReleaseFormatWorker(worker)) ReleaseWorker(worker);
  }
}

namespace {

// Releases through the registry; a worker that the registry cannot place
// (its code names no add-on) is released here, so that the loop ends.
template <typename AddOn, typename Worker, typename Release>
bool ReleaseEvery(AddOn& add_on, CWorkerList<Worker>& workers, Release release) {
  while (!workers.empty()) {
    Worker* worker = workers.front();
    if (add_on.registry() == nullptr || !release(add_on.registry(), worker)) add_on.RemoveWorker(worker);
  }
  return true;
}

}  // namespace

CConvertFromAddOn::~CConvertFromAddOn() { ReleaseAllWorkers(); }

bool CConvertFromAddOn::AddWorker(std::unique_ptr<CConvertWorkerFrom> worker) {
  const size_t before = workers_.size();
  workers_.Add(std::move(worker));
  if (workers_.size() != before + 1) throw static_cast<int32_t>(kWorkerNotRegistered);
  return true;
}

bool CConvertFromAddOn::RemoveWorker(CConvertWorkerFrom* worker) {
  workers_.Take(worker).reset();
  return true;
}

CConvertWorkerFrom* CConvertFromAddOn::DuplicateWorker(CConvertWorkerFrom* worker) {
  if (worker == nullptr) throw static_cast<int32_t>(kNullWorkerToDuplicate);
  std::unique_ptr<CConvertWorkerFrom> copy(worker->Duplicate());
  CConvertWorkerFrom* made = copy.get();
  AddWorker(std::move(copy));
  return made;
}

bool CConvertFromAddOn::ReleaseWorker(CConvertWorkerFrom* worker) {
  if (worker == nullptr) throw static_cast<int32_t>(kNullWorkerToRelease);
  return RemoveWorker(worker);
}

bool CConvertFromAddOn::ReleaseAllWorkers() {
  return ReleaseEvery(*this, workers_, [](CAddOnManager* registry, CConvertWorkerFrom* worker) {
    return registry->ReleaseConvertWorkerFrom(worker);
  });
}

CConvertToAddOn::~CConvertToAddOn() { ReleaseAllWorkers(); }

bool CConvertToAddOn::AddWorker(std::unique_ptr<CConvertWorkerTo> worker) {
  const size_t before = workers_.size();
  workers_.Add(std::move(worker));
  if (workers_.size() != before + 1) throw static_cast<int32_t>(kWorkerNotRegistered);
  return true;
}

bool CConvertToAddOn::RemoveWorker(CConvertWorkerTo* worker) {
  workers_.Take(worker).reset();
  return true;
}

CConvertWorkerTo* CConvertToAddOn::DuplicateWorker(CConvertWorkerTo* worker) {
  if (worker == nullptr) throw static_cast<int32_t>(kNullWorkerToDuplicate);
  std::unique_ptr<CConvertWorkerTo> copy(worker->Duplicate());
  CConvertWorkerTo* made = copy.get();
  AddWorker(std::move(copy));
  return made;
}

bool CConvertToAddOn::ReleaseWorker(CConvertWorkerTo* worker) {
  if (worker == nullptr) throw static_cast<int32_t>(kNullWorkerToRelease);
  return RemoveWorker(worker);
}

bool CConvertToAddOn::ReleaseAllWorkers() {
  return ReleaseEvery(*this, workers_, [](CAddOnManager* registry, CConvertWorkerTo* worker) {
    return registry->ReleaseConvertWorkerTo(worker);
  });
}

}  // namespace vexo
