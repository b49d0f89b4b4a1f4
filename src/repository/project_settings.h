#pragma once

#include <cstdint>
#include <vector>

#include "foundation/string_ex.h"

namespace vexo {

class CXmlDocument;

// The external editor of each content format; only stored.
class CExternalEditors {
 public:
  void Clear() { *this = CExternalEditors(); }
  bool CopyFrom(const CExternalEditors* other);

  [[nodiscard]] CStringEx GetEditorForPlain() const { return EditorForPlain; }
  [[nodiscard]] CStringEx GetEditorForHTML() const { return EditorForHTML; }
  [[nodiscard]] CStringEx GetEditorForRTF() const { return EditorForRTF; }
  [[nodiscard]] CStringEx GetEditorForTAG() const { return EditorForTAG; }
  [[nodiscard]] CStringEx GetEditorForDB() const { return EditorForDB; }
  [[nodiscard]] CStringEx GetEditorForProp() const { return EditorForProp; }
  [[nodiscard]] CStringEx GetEditorForXML() const { return EditorForXML; }

  // Adds "ExternalEditors" below the current element.
  bool WriteXML(CXmlDocument& document) const;
  // Empties the seven texts, then reads "ExternalEditors" when it follows.
  bool ReadXML(CXmlDocument& document);

  template <class Self, class Form>
  static void Describe(Self& self, Form& form) {
    form.Text("EditorForPlain", self.EditorForPlain);
    form.Text("EditorForHTML", self.EditorForHTML);
    form.Text("EditorForRTF", self.EditorForRTF);
    form.Text("EditorForTAG", self.EditorForTAG);
    form.Text("EditorForDB", self.EditorForDB);
    form.Text("EditorForProp", self.EditorForProp);
    form.Text("EditorForXML", self.EditorForXML);
  }

  CStringEx EditorForPlain;
  CStringEx EditorForHTML;
  CStringEx EditorForRTF;
  CStringEx EditorForTAG;
  CStringEx EditorForDB;
  CStringEx EditorForProp;
  CStringEx EditorForXML;
};

// The zoom factor of each open model view, at most one entry per module.
class CZoomFactors {
 public:
  struct Entry {
    CStringEx module_name;
    int32_t zoom_factor = 0;
  };

  // Replaces the factor of that exact module name, or appends an entry.
  bool Set(const CStringEx& module_name, int32_t zoom_factor);
  void Clear() { entries_.clear(); }
  [[nodiscard]] const std::vector<Entry>& entries() const { return entries_; }

  // One "ZoomFactor" per entry below the current element.
  bool WriteXML(CXmlDocument& document) const;
  // Applies Set for every "ZoomFactor" child; the list is not emptied first.
  bool ReadXML(CXmlDocument& document);

 private:
  std::vector<Entry> entries_;
};

// The modules open in the design editor and the active one.
class COpenedModules {
 public:
  struct Entry {
    int32_t type = 0;
    CStringEx name;
  };

  // Does nothing when an entry of the same type and exact name exists.
  bool Add(int32_t type, const CStringEx& name);
  // The active module values stay.
  void Clear() { entries_.clear(); }
  [[nodiscard]] const std::vector<Entry>& entries() const { return entries_; }

  [[nodiscard]] int32_t GetActiveModuleType() const { return ActiveModuleType; }
  [[nodiscard]] CStringEx GetActiveModuleName() const { return ActiveModuleName; }
  void SetActiveModule(int32_t type, const CStringEx& name) {
    ActiveModuleType = type;
    ActiveModuleName = name;
  }

  // The active module on the current element, one "OpenedModule" per entry.
  bool WriteXML(CXmlDocument& document) const;
  // Reads the active module and applies Add for every "OpenedModule".
  bool ReadXML(CXmlDocument& document);

  int32_t ActiveModuleType = 0;
  CStringEx ActiveModuleName;

 private:
  std::vector<Entry> entries_;
};

}  // namespace vexo
