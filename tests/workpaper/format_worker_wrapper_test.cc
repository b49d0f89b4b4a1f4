/*
 * Checks wrapper trees: reading a work paper into wrappers, storing the tree as text, loading and
 * copying it, markers, removal of property stones and the reset of tree start variables. The
 * fixture's registry makes the workers, and a tree either comes from CreateTemplateWrapper or is
 * put together by hand, with Bind joining a worker to a stone and AddChild hanging the stone under
 * its root. Three plain tests need no fixture: text replacement, client addresses of many lengths,
 * and the column status list, which is compared with a std::map that gets the same writes.
 */
#include "workpaper/wrappers/format_worker_wrapper.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <vector>

#include "repository/work_paper_result_copies.h"
#include "support/outside_tool.h"
#include "support/temp_folder.h"
#include "workpaper/addons/add_on_manager.h"
#include "workpaper/worker/markup_text.h"
#include "workpaper/wrappers/all_work_papers.h"

namespace vexo {
namespace {

// gtest makes a new fixture for each test, so registry, add-ons and papers never carry over from
// one test to the next.
class WrapperTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The add-ons are loaded before a test body asks the registry for a worker, and papers_ gets
    // its registry pointer before wrappers are made with it.
    registry_.LoadAddOns();
    papers_.SetAddOnManager(&registry_);
  }

  // A template with two keys and a stone that holds a text field.
  std::string WorkPaperText() {
    // The arguments are format and type. Here type 1 makes the worker that becomes a stone and
    // type 2 the one that becomes the template.
    CFormatWorker* stone = registry_.CreateFormatWorker(3, 1);
    stone->SetData("stone");
    stone->SetTagProperty("stone-1");
    CWorkPaperTextCopy text;
    text.Name = "T";
    // The angle brackets are there on purpose: this ID has to pass through saved XML and come back
    // as the same characters, which fails if a step forgets to escape or unescape it.
    text.TagPropertyResult = "text<1>";
    stone->AddText(&text);
    CFormatWorker* paper = registry_.CreateFormatWorker(3, 2);
    paper->SetData("template");
    paper->SetTagProperty("root");
    for (const char* id : {"key-a", "key-b"}) {
      CWorkPaperKeyCopy key;
      key.Name = id;
      key.TagPropertyResult = id;
      paper->AddKey(&key);
    }
    // The stone has to hang under the paper before SaveToString, or the saved text would lack it.
    // Both workers are alive while the text is written and go back to the registry afterwards, so
    // only the string leaves this method.
    EXPECT_TRUE(paper->AddChildWorker(stone));
    std::string saved;
    EXPECT_TRUE(paper->SaveToString(saved));
    registry_.ReleaseFormatWorker(stone);
    registry_.ReleaseFormatWorker(paper);
    return saved;
  }

  // Declared before papers_, so it is destroyed after it: the pointer that papers_ got in SetUp
  // stays good for the whole life of papers_.
  CAddOnManager registry_;
  CAllWorkPapers papers_;
};

TEST_F(WrapperTest, AWorkPaperReadIntoAWrapperBecomesItsTree) {
  // The registry hands out a raw pointer that the caller owns, so it goes straight into a
  // unique_ptr.
  std::unique_ptr<CFormatWorkerWrapper_Template> root(registry_.CreateTemplateWrapper(&papers_, WorkPaperText()));
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->GetElementID(), "root");
  // The two keys of the paper are now fields, in the order they were added: index 0 is key-a and
  // index 1 is key-b.
  ASSERT_EQ(root->GetFieldCount(), 2u);
  EXPECT_EQ(root->GetField(1)->GetElementID(), "key-b");
  EXPECT_EQ(root->GetField(0)->GetFieldItemName(), "key-a");
  ASSERT_EQ(root->GetStoneCount(), 1u);
  CFormatWorkerWrapper_Stone* stone = root->GetStone(0);
  EXPECT_EQ(stone->GetElementID(), "stone-1");
  ASSERT_EQ(stone->GetFieldCount(), 1u);
  EXPECT_EQ(stone->GetField(0)->GetElementID(), "text<1>");
  // Keys and children have gone over into wrappers, so the bound worker must hold none itself. If
  // it kept them, the same content would exist twice, once in the worker and once in the tree.
  EXPECT_EQ(root->worker()->GetKeyCount(), 0u);
  EXPECT_EQ(root->worker()->GetChildCount(), 0u);
  // FindTagStone gives the stone of the tree itself, not a copy, hence the comparison of pointers.
  EXPECT_EQ(root->FindTagStone(), stone);

  // The stored form of a wrapper tree is not accepted as a work paper here. It gives null, as text
  // that is no XML does, so callers have to test the result before using it.
  EXPECT_EQ(registry_.CreateTemplateWrapper(&papers_, "<WorkPaperWrapperContent/>"), nullptr);
  EXPECT_EQ(registry_.CreateTemplateWrapper(&papers_, "not xml"), nullptr);
}

