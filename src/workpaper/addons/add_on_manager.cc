#include "workpaper/addons/add_on_manager.h"

#include <array>

#include "foundation/xml_document.h"
#include "platform/os/named_semaphore.h"
#include "workpaper/addons/convert_worker.h"
#include "workpaper/worker/db_format_worker.h"
#include "workpaper/worker/format_worker.h"
#include "workpaper/worker/prop_format_worker.h"
#include "workpaper/worker/tag_format_worker.h"
#include "workpaper/wrappers/format_worker_wrapper.h"

namespace vexo {

namespace {

constexpr std::array<const char*, 12> kKindNames = {"Plain", "Html", "Rtf",     "Tag",      "DB",  "Prop",
                                                    "Pdf",   "Word", "Outlook", "InDesign", "Fdf", "Xml"};

// The codes tried at loading, in this order; those without a factory drop out.
constexpr std::array<int32_t, 7> kFormatCodes = {1, 0, 2, 3, 4, 5, 11};
constexpr std::array<int32_t, 1> kConvertFromCodes = {3};
constexpr std::array<int32_t, 6> kConvertToCodes = {2, 6, 7, 8, 9, 10};

constexpr int32_t kTagCode = 3;
constexpr int32_t kRtfCode = 2;
constexpr int32_t kPdfCode = 6;

// Holds the named semaphore, when one of that name exists, for one scope.
class SemaphoreScope {
 public:
  explicit SemaphoreScope(const std::string& name) {
    if (!name.empty() && semaphore_.Open(name)) held_ = semaphore_.Wait(CNamedSemaphore::kInfinite);
  }
  ~SemaphoreScope() {
    if (held_) semaphore_.Release();
  }
  SemaphoreScope(const SemaphoreScope&) = delete;
  SemaphoreScope& operator=(const SemaphoreScope&) = delete;

