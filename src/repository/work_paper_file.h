#pragma once

#include <memory>
#include <string>

#include "foundation/xml_document.h"
#include "foundation/xml_kept_elements.h"
#include "model/module_object.h"
#include "repository/db_stone.h"
#include "repository/db_template_file.h"
#include "repository/module_file.h"
#include "repository/prop_stone.h"
#include "repository/work_paper_main_property.h"

namespace vexo {

// What stone and template files share: a main file whose "MainProperty"
// names the content format, and a content file beside it in the same kind
// folder, named by the main file's stem and the format's extension.
class CWorkPaperFile : public CModuleFile {
 public:
  ~CWorkPaperFile() override;

  void SetName(const CStringEx& name) override;
  virtual void SetContentText(const std::string& text) { content_text_ = text; }
  [[nodiscard]] const std::string& GetContentText() const { return content_text_; }
  [[nodiscard]] const std::string& GetText() const { return xml_text_; }

  bool LoadFromProject(const CStringEx& project_folder, CXmlDocument& project, const CStringEx& archive_path);
  bool SaveToProject(const CStringEx& project_folder, CXmlDocument* project);

  // The "Name" of the text's main property; empty when it has none.
  [[nodiscard]] CStringEx ReadNameFromText(const std::string& text) const;
  void SetXMLText(const std::string& text);
  void RegenerateText();
  void Reload();
  // The content file's name for the given main text, or for the item's own.
  [[nodiscard]] CStringEx GetContentFileName(const std::string* text);

  [[nodiscard]] CWorkPaperModule& GetModule() { return module_; }

 protected:
  CWorkPaperFile(ModuleFileKind kind, ModuleType module_type, const char* root, const char* model, bool eager);

  // Finishes construction: an empty model from the empty text.
  void Start(const CStringEx& name);

  [[nodiscard]] virtual CWorkPaperMainProperty* MainProperty() const = 0;
  virtual void CreateMainProperty() = 0;
  virtual void ReadMainProperty(CXmlDocument& document) = 0;
  virtual bool WriteMainProperty(CXmlDocument& document) const = 0;
  virtual void DropModel() = 0;
  // Builds the content model that the main property's format asks for.
  virtual void LoadContentModel() = 0;
  // Writes the content model, when there is one, into the content text.
  virtual void SaveContentModel() = 0;
  [[nodiscard]] virtual const char* ItemElementName() const = 0;

  CWorkPaperModule module_;
  std::string xml_text_;
  std::string content_text_;
  bool reloading_ = false;
  bool eager_;
  bool malformed_ = false;
  bool content_malformed_ = false;

 private:
  [[nodiscard]] CStringEx ContentFileNameFor(int32_t data_format) const;
  // Builds main property and content model from the parsed main text, with
  // the cursor inside its "MainProperty" when there is one.
  // `from_file`: the content text was read from the item's file, where an
  // empty text is no document.
  void BuildModel(CXmlDocument& document, bool in_main_property, bool from_file = false);

  const char* root_;
  const char* model_;
  // What the main file holds that the model does not know; written back
  // with it.
  CKeptElements kept_;
};

class CStoneFile : public CWorkPaperFile {
 public:
  CStoneFile(const CStringEx& name, bool eager);
  ~CStoneFile() override;

  [[nodiscard]] CStringEx GetExtension() const override { return ".stone"; }
  [[nodiscard]] CStringEx GetFolderName() const override { return "STONES"; }

  [[nodiscard]] CStoneMainProperty* GetMainProperty();
  [[nodiscard]] CDBStone* GetDBStone() const { return db_stone_.get(); }
  [[nodiscard]] CPropStoneFile* GetPropStoneFile() const { return prop_stone_file_.get(); }

 protected:
  [[nodiscard]] CWorkPaperMainProperty* MainProperty() const override { return main_property_.get(); }
  void CreateMainProperty() override;
  void ReadMainProperty(CXmlDocument& document) override;
  bool WriteMainProperty(CXmlDocument& document) const override;
  void DropModel() override;
  void LoadContentModel() override;
  void SaveContentModel() override;
  [[nodiscard]] const char* ItemElementName() const override { return "Stone-File"; }

 private:
  std::unique_ptr<CStoneMainProperty> main_property_;
  std::unique_ptr<CDBStone> db_stone_;
  std::unique_ptr<CPropStoneFile> prop_stone_file_;
  std::unique_ptr<CStoneMainProperty> loose_property_;
};

class CTemplateFile : public CWorkPaperFile {
 public:
  CTemplateFile(const CStringEx& name, bool eager);
  ~CTemplateFile() override;

  [[nodiscard]] CStringEx GetExtension() const override { return ".template"; }
  [[nodiscard]] CStringEx GetFolderName() const override { return "TEMPLATES"; }

  [[nodiscard]] CTemplateMainProperty* GetMainProperty();
  [[nodiscard]] CDBTemplateFile* GetDBTemplateFile() const { return db_template_.get(); }

 protected:
  [[nodiscard]] CWorkPaperMainProperty* MainProperty() const override { return main_property_.get(); }
  void CreateMainProperty() override;
  void ReadMainProperty(CXmlDocument& document) override;
  bool WriteMainProperty(CXmlDocument& document) const override;
  void DropModel() override;
  void LoadContentModel() override;
  void SaveContentModel() override;
  [[nodiscard]] const char* ItemElementName() const override { return "Template-File"; }

 private:
  std::unique_ptr<CTemplateMainProperty> main_property_;
  std::unique_ptr<CDBTemplateFile> db_template_;
  std::unique_ptr<CTemplateMainProperty> loose_property_;
};

}  // namespace vexo
