#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/string_ex.h"
#include "foundation/xml_document.h"

namespace vexo {

class CDBCursorSQLite;
class CDBDatabaseSQLite;
class CDBDatabaseXML;
class CERModelFile;
class CERNode;

// The loader's error codes; they become the native code of the cursor.
enum class XmlLoadError : int32_t {
  kNone = 0,
  kFileNotFound = 2,
  kNotLoaded = 7,
  kNotWellFormed = 8,
  kPathNotFound = 9,
  kPathNotSupported = 10,
  kHierarchy = 13,
  kOtherFile = 16,
  kNotChildPath = 17,
};

// Removes every "[...]" from an element path.
[[nodiscard]] CStringEx RemovePositions(const CStringEx& path);
// The part before and after the last "/"; false when either is empty.
bool SplitElementPath(const CStringEx& path, CStringEx& parent, CStringEx& last);
// The number in the last "[...]" of a path ending with "]"; else 1.
[[nodiscard]] int32_t GetElementPosition(const CStringEx& path);

// One table of a tree of tables joined by hierarchy relations; it owns its
// children and loads its rows from the tree's XML file into the mirror.
class CXmlTableNode {
 public:
  CXmlTableNode(CERModelFile* model, CERNode* node, CXmlTableNode* parent);
  ~CXmlTableNode();
  CXmlTableNode(const CXmlTableNode&) = delete;
  CXmlTableNode& operator=(const CXmlTableNode&) = delete;

  // Builds the subtree below this table; a table that stands in a second
  // hierarchy relation, or again among its own ancestors, fails with 13.
  bool BuildChildren();
  bool ClearTables();
  bool LoadXmlTable();
  [[nodiscard]] bool ContainsTable(const CStringEx& name) const;
  // Some table of the tree has a file and a path and is not loaded yet.
  [[nodiscard]] bool NeedsLoad() const;
  void MarkLoaded() const;

  void SetDatabase(CDBDatabaseXML* database);
  bool SetMirror(CDBDatabaseSQLite* mirror);
  void SetFolder(const CStringEx& folder);

  [[nodiscard]] CStringEx GetTableName() const;
  [[nodiscard]] int32_t GetErrorCode() const { return error_code_; }
  [[nodiscard]] const CStringEx& GetErrorText() const { return error_text_; }

 private:
  bool Fail(XmlLoadError code, const CStringEx& text);
  bool FailFrom(const CXmlTableNode& other);
  bool FailFromCursor();
  [[nodiscard]] bool HasSource() const;
  [[nodiscard]] CXmlDocument& Document();
  // Makes the element that holds the rows current; child tables search below
  // their parent's current row only.
  bool FindParentElement(CStringEx& last_name, CStringEx& base);
  // base is the path of the element that holds the rows, positions included.
  bool LoadRows(const CStringEx& last_name, const CStringEx& base);
  [[nodiscard]] CStringEx ReadFieldValue(const CStringEx& field_name);

  CERModelFile* model_;
  CERNode* node_;
  CXmlTableNode* parent_;
  std::vector<std::unique_ptr<CXmlTableNode>> children_;
  CDBDatabaseXML* database_ = nullptr;
  CDBDatabaseSQLite* mirror_ = nullptr;
  CDBCursorSQLite* cursor_ = nullptr;  // owned; linked into the mirror's list
  CStringEx folder_;
  CStringEx file_path_;
  CStringEx row_path_;
  CStringEx current_row_path_;
  int32_t current_position_ = 0;
  std::unique_ptr<CXmlDocument> document_;  // a root's only
  int32_t error_code_ = 0;
  CStringEx error_text_;
};

// Builds the trees of tables that a query needs and loads those not loaded
// yet, each tree in one transaction. Made for one cursor Open.
class CXmlTableLoader {
 public:
  explicit CXmlTableLoader(CERModelFile* model) : model_(model) {}

  bool SetTable(const CStringEx& name);
  bool SetTables(const std::vector<CStringEx>& names);
  void SetDatabase(CDBDatabaseXML* database);
  [[nodiscard]] bool NeedsLoad() const;
  bool SetMirror(CDBDatabaseSQLite* mirror);
  void SetFolder(const CStringEx& folder);
  // Clears and loads the trees that need it, each in one transaction, and
  // marks their tables as loaded.
  bool LoadNeeded();

  [[nodiscard]] int32_t GetErrorCode() const { return error_code_; }
  [[nodiscard]] const CStringEx& GetErrorText() const { return error_text_; }

 private:
  bool FailFrom(const CXmlTableNode& node);
  bool LoadTree(CXmlTableNode& root);

  CERModelFile* model_;
  std::vector<std::unique_ptr<CXmlTableNode>> roots_;
  CDBDatabaseXML* database_ = nullptr;
  CDBDatabaseSQLite* mirror_ = nullptr;
  int32_t error_code_ = 0;
  CStringEx error_text_;
};

}  // namespace vexo
