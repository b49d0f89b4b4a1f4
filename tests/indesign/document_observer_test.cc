// The observers that keep element statuses in step with the document.
#include "indesign/document/document_observer.h"

#include <gtest/gtest.h>

#include "indesign/document/selection_suite.h"
#include "indesign/shell/document_responder.h"
#include "panel_fixture.h"
#include "platform/os/code_page.h"

namespace vexo {
namespace {

using host::CommandState;
using host::DocumentChange;
using host::MessageID;
using host::ProtocolID;
using host::UID;

// Makes T available under the given ID. This has to happen before the objects that use it are
// populated or created, which is why the fixture registers first and makes its document
// afterwards.
template <class T>
void Register(host::CHostRoot& root, uint32_t id) {
  root.GetRegistry()->RegisterImplementation(
      nullptr, host::ImplementationID{id}, &host::ImplementationTraits<T>::Construct,
      &host::ImplementationTraits<T>::Destroy, &host::ImplementationTraits<T>::Size, nullptr, 0);
}

// A framed story "xy" whose two letters are the tagged fields a and b of the
// panel's work paper; a stone s holds b. Statuses are set to 1 while both
// texts differ from the work paper's, so every evaluation shows as a 2.
class DocumentObserverTest : public ::testing::Test, public test::PanelFixture {
 protected:
  DocumentObserverTest() {
    Register<CDocumentObserver>(root, 0xE431C);
    Register<CTextSelectionSuite>(root, 0xE4321);
    Register<CSelectionSuiteForwarder>(root, 0xE4322);
    // The active selection already exists when the suites are registered, so it is populated by
    // hand.
    root.GetRegistry()->Populate(root.GetActiveSelection());
    root.GetRegistry()->Populate(root.GetActiveSelection().Text());
    // The work paper says "q" for a and "r" for b, while the document has "x" and "y".
    LoadWorkPaper("T", "#A##S#", {Field("#A#", "a", "q"), Stone("#S#", "s", "#B#", {Field("#B#", "b", "r")})});
    document = root.GetDocuments().New();
    story = document->CreateStory();
    document->CreateFrame({10, 10, 100, 100}, story);
    document->InsertText(story, 0, u"xy");
    // Each tag puts a marker on both sides of its range and so moves what follows. After a is
    // tagged, "y" stands at 3; after the stone is tagged around it, at 4, which is where b starts.
    // In the end "x" is at 1 and "y" at 5, the positions the tests use for the caret.
    a = Tag(0, 1, "a", "Field");
    stone = Tag(3, 4, "s", "Stone");
    b = Tag(4, 5, "b", "Field");
    observer = DocumentObserverOf(document->StoryObject(story));
    // A constructor cannot use a fatal assertion, so it returns early instead, and tests that need
    // the observer check the pointer again before using it.
    EXPECT_NE(observer, nullptr);
    if (observer == nullptr) return;
    observer->AttachPluginObserver();
    observer->AttachXmlElementObserver(document);
    Settle();
  }

  UID Tag(int32_t start, int32_t end, const std::string& id, const std::string& type) {
    const UID element = document->TagRange(story, start, end, type);
    document->SetElementAttribute(element, "Type", type);
    document->SetElementAttribute(element, "ElementID", id);
    return element;
  }

  // Every status back to 1, the in-progress flag off, the caret in a.
  void Settle() {
    for (const char* id : {"a", "b", "s"}) Papers().SetStatusByElementID(id, 1);
    // The flag is not part of the fixture, and statuses stand still while it is set. Left on, it
    // would make the following table rows read "111".
    XmlCommandInProgress() = false;
    document->Select({host::CSelection::Kind::kText, story, 1, 1, host::kInvalidUID});
  }

  // The digits stand for a, b and s in this order: "211" means that only a was evaluated again.
  [[nodiscard]] std::string Statuses() const {
    return std::to_string(StatusOf("a")) + std::to_string(StatusOf("b")) + std::to_string(StatusOf("s"));
  }

