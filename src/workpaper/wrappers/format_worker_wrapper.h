#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace vexo {

class CAllWorkPapers;
class CFormatWorker;
class CWorkPaperAreaCopy;
class CWorkPaperKeyCopy;
class CWorkPaperTextCopy;
class CXmlDocument;
class CFormatWorkerWrapper_Field;
class CFormatWorkerWrapper_Stone;
class CFormatWorkerWrapper_Template;

enum class WrapperKind : int32_t { kTemplate = 1, kStone = 2, kField = 3 };

// One node of a work paper as the panel and the document side see it: a
// bound worker or field item under an element ID. A wrapper owns its worker,
// its items and its children; the worker goes back through the owner's
// registry.
class CFormatWorkerWrapper {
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

  [[nodiscard]] WrapperKind kind() const { return kind_; }
  [[nodiscard]] CFormatWorker* worker() const { return worker_; }
  [[nodiscard]] CAllWorkPapers* owner() const { return owner_; }
  [[nodiscard]] CFormatWorkerWrapper* parent() const { return parent_; }

  intptr_t element_data = 0;
  std::map<std::string, intptr_t> column_data;
  std::map<std::string, std::string> element_values;
  std::map<std::string, int32_t> column_statuses;
  std::string ElementID;
  std::string ClientAddress;
  int32_t status = 0;
  int32_t GUITreeStatus = 1;

 protected:
  CFormatWorkerWrapper(WrapperKind kind, CAllWorkPapers* owner, CFormatWorkerWrapper* parent)
      : kind_(kind), owner_(owner), parent_(parent) {}
  // Copies everything but the element data; the worker is duplicated
  // through the registry.
  CFormatWorkerWrapper(const CFormatWorkerWrapper& other);

  void SetWorker(CFormatWorker* worker) { worker_ = worker; }
  // The element ID that a bound worker gives.
  void TakeElementIdOfWorker();
  bool ReadBase(CXmlDocument& xml);
  bool WriteBase(CXmlDocument& xml);
  bool ReadStones(CXmlDocument& xml);
  bool ReadFields(CXmlDocument& xml);
  bool ReadTemplates(CXmlDocument& xml);
  bool WriteChildren(CXmlDocument& xml, bool with_templates);
  void ReleaseWorker();

  CFormatWorker* worker_ = nullptr;
  std::vector<std::unique_ptr<CFormatWorkerWrapper_Field>> fields_;
  std::vector<std::unique_ptr<CFormatWorkerWrapper_Stone>> stones_;
  std::vector<std::unique_ptr<CFormatWorkerWrapper_Template>> templates_;

 private:
  WrapperKind kind_;
  CAllWorkPapers* owner_;
  CFormatWorkerWrapper* parent_;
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
