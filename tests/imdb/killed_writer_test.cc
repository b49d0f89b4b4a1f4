// Processes killed at random moments while they change shared tables, and the
// processes that repair after them killed too: whoever comes next goes on at
// once, every row that a table holds is whole and found through each of its
// keys, no row that the writer left alone is gone, and the base keeps its room.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "endless_driver.h"
#include "imdb/imdb.h"
#include "imdb/storage/instance.h"
#include "imdb/storage/named_lock.h"
#include "imdb/storage/shared_store.h"
#include "imdb_fixture.h"
#include "support/temp_folder.h"

namespace vexo::imdb {
namespace {

constexpr int kRows = 20000;
constexpr int kTrials = 12;
constexpr uint32_t kOutOfRoom = 8;

// How the change is cut off: the writer alone; the writer, then the next
// process inside its repair; the writer, then a second writer at work after
// its own repair; the writer in a base that is nearly full; the writer as the
// only process of a file image.
enum class Cut { kWriter, kRepairer, kTwoWriters, kNearlyFull, kFileImage };

// One kind of work: what the holder prepares, what the writer runs (its
// statements are repeated until it is killed), the tables to check, and the
// rows that the tables hold together whenever no statement is under way
// (-1: any number).
struct Work {
  const char* name;
  std::function<std::string()> prepare;
  std::string writer;
  std::vector<const char*> tables;
  int maxDelayMicroseconds;
  int rows = -1;
  bool xml = false;
};

// Runs imdb-query over `input` on a base (and an image file unless `file` is
// empty), and hands back each statement's answer: the rows it printed, or
// nothing when it failed.
std::vector<std::optional<std::vector<std::string>>> Answers(const std::string& base, const std::string& file,
                                                             const std::string& input,
                                                             const std::filesystem::path& folder) {
  const std::string in = (folder / "answers.in").string();
  const std::string out = (folder / "answers.out").string();
  std::ofstream(in, std::ios::binary) << input;
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int from = ::open(in.c_str(), O_RDONLY);
    const int to = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (from < 0 || to < 0) ::_exit(127);
    ::dup2(from, 0);
    ::dup2(to, 1);
    if (file.empty()) {
      ::execl(IMDB_QUERY, IMDB_QUERY, "--base", base.c_str(), static_cast<char*>(nullptr));
    } else {
      ::execl(IMDB_QUERY, IMDB_QUERY, "--base", base.c_str(), "--file", file.c_str(), static_cast<char*>(nullptr));
    }
    ::_exit(127);
  }
  int status = 0;
  while (pid > 0 && ::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  std::vector<std::optional<std::vector<std::string>>> answers;
  std::ifstream lines(out, std::ios::binary);
  std::vector<std::string> rows;
  for (std::string line; std::getline(lines, line);) {
    if (line == "ok") {
      answers.emplace_back(std::move(rows));
      rows.clear();
    } else if (line.rfind("error ", 0) == 0) {
      answers.emplace_back();
      rows.clear();
    } else {
      rows.push_back(line);
    }
  }
  return answers;
}

// The rows of each table as texts (a table that is not there holds none).
using TableRows = std::map<std::string, std::multiset<std::string>>;

std::string DumpStatement(const char* table, bool xml) {
  return xml ? std::string("select level, token, position, path, value, attrib from ") + table + "\n"
             : std::string("select k, v, s from ") + table + "\n";
}

// Compares the rows that a repair left with the states that the writers'
// statements can have made: each answered statement that went through, each
// one that failed or was under way at the kill with and without its effect.
// No row is there more often than in any of them, none that all of them hold
// is missing, and the tables hold together as many rows as one of them or a
// number between.
std::string CompareRows(const TableRows& actual, const std::vector<TableRows>& states) {
  std::ostringstream faults;
  const std::multiset<std::string> none;
  const auto rowsOf = [&](const TableRows& state, const std::string& table) -> const std::multiset<std::string>& {
    const auto found = state.find(table);
    return found == state.end() ? none : found->second;
  };
  size_t total = 0;
  std::vector<size_t> totals(states.size(), 0);
  for (const auto& entry : states.front()) {
    const std::string& table = entry.first;
    const auto& a = rowsOf(actual, table);
    total += a.size();
    for (size_t s = 0; s < states.size(); ++s) totals[s] += rowsOf(states[s], table).size();
    const auto most = [&](const std::string& row) {
      size_t n = 0;
      for (const TableRows& state : states) n = std::max(n, rowsOf(state, table).count(row));
      return n;
    };
    const auto least = [&](const std::string& row) {
      size_t n = std::numeric_limits<size_t>::max();
      for (const TableRows& state : states) n = std::min(n, rowsOf(state, table).count(row));
      return n;
    };
    for (auto row = a.begin(); row != a.end(); row = a.upper_bound(*row))
      if (a.count(*row) > most(*row)) faults << table << ": a row that no statement made: " << *row << "\n";
    const auto& b = rowsOf(states.front(), table);
    for (auto row = b.begin(); row != b.end(); row = b.upper_bound(*row))
      if (a.count(*row) < least(*row)) faults << table << ": an acknowledged row is gone: " << *row << "\n";
  }
  const auto [fewest, most] = std::minmax_element(totals.begin(), totals.end());
  if (total < *fewest || total > *most) faults << total << " rows, not between " << *fewest << " and " << *most << "\n";
  return faults.str().substr(0, 2000);
}

// Reads, without taking the lock, which process holds the database lock and
// whether the image says that a repair is under way, so that a test can kill a
// process inside its repair.
// Whether a process is stopped by a signal, as /proc tells it.
bool Stopped(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  std::getline(stat, line);
  const size_t name_end = line.rfind(')');
  return name_end != std::string::npos && name_end + 2 < line.size() && line[name_end + 2] == 'T';
}

class RepairWatch {
 public:
  RepairWatch(const std::string& fullName, const std::string& imageFile) {
    lockFd_ = ::shm_open(ImdbObjectName(fullName, ".lock").c_str(), O_RDONLY | O_CLOEXEC, 0);
    if (lockFd_ >= 0) {
      void* view = ::mmap(nullptr, sizeof(uint64_t) * 2, PROT_READ, MAP_SHARED, lockFd_, 0);
      if (view != MAP_FAILED) lockWords_ = static_cast<const uint64_t*>(view);
    }
    if (imageFile.empty()) {
      header_ = CImdbStore::Process().Header();
    } else {
      imageFd_ = ::open(imageFile.c_str(), O_RDONLY | O_CLOEXEC);
      void* view = imageFd_ >= 0 ? ::mmap(nullptr, kHeaderSize, PROT_READ, MAP_SHARED, imageFd_, 0) : MAP_FAILED;
      if (view != MAP_FAILED) header_ = static_cast<const ImdbSharedHeader*>(view);
      mappedHeader_ = header_ != nullptr;
    }
  }
  ~RepairWatch() {
    if (lockWords_) ::munmap(const_cast<uint64_t*>(lockWords_), sizeof(uint64_t) * 2);
    if (mappedHeader_) ::munmap(const_cast<ImdbSharedHeader*>(header_), kHeaderSize);
    if (lockFd_ >= 0) ::close(lockFd_);
    if (imageFd_ >= 0) ::close(imageFd_);
  }
  RepairWatch(const RepairWatch&) = delete;
  RepairWatch& operator=(const RepairWatch&) = delete;

