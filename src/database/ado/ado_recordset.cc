/*
 * Moves single values between a record set of the data-access layer and the program's own types.
 * Field reads go through RawRead, which can first step to a row number, and field writes go
 * through RawWrite for the current row; the typed getters and setters only convert around these
 * two. The free functions turn a layer value into text or a typed value and back, guided by the
 * column type. The open calls, the row position, the row count and the last error are shared
 * state: a position of -1 means that the current row number is unknown. Some calls report an error
 * by returning false and others throw it, so check each one before relying on its result.
 */
#include "database/ado/ado_recordset.h"

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <ctime>

#include "database/engine_value.h"
#include "foundation/date_time.h"
#include "platform/os/code_page.h"

namespace vexo {

namespace {

CDateTime DateOf(double date) {
  CDateTimeParts parts;
  ado::DateToParts(date, parts.year, parts.month, parts.day, parts.hour, parts.minute, parts.second);
  return CDateTime(DateTimePartsToFileTime(parts));
}

// Only the parts down to the second are handed on, so a fraction of a second in the ticks does not
// reach the column.
double AdoDateOf(const CDateTime& date) {
  CDateTimeParts parts;
  FileTimeToDateTimeParts(&parts, date.GetTicks());
  return ado::DateFromParts(parts.year, parts.month, parts.day, parts.hour, parts.minute, parts.second);
}

// A text as UTF-8: kept when it is UTF-8 with a multi-byte sequence, else
// read in the code page.
std::string AsUtf8(const CStringEx& text, uint32_t code_page) {
  // The code page counts only for text that is not already recognised as UTF-8. With code page
  // 1252 the single byte E9 becomes the two bytes C3 A9.
  if (text.IsUtf8()) return text;
  return WideToMultiByte(MultiByteToWide(text, code_page), CodePage::kUtf8);
}

}  // namespace

// Null, empty and error values all give an empty text, so a caller that must tell them apart has
// to look at the value's type.
CStringEx AdoValueText(const ado::Value& value) {
  char text[64];
  switch (value.type) {
    case ado::Value::kEmpty:
    case ado::Value::kNull:
      return CStringEx();
    case ado::Value::kShort:
    case ado::Value::kLong:
    case ado::Value::kSignedByte:
    case ado::Value::kByte:
    case ado::Value::kLongLong:
      return CStringEx(std::to_string(value.integer));
    case ado::Value::kFloat:
    case ado::Value::kDouble:
      // The exponent form keeps six digits after the point: 1234567.89 becomes "1.234568e+06". Use
      // the value itself where full precision matters.
      std::snprintf(text, sizeof text, "%e", value.real);
      return CStringEx(text);
    case ado::Value::kCurrency: {
      // Currency is an integer counted in ten-thousandths: -12345678 becomes "-1234.5678" and -5
      // becomes "-0.0005". The sign is printed separately because the whole part of -5 is 0 and
      // would lose it. Negating in unsigned arithmetic keeps the smallest 64-bit number defined.
      const uint64_t magnitude =
          value.integer < 0 ? 0 - static_cast<uint64_t>(value.integer) : static_cast<uint64_t>(value.integer);
      std::snprintf(text, sizeof text, "%s%" PRIu64 ".%04" PRIu64, value.integer < 0 ? "-" : "", magnitude / 10000,
                    magnitude % 10000);
      return CStringEx(text);
    }
    case ado::Value::kDate: {
      int year, month, day, hour, minute, second;
      ado::DateToParts(value.real, year, month, day, hour, minute, second);
      std::snprintf(text, sizeof text, "%02d/%02d/%04d %02d:%02d:%02d", month, day, year, hour, minute, second);
      return CStringEx(text);
    }
    case ado::Value::kBool:
      return value.integer != 0 ? CStringEx("TRUE") : CStringEx("FALSE");
    case ado::Value::kString:
    case ado::Value::kDecimal:
      return CStringEx(value.text);
    case ado::Value::kBytes:
      // The bytes are copied unchanged, zero bytes included, because the string is built from a
      // range and not from a terminated pointer.
      return CStringEx(std::string(value.bytes.begin(), value.bytes.end()));
    case ado::Value::kError:
      break;
  }
  return CStringEx();
}

// Builds the value to send for a column. The column type picks the form, not the type the value
// has now, so the same text can go out as a number, a date or a string.
ado::Value AdoValueOf(const CTypedValue& value, int32_t column_type) {
  ado::Value out;
  // An empty value becomes null for each column type, before any conversion could turn it into a
  // zero or an empty string.
  if (value.IsEmpty()) return ado::Value::Null();
  const auto type = static_cast<AdoType>(column_type);
  switch (GetValueTypeCategory(type)) {
    case ValueCategory::kInteger:
      if (type == AdoType::kBoolean) {
        out.type = ado::Value::kBool;
        // True is -1 in the Variant form of a boolean, not 1.
        out.integer = value.GetBool() ? -1 : 0;
      } else if (type == AdoType::kSingle || type == AdoType::kDecimal || type == AdoType::kNumeric ||
                 type == AdoType::kVarNumeric || type == AdoType::kCurrency) {
        // These types can carry a fraction, so they go out as a double; the integer branch below
        // would round 12.5 to 13.
        out.type = ado::Value::kDouble;
        out.real = value.GetDouble();
      } else {
        out.type = type == AdoType::kInteger    ? ado::Value::kLong
                   : type == AdoType::kSmallInt ? ado::Value::kShort
                                                : ado::Value::kLongLong;
        const double number = value.GetDouble();
        // Rounds to the nearest integer, halves away from zero. This is the result for a text with
        // a fraction, as the exact reading below rejects it.
        out.integer = static_cast<int64_t>(std::llround(number));
        // Long digits that a double cannot hold exactly.
        if (value.GetType() == AdoType::kVarChar || value.GetType() == AdoType::kBigInt) {
          char* end = nullptr;
          const long long exact = std::strtoll(value.GetText().c_str(), &end, 10);
          // The exact reading wins only when the digits run to the end of the text.
          // "9007199254740993" would be ...992 by way of the double and is put right here; "12.5"
          // stops at the point and keeps the rounded number.
          if (end != nullptr && *end == '\0' && !value.GetText().empty()) out.integer = exact;
        }
      }
      return out;
    case ValueCategory::kFloat:
      out.type = ado::Value::kDouble;
      out.real = value.GetDouble();
      return out;
    case ValueCategory::kDateTime:
      out.type = ado::Value::kDate;
      out.real = AdoDateOf(value.GetDateTime());
      return out;
    case ValueCategory::kBytes:
      out.type = ado::Value::kBytes;
      out.bytes.assign(value.GetText().begin(), value.GetText().end());
      return out;
    default:
      return ado::Value::String(value.GetText());
  }
}

// The way back from AdoValueOf. Numbers, text and nulls are fitted to the column type by
// SetFromEngineValue, while dates and bytes are set directly and ignore the column type.
void SetFromAdoValue(CTypedValue& out, const ado::Value& value, int32_t column_type) {
  CEngineReadForm form;
  form.null_is_empty = false;
  const auto type = static_cast<AdoType>(column_type);
  switch (value.type) {
    case ado::Value::kEmpty:
    case ado::Value::kNull:
      SetFromEngineValue(out, CEngineValue::Null(), type, form);
      return;
    case ado::Value::kShort:
    case ado::Value::kLong:
    case ado::Value::kSignedByte:
    case ado::Value::kByte:
    case ado::Value::kLongLong:
    case ado::Value::kBool:
      SetFromEngineValue(out, CEngineValue::Integer(value.integer), type, form);
      return;
    case ado::Value::kFloat:
    case ado::Value::kDouble:
      SetFromEngineValue(out, CEngineValue::Real(value.real), type, form);
      return;
    case ado::Value::kCurrency:
      // Undoes the scaling by ten thousand: a stored 123456 is handed on as 12.3456.
      SetFromEngineValue(out, CEngineValue::Real(static_cast<double>(value.integer) / 10000.0), type, form);
      return;
    case ado::Value::kDecimal: {
      char* end = nullptr;
      const double number = std::strtod(value.text.c_str(), &end);
      // A decimal arrives as text. Without a point or exponent it is read as an integer, which
      // keeps digits beyond a double's precision; "12.50" is read as the real number 12.5.
      const bool whole = value.text.find_first_of(".eE") == std::string::npos;
      if (whole) {
        SetFromEngineValue(out, CEngineValue::Integer(std::strtoll(value.text.c_str(), nullptr, 10)), type, form);
      } else {
        SetFromEngineValue(out, CEngineValue::Real(number), type, form);
      }
      return;
    }
    case ado::Value::kDate:
      out.SetDateTime(DateOf(value.real));
      return;
    case ado::Value::kString:
      SetFromEngineValue(out, CEngineValue::Text(value.text), type, form);
      return;
    case ado::Value::kBytes:
      out.SetString(std::string(value.bytes.begin(), value.bytes.end()));
      return;
    case ado::Value::kError:
      // An error value leaves the result cleared, so the error code does not pass for data.
      out.Clear();
      return;
  }
}

// Reads a date column as local calendar time and gives seconds since the epoch. A value that is no
// date still returns true and leaves out untouched, so set a default before the call.
bool CDBRecordset::GetTime(int64_t& out, const CStringEx& name, int32_t row) {
  ado::Value value;
  if (!RawRead(value, name, row)) return false;
  if (value.type != ado::Value::kDate) return true;
  struct tm parts {};
  ado::DateToParts(value.real, parts.tm_year, parts.tm_mon, parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec);
  // struct tm counts years from 1900 and months from 0, so March 2024 becomes 124 and 2. The -1
  // lets mktime find out itself whether daylight saving applies.
  parts.tm_year -= 1900;
  parts.tm_mon -= 1;
  parts.tm_isdst = -1;
  out = static_cast<int64_t>(std::mktime(&parts));
  return true;
}

bool CDBRecordset::SetBinary(const uint8_t* bytes, size_t length, const CStringEx& name) {
  const std::vector<uint8_t> list =
      bytes == nullptr ? std::vector<uint8_t>() : std::vector<uint8_t>(bytes, bytes + length);
  return SetBinary(list, name);
}

bool CDBRecordset::GetDateTime(CDBDateTimeValue& out, const CStringEx& name, int32_t row) {
  ado::Value value;
  if (!RawRead(value, name, row)) return false;
  // Real and date values are taken as they are, as a date is held as a real number in this layer;
  // other types use the integer member.
  out.date = value.type == ado::Value::kFloat || value.type == ado::Value::kDouble || value.type == ado::Value::kDate
                 ? value.real
                 : static_cast<double>(value.integer);
  out.status = 0;
  return true;
}

bool CDBRecordset::SetDateTime(const CDBDateTimeValue& date, const CStringEx& name) {
  ado::Value value;
  // The date goes out as a plain double and not as a date value, unlike in SetTime.
  value.type = ado::Value::kDouble;
  value.real = date.date;
  return RawWrite(value, name);
}

bool CDBRecordset::SetTime(int64_t time, const CStringEx& name) {
  const auto seconds = static_cast<time_t>(time);
  struct tm parts {};
  // The counterpart of mktime in GetTime: both use the local time zone, so a time written here
  // reads back the same as long as the zone stays the same. The offsets 1900 and 1 are added back
  // below.
  localtime_r(&seconds, &parts);
  ado::Value value;
  value.type = ado::Value::kDate;
  value.real = ado::DateFromParts(parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday, parts.tm_hour, parts.tm_min,
                                  parts.tm_sec);
  return RawWrite(value, name);
}

// Reads from the current row without moving. A failed lookup still returns true, with the HRESULT
// inside an error value, and is not remembered as the last error; false means only that the record
// set is closed.
bool CDBRecordsetADO::GetVariantByName(const CStringEx& name, ado::Value& value) {
  if (!IsOpen()) return false;
  try {
    value = recordset_->GetValue(recordset_->FindField(name));
  } catch (const ado::Error& error) {
    value = ado::Value{};
    value.type = ado::Value::kError;
    value.integer = error.GetHResult();
  }
  return true;
}

// The record set object exists from here until Release, so the methods can use it without a null
// test between those points.
CDBRecordsetADO::CDBRecordsetADO(const CDBConnectionADO& connection) : connection_(connection) {
  CreateInstances();
  CopyHolder(connection);
}

// The common path of the getters. A row of -1 reads the current row; other numbers count from 0
// and move the record set, which stays on that row afterwards.
bool CDBRecordsetADO::RawRead(ado::Value& value, const CStringEx& name, int32_t row) {
  try {
    if (row != -1) {
      // With an unknown position the only fixed point is the first row, so the move starts there.
      // With a known one a relative step is enough: from row 2 to row 5 is a move by 3. Code that
      // moves the record set otherwise must reset position_ to -1, or this step lands on the wrong
      // row.
      if (position_ == -1) {
        recordset_->MoveFirst();
        recordset_->Move(row);
      } else {
        recordset_->Move(static_cast<int32_t>(row - position_));
      }
      position_ = row;
    }
    if (!IsOpen()) return false;
    value = recordset_->GetValue(recordset_->FindField(name));
    return true;
  } catch (const ado::Error& error) {
    RememberError(error);
    return false;
  }
}

// The common path of the setters. It writes to the current row and takes no row number, so a
// caller positions the record set first.
bool CDBRecordsetADO::RawWrite(const ado::Value& value, const CStringEx& name) {
  if (!IsOpen()) return false;
  try {
    recordset_->SetValue(recordset_->FindField(name), value);
    return true;
  } catch (const ado::Error& error) {
    RememberError(error);
    return false;
  }
}

bool CDBRecordsetADO::GetVariant(ado::Value& value, const CStringEx& name, int32_t row) {
  return RawRead(value, name, row);
}

bool CDBRecordsetADO::GetDouble(double& out, const CStringEx& name, int32_t row) {
  ado::Value value;
  if (!RawRead(value, name, row)) return false;
  out = value.type == ado::Value::kFloat || value.type == ado::Value::kDouble || value.type == ado::Value::kDate
            ? value.real
            : static_cast<double>(value.integer);
  return true;
}

bool CDBRecordsetADO::GetShort(int16_t& out, const CStringEx& name, int32_t row) {
  ado::Value value;
  if (!RawRead(value, name, row)) return false;
  out = static_cast<int16_t>(value.integer);
  return true;
}

// Null and empty give 0. A value of a type other than kLong leaves out as it was and still returns
// true, so preset it; GetInteger accepts kShort as well.
bool CDBRecordsetADO::GetLong(int32_t& out, const CStringEx& name, int32_t row) {
  ado::Value value;
  if (!RawRead(value, name, row)) return false;
  if (value.type == ado::Value::kEmpty || value.type == ado::Value::kNull) out = 0;
  if (value.type == ado::Value::kLong) out = static_cast<int32_t>(value.integer);
  return true;
}

bool CDBRecordsetADO::GetInteger(int32_t& out, const CStringEx& name, int32_t row) {
  ado::Value value;
  if (!RawRead(value, name, row)) return false;
  if (value.type == ado::Value::kEmpty || value.type == ado::Value::kNull) out = 0;
  if (value.type == ado::Value::kLong || value.type == ado::Value::kShort) out = static_cast<int32_t>(value.integer);
  return true;
}

bool CDBRecordsetADO::GetBinary(std::vector<uint8_t>& out, const CStringEx& name, int32_t row) {
  ado::Value value;
  if (!RawRead(value, name, row)) return false;
  // A value that is not binary leaves out unchanged, and the call still succeeds.
  if (value.type == ado::Value::kBytes) out = value.bytes;
  return true;
}

bool CDBRecordsetADO::GetBinary(uint8_t* buffer, size_t capacity, const CStringEx& name, int32_t row) {
  ado::Value value;
  if (!RawRead(value, name, row)) return false;
  // All or nothing: a value larger than the buffer is refused before a byte is copied. An empty
  // binary value succeeds even with a null buffer. The copied length is not reported.
  if (value.type != ado::Value::kBytes || value.bytes.size() > capacity || (buffer == nullptr && !value.bytes.empty()))
    return false;
  std::copy(value.bytes.begin(), value.bytes.end(), buffer);
  return true;
}

bool CDBRecordsetADO::GetText(CStringEx& out, const CStringEx& name, int32_t row) {
  ado::Value value;
  if (!RawRead(value, name, row)) return false;
  out = AdoValueText(value);
  return true;
}

bool CDBRecordsetADO::SetVariant(const ado::Value& value, const CStringEx& name) { return RawWrite(value, name); }

bool CDBRecordsetADO::SetDouble(double number, const CStringEx& name) {
  ado::Value value;
  value.type = ado::Value::kDouble;
  value.real = number;
  return RawWrite(value, name);
}

bool CDBRecordsetADO::SetLong(int32_t number, const CStringEx& name) {
  ado::Value value;
  value.type = ado::Value::kLong;
  value.integer = number;
  return RawWrite(value, name);
}

bool CDBRecordsetADO::SetShort(int16_t number, const CStringEx& name) {
  ado::Value value;
  value.type = ado::Value::kShort;
  value.integer = number;
  return RawWrite(value, name);
}

// Writes text to a column of any type. The column type decides whether the text is stored as it
// is, becomes null, or is first parsed into a typed value; text that cannot be parsed is
// remembered as an error and nothing is written.
bool CDBRecordsetADO::SetText(const CStringEx& text, const CStringEx& name, uint32_t code_page) {
  if (!IsOpen()) return false;
  const CStringEx utf8(AsUtf8(text, code_page));
  int32_t column_type = 200;
  try {
    column_type = recordset_->GetField(recordset_->FindField(name)).type;
  } catch (const ado::Error& error) {
    RememberError(error);
    return false;
  }
  const ValueCategory category = GetValueTypeCategory(static_cast<AdoType>(column_type));
  // These columns take the UTF-8 text directly, so an empty text stays an empty string here, while
  // the typed columns below get null.
  if (category == ValueCategory::kText || category == ValueCategory::kOther || category == ValueCategory::kBytes) {
    return RawWrite(ado::Value::String(utf8), name);
  }
  if (utf8.empty()) return RawWrite(ado::Value::Null(), name);
  // A text for a typed column is read in the user's regional form; a text
  // that is no number is refused for a number column.
  const bool number_column =
      (category == ValueCategory::kInteger && column_type != 11) || category == ValueCategory::kFloat;
  // A coarse filter ahead of the parser: only number characters are allowed and at least one digit
  // is needed. "abc" and "-" are refused, while "1,5" goes on to the regional reading.
  if (number_column && (utf8.find_first_not_of("0123456789+-.,eE ") != std::string::npos ||
                        utf8.find_first_of("0123456789") == std::string::npos)) {
    RememberError(ado::Error(ado::kFail, "Vexo data access",
                             "The text \"" + utf8 + "\" is no number for the column " + name + "."));
    return false;
  }
  CTypedValue typed;
  typed.SetFromText(utf8, static_cast<AdoType>(column_type));
  // A date that does not fit the regional form gets a second try in the storage form before it is
  // refused.
  if (typed.IsEmpty() && category == ValueCategory::kDateTime) typed.SetFromStorageText(utf8, AdoType::kDate);
  if (typed.IsEmpty()) {
    RememberError(ado::Error(ado::kFail, "Vexo data access",
                             "The text \"" + utf8 + "\" is no value of the column " + name + "."));
    return false;
  }
  // The parsed value takes the same conversion as procedure parameters, so both follow one set of
  // rules for each column type.
  return RawWrite(AdoValueOf(typed, column_type), name);
}

// An error of the layer passes through to the caller, as in Update; Delete catches it and returns
// false instead.
void CDBRecordsetADO::AddNew() {
  recordset_->AddNew();
  // The current row is no longer the one last counted, so the next read by number has to start
  // from the first row.
  position_ = -1;
}

void CDBRecordsetADO::Update() {
  recordset_->Update();
  position_ = -1;
}

bool CDBRecordsetADO::Delete() {
  try {
    recordset_->Delete();
    position_ = -1;
    return true;
  } catch (const ado::Error& error) {
    RememberError(error);
    return false;
  }
}

void CDBRecordsetADO::CancelUpdate() {
  if (!IsOpen()) return;
  position_ = -1;
  recordset_->CancelUpdate();
}

// Describes a field and, when there is a current row, the size of its value there.
bool CDBRecordsetADO::GetFieldInfo(int32_t index, CDBFieldInfo& info) {
  try {
    const ado::FieldInfo& field = recordset_->GetField(index);
    info.name = field.name;
    info.type = static_cast<int16_t>(field.type);
    info.defined_size = field.defined_size;
    info.attributes = field.attributes;
    // Stays -1 when the record set is before the first or after the last row, as there is no value
    // to measure.
    info.actual_size = -1;
    if (!recordset_->IsBOF() && !recordset_->IsEOF()) {
      // The size is the length of the value's text form, not its storage size: the integer 1234
      // counts as 4.
      info.actual_size = static_cast<int32_t>(AdoValueText(recordset_->GetValue(index)).size());
    }
    return true;
  } catch (const ado::Error& error) {
    RememberError(error);
    return false;
  }
}

// The lookup by name has its own try block because FindField throws before the overload by index
// is entered.
bool CDBRecordsetADO::GetFieldInfo(const CStringEx& name, CDBFieldInfo& info) {
  try {
    return GetFieldInfo(recordset_->FindField(name), info);
  } catch (const ado::Error& error) {
    RememberError(error);
    return false;
  }
}

// Returns true whether or not the open worked, so test IsOpen afterwards. The columns and values
// are handed on as two parallel lists.
bool CDBRecordsetADO::OpenTableWhere(const CStringEx& table, const std::vector<std::string>& columns,
                                     const std::vector<ado::Value>& values) {
  position_ = -1;
  // Cleared before the attempt, so a failure leaves the record set marked closed and not with the
  // state of an earlier open.
  open_ = false;
  try {
    // Thrown inside the try block so that a missing connection is remembered in the same way as a
    // driver error.
    if (connection_.Get() == nullptr) throw ado::Error(ado::kClosed, "Vexo data access", "The connection is closed.");
    recordset_->OpenTableWhere(*connection_.Get(), table, columns, values);
    open_ = true;
  } catch (const ado::Error& error) {
    RememberError(error);
  }
  return true;
}

// Like OpenTableWhere, this returns true even after a failure. It neither counts the rows nor sets
// statement_; the overload with a connection adds both.
bool CDBRecordsetADO::OpenTable(const CStringEx& table) {
  position_ = -1;
  open_ = false;
  try {
    if (connection_.Get() == nullptr) throw ado::Error(ado::kClosed, "Vexo data access", "The connection is closed.");
    recordset_->OpenTable(*connection_.Get(), table);
    open_ = true;
  } catch (const ado::Error& error) {
    RememberError(error);
  }
  return true;
}

// Unlike the overload it calls, this one throws the remembered error when the table did not open.
// A connection without a handle is ignored, and the one already held stays in use.
void CDBRecordsetADO::OpenTable(const CStringEx& table, const CDBConnectionADO& connection) {
  CreateInstances();
  if (connection.Get() != nullptr) {
    CopyHolder(connection);
    connection_ = connection;
  }
  OpenTable(table);
  // Must come before the row count and the statement, so that a failed open does not replace
  // statement_.
  if (!IsOpen()) throw GetLastError();
  CountRows();
  statement_ = "SELECT * FROM " + table;
}

// Either returns true or throws: the error is remembered, the record set is marked closed and the
// same error goes on to the caller. The statement is stored only after a successful open.
bool CDBRecordsetADO::OpenStatement(const CStringEx& statement, const CDBConnectionADO& connection, int32_t kind) {
  CreateInstances();
  if (connection.Get() != nullptr) {
    CopyHolder(connection);
    connection_ = connection;
  }
  try {
    // Kinds other than 1 are refused before the connection is touched.
    if (kind != 1) throw ado::Error(0, "Vexo data access", "Only statement texts can be opened.");
    if (connection_.Get() == nullptr) throw ado::Error(ado::kClosed, "Vexo data access", "The connection is closed.");
    recordset_->Open(*connection_.Get(), statement);
    CountRows();
    statement_ = statement;
    open_ = true;
    return true;
  } catch (const ado::Error& error) {
    RememberError(error);
    open_ = false;
    throw;
  }
}

// Fails like OpenStatement, by remembering the error and throwing it again. statement_ keeps the
// text of an earlier open.
bool CDBRecordsetADO::ExecuteProcedure(const CStringEx& name, const CDBConnectionADO& connection,
                                       const std::vector<CProcedureParameter>& parameters) {
  CreateInstances();
  if (connection.Get() != nullptr) {
    CopyHolder(connection);
    connection_ = connection;
  }
  try {
    if (connection_.Get() == nullptr) throw ado::Error(ado::kClosed, "Vexo data access", "The connection is closed.");
    std::vector<ado::Value> values;
    values.reserve(parameters.size());
    // Only the values are passed on, without names, so the order of the list has to match the
    // order of the procedure's parameters.
    for (const CProcedureParameter& parameter : parameters)
      values.push_back(AdoValueOf(parameter.value, parameter.field_type));
    recordset_->OpenProcedure(*connection_.Get(), name, values);
    CountRows();
    open_ = true;
    return true;
  } catch (const ado::Error& error) {
    RememberError(error);
    open_ = false;
    throw;
  }
}

// Closing a closed record set succeeds. The object itself is kept for another open; Release gives
// it up as well.
bool CDBRecordsetADO::Close() {
  if (!IsOpen()) return true;
  recordset_->Close();
  open_ = false;
  return true;
}

void CDBRecordsetADO::CountRows() {
  row_count_ = 0;
  // Asks the record set itself and not open_, because OpenStatement and ExecuteProcedure set that
  // flag only after this call.
  if (!recordset_ || !recordset_->IsOpen()) return;
  row_count_ = recordset_->GetRecordCount();
  // Goes back to the first row after counting. With no rows there is nothing to move to, so the
  // step is skipped.
  if (row_count_ > 0) recordset_->MoveFirst();
}

// Can be called repeatedly: an existing record set is reused, and only the position is forgotten.
bool CDBRecordsetADO::CreateInstances() {
  if (!recordset_) recordset_ = std::make_unique<ado::Recordset>();
  position_ = -1;
  return true;
}

// After this, CreateInstances has to run before the record set is used again. The open calls that
// take a connection do that themselves; OpenTableWhere and the OpenTable that takes only a name do
// not.
bool CDBRecordsetADO::Release() {
  position_ = -1;
  recordset_.reset();
  open_ = false;
  return true;
}

}  // namespace vexo
