#include "indesign/document/selection_suite.h"

#include "indesign/resources/plug_in_ids.h"
#include "indesign/shell/registration.h"
#include "indesign/ui/shell_state.h"
#include "platform/host/host_root.h"
#include "platform/host/implementation_registry.h"
#include "platform/host/selection.h"

namespace vexo {
namespace {

constexpr const char* kElementIDAttribute = "ElementID";

bool HasElementID(const host::CElementData& element) {
  for (const auto& [name, value] : element.attributes) {
    if (name == kElementIDAttribute) return true;
  }
  return false;
}

host::CTextSelection* TextSelectionOf(host::CHostInterface* suite) {
  return dynamic_cast<host::CTextSelection*>(suite->GetOwner());
}

}  // namespace

CElementSelectionSuite* ActiveSelectionSuite() {
  host::CHostRoot* root = Shell().root;
  return root == nullptr ? nullptr
                         : root->GetActiveSelection().FindAs<CElementSelectionSuite>(ids::kSelectionSuiteInterface);
}

void CollectTaggedAncestors(const host::CHostDocument& document, host::UID from, std::vector<host::UID>& elements) {
  for (const host::CElementData* element = document.Element(from); element != nullptr;
       element = document.Element(element->parent)) {
    if (HasElementID(*element)) elements.push_back(element->uid);
  }
}

bool CTextSelectionSuite::GetTaggedElementAtSelection(host::CHostObject* selection, XMLReference& element) {
  (void)selection;
  host::CTextSelection* text = TextSelectionOf(this);
  host::CTextSelection::Target target;
  if (text == nullptr || !text->GetTextTarget(target)) return false;
  if (target.start != target.end) return true;
  // A story whose text no story element holds hangs below the root.
  const host::CStoryData* story = target.document->Story(target.story);
  const host::UID story_element =
      story == nullptr || story->element == host::kInvalidUID ? target.document->RootElement() : story->element;
  if (target.document->Element(story_element) == nullptr) return false;
  const host::UID found = target.document->ElementAt(target.story, target.start);
  if (found == host::kInvalidUID) return false;
  std::vector<host::UID> tagged;
  CollectTaggedAncestors(*target.document, found, tagged);
  if (tagged.empty()) return false;
  element = {target.document, tagged.back()};
  return !target.document->ElementAttribute(element.uid, kElementIDAttribute).empty();
}

bool CTextSelectionSuite::GetStoryAndPosition(host::CHostStory*& story, int32_t& index) {
  story = nullptr;
  host::CTextSelection* text = TextSelectionOf(this);
  host::CTextSelection::Target target;
  if (text == nullptr || !text->GetTextTarget(target)) return false;
  index = target.start;
  story = target.document->StoryObject(target.story);
  return true;
}

bool CTextSelectionSuite::SelectCharacter(host::CHostStory* story, int32_t index) {
  host::CHostRoot* root = Shell().root;
  host::CTextSelection* text = TextSelectionOf(this);
  if (root == nullptr || text == nullptr || story == nullptr) return false;
  if (root->GetActiveSelection().HoldsAnything()) root->GetActiveSelection().DeselectAll();
  text->SelectText(*story->GetDocument(), story->GetUID(), index, index + 1);
  return false;
}

bool CSelectionSuiteForwarder::Forward(const Call& call) {
  auto* selection = dynamic_cast<host::CActiveSelection*>(GetOwner());
  if (selection == nullptr) return false;
  const std::vector<host::CHostObject*> concrete = selection->GetConcreteSelections();
  for (auto it = concrete.rbegin(); it != concrete.rend(); ++it) {
    auto* suite = (*it)->FindAs<CElementSelectionSuite>(ids::kSelectionSuiteInterface);
    if (suite != nullptr && call(*suite)) return true;
  }
  return false;
}

bool CSelectionSuiteForwarder::GetTaggedElementAtSelection(host::CHostObject* selection, XMLReference& element) {
  return Forward([&](CElementSelectionSuite& suite) { return suite.GetTaggedElementAtSelection(selection, element); });
}

bool CSelectionSuiteForwarder::GetStoryAndPosition(host::CHostStory*& story, int32_t& index) {
  return Forward([&](CElementSelectionSuite& suite) { return suite.GetStoryAndPosition(story, index); });
}

bool CSelectionSuiteForwarder::SelectCharacter(host::CHostStory* story, int32_t index) {
  return Forward([&](CElementSelectionSuite& suite) { return suite.SelectCharacter(story, index); });
}

VEXO_REGISTER_IMPLEMENTATION(CTextSelectionSuite, 0xE4321, nullptr);
VEXO_REGISTER_IMPLEMENTATION(CSelectionSuiteForwarder, 0xE4322, nullptr);

}  // namespace vexo
