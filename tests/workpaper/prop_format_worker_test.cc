/*
 * Covers workers that hold a property stone, and the processes that such stones start. StoneText
 * builds the stored text of a stone from a type and its values, and the tests hand it to a worker
 * through SetData or to a process through Execute. Effects are checked from outside, by the log of
 * the fake converters, by unzip and by the files on disk, while Caught turns an expected exception
 * into a value that can be compared.
 */
#include "workpaper/worker/prop_format_worker.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "foundation/xml_document.h"
#include "repository/prop_stone.h"
#include "support/outside_tool.h"
#include "support/temp_folder.h"
#include "tests/workpaper/fake_converters.h"
#include "workpaper/addons/add_on_manager.h"
#include "workpaper/worker/exec_process.h"

namespace vexo {
namespace {

// SetType gives the stone the properties of its type, and the values are then matched to them by
// code. A code that the type does not have makes the test fail here, instead of being left out
// silently.
std::string StoneText(int32_t type, const std::vector<std::pair<int32_t, std::string>>& values) {
  XmlLocalCodePage = 65001;  // as every program that runs work papers sets it
  CPropStoneFile file(nullptr);
  EXPECT_TRUE(file.GetStone().SetType(type, true));
  for (const auto& [code, text] : values) {
    bool set = false;
    for (CPropStoneProperty& property : file.GetStone().properties()) {
      if (property.Property != code) continue;
      property.SetValue(CTypedValue(std::string_view(text)));
      set = true;
    }
    EXPECT_TRUE(set) << code;
  }
  std::string out;
  file.SaveToString(out);
  return out;
}

// The caller names the type to catch, since this code throws numbers, texts and error objects. An
// exception of another type passes through and fails the test. If nothing is thrown, the failure
// is recorded and a default value returned, so Thrown must have a default constructor.
template <typename Thrown>
Thrown Caught(const std::function<void()>& call) {
  try {
    call();
  } catch (const Thrown& thrown) {
    return thrown;
  }
  ADD_FAILURE() << "nothing was thrown";
  return Thrown();
}

TEST(PropFormatWorker, HoldsItsStoneAndTakesOnlyPropertyChildren) {
  CAddOnManager registry;
  registry.LoadAddOns();
  CFormatWorker* worker = registry.CreateFormatWorker(5, 1);
  ASSERT_NE(worker, nullptr);
  EXPECT_TRUE(worker->SetData(StoneText(330, {{332, "Titel"}})));
  // A worker of format 5 offers the property interface beside the worker one, and callers reach it
  // by this cast.
  auto* data = dynamic_cast<CPropertyData*>(worker);
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(data->GetTypeCode(), 330);
  CTypedValue value;
  EXPECT_TRUE(data->GetPropertyValueByCode(332, value));
  EXPECT_EQ(value.GetText(), "Titel");
  // "Titel" is the value of property 332 and not the name of a property, so it is not found.
  EXPECT_FALSE(data->HasProperty("Titel"));

  CFormatWorker* other = registry.CreateFormatWorker(5, 1);
  other->SetData(StoneText(1430, {}));
  bool not_found = false;
  int32_t inserted = 0;
  int32_t total = 0;
  EXPECT_TRUE(worker->InsertWorkPaper(other, not_found, inserted, total));
  EXPECT_EQ(worker->GetChildCount(), 1u);
  EXPECT_EQ(inserted, 1);
  CFormatWorker* tag = registry.CreateFormatWorker(3, 1);
  // A worker of format 3 is refused by a thrown number, 10010, and not by a false result. The two
  // calls after it throw as well, one a number and one a text, so a caller has to be ready for
  // both types.
  EXPECT_EQ(Caught<int32_t>([&] { worker->InsertWorkPaper(tag, not_found, inserted, total); }), 10010);
  EXPECT_EQ(Caught<int32_t>([&] { worker->ReplaceTextField("a", "b"); }), 10016);
  EXPECT_EQ(Caught<CStringEx>([&] { worker->InsertText_Front("x"); }),
            "Funktion InsertText_Front nicht implementiert!");
}

TEST(PropFormatWorker, PdfPasswordsFlagsAndPropertiesReachTheConverterInOrder) {
  CAddOnManager registry;
  registry.SetConvertAddOnFactories(testing::FakeConverterFactories());
  registry.LoadAddOns();
  CFormatWorker* pdf_settings = registry.CreateFormatWorker(5, 1);
  pdf_settings->SetData(StoneText(330, {{332, "Titel"},
                                        {334, "Verfasser"},
                                        {335, "Worte"},
                                        {339, "open"},
                                        {340, "perm"},
                                        {341, "True"},
                                        {342, "False"},
                                        {343, "True"},
                                        {344, "True"},
                                        {345, "False"}}));
  test::TempFolder folder;
  CFormatWorker* worker = registry.CreateFormatWorker(3, 2);
  worker->SetData("<p>x");
  worker->SetFileTarget(folder.path().string(), "out.pdf", "");
  worker->SetSaveTemplateInFormat(6);
  bool not_found = false;
  int32_t inserted = 0;
  int32_t total = 0;
  // The settings are not merged into the text. They are inserted as a worker of format 5 and take
  // effect when the file is written, so this has to come before WriteOutputFile.
  ASSERT_TRUE(worker->InsertWorkPaper(pdf_settings, not_found, inserted, total));
  // The converters are made inside WriteOutputFile, out of the test's reach, so their behaviour is
  // laid down beforehand. It is set back right after the call, or fakes made by later tests would
  // take it over.
  testing::NextFakes() = {"%PDF-1.4", true};
  testing::FakeOutputLog().clear();
  CGeneratedFileList files;
  ASSERT_TRUE(worker->WriteOutputFile(files));
  testing::NextFakes() = {};
  // The value of 340 comes before that of 339, and the flags add up to 1 + 128 + 8 + 4 = 141.
  // Password and document details must all be set before InsertText, and saving comes last.
  const std::vector<std::string> expected = {"SetPassword perm,open," + std::to_string(1 | 0x80 | 8 | 4),
                                             "SetDocumentInfo 1,Titel",
                                             "SetDocumentInfo 6,Verfasser",
                                             "SetDocumentInfo 8,Worte",
                                             "InsertText",
                                             "SaveOutputFile " + folder / "out.pdf"};
  EXPECT_EQ(testing::FakeOutputLog(), expected);
}

TEST(ExecProcess, ZipStoneGivesAnArchiveThatUnzipAccepts) {
  test::TempFolder folder;
  folder.Write("in/a.txt", "alpha");
  folder.Write("in/sub/b.txt", "beta");
  const std::string archive = folder / "out.zip";
  auto process = CreateExecProcess(550);
  // The pattern names only the folder "in", yet with 553 and 554 set to True the file in its
  // subfolder is packed too, and keeps "sub/" in its name inside the archive.
  ASSERT_TRUE(process->Execute(
      StoneText(550, {{551, archive}, {552, (folder / "in") + "/*.txt"}, {553, "True"}, {554, "True"}})));
  const test::ToolResult check = test::RunTool("unzip", {"-t", archive});
  EXPECT_EQ(check.exit_code, 0) << check.output;
  EXPECT_NE(check.output.find("sub/b.txt"), std::string::npos) << check.output;

  // Just the fact that a text is thrown is checked, not its wording: first for a pattern without a
  // folder, then for an archive in a folder that does not exist.
  EXPECT_EQ(Caught<CStringEx>([&] {
              CreateExecProcess(550)->Execute(StoneText(550, {{551, archive}, {552, "*.txt"}}));
            }).empty(),
            false);
  EXPECT_EQ(Caught<CStringEx>([&] {
              CreateExecProcess(550)->Execute(
                  StoneText(550, {{551, folder / "no/such/dir/x.zip"}, {552, (folder / "in") + "/*.txt"}}));
            }).empty(),
            false);
}

TEST(ExecProcess, MoveNeverOverwritesAndReportsFailure) {
  test::TempFolder folder;
  const std::string source = folder.Write("a.txt", "moved");
  const std::string target = folder / "new/dir/b.txt";
  // The folders "new/dir" do not exist yet, so the move has to create them before it can put the
  // file there.
  ASSERT_TRUE(CreateExecProcess(1320)->Execute(StoneText(1320, {{1321, source}, {1322, target}})));
  EXPECT_EQ(test::ReadFile(target), "moved");
  EXPECT_FALSE(std::filesystem::exists(source));

  const std::string other = folder.Write("c.txt", "other");
  // The target is still there from the first move. The process must throw and leave both files as
  // they were, so neither content is lost.
  EXPECT_FALSE(Caught<CStringEx>([&] {
                 CreateExecProcess(1320)->Execute(StoneText(1320, {{1321, other}, {1322, target}}));
               }).empty());
  EXPECT_EQ(test::ReadFile(target), "moved");
  EXPECT_EQ(test::ReadFile(other), "other");
  EXPECT_FALSE(Caught<CStringEx>([&] {
                 CreateExecProcess(1320)->Execute(StoneText(1320, {{1321, folder / "none"}, {1322, folder / "d"}}));
               }).empty());
}

TEST(ExecProcess, CommandStartsTheProgramInItsFolder) {
  test::TempFolder folder;
  // The program names its folder on a named pipe, which the test reads once
  // it has written and closed it: its end is not awaited by the command.
  const std::string named = folder / "folder";
  // Opening a pipe to read waits until the script opens it to write, so the test needs no loop or
  // pause to wait for the program. If the script never started, the read below would not come
  // back.
  ASSERT_EQ(::mkfifo(named.c_str(), 0600), 0);
  const std::string script = folder.Write("run.sh", "#!/bin/sh\npwd -P > '" + named + "'\n");
  // The script is run as a program of its own, which needs the execute permission.
  ASSERT_EQ(chmod(script.c_str(), 0700), 0);
  std::filesystem::create_directories(folder.path() / "work");
  ASSERT_TRUE(CreateExecProcess(770)->Execute(StoneText(770, {{771, script}, {772, folder / "work"}})));
  // pwd -P prints the path with symbolic links resolved, so the expected path is made canonical
  // too. Otherwise a temporary folder behind a link would fail the test. The line break is added
  // by pwd.
  EXPECT_EQ(test::ReadFile(named), std::filesystem::canonical(folder.path() / "work").string() + "\n");

  // A program that can't be found is reported as an error object with a code, not as the plain
  // text that the zip and move processes throw.
  const CErrorObject missing = Caught<CErrorObject>([&] {
    CreateExecProcess(770)->Execute(StoneText(770, {{771, folder / "no-such-program"}}));
  });
  EXPECT_EQ(missing.code, 100);
  EXPECT_EQ(missing.text, "Aufgerufenes Programm wurde nicht gefunden!");
}

TEST(ExecProcess, TypesWithoutWorkThrowTheirTexts) {
  struct Case {
    int32_t process;
    int32_t stone;
    const char* text;
  };
  // The first three rows pass a stone of another type than the process expects, the others a
  // matching one. 440 appears in both groups: the type is checked first, and only then does the
  // process say that it is not implemented. The three refusals differ slightly in wording, so the
  // texts are compared whole.
  const Case cases[] = {
      {1540, 1430, "Übergebenes Property Baustein ist nicht in erwartetem Format!"},
      {550, 1430, "Übergebener Property Baustein ist nicht in erwartetem Format!"},
      {440, 1430, "Übergebener Property Baustein ist nicht im erwarteten Format!"},
      {440, 440, "CExecProcessUnzip::Execute nicht implementiert!"},
      {660, 660, "static lib - FTP not supported"},
      {880, 880, "static lib - SMTP not supported"},
      {1100, 1100, "CExecProcessEncoding::Execute nicht implementiert!"},
      {1210, 1210, "CExecProcessEncryption::Execute nicht implementiert!"},
      {1430, 1430, "CExecProcessFileCopy::Execute nicht implementiert!"},
      {1540, 1540, "CExecProcessFileRemove::Execute nicht implementiert!"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Caught<CStringEx>([&] { CreateExecProcess(c.process)->Execute(StoneText(c.stone, {})); }), c.text)
        << c.process;
  }
  // 330 is a valid stone type, used above for the PDF settings, but no process belongs to it. The
  // refusal comes from CreateExecProcess itself, before there is anything to execute.
  EXPECT_EQ(Caught<CStringEx>([] { CreateExecProcess(330); }),
            "Für verlangten Property Baustein ist kein Pre- / Post- Process vorhanden!");
}

}  // namespace
}  // namespace vexo
