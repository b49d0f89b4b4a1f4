// The convert worker writes tag markup into a layout document.
#include "indesign/document/convert/plug_in_convert.h"

#include <gtest/gtest.h>
#include <magick/api.h>

#include <cstdio>
#include <map>
#include <vector>

#include "convert/tag/tag_convert_worker.h"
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

// Stands in for picture lookup: it answers with an empty string whatever it is asked and counts
// the requests, so a test can check how often a conversion asks.
class CountingResolver : public CPictureResolver {
 public:
  std::string ResolvePicture(const std::string&) override {
    ++calls;
    return {};
  }
  int calls = 0;
};

// Expected texts are written as UTF-8 and compared as UTF-16, the form in which a story keeps its
// text. A character beyond the basic plane therefore takes two positions in a story.
std::u16string U(const std::string& text) { return MultiByteToWide(text, CodePage::kUtf8); }

// Gives a test an empty document list and one call, Convert, that takes markup through the whole
// path from reader to worker to document. The inherited panel fixture supplies the work paper and
// the text stream that alerts are read from.
struct ConvertFixture : ::testing::Test, test::PanelFixture {
  host::CSubject signals;
  // Built from signals, so it has to be declared after it; members are constructed in the order of
  // declaration and destroyed in reverse.
  host::CDocumentList documents{signals};
  CountingResolver resolver;

  // A new document whose one story, in a frame, holds "ab".
  CHostDocument* DocumentWithAStory(UID* story) {
    CHostDocument* document = documents.New();
    // The setup has a sequence of its own, so undoing a later conversion stops at this state and
    // does not take the story away as well.
    document->BeginSequence("setup");
    *story = document->CreateStory();
    // The story is in a frame before any text is inserted. Its text then reads "ab\r", because the
    // story keeps a closing paragraph mark of its own.
    document->CreateFrame({0, 0, 100, 100}, *story);
    document->InsertText(*story, 0, U("ab"));
    document->EndSequence();
    return document;
  }

  // Converts into a new A4 document, or into the story at the index.
  CHostDocument* Convert(const std::string& markup, CHostDocument* into = nullptr, UID story = 0, int32_t index = 0) {
    // The target has to be chosen before the reader is connected, since GetDocument is asked for
    // it straight afterwards. With a null document the story and index arguments are ignored.
    CPlugInConvert worker;
    worker.picture_resolver = &resolver;
    if (into == nullptr) {
      // The size is in millimetres and becomes whole twips: 210 mm is 11905.5 twips, kept as
      // 11905, which gives the 595.25 points that the first test expects. In the same way 297 mm
      // gives 16837 twips and 841.85 points.
      worker.CreateDocument(210, 297, documents);
    } else {
      worker.SetDocument(into);
      // Start and end are the same index, so the selection is a caret and covers no text that the
      // insertion could replace.
      into->Select({host::CSelection::Kind::kText, story, index, index, host::kInvalidUID});
      worker.BindToTextPosition(story, index);
    }
    CTagConvertWorker reader(nullptr);
    // This has to be an EXPECT: the ASSERT macros return without a value, which does not compile
    // in a function that returns a pointer.
    EXPECT_TRUE(reader.Connect(&worker));
    CHostDocument* document = worker.GetDocument();
    // The sequence stays open until FinishDocument is through, so whatever the worker still does
    // at the end belongs to the same undo step. The undo tests rely on this, as they call Undo
    // once and compare the whole document.
    document->BeginSequence("Insert work paper");
    reader.Convert(markup, "", 6);
    reader.Disconnect();
    worker.FinishDocument();
    document->EndSequence();
    return document;
  }

  static std::u16string StoryText(const CHostDocument& document, UID story) {
    return document.Story(story)->text.Str();
  }
  // Returns the first story even if the count is wrong, since the expectation records the failure
  // without leaving the function. Use it for documents made by Convert, which hold one story
  // however many joined frames show it.
  static UID OnlyStory(const CHostDocument& document) {
    EXPECT_EQ(document.Stories().size(), 1u);
    return document.Stories().begin()->first;
  }
};

using test::WritePicture;

