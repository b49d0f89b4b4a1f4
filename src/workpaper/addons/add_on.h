#pragma once

#include <cstdint>
#include <list>
#include <memory>
#include <unordered_map>

#include "workpaper/addons/convert_worker.h"

namespace vexo {

class CAddOnManager;
class CFormatWorker;

// Integer codes that the registry and the add-ons throw.
enum AddOnError : int32_t {
  kAddOnNotConstructed = 1,
  kWorkerNotRegistered = 4,
  kWorkerNotHeld = 5,
  kNullWorkerRegistered = 10000,
  kNullAddOnDestroy = 10001,
  kNullAddOnCreate = 10002,
  kNullAddOnDuplicate = 10003,
  kNullAddOnRelease = 10004,
  kWorkerNotConstructed = 10006,
  kNullWorkerToDuplicate = 10007,
  kNullWorkerToRelease = 10008,
  kDuplicateNotMade = 10021,
  kDuplicateNotCopied = 10022,
};

// The workers an add-on made and still holds, in the order they were made.
// Finding one for its release is a look-up, not a search.
template <typename Worker>
class CWorkerList {
 public:
  // Throws 10000 for null.
  void Add(std::unique_ptr<Worker> worker);
  // Throws 5 when the worker is not held here.
  std::unique_ptr<Worker> Take(Worker* worker);
  [[nodiscard]] bool Holds(Worker* worker) const { return index_.count(worker) != 0; }
  [[nodiscard]] size_t size() const { return order_.size(); }
  [[nodiscard]] bool empty() const { return order_.empty(); }
  [[nodiscard]] Worker* front() const { return order_.empty() ? nullptr : order_.front().get(); }
  template <typename Visit>
  void ForEach(Visit visit) const {
    for (const auto& worker : order_) visit(worker.get());
  }

 private:
  std::list<std::unique_ptr<Worker>> order_;
  std::unordered_map<Worker*, typename std::list<std::unique_ptr<Worker>>::iterator> index_;
};

template <typename Worker>
void CWorkerList<Worker>::Add(std::unique_ptr<Worker> worker) {
  if (worker == nullptr) throw static_cast<int32_t>(kNullWorkerRegistered);
  Worker* key = worker.get();
  order_.push_back(std::move(worker));
  index_.emplace(key, std::prev(order_.end()));
}

template <typename Worker>
std::unique_ptr<Worker> CWorkerList<Worker>::Take(Worker* worker) {
  auto found = index_.find(worker);
  if (found == index_.end()) throw static_cast<int32_t>(kWorkerNotHeld);
  std::unique_ptr<Worker> taken = std::move(*found->second);
  order_.erase(found->second);
  index_.erase(found);
  return taken;
}

// A factory of one kind of format worker that keeps every worker it made.
class CFormatAddOn {
 public:
  explicit CFormatAddOn(CAddOnManager* registry) : registry_(registry) {}
  virtual ~CFormatAddOn();
  CFormatAddOn(const CFormatAddOn&) = delete;
  CFormatAddOn& operator=(const CFormatAddOn&) = delete;

  virtual CFormatWorker* CreateWorker(int32_t type) = 0;
  // Throws 10007 for null.
  virtual CFormatWorker* DuplicateWorker(CFormatWorker* worker);
  // Throws 10008 for null and 5 for a worker of another add-on.
  virtual bool ReleaseWorker(CFormatWorker* worker);

  // Appends a new worker; throws 10000 for null.
  bool RegisterWorker(std::unique_ptr<CFormatWorker> worker);
  // Releases every worker that no other worker holds as a child; the
  // children go with their parents.
  void ReleaseAllWorkers();
  [[nodiscard]] bool Holds(CFormatWorker* worker) const { return workers_.Holds(worker); }
  [[nodiscard]] size_t worker_count() const { return workers_.size(); }
  [[nodiscard]] CAddOnManager* registry() const { return registry_; }

 private:
  CAddOnManager* registry_;
  CWorkerList<CFormatWorker> workers_;
};

// The factory of one kind of input converter.
class CConvertFromAddOn {
 public:
  explicit CConvertFromAddOn(CAddOnManager* registry) : registry_(registry) {}
  virtual ~CConvertFromAddOn();
  CConvertFromAddOn(const CConvertFromAddOn&) = delete;
  CConvertFromAddOn& operator=(const CConvertFromAddOn&) = delete;

  virtual CConvertWorkerFrom* CreateWorker() = 0;
  virtual CConvertWorkerFrom* DuplicateWorker(CConvertWorkerFrom* worker);
  virtual bool ReleaseWorker(CConvertWorkerFrom* worker);

  bool AddWorker(std::unique_ptr<CConvertWorkerFrom> worker);
  bool RemoveWorker(CConvertWorkerFrom* worker);
  bool ReleaseAllWorkers();
  [[nodiscard]] CAddOnManager* registry() const { return registry_; }
  [[nodiscard]] size_t worker_count() const { return workers_.size(); }

 private:
  CAddOnManager* registry_;
  CWorkerList<CConvertWorkerFrom> workers_;
};

// The factory of one kind of output converter.
class CConvertToAddOn {
 public:
  explicit CConvertToAddOn(CAddOnManager* registry) : registry_(registry) {}
  virtual ~CConvertToAddOn();
  CConvertToAddOn(const CConvertToAddOn&) = delete;
  CConvertToAddOn& operator=(const CConvertToAddOn&) = delete;

  virtual CConvertWorkerTo* CreateWorker() = 0;
  virtual CConvertWorkerTo* DuplicateWorker(CConvertWorkerTo* worker);
  virtual bool ReleaseWorker(CConvertWorkerTo* worker);

  bool AddWorker(std::unique_ptr<CConvertWorkerTo> worker);
  bool RemoveWorker(CConvertWorkerTo* worker);
  bool ReleaseAllWorkers();
  [[nodiscard]] CAddOnManager* registry() const { return registry_; }
  [[nodiscard]] size_t worker_count() const { return workers_.size(); }

 private:
  CAddOnManager* registry_;
  CWorkerList<CConvertWorkerTo> workers_;
};

}  // namespace vexo
