#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "imdb/storage/cursor_rows.h"
#include "imdb/storage/image_layout.h"
#include "imdb/storage/store_base.h"

namespace vexo::imdb {

class CImdbResult;  // a query's result, made by an execution engine
struct ImdbValue;

// A parsed XML node, the input of an XML node row.
struct ImdbXmlNode {
  int64_t level = 0;
  int64_t token = 0;
  int64_t position = 0;
  const char* path = "";
  uint32_t pathLength = 0;
  const char* value = nullptr;  // null: the node has no value
  uint32_t valueLength = 0;
  bool attribute = false;
  int64_t nodeId = 0;  // 0: the table's next node id
};

enum ImdbDateOrder : uint32_t { kMonthDayYear = 1, kYearMonthDay = 2, kDayMonthYear = 3 };

// The state of one database connection: the error word, the options, the
// statement code area, the table locks it holds and the lists of one
// statement. It sends every table and row request to the store that holds
// the table: the shared store for shared tables, the private one otherwise.
class CImdbInstance {
 public:
  CImdbInstance();
  ~CImdbInstance();
  CImdbInstance(const CImdbInstance&) = delete;
  CImdbInstance& operator=(const CImdbInstance&) = delete;

  // Identity of this instance as a table's write owner; unique among the
  // instances of all processes that are alive.
  [[nodiscard]] uint32_t Id() const { return id_; }

  // Memory.
  void* AllocLocal(uint32_t size);
  void* ReallocLocal(void* block, uint32_t size);
  void FreeLocal(void* block);
  void FreeShared(void* block);

  // Table locks. The list is the statement's tables; the touched list keeps
  // the tables whose locks this instance holds. A table whose repair after a
  // dead process ran out of room is locked by nobody: the code of lack of
  // memory.
  int AcquireWriteLocks(std::span<CImdbTable* const> tables, uint32_t* error);
  int AcquireReadLocks(std::span<CImdbTable* const> tables, uint32_t* error);
  void ReleaseWriteLocks();
  void ReleaseReadLocks();
  // Gives up the locks that processes which no longer run hold on the table,
  // as an abandoned mutex is given up: its write owner, and the read locks
  // that the reader list names for them. True when any went.
  bool ReleaseAbandonedLocks(CImdbTable* table);
  // Whether an instance of a running process holds a lock on the table.
  bool TableInUse(CImdbTable* table);
  // Enters the tables into the touched list, each once.
  void Touch(std::span<CImdbTable* const> tables);
  // Gives up every lock this instance holds, by the write flag.
  void ReleaseLocks();

  // The current result and row, which the cursor calls and the readers of
  // a subselect's result walk. Setting a result leaves the row alone;
  // clearing forgets both and frees nothing.
  void SetResult(CImdbResult* set) { result = set; }
  void ClearResult() {
    result = nullptr;
    currentRow = nullptr;
    rowIndex = -1;
  }
  // The current row's values, or null past the end or without a result.
  const void* MoveFirst();
  const void* MoveNext();
  // Typed reads of column `column` (from 1) of the current row: 32 without
  // a row, 33 for a column out of range, each giving its zero value.
  int64_t GetInt64(uint32_t column);
  double GetDouble(uint32_t column);
  // Text and byte values; numbers have none (the empty text, length 0).
  const char* GetValue(uint32_t column, uint32_t* length);
  // As GetValue, but null for numbers, NULL and on errors.
  const char* GetData(uint32_t column, uint32_t* length);
  int GetBool(uint32_t column);
  int IsNull(uint32_t column);

  // Statement lists.
  int AddPreparedArgument(const void* value);
  void AddTempTable(CImdbTable* table);
  [[nodiscard]] uint32_t GetLikeIgnoreCase() const { return likeIgnoreCase; }

  // Tables.
  CImdbTable* FindTable(const char* name, uint32_t length = 0);
  CImdbTable* CreateTable(bool shared, const char* name, uint32_t length, uint32_t* error);
  int AddToCatalog(CImdbTable* table);
  void RemoveFromCatalog(const CImdbTable* table);
  int DropTableByName(const char* name, uint32_t length, uint32_t* error);
  int RenameTable(const char* oldName, uint32_t oldLength, const char* newName, uint32_t newLength, uint32_t* error);
  int DropAllShared(uint32_t* error);
  int DropAllLocal(uint32_t* error);
  int DropTable(const CImdbTable* table);
  void RemoveProcessTables();
  // Creates the two catalog tables, shared or (while no shared store is open)
  // private, unless they exist.
  int CreateCatalog(bool shared = true);
  // Moves the rows of a private catalog into the shared one, which a later
  // open of the shared store brings, and drops the private catalog.
  int MoveCatalogToShared();
  // After a start with nobody else attached: nothing that dead processes
  // held is in use, so their locks and their private tables' catalog rows go.
  void ClearLeftovers();
  // After attaching: the catalog rows of the private tables of processes that
  // no longer run go, as their tables went with them.
  void RemoveEndedProcessRows();