// Frame b names a in its join, so both show one story and their texts run together with a single
// closing paragraph mark.
TEST_F(ConvertFixture, TwoJoinedFramesMakeAnA4PageWithOneStory) {
  CHostDocument* document = Convert(
      "<metrics name=\"Inch\"><textframe name=\"a\" left=1 top=1 width=3 height=2 ypos=1>first"
      "</textframe><textframe name=\"b\" left=1 top=4 width=3 height=2 join=\"a\" ypos=1>second</textframe>");
  EXPECT_DOUBLE_EQ(document->page.right, 595.25);
  EXPECT_DOUBLE_EQ(document->page.bottom, 841.85);
  const UID story = OnlyStory(*document);
  EXPECT_EQ(StoryText(*document, story), U("firstsecond\r"));
  ASSERT_EQ(document->FramesOf(story).size(), 2u);
  test::TempFolder folder;
  ASSERT_TRUE(host::SaveDocument(*document, folder / "a4.xml"));
  // The geometry is read back from the saved file by an outside tool, so the units are checked
  // apart from the document classes. An inch is 72 points: left=1 and top=1 give 72 and 72, and
  // top=4 gives 288. The final "true" says that the second frame names the first as its
  // predecessor.
  const auto geometry = test::RunTool(
      "xmllint",
      {"--xpath",
       "concat(/document/page/@width,' ',/document/page/@height,' ',count(/document/stories/story),' ',"
       "/document/spread/frame[1]/@left,' ',/document/spread/frame[1]/@top,' ',/document/spread/frame[2]/@top,' ',"
       "/document/spread/frame[2]/@previous = /document/spread/frame[1]/@uid)",
       folder / "a4.xml"});
  EXPECT_EQ(geometry.output, "595.25 841.85 1 72 72 288 true\n");
}

// Follows a field inside two stones through the element tree, the story text, the statuses and the
// stored checksum, which all have to agree on the same nesting.
TEST_F(ConvertFixture, NestedStonesAndFieldsGiveNestedElementsWithTheirStatuses) {
  // The value has characters that are special in markup and one that needs four bytes in UTF-8 and
  // two units in UTF-16. It comes from the work paper, not from the markup, so it must arrive as
  // literal text.
  const std::string value = "a < b & c \xF0\x9F\x98\x80";
  LoadWorkPaper(
      "T", "#O#",
      {Stone("#O#", "Outer/1", "pre #I#", {Stone("#I#", "Inner/start,2", "in#F#", {Field("#F#", "F/1", value)})})});
  // The stones come as start and end tags around their content, while the field is a single tag
  // whose text is looked up by name. The ends have to close in reverse order, the inner stone
  // first.
  CHostDocument* document = Convert(
      "<textframe name=\"a\" left=10 top=10 width=100 height=100>"
      "<field name=\"Outer/1\" type=stone start>pre "
      "<field name=\"Inner/start,2\" type=stone start>in<field name=\"F/1\" type=field>"
      "<field name=\"Inner/start,2\" type=stone end>"
      "<field name=\"Outer/1\" type=stone end></textframe>");
  const UID story = OnlyStory(*document);
  std::vector<std::pair<std::string, int>> tree;
  // The walk reports a parent before its children, so tag and depth together fix the shape of the
  // tree. Root and Story have no ElementID, which leaves nothing behind their colon.
  document->WalkElements(document->RootElement(), [&](const host::CElementData& element, int depth) {
    tree.emplace_back(element.tag + ":" + document->ElementAttribute(element.uid, "ElementID"), depth);
  });
  const std::vector<std::pair<std::string, int>> expected = {
      {"Root:", 0}, {"Story:", 1}, {"Outer:Outer/1", 2}, {"Inner:Inner/start,2", 3}, {"F:F/1", 4}};
  EXPECT_EQ(tree, expected);
  // An element puts one U+FEFF into the text at its start and one at its end. The three starts
  // stand before "pre ", "in" and the value; the three ends follow the value in a row, because
  // field, inner and outer element close at the same place.
  EXPECT_EQ(StoryText(*document, story), U("\uFEFFpre \uFEFFin\uFEFF") + U(value) + U("\uFEFF\uFEFF\uFEFF\r"));
  EXPECT_EQ(StatusOf("Outer/1"), 1);
  EXPECT_EQ(StatusOf("Inner/start,2"), 1);
  EXPECT_EQ(StatusOf("F/1"), 1);
  intptr_t checksum = 0;
  ASSERT_TRUE(Papers().GetDataByElementID("F/1", checksum));
  // The checksum is taken over the UTF-16 text. The cast reduces the stored pointer-sized number
  // to the 32 bits that TextChecksum is compared in.
  EXPECT_EQ(static_cast<uint32_t>(checksum), TextChecksum(U(value)));
  EXPECT_EQ(resolver.calls, 2);  // pic_1 and pic_2, once for the whole conversion
}

