#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/string_ex.h"
#include "foundation/xml_document.h"

namespace vexo {

// The database engines, by the code that a definition stores.
enum class DBEngineType : int32_t {
  kMySQL = 1,
  kADO = 2,
  kInMemory = 3,
  kDataProvider = 4,
  kFirebird = 5,
  kXMLFiles = 6,
  kSQLite = 7,
};

// How to reach one source database ("DBDefinition"): the engine and the
// connection settings of each engine. Passwords stand in the project file
// as the format has them; they are never logged.
class CDBDefinition {
 public:
  static constexpr int32_t kDefaultMySQLPort = 3306;

  CDBDefinition() = default;

  // Every member back to its default.
  void Clear() { *this = CDBDefinition(); }
  // Takes every member of the other; changed tells whether any differed.
  // False (and no change) for null.
  bool CopyFrom(const CDBDefinition* other, bool& changed);

  [[nodiscard]] CStringEx GetName() const { return Name; }
  [[nodiscard]] int32_t GetDBTypeToUse() const { return DBTypeToUse; }
  [[nodiscard]] CStringEx GetMySQL_DBName() const { return MySQL_DBName; }
  [[nodiscard]] CStringEx GetMySQL_DBUser() const { return MySQL_DBUser; }
  [[nodiscard]] CStringEx GetMySQL_DBPassword() const { return MySQL_DBPassword; }
  [[nodiscard]] CStringEx GetMySQL_DBHostNameOrIP() const { return MySQL_DBHostNameOrIP; }
  [[nodiscard]] int32_t GetMySQL_DBPort() const { return MySQL_DBPort; }
  [[nodiscard]] bool GetMySQL_DBCompress() const { return MySQL_DBCompress; }
  [[nodiscard]] CStringEx GetMSADO_DBName() const { return MSADO_DBName; }
  [[nodiscard]] CStringEx GetMSADO_DBUser() const { return MSADO_DBUser; }
  [[nodiscard]] CStringEx GetMSADO_DBPassword() const { return MSADO_DBPassword; }
  [[nodiscard]] CStringEx GetMSADO_DBProvider() const { return MSADO_DBProvider; }
  [[nodiscard]] CStringEx GetIMDB_SharedMemoryName() const { return IMDB_SharedMemoryName; }
  [[nodiscard]] CStringEx GetDataProvider_Provider() const { return DataProvider_Provider; }
  [[nodiscard]] CStringEx GetDataProvider_ProviderSpecific() const { return DataProvider_ProviderSpecific; }
  [[nodiscard]] CStringEx GetFirebird_ServerName() const { return Firebird_ServerName; }
  [[nodiscard]] CStringEx GetFirebird_DatabaseName() const { return Firebird_DatabaseName; }
  [[nodiscard]] CStringEx GetFirebird_UserName() const { return Firebird_UserName; }
  [[nodiscard]] CStringEx GetFirebird_UserPassword() const { return Firebird_UserPassword; }
  [[nodiscard]] CStringEx GetXMLEngine_Folder() const { return XMLEngine_Folder; }
  [[nodiscard]] bool GetXMLEngine_UseInMemoryDatabase() const { return XMLEngine_UseInMemoryDatabase; }
  [[nodiscard]] CStringEx GetXMLEngine_TempDatabaseFileName() const { return XMLEngine_TempDatabaseFileName; }
  [[nodiscard]] CStringEx GetSQLite_DatabaseFileName() const { return SQLite_DatabaseFileName; }

  // The attributes of the current element (the list's "DBDefinition").
  bool WriteXML(CXmlDocument& document) const;
  bool ReadXML(CXmlDocument& document);

  template <class Self, class Form>
  static void Describe(Self& self, Form& form);

