/*
 * Runs the IFS Shop of a generated project from its database to the finished work paper and checks
 * bytes, messages and log. FillRun does a complete run in its constructor, and Output then reads a
 * file from the project's folder out. ProcessedInMemory takes the other route: the run delivers to
 * a sink, and the content goes through the add-on registry, a wrapper and the processor. Both
 * routes must give the same bytes, so a change of settings that should not alter the content is
 * measured against SmallShopBytes. The remaining tests compare parts of the output and the
 * messages that explain them.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "engine/run/executor.h"
#include "fill_project.h"
#include "foundation/xml_document.h"
#include "shop_project.h"
#include "support/outside_tool.h"
#include "support/temp_folder.h"
#include "workpaper/addons/add_on_manager.h"
#include "workpaper/processors/work_paper_processor.h"
#include "workpaper/worker/template_result_sink.h"
#include "workpaper/wrappers/all_work_papers.h"
#include "workpaper/wrappers/format_worker_wrapper.h"

namespace vexo::engine {
namespace {

using test::FillProject;
using test::RecordingListener;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

// Keeps each work paper delivered in memory. Both lists grow in the same call, so names[i] belongs
// to contents[i].
class KeepingSink final : public CTemplateResultSink {
 public:
  bool OnTemplateResult(const std::string& name, const std::string& content) override {
    names.push_back(name);
    contents.push_back(content);
    return true;
  }
  std::vector<std::string> names;
  std::vector<std::string> contents;
};

// Reads in binary mode, so that line ends are compared as written. A file that cannot be opened
// gives an empty text, and a missing output therefore shows up as a mismatch.
std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

struct FillRun {
  // log is a path relative to the run's folder. An empty one sets an empty log path and also turns
  // off the log flag of RunIFS, so both always agree.
  FillRun(const FillProject& project, const std::string& log = "") {
    XmlLocalCodePage = 65001;
    path = project.WriteTo(folder.path().string());
    executor.user_name = "User";
    executor.session_id = "session";
    executor.log().SetLogPath(log.empty() ? "" : (folder.path() / log).string());
    // Leaves result false and the listener without messages, because it is attached only by
    // BeginExecution.
    if (!executor.OpenProject(path)) return;
    executor.BeginExecution(&listener, &sink, 0);
    result = executor.RunIFS(true, !log.empty(), "Shop");
    executor.EndExecution();
  }

  [[nodiscard]] std::string Output(const std::string& name = "shop.txt") const {
    return ReadFile(folder.path() / "out" / name);
  }

  // Must stay the first member: it is destroyed last, after the executor that works on its files.
  test::TempFolder folder;
  std::string path;
  CExecutor executor{60, false, true, nullptr, nullptr};
  RecordingListener listener;
  KeepingSink sink;
  bool result = false;
};

// Checks the direct route to a file together with its messages and its log. The expectation for
// the bytes is the same that the in-memory tests use.
TEST(WorkPaperFill, TheSmallShopGivesExactBytesInItsProjectFolder) {
  FillRun run(FillProject{}, "log/Shop.log.xml");
  ASSERT_TRUE(run.result) << ::testing::PrintToString(run.listener.AllTexts());
  EXPECT_EQ(run.Output(), test::SmallShopBytes());
  ASSERT_EQ(run.listener.files.size(), 2U);  // the output, then the log
  EXPECT_EQ(run.listener.files[0].full_name, (run.folder.path() / "out/shop.txt").string());
  EXPECT_EQ(run.listener.messages.back().entry.text, "IFS 'Shop' wurde ohne Fehler ausgeführt.");
  EXPECT_THAT(run.listener.TextsOf("Dateiname"), ElementsAre("shop.txt"));
  // The prices 1234.5, 12.5 and 0.99 in German form with two decimals.
  EXPECT_THAT(run.listener.TextsOf("$$Price"), ElementsAre("Inhalt='1.234,50'", "Inhalt='12,50'", "Inhalt='0,99'"));
  EXPECT_THAT(run.listener.TextsOf("#OUT#"), Contains("G\xC3\xBCltigkeit='false'"));

  const std::string log = (run.folder.path() / "log/Shop.log.xml").string();
  // An outside parser judges whether the log is well-formed, so the engine's own XML code does not
  // vouch for itself.
  const test::ToolResult lint = test::RunTool("xmllint", {"--noout", log});
  EXPECT_EQ(lint.exit_code, 0) << lint.output;
  const std::string text = ReadFile(log);
  EXPECT_THAT(text, HasSubstr("HitEntryRealised"));
  EXPECT_THAT(text, HasSubstr("Tabelle=&apos;Product&apos;, Zeilen=2"));
  EXPECT_THAT(text, HasSubstr("MsgText=\"SELECT * FROM &quot;Category&quot; ORDER BY Id ASC\""));
  // Each category's products, their query and their hits nest in its group.
  const test::ToolResult nested =
      test::RunTool("xmllint", {"--xpath",
                                "count(//OutEntry[@MsgKeyword='Categories']/OutEntry/OutEntry[@MsgKeyword='Products']"
                                "[OutEntry[@MsgKeyword='SQL-Abfrage']])",
                                log});
  // One for each category. Empty counts too, since its query is logged even though it finds no
  // product.
  EXPECT_EQ(nested.output, "3\n") << nested.output;
}

// Delivered in memory and processed as the panel does.
std::string ProcessedInMemory(FillProject project) {
  // Target 2 hands the work paper to the sink and writes no file, which the missing folder out
  // confirms below. The project is a copy, so the caller's target is unchanged.
  project.template_target = 2;
  FillRun run(project);
  EXPECT_TRUE(run.result) << ::testing::PrintToString(run.listener.AllTexts());
  EXPECT_FALSE(std::filesystem::exists(run.folder.path() / "out"));
  // A telling text is returned because the fatal ASSERT macros work only in functions that return
  // void. It then fails the caller's comparison.
  if (run.sink.contents.size() != 1U) return "no work paper in memory";
  EXPECT_EQ(run.sink.names[0], "Catalogue");
  EXPECT_THAT(run.listener.TextsOf("Vorlagenerstellung"), ElementsAre("Vorlage wurde über Speicher abgelegt."));
  // The order of these locals matters: they are destroyed in reverse, so the processor goes before
  // the wrapper it was given, and the wrapper before the papers and the registry it was made from.
  CAddOnManager registry;
  EXPECT_TRUE(registry.LoadAddOns());
  CAllWorkPapers papers;
  papers.SetAddOnManager(&registry);
  std::unique_ptr<CFormatWorkerWrapper_Template> wrapper(registry.CreateTemplateWrapper(&papers, run.sink.contents[0]));
  if (wrapper == nullptr) return "no wrapper";
  CWorkPaperProcessor processor;
  processor.SetFlags(false, false, false);
  // The processor gets a plain pointer; the unique_ptr above stays the owner and must outlive the
  // call of Process.
  processor.SetTemplateWrapper(wrapper.get());
  std::string content;
  EXPECT_TRUE(processor.Process(content)) << ::testing::PrintToString(processor.messages());
  return content;
}

// A key field shows the text of the record whose Nr equals the product's stock: 3 gives rot for
// Hammer, 0 gives the sold-out anvil its colour, and 7 has no record and leaves the field empty.
TEST(WorkPaperFill, KeyFieldsTakeTheValuesOfTheProjectsKeyFile) {
  // The first argument is the text of record 3, the second that of record 0.
  const auto key_file = [](const char* three, const char* zero) {
    return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<tables>\n <table name=\"Farbe\">\n") +
           "  <record><Nr>3</Nr><Text>" + three + "</Text></record>\n  <record><Nr>0</Nr><Text>" + zero +
           "</Text></record>\n </table>\n</tables>\n";
  };
  FillProject project;
  project.key_file = "Schl\xC3\xBCssel.xml";
  test::TempFolder folder;
  // Folder and key file have letters beyond ASCII and a blank in their names, so the lookup must
  // handle such paths as well. The e is written as \x65 because a plain e would be read as another
  // digit of the escape before it.
  const std::string root = folder / "Gr\xC3\xBC\xC3\x9F\x65 Projekt";
  const std::string path = project.WriteTo(root);
  const std::string keys =
      folder.Write("Gr\xC3\xBC\xC3\x9F\x65 Projekt/Schl\xC3\xBCssel.xml", key_file("rot", "gr\xC3\xBCn"));
  // The expected text comes from xmllint reading the same file, not from a constant repeated here.
  std::string judged =
      test::RunTool("xmllint", {"--xpath", "string(//table[@name='Farbe']/record[Nr='0']/Text)", keys}).output;
  // xmllint ends its answer with a line break, which is not part of the value.
  if (!judged.empty() && judged.back() == '\n') judged.pop_back();
  // Every call opens the project with a new executor and reads the output again. The project files
  // stay as they are, so only the key file can make two results differ.
  const auto run = [&] {
    CExecutor executor{60, false, true, nullptr, nullptr};
    RecordingListener listener;
    EXPECT_TRUE(executor.OpenProject(path));
    executor.BeginExecution(&listener, nullptr, 0);
    EXPECT_TRUE(executor.RunIFS(true, false, "Shop"));
    executor.EndExecution();
    return ReadFile(std::filesystem::path(root) / "out/shop.txt");
  };
  // The lambda does not set this itself, so it has to happen before the first call.
  XmlLocalCodePage = 65001;
  std::string out = run();
  EXPECT_THAT(out, HasSubstr("Anvil &lt;XL&gt;<tab>" + judged + "<tab>1.234,50"));
  EXPECT_THAT(out, HasSubstr("Hammer<tab>rot<tab>12,50"));
  EXPECT_THAT(out, HasSubstr("Gie\xC3\x9F"
                             "kanne<tab><tab>0,99"));  // stock 7 has no record
  // Run again with a changed file, the new values show.
  folder.Write("Gr\xC3\xBC\xC3\x9F\x65 Projekt/Schl\xC3\xBCssel.xml", key_file("blau", "schwarz"));
  out = run();
  EXPECT_THAT(out, HasSubstr("Anvil &lt;XL&gt;<tab>schwarz<tab>"));
  EXPECT_THAT(out, HasSubstr("Hammer<tab>blau<tab>"));
}

// The project differs from that of the first test only in its target, so any other byte comes from
// the delivery or from the worker's processing.
TEST(WorkPaperFill, DeliveredInMemoryAndProcessedGivesTheSameBytes) {
  EXPECT_EQ(ProcessedInMemory(FillProject{}), test::SmallShopBytes());
}

TEST(WorkPaperFill, ATreeOfStonesInMemoryProcessedGivesTheSameBytes) {
  // The stones stay child work papers; the sold-out area is decided from the
  // values recorded for the worker.
  FillProject tree;
  // Mode 1 leaves the stones to the worker, where the other tests of this output have the engine
  // put them in.
  tree.processing_mode = 1;
  EXPECT_EQ(ProcessedInMemory(tree), test::SmallShopBytes());
  // Children that wait for a dynamic work paper keep their mode too.
  tree.category_hit_type = 10;
  tree.category_hit_name = "'Category'";
  tree.product_target = "";
  EXPECT_EQ(ProcessedInMemory(tree), test::SmallShopBytes());
}

TEST(WorkPaperFill, TheWorkersOwnNamesInAFieldsVisibilityAreLeftToTheWorker) {
  // The engine cannot know how the work paper will be placed: these names
  // are recorded as themselves and read when the worker places it, where
  // the tree start's action type is 0 and its element type "Undefined".
  struct Case {
    std::string visibility;
    bool prices_shown;
  };
  // The last case mixes a name of the worker with a field of the row. Hammer's stock is 3, so the
  // second half is false and the price stays hidden unless TextFocusActive is 1.
  const std::vector<Case> cases = {
      {"TreeStartActiontyp == 1", false},
      {"TreeStartActiontyp == 0", true},
      {"TreeStartElementtyp == 'Undefined'", true},
      {"TextFocusActive == 1 || Stock > 100", false},
  };
  for (const Case& c : cases) {
    FillProject project;
    project.processing_mode = 1;
    project.price_tag = "'Price/' + Name";
    project.price_visibility = c.visibility;
    const std::string processed = ProcessedInMemory(project);
    // 12,50 is the price of Hammer and stands for all prices here. The next check makes sure that
    // hiding the price leaves the rest of the row in place.
    EXPECT_EQ(processed.find("12,50") != std::string::npos, c.prices_shown) << c.visibility << ": " << processed;
    EXPECT_THAT(processed, HasSubstr("Hammer<tab>")) << c.visibility;

    project.template_target = 2;
    // A second run of the same project, because ProcessedInMemory does not hand out its listener.
    // The target is set again since that function changed only its copy.
    FillRun run(project);
    EXPECT_TRUE(run.result) << c.visibility;
    for (const auto& message : run.listener.messages) {
      EXPECT_GE(message.entry.type, 2) << c.visibility << ": " << message.entry.keyword << " " << message.entry.text;
    }
  }
}

TEST(WorkPaperFill, AFieldExpressionThatFailsForOneRowIsReportedAtThatRowsHitAlone) {
  // The field's expressions are read once and evaluated for each product:
  // only the sold-out anvil, the first product of the first category,
  // divides by zero.
  FillProject project;
  // Both expressions divide by the stock, so either of them could fail for the anvil. The other
  // products have stocks above 0 and keep their price.
  project.price_tag = "'Price/' + (100 / Stock)";
  project.price_visibility = "100 / Stock > 0";
  FillRun run(project);
  const auto& messages = run.listener.messages;
  // Finds a message by its handle. The pointers lead into the listener's vector and hold because
  // the run is over and the vector no longer grows.
  const auto message_of = [&](uint32_t handle) {
    for (const auto& message : messages) {
      if (message.handle == handle) return &message;
    }
    // The cast gives both returns of the lambda the same type. The null pointer ends the walk
    // below, once a parent's handle belongs to no message.
    return static_cast<const RecordingListener::Message*>(nullptr);
  };
  std::vector<std::string> failures;
  for (const auto& message : messages) {
    if (message.entry.keyword != "Auswertung") continue;
    std::string path = message.entry.text;
    // Climbs from the failure to the outermost message and puts each keyword in front, so the
    // finished path reads from the outside in and shows at which hit the message hangs.
    for (auto* parent = message_of(message.parent); parent != nullptr; parent = message_of(parent->parent)) {
      path = std::string(parent->entry.keyword) + " > " + path;
    }
    failures.push_back(path);
  }
  // The visibility fails first, so the tag is not evaluated.
  EXPECT_THAT(failures, ElementsAre("Catalogue > Hauptbedingung (1) > Categories > Hauptbedingung (1) > Products > "
                                    "Hauptbedingung (1) > Treffer(1) > Felder > $$Price > G\xC3\xBCltigkeit > "
                                    "Unerlaubte Operation: Teilung durch 0 aufgetreten."));
  // The error of one row must not cost the later rows their prices.
  EXPECT_THAT(run.Output(), HasSubstr("Hammer<tab>12,50"));
  EXPECT_THAT(run.Output(), HasSubstr("kanne<tab>0,99"));
}

// With hit type 10 the name of the work paper comes from an expression, evaluated for each
// category.
TEST(WorkPaperFill, ADynamicHitTakesTheChildrenThatArrivedBeforeItLoaded) {
  FillProject project;
  project.category_hit_type = 10;
  // Put together from two parts, so that the name really has to be computed before the stone can
  // be found.
  project.category_hit_name = "'Cate' + 'gory'";
  project.product_target = "";
  FillRun run(project);
  ASSERT_TRUE(run.result) << ::testing::PrintToString(run.listener.AllTexts());
  // The products run before their category's hit and wait for its work paper.
  EXPECT_EQ(run.Output(), test::SmallShopBytes());
  EXPECT_THAT(run.listener.TextsOf("Treffer(1)"), Contains("Category"));
}

// Tools has the id 1 and is dropped, and with it Anvil and Hammer. The run still counts as
// successful, since dropping a work paper for its visibility is not an error.
TEST(WorkPaperFill, ADynamicWorkPaperDroppedForItsVisibilityTakesItsChildrenAlong) {
  FillProject project;
  project.category_hit_type = 10;
  project.category_hit_name = "'Category'";
  project.product_target = "";
  project.category_visibility = "Id != 1";
  FillRun run(project);
  ASSERT_TRUE(run.result) << ::testing::PrintToString(run.listener.AllTexts());
  // The products of Tools waited for its work paper; they go with it.
  EXPECT_EQ(run.Output(),
            "<bold>Catalogue</bold><p><bold>Garden &amp; Home</bold><p>Gie\xC3\x9F"
            "kanne<tab>0,99<p><bold>Empty</bold><p>");
  EXPECT_THAT(run.listener.TextsOf("G\xC3\xBCltigkeit"),
              Contains("Der Baustein 'Category' wird wegen Gültigkeit nicht weiterverarbeitet."));
}

// The expression for the folder refers to something that does not exist. The run must fail and not
// fall back to the project folder, which is where the check looks for a stray shop.txt.
TEST(WorkPaperFill, AFolderThatCannotBeComputedWritesNothing) {
  FillProject project;
  project.output_folder = "Missing.Field";
  FillRun run(project);
  EXPECT_FALSE(run.result);
  EXPECT_FALSE(std::filesystem::exists(run.folder.path() / "shop.txt"));
  EXPECT_THAT(run.listener.TextsOf("Vorlagenerstellung"), ElementsAre("Fehler beim Anlegen der Datei '' aufgetreten."));
}

// The names become NoTools, NoGarden & Home and NoEmpty, none of which the project has. Each is
// only a warning, so the run stays true and just the frame of the catalogue is written.
TEST(WorkPaperFill, ADynamicHitOfAnUnknownNameWarnsForEachRowAndProducesNothing) {
  FillProject project;
  project.category_hit_type = 10;
  project.category_hit_name = "'No' + Name";
  FillRun run(project);
  EXPECT_TRUE(run.result);
  EXPECT_THAT(run.listener.TextsOf("Vorverarbeitung"),
              ElementsAre("Der Baustein oder die Vorlage 'NoTools' wurde im Projekt nicht gefunden.",
                          "Der Baustein oder die Vorlage 'NoGarden & Home' wurde im Projekt nicht gefunden.",
                          "Der Baustein oder die Vorlage 'NoEmpty' wurde im Projekt nicht gefunden."));
  EXPECT_EQ(run.Output(), "<bold>Catalogue</bold><p>");
  // Each product then finds no work paper to go into.
  EXPECT_THAT(run.listener.TextsOf("Referenzzuweisung"),
              Contains("Die Referenz 'Category.$$Products' konnte in keinem Baustein, Vorlage aufgelöst werden."));
  // Three categories without a stone and three products without a place to go make the 6 warnings.
  EXPECT_THAT(run.listener.messages.back().entry.text, HasSubstr("mit 0 Fehler und 6 Warnungen"));
}

// The category's part is a template here in place of a stone. The reference to it must be resolved
// in the same way and give the same bytes.
TEST(WorkPaperFill, ATemplateGoesByReferenceLikeAStone) {
  FillProject project;
  project.category_as_template = true;
  FillRun run(project);
  ASSERT_TRUE(run.result) << ::testing::PrintToString(run.listener.AllTexts());
  EXPECT_EQ(run.Output(), test::SmallShopBytes());
}

// %d in the file name becomes a running number that starts at 0, so shop%d.txt is written as
// shop0.txt. In the folder's name the same two characters stay as they are, and since Output looks
// only into out, the file is read directly.
TEST(WorkPaperFill, RunningNumbersNameTheFileButNotTheFolder) {
  FillProject project;
  project.file_name = "'shop%d.txt'";
  project.output_folder = "'out%d'";
  FillRun run(project);
  ASSERT_TRUE(run.result) << ::testing::PrintToString(run.listener.AllTexts());
  EXPECT_EQ(ReadFile(run.folder.path() / "out%d/shop0.txt"), test::SmallShopBytes());
}

// Does without FillRun, because the obstacle has to be placed after the project is written and
// before it runs, and FillRun does both in one constructor.
TEST(WorkPaperFill, AnOutputThatCannotBeWrittenMakesTheRunFalse) {
  test::TempFolder folder;
  FillProject project;
  project.output_folder = "'blocked'";
  const std::string path = project.WriteTo(folder.path().string());
  // The stream is a temporary and closes at the end of this statement, so the file is complete
  // before the run tries to use its name as a folder.
  std::ofstream(folder.path() / "blocked") << "a file where the folder should be";
  XmlLocalCodePage = 65001;
  CExecutor executor{60, false, true, nullptr, nullptr};
  RecordingListener listener;
  ASSERT_TRUE(executor.OpenProject(path));
  executor.BeginExecution(&listener, nullptr, 0);
  EXPECT_FALSE(executor.RunIFS(true, false, "Shop"));
  executor.EndExecution();
  EXPECT_THAT(listener.TextsOf("Vorlageneinfügeoperation"),
              ElementsAre("Die Ausgabedatei konnte nicht zum Schreiben geöffnet werden."));
  EXPECT_EQ(listener.messages.back().entry.text, "IFS 'Shop' wurde mit Fehler ausgeführt.");
}

// The masked value in the message proves that the property was really set, so the missing password
// is not just the result of a skipped stone.
TEST(WorkPaperFill, ThePasswordOfAPropertyStoneNeverReachesTheLog) {
  FillProject project;
  project.with_password_stone = true;
  FillRun run(project, "Shop.log.xml");
  ASSERT_TRUE(run.result) << ::testing::PrintToString(run.listener.AllTexts());
  EXPECT_EQ(run.Output(), test::SmallShopBytes());
  EXPECT_THAT(run.listener.TextsOf("Kennwort zum \xC3\x96"
                                   "ffnen"),
              Contains("Wert='*****'"));
  // The log file and the listener are checked separately, as a text masked in one could still
  // appear in the other.
  EXPECT_THAT(ReadFile(run.folder.path() / "Shop.log.xml"), Not(HasSubstr("geheim42")));
  for (const std::string& text : run.listener.AllTexts()) EXPECT_THAT(text, Not(HasSubstr("geheim42")));
}

}  // namespace
}  // namespace vexo::engine
