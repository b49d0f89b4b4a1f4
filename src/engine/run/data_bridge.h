#pragma once

// The interface between the engine and a data-bridge library: a library
// loaded at run time by name that serves the ER tables of object type 3
// ("DLL tables"). A bridge is built against this header alone. It exports
// two functions with C linkage:
//
//   CDataBridgeManager* GetDataBridgeManager(int32_t bridge_parameter);
//   void CloseDataBridgeManager(CDataBridgeManager* manager);
//
// The engine opens table objects through the manager, deletes each one
// through its virtual destructor after Close, and before it closes the
// manager calls Finish and then Release.

#include <cstdint>
#include <vector>

#include "foundation/string_ex.h"
#include "foundation/typed_value.h"

namespace vexo {
class CDBStone;
}  // namespace vexo

namespace vexo::engine {

// A name with a value: the parameters of an entity and the parent row's key
// values that a DLL table receives.
struct CNamedValue {
  CStringEx name;
  CTypedValue value;
};

using CNamedValueList = std::vector<CNamedValue>;

// What a DLL table reports when an operation fails.
struct CDLLError {
  int32_t code = 0;
  CStringEx keyword;
  CStringEx text;
  CStringEx description;
};

// One table of a bridge. Operations that can fail answer false and leave
// their reason in the error record. The order of the operations is part of
// the interface; the Reserved slots are kept for it and never called.
class CDLLTable {
 public:
  virtual ~CDLLTable() = default;
  virtual void Reserved1() {}
  virtual const CDLLError& GetError() = 0;
  virtual void Reserved2() {}
  virtual void Reserved3() {}
  virtual void Close() = 0;

  // The query: the entity's parameters, the parent row's key values, the
  // table's SQL command with its free-selection data, the entity's own
  // filter and sort order, and its main condition as the evaluator's text,
  // token values and token symbols.
  virtual bool SetParameters(const CNamedValueList& parameters) = 0;
  virtual bool SetRelationValues(const CNamedValueList& values) = 0;
  virtual bool SetSQLCommand(const CStringEx& statement, const CStringEx& free_selection_data) = 0;
  virtual bool SetWhereClause(const CStringEx& where_clause) = 0;
  virtual bool SetOrder(const CStringEx& field, bool ascending) = 0;
  virtual bool SetCondition(const CStringEx& text, const CStringEx& values, const CStringEx& symbols) = 0;
  virtual bool Execute() = 0;
  // What the table really ran, for the log; both empty when nothing.
  virtual bool GetExecutedStatement(CStringEx& text, CStringEx& description) = 0;

  // The rows of the last Execute.
  [[nodiscard]] virtual int32_t GetRowCount() = 0;
  [[nodiscard]] virtual int32_t GetColumnCount() = 0;
  virtual bool GetFieldName(int32_t index, CStringEx& name) = 0;
  virtual void Reserved4() {}
  virtual void Reserved5() {}
  virtual bool GetFieldValue(int32_t index, CTypedValue& value) = 0;
  virtual bool GetFieldValueByName(const CStringEx& name, CTypedValue& value) = 0;
  virtual bool SetFieldValueByName(const CStringEx& name, const CTypedValue& value) = 0;
  virtual bool MoveFirst() = 0;
  virtual bool MoveNext() = 0;
  virtual void Reserved6() {}

  // Global tables of a run that live in the bridge, and their records.
  virtual bool CreateGlobalTable(const CStringEx& table, const CStringEx& physical_name, bool temporary) = 0;
  virtual bool DropGlobalTable(const CStringEx& table, const CStringEx& physical_name, bool temporary) = 0;
  virtual bool WriteRecord(const CStringEx& physical_name, CDBStone& stone) = 0;
};

// The object that a bridge library hands out for a run.
class CDataBridgeManager {
 public:
  virtual ~CDataBridgeManager() = default;
  // Null when the bridge has no such table; the caller owns the result.
  virtual CDLLTable* OpenTable(const CStringEx& interface_name, const CStringEx& ifs_name, const CStringEx& table_name,
                               const CStringEx& entity_name, const CStringEx& er_model_xml) = 0;
  virtual void Finish() = 0;
  virtual void Release() = 0;
};

using GetDataBridgeManagerFunction = CDataBridgeManager* (*)(int32_t bridge_parameter);
using CloseDataBridgeManagerFunction = void (*)(CDataBridgeManager* manager);

inline constexpr char kGetDataBridgeManagerName[] = "GetDataBridgeManager";
inline constexpr char kCloseDataBridgeManagerName[] = "CloseDataBridgeManager";

}  // namespace vexo::engine
