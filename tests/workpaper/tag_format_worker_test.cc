/*
 * Exercises the tag format worker: placing one work paper in another, replacing fields and areas,
 * evaluating visibility, saving and loading as XML, and writing output files. Workers come from an
 * add-on registry, which owns them until they are released or it is destroyed. Placement is
 * checked twice, by a table of exact results and by a long pseudo-random run against a plain
 * string model. Errors arrive as thrown values, an int32_t code or a CStringEx message, which a
 * helper catches by type. The file tests steer fake converters through state that is shared
 * between tests and so has to be reset.
 */
#include "workpaper/worker/tag_format_worker.h"

#include <gtest/gtest.h>

#include "foundation/xml_document.h"
#include "repository/work_paper_fields.h"
#include "repository/work_paper_result_copies.h"
#include "support/outside_tool.h"
#include "support/temp_folder.h"
#include "tests/workpaper/fake_converters.h"
#include "workpaper/addons/add_on_manager.h"
#include "workpaper/addons/markup_conversion.h"

namespace vexo {
namespace {

// Loads a registry with fake converters in place of real ones. The factories are handed over
// before the add-ons are loaded, so keep that order. Workers that a test does not release are
// freed with the registry.
class TagWorkerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    registry_.SetConvertAddOnFactories(testing::FakeConverterFactories());
    registry_.LoadAddOns();
  }
  // Makes a worker of format 3, the one under test. Type 2 is used for the outer paper and 1 for
  // what is placed inside it. The pointer belongs to the registry, so it must not be deleted.
  CFormatWorker* Make(const std::string& content, int32_t type = 2) {
    CFormatWorker* worker = registry_.CreateFormatWorker(3, type);
    worker->SetData(content);
    return worker;
  }
  CAddOnManager registry_;
};

template <typename Code>
Code CaughtCode(const std::function<void()>& call) {
  // Only a thrown value of exactly the type asked for, or one derived from it, is caught; anything
  // else leaves the helper and fails the test. When nothing is thrown, the failure is recorded and
  // a default value returned so that the caller's comparison can still run.
  try {
    call();
  } catch (const Code& code) {
    return code;
  }
  ADD_FAILURE() << "nothing was thrown";
  return Code();
}

TEST_F(TagWorkerTest, TheBuiltFormatAddOnsAreLoaded) {
  // Codes without an add-on are checked too, since later tests rely on formats 1 and 7 being
  // unknown.
  for (int32_t code = 0; code <= 11; ++code)
    EXPECT_EQ(registry_.HasFormatAddOn(code), code == 3 || code == 4 || code == 5) << code;
  CFormatWorker* worker = Make("x");
  EXPECT_EQ(worker->GetFormat(), 3);
  EXPECT_EQ(worker->GetType(), 2);
  EXPECT_FALSE(registry_.ReleaseFormatWorker(nullptr));
  EXPECT_EQ(registry_.DuplicateFormatWorker(nullptr), nullptr);
  // A stored Format that names no add-on still finds the add-on that made it.
  worker->SetFormat(9);
  EXPECT_TRUE(registry_.ReleaseFormatWorker(worker));
}

