#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "counter_project.h"
#include "fill_project.h"
#include "foundation/xml_document.h"
#include "pdf_fixture.h"
#include "repository/project.h"
#include "shop_project.h"
#include "support/outside_tool.h"
#include "support/temp_folder.h"

namespace vexo::engine {
namespace {

TEST(RunIfsDriver, ExitsByOutcomeAndTellsWhyARunFailed) {
  test::TempFolder folder;
  test::ShopProject shop;
  const std::string project = shop.WriteTo(folder.path().string());
  const std::string log = folder / "out/log.xml";

  const test::ToolResult ok = test::RunTool(VEXO_RUN_IFS, {project, "Catalogue", "--log", log});
  EXPECT_EQ(ok.exit_code, 0) << ok.output;
  const test::ToolResult lint = test::RunTool("xmllint", {"--noout", log});
  EXPECT_EQ(lint.exit_code, 0) << lint.output;

  const test::ToolResult missing = test::RunTool(VEXO_RUN_IFS, {project, "Nothing"});
  EXPECT_EQ(missing.exit_code, 1);
  EXPECT_NE(missing.output.find("Die Informationssicht 'Nothing' wurde im Projekt nicht gefunden."), std::string::npos)
      << missing.output;

  // A log that cannot be written fails the run and says so.
  for (const std::string& unwritable : std::vector<std::string>{folder / "log.xml/inside", "/proc/vexo-log.xml"}) {
    folder.Write("log.xml", "a file where a folder should be");
    const test::ToolResult lost = test::RunTool(VEXO_RUN_IFS, {project, "Catalogue", "--log", unwritable});
    EXPECT_EQ(lost.exit_code, 1) << unwritable << lost.output;
    EXPECT_NE(lost.output.find("run-ifs: the log " + unwritable + " could not be written\n"), std::string::npos)
        << lost.output;
  }

  EXPECT_EQ(test::RunTool(VEXO_RUN_IFS, {project}).exit_code, 2);
  EXPECT_EQ(test::RunTool(VEXO_RUN_IFS, {project, "Catalogue", "--log"}).exit_code, 2);
  EXPECT_EQ(test::RunTool(VEXO_RUN_IFS, {folder / "none.vexoproj", "Catalogue"}).exit_code, 1);
}

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// A copy of the example with a fresh shop.db, as the demo makes it.
std::filesystem::path CopyExample(const test::TempFolder& folder) {
  const std::filesystem::path project = folder.path() / "catalogue";
  std::filesystem::copy(std::filesystem::path(VEXO_SOURCE_DIR) / "examples/catalogue", project,
                        std::filesystem::copy_options::recursive);
  const test::ToolResult made =
      test::RunTool("sqlite3", {(project / "shop.db").string()}, ReadFile(project / "shop.sql"));
  EXPECT_EQ(made.exit_code, 0) << made.output;
  return project;
}

// The example price list, published from a fresh shop.db as the demo does.
TEST(RunIfsDriver, TheExampleCatalogueWritesTextAndRtfAndDeliversPanelInMemory) {
  test::TempFolder folder;
  const std::filesystem::path project = CopyExample(folder);
  const std::string file = (project / "Catalogue.vexoproj").string();

  const test::ToolResult text = test::RunTool(VEXO_RUN_IFS, {file, "Text"});
  ASSERT_EQ(text.exit_code, 0) << text.output;
  const std::string catalogue = ReadFile(project / "out/catalogue.txt");
  EXPECT_EQ(catalogue.rfind("<bold>Preisliste</bold><p><bold>Garten &amp; Balkon</bold><p>GB-2002<tab>Blumenerde", 0),
            0U)
      << catalogue;
  EXPECT_NE(catalogue.find("WZ-1004<tab>Amboss &lt;XL&gt;<tab>Schmiedeamboss, 50 kg<tab>1.234,50<p>"),
            std::string::npos);
  EXPECT_EQ(catalogue.find("$$"), std::string::npos);

  const test::ToolResult rtf = test::RunTool(VEXO_RUN_IFS, {file, "Rtf"});
  ASSERT_EQ(rtf.exit_code, 0) << rtf.output;
  const std::filesystem::path converted = folder.path() / "converted";
  const test::ToolResult office = test::RunTool(
      "soffice", {"--headless", "-env:UserInstallation=file://" + (folder.path() / "office").string(), "--convert-to",
                  "txt:Text", "--outdir", converted.string(), (project / "out/catalogue.rtf").string()});
  ASSERT_EQ(office.exit_code, 0) << office.output;
  const std::string shown = ReadFile(converted / "catalogue.txt");
  EXPECT_NE(shown.find("Sku\tName\tDescription\tPrice"), std::string::npos) << shown;
  EXPECT_NE(shown.find("WZ-1004\tAmboss <XL>\tSchmiedeamboss, 50 kg\t1.234,50"), std::string::npos) << shown;

  const test::ToolResult panel = test::RunTool(VEXO_RUN_IFS, {file, "Panel"});
  ASSERT_EQ(panel.exit_code, 0) << panel.output;
  EXPECT_NE(panel.output.find("<WorkPaperContent>"), std::string::npos);
  EXPECT_NE(panel.output.find("Amboss &amp;lt;XL&amp;gt;"), std::string::npos) << panel.output;
}

// Standard error alone of one run.
test::ToolResult ErrorsOfRun(const std::vector<std::string>& arguments) {
  std::vector<std::string> shell = {"-c", "exec \"$0\" \"$@\" 2>&1 >/dev/null", VEXO_RUN_IFS};
  shell.insert(shell.end(), arguments.begin(), arguments.end());
  return test::RunTool("sh", shell);
}

TEST(RunIfsDriver, PrintsEachWarningAndErrorAndTheLineThatCountsThem) {
  test::TempFolder folder;
  const std::filesystem::path project = CopyExample(folder);
  const std::string file = (project / "Catalogue.vexoproj").string();
  for (const char* ifs : {"Text", "Rtf", "Pdf", "Panel", "Report"}) {
    const test::ToolResult clean = ErrorsOfRun({file, ifs});
    EXPECT_EQ(clean.exit_code, 0) << ifs;
    EXPECT_EQ(clean.output, "") << ifs;  // a clean run prints nothing
  }

  // Without the category stone each category is left out with a warning
  // and the catalogue keeps only its heading.
  std::filesystem::remove(project / "STONES/Category.stone");
  const std::string log = (folder.path() / "log.xml").string();
  const test::ToolResult warned = ErrorsOfRun({file, "Text", "--log", log});
  EXPECT_EQ(warned.exit_code, 0) << warned.output;
  const std::string missing = "Der Baustein oder die Vorlage 'Category' wurde im Projekt nicht gefunden.";
  std::istringstream lines(warned.output);
  std::vector<std::string> printed;
  for (std::string line; std::getline(lines, line);) printed.push_back(line);
  ASSERT_FALSE(printed.empty());
  int warnings = 0;
  for (size_t i = 0; i + 1 < printed.size(); ++i) {
    EXPECT_EQ(printed[i].rfind("warning: ", 0), 0U) << printed[i];
    ++warnings;
  }
  EXPECT_EQ(std::count(printed.begin(), printed.end(), "warning: Vorverarbeitung: " + missing), 3) << warned.output;
  EXPECT_EQ(printed.back(), "IFS 'Text' wurde mit 0 Fehler und " + std::to_string(warnings) + " Warnungen beendet.");
  // The log keeps them too.
  const std::string kept = ReadFile(log);
  size_t logged = 0;
  for (size_t at = 0; (at = kept.find("TypeOfMsg=\"2\"", at)) != std::string::npos; ++at) ++logged;
  EXPECT_EQ(logged, static_cast<size_t>(warnings));
  EXPECT_NE(kept.find("Der Baustein oder die Vorlage &apos;Category&apos; wurde"), std::string::npos);

  // A run that counted errors fails, after the same lines.
  test::TempFolder again;
  const std::filesystem::path fresh = CopyExample(again);
  const std::filesystem::path stone = fresh / "STONES/Product.stone";
  std::string product = ReadFile(stone);
  const std::string sku = "<Content_Assignment Expression=\"Sku\" ExpressionValues=\"Sku\"";
  ASSERT_NE(product.find(sku), std::string::npos);
  product.replace(product.find(sku), sku.size(),
                  "<Content_Assignment Expression=\"Nope.Sku\" ExpressionValues=\"Nope.Sku\"");
  std::ofstream(stone, std::ios::binary) << product;
  const test::ToolResult errors = ErrorsOfRun({(fresh / "Catalogue.vexoproj").string(), "Text"});
  EXPECT_EQ(errors.exit_code, 1) << errors.output;
  EXPECT_NE(errors.output.find("error: Feldauswertung: Die Entität 'Nope' wurde im Ausführungspfad nicht gefunden.\n"),
            std::string::npos)
      << errors.output;
  EXPECT_NE(errors.output.find("IFS 'Text' wurde mit 10 Fehler und "), std::string::npos) << errors.output;

  // A failed run says so first, then what went wrong.
  const test::ToolResult failed = ErrorsOfRun({file, "Nothing"});
  EXPECT_EQ(failed.exit_code, 1);
  EXPECT_EQ(failed.output.rfind("run-ifs: the IFS Nothing failed\nerror: ", 0), 0U) << failed.output;
}

// What the conversion of a saved PDF or RTF leaves out is printed as a
// warning of the run; a template that it refuses, as an error that fails it.
// The file is written either way.
TEST(RunIfsDriver, WhatTheConversionLeavesOutOrRefusesIsToldByTheRun) {
  struct Case {
    int format;
    const char* file;
    const char* markup;
    const char* told;
    int exit_code;
    const char* ending;
    const char* named = "nothere";
  };
  // A reference to object 0 cannot be given a number in the output: the
  // template opens, and only the save finds that it cannot be laid over the
  // pages of the one appended before it.
  const std::string base =
      pdf::test::BuildPdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                           "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents 4 0 R /Resources << >> >>",
                           pdf::test::Stream("0 0 m 20 20 l S")});
  const std::string unmergeable =
      pdf::test::BuildPdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                           "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents 4 0 R "
                           "/Resources << >> /Thumb 0 0 R >>",
                           pdf::test::Stream("0 0 m 10 10 l S")});
  const Case cases[] = {
      {6, "shop.pdf", "<image name=\"nothere.png\">", "warning: Konvertierung: ", 0, "mit 0 Fehler und 1 Warnungen"},
      {3, "shop.rtf", "<image name=\"nothere.png\">", "warning: Konvertierung: ", 0, "mit 0 Fehler und 1 Warnungen"},
      {6, "shop.pdf", "<template name=\"nothere.pdf\">", "error: Konvertierung: ", 1, "mit 1 Fehler und 0 Warnungen"},
      {6, "shop.pdf", "<template name=\"@base\" mode=\"append\"><template name=\"@zero\" mode=\"repeat\">",
       "error: Konvertierung: ", 1, "mit 1 Fehler und 0 Warnungen", "zero.pdf"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.markup);
    test::TempFolder folder;
    test::FillProject project;
    project.save_format = c.format;
    project.file_name = std::string("'") + c.file + "'";
    std::string markup = c.markup;
    for (const auto& [name, content] : {std::pair{"base", &base}, std::pair{"zero", &unmergeable}}) {
      const std::string mark = std::string("@") + name;
      if (const size_t at = markup.find(mark); at != std::string::npos)
        markup.replace(at, mark.size(), folder.Write(std::string(name) + ".pdf", *content));
    }
    project.catalogue_markup = markup + "<bold>Catalogue</bold><p>$$Categories";
    const std::string path = project.WriteTo(folder.path().string());
    const test::ToolResult run = ErrorsOfRun({path, "Shop"});
    EXPECT_EQ(run.exit_code, c.exit_code) << run.output;
    std::istringstream lines(run.output);
    std::vector<std::string> told;
    for (std::string line; std::getline(lines, line);)
      if (line.find("Konvertierung") != std::string::npos) told.push_back(line);
    ASSERT_EQ(told.size(), 1U) << run.output;
    EXPECT_EQ(told[0].rfind(c.told, 0), 0U) << told[0];
    EXPECT_NE(told[0].find(c.named), std::string::npos) << told[0];
    EXPECT_NE(run.output.find(c.ending), std::string::npos) << run.output;
    EXPECT_GT(std::filesystem::file_size(folder.path() / "out" / c.file), 0U);
  }
}

