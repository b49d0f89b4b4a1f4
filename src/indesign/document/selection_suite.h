#pragma once

#include <cstdint>
#include <functional>

#include "indesign/document/tagged_document.h"
#include "platform/host/document.h"
#include "platform/host/host_object.h"

namespace vexo {

// Interface 0xE4307: what the plug-in asks of the current selection.
class CElementSelectionSuite : public host::CHostInterface {
 public:
  using host::CHostInterface::CHostInterface;
  // The outermost element with an ElementID around the caret; true without
  // an element for a range that is not empty.
  virtual bool GetTaggedElementAtSelection(host::CHostObject* selection, XMLReference& element) = 0;
  virtual bool GetStoryAndPosition(host::CHostStory*& story, int32_t& index) = 0;
  virtual bool SelectCharacter(host::CHostStory* story, int32_t index) = 0;
};

// The suite of the text selection (implementation 0xE4321).
class CTextSelectionSuite : public CElementSelectionSuite {
 public:
  using CElementSelectionSuite::CElementSelectionSuite;
  bool GetTaggedElementAtSelection(host::CHostObject* selection, XMLReference& element) override;
  bool GetStoryAndPosition(host::CHostStory*& story, int32_t& index) override;
  bool SelectCharacter(host::CHostStory* story, int32_t index) override;
};

// The suite of the abstract selection (implementation 0xE4322): it hands
// each question to the suites of the concrete selections, the last first,
// until one answers true.
class CSelectionSuiteForwarder : public CElementSelectionSuite {
 public:
  using CElementSelectionSuite::CElementSelectionSuite;
  bool GetTaggedElementAtSelection(host::CHostObject* selection, XMLReference& element) override;
  bool GetStoryAndPosition(host::CHostStory*& story, int32_t& index) override;
  bool SelectCharacter(host::CHostStory* story, int32_t index) override;

 private:
  using Call = std::function<bool(CElementSelectionSuite& suite)>;
  bool Forward(const Call& call);
};

// The element selection suite of the active selection, when it has one.
[[nodiscard]] CElementSelectionSuite* ActiveSelectionSuite();

// Every element with an ElementID on the way from the element up to the
// root, innermost first.
void CollectTaggedAncestors(const host::CHostDocument& document, host::UID from, std::vector<host::UID>& elements);

}  // namespace vexo
