#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "workpaper/addons/add_on.h"
#include "workpaper/worker/format_worker.h"

namespace vexo {

class CXmlDocument;
class CAllWorkPapers;
class CFormatWorkerWrapper_Template;

// The kind name of a type code ("Tag", "Pdf", ...); empty for other codes.
[[nodiscard]] std::string GetAddOnKindName(int32_t code);

// The converter add-ons live above this library; whoever builds a registry
// hands it their factories before LoadAddOns. A missing one leaves its code
// without an add-on.
struct CConvertAddOnFactories {
  CConvertFromAddOn* (*create_tag)(CAddOnManager*) = nullptr;
  bool (*destroy_tag)(CConvertFromAddOn*) = nullptr;
  CConvertToAddOn* (*create_rtf)(CAddOnManager*) = nullptr;
  bool (*destroy_rtf)(CConvertToAddOn*) = nullptr;
  CConvertToAddOn* (*create_pdf)(CAddOnManager*) = nullptr;
  bool (*destroy_pdf)(CConvertToAddOn*) = nullptr;
};

// The format add-ons compiled into this library, by code.
struct CFormatAddOnFactory {
  int32_t code;
  CFormatAddOn* (*create)(CAddOnManager*);
};
[[nodiscard]] const std::vector<CFormatAddOnFactory>& BuiltInFormatAddOns();

// One registered add-on.
template <typename AddOn, typename Worker, typename... CreateArgs>
struct CAddOnDescriptorOf {
  int32_t reserved = -1;
  int32_t type_code = 0;
  CAddOnManager* registry = nullptr;
  AddOn* add_on = nullptr;
  AddOn* (*create)(CAddOnManager*) = nullptr;
  bool (*destroy)(AddOn*) = nullptr;
  void* (*query)() = nullptr;
  Worker* (*create_worker)(AddOn*, CreateArgs...) = nullptr;
  Worker* (*duplicate_worker)(AddOn*, Worker*) = nullptr;
  bool (*release_worker)(AddOn*, Worker*) = nullptr;
};

using CFormatAddOnDescriptor = CAddOnDescriptorOf<CFormatAddOn, CFormatWorker, int32_t>;
using CConvertFromAddOnDescriptor = CAddOnDescriptorOf<CConvertFromAddOn, CConvertWorkerFrom>;
using CConvertToAddOnDescriptor = CAddOnDescriptorOf<CConvertToAddOn, CConvertWorkerTo>;

// The one place where format workers and converters are made, copied and
// destroyed. Misuse is reported by throwing the integers of AddOnError.
class CAddOnManager {
 public:
  explicit CAddOnManager(const char* semaphore_name = nullptr);
  ~CAddOnManager();
  CAddOnManager(const CAddOnManager&) = delete;
  CAddOnManager& operator=(const CAddOnManager&) = delete;

  void SetConvertAddOnFactories(const CConvertAddOnFactories& factories) { factories_ = factories; }

  bool LoadAddOns();
  void UnloadAddOns();

  [[nodiscard]] bool HasFormatAddOn(int32_t code) const;
  CFormatWorker* CreateFormatWorker(int32_t format, int32_t type);
  CFormatWorker* DuplicateFormatWorker(CFormatWorker* worker);
  // Through the add-on that made the worker, whatever its Format says now.
  bool ReleaseFormatWorker(CFormatWorker* worker);

  // The worker of the "WorkPaper_1Stage" child of the current element, or
  // null; the position is the same afterwards.
  CFormatWorker* CreateWorkerFromXml(CXmlDocument& xml);
  // The root wrapper of a "WorkPaperContent" text, owned by the collection;
  // null when the text is no work paper or cannot be read.
  CFormatWorkerWrapper_Template* CreateTemplateWrapper(CAllWorkPapers* owner, const std::string& text);

  CConvertWorkerFrom* CreateConvertWorkerFrom(int32_t code);
  bool ReleaseConvertWorkerFrom(CConvertWorkerFrom* worker);
  [[nodiscard]] bool HasConvertToAddOn(int32_t code) const;
  CConvertWorkerTo* CreateConvertWorkerTo(int32_t code);
  bool ReleaseConvertWorkerTo(CConvertWorkerTo* worker);

 private:
  [[nodiscard]] CFormatAddOnDescriptor* FindFormat(int32_t code) const;
  [[nodiscard]] CFormatAddOnDescriptor* FindFormatOf(const CFormatAddOn* add_on) const;
  [[nodiscard]] CConvertFromAddOnDescriptor* FindFrom(int32_t code) const;
  [[nodiscard]] CConvertToAddOnDescriptor* FindTo(int32_t code) const;
  bool BindFormat(CFormatAddOnDescriptor& descriptor);
  bool BindFrom(CConvertFromAddOnDescriptor& descriptor);
  bool BindTo(CConvertToAddOnDescriptor& descriptor);

  std::string semaphore_name_;
  std::vector<std::unique_ptr<CFormatAddOnDescriptor>> format_;
  std::vector<std::unique_ptr<CConvertFromAddOnDescriptor>> from_;
  std::vector<std::unique_ptr<CConvertToAddOnDescriptor>> to_;
  CConvertAddOnFactories factories_;
};

}  // namespace vexo
