// The example's price list over a large shop, as the program publishes it:
// each page is written as soon as it is final and the file goes to disk as
// it is made. Its pages must be those of the road that keeps every page
// until the save, and a run cut short while it writes must leave the file
// that stood before.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/inotify.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "convert/pdf/pdf_convert_worker.h"
#include "convert/tag/tag_convert_worker.h"
#include "pdf/pdf_fixture.h"
#include "platform/os/replace_file.h"
#include "support/outside_tool.h"
#include "support/temp_folder.h"

extern char** environ;

namespace vexo {
namespace {

namespace fs = std::filesystem;

const char* const kWords[] = {"Stahl",   "Holz",  "robust",    "leicht",  "praktisch", "klein",  "gross",
                              "rund",    "eckig", "blau",      "rot",     "verzinkt",  "geölt",  "gehärtet",
                              "digital", "genau", "Liter",     "Meter",   "Satz",      "Klinge", "Griff",
                              "Garten",  "Küche", "Werkstatt", "schnell", "sicher"};

// A copy of the example beside a shop of `products` products, 100 to a
// category, with descriptions of 4 to 16 words; a second IFS, "Markup",
// writes the price list's markup as it is handed to the converter.
fs::path ExampleShop(const test::TempFolder& folder, int products) {
  const fs::path project = folder.path() / "catalogue";
  fs::copy(fs::path(VEXO_SOURCE_DIR) / "examples" / "catalogue", project, fs::copy_options::recursive);
  fs::remove(project / "shop.db");
  const std::string schema = test::ReadFile((project / "shop.sql").string());
  std::string sql = schema.substr(0, schema.find("INSERT INTO")) + "BEGIN;\n";
  const int categories = std::max(1, products / 100);
  for (int c = 1; c <= categories; ++c) {
    char name[32];
    std::snprintf(name, sizeof name, "Kategorie %03d", c);
    sql += "INSERT INTO Category VALUES (" + std::to_string(c) + ", '" + name + "');\n";
  }
  uint32_t seed = 7;
  const auto next = [&seed](uint32_t below) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 8) % below;
  };
  for (int p = 1; p <= products; ++p) {
    std::string description;
    for (uint32_t word = 0, count = 4 + next(13); word < count; ++word) {
      description += (word == 0 ? "" : " ") + std::string(kWords[next(std::size(kWords))]);
    }
    char sku[16];
    std::snprintf(sku, sizeof sku, "SKU-%06d", p);
    const uint32_t cents = 100 + next(99800);
    sql += "INSERT INTO Product VALUES (" + std::to_string(p) + ", " + std::to_string((p - 1) % categories + 1) +
           ", '" + sku + "', 'Produkt " + std::to_string(p) + "', '" + description + "', " +
           std::to_string(cents / 100) + "." + std::to_string(cents % 100 / 10) + std::to_string(cents % 10) + ", " +
           std::to_string(next(51)) + ");\n";
  }
  sql += "COMMIT;\n";
  const test::ToolResult made = test::RunTool("sqlite3", {(project / "shop.db").string()}, sql);
  EXPECT_EQ(made.exit_code, 0) << made.output;

  std::string ifs = test::ReadFile((project / "INFO" / "Pdf.ifs").string());
  for (const auto& [from, to] :
       std::vector<std::pair<std::string, std::string>>{{"Name=\"Pdf\"", "Name=\"Markup\""},
                                                        {"SaveTemplateInFormat=\"6\"", "SaveTemplateInFormat=\"4\""},
                                                        {"'catalogue.pdf'", "'catalogue.vexotag'"}}) {
    for (size_t at = ifs.find(from); at != std::string::npos; at = ifs.find(from, at + to.size())) {
      ifs.replace(at, from.size(), to);
    }
  }
  EXPECT_TRUE(ReplaceFile((project / "INFO" / "Markup.ifs").string(), ifs));
  std::string listing = test::ReadFile((project / "Catalogue.vexoproj").string());
  const std::string pdf_entry = "<IFS-File FileName=\"Pdf.ifs\"/>";
  listing.insert(listing.find(pdf_entry) + pdf_entry.size(), "\n<IFS-File FileName=\"Markup.ifs\"/>");
  EXPECT_TRUE(ReplaceFile((project / "Catalogue.vexoproj").string(), listing));
  return project;
}

test::ToolResult RunIfs(const fs::path& project, const std::string& ifs) {
  return test::RunTool(VEXO_RUN_IFS, {(project / "Catalogue.vexoproj").string(), ifs});
}

// The markup converted with every page kept until the save, into a file in
// memory that is then written.
std::string KeptUntilTheSave(const std::string& markup) {
  CTagConvertWorker reader(nullptr);
  CPdfConvertWorker writer(nullptr);
  EXPECT_TRUE(reader.Connect(&writer));
  EXPECT_TRUE(reader.Convert(markup, "", 6));
  reader.Disconnect();
  EXPECT_FALSE(writer.document()->FlowsAhead());
  int64_t length = 0;
  EXPECT_FALSE(writer.GetOutputBuffer(6, nullptr, length));
  std::string bytes(static_cast<size_t>(length), '\0');
  EXPECT_TRUE(writer.GetOutputBuffer(6, reinterpret_cast<uint8_t*>(bytes.data()), length));
  return bytes;
}