  [[nodiscard]] bool Ready() const { return lockWords_ && header_; }
  // The lock's second word is its holder's process id, which a holder that
  // died leaves behind.
  [[nodiscard]] uint64_t Holder() const { return __atomic_load_n(&lockWords_[1], __ATOMIC_SEQ_CST); }
  [[nodiscard]] bool Repairing(pid_t pid) const { return Holder() == static_cast<uint64_t>(pid) && RepairPending(); }
  [[nodiscard]] bool RepairPending() const { return __atomic_load_n(&header_->repairPending, __ATOMIC_SEQ_CST) != 0; }

 private:
  int lockFd_ = -1;
  int imageFd_ = -1;
  const uint64_t* lockWords_ = nullptr;
  const ImdbSharedHeader* header_ = nullptr;
  bool mappedHeader_ = false;
};

class KilledWriterTest : public ::testing::TestWithParam<std::tuple<int, Cut>> {
 protected:
  void SetUp() override {
    image_ = folder_ / "image.db";
    rows_ = folder_ / "rows.txt";
    std::ofstream out(rows_, std::ios::binary);
    for (int k = 0; k < kRows; ++k) out << k << '\t' << k % 2 << "\ttext of row " << k << "\r\n";
    out.close();
    ASSERT_TRUE(Attach());
    fullName_ = CImdbNamedLock::Process().FullName();
  }
  void TearDown() override {
    db_.Close();
    if (std::get<1>(GetParam()) == Cut::kRepairer) {
      EXPECT_GT(killedInRepair_, 0) << "no kill landed inside a repair; " << repairsSeen_ << " repairs seen";
    }
    // Most trials are compared row by row. In a nearly full base most
    // statements fail for want of room, each one having done an unknown
    // part of its work, and the combinations of them are too many to replay.
    if (std::get<1>(GetParam()) != Cut::kNearlyFull) {
      EXPECT_GT(replayed_, unreplayed_) << replayed_ << " trials compared row by row";
    }
    RecordProperty("replayed", replayed_);
  }

