/*
 * Drives CXmlDocument through writing, reading, cursor moves, encodings and files, with smaller
 * checks of the UTF-8, UTF-16 and base64 helpers. The document holds its text together with an
 * index of elements and a cursor: a find selects a child, EnterElement makes that child the
 * current element, and LeaveElement goes back to the parent with the child still selected. Edits
 * change the text and the index together, so many tests compare the text and then go on with the
 * same cursor, or parse the text anew and compare. The code page for exchanged text lives outside
 * any one document, so tests that depend on it set it for their own duration.
 */
#include "foundation/xml_document.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "foundation/base64.h"
#include "foundation/utf8.h"
#include "support/outside_tool.h"
#include "support/temp_folder.h"

namespace vexo {
namespace {

// The declared UTF-8 matters as much as the empty Root: tests that store ANSI bytes in this
// document expect them to be converted on the way in.
constexpr const char* kTemplate = "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\r\n<Root></Root>\r\n";

// Sets the code page in which callers exchange text, for one test.
class LocalCodePage {
 public:
  // The exchange installs the new page and yields the old one, which the destructor puts back even
  // when a failed ASSERT returns early from the test.
  explicit LocalCodePage(uint32_t code_page) : old_(XmlLocalCodePage.exchange(code_page)) {}
  ~LocalCodePage() { XmlLocalCodePage = old_; }