// The same markup converted as the program converts a work paper: its pages
// written as they become final into the file begun at `begun`, which the
// file is then saved to, straight to disk, or saved to `path` instead.
void WrittenAsItIsMade(const std::string& markup, const std::string& path, const std::string& begun) {
  CTagConvertWorker reader(nullptr);
  CPdfConvertWorker writer(nullptr);
  EXPECT_TRUE(reader.Connect(&writer));
  writer.SetOnlyText(true);
  writer.SetOutputFile(begun);
  EXPECT_TRUE(reader.Convert(markup, "", 6));
  reader.Disconnect();
  EXPECT_TRUE(writer.document()->FlowsAhead());
  EXPECT_TRUE(writer.SaveOutputFile(path));
}

// Every page's content as qpdf inflates it, in page order; a page whose
// content is a list of streams has them joined, as a reader joins them.
std::vector<std::string> PageContents(const test::TempFolder& folder, const std::string& pdf) {
  const std::string opened = folder / (fs::path(pdf).filename().string() + ".qdf");
  const test::ToolResult result = test::RunTool("qpdf", {"--qdf", "--object-streams=disable", "--coalesce-contents",
                                                         "--normalize-content=n", "--static-id", pdf, opened});
  EXPECT_EQ(result.exit_code, 0) << result.output;
  const std::string text = test::ReadFile(opened);
  std::vector<std::string> pages;
  for (size_t at = text.find("%% Contents for page "); at != std::string::npos;
       at = text.find("%% Contents for page ", at + 1)) {
    const size_t start = text.find("stream\n", at);
    const size_t end = start == std::string::npos ? start : text.find("endstream", start);
    if (end == std::string::npos) break;
    pages.push_back(text.substr(start + 7, end - start - 7));
  }
  return pages;
}

std::string TextOf(const std::string& pdf) {
  const test::ToolResult text = test::RunTool("pdftotext", {"-layout", pdf, "-"});
  EXPECT_EQ(text.exit_code, 0) << text.output;
  return text.output;
}

void ExpectSamePages(const test::TempFolder& folder, const std::string& got, const std::string& wanted) {
  EXPECT_EQ(pdf::test::QpdfProblems(got), "") << got;
  const std::vector<std::string> pages = PageContents(folder, got);
  const std::vector<std::string> expected = PageContents(folder, wanted);
  ASSERT_GT(expected.size(), 100u);
  ASSERT_EQ(pages.size(), expected.size()) << got;
  for (size_t page = 0; page < pages.size(); ++page) {
    EXPECT_TRUE(pages[page] == expected[page]) << got << ": page " << page + 1 << " differs";
  }
  EXPECT_EQ(TextOf(got), TextOf(wanted)) << got;
}

TEST(LeanPriceList, EveryPageWrittenAsItIsMadeIsThePageOfTheRoadThatKeepsThemAll) {
  test::TempFolder folder;
  const fs::path project = ExampleShop(folder, 5000);
  const test::ToolResult markup_run = RunIfs(project, "Markup");
  ASSERT_EQ(markup_run.exit_code, 0) << markup_run.output;
  const test::ToolResult pdf_run = RunIfs(project, "Pdf");
  ASSERT_EQ(pdf_run.exit_code, 0) << pdf_run.output;
  const std::string markup = test::ReadFile((project / "out" / "catalogue.vexotag").string());
  ASSERT_NE(markup.find("Produkt 5000"), std::string::npos);

  const std::string kept = folder.Write("kept.pdf", KeptUntilTheSave(markup));
  const std::string streamed = folder / "streamed.pdf";
  WrittenAsItIsMade(markup, streamed, streamed);
  ExpectSamePages(folder, streamed, kept);
  // The bodies stand in the file ahead of the catalog: they went into it
  // before the save.
  const std::string bytes = test::ReadFile(streamed);
  EXPECT_LT(bytes.find("\n5 0 obj\n"), bytes.find("\n1 0 obj\n"));
  // A file saved elsewhere than it was begun reads the bodies back, and the
  // one begun leaves nothing behind.
  const std::string elsewhere = folder / "elsewhere.pdf";
  const std::string begun = folder / "begun.pdf";
  WrittenAsItIsMade(markup, elsewhere, begun);
  ExpectSamePages(folder, elsewhere, kept);
  for (const auto& entry : fs::directory_iterator(folder.path())) {
    EXPECT_EQ(entry.path().filename().string().rfind("begun.pdf", 0), std::string::npos) << entry.path();
  }
  ExpectSamePages(folder, (project / "out" / "catalogue.pdf").string(), kept);
  const std::string text = TextOf(kept);
  for (const char* product : {"Produkt 1 ", "Produkt 2500 ", "Produkt 5000 "}) {
    EXPECT_NE(text.find(product), std::string::npos) << product;
  }
  // Nothing but the file is left in the output folder.
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(project / "out")) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"catalogue.pdf", "catalogue.vexotag"}));
}

