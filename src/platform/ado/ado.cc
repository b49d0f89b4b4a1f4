/*
 * Runs SQL through ODBC and keeps each result in memory as a set of rows that can be walked,
 * edited and written back. A connection holds the ODBC handles and caches the fields and primary
 * keys of tables; a record set borrows it by pointer, so the connection must outlive the record
 * set's use of it. Statements bind their values, execute, and copy the entire result before the
 * statement handle is freed. Edits gather in a separate row until Update sends them, while the
 * stored row keeps the values last read, because those locate the row in the database. Only sets
 * opened from a table accept changes.
 */
#include "platform/ado/ado.h"

#include <sql.h>
#include <sqlext.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>

namespace vexo::ado {

namespace {

constexpr const char* kSource = "Vexo data access";

// UTF-8 to UTF-16 and back; invalid bytes become U+FFFD.
std::u16string ToUtf16(const std::string& text) {
  std::u16string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    // The replacement character with length 1 is the starting assumption. A stray byte, or a
    // sequence cut off by the end of the text, matches none of the branches below, becomes U+FFFD,
    // and the scan resumes at the very next byte.
    uint32_t code = 0xFFFD;
    size_t length = 1;
    if (c < 0x80) {
      code = c;
    } else if ((c >> 5) == 6 && i + 1 < text.size()) {
      code = ((c & 0x1Fu) << 6) | (static_cast<unsigned char>(text[i + 1]) & 0x3Fu);
      length = 2;
    } else if ((c >> 4) == 14 && i + 2 < text.size()) {
      // Three bytes carry 4 + 6 + 6 bits: E2 82 AC gives 0x2000 | 0x80 | 0x2C = 0x20AC, the euro
      // sign.
      code = ((c & 0x0Fu) << 12) | ((static_cast<unsigned char>(text[i + 1]) & 0x3Fu) << 6) |
             (static_cast<unsigned char>(text[i + 2]) & 0x3Fu);
      length = 3;
    } else if ((c >> 3) == 30 && i + 3 < text.size()) {
      code = ((c & 0x07u) << 18) | ((static_cast<unsigned char>(text[i + 1]) & 0x3Fu) << 12) |
             ((static_cast<unsigned char>(text[i + 2]) & 0x3Fu) << 6) |
             (static_cast<unsigned char>(text[i + 3]) & 0x3Fu);
      length = 4;
    }
    i += length;
    if (code >= 0x10000) {
      // Code points past the 16-bit range take a surrogate pair: 0x1F600 less 0x10000 is 0xF600,
      // whose upper ten bits 0x3D give D83D and whose lower ten 0x200 give DE00.
      code -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (code >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (code & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(code));
    }
  }
  return out;
}

// The length counts UTF-16 units, not characters, and the text needs no terminator. The reserve is
// only a lower bound, since one unit can take up to three bytes.
std::string ToUtf8(const char16_t* text, size_t length) {
  std::string out;
  out.reserve(length);
  for (size_t i = 0; i < length; ++i) {
    uint32_t code = text[i];
    // A high surrogate is joined with the low one behind it, and the extra increment skips that
    // second unit: D83D DE00 becomes 0x10000 + 0xF400 + 0x200 = 0x1F600. The bound on i + 1 keeps
    // a high surrogate at the very end from reading past the text.
    if (code >= 0xD800 && code < 0xDC00 && i + 1 < length && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000) {
      code = 0x10000 + ((code - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    }
    if (code < 0x80) {
      out.push_back(static_cast<char>(code));
    } else if (code < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (code >> 6)));
      out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else if (code < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (code >> 12)));
      out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (code >> 18)));
      out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    }
  }
  return out;
}

// The driver's diagnostics of a failed call as one error.
[[noreturn]] void Throw(SQLSMALLINT handle_type, SQLHANDLE handle, const std::string& what) {
  std::string description;
  SQLCHAR state[6];
  SQLINTEGER native = 0;
  SQLCHAR message[1024];
  SQLSMALLINT length = 0;
  // ODBC numbers diagnostic records from 1 and may hold several for one call; they are joined with
  // spaces, each led by its five-character state in brackets. A null handle skips the loop, so the
  // error then names only the call that failed.
  for (SQLSMALLINT record = 1; handle != nullptr; ++record) {
    if (!SQL_SUCCEEDED(SQLGetDiagRec(handle_type, handle, record, state, &native, message, sizeof message, &length))) {
      break;
    }
    if (!description.empty()) description += " ";
    description += "[" + std::string(reinterpret_cast<char*>(state)) + "] " + reinterpret_cast<char*>(message);
  }
  if (description.empty()) description = what + " failed";
  throw Error(kFail, kSource, description);
}

// SQL_NO_DATA passes as success here, so a caller that must tell an empty answer from a full one
// has to look at the result itself.
void Check(SQLRETURN result, SQLSMALLINT handle_type, SQLHANDLE handle, const char* what) {
  if (!SQL_SUCCEEDED(result) && result != SQL_NO_DATA) Throw(handle_type, handle, what);
}