  [[nodiscard]] bool FileImage() const { return std::get<1>(GetParam()) == Cut::kFileImage; }
  // The holder attaches; an image whose only process died is repaired by the
  // first open (812), and the next open uses it.
  bool Attach() {
    const char* file = FileImage() ? image_.c_str() : nullptr;
    if (db_.Open(file, base_.c_str()) == 1 || (db_.GetLastError() == 812 && db_.Open(file, base_.c_str()) == 1)) {
      // A lock left behind makes a statement fail with 93 or 94 after these
      // tries, about a second.
      db_.Instance().retryCount = 1000;
      return true;
    }
    ADD_FAILURE() << "open: " << db_.GetLastError();
    return false;
  }

  uint32_t Run(const std::string& sql) {
    const bool xql = sql.rfind("xql ", 0) == 0;
    const int ran = xql ? db_.ExecXql(sql.c_str() + 4) : db_.ExecSql(sql.c_str());
    const uint32_t code = ran ? 0 : db_.GetLastError();
    db_.CloseCursor();
    return code;
  }
  // Runs lines of statements; the first failure, or empty.
  std::string RunAll(const std::string& lines) {
    size_t at = 0;
    while (at < lines.size()) {
      const size_t end = lines.find('\n', at);
      const std::string line = lines.substr(at, end - at);
      at = end == std::string::npos ? lines.size() : end + 1;
      if (line.empty()) continue;
      if (const uint32_t code = Run(line)) return line + ": " + std::to_string(code);
    }
    return {};
  }
  int Count(const std::string& table) {
    if (db_.ExecSql(("select count(*) from " + table).c_str()) != 1) return -1;
    const int count = db_.MoveFirst() ? db_.GetInt(1) : 0;
    db_.CloseCursor();
    return count;
  }
  bool Exists(const char* table) {
    CImdbLockGuard guard(CImdbNamedLock::Process());
    return db_.Instance().FindTable(table) != nullptr;
  }
  // No repair is left to do: taking the lock made the base whole.
  std::string RepairUnfinished(const char* table) {
    CImdbLockGuard guard(CImdbNamedLock::Process());
    if (CImdbStore::Process().Header()->repairPending != 0) return "a repair is pending";
    const CImdbTable* record = db_.Instance().FindTable(table);
    if (record && record->changeMark == kUnrepairedMark) return "the table is left unrepaired";
    return {};
  }

  // Fills the base until it has no room, in ever smaller steps, then gives
  // back a little: the room of a few thousand short rows.
  void FillTheBase() {
    ASSERT_EQ(Run("create shared table fill (k int, v int, s text)"), 0u);
    for (const std::string& step :
         {"load '" + rows_ + "' into fill", std::string("insert into fill select k, v, s from fill where k < 2000"),
          std::string("insert into fill select k, v, s from fill where k < 50"),
          std::string("insert into fill values (1, 1, 'f')")}) {
      for (uint32_t code = 0; code == 0;) {
        code = Run(step);
        ASSERT_TRUE(code == 0 || code == kOutOfRoom) << step << ": " << code;
      }
    }
    ASSERT_EQ(Run("delete from fill where k < 300"), 0u);
  }

