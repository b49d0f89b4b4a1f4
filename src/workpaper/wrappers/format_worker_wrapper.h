#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/os/wrapper_store.h"
#include "workpaper/wrappers/client_address.h"
#include "workpaper/wrappers/column_statuses.h"

namespace vexo {

class CAllWorkPapers;
class CFormatWorker;
class CPropStone;
class CPropertyData;
class CWorkPaperAreaCopy;
class CWorkPaperKeyCopy;
class CWorkPaperTextCopy;
class CXmlDocument;
class CFormatWorkerWrapper_Field;
class CFormatWorkerWrapper_Stone;
class CFormatWorkerWrapper_Template;

// What the collection lists of one document element.
struct CElementRecord {
  std::string ElementID;
  std::string GeneratedText;
  std::string Value;
  int32_t Status = 0;
};

// The marker that stands for a field element with this ID in markup.
std::string FieldMarkerFor(const std::string& id);

enum class WrapperKind : int32_t { kTemplate = 1, kStone = 2, kField = 3 };

// Counts every making, binding, reparenting and destruction of a wrapper in
// the process. Lookups by element ID keep an index of a tree that is good
// while the count stands.
void NoteWrapperChange();
[[nodiscard]] uint64_t WrapperChangeCount();

// One node of a work paper as the panel and the document side see it: a
// bound worker or field item under an element ID. A wrapper owns its worker,
// its items and its children; the worker goes back through the owner's
// registry. Wrappers live in the wrapper store, in the order they are made.
class CFormatWorkerWrapper : public CWrapperStoreAllocated {
 public:
  virtual ~CFormatWorkerWrapper();
  CFormatWorkerWrapper& operator=(const CFormatWorkerWrapper&) = delete;

  virtual void Bind(CFormatWorker* worker) = 0;
  virtual bool ReadXML(CXmlDocument& xml);
  virtual bool WriteXML(CXmlDocument& xml);

  bool AddField(std::unique_ptr<CFormatWorkerWrapper_Field> child);
  bool AddStone(std::unique_ptr<CFormatWorkerWrapper_Stone> child);
  bool AddTemplate(std::unique_ptr<CFormatWorkerWrapper_Template> child);
  bool AddChild(std::unique_ptr<CFormatWorkerWrapper> child);
  [[nodiscard]] CFormatWorkerWrapper_Field* GetField(size_t i) const;
  [[nodiscard]] CFormatWorkerWrapper_Stone* GetStone(size_t i) const;
  [[nodiscard]] CFormatWorkerWrapper_Template* GetTemplate(size_t i) const;
  [[nodiscard]] size_t GetFieldCount() const { return fields_.size(); }
  [[nodiscard]] size_t GetStoneCount() const { return stones_.size(); }
  [[nodiscard]] size_t GetTemplateCount() const { return templates_.size(); }
  bool DeleteFields();
  bool DeleteStones();
  bool DeleteTemplates();
  bool RemovePropStones();
  [[nodiscard]] CFormatWorkerWrapper_Stone* FindTagStone() const;
  // The child stones whose workers are property workers, in order: the
  // settings' look-ups walk these alone. Kept while no wrapper changes.
  [[nodiscard]] const std::vector<CFormatWorkerWrapper_Stone*>& PropertyStones() const;

  [[nodiscard]] std::string GetElementID() const { return ElementID; }
  [[nodiscard]] bool HasElementID() const { return !ElementID.empty(); }
  [[nodiscard]] std::string GetStartMarker() const;
  [[nodiscard]] std::string GetEndMarker() const;

  CFormatWorker* SetTreeStartActiontyp(int32_t value);
  void SetTreeStartElementtyp(const std::string& text);
  void SetTextFocusActive(bool value);
  void ResetTreeStartVariables();

  [[nodiscard]] std::string GetFieldItemName() const;
  [[nodiscard]] std::string GetFieldItemComment() const;
  [[nodiscard]] std::string GetFieldContentTextResult() const;
  [[nodiscard]] std::string GetFieldContentTextMask() const;