 private:
  CNamedSemaphore semaphore_;
  bool held_ = false;
};

bool DestroyFormatAddOn(CFormatAddOn* add_on) {
  if (add_on == nullptr) throw static_cast<int32_t>(kNullAddOnDestroy);
  add_on->ReleaseAllWorkers();
  delete add_on;
  return true;
}

CFormatWorker* CreateFormatWorkerOf(CFormatAddOn* add_on, int32_t type) {
  if (add_on == nullptr) throw static_cast<int32_t>(kNullAddOnCreate);
  return add_on->CreateWorker(type);
}

template <typename AddOn>
auto CreateConverterOf(AddOn* add_on) {
  if (add_on == nullptr) throw static_cast<int32_t>(kNullAddOnCreate);
  return add_on->CreateWorker();
}

template <typename AddOn, typename Worker>
Worker* DuplicateWorkerOf(AddOn* add_on, Worker* worker) {
  if (add_on == nullptr) throw static_cast<int32_t>(kNullAddOnDuplicate);
  return add_on->DuplicateWorker(worker);
}

template <typename AddOn, typename Worker>
bool ReleaseWorkerOf(AddOn* add_on, Worker* worker) {
  if (add_on == nullptr) throw static_cast<int32_t>(kNullAddOnRelease);
  return add_on->ReleaseWorker(worker);
}

void* NoQuery() { return nullptr; }

template <typename Descriptor, typename List>
Descriptor* FindCode(const List& list, int32_t code) {
  for (const auto& descriptor : list) {
    if (descriptor->type_code == code) return descriptor.get();
  }
  return nullptr;
}

// Makes a descriptor for each code and keeps those that its binder fills.
template <typename Descriptor, typename Codes, typename Bind>
void LoadList(CAddOnManager* registry, const Codes& codes, std::vector<std::unique_ptr<Descriptor>>& list, Bind bind) {
  for (int32_t code : codes) {
    auto descriptor = std::make_unique<Descriptor>();
    descriptor->type_code = code;
    descriptor->registry = registry;
    if (bind(*descriptor)) {
      list.push_back(std::move(descriptor));
    } else if (descriptor->add_on != nullptr && descriptor->destroy != nullptr) {
      descriptor->destroy(descriptor->add_on);
    }
  }
}

template <typename List>
void UnloadList(List& list) {
  for (auto& descriptor : list) {
    if (descriptor->add_on != nullptr) {
      descriptor->destroy(descriptor->add_on);
      descriptor->add_on = nullptr;
    }
  }
  list.clear();
}

}  // namespace

std::string GetAddOnKindName(int32_t code) {
  if (code < 0 || static_cast<size_t>(code) >= kKindNames.size()) return {};
  return kKindNames[static_cast<size_t>(code)];
}

CAddOnManager::CAddOnManager(const char* semaphore_name) {
  if (semaphore_name != nullptr) semaphore_name_ = semaphore_name;
}

CAddOnManager::~CAddOnManager() { UnloadAddOns(); }

bool CAddOnManager::LoadAddOns() {
  SemaphoreScope guard(semaphore_name_);
  LoadList(this, kFormatCodes, format_, [this](CFormatAddOnDescriptor& d) { return BindFormat(d); });
  LoadList(this, kConvertFromCodes, from_, [this](CConvertFromAddOnDescriptor& d) { return BindFrom(d); });
  LoadList(this, kConvertToCodes, to_, [this](CConvertToAddOnDescriptor& d) { return BindTo(d); });
  return true;
}

bool CAddOnManager::BindFormat(CFormatAddOnDescriptor& descriptor) {
  for (const CFormatAddOnFactory& factory : BuiltInFormatAddOns()) {
    if (factory.code != descriptor.type_code) continue;
    descriptor.create = factory.create;
    descriptor.destroy = DestroyFormatAddOn;
    descriptor.query = NoQuery;
    descriptor.create_worker = CreateFormatWorkerOf;
    descriptor.duplicate_worker = DuplicateWorkerOf<CFormatAddOn, CFormatWorker>;
    descriptor.release_worker = ReleaseWorkerOf<CFormatAddOn, CFormatWorker>;
    descriptor.add_on = factory.create(this);
    return descriptor.add_on != nullptr;
  }
  return false;
}

bool CAddOnManager::BindFrom(CConvertFromAddOnDescriptor& descriptor) {
  if (descriptor.type_code != kTagCode || factories_.create_tag == nullptr) return false;
  descriptor.create = factories_.create_tag;
  descriptor.destroy = factories_.destroy_tag;
  descriptor.query = NoQuery;
  descriptor.create_worker = CreateConverterOf<CConvertFromAddOn>;
  descriptor.duplicate_worker = DuplicateWorkerOf<CConvertFromAddOn, CConvertWorkerFrom>;
  descriptor.release_worker = ReleaseWorkerOf<CConvertFromAddOn, CConvertWorkerFrom>;
  descriptor.add_on = descriptor.create(this);
  return descriptor.add_on != nullptr;
}

bool CAddOnManager::BindTo(CConvertToAddOnDescriptor& descriptor) {
  if (descriptor.type_code == kPdfCode && factories_.create_pdf != nullptr) {
    descriptor.create = factories_.create_pdf;
    descriptor.destroy = factories_.destroy_pdf;
  } else if (descriptor.type_code == kRtfCode && factories_.create_rtf != nullptr) {
    descriptor.create = factories_.create_rtf;
    descriptor.destroy = factories_.destroy_rtf;
  } else {
    return false;
  }
  descriptor.query = NoQuery;
  descriptor.create_worker = CreateConverterOf<CConvertToAddOn>;
  descriptor.duplicate_worker = DuplicateWorkerOf<CConvertToAddOn, CConvertWorkerTo>;
  descriptor.release_worker = ReleaseWorkerOf<CConvertToAddOn, CConvertWorkerTo>;
  descriptor.add_on = descriptor.create(this);
  return descriptor.add_on != nullptr;
}

void CAddOnManager::UnloadAddOns() {
  SemaphoreScope guard(semaphore_name_);
  // Every worker goes while all add-ons still stand, so that a parent can
  // release its children through whichever add-on made them.
  for (auto& descriptor : format_) {
    if (descriptor->add_on != nullptr) descriptor->add_on->ReleaseAllWorkers();
  }
  UnloadList(format_);
  UnloadList(from_);
  UnloadList(to_);
}

CFormatAddOnDescriptor* CAddOnManager::FindFormat(int32_t code) const {
  return FindCode<CFormatAddOnDescriptor>(format_, code);
}

CFormatAddOnDescriptor* CAddOnManager::FindFormatOf(const CFormatAddOn* add_on) const {
  for (const auto& descriptor : format_) {
    if (descriptor->add_on == add_on) return descriptor.get();
  }
  return nullptr;
}

CConvertFromAddOnDescriptor* CAddOnManager::FindFrom(int32_t code) const {
  return FindCode<CConvertFromAddOnDescriptor>(from_, code);
}

CConvertToAddOnDescriptor* CAddOnManager::FindTo(int32_t code) const {
  return FindCode<CConvertToAddOnDescriptor>(to_, code);
}

bool CAddOnManager::HasFormatAddOn(int32_t code) const { return FindFormat(code) != nullptr; }

CFormatWorker* CAddOnManager::CreateFormatWorker(int32_t format, int32_t type) {
  CFormatAddOnDescriptor* descriptor = FindFormat(format);
  return descriptor == nullptr ? nullptr : descriptor->create_worker(descriptor->add_on, type);
}

CFormatWorker* CAddOnManager::DuplicateFormatWorker(CFormatWorker* worker) {
  if (worker == nullptr) return nullptr;
  CFormatAddOnDescriptor* descriptor = FindFormatOf(worker->add_on());
  return descriptor == nullptr ? nullptr : descriptor->duplicate_worker(descriptor->add_on, worker);
}

bool CAddOnManager::ReleaseFormatWorker(CFormatWorker* worker) {
  if (worker == nullptr) return false;
  CFormatAddOnDescriptor* descriptor = FindFormatOf(worker->add_on());
  return descriptor != nullptr && descriptor->release_worker(descriptor->add_on, worker);
}

CFormatWorker* CAddOnManager::CreateWorkerFromXml(CXmlDocument& xml) {
  if (!xml.FindChildElement("WorkPaper_1Stage")) return nullptr;
  xml.EnterElement();
  CFormatWorker* worker = CreateFormatWorker(xml.GetAttributeInt("Format"), xml.GetAttributeInt("Type"));
  if (worker == nullptr) {
    xml.LeaveElement();
    return nullptr;
  }
  bool read = false;
  try {
    read = worker->ReadStage1(nullptr, xml);
  } catch (...) {
    ReleaseFormatWorker(worker);
    xml.LeaveElement();
    throw;
  }
  if (!read) {
    ReleaseFormatWorker(worker);
    worker = nullptr;
  }
  xml.LeaveElement();
  return worker;
}

CFormatWorkerWrapper_Template* CAddOnManager::CreateTemplateWrapper(CAllWorkPapers* owner, const std::string& text) {
  CXmlDocument xml;
  if (!xml.SetDocument(text) || !xml.FindElement("*")) return nullptr;
  if (xml.GetNodeName() != "WorkPaperContent") return nullptr;
  if (!xml.FindChildElement("WorkPaper_1Stage")) return nullptr;
  xml.EnterElement();
  CFormatWorker* worker = CreateFormatWorker(xml.GetAttributeInt("Format"), xml.GetAttributeInt("Type"));
  if (worker == nullptr) return nullptr;
  auto wrapper = std::make_unique<CFormatWorkerWrapper_Template>(owner, nullptr);
  bool read = false;
  try {
    read = worker->ReadStage1(wrapper.get(), xml);
  } catch (...) {
    ReleaseFormatWorker(worker);
    throw;
  }
  if (!read) {
    ReleaseFormatWorker(worker);
    return nullptr;
  }
  wrapper->Bind(worker);
  return wrapper.release();
}

CConvertWorkerFrom* CAddOnManager::CreateConvertWorkerFrom(int32_t code) {
  CConvertFromAddOnDescriptor* descriptor = FindFrom(code);
  return descriptor == nullptr ? nullptr : descriptor->create_worker(descriptor->add_on);
}

bool CAddOnManager::ReleaseConvertWorkerFrom(CConvertWorkerFrom* worker) {
  if (worker == nullptr) return false;
  CConvertFromAddOnDescriptor* descriptor = FindFrom(worker->GetType());
  return descriptor != nullptr && descriptor->release_worker(descriptor->add_on, worker);
}

bool CAddOnManager::HasConvertToAddOn(int32_t code) const { return FindTo(code) != nullptr; }

CConvertWorkerTo* CAddOnManager::CreateConvertWorkerTo(int32_t code) {
  CConvertToAddOnDescriptor* descriptor = FindTo(code);
  return descriptor == nullptr ? nullptr : descriptor->create_worker(descriptor->add_on);
}

bool CAddOnManager::ReleaseConvertWorkerTo(CConvertWorkerTo* worker) {
  if (worker == nullptr) return false;
  CConvertToAddOnDescriptor* descriptor = FindTo(worker->GetType());
  return descriptor != nullptr && descriptor->release_worker(descriptor->add_on, worker);
}

const std::vector<CFormatAddOnFactory>& BuiltInFormatAddOns() {
  static const std::vector<CFormatAddOnFactory> table = {
      {5, CreateProcessFormatAddOn}, {3, CreateTagFormatAddOn}, {4, CreateDBFormatAddOn}};
  return table;
}

}  // namespace vexo
