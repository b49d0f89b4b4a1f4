#pragma once

#include <string>
#include <vector>

#include "engine/run/execution_listener.h"
#include "engine/run/executor.h"

namespace vexo::test {

// A small shop as a project folder: an ER model of Category and Product over
// the SQLite file shop.db, and the IFS "Catalogue" whose main entity
// Categories runs Products for each category through the relation CatProd.
struct ShopProject {
  std::string product_condition;  // infix main condition of Products
  std::string product_where;      // WhereClause of Products
  bool dont_optimize = false;
  // Products read the main entity's temporary global table Tmp, shaped like Product.
  bool products_from_global_table = false;
  bool main_global_table = false;                  // Tmp without Products reading it
  std::string global_table_structure = "Product";  // the ER table that Tmp is shaped like
  bool global_table_temporary = true;              // false: Tmp is the table itself
  std::string products_table = "Product";
  // An exit condition of Categories, and the branch (3 true, 4 false) that runs Products.
  std::string categories_exit;
  int products_branch = 3;
  // Products run the IFS Other (main entity Once, no rows) on each true row.
  bool products_run_sub_ifs = false;
  std::string sub_ifs = "Other";
  // Infix target and value of one assignment of Products, when set.
  std::string assign_target;
  std::string assign_value;
  std::string sql = "";  // statements that fill shop.db
  // Further XML: ER nodes, IFS nodes, connections to children of
  // Categories, attributes and elements of Products, and children of the
  // IFS's main property.
  std::string extra_er_nodes;
  std::string extra_ifs_nodes;
  std::string categories_children;
  std::string products_attributes;
  std::string products_elements;  // after the main condition
  std::string products_lists;     // after the assignments
  std::string ifs_main_property;
  std::string ifs_main_attributes;
  std::string er_model_name = "Shop";   // the IFS's ER model
  std::string db_reference = "ShopDB";  // the ER model's database definition
  std::string project_constants;        // "ProjectConstants" element
  std::string project_attributes;       // further attributes of the project file's root
  // Property stones of the project: name and "PropStoneFile" text.
  std::vector<std::pair<std::string, std::string>> prop_stones;
  // Database stones of the project: name and "DBStoneFile" text.
  std::vector<std::pair<std::string, std::string>> db_stones;

  // Writes the folder and the database; returns the project file's path.
  std::string WriteTo(const std::string& folder) const;
};

// Helpers for writing project files by hand: an attribute value, a stored
// expression element from its infix text (nothing for an empty one), a file.
[[nodiscard]] std::string XmlEscaped(const std::string& text);
[[nodiscard]] std::string ExpressionElement(const std::string& element, const std::string& infix);
void WriteBytes(const std::string& path, const std::string& bytes);

// The statements of the standard small shop.
std::string StandardShopSql();

// A listener that keeps what it is told.
class RecordingListener final : public engine::CExecutionListener {
 public:
  struct Message {
    uint32_t parent;
    uint32_t handle;
    COutEntry entry;
  };

  bool OnRunStart() override { return true; }
  uint32_t OnMessage(uint32_t parent, const COutEntry& entry) override;
  bool SetMessageSource(uint32_t handle, int32_t source) override;
  bool SetMessageTexts(uint32_t handle, const CStringEx& text, const CStringEx& description) override;
  bool AppendMessageText(uint32_t handle, const CStringEx& text) override;
  bool OnHit(const CHitEntry&, bool) override { return true; }
  bool OnResultFile(const CStringEx& name, const CGeneratedFileInfo& file) override;
  void OnIFSStart(const CStringEx& name) override { started.push_back(name); }
  void OnIFSEnd(const CStringEx& name) override { ended.push_back(name); }
  void PushProgressRange(int32_t) override { ++depth; }
  void PopProgressRange() override { --depth; }
  void StepProgress() override {}
  void OnProgressStatus(uint32_t, uint32_t, const CStringEx&, const CStringEx&, const CStringEx&) override {}

  // The texts of the messages with this keyword, in order.
  [[nodiscard]] std::vector<std::string> TextsOf(const std::string& keyword) const;
  [[nodiscard]] std::vector<std::string> AllTexts() const;
  [[nodiscard]] std::vector<std::string> DescriptionsOf(const std::string& keyword) const;

  std::vector<Message> messages;
  std::vector<CGeneratedFileInfo> files;
  std::vector<CStringEx> started;
  std::vector<CStringEx> ended;
  int depth = 0;
};

// One production run of an IFS of a project, with messages, a recording
// listener and, when a path is given, a log.
struct ShopRun {
  struct Options {
    std::string ifs = "Catalogue";
    std::string log;
    std::string overridden_conditions;
  };
  explicit ShopRun(const std::string& project) : ShopRun(project, Options()) {}
  ShopRun(const std::string& project, const Options& options);

  engine::CExecutor executor{60, false, true, nullptr, nullptr};
  RecordingListener listener;
  bool opened = false;
  bool result = false;
};

// The row descriptions of the true rows ("Hauptbedingung (n)") of an entity.
std::vector<std::string> TrueRows(const RecordingListener& listener, const std::string& entity);

}  // namespace vexo::test
