// Tagged elements of a layout document and their statuses in the panel.
#include "indesign/document/tagged_document.h"

#include <gtest/gtest.h>

#include "convert/tag/tag_convert_worker.h"
#include "indesign/document/convert/plug_in_convert.h"
#include "panel_fixture.h"
#include "platform/os/code_page.h"

namespace vexo {
namespace {

using host::CHostDocument;
using host::UID;

// Lets tests write characters as UTF-8 byte escapes. For example, F0 9F 98 80 becomes the two
// UTF-16 units D83D DE00.
std::u16string U(const std::string& text) { return MultiByteToWide(text, CodePage::kUtf8); }

// Tabs, line ends, byte order marks, U+FFFE and the object placeholder U+FFFC add nothing to the
// checksum, while order, spaces and a plain < do. The two emoji compared further down share their
// first unit, D83D, and differ only in the second, DE00 against DE01, so a checksum that skipped
// the second would find them equal.
TEST(TaggedChecksums, LeaveOutWhatNoReaderSeesAndKeepWhatTheyDo) {
  const uint32_t plain = TextChecksum(u"ab");
  const struct {
    std::u16string text;
    bool same;
  } cases[] = {
      {u"a\tb", true}, {u"a\r\nb", true}, {u"a\uFEFFb\uFEFF", true}, {u"\uFFFEa\rb\r\uFFFE", true}, {u"a\uFFFCb", true},
      {u"a<b", false}, {u"ba", false},    {u"ab ", false},
  };
  for (const auto& row : cases)
    EXPECT_EQ(TextChecksum(row.text) == plain, row.same) << WideToMultiByte(row.text, CodePage::kUtf8);
  // Both units of a character beyond the basic plane count.
  EXPECT_NE(TextChecksum(U("\xF0\x9F\x98\x80")), TextChecksum(U("\xF0\x9F\x98\x81")));
  EXPECT_EQ(TextChecksum(u""), 0u);

  // TextChecksum keeps a <, as the a<b row shows; this variant drops everything from < to >.
  // Without a closing > the rest of the text goes, so both inputs come down to ab.
  EXPECT_EQ(CTaggedDocument::TextChecksumSkippingTags(u"a<bold>b"), plain);
  EXPECT_EQ(CTaggedDocument::TextChecksumSkippingTags(u"ab<unclosed tail"), plain);
}

// The order matters for markup. In the first row the tags go first, leaving a &lt; bc&amp;, and
// decoding then gives a < bc&. Decoding first would create a < that opens a false tag and swallows
// text up to the next >. Without markup only the invisible characters are dropped.
TEST(TaggedChecksums, AStonesOutputIsStrippedThenDecodedAndAFieldsTakenAsItStands) {
  const struct {
    const char* output;
    bool markup;
    std::u16string text;
  } cases[] = {
      {"a &lt; b<bold>c</bold>&amp;", true, u"a < bc&"},
      {"&amp;lt;", true, u"&lt;"},  // an encoded ampersand before "lt;" stays encoded once
      {"x<p>y\\n<tab>z\r\n", true, u"xyz"},
      {"a < b & c", false, u"a < b & c"},
      {"C:\\new\tdir", false, u"C:\\newdir"},  // a field's backslashes are its own text
  };
  for (const auto& row : cases) {
    EXPECT_EQ(WideToMultiByte(ReferenceTextOfOutput(row.output, row.markup), CodePage::kUtf8),
              WideToMultiByte(row.text, CodePage::kUtf8))
        << row.output;
  }
}

// A work paper with a stone around a field, converted into a framed story.
class TaggedDocumentTest : public ::testing::Test, public test::PanelFixture {
 protected:
  // Loads the work paper and converts the matching tagged text, so the document starts out equal
  // to what the panel would deliver. The F/1 tag in the input carries no text; its value comes
  // from the work paper.
  TaggedDocumentTest() {
    LoadWorkPaper("T", "#S#",
                  {Stone("#S#", "S/1", "x &lt; #F#<p><table create=\"1,1\">c</table>",
                         {Field("#F#", "F/1", "a < b & c \xF0\x9F\x98\x80")})});
    // The worker ends with the constructor, while the document stays reachable through documents
    // for the tests.
    CPlugInConvert worker;
    worker.CreateDocument(210, 297, documents);
    document = worker.GetDocument();
    CTagConvertWorker reader(nullptr);
    reader.Connect(&worker);
    // The sequence groups the whole insertion into one undo step, separate from the edits the
    // tests make later.
    document->BeginSequence("Insert");
    reader.Convert(
        "<textframe name=\"a\" left=10 top=10 width=100 height=100><field name=\"S/1\" type=\"stone\" start >x &lt; "
        "<field name=\"F/1\" type=\"field\" ><p><table create=\"1,1\">c</table>"
        "<field name=\"S/1\" type=\"stone\" end ></textframe>",
        "", 6);
    reader.Disconnect();
    worker.FinishDocument();
    document->EndSequence();
    story = document->Stories().begin()->first;
  }

