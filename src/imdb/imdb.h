#pragma once

#include <cstdint>
#include <memory>

namespace vexo::imdb {

class CImdbInstance;
class CImdbResult;
namespace compiled {
class CImdbCompiledSql;
class CImdbCompiledResult;
}  // namespace compiled

// The one door into the in-memory database. Every process that opens the
// same base name sees the same shared tables; each process also has private
// tables of its own. Calls return 1 (or a value) on success and 0 (or null)
// after leaving a code in the error word, which GetLastError reads.
//
// Several facades of one process may call Open: the first opens the
// database, the others are refused with code 1 but are counted, and the
// database closes with the Close of the last facade that called Open.
class CImdb {
 public:
  CImdb();
  ~CImdb();
  CImdb(const CImdb&) = delete;
  CImdb& operator=(const CImdb&) = delete;

  // Opens the database of `baseName` (null or empty: "Lazwumm9x"), backed by
  // the file at `filePath` when one is given. Codes: 1 a database is already
  // open in the process, 3 the lock cannot be made, 65 the shared memory size
  // is below 1 MiB, and the codes of the shared store (7, 8, 12 to 15, 61,
  // 812).
  int Open(const char* filePath, const char* baseName);
  // Holds the private store and a catalog without claiming a base name, for
  // a caller that keeps private tables only; counted like Open. While only
  // such holders keep the database, a later Open brings in the shared store
  // and moves the catalog into it.
  int HoldPrivate();
  void Close();

  // The error word, which is cleared by reading it.
  uint32_t GetLastError();
  // The message of a code, in a buffer that the next call overwrites.
  const char* GetErrorText(uint32_t code);
  // How many rows the repair of the file image that the last Open of this
  // process made whole dropped (rows not whole, refused by a unique index,
  // or counted by their table and found by no walk); with 812 it tells what
  // the repair cost.
  uint64_t GetDroppedRows() const;
  void SetXmlMode(uint32_t mode);

  // 0 when this facade may run statements, else the code to report: 20 when
  // no database is open in the process, 1 when this facade asked for another
  // base name than the open one.
  [[nodiscard]] uint32_t StatementState() const;

  // Runs one SQL statement. A query's rows become the current result, whose
  // tables stay read-locked (written tables write-locked) until CloseCursor
  // or the next statement. Lock conflicts are retried for about ten seconds.
  int ExecSql(const char* statement);
  // Runs one statement of the XML query language (FOR, LET, WHERE and
  // RETURN or a node update; LOAD, SAVE, CREATE TABLE, DROP TABLE, INSERT
  // INTO and DELETE FROM of XML tables), the same way.
  int ExecXql(const char* statement);
  // The current result. Rows are opaque handles; columns count from 1.
  const void* MoveFirst();
  const void* MoveNext();
  int GetColumnCount();
  const char* GetColumnName(int column);
  int GetColumnType(int column);
  int GetColumnTypeByName(const char* name);
  int32_t GetInt(int column);
  int32_t GetIntByName(const char* name);
  const char* GetValue(int column, uint32_t* length = nullptr);
  const char* GetValueByName(const char* name, uint32_t* length = nullptr);
  int GetRowCount();
  int CloseCursor();

  [[nodiscard]] CImdbInstance& Instance() { return *instance_; }
  // The current result and row, for callers that read NULL marks, doubles
  // and 64-bit values.
  [[nodiscard]] const CImdbResult* Result() const { return result_; }
  [[nodiscard]] long CurrentRow() const { return row_; }

 private:
  void CloseResult();
  // Runs one statement of either language on the compiled road.
  int RunCompiled(const char* statement, bool xquery);
  // Checks that this facade may run a statement and clears the statement's
  // lists; false with the code set.
  bool BeginStatement();
  int ColumnIndex(const char* name);

  std::unique_ptr<CImdbInstance> instance_;
  std::unique_ptr<compiled::CImdbCompiledSql> sql_;
  std::unique_ptr<compiled::CImdbCompiledResult> sqlResult_;  // the current result
  CImdbResult* result_ = nullptr;
  long row_ = -1;
  uint64_t resultOpening_ = 0;  // the opening of the database that made the result
  bool counted_ = false;
  bool foreignName_ = false;
};

}  // namespace vexo::imdb
