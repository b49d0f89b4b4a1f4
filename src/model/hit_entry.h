#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "foundation/string_ex.h"

namespace vexo {

class CXmlDocument;

// One hit of one entity in the hit tree of an execution log, with the hits
// that followed from it: realised ones (they led to a work paper) and not
// realised ones, each list in the order added. An entry owns its children;
// copies are deep. Building, copying, writing and freeing walk the tree
// without recursion, so neither long lists nor deep trees strain the stack.
class CHitEntry {
 public:
  explicit CHitEntry(const CStringEx& entity_name);
  CHitEntry(const CHitEntry& other);
  CHitEntry& operator=(const CHitEntry&) = delete;
  ~CHitEntry();

  // Destroys both child lists.
  void ClearChildren();
  // Append a deep copy; the caller keeps its entry. True when the copy was made.
  bool AddRealised(const CHitEntry& entry);
  bool AddNotRealised(const CHitEntry& entry);

  // The current element stands for this entry: its attributes (unless
  // `children_only`), then one "HitEntryRealised" element per realised child
  // and one "HitEntryNotRealised" per other child, each with its own
  // children inside. A child that the document refuses is left out with its
  // subtree. Always true.
  bool WriteXML(CXmlDocument& document, bool children_only) const;

  static constexpr const char* kRealisedElement = "HitEntryRealised";
  static constexpr const char* kNotRealisedElement = "HitEntryNotRealised";

  // The attributes that WriteXML writes, in their order, numbers as decimals.
  [[nodiscard]] std::vector<std::pair<const char*, std::string>> WrittenAttributes() const;

  [[nodiscard]] const std::vector<std::unique_ptr<CHitEntry>>& GetRealised() const { return realised_; }
  [[nodiscard]] const std::vector<std::unique_ptr<CHitEntry>>& GetNotRealised() const { return not_realised_; }

  // The log entry of the hit's message group, as a running number.
  int32_t OutHit_X_Point = 0;
  // The execution listener's handle of the same group; not written.
  int32_t ListenerHandle = 0;
  CStringEx EntityName;
  CStringEx WPName;
  CStringEx WPComment;
  CStringEx TargetInformationSight;
  CStringEx TargetEntityName;
  CStringEx TargetWPName;
  CStringEx PlaceHolder;
  int32_t WorkPaperCopyType = 0;
  int32_t WorkPaperProcessingMode = 0;
  int32_t WPType = 1;
  int32_t TemplateTarget = 0;
  int32_t SaveTemplateInFormat = 0;

 private:
  // Copies the fields, not the children.
  void CopyFields(const CHitEntry& other);
  void WriteAttributes(CXmlDocument& document) const;

  std::vector<std::unique_ptr<CHitEntry>> realised_;
  std::vector<std::unique_ptr<CHitEntry>> not_realised_;
};

}  // namespace vexo
