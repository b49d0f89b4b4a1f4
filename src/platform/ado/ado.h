#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

// A small data-access layer over ODBC with the objects and results of the
// database engine's data-source interface: a connection, record sets whose
// rows are held in the client, and stored-procedure commands. Failures are
// thrown as ado::Error.
namespace vexo::ado {

constexpr uint32_t kFail = 0x80004005;          // a call of the data source failed
constexpr uint32_t kItemNotFound = 0x800A0CC1;  // no field of that name or number
constexpr uint32_t kClosed = 0x800A0E78;        // the object is closed
constexpr uint32_t kNoCurrentRow = 0x800A0BCD;  // before the first or after the last row

class Error : public std::runtime_error {
 public:
  Error(uint32_t hresult, std::string source, std::string description)
      : std::runtime_error(description),
        hresult_(hresult),
        source_(std::move(source)),
        description_(std::move(description)) {}
  [[nodiscard]] uint32_t GetHResult() const { return hresult_; }
  [[nodiscard]] const std::string& GetSource() const { return source_; }
  [[nodiscard]] const std::string& GetDescription() const { return description_; }

 private:
  uint32_t hresult_;
  std::string source_;
  std::string description_;
};

// A tagged value with the type numbers of the data-source interface.
struct Value {
  enum Type : uint16_t {
    kEmpty = 0,
    kNull = 1,
    kShort = 2,
    kLong = 3,
    kFloat = 4,
    kDouble = 5,
    kCurrency = 6,
    kDate = 7,
    kString = 8,
    kError = 10,  // a value that could not be read; integer holds the HRESULT
    kBool = 11,
    kDecimal = 14,
    kSignedByte = 16,
    kByte = 17,
    kLongLong = 20,
    kBytes = 8209,
  };
  Type type = kEmpty;
  int64_t integer = 0;  // integers, booleans (-1 or 0), currency in ten-thousandths
  double real = 0;      // floats, doubles, dates (days since 30 December 1899)
  std::string text;     // strings in UTF-8, decimals as digits with a point
  std::vector<uint8_t> bytes;

  static Value Null() {
    Value value;
    value.type = kNull;
    return value;
  }
  static Value String(std::string text) {
    Value value;
    value.type = kString;
    value.text = std::move(text);
    return value;
  }
};

// The driver's diagnostics of a failed call on an ODBC handle, thrown as one
// error.
[[noreturn]] void ThrowDiagnostics(int16_t handle_type, void* handle, const std::string& what);

// A name as a quoted identifier.
[[nodiscard]] std::string QuoteName(const std::string& name);

// Days since 30 December 1899 and back.
[[nodiscard]] double DateFromParts(int year, int month, int day, int hour, int minute, int second);
void DateToParts(double date, int& year, int& month, int& day, int& hour, int& minute, int& second);

// One field of a record set; type codes are those of the data-source
// interface (3 long, 5 double, 135 time stamp, 200 varchar and so on).
struct FieldInfo {
  std::string name;
  int32_t type = 0;
  int32_t defined_size = 0;
  int32_t attributes = 0;
  int16_t sql_type = 0;
};

class Connection {
 public:
  Connection();
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  // A connection string of the driver manager: "Driver=...;Database=..." or
  // "FILEDSN=...". User and password are added when not empty.
  void Open(const std::string& connection_string, const std::string& user, const std::string& password);
  [[nodiscard]] bool IsOpen() const { return open_; }
  void Close();
  // Runs a statement; rows that it returns are dropped.
  void Execute(const std::string& statement);
  // The name of the product behind the connection ("SQLite", "PostgreSQL").
  [[nodiscard]] std::string GetProductName();
  // A table or column name as the product stores an unquoted one: PostgreSQL
  // folds it to lower case, so statements that quote names fold them first.
  [[nodiscard]] std::string FoldName(const std::string& name) const;
  [[nodiscard]] bool IsSqlite() const { return sqlite_; }
  // What names one row of a table for as long as it lives, as a select-list
  // item and as a condition with one "?" ("rowid", PostgreSQL's ctid); empty
  // when the product has nothing of the kind.
  [[nodiscard]] std::string RowIdentity() const;
  [[nodiscard]] std::string RowIdentityCondition() const;
  // PostgreSQL moves a row that changes, so its new identity is asked back.
  [[nodiscard]] bool RowIdentityMoves() const { return postgres_; }
  // The primary key's columns of a table, as the driver lists them; kept
  // until a statement runs through Execute or the connection closes.
  const std::vector<std::string>& PrimaryKeyColumns(const std::string& table);
  // The fields of a table as the last query of the whole table gave them,
  // kept as long as the primary keys.
  [[nodiscard]] const std::vector<FieldInfo>* KnownFields(const std::string& table) const;
  void KeepFields(const std::string& table, const std::vector<FieldInfo>& fields);