  // Starts a writer, kills it at a random moment of its work, and cuts off
  // what comes after it as the parameter says.
  void CutOff(const Work& work, std::mt19937& random) {
    // Picks where the kill lands, after the writer has begun: a writer works
    // until it is killed, so no pause can be too long or too short.
    const auto pause = [&](int most) {
      std::this_thread::sleep_for(std::chrono::microseconds(std::uniform_int_distribution<int>(0, most)(random)));
    };
    const std::string file = FileImage() ? image_ : std::string();
    const Cut cut = std::get<1>(GetParam());
    // Before a killed repairer, the writer dies holding the lock, so that
    // the next process repairs: a writer killed between two statements
    // left nothing to repair and is run on.
    int attempt = 0;
    for (;; ++attempt) {
      ASSERT_LT(attempt, 100) << "the writer never died holding the lock";
      test::EndlessDriver writer(IMDB_QUERY, base_, file, work.writer);
      ASSERT_TRUE(writer.WaitUntilBegun()) << "the writer ended before it began";
      pause(work.maxDelayMicroseconds);
      if (cut == Cut::kRepairer) {
        // The kill is to land while the writer holds the lock, however short
        // its statements hold it: the writer is stopped once it has taken
        // the lock, and killed if it still holds it, else let go on.
        RepairWatch holding(fullName_, file);
        ASSERT_TRUE(holding.Ready());
        const auto holds = [&] { return holding.Holder() == static_cast<uint64_t>(writer.Pid()); };
        for (int round = 0; round < 100000 && !writer.Ended(); ++round) {
          while (!holds() && !writer.Ended()) std::this_thread::yield();
          ::kill(writer.Pid(), SIGSTOP);
          while (!Stopped(writer.Pid()) && !writer.Ended()) std::this_thread::yield();
          if (holds()) break;
          ::kill(writer.Pid(), SIGCONT);
        }
      }
      ASSERT_TRUE(writer.Kill()) << "the writer ended before it was killed";
      runs_.push_back({writer.Answers(), writer.Failed()});
      if (cut != Cut::kRepairer) break;
      RepairWatch watch(fullName_, file);
      ASSERT_TRUE(watch.Ready());
      if (watch.Holder() == static_cast<uint64_t>(writer.Pid())) break;
      // The next writer starts from the prepared tables again, so that the
      // replay has only its statements to follow.
      if (FileImage()) {
        ASSERT_TRUE(Attach());
      }
      Prepare(work);
      if (HasFatalFailure()) return;
      if (FileImage()) db_.Close();
      runs_.clear();
    }
    if (cut == Cut::kRepairer) {
      // The next process repairs as it takes the lock, before it answers: it
      // is killed once it holds the lock with a repair under way, at a
      // random point from there.
      RepairWatch watch(fullName_, file);
      ASSERT_TRUE(watch.Ready());
      test::EndlessDriver repairer(IMDB_QUERY, base_, file,
                                   std::string("select count(*) from ") + work.tables[0] + "\n");
      while (!watch.Repairing(repairer.Pid()) && !repairer.AnsweredOrEnded()) std::this_thread::yield();
      const bool began = watch.Repairing(repairer.Pid());
      // Half the kills come at once, so that a short repair is cut too.
      if (std::bernoulli_distribution(0.5)(random)) pause(2000);
      repairer.Kill();
      if (began) ++repairsSeen_;
      if (began && watch.RepairPending()) ++killedInRepair_;
    } else if (cut == Cut::kTwoWriters) {
      test::EndlessDriver second(IMDB_QUERY, base_, file, work.writer);
      ASSERT_TRUE(second.WaitUntilBegun()) << "the second writer ended before it began";
      pause(work.maxDelayMicroseconds);
      ASSERT_TRUE(second.Kill()) << "the second writer ended before it was killed";
      runs_.push_back({second.Answers(), second.Failed()});
    }
  }

  // The next statements go through at once, and the rows agree with the keys.
  void Check(const Work& work) {
    if (FileImage()) {
      ASSERT_TRUE(Attach());
    }
    CompareWithReplay(work);
    if (HasFatalFailure()) return;
    int rows = 0;
    for (const char* table : work.tables) {
      SCOPED_TRACE(table);
      if (!Exists(table)) continue;  // a DROP that went through
      const std::string t = table;
      const std::vector<std::string> statements =
          work.xml ? std::vector<std::string>{"xql insert into " + t + " '<holder><b>1</b></holder>'"}
                   : std::vector<std::string>{"insert into " + t + " values (-1, 5, 'holder')",
                                              "update " + t + " set v = 6 where k = -1",
                                              "delete from " + t + " where k = -1"};
      EXPECT_EQ(RepairUnfinished(table), "");
      auto started = std::chrono::steady_clock::now();
      for (const std::string& statement : statements) {
        uint32_t code = Run(statement);
        if (code == kOutOfRoom && std::get<1>(GetParam()) == Cut::kNearlyFull && Exists("FILL")) {
          // The repair has finished, so this is a base that the writer
          // filled: with room again the statement goes through.
          ASSERT_EQ(RepairUnfinished(table), "");
          ASSERT_EQ(Run("drop table fill"), 0u);
          started = std::chrono::steady_clock::now();
          code = Run(statement);
        }
        ASSERT_EQ(code, 0u) << statement;
      }
      const int count = Count(t);
      ASSERT_GE(count, 0) << db_.GetLastError();
      EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(1));
      ASSERT_EQ(test::RowsAgreeWithTheirKeys(db_.Instance(), table), "");
      rows += count;
    }
    if (work.rows >= 0) {
      EXPECT_EQ(rows, work.rows) << "rows that the writer did not delete are gone";
    }
    if (std::get<1>(GetParam()) == Cut::kRepairer) {
      EXPECT_EQ(Count("bystander"), kRows);
      EXPECT_EQ(test::RowsAgreeWithTheirKeys(db_.Instance(), "BYSTANDER"), "");
    }
  }