  // Settings that the wrapper's own free-properties stone carries; column n
  // counts from 1.
  [[nodiscard]] CPropertyData* GetNamedPropertyData() const;
  [[nodiscard]] std::string GetPropStoneName() const;
  [[nodiscard]] int32_t GetColumnCount() const;
  [[nodiscard]] std::string GetColumn(int32_t n) const;
  [[nodiscard]] std::string GetColumnMask(int32_t n) const;
  [[nodiscard]] std::string GetColumnElementID(int32_t n) const;
  [[nodiscard]] std::string GetColumnPicture(int32_t n) const;
  [[nodiscard]] std::string GetColumnTag(int32_t n) const;
  [[nodiscard]] bool HasColumnWidth(int32_t n) const;
  [[nodiscard]] int32_t GetColumnWidth(int32_t n) const;
  [[nodiscard]] bool HasColumnIcon(int32_t n) const;
  [[nodiscard]] int32_t GetColumnIcon(int32_t n) const;
  [[nodiscard]] bool HasColumnAlignment(int32_t n) const;
  [[nodiscard]] int32_t GetColumnAlignment(int32_t n) const;
  [[nodiscard]] bool HasColumnButton(int32_t n) const;
  [[nodiscard]] int32_t GetColumnButton(int32_t n) const;
  [[nodiscard]] std::string GetColumnFieldMarker(int32_t n) const;

  // The same settings read from the child stone named "Fields" or
  // "FlatHeader".
  [[nodiscard]] CPropertyData* FindChildPropStone(const std::string& name) const;
  [[nodiscard]] bool HasFields() const;
  [[nodiscard]] int32_t GetFieldsColumnCount() const;
  [[nodiscard]] std::string GetFieldsColumn(int32_t n) const;
  [[nodiscard]] std::string GetFieldsColumnElementID(int32_t n) const;
  [[nodiscard]] std::string GetFieldsColumnTag(int32_t n) const;
  [[nodiscard]] bool HasFieldsColumnWidth(int32_t n) const;
  [[nodiscard]] int32_t GetFieldsColumnWidth(int32_t n) const;
  [[nodiscard]] bool HasFieldsColumnIcon(int32_t n) const;
  [[nodiscard]] int32_t GetFieldsColumnIcon(int32_t n) const;
  [[nodiscard]] bool HasFieldsColumnAlignment(int32_t n) const;
  [[nodiscard]] int32_t GetFieldsColumnAlignment(int32_t n) const;
  [[nodiscard]] bool HasFieldsColumnButton(int32_t n) const;
  [[nodiscard]] int32_t GetFieldsColumnButton(int32_t n) const;
  [[nodiscard]] bool HasFlatHeader() const;
  [[nodiscard]] int32_t GetFlatHeaderColumnCount() const;
  [[nodiscard]] std::string GetFlatHeaderColumn(int32_t n) const;
  [[nodiscard]] bool HasFlatHeaderColumnWidth(int32_t n) const;
  [[nodiscard]] int32_t GetFlatHeaderColumnWidth(int32_t n) const;
  [[nodiscard]] bool HasFlatHeaderColumnIcon(int32_t n) const;
  [[nodiscard]] int32_t GetFlatHeaderColumnIcon(int32_t n) const;
  [[nodiscard]] bool HasFlatHeaderColumnAlignment(int32_t n) const;
  [[nodiscard]] int32_t GetFlatHeaderColumnAlignment(int32_t n) const;
  [[nodiscard]] bool HasFlatHeaderColumnButton(int32_t n) const;
  [[nodiscard]] int32_t GetFlatHeaderColumnButton(int32_t n) const;
  [[nodiscard]] bool GetShow() const;
  [[nodiscard]] bool GetShowChilds() const;

  // Action stones among the children.
  [[nodiscard]] CPropertyData* GetExecuteActionRemote() const;
  [[nodiscard]] CPropertyData* GetExecuteActionLocal() const;
  [[nodiscard]] CFormatWorkerWrapper_Stone* FindExecuteActionRemoteByNumber(int32_t number) const;
  [[nodiscard]] CFormatWorkerWrapper_Stone* FindExecuteActionLocalByNumber(int32_t number) const;
  [[nodiscard]] CPropStone* GetExecuteActionRemotePropStoneByNumber(int32_t number) const;
  [[nodiscard]] CPropStone* GetExecuteActionLocalPropStoneByNumber(int32_t number) const;

