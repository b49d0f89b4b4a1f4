#include "platform/host/document.h"

#include <gtest/gtest.h>

#include "platform/host/document_file.h"
#include "platform/host/document_list.h"
#include "platform/os/code_page.h"
#include "support/outside_tool.h"
#include "support/temp_folder.h"

namespace vexo::host {
namespace {

std::u16string U(const std::string& text) { return MultiByteToWide(text, CodePage::kUtf8); }

class Recorder : public CObserver {
 public:
  Recorder() : CObserver(nullptr) {}
  void Update(MessageID change, CSubject*, ProtocolID, void*) override { messages.push_back(change.value()); }
  std::vector<uint32_t> messages;
};

struct DocumentFixture : ::testing::Test {
  CHostDocument document{"test"};
  UID story = kInvalidUID;
  UID frame = kInvalidUID;
  void SetUp() override {
    document.BeginSequence("setup");
    story = document.CreateStory();
    frame = document.CreateFrame({36, 36, 300, 400}, story);
    document.EndSequence();
    document.ClearHistory();
  }
  [[nodiscard]] std::u16string Text() const { return document.Story(story)->text; }
};

TEST_F(DocumentFixture, UndoAndRedoOfEverySequenceRestoreTheDumpExactly) {
  const std::string empty = WriteDocumentXml(document);
  document.BeginSequence("edit");
  document.InsertText(story, 0, U("Hello wide world\r second"));
  document.ApplyCharacterAttributes(story, 0, 5, {{"kTextAttrFontStyleBoss", std::string("Bold")}});
  document.ApplyParagraphAttributes(story, 0, 0, {{"kTextAttrSpaceBeforeBoss", 6.0}});
  const UID element = document.TagRange(story, 6, 10, "Field");
  document.SetElementAttribute(element, "ElementID", "1.2");
  const UID table = document.InsertTable(story, document.Story(story)->text.size() - 1, 2, 2);
  document.InsertRow(table, 2);
  document.InsertInlineFrame(story, 0, 20, 10);
  document.AddSwatch({"C=0 M=100 Y=0 K=0", 0, 100, 0, 0});
  document.EndSequence();
  const std::string edited = WriteDocumentXml(document);

  document.BeginSequence("second");
  document.DeleteText(story, 2, 3);
  document.Untag(element);
  document.EndSequence();
  const std::string second = WriteDocumentXml(document);

  ASSERT_TRUE(document.Undo());
  EXPECT_EQ(WriteDocumentXml(document), edited);
  ASSERT_TRUE(document.Undo());
  EXPECT_EQ(WriteDocumentXml(document), empty);
  EXPECT_EQ(document.LastState(), CommandState::kUndone);
  ASSERT_TRUE(document.Redo());
  EXPECT_EQ(WriteDocumentXml(document), edited);
  ASSERT_TRUE(document.Redo());
  EXPECT_EQ(WriteDocumentXml(document), second);
  EXPECT_EQ(document.LastState(), CommandState::kRedone);
}

TEST_F(DocumentFixture, AnAbortedInnerSequenceTakesBackItsEditsAndLeavesTheOuterOne) {
  document.BeginSequence("outer");
  document.InsertText(story, 0, U("keep "));
  const UID element = document.TagRange(story, 0, 4, "Price");
  const std::string tagged = WriteDocumentXml(document);
  document.BeginSequence("inner");
  ASSERT_TRUE(document.DeleteElement(element));
  document.InsertText(story, 0, U("new"));
  document.AbortSequence();
  EXPECT_EQ(WriteDocumentXml(document), tagged);
  document.EndSequence();
  // One undo takes back the outer sequence, with nothing of the inner one.
  ASSERT_TRUE(document.Undo());
  EXPECT_EQ(Text(), U("\r"));
  EXPECT_FALSE(document.CanUndo());
  ASSERT_TRUE(document.Redo());
  EXPECT_EQ(WriteDocumentXml(document), tagged);
}

TEST_F(DocumentFixture, TaggingBracketsTheRangeAndAdoptsTheElementsInside) {
  document.InsertText(story, 0, U("abcdef"));
  const UID inner = document.TagRange(story, 2, 4, "Field");
  ASSERT_NE(inner, kInvalidUID);
  EXPECT_EQ(Text(), U("ab\uFEFFcd\uFEFFef\r"));
  const UID outer = document.TagRange(story, 1, 7, "Stone");
  ASSERT_NE(outer, kInvalidUID);
  EXPECT_EQ(Text(), U("a\uFEFFb\uFEFFcd\uFEFFe\uFEFFf\r"));
  EXPECT_EQ(document.Element(outer)->children, std::vector<UID>{inner});
  EXPECT_EQ(document.Element(inner)->parent, outer);
  EXPECT_EQ(document.Element(document.RootElement())->children, std::vector<UID>{outer});
  EXPECT_EQ(document.Element(inner)->start, 3);
  EXPECT_EQ(document.Element(inner)->end, 6);
  EXPECT_EQ(document.ElementAt(story, 4), inner);
  // Typing at an element's start goes before it, at its end marker inside it.
  document.InsertText(story, 3, U("x"));
  EXPECT_EQ(document.Element(inner)->start, 4);
  document.InsertText(story, 7, U("y"));
  EXPECT_EQ(document.Element(inner)->end, 8);
  // A range that cuts an element apart is refused.
  EXPECT_EQ(document.TagRange(story, 5, 10, "Field"), kInvalidUID);
  EXPECT_FALSE(document.DeleteText(story, 0, 4));
  EXPECT_TRUE(document.DeleteElement(inner));
  EXPECT_TRUE(document.Element(outer)->children.empty());
  EXPECT_EQ(Text(), U("a\uFEFFbx\uFEFFe\uFEFFf\r").substr(0, 0) + U("a\uFEFFbxe\uFEFFf\r"));
  EXPECT_FALSE(CHostDocument::IsValidTagName("1a"));
  EXPECT_FALSE(CHostDocument::IsValidTagName("xmlTag"));
  EXPECT_TRUE(CHostDocument::IsValidTagName("Column1Tag"));
}

TEST_F(DocumentFixture, AttributesOnAnEmptyRangeFormatTheNextInsertionThere) {
  document.InsertText(story, 0, U("ab"));
  document.ApplyCharacterAttributes(story, 2, 0, {{"kTextAttrFontStyleBoss", std::string("Bold Italic")}});
  document.InsertText(story, 2, U("cd"));
  document.InsertText(story, 4, U("e"));
  const auto& runs = document.Story(story)->characters.Runs();
  ASSERT_EQ(runs.size(), 3u);
  EXPECT_EQ(runs[0].length, 2);
  EXPECT_EQ(runs[1].length, 3);
  EXPECT_TRUE(runs[2].attributes.empty());  // the paragraph end keeps its own
  EXPECT_EQ(std::get<std::string>(runs[1].attributes.at("kTextAttrFontStyleBoss")), "Bold Italic");
}

TEST_F(DocumentFixture, TableCellsLieInTheStoryBetweenTwoMarkers) {
  document.InsertText(story, 0, U("before"));
  const UID table = document.InsertTable(story, 6, 2, 2);
  ASSERT_NE(table, kInvalidUID);
  EXPECT_EQ(Text(), U("before\uFFFE\r\r\r\r\uFFFE\r"));
  EXPECT_EQ(document.CellStart(table, 1, 1), 10);
  document.InsertText(story, document.CellStart(table, 0, 1), U("B1"));
  document.InsertText(story, document.CellStart(table, 1, 0), U("A2"));
  ASSERT_TRUE(document.InsertRow(table, 2));
  document.InsertText(story, document.CellStart(table, 2, 0), U("A3"));
  EXPECT_EQ(Text(), U("before\uFFFE\rB1\rA2\r\rA3\r\r\uFFFE\r"));
  EXPECT_EQ(document.Table(table)->rows, 3);
  EXPECT_EQ(document.TableAt(story, 9), table);
  EXPECT_EQ(document.TableAt(story, 2), kInvalidUID);
  // Deleting half a table is refused; the whole table goes with its markers.
  EXPECT_FALSE(document.DeleteText(story, 0, 8));
  EXPECT_TRUE(document.DeleteText(story, 6, 14));
  EXPECT_EQ(document.Table(table), nullptr);
}

TEST_F(DocumentFixture, DeletingTheLastFrameKeepsATaggedStoryUnplaced) {
  document.InsertText(story, 0, U("abc"));
  document.TagRange(story, 0, 3, "Stone");
  EXPECT_TRUE(document.IsPlaced(story));
  Recorder recorder;
  document.Subject().AttachObserver(&recorder, kDocumentProtocol);
  ASSERT_TRUE(document.DeleteFrame(frame));
  EXPECT_NE(document.Story(story), nullptr);
  EXPECT_FALSE(document.IsPlaced(story));
  EXPECT_EQ(recorder.messages, std::vector<uint32_t>{0xF03});
  // An untagged story goes with its last frame.
  const UID plain = document.CreateStory();
  const UID plain_frame = document.CreateFrame({0, 0, 10, 10}, plain);
  document.DeleteFrame(plain_frame);
  EXPECT_EQ(document.Story(plain), nullptr);
  document.Subject().DetachObserver(&recorder, kDocumentProtocol);
}

TEST_F(DocumentFixture, LinkedFramesShareOneStory) {
  const UID second_story = document.CreateStory();
  const UID second = document.CreateFrame({36, 420, 300, 800}, second_story);
  ASSERT_TRUE(document.LinkFrames(frame, second));
  EXPECT_EQ(document.Frame(second)->story, story);
  EXPECT_EQ(document.Story(second_story), nullptr);
  EXPECT_EQ(document.FramesOf(story), (std::vector<UID>{frame, second}));
  EXPECT_EQ(document.Stories().size(), 1u);
}

TEST_F(DocumentFixture, SelectionObserverHearsOnceWhenTheOutermostSequenceEnds) {
  Recorder recorder;
  document.SelectionSubject().AttachObserver(&recorder, kSelectionProtocol);
  document.BeginSequence("outer");
  document.BeginSequence("inner");
  document.Select({CSelection::Kind::kText, story, 0, 0, kInvalidUID});
  document.EndSequence();
  document.InsertText(story, 0, U("a"));
  document.Select({CSelection::Kind::kText, story, 1, 1, kInvalidUID});
  EXPECT_TRUE(recorder.messages.empty());
  document.EndSequence();
  EXPECT_EQ(recorder.messages, std::vector<uint32_t>{0x775});
  EXPECT_EQ(document.UndoName(), "outer");
  document.SelectionSubject().DetachObserver(&recorder, kSelectionProtocol);
}

TEST_F(DocumentFixture, SavedFileOpensToTheSameDocumentAndXmllintReadsIt) {
  document.InsertText(story, 0, U("a < b & c \xF0\x9F\x98\x80\r\tnext"));
  document.ApplyCharacterAttributes(story, 0, 1, {{"kTextAttrPointSizeBoss", 11.5}, {"kTextAttrUnderlineBoss", true}});
  const UID element = document.TagRange(story, 0, 5, "Field");
  document.SetElementAttribute(element, "ElementID", "\"1\"");
  const UID table = document.InsertTable(story, document.Story(story)->text.size() - 1, 1, 2);
  CTableData looks = *document.Table(table);
  looks.cells[0].fill = "Black";
  looks.cells[0].stroke_weight[1] = 0.5;
  looks.cells[0].stroke_color[1] = "Black";
  document.SetTable(table, looks);
  document.InsertInlineFrame(story, 2, 30, 20);
  document.MapTagToStyle("Field", "Body");
  test::TempFolder folder;
  const std::string path = folder / "layout.xml";
  ASSERT_TRUE(SaveDocument(document, path));
  std::string error;
  auto reopened = OpenDocument(path, error);
  ASSERT_NE(reopened, nullptr) << error;
  EXPECT_EQ(WriteDocumentXml(*reopened), WriteDocumentXml(document));
  EXPECT_EQ(reopened->Story(story)->text, document.Story(story)->text);

  const auto lint = test::RunTool("xmllint", {"--noout", path});
  EXPECT_EQ(lint.exit_code, 0) << lint.output;
  const auto width = test::RunTool("xmllint", {"--xpath", "string(/document/spread/frame[1]/@right)", path});
  EXPECT_EQ(width.output, "300\n");
}

TEST(DocumentFile, BrokenFilesAreRefusedWithAReason) {
  const std::string good = WriteDocumentXml(CHostDocument("x"));
  const struct {
    std::string xml;
    std::string reason;
  } cases[] = {
      {"<document>", "not well-formed"},
      {"<document/>", "no structure root"},
      {good.substr(0, good.find("<structure>")) +
           "<structure><element uid=\"1\" kind=\"0\" tag=\"Root\"/></structure></document>"
           "",
       ""},
      {"<document><stories><story uid=\"5\"><text>ab</text></story></stories><structure><element uid=\"1\" kind=\"0\" "
       "tag=\"Root\"/></structure></document>",
       "paragraph end"},
      {"<document><stories><story uid=\"5\"><text>ab&#13;</text><run length=\"3\"/><paragraph length=\"3\"/></story>"
       "</stories><structure><element uid=\"1\" kind=\"0\" tag=\"Root\"><element uid=\"2\" kind=\"1\" tag=\"a\" "
       "story=\"5\" start=\"0\" end=\"1\"/></element></structure></document>",
       "markers"},
  };
  for (const auto& row : cases) {
    std::string error;
    auto document = ReadDocumentXml(row.xml, "x", error);
    if (row.reason.empty()) {
      EXPECT_NE(document, nullptr) << error;
    } else {
      EXPECT_EQ(document, nullptr);
      EXPECT_NE(error.find(row.reason), std::string::npos) << error;
    }
  }
}

TEST(DocumentList, SignalsNewOpenCloseAndFront) {
  CSubject signals;
  Recorder recorder;
  signals.AttachObserver(&recorder, ids::kDocumentListProtocol);
  CDocumentList list(signals);
  CHostDocument* first = list.New();
  EXPECT_DOUBLE_EQ(first->margins.left, 29.7625);
  CHostDocument* second = list.New();
  EXPECT_EQ(list.Front(), second);
  list.BringToFront(first);
  list.Close(first);
  EXPECT_EQ(list.Front(), second);
  EXPECT_EQ(recorder.messages, (std::vector<uint32_t>{0xE0C, 0xE0A, 0xE0C, 0xE0A, 0xE0A, 0xE19, 0xE1A, 0xE0A}));
  signals.DetachObserver(&recorder, ids::kDocumentListProtocol);
}

}  // namespace
}  // namespace vexo::host