  // The rows of the work's tables, read by the next process.
  TableRows ReadRows(const Work& work, const std::string& base, const std::string& file, std::string input) {
    // Every statement is answered once, so the dumps' answers follow the
    // input's.
    size_t first = 0;
    std::istringstream lines(input);
    for (std::string line; std::getline(lines, line);)
      if (line.find_first_not_of(" \t\r") != std::string::npos) ++first;
    for (const char* table : work.tables) input += DumpStatement(table, work.xml);
    const auto answers = Answers(base, file, input, folder_.path());
    TableRows rows;
    for (size_t t = 0; t < work.tables.size(); ++t) {
      auto& set = rows[work.tables[t]];
      if (first + t < answers.size() && answers[first + t])
        for (const std::string& row : *answers[first + t]) set.insert(row);
    }
    return rows;
  }

  // Replays what the holder prepared and the statements of each writer run
  // of the trial (a writer run again, or a second writer, starts its
  // statements from the first), each on a base of its own: every statement
  // that was answered ok, and each one that failed or was under way at the
  // kill once with and once without it, in every combination. Then compares
  // what the repair left with those states.
  void CompareWithReplay(const Work& work) {
    std::vector<std::string> lines;
    std::istringstream writer(work.writer);
    for (std::string line; std::getline(writer, line);)
      if (!line.empty()) lines.push_back(line + "\n");
    // The statements whose effect is open: (run, statement number).
    std::vector<std::pair<size_t, size_t>> open;
    // A statement that failed for want of room or a lock may have done
    // part of its work; any other failure depends on the state alone, and
    // the replay fails the same way.
    for (size_t r = 0; r < runs_.size(); ++r) {
      for (const test::EndlessDriver::Failure& failed : runs_[r].failed)
        if (failed.code == static_cast<int>(kOutOfRoom) || failed.code == 93 || failed.code == 94)
          open.emplace_back(r, failed.statement);
      open.emplace_back(r, runs_[r].answers);
    }
    // Each replay is one process; past a few open statements the
    // combinations would be too many to run, and only the counts and keys
    // are checked.
    if (open.size() > kMostOpenStatements) {
      ++unreplayed_;
      return;
    }
    const std::string replayBase = test::UniqueBaseName("replay");
    std::vector<TableRows> states;
    for (size_t combination = 0; combination < (size_t{1} << open.size()); ++combination) {
      std::string input = work.prepare();
      size_t bit = 0;
      for (size_t r = 0; r < runs_.size(); ++r) {
        for (size_t n = 0; n <= runs_[r].answers; ++n) {
          const bool isOpen = bit < open.size() && open[bit] == std::make_pair(r, n);
          const bool taken = !isOpen || ((combination >> bit) & 1) != 0;
          if (isOpen) ++bit;
          if (taken && (n < runs_[r].answers || isOpen)) input += lines[n % lines.size()];
        }
      }
      // Each replay runs in a process of its own, on a base that nobody
      // else opens, so it starts from nothing.
      states.push_back(ReadRows(work, replayBase + std::to_string(combination), "", input));
    }
    const TableRows actual = ReadRows(work, base_, FileImage() ? image_ : std::string(), "");
    ++replayed_;
    std::string runs;
    for (const WriterRun& run : runs_)
      runs += " " + std::to_string(run.answers) + "/" + std::to_string(run.failed.size());
    ASSERT_EQ(CompareRows(actual, states), "") << "answered/failed statements of each run:" << runs;
  }

  // Drops what the last trial left and prepares the work's tables.
  void Prepare(const Work& work) {
    // After a kill, the tables that it left go at once too.
    for (const char* table : work.tables) {
      if (Exists(table)) {
        const auto started = std::chrono::steady_clock::now();
        ASSERT_EQ(Run(std::string("drop table ") + table), 0u) << table;
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(1)) << table;
      }
    }
    if (Exists("FILL")) {
      ASSERT_EQ(Run("drop table fill"), 0u);
    }
    ASSERT_EQ(RunAll(work.prepare()), "");
    if (std::get<1>(GetParam()) == Cut::kNearlyFull) {
      FillTheBase();
    }
  }

  void RunTrials(const Work& work) {
    if (std::get<1>(GetParam()) == Cut::kRepairer) {
      // A table beside the work: the repair walks and sweeps it too, so a
      // repair lasts long enough to be cut, and a cut repair leaves it whole.
      ASSERT_EQ(RunAll("create shared table bystander (k int primary key, v int, s text)\n" + Load("bystander")), "");
    }
    std::mt19937 random(45 + std::get<0>(GetParam()) * 8 + static_cast<int>(std::get<1>(GetParam())));
    for (int trial = 0; trial < kTrials; ++trial) {
      SCOPED_TRACE("trial " + std::to_string(trial));
      Prepare(work);
      if (HasFatalFailure()) return;
      if (FileImage()) db_.Close();  // the writer is the image's only process
      runs_.clear();
      CutOff(work, random);
      if (HasFatalFailure()) return;
      Check(work);
      if (HasFatalFailure()) return;
    }
  }