 private:
  uint32_t old_;
};

TEST(XmlWriting, WritesEachElementOnItsOwnLine) {
  CXmlDocument doc;
  ASSERT_TRUE(doc.SetDocument(kTemplate));
  ASSERT_TRUE(doc.FindElement("Root"));
  ASSERT_TRUE(doc.SetAttribute("Name", "x"));
  ASSERT_TRUE(doc.AddChildElement("A", nullptr));
  ASSERT_TRUE(doc.AddChildElement("B", "v"));
  // Root had no line break inside, so the first child brings one after the start tag. Null data
  // gives the empty tag <A/>, while a value gives a start and an end tag on one line.
  EXPECT_EQ(doc.text(),
            "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\r\n<Root Name=\"x\">\r\n<A/>\r\n<B>v</B>\r\n</Root>\r\n");
  // Parses the edited text from the start, which fails if an edit left the tags out of step.
  EXPECT_TRUE(doc.ParseDocument());
}

TEST(XmlWriting, AddsChildrenToEveryKindOfElement) {
  struct Case {
    const char* text;
    uint32_t options;
    const char* result;
  };
  // The results show what the option bits do: 4 writes a blank before the slash, 0x2000 puts the
  // child ahead of the existing ones, and 0x10 writes a start tag without an end tag. A parent
  // that holds text gets no line break before the child, since that would change the text:
  // <p>text</p> becomes <p>text<c/>.
  const Case cases[] = {
      {"<p/>", 0, "<p>\r\n<c/>\r\n</p>"},
      {"<p />", 4, "<p >\r\n<c />\r\n</p>"},
      {"<p></p>", 0, "<p>\r\n<c/>\r\n</p>"},
      {"<p>text</p>", 0, "<p>text<c/>\r\n</p>"},
      {"<p>\r\n<a/>\r\n</p>", 0, "<p>\r\n<a/>\r\n<c/>\r\n</p>"},
      {"<p>\r\n<a/>\r\n</p>", 0x2000, "<p>\r\n<c/>\r\n<a/>\r\n</p>"},
      {"<p>\r\n<a/>\r\n</p>", 0x10, "<p>\r\n<a/>\r\n<c>\r\n</p>"},
  };
  for (const Case& c : cases) {
    CXmlDocument doc;
    ASSERT_TRUE(doc.SetDocument(c.text));
    ASSERT_TRUE(doc.FindElement("p"));
    ASSERT_TRUE(doc.AddChildElement("c", nullptr, c.options)) << c.text;
    EXPECT_EQ(doc.text(), c.result) << c.text;
    EXPECT_EQ(doc.TagName(doc.child()), "c");
    // A second child lands after the first, and the index stays exact.
    ASSERT_TRUE(doc.AddChildElement("d", "1"));
    // The added element is left selected, so EnterElement goes straight into d without a find. An
    // index entry off by one character would make GetData return something other than "1".
    ASSERT_TRUE(doc.EnterElement());
    EXPECT_EQ(doc.GetData(), "1") << c.text;
    ASSERT_TRUE(doc.LeaveElement());
    EXPECT_EQ(doc.GetCurrentElementPath(), "/p");
  }
}

TEST(XmlWriting, RefusesWhatItCannotWrite) {
  CXmlDocument doc;
  ASSERT_TRUE(doc.SetDocument("<p><c/></p>"));
  EXPECT_FALSE(doc.AddChildElement("x", nullptr));  // no current element
  EXPECT_FALSE(doc.SetAttribute("x", "1"));
  ASSERT_TRUE(doc.FindElement("p"));
  EXPECT_FALSE(doc.SetData("v"));  // has a child
  // A start tag alone has no place for data, so a value together with 0x10 is refused.
  EXPECT_FALSE(doc.AddChildElement("x", "v", 0x10));
  // None of the four refused calls may have touched the text, so a caller can go on after a false.
  EXPECT_EQ(doc.text(), "<p><c/></p>");
}

TEST(XmlWriting, SetsDataAndAttributes) {
  CXmlDocument doc;
  ASSERT_TRUE(doc.SetDocument("<r><p/><a x='1'/><q>old</q></r>"));
  ASSERT_TRUE(doc.FindElement("r"));
  // No child is selected yet, and entering still succeeds: the cursor then stands inside r ahead
  // of its first child, from where FindElement finds p.
  ASSERT_TRUE(doc.EnterElement());
  ASSERT_TRUE(doc.FindElement("p"));
  ASSERT_TRUE(doc.SetData("v"));
  ASSERT_TRUE(doc.FindElement("a"));
  ASSERT_TRUE(doc.SetAttribute("x", 2));
  ASSERT_TRUE(doc.SetAttribute("y", "say \"hi\" <&>"));
  ASSERT_TRUE(doc.FindElement("q"));
  ASSERT_TRUE(doc.SetData("a<b", kXmlCData));
  // Three rewrites meet here: the empty p opens to take its data, the single quotes around x
  // become double quotes with the new value, and CDATA keeps the < that escaping would have turned
  // into &lt;.
  EXPECT_EQ(doc.text(), "<r><p>v</p><a x=\"2\" y=\"say &quot;hi&quot; &lt;&amp;&gt;\"/><q><![CDATA[a<b]]></q></r>");
  ASSERT_TRUE(doc.RestorePosition("none") == false);
  // Takes the cursor off any element, so the path that follows is resolved without help from the
  // last edit.
  doc.SetPos(0, 0, 0);
  ASSERT_TRUE(doc.FindElement("/r/a"));
  EXPECT_EQ(doc.GetAttribute("y"), "say \"hi\" <&>");
  EXPECT_EQ(doc.GetAttributeInt("x"), 2);
  ASSERT_TRUE(doc.FindElement("q"));
  EXPECT_EQ(doc.GetData(), "a<b");
}

TEST(XmlReading, ReadsAttributesInEveryWrittenForm) {
  CXmlDocument doc;
  // One element holds the forms side by side: double, single and no quotes, blanks around the
  // equals sign, a name without a value, and a character reference followed by a raw line break.
  ASSERT_TRUE(doc.SetDocument("<a p=\"1\" q = '2' r=3 s t=\"&#x41;\r\n\" u=\"-12x\" v=\"99999999999\"/>"));
  ASSERT_TRUE(doc.FindElement("a"));
  EXPECT_EQ(doc.GetAttribute("p"), "1");
  EXPECT_EQ(doc.GetAttribute("q"), "2");
  EXPECT_EQ(doc.GetAttribute("r"), "3");
  // An attribute written as a bare name reads as that name, which keeps it apart from a missing
  // one, read as empty text.
  EXPECT_EQ(doc.GetAttribute("s"), "s");
  EXPECT_EQ(doc.GetAttribute("t"), "A\r\n");
  // Number reading stops at the first character that is no digit, so "-12x" gives -12, and a value
  // too large for 32 bits is held at the maximum instead of wrapping.
  EXPECT_EQ(doc.GetAttributeInt("u"), -12);
  EXPECT_EQ(doc.GetAttributeInt("v"), 2147483647);
  EXPECT_EQ(doc.GetAttribute("missing"), "");
  // The bare s has no quoted part to replace, so the edit must add the equals sign and quotes as
  // well; the final parse checks the result.
  ASSERT_TRUE(doc.SetAttribute("s", "v"));
  EXPECT_EQ(doc.GetAttribute("s"), "v");
  EXPECT_TRUE(doc.ParseDocument());
}

TEST(XmlCursor, FindsChildrenInDocumentOrderOnly) {
  CXmlDocument doc;
  ASSERT_TRUE(doc.SetDocument("<r><A/><B/><C/></r>"));
  ASSERT_TRUE(doc.FindElement("r"));
  EXPECT_TRUE(doc.FindChildElement("A"));
  EXPECT_TRUE(doc.FindChildElement("B"));
  EXPECT_TRUE(doc.FindChildElement("C"));
  // The search goes on behind the child found last, so A is out of reach once C is selected. The
  // failed search leaves C selected.
  EXPECT_FALSE(doc.FindChildElement("A"));
  EXPECT_EQ(doc.TagName(doc.child()), "C");
  // Finding the parent by its path drops the selected child, so the next child search starts from
  // the front again.
  ASSERT_TRUE(doc.FindElement("/r"));
  EXPECT_TRUE(doc.FindChildElement("A"));
}

TEST(XmlCursor, ListReadersComeBackToTheElementLeft) {
  CXmlDocument doc;
  ASSERT_TRUE(doc.SetDocument("<r><Items><Item n='1'/><Other/><Item n='2'/></Items></r>"));
  ASSERT_TRUE(doc.FindElement("r"));
  ASSERT_TRUE(doc.FindChildElement("Items"));
  ASSERT_TRUE(doc.EnterElement());
  std::string seen;
  // The loop moves on only because LeaveElement leaves the Item just read selected; otherwise it
  // would find n='1' again without end. Other is passed over by name.
  while (doc.FindChildElement("Item")) {
    ASSERT_TRUE(doc.EnterElement());
    seen += doc.GetAttribute("n");
    ASSERT_TRUE(doc.LeaveElement());
  }
  EXPECT_EQ(seen, "12");
  ASSERT_TRUE(doc.LeaveElement());
  // The first leave went from Items up to r. As r is the root, there is no parent left to go to.
  EXPECT_FALSE(doc.LeaveElement());
}

TEST(XmlCursor, FollowsPathsAndSavedPositions) {
  CXmlDocument doc;
  ASSERT_TRUE(doc.SetDocument("<a><b k='1'/><b><c/></b><b/><d><b/></d></a>"));
  struct Case {
    const char* path;
    const char* found;
  };
  // Numbers in brackets count from 1 among the elements that match the name, so b[3] is the third
  // b while *[4] counts children of any name and reaches d. [@k] asks for an attribute and [c] for
  // a child, which the second b has. A path given back leaves out the number for the first of its
  // name.
  const Case cases[] = {{"/a/b[2]/c", "/a/b[2]/c"}, {"/a/b[3]", "/a/b[3]"}, {"/a/b[@k]", "/a/b"},
                        {"/a/b[c]", "/a/b[2]"},     {"/a/*[4]", "/a/d"},    {"/a/d/b", "/a/d/b"}};
  for (const Case& c : cases) {
    doc.SetPos(0, 0, 0);
    ASSERT_TRUE(doc.FindElement(c.path)) << c.path;
    EXPECT_EQ(doc.GetCurrentElementPath(), c.found) << c.path;
  }
  doc.SetPos(0, 0, 0);
  EXPECT_FALSE(doc.FindElement("/a/x"));
  ASSERT_TRUE(doc.FindElement("a"));
  // Each // search goes on from the match before it, so the loop ends after the last b. Matches
  // come in document order, and the b inside d comes last.
  std::string found;
  while (doc.FindElement("//b")) found += doc.GetCurrentElementPath() + " ";
  EXPECT_EQ(found, "/a/b /a/b[2] /a/b[3] /a/d/b ");
  EXPECT_FALSE(doc.FindElement("//b/c"));

  doc.SetPos(0, 0, 0);
  ASSERT_TRUE(doc.FindElement("a"));
  ASSERT_TRUE(doc.FindChildElement("d"));
  ASSERT_TRUE(doc.SavePosition("here"));
  // The new element becomes the selected child, so the saved position differs from the present one
  // and the restore below has something to undo.
  ASSERT_TRUE(doc.AddChildElement("e", nullptr));  // indices stay valid across edits
  EXPECT_EQ(doc.GetElementPath(doc.child()), "/a/e");
  ASSERT_TRUE(doc.RestorePosition("here"));
  EXPECT_EQ(doc.GetElementPath(doc.child()), "/a/d");
  EXPECT_FALSE(doc.SavePosition(nullptr));
}

TEST(XmlCursor, WalksNodesToTheDeclaration) {
  CXmlDocument doc;
  ASSERT_TRUE(doc.SetDocument("<?xml version='1.0' encoding='utf-8'?><!DOCTYPE r [<!ENTITY e 'x'>]><r>t<!--c--></r>"));
  // Nodes outside the root count as well: the declaration, the doctype, then r. The entity inside
  // the doctype is not handed out as a node of its own, and the doctype goes by the name of the
  // root it declares.
  EXPECT_EQ(doc.FindNode(16), XmlNodeKind::kProcessingInstruction);
  EXPECT_EQ(doc.GetNodeName(), "xml");
  EXPECT_EQ(doc.GetAttribute("encoding"), "utf-8");
  EXPECT_EQ(doc.FindNode(0), XmlNodeKind::kDeclaration);
  EXPECT_EQ(doc.GetNodeName(), "r");
  EXPECT_EQ(doc.FindNode(0), XmlNodeKind::kElement);
  ASSERT_TRUE(doc.EnterElement());
  EXPECT_EQ(doc.FindNode(0), XmlNodeKind::kText);
  EXPECT_EQ(doc.GetNodeName(), "#text");
  // The one character t becomes the seven of a&amp;b, so the comment behind it moves by six. The
  // next FindNode finds it only if the cursor moved along.
  EXPECT_TRUE(doc.SetData("a&b"));
  EXPECT_EQ(doc.FindNode(0), XmlNodeKind::kComment);
  EXPECT_EQ(doc.GetData(), "c");
  EXPECT_EQ(doc.FindNode(0), XmlNodeKind::kNone);
  EXPECT_TRUE(doc.LeaveElement());
  // The data of r is its text alone; the comment's c is not part of it.
  EXPECT_EQ(doc.GetData(), "a&b");
}

TEST(XmlEncoding, ConvertsValuesBetweenUtf8AndTheLocalCodePage) {
  const LocalCodePage local(1252);
  CXmlDocument doc;
  ASSERT_TRUE(doc.SetDocument("<?xml version=\"1.0\" encoding=\"UTF-8\"?><r a=\"\xC3\xBC\">\xC3\xA4</r>"));
  ASSERT_TRUE(doc.FindElement("r"));
  // The stored bytes C3 BC are one letter in UTF-8 and become the single byte FC in code page
  // 1252; the Utf8 getter returns them as stored.
  EXPECT_EQ(doc.GetAttribute("a"), "\xFC");
  EXPECT_EQ(doc.GetAttributeUtf8("a"), "\xC3\xBC");
  EXPECT_EQ(doc.GetData(), "\xE4");
  ASSERT_TRUE(doc.SetAttribute("b", "\xD6"));  // an ANSI O-umlaut is stored as UTF-8
  // These two bytes would also be two valid 1252 characters. As they form well-formed UTF-8 they
  // are stored unchanged, or c would come back with four bytes.
  ASSERT_TRUE(doc.SetAttribute("c", "\xC3\x96"));
  EXPECT_EQ(doc.GetAttributeUtf8("b"), "\xC3\x96");
  EXPECT_EQ(doc.GetAttributeUtf8("c"), "\xC3\x96");

  CXmlDocument mislabelled;  // declares UTF-8 but holds ANSI bytes
  ASSERT_TRUE(mislabelled.SetDocument("<?xml version=\"1.0\" encoding=\"UTF-8\"?><r a=\"\xFC\"/>"));
  ASSERT_TRUE(mislabelled.FindElement("r"));
  EXPECT_EQ(mislabelled.GetAttribute("a"), "\xFC");
  // A lone FC is not well-formed UTF-8, so the value is taken as ANSI despite the declaration and
  // converted only for the caller who asks for UTF-8.
  EXPECT_EQ(mislabelled.GetAttributeUtf8("a"), "\xC3\xBC");

  CXmlDocument lower;  // the encoding name is compared without case
  ASSERT_TRUE(lower.SetDocument("<?xml version=\"1.0\" encoding=\"utf-8\"?><r a=\"\xC3\xBC\"/>"));
  EXPECT_TRUE(lower.is_utf8());
  ASSERT_TRUE(lower.FindElement("r"));
  EXPECT_EQ(lower.GetAttribute("a"), "\xFC");

  CXmlDocument ansi;
  ASSERT_TRUE(ansi.SetDocument("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><r a=\"\xFC\"/>"));
  EXPECT_FALSE(ansi.is_utf8());
  ASSERT_TRUE(ansi.FindElement("r"));
  EXPECT_EQ(ansi.GetAttribute("a"), "\xFC");
  EXPECT_EQ(ansi.GetAttributeUtf8("a"), "\xC3\xBC");
}

TEST(XmlEncoding, AnsiBytesSurviveUnderUtf8LocalText) {
  const LocalCodePage local(65001);
  CXmlDocument ansi;
  // Both forms of the same word stand in one document without a declaration, so the choice between
  // ANSI and UTF-8 has to be made for each value. Both must read the same.
  ASSERT_TRUE(ansi.SetDocument("<r a=\"M\xE4rz\" b=\"M\xC3\xA4rz\"/>"));
  ASSERT_TRUE(ansi.FindElement("r"));
  EXPECT_EQ(ansi.GetAttribute("a"), "M\xC3\xA4rz");
  EXPECT_EQ(ansi.GetAttributeUtf8("a"), "M\xC3\xA4rz");
  EXPECT_EQ(ansi.GetAttribute("b"), "M\xC3\xA4rz");
  CXmlDocument utf8;
  ASSERT_TRUE(utf8.SetDocument(kTemplate));
  ASSERT_TRUE(utf8.FindElement("Root"));
  ASSERT_TRUE(utf8.SetAttribute("a", "M\xE4rz"));
  EXPECT_EQ(utf8.GetAttribute("a"), "M\xC3\xA4rz");
}

// If a control character counted against well-formed UTF-8, the whole value would be taken for
// ANSI and C3 B6 converted as two characters, which would garble the letters around it.
TEST(XmlEncoding, ControlCharactersDoNotMakeUtf8TextAnsi) {
  const LocalCodePage local(65001);
  CXmlDocument document;
  ASSERT_TRUE(document.SetDocument(kTemplate));
  ASSERT_TRUE(document.FindElement("Root"));
  // The literal is split because a hex escape takes in as many hex digits as follow: written in
  // one piece, the e would join \x9F.
  const std::string value =
      "Gr\xC3\xB6\xC3\x9F"
      "e\x01\x0B";
  ASSERT_TRUE(document.SetAttribute("a", value.c_str()));
  EXPECT_EQ(document.GetAttribute("a"), value);
  // Written and read again, the value stays as it was.
  for (int round = 0; round < 3; ++round) {
    const std::string text = document.text();
    CXmlDocument again;
    ASSERT_TRUE(again.SetDocument(text.c_str()));
    ASSERT_TRUE(again.FindElement("Root"));
    EXPECT_EQ(again.GetAttribute("a"), value);
    ASSERT_TRUE(again.SetAttribute("a", again.GetAttribute("a").c_str()));
    document.SetDocument(text.c_str());
    ASSERT_TRUE(document.FindElement("Root"));
  }
}

TEST(Utf8Text, WellFormedIgnoresControlCharacters) {
  EXPECT_TRUE(IsWellFormedUtf8("a\x01\xC3\xA4"));
  EXPECT_TRUE(IsWellFormedUtf8("\xF0\x9F\x98\x80"));
  // The refused cases are a sequence cut short, an overlong form of zero, an encoded surrogate,
  // and an E4 that opens a three-byte sequence but is followed by an r.
  EXPECT_FALSE(IsWellFormedUtf8("\xC3"));
  EXPECT_FALSE(IsWellFormedUtf8("\xC0\x80"));
  EXPECT_FALSE(IsWellFormedUtf8("\xED\xA0\x80"));
  EXPECT_FALSE(IsWellFormedUtf8("M\xE4rz"));
}

TEST(XmlFiles, ReadsByteOrderMarksAndTellsWhatItRead) {
  const test::TempFolder folder;
  const LocalCodePage local(1252);
  CXmlDocument doc;
  const std::string body = "<r a=\"x\">" + std::string(87, 'y') + "</r>";
  // The tags take 13 bytes and the text 87. The round total shows that the three bytes of the mark
  // are not part of the count reported below.
  ASSERT_EQ(body.size(), 100u);
  ASSERT_TRUE(doc.LoadFile(folder.Write("bom8.xml", "\xEF\xBB\xBF" + body)));
  EXPECT_EQ(doc.result_text(), "UTF-8 BOM + 100 bytes");

  // UTF-16LE with a declaration of its own: the text becomes UTF-8.
  const std::u16string wide = u"<?xml version=\"1.0\" encoding=\"UTF-16\"?><r a=\"\u00FC\U0001F600\"/>";
  std::string bytes = "\xFF\xFE";
  // Writes the low byte first, as the FF FE mark in front announces.
  for (char16_t unit : wide) bytes += {static_cast<char>(unit & 0xFF), static_cast<char>(unit >> 8)};
  ASSERT_TRUE(doc.LoadFile(folder.Write("wide.xml", bytes)));
  EXPECT_TRUE(doc.is_utf8());
  EXPECT_EQ(doc.result_text(), "UTF-16LE BOM + " + std::to_string(wide.size()) + " wide chars to " +
                                   std::to_string(wide.size() + 1 + 2) + " bytes");
  ASSERT_TRUE(doc.FindElement("r"));
  EXPECT_EQ(doc.GetAttributeUtf8("a"), "\xC3\xBC\xF0\x9F\x98\x80");
  // Code page 1252 has no place for the second character, so one question mark stands for both of
  // its surrogates.
  EXPECT_EQ(doc.GetAttribute("a"), "\xFC?");

  ASSERT_FALSE(doc.LoadFile(folder.Write("bad.xml", "<r><x></r>")));
  EXPECT_EQ(doc.result_text(), "10 bytes, End tag 'r' at offset 7 does not match start tag 'x' at offset 3");
  EXPECT_FALSE(doc.LoadFile(folder / "missing.xml"));
  // For a file that cannot be read the result is the system's error text, with no byte count or
  // parse message.
  EXPECT_EQ(doc.result_text(), "No such file or directory");
  EXPECT_FALSE(doc.LoadFile(folder.path().string()));
  EXPECT_EQ(doc.result_text(), "Is a directory");
}

TEST(XmlFiles, UnpairedSurrogatesBecomeReplacementCharacters) {
  // A high surrogate at the very end and a low one at the start, neither with its partner. Each
  // becomes the three bytes EF BF BD, which with the one ASCII letter makes 4.
  const char16_t last[] = {u'a', 0xD800, 0};
  const char16_t inner[] = {0xDC00, u'b', 0};
  char buffer[16] = {};
  EXPECT_EQ(Utf16ToUtf8(last, buffer, sizeof buffer), 4);
  EXPECT_EQ(std::string(buffer, 4), "a\xEF\xBF\xBD");
  // Without a buffer the call only measures, and gives the same length that a real conversion
  // would write.
  EXPECT_EQ(Utf16ToUtf8(inner, nullptr, 0), 4);
  EXPECT_EQ(GetDeclaredEncoding(" <?xml encoding='x' ?>"), "x");
  EXPECT_EQ(GetDeclaredEncoding("<r/>"), "");
  EXPECT_EQ(GetDeclaredEncoding("<?xml a=> \"b>\" encoding='e'?>"), "e");  // a stray '>' inside
}

TEST(XmlWriting, LongValuesKeepTheIndexExact) {
  CXmlDocument doc;
  ASSERT_TRUE(doc.SetDocument(kTemplate));
  ASSERT_TRUE(doc.FindElement("Root"));
  // Used twice, as attribute and as data, this puts After more than six million characters into
  // the text, so the edits have to shift the index by large amounts.
  const std::string big(3 * 1024 * 1024, 'z');
  ASSERT_TRUE(doc.AddChildElement("Big", nullptr));
  ASSERT_TRUE(doc.EnterElement());
  ASSERT_TRUE(doc.SetAttribute("FileContent", big.c_str()));
  ASSERT_TRUE(doc.SetData(big.c_str()));
  ASSERT_TRUE(doc.LeaveElement());
  ASSERT_TRUE(doc.AddChildElement("After", "1"));
  CXmlDocument copy;
  ASSERT_TRUE(copy.SetDocument(doc.text()));
  ASSERT_TRUE(copy.FindElement("Root"));
  ASSERT_TRUE(copy.FindChildElement("Big"));
  ASSERT_TRUE(copy.EnterElement());
  EXPECT_EQ(copy.GetAttribute("FileContent"), big);
  EXPECT_EQ(copy.GetData(), big);
  ASSERT_TRUE(copy.LeaveElement());
  ASSERT_TRUE(copy.FindChildElement("After"));
  // The copy found its offsets by parsing, the first document by adjusting them edit by edit; both
  // must arrive at the same start.
  EXPECT_EQ(copy.Element(copy.child()).start, doc.Element(doc.child()).start);
}

// Thousands of mixed edits: the result must satisfy an outside XML parser and
// read back with every value as written.
TEST(XmlWriting, MixedEditsGiveAWellFormedDocumentThatReadsBack) {
  const LocalCodePage local(1252);
  CXmlDocument doc;
  ASSERT_TRUE(doc.SetDocument(kTemplate));
  ASSERT_TRUE(doc.FindElement("Root"));
  const std::string big(3 * 1024 * 1024 + 17, 'q');
  // The second value is ANSI, the third UTF-8. read_back runs in the same order, and both need
  // seven entries because they are picked by i % 7.
  const char* values[] = {"plain", "\xE4\xF6\xFC\xDF", "\xC3\xA4 utf-8", "say \"hi\" & 'bye'", "<tag>", "a\tb", ""};
  // What a 1252 caller reads back: the value given as UTF-8 comes back as ANSI.
  const char* read_back[] = {"plain", "\xE4\xF6\xFC\xDF", "\xE4 utf-8", "say \"hi\" & 'bye'", "<tag>", "a\tb", ""};
  constexpr int kItems = 3000;
  for (int i = 0; i < kItems; ++i) {
    // Some items go to the front: after four rounds item 3 stands before item 0. Document order
    // therefore differs from i, and the reader below takes i from N.
    ASSERT_TRUE(doc.AddChildElement("Item", nullptr, i % 7 == 3 ? 0x2000 : 0));
    ASSERT_TRUE(doc.EnterElement());
    ASSERT_TRUE(doc.SetAttribute("N", i));
    ASSERT_TRUE(doc.SetAttribute("V", values[i % 7]));
    if (i == 1500) {
      ASSERT_TRUE(doc.SetAttribute("Big", big.c_str()));
    }
    if (i % 3 == 0) {
      ASSERT_TRUE(doc.AddChildElement("Text", values[(i + 1) % 7]));
    }
    if (i % 5 == 0) {
      // For i = 10, V first gets values[3] and then values[5]. The reader repeats this sum, so
      // both places must change together.
      ASSERT_TRUE(doc.SetAttribute("V", values[(i + 2) % 7]));  // replaces
    }
    ASSERT_TRUE(doc.LeaveElement());
    if (i % 11 == 0) {
      // Count stands in the start tag of Root, ahead of the items. When its text grows, as from 99
      // to 110, everything behind it moves by one.
      ASSERT_TRUE(doc.SetAttribute("Count", i));
    }
  }
  const test::TempFolder folder;
  const test::ToolResult lint = test::RunTool("xmllint", {"--noout", folder.Write("mixed.xml", doc.text())});
  // The output is cut because an error message may quote a line holding the three-megabyte value.
  EXPECT_EQ(lint.exit_code, 0) << lint.output.substr(0, 2000);

  CXmlDocument copy;
  ASSERT_TRUE(copy.LoadFile(folder / "mixed.xml"));
  ASSERT_TRUE(copy.FindElement("Root"));
  // 2992 is 272 times 11, the last multiple below 3000.
  EXPECT_EQ(copy.GetAttributeInt("Count"), 2992);
  int read = 0;
  // Walks the index itself instead of searching by name; index 0 marks the end of the siblings.
  for (int32_t item = copy.Element(copy.element()).first_child; item != 0; item = copy.Element(item).next_sibling) {
    ++read;
    ASSERT_TRUE(copy.SetPos(copy.element(), copy.element(), item));
    ASSERT_TRUE(copy.EnterElement());
    const int i = copy.GetAttributeInt("N");
    EXPECT_EQ(copy.GetAttribute("V"), read_back[(i + (i % 5 == 0 ? 2 : 0)) % 7]) << i;
    EXPECT_EQ(copy.GetAttribute("Big"), i == 1500 ? big : "");
    if (i % 3 == 0) {
      ASSERT_TRUE(copy.FindChildElement("Text"));
      ASSERT_TRUE(copy.EnterElement());
      EXPECT_EQ(copy.GetData(), read_back[(i + 1) % 7]);
      ASSERT_TRUE(copy.LeaveElement());
    }
    ASSERT_TRUE(copy.LeaveElement());
  }
  // Checked last, since a broken sibling link could end the loop early with every comparison
  // passed.
  EXPECT_EQ(read, kItems);
}

TEST(Base64, EncodesInLinesAndDecodesBack) {
  // The text starts with a line break, and one more follows a padded group or a full line. "abc"
  // fills its group but not the line, so nothing comes after it.
  EXPECT_EQ(EncodeBase64("", 0), "\r\n");
  EXPECT_EQ(EncodeBase64("a", 1), "\r\nYQ==\r\n");
  EXPECT_EQ(EncodeBase64("abc", 3), "\r\nYWJj");
  const std::string line(48, 'x');  // exactly one full line
  std::string groups;
  // 48 bytes make 16 groups of three, so a line holds 64 characters.
  for (int i = 0; i < 16; ++i) groups += "eHh4";
  EXPECT_EQ(EncodeBase64(line.data(), line.size()), "\r\n" + groups + "\r\n");
  unsigned char out[8] = {};
  EXPECT_EQ(DecodeBase64("\r\nYQ==\r\n", out, sizeof out), 1);
  EXPECT_EQ(out[0], 'a');
  // The three decoded bytes do not fit into two, and the result is 0 rather than a part. A blank
  // or a foreign character inside a group gives 0 as well.
  EXPECT_EQ(DecodeBase64("YWJj", out, 2), 0);
  EXPECT_EQ(DecodeBase64("YW Jj", out, sizeof out), 0);
  EXPECT_EQ(DecodeBase64("YW*j", out, sizeof out), 0);
  // The two characters left over form no whole group and are dropped without an error.
  EXPECT_EQ(DecodeBase64("YWJjYQ", out, sizeof out), 3);
  // A size of 0 asks for the room needed. Eight characters hold 6 bytes here, so the 9 is an upper
  // bound and not the exact length.
  EXPECT_EQ(DecodeBase64("YWJjYWJj", out, 0), 9);
}

// Whole base64 decodes with any XML white space between its characters;
// anything that is not, gives no value rather than the part before it.
TEST(Base64, WholeTextDecodesOrGivesNoValue) {
  // Stricter than DecodeBase64: "YWJjYQ" gave 3 bytes there and gives no value here. Padding may
  // only close the last group, so "YQ==YQ==" fails although both halves are valid alone.
  const struct {
    const char* text;
    const char* bytes;  // null: no value
  } cases[] = {
      {"", ""},
      {"YWJj", "abc"},
      {" YW\tJj\r\nYQ== ", "abca"},
      {"YQ==", "a"},
      {"YWI=", "ab"},
      {"YWJj!!", nullptr},
      {"!!!notbase64", nullptr},
      {"YWJjYQ", nullptr},
      {"YQ==YQ==", nullptr},
      {"Y===", nullptr},
      {"YQ=a", nullptr},
      {"=QQQ", nullptr},
      {"YWJj\x80", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const std::optional<std::string> decoded = DecodeWholeBase64(c.text);
    ASSERT_EQ(decoded.has_value(), c.bytes != nullptr);
    if (decoded) {
      EXPECT_EQ(*decoded, c.bytes);
    }
  }
  std::string random(1000, '\0');
  // As 37 and 251 have no common factor, the bytes run through 0 to 250 before they repeat, zero
  // bytes included.
  for (size_t i = 0; i < random.size(); ++i) random[i] = static_cast<char>(i * 37 % 251);
  EXPECT_EQ(DecodeWholeBase64(EncodeBase64(random.data(), random.size())), random);
}

// The output agrees with an outside encoder at every block border.
TEST(Base64, AgreesWithOpensslAtBlockBorders) {
  // The sizes stand around the two borders of the encoder: groups of 3 bytes, and lines of 48.
  for (size_t size : {0, 1, 2, 3, 4, 47, 48, 49, 95, 96, 97, 1000}) {
    std::string bytes;
    for (size_t i = 0; i < size; ++i) bytes.push_back(static_cast<char>(i * 37 + 11));
    // With -A the tool writes one unbroken line, so our line breaks are taken out before the two
    // are compared.
    const test::ToolResult reference = test::RunTool("openssl", {"base64", "-A"}, bytes);
    ASSERT_EQ(reference.exit_code, 0) << reference.output;
    std::string ours = EncodeBase64(bytes.data(), bytes.size());
    std::string joined;
    for (char c : ours) {
      if (c != '\r' && c != '\n') joined.push_back(c);
    }
    EXPECT_EQ(joined, reference.output) << size;
    // Of the sizes listed only 3 ends without a line break: its group is full and its line is not.
    // 96 bytes give 128 characters, two full lines, and end with one.
    EXPECT_EQ(ours.ends_with("\r\n"), size == 0 || size % 3 != 0 || joined.size() % 64 == 0) << size;
    // The spare bytes keep the size above 0 for empty input too; with 0 the call would answer with
    // the room needed instead of decoding.
    std::string decoded(size + 3, '\0');
    EXPECT_EQ(DecodeBase64(ours, decoded.data(), static_cast<int32_t>(decoded.size())), static_cast<int32_t>(size));
    EXPECT_EQ(decoded.substr(0, size), bytes);
  }
}

}  // namespace
}  // namespace vexo