  [[nodiscard]] void* GetHandle() const { return connection_; }

 private:
  void* environment_ = nullptr;
  void* connection_ = nullptr;
  bool open_ = false;
  bool fold_names_ = false;
  bool sqlite_ = false;
  bool postgres_ = false;
  std::map<std::string, std::vector<std::string>> primary_keys_;
  std::map<std::string, std::vector<FieldInfo>> fields_;
};

// Rows of a statement or a table, read at once into the client.
class Recordset {
 public:
  enum EditMode { kEditNone = 0, kEditInProgress = 1, kEditAdd = 2 };

  Recordset() = default;
  Recordset(const Recordset&) = delete;
  Recordset& operator=(const Recordset&) = delete;

  void Open(Connection& connection, const std::string& statement);
  // All rows of a table, which can then be changed by AddNew, Update and
  // Delete. A changed row is found again by the table's primary key, else by
  // the product's own row identity, else by all of its old values.
  void OpenTable(Connection& connection, const std::string& table);
  // The same for the rows whose columns equal the values; a single empty
  // column name reads no row, only the fields.
  void OpenTableWhere(Connection& connection, const std::string& table, const std::vector<std::string>& columns,
                      const std::vector<Value>& values);
  // A statement with "?" marks bound to the values.
  void OpenBound(Connection& connection, const std::string& statement, const std::vector<Value>& values);
  // Runs "{call name(?,...)}" with the values and holds its rows.
  void OpenProcedure(Connection& connection, const std::string& name, const std::vector<Value>& parameters);
  [[nodiscard]] bool IsOpen() const { return open_; }
  void Close();

  [[nodiscard]] int32_t GetFieldCount() const;
  [[nodiscard]] const FieldInfo& GetField(int32_t index) const;
  // The field of that name, ignoring case; kItemNotFound when none.
  [[nodiscard]] int32_t FindField(const std::string& name) const;
  [[nodiscard]] int32_t GetRecordCount() const;
  [[nodiscard]] bool IsBOF() const;
  [[nodiscard]] bool IsEOF() const;
  void MoveFirst();
  void MoveNext();
  void MovePrevious();
  void Move(int32_t rows);
  [[nodiscard]] const Value& GetValue(int32_t field) const;
  // Changes the current row (or the new one) in the client; Update stores it.
  void SetValue(int32_t field, Value value);
  void AddNew();
  void Update();
  void CancelUpdate();
  void Delete();
  [[nodiscard]] EditMode GetEditMode() const { return edit_mode_; }

 private:
  void Require() const;
  void RequireRow() const;
  void ReadResult(void* statement);
  void TakeRowIdentities();
  [[nodiscard]] bool HasRowIdentity(size_t row) const;
  std::string KeyCondition(size_t row, std::vector<const Value*>& bound) const;
  // Runs a changing statement: the number of rows that it changed (-1 when
  // the driver does not say) and, with `returning`, the first column of the
  // first row that it returns.
  struct Changed {
    int64_t rows = -1;
    std::optional<Value> returned;
  };
  Changed RunBound(const std::string& sql, const std::vector<const Value*>& values, bool returning);
  // Runs an update or a delete of one row and tells whether it found the row.
  bool ChangeRow(const std::string& sql, size_t row, std::vector<const Value*>& values, bool by_identity);
  [[noreturn]] static void ThrowRowMissing();

  Connection* connection_ = nullptr;
  bool open_ = false;
  std::string table_;
  std::vector<FieldInfo> fields_;
  std::vector<int32_t> key_fields_;
  std::vector<std::vector<Value>> rows_;
  std::string row_identity_;    // the select-list item of the rows' identities, or empty
  std::vector<Value> row_ids_;  // beside rows_ while row_identity_ is set; NULL when unknown
  int64_t position_ = 0;
  EditMode edit_mode_ = kEditNone;
  std::vector<Value> edit_row_;
  std::vector<bool> changed_;
};

}  // namespace vexo::ado