TEST(RunIfsDriver, AProjectNamedWithoutAFolderLiesInTheCurrentFolder) {
  test::TempFolder folder;
  const std::filesystem::path project = CopyExample(folder);
  const test::ToolResult run = test::RunTool(
      "sh", {"-c", "cd \"$1\" && exec \"$2\" Catalogue.vexoproj Text", "sh", project.string(), VEXO_RUN_IFS});
  EXPECT_EQ(run.exit_code, 0) << run.output;
  EXPECT_NE(ReadFile(project / "out/catalogue.txt").find("GB-2002"), std::string::npos);
}

TEST(RunIfsDriver, TheProjectFolderIsTheSameHoweverThePathNamesIt) {
  test::TempFolder folder;
  test::FillProject project;
  project.output_folder = "@vprojpath + 'out'";
  const std::filesystem::path root = folder.path() / "lc";
  project.WriteTo(root.string());
  const std::filesystem::path written = root / "out/shop.txt";
  struct Case {
    std::string from;  // the current folder
    std::string path;
  };
  const std::vector<Case> cases = {
      {root.string(), "Shop.vexoproj"},
      {folder.path().string(), "lc/Shop.vexoproj"},
      {folder.path().string(), "./lc/Shop.vexoproj"},
      {(root / "out").string(), "../Shop.vexoproj"},
      {"/", (root / "Shop.vexoproj").string()},
  };
  for (const Case& c : cases) {
    std::filesystem::remove_all(root / "out");
    const std::string log = (folder.path() / "log.xml").string();
    std::filesystem::create_directories(root / "out");
    const test::ToolResult run = test::RunTool(
        "sh", {"-c", "cd \"$1\" && exec \"$2\" \"$3\" Shop --log \"$4\"", "sh", c.from, VEXO_RUN_IFS, c.path, log});
    EXPECT_EQ(run.exit_code, 0) << c.path << run.output;
    EXPECT_EQ(ReadFile(written), test::SmallShopBytes()) << c.path;
    EXPECT_FALSE(std::filesystem::exists(root / "lc")) << c.path;
    EXPECT_FALSE(std::filesystem::exists(root / "out/out")) << c.path;
    // The log names the folder by its absolute path.
    EXPECT_NE(ReadFile(log).find("MsgKeyword=\"Verzeichnis\" MsgText=\"" + (root / "out").string() + "\""),
              std::string::npos)
        << c.path;
  }
}

