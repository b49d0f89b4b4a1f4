/*
 * Declares the in-memory form of the "MainProperty" element, with one shared base and a class each
 * for templates and stones. The base owns the field items and takes part in renames and deletes
 * through four listener interfaces; the subclasses add their own fields, the XML reading and
 * writing, and the table that says where they hold names. The fields are public, but IFSView
 * should change through SetIFSView, because the items carry copies of it. Items enter by copy and
 * are addressed by index, and an index holds only until an earlier item of that list is removed.
 */
#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "foundation/string_ex.h"
#include "model/expression/expression.h"
#include "model/module_item.h"
#include "model/reference_procedure.h"
#include "model/rename_listener.h"
#include "model/typed_object.h"
#include "repository/work_paper_fields.h"

namespace vexo {

// A forward declaration is enough, since the document is only passed by reference here; the source
// file includes the full class.
class CXmlDocument;

// The content format of a template or stone; it names the content file's
// extension and the format add-on.
enum class DataFormatCode : int32_t {
  // These numbers are stored in files as the "DataFormat" attribute, so changing one would change
  // the meaning of existing files.
  kPlainText = 0,
  kHtml = 1,
  kRtf = 2,
  kTagMarkup = 3,
  kDatabase = 4,
  kProperty = 5,
  // Leaves a gap from 6 to 10. Reading accepts the whole range from 0 to 11, so a value in the gap
  // can occur and a switch over the format needs a default.
  kXml = 11,
};

// What the main properties of templates and stones share: name and
// settings, the visibility and tag expressions, and the six owned lists of
// field items. Every key, text, area, link and graphic carries a copy of the
// IFS view.
class CWorkPaperMainProperty : public CTypedObject,
                               public CWorkPaperItem,
                               public CRenameListener2,
                               public CRenameListener3,
                               public CRenameListener4,
                               public CRenameListener5 {
 public:
  // The object owns its items through unique pointers, and a copy would need new items. Declaring
  // these as deleted also suppresses the implicit moves, so an object stays where it was created.
  CWorkPaperMainProperty(const CWorkPaperMainProperty&) = delete;
  CWorkPaperMainProperty& operator=(const CWorkPaperMainProperty&) = delete;
  ~CWorkPaperMainProperty() override;

  [[nodiscard]] CStringEx GetName() const { return Name; }
  // Changes only this field; no reference held elsewhere is updated by it.
  void SetName(const CStringEx& name) { Name = name; }
  [[nodiscard]] CStringEx GetComment() const { return Comment; }
  [[nodiscard]] CStringEx GetAutor() const { return Autor; }
  void SetAutor(const CStringEx& autor) { Autor = autor; }
  [[nodiscard]] CStringEx GetIFSView() const { return IFSView; }
  [[nodiscard]] CStringEx GetIFSTargetEntity() const { return IFSTargetEntity; }
  [[nodiscard]] CStringEx GetStoneOrTemplate() const { return StoneOrTemplate; }
  // Leaves a stone's StoneOrTemplateRef untouched, although that name belongs to the stone or
  // template named here.
  void SetStoneOrTemplate(const CStringEx& name) { StoneOrTemplate = name; }
  // Stays a plain integer because reading admits codes that DataFormatCode does not name.
  [[nodiscard]] int32_t GetDataFormat() const { return DataFormat; }
  // Gives every key, text, area, link and graphic the new name as well.
  void SetIFSView(const CStringEx& view);

  // The Add methods copy the item, attach the copy to this property's module if it has one, and
  // put it at the end of the list. Changing the caller's item afterwards has no effect here.
  void AddConstant(const CWorkPaperConstant& item);
  void AddKey(const CWorkPaperKey& item);
  void AddText(const CWorkPaperText& item);
  void AddArea(const CWorkPaperArea& item);
  void AddLink(const CWorkPaperLink& item);
  void AddGraphic(const CWorkPaperGraphic& item);
  // False means that the index is out of range and nothing was removed. Removal destroys the item,
  // so pointers to it become invalid, and later items move down by one.
  bool RemoveConstant(size_t index) { return RemoveAt(constants, index); }
  bool RemoveKey(size_t index) { return RemoveAt(keys, index); }
  bool RemoveText(size_t index) { return RemoveAt(texts, index); }
  bool RemoveArea(size_t index) { return RemoveAt(areas, index); }
  bool RemoveLink(size_t index) { return RemoveAt(links, index); }
  bool RemoveGraphic(size_t index) { return RemoveAt(graphics, index); }
  // Returns true even when the list was already empty.
  bool RemoveAllConstants() { return RemoveAll(constants); }
  bool RemoveAllKeys() { return RemoveAll(keys); }
  bool RemoveAllTexts() { return RemoveAll(texts); }
  bool RemoveAllAreas() { return RemoveAll(areas); }
  bool RemoveAllLinks() { return RemoveAll(links); }
  bool RemoveAllGraphics() { return RemoveAll(graphics); }
  // The pointer belongs to the list and stays valid until that constant is removed; null for an
  // index past the end.
  [[nodiscard]] CWorkPaperConstant* GetConstant(size_t index) const;
  // Adds to the vector without clearing it.
  void GetConstantNames(std::vector<CStringEx>& names) const;

  [[nodiscard]] CStringEx ItemWorkPaperName() const override { return Name; }

  CStringEx Name;
  CStringEx Comment;
  CStringEx Autor;
  // Assigning this directly leaves the items with the old view; SetIFSView updates both.
  CStringEx IFSView;
  // Stored apart from the name, as are the two other Use flags, so switching it off does not lose
  // the name.
  bool UseIFSView = true;
  CStringEx IFSTargetEntity;
  bool UseIFSTargetEntity = true;
  CStringEx StoneOrTemplate;
  bool UseStoneOrTemplate = true;
  // Limited to 0..6 when read from XML; code that sets it directly gets no check.
  int32_t WorkPaperCopyType = 0;
  int32_t WorkPaperProcessingMode = 0;
  CExpression visibility{ExpressionKind::kVisibilityCondition};
  CExpression tag{ExpressionKind::kTagAssignment};
  // The default corresponds to kPlainText.
  int32_t DataFormat = 0;
  // Starts at 1, but a stored value outside 0..5 is read as 0, so both must be expected.
  int32_t View1 = 1;
  int32_t View2 = 0;
  // Read without a range check, unlike the views and the data format.
  int32_t SourceViewActive = 1;

  // Holding the items by pointer keeps their addresses stable while the vector grows, so a pointer
  // from GetConstant survives later additions.
  std::vector<std::unique_ptr<CWorkPaperConstant>> constants;
  std::vector<std::unique_ptr<CWorkPaperKey>> keys;
  std::vector<std::unique_ptr<CWorkPaperText>> texts;
  std::vector<std::unique_ptr<CWorkPaperArea>> areas;
  std::vector<std::unique_ptr<CWorkPaperLink>> links;
  std::vector<std::unique_ptr<CWorkPaperGraphic>> graphics;

  // Names that the main property holds: constants, ER fields, entities and
  // variables in its expressions; the IFS, target entity and stone or
  // template that it names.
  void ApplyProjectConstantRename(const CStringEx& old_name, const CStringEx& new_name, CReferenceHit& hit) override;
  // Changes come in pairs: the Find method receives the whole collection of hits, the Apply method
  // a single one.
  void FindProjectConstantRename(const CStringEx& old_name, const CStringEx& new_name, ReferenceHits& hits) override;
  void ApplyProjectConstantDelete(const CStringEx& name, CReferenceHit& hit) override;
  void FindProjectConstantDelete(const CStringEx& name, ReferenceHits& hits) override;
  // A field name alone is ambiguous, so model and table come with it.
  void ApplyERFieldRename(const CStringEx& model, const CStringEx& table, const CStringEx& old_name,
                          const CStringEx& new_name, CReferenceHit& hit) override;
  void FindERFieldRename(const CStringEx& model, const CStringEx& table, const CStringEx& old_name,
                         const CStringEx& new_name, ReferenceHits& hits) override;
  void ApplyERFieldDelete(const CStringEx& model, const CStringEx& table, const CStringEx& name,
                          CReferenceHit& hit) override;
  void FindERFieldDelete(const CStringEx& model, const CStringEx& table, const CStringEx& name,
                         ReferenceHits& hits) override;
  void ApplyIFSRename(const CStringEx& old_name, const CStringEx& new_name, CReferenceHit& hit) override;
  void FindIFSRename(const CStringEx& old_name, const CStringEx& new_name, ReferenceHits& hits) override;
  void ApplyIFSDelete(const CStringEx& name, CReferenceHit& hit) override;
  void FindIFSDelete(const CStringEx& name, ReferenceHits& hits) override;
  // The IFS tells apart entities that have the same name in different views.
  void ApplyEntityRename(const CStringEx& ifs, const CStringEx& old_name, const CStringEx& new_name,
                         CReferenceHit& hit) override;
  void FindEntityRename(const CStringEx& ifs, const CStringEx& old_name, const CStringEx& new_name,
                        ReferenceHits& hits) override;
  void ApplyEntityDelete(const CStringEx& ifs, const CStringEx& name, CReferenceHit& hit) override;
  void FindEntityDelete(const CStringEx& ifs, const CStringEx& name, ReferenceHits& hits) override;
  // Variables are scoped by both IFS and entity; a match on the variable's name alone is not
  // enough.
  void ApplyVariableRename(const CStringEx& ifs, const CStringEx& entity, const CStringEx& old_name,
                           const CStringEx& new_name, CReferenceHit& hit) override;
  void FindVariableRename(const CStringEx& ifs, const CStringEx& entity, const CStringEx& old_name,
                          const CStringEx& new_name, ReferenceHits& hits) override;
  void ApplyVariableDelete(const CStringEx& ifs, const CStringEx& entity, const CStringEx& name,
                           CReferenceHit& hit) override;
  void FindVariableDelete(const CStringEx& ifs, const CStringEx& entity, const CStringEx& name,
                          ReferenceHits& hits) override;
  void ApplyStoneOrTemplateRename(const CStringEx& old_name, const CStringEx& new_name, CReferenceHit& hit) override;
  void FindStoneOrTemplateRename(const CStringEx& old_name, const CStringEx& new_name, ReferenceHits& hits) override;
  void ApplyStoneOrTemplateDelete(const CStringEx& name, CReferenceHit& hit) override;
  void FindStoneOrTemplateDelete(const CStringEx& name, ReferenceHits& hits) override;

 protected:
  // Where a main property holds names: its hit kind, the place codes of its
  // IFS view, target entity and stone or template, and its expressions in
  // index order with their place codes.
  struct ReferenceTable {
    int32_t kind;
    int32_t ifs_place;
    int32_t entity_place;
    int32_t stone_place;
    // The pointers do not own the expressions, so the table must not outlive the property whose
    // expressions it lists.
    std::vector<std::pair<CExpression*, int32_t>> expressions;
  };
  // Each subclass supplies its own table, as the places and expressions differ. It is not const
  // because it hands out expressions that can be changed.
  [[nodiscard]] virtual ReferenceTable GetReferenceTable() = 0;
  [[nodiscard]] HitHeader MakeHitHeader(ListenerIdentity owner) const;
  // The expressions numbered from the first index on.
  [[nodiscard]] std::vector<ExpressionSite> ExpressionSites(int32_t first_index);
  // Takes the same numbering as ApplyToExpressions; both need the same first index for a number to
  // lead to the same expression.
  void FindInExpressions(const NameQuery& query, int32_t first_index, ListenerIdentity owner, ReferenceHits& hits);
  void ApplyToExpressions(const CReferenceHit& hit, int32_t first_index, ListenerIdentity owner,
                          const CStringEx& old_name, const CStringEx& new_name);
  // Protected because only the subclasses know which kind, code and owner kind belong together.
  CWorkPaperMainProperty(WorkPaperItemKind kind, ListenerCode code, FieldOwnerKind owner_kind, CModuleObject* module);

  // The six containers, written also when empty.
  void WriteLists(CXmlDocument& document) const;
  // Empties the lists, then reads the containers that are there.
  void ReadLists(CXmlDocument& document);

 private:
  template <class List>
  static bool RemoveAt(List& list, size_t index) {
    // The index is unsigned, so a negative number passed by mistake turns into a huge one and is
    // rejected here. The check also guards the cast below.
    if (index >= list.size()) return false;
    // Removing index 1 from a, b, c leaves a, c, with c now at index 1. Remove several items from
    // the highest index down.
    list.erase(list.begin() + static_cast<std::ptrdiff_t>(index));
    return true;
  }
  template <class List>
  static bool RemoveAll(List& list) {
    list.clear();
    return true;
  }
  // Defined in the source file, next to the Add methods that use it.
  template <class Item, class List>
  void Append(List& list, const Item& item, bool takes_view);

  // Passed as an integer to each key, text, area, link and graphic that ReadLists creates.
  FieldOwnerKind owner_kind_;
};

// The main property of a template.
class CTemplateMainProperty : public CWorkPaperMainProperty {
 public:
  // The module becomes the owner that items are built with or attached to.
  explicit CTemplateMainProperty(CModuleObject* module);
  ~CTemplateMainProperty() override;