TEST_F(TagWorkerTest, CopyTypesPlaceTheChildExactly) {
  struct Case {
    int32_t copy_type;
    const char* content;
    const char* token;
    const char* expected;
    bool not_found;
    int32_t inserted;
  };
  // Type 0 replaces the first token and 1 replaces each; 2 inserts before the first and 3 before
  // each. 4 appends and 5 prepends, with or without a token, while 6 appends only if the token is
  // found. A number outside this range, here 9, acts like 3.
  const Case cases[] = {
      {0, "x#S#y#S#", "#S#", "xcy#S#", false, 1},
      {1, "x#S#y#S#", "#S#", "xcyc", false, 2},
      {1, "#S##S#z", "#S#", "ccz", false, 2},  // a token right behind a replaced one
      {2, "x#S#y#S#", "#S#", "xc#S#y#S#", false, 1},
      {3, "x#S#y#S#", "#S#", "xc#S#yc#S#", false, 2},
      {4, "x#S#y", "#S#", "x#S#yc", false, 1},
      {4, "xy", "#S#", "xyc", false, 1},
      {5, "xy", "#S#", "cxy", false, 1},
      {6, "x#S#y", "#S#", "x#S#yc", false, 1},
      {6, "xy", "#S#", "xy", true, 0},
      {9, "x#S#", "#S#", "xc#S#", false, 1},
      {1, "xy", "", "xy", true, 0},  // an empty token never matches
      {3, "xy", "", "xy", true, 0},
  };
  for (const Case& c : cases) {
    CFormatWorker* parent = Make(c.content);
    CFormatWorker* child = Make("c", 1);
    child->SetCopyType(c.copy_type);
    child->SetTokenToReplace(c.token);
    bool not_found = false;
    int32_t inserted = 0;
    // Starts at 10 to show that the call adds to the total, where the inserted count is for this
    // call alone: replacing two tokens gives 2 and 12.
    int32_t total = 10;
    EXPECT_TRUE(parent->InsertWorkPaper(child, not_found, inserted, total));
    EXPECT_EQ(parent->GetData(), c.expected) << c.copy_type << " " << c.content;
    EXPECT_EQ(not_found, c.not_found) << c.copy_type << " " << c.content;
    EXPECT_EQ(inserted, c.inserted) << c.copy_type << " " << c.content;
    EXPECT_EQ(total, 10 + c.inserted);
    registry_.ReleaseFormatWorker(child);
    registry_.ReleaseFormatWorker(parent);
  }
  CFormatWorker* parent = Make("x");
  bool not_found = false;
  int32_t inserted = 0;
  int32_t total = 0;
  // A null child is reported by a thrown code, not by the return value.
  EXPECT_EQ(CaughtCode<int32_t>([&] { parent->InsertWorkPaper(nullptr, not_found, inserted, total); }), 10009);
}

// The copy types on a plain string, one search from the start each time.
std::string Naive(std::string content, const std::string& child, const std::string& token, int32_t type) {
  const size_t first = content.find(token);
  // Only types 4 and 5 do without the token; for the others a missing token leaves the text as it
  // is.
  if (first == std::string::npos && type != 4 && type != 5) return content;
  switch (type) {
    case 0:
      return content.replace(first, token.size(), child);
    case 1: {
      std::string out;
      size_t from = 0;
      for (size_t at = first; at != std::string::npos; at = content.find(token, from)) {
        out += content.substr(from, at - from) + child;
        // The search goes on in the old text behind the token, so a child that itself holds "#S#"
        // is not replaced again and the loop ends.
        from = at + token.size();
      }
      return out + content.substr(from);
    }
    case 2:
      return content.insert(first, child);
    case 4:
    case 6:
      return content + child;
    case 5:
      return child + content;
    // Type 3: the child goes in before each token and the token stays.
    default: {
      std::string out;
      size_t from = 0;
      for (size_t at = first; at != std::string::npos; at = content.find(token, from)) {
        out += content.substr(from, at - from) + child + token;
        from = at + token.size();
      }
      return out + content.substr(from);
    }
  }
}

