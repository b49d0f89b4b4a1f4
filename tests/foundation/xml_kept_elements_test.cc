/*
 * Checks that elements a reader does not know survive when its model is written out as a new
 * document. CKeptElements watches a document while Read goes through it, keeps the children the
 * reader did not ask for, and PutBack sets them into the text that Write makes from the model
 * alone. Watch has to come after the parse and before the first find, and Keep after the last one.
 * The tests then change the model between reading and writing, and look at what came back and
 * where.
 */
#include "foundation/xml_kept_elements.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace vexo {
namespace {

// A small model of a list of named items, read and written as the item
// files' models are: "Root" > "Items" > "Item Name= Value=".
struct Model {
  // Name and value of an item. An empty value stands for a missing attribute, since both read as
  // empty text.
  std::vector<std::pair<std::string, std::string>> items;
};

Model Read(const std::string& text, CKeptElements& kept) {
  Model model;
  CXmlDocument document;
  EXPECT_TRUE(document.SetDocument(text));
  // From here on the searches are recorded, so a find made earlier would leave its element looking
  // unknown.
  kept.Watch(document);
  EXPECT_TRUE(document.FindElement("Root"));
  if (document.FindChildElement("Items")) {
    document.EnterElement();
    // Asking for Item by name is what makes the items known; Trailer, beside them in the list, is
    // not asked for and will be kept.
    while (document.FindChildElement("Item")) {
      document.EnterElement();
      model.items.emplace_back(document.GetAttribute("Name"), document.GetAttribute("Value"));
      document.LeaveElement();
    }
    document.LeaveElement();
  }
  // Must wait until reading is over: an element asked for after this would already have been kept
  // and would later stand beside the one the model writes.
  kept.Keep(document);
  return model;
}

// Starts from an empty Root, so whatever is not in the model can reach the final text only through
// PutBack.
std::string Write(const Model& model) {
  CXmlDocument document;
  document.SetDocument("<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\r\n<Root></Root>\r\n");
  document.FindElement("Root");
  document.AddChildElement("Items", nullptr);
  document.EnterElement();
  for (const auto& [name, value] : model.items) {
    document.AddChildElement("Item", nullptr);
    document.EnterElement();
    document.SetAttribute("Name", name.c_str());
    // Leaves the attribute out for an empty value, so item b is written as it was stored, without
    // a Value.
    if (!value.empty()) document.SetAttribute("Value", value.c_str());
    document.LeaveElement();
  }
  document.LeaveElement();
  return document.text();
}

// The lines of a text, without their line ends.
std::string Flat(std::string text) {
  // Needed for comparing because the writer begins a new line for added elements, while kStored
  // has no breaks after its declaration.
  std::string flat;
  for (const char c : text) {
    if (c != '\r' && c != '\n') flat += c;
  }
  return flat;
}

// Unknown elements stand at three levels: in Root on both sides of Items, inside the items, and at
// the end of the list.
constexpr const char* kStored =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\r\n"
    "<Root><Head k=\"1\"><Deep>t</Deep></Head>"
    "<Items><Item Name=\"a\" Value=\"1\"><Note>of a</Note></Item><Item Name=\"b\"><Note>of b</Note><More/></Item>"
    "<Trailer/></Items><Tail/></Root>";

TEST(KeptElements, AModelWrittenAnewCarriesWhatItDoesNotKnowWhereItStood) {
  CKeptElements kept;
  const Model model = Read(kStored, kept);
  ASSERT_EQ(model.items.size(), 2u);
  // Head, the two Notes, More, Trailer and Tail. Deep is not counted, as it goes along inside
  // Head.
  EXPECT_EQ(kept.size(), 6u);
  EXPECT_EQ(Flat(kept.PutBack(Write(model))),
            "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>"
            "<Root><Head k=\"1\"><Deep>t</Deep></Head><Items><Item Name=\"a\" Value=\"1\"><Note>of a</Note></Item>"
            "<Item Name=\"b\"><Note>of b</Note><More/></Item><Trailer/></Items><Tail/></Root>");

  // Read back and written again: each stands once.
  CKeptElements again;
  const Model reread = Read(kept.PutBack(Write(model)), again);
  EXPECT_EQ(Flat(again.PutBack(Write(reread))), Flat(kept.PutBack(Write(model))));
}

TEST(KeptElements, WhatADeletedElementHeldGoesWithItAndARenamedOneKeepsIt) {
  struct Case {
    const char* what;
    Model model;
    bool note_of_a;
    bool note_of_b;
  };
  // An item is found again by its name before its place: with a deleted, b stands first and still
  // gets its own note. Only the name c, which was not stored, falls back on the place and takes
  // over what b held.
  const std::vector<Case> cases = {
      {"a deleted", {{{"b", ""}}}, false, true},
      {"b deleted", {{{"a", "1"}}}, true, false},
      {"b renamed", {{{"a", "1"}, {"c", ""}}}, true, true},
      {"a added before", {{{"z", ""}, {"a", "1"}, {"b", ""}}}, true, true},
      {"all deleted", {}, false, false},
  };
  for (const Case& c : cases) {
    CKeptElements kept;
    (void)Read(kStored, kept);
    const std::string written = Flat(kept.PutBack(Write(c.model)));
    EXPECT_EQ(written.find("of a") != std::string::npos, c.note_of_a) << c.what << written;
    EXPECT_EQ(written.find("of b") != std::string::npos, c.note_of_b) << c.what << written;
    // What the root and the list held stays in every case.
    EXPECT_NE(written.find("<Deep>t</Deep>"), std::string::npos) << c.what;
    // With all items deleted the writer gives an empty Items element, which has to open again for
    // the Trailer.
    EXPECT_NE(written.find("<Trailer/></Items>"), std::string::npos) << c.what << written;
    CXmlDocument parsed;
    EXPECT_TRUE(parsed.SetDocument(written)) << c.what << written;
  }
  // A renamed item keeps what it held at its own place.
  CKeptElements kept;
  (void)Read(kStored, kept);
  EXPECT_NE(Flat(kept.PutBack(Write({{{"a", "1"}, {"c", ""}}}))).find("<Item Name=\"c\"><Note>of b</Note><More/>"),
            std::string::npos);
}

// X and Y have to go between tags that the writer did not make, so PutBack must turn the empty tag
// into a start and an end tag, and keep the two in their stored order.
TEST(KeptElements, AnElementWrittenEmptyOpensForWhatItHeld) {
  CKeptElements kept;
  const Model model = Read("<Root><Items><Item Name=\"a\"><X/><Y>y</Y></Item></Items></Root>", kept);
  // The writer gives "<Item Name="a"/>".
  EXPECT_NE(Flat(kept.PutBack(Write(model))).find("<Item Name=\"a\"><X/><Y>y</Y></Item>"), std::string::npos)
      << kept.PutBack(Write(model));
}

// Such a search does not name one kind of child, so no child of the element counts as unknown
// afterwards. Other is not kept either, although it was not asked for by name.
TEST(KeptElements, ChildrenLookedForByAPathOrAnyNameAreAllKnown) {
  for (const char* asked : {"*", "Items/Item", "//Item"}) {
    CKeptElements kept;
    CXmlDocument document;
    ASSERT_TRUE(document.SetDocument("<Root><Items><Item/></Items><Other/></Root>"));
    kept.Watch(document);
    ASSERT_TRUE(document.FindElement("Root"));
    (void)document.FindChildElement(asked);
    kept.Keep(document);
    EXPECT_TRUE(kept.empty()) << asked;
  }
}

TEST(KeptElements, AStoredCodePageIsPutBackAsUtf8) {
  CKeptElements kept;
  const Model model =
      Read("<?xml version=\"1.0\" encoding=\"ISO-8859-1\" ?>\r\n<Root><Items/><Caf\xe9 a=\"\xe9\"/></Root>", kept);
  // The byte E9 becomes C3 A9 in the tag name as well as in the value. The written text declares
  // UTF-8, where a bare E9 would be malformed.
  EXPECT_NE(kept.PutBack(Write(model)).find("<Caf\xc3\xa9 a=\"\xc3\xa9\"/>"), std::string::npos);
}

TEST(KeptElements, ACopyOfTheDocumentOrANewParseEndsTheWatch) {
  CKeptElements kept;
  CXmlDocument document;
  ASSERT_TRUE(document.SetDocument("<Root><A/><B/></Root>"));
  kept.Watch(document);
  CXmlDocument copy = document;
  // The record belongs to the watched document alone; searches in a copy are not written into it.
  EXPECT_EQ(copy.read_record(), nullptr);
  ASSERT_TRUE(document.ParseDocument());
  EXPECT_EQ(document.read_record(), nullptr);
  // Without a record nothing is kept, and PutBack then returns the text unchanged. Read therefore
  // calls Watch only after SetDocument.
  kept.Keep(document);
  EXPECT_TRUE(kept.empty());
  EXPECT_EQ(kept.PutBack("<Root/>"), "<Root/>");
}

}  // namespace
}  // namespace vexo
