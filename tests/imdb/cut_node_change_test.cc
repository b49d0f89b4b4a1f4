// An XML node change cut off after each of its writes to a file image. A
// process makes the change once and records every write that it makes to the
// image, each as a step of its own; the image as it stood before each step is
// then built again and opened, as the next process would find it. The repair
// has to leave the document as it was or as the change made it, no mixture.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/ucontext.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "imdb/imdb.h"
#include "imdb/storage/instance.h"
#include "imdb/storage/shared_store.h"
#include "imdb_fixture.h"
#include "support/outside_tool.h"
#include "support/temp_folder.h"

namespace vexo::imdb {
namespace {

constexpr size_t kPage = 4096;
constexpr uint32_t kImageBytes = 1024 * 1024;
constexpr size_t kLogBytes = size_t{1} << 30;
constexpr unsigned long long kTrapFlag = 0x100;

// Every write that the process makes to a region: the region is read-only,
// a write faults, its page is opened for that one instruction (the trap flag),
// and after it the bytes that changed against a copy are logged as one step.
// Each step: the number of its ranges, then each range's offset, length and
// bytes.
struct WriteTrace {
  uint8_t* region = nullptr;
  size_t size = 0;
  uint8_t* shadow = nullptr;
  uint8_t* log = nullptr;
  size_t used = 0;
  uint32_t steps = 0;
  uint8_t* open[8] = {};
  int opened = 0;
  bool overflow = false;
};
WriteTrace trace;

void OnFault(int, siginfo_t* info, void* context) {
  auto* at = static_cast<uint8_t*>(info->si_addr);
  if (at < trace.region || at >= trace.region + trace.size || trace.opened == 8) {
    // Not ours: the next fault ends the process as it would have.
    ::signal(SIGSEGV, SIG_DFL);
    return;
  }
  uint8_t* page = trace.region + static_cast<size_t>(at - trace.region) / kPage * kPage;
  ::mprotect(page, kPage, PROT_READ | PROT_WRITE);
  trace.open[trace.opened++] = page;
  static_cast<ucontext_t*>(context)->uc_mcontext.gregs[REG_EFL] |= kTrapFlag;
}

// The image's free blocks may be poisoned for the address sanitizer: the
// trace reads them byte by byte, unchecked.
[[gnu::no_sanitize_address]] void CopyBytes(uint8_t* to, const uint8_t* from, size_t length) {
  for (size_t i = 0; i < length; ++i) to[i] = from[i];
}

[[gnu::no_sanitize_address]] void Append(const void* bytes, size_t length) {
  if (trace.used + length > kLogBytes) {
    trace.overflow = true;
    return;
  }
  CopyBytes(trace.log + trace.used, static_cast<const uint8_t*>(bytes), length);
  trace.used += length;
}

[[gnu::no_sanitize_address]] void OnStep(int, siginfo_t*, void* context) {
  static_cast<ucontext_t*>(context)->uc_mcontext.gregs[REG_EFL] &= ~kTrapFlag;
  const size_t start = trace.used;
  uint32_t ranges = 0;
  Append(&ranges, sizeof ranges);
  for (int p = 0; p < trace.opened; ++p) {
    const auto base = static_cast<uint32_t>(trace.open[p] - trace.region);
    for (uint32_t i = 0; i < kPage;) {
      if (trace.region[base + i] == trace.shadow[base + i]) {
        ++i;
        continue;
      }
      uint32_t end = i;
      while (end < kPage && trace.region[base + end] != trace.shadow[base + end]) ++end;
      const uint32_t offset = base + i;
      const uint32_t length = end - i;
      Append(&offset, sizeof offset);
      Append(&length, sizeof length);
      Append(trace.region + offset, length);
      CopyBytes(trace.shadow + offset, trace.region + offset, length);
      ++ranges;
      i = end;
    }
    ::mprotect(trace.open[p], kPage, PROT_READ);
  }
  trace.opened = 0;
  if (ranges == 0) {
    trace.used = start;
  } else if (!trace.overflow) {
    CopyBytes(trace.log + start, reinterpret_cast<const uint8_t*>(&ranges), sizeof ranges);
    ++trace.steps;
  }
}

// `image` is what the region holds: the file that it maps.
bool StartTrace(uint8_t* region, size_t size, const std::string& image) {
  trace.region = region;
  trace.size = size;
  void* shadow = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  void* log = ::mmap(nullptr, kLogBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (shadow == MAP_FAILED || log == MAP_FAILED) return false;
  trace.shadow = static_cast<uint8_t*>(shadow);
  trace.log = static_cast<uint8_t*>(log);
  if (image.size() > size) return false;
  std::memcpy(trace.shadow, image.data(), image.size());
  struct sigaction fault {};
  fault.sa_sigaction = OnFault;
  fault.sa_flags = SA_SIGINFO;
  struct sigaction step {};
  step.sa_sigaction = OnStep;
  step.sa_flags = SA_SIGINFO;
  return ::sigaction(SIGSEGV, &fault, nullptr) == 0 && ::sigaction(SIGTRAP, &step, nullptr) == 0 &&
         ::mprotect(region, size, PROT_READ) == 0;
}

void StopTrace() { ::mprotect(trace.region, trace.size, PROT_READ | PROT_WRITE); }

bool WriteAll(const std::string& path, const void* bytes, size_t length) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (fd < 0) return false;
  const auto* at = static_cast<const uint8_t*>(bytes);
  while (length > 0) {
    const ssize_t wrote = ::write(fd, at, length);
    if (wrote <= 0) {
      ::close(fd);
      return false;
    }
    at += wrote;
    length -= static_cast<size_t>(wrote);
  }
  return ::close(fd) == 0;
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Runs `code` in a child process and answers its exit status.
template <typename Code>
int InChild(Code code) {
  const pid_t pid = ::fork();
  if (pid == 0) ::_exit(code());
  int status = 0;
  while (pid > 0 && ::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return pid > 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

struct Step {
  struct Range {
    uint32_t offset;
    std::string bytes;
  };
  std::vector<Range> ranges;
};

std::vector<Step> ParseSteps(const std::string& log) {
  std::vector<Step> steps;
  size_t at = 0;
  const auto take = [&](uint32_t* value) {
    if (at + sizeof *value > log.size()) return false;
    std::memcpy(value, log.data() + at, sizeof *value);
    at += sizeof *value;
    return true;
  };
  uint32_t ranges = 0;
  while (take(&ranges)) {
    Step step;
    for (uint32_t r = 0; r < ranges; ++r) {
      uint32_t offset = 0;
      uint32_t length = 0;
      if (!take(&offset) || !take(&length) || at + length > log.size()) return steps;
      step.ranges.push_back({offset, log.substr(at, length)});
      at += length;
    }
    steps.push_back(std::move(step));
  }
  return steps;
}

// Where the image is cut: before every step, and after the last, except far
// inside a long stretch of steps that each go on where the one before ended
// (a block being cleared or filled byte by byte): there only its first few.
std::vector<size_t> CutPoints(const std::vector<Step>& steps) {
  constexpr int kCutsIntoAStretch = 4;
  std::vector<size_t> cuts;
  uint64_t end = 0;
  int stretch = 0;
  for (size_t k = 0; k < steps.size(); ++k) {
    const Step::Range& first = steps[k].ranges.front();
    const bool goesOn = k > 0 && steps[k].ranges.size() == 1 && first.offset >= end && first.offset <= end + 16;
    stretch = goesOn ? stretch + 1 : 0;
    if (stretch < kCutsIntoAStretch) cuts.push_back(k);
    const Step::Range& last = steps[k].ranges.back();
    end = uint64_t{last.offset} + last.bytes.size();
  }
  cuts.push_back(steps.size());
#if defined(__SANITIZE_ADDRESS__)
  // Each cut costs a process of the instrumented program: the sanitizers
  // look at the repair of an even spread of the cuts.
  constexpr size_t kMostCuts = 60;
  if (cuts.size() > kMostCuts) {
    std::vector<size_t> spread;
    for (size_t i = 0; i < kMostCuts; ++i) spread.push_back(cuts[i * (cuts.size() - 1) / (kMostCuts - 1)]);
    cuts = std::move(spread);
  }
#endif
  return cuts;
}

// A change of one node of one document, which the cuts must leave whole:
// what prepares it, the change, the query whose rows show the state, the
// table whose keys must find its rows (none: no check), a change that must
// go through afterwards, and whether the XML table x is then saved, which
// must write a document that xmllint reads, or fail because nothing is left.
struct NodeChange {
  const char* name;
  std::string statement;
  std::vector<std::string> setup;
  std::string dump;
  const char* keyed;
  std::string further;
  bool saves = false;
};

void PrintTo(const NodeChange& change, std::ostream* out) { *out << change.statement; }

const char kDocument[] =
    "xql insert into x '<a n=\"1\"><b>one</b><c m=\"x\">3<d>deep<e/></d><d>two</d></c><b>two</b></a>'";

class CutNodeChangeTest : public ::testing::TestWithParam<NodeChange> {
 protected:
  // The rows of the image `image` after the open that repairs it, one text
  // each, or a fault: the open that finds it not closed repairs it (812),
  // the next uses it, and every row is found through its keys.
  std::string Repaired(const std::string& image, std::multiset<std::string>* rows) {
    const std::string file = folder_ / "cut.db";
    const std::string out = folder_ / "cut.out";
    if (!WriteAll(file, image.data(), image.size())) return "cannot write the cut image";
    const int status = InChild([&] {
      std::ofstream dump(out, std::ios::binary);
      const std::string base = test::UniqueBaseName("cutopen");
      CImdb db;
      if (db.Open(file.c_str(), base.c_str()) == 1 || db.GetLastError() != 812) {
        dump << "F the first open gave " << db.GetLastError() << ", not 812\n";
        return 1;
      }
      if (db.Open(file.c_str(), base.c_str()) != 1) {
        dump << "F the second open gave " << db.GetLastError() << "\n";
        return 1;
      }
      const NodeChange& change = GetParam();
      if (change.keyed) {
        const std::string keys = test::RowsAgreeWithTheirKeys(db.Instance(), change.keyed);
        if (!keys.empty()) dump << "F " << keys << "\n";
      }
      if (db.ExecSql(change.dump.c_str()) != 1) {
        dump << "F the dump gave " << db.GetLastError() << "\n";
        return 1;
      }
      for (const void* row = db.MoveFirst(); row; row = db.MoveNext()) {
        dump << "R";
        for (int c = 1; c <= db.GetColumnCount(); ++c) {
          // Integers (3) by their number, the others as texts.
          if (db.GetColumnType(c) == 3) {
            dump << '\t' << db.GetInt(c);
          } else {
            const char* value = db.GetValue(c);
            dump << '\t' << (value ? value : "\\N");
          }
        }
        dump << "\n";
      }
      db.CloseCursor();
      // A further change goes through on what the repair left.
      const std::string& further = change.further;
      const bool xql = further.rfind("xql ", 0) == 0;
      if ((xql ? db.ExecXql(further.c_str() + 4) : db.ExecSql(further.c_str())) != 1)
        dump << "F a further change gave " << db.GetLastError() << "\n";
      if (change.saves) {
        const std::string saved = folder_ / "saved.xml";
        ::unlink(saved.c_str());
        constexpr uint32_t kNothingToSave = 1028;
        if (db.ExecXql(("save x into '" + saved + "'").c_str()) == 1) {
          const vexo::test::ToolResult judged = vexo::test::RunTool("xmllint", {"--noout", saved});
          if (judged.exit_code != 0) dump << "F xmllint refuses the saved document: " << judged.output << "\n";
        } else if (db.Instance().FindTable("X") && db.GetLastError() != kNothingToSave) {
          dump << "F the save gave " << db.GetLastError() << "\n";
        }
      }
      db.Close();
      return 0;
    });
    std::istringstream lines(ReadAll(out));
    std::string faults;
    for (std::string line; std::getline(lines, line);) {
      if (line.rfind("R\t", 0) == 0) rows->insert(line.substr(2));
      if (line.rfind("F ", 0) == 0) faults += line.substr(2) + "; ";
    }
    if (status != 0 && faults.empty())
      faults = "the process that opened the image ended with " + std::to_string(status);
    return faults;
  }

  vexo::test::TempFolder folder_;
};

TEST_P(CutNodeChangeTest, LeavesTheDocumentAsItWasOrAsTheChangeMadeIt) {
  const std::string file = folder_ / "image.db";
  const std::string initialFile = folder_ / "initial";
  const std::string logFile = folder_ / "log";
  const std::string statement = GetParam().statement;
  // The change runs in a process of its own that ends without closing the
  // image, as a killed one would.
  const std::string base = test::UniqueBaseName("cutwrite");
  const int traced = InChild([&] {
    CImdb db;
    db.Instance().sharedMemorySize = kImageBytes;
    if (db.Open(file.c_str(), base.c_str()) != 1) return 2;
    for (const std::string& line : GetParam().setup) {
      const bool xql = line.rfind("xql ", 0) == 0;
      if ((xql ? db.ExecXql(line.c_str() + 4) : db.ExecSql(line.c_str())) != 1) return 3;
      db.CloseCursor();
    }
    CImdbStore& store = CImdbStore::Process();
    // The file is the image's mapping: read through it, the image is read
    // as it stands, without the marks of the address sanitizer.
    const std::string initial = ReadAll(file);
    const size_t mapped = store.Header()->mappingSize;
    if (!WriteAll(initialFile, initial.data(), initial.size()) || !StartTrace(store.Base(), mapped, initial)) return 5;
    const bool xql = statement.rfind("xql ", 0) == 0;
    const int ran = xql ? db.ExecXql(statement.c_str() + 4) : db.ExecSql(statement.c_str());
    db.CloseCursor();
    StopTrace();
    if (ran != 1) return 6;
    if (trace.overflow || !WriteAll(logFile, trace.log, trace.used)) return 7;
    ::_exit(0);
  });
  ASSERT_EQ(traced, 0) << "the traced change failed";
  const std::string initial = ReadAll(initialFile);
  const std::vector<Step> steps = ParseSteps(ReadAll(logFile));
  ASSERT_FALSE(steps.empty());
  struct stat status {};
  ASSERT_EQ(::stat(file.c_str(), &status), 0);
  // Each cut image has the file's last length; what lies past the writes of
  // its steps is as the image was before the change.
  std::string image = initial;
  image.resize(std::max<size_t>(initial.size(), static_cast<size_t>(status.st_size)), '\0');
  const std::vector<size_t> cuts = CutPoints(steps);
  std::multiset<std::string> before;
  std::multiset<std::string> after;
  {
    std::string last = image;
    for (const Step& step : steps)
      for (const Step::Range& range : step.ranges) {
        if (range.offset + range.bytes.size() > last.size()) last.resize(range.offset + range.bytes.size(), '\0');
        last.replace(range.offset, range.bytes.size(), range.bytes);
      }
    ASSERT_EQ(Repaired(image, &before), "");
    ASSERT_EQ(Repaired(last, &after), "");
    ASSERT_NE(before, after) << "the change changed nothing";
  }
  size_t applied = 0;
  int asBefore = 0;
  int asAfter = 0;
  for (const size_t cut : cuts) {
    for (; applied < cut; ++applied)
      for (const Step::Range& range : steps[applied].ranges) {
        if (range.offset + range.bytes.size() > image.size()) image.resize(range.offset + range.bytes.size(), '\0');
        image.replace(range.offset, range.bytes.size(), range.bytes);
      }
    std::multiset<std::string> rows;
    const std::string faults = Repaired(image, &rows);
    ASSERT_EQ(faults, "") << "cut before step " << cut << " of " << steps.size();
    if (rows == before) {
      ++asBefore;
    } else if (rows == after) {
      ++asAfter;
    } else {
      std::ostringstream shown;
      for (const std::string& row : rows) shown << "  " << row << "\n";
      FAIL() << "cut before step " << cut << " of " << steps.size() << " left neither state:\n" << shown.str();
    }
  }
  // Both states are reached, so the cuts fell inside the change.
  EXPECT_GT(asBefore, 0);
  EXPECT_GT(asAfter, 0);
  RecordProperty("cuts", static_cast<int>(cuts.size()));
  // The objects that the traced process left behind go with the next close.
  EXPECT_EQ(InChild([&] {
              CImdb db;
              const bool opened = db.Open(file.c_str(), base.c_str()) == 1 || db.Open(file.c_str(), base.c_str()) == 1;
              db.Close();
              return opened ? 0 : 1;
            }),
            0);
}

// A node change of the document in the shared XML table x.
NodeChange Xml(const char* name, const char* statement) {
  return {name,
          statement,
          {"xql create shared table x", kDocument},
          "select level, token, position, path, value, attrib, nodeid from x",
          "X",
          "xql for $a in x/a insert '<z/>' into $a",
          true};
}

// A change of the whole XML table x: its rows, or the
// catalog, show it whole or gone, never nodes without their names, and what
// is left saves.
NodeChange WholeTable(const char* name, const char* statement, const char* dump, const char* keyed) {
  return {name, statement, {"xql create shared table x", kDocument}, dump, keyed, "xql create shared table y", true};
}
const char kNodeDump[] = "select level, token, position, path, value, attrib, nodeid from x";
const char kCatalogDump[] =
    "select t.tname, c.cname from qsys_table_info t, qsys_column_info c where t.tid = c.reftid and t.tshared = true";

// A rename of a keyed table: afterwards one of the two names leads to it,
// and the catalog describes it under that name. A rename cut while it wrote
// the name may leave the name in capitals, which names are looked up in.
NodeChange Rename(const char* name, const char* from, const char* to) {
  const std::string f = from;
  return {name,
          "rename table '" + f + "' to '" + to + "'",
          {"create shared table " + f + " (k int primary key, s text)", "insert into " + f + " values (1, 'a')",
           "insert into " + f + " values (2, 'b')"},
          "select upper(t.tname), c.cname from qsys_table_info t, qsys_column_info c where t.tid = c.reftid and "
          "t.tshared = true",
          nullptr,
          "create shared table probe (k int)"};
}

const NodeChange kChanges[] = {
    Xml("ReplaceNodeWithText", "xql for $a in x/a replace $a/c with '<h><i>1</i><i>2</i></h>'"),
    Xml("ReplaceContentWithText", "xql for $a in x/a replace $a/c/children() with '<g>inner</g><g>two</g>'"),
    Xml("ReplaceTextOfNode", "xql for $a in x/a replace $a/c/text() with 'changed'"),
    Xml("ReplaceNodeWithRows", "xql for $a in x/a replace $a/c with (select level, token from x where level = 3)"),
    Xml("InsertInto", "xql for $a in x/a insert '<d>new<k/></d>' into $a/c"),
    Xml("InsertBefore", "xql for $a in x/a insert '<b>before<k/></b>' before $a/c"),
    Xml("InsertAfter", "xql for $a in x/a insert '<b>after</b>' after $a/c"),
    Xml("InsertAttribute", "xql for $a in x/a insert attribute('q', 'v') into $a/c"),
    Xml("ReplaceAttribute", "xql for $a in x/a replace $a/c/@m with attribute('p', 'w')"),
    Xml("RenameElement", "xql for $a in x/a rename $a/c to r"),
    Xml("RenameTop", "xql for $a in x/a rename $a to r"),
    Xml("RenameAttribute", "xql for $a in x/a rename $a/c/@m to p"),
    Xml("DeleteElement", "xql for $a in x/a delete $a/c"),
    Xml("DeleteFirstOfItsName", "xql for $a in x/a delete $a/b[1]"),
    WholeTable("DeleteWholeTable", "xql delete from x", kNodeDump, "X"),
    WholeTable("DropTable", "drop table x", kCatalogDump, nullptr),
    Rename("RenameToAShorterName", "other", "o2"),
    Rename("RenameToALongerName", "o2", "another_longer_name"),
};

INSTANTIATE_TEST_SUITE_P(EachNodeChange, CutNodeChangeTest, ::testing::ValuesIn(kChanges),
                         [](const ::testing::TestParamInfo<NodeChange>& info) { return info.param.name; });

}  // namespace
}  // namespace vexo::imdb