TEST_F(TagWorkerTest, RepeatedInsertionsMatchASearchFromTheStart) {
  // The pieces hold a token or part of one, so new tokens can arise where texts meet: "x#S" placed
  // before "#S#" gives "x#S#S#", whose first token now starts at index 1.
  const char* children[] = {"c", "#S#", "x#S", "S#y", "", "##S#", "#S##S#"};
  CFormatWorker* parent = Make("a#S#b");
  std::string expected = "a#S#b";
  uint32_t seed = 12345;
  for (int step = 0; step < 2000; ++step) {
    // The seed is fixed and unsigned overflow wraps by definition, so each run takes the same
    // steps and a failing step number can be reproduced.
    seed = seed * 1103515245u + 12345u;
    const int32_t type = static_cast<int32_t>((seed >> 8) % 7);
    const std::string child_content = children[(seed >> 16) % 7];
    CFormatWorker* child = Make(child_content, 1);
    child->SetCopyType(type);
    child->SetTokenToReplace("#S#");
    bool not_found = false;
    int32_t inserted = 0;
    int32_t total = 0;
    parent->InsertWorkPaper(child, not_found, inserted, total);
    // The child is gone before the parent's text is read, so the parent may not lean on the
    // child's text after the insertion.
    registry_.ReleaseFormatWorker(child);
    expected = Naive(expected, child_content, "#S#", type);
    if (step % 5 != 0) continue;  // several insertions between reads
    // Type 1 with "#S##S#" doubles the number of tokens, so the text could grow without bound.
    // Both sides restart from the same string to stay in step.
    if (expected.size() > 4000) {
      expected = "a#S#b";
      parent->SetData(expected);
    }
    ASSERT_EQ(parent->GetData(), expected) << "step " << step << " type " << type << " child " << child_content;
  }
}

TEST_F(TagWorkerTest, FieldsAreEscapedAndAreasCut) {
  struct Case {
    const char* value;
    const char* expected;
  };
  // A bare markup character is escaped, and one behind a backslash is kept as it is while the
  // backslash goes. In the fifth value the second backslash is used up by the "&", and the first
  // one and the one before "x" stay.
  const Case cases[] = {
      {"1<2", "A 1&lt;2 B 1&lt;2"},
      {"\\<b\\>", "A <b> B <b>"},
      {"&'\"", "A &amp;&apos;&quot; B &amp;&apos;&quot;"},
      {"#X#", "A #X# B #X#"},                                 // a value holding the token is not replaced again
      {"\\\\&&\\x>", "A \\&&amp;\\x&gt; B \\&&amp;\\x&gt;"},  // one backslash taken, others kept
      {"\\&'\\", "A &&apos;\\ B &&apos;\\"},
  };
  for (const Case& c : cases) {
    CFormatWorker* worker = Make("A #X# B #X#");
    EXPECT_TRUE(worker->ReplaceTextField("#X#", c.value));
    EXPECT_EQ(worker->GetData(), c.expected) << c.value;
    registry_.ReleaseFormatWorker(worker);
  }
  CFormatWorker* worker = Make("A #X#");
  // A token that is absent and one that is empty give the same code, and the text stays untouched,
  // as the check of the data shows.
  EXPECT_EQ(CaughtCode<int32_t>([&] { worker->ReplaceTextField("#Y#", "v"); }), 10012);
  EXPECT_EQ(CaughtCode<int32_t>([&] { worker->ReplaceTextField("", "v"); }), 10012);
  EXPECT_EQ(worker->GetData(), "A #X#");
  EXPECT_EQ(CaughtCode<int32_t>([&] { worker->ReplaceAreaField("#A#", true); }), 10013);
  // Link and graphic fields have no replacement in this format and throw whatever the content is.
  EXPECT_EQ(CaughtCode<int32_t>([&] { worker->ReplaceLinkField(); }), 10018);
  EXPECT_EQ(CaughtCode<int32_t>([&] { worker->ReplaceGraphicField(); }), 10019);

  worker->SetData("1#A#2#A#3#A#4");
  // With true the first pair of markers goes along with the text between them, here the 2. The
  // third marker has no partner and is removed alone, so 3 and 4 remain.
  EXPECT_TRUE(worker->ReplaceAreaField("#A#", true));
  EXPECT_EQ(worker->GetData(), "134");
  worker->SetData("1#A#2#A#3#A#4");
  // With false just the markers go and the text between them stays.
  EXPECT_TRUE(worker->ReplaceAreaField("#A#", false));
  EXPECT_EQ(worker->GetData(), "1234");

  struct AreaCase {
    const char* content;
    bool inside;
  };
  // A field counts as inside only between an opening and a closing marker: one before the area,
  // one that is absent and one in an area that is never closed all give false.
  const AreaCase areas[] = {
      {"#A#x#F#y#A#", true}, {"#F##A#xxxx#A#", false},
      {"#A#xyz#A#", false},  {"#A#F#A#", true},  // the closing marker right behind the opening one
      {"#A#x#F#", false},
  };
  for (const AreaCase& c : areas) {
    worker->SetData(c.content);
    // In "#A#F#A#" the text "#F#" would share its "#" signs with both markers, so this case looks
    // for the bare letter.
    const std::string token = std::string(c.content) == "#A#F#A#" ? "F" : "#F#";
    EXPECT_EQ(worker->IsFieldInArea("#A#", token), c.inside) << c.content;
  }
  EXPECT_FALSE(worker->IsFieldInArea("", "F"));

  worker->SetData("a#1#b#2#");
  // The empty token in the list is skipped and does not stop the tokens after it from being
  // removed.
  EXPECT_TRUE(worker->CleanUpWorkPaper({"#1#", "", "#2#"}));
  EXPECT_EQ(worker->GetData(), "ab");
  EXPECT_TRUE(worker->InsertText_Front("<"));
  EXPECT_TRUE(worker->InsertText_Tail(">"));
  EXPECT_EQ(worker->GetData(), "&lt;ab&gt;");
}

