/*
 * Declares the processors that turn a tree of wrappers into text. CWorkPaperProcessor is both
 * entry and factory: it makes the processor of the top node and, called back by that one, those of
 * the nodes below. Each node processor shares one CProcessorRecord for messages and marker
 * options, and a finished child is handed to its parent's insert processor. Wrappers, parents and
 * record are held as raw pointers and must outlive the node processors.
 */
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "repository/prop_stone.h"

namespace vexo {

class CFormatWorkerWrapper;
class CStoneInsertProcessor;
class CStoneProcessor;
class CTemplateInsertProcessor;
class CTemplateProcessor;

// What every processor of one request shares: its messages and options.
struct CProcessorRecord {
  std::vector<std::string> messages;
  // With this set, a wrapper field that has an element ID is replaced by its start marker instead
  // of its value. The other two flags put start and end markers around the content of a node that
  // has an ID.
  bool field_markers = true;
  bool stone_markers = true;
  bool template_markers = true;
};

// Turns a wrapper tree into the content of its top worker. Every worker of
// the tree has its old content again afterwards; only the result keeps what
// processing made. Nothing is thrown: failures are messages.
class CWorkPaperProcessor {
 public:
  CWorkPaperProcessor() = default;
  virtual ~CWorkPaperProcessor() = default;
  CWorkPaperProcessor(const CWorkPaperProcessor&) = delete;
  CWorkPaperProcessor& operator=(const CWorkPaperProcessor&) = delete;

  // Every node, the top one included, comes from these factories, so overriding those that take a
  // parent swaps the processors throughout the tree. A null result is reported and fails the run.
  virtual std::unique_ptr<CTemplateProcessor> CreateTemplateProcessor(CTemplateProcessor* parent,
                                                                      CFormatWorkerWrapper* wrapper);
  virtual std::unique_ptr<CTemplateProcessor> CreateTemplateProcessor(CFormatWorkerWrapper* wrapper);
  virtual std::unique_ptr<CStoneProcessor> CreateStoneProcessor(CStoneProcessor* parent, CFormatWorkerWrapper* wrapper);
  virtual std::unique_ptr<CStoneProcessor> CreateStoneProcessor(CTemplateProcessor* parent,
                                                                CFormatWorkerWrapper* wrapper);

  void SetFlags(bool field_markers, bool stone_markers, bool template_markers);
  void SetTemplateWrapper(CFormatWorkerWrapper* wrapper) { template_wrapper_ = wrapper; }
  void SetStoneWrapper(CFormatWorkerWrapper* wrapper) { stone_wrapper_ = wrapper; }
  bool Process(std::string& content);
  [[nodiscard]] const std::vector<std::string>& messages() const { return record_.messages; }

 private:
  // Messages are not cleared between runs: a second Process adds to those of the first. The
  // processors made here point to this record, so they must not outlive this object.
  CProcessorRecord record_;
  CFormatWorkerWrapper* template_wrapper_ = nullptr;
  CFormatWorkerWrapper* stone_wrapper_ = nullptr;
};

// What both node processors share: the wrapper, the messages and the
// property stones among the wrapper's stones.
class CPropProcessor : public CPropStoneContainer {
 public:
  CPropProcessor(CFormatWorkerWrapper* wrapper, CProcessorRecord* record);
  bool ScanPropStones();
  [[nodiscard]] CFormatWorkerWrapper* wrapper() const { return wrapper_; }

 protected:
  void Message(const char* text) { record_->messages.emplace_back(text); }
  void Message(const std::string& text) { record_->messages.push_back(text); }
  // The steps that stone and template processing share; `where` names the
  // calling operation in the messages ("CStoneProcessor::ProcessStone").
  bool CheckWorker(const std::string& where);
  // Its body is in the .cc, so it can be used only there.
  template <class Parent>
  bool ProcessChildStones(Parent* parent, CWorkPaperProcessor* processor, const std::string& where);
  bool AddOwnMarkers(bool wanted, const std::string& where);

  CFormatWorkerWrapper* wrapper_;
  CProcessorRecord* record_;
};

class CStoneProcessor : public CPropProcessor {
 public:
  CStoneProcessor(CProcessorRecord* record, CStoneProcessor* parent_stone, CTemplateProcessor* parent_template,
                  CWorkPaperProcessor* processor, CFormatWorkerWrapper* wrapper);
  virtual ~CStoneProcessor();

  virtual bool ProcessStone();
  // Has to set insert_, which ProcessStone then uses unchecked. As insert_ is private, an override
  // must call this version.
  virtual bool OnStartProcessStone();
  // Runs after the node has gone into its parent, so false fails the run but does not take the
  // insert back.
  virtual bool OnEndProcessStone() { return true; }
  [[nodiscard]] CStoneInsertProcessor* insert_processor() const { return insert_.get(); }

 private:
  std::unique_ptr<CStoneInsertProcessor> insert_;
  CStoneProcessor* parent_stone_;
  CTemplateProcessor* parent_template_;
  CWorkPaperProcessor* processor_;
  std::string saved_content_;
};

class CTemplateProcessor : public CPropProcessor {
 public:
  CTemplateProcessor(CProcessorRecord* record, CTemplateProcessor* parent, CWorkPaperProcessor* processor,
                     CFormatWorkerWrapper* wrapper);
  virtual ~CTemplateProcessor();

  virtual bool ProcessTemplate();
  // As with OnStartProcessStone, an override has to call this version, or insert_ stays null.
  virtual bool OnStartProcessTemplate();
  virtual bool OnEndProcessTemplate() { return true; }
  [[nodiscard]] CTemplateInsertProcessor* insert_processor() const { return insert_.get(); }

 private:
  std::unique_ptr<CTemplateInsertProcessor> insert_;
  CTemplateProcessor* parent_;
  CWorkPaperProcessor* processor_;
  std::string saved_content_;
};

// Inserts finished children into a node's worker and replaces its fields.
class CInsertProcessor {
 public:
  CInsertProcessor(CPropProcessor* node, CProcessorRecord* record, const char* class_name)
      : node_(node), record_(record), class_name_(class_name) {}

  bool FinishWorkWithFields();

 protected:
  bool Insert(CPropProcessor* child, const char* operation);

 private:
  void Message(const std::string& text) { record_->messages.push_back(text); }

  CPropProcessor* node_;
  CProcessorRecord* record_;
  // Kept as a pointer, not copied, so the text must live as long as this object; the subclasses
  // pass literals.
  const char* class_name_;
};

class CStoneInsertProcessor : public CInsertProcessor {
 public:
  CStoneInsertProcessor(CStoneProcessor* node, CProcessorRecord* record)
      : CInsertProcessor(node, record, "CStoneInsertProcessor") {}
  bool InsertStone(CStoneProcessor* child) { return Insert(child, "InsertStone"); }
};

class CTemplateInsertProcessor : public CInsertProcessor {
 public:
  CTemplateInsertProcessor(CTemplateProcessor* node, CProcessorRecord* record)
      : CInsertProcessor(node, record, "CTemplateInsertProcessor") {}
  bool InsertStone(CStoneProcessor* child) { return Insert(child, "InsertStone"); }
  bool InsertTemplate(CTemplateProcessor* child) { return Insert(child, "InsertTemplate"); }
};

}  // namespace vexo