  // Element services over this wrapper and everything below it.
  CFormatWorkerWrapper* FindByElementID(const std::string& id, CFormatWorkerWrapper_Stone** stone);
  std::string GetClientAddressByElementID(const std::string& id, bool& found);
  // The same as a walk of the tree, without the index.
  std::string SearchClientAddress(const std::string& id, bool& found);
  bool GetStatusByElementID(const std::string& id, int32_t& status);
  bool GetFieldInfoByElementID(const std::string& id, std::string& generated, std::string& mask, std::string& value);
  bool SetValueByElementID(const std::string& id, const std::string& value);
  bool SetStatusByElementID(const std::string& id, int32_t status);
  bool GetDataByElementID(const std::string& id, intptr_t& data);
  bool SetDataByElementID(const std::string& id, intptr_t data);
  [[nodiscard]] std::string GetElementValue(const std::string& id) const;
  [[nodiscard]] int32_t GetColumnStatus(const std::string& id) const;
  [[nodiscard]] bool HasElements(int32_t depth) const;
  void CollectElements(std::map<std::string, CElementRecord>& templates, std::map<std::string, CElementRecord>& stones,
                       std::map<std::string, CElementRecord>& fields);
  bool GetElementOutput(const std::string& id, const std::string& element_type, bool text_focus, bool flat_header,
                        std::string& text);

  void UpdateStatus();
  uint32_t UpdateSubtreeStatus(bool& has_elements);
  // GetElementOutput as a walk of the tree, without the index.
  bool SearchElementOutput(const std::string& id, const std::string& element_type, bool text_focus, bool flat_header,
                           std::string& text);
  void CollectStatusBits(int32_t depth, uint32_t& bits) const;
  [[nodiscard]] bool DiffersFromStatus(int32_t status) const;
  void ClearElementStatus();
  void ClearElementValues();

  // Every wrapper of the tree in visiting order: itself, then its fields,
  // stones and templates, depth first.
  void VisitTree(const std::function<void(CFormatWorkerWrapper&)>& visit);

  // Asks for the cache lines that the status walks read of this wrapper.
  void PrefetchStatusHead() const {
    const auto* first = reinterpret_cast<const char*>(&status);
    const auto* last = reinterpret_cast<const char*>(&ElementID + 1) - 1;
    for (const char* line = first; line <= last; line += 64) __builtin_prefetch(line);
    __builtin_prefetch(last);
  }

  [[nodiscard]] WrapperKind kind() const { return kind_; }
  [[nodiscard]] CFormatWorker* worker() const { return worker_; }
  [[nodiscard]] CAllWorkPapers* owner() const { return owner_; }
  [[nodiscard]] CFormatWorkerWrapper* parent() const { return parent_; }

 protected:
  CFormatWorkerWrapper(WrapperKind kind, CAllWorkPapers* owner, CFormatWorkerWrapper* parent)
      : kind_(kind), owner_(owner), parent_(parent) {
    NoteWrapperChange();
  }
  // Copies everything but the element data; the worker is duplicated
  // through the registry.
  CFormatWorkerWrapper(const CFormatWorkerWrapper& other);

  void SetWorker(CFormatWorker* worker) {
    worker_ = worker;
    NoteWrapperChange();
  }
  // The element ID that a bound worker gives.
  void TakeElementIdOfWorker();
  bool ReadBase(CXmlDocument& xml);
  bool WriteBase(CXmlDocument& xml);
  bool ReadStones(CXmlDocument& xml);
  bool ReadFields(CXmlDocument& xml);
  bool ReadTemplates(CXmlDocument& xml);
  bool WriteChildren(CXmlDocument& xml, bool with_templates);
  void ReleaseWorker();

 private:
  // Tells the top of this wrapper's tree that the subtree's tree-start
  // variables were set.
  void NoteTreeStart();

  // What the status walks read of every wrapper comes first, side by side:
  // the statuses, the kind, the children lists' heads, the column statuses
  // and the element ID. The links, the client address and the per-column
  // records follow.
 public:
  int32_t status = 0;
  int32_t GUITreeStatus = 1;

 private:
  WrapperKind kind_;

 protected:
  WrapperList<std::unique_ptr<CFormatWorkerWrapper_Field>> fields_;
  WrapperList<std::unique_ptr<CFormatWorkerWrapper_Stone>> stones_;
  WrapperList<std::unique_ptr<CFormatWorkerWrapper_Template>> templates_;

 public:
  CColumnStatuses column_statuses;
  std::string ElementID;

 protected:
  CFormatWorker* worker_ = nullptr;

 private:
  CAllWorkPapers* owner_;
  CFormatWorkerWrapper* parent_;