  // Rows.
  uint8_t* FirstRow(const CImdbTable* table);
  uint8_t* LastRow(const CImdbTable* table);
  uint8_t* NextRow(const CImdbTable* table, const uint8_t* row);
  uint8_t* PrevRow(const CImdbTable* table, const uint8_t* row);
  uint8_t* BuildRow(CImdbTable* table, const ImdbValueEntry* values, uint32_t* error);
  int InsertRow(CImdbTable* table, uint8_t* row);
  void InsertRowAfter(CImdbTable* table, uint8_t* row, uint8_t* newRow);
  void DeleteRow(CImdbTable* table, uint8_t* row);
  void DeleteAllRows(CImdbTable* table);
  uint8_t* UpdateRow(CImdbTable* table, uint8_t* row, const ImdbValueEntry* values, uint32_t* error);
  // Takes a row out of its table for a GRAB, under the result's record in
  // the row's store. 0, or the code of lack of room (the row stays then).
  int TakeRow(CImdbTable* table, uint8_t* row, ImdbTakenRows* taken);
  // Frees the rows that a GRAB result took, and its records.
  void ReleaseTaken(ImdbTakenRows* taken);
  void ReplaceRow(CImdbTable* table, uint8_t* oldRow, uint8_t* newRow);
  // 0 with `error` set (and the new row freed) when the index entries could
  // not be moved.
  int ReplaceXmlNodeRow(CImdbTable* table, uint8_t* oldRow, uint8_t* newRow, int64_t token, const char* path);
  void ClearMarks(const CImdbTable* table, uint8_t* from, const uint8_t* to);

  // Indexes.
  uint8_t* FindUniqueRow(const CImdbTable* table, uint32_t column, const ImdbKeyValue& value);
  std::vector<uint8_t*> FirstRowsInKeyOrder(const CImdbTable* table, uint32_t column, bool descending, size_t limit);
  void VisitRowsInKeyOrder(const CImdbTable* table, uint32_t column, bool descending,
                           const std::function<bool(uint8_t*)>& visit, const std::function<void()>& restart);
  std::vector<uint8_t*> FindIndexedRows(const CImdbTable* table, uint32_t column, const ImdbKeyValue& value);
  std::vector<uint8_t*> FindCompositeRows(const CImdbTable* table, uint32_t number, const ImdbKeyValue* values);
  std::optional<ImdbIndexList> ListIndexEntries(const CImdbTable* table, uint32_t column);
  int IndexRow(CImdbTable* table, uint8_t* row, uint32_t* error);
  int IndexAllRows(CImdbTable* table, uint32_t* error);
  void DropIndexes(const CImdbTable* table);

  // XML tables.
  uint8_t* NewXmlNode(CImdbTable* table, const ImdbXmlNode& node, uint32_t* error);
  uint32_t AddToken(CImdbTable* table, const char* name, uint32_t length = 0);
  uint32_t FindToken(const CImdbTable* table, const char* name, uint32_t length = 0);
  void DropTokenRows(CImdbTable* table);

  // Text files: appends the lines of a file to an SQL table, or writes a
  // table's rows; separators of 0 are the defaults. The number of rows, or 0
  // with the error word set.
  uint32_t Import(const char* tableName, const char* path, char fieldSeparator, char rowSeparator);
  uint32_t Export(const char* tableName, const char* path, bool append, bool header, char fieldSeparator,
                  char rowSeparator);

  // The store that holds a table.
  CImdbStoreBase& StoreOf(const CImdbTable* table);

  // Called by the facade before the memory is given back.
  void Shutdown();

  // The fields of the connection.
  uint32_t error = 0;
  uint32_t errorPosition = 0;
  uint32_t dateOrder = kMonthDayYear;
  uint32_t xmlMode = 2;
  char dateFormat[64];
  char dateTimeFormat[64];
  char timeFormat[64];
  uint8_t statementCode[4100] = {};
  std::vector<CImdbTable*> touchedTables;
  uint32_t writeFlag = 0;
  uint32_t retryCount = 10000;
  CImdbResult* result = nullptr;
  void* analyzer = nullptr;
  void* engine = nullptr;
  void* query = nullptr;
  uint8_t* currentRow = nullptr;
  long rowIndex = -1;  // the current row's place in the result
  std::vector<const void*> preparedArguments;
  std::vector<CImdbTable*> tempTables;
  uint32_t likeIgnoreCase = 0;
  uint32_t sharedMemorySize = 16 * 1024 * 1024;
  uint32_t decimalSeparator = 2;

 private:
  // The value at the column of the current row; false with the code set.
  bool CurrentValue(uint32_t column, ImdbValue* value);
  // Whether there is a current row with that column; else the code is set.
  bool CurrentColumn(uint32_t column);
  // False, with the code, when a table of the list waits for its repair.
  bool Repaired(std::span<CImdbTable* const> tables, uint32_t* error);
  CImdbTable* FindCatalog(const char* name);
  void DeleteCatalogRows(bool shared, bool allOfKind, uint32_t tid, const char* name);
  int DropAll(bool shared, uint32_t* error);

  uint32_t id_ = 0;
};

// Whether the process of a write owner or reader still runs.
bool ImdbOwnerRuns(uint32_t owner);

// Instances alive in this process, for the release of their locks when the
// process closes its database.
void ImdbForEachInstance(void (*visit)(CImdbInstance&));

}  // namespace vexo::imdb