// A first run, whose output folder is not made yet, writes its pages straight
// into the file as a later run does: the folder is made when the pages begin
// to flow, not only at the save, and both runs give the same file.
TEST(LeanPriceList, AFirstRunWhoseOutputFolderIsNotMadeYetWritesItsPagesStraightIntoTheFile) {
  test::TempFolder folder;
  const fs::path project = ExampleShop(folder, 5000);
  ASSERT_FALSE(fs::exists(project / "out"));
  const std::string target = (project / "out" / "catalogue.pdf").string();
  const test::ToolResult first = RunIfs(project, "Pdf");
  ASSERT_EQ(first.exit_code, 0) << first.output;
  const std::string fresh = test::ReadFile(target);
  // The bodies stand ahead of the catalog: they went into the file before
  // the save.
  EXPECT_LT(fresh.find("\n5 0 obj\n"), fresh.find("\n1 0 obj\n"));
  const test::ToolResult again = RunIfs(project, "Pdf");
  ASSERT_EQ(again.exit_code, 0) << again.output;
  EXPECT_TRUE(test::ReadFile(target) == fresh) << "the second run wrote another file";
  EXPECT_EQ(pdf::test::QpdfProblems(target), "");
}

// The neighbour that a run writes its file into, once it holds bytes; empty
// while there is none.
std::string HalfWrittenNeighbour(const fs::path& folder) {
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(folder, error)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind("catalogue.pdf.~", 0) == 0 && entry.file_size(error) > 0 && !error) return entry.path().string();
  }
  return {};
}

TEST(LeanPriceList, ARunKilledWhileItWritesItsFileLeavesTheOldFileAsItWas) {
  test::TempFolder folder;
  const fs::path project = ExampleShop(folder, 50000);
  const fs::path out = project / "out";
  fs::create_directories(out);
  const std::string target = (out / "catalogue.pdf").string();
  const std::string old = "the price list of last week\n";
  ASSERT_TRUE(ReplaceFile(target, old));

  const std::string program = VEXO_RUN_IFS;
  const std::string project_file = (project / "Catalogue.vexoproj").string();
  std::vector<char*> arguments = {const_cast<char*>(program.c_str()), const_cast<char*>(project_file.c_str()),
                                  const_cast<char*>("Pdf"), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  ASSERT_EQ(posix_spawn(&pid, program.c_str(), &actions, nullptr, arguments.data(), environ), 0);
  posix_spawn_file_actions_destroy(&actions);

  // Caught with part of its file on disk, the run is killed at once: each
  // change in the folder, or the run's end, wakes the test to look.
  std::string neighbour;
  int status = 0;
  bool ended = false;
  const int changes = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
  ASSERT_GE(changes, 0);
  ASSERT_GE(inotify_add_watch(changes, out.c_str(), IN_CREATE | IN_MODIFY | IN_MOVED_TO), 0);
  const int ending = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
  ASSERT_GE(ending, 0);
  // A bound on a run that hangs, not a wait.
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::minutes(5);
  while ((neighbour = HalfWrittenNeighbour(out)).empty()) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(give_up - std::chrono::steady_clock::now());
    pollfd events[2] = {{changes, POLLIN, 0}, {ending, POLLIN, 0}};
    if (left.count() <= 0 || poll(events, 2, static_cast<int>(left.count())) <= 0) break;
    if ((events[1].revents & POLLIN) != 0 && HalfWrittenNeighbour(out).empty()) {
      ended = waitpid(pid, &status, 0) == pid;
      break;
    }
    char drained[4096];
    while (read(changes, drained, sizeof drained) > 0) {
    }
  }
  close(ending);
  close(changes);
  if (!ended) {
    ::kill(pid, SIGKILL);
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
  }
  ASSERT_FALSE(ended) << "the run ended before it was seen writing its file";
  ASSERT_FALSE(neighbour.empty());
  EXPECT_TRUE(WIFSIGNALED(status));

  EXPECT_EQ(test::ReadFile(target), old);
  const std::string half = test::ReadFile(neighbour);
  EXPECT_EQ(half.rfind("%PDF-1.", 0), 0u);
  EXPECT_EQ(half.find("%%EOF"), std::string::npos) << "the file was whole: " << half.size() << " bytes";
  // The half file of the dead run is cleared away, and the next run
  // replaces the old file with a whole one.
  RemoveDeadNeighbours(target);
  EXPECT_FALSE(fs::exists(neighbour));
  const test::ToolResult run = RunIfs(project, "Pdf");
  ASSERT_EQ(run.exit_code, 0) << run.output;
  EXPECT_EQ(pdf::test::QpdfProblems(target), "");
}

}  // namespace
}  // namespace vexo