 public:
  CClientAddress ClientAddress;
  intptr_t element_data = 0;
  std::map<std::string, intptr_t> column_data;
  std::map<std::string, std::string> element_values;

 private:
  // Read only for wrappers that have child stones.
  mutable std::vector<CFormatWorkerWrapper_Stone*> property_stones_;
  mutable uint64_t property_stones_at_ = 0;  // the change count they were listed at; none is 0
  // Kept on the top of a tree: the subtrees whose tree-start variables were
  // set since the whole tree was last reset, good while no wrapper has
  // changed since, so that a reset walks those subtrees and not the tree.
  std::vector<CFormatWorkerWrapper*> tree_starts_;
  uint64_t tree_starts_changes_ = 0;
  bool tree_starts_known_ = false;
};

class CFormatWorkerWrapper_Template : public CFormatWorkerWrapper {
 public:
  CFormatWorkerWrapper_Template(CAllWorkPapers* owner, CFormatWorkerWrapper* parent)
      : CFormatWorkerWrapper(WrapperKind::kTemplate, owner, parent) {}
  CFormatWorkerWrapper_Template(const CFormatWorkerWrapper_Template& other);

  void Bind(CFormatWorker* worker) override;
  bool ReadXML(CXmlDocument& xml) override;
  bool WriteXML(CXmlDocument& xml) override;

  bool SaveToText(std::string& text);
  bool LoadFromText(const std::string& text);
  [[nodiscard]] std::string GetWorkerName() const;
  [[nodiscard]] std::string GetWorkerComment() const;
  [[nodiscard]] std::string GetWorkerFileShowName() const;
  [[nodiscard]] bool flat_header() const { return flat_header_; }

  [[nodiscard]] CFormatWorkerWrapper_Stone* FindExecuteActionRemote(const std::string& action_id) const;
  [[nodiscard]] CFormatWorkerWrapper_Stone* FindExecuteActionLocal(const std::string& action_id) const;
  [[nodiscard]] CFormatWorkerWrapper_Stone* FindValueAndStatus() const;
  [[nodiscard]] CFormatWorkerWrapper_Stone* FindReportFilter() const;
  [[nodiscard]] CFormatWorkerWrapper_Stone* FindPicture() const;
  [[nodiscard]] CPropStone* GetExecuteActionRemotePropStone(const std::string& action_id) const;
  [[nodiscard]] CPropStone* GetExecuteActionLocalPropStone(const std::string& action_id) const;
  [[nodiscard]] CPropStone* GetReportFilterPropStone() const;

 private:
  friend class CFormatWorkerWrapper;

  bool flat_header_ = false;
};

class CFormatWorkerWrapper_Stone : public CFormatWorkerWrapper {
 public:
  CFormatWorkerWrapper_Stone(CAllWorkPapers* owner, CFormatWorkerWrapper* parent)
      : CFormatWorkerWrapper(WrapperKind::kStone, owner, parent) {}
  CFormatWorkerWrapper_Stone(const CFormatWorkerWrapper_Stone& other) : CFormatWorkerWrapper(other) {}

  void Bind(CFormatWorker* worker) override;
  bool ReadXML(CXmlDocument& xml) override;
  bool WriteXML(CXmlDocument& xml) override;
};

class CFormatWorkerWrapper_Field : public CFormatWorkerWrapper {
 public:
  CFormatWorkerWrapper_Field(CAllWorkPapers* owner, CFormatWorkerWrapper* parent);
  CFormatWorkerWrapper_Field(const CFormatWorkerWrapper_Field& other);
  ~CFormatWorkerWrapper_Field() override;

  void Bind(CFormatWorker*) override {}
  void BindKey(CWorkPaperKeyCopy* item);
  void BindText(CWorkPaperTextCopy* item);
  void BindArea(CWorkPaperAreaCopy* item);
  bool ReadXML(CXmlDocument& xml) override;
  bool WriteXML(CXmlDocument& xml) override;

  [[nodiscard]] CWorkPaperKeyCopy* key() const { return key_.get(); }
  [[nodiscard]] CWorkPaperTextCopy* text() const { return text_.get(); }
  [[nodiscard]] CWorkPaperAreaCopy* area() const { return area_.get(); }

 private:
  std::unique_ptr<CWorkPaperKeyCopy> key_;
  std::unique_ptr<CWorkPaperTextCopy> text_;
  std::unique_ptr<CWorkPaperAreaCopy> area_;
};

}  // namespace vexo
