#include "engine/run/key_mapping_table.h"

#include <cmath>
#include <cstdio>

#include "imdb/imdb.h"

namespace vexo::engine {
namespace {

// A text as a string literal of the query language.
std::string Quoted(std::string_view text) {
  std::string out = "'";
  for (const char c : text) {
    out.push_back(c);
    if (c == '\'') out.push_back('\'');
  }
  out.push_back('\'');
  return out;
}

// Column names become path steps, so they must be plain names.
bool PlainName(std::string_view name) {
  if (name.empty()) return false;
  for (const char c : name) {
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (!letter && !(c >= '0' && c <= '9') && c != '_' && c != '-') return false;
  }
  return (name[0] >= 'a' && name[0] <= 'z') || (name[0] >= 'A' && name[0] <= 'Z') || name[0] == '_';
}

std::string KeyText(const CTypedValue& value) {
  const ValueCategory category = GetValueTypeCategory(value.GetType());
  if (category == ValueCategory::kInteger || category == ValueCategory::kFloat) {
    // Whole numbers, as the pattern "######" writes them; 0 stays "0".
    const double number = value.GetDouble();
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.0f", std::nearbyint(number));
    return buffer;
  }
  CStringEx text = value.GetText();
  text.Trim();
  return text;
}

}  // namespace

CKeyMappingTable::CKeyMappingTable() = default;

CKeyMappingTable::~CKeyMappingTable() { Drop(); }

bool CKeyMappingTable::Load(const CStringEx& folder, const CStringEx& fileName) {
  if (database_) Drop();
  if (fileName.empty()) return false;
  char name[64];
  std::snprintf(name, sizeof name, "TXTable%p", static_cast<void*>(this));
  tableName_ = name;
  database_ = std::make_unique<imdb::CImdb>();
  path_ = folder;
  if (!path_.empty() && path_.back() != '/' && path_.back() != '\\') path_ += "\\";
  path_ += fileName;
  loadError_.clear();
  // A database of private tables alone: no shared name is claimed.
  if (!database_->HoldPrivate()) {
    loadError_ = database_->GetErrorText(database_->GetLastError());
    return true;
  }
  if (!database_->ExecXql(("CREATE TABLE " + tableName_).c_str())) {
    loadError_ = database_->GetErrorText(database_->GetLastError());
    return true;
  }
  database_->SetXmlMode(1);
  if (!database_->ExecXql(("LOAD " + Quoted(path_) + " INTO " + tableName_).c_str()))
    loadError_ = database_->GetErrorText(database_->GetLastError());
  return true;
}

bool CKeyMappingTable::Drop() {
  if (database_) {
    database_->CloseCursor();
    database_->ExecXql(("DROP TABLE " + tableName_).c_str());
    database_->Close();
    database_.reset();
  }
  return true;
}

bool CKeyMappingTable::Lookup(const CStringEx& tableName, const CStringEx& resultColumn,
                              const std::vector<CKeyValuePair>& keys, CTypedValue& value) {
  if (!database_) {
    lastError_ = "Objekt wurde nicht korrekt initialisiert.";
    return false;
  }
  if (keys.empty()) {
    lastError_ = "Es sind keine Zugriffsschlüssel definiert.";
    return false;
  }
  if (!loadError_.empty()) {
    lastError_ = loadError_;
    return false;
  }
  std::string query =
      "for $b in " + tableName_ + "/tables/table, $t in $b/record  where $b/@name = " + Quoted(tableName) + " ";
  for (const CKeyValuePair& key : keys) {
    if (!PlainName(key.column)) {
      lastError_ = "Ungültiger Spaltenname '" + key.column + "'.";
      return false;
    }
    query += " and $t/" + key.column + " = " + Quoted(KeyText(key.value));
  }
  if (!PlainName(resultColumn)) {
    lastError_ = "Ungültiger Spaltenname '" + resultColumn + "'.";
    return false;
  }
  query += " return $t/" + resultColumn + "/text()";
  if (!database_->ExecXql(query.c_str())) {
    lastError_ = database_->GetErrorText(database_->GetLastError());
    return false;
  }
  std::string found;
  bool any = false;
  for (const void* row = database_->MoveFirst(); row; row = database_->MoveNext()) {
    any = true;
    found += database_->GetValue(1);
  }
  database_->CloseCursor();
  if (!any) lastError_ = "Es wurde kein Umschlüsselungswert gefunden.";
  value.SetString(found);
  return true;
}

}  // namespace vexo::engine