// An XML name cannot begin with a digit, so "1bad" gives no tag. The value is still inserted, and
// the missing U+FEFF on both sides shows that no element was made around it.
TEST_F(ConvertFixture, AFieldWithoutAValidNameKeepsItsTextUntagged) {
  LoadWorkPaper("T", "#F#", {Field("#F#", "1bad", "kept")});
  CHostDocument* document =
      Convert("<textframe name=\"a\" left=10 top=10 width=100 height=100><field name=\"1bad\" type=field>");
  EXPECT_EQ(StoryText(*document, OnlyStory(*document)), U("kept\r"));
}

TEST_F(ConvertFixture, ParagraphEndsLineBreaksAndTabsAreTheHostsOwnCharacters) {
  CHostDocument* document = Convert(
      "<textframe name=\"a\" left=10 top=10 width=100 height=100>a<p><par align=\"right\">b<l>c<tab>d</textframe>");
  const UID story = OnlyStory(*document);
  // The positions are a 0, \r 1, b 2, \n 3, c 4, \t 5, d 6 and the closing \r 7. A paragraph's
  // range includes its mark and its end is exclusive, hence 0 to 2 and 2 to 8 below.
  EXPECT_EQ(StoryText(*document, story), U("a\rb\nc\td\r"));
  // The line break stays inside the second paragraph, which alone is right-aligned.
  EXPECT_EQ(document->ParagraphAt(story, 0), std::make_pair(0, 2));
  EXPECT_EQ(document->ParagraphAt(story, 3), std::make_pair(2, 8));
  // Answers -1 for a paragraph without the attribute, which keeps "not set" apart from a stored
  // alignment of 0.
  const auto alignment = [&](int32_t index) {
    const host::AttributeMap paragraph = document->Story(story)->paragraphs.At(index);
    const auto found = paragraph.find("kTextAttrAlignmentBoss");
    return found == paragraph.end() ? int64_t{-1} : std::get<int64_t>(found->second);
  };
  // The first paragraph may have another alignment or none at all; what matters is that the right
  // alignment set after its end did not reach back to it.
  EXPECT_NE(alignment(0), 2);
  EXPECT_EQ(alignment(2), 2);
  EXPECT_EQ(alignment(5), 2);
}

