/*
 * Declares the worker for property work papers, the look-up interface it offers to others, and the
 * add-on that makes it. The worker is a CFormatWorker, so it can be inserted, saved and duplicated
 * like the rest, but its output methods write nothing. Its text goes in through SetData, and the
 * look-ups read the stone parsed from that text.
 */
#pragma once

#include <string>

#include "repository/prop_stone.h"
#include "workpaper/addons/add_on.h"
#include "workpaper/worker/format_worker.h"

namespace vexo {

// Declared ahead because the worker takes a pointer to it, while the class itself follows below.
class CPropFormatAddOn;

// What the workers and wrappers ask of a property work paper.
class CPropertyData {
 public:
  virtual ~CPropertyData() = default;
  virtual int32_t GetTypeCode() = 0;
  virtual std::string GetNameFromChildren() = 0;
  virtual bool GetPropertyValue(const std::string& name, CTypedValue& value) = 0;
  virtual bool GetPropertyValueByCode(int32_t code, CTypedValue& value) = 0;
  virtual bool HasProperty(const std::string& name) = 0;
};

// The work paper of format 5: one property stone that carries settings for
// the output of the work paper it is inserted into.
class CPropFormatWorker : public CFormatWorker, public CPropertyData {
 public:
  // The tag worker tests for the same number as kPropertyFormat and then takes the child for its
  // settings, not for its text; the two have to stay equal.
  static constexpr int32_t kFormat = 5;

  CPropFormatWorker(CPropFormatAddOn* add_on, int32_t type);
  ~CPropFormatWorker() override;

  bool SetData(const std::string& text) override;
  // Gives back the text last set, not one made anew from the stone.
  std::string GetData() override { return content_; }
  bool IsSaveFormatAccepted(int32_t code) override { return code == 0; }
  int32_t GetDefaultSaveFormat() override { return 0; }
  bool InsertWorkPaper(CFormatWorker* child, bool& not_found, int32_t& inserted, int32_t& inserted_total) override;
  bool ReplaceTextField(const std::string& token, const std::string& value) override;
  bool ReplaceAreaField(const std::string& marker, bool remove) override;
  bool ReplaceLinkField() override;
  bool ReplaceGraphicField() override;
  bool IsFieldInArea(const std::string& marker, const std::string& token) override;
  void OnAddOnRelease(size_t) override {}
  CAddOnManager* GetAddOnManager() override;
  bool HasPropertyData() override { return true; }
  CPropStone* GetPropertyData() override;
  bool PrepareOutput() override { return true; }
  // False here, and the list of files stays untouched.
  bool WriteOutputFile(CGeneratedFileList&) override { return false; }
  bool WriteOutputDatabase(CGeneratedFileList&) override { return false; }
  bool CleanUpWorkPaper(const std::vector<std::string>&) override { return true; }
  CFormatWorker* Duplicate() override;

  int32_t GetTypeCode() override;
  std::string GetNameFromChildren() override;
  bool GetPropertyValue(const std::string& name, CTypedValue& value) override;
  bool GetPropertyValueByCode(int32_t code, CTypedValue& value) override;
  bool HasProperty(const std::string& name) override;

 private:
  std::string content_;
  // Not owned. GetAddOnManager returns null when it is null.
  CPropFormatAddOn* prop_add_on_;
  // Kept in the worker: the tree's look-ups read the stone of every row.
  CPropStoneFile file_{nullptr};
};

class CPropFormatAddOn : public CFormatAddOn {
 public:
  using CFormatAddOn::CFormatAddOn;
  // The add-on keeps the worker; the pointer returned is borrowed.
  CFormatWorker* CreateWorker(int32_t type) override;
};

CFormatAddOn* CreateProcessFormatAddOn(CAddOnManager* registry);

}  // namespace vexo
