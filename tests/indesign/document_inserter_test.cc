// The panel's work papers placed into layout documents.
#include "indesign/document/document_inserter.h"

#include <gtest/gtest.h>

#include "indesign/document/tagged_document.h"
#include "panel_fixture.h"
#include "platform/host/document_file.h"
#include "platform/os/code_page.h"
#include "support/outside_tool.h"
#include "support/temp_folder.h"

namespace vexo {
namespace {

using host::CHostDocument;
using host::UID;

// Story texts are UTF-16, so expected texts are converted before comparing. The marker U+FEFF is
// three bytes in the literal but one unit afterwards, which makes sizes usable as story positions.
std::u16string U(const std::string& text) { return MultiByteToWide(text, CodePage::kUtf8); }

// The tests share one path: LoadWorkPaper fills the panel, CDocumentInserter places the item with
// the given ID, and the assertions read the story text, the tag tree or the statuses.
class InserterTest : public ::testing::Test, public test::PanelFixture {
 protected:
  host::CDocumentList& Documents() { return root.GetDocuments(); }

  // The tree of tags with their element IDs, one entry for each element.
  static std::vector<std::pair<std::string, int>> Tree(const CHostDocument& document) {
    // An entry is the tag, a colon and the ID, with the root at depth 0. A field reads "F:F/1",
    // and an element without an ID, such as a cell, ends with the colon. Parents come before their
    // children.
    std::vector<std::pair<std::string, int>> tree;
    document.WalkElements(document.RootElement(), [&](const host::CElementData& element, int depth) {
      tree.emplace_back(element.tag + ":" + document.ElementAttribute(element.uid, "ElementID"), depth);
    });
    return tree;
  }

  // A document with one framed story "ab" and the caret after "a".
  CHostDocument* FramedDocument() {
    // The edits form a sequence of their own, so that undoing a later insertion does not also take
    // back this setup.
    CHostDocument* document = Documents().New();
    document->BeginSequence("setup");
    const UID story = document->CreateStory();
    document->CreateFrame({0, 0, 100, 100}, story);
    document->InsertText(story, 0, u"ab");
    document->EndSequence();
    document->Select({host::CSelection::Kind::kText, story, 1, 1, host::kInvalidUID});
    return document;
  }

