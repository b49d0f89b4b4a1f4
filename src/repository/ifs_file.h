#pragma once

#include <memory>
#include <string>
#include <vector>

#include "foundation/xml_document.h"
#include "foundation/xml_kept_elements.h"
#include "model/ifs/ifs_main_property.h"
#include "model/ifs/ifs_node.h"
#include "model/module_object.h"
#include "repository/module_file.h"

namespace vexo {

// The file of an IFS in "INFO": its main property and entities, always read
// whole, and regenerated from the model on every save.
class CIFSFile : public CModuleFile {
 public:
  CIFSFile(const CStringEx& name, bool eager);
  ~CIFSFile() override;

  [[nodiscard]] CStringEx GetExtension() const override { return ".ifs"; }
  [[nodiscard]] CStringEx GetFolderName() const override { return "INFO"; }
  void SetName(const CStringEx& name) override;

  bool LoadFromProject(const CStringEx& project_folder, CXmlDocument& project, const CStringEx& archive_path);
  bool SaveToProject(const CStringEx& project_folder, CXmlDocument* project);

  [[nodiscard]] static CStringEx ReadNameFromText(const std::string& text);
  [[nodiscard]] CIFSMainProperty* GetMainProperty();
  [[nodiscard]] const std::string& GetText() const { return xml_text_; }
  void RegenerateText();
  void Reload();
  void ClearModel(bool regenerate);

  [[nodiscard]] CIFSNode* GetEntity(size_t index);
  [[nodiscard]] CIFSNode* FindEntity(const CStringEx& name);
  [[nodiscard]] CIFSNode* GetMainEntity();
  [[nodiscard]] size_t GetEntityCount() const { return nodes_.size(); }
  [[nodiscard]] CIFSModule& GetModule() { return module_; }

 private:
  // Entities read from the text while the cache is empty; the item keeps
  // them until its model is rebuilt.
  std::vector<std::unique_ptr<CIFSNode>> ReadAllEntities();

  CIFSModule module_;
  std::string xml_text_;
  std::unique_ptr<CIFSMainProperty> main_property_;
  std::vector<std::unique_ptr<CIFSNode>> nodes_;
  std::vector<std::unique_ptr<CIFSNode>> loose_nodes_;
  std::vector<std::unique_ptr<CIFSMainProperty>> loose_properties_;
  bool reloading_ = false;
  [[maybe_unused]] bool eager_;  // kept as given; an IFS file is always read whole
  bool malformed_ = false;
  // What the file holds that the model does not know; written back with it.
  CKeptElements kept_;
};

}  // namespace vexo