TEST_F(WrapperTest, TheStoredTreeLoadsWithItsIdsAndWorkers) {
  std::unique_ptr<CFormatWorkerWrapper_Template> root(registry_.CreateTemplateWrapper(&papers_, WorkPaperText()));
  ASSERT_NE(root, nullptr);
  root->ClientAddress = "0";
  root->GUITreeStatus = 2;
  root->GetStone(0)->ClientAddress = "0.2";
  // Set only to show that status is not stored: after loading it reads 0, while ClientAddress and
  // GUITreeStatus come back as set.
  root->status = 5;
  std::string saved;
  ASSERT_TRUE(root->SaveToText(saved));
  test::TempFolder folder;
  // An outside parser judges the saved text, so a mistake shared by the program's own writer and
  // reader, such as an unescaped "text<1>", can't go unnoticed.
  const test::ToolResult lint = test::RunTool("xmllint", {"--noout", folder.Write("tree.xml", saved)});
  EXPECT_EQ(lint.exit_code, 0) << lint.output;

  CFormatWorkerWrapper_Template loaded(&papers_, nullptr);
  ASSERT_TRUE(loaded.LoadFromText(saved));
  EXPECT_EQ(loaded.GetElementID(), "root");
  EXPECT_EQ(loaded.ClientAddress.view(), "0");
  EXPECT_EQ(loaded.GUITreeStatus, 2);
  EXPECT_EQ(loaded.status, 0);
  ASSERT_NE(loaded.worker(), nullptr);
  EXPECT_EQ(loaded.worker()->GetData(), "template");
  ASSERT_EQ(loaded.GetStoneCount(), 1u);
  EXPECT_EQ(loaded.GetStone(0)->ClientAddress.view(), "0.2");
  EXPECT_EQ(loaded.GetStone(0)->GetField(0)->GetElementID(), "text<1>");
  EXPECT_EQ(loaded.GetFieldCount(), 2u);
  std::string again;
  ASSERT_TRUE(loaded.SaveToText(again));
  // Saving the loaded tree has to give the same bytes. A value that is written but not read back,
  // or read in another order, shows up here even if no line above asks for it.
  EXPECT_EQ(again, saved);

  CFormatWorkerWrapper_Template copy(loaded);
  ASSERT_NE(copy.worker(), nullptr);
  // A copied tree has a worker of its own. With a shared one, a change through the copy would also
  // change the tree it was made from.
  EXPECT_NE(copy.worker(), loaded.worker());
  EXPECT_EQ(copy.GetStone(0)->GetField(0)->GetElementID(), "text<1>");
}

TEST_F(WrapperTest, StoredFormEdges) {
  // The root's GUITreeStatus of 3 is read as 1, while the stone's 2 is kept. The template inside
  // the stone leaves no child behind, and as the text holds no work paper, the root ends up
  // without a worker.
  const char* text =
      "<WorkPaperWrapperContent><WorkPaperWrapper_Template>"
      "<WorkPaperWrapper_Base ElementID=\"t\" GUITreeStatus=\"3\"/>"
      "<WorkPaperWrapper_Field><WorkPaperWrapper_Base ElementID=\"early\"/>"
      "<WorkPaperWrapper_Field_Area><Area Name=\"a\"/></WorkPaperWrapper_Field_Area></WorkPaperWrapper_Field>"
      "<WorkPaperWrapper_Stone><WorkPaperWrapper_Base ElementID=\"s\" GUITreeStatus=\"2\"/>"
      "<WorkPaperWrapper_Template><WorkPaperWrapper_Base ElementID=\"never\"/></WorkPaperWrapper_Template>"
      "</WorkPaperWrapper_Stone>"
      "<WorkPaperWrapper_Field><WorkPaperWrapper_Base ElementID=\"empty\"/>"
      "<WorkPaperWrapper_Field_Key/></WorkPaperWrapper_Field>"
      "</WorkPaperWrapper_Template></WorkPaperWrapperContent>";
  CFormatWorkerWrapper_Template root(&papers_, nullptr);
  ASSERT_TRUE(root.LoadFromText(text));
  EXPECT_EQ(root.GUITreeStatus, 1);
  ASSERT_EQ(root.GetStoneCount(), 1u);
  EXPECT_EQ(root.GetStone(0)->GUITreeStatus, 2);
  EXPECT_EQ(root.GetStone(0)->GetTemplateCount(), 0u);
  EXPECT_EQ(root.GetFieldCount(), 0u);  // the early field is not read, the empty one is dropped
  EXPECT_EQ(root.worker(), nullptr);
}