// Uses a locked story to make the host refuse changes. SetFontStyle passes the refusal on as its
// result and shows nothing, while the formatting that comes through markup raises alerts.
TEST_F(ConvertFixture, FormattingTheHostRefusesIsShownAndFontStylesAnswerTheHostsResult) {
  CHostDocument* document = documents.New();
  document->BeginSequence("setup");
  const UID story = document->CreateStory();
  document->CreateFrame({0, 0, 100, 100}, story);
  document->InsertText(story, 0, U("ab"));
  // The character style has to exist beforehand, because the markup below selects Mark without
  // defining it.
  document->AddStyle(false, {"Mark", {}, {}});
  document->EndSequence();
  CPlugInConvert worker;
  worker.SetDocument(document);
  worker.BindToTextPosition(story, 1);
  EXPECT_TRUE(worker.SetFontStyle(1));
  document->Story(story)->locked = true;
  EXPECT_FALSE(worker.SetFontStyle(1));
  EXPECT_FALSE(worker.SetFontStyle(0));
  EXPECT_TRUE(out.str().empty()) << out.str();

  // One run through the markup sets off all four messages: paragraph style, character style, font
  // and tab stop are each tried on the locked story, so a refusal does not end the conversion.
  Convert(
      "<style name=\"Body\" type=\"Paragraph\"><font size=9></style><style select=\"Body\">"
      "<style select=\"Mark\" type=\"Character\">x</style><font name=\"Arial\"><tab pos=20>",
      document, story, 1);
  const std::string shown = out.str();
  for (const char* message : {"alert: (stop) SnpTextModelHelper::ApplyOverrides failed to apply character attributes",
                              "alert: (stop) CPlugInConvert::ApplyOverrides failed to apply character attributes",
                              "alert: Error:applyParStyleCmd", "alert: Error:applyCharStyleCmd"}) {
    EXPECT_NE(shown.find(message), std::string::npos) << message << "\n" << shown;
  }
  // The lock refuses text as well as formatting, so the x from the markup is missing.
  EXPECT_EQ(StoryText(*document, story), U("ab\r"));
  // Without the lock the same markup applies quietly.
  document->Story(story)->locked = false;
  // The stream collects output over the whole test. Without emptying it, the alerts of the locked
  // pass would still be found by the next check.
  out.str("");
  Convert("<style select=\"Mark\" type=\"Character\">x</style><font name=\"Arial\"><tab pos=20>", document, story, 1);
  EXPECT_EQ(out.str().find("alert:"), std::string::npos) << out.str();
  EXPECT_EQ(StoryText(*document, story), U("axb\r"));
  // Text behind the character style's end is back in the root character style.
  Convert("<style select=\"Mark\" type=\"Character\">m</style>n", document, story, 3);
  EXPECT_EQ(StoryText(*document, story), U("axbmn\r"));
  // Gives "-" where the run has no character style attribute. The name "[No character style]" for
  // the n at index 4 thus means that the root style was applied there, not that the attribute is
  // absent.
  const auto character_style = [&](int32_t index) {
    const host::AttributeMap run = document->Story(story)->characters.At(index);
    const auto found = run.find(host::kCharacterStyleAttribute);
    return found == run.end() ? std::string("-") : std::get<std::string>(found->second);
  };
  EXPECT_EQ(character_style(3), "Mark");
  EXPECT_EQ(character_style(4), "[No character style]");
}