// An item file that is there but cut short fails the run by its name, and no
// output is written from what could be read.
TEST(RunIfsDriver, AnUnreadableStoneOrTemplateFailsTheRunByItsFile) {
  for (const std::string item : {"STONES/Product.stone", "TEMPLATES/Catalogue.template"}) {
    test::TempFolder folder;
    const std::filesystem::path project = CopyExample(folder);
    const std::string whole = ReadFile(project / item);
    std::ofstream(project / item, std::ios::binary | std::ios::trunc) << whole.substr(0, whole.size() / 2);
    const test::ToolResult run = test::RunTool(VEXO_RUN_IFS, {(project / "Catalogue.vexoproj").string(), "Text"});
    EXPECT_EQ(run.exit_code, 1) << item << run.output;
    EXPECT_NE(run.output.find("Die Datei ist nicht lesbar: " + (project / item).string() + ": "), std::string::npos)
        << item << run.output;
    EXPECT_FALSE(std::filesystem::exists(project / "out/catalogue.txt")) << item;
  }
}

// The XML item files of the example.
constexpr const char* kExampleItemFiles[] = {"ERMOD/Shop.er",
                                             "INFO/Text.ifs",
                                             "INFO/Rtf.ifs",
                                             "INFO/Panel.ifs",
                                             "INFO/UpdateData.ifs",
                                             "STONES/Product.stone",
                                             "STONES/ValueAndStatus.stone",
                                             "STONES/ValueAndStatus.prop",
                                             "STONES/UpdateDataAction.prop",
                                             "STONES/WriteReportAction.prop",
                                             "TEMPLATES/Catalogue.template",
                                             "TEMPLATES/StatusReport.template"};