  std::string Load(const char* table) const { return "load '" + rows_ + "' into " + table + "\n"; }

  std::string base_ = test::UniqueBaseName("kill");
  std::string fullName_;
  // The answers of each writer run of a trial, and which of them failed.
  struct WriterRun {
    size_t answers;
    std::vector<test::EndlessDriver::Failure> failed;
  };
  static constexpr size_t kMostOpenStatements = 4;
  std::vector<WriterRun> runs_;
  int replayed_ = 0;
  int unreplayed_ = 0;
  int killedInRepair_ = 0;
  int repairsSeen_ = 0;
  CImdb db_;
  vexo::test::TempFolder folder_;
  std::string rows_;
  std::string image_;
};

const char kKeyed[] = "create shared table w (k int primary key, v int, s text)\n";
const char kPlain[] = "create shared table w (k int, v int, s text)\n";

std::vector<Work> Works(const std::string& rows, const std::string& folder) {
  const std::string load = "load '" + rows + "' into ";
  const std::string keyed = kKeyed;
  const std::string xmlRows = [] {
    std::string lines;
    for (int n = 0; n < 40; ++n)
      lines += "xql insert into x '<a n=\"" + std::to_string(n) + "\"><b>one</b><b>two</b><c>" + std::to_string(n) +
               "</c></a>'\n";
    return lines;
  }();
  return {
      {"single inserts",
       [=] { return keyed; },
       [] {
         std::string lines;
         for (int n = 1; n <= 400; ++n) lines += "insert into w values (" + std::to_string(n) + ", 1, 'new row')\n";
         return lines + "delete from w where k > 0\n";
       }(),
       {"W"},
       30000},
      {"an update of every row",
       [=] { return keyed + load + "w\n"; },
       "update w set v = v + 1, s = 'a longer text than the row had before'\nupdate w set k = k + 100000\n"
       "update w set k = k - 100000, s = 'short'\n",
       {"W"},
       30000,
       kRows},
      {"a delete of half the rows",
       [=] { return keyed + load + "w\n"; },
       "delete from w where v = 0\ninsert into w select k - 1, 0, s from w where v = 1\n",
       {"W"},
       20000},
      {"insert from a select",
       [=] { return keyed + load + "w\ncreate shared table u (k int primary key, v int, s text)\n" + load + "u\n"; },
       "delete from u\ninsert into u select * from w\n",
       {"W", "U"},
       30000},
      {"delete and load again", [=] { return keyed + load + "w\n"; }, "delete from w\n" + load + "w\n", {"W"}, 30000},
      {"create primary index",
       [=] { return std::string(kPlain) + load + "w\n"; },
       "create primary index on w (k)\nselect count(*) from w where s like '%9%'\n",
       {"W"},
       20000,
       kRows},
      {"create unique and multi-value indexes",
       [=] { return std::string(kPlain) + load + "w\n"; },
       "create unique index on w (s)\ncreate index on w (v)\nselect count(*) from w where s like '%9%'\n",
       {"W"},
       20000,
       kRows},
      {"create and drop tables",
       [=] { return keyed + load + "w\n"; },
       "create shared table c (k int primary key, v int, s text)\ninsert into c select * from w where k < 3000\n"
       "drop table c\n",
       {"W", "C"},
       30000},
      {"a reader inside a long select",
       [=] { return keyed + load + "w\n"; },
       "select a.k, b.s from w a, w b where a.k = b.k and a.s like '%7%' order by b.s\n",
       {"W"},
       30000,
       kRows},
      {"drop of an indexed table",
       [=] { return keyed + "create index on w (v)\ncreate index on w (s)\n" + load + "w\n"; },
       "drop table w\n" + keyed + "create index on w (v)\ncreate index on w (s)\n" + load + "w\n",
       {"W"},
       30000},
      {"rename",
       [=] { return keyed + "create index on w (v)\n" + load + "w\n"; },
       "rename table 'w' to 'r'\nrename table 'r' to 'w'\n",
       {"W", "R"},
       5000,
       kRows},
      {"load into an indexed table",
       [=] { return std::string(kPlain) + "create index on w (v)\n"; },
       load + "w\ndelete from w where v = 1\n",
       {"W"},
       30000},
      {"save",
       [=] { return keyed + "create index on w (v)\n" + load + "w\n"; },
       "save w into '" + folder + "/saved.txt'\n",
       {"W"},
       30000,
       kRows},
      {"an XML table's node changes",
       [=] { return "xql create shared table x\n" + xmlRows; },
       xmlRows + "xql delete from x\n",
       {"X"},
       30000,
       -1,
       true},
      {"XQuery node updates",
       [=] { return "xql create shared table x\n" + xmlRows; },
       "xql for $a in x/a insert '<d>new</d>' into $a\n"
       "xql for $a in x/a replace $a/c/text() with 'changed'\n"
       "xql for $a in x/a rename $a/d to e\n"
       "xql for $a in x/a replace $a/b with '<b>again</b>'\n"
       "xql for $a in x/a insert attribute('m', 'v') into $a\n"
       "xql for $a in x/a insert '<f>before</f>' before $a/c\n"
       "xql for $a in x/a delete $a/e, $a/f\n"
       "xql for $a in x/a replace $a/c/children() with '<g>inner</g>'\n",
       {"X"},
       30000,
       -1,
       true},
  };
}

