// A data-bridge library for the tests: one table of suppliers, filtered by
// the relation values it is given, and a journal of every call that the
// engine makes.

#include <string>
#include <vector>

#include "engine/run/data_bridge.h"
#include "repository/db_stone.h"

namespace {

using vexo::CStringEx;
using vexo::CTypedValue;
using vexo::engine::CDataBridgeManager;
using vexo::engine::CDLLError;
using vexo::engine::CDLLTable;
using vexo::engine::CNamedValueList;

std::string& Journal() {
  static std::string journal;
  return journal;
}

void Note(const std::string& entry) { Journal() += entry + ";"; }

struct Supplier {
  int32_t id;
  const char* name;
  int32_t category;
};

constexpr Supplier kSuppliers[] = {{1, "Acme", 1}, {2, "Gartenbau Müller", 2}, {3, "Forge", 1}};
constexpr const char* kColumns[] = {"Id", "Name", "CategoryId"};

class SupplierTable final : public CDLLTable {
 public:
  explicit SupplierTable(std::string table) : table_(std::move(table)) {}
  ~SupplierTable() override { Note("Delete"); }

  const CDLLError& GetError() override { return error_; }
  void Close() override { Note("Close"); }
  bool SetParameters(const CNamedValueList& parameters) override {
    std::string text = "SetParameters(";
    for (const auto& parameter : parameters) text += parameter.name + "=" + parameter.value.GetText() + ",";
    Calls(text + ")");
    return true;
  }
  bool SetRelationValues(const CNamedValueList& values) override {
    std::string text = "SetRelationValues(";
    for (const auto& value : values) text += value.name + "=" + value.value.GetText() + ",";
    Calls(text + ")");
    relation_ = values;
    return true;
  }
  bool SetSQLCommand(const CStringEx& statement, const CStringEx& data) override {
    Calls("SetSQLCommand(" + statement + "," + data + ")");
    return true;
  }
  bool SetWhereClause(const CStringEx& where_clause) override {
    Calls("SetWhereClause(" + where_clause + ")");
    return true;
  }
  bool SetOrder(const CStringEx& field, bool ascending) override {
    Calls("SetOrder(" + field + "," + (ascending ? "1" : "0") + ")");
    return true;
  }
  bool SetCondition(const CStringEx& text, const CStringEx&, const CStringEx&) override {
    Calls("SetCondition(" + text + ")");
    return true;
  }
  bool Execute() override {
    rows_.clear();
    if (table_ != "Supplier") {
      error_ = {7, "Lieferanten", "Unbekannte Tabelle", table_};
      return false;
    }
    for (const Supplier& supplier : kSuppliers) {
      bool keep = true;
      for (const auto& value : relation_) {
        if (value.name == "CategoryId" && value.value.GetText() != std::to_string(supplier.category)) keep = false;
      }
      if (keep) rows_.push_back(&supplier);
    }
    return true;
  }
  bool GetExecutedStatement(CStringEx& text, CStringEx& description) override {
    text = "Suppliers of " + table_;
    description = calls_;
    return true;
  }
  int32_t GetRowCount() override { return static_cast<int32_t>(rows_.size()); }
  int32_t GetColumnCount() override { return 3; }
  bool GetFieldName(int32_t index, CStringEx& name) override {
    if (index < 0 || index > 2) return false;
    name = kColumns[index];
    return true;
  }
  bool GetFieldValue(int32_t index, CTypedValue& value) override {
    CStringEx name;
    return GetFieldName(index, name) && GetFieldValueByName(name, value);
  }
  bool GetFieldValueByName(const CStringEx& name, CTypedValue& value) override {
    if (current_ >= rows_.size()) return false;
    const Supplier& supplier = *rows_[current_];
    if (name == "Id") {
      value.SetLong(supplier.id);
    } else if (name == "CategoryId") {
      value.SetLong(supplier.category);
    } else if (name == "Name") {
      value.SetString(renamed_.empty() ? supplier.name : renamed_);
    } else {
      error_ = {3, "Lieferanten", "Unbekanntes Feld", name};
      return false;
    }
    return true;
  }
  bool SetFieldValueByName(const CStringEx& name, const CTypedValue& value) override {
    if (name != "Name") return false;
    renamed_ = value.GetText();
    return true;
  }
  bool MoveFirst() override {
    current_ = 0;
    renamed_.clear();
    return !rows_.empty();
  }
  bool MoveNext() override {
    renamed_.clear();
    return ++current_ < rows_.size();
  }
  bool CreateGlobalTable(const CStringEx& table, const CStringEx& physical, bool temporary) override {
    Note("Create(" + table + "," + std::to_string(physical.size()) + "," + (temporary ? "1" : "0") + ")");
    return true;
  }
  bool DropGlobalTable(const CStringEx& table, const CStringEx& physical, bool temporary) override {
    Note("Drop(" + table + "," + std::to_string(physical.size()) + "," + (temporary ? "1" : "0") + ")");
    return true;
  }
  bool WriteRecord(const CStringEx& physical, vexo::CDBStone& stone) override {
    Note("Write(" + std::to_string(physical.size()) + "," + std::to_string(stone.GetFieldCount()) + ")");
    return true;
  }

 private:
  void Calls(const std::string& call) { calls_ += call + ";"; }

  std::string table_;
  CDLLError error_;
  CNamedValueList relation_;
  std::vector<const Supplier*> rows_;
  size_t current_ = 0;
  std::string calls_;
  std::string renamed_;
};

class Manager final : public CDataBridgeManager {
 public:
  CDLLTable* OpenTable(const CStringEx& interface_name, const CStringEx& ifs_name, const CStringEx& table_name,
                       const CStringEx& entity_name, const CStringEx& er_model_xml) override {
    Note("OpenTable(" + interface_name + "," + ifs_name + "," + table_name + "," + entity_name + "," +
         (er_model_xml.find("<Vexo-Layout-ER>") != std::string::npos ? "er" : "no er") + ")");
    if (interface_name != "Suppliers") return nullptr;
    return new SupplierTable(table_name);
  }
  void Finish() override { Note("Finish"); }
  void Release() override { Note("Release"); }
};

}  // namespace

extern "C" {

__attribute__((visibility("default"))) CDataBridgeManager* GetDataBridgeManager(int32_t bridge_parameter) {
  Note("GetDataBridgeManager(" + std::to_string(bridge_parameter) + ")");
  return new Manager;
}

__attribute__((visibility("default"))) void CloseDataBridgeManager(CDataBridgeManager* manager) {
  Note("CloseDataBridgeManager");
  delete manager;
}

__attribute__((visibility("default"))) const char* TestBridgeJournal() { return Journal().c_str(); }
}