  test::TempFolder folder;
};

TEST_F(InserterTest, WithNoDocumentATemplateOfTwoJoinedFramesMakesAnA4PageWithOneStory) {
  // Frame b joins a, so both texts must run through a single story even though the template
  // describes two frames.
  LoadWorkPaper("T",
                "<metrics name=\"Inch\"><textframe name=\"a\" left=1 top=1 width=3 height=2 ypos=1>first #F#"
                "</textframe><textframe name=\"b\" left=1 top=4 width=3 height=2 join=\"a\" ypos=1>second</textframe>",
                {Field("#F#", "F/1", "one")});
  ASSERT_TRUE(Documents().All().empty());
  ASSERT_TRUE(CDocumentInserter(true, 0).InsertWorkPaperItem("T", false));
  ASSERT_EQ(Documents().All().size(), 1u);
  CHostDocument* document = Documents().Front();
  ASSERT_EQ(document->Stories().size(), 1u);
  const UID story = document->Stories().begin()->first;
  // Tagged text stands between two U+FEFF markers, here around "one". The text of frame b follows
  // directly, and the final return ends the story.
  EXPECT_EQ(document->Story(story)->text.Str(), U("first \uFEFFone\uFEFFsecond\r"));
  EXPECT_EQ(StatusOf("F/1"), 1);
  // The geometry is read from the saved file with xmllint, so this covers what is written as well
  // as what is in memory.
  ASSERT_TRUE(host::SaveDocument(*document, folder / "a4.xml"));
  const auto geometry = test::RunTool(
      "xmllint",
      {"--xpath",
       "concat(/document/page/@width,' ',/document/page/@height,' ',count(/document/stories/story),' ',"
       "count(/document/spread/frame),' ',/document/spread/frame[2]/@previous = /document/spread/frame[1]/@uid)",
       folder / "a4.xml"});
  // The page size is in points, about 210 by 297 mm. Then come one story, two frames, and "true"
  // because the second frame names the first as its previous one.
  EXPECT_EQ(geometry.output, "595.25 841.85 1 2 true\n");
}

TEST_F(InserterTest, NestedStonesAndFieldsWithMarkupCharactersATableAndAPictureReadUnchanged) {
  const std::string png = folder / "p.png";
  ASSERT_TRUE(test::WritePicture(png, 20, 10));
  // A field's value is plain text and must arrive with its "<" and "&" unchanged, while the
  // stone's text below is markup and writes them as entities. The last character needs four bytes
  // in UTF-8 and two units in UTF-16.
  const std::string value = "a < b & c \xF0\x9F\x98\x80";
  LoadWorkPaper(
      "T", "<textframe name=\"a\" left=10 top=10 width=100 height=100>#O#</textframe>",
      {Stone(
          "#O#", "Outer/1",
          "pre &lt; &amp; #I#<table create=\"1,2\">x#G#<table rowcol=\"1,2\">y</table><image name=\"" + png + "\">post",
          {Stone("#I#", "Inner/1", "in #F#<p>", {Field("#F#", "F/1", value)}), Field("#G#", "G/1", "g&")})});
  ASSERT_TRUE(CDocumentInserter(false, 0).InsertWorkPaperItem("T", false));
  CHostDocument* document = Documents().Front();
  // The table has two cells. G/1 sits one level below the first, and the second holds only "y", so
  // nothing follows it in the tree.
  const std::vector<std::pair<std::string, int>> expected = {{"Root:", 0},         {"Story:", 1}, {"Outer:Outer/1", 2},
                                                             {"Inner:Inner/1", 3}, {"F:F/1", 4},  {"Table:", 3},
                                                             {"Cell:", 4},         {"G:G/1", 5},  {"Cell:", 4}};
  EXPECT_EQ(Tree(*document), expected);
  const UID story = document->Stories().begin()->first;
  const std::u16string text = document->Story(story)->text.Str();
  EXPECT_NE(text.find(U(value)), std::u16string::npos);
  EXPECT_NE(text.find(host::kAnchorMarker), std::u16string::npos);
  // The pass goes through all frames, as the picture has a frame besides the text frame and its
  // UID is not known here.
  bool picture = false;
  for (const auto& [uid, frame] : document->Frames()) picture = picture || frame.picture == png;
  EXPECT_TRUE(picture);

  // The walk compares the document's texts with the work paper's; a status of 1 for all four shows
  // that they were placed without a difference.
  CTaggedDocument(document).WalkTaggedElements(true, true);
  for (const char* id : {"Outer/1", "Inner/1", "F/1", "G/1"}) EXPECT_EQ(StatusOf(id), 1) << id;

  // Typing before the table moves the field in its cell along.
  document->BeginSequence("Typing");
  // Position 1 lies just behind the opening marker of Outer/1, so the "!" becomes part of that
  // stone's own text and of no field.
  document->InsertText(story, 1, u"!");
  document->EndSequence();
  CTaggedDocument(document).WalkTaggedElements(true, true);
  std::vector<XMLReference> elements;
  CTaggedDocument(document).CollectTaggedElements(elements);
  ASSERT_EQ(document->ElementAttribute(elements.front().uid, "ElementID"), "Outer/1");
  // It starts with a value other than the expected 2, so that the check fails if the call writes
  // nothing.
  int32_t outer = 4;
  ComputeElementStatus(elements.front(), "Outer/1", outer);
  EXPECT_EQ(outer, 2);  // the panel shows the highest status below a stone instead
  EXPECT_EQ(StatusOf("G/1"), 1);
  EXPECT_EQ(StatusOf("F/1"), 1);
}

TEST_F(InserterTest, InABoundStoryTheInsertionIsOneUndoStep) {
  LoadWorkPaper("T", "#S#",
                {Stone("#S#", "S/1", "<bold>s</bold>#F#<table create=\"1,1\">#G#</table>",
                       {Field("#F#", "F/1", "v"), Field("#G#", "G/1", "g")})});
  CHostDocument* document = FramedDocument();
  // The whole document as XML, so that a tag, table or attribute left behind by the undo would
  // show in the comparison.
  const std::string before = host::WriteDocumentXml(*document);
  ASSERT_TRUE(CDocumentInserter(true, 0).InsertWorkPaperItem("S/1", false));
  const UID story = document->Stories().begin()->first;
  // From the caret on: the stone's marker, "s", the field "v" in its markers, then the table
  // between two U+FFFE. Its cell holds "g" in markers and a return of its own. The last U+FEFF
  // closes the stone before "b". The bold tag leaves no characters.
  EXPECT_EQ(document->Story(story)->text.Str(), U("a\uFEFFs\uFEFFv\uFEFF\uFFFE\uFEFFg\uFEFF\r\uFFFE\uFEFFb\r"));
  const std::vector<std::pair<std::string, int>> expected = {{"Root:", 0},  {"Story:", 1}, {"S:S/1", 2}, {"F:F/1", 3},
                                                             {"Table:", 3}, {"Cell:", 4},  {"G:G/1", 5}};
  EXPECT_EQ(Tree(*document), expected);
  EXPECT_EQ(document->UndoName(), "Insert work paper");
  ASSERT_TRUE(document->Undo());
  EXPECT_EQ(host::WriteDocumentXml(*document), before);
}

TEST_F(InserterTest, ColumnsBecomeRowsOfTheTagStoneAndACellComesWrappedInItsTag) {
  LoadWorkPaper("T", "<textframe name=\"a\" left=10 top=10 width=100 height=100></textframe>",
                {Stone("#R#", "Row", "[$$COLUMN01|$$COLUMN02|$$COLUMN03]", {})});
  // The three columns cover three cases: a caption alone, an element ID with a wrapping tag, and
  // an element ID together with a picture.
  AddProperties(*Papers().GetActiveTemplate(), {{"Name", "Fields"},
                                                {"ColumnCount", "3"},
                                                {"Column1", "caption"},
                                                {"Column2", "unused caption"},
                                                {"Column2ElementID", "C/2"},
                                                {"Column2Tag", "<bold>$$FIELD</bold>"},
                                                {"Column3", "c3"},
                                                {"Column3ElementID", "C/3"},
                                                {"Column3Picture", "pic.png"}});
  // Rows are appended behind the template's text, after the tag stone itself.
  Papers().GetActiveTemplate()->GetStone(0)->worker()->SetCopyType(4);
  ASSERT_TRUE(CDocumentInserter(false, 0).InsertWorkPaperItem("T", true));
  CHostDocument* document = Documents().Front();
  const UID story = document->Stories().begin()->first;
  // Column 2's element ID gives its field, whose text is the caption;
  // column 3's picture wins over its element ID.
  const std::u16string rows =
      U("\uFEFF[$$COLUMN01|$$COLUMN02|$$COLUMN03]\uFEFF\uFEFF[caption|\uFEFFunused caption\uFEFF|pic.png]\uFEFF");
  EXPECT_EQ(document->Story(story)->text.Str(), rows + u"\r");

  // The caret goes behind the last marker and before the story's final return, so the cell lands
  // outside both rows.
  const auto end = static_cast<int32_t>(rows.size());
  document->Select({host::CSelection::Kind::kText, story, end, end, host::kInvalidUID});
  CDocumentInserter inserter(true, 0);
  // C/2 belongs to no stone or field given to LoadWorkPaper; it is known only as the element ID of
  // column 2.
  ASSERT_TRUE(inserter.InsertWorkPaperItem("C/2", false));
  EXPECT_EQ(document->Story(story)->text.Str(), rows + U("\uFEFFunused caption\uFEFF\r"));
  // The column's tag makes the cell bold.
  const host::AttributeMap cell = document->Story(story)->characters.At(end + 1);
  const auto style = cell.find("kTextAttrFontStyleBoss");
  ASSERT_NE(style, cell.end());
  EXPECT_EQ(std::get<std::string>(style->second), "Bold");
  EXPECT_FALSE(inserter.InsertWorkPaperItem("none", false));
}

TEST_F(InserterTest, AFieldIsPlacedAsItsMarkerAndMissingPiecesInsertNothing) {
  LoadWorkPaper("T", "#F#", {Field("#F#", "F/1", "field text")});
  CHostDocument* document = FramedDocument();
  CDocumentInserter inserter(true, 0);
  // The caret stands between "a" and "b", so the field and its two markers land there.
  ASSERT_TRUE(inserter.InsertWorkPaperItem("F/1", false));
  const UID story = document->Stories().begin()->first;
  EXPECT_EQ(document->Story(story)->text.Str(), U("a\uFEFFfield text\uFEFFb\r"));
  // No tag stone: nothing with columns.
  EXPECT_FALSE(inserter.InsertWorkPaperItem("T", true));
  EXPECT_FALSE(inserter.InsertTemplate(nullptr, false));
  // Neither refused call may have touched the story: the text is the same as after the first
  // insertion.
  EXPECT_EQ(document->Story(story)->text.Str(), U("a\uFEFFfield text\uFEFFb\r"));
}

TEST_F(InserterTest, ProcessingMessagesShowInOneAlertAndThePartialTextIsStillInserted) {
  LoadWorkPaper("T", "t #S#", {Stone("#S#", "S/1", "s", {})});
  // A stone without a worker cannot be processed.
  Papers().GetActiveTemplate()->AddChild(
      std::make_unique<CFormatWorkerWrapper_Stone>(&Papers(), Papers().GetActiveTemplate()));
  CHostDocument* document = FramedDocument();
  // The insertion still answers true; the failure is visible only in the messages.
  ASSERT_TRUE(CDocumentInserter(true, 0).InsertWorkPaperItem("T", false));
  const std::string shown = out.str();
  // Both the failing stone's message and the one from the template around it must be in the alert.
  EXPECT_NE(shown.find("in CStoneProcessor::ProcessStone!\nProcessStone failed"), std::string::npos) << shown;
  EXPECT_NE(shown.find("ProcessTemplate failed!\n"), std::string::npos) << shown;
  EXPECT_EQ(document->Stories().size(), 1u);
}

}  // namespace
}  // namespace vexo