// Calls the worker directly, without markup, to pin down the units and the meaning of -1. Lengths
// come in twips and are stored in points, a twentieth of the number.
TEST_F(ConvertFixture, ParagraphFormatsReachTheParagraphAtTheInsertionIndex) {
  UID story = 0;
  CHostDocument* document = DocumentWithAStory(&story);
  CPlugInConvert worker;
  worker.SetDocument(document);
  worker.BindToTextPosition(story, 1);
  // Reads the paragraph that holds index 1 and returns the value as printed text, with "-" for an
  // attribute that is not set.
  const auto paragraph = [&](const char* name) {
    const host::AttributeMap attributes = document->Story(story)->paragraphs.At(1);
    const auto found = attributes.find(name);
    return found == attributes.end() ? std::string("-") : ::testing::PrintToString(found->second);
  };
  // Wraps the number in the host's value type before printing. The printed form of a variant shows
  // which alternative it holds, so a plain double printed directly would not match.
  const auto number = [](double value) { return ::testing::PrintToString(host::AttributeValue(value)); };

  // Spacing and keep options are set, and the host answers false for both.
  EXPECT_FALSE(worker.SetParagraphSpacing(240, 120, 0, 0));
  EXPECT_EQ(paragraph("kTextAttrSpaceBeforeBoss"), number(12));
  EXPECT_EQ(paragraph("kTextAttrSpaceAfterBoss"), number(6));
  EXPECT_EQ(paragraph("kTextAttrAutoLeadBoss"), number(1.2));
  // The two -1 values leave the space before at 12, and the third argument alone changes the
  // leading.
  EXPECT_FALSE(worker.SetParagraphSpacing(-1, -1, 2880, 0));
  EXPECT_EQ(paragraph("kTextAttrAutoLeadBoss"), number(0.508));
  EXPECT_EQ(paragraph("kTextAttrSpaceBeforeBoss"), number(12));
  EXPECT_FALSE(worker.SetParagraphKeep(1, -1, 1));  // each condition excludes the other
  EXPECT_EQ(paragraph("kTextAttrKeepTogetherBoss"), "-");
  EXPECT_EQ(paragraph("kTextAttrKeepLinesBoss"), "-");
  // A 0 is a real setting and stores false, unlike -1, so after this call the attribute that was
  // absent above exists.
  EXPECT_FALSE(worker.SetParagraphKeep(0, 1, -1));
  EXPECT_EQ(paragraph("kTextAttrKeepTogetherBoss"), ::testing::PrintToString(host::AttributeValue(false)));

  // An indent of -1 is absent and keeps the paragraph's value.
  EXPECT_TRUE(worker.SetIndents(100, 300, 50));
  EXPECT_TRUE(worker.SetIndents(200, -1, -1));
  EXPECT_EQ(paragraph("kTextAttrIndentBLBoss"), number(10));
  EXPECT_EQ(paragraph("kTextAttrIndentBRBoss"), number(15));
  EXPECT_EQ(paragraph("kTextAttrIndent1LBoss"), number(2.5));

  // A paragraph style defined here gives the paragraph its indents too.
  CStyleDefinition body("Body");
  body.type = 1;
  body.left_indent = 400;
  body.first_indent = 0;
  EXPECT_TRUE(worker.DefineStyle(&body));
  ASSERT_NE(document->FindParagraphStyle("Body"), nullptr);
  EXPECT_EQ(paragraph("kTextAttrIndentBLBoss"), number(20));
  EXPECT_EQ(paragraph("kTextAttrIndentBRBoss"), number(15));
  EXPECT_EQ(paragraph("kTextAttrIndent1LBoss"), number(0));

  // Bold and italic are kept side by side; bold off keeps the italic.
  int32_t typed = 2;  // where the first x lands
  // The style shows on text inserted after it was set, so the helper types one x and reads the run
  // at that character. It must be called once per style, since the index moves on by one each
  // time.
  const auto font_style = [&] {
    worker.InsertText("x", 0);
    const host::AttributeMap run = document->Story(story)->characters.At(typed++);
    const auto found = run.find("kTextAttrFontStyleBoss");
    return found == run.end() ? std::string("-") : std::get<std::string>(found->second);
  };
  // The order of the rows matters, as a step starts from the state before it: 3 adds italic, 1
  // adds bold, 2 takes bold away, 4 takes italic away and -1 clears both.
  const std::vector<std::pair<int32_t, std::string>> styles = {{3, "Italic"},      {1, "Bold Italic"}, {2, "Italic"},
                                                               {1, "Bold Italic"}, {4, "Bold"},        {-1, "Regular"}};
  for (const auto& [style, shown] : styles) {
    EXPECT_TRUE(worker.SetFontStyle(style));
    EXPECT_EQ(font_style(), shown) << style;
  }
}

// The second half inserts the same markup again into the same document and checks that the
// existing swatch and paragraph style are found by name and not added twice.
TEST_F(ConvertFixture, FormattingBecomesRunsAndASecondInsertionAddsNoSwatchOrStyle) {
  const std::string markup =
      "<style name=\"Body\" type=\"Paragraph\"><font size=9></style>"
      "<textframe name=\"a\" left=10 top=10 width=100 height=100><style select=\"Body\">"
      "<bold>b<italic>bi</italic></bold><tab><font color=\"red\">r</font><p></textframe>";
  CHostDocument* document = Convert(markup);
  const UID story = OnlyStory(*document);
  const auto& runs = document->Story(story)->characters.Runs();
  std::vector<std::string> styles;
  for (const auto& run : runs) {
    const auto style = run.attributes.find("kTextAttrFontStyleBoss");
    const auto color = run.attributes.find("kTextAttrColorBoss");
    // A run is written as style/colour/length with "-" for what is not set. "Bold Italic/-/2" is
    // therefore the two characters "bi", without a colour of their own.
    styles.push_back((style == run.attributes.end() ? "-" : std::get<std::string>(style->second)) + "/" +
                     (color == run.attributes.end() ? "-" : std::get<std::string>(color->second)) + "/" +
                     std::to_string(run.length));
  }
  EXPECT_NE(std::find(styles.begin(), styles.end(), "Bold/-/1"), styles.end()) << ::testing::PrintToString(styles);
  EXPECT_NE(std::find(styles.begin(), styles.end(), "Bold Italic/-/2"), styles.end())
      << ::testing::PrintToString(styles);
  EXPECT_NE(std::find(styles.begin(), styles.end(), "Regular/C=0 M=100 Y=100 K=0/2"), styles.end())
      << ::testing::PrintToString(styles);
  EXPECT_EQ(StoryText(*document, story).substr(0, 5), U("bbi\tr"));
  ASSERT_NE(document->FindParagraphStyle("Body"), nullptr);
  // The counts are copied as numbers before the second conversion, because it changes the very
  // document they are read from.
  const size_t swatches = document->Swatches().size();
  const size_t paragraph_styles = document->ParagraphStyles().size();
  Convert(markup, document, story, 0);
  EXPECT_EQ(document->Swatches().size(), swatches);
  EXPECT_EQ(document->ParagraphStyles().size(), paragraph_styles);
}

