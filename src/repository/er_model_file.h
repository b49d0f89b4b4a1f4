#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "foundation/xml_document.h"
#include "foundation/xml_kept_elements.h"
#include "model/er/er_main_property.h"
#include "model/er/er_node.h"
#include "model/module_object.h"
#include "repository/module_file.h"

namespace vexo {

// The file of an ER model in "ERMOD". Eagerly loaded, all nodes are read at
// once and every save regenerates the text from the model. Lazily loaded
// (as runs load), nodes are read on first use in file order from one parse
// of the text, and the file is saved as it was read.
class CERModelFile : public CModuleFile {
 public:
  CERModelFile(const CStringEx& name, bool eager);
  ~CERModelFile() override;

  [[nodiscard]] CStringEx GetExtension() const override { return ".er"; }
  [[nodiscard]] CStringEx GetFolderName() const override { return "ERMOD"; }
  void SetName(const CStringEx& name) override;

  bool LoadFromProject(const CStringEx& project_folder, CXmlDocument& project, const CStringEx& archive_path);
  bool SaveToProject(const CStringEx& project_folder, CXmlDocument* project);

  [[nodiscard]] static CStringEx ReadNameFromText(const std::string& text);
  [[nodiscard]] CERMainProperty* GetMainProperty();
  void SetXMLText(const std::string& text);
  [[nodiscard]] const std::string& GetXMLText();
  void RegenerateText();
  void Reload();
  void ClearModel(bool regenerate);

  [[nodiscard]] CERNode* GetNode(size_t index);
  [[nodiscard]] CERNode* FindNode(const CStringEx& name);
  // Null in lazy mode.
  CERNode* CreateNode();
  void CollectNodeNames(std::vector<CStringEx>& names);
  void CopyFrom(CERModelFile* other);

  [[nodiscard]] bool IsEager() const { return eager_; }
  [[nodiscard]] CERModelModule& GetModule() { return module_; }
  [[nodiscard]] size_t GetCachedNodeCount() const { return nodes_.size(); }

 private:
  // Reads the next "Node" of the lazy walk into the cache; false at the end.
  bool ReadNextNode();
  void StartNodeWalk();
  void AppendNode(std::unique_ptr<CERNode> node);
  // The cached node of a name, through the index; a stale entry (a node
  // renamed since) falls back to a scan of the cache.
  [[nodiscard]] CERNode* FindCached(const CStringEx& name);

  CERModelModule module_;
  std::string xml_text_;
  std::unique_ptr<CERMainProperty> main_property_;
  std::vector<std::unique_ptr<CERNode>> nodes_;
  std::unordered_map<std::string, CERNode*> first_by_name_;
  std::vector<std::unique_ptr<CERMainProperty>> loose_properties_;  // handed out without a loaded model
  bool reloading_ = false;
  bool eager_;
  bool malformed_ = false;
  // What the file holds that the model does not know; written back with it.
  CKeptElements kept_;
  // The one parse of the text for the lazy walk, positioned after the last
  // node read, or null before the walk starts.
  std::unique_ptr<CXmlDocument> walk_;
  bool walk_done_ = false;
};

}  // namespace vexo
