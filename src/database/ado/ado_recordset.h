#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "database/db_record.h"
#include "foundation/string_ex.h"
#include "foundation/typed_value.h"
#include "platform/ado/ado.h"

namespace vexo {

// Keeps the last error of the data-access object it wraps.
class CDBComHolder {
 public:
  virtual ~CDBComHolder() = default;
  void RememberError(const ado::Error& error) {
    has_error_ = true;
    hresult_ = error.GetHResult();
    source_ = error.GetSource();
    description_ = error.GetDescription();
  }
  [[nodiscard]] bool HasError() const { return has_error_; }
  [[nodiscard]] uint32_t GetHResult() const { return hresult_; }
  [[nodiscard]] const std::string& GetSource() const { return source_; }
  [[nodiscard]] const std::string& GetDescription() const { return description_; }
  [[nodiscard]] ado::Error GetLastError() const { return ado::Error(hresult_, source_, description_); }
  CStringEx text;

 protected:
  void CopyHolder(const CDBComHolder& other) {
    has_error_ = other.has_error_;
    hresult_ = other.hresult_;
    source_ = other.source_;
    description_ = other.description_;
    text = other.text;
  }

 private:
  bool has_error_ = false;
  uint32_t hresult_ = 0;
  std::string source_;
  std::string description_;
};

// The connection of a server; copies share it.
class CDBConnectionADO : public CDBComHolder {
 public:
  CDBConnectionADO() = default;
  CDBConnectionADO(const CDBConnectionADO& other) : CDBComHolder(other), connection_(other.connection_) {}
  CDBConnectionADO& operator=(const CDBConnectionADO& other) {
    CopyHolder(other);
    connection_ = other.connection_;
    return *this;
  }

  bool CreateInstance() {
    if (!connection_) connection_ = std::make_shared<ado::Connection>();
    return true;
  }
  bool Release() {
    connection_.reset();
    return true;
  }
  [[nodiscard]] bool IsOpen() const { return connection_ && connection_->IsOpen(); }
  [[nodiscard]] ado::Connection* Get() const { return connection_.get(); }

 private:
  std::shared_ptr<ado::Connection> connection_;
};

// The description of one field.
struct CDBFieldInfo {
  std::string name;
  int16_t type = 0;
  int32_t actual_size = -1;
  int32_t defined_size = 0;
  int32_t attributes = 0;
};

// A date value (days since 30 December 1899) with its status, 0 for valid.
struct CDBDateTimeValue {
  double date = 0;
  int32_t status = 1;
};

// Typed access to the fields of a record set, each by its name and a row
// number (-1 for the current row), over a raw read and write.
class CDBRecordset : public CDBComHolder {
 public:
  // Not supported: false, nothing written.
  virtual bool SetBinary(const std::vector<uint8_t>& /*bytes*/, const CStringEx& /*name*/) { return false; }
  // Goes through the list form, so it is not supported either.
  virtual bool SetBinary(const uint8_t* bytes, size_t length, const CStringEx& name);
  // The value as a date value, whatever its type; the status becomes valid.
  virtual bool GetDateTime(CDBDateTimeValue& out, const CStringEx& name, int32_t row);
  // Writes the date value as a double.
  virtual bool SetDateTime(const CDBDateTimeValue& value, const CStringEx& name);
  // Seconds since 1970 in local time, for a date value.
  virtual bool GetTime(int64_t& out, const CStringEx& name, int32_t row);
  virtual bool SetTime(int64_t time, const CStringEx& name);

 protected:
  virtual bool RawRead(ado::Value& value, const CStringEx& name, int32_t row) = 0;
  virtual bool RawWrite(const ado::Value& value, const CStringEx& name) = 0;
};

// A record set of the ADO engine.
class CDBRecordsetADO : public CDBRecordset {
 public:
  CDBRecordsetADO() { CreateInstances(); }
  explicit CDBRecordsetADO(const CDBConnectionADO& connection);
  ~CDBRecordsetADO() override = default;
  using CDBRecordset::SetBinary;