// An item file that holds no document (nothing, a lone declaration, one
// blank) is not well-formed: every run fails by its name before it writes
// anything, and a save keeps the file as it is.
TEST(RunIfsDriver, AnItemFileWithNoDocumentFailsTheRunByItsFileAndASaveKeepsIt) {
  const char* emptied[] = {"", "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\r\n", " "};
  test::TempFolder folder;
  const std::filesystem::path project = CopyExample(folder);
  const std::string project_file = (project / "Catalogue.vexoproj").string();
  for (const char* item : kExampleItemFiles) {
    const std::string whole = ReadFile(project / item);
    for (const char* text : emptied) {
      SCOPED_TRACE(std::string(item) + " as [" + text + "]");
      std::ofstream(project / item, std::ios::binary | std::ios::trunc) << text;
      std::filesystem::remove_all(project / "out");
      const test::ToolResult run = test::RunTool(VEXO_RUN_IFS, {project_file, "Text"});
      EXPECT_EQ(run.exit_code, 1) << run.output;
      EXPECT_NE(run.output.find("Die Datei ist nicht lesbar: " + (project / item).string() + ": "), std::string::npos)
          << run.output;
      EXPECT_FALSE(std::filesystem::exists(project / "out/catalogue.txt"));

      CProject loaded;
      ASSERT_TRUE(loaded.Load(project_file, true));
      EXPECT_TRUE(loaded.Save(project_file));
      EXPECT_EQ(ReadFile(project / item), text);
    }
    std::ofstream(project / item, std::ios::binary | std::ios::trunc) << whole;
  }
}