std::string NameOfCase(const ::testing::TestParamInfo<std::tuple<int, Cut>>& info) {
  static const char* const kCuts[] = {"Writer", "Repairer", "TwoWriters", "NearlyFull", "FileImage"};
  return "Work" + std::to_string(std::get<0>(info.param)) + "_" + kCuts[static_cast<int>(std::get<1>(info.param))];
}

TEST_P(KilledWriterTest, LeavesEveryTableWholeAndFoundThroughItsKeys) {
  const std::vector<Work> works = Works(rows_, folder_.path().string());
  const Work& work = works[static_cast<size_t>(std::get<0>(GetParam()))];
  SCOPED_TRACE(work.name);
  RunTrials(work);
  if (HasFatalFailure()) return;
  // The next save of a file removes the neighbours that killed saves left.
  if (std::string(work.name) == "save") {
    ASSERT_EQ(Run("save w into '" + folder_.path().string() + "/saved.txt'"), 0u);
    for (const auto& entry : std::filesystem::directory_iterator(folder_.path()))
      EXPECT_EQ(entry.path().filename().string().find("saved.txt.~"), std::string::npos) << entry.path();
  }
}

INSTANTIATE_TEST_SUITE_P(EachKindOfWork, KilledWriterTest,
                         ::testing::Combine(::testing::Range(0, 15),
                                            ::testing::Values(Cut::kWriter, Cut::kRepairer, Cut::kTwoWriters,
                                                              Cut::kNearlyFull, Cut::kFileImage)),
                         NameOfCase);

// A table made and dropped again and again, each time cut off by a kill:
// what the dead statements held comes back, so the base fits as many rows
// afterwards as before, within the blocks of one table.
TEST(KilledDropTest, ATableMadeAndDroppedUnderKillsLeavesTheBaseItsRoom) {
  vexo::test::TempFolder folder;
  const std::string rows = folder / "rows.txt";
  {
    std::ofstream out(rows, std::ios::binary);
    for (int k = 0; k < kRows; ++k) out << k << '\t' << k % 2 << "\ttext of row " << k << "\r\n";
  }
  const std::string base = test::UniqueBaseName("room");
  CImdb db;
  ASSERT_EQ(db.Open(nullptr, base.c_str()), 1);
  const auto run = [&](const std::string& sql) {
    const uint32_t code = db.ExecSql(sql.c_str()) ? 0 : db.GetLastError();
    db.CloseCursor();
    return code;
  };
  // The rows that fit into the room that the base has.
  const auto room = [&] {
    EXPECT_EQ(run("create shared table probe (k int, v int, s text)"), 0u);
    while (run("load '" + rows + "' into probe") == 0) {
    }
    EXPECT_EQ(db.ExecSql("select count(*) from probe"), 1);
    const int count = db.MoveFirst() ? db.GetInt(1) : -1;
    db.CloseCursor();
    EXPECT_EQ(run("drop table probe"), 0u);
    return count;
  };
  const int before = room();
  ASSERT_GT(before, kRows);
  const std::string make =
      std::string(kKeyed) + "create index on w (v)\ncreate index on w (s)\nload '" + rows + "' into w\n";
  std::mt19937 random(100);
  for (int round = 0; round < 100; ++round) {
    SCOPED_TRACE(round);
    // The killed DROP may have gone through.
    const uint32_t dropped = run("drop table w");
    ASSERT_TRUE(dropped == 0 || dropped == 127) << dropped;
    for (size_t at = 0; at < make.size();) {
      const size_t end = make.find('\n', at);
      ASSERT_EQ(run(make.substr(at, end - at)), 0u);
      at = end + 1;
    }
    test::EndlessDriver writer(IMDB_QUERY, base, "", "drop table w\n" + make);
    ASSERT_TRUE(writer.WaitUntilBegun());
    // Where the kill lands; the writer works until it is killed.
    std::this_thread::sleep_for(std::chrono::microseconds(std::uniform_int_distribution<int>(0, 30000)(random)));
    ASSERT_TRUE(writer.Kill());
  }
  const uint32_t dropped = run("drop table w");
  ASSERT_TRUE(dropped == 0 || dropped == 127) << dropped;
  EXPECT_GE(room(), before - kRows);
}