// A template holding a stone holding a stone, each with every item kind.
CFormatWorker* ThreeLevels(CAddOnManager& registry) {
  // Names, tokens, copy types and constants differ by level, so a mix-up of levels would show. The
  // quote in Provider and the markup in the data and the key result need escaping in XML.
  CFormatWorker* levels[3];
  for (int i = 0; i < 3; ++i) {
    levels[i] = registry.CreateFormatWorker(3, i == 0 ? 2 : 1);
    levels[i]->SetData("level " + std::to_string(i) + " <b>&amp; #F#</b>");
    levels[i]->SetName("name" + std::to_string(i));
    levels[i]->SetTokenToReplace("#S" + std::to_string(i) + "#");
    levels[i]->SetCopyType(i);
    levels[i]->SetFileTarget("out", "file.pdf", "Shown");
    levels[i]->SetSaveTemplateInFormat(6);
    levels[i]->Provider = "prov\"ider";
    CWorkPaperConstantCopy constant;
    constant.Name = "C" + std::to_string(i);
    levels[i]->AddConstant(&constant);
    CWorkPaperKeyCopy key;
    key.Name = "K";
    key.KeyResult = "r<1>";
    levels[i]->AddKey(&key);
    CWorkPaperTextCopy text;
    text.Name = "T";
    text.values["v"] = CTypedValue(int32_t{7});
    levels[i]->AddText(&text);
    CWorkPaperAreaCopy area;
    area.Name = "A";
    levels[i]->AddArea(&area);
  }
  // Built from the inside out, so level 1 is complete when it goes into level 0. Releasing the two
  // inner workers afterwards does not take them from the tree, which the tests go on to read
  // through level 0.
  EXPECT_TRUE(levels[1]->AddChildWorker(levels[2]));
  EXPECT_TRUE(levels[0]->AddChildWorker(levels[1]));
  registry.ReleaseFormatWorker(levels[2]);
  registry.ReleaseFormatWorker(levels[1]);
  return levels[0];
}