  [[nodiscard]] CStringEx GetSymbolicDBName() const { return SymbolicDBName; }
  void SetSymbolicDBName(const CStringEx& name) { SymbolicDBName = name; }

  // Adds and fills "MainProperty"; false only when it cannot be added.
  bool WriteXML(CXmlDocument& document) const;
  // Reads the entered "MainProperty" element.
  void ReadXML(CXmlDocument& document);
  // Static, so that a name can be read before any property exists. The cursor must already be
  // inside "MainProperty".
  static bool ReadName(CXmlDocument& document, CStringEx& name);

  // Reading limits this to 0..2 and SaveTemplateInFormat to 0..20, with 0 for anything else;
  // TemplateFileIcon has no limit.
  int32_t TargetForTemplate = 0;
  int32_t SaveTemplateInFormat = 0;
  int32_t TemplateFileIcon = 0;
  // These three and db_name exist beside the inherited visibility and tag, which gives a template
  // six expressions against a stone's two.
  CExpression file_show_name{ExpressionKind::kTemplateFileShowNameAssignment};
  CExpression file_name{ExpressionKind::kTemplateFileAssignment};
  CExpression folder{ExpressionKind::kTemplateFolderAssignment};
  CStringEx SymbolicDBName;
  CExpression db_name{ExpressionKind::kTemplateDBNameAssignment};

