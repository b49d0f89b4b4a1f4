#pragma once

#include <algorithm>
#include <vector>

#include "foundation/string_ex.h"

namespace vexo {

class CModuleObject;
class CRenameListener1;
class CRenameListener2;
class CRenameListener3;
class CRenameListener4;
class CRenameListener5;

// A process-wide directory of live modules and rename listeners, through which
// a rename in one module could reach all others. Nothing in this system
// creates one: GetReferenceRegistry() answers null for the life of the
// process, and every user tests it and does without.
class CReferenceRegistry {
 public:
  bool AddERModelModule(CModuleObject* module) { return Add(er_models_, module); }
  bool AddIFSModule(CModuleObject* module) { return Add(ifs_modules_, module); }
  bool AddWorkPaperModule(CModuleObject* module) { return Add(work_papers_, module); }
  bool RemoveERModelModule(CModuleObject* module) { return Remove(er_models_, module); }
  bool RemoveIFSModule(CModuleObject* module) { return Remove(ifs_modules_, module); }
  bool RemoveWorkPaperModule(CModuleObject* module) { return Remove(work_papers_, module); }

  bool AddListener1(CRenameListener1* listener) { return Add(listeners1_, listener); }
  bool AddListener2(CRenameListener2* listener) { return Add(listeners2_, listener); }
  bool AddListener3(CRenameListener3* listener) { return Add(listeners3_, listener); }
  bool AddListener4(CRenameListener4* listener) { return Add(listeners4_, listener); }
  bool AddListener5(CRenameListener5* listener) { return Add(listeners5_, listener); }
  bool RemoveListener1(CRenameListener1* listener) { return Remove(listeners1_, listener); }
  bool RemoveListener2(CRenameListener2* listener) { return Remove(listeners2_, listener); }
  bool RemoveListener3(CRenameListener3* listener) { return Remove(listeners3_, listener); }
  bool RemoveListener4(CRenameListener4* listener) { return Remove(listeners4_, listener); }
  bool RemoveListener5(CRenameListener5* listener) { return Remove(listeners5_, listener); }

  // The earliest registered live module of each kind, or null.
  [[nodiscard]] CModuleObject* GetCurrentERModelModule() const { return First(er_models_); }
  [[nodiscard]] CModuleObject* GetCurrentIFSModule() const { return First(ifs_modules_); }
  [[nodiscard]] CModuleObject* GetCurrentWorkPaperModule() const { return First(work_papers_); }

  void GetIFSERModelName(CStringEx& name, const CStringEx& ifs_name) const;
  void GetEntityTableName(CStringEx& table, const CStringEx& ifs_name, const CStringEx& entity_name) const;

 private:
  template <typename T>
  static bool Add(std::vector<T*>& list, T* item) {
    list.push_back(item);
    return true;
  }
  // Takes out the first occurrence only.
  template <typename T>
  static bool Remove(std::vector<T*>& list, T* item) {
    const auto found = std::find(list.begin(), list.end(), item);
    if (found == list.end()) return false;
    list.erase(found);
    return true;
  }
  template <typename T>
  static T* First(const std::vector<T*>& list) {
    return list.empty() ? nullptr : list.front();
  }
  [[nodiscard]] CModuleObject* FindIFSModule(const CStringEx& ifs_name) const;

  std::vector<CModuleObject*> er_models_;
  std::vector<CModuleObject*> ifs_modules_;
  std::vector<CModuleObject*> work_papers_;
  std::vector<CRenameListener1*> listeners1_;
  std::vector<CRenameListener2*> listeners2_;
  std::vector<CRenameListener3*> listeners3_;
  std::vector<CRenameListener4*> listeners4_;
  std::vector<CRenameListener5*> listeners5_;
};

// The process-wide registry pointer; always null here.
[[nodiscard]] CReferenceRegistry* GetReferenceRegistry();

}  // namespace vexo
