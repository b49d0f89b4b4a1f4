/*
 * Drives the host program as a child process and judges it by its exit code, its printed text and
 * the files it leaves behind. The fixture lays out a folder with the plug-in and its data;
 * commands reach the host either from a script file or through standard input, and the tests
 * search the output for expected words. Runs within one test share that folder, so preferences
 * saved by one run are there for the next. Tests that need the download question first overwrite
 * the ini with one that names no catalog.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "support/outside_tool.h"
#include "support/temp_folder.h"

namespace vexo {
namespace {

// A plug-in folder with the plug-in, its ini, one catalog of two projects
// and a text file to import; the host runs scripts against it.
class VexoHostTest : public ::testing::Test {
 protected:
  // The folder member is already built when this body runs, since members are initialised before
  // the constructor body. copy_file throws when the plug-in is missing, and the test body then
  // does not start.
  VexoHostTest() {
    std::filesystem::copy_file(VEXO_PLUG_IN, folder / "VexoInDesignPlugIn.pln");
    folder.Write("VexoInDesignPlugIn.ini",
                 "[Common]\r\nVersion=3\r\n[Catalog2]\r\nSymbolicName=Shop\r\nProjectsINI=cat\\shop.ini\r\n");
    // DBForImport leads into the same folder, which lets a test open the database after an import.
    // The parameter Lang starts as de; the restart test types fr, so the value from this file
    // cannot pass for a remembered one.
    folder.Write("cat/shop.ini",
                 "[Project0]\r\nSymbolicName=Catalogue\r\nComment=All\r\n[Project4]\r\n"
                 "SymbolicName=Prices\r\nDBForImport=" +
                     (folder / "prices.db") +
                     "\r\nParameterName1=Lang\r\nParameterValue1=de\r\n"
                     "ParameterVisibleName1=Language\r\nParameterPanelVisible1=1\r\n");
    // One header record and two data records: with the field-name option on, an import must yield
    // exactly two rows.
    folder.Write("prices.csv", "Item;Price\r\nTea;3\r\nCake;4\r\n");
  }

  // Writes the script to the same file on each call, so a later run replaces the earlier script
  // while the preferences path stays the same. The exit code is handed back unchecked, because
  // some tests expect the run to end with 1.
  test::ToolResult Run(const std::string& script, const std::string& locale = "en") {
    const std::string path = folder.Write("script.txt", script);
    // Setting HOME through env affects only the child process and keeps what it looks up there
    // inside the test's folder.
    return test::RunTool("env",
                         {"HOME=" + folder.path().string(), VEXO_HOST, "--plug-in", folder / "VexoInDesignPlugIn.pln",
                          "--preferences", folder / "prefs/host", "--locale", locale, "--script", path});
  }

  test::TempFolder folder;
};

// With -D and --defined-only, nm lists the dynamic symbols that the library itself defines, one
// per line, so a second exported function would raise the line count to 2.
TEST_F(VexoHostTest, ThePlugInExportsOnlyGetPlugIn) {
  const test::ToolResult result = test::RunTool("nm", {"-D", "--defined-only", VEXO_PLUG_IN});
  ASSERT_EQ(result.exit_code, 0) << result.output;
  // The T marks a global symbol in the code section, and the line end closes the name: a
  // C++-mangled or longer name would not match.
  EXPECT_NE(result.output.find(" T GetPlugIn\n"), std::string::npos) << result.output;
  size_t lines = 0;
  for (const char c : result.output) lines += c == '\n' ? 1 : 0;
  EXPECT_EQ(lines, 1u) << result.output;
}

// The script addresses widgets by number, so the same commands work whichever language the labels
// are printed in.
TEST_F(VexoHostTest, MenusAndDialogsPrintInEnglishAndInGerman) {
  const std::string script = "menu panel\npanel\nselect 0xE4317 2\nclick 0xE4316\nshow\nclick 0x602\nquit\n";
  const test::ToolResult english = Run(script, "en");
  ASSERT_EQ(english.exit_code, 0) << english.output;
  // EXPECT instead of ASSERT lets one run report all the texts that are absent.
  for (const char* text : {"Execute: Selected Project", "Update Panel to Database  (disabled)",
                           "Catalog:", "<Catalogue / All> of \"Catalogue / All\" \"Prices\"",
                           "== Import File Configuration ==", "[ ] 1. Record contains Field Names", "(Close)"}) {
    EXPECT_NE(english.output.find(text), std::string::npos) << text << "\n" << english.output;
  }
  const test::ToolResult german = Run(script, "de");
  ASSERT_EQ(german.exit_code, 0) << german.output;
  for (const char* text : {"Ausführung: Selektiertes Projekt", "Katalog:", "== Import-Datei Konfiguration ==",
                           "[ ] 1. Zeile enthält Feldnamen", "(Schließen)", "Feldtrenner"}) {
    EXPECT_NE(german.output.find(text), std::string::npos) << text << "\n" << german.output;
  }
  // A locale without a table of its own shows English.
  const test::ToolResult french = Run("menu panel\nquit\n", "fr");
  EXPECT_NE(french.output.find("Write Status Report"), std::string::npos) << french.output;
}

// The file name is queued with the answer command before Choose... is clicked, because a script
// that leaves a question open ends with an error.
TEST_F(VexoHostTest, TheImportDialogFillsTheProjectsDatabaseAndTheSelectionSurvivesARestart) {
  const test::ToolResult first =
      Run("panel\nselect 0xE4317 Prices\nset 0xE431C fr\nclick 0xE4316\nanswer " + (folder / "prices.csv") +
          "\nclick Choose...\ncheck \"1. Record contains Field Names\" on\ntree\nclick Import\nclick Close\nquit\n");
  ASSERT_EQ(first.exit_code, 0) << first.output;
  EXPECT_NE(first.output.find("- Item | Price"), std::string::npos) << first.output;
  // The sqlite3 shell separates columns with a bar and prints no header by default. The record
  // Item;Price served as field names and must not turn up as a row.
  const test::ToolResult rows = test::RunTool("sqlite3", {folder / "prices.db", "SELECT * FROM ImportedTable;"});
  EXPECT_EQ(rows.output, "Tea|3\nCake|4\n");

  struct stat info {};
  // Stops here when the preferences file is absent: info would still be all zeros and the mode
  // check below would mislead.
  ASSERT_EQ(::stat((folder / "prefs/host").c_str(), &info), 0);
  // The mask drops the file type bits; 0600 leaves reading and writing to the owner alone.
  EXPECT_EQ(info.st_mode & 0777, 0600u);

  // Catalog, project and the parameter typed into the panel are back.
  const test::ToolResult second = Run("panel\nquit\n");
  ASSERT_EQ(second.exit_code, 0) << second.output;
  // The angle brackets hold the selected entry, and the choices follow after "of".
  EXPECT_NE(second.output.find("<Prices> of"), std::string::npos) << second.output;
  EXPECT_NE(second.output.find("[fr]"), std::string::npos) << second.output;
}

TEST_F(VexoHostTest, AScriptEndsWithItsLineNumberOnAnUnknownCommandARefusalOrAnOpenQuestion) {
  const struct {
    const char* script;
    const char* reason;
  } kCases[] = {
      {"panel\nfrobnicate\n", "script line 2: unknown command \"frobnicate\""},
      {"panel\n\nclick 0xE4369\n", "script line 3: \"0xE4369\" refused the click"},
      {"action Write Status Report\n", "script line 1: menu item \"Write Status Report\" is disabled"},
  };
  for (const auto& test_case : kCases) {
    const test::ToolResult result = Run(test_case.script);
    EXPECT_EQ(result.exit_code, 1) << result.output;
    EXPECT_NE(result.output.find(test_case.reason), std::string::npos) << result.output;
  }
  // Without a project the import asks whether to download projects.
  folder.Write("VexoInDesignPlugIn.ini", "[Common]\r\nVersion=9\r\n");
  const test::ToolResult open_question = Run("panel\nclick 0xE4316\nquit\n");
  EXPECT_EQ(open_question.exit_code, 1) << open_question.output;
  EXPECT_NE(open_question.output.find("script line 2: a question was left unanswered"), std::string::npos)
      << open_question.output;
}

// A script's words: double quotes keep a backslash as it stands, as every
// earlier script reads; $'...' types any character through its escapes. The
// word shows in the message on the unknown command that it names.
TEST_F(VexoHostTest, AScriptWordTypesAnyCharacterInItsEscapedForm) {
  const struct {
    const char* line;
    const char* word;
  } kCases[] = {
      {R"("C:\dir\" x)", R"(C:\dir\)"},
      {R"(a\nb\'c)", R"(a\nb\'c)"},
      {R"("a\t b")", "a\\t b"},
      {R"($'a\tb\nc\rd')", "a\tb\nc\rd"},
      {R"($'\\\'\"\q\x41\x4g\u00e4\U0001F600')", "\\'\"\\qA\x04g\xC3\xA4\xF0\x9F\x98\x80"},
      {R"(pre$'x y'"z w"post)", "prex yz wpost"},
      {R"($'\x00\u0000\ud800\U00110000\u')", "\\x00\\u0000\\ud800\\U00110000\\u"},
      {R"($'open ended\)", "open ended\\"},
      {R"($'it''s')", "it's'"},  // a quote outside $'...' is a character
  };
  for (const auto& test_case : kCases) {
    SCOPED_TRACE(test_case.line);
    const test::ToolResult result = Run(std::string(test_case.line) + "\n");
    EXPECT_EQ(result.exit_code, 1) << result.output;
    EXPECT_NE(result.output.find("script line 1: unknown command \"" + std::string(test_case.word) + "\""),
              std::string::npos)
        << result.output;
  }
}

// Without --script the host reads its commands from standard input, and the line after a click
// that raises a question is taken as the answer. The second round answers with the number 2
// instead of a button's name.
TEST_F(VexoHostTest, TypedCommandsAnswerAQuestionWhenItAsks) {
  folder.Write("VexoInDesignPlugIn.ini", "[Common]\r\nVersion=9\r\n");
  const test::ToolResult typed =
      test::RunTool("env",
                    {"HOME=" + folder.path().string(), VEXO_HOST, "--plug-in", folder / "VexoInDesignPlugIn.pln",
                     "--preferences", folder / "prefs/host"},
                    "panel\nclick 0xE4316\nNo\nclick 0xE4316\n2\nquit\n");
  EXPECT_EQ(typed.exit_code, 0) << typed.output;
  const std::string asked = "Do you want to download Projects? [Yes / No]\n  answer: ";
  const size_t first = typed.output.find(asked);
  ASSERT_NE(first, std::string::npos) << typed.output;
  // Searching from first + 1 skips the prompt already found, so this needs the question to be
  // asked a second time.
  EXPECT_NE(typed.output.find(asked, first + 1), std::string::npos) << typed.output;
  // Had the question not consumed No or 2, the host would have read them as commands and
  // complained here.
  EXPECT_EQ(typed.output.find("unknown command"), std::string::npos) << typed.output;
  EXPECT_EQ(typed.output.find("unanswered"), std::string::npos) << typed.output;
  // A queued answer is taken without asking.
  const test::ToolResult queued =
      test::RunTool("env",
                    {"HOME=" + folder.path().string(), VEXO_HOST, "--plug-in", folder / "VexoInDesignPlugIn.pln",
                     "--preferences", folder / "prefs/host"},
                    "panel\nanswer No\nclick 0xE4316\nquit\n");
  EXPECT_EQ(queued.exit_code, 0) << queued.output;
  // The prompt is the sign of asking, so its absence shows that the queued answer was used.
  EXPECT_EQ(queued.output.find("answer: "), std::string::npos) << queued.output;
}

TEST_F(VexoHostTest, AQuestionTakesItsAnswersInTheLanguageShownAndAsksAgainAfterAWrongOne) {
  folder.Write("VexoInDesignPlugIn.ini", "[Common]\r\nVersion=9\r\n");
  // Like Run, but the commands arrive through standard input, so a wrong answer can be followed by
  // another one.
  const auto typed = [this](const std::string& locale, const std::string& input) {
    return test::RunTool("env",
                         {"HOME=" + folder.path().string(), VEXO_HOST, "--plug-in", folder / "VexoInDesignPlugIn.pln",
                          "--preferences", folder / "prefs/host", "--locale", locale},
                         input);
  };
  const test::ToolResult german = typed("de", "panel\nclick 0xE4316\nVielleicht\nNein\nquit\n");
  EXPECT_EQ(german.exit_code, 0) << german.output;
  EXPECT_NE(german.output.find("Möchten Sie Projekte herunterladen? [Ja / Nein]\n  answer: "), std::string::npos)
      << german.output;
  EXPECT_NE(german.output.find("(answer \"Vielleicht\" names no button; the question is asked again)\n  answer: "),
            std::string::npos)
      << german.output;
  EXPECT_EQ(german.output.find("unknown command"), std::string::npos) << german.output;
  // Queued answers: the wrong one is named and the next one taken.
  const test::ToolResult queued = Run("panel\nanswer Vielleicht\nanswer Nein\nclick 0xE4316\nquit\n", "de");
  EXPECT_EQ(queued.exit_code, 0) << queued.output;
  EXPECT_EQ(queued.output.find("unanswered"), std::string::npos) << queued.output;
  // The English name of a button still answers, in any letter case, and
  // English shows English.
  EXPECT_EQ(Run("panel\nanswer No\nclick 0xE4316\nquit\n", "de").exit_code, 0);
  // With the German locale both the German and the English button name count, each without regard
  // to letter case.
  for (const char* answer : {"nein", "NEIN", "no", "nO"}) {
    const test::ToolResult any_case = Run("panel\nanswer " + std::string(answer) + "\nclick 0xE4316\nquit\n", "de");
    EXPECT_EQ(any_case.exit_code, 0) << answer << any_case.output;
    EXPECT_EQ(any_case.output.find("names no button"), std::string::npos) << answer << any_case.output;
  }
  // The reverse does not hold: in English the German name is refused, no other answer is queued,
  // and the script ends with 1.
  const test::ToolResult english = Run("panel\nanswer Nein\nclick 0xE4316\nquit\n", "en");
  EXPECT_NE(english.output.find("[Yes / No]"), std::string::npos) << english.output;
  EXPECT_EQ(english.exit_code, 1) << english.output;  // "Nein" is no English button
}

// A tip contains blanks and therefore stands in double quotes to stay one word; the ID's name
// needs none.
TEST_F(VexoHostTest, AButtonIsNamedByTheTipThatThePanelPrints) {
  folder.Write("VexoInDesignPlugIn.ini", "[Common]\r\nVersion=9\r\n");
  // The import button by its tip and by its ID's name: both ask the question.
  for (const std::string& name :
       {std::string("\"Import of Data from Text Files.\""), std::string("kVexoPanelImportWidgetID")}) {
    const test::ToolResult run = Run("panel\nanswer No\nclick " + name + "\nquit\n");
    EXPECT_EQ(run.exit_code, 0) << name << run.output;
    // The question's text is printed even when a queued answer settles it; only the answer prompt
    // is left out.
    EXPECT_NE(run.output.find("Do you want to download Projects? [Yes / No]"), std::string::npos) << run.output;
  }
  const test::ToolResult german =
      Run("panel\nclick \"Modifizierte Felder aus Dokument in Panel anzeigen.\"\nquit\n", "de");
  EXPECT_EQ(german.output.find("no widget"), std::string::npos) << german.output;
  EXPECT_EQ(german.exit_code, 0) << german.output;
}

// Line i holds the number i and its remainder by 7, so the last line is 99999 with 4. The window
// shows 13 rows counted from 1. Scrolling to 99990 would leave fewer than 13, so the window stops
// at the last full one: 100000 - 13 + 1 = 99988.
TEST_F(VexoHostTest, ThePreviewOfALongFileShowsAWindowOfItsLines) {
  std::string lines;
  for (int i = 0; i < 100000; ++i) lines += "Item " + std::to_string(i) + ";" + std::to_string(i % 7) + "\r\n";
  folder.Write("long.csv", lines);
  const test::ToolResult result =
      Run("panel\nselect 0xE4317 Prices\nclick 0xE4316\nanswer " + (folder / "long.csv") +
          "\nclick Choose...\ntree 0xE431E\ntree 0xE431E scroll 99990\nclick Close\nquit\n");
  ASSERT_EQ(result.exit_code, 0) << result.output;
  EXPECT_NE(result.output.find("- Item 0 | 0\n"), std::string::npos) << result.output;
  EXPECT_NE(result.output.find("(rows 1-13 of 100000)"), std::string::npos) << result.output;
  EXPECT_NE(result.output.find("- Item 99999 | 4\n"), std::string::npos) << result.output;
  EXPECT_NE(result.output.find("(rows 99988-100000 of 100000)"), std::string::npos) << result.output;
}

// The first size breaks two limits at once: width 1000 is cut to 800 and height 100 is raised to
// 290. The second lies inside the limits and stays as given.
TEST_F(VexoHostTest, ThePanelKeepsItsSizeLimits) {
  const test::ToolResult result = Run("panel\npanel size 1000 100\npanel size 400 300\nquit\n");
  ASSERT_EQ(result.exit_code, 0) << result.output;
  EXPECT_NE(result.output.find("panel 800 x 290"), std::string::npos) << result.output;
  EXPECT_NE(result.output.find("panel 400 x 300"), std::string::npos) << result.output;
}

}  // namespace
}  // namespace vexo