// A run records each name of a visibility condition as the evaluator asked
// for it; placing the work paper looks it up under the same name, qualified
// or bare, for keys, texts and areas alike.
TEST_F(TagWorkerTest, VisibilityConditionsFindTheirRecordedValuesByTheirWholeName) {
  struct Case {
    std::string name;      // as written in the condition
    std::string recorded;  // the name under which the run kept a value
    bool visible;
  };
  const std::vector<Case> cases = {
      {"Stock", "Stock", true},
      {"Products.Stock", "Products.Stock", true},
      {"Main.Out.@insertcount", "Main.Out.@insertcount", true},
      {"Products.Stock", "Stock", false},  // another entity's value is no answer
      {"Stock", "Products.Stock", false},
  };
  CFormatWorker* worker = Make("x", 1);
  for (const Case& c : cases) {
    CExpression condition(ExpressionKind::kVisibilityCondition);
    condition.SetText(c.name + " == 0");
    // The values and the symbols are parallel lists in postfix order: both operands first, then
    // the operator.
    condition.SetValues(c.name + ";0;==");
    condition.SetSymbols("IDENTIFIER;DECIMAL;==");
    VisibilityValues values;
    // The kept value is 0, so the comparison holds exactly when the name is found; a name that is
    // not found makes it false.
    values[c.recorded] = CTypedValue(int32_t{0});
    CWorkPaperKeyCopy key;
    key.visibility = condition;
    key.values = values;
    CWorkPaperTextCopy text;
    text.visibility = condition;
    text.values = values;
    CWorkPaperAreaCopy area;
    area.visibility = condition;
    area.values = values;
    CTypedValue shown;
    // The return value tells that the evaluation worked, and the answer is in the second argument.
    // A hidden item therefore still returns true here.
    ASSERT_TRUE(worker->EvaluateKeyVisibility(&key, shown)) << c.name;
    EXPECT_EQ(shown.GetBool(), c.visible) << "key " << c.name << " / " << c.recorded;
    ASSERT_TRUE(worker->EvaluateTextVisibility(&text, shown)) << c.name;
    EXPECT_EQ(shown.GetBool(), c.visible) << "text " << c.name << " / " << c.recorded;
    ASSERT_TRUE(worker->EvaluateAreaVisibility(&area, shown)) << c.name;
    EXPECT_EQ(shown.GetBool(), c.visible) << "area " << c.name << " / " << c.recorded;
  }
  registry_.ReleaseFormatWorker(worker);
}