TEST_F(WrapperTest, MarkersGiveBackTheElementIdThroughEscaping) {
  CFormatWorkerWrapper_Stone stone(&papers_, nullptr);
  // Without an element ID there is no marker at all, not one with an empty name.
  EXPECT_EQ(stone.GetStartMarker(), "");
  stone.ElementID = "a&b<c>'d";
  // The marker is compared after EscapeMarkup. The characters &, <, > and ' of the ID must stand
  // there unchanged, so the marker has to carry them in a form that this pass turns back into the
  // plain ID.
  EXPECT_EQ(EscapeMarkup(stone.GetStartMarker()), "<field name=\"a&b<c>'d\" type=\"stone\" start >");
  EXPECT_EQ(EscapeMarkup(stone.GetEndMarker()), "<field name=\"a&b<c>'d\" type=\"stone\" end >");
  CFormatWorkerWrapper_Field field(&papers_, nullptr);
  field.ElementID = "f";
  // A field stands at one place and encloses nothing, so both calls give the same marker, without
  // the words start or end that a stone's markers have.
  EXPECT_EQ(field.GetStartMarker(), field.GetEndMarker());
  EXPECT_EQ(EscapeMarkup(field.GetStartMarker()), "<field name=\"f\" type=\"field\" >");

  CFormatWorker* worker = registry_.CreateFormatWorker(3, 1);
  worker->SetTagProperty("x");
  // Bind takes the ID from the worker's tag property, so "x" replaces the ID that was set by hand
  // above.
  stone.Bind(worker);
  EXPECT_EQ(stone.GetElementID(), "x");
  stone.element_values["x"] = "v";
  // Unbinding clears the ID and the element values with it, so nothing of the old worker shows
  // through when the wrapper is bound again. The worker itself is still released by the test
  // below.
  stone.Bind(nullptr);
  EXPECT_EQ(stone.GetElementID(), "");
  EXPECT_TRUE(stone.element_values.empty());
  registry_.ReleaseFormatWorker(worker);
}

// A token is replaced left to right in the text as it was, whether the
// replacement is shorter (done where the text stands), as long or longer.
TEST(MarkupText, ReplaceAllReplacesEveryTokenOfTheTextAsItWas) {
  // Two rows show the scan. In "$$$XX" the match starts at the second $, and the "$X" left over is
  // the result. In the row that puts "$$X$$X" for "$$X", two tokens become four but the count is
  // 2, because inserted text is not searched again.
  const struct {
    const char* text;
    const char* find;
    const char* with;
    const char* result;
    size_t count;
  } kCases[] = {
      {"a$$Xb$$X$$Xc", "$$X", "", "abc", 3},
      {"$$X", "$$X", "", "", 1},
      {"$$X$$X", "$$X", "Y", "YY", 2},
      {"ab$$X", "$$X", "$$X", "ab$$X", 1},
      {"$$$XX", "$$X", "", "$X", 1},
      {"a$$Xb", "$$X", "<long>", "a<long>b", 1},
      {"$$X$$X", "$$X", "$$X$$X", "$$X$$X$$X$$X", 2},
      {"none", "$$X", "", "none", 0},
  };
  for (const auto& c : kCases) {
    std::string text = c.text;
    EXPECT_EQ(ReplaceAll(text, c.find, c.with), c.count) << c.text;
    EXPECT_EQ(text, c.result) << c.text;
  }
}

TEST_F(WrapperTest, PropertyStonesAreRemovedAndOthersKeepTheirOrder) {
  CFormatWorkerWrapper_Template root(&papers_, nullptr);
  // The names come from the stone count before adding, so the stones are called "0", "1" and "2",
  // and "1" is the one with format 5.
  for (int32_t format : {3, 5, 3}) {
    auto stone = std::make_unique<CFormatWorkerWrapper_Stone>(&papers_, &root);
    CFormatWorker* worker = registry_.CreateFormatWorker(format, 1);
    worker->SetName(std::to_string(root.GetStoneCount()));
    stone->Bind(worker);
    // AddChild takes the stone over by unique_ptr, so from here on it is reached through root.
    ASSERT_TRUE(root.AddChild(std::move(stone)));
  }
  // The root has no worker of its own, yet the value has to reach the workers of the stones below
  // it.
  root.SetTreeStartElementtyp("Stone");
  EXPECT_EQ(root.GetStone(2)->worker()->TreeStartElementtyp, "Stone");
  EXPECT_EQ(root.SetTreeStartActiontyp(1), nullptr);
  // Only the stone of format 5 goes. "0" and "2" close up to the indices 0 and 1, so an index
  // taken before this call may name another stone afterwards.
  root.RemovePropStones();
  ASSERT_EQ(root.GetStoneCount(), 2u);
  EXPECT_EQ(root.GetStone(0)->worker()->GetName(), "0");
  EXPECT_EQ(root.GetStone(1)->worker()->GetName(), "2");
  root.ResetTreeStartVariables();
  EXPECT_EQ(root.GetStone(1)->worker()->TreeStartElementtyp, "Undefined");
  EXPECT_FALSE(root.AddChild(nullptr));
}