// Selecting "Normal" is a special case: it changes the workspace's defaults for new text and
// applies no paragraph style to the story, so the attribute must be absent there.
TEST_F(ConvertFixture, NormalSetsTheWorkspacesDefaultTextStyleAndLeavesTheText) {
  CHostDocument* document =
      Convert("<textframe name=\"a\" left=10 top=10 width=100 height=100><style select=\"Normal\">x</textframe>");
  const host::CWorkspace::DefaultTextStyle expected{"[No paragraph style]", {{"kTextAttrPointSizeBoss", 7.0}}};
  EXPECT_TRUE(root.GetWorkspace()->default_text_style == expected);
  const host::AttributeMap paragraph = document->Story(OnlyStory(*document))->paragraphs.At(0);
  EXPECT_EQ(paragraph.count(host::kParagraphStyleAttribute), 0u);
}

// Runs the same table through both targets, a frame on a new page and a caret in an existing
// story, because the surrounding text differs while the grid must not.
TEST_F(ConvertFixture, AddedRowsKeepTheirOrderWithHeaderFillAndBorders) {
  const std::string table =
      "<table create=\"1,2\"><table rowcol=\"1,1\" header=\"1\" cellcolor=\"red\" borderwidth=\"20,20,20,20\">"
      "<table rowcol=\"1,1\">H1<table rowcol=\"1,2\">H2"
      "<table addrow><table rowcol=\"2,1\">r2"
      "<table addrow><table rowcol=\"3,1\">r3</table>";
  for (const bool bound : {false, true}) {
    SCOPED_TRACE(bound ? "bound" : "frame");
    CHostDocument* document = nullptr;
    UID story = 0;
    if (bound) {
      document = DocumentWithAStory(&story);
      // The caret is at index 1 of "ab", so the table goes between a and b. The return value is
      // not needed, as the conversion works on the document passed in.
      Convert(table + "after", document, story, 1);
    } else {
      document = Convert("<textframe name=\"a\" left=10 top=10 width=100 height=100>" + table + "after</textframe>");
      story = OnlyStory(*document);
    }
    ASSERT_EQ(document->Story(story)->tables.size(), 1u);
    const UID uid = document->Story(story)->tables[0];
    const host::CTableData& grid = *document->Table(uid);
    // The table starts with one row and two columns, and two addrow tags bring it to three rows.
    // Cells are numbered row by row, so cells[0] holds H1 and cells[1] holds H2.
    EXPECT_EQ(grid.rows, 3);
    EXPECT_EQ(grid.header_rows, 1);
    EXPECT_EQ(grid.cells[0].fill, "C=0 M=100 Y=100 K=0");
    // 20 mm arrive as 1133 twips, drawn as 56.65 points.
    EXPECT_NEAR(grid.cells[0].stroke_weight[0], 56.65, 1e-9);
    // Cell strokes are drawn at 70 per cent of their colour; a cell without
    // border widths keeps the full colour.
    for (int side = 0; side < 4; ++side) EXPECT_DOUBLE_EQ(grid.cells[0].stroke_tint[side], 70.0);
    EXPECT_DOUBLE_EQ(grid.cells[1].stroke_tint[0], 100.0);
    // The table's text lies between two U+FFFE marks, and a cell ends with its own \r. The second
    // cells of rows two and three are empty and leave a bare \r, six in all.
    const std::u16string cells = U("\uFFFEH1\rH2\rr2\r\rr3\r\r\uFFFE");
    if (bound) {
      EXPECT_EQ(StoryText(*document, story), U("a") + cells + U("afterb\r"));
    } else {
      EXPECT_EQ(StoryText(*document, story), cells + U("after\r"));
    }
  }
}

