#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

// A small client kit over the Firebird client library, which it loads at run
// time: databases, transactions and statements whose columns are read by
// kind. Failures are thrown as fb::Exception.
namespace vexo::fb {

class Exception : public std::runtime_error {
 public:
  Exception(int32_t sql_code, const std::string& message) : std::runtime_error(message), sql_code_(sql_code) {}
  [[nodiscard]] int32_t GetSqlCode() const { return sql_code_; }

 private:
  int32_t sql_code_;
};

// Loads the client library once; false when it or an entry point is missing.
bool LoadClientLibrary();

enum class ColumnKind {
  kText,
  kShort,
  kLong,
  kInt64,
  kFloat,
  kDouble,
  kDate,
  kTime,
  kTimestamp,
  kBlob,
  kArray,
  kOther
};

struct DateParts {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
};

class Database {
 public:
  // "server:path", or the path alone for an embedded connection.
  Database(const std::string& connect, const std::string& user, const std::string& password);
  ~Database();
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;
  void Connect();
  void Disconnect();
  [[nodiscard]] bool IsConnected() const { return handle_ != 0; }
  [[nodiscard]] uint32_t* Handle() { return &handle_; }

 private:
  std::string connect_;
  std::string user_;
  std::string password_;
  uint32_t handle_ = 0;
};

class Transaction {
 public:
  explicit Transaction(Database& database) : database_(database) {}
  ~Transaction();
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;
  // Write, concurrency, wait, without automatic undo log.
  void Start();
  void Commit();
  [[nodiscard]] uint32_t* Handle() { return &handle_; }

 private:
  Database& database_;
  uint32_t handle_ = 0;
};

class Statement {
 public:
  Statement(Database& database, Transaction& transaction);
  ~Statement();
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  void Prepare(const std::string& text);
  void Execute();
  // True while a row comes.
  bool Fetch();
  void CloseCursor();
  [[nodiscard]] bool IsSelect() const { return select_; }
  [[nodiscard]] int32_t Columns() const { return static_cast<int32_t>(columns_.size()); }
  // Columns are numbered from 1.
  [[nodiscard]] const std::string& ColumnName(int32_t column) const;
  [[nodiscard]] ColumnKind Kind(int32_t column) const;
  [[nodiscard]] int32_t Scale(int32_t column) const;
  [[nodiscard]] bool IsNull(int32_t column) const;
  [[nodiscard]] std::string GetText(int32_t column) const;
  [[nodiscard]] int64_t GetInteger(int32_t column) const;
  [[nodiscard]] double GetDouble(int32_t column) const;
  [[nodiscard]] DateParts GetDate(int32_t column) const;
  [[nodiscard]] std::string GetBlob(int32_t column);

 private:
  struct Column {
    std::string name;
    short type = 0;
    short scale = 0;
    short length = 0;
    std::vector<char> data;
    short null_indicator = 0;
  };
  const Column& At(int32_t column) const;

  Database& database_;
  Transaction& transaction_;
  uint32_t handle_ = 0;
  bool select_ = false;
  bool open_cursor_ = false;
  std::vector<uint8_t> sqlda_;
  std::vector<Column> columns_;
};

}  // namespace vexo::fb
