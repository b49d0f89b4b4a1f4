// SQL statements from outside: any bytes, one statement a line, against two
// small private tables and an XML table. A line that begins with "xql " is a
// statement of the XML query language. Every statement must either run or
// fail with a code, without reading or writing beyond its data. The
// analyzer writes statement code for every line that defines no table,
// within its area, and its query object compiles the code of SQL within the
// same area, or fails with a code; the facade then runs the line on the
// compiled road. An SQL line that writes t also runs once while another
// facade reads t, and must then time out with 94.
// Lines that name files (LOAD, SAVE, document()) are left out, so that a run
// writes nothing outside memory.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "imdb/compiled/analyzer.h"
#include "imdb/compiled/engine.h"
#include "imdb/compiled/query.h"
#include "imdb/imdb.h"

namespace {

bool NamesFiles(std::string line) {
  std::transform(line.begin(), line.end(), line.begin(), [](unsigned char c) { return static_cast<char>(c | 0x20); });
  return line.find("load") != std::string::npos || line.find("save") != std::string::npos ||
         line.find("document") != std::string::npos;
}

const char* const kSetup[] = {
    "create table t (a int primary key, b varchar(8), c double, f bool, d date, n counter)",
    "create table u (a int key, s char(4) not null, x blob)",
    "insert into t (a, b, c, f, d) values (1, 'one', 1.5, true, '01/02/2020')",
    "insert into t (a, b, c, f, d) values (2, null, -2, false, null)",
    "insert into t (a, b, c, f, d) values (3, 'three', null, true, '12/31/1999')",
    "insert into u (a, s) values (1, 'ab')",
    "insert into u (a, s) values (3, 'cd')",
};

// Two XML tables, the second for key look-ups, with the indexes that they
// use.
const char* const kXmlSetup[] = {
    "create table x",
    "insert into x '<r><a k=\"1\"><b>1</b><b>two</b></a><a k=\"2\"><b>3</b><c>x</c></a></r>'",
    "create table y",
    ("insert into y '<k><t n=\"A\"><e><i>1</i><v>a</v></e><e><i>2</i><v>b</v><i>2</i></e></t>"
     "<t n=\"B\"><e><i>1</i><v>c</v></e></t></k>'"),
};

// Data definition acts while it is analyzed, so only the facade runs it.
bool DefinesTables(std::string line) {
  std::transform(line.begin(), line.end(), line.begin(), [](unsigned char c) { return static_cast<char>(c | 0x20); });
  const size_t first = line.find_first_not_of(" \t\r");
  if (first == std::string::npos) return false;
  for (const char* word : {"create", "drop", "rename"})
    if (line.compare(first, std::char_traits<char>::length(word), word) == 0) return true;
  return false;
}

// Returns whether the line is an SQL statement that analyses and compiles
// and writes to table t.
bool AnalyzeCompiled(vexo::imdb::CImdb& db, std::string line, bool xquery) {
  namespace compiled = vexo::imdb::compiled;
  static std::array<uintptr_t, compiled::kStatementCodeWords + 1> code;
  code.fill(0);
  compiled::CImdbAnalyzer analyzer;
  analyzer.SetInstance(&db.Instance());
  uint32_t error = 0;
  uint32_t position = 0;
  if (xquery) {
    analyzer.AnalyzeXql(code.data(), line.data(), &error, &position);
    // The tables that a run of the statement would drop at its end.
    for (uint32_t i = 0; !error && i < compiled::kStatementCodeWords && code[i]; ++i) {
      if (code[i] != compiled::kBlockTempTables && code[i] != compiled::kBlockLetTables) continue;
      const uintptr_t close = code[i] + 1;
      for (++i; i + 1 < compiled::kStatementCodeWords && code[i] != close; i += 2)
        db.Instance().DropTable(reinterpret_cast<vexo::imdb::CImdbTable*>(code[i + 1]));
    }
  } else {
    analyzer.AnalyzeSql(code.data(), line.data(), &error, &position);
  }
  // The area ends with its zero word; tokens hold no position past the text.
  if (code[vexo::imdb::compiled::kStatementCodeWords] != 0 || position >= vexo::imdb::compiled::kTokenSlots)
    std::abort();
  if (xquery || error != 0 || code[1] == 0) return false;
  vexo::imdb::compiled::CImdbQuery query;
  query.Attach(&db.Instance());
  std::vector<vexo::imdb::CImdbTable*> tables;
  uint32_t writes = 0;
  const int built = query.ExecuteStatement(code.data(), &error, &writes, tables);
  if (code[vexo::imdb::compiled::kStatementCodeWords] != 0 || (!built && error == 0)) std::abort();
  vexo::imdb::CImdbTable* t = db.Instance().FindTable("T");
  return built && writes && !query.MissingStep() && std::find(tables.begin(), tables.end(), t) != tables.end();
}

// While another facade reads t, a statement that writes t waits and, after
// its tries, fails with the reader's time-out alone: every try analyses the
// text as it was given.
void RunAgainstAReader(vexo::imdb::CImdb& db, const std::string& line) {
  vexo::imdb::CImdb reader;
  if (!reader.HoldPrivate()) return;
  // A reader that meets a lock gives up at once rather than after its
  // ten thousand tries of a millisecond each.
  reader.Instance().retryCount = 2;
  if (!reader.ExecSql("select a from t")) return;
  const uint32_t tries = db.Instance().retryCount;
  db.Instance().retryCount = 2;
  if (db.ExecSql(line.c_str()) || db.GetLastError() != 94) std::abort();
  db.Instance().retryCount = tries;
  reader.CloseCursor();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vexo::imdb::CImdb db;
  if (!db.HoldPrivate()) return 0;
  for (const char* statement : kSetup) db.ExecSql(statement);
  for (const char* statement : kXmlSetup) db.ExecXql(statement);
  db.Instance().retryCount = 1;  // a conflict fails at once
  const std::string text(reinterpret_cast<const char*>(data), size);
  size_t start = 0;
  int statements = 0;
  while (start <= text.size() && statements++ < 16) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    start = end + 1;
    if (NamesFiles(line)) continue;
    const bool xquery = line.rfind("xql ", 0) == 0;
    if (!DefinesTables(xquery ? line.substr(4) : line) && AnalyzeCompiled(db, xquery ? line.substr(4) : line, xquery))
      RunAgainstAReader(db, line);
    if (xquery ? db.ExecXql(line.c_str() + 4) : db.ExecSql(line.c_str())) {
      for (const void* row = db.MoveFirst(); row; row = db.MoveNext())
        for (int c = 1; c <= db.GetColumnCount(); ++c) {
          db.GetInt(c);
          db.GetValue(c);
          db.Instance().GetDouble(static_cast<uint32_t>(c));
          db.Instance().IsNull(static_cast<uint32_t>(c));
        }
    }
    db.GetLastError();
  }
  db.CloseCursor();
  db.Close();
  return 0;
}