  bool GetVariant(ado::Value& value, const CStringEx& name, int32_t row);
  bool GetDouble(double& out, const CStringEx& name, int32_t row);
  bool GetShort(int16_t& out, const CStringEx& name, int32_t row);
  bool GetLong(int32_t& out, const CStringEx& name, int32_t row);
  bool GetInteger(int32_t& out, const CStringEx& name, int32_t row);
  bool GetBinary(std::vector<uint8_t>& out, const CStringEx& name, int32_t row);
  // A byte array that fits into the buffer; any other value gives false.
  bool GetBinary(uint8_t* buffer, size_t capacity, const CStringEx& name, int32_t row);
  // The value's text form: numbers plainly, dates month/day/year, booleans
  // TRUE or FALSE.
  bool GetText(CStringEx& out, const CStringEx& name, int32_t row);
  bool SetVariant(const ado::Value& value, const CStringEx& name);
  bool SetDouble(double value, const CStringEx& name);
  bool SetLong(int32_t value, const CStringEx& name);
  bool SetShort(int16_t value, const CStringEx& name);
  // Takes the text as UTF-8 when it is, else in the code page, and converts
  // it to the column's type with the regional settings.
  bool SetText(const CStringEx& text, const CStringEx& name, uint32_t code_page);

  // The field's value of the current row; false when not open.
  bool GetVariantByName(const CStringEx& name, ado::Value& value);
  // The data sources here have no table indexes to choose: the position is
  // reset and the row order stays.
  void SetIndex(const CStringEx& /*index*/) {
    if (IsOpen()) position_ = -1;
  }
  void AddNew();
  void ResetPosition() { position_ = -1; }
  void Update();
  bool Delete();
  void CancelUpdate();

  [[nodiscard]] bool IsOpen() const { return open_ && recordset_ && recordset_->IsOpen(); }
  [[nodiscard]] bool IsEOF() const { return recordset_->IsEOF(); }
  void MoveFirst() {
    recordset_->MoveFirst();
    position_ = 0;
  }
  void MoveNext() {
    recordset_->MoveNext();
    position_ += 1;
  }
  [[nodiscard]] int32_t GetFieldCount() const { return recordset_->GetFieldCount(); }
  bool GetFieldInfo(int32_t index, CDBFieldInfo& info);
  bool GetFieldInfo(const CStringEx& name, CDBFieldInfo& info);
  bool OpenTable(const CStringEx& table);
  // Only the rows whose columns equal the values (see ado::Recordset).
  bool OpenTableWhere(const CStringEx& table, const std::vector<std::string>& columns,
                      const std::vector<ado::Value>& values);
  // OpenTable on that connection, with the rows counted; errors are
  // remembered and thrown on.
  void OpenTable(const CStringEx& table, const CDBConnectionADO& connection);
  // Kind 1: a statement text. Errors are remembered and thrown on.
  bool OpenStatement(const CStringEx& statement, const CDBConnectionADO& connection, int32_t kind);
  bool ExecuteProcedure(const CStringEx& name, const CDBConnectionADO& connection,
                        const std::vector<CProcedureParameter>& parameters);
  bool Close();
  void CountRows();
  bool CreateInstances();
  bool Release();

  [[nodiscard]] int32_t GetRowCount() const { return row_count_; }
  [[nodiscard]] bool HasPendingEdit() const {
    return IsOpen() && recordset_->GetEditMode() != ado::Recordset::kEditNone;
  }
  [[nodiscard]] ado::Recordset* Get() const { return recordset_.get(); }

 protected:
  bool RawRead(ado::Value& value, const CStringEx& name, int32_t row) override;
  bool RawWrite(const ado::Value& value, const CStringEx& name) override;

 private:
  CStringEx statement_;
  CDBConnectionADO connection_;
  std::unique_ptr<ado::Recordset> recordset_;
  int32_t row_count_ = -1;
  bool open_ = false;
  int64_t position_ = -1;
};

// The record set of an ADO cursor.
class CDBRecordsetADOCursor : public CDBRecordsetADO {};

// The value's text form (see GetText).
[[nodiscard]] CStringEx AdoValueText(const ado::Value& value);
// A typed value as a value of the data-access layer for a column of that type.
[[nodiscard]] ado::Value AdoValueOf(const CTypedValue& value, int32_t column_type);
// A value of the layer as a typed value of a column of that type.
void SetFromAdoValue(CTypedValue& out, const ado::Value& value, int32_t column_type);

}  // namespace vexo
