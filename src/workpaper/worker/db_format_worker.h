#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "workpaper/addons/add_on.h"
#include "workpaper/worker/format_worker.h"

namespace vexo {

class CDBDatabase;
class CDBFormatAddOn;
class CDBServer;
class CERModelFile;
class CERNode;

// The work paper of format 4. A database template creates a database and the
// tables of an ER model through the database layer; every database stone
// inserted into it becomes one row. Its output is the database itself. A
// template released without output drops what it created, as it asks.
class CDBFormatWorker : public CFormatWorker {
 public:
  static constexpr int32_t kFormat = 4;

  CDBFormatWorker(CDBFormatAddOn* add_on, int32_t type);
  ~CDBFormatWorker() override;

  bool SetData(const std::string& text) override;
  std::string GetData() override { return content_; }
  bool IsSaveFormatAccepted(int32_t code) override { return code == 5 || code == 11; }
  int32_t GetDefaultSaveFormat() override { return 5; }
  bool InsertWorkPaper(CFormatWorker* child, bool& not_found, int32_t& inserted, int32_t& inserted_total) override;
  bool ReplaceTextField(const std::string& token, const std::string& value) override;
  bool ReplaceAreaField(const std::string& marker, bool remove) override;
  bool ReplaceLinkField() override;
  bool ReplaceGraphicField() override;
  bool IsFieldInArea(const std::string& marker, const std::string& token) override;
  bool ResetOutputState() override;
  void OnAddOnRelease(size_t) override {}
  CAddOnManager* GetAddOnManager() override;
  bool HasPropertyData() override { return false; }
  bool PrepareOutput() override { return true; }
  bool WriteOutputFile(CGeneratedFileList&) override { return false; }
  bool WriteOutputDatabase(CGeneratedFileList& files) override;
  bool CleanUpWorkPaper(const std::vector<std::string>&) override { return true; }
  CFormatWorker* Duplicate() override;

  [[nodiscard]] CDBDatabase* GetDatabase() const { return database_; }
  [[nodiscard]] const std::map<std::string, std::string>& GetTableRenames() const { return table_renames_; }

 private:
  // Once per run; throws the texts of a failed step.
  bool PrepareDatabase();
  [[noreturn]] void ThrowText(std::string text);
  void DeleteServer();

  std::string content_;
  CDBFormatAddOn* db_add_on_;
  std::unique_ptr<CDBServer> server_;
  CDBDatabase* database_ = nullptr;
  std::unique_ptr<CERModelFile> model_copy_;
  std::vector<CERNode*> tables_;
  std::map<std::string, std::string> table_renames_;
  bool prepared_ = false;
  bool delete_db_after_no_hit_ = false;
  bool database_created_ = false;
  bool delete_db_tables_after_no_hit_ = false;
  bool tables_created_ = false;
};

class CDBFormatAddOn : public CFormatAddOn {
 public:
  using CFormatAddOn::CFormatAddOn;
  CFormatWorker* CreateWorker(int32_t type) override;
};

CFormatAddOn* CreateDBFormatAddOn(CAddOnManager* registry);

}  // namespace vexo