// Elements that the model does not know, planted in every item file and in
// the project file at three depths, stay where they stood, once each, when
// the project is saved anew and saved again from what was saved.
TEST(RunIfsDriver, ASaveKeepsTheElementsOfAnItemThatTheModelDoesNotKnow) {
  test::TempFolder folder;
  const std::filesystem::path project = CopyExample(folder);
  std::vector<std::string> files(std::begin(kExampleItemFiles), std::end(kExampleItemFiles));
  files.emplace_back("Catalogue.vexoproj");
  struct Planted {
    std::string file;
    std::string parent;  // the element path of the parent
    std::string markup;
  };
  std::vector<Planted> planted;
  for (const std::string& file : files) {
    CXmlDocument document;
    ASSERT_TRUE(document.SetDocument(ReadFile(project / file))) << file;
    // The top element, its first child with children, and that one's.
    std::vector<int32_t> parents;
    for (int32_t at = document.Element(0).first_child; at != 0 && parents.size() < 3;) {
      parents.push_back(at);
      int32_t next = 0;
      for (int32_t child = document.Element(at).first_child; child != 0 && next == 0;
           child = document.Element(child).next_sibling) {
        if (document.Element(child).first_child != 0) next = child;
      }
      at = next;
    }
    std::string text = document.text();
    // From the outside in: each insert stands behind the next one's place.
    for (size_t depth = 0; depth < parents.size(); ++depth) {
      const XmlElement& parent = document.Element(parents[depth]);
      const std::string markup = "<Unknown" + std::to_string(depth) + " kind=\"k\"><Inner>w-" + file + "-" +
                                 std::to_string(depth) + "</Inner></Unknown" + std::to_string(depth) + ">";
      // Before the parent's end tag: after everything the parent knows.
      text.insert(static_cast<size_t>(parent.start + parent.length - parent.end_tag_length), markup);
      planted.push_back({file, document.GetElementPath(parents[depth]), markup});
    }
    std::ofstream(project / file, std::ios::binary | std::ios::trunc) << text;
  }
  ASSERT_GE(planted.size(), 2 * files.size());

  const auto check = [&](const std::filesystem::path& saved) {
    for (const Planted& p : planted) {
      SCOPED_TRACE(saved.string() + ": " + p.markup);
      const std::string text = ReadFile(saved / p.file);
      ASSERT_NE(text.find(p.markup), std::string::npos) << text;
      EXPECT_EQ(text.find(p.markup), text.rfind(p.markup));
      CXmlDocument document;
      ASSERT_TRUE(document.SetDocument(text));
      const std::string name = p.markup.substr(1, p.markup.find(' ') - 1);
      ASSERT_TRUE(document.FindElement(("//" + name).c_str()));
      EXPECT_EQ(document.GetElementPath(document.Element(document.element()).parent), p.parent);
    }
  };
  CProject loaded;
  ASSERT_TRUE(loaded.Load((project / "Catalogue.vexoproj").string(), true));
  const std::filesystem::path first = folder.path() / "first";
  ASSERT_TRUE(loaded.Save((first / "Catalogue.vexoproj").string()));
  check(first);
  // The same project saved over itself, and a project loaded from the copy.
  ASSERT_TRUE(loaded.Save((project / "Catalogue.vexoproj").string()));
  check(project);
  loaded.Close();
  CProject again;
  ASSERT_TRUE(again.Load((first / "Catalogue.vexoproj").string(), true));
  const std::filesystem::path second = folder.path() / "second";
  ASSERT_TRUE(again.Save((second / "Catalogue.vexoproj").string()));
  check(second);
  again.Close();
}