TEST(ClientAddressTest, AddressesOfEveryLengthReadBackAsWritten) {
  // 6 + 40 * 7 = 286 characters, by far the longest address tried. The others have 0, 13, 38 and
  // 39.
  const std::string deep = "000001" + std::string(40 * 7, '.');
  for (const std::string& text :
       {std::string(), std::string("000007.000000"), std::string(38, '1'), std::string(39, '2'), deep}) {
    CClientAddress address;
    address = text;
    EXPECT_EQ(address.view(), text);
    EXPECT_STREQ(address.c_str(), text.c_str());
    EXPECT_EQ(address.empty(), text.empty());
    const CClientAddress copy(address);
    EXPECT_EQ(copy.str(), text);
    // From long to short and back, and from its own text.
    address = "0";
    EXPECT_EQ(address.view(), "0");
    address = text;
    // The source is a view into the address's own text, so the assignment must not destroy it
    // before it is copied. For "000007.000000" the length is 13 and the cut is at 6, which leaves
    // ".000000".
    address = address.view().substr(text.size() / 2);
    EXPECT_EQ(address.view(), text.substr(text.size() / 2));
    address = copy;
    EXPECT_TRUE(address == copy.view());
  }
}

// The flat column-status list answers as an ordered map of the same writes.
TEST(ColumnStatusesTest, AnswersAsAnOrderedMapOfTheSameWrites) {
  // Eight writes to six different IDs: "b" and "m" come twice, so their later codes 4 and 1 must
  // win without adding an entry, and the empty string is an ID like the others.
  const std::vector<std::pair<std::string, int32_t>> writes = {{"m", 2}, {"b", 1}, {"z", 3}, {"b", 4},
                                                               {"", 5},  {"a", 0}, {"m", 1}, {"zz", 2}};
  CColumnStatuses flat;
  std::map<std::string, int32_t> ordered;
  for (const auto& [id, code] : writes) {
    flat[id] = code;
    ordered[id] = code;
    ASSERT_EQ(flat.size(), ordered.size());
    // Compared after each write, not just at the end, so an entry put in the wrong place is found
    // at the write that did it. The form with four iterators also fails when the lengths differ.
    EXPECT_TRUE(std::equal(flat.begin(), flat.end(), ordered.begin(), ordered.end(),
                           [](const auto& a, const auto& b) { return a.first == b.first && a.second == b.second; }));
  }
  for (const std::string id : {"", "a", "b", "c", "m", "z", "zz", "zzz"}) {
    const auto it = flat.find(id);
    const auto expected = ordered.find(id);
    ASSERT_EQ(it == flat.end(), expected == ordered.end()) << id;
    if (it != flat.end()) {
      EXPECT_EQ(it->second, expected->second) << id;
    }
  }
  // An unknown ID is added with 0, like a map's.
  EXPECT_EQ(flat["c"], 0);
  // Made before clear() and read after it, which proves that the copy keeps its own entries: the
  // six written ones and the "c" added by the lookup above.
  const CColumnStatuses copy(flat);
  flat.clear();
  EXPECT_TRUE(flat.empty());
  EXPECT_EQ(flat.find("b"), flat.end());
  EXPECT_EQ(copy.size(), ordered.size() + 1);
  EXPECT_EQ(copy.find("b")->second, 4);
}

