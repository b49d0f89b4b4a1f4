#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "workpaper/wrappers/element_index.h"
#include "workpaper/wrappers/format_worker_wrapper.h"

namespace vexo {

class CAddOnManager;
class CAllWorkPapers;
class CXmlDocument;

// One work paper of a collection: its wrapper tree kept as text, and the
// live template while it is loaded.
class CFormatWorkerWrapper_Document {
 public:
  CFormatWorkerWrapper_Document(int32_t index, CAllWorkPapers* owner) : Index(index), owner_(owner) {}
  virtual ~CFormatWorkerWrapper_Document() = default;
  CFormatWorkerWrapper_Document(const CFormatWorkerWrapper_Document&) = delete;
  CFormatWorkerWrapper_Document& operator=(const CFormatWorkerWrapper_Document&) = delete;

  void CopyInfo(const CFormatWorkerWrapper_Document* source);
  bool WriteXML(CXmlDocument& xml);
  bool ReadXML(CXmlDocument& xml);
  // The template as far as the text reads; false when it did not read whole.
  bool LoadTemplate();
  // Deletes the template; with write back, a template that loaded whole is
  // saved into the wrapper text first.
  void Unload(bool write_back);

  [[nodiscard]] bool loaded() const { return loaded_; }
  [[nodiscard]] CFormatWorkerWrapper_Template* GetTemplate() const { return template_.get(); }
  [[nodiscard]] const std::string& GetWrapperText() const { return wrapper_text_; }
  void SetWrapperText(std::string text) { wrapper_text_ = std::move(text); }

  int32_t Index;
  std::string Name;
  std::string Comment;
  std::string FileShowName;

 private:
  bool loaded_ = false;
  bool load_failed_ = false;
  std::string wrapper_text_;
  std::unique_ptr<CFormatWorkerWrapper_Template> template_;
  CAllWorkPapers* owner_;
};

// The work papers of one run or of one panel, stored as "AllWorkPapers" XML.
// At most one document is active; the element services work on its
// template.
class CAllWorkPapers {
 public:
  CAllWorkPapers() = default;
  ~CAllWorkPapers();
  CAllWorkPapers(const CAllWorkPapers&) = delete;
  CAllWorkPapers& operator=(const CAllWorkPapers&) = delete;

  void SetAddOnManager(CAddOnManager* registry) { registry_ = registry; }
  [[nodiscard]] CAddOnManager* GetAddOnManager() const { return registry_; }
  void SetXMLVersion(std::string version) { XMLVersion = std::move(version); }
  [[nodiscard]] const std::string& GetXMLVersion() const { return XMLVersion; }

  bool Clear();
  bool AddDocument(const std::string& work_paper_text);
  bool SetMainDocument(const CFormatWorkerWrapper_Document* source);
  bool AppendDocument(const CFormatWorkerWrapper_Document* source);
  bool RemoveSecondaryDocuments();
  [[nodiscard]] size_t GetDocumentCount() const { return documents_.size(); }
  [[nodiscard]] CFormatWorkerWrapper_Document* GetDocument(size_t index) const;

  [[nodiscard]] CFormatWorkerWrapper_Stone* GetAllUsedRemoteStone() const { return remote_stone_.get(); }
  [[nodiscard]] CFormatWorkerWrapper_Stone* GetAllUsedLocalStone() const { return local_stone_.get(); }
  [[nodiscard]] CFormatWorkerWrapper_Stone* GetValueAndStatusStone() const { return value_stone_.get(); }
  [[nodiscard]] CFormatWorkerWrapper_Template* GetActiveTemplate() const { return active_; }

  bool UnloadDocuments(bool write_back);
  bool ActivateDocument(size_t index, bool write_back);
  bool ActivateFirstDocument(bool write_back) { return ActivateDocument(0, write_back); }
  bool ActivateSecondDocument(bool write_back) { return ActivateDocument(1, write_back); }

  bool Save(std::string& text, bool write_back);
  bool Load(const std::string& text);

  CFormatWorkerWrapper* FindByElementID(const std::string& id, CFormatWorkerWrapper_Stone** stone);
  std::string GetClientAddressByElementID(const std::string& id);
  bool GetStatusByElementID(const std::string& id, int32_t& status);
  bool GetFieldInfoByElementID(const std::string& id, std::string& generated, std::string& mask, std::string& value);
  bool GetDataByElementID(const std::string& id, intptr_t& data);
  bool SetDataByElementID(const std::string& id, intptr_t data);
  bool SetStatusByElementID(const std::string& id, int32_t status);
  bool SetValueByElementID(const std::string& id, const std::string& value);
  void UpdateStatus();
  void ClearElementValues();
  void CollectElementIDs(std::vector<CElementRecord>& templates, std::vector<CElementRecord>& stones,
                         std::vector<CElementRecord>& fields);
  bool GetElementOutput(const std::string& id, const std::string& element_type, bool text_focus, std::string& text);

 private:
  enum class Placement { kReplaceFirst, kAppend };
  using ElementPlace = CElementPlace;

  bool InsertDocument(std::unique_ptr<CFormatWorkerWrapper_Document> document, Placement placement);
  void RebuildStones(CFormatWorkerWrapper_Document& document);
  void SetActive(CFormatWorkerWrapper_Template* active);
  const CElementIndex& ElementIndex();
  // The indexed place of an ID, checked against the tree; null when none.
  // Valid until the next lookup.
  const ElementPlace* FindElementPlace(const std::string& id);

  std::vector<std::unique_ptr<CFormatWorkerWrapper_Document>> documents_;
  CFormatWorkerWrapper_Template* active_ = nullptr;
  std::unique_ptr<CFormatWorkerWrapper_Stone> remote_stone_;
  std::unique_ptr<CFormatWorkerWrapper_Stone> local_stone_;
  std::unique_ptr<CFormatWorkerWrapper_Stone> value_stone_;
  std::string XMLVersion;
  CAddOnManager* registry_ = nullptr;
  // Element IDs of the active template in visiting order, first match
  // kept; built on first use and dropped whenever the active template
  // changes.
  CElementIndex index_;
  bool index_ready_ = false;
  uint64_t index_changes_ = 0;
  ElementPlace found_;  // the place that the last lookup found
};

}  // namespace vexo