// A rename cut off at any point leaves each table under one name, described by
// the catalog under that name, so that dropping every shared table leaves none
// and gives the base back its room.
TEST(KilledRenameTest, DropOfAllSharedTablesAfterAnyCutLeavesNoTableAndTheBaseItsRoom) {
  vexo::test::TempFolder folder;
  const std::string rows = folder / "rows.txt";
  {
    std::ofstream out(rows, std::ios::binary);
    for (int k = 0; k < kRows; ++k) out << k << '\t' << k % 2 << "\ttext of row " << k << "\r\n";
  }
  const std::string base = test::UniqueBaseName("rename");
  CImdb db;
  ASSERT_EQ(db.Open(nullptr, base.c_str()), 1);
  db.Instance().retryCount = 1000;
  const auto run = [&](const std::string& sql) {
    const uint32_t code = db.ExecSql(sql.c_str()) ? 0 : db.GetLastError();
    db.CloseCursor();
    return code;
  };
  const auto count = [&](const std::string& sql) {
    if (db.ExecSql(sql.c_str()) != 1) return -1;
    const int n = db.MoveFirst() ? db.GetInt(1) : 0;  // a count over no rows gives no row
    db.CloseCursor();
    return n;
  };
  const auto exists = [&](const char* name) {
    CImdbLockGuard guard(CImdbNamedLock::Process());
    return db.Instance().FindTable(name) != nullptr;
  };
  const auto room = [&] {
    EXPECT_EQ(run("create shared table probe (k int, v int, s text)"), 0u);
    while (run("load '" + rows + "' into probe") == 0) {
    }
    const int fitted = count("select count(*) from probe");
    EXPECT_EQ(run("drop table probe"), 0u);
    return fitted;
  };
  const int before = room();
  ASSERT_GT(before, kRows);
  std::mt19937 random(137);
  for (int round = 0; round < 40; ++round) {
    SCOPED_TRACE(round);
    ASSERT_EQ(run(std::string(kKeyed)), 0u);
    ASSERT_EQ(run("create index on w (v)"), 0u);
    ASSERT_EQ(run("load '" + rows + "' into w"), 0u);
    ASSERT_EQ(run("create shared table other (k int primary key)"), 0u);
    {
      test::EndlessDriver writer(IMDB_QUERY, base, "",
                                 "rename table 'w' to 'r'\nrename table 'other' to 'o2'\nrename table 'r' to 'w'\n"
                                 "rename table 'o2' to 'other'\n");
      ASSERT_TRUE(writer.WaitUntilBegun());
      std::this_thread::sleep_for(std::chrono::microseconds(std::uniform_int_distribution<int>(0, 3000)(random)));
      ASSERT_TRUE(writer.Kill());
    }
    // One name for each table, and the catalog describes it under that name.
    const int named = (exists("W") ? 1 : 0) + (exists("R") ? 1 : 0);
    EXPECT_EQ(named, 1);
    EXPECT_EQ((exists("OTHER") ? 1 : 0) + (exists("O2") ? 1 : 0), 1);
    EXPECT_EQ(count("select count(*) from qsys_table_info where tshared = true"), 2);
    EXPECT_EQ(count("select count(*) from qsys_column_info where cshared = true"), 4);
    for (const char* name : {"w", "r", "other", "o2"})
      EXPECT_EQ(count(std::string("select count(*) from qsys_table_info where tname = '") + name + "'"),
                exists(name) ? 1 : 0)
          << name;
    ASSERT_EQ(run("drop table all shared"), 0u);
    for (const char* name : {"W", "R", "OTHER", "O2"}) EXPECT_FALSE(exists(name)) << name;
    EXPECT_EQ(count("select count(*) from qsys_table_info"), 0);
    EXPECT_EQ(count("select count(*) from qsys_column_info"), 0);
  }
  EXPECT_GE(room(), before - kRows);
}

}  // namespace
}  // namespace vexo::imdb