  CStringEx Name;
  int32_t DBTypeToUse = static_cast<int32_t>(DBEngineType::kADO);
  CStringEx MySQL_DBName;
  CStringEx MySQL_DBUser;
  CStringEx MySQL_DBPassword;
  CStringEx MySQL_DBHostNameOrIP;
  int32_t MySQL_DBPort = kDefaultMySQLPort;
  bool MySQL_DBCompress = false;
  CStringEx MSADO_DBName;
  CStringEx MSADO_DBUser;
  CStringEx MSADO_DBPassword;
  CStringEx MSADO_DBProvider;
  CStringEx IMDB_SharedMemoryName;
  CStringEx DataProvider_Provider;
  CStringEx DataProvider_ProviderSpecific;
  CStringEx Firebird_ServerName;
  CStringEx Firebird_DatabaseName;
  CStringEx Firebird_UserName;
  CStringEx Firebird_UserPassword;
  CStringEx XMLEngine_Folder;
  bool XMLEngine_UseInMemoryDatabase = true;
  CStringEx XMLEngine_TempDatabaseFileName;
  CStringEx SQLite_DatabaseFileName;

  bool operator==(const CDBDefinition&) const = default;
};

template <class Self, class Form>
void CDBDefinition::Describe(Self& self, Form& form) {
  form.Text("Name", self.Name);
  form.Clamped("DBTypeToUse", self.DBTypeToUse, static_cast<int32_t>(DBEngineType::kMySQL),
               static_cast<int32_t>(DBEngineType::kSQLite), static_cast<int32_t>(DBEngineType::kADO));
  form.Text("MySQL_DBName", self.MySQL_DBName);
  form.Text("MySQL_DBUser", self.MySQL_DBUser);
  form.Text("MySQL_DBPassword", self.MySQL_DBPassword);
  form.Text("MySQL_DBHostNameOrIP", self.MySQL_DBHostNameOrIP);
  form.Int("MySQL_DBPort", self.MySQL_DBPort);
  form.Bool("MySQL_DBCompress", self.MySQL_DBCompress);
  form.Text("MSADO_DBName", self.MSADO_DBName);
  form.Text("MSADO_DBUser", self.MSADO_DBUser);
  form.Text("MSADO_DBPassword", self.MSADO_DBPassword);
  form.Text("MSADO_DBProvider", self.MSADO_DBProvider);
  form.Text("IMDB_SharedMemoryName", self.IMDB_SharedMemoryName);
  form.Text("DataProvider_Provider", self.DataProvider_Provider);
  form.Text("DataProvider_ProviderSpecific", self.DataProvider_ProviderSpecific);
  form.Text("Firebird_ServerName", self.Firebird_ServerName);
  form.Text("Firebird_DatabaseName", self.Firebird_DatabaseName);
  form.Text("Firebird_UserName", self.Firebird_UserName);
  form.Text("Firebird_UserPassword", self.Firebird_UserPassword);
  form.Text("XMLEngine_Folder", self.XMLEngine_Folder);
  form.Bool("XMLEngine_UseInMemoryDatabase", self.XMLEngine_UseInMemoryDatabase);
  form.Text("XMLEngine_TempDatabaseFileName", self.XMLEngine_TempDatabaseFileName);
  form.Text("SQLite_DatabaseFileName", self.SQLite_DatabaseFileName);
}

// A project's database definitions ("DBDefinitions"), in file order.
class CDBDefinitions {
 public:
  CDBDefinitions() = default;
  CDBDefinitions(const CDBDefinitions&) = delete;
  CDBDefinitions& operator=(const CDBDefinitions&) = delete;

  [[nodiscard]] int32_t GetCount() const { return static_cast<int32_t>(definitions_.size()); }
  [[nodiscard]] CDBDefinition* GetAt(int32_t index) const;
  // The first definition of exactly this name, or null.
  [[nodiscard]] CDBDefinition* FindByName(const CStringEx& name) const;
  // Appends a copy; false for null.
  bool Add(const CDBDefinition* definition);
  // Copies of the other's definitions in place of this list's; false for null.
  bool CopyFrom(const CDBDefinitions* other);
  void Clear() { definitions_.clear(); }

  // Adds "DBDefinitions" below the current element; always true.
  bool WriteXML(CXmlDocument& document) const;
  // Empties the list and reads the "DBDefinitions" child of the current
  // element, when there is one; always true.
  bool ReadXML(CXmlDocument& document);

 private:
  std::vector<std::unique_ptr<CDBDefinition>> definitions_;
};

}  // namespace vexo
