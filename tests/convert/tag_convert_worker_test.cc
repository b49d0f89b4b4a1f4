/*
 * Feeds short pieces of markup to the worker and checks which calls it makes on a converter that
 * records them instead of writing a document. Most cases go through one path: a new recorder is
 * connected to a new worker, the markup is converted, and the recorded calls are joined into one
 * string that has to equal the expected one, so order and arguments count as much as the calls
 * themselves. Conversions that are meant to fail set up the worker by hand, because the shared
 * path expects success.
 */
#include "convert/tag/tag_convert_worker.h"

#include <gtest/gtest.h>

#include "convert/recording_converter.h"

namespace vexo {
namespace {

// The calls that a text makes, without the start of the conversion and the
// two reading-state announcements.
std::string CallsOf(const std::string& markup, int32_t output_kind = 1, test::RecordingConverter* keep = nullptr) {
  // A caller that passes its own recorder can still look at it afterwards; the local one ends with
  // this function.
  test::RecordingConverter local;
  test::RecordingConverter& out = keep != nullptr ? *keep : local;
  out.output_kind = output_kind;
  CTagConvertWorker worker(nullptr);
  worker.Connect(&out);
  // ASSERT_TRUE cannot be used in a function that returns a value. After a failed conversion the
  // calls made so far are still joined, so the comparison shows how far it got.
  EXPECT_TRUE(worker.Convert(markup, "", 6));
  std::string text;
  for (const std::string& call : out.calls) {
    // StartConversion is matched as a prefix, whatever its arguments. The two ApplyStyle calls are
    // matched whole, so that others such as "ApplyStyle(3, )" stay in the result.
    if (call.rfind("StartConversion", 0) == 0 || call == "ApplyStyle(0, -)" || call == "ApplyStyle(1, -)") continue;
    if (!text.empty()) text += "; ";
    text += call;
  }
  // The worker was given the address of a recorder that may be local, so the connection ends while
  // both still exist.
  worker.Disconnect();
  return text;
}

// An empty calls string means that the markup converts successfully but leaves no call after the
// filtering.
struct SequenceCase {
  const char* markup;
  const char* calls;
};

// Every case has its own worker and recorder, so open styles or counters cannot carry over from
// one row to the next.
void ExpectSequences(std::initializer_list<SequenceCase> cases) {
  for (const SequenceCase& c : cases) EXPECT_EQ(CallsOf(c.markup), c.calls) << c.markup;
}

// A line feed inside text is dropped without leaving a blank, an unknown tag such as <b<c> is
// inserted as text, and the text inside a style definition is not inserted.
TEST(TagConverter, TextRunsAndTheLexicalRules) {
  ExpectSequences({
      {"", ""},
      {"plain", "InsertText(plain, 2)"},
      {"a \\<b\\> c", "InsertText(a , 2); InsertText( c, 2)"},
      {"x < y", "InsertText(x , 2); InsertText( y, 2)"},
      {"a<b<c>d", "InsertText(a, 2); InsertText(<b<c>, 2); InsertText(d, 2)"},
      {"one\ntwo", "InsertText(onetwo, 2)"},
      {"<BOLD>x<bold >", "ApplyStyle(3, ); SetFontStyle(1); InsertText(x, 2)"},
      {"<table>", "GetCurrentRow(); GetCurrentColumn(); GetCurrentTable(); SetCurrentRow(-1)"},
      {"</table>",
       "GetCurrentRow(); GetCurrentColumn(); GetCurrentTable(); SetCurrentRow(-1); GetCurrentTable(); "
       "EndTable(-1)"},
      {"<tab>", "InsertTab()"},
      {"<p>", "NewParagraph()"},
      {"<style name=\"S\" type=\"Paragraph\">in style</style>", "DefineStyle(S)"},
  });
}

// A closing tag without an opening one still switches the style off, but lacks the ApplyStyle(5, )
// of a matched pair. Size 0 becomes 11. Colors carry red in the lowest byte, so red is 255.
TEST(TagConverter, CharacterTagsOpenAndCloseThroughTheStyleStack) {
  ExpectSequences({
      {"<bold>x</bold>",
       "ApplyStyle(3, ); SetFontStyle(1); InsertText(x, 2); ApplyStyle(5, ); ApplyStyle(4, Normal); SetFontStyle(2)"},
      {"</bold>", "ApplyStyle(4, Normal); SetFontStyle(2)"},
      {"<font size=0>", "SetFontSize(11); ApplyStyle(3, )"},
      {"<font name=\"\">", "SetFontName(); ApplyStyle(3, )"},
      {"<font bgcolor=\"red\">", "ApplyStyle(3, )"},
      {"<font color=\"red\">", "SetTextColor(255); ApplyStyle(3, )"},
  });
}

// Lengths are millimetres unless <metrics> changes the unit, and reach the converter as twips with
// the fraction cut off: 10 * 1440 / 25.4 = 566.9 gives 566. Two picas are 2 * 240 = 480. Indents
// that the tag does not name are passed as -1.
TEST(TagConverter, ParagraphAndTabTags) {
  ExpectSequences({
      {"<par align=center>",
       "ApplyStyle(6, Normal); SetAlignment(1); ApplyStyle(6, Normal); "
       "SetParagraphSpacing(0, 0, 0, 0)"},
      {"<par left=10>",
       "ApplyStyle(6, Normal); SetIndents(566, -1, -1); ApplyStyle(6, Normal); "
       "SetParagraphSpacing(0, 0, 0, 0)"},
      {"<tabdef>", "ApplyStyle(6, Normal); SetDecimalTab(708, 1)"},
      {"<tab clear pos=20>",
       "ApplyStyle(6, Normal); SetTabStop(6, 0, , ); ApplyStyle(6, Normal); "
       "SetTabStop(5, 1133, , )"},
      {"<metrics name=\"Pica\"><tab pos=2>", "ApplyStyle(6, Normal); SetTabStop(5, 480, , )"},
  });
}

// The format is taken from its own attribute, so a title of "Legal" does not change A4. A height
// alone sets no paper size. The header distance is set before the edit area moves into the header.
TEST(TagConverter, DocumentSectionAndAreaTags) {
  ExpectSequences({
      {"<document format=\"A4\">", "SetPaperSize(0, 11905, 16837)"},
      {"<document format=\"Quarto\">", "SetPaperSize(0, 12239, 15839)"},
      {"<document format=\"A4\" title=\"Legal\">", "SetPaperSize(0, 11905, 16837)"},
      {"<document height=10>", ""},
      {"<section numcols=2>", "SetSectionColumns(2, 680, 0)"},
      {"<pagebody >", "SetPageBody(0)"},
      {"<header>h</header>",
       "SetEditArea(1, 2); ApplyStyle(2, Normal); InsertText(h, 2); SetEditArea(3, 2); ApplyStyle(7, Normal)"},
      {"<header top=10>h</header>",
       "SetHeaderFooterDistance(1, 566); SetEditArea(1, 2); ApplyStyle(2, Normal); "
       "InsertText(h, 2); SetEditArea(3, 2); ApplyStyle(7, Normal)"},
      {"</footer>", "SetEditArea(3, 2)"},
      {"<sectionbreak>", "SectionBreak(); ApplyStyle(2, Normal)"},
  });
}

// The position is read before SetCurrentRow(-1) replaces it, and a new table ends with the cursor
// in its first cell. Two border colors fill the first two of four values, 255 and 32768, and the
// others stay 0.
TEST(TagConverter, TableCommandsRunInTheirFixedOrder) {
  ExpectSequences({
      {"<table create=\"3,2\">",
       "GetCurrentRow(); GetCurrentColumn(); SetCurrentRow(-1); SetIndents(0, 0, 0); "
       "SetAlignment(2); CreateTable(3, 2); SetCurrentTable(1); SetCurrentRow(1); "
       "SetCurrentColumn(1)"},
      {"<table bordercolor=\"red,green\">",
       "GetCurrentRow(); GetCurrentColumn(); GetCurrentTable(); SetCurrentRow(-1); GetCurrentTable(); "
       "SetCellBorderColor(-1, -1, -1, 255, 32768, 0, 0)"},
      {"<table bgimage=\"header.png delete\">",
       "GetCurrentRow(); GetCurrentColumn(); GetCurrentTable(); SetCurrentRow(-1)"},
  });
}

TEST(TagConverter, FramesBoxesLinesAndCheckBoxes) {
  // The frame's name is checked just by its start, so this case searches for two parts of the call
  // instead of comparing the whole sequence.
  const std::string frame = CallsOf("<textframe left=10>");
  EXPECT_NE(frame.find("CreateTextFrame($$Vexo"), std::string::npos) << frame;
  EXPECT_NE(frame.find(", 566, -1, 1700, -1, 3, 1, 1, 0, -1, -1, 1, 0)"), std::string::npos) << frame;
  ExpectSequences({
      {"<line >", "DrawLine(-1, -1, -1, -1, 20, 0)"},
      {"<box>",
       "CreateTable(1, 1); SetCurrentTable(1); SetCurrentRow(1); SetCurrentColumn(1); GetCurrentTable(); "
       "SetCellColor(1, 1, 1, 15790320); GetCurrentTable(); SetCellBorderWidth(1, 1, 1, 10, 10, 10, 10)"},
      {"<checkbox value=\"true\">", "GetOutputKind(); InsertField(<field symbol=254>)"},
      {"<checkbox value=\"no\">", "GetOutputKind(); InsertField(<field symbol=111>)"},
  });
}

// Commas inside a quoted name or address do not split it, and &amp; is decoded before the call.
// The two Row() fields share one markup because the number is counted within a conversion: Row1,
// then Row2.
TEST(TagConverter, FieldsFormFieldsBookmarksAndLinks) {
  ExpectSequences({
      {"<bookmark name=\"A, B &amp; C\" format=\"bold italic\">", "AddBookmark(, A, B & C, , 0, 1, 0, 1)"},
      {"<reference name=\"http://x/?a=1,b=2\">", "AddLink(http://x/?a=1,b=2, , 0, 0)"},
      {"</reference>", "AddLink(, , 0, 0)"},
      {"<anchor name=\"\">", ""},
      {"<formfield name=\"Row()\" value=\"a\"><formfield name=\"Row()\" value=\"A &amp; B\">",
       "GetOutputKind(); FillFormField(Row1, a, 0, , 0, , -1, 0); GetOutputKind(); "
       "FillFormField(Row2, A & B, 0, , 0, , -1, 0)"},
      {"<formfield name=\"F\" valid=\"k\">", "GetOutputKind()"},
      {"<password user=\"a,b\" master=\"m\" permission=\"printhigh copy\">", "SetPassword(m, a,b, 133)"},
      {"<layer name=\"L\">", "CreateLayer(L, , , 0, 1, 0, 0, 0, 0); ApplyStyle(2, Normal)"},
  });
}

// Storing a block makes no calls; mode=1 runs it. Running a name that was not stored does nothing
// and still succeeds, and a block that is never closed does not swallow the text after it.
TEST(TagConverter, LibraryBlocksStoreRunAndStopAtTheirDepth) {
  ExpectSequences({
      {"<library name=\"A\">body</library><library name=\"A\" mode=1></library>", "InsertText(body, 2)"},
      {"<library name=\"OvTableIf\" mode=1></library>", ""},
      {"<library name=\"X\">after", "InsertText(after, 2)"},
  });
  test::RecordingConverter out;
  CTagConvertWorker worker(nullptr);
  worker.Connect(&out);
  // The stored body of R holds a run of R, so the run at the end would never finish by itself;
  // Convert has to return false.
  EXPECT_FALSE(
      worker.Convert("<library name=\"R\">x<library name=\"R\" mode=1></library></library>"
                     "<library name=\"R\" mode=1></library>",
                     "", 6));
  // A text that runs itself twice would double at every level: the runs of
  // one conversion are counted as well.
  out.record = false;
  // With two runs of D in its own body, ten levels down would already mean 2^10 = 1024 runs, so a
  // limit on depth alone would not keep this short.
  EXPECT_FALSE(
      worker.Convert("<library name=\"D\">x<library name=\"D\" mode=1><library name=\"D\" mode=1>"
                     "</library><library name=\"D\" mode=1></library>",
                     "", 6));
  worker.Disconnect();
}

TEST(TagConverter, FailedTextInsertionStopsTheConversion) {
  test::RecordingConverter out;
  out.failing.insert("InsertText");
  CTagConvertWorker worker(nullptr);
  worker.Connect(&out);
  EXPECT_FALSE(worker.Convert("a<p>b", "", 6));
  // A <p> that is reached records NewParagraph, so its absence shows that the worker stopped at
  // the failed "a" and did not merely report the failure at the end.
  EXPECT_EQ(out.Joined().find("NewParagraph"), std::string::npos);
  worker.Disconnect();
}

}  // namespace
}  // namespace vexo
