/*
 * Tests the layers below the document class: the parser with its error messages and its recovery
 * from missing end tags, the scanner that cuts text into nodes, and the escaping of values. Broken
 * input still leaves an index that can be searched, so the recovery tests go on using a core whose
 * SetDoc returned false. Most tests are tables of input and expected result, and name the failing
 * input in the message.
 */
#include <gtest/gtest.h>

#include <string>

#include "foundation/xml_core.h"
#include "foundation/xml_escape.h"
#include "foundation/xml_scanner.h"

namespace vexo {
namespace {

TEST(XmlParse, ReportsTheFirstMessageWithItsOffset) {
  struct Case {
    std::string text;
    std::string message;
  };
  // Many broken tags have a sound <r/> beside them, because without a root the message would be
  // "No root element" and hide the one under test. Offsets count characters from 0. In the
  // mismatch message the end tag's offset is that of its slash, 7 in the first case, while the
  // start tag's is that of its bracket.
  const Case cases[] = {
      {"<a><b></a>", "End tag 'a' at offset 7 does not match start tag 'b' at offset 3"},
      {"<a></b>", "No start tag for end tag 'b' at offset 3"},
      {"<r>", "Element 'r' at offset 0 not ended"},
      {"<r><a>", "Root element has sibling"},  // a and r both lose their end tag and stand side by side
      {"<a/><b/>", "Root element has sibling"},
      {"", "Empty document"},
      {"   ", "No root element"},
      {"<a", "No root element"},  // the root messages replace what the content parse found
      {"<r/><a", "Element tag at offset 4 unterminated"},
      {"<r></r", "Element end tag at offset 3 unterminated"},
      {"<r><![CDATA[x", "CDATA Section at offset 3 unterminated"},
      {"<r/><?xml ", "Processing instruction at offset 4 unterminated"},
      {"<r/><!-- x", "Comment at offset 4 unterminated"},
      {"<r/><!DOCTYPE r [<!ENTITY x 'y'>", "Doctype at offset 4 unterminated"},
      {"<r><", "tag at offset 3 unterminated"},
      {"<1a/><r/>", "Incorrect tag name character at offset 0"},
      {"<!-x--><r/>", "Incorrect comment tag at offset 0"},
      {"<![X]><r/>", "Incorrect tag at offset 0"},
      {"<!Q><r/>", "Incorrect ! tag at offset 0"},
      {"<r>< b/></r>", "Incorrect tag name character at offset 3"},
  };
  for (const Case& c : cases) {
    CXmlCore core;
    EXPECT_FALSE(core.SetDoc(c.text.c_str())) << c.text;
    EXPECT_EQ(core.result_text(), c.message) << c.text;
  }
}

TEST(XmlParse, AcceptsPrologueAndLenientForms) {
  // These put a > where it does not end the construct: in an entity value, in a comment inside the
  // doctype, in an attribute and in CDATA. The unknown reference is no error either.
  const char* texts[] = {
      "<?xml version=\"1.0\"?>\r\n<!-- note -->\r\n<!DOCTYPE r [\r\n<!ENTITY e \"a>b\">\r\n<!-- c > -->\r\n]>\r\n<r/>",
      "<a x='>'/>",
      "<r><![CDATA[<not> a tag]]>&unknown;</r>",
  };
  for (const char* text : texts) {
    CXmlCore core;
    EXPECT_TRUE(core.SetDoc(text)) << text;
    EXPECT_EQ(core.result_text(), "") << text;
    // One root element gives a count of 2, as index 0 is taken and stands for no element.
    EXPECT_EQ(core.element_count(), 2) << text;
  }
}

TEST(XmlParse, RecoversUnclosedElementsAsSiblings) {
  CXmlCore core;
  // The end tag </a> closes a over the open b. b then loses its children, and c and d follow it as
  // children of a.
  EXPECT_FALSE(core.SetDoc("<a><b><c/><d/></a>"));
  ASSERT_TRUE(core.FindElement("a"));
  ASSERT_TRUE(core.FindChildElement("b"));
  EXPECT_EQ(core.Element(core.child()).first_child, 0);
  EXPECT_EQ(core.Element(core.child()).flags & CXmlCore::kNoEndTag, CXmlCore::kNoEndTag);
  ASSERT_TRUE(core.FindChildElement("c"));
  ASSERT_TRUE(core.FindChildElement("d"));
  EXPECT_EQ(core.GetElementPath(core.child()), "/a/d");
}

TEST(XmlParse, DeepUnclosedNestingFlattensInOneStep) {
  std::string text;
  // At this depth, recursion for each level could exhaust the stack, and moving the children again
  // at each level would take billions of steps.
  constexpr int kDepth = 200000;
  for (int i = 0; i < kDepth; ++i) text += "<e>";
  text += "</x>";
  CXmlCore core;
  EXPECT_FALSE(core.SetDoc(text.c_str()));
  EXPECT_EQ(core.result_text(), "Root element has sibling");
  EXPECT_EQ(core.element_count(), kDepth + 1);
  // All the elements end up side by side at the top, so the last one has the index kDepth and is
  // number 200000 of its name.
  EXPECT_EQ(core.GetElementPath(kDepth), "/e[" + std::to_string(kDepth) + "]");
}

TEST(XmlParse, ZeroByteEndsTheText) {
  // The length is given because the constructor would otherwise stop at the zero byte, and the
  // unfinished tag behind it would not be in the text.
  const std::string text("<r/>\0<x", 7);
  size_t next = 0;
  EXPECT_EQ(ScanXmlNode(text, next).type, XmlTokenType::kStartTag);
  EXPECT_EQ(ScanXmlNode(text, next).type, XmlTokenType::kEndOfText);
}

TEST(XmlParse, StartTagIsEmptyOnlyWhenTheSlashEndsIt) {
  struct Case {
    const char* text;
    bool empty;
  };
  // After the unquoted value in <a b=1/> the slash does not count as the end of the tag, so the
  // element still needs an end tag.
  const Case cases[] = {{"<a/>", true},         {"<a />", true},     {"<a b='1'/>", true},
                        {"<a b=\"1\"/>", true}, {"<a b=1/>", false}, {"<a>", false}};
  for (const Case& c : cases) {
    size_t next = 0;
    const XmlNode node = ScanXmlNode(c.text, next);
    EXPECT_EQ(node.type, XmlTokenType::kStartTag) << c.text;
    EXPECT_EQ(node.empty, c.empty) << c.text;
    EXPECT_EQ(node.name, "a") << c.text;
  }
}

TEST(XmlEntities, DecodesKnownReferencesAndKeepsTheRest) {
  struct Case {
    std::string in;
    std::string out;
  };
  // References that name no usable character stay as written: zero, numbers above 10FFFF such as
  // decimal 12345678, unknown names, and those without a semicolon. Names are matched with their
  // case, so &AMP; is kept. Decoded characters come out as UTF-8.
  const Case cases[] = {
      {"&#x41;&#65;&lt;&#0;", "AA<&#0;"},
      {"&#x1F600;", "\xF0\x9F\x98\x80"},
      {"&#12345678;", "&#12345678;"},
      {"&#x110000;", "&#x110000;"},
      {"&amp;&gt;&apos;&quot;&nbsp;&AMP;", "&>'\"&nbsp;&AMP;"},
      {"&#xE4;&#228;", "\xC3\xA4\xC3\xA4"},
      {"a&", "a&"},
      {"&#x41", "&#x41"},
      {"&lt", "&lt"},
  };
  for (const Case& c : cases) EXPECT_EQ(UnescapeXmlText(c.in), c.out) << c.in;
}

TEST(XmlEntities, EscapesTextAttributesAndKeptReferences) {
  EXPECT_EQ(EscapeXmlText("a<b & \"c\"", false, false), "a&lt;b &amp; \"c\"");
  EXPECT_EQ(EscapeXmlText("a<b & \"c\"'", true, false), "a&lt;b &amp; &quot;c&quot;&apos;");
  // With the last flag set, only the bare & is escaped; anything already shaped like a reference
  // stays, even one with an unknown name.
  EXPECT_EQ(EscapeXmlText("&amp; & &#x41; &a.b-c;", false, true), "&amp; &amp; &#x41; &a.b-c;");
  // In attributes an XML parser turns raw line breaks and tabs into blanks, so they are written as
  // numbers. In text they can stay.
  EXPECT_EQ(EscapeXmlText("\r\n\t", true, false), "&#13;&#10;&#9;");
  EXPECT_EQ(EscapeXmlText("\r\n\t", false, false), "\r\n\t");
  // CDATA cannot contain its own end mark, so the text is cut between ]] and > and goes on in a
  // second section.
  EXPECT_EQ(WrapCData("a]]>b"), "<![CDATA[a]]]]><![CDATA[>b]]>");
}

}  // namespace
}  // namespace vexo