// A statement handle that frees itself.
struct Statement {
  explicit Statement(SQLHDBC connection) {
    // The diagnostics are taken from the connection, because no statement handle exists yet when
    // the allocation fails. The throw leaves the constructor, so the destructor does not run for
    // such an object.
    Check(SQLAllocHandle(SQL_HANDLE_STMT, connection, &handle), SQL_HANDLE_DBC, connection, "SQLAllocHandle");
  }
  ~Statement() { SQLFreeHandle(SQL_HANDLE_STMT, handle); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  // Diagnostics belong to the handle and vanish with it. The error text is therefore built here,
  // while the statement still lives, and the destructor frees the handle as the exception unwinds.
  void Fail(const char* what) const { Throw(SQL_HANDLE_STMT, handle, what); }
  SQLHSTMT handle = nullptr;
};

// Maps the driver's column type to the type number reported in FieldInfo. ReadColumn does not use
// this result; it goes by the SQL type, which ReadResult stores beside it.
int32_t AdoTypeOf(SQLSMALLINT sql_type) {
  switch (sql_type) {
    case SQL_CHAR:
      return 129;
    case SQL_VARCHAR:
      return 200;
    case SQL_LONGVARCHAR:
      return 201;
    case SQL_WCHAR:
      return 130;
    case SQL_WVARCHAR:
      return 202;
    case SQL_WLONGVARCHAR:
      return 203;
    case SQL_DECIMAL:
    case SQL_NUMERIC:
      return 131;
    case SQL_SMALLINT:
      return 2;
    case SQL_INTEGER:
      return 3;
    case SQL_REAL:
      return 4;
    case SQL_FLOAT:
    case SQL_DOUBLE:
      return 5;
    case SQL_BIT:
      return 11;
    case SQL_TINYINT:
      return 16;
    case SQL_BIGINT:
      return 20;
    case SQL_BINARY:
      return 128;
    case SQL_VARBINARY:
      return 204;
    case SQL_LONGVARBINARY:
      return 205;
    // Dates, times and timestamps each have two ODBC codes, an older one and the one of ODBC 3;
    // both are accepted wherever types are told apart.
    case SQL_TYPE_DATE:
    case SQL_DATE:
      return 133;
    case SQL_TYPE_TIME:
    case SQL_TIME:
      return 134;
    case SQL_TYPE_TIMESTAMP:
    case SQL_TIMESTAMP:
      return 135;
    case SQL_GUID:
      return 72;
    default:
      // An unknown type is reported like SQL_VARCHAR, which agrees with ReadColumn, where the
      // default branch fetches such a column as text.
      return 200;
  }
}

// Reads column `column` of the current row by the column's kind.
Value ReadColumn(SQLHSTMT statement, SQLUSMALLINT column, SQLSMALLINT sql_type) {
  // The driver sets this to SQL_NULL_DATA for a null column and leaves the target buffer alone.
  // The branches may therefore fill in a type and a zero first; the test after the switch replaces
  // the whole value with Null.
  SQLLEN indicator = 0;
  Value value;
  const auto fail = [&] { Throw(SQL_HANDLE_STMT, statement, "SQLGetData"); };
  switch (sql_type) {
    case SQL_SMALLINT:
    case SQL_INTEGER:
    case SQL_TINYINT:
    case SQL_BIGINT: {
      // All integer widths are fetched as 64 bits and the driver widens them; only the value's
      // type remembers the column's own width.
      SQLBIGINT number = 0;
      if (!SQL_SUCCEEDED(SQLGetData(statement, column, SQL_C_SBIGINT, &number, 0, &indicator))) fail();
      value.type = sql_type == SQL_SMALLINT  ? Value::kShort
                   : sql_type == SQL_INTEGER ? Value::kLong
                   : sql_type == SQL_TINYINT ? Value::kSignedByte
                                             : Value::kLongLong;
      value.integer = number;
      break;
    }
    case SQL_REAL:
    case SQL_FLOAT:
    case SQL_DOUBLE: {
      double number = 0;
      if (!SQL_SUCCEEDED(SQLGetData(statement, column, SQL_C_DOUBLE, &number, 0, &indicator))) fail();
      value.type = sql_type == SQL_REAL ? Value::kFloat : Value::kDouble;
      value.real = number;
      break;
    }
    case SQL_BIT: {
      unsigned char bit = 0;
      if (!SQL_SUCCEEDED(SQLGetData(statement, column, SQL_C_BIT, &bit, 0, &indicator))) fail();
      value.type = Value::kBool;
      // True is stored as -1, all bits set, and not as 1. BindValue tests for nonzero when it
      // turns the value back into a bit.
      value.integer = bit != 0 ? -1 : 0;
      break;
    }
    case SQL_TYPE_DATE:
    case SQL_TYPE_TIMESTAMP:
    case SQL_DATE:
    case SQL_TIMESTAMP: {
      // A plain date is fetched as a timestamp too, its time part being zero. Fractions of a
      // second are not carried into the value.
      SQL_TIMESTAMP_STRUCT stamp{};
      if (!SQL_SUCCEEDED(SQLGetData(statement, column, SQL_C_TYPE_TIMESTAMP, &stamp, 0, &indicator))) fail();
      value.type = Value::kDate;
      value.real = DateFromParts(stamp.year, stamp.month, stamp.day, stamp.hour, stamp.minute, stamp.second);
      break;
    }
    case SQL_TYPE_TIME:
    case SQL_TIME: {
      SQL_TIME_STRUCT time{};
      if (!SQL_SUCCEEDED(SQLGetData(statement, column, SQL_C_TYPE_TIME, &time, 0, &indicator))) fail();
      value.type = Value::kDate;
      // A time alone is the fraction of a day, which puts it on day zero: 06:00:00 gives 21600 /
      // 86400 = 0.25.
      value.real = (time.hour * 3600.0 + time.minute * 60.0 + time.second) / 86400.0;
      break;
    }
    case SQL_BINARY:
    case SQL_VARBINARY:
    case SQL_LONGVARBINARY: {
      value.type = Value::kBytes;
      uint8_t chunk[8192];
      // Long values arrive in pieces, SQL_SUCCESS_WITH_INFO meaning that more follows and
      // SQL_SUCCESS marking the last. The indicator tells what was left before the call, not what
      // was copied, so it is capped at the buffer: 20000 bytes come as 8192, 8192 and 3616.
      for (;;) {
        const SQLRETURN result = SQLGetData(statement, column, SQL_C_BINARY, chunk, sizeof chunk, &indicator);
        if (result == SQL_NO_DATA) break;
        if (!SQL_SUCCEEDED(result)) fail();
        if (indicator == SQL_NULL_DATA) break;
        const size_t got = indicator == SQL_NO_TOTAL || static_cast<size_t>(indicator) > sizeof chunk
                               ? sizeof chunk
                               : static_cast<size_t>(indicator);
        value.bytes.insert(value.bytes.end(), chunk, chunk + got);
        if (result == SQL_SUCCESS) break;
      }
      break;
    }
    default: {
      // Texts, and decimals as their digits: read as UTF-16 in pieces.
      std::u16string text;
      char16_t chunk[4096];
      for (;;) {
        const SQLRETURN result = SQLGetData(statement, column, SQL_C_WCHAR, chunk, sizeof chunk, &indicator);
        if (result == SQL_NO_DATA) break;
        if (!SQL_SUCCEEDED(result)) fail();
        if (indicator == SQL_NULL_DATA) break;
        // The driver ends each piece with a terminator, so a buffer of 8192 bytes holds 4095 units
        // of text. Counting 4096 would put a zero into the text at each seam.
        const size_t capacity = sizeof chunk / sizeof(char16_t) - 1;
        const size_t got = indicator == SQL_NO_TOTAL || static_cast<size_t>(indicator) / 2 > capacity
                               ? capacity
                               : static_cast<size_t>(indicator) / 2;
        text.append(chunk, got);
        if (result == SQL_SUCCESS) break;
      }
      value.type = sql_type == SQL_DECIMAL || sql_type == SQL_NUMERIC ? Value::kDecimal : Value::kString;
      // Conversion waits until all pieces are joined, because a surrogate pair may be split
      // between two of them. A decimal keeps its digits as text and so loses nothing to floating
      // point.
      value.text = ToUtf8(text.data(), text.size());
      break;
    }
  }
  if (indicator == SQL_NULL_DATA) return Value::Null();
  return value;
}

// The buffers of one bound parameter; they live until the statement ran.
struct Bound {
  // ODBC stores only the addresses of these members when a parameter is bound and reads them when
  // the statement executes. A Bound must therefore neither move nor change between BindValue and
  // the execution; callers size their vector before the first bind.
  std::u16string text;
  std::string narrow;
  SQLBIGINT integer = 0;
  double real = 0;
  SQL_TIMESTAMP_STRUCT stamp{};
  unsigned char bit = 0;
  SQLLEN indicator = 0;
};

// Points one parameter marker, counted from 1, at a copy of the value kept in `bound`. The kind of
// the value, not the column it meets, decides the SQL type that is declared.
void BindValue(SQLHSTMT statement, SQLUSMALLINT position, const Value& value, Bound& bound) {
  SQLRETURN result = SQL_SUCCESS;
  switch (value.type) {
    case Value::kEmpty:
    case Value::kNull:
      // A null is told by the indicator alone, so no buffer is given. The declared type VARCHAR(1)
      // is a mere form, as the call requires some type.
      bound.indicator = SQL_NULL_DATA;
      result = SQLBindParameter(statement, position, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, 1, 0, nullptr, 0,
                                &bound.indicator);
      break;
    case Value::kShort:
    case Value::kLong:
    case Value::kSignedByte:
    case Value::kByte:
    case Value::kLongLong:
      bound.integer = value.integer;
      result = SQLBindParameter(statement, position, SQL_PARAM_INPUT, SQL_C_SBIGINT,
                                value.type == Value::kShort  ? SQL_SMALLINT
                                : value.type == Value::kLong ? SQL_INTEGER
                                                             : SQL_BIGINT,
                                0, 0, &bound.integer, 0, nullptr);
      break;
    case Value::kBool:
      bound.bit = value.integer != 0 ? 1 : 0;
      result = SQLBindParameter(statement, position, SQL_PARAM_INPUT, SQL_C_BIT, SQL_BIT, 1, 0, &bound.bit, 0, nullptr);
      break;
    case Value::kFloat:
    case Value::kDouble:
      bound.real = value.real;
      result = SQLBindParameter(statement, position, SQL_PARAM_INPUT, SQL_C_DOUBLE, SQL_DOUBLE, 0, 0, &bound.real, 0,
                                nullptr);
      break;
    case Value::kCurrency:
      // Currency is held as a whole number of ten-thousandths: 12345 is sent as 1.2345.
      bound.real = static_cast<double>(value.integer) / 10000.0;
      result = SQLBindParameter(statement, position, SQL_PARAM_INPUT, SQL_C_DOUBLE, SQL_DOUBLE, 0, 0, &bound.real, 0,
                                nullptr);
      break;
    case Value::kDate: {
      int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
      DateToParts(value.real, year, month, day, hour, minute, second);
      bound.stamp.year = static_cast<SQLSMALLINT>(year);
      bound.stamp.month = static_cast<SQLUSMALLINT>(month);
      bound.stamp.day = static_cast<SQLUSMALLINT>(day);
      bound.stamp.hour = static_cast<SQLUSMALLINT>(hour);
      bound.stamp.minute = static_cast<SQLUSMALLINT>(minute);
      bound.stamp.second = static_cast<SQLUSMALLINT>(second);
      // The size 19 is the length of a timestamp without fractions, as in "2001-02-03 04:05:06".
      result = SQLBindParameter(statement, position, SQL_PARAM_INPUT, SQL_C_TYPE_TIMESTAMP, SQL_TYPE_TIMESTAMP, 19, 0,
                                &bound.stamp, 0, nullptr);
      break;
    }
    case Value::kBytes:
      bound.narrow.assign(value.bytes.begin(), value.bytes.end());
      bound.indicator = static_cast<SQLLEN>(bound.narrow.size());
      result = SQLBindParameter(statement, position, SQL_PARAM_INPUT, SQL_C_BINARY, SQL_LONGVARBINARY,
                                std::max<SQLULEN>(bound.narrow.size(), 1), 0, bound.narrow.data(), bound.indicator,
                                &bound.indicator);
      break;
    // Strings and decimals both land here and go as UTF-16 text; for a decimal the database turns
    // the digits into its own type. The indicator counts bytes, while the declared size counts
    // UTF-16 units.
    default:
      bound.text = ToUtf16(value.text);
      bound.indicator = static_cast<SQLLEN>(bound.text.size() * sizeof(char16_t));
      result = SQLBindParameter(statement, position, SQL_PARAM_INPUT, SQL_C_WCHAR, SQL_WVARCHAR,
                                std::max<SQLULEN>(bound.text.size(), 1), 0, bound.text.data(), bound.indicator,
                                &bound.indicator);
      break;
  }
  if (!SQL_SUCCEEDED(result)) Throw(SQL_HANDLE_STMT, statement, "SQLBindParameter");
}

// Standard SQL quoting: a quote inside the name is doubled, so a"b becomes "a""b". Quoting also
// makes the name case-sensitive in PostgreSQL, which is why table names pass through FoldName
// first.
std::string QuoteIdentifier(const std::string& name) {
  std::string quoted = "\"";
  for (const char c : name) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + "\"";
}

// Days from 1 January 1970, by the Gregorian calendar. The year is taken to begin in March, so
// that the leap day falls at its end and month lengths follow one formula. For 1 January 1970 the
// year is 1969, the era 4, the day of the year 306 and the day of the era 135080; 584388 + 135080
// - 719468 = 0.
int64_t DaysFromCivil(int64_t year, int64_t month, int64_t day) {
  year -= month <= 2 ? 1 : 0;
  // Division truncates toward zero, so 399 is taken off first for negative years; year -1 thus
  // falls in era -1 and year_of_era stays within 0 to 399.
  const int64_t era = (year >= 0 ? year : year - 399) / 400;
  const int64_t year_of_era = year - era * 400;
  const int64_t day_of_year = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const int64_t day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
  return era * 146097 + day_of_era - 719468;
}

constexpr int64_t kDaysTo1899 = -25569;  // 30 December 1899 from 1 January 1970

}  // namespace