// A project whose SQLite file is missing: the run fails by the file's name,
// and no empty database is left in its place.
TEST(RunIfsDriver, AMissingDatabaseFileFailsTheRunByItsNameAndIsNotMade) {
  test::TempFolder folder;
  const std::filesystem::path project = CopyExample(folder);
  std::filesystem::remove(project / "shop.db");
  const test::ToolResult run = test::RunTool(VEXO_RUN_IFS, {(project / "Catalogue.vexoproj").string(), "Text"});
  EXPECT_EQ(run.exit_code, 1) << run.output;
  EXPECT_NE(run.output.find("unable to open database file: " + (project / "shop.db").string()), std::string::npos)
      << run.output;
  EXPECT_FALSE(std::filesystem::exists(project / "shop.db"));
}

// A log that cannot keep its messages in the scratch folder fails once: the
// run goes on without it, writes what it writes, and says so in the end.
TEST(RunIfsDriver, AScratchFolderThatCannotTakeTheLogFailsItOnceAndTheRunGoesOn) {
  test::TempFolder folder;
  const std::filesystem::path project = CopyExample(folder);
  // Enough products that the log passes what it keeps in memory.
  const test::ToolResult filled = test::RunTool(
      "sqlite3", {(project / "shop.db").string(),
                  "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 500) "
                  "INSERT INTO Product SELECT 1000 + i, 1, 'X-' || i, 'Ware ' || i, 'd', 1.5, 3 FROM n;"});
  ASSERT_EQ(filled.exit_code, 0) << filled.output;
  const std::string log = (folder.path() / "run.log").string();
  folder.Write("taken", "a file where the scratch folder should be");
  const test::ToolResult run =
      test::RunTool("sh", {"-c", "TMPDIR=\"$1\" exec \"$2\" \"$3\" Text --log \"$4\"", "sh", folder / "taken/tmp",
                           VEXO_RUN_IFS, (project / "Catalogue.vexoproj").string(), log});
  EXPECT_EQ(run.exit_code, 1) << run.output;
  const std::string said = "the log " + log + " could not be written";
  EXPECT_NE(run.output.find(said), std::string::npos) << run.output;
  EXPECT_EQ(run.output.find(said), run.output.rfind(said)) << run.output;
  EXPECT_FALSE(std::filesystem::exists(log));
  EXPECT_NE(ReadFile(project / "out/catalogue.txt").find("Ware 500"), std::string::npos);
}

// A run that turns its log off with an empty @logfile writes no log, and
// the driver says so rather than that the log could not be written.
TEST(RunIfsDriver, ARunThatTurnsItsLogOffIsNoFailureOfTheLog) {
  test::TempFolder folder;
  test::CounterProject project;
  project.assign_validity = "@counttrue == 1";
  project.assign_target = "'@logfile'";
  project.assign_value = "''";
  const std::string file = project.WriteTo(folder.path().string());
  const std::string log = folder / "run.log";
  const test::ToolResult run = test::RunTool(VEXO_RUN_IFS, {file, "Count", "--log", log});
  EXPECT_EQ(run.exit_code, 0) << run.output;
  EXPECT_EQ(run.output.find("could not be written"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("run-ifs: the run turned its log off, so " + log + " was not written"), std::string::npos)
      << run.output;
  EXPECT_FALSE(std::filesystem::exists(log));
}

}  // namespace
}  // namespace vexo::engine