  // Scans all elements for the ID and returns the first hit, or an empty reference when none has
  // it.
  XMLReference ElementOf(const std::string& id) {
    for (const auto& [uid, element] : document->Elements()) {
      if (document->ElementAttribute(uid, "ElementID") == id) return {document, uid};
    }
    return {};
  }

  // Must stay declared before documents, which is constructed from it and has to be destroyed
  // first.
  host::CSubject signals;
  host::CDocumentList documents{signals};
  CHostDocument* document = nullptr;
  UID story = host::kInvalidUID;
};

// Only elements with an ID and a field or stone type count; the walk looks
// below untagged ones (the story's, the table's, a plain text element).
TEST_F(TaggedDocumentTest, TaggedElementsAreFoundBelowUntaggedOnesAndOnlyThere) {
  CTaggedDocument tagged(document);
  EXPECT_TRUE(tagged.HasTaggedElements());
  // With the stone untagged, F/1 is the only element left that counts. The Plain element added
  // next has no ElementID and changes nothing.
  ASSERT_TRUE(document->Untag(ElementOf("S/1").uid));
  EXPECT_NE(document->TagRange(story, 0, 1, "Plain"), host::kInvalidUID);
  EXPECT_TRUE(tagged.HasTaggedElements());
  // F/1 still has its ElementID, but without a type it no longer counts.
  ASSERT_TRUE(document->RemoveElementAttribute(ElementOf("F/1").uid, "Type"));
  EXPECT_FALSE(tagged.HasTaggedElements());
}

// Follows the status of the same elements through an edit and back: 1 as inserted, 2 after typing,
// 6 once the story has no frame, and 1 again after undo.
TEST_F(TaggedDocumentTest, AnUntouchedInsertionReadsUnchangedAndAnEditAsChanged) {
  CTaggedDocument tagged(document);
  ASSERT_TRUE(tagged.HasTaggedElements());
  std::vector<XMLReference> elements;
  tagged.CollectTaggedElements(elements);
  ASSERT_EQ(elements.size(), 2u);
  EXPECT_EQ(document->ElementAttribute(elements[0].uid, "ElementID"), "S/1");  // parent first

  tagged.WalkTaggedElements(true, true);
  EXPECT_EQ(StatusOf("S/1"), 1);
  EXPECT_EQ(StatusOf("F/1"), 1);

  std::vector<CTaggedElementInfo> infos;
  tagged.VisitElements(infos);
  ASSERT_EQ(infos.size(), 2u);
  EXPECT_EQ(infos[1].text, U("a < b & c \xF0\x9F\x98\x80"));
  // The length counts UTF-16 units: ten for the plain part and two for the emoji make 12.
  EXPECT_EQ(infos[1].textLength, static_cast<int32_t>(infos[1].text.size()));
  EXPECT_TRUE(infos[1].storyFlag);
  EXPECT_EQ(infos[1].type, "Field");

  // Typing into the field changes it and the stone around it.
  const XMLReference field = ElementOf("F/1");
  document->BeginSequence("Typing");
  // The element's start index holds its marker, so start + 1 is the first place inside the field.
  // One lower would put the text before the field.
  document->InsertText(story, document->Element(field.uid)->start() + 1, u"!");
  document->EndSequence();
  EXPECT_TRUE(UpdateElementStatus(field, "F/1"));
  EXPECT_EQ(StatusOf("F/1"), 2);
  tagged.WalkTaggedElements(true, true);
  EXPECT_EQ(StatusOf("S/1"), 2);

  // Without a frame the story is unplaced: the statuses say so.
  document->BeginSequence("Delete frame");
  ASSERT_TRUE(document->DeleteFrame(document->FramesOf(story).front()));
  document->EndSequence();
  tagged.WalkTaggedElements(true, true);
  EXPECT_EQ(StatusOf("F/1"), 6);
  // The first undo brings the frame back, the second takes out the typed character. The insertion
  // itself stays, so both elements read as unchanged.
  ASSERT_TRUE(document->Undo());
  ASSERT_TRUE(document->Undo());
  tagged.WalkTaggedElements(true, true);
  EXPECT_EQ(StatusOf("F/1"), 1);
  EXPECT_EQ(StatusOf("S/1"), 1);
}

// A visit takes each story's marker indexes from one walk: its records agree
// with each element asked alone, after an edit has moved the markers and in a
// second, unplaced story; a visit by type keeps the order and only that type.
TEST_F(TaggedDocumentTest, AVisitAgreesWithEachElementAskedAloneAndByType) {
  document->BeginSequence("Edit");
  // Six characters at the front move every marker behind them, so indexes read before this edit
  // would be stale. The next line asks for the field's start anew.
  ASSERT_TRUE(document->InsertText(story, 0, u"moved "));
  ASSERT_TRUE(document->InsertText(story, document->Element(ElementOf("F/1").uid)->start() + 1, u"!"));
  const UID loose = document->CreateStory();
  ASSERT_TRUE(document->InsertText(loose, 0, u"free text"));
  // The end is exclusive: in "free text" the indexes 5 to 9 cover "text". The tag name Field alone
  // does not make it a tagged element; the ElementID and Type set below do.
  const UID field = document->TagRange(loose, 5, 9, "Field");
  ASSERT_NE(field, host::kInvalidUID);
  ASSERT_TRUE(document->SetElementAttribute(field, "ElementID", "F/2"));
  ASSERT_TRUE(document->SetElementAttribute(field, "Type", "Field"));
  document->EndSequence();

  CTaggedDocument tagged(document);
  std::vector<CTaggedElementInfo> infos;
  tagged.VisitElements(infos);
  ASSERT_EQ(infos.size(), 3u);
  for (const CTaggedElementInfo& info : infos) {
    std::u16string text;
    int32_t length = 0;
    uint32_t checksum = 0;
    // The return value tells whether the element's story is placed, and it must match storyFlag.
    // For F/2 it is false, since its story was created without a frame.
    const bool placed = GetElementTextAndChecksum({document, info.tagUID}, text, length, checksum);
    EXPECT_EQ(WideToMultiByte(info.text, CodePage::kUtf8), WideToMultiByte(text, CodePage::kUtf8)) << info.elementID;
    EXPECT_EQ(info.textLength, length) << info.elementID;
    EXPECT_EQ(info.checksum, checksum) << info.elementID;
    EXPECT_EQ(info.storyFlag, placed) << info.elementID;
  }
  EXPECT_EQ(infos[1].text, U("!a < b & c \xF0\x9F\x98\x80"));
  EXPECT_EQ(infos[2].text, u"text");
  EXPECT_FALSE(infos[2].storyFlag);

  std::vector<std::string> fields;
  tagged.VisitElements("Field", [&](const CTaggedElementInfo& info) {
    EXPECT_EQ(info.type, "Field");
    fields.push_back(info.elementID);
  });
  EXPECT_EQ(fields, (std::vector<std::string>{"F/1", "F/2"}));
}

// The field's text is untouched, so an evaluation would set its status to 1. That it stays at 3
// after the walk shows that a Range is left alone.
TEST_F(TaggedDocumentTest, RangesAreNeverEvaluatedAndSelectionMarksZero) {
  const XMLReference field = ElementOf("F/1");
  EXPECT_TRUE(SetElementStatus("F/1", 3));
  EXPECT_EQ(StatusOf("S/1"), 3);  // a wrapper shows the highest status below it
  document->BeginSequence("Retype");
  document->SetElementAttribute(field.uid, "Type", "Range");
  document->EndSequence();
  EXPECT_FALSE(UpdateElementStatus(field, "F/1"));
  CTaggedDocument(document).WalkTaggedElements(true, true);
  EXPECT_EQ(StatusOf("F/1"), 3);

  EXPECT_TRUE(ResetElementStatusInPanel(field));
  EXPECT_EQ(StatusOf("F/1"), 0);
  // The root element is not linked to a panel entry, so there is nothing to reset and the call
  // says so.
  EXPECT_FALSE(ResetElementStatusInPanel({document, document->RootElement()}));

  std::string text, mask, value;
  ASSERT_TRUE(GetElementFieldInfo("F/1", text, mask, value));
  EXPECT_EQ(text, "a < b & c \xF0\x9F\x98\x80");
  EXPECT_FALSE(GetElementFieldInfo("none", text, mask, value));
}

// Takes the panel away and checks that writers report failure instead of touching it.
TEST_F(TaggedDocumentTest, WithoutThePanelNothingIsStoredOrEvaluated) {
  Shell().root = nullptr;
  EXPECT_EQ(GetPanelWorkPapers(), nullptr);
  uint32_t checksum = 1;
  EXPECT_FALSE(SetElementChecksum("F/1", u"ab", checksum));
  // The checksum is worked out even though it cannot be stored: the starting value 1 is
  // overwritten with that of "ab".
  EXPECT_EQ(checksum, TextChecksum(u"ab"));
  EXPECT_FALSE(SetElementStatus("F/1", 2));
  EXPECT_FALSE(CTaggedDocument(document).ResetDocumentElementState());
  // Put back before the status is read, since it comes from the panel. It is still 1, so the
  // attempt to set 2 left no trace.
  Shell().root = &root;
  EXPECT_EQ(StatusOf("F/1"), 1);
}

}  // namespace
}  // namespace vexo