  host::CHostDocument* document = nullptr;
  UID story = 0, a = 0, b = 0, stone = 0;
  CDocumentObserver* observer = nullptr;
};

TEST_F(DocumentObserverTest, EachChangeUpdatesOneElementTheWholeDocumentOrNothing) {
  ASSERT_NE(observer, nullptr);
  // A walk evaluates all three elements, and since both texts differ, each becomes 2.
  constexpr const char* kWalked = "222";
  constexpr const char* kNothing = "111";
  enum class Subject { kStory, kStructure, kDocument };
  // The effect depends on the whole combination, not on the change alone. 0xBF3B updates a when
  // undone, walks when done and does nothing when redone; 0xBF49 walks under protocol 0xBF07 but
  // is ignored under 0x1012; 0xBF14 counts for the attribute "ElementID" and not for "Type". In
  // the rows with "011", a drops to 0 while the command is still not done.
  const struct {
    Subject subject;
    uint32_t protocol, change;
    CommandState state;
    bool element_a;  // the command names element a
    const char* attribute;
    const char* statuses;
  } cases[] = {
      {Subject::kStory, 0x202, 0x21A, CommandState::kUndone, false, "", kWalked},
      {Subject::kStory, 0x202, 0x21A, CommandState::kRedone, false, "", kWalked},
      {Subject::kStory, 0x202, 0x21A, CommandState::kDone, false, "", "211"},  // the caret's element
      {Subject::kStory, 0x202, 0x217, CommandState::kUndone, false, "", "211"},
      {Subject::kStructure, 0xBF07, 0xBF31, CommandState::kDone, false, "", kNothing},
      {Subject::kStructure, 0xBF07, 0xBF71, CommandState::kDone, false, "", kNothing},
      {Subject::kStructure, 0xBF07, 0xBF49, CommandState::kDone, false, "", kWalked},
      {Subject::kStructure, 0xBF07, 0xBF49, CommandState::kUndone, false, "", kNothing},
      {Subject::kStructure, 0xBF0C, 0xBF48, CommandState::kDone, false, "", kWalked},
      {Subject::kStructure, 0xBF07, 0xBF61, CommandState::kNotDone, true, "", "011"},
      {Subject::kStructure, 0xBF07, 0xBF47, CommandState::kNotDone, true, "", "011"},
      {Subject::kStructure, 0xBF07, 0xBF47, CommandState::kDone, true, "", kWalked},
      {Subject::kStructure, 0xBF07, 0xBF3B, CommandState::kUndone, true, "", "211"},
      {Subject::kStructure, 0xBF07, 0xBF3B, CommandState::kDone, true, "", kWalked},
      {Subject::kStructure, 0xBF07, 0xBF3B, CommandState::kRedone, true, "", kNothing},
      {Subject::kStructure, 0xBF07, 0xBF14, CommandState::kDone, true, "ElementID", "211"},
      {Subject::kStructure, 0xBF07, 0xBF14, CommandState::kDone, true, "Type", kNothing},
      {Subject::kStructure, 0xBF07, 0xBF14, CommandState::kRedone, true, "ElementID", kNothing},
      {Subject::kStructure, 0xBF07, 0xBF35, CommandState::kRedone, true, "", "211"},
      {Subject::kStructure, 0xBF07, 0xBF35, CommandState::kUndone, true, "", kNothing},
      {Subject::kStructure, 0xBF07, 0xBF15, CommandState::kNotDone, true, "ElementID", "011"},
      {Subject::kStructure, 0xBF07, 0xBF15, CommandState::kDone, true, "ElementID", kNothing},
      {Subject::kStructure, 0xBF07, 0xBF64, CommandState::kUndone, true, "ElementID", "211"},
      {Subject::kStructure, 0xBF07, 0xBF16, CommandState::kDone, true, "ElementID", kWalked},
      {Subject::kStructure, 0xBF07, 0xBF8C, CommandState::kNotDone, false, "", kWalked},
      {Subject::kStructure, 0xBF07, 0xBF95, CommandState::kDone, false, "", kWalked},
      {Subject::kStructure, 0xBF07, 0xBF9A, CommandState::kDone, false, "", kWalked},
      {Subject::kStructure, 0xBF07, 0xBFA3, CommandState::kDone, false, "", kWalked},
      {Subject::kStructure, 0x1012, 0xBF49, CommandState::kDone, false, "", kNothing},
      {Subject::kDocument, 0x2C04, 0x2C1A, CommandState::kUndone, false, "", kWalked},
      {Subject::kDocument, 0x2C04, 0x2C19, CommandState::kDone, false, "", kNothing},
      {Subject::kDocument, 0x2C2A, 0x2C1A, CommandState::kUndone, false, "", kNothing},
      {Subject::kDocument, 0x2C04, 0xF03, CommandState::kDone, true, "", kWalked},
      {Subject::kDocument, 0x2C2A, 0x3708, CommandState::kDone, true, "", kWalked},
      {Subject::kDocument, 0x2C2A, 0x370F, CommandState::kDone, false, "", kNothing},  // no items
      {Subject::kDocument, 0x2C2A, 0x370F, CommandState::kUndone, true, "", kNothing},
  };
  // The fields' texts now differ from the work paper's.
  for (const auto& row : cases) {
    // Each row starts from "111", so a result cannot come from the row before.
    Settle();
    // With element_a set, a is passed both as the command's element and as its only item;
    // otherwise the element is invalid and the list empty, which is what the row marked "no items"
    // relies on.
    DocumentChange command(story, 1, 0, row.element_a ? a : host::kInvalidUID, host::kInvalidUID, row.state,
                           row.element_a ? std::vector<UID>{a} : std::vector<UID>{}, row.attribute);
    host::CSubject& subject = row.subject == Subject::kStory       ? document->StoryObject(story)->Subject()
                              : row.subject == Subject::kStructure ? document->StructureSubject()
                                                                   : document->Subject();
    // The change is only announced; nothing is edited. The texts stay "x" and "y", so an
    // evaluation must end in 2.
    subject.Change(MessageID{row.change}, ProtocolID{row.protocol}, &command);
    EXPECT_EQ(Statuses(), row.statuses) << std::hex << row.protocol << " " << row.change << " state "
                                        << static_cast<int>(row.state);
  }
}

TEST_F(DocumentObserverTest, TypingUpdatesEveryTaggedElementFromTheCaretUp) {
  ASSERT_NE(observer, nullptr);
  // The caret in b, inside the stone: both are evaluated, a is left alone.
  document->Select({host::CSelection::Kind::kText, story, 5, 5, host::kInvalidUID});
  // Position 5 is inside b, which becomes "zy" and still differs from "r".
  ASSERT_TRUE(document->InsertText(story, 5, u"z"));
  EXPECT_EQ(Statuses(), "122");
  // The suite still answers the outermost element.
  XMLReference found;
  ASSERT_NE(ActiveSelectionSuite(), nullptr);
  EXPECT_TRUE(ActiveSelectionSuite()->GetTaggedElementAtSelection(&root.GetActiveSelection(), found));
  // The caret is in b, but the answer is the stone around it.
  EXPECT_EQ(found.uid, stone);
  // A range that is not empty answers true without an element; a caret
  // outside every element answers false.
  document->Select({host::CSelection::Kind::kText, story, 0, 2, host::kInvalidUID});
  EXPECT_TRUE(ActiveSelectionSuite()->GetTaggedElementAtSelection(&root.GetActiveSelection(), found));
  // One before the size is the place ahead of the story's final return, behind the stone's closing
  // marker.
  const auto end = static_cast<int32_t>(document->Story(story)->text.size()) - 1;
  document->Select({host::CSelection::Kind::kText, story, end, end, host::kInvalidUID});
  EXPECT_FALSE(ActiveSelectionSuite()->GetTaggedElementAtSelection(&root.GetActiveSelection(), found));
}

TEST_F(DocumentObserverTest, NoStatusChangesDuringAnXmlCommandAndItsEndWalksOnce) {
  ASSERT_NE(observer, nullptr);
  // The start of the bulk change must reach the observer and set the flag; the two edits that
  // follow would otherwise change a's status.
  document->BeginBulkChange("Import");
  EXPECT_TRUE(XmlCommandInProgress());
  document->InsertText(story, 1, u"z");
  document->SetElementAttribute(a, "ElementID", "a");
  EXPECT_EQ(Statuses(), "111");
  // The end clears the flag first and makes up for the skipped updates, so b and s are evaluated
  // too although only a was edited.
  document->EndBulkChange();
  EXPECT_FALSE(XmlCommandInProgress());
  EXPECT_EQ(Statuses(), "222");
}

TEST_F(DocumentObserverTest, UndoOfAnInsertionUpdatesTheElementItWasTypedInto) {
  ASSERT_NE(observer, nullptr);
  // Typing "q" into a makes it equal to the work paper's text.
  document->Select({host::CSelection::Kind::kText, story, 1, 1, host::kInvalidUID});
  // Deletion and insertion share a sequence, so that one Undo takes back both and brings "x" back.
  document->BeginSequence("Typing");
  document->DeleteText(story, 1, 1);
  document->InsertText(story, 1, u"q");
  document->EndSequence();
  EXPECT_EQ(StatusOf("a"), 1);
  Papers().SetStatusByElementID("a", 1);
  // Undone, its text is "x" again; the caret stands where the change was.
  ASSERT_TRUE(document->Undo());
  // b and s were not edited, but the walk evaluates them as well, and "y" still differs from "r".
  EXPECT_EQ(Statuses(), "222");  // the undone deletion walks
  ASSERT_TRUE(document->Redo());
  // Redone, a reads "q" again and returns from 2 to 1.
  EXPECT_EQ(StatusOf("a"), 1);
}

TEST_F(DocumentObserverTest, ARespondersObserversFollowNewStoriesAndAClosingDocumentEndsItsXmlCommand) {
  // Registered here and not in the fixture, which attaches its own story's observer by hand. It
  // has to come before CreateStory, or the new story would get no observer attached.
  Register<CResponderServiceProvider>(root, 0xE431E);
  Register<CDocumentResponder>(root, 0xE431D);
  // A story made now gets its observer attached.
  const UID second = document->CreateStory();
  CDocumentObserver* second_observer = DocumentObserverOf(document->StoryObject(second));
  ASSERT_NE(second_observer, nullptr);
  EXPECT_TRUE(second_observer->IsAttachedToStory());
  document->BeginBulkChange("Import");
  ASSERT_TRUE(XmlCommandInProgress());
  document->DeleteStory(second);
  EXPECT_FALSE(second_observer->IsAttachedToStory());
  // The command never ends: the document closes in between.
  ASSERT_TRUE(root.GetDocuments().Close(document));
  // The fixture's pointer must not be used once the document is closed.
  document = nullptr;
  // The flag outlives the document. If closing left it set, no status would follow a change in the
  // documents opened later.
  EXPECT_FALSE(XmlCommandInProgress());
}

}  // namespace
}  // namespace vexo
