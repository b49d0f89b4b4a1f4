#include "workpaper/worker/db_format_worker.h"

#include "database/ado/ado_engine.h"
#include "database/db_database.h"
#include "database/db_server.h"
#include "database/defined_database.h"
#include "database/mysql/mysql_engine.h"
#include "model/database_definitions.h"
#include "model/er/er_field.h"
#include "model/er/er_node.h"
#include "platform/os/file_system.h"
#include "repository/db_stone.h"
#include "repository/db_template_file.h"
#include "repository/er_model_file.h"
#include "workpaper/worker/tag_format_worker.h"

namespace vexo {

namespace {

constexpr int32_t kDatabaseSaveFormat = 5;
constexpr int32_t kPropertyFormat = 5;

[[noreturn]] void Throw(int32_t code) { throw code; }

}  // namespace

CDBFormatWorker::CDBFormatWorker(CDBFormatAddOn* add_on, int32_t type)
    : CFormatWorker(add_on, type), db_add_on_(add_on) {
  Format = kFormat;
}

CDBFormatWorker::~CDBFormatWorker() {
  if (Type == static_cast<int32_t>(WorkPaperType::kTemplate) && server_) {
    if (database_created_ && delete_db_after_no_hit_) {
      // The database object goes first, so that nothing holds the database.
      delete database_;
      database_ = nullptr;
      static_cast<void>(server_->DropDatabase(CStringEx(DBName)));
    } else if (tables_created_ && delete_db_tables_after_no_hit_ && database_ != nullptr) {
      static_cast<void>(database_->DropTables(tables_));
    }
  }
  DeleteServer();
  tables_.clear();
  model_copy_.reset();
}

void CDBFormatWorker::DeleteServer() {
  server_.reset();
  database_ = nullptr;
}

void CDBFormatWorker::ThrowText(std::string text) {
  error_text_ = std::move(text);
  throw CStringEx(error_text_);
}

bool CDBFormatWorker::SetData(const std::string& text) {
  content_ = text;
  return true;
}

bool CDBFormatWorker::ReplaceTextField(const std::string&, const std::string&) { Throw(kTextFieldNotSupported); }
bool CDBFormatWorker::ReplaceAreaField(const std::string&, bool) { Throw(kAreaFieldNotSupported); }
bool CDBFormatWorker::ReplaceLinkField() { Throw(kLinkFieldNotSupported); }
bool CDBFormatWorker::ReplaceGraphicField() { Throw(kGraphicFieldNotSupported); }
bool CDBFormatWorker::IsFieldInArea(const std::string&, const std::string&) { Throw(kAreaFieldNotSupported); }

bool CDBFormatWorker::ResetOutputState() {
  tables_.clear();
  prepared_ = false;
  delete_db_after_no_hit_ = false;
  database_created_ = false;
  delete_db_tables_after_no_hit_ = false;
  tables_created_ = false;
  return true;
}

CAddOnManager* CDBFormatWorker::GetAddOnManager() { return db_add_on_ == nullptr ? nullptr : db_add_on_->registry(); }

bool CDBFormatWorker::PrepareDatabase() {
  if (Type != static_cast<int32_t>(WorkPaperType::kTemplate)) return true;
  CERModelFile* model = project_access_ == nullptr ? nullptr : project_access_->FindERModelFile(ERModelName);
  if (model == nullptr) ThrowText("ERModel '" + ERModelName + "' nicht gefunden!");
  const CDBDefinition* found = project_access_->FindDBDefinition(SymbolicDBName);
  if (found == nullptr) ThrowText("Symbolische Datenbankname '" + SymbolicDBName + "' nicht gefunden!");
  Provider = found->GetMSADO_DBProvider();
  model_copy_ = std::make_unique<CERModelFile>("dummy", false);
  model_copy_->CopyFrom(model);
  if (SaveTemplateInFormat != kDatabaseSaveFormat) return true;

  CDBDefinition definition;
  bool changed = false;
  definition.CopyFrom(found, changed);
  CDBTemplateFile database_template(nullptr);
  database_template.LoadFromString(content_);

  switch (static_cast<DBEngine>(definition.GetDBTypeToUse())) {
    case DBEngine::kMySQL:
      if (DBName.empty()) DBName = definition.GetMySQL_DBName();
      server_.reset(CreateDBServerMySQL(definition.GetMySQL_DBHostNameOrIP(), definition.GetMySQL_DBPort(),
                                        definition.GetMySQL_DBUser(), definition.GetMySQL_DBPassword(),
                                        definition.GetMySQL_DBCompress()));
      break;
    case DBEngine::kADO:
      if (DBName.empty()) {
        DBName = definition.GetMSADO_DBName();
        Provider = definition.GetMSADO_DBProvider();
      }
      server_.reset(CreateDBServerADO(definition.GetMSADO_DBProvider(), definition.GetMSADO_DBUser(),
                                      definition.GetMSADO_DBPassword()));
      DBName = ApplyProjectFolderRule(CStringEx(project_access_->GetProjectFolder()), CStringEx(DBName));
      static_cast<void>(CreateDirectoryPath(DBName, false));
      break;
    default:
      ThrowText("Datenbanktyp wird nicht unterstützt");
  }
  if (!server_) ThrowText("Datenbank konnte nicht kreiert werden");
  if (!server_->Initialise()) {
    const std::string text = "Serverobjekt konnte nicht erstellt werden" + std::string(server_->GetError().GetText());
    DeleteServer();
    ThrowText(text);
  }

  delete_db_after_no_hit_ = database_template.DeleteDBAfterNoHit;
  database_ = server_->CreateDatabase(CStringEx(DBName), CStringEx(model_copy_->GetXMLText()), database_created_);
  if (database_ == nullptr) {
    const std::string text = "Datenbank '" + DBName + "' nicht erzeugt! " + std::string(server_->GetError().GetText());
    DeleteServer();
    ThrowText(text);
  }
  if (!database_->Open()) {
    // The database's record says why; the server's is kept when it has one.
    const CStringEx reason =
        database_->GetError().GetText().empty() ? server_->GetError().GetText() : database_->GetError().GetText();
    const std::string text = "Datenbank '" + DBName + "' nicht initialisiert! " + std::string(reason);
    DeleteServer();
    ThrowText(text);
  }

  for (size_t i = 0; i < database_template.GetTableCount(); ++i) {
    const CDBTemplateTable* table = database_template.GetTable(i);
    if (table != nullptr && !table->value.text().empty()) {
      table_renames_[table->GetTableName()] = table->value.text();
    }
  }
  for (size_t i = 0;; ++i) {
    CERNode* node = model_copy_->GetNode(i);
    if (node == nullptr) break;
    if (!database_template.GetCreateTable(node->GetName())) continue;
    for (const auto& [old_name, new_name] : table_renames_) node->RenameTable(CStringEx(old_name), CStringEx(new_name));
    tables_.push_back(node);
  }

  delete_db_tables_after_no_hit_ = database_template.DeleteDBTablesAfterNoHit;
  if (database_->CreateTables(tables_, database_template.DropTables, tables_created_)) return true;
  const std::string text =
      "Die Tabelle konnte in '" + DBName + "' nicht erzeugt werden! " + std::string(database_->GetError().GetText());
  DeleteServer();
  ThrowText(text);
}

bool CDBFormatWorker::InsertWorkPaper(CFormatWorker* child, bool&, int32_t& inserted, int32_t& inserted_total) {
  if (child == nullptr) Throw(kNullChildWorkPaper);
  if (child->GetProcessingMode() == 1 || child->GetFormat() == kPropertyFormat) {
    AddChildWorker(child);
    ++inserted;
    ++inserted_total;
    return true;
  }
  if (child->GetFormat() != kFormat) Throw(kChildOfOtherFormat);
  if (SaveTemplateInFormat != kDatabaseSaveFormat) return false;
  if (!prepared_) {
    prepared_ = true;
    if (!PrepareDatabase()) return false;
  }
  if (database_ == nullptr) ThrowText("Datenbank '" + DBName + "' ist nicht initialisiert.");

  CDBStone stone(nullptr);
  stone.LoadFromString(child->GetData());
  std::string table = stone.GetTableName();
  if (const auto renamed = table_renames_.find(table); renamed != table_renames_.end() && !renamed->second.empty()) {
    table = renamed->second;
  }
  CDBFieldValues values;
  if (CERNode* node = model_copy_ ? model_copy_->FindNode(CStringEx(table)) : nullptr; node != nullptr) {
    for (int32_t i = 0; i < node->GetFieldCount(); ++i) {
      const CERField* field = node->GetField(i);
      if (field == nullptr) continue;
      const CDBStoneField* value = stone.FindField(field->GetName());
      if (value != nullptr && value->HasExpression()) values[field->GetName()] = value->GetValue();
    }
  }
  if (database_->InsertRecord(CStringEx(table), values)) {
    ++inserted;
    ++inserted_total;
    return true;
  }
  const std::string text = database_->GetError().GetText();
  const size_t description = text.find("Description =");
  ThrowText(description == std::string::npos ? text : text.substr(description + 13));
}

bool CDBFormatWorker::WriteOutputDatabase(CGeneratedFileList& files) {
  if (SaveTemplateInFormat != kDatabaseSaveFormat) return false;
  if (!prepared_) {
    prepared_ = true;
    if (!PrepareDatabase()) return false;
  }
  if (!server_) return false;
  tables_.clear();
  CGeneratedFileInfo info;
  info.full_name = DBName;
  info.show_name = FileShowName;
  info.saved_in_format = SaveTemplateInFormat;
  info.file_type = 0;
  info.tag_property = TagProperty;
  files.push_back(info);
  AddCopyFileOutputs(files);
  DeleteServer();
  return true;
}

CFormatWorker* CDBFormatWorker::Duplicate() {
  auto copy = std::make_unique<CDBFormatWorker>(db_add_on_, GetType());
  if (!CopyTo(copy.get())) throw static_cast<int32_t>(kDuplicateNotCopied);
  copy->SetData(GetData());
  copy->server_ = std::move(server_);
  copy->database_ = database_;
  copy->model_copy_ = std::move(model_copy_);
  copy->tables_ = std::move(tables_);
  copy->table_renames_ = table_renames_;
  copy->prepared_ = prepared_;
  copy->delete_db_after_no_hit_ = delete_db_after_no_hit_;
  copy->database_created_ = database_created_;
  copy->delete_db_tables_after_no_hit_ = delete_db_tables_after_no_hit_;
  copy->tables_created_ = tables_created_;
  database_ = nullptr;
  tables_.clear();
  return copy.release();
}

CFormatWorker* CDBFormatAddOn::CreateWorker(int32_t type) {
  auto worker = std::make_unique<CDBFormatWorker>(this, type);
  CFormatWorker* made = worker.get();
  RegisterWorker(std::move(worker));
  return made;
}

CFormatAddOn* CreateDBFormatAddOn(CAddOnManager* registry) { return new CDBFormatAddOn(registry); }

}  // namespace vexo