TEST_F(TagWorkerTest, AWorkPaperSavesLoadsAndSavesToTheSameBytes) {
  CFormatWorker* worker = ThreeLevels(registry_);
  std::string first;
  ASSERT_TRUE(worker->SaveToString(first));
  // Searching backwards from position 0 can match only at the start, so this is a prefix check.
  EXPECT_EQ(first.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\r\n<WorkPaperContent>", 0), 0u);
  EXPECT_NE(first.find("<Constants>"), std::string::npos);

  test::TempFolder folder;
  const std::string path = folder.Write("paper.xml", first);
  // An outside parser reads the file too, since the program's own reader could accept a mistake
  // that its writer makes.
  const test::ToolResult lint = test::RunTool("xmllint", {"--noout", path});
  EXPECT_EQ(lint.exit_code, 0) << lint.output;

  CXmlDocument xml;
  ASSERT_TRUE(xml.SetDocument(first));
  // Loading starts at the element the document stands on, so it has to be moved there first.
  ASSERT_TRUE(xml.FindElement("WorkPaperContent"));
  CFormatWorker* loaded = registry_.CreateWorkerFromXml(xml);
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(loaded->GetData(), worker->GetData());
  EXPECT_EQ(loaded->Provider, "prov\"ider");
  ASSERT_EQ(loaded->GetChildCount(), 1u);
  ASSERT_EQ(loaded->GetChild(0)->GetChildCount(), 1u);
  EXPECT_EQ(loaded->GetChild(0)->GetChild(0)->GetName(), "name2");
  EXPECT_EQ(loaded->GetKey(0)->KeyResult, "r<1>");
  std::string second;
  ASSERT_TRUE(loaded->SaveToString(second));
  EXPECT_EQ(second, first);

  // A copy keeps everything but its shown name and target.
  worker->SetTemplateTarget(2);
  CFormatWorker* copy = registry_.DuplicateFormatWorker(worker);
  EXPECT_EQ(copy->GetFileShowName(), "");
  EXPECT_EQ(copy->GetTemplateTarget(), 0);
  EXPECT_EQ(copy->GetChild(0)->GetChild(0)->GetData(), worker->GetChild(0)->GetChild(0)->GetData());
}

TEST_F(TagWorkerTest, ReadingStopsAtMissingPartsAndUnknownFormats) {
  // In turn: no Data element, a format without an add-on, and a sound outer paper whose child has
  // an unknown format. The last shows that one bad child fails the whole load.
  const char* no_data =
      "<WorkPaperContent><WorkPaper_1Stage Format=\"3\" Type=\"2\"><WorkPaper_2Stage/></WorkPaper_1Stage>"
      "</WorkPaperContent>";
  const char* other_format = "<WorkPaperContent><WorkPaper_1Stage Format=\"1\" Type=\"2\"/></WorkPaperContent>";
  const char* bad_child =
      "<WorkPaperContent><WorkPaper_1Stage Format=\"3\" Type=\"2\"><WorkPaper_2Stage Name=\"n\"><Data>d</Data>"
      "<Constants><Constant><Constant Name=\"c\"/></Constant></Constants>"
      "<WorkPaper_1Stage Format=\"7\" Type=\"1\"/></WorkPaper_2Stage></WorkPaper_1Stage></WorkPaperContent>";
  for (const char* text : {no_data, other_format, bad_child, "<WorkPaperContent/>"}) {
    CXmlDocument xml;
    ASSERT_TRUE(xml.SetDocument(text));
    ASSERT_TRUE(xml.FindElement("WorkPaperContent"));
    EXPECT_EQ(registry_.CreateWorkerFromXml(xml), nullptr) << text;
    // After a failure the document stands again on the element where reading began, so a caller
    // can go on from there.
    EXPECT_EQ(xml.GetNodeName(), "WorkPaperContent") << text;
  }
}

class OutputFileTest : public TagWorkerTest {
 protected:
  // The format here is the one to save in; the worker itself stays of format 3. The folder is new
  // for each test.
  CFormatWorker* Template(int32_t format, const std::string& file = "a.txt") {
    CFormatWorker* worker = Make("<p>content");
    worker->SetFileTarget(folder_.path().string(), file, "Shown");
    worker->SetSaveTemplateInFormat(format);
    worker->SetTagProperty("tag");
    return worker;
  }
  test::TempFolder folder_;
};

TEST_F(OutputFileTest, MarkupAndPdfFilesAreWrittenWithTheirRecords) {
  CGeneratedFileList files;
  ASSERT_TRUE(Template(4)->WriteOutputFile(files));
  EXPECT_EQ(test::ReadFile(folder_ / "a.txt"), "<p>content");
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files[0].full_name, folder_ / "a.txt");
  EXPECT_EQ(files[0].show_name, "Shown");
  EXPECT_EQ(files[0].saved_in_format, 4);
  EXPECT_EQ(files[0].file_type, 0);
  EXPECT_EQ(files[0].tag_property, "tag");

  const std::string body = "%PDF-1.4\n%%EOF\n";
  // Sets what the next converter yields: its bytes and whether it reports success.
  testing::NextFakes() = {body, true};
  files.clear();
  ASSERT_TRUE(Template(6, "b.pdf")->WriteOutputFile(files));
  EXPECT_EQ(test::ReadFile(folder_ / "b.pdf"), body);  // not one byte more
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files[0].saved_in_format, 6);

  testing::NextFakes() = {"{\\rtf1 x}", true};
  ASSERT_TRUE(Template(3, "c.rtf")->WriteOutputFile(files));
  EXPECT_EQ(test::ReadFile(folder_ / "c.rtf"), "{\\rtf1 x}");
  // The setting outlives the test, so it is put back for whatever runs next.
  testing::NextFakes() = {};
}