// Whole days from 30 December 1899 plus the time as a fraction that always counts forward, also
// before that day: 29 December 1899 06:00 is -1 + 0.25 = -0.75. 1 January 1970 gives 25569.
double DateFromParts(int year, int month, int day, int hour, int minute, int second) {
  const int64_t days = DaysFromCivil(year, month, day) - kDaysTo1899;
  return static_cast<double>(days) + (hour * 3600.0 + minute * 60.0 + second) / 86400.0;
}

void DateToParts(double date, int& year, int& month, int& day, int& hour, int& minute, int& second) {
  // Rounding down rather than toward zero is what undoes DateFromParts for negative dates: -0.75
  // splits into day -1 and a fraction of 0.25, which is 06:00.
  const double whole = std::floor(date);
  auto seconds = static_cast<int64_t>(std::llround((date - whole) * 86400.0));
  int64_t days = static_cast<int64_t>(whole) + kDaysTo1899;
  // Rounding to whole seconds can reach a full day: 0.999999 is 86399.9 seconds and rounds to
  // 86400. It is carried into the next day at 00:00:00, since the hour would otherwise come out as
  // 24.
  if (seconds >= 86400) {
    seconds -= 86400;
    ++days;
  }
  days += 719468;
  const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const int64_t day_of_era = days - era * 146097;
  // The divisions take out the leap days gathered so far in the era, so that dividing by 365 gives
  // the right year on its last day too.
  const int64_t year_of_era = (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
  const int64_t day_of_year = day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
  // Months count from March as 0. Day 306 of such a year gives (1530 + 2) / 153 = 10, which is
  // January, and its day is 306 - 306 + 1 = 1; January and February then belong to the following
  // calendar year.
  const int64_t mp = (5 * day_of_year + 2) / 153;
  day = static_cast<int>(day_of_year - (153 * mp + 2) / 5 + 1);
  month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  year = static_cast<int>(year_of_era + era * 400 + (month <= 2 ? 1 : 0));
  hour = static_cast<int>(seconds / 3600);
  minute = static_cast<int>(seconds / 60 % 60);
  second = static_cast<int>(seconds % 60);
}

void ThrowDiagnostics(int16_t handle_type, void* handle, const std::string& what) { Throw(handle_type, handle, what); }

std::string QuoteName(const std::string& name) { return QuoteIdentifier(name); }

Connection::Connection() {
  SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &environment_);
  // The ODBC version has to be set before a connection handle is allocated from the environment;
  // the driver manager refuses the allocation otherwise.
  SQLSetEnvAttr(environment_, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
  SQLAllocHandle(SQL_HANDLE_DBC, environment_, &connection_);
}

Connection::~Connection() {
  // ODBC wants this order: disconnect, then free the connection, then the environment it was
  // allocated from.
  if (open_) SQLDisconnect(connection_);
  SQLFreeHandle(SQL_HANDLE_DBC, connection_);
  SQLFreeHandle(SQL_HANDLE_ENV, environment_);
}

void Connection::Open(const std::string& connection_string, const std::string& user, const std::string& password) {
  if (open_) Close();
  std::string text = connection_string;
  if (!user.empty()) text += ";UID=" + user;
  if (!password.empty()) text += ";PWD=" + password;
  SQLCHAR out[1024];
  SQLSMALLINT out_length = 0;
  const SQLRETURN result =
      SQLDriverConnect(connection_, nullptr, reinterpret_cast<SQLCHAR*>(text.data()),
                       static_cast<SQLSMALLINT>(text.size()), out, sizeof out, &out_length, SQL_DRIVER_NOPROMPT);
  if (!SQL_SUCCEEDED(result)) Throw(SQL_HANDLE_DBC, connection_, "SQLDriverConnect");
  open_ = true;
  // Both caches describe tables of the database open before, so they must not outlive it. The
  // product flags below are likewise set anew on each Open.
  primary_keys_.clear();
  fields_.clear();
  const std::string product = GetProductName();
  postgres_ = product == "PostgreSQL";
  // PostgreSQL folds unquoted names to lower case, but the statements built here quote theirs, so
  // FoldName has to do the folding itself.
  fold_names_ = postgres_;
  sqlite_ = product.rfind("SQLite", 0) == 0;
}

std::string Connection::RowIdentity() const {
  if (sqlite_) return "rowid";
  // The physical row position is read as text, which ReadColumn can carry like any string, and
  // RowIdentityCondition casts it back to its own type. The two functions must stay a matching
  // pair.
  if (postgres_) return "CAST(ctid AS text)";
  // Empty for other products; OpenTableWhere then leaves the identity out and rows are found by
  // their key or their values.
  return {};
}

std::string Connection::RowIdentityCondition() const {
  if (sqlite_) return "rowid = ?";
  if (postgres_) return "ctid = CAST(? AS tid)";
  return {};
}

// The answer is cached, an empty one included, so that a table without a key is asked about only
// once; a lookup that the driver refuses counts as no key. The reference points into the cache,
// which Open, Close and Execute clear.
const std::vector<std::string>& Connection::PrimaryKeyColumns(const std::string& table) {
  if (const auto known = primary_keys_.find(table); known != primary_keys_.end()) return known->second;
  std::vector<std::string> columns;
  Statement keys(connection_);
  if (SQL_SUCCEEDED(SQLPrimaryKeys(keys.handle, nullptr, 0, nullptr, 0,
                                   reinterpret_cast<SQLCHAR*>(const_cast<char*>(table.c_str())), SQL_NTS))) {
    char column[512];
    SQLLEN indicator = 0;
    while (SQL_SUCCEEDED(SQLFetch(keys.handle))) {
      // Column 4 of the SQLPrimaryKeys result is the column name.
      if (SQL_SUCCEEDED(SQLGetData(keys.handle, 4, SQL_C_CHAR, column, sizeof column, &indicator)) &&
          indicator != SQL_NULL_DATA) {
        columns.emplace_back(column);
      }
    }
  }
  return primary_keys_[table] = std::move(columns);
}

const std::vector<FieldInfo>* Connection::KnownFields(const std::string& table) const {
  const auto known = fields_.find(table);
  return known == fields_.end() ? nullptr : &known->second;
}

void Connection::KeepFields(const std::string& table, const std::vector<FieldInfo>& fields) { fields_[table] = fields; }

std::string Connection::FoldName(const std::string& name) const {
  if (!fold_names_) return name;
  std::string folded = name;
  for (char& c : folded) {
    // Only ASCII letters change; the bytes of other UTF-8 characters are all above 0x7F and pass
    // untouched.
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return folded;
}

void Connection::Close() {
  // Closing twice is an error here, unlike for a record set, so Open and the destructor look at
  // open_ first.
  if (!open_) throw Error(kClosed, kSource, "The connection is closed.");
  SQLDisconnect(connection_);
  open_ = false;
  primary_keys_.clear();
  fields_.clear();
}

void Connection::Execute(const std::string& statement) {
  if (!open_) throw Error(kClosed, kSource, "The connection is closed.");
  primary_keys_.clear();  // the statement may change a table
  fields_.clear();
  Statement handle(connection_);
  const std::u16string text = ToUtf16(statement);
  const SQLRETURN result =
      SQLExecDirectW(handle.handle, reinterpret_cast<SQLWCHAR*>(const_cast<char16_t*>(text.data())),
                     static_cast<SQLINTEGER>(text.size()));
  // ODBC 3 answers SQL_NO_DATA when an UPDATE or DELETE touched no row, which is no failure.
  if (!SQL_SUCCEEDED(result) && result != SQL_NO_DATA) handle.Fail("SQLExecDirect");
}

std::string Connection::GetProductName() {
  char name[256] = {};
  SQLSMALLINT length = 0;
  Check(SQLGetInfo(connection_, SQL_DBMS_NAME, name, sizeof name, &length), SQL_HANDLE_DBC, connection_, "SQLGetInfo");
  return name;
}

// Copies the fields and all rows of an executed statement, so that the caller may free the handle
// straight after. It leaves table_ alone: a set stays read-only until OpenTableWhere names its
// table.
void Recordset::ReadResult(void* handle) {
  SQLSMALLINT count = 0;
  Check(SQLNumResultCols(handle, &count), SQL_HANDLE_STMT, handle, "SQLNumResultCols");
  fields_.clear();
  rows_.clear();
  for (SQLUSMALLINT i = 1; i <= static_cast<SQLUSMALLINT>(count); ++i) {
    SQLCHAR name[512];
    SQLSMALLINT name_length = 0;
    SQLSMALLINT type = 0;
    SQLULEN size = 0;
    SQLSMALLINT digits = 0;
    SQLSMALLINT nullable = 0;
    Check(SQLDescribeCol(handle, i, name, sizeof name, &name_length, &type, &size, &digits, &nullable), SQL_HANDLE_STMT,
          handle, "SQLDescribeCol");
    FieldInfo field;
    field.name = reinterpret_cast<char*>(name);
    field.sql_type = type;
    field.type = AdoTypeOf(type);
    field.defined_size = static_cast<int32_t>(std::min<SQLULEN>(size, 0x7FFFFFFF));
    // A column whose nullability the driver does not know also gets 0x20; only a definite
    // SQL_NO_NULLS clears it.
    field.attributes = nullable == SQL_NO_NULLS ? 0 : 0x20;
    fields_.push_back(std::move(field));
  }
  for (;;) {
    const SQLRETURN result = SQLFetch(handle);
    if (result == SQL_NO_DATA) break;
    if (!SQL_SUCCEEDED(result)) Throw(SQL_HANDLE_STMT, handle, "SQLFetch");
    std::vector<Value> row;
    row.reserve(fields_.size());
    // Columns are read from left to right because many drivers let SQLGetData go only forward
    // within a row.
    for (size_t i = 0; i < fields_.size(); ++i) {
      row.push_back(ReadColumn(handle, static_cast<SQLUSMALLINT>(i + 1), fields_[i].sql_type));
    }
    rows_.push_back(std::move(row));
  }
  // The first row, if there is one; with no rows IsBOF and IsEOF are both true at position 0.
  position_ = 0;
  edit_mode_ = kEditNone;
  open_ = true;
}

void Recordset::Open(Connection& connection, const std::string& statement) {
  if (!connection.IsOpen()) throw Error(kClosed, kSource, "The connection is closed.");
  // Close empties table_, so a set opened by a free statement refuses SetValue, AddNew and Delete.
  Close();
  connection_ = &connection;
  Statement handle(static_cast<SQLHDBC>(connection.GetHandle()));
  const std::u16string text = ToUtf16(statement);
  const SQLRETURN result =
      SQLExecDirectW(handle.handle, reinterpret_cast<SQLWCHAR*>(const_cast<char16_t*>(text.data())),
                     static_cast<SQLINTEGER>(text.size()));
  if (!SQL_SUCCEEDED(result) && result != SQL_NO_DATA) handle.Fail("SQLExecDirect");
  ReadResult(handle.handle);
}

void Recordset::OpenBound(Connection& connection, const std::string& statement, const std::vector<Value>& values) {
  if (!connection.IsOpen()) throw Error(kClosed, kSource, "The connection is closed.");
  Close();
  connection_ = &connection;
  Statement handle(static_cast<SQLHDBC>(connection.GetHandle()));
  // Sized in full before binding: growing the vector later would move the buffers whose addresses
  // the driver already holds.
  std::vector<Bound> bound(values.size());
  for (size_t i = 0; i < values.size(); ++i) {
    BindValue(handle.handle, static_cast<SQLUSMALLINT>(i + 1), values[i], bound[i]);
  }
  const std::u16string text = ToUtf16(statement);
  const SQLRETURN result =
      SQLExecDirectW(handle.handle, reinterpret_cast<SQLWCHAR*>(const_cast<char16_t*>(text.data())),
                     static_cast<SQLINTEGER>(text.size()));
  if (!SQL_SUCCEEDED(result) && result != SQL_NO_DATA) handle.Fail("SQLExecDirect");
  ReadResult(handle.handle);
}

void Recordset::OpenTable(Connection& connection, const std::string& given) {
  // Without columns there is no WHERE clause, so the whole table is read.
  OpenTableWhere(connection, given, {}, {});
}

void Recordset::OpenTableWhere(Connection& connection, const std::string& given,
                               const std::vector<std::string>& columns, const std::vector<Value>& values) {
  const std::string table = connection.FoldName(given);
  // A single empty column name asks for the table's fields without rows. The cached fields then
  // answer without a query; otherwise the condition 1 = 0 makes the database describe the columns
  // and return nothing.
  const bool fields_only = columns.size() == 1 && columns[0].empty();
  if (const std::vector<FieldInfo>* known = fields_only ? connection.KnownFields(table) : nullptr; known != nullptr) {
    Close();
    connection_ = &connection;
    fields_ = *known;
    table_ = table;
    open_ = true;
    return;
  }
  std::string from = " FROM " + QuoteIdentifier(table);
  if (fields_only) {
    from += " WHERE 1 = 0";
  } else {
    for (size_t i = 0; i < columns.size(); ++i) {
      from += (i == 0 ? " WHERE " : " AND ") + QuoteIdentifier(columns[i]) + " = ?";
    }
  }
  // A table without a primary key finds its rows again by the product's row
  // identity; views and tables without one refuse it and are read without.
  const bool keyed = !fields_only && !connection.PrimaryKeyColumns(table).empty();
  // The identity is fetched only when rows are wanted and no primary key names them.
  const std::string identity = fields_only || keyed ? std::string() : connection.RowIdentity();
  bool identified = false;
  if (!identity.empty()) {
    try {
      // The identity comes after the star and is thus the last column, where TakeRowIdentities
      // looks for it. If this query is refused, the plain one below runs, and only its error
      // reaches the caller.
      OpenBound(connection, "SELECT *, " + identity + from, values);
      identified = true;
    } catch (const Error&) {
    }
  }
  if (!identified) OpenBound(connection, "SELECT *" + from, values);
  // This has to follow OpenBound, which calls Close and so empties table_, the key fields and the
  // row identity.
  table_ = table;
  key_fields_.clear();
  if (identified) {
    row_identity_ = identity;
    TakeRowIdentities();
  }
  // Done after TakeRowIdentities, so that the added identity column does not enter the cache as a
  // field of the table.
  connection.KeepFields(table, fields_);
  if (fields_only) return;  // no row to find again
  // Keys are kept as indexes into fields_, which KeyCondition uses to fetch both the name and the
  // value.
  for (const std::string& column : connection.PrimaryKeyColumns(table)) {
    for (size_t i = 0; i < fields_.size(); ++i) {
      if (fields_[i].name == column) key_fields_.push_back(static_cast<int32_t>(i));
    }
  }
}

// Moves the trailing identity column out of the fields and rows into row_ids_, which from then on
// runs parallel to rows_: each row added or removed must be matched there.
void Recordset::TakeRowIdentities() {
  if (fields_.empty()) {
    row_identity_.clear();
    return;
  }
  fields_.pop_back();
  row_ids_.clear();
  row_ids_.reserve(rows_.size());
  for (std::vector<Value>& row : rows_) {
    row_ids_.push_back(std::move(row.back()));
    row.pop_back();
  }
  // A column of the table that takes the identity's name hides it.
  if (connection_->IsSqlite()) {
    for (const FieldInfo& field : fields_) {
      std::string lower = field.name;
      for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      // SQLite knows the row identity by these three names and ignores case in names, hence the
      // lower-cased copy. With the identity dropped, KeyCondition falls back to comparing values.
      if (lower == "rowid" || lower == "_rowid_" || lower == "oid") {
        row_identity_.clear();
        row_ids_.clear();
        return;
      }
    }
  }
}

// False also for a row that Update inserted, whose place in row_ids_ holds only Null; that row is
// found by its key or values instead.
bool Recordset::HasRowIdentity(size_t row) const {
  return !row_identity_.empty() && row < row_ids_.size() && row_ids_[row].type != Value::kNull &&
         row_ids_[row].type != Value::kEmpty;
}

void Recordset::ThrowRowMissing() {
  throw Error(kFail, kSource,
              "Row cannot be located for updating. Some values may have been changed since it was last read.");
}

void Recordset::OpenProcedure(Connection& connection, const std::string& name, const std::vector<Value>& parameters) {
  if (!connection.IsOpen()) throw Error(kClosed, kSource, "The connection is closed.");
  Close();
  connection_ = &connection;
  std::string call = "{call " + name + "(";
  // One marker for each parameter: two give "{call name(?,?)}" and none gives "{call name()}".
  for (size_t i = 0; i < parameters.size(); ++i) call += i == 0 ? "?" : ",?";
  call += ")}";
  Statement handle(static_cast<SQLHDBC>(connection.GetHandle()));
  std::vector<Bound> bound(parameters.size());
  for (size_t i = 0; i < parameters.size(); ++i) {
    BindValue(handle.handle, static_cast<SQLUSMALLINT>(i + 1), parameters[i], bound[i]);
  }
  const SQLRETURN result =
      SQLExecDirect(handle.handle, reinterpret_cast<SQLCHAR*>(call.data()), static_cast<SQLINTEGER>(call.size()));
  if (!SQL_SUCCEEDED(result) && result != SQL_NO_DATA) handle.Fail("SQLExecDirect");
  ReadResult(handle.handle);
}

void Recordset::Close() {
  open_ = false;
  fields_.clear();
  rows_.clear();
  key_fields_.clear();
  table_.clear();
  row_identity_.clear();
  row_ids_.clear();
  position_ = 0;
  edit_mode_ = kEditNone;
}

void Recordset::Require() const {
  if (!open_) throw Error(kClosed, kSource, "Operation is not allowed when the object is closed.");
}

void Recordset::RequireRow() const {
  Require();
  // While a row is being added the position does not matter, because the values live in edit_row_.
  if (edit_mode_ != kEditAdd && (position_ < 0 || position_ >= static_cast<int64_t>(rows_.size()))) {
    throw Error(kNoCurrentRow, kSource, "Either BOF or EOF is True, or the current record has been deleted.");
  }
}

int32_t Recordset::GetFieldCount() const {
  Require();
  return static_cast<int32_t>(fields_.size());
}

const FieldInfo& Recordset::GetField(int32_t index) const {
  Require();
  if (index < 0 || index >= static_cast<int32_t>(fields_.size())) {
    throw Error(kItemNotFound, kSource, "Item cannot be found in the collection.");
  }
  return fields_[static_cast<size_t>(index)];
}

int32_t Recordset::FindField(const std::string& name) const {
  Require();
  const auto same = [&name](const std::string& other) {
    return other.size() == name.size() && std::equal(other.begin(), other.end(), name.begin(), [](char a, char b) {
             return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
           });
  };
  // Letter case is ignored and the first match wins, so of two columns with one name in a join
  // only the left one can be reached by name.
  for (size_t i = 0; i < fields_.size(); ++i) {
    if (same(fields_[i].name)) return static_cast<int32_t>(i);
  }
  throw Error(kItemNotFound, kSource, "Item cannot be found in the collection corresponding to the requested name.");
}

int32_t Recordset::GetRecordCount() const {
  Require();
  return static_cast<int32_t>(rows_.size());
}

bool Recordset::IsBOF() const {
  Require();
  return rows_.empty() || position_ < 0;
}

bool Recordset::IsEOF() const {
  Require();
  return rows_.empty() || position_ >= static_cast<int64_t>(rows_.size());
}

void Recordset::MoveFirst() {
  Require();
  // A pending edit is dropped here, whereas the other moves send it first.
  CancelUpdate();
  position_ = 0;
}

void Recordset::MoveNext() {
  RequireRow();
  // After an added row is sent, the position is on that row, the last one, so the step below leads
  // to EOF.
  if (edit_mode_ != kEditNone) Update();
  ++position_;
}

void Recordset::MovePrevious() {
  Require();
  if (position_ < 0) throw Error(kNoCurrentRow, kSource, "BOF is True.");
  if (edit_mode_ != kEditNone) Update();
  --position_;
}

void Recordset::Move(int32_t rows) {
  Require();
  if (edit_mode_ != kEditNone) Update();
  // The position stays between -1 (BOF) and the row count (EOF). With three rows and position 1,
  // Move(10) ends at 3 and Move(-10) at -1.
  position_ = std::clamp<int64_t>(position_ + rows, -1, static_cast<int64_t>(rows_.size()));
}

const Value& Recordset::GetValue(int32_t field) const {
  RequireRow();
  // Called only for its range check, which throws on a bad index before the vectors are read.
  static_cast<void>(GetField(field));
  if (edit_mode_ != kEditNone) return edit_row_[static_cast<size_t>(field)];
  return rows_[static_cast<size_t>(position_)][static_cast<size_t>(field)];
}

void Recordset::SetValue(int32_t field, Value value) {
  RequireRow();
  static_cast<void>(GetField(field));
  if (table_.empty()) throw Error(kFail, kSource, "The record set cannot be changed: it does not come from a table.");
  // The first change copies the current row; later ones go into the same copy. rows_ keeps the
  // values as read, which KeyCondition needs to find the row even when a key column is being
  // changed.
  if (edit_mode_ == kEditNone) {
    edit_mode_ = kEditInProgress;
    edit_row_ = rows_[static_cast<size_t>(position_)];
    changed_.assign(fields_.size(), false);
  }
  edit_row_[static_cast<size_t>(field)] = std::move(value);
  changed_[static_cast<size_t>(field)] = true;
}

void Recordset::AddNew() {
  Require();
  if (table_.empty()) throw Error(kFail, kSource, "The record set cannot be changed: it does not come from a table.");
  if (edit_mode_ != kEditNone) Update();
  // The position is not moved yet, so CancelUpdate returns to the row that was current before.
  edit_mode_ = kEditAdd;
  edit_row_.assign(fields_.size(), Value::Null());
  changed_.assign(fields_.size(), false);
}

// Builds the WHERE condition for one row and appends its values in the order of the markers. The
// pointers lead into rows_ and row_ids_, so neither may change before the statement has run.
std::string Recordset::KeyCondition(size_t row, std::vector<const Value*>& bound) const {
  if (HasRowIdentity(row)) {
    bound.push_back(&row_ids_[row]);
    return connection_->RowIdentityCondition();
  }
  // Without a key every column names the row, long texts and bytes included:
  // a row that is equal in all of them is the same row to the client.
  std::vector<int32_t> columns = key_fields_;
  if (columns.empty()) {
    for (size_t i = 0; i < fields_.size(); ++i) columns.push_back(static_cast<int32_t>(i));
  }
  const std::vector<Value>& values = rows_[row];
  std::string condition;
  for (const int32_t column : columns) {
    if (!condition.empty()) condition += " AND ";
    const Value& value = values[static_cast<size_t>(column)];
    condition += QuoteIdentifier(fields_[static_cast<size_t>(column)].name);
    if (value.type == Value::kNull || value.type == Value::kEmpty) {
      // In SQL "= NULL" holds for no row, so a null needs IS NULL; it has no marker and hence adds
      // nothing to the bound values.
      condition += " IS NULL";
    } else {
      condition += " = ?";
      bound.push_back(&value);
    }
  }
  return condition.empty() ? "1 = 1" : condition;
}

Recordset::Changed Recordset::RunBound(const std::string& sql, const std::vector<const Value*>& values,
                                       bool returning) {
  Statement handle(static_cast<SQLHDBC>(connection_->GetHandle()));
  std::vector<Bound> bound(values.size());
  for (size_t i = 0; i < values.size(); ++i) {
    BindValue(handle.handle, static_cast<SQLUSMALLINT>(i + 1), *values[i], bound[i]);
  }
  const std::u16string text = ToUtf16(sql);
  const SQLRETURN result =
      SQLExecDirectW(handle.handle, reinterpret_cast<SQLWCHAR*>(const_cast<char16_t*>(text.data())),
                     static_cast<SQLINTEGER>(text.size()));
  if (!SQL_SUCCEEDED(result) && result != SQL_NO_DATA) handle.Fail("SQLExecDirect");
  Changed changed;
  // Stays -1 when the driver does not know the count. ChangeRow treats only an exact 0 as a
  // missing row.
  SQLLEN count_of_rows = -1;
  if (result != SQL_NO_DATA && SQL_SUCCEEDED(SQLRowCount(handle.handle, &count_of_rows))) changed.rows = count_of_rows;
  if (result == SQL_NO_DATA) changed.rows = 0;
  if (!returning || result == SQL_NO_DATA) return changed;
  SQLSMALLINT count = 0;
  Check(SQLNumResultCols(handle.handle, &count), SQL_HANDLE_STMT, handle.handle, "SQLNumResultCols");
  if (count < 1) return changed;
  SQLCHAR name[512];
  SQLSMALLINT name_length = 0;
  SQLSMALLINT type = 0;
  SQLULEN size = 0;
  SQLSMALLINT digits = 0;
  SQLSMALLINT nullable = 0;
  // Only the type is wanted, as ReadColumn needs it to choose how to fetch the value.
  Check(SQLDescribeCol(handle.handle, 1, name, sizeof name, &name_length, &type, &size, &digits, &nullable),
        SQL_HANDLE_STMT, handle.handle, "SQLDescribeCol");
  const SQLRETURN fetched = SQLFetch(handle.handle);
  if (fetched == SQL_NO_DATA) return changed;
  if (!SQL_SUCCEEDED(fetched)) handle.Fail("SQLFetch");
  changed.returned = ReadColumn(handle.handle, 1, type);
  return changed;
}

bool Recordset::ChangeRow(const std::string& sql, size_t row, std::vector<const Value*>& values, bool by_identity) {
  // Where an identity changes when its row is rewritten, the one just used may be stale after the
  // statement, so the new one is asked back through RETURNING.
  const bool ask_back = by_identity && connection_->RowIdentityMoves();
  // The condition's values are appended behind those already in the list, matching the text, where
  // the SET markers stand before the WHERE markers.
  std::string text = sql + KeyCondition(row, values);
  if (ask_back) text += " RETURNING " + row_identity_;
  Changed changed = RunBound(text, values, ask_back);
  if (ask_back) {
    // No row came back, so the identity matched nothing. Otherwise the new identity replaces the
    // old, and a second edit of the same row finds it again.
    if (!changed.returned) return false;
    row_ids_[row] = std::move(*changed.returned);
    return true;
  }
  // The row count is judged only for a search by identity; a search by key or values passes
  // whatever the count.
  return !by_identity || changed.rows != 0;
}

// Sends the pending edit, and does nothing without one. The edit mode is reset only at the end, so
// after a failure the edit is still there to be sent again or cancelled.
void Recordset::Update() {
  Require();
  if (edit_mode_ == kEditNone) return;
  std::vector<const Value*> values;
  const bool identified = !row_identity_.empty();
  if (edit_mode_ == kEditAdd) {
    std::string columns;
    std::string marks;
    for (size_t i = 0; i < fields_.size(); ++i) {
      // Only fields that were set are named, so the database fills the others with its defaults;
      // the local row still shows Null for those.
      if (!changed_[i]) continue;
      if (!columns.empty()) {
        columns += ", ";
        marks += ", ";
      }
      columns += QuoteIdentifier(fields_[i].name);
      marks += "?";
      values.push_back(&edit_row_[i]);
    }
    const std::string sql =
        columns.empty() ? "INSERT INTO " + QuoteIdentifier(table_) + " DEFAULT VALUES"
                        : "INSERT INTO " + QuoteIdentifier(table_) + " (" + columns + ") VALUES (" + marks + ")";
    // A new row is found again by its key or its values.
    RunBound(sql, values, false);
    rows_.push_back(edit_row_);
    // The identity of the new row is not known; Null holds its place so that row_ids_ stays in
    // step with rows_.
    if (identified) row_ids_.push_back(Value::Null());
    position_ = static_cast<int64_t>(rows_.size()) - 1;
  } else {
    std::string assignments;
    for (size_t i = 0; i < fields_.size(); ++i) {
      if (!changed_[i]) continue;
      if (!assignments.empty()) assignments += ", ";
      assignments += QuoteIdentifier(fields_[i].name) + " = ?";
      values.push_back(&edit_row_[i]);
    }
    if (!assignments.empty()) {
      const auto row = static_cast<size_t>(position_);
      const bool by_identity = HasRowIdentity(row);
      if (!ChangeRow("UPDATE " + QuoteIdentifier(table_) + " SET " + assignments + " WHERE ", row, values,
                     by_identity)) {
        ThrowRowMissing();
      }
      // Only after the database accepted the change do the new values become the stored ones, from
      // which the next condition is built.
      rows_[row] = edit_row_;
    }
  }
  edit_mode_ = kEditNone;
}

void Recordset::CancelUpdate() {
  edit_mode_ = kEditNone;
  edit_row_.clear();
}

void Recordset::Delete() {
  RequireRow();
  if (table_.empty()) throw Error(kFail, kSource, "The record set cannot be changed: it does not come from a table.");
  CancelUpdate();
  std::vector<const Value*> values;
  const auto row = static_cast<size_t>(position_);
  if (!ChangeRow("DELETE FROM " + QuoteIdentifier(table_) + " WHERE ", row, values, HasRowIdentity(row))) {
    ThrowRowMissing();
  }
  // The row goes only after the database has deleted it. The position keeps its number and so
  // stands on the following row, or at EOF when the last one was deleted.
  rows_.erase(rows_.begin() + position_);
  if (!row_ids_.empty()) row_ids_.erase(row_ids_.begin() + position_);
}

}  // namespace vexo::ado