  // The symbolic database that the template names.
  void ApplyDatabaseRename(const CStringEx& old_name, const CStringEx& new_name, CReferenceHit& hit) override;
  // Belongs to the template alone, since a stone has no symbolic database name.
  void FindDatabaseRename(const CStringEx& old_name, const CStringEx& new_name, ReferenceHits& hits) override;
  void ApplyDatabaseDelete(const CStringEx& name, CReferenceHit& hit) override;
  void FindDatabaseDelete(const CStringEx& name, ReferenceHits& hits) override;

 protected:
  // An expression added to this class needs its entry in the table as well, because names are
  // looked up in the expressions listed there.
  [[nodiscard]] ReferenceTable GetReferenceTable() override;
};

// The main property of a stone.
class CStoneMainProperty : public CWorkPaperMainProperty {
 public:
  explicit CStoneMainProperty(CModuleObject* module);
  ~CStoneMainProperty() override;

  [[nodiscard]] CStringEx GetStoneOrTemplateRef() const { return StoneOrTemplateRef; }
  void SetStoneOrTemplateRef(const CStringEx& name) { StoneOrTemplateRef = name; }
  [[nodiscard]] CStringEx GetAddOnValue() const { return AddOnValue; }

  // Adds and enters the element itself, so the cursor must stand at its parent; false means that
  // nothing was written.
  bool WriteXML(CXmlDocument& document) const;
  // Expects the cursor inside "MainProperty" and replaces all six lists, which destroys the
  // previous items.
  void ReadXML(CXmlDocument& document);
  static bool ReadName(CXmlDocument& document, CStringEx& name);

  // Has meaning only together with StoneOrTemplate, which is why the listener methods below take
  // both names.
  CStringEx StoneOrTemplateRef;
  CStringEx AddOnValue;

  // The name inside the stone or template that the stone names.
  void ApplyStoneOrTemplateRefRename(const CStringEx& stoneOrTemplate, const CStringEx& old_name,
                                     const CStringEx& new_name, CReferenceHit& hit) override;
  void FindStoneOrTemplateRefRename(const CStringEx& stoneOrTemplate, const CStringEx& old_name,
                                    const CStringEx& new_name, ReferenceHits& hits) override;
  void ApplyStoneOrTemplateRefDelete(const CStringEx& stoneOrTemplate, const CStringEx& name,
                                     CReferenceHit& hit) override;
  void FindStoneOrTemplateRefDelete(const CStringEx& stoneOrTemplate, const CStringEx& name,
                                    ReferenceHits& hits) override;

 protected:
  [[nodiscard]] ReferenceTable GetReferenceTable() override;
};

}  // namespace vexo