// Checks one table in four ways: the order of elements in memory, the order in the saved file, the
// reopened document and a single Undo.
TEST_F(ConvertFixture, ATableBoundBetweenElementsTakesItsPlaceInTextOrderAndTheSavedFileKeepsIt) {
  LoadWorkPaper("T", "#F#", {Field("#F#", "F/1", "in a cell"), Field("#G#", "G/1", "added row")});
  CHostDocument* document = documents.New();
  document->BeginSequence("setup");
  const UID story = document->CreateStory();
  document->CreateFrame({0, 0, 100, 100}, story);
  document->AddElement(document->RootElement(), host::CElementData::Kind::kStory, "Story", story);
  document->InsertText(story, 0, U("ab"));
  // The later range is tagged first. Tagging adds marker characters to the text, so tagging a
  // first would move b away from index 1.
  document->TagRange(story, 1, 2, "After");
  document->TagRange(story, 0, 1, "Before");
  document->EndSequence();
  const std::string before = host::WriteDocumentXml(*document);
  // The caret stands between the two elements: "\uFEFFa\uFEFF|\uFEFFb\uFEFF".
  Convert(
      "<table create=\"1,2\"><table rowcol=\"1,2\"><field name=\"F/1\" type=field><table addrow>"
      "<table rowcol=\"2,1\"><field name=\"G/1\" type=field></table>",
      document, story, 3);
  std::vector<std::string> order;
  // Builds one line per element, indented by depth. Only elements with a cell number of 0 or more
  // get it appended, which gives names such as Cell2.
  document->WalkElements(document->RootElement(), [&](const host::CElementData& element, int depth) {
    order.push_back(std::string(static_cast<size_t>(depth), ' ') + element.tag +
                    (element.cell >= 0 ? std::to_string(element.cell) : ""));
  });
  // Cell numbers run row by row from 0: row 1, column 2 is cell 1 and holds F; row 2, column 1 is
  // 1 * 2 + 0 = cell 2 and holds G. Cell0 and Cell3 have elements although they are empty.
  const std::vector<std::string> expected = {"Root",  " Story",   "  Before", "  Table",  "   Cell0", "   Cell1",
                                             "    F", "   Cell2", "    G",    "   Cell3", "  After"};
  EXPECT_EQ(order, expected);

  test::TempFolder folder;
  ASSERT_TRUE(host::SaveDocument(*document, folder / "bound.xml"));
  const auto lint = test::RunTool("xmllint", {"--noout", folder / "bound.xml"});
  EXPECT_EQ(lint.exit_code, 0) << lint.output;
  // The story's elements in the file, in the order the text has them.
  const auto listed =
      test::RunTool("xmllint", {"--xpath",
                                "concat(//element[@kind=2]/element[1]/@tag,' ',//element[@kind=2]/element[2]/@tag,' ',"
                                "//element[@kind=2]/element[3]/@tag,' ',//element[@kind=3]/element[2]/element/@tag,' ',"
                                "//element[@kind=3]/element[3]/@cell,' ',//element[@kind=3]/element[3]/element/@tag)",
                                folder / "bound.xml"});
  // XPath counts positions from 1 while the cell attribute counts from 0, so the third cell
  // element of the table carries the number 2.
  EXPECT_EQ(listed.output, "Before Table After F 2 G\n");
  std::string error;
  auto reopened = host::OpenDocument(folder / "bound.xml", error);
  ASSERT_NE(reopened, nullptr) << error;
  EXPECT_EQ(host::WriteDocumentXml(*reopened), host::WriteDocumentXml(*document));
  // The reopened document finds the cell's field where the text has it.
  const UID table = reopened->Story(story)->tables[0];
  // Row 1, column 0 begins with the field's U+FEFF marker; the + 1 steps behind it, to a position
  // inside the element.
  const UID field = reopened->ElementAt(story, reopened->CellStart(table, 1, 0) + 1);
  EXPECT_EQ(reopened->Element(field)->tag, "G");
  EXPECT_EQ(reopened->Element(reopened->Element(field)->parent)->cell, 2);
  ASSERT_TRUE(document->Undo());
  EXPECT_EQ(host::WriteDocumentXml(*document), before);
}