TEST_F(OutputFileTest, FailuresThrowAndKeepTheEarlierFile) {
  // This is the file that most failing calls below aim at, so a write that began before the
  // failure would destroy its text.
  const std::string earlier = folder_.Write("a.txt", "earlier");
  CGeneratedFileList files;
  EXPECT_EQ(CaughtCode<CStringEx>([&] { Template(8)->WriteOutputFile(files); }), "Dateiformat wird nicht unterstützt.");
  EXPECT_FALSE(std::filesystem::exists(folder_ / "x.txt"));
  EXPECT_EQ(CaughtCode<CStringEx>([&] { Template(16)->WriteOutputFile(files); }),
            "Konvert Worker für 'InDesign' ist nicht vorhanden.");
  EXPECT_EQ(CaughtCode<CStringEx>([&] { Template(17)->WriteOutputFile(files); }),
            "Konvert Worker für 'FDF' ist nicht vorhanden.");

  // Some bytes arrive but the converter reports failure; they must not reach the target file.
  testing::NextFakes() = {"%PDF-1.4 partial", false};
  EXPECT_EQ(CaughtCode<int32_t>([&] { Template(6, "a.txt")->WriteOutputFile(files); }), 10020);
  testing::NextFakes() = {"", true};  // a converter that yields nothing
  EXPECT_EQ(CaughtCode<int32_t>([&] { Template(6, "a.txt")->WriteOutputFile(files); }), 10020);
  testing::NextFakes() = {};
  EXPECT_EQ(test::ReadFile(earlier), "earlier");

  // A file name that leads out of the target folder is refused with the same code as a failed
  // write.
  CFormatWorker* escaping = Template(4, "../outside.txt");
  EXPECT_EQ(CaughtCode<int32_t>([&] { escaping->WriteOutputFile(files); }), 10020);
  folder_.Write("blocker", "a file where a folder should be");
  CFormatWorker* unwritable = Make("x");
  unwritable->SetFileTarget(folder_ / "blocker", "a.txt", "");
  unwritable->SetSaveTemplateInFormat(4);
  EXPECT_EQ(CaughtCode<int32_t>([&] { unwritable->WriteOutputFile(files); }), 10020);
  // No failed call leaves a record, so the list names only files that were written.
  EXPECT_TRUE(files.empty());
  EXPECT_EQ(test::ReadFile(earlier), "earlier");
}

TEST(TagWorkerRegistry, DestroyingTheRegistryWithNestedAndDuplicatedWorkersIsClean) {
  auto registry = std::make_unique<CAddOnManager>();
  registry->LoadAddOns();
  CFormatWorker* parent = registry->CreateFormatWorker(3, 2);
  CFormatWorker* child = registry->CreateFormatWorker(3, 1);
  CFormatWorker* grandchild = registry->CreateFormatWorker(3, 1);
  ASSERT_TRUE(child->AddChildWorker(grandchild));
  // In this mode the insertion hangs the child into the parent as a child worker, so no token is
  // needed and the count is still 1.
  child->SetProcessingMode(1);
  bool not_found = false;
  int32_t inserted = 0;
  int32_t total = 0;
  ASSERT_TRUE(parent->InsertWorkPaper(child, not_found, inserted, total));
  EXPECT_EQ(inserted, 1);
  EXPECT_EQ(parent->GetChildCount(), 1u);
  // The duplicate brings its own subtree, so at the reset the registry has to free two trees, each
  // worker once.
  CFormatWorker* copy = registry->DuplicateFormatWorker(parent);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->GetChild(0)->GetChildCount(), 1u);
  registry.reset();  // the sanitizers see a double free or a leak
}

}  // namespace
}  // namespace vexo