// A top that was reset whole resets only the subtrees set since; a wrapper
// made since, or a set on another tree, leaves nothing set behind.
TEST_F(WrapperTest, AResetLeavesNoTreeStartVariableSetBelowTheTop) {
  CFormatWorkerWrapper_Template root(&papers_, nullptr);
  for (int n = 0; n < 3; ++n) {
    auto stone = std::make_unique<CFormatWorkerWrapper_Stone>(&papers_, &root);
    stone->Bind(registry_.CreateFormatWorker(3, 1));
    ASSERT_TRUE(root.AddChild(std::move(stone)));
  }
  // Looks at the direct stones only, and at all three variables a test can set: action type 0,
  // element type "Undefined" and no text focus.
  auto reads_default = [&root] {
    for (size_t i = 0; i < root.GetStoneCount(); ++i) {
      const CFormatWorker* worker = root.GetStone(i)->worker();
      if (worker->TreeStartActiontyp != 0 || worker->TreeStartElementtyp != "Undefined" || worker->TextFocusActive) {
        return false;
      }
    }
    return true;
  };
  root.SetTreeStartElementtyp("Template");  // before the first reset: nothing is noted yet
  root.ResetTreeStartVariables();
  EXPECT_TRUE(reads_default());
  // The second round sets the same subtrees again after a reset has dealt with them. It fails if a
  // reset leaves them marked as noted, so that a later set is no longer passed on to the top.
  for (int round = 0; round < 2; ++round) {
    root.GetStone(1)->SetTreeStartActiontyp(1);
    root.GetStone(1)->SetTreeStartElementtyp("Stone");
    root.GetStone(2)->SetTextFocusActive(true);
    EXPECT_FALSE(reads_default());
    root.ResetTreeStartVariables();
    EXPECT_TRUE(reads_default()) << round;
  }
  // Set, then a wrapper made before the reset: the whole tree is reset.
  root.GetStone(0)->SetTreeStartElementtyp("Stone");
  auto stone = std::make_unique<CFormatWorkerWrapper_Stone>(&papers_, &root);
  stone->Bind(registry_.CreateFormatWorker(3, 1));
  ASSERT_TRUE(root.AddChild(std::move(stone)));
  // This stone was made after the last reset, while stone 0 was set before it was added. The one
  // reset below has to clear both.
  root.GetStone(3)->SetTextFocusActive(true);
  root.ResetTreeStartVariables();
  EXPECT_TRUE(reads_default());
  // A subtree reset on its own leaves the top's notes good.
  root.GetStone(2)->SetTreeStartElementtyp("Stone");
  root.GetStone(2)->ResetTreeStartVariables();
  root.GetStone(1)->SetTreeStartElementtyp("Stone");
  root.ResetTreeStartVariables();
  EXPECT_TRUE(reads_default());
  // A noted subtree deleted before the reset is not read.
  root.GetStone(0)->SetTreeStartElementtyp("Stone");
  ASSERT_TRUE(root.DeleteStones());
  root.ResetTreeStartVariables();
  EXPECT_EQ(root.GetStoneCount(), 0u);
}

}  // namespace
}  // namespace vexo

namespace vexo {
namespace {

// The input is a work paper and the saved text is the stored form of a tree, so the two can't be
// compared. The first saved text is the reference instead, and a second load and save must give it
// again.
TEST_F(WrapperTest, AWrapperTreeSavesLoadsAndSavesToTheSameText) {
  // Second stages without a format or with another one than the first.
  const char* inputs[] = {
      "<WorkPaperContent><WorkPaper_1Stage Format=\"3\"><WorkPaper_2Stage><Data></Data></WorkPaper_2Stage>"
      "</WorkPaper_1Stage></WorkPaperContent>",
      "<WorkPaperContent><WorkPaper_1Stage Format=\"3\" Type=\"2\"><WorkPaper_2Stage Format=\"5\"><Data>x</Data>"
      "<WorkPaper_1Stage Format=\"3\" Type=\"1\"><WorkPaper_2Stage><Data>y</Data></WorkPaper_2Stage>"
      "</WorkPaper_1Stage></WorkPaper_2Stage></WorkPaper_1Stage></WorkPaperContent>",
  };
  for (const char* input : inputs) {
    std::unique_ptr<CFormatWorkerWrapper_Template> root(registry_.CreateTemplateWrapper(&papers_, input));
    ASSERT_NE(root, nullptr) << input;
    std::string first;
    ASSERT_TRUE(root->SaveToText(first));
    CFormatWorkerWrapper_Template again(&papers_, nullptr);
    ASSERT_TRUE(again.LoadFromText(first)) << first;
    std::string second;
    ASSERT_TRUE(again.SaveToText(second));
    EXPECT_EQ(second, first) << input;
    ASSERT_NE(again.worker(), nullptr) << first;
    // The format of the first stage counts, whether the second stage names none, as in the first
    // input, or says 5, as in the second.
    EXPECT_EQ(again.worker()->GetFormat(), 3) << first;
  }
}

}  // namespace
}  // namespace vexo