// A picture goes straight into a frame that is still empty. Behind text, or in a table cell, it
// gets an inline frame anchored in the story.
TEST_F(ConvertFixture, PicturesLandInAnEmptyFrameInlineAndInACell) {
  test::TempFolder folder;
  const std::string png = folder / "p.png";
  const std::string jpeg = folder / "p.jpg";
  ASSERT_TRUE(WritePicture(png, 40, 20));
  ASSERT_TRUE(WritePicture(jpeg, 30, 30));
  const std::string broken = folder.Write("broken.png", "not a picture");
  CHostDocument* document = Convert(
      "<textframe name=\"a\" left=10 top=10 width=100 height=100><image name=\"" + png +
      "\"></textframe><textframe name=\"b\" left=10 top=200 width=100 height=100>x<image name=\"" + jpeg +
      "\"><image name=\"" + broken + "\"><table create=\"1,1\"><image name=\"" + png + "\"></table></textframe>");
  std::vector<std::string> placed;
  int empty_inline = 0;
  for (const auto& [uid, frame] : document->Frames()) {
    // The unreadable file leaves an anchored frame without a picture, and this counter is what
    // finds it.
    if (frame.anchor_story != host::kInvalidUID && frame.picture.empty()) ++empty_inline;
    if (!frame.picture.empty()) {
      placed.push_back(std::string(frame.anchor_story == host::kInvalidUID ? "frame " : "inline ") +
                       frame.picture.substr(frame.picture.size() - 3) + " " +
                       std::to_string(static_cast<int>(frame.bounds.right - frame.bounds.left)) + "x" +
                       std::to_string(static_cast<int>(frame.bounds.bottom - frame.bounds.top)));
    }
  }
  // The cell's frame shrinks to its fitted picture; an inline frame in text stays 100 points square.
  EXPECT_EQ(placed, (std::vector<std::string>{"frame png 283x283", "inline jpg 100x100", "inline png 100x50"}))
      << ::testing::PrintToString(placed);
  EXPECT_EQ(empty_inline, 1);
}

// The markup mixes a colour, bold, a table and nested elements, so the one undo has to take back
// changes in several parts of the document, not in the text alone.
TEST_F(ConvertFixture, UndoOfTheInsertionRestoresTheDocument) {
  UID story = 0;
  CHostDocument* document = DocumentWithAStory(&story);
  const std::string before = host::WriteDocumentXml(*document);
  LoadWorkPaper("T", "#S#", {Stone("#S#", "S/1", "s#F#", {Field("#F#", "F/1", "value")})});
  Convert(
      "<font color=blue><bold>x</bold></font><table create=\"2,2\">c</table>"
      "<field name=\"S/1\" type=stone start>s<field name=\"F/1\" type=field><field name=\"S/1\" type=stone end>",
      document, story, 1);
  // Makes sure that the conversion changed something; otherwise the comparison after Undo would
  // hold without proving anything.
  EXPECT_NE(host::WriteDocumentXml(*document), before);
  ASSERT_TRUE(document->Undo());
  EXPECT_EQ(host::WriteDocumentXml(*document), before);
}

// Red is in the lowest byte, so 0x0000FF is pure red and 0xFFFF00 is cyan. Percentages are
// rounded: 0x0000FE has K = 1 - 254/255, about 0.4 per cent, and shares the name of pure red,
// while 0x808080 has about 49.8 and becomes K=50. Black is expressed by K alone.
TEST(SwatchNames, FollowTheRoundedCmykPercentages) {
  const struct {
    int32_t rgb;
    const char* name;
  } cases[] = {{0x0000FF, "C=0 M=100 Y=100 K=0"}, {0x0000FE, "C=0 M=100 Y=100 K=0"}, {0xFFFFFF, "C=0 M=0 Y=0 K=0"},
               {0x000000, "C=0 M=0 Y=0 K=100"},   {0x808080, "C=0 M=0 Y=0 K=50"},    {0xFFFF00, "C=100 M=0 Y=0 K=0"}};
  for (const auto& row : cases) EXPECT_EQ(FormatCmykSwatchName(row.rgb), row.name) << row.rgb;
}

}  // namespace
}  // namespace vexo
