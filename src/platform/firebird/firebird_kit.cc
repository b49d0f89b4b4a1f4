#include "platform/firebird/firebird_kit.h"

#include <dlfcn.h>
#include <ibase.h>

#include <cstring>
#include <mutex>

namespace vexo::fb {

static_assert(sizeof(FB_API_HANDLE) == sizeof(uint32_t));

namespace {

struct Api {
  decltype(&isc_attach_database) attach_database;
  decltype(&isc_detach_database) detach_database;
  decltype(&isc_start_transaction) start_transaction;
  decltype(&isc_commit_transaction) commit_transaction;
  decltype(&isc_dsql_allocate_statement) allocate_statement;
  decltype(&isc_dsql_prepare) prepare;
  decltype(&isc_dsql_describe) describe;
  decltype(&isc_dsql_execute) execute;
  decltype(&isc_dsql_fetch) fetch;
  decltype(&isc_dsql_free_statement) free_statement;
  decltype(&isc_dsql_sql_info) sql_info;
  decltype(&isc_open_blob2) open_blob2;
  decltype(&isc_get_segment) get_segment;
  decltype(&isc_close_blob) close_blob;
  decltype(&isc_decode_sql_date) decode_sql_date;
  decltype(&isc_decode_sql_time) decode_sql_time;
  decltype(&isc_decode_timestamp) decode_timestamp;
  decltype(&isc_sqlcode) sqlcode;
  decltype(&fb_interpret) interpret;
};

std::mutex load_lock;
bool loaded = false;
Api api{};

template <typename T>
bool Find(void* library, const char* name, T& slot) {
  slot = reinterpret_cast<T>(dlsym(library, name));
  return slot != nullptr;
}

const Api& A() {
  if (!loaded) throw Exception(0, "The Firebird client library is not loaded.");
  return api;
}

[[noreturn]] void Throw(const ISC_STATUS* status) {
  const Api& a = A();
  std::string message;
  char part[1024];
  const ISC_STATUS* vector = status;
  while (a.interpret(part, sizeof part, &vector) > 0) {
    if (!message.empty()) message += "\n";
    message += part;
  }
  throw Exception(a.sqlcode(status), message);
}

XSQLDA* Sqlda(std::vector<uint8_t>& buffer, int count) {
  buffer.assign(XSQLDA_LENGTH(count > 0 ? count : 1), 0);
  auto* sqlda = reinterpret_cast<XSQLDA*>(buffer.data());
  sqlda->version = SQLDA_VERSION1;
  sqlda->sqln = static_cast<ISC_SHORT>(count > 0 ? count : 1);
  return sqlda;
}

}  // namespace

bool LoadClientLibrary() {
  const std::lock_guard guard(load_lock);
  if (loaded) return true;
  void* library = dlopen("libfbclient.so.2", RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) return false;
  Api found{};
  const bool all =
      Find(library, "isc_attach_database", found.attach_database) &&
      Find(library, "isc_detach_database", found.detach_database) &&
      Find(library, "isc_start_transaction", found.start_transaction) &&
      Find(library, "isc_commit_transaction", found.commit_transaction) &&
      Find(library, "isc_dsql_allocate_statement", found.allocate_statement) &&
      Find(library, "isc_dsql_prepare", found.prepare) && Find(library, "isc_dsql_describe", found.describe) &&
      Find(library, "isc_dsql_execute", found.execute) && Find(library, "isc_dsql_fetch", found.fetch) &&
      Find(library, "isc_dsql_free_statement", found.free_statement) &&
      Find(library, "isc_dsql_sql_info", found.sql_info) && Find(library, "isc_open_blob2", found.open_blob2) &&
      Find(library, "isc_get_segment", found.get_segment) && Find(library, "isc_close_blob", found.close_blob) &&
      Find(library, "isc_decode_sql_date", found.decode_sql_date) &&
      Find(library, "isc_decode_sql_time", found.decode_sql_time) &&
      Find(library, "isc_decode_timestamp", found.decode_timestamp) && Find(library, "isc_sqlcode", found.sqlcode) &&
      Find(library, "fb_interpret", found.interpret);
  if (!all) {
    dlclose(library);
    return false;
  }
  api = found;
  loaded = true;
  return true;
}

Database::Database(const std::string& connect, const std::string& user, const std::string& password)
    : connect_(connect), user_(user), password_(password) {}

Database::~Database() {
  if (handle_ != 0 && loaded) {
    ISC_STATUS_ARRAY status;
    api.detach_database(status, &handle_);
  }
}

void Database::Connect() {
  std::string dpb(1, static_cast<char>(isc_dpb_version1));
  const auto add = [&dpb](char tag, const std::string& value) {
    if (value.empty() || value.size() > 255) return;
    dpb += tag;
    dpb += static_cast<char>(value.size());
    dpb += value;
  };
  add(isc_dpb_user_name, user_);
  add(isc_dpb_password, password_);
  ISC_STATUS_ARRAY status;
  handle_ = 0;
  if (A().attach_database(status, 0, connect_.c_str(), &handle_, static_cast<short>(dpb.size()), dpb.data()) != 0) {
    handle_ = 0;
    Throw(status);
  }
}

void Database::Disconnect() {
  if (handle_ == 0) return;
  ISC_STATUS_ARRAY status;
  if (A().detach_database(status, &handle_) != 0) Throw(status);
  handle_ = 0;
}

Transaction::~Transaction() {
  if (handle_ != 0 && loaded) {
    ISC_STATUS_ARRAY status;
    api.commit_transaction(status, &handle_);
  }
}

void Transaction::Start() {
  static const char tpb[] = {isc_tpb_version3, isc_tpb_write, isc_tpb_concurrency, isc_tpb_wait, isc_tpb_no_auto_undo};
  ISC_STATUS_ARRAY status;
  if (A().start_transaction(status, &handle_, 1, database_.Handle(), static_cast<unsigned short>(sizeof tpb), tpb) !=
      0) {
    Throw(status);
  }
}

void Transaction::Commit() {
  if (handle_ == 0) return;
  ISC_STATUS_ARRAY status;
  if (A().commit_transaction(status, &handle_) != 0) Throw(status);
  handle_ = 0;
}

Statement::Statement(Database& database, Transaction& transaction) : database_(database), transaction_(transaction) {
  ISC_STATUS_ARRAY status;
  if (A().allocate_statement(status, database_.Handle(), &handle_) != 0) Throw(status);
}

Statement::~Statement() {
  if (handle_ != 0 && loaded) {
    ISC_STATUS_ARRAY status;
    api.free_statement(status, &handle_, DSQL_drop);
  }
}

void Statement::Prepare(const std::string& text) {
  ISC_STATUS_ARRAY status;
  XSQLDA* sqlda = Sqlda(sqlda_, 1);
  if (A().prepare(status, transaction_.Handle(), &handle_, 0, text.c_str(), SQL_DIALECT_V6, sqlda) != 0) {
    Throw(status);
  }
  if (sqlda->sqld > sqlda->sqln) {
    sqlda = Sqlda(sqlda_, sqlda->sqld);
    if (A().describe(status, &handle_, SQL_DIALECT_V6, sqlda) != 0) Throw(status);
  }
  // The statement's kind.
  const char items[] = {isc_info_sql_stmt_type};
  char answer[16] = {};
  if (A().sql_info(status, &handle_, sizeof items, items, sizeof answer, answer) != 0) Throw(status);
  int kind = 0;
  if (answer[0] == isc_info_sql_stmt_type) {
    const int length = static_cast<unsigned char>(answer[1]) | (static_cast<unsigned char>(answer[2]) << 8);
    for (int i = 0; i < length; ++i) kind |= static_cast<unsigned char>(answer[3 + i]) << (8 * i);
  }
  select_ = kind == isc_info_sql_stmt_select || kind == isc_info_sql_stmt_select_for_upd;
  columns_.clear();
  columns_.resize(static_cast<size_t>(sqlda->sqld));
  for (int i = 0; i < sqlda->sqld; ++i) {
    XSQLVAR& var = sqlda->sqlvar[i];
    Column& column = columns_[static_cast<size_t>(i)];
    const char* name = var.aliasname_length > 0 ? var.aliasname : var.sqlname;
    const short length = var.aliasname_length > 0 ? var.aliasname_length : var.sqlname_length;
    column.name.assign(name, static_cast<size_t>(length));
    column.type = static_cast<short>(var.sqltype & ~1);
    column.scale = var.sqlscale;
    column.length = var.sqllen;
    column.data.assign(static_cast<size_t>(var.sqllen) + 2 + 8, 0);
  }
  for (int i = 0; i < sqlda->sqld; ++i) {
    XSQLVAR& var = sqlda->sqlvar[i];
    Column& column = columns_[static_cast<size_t>(i)];
    var.sqldata = column.data.data();
    var.sqlind = &column.null_indicator;
    var.sqltype = static_cast<short>(column.type | 1);
  }
}

void Statement::Execute() {
  CloseCursor();
  ISC_STATUS_ARRAY status;
  if (A().execute(status, transaction_.Handle(), &handle_, SQL_DIALECT_V6, nullptr) != 0) Throw(status);
  open_cursor_ = select_;
}

bool Statement::Fetch() {
  if (!open_cursor_) return false;
  ISC_STATUS_ARRAY status;
  const ISC_STATUS result = A().fetch(status, &handle_, SQL_DIALECT_V6, reinterpret_cast<XSQLDA*>(sqlda_.data()));
  if (result == 100) return false;
  if (result != 0) Throw(status);
  return true;
}

void Statement::CloseCursor() {
  if (!open_cursor_) return;
  ISC_STATUS_ARRAY status;
  A().free_statement(status, &handle_, DSQL_close);
  open_cursor_ = false;
}

const Statement::Column& Statement::At(int32_t column) const {
  if (column < 1 || column > Columns())
    throw Exception(-804, "The column number " + std::to_string(column) + " is out of range.");
  return columns_[static_cast<size_t>(column - 1)];
}

const std::string& Statement::ColumnName(int32_t column) const { return At(column).name; }

ColumnKind Statement::Kind(int32_t column) const {
  switch (At(column).type) {
    case SQL_TEXT:
    case SQL_VARYING:
      return ColumnKind::kText;
    case SQL_SHORT:
      return ColumnKind::kShort;
    case SQL_LONG:
      return ColumnKind::kLong;
    case SQL_INT64:
      return ColumnKind::kInt64;
    case SQL_FLOAT:
      return ColumnKind::kFloat;
    case SQL_DOUBLE:
    case SQL_D_FLOAT:
      return ColumnKind::kDouble;
    case SQL_TYPE_DATE:
      return ColumnKind::kDate;
    case SQL_TYPE_TIME:
      return ColumnKind::kTime;
    case SQL_TIMESTAMP:
      return ColumnKind::kTimestamp;
    case SQL_BLOB:
      return ColumnKind::kBlob;
    case SQL_ARRAY:
      return ColumnKind::kArray;
    default:
      return ColumnKind::kOther;
  }
}

int32_t Statement::Scale(int32_t column) const { return At(column).scale; }

bool Statement::IsNull(int32_t column) const { return At(column).null_indicator < 0; }

std::string Statement::GetText(int32_t column) const {
  const Column& c = At(column);
  if (c.type == SQL_VARYING) {
    short length = 0;
    std::memcpy(&length, c.data.data(), sizeof length);
    return std::string(c.data.data() + 2, static_cast<size_t>(length));
  }
  if (c.type == SQL_TEXT) return std::string(c.data.data(), static_cast<size_t>(c.length));
  throw Exception(-413, "The column " + c.name + " holds no text.");
}

int64_t Statement::GetInteger(int32_t column) const {
  const Column& c = At(column);
  switch (c.type) {
    case SQL_SHORT: {
      int16_t value = 0;
      std::memcpy(&value, c.data.data(), sizeof value);
      return value;
    }
    case SQL_LONG: {
      int32_t value = 0;
      std::memcpy(&value, c.data.data(), sizeof value);
      return value;
    }
    case SQL_INT64: {
      int64_t value = 0;
      std::memcpy(&value, c.data.data(), sizeof value);
      return value;
    }
    case SQL_BOOLEAN:
      return c.data[0] != 0 ? 1 : 0;
    default:
      throw Exception(-413, "The column " + c.name + " holds no integer.");
  }
}

double Statement::GetDouble(int32_t column) const {
  const Column& c = At(column);
  if (c.type == SQL_FLOAT) {
    float value = 0;
    std::memcpy(&value, c.data.data(), sizeof value);
    return value;
  }
  if (c.type == SQL_DOUBLE || c.type == SQL_D_FLOAT) {
    double value = 0;
    std::memcpy(&value, c.data.data(), sizeof value);
    return value;
  }
  double value = static_cast<double>(GetInteger(column));
  for (int i = 0; i < -c.scale; ++i) value /= 10;
  return value;
}

DateParts Statement::GetDate(int32_t column) const {
  const Column& c = At(column);
  struct tm parts {};
  DateParts out;
  if (c.type == SQL_TYPE_DATE) {
    ISC_DATE date;
    std::memcpy(&date, c.data.data(), sizeof date);
    A().decode_sql_date(&date, &parts);
  } else if (c.type == SQL_TYPE_TIME) {
    ISC_TIME time;
    std::memcpy(&time, c.data.data(), sizeof time);
    A().decode_sql_time(&time, &parts);
    out.hour = parts.tm_hour;
    out.minute = parts.tm_min;
    out.second = parts.tm_sec;
    return out;
  } else if (c.type == SQL_TIMESTAMP) {
    ISC_TIMESTAMP stamp;
    std::memcpy(&stamp, c.data.data(), sizeof stamp);
    A().decode_timestamp(&stamp, &parts);
  } else {
    throw Exception(-413, "The column " + c.name + " holds no date.");
  }
  out.year = parts.tm_year + 1900;
  out.month = parts.tm_mon + 1;
  out.day = parts.tm_mday;
  out.hour = parts.tm_hour;
  out.minute = parts.tm_min;
  out.second = parts.tm_sec;
  return out;
}

std::string Statement::GetBlob(int32_t column) {
  const Column& c = At(column);
  if (c.type != SQL_BLOB) throw Exception(-413, "The column " + c.name + " holds no blob.");
  ISC_QUAD id;
  std::memcpy(&id, c.data.data(), sizeof id);
  ISC_STATUS_ARRAY status;
  isc_blob_handle blob = 0;
  if (A().open_blob2(status, database_.Handle(), transaction_.Handle(), &blob, &id, 0, nullptr) != 0) Throw(status);
  std::string content;
  char segment[32768];
  for (;;) {
    unsigned short got = 0;
    const ISC_STATUS result = A().get_segment(status, &blob, &got, sizeof segment, segment);
    if (result != 0 && status[1] != isc_segment) {
      if (status[1] == isc_segstr_eof) break;
      ISC_STATUS_ARRAY closing;
      A().close_blob(closing, &blob);
      Throw(status);
    }
    content.append(segment, got);
  }
  A().close_blob(status, &blob);
  return content;
}

}  // namespace vexo::fb
