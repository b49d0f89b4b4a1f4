#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "foundation/string_ex.h"
#include "foundation/typed_value.h"
#include "foundation/xml_kept_elements.h"
#include "model/expression/expression.h"
#include "model/module_item.h"
#include "model/reference_procedure.h"
#include "model/rename_listener.h"
#include "model/typed_object.h"
#include "platform/os/wrapper_store.h"

namespace vexo {

class CPropStone;
class CPropStoneFile;
class CXmlDocument;

// One property of a property stone ("Property").
class CPropStoneProperty {
 public:
  // A type code that is not a multiple of 110 is taken as 0.
  explicit CPropStoneProperty(int32_t stone_type);

  [[nodiscard]] CTypedValue GetValue() const { return value_; }
  // Marks the owner modified.
  void SetValue(const CTypedValue& value);
  // Everything but owner and stone type; null does nothing.
  void CopyValues(const CPropStoneProperty* other);

  bool WriteXML(CXmlDocument& document) const;
  bool ReadXML(CXmlDocument& document);

  // The name and the value come first: a look-up by name reads them, and
  // the expression only when the stone is computed.
  CPropStone* owner = nullptr;
  CStringEx InternalName;
  int32_t stone_type;
  int32_t Property = -1;
  int32_t PropertyType = 0;
  int32_t PropertyFunction = 0;

 private:
  CTypedValue value_;

 public:
  CExpression expression{ExpressionKind::kPropStonePropertyAssignment};
};

// A typed list of named properties ("Properties" with "PropGroup").
class CPropStone : public CTypedObject,
                   public CWorkPaperItem,
                   public CRenameListener2,
                   public CRenameListener3,
                   public CRenameListener4 {
 public:
  explicit CPropStone(CModuleObject* module);
  // Without a module, with the type's properties.
  CPropStone(int32_t type, bool with_defaults);
  // Joins the other's module.
  CPropStone(const CPropStone& other);
  CPropStone& operator=(const CPropStone&) = delete;
  ~CPropStone() override;

  // False for a code that is not a multiple of 110 up to 1979 or not in the
  // type table (the properties are then gone).
  bool SetType(int32_t type, bool with_defaults);
  [[nodiscard]] int32_t GetType() const { return type_; }
  bool AddProperty(const CPropStoneProperty* property);
  void DeleteProperties(bool keep_name);
  void CopyFrom(const CPropStone* other);
  [[nodiscard]] CPropStoneProperty* FindProperty(const CStringEx& internal_name) const;
  bool GetPropertyValue(const CStringEx& internal_name, CTypedValue& value) const;
  bool GetPropertyValueByCode(int32_t code, CTypedValue& value) const;
  bool SetPropertyValue(const CStringEx& internal_name, const CTypedValue& value);
  [[nodiscard]] int32_t GetTypeCategory() const;
  // Computes a file property from the path in the nearest ordinary property
  // before it.
  bool ApplyPropertyFunction(size_t index);
  // The properties in order; they may be set through a const stone, as its
  // look-ups allow.
  [[nodiscard]] std::span<CPropStoneProperty> properties() const { return properties_; }

  bool WriteXML(CXmlDocument& document);
  bool ReadXML(CXmlDocument& document);

  [[nodiscard]] bool IsModified() const { return modified_; }
  void SetModified() override { modified_ = true; }

  // Constants, ER fields, entities and variables in the properties'
  // expressions; the extra name of the rename finds is not used.
  void ApplyProjectConstantRename(const CStringEx& old_name, const CStringEx& new_name, CReferenceHit& hit) override;
  void FindProjectConstantRename(const CStringEx& old_name, const CStringEx& new_name, ReferenceHits& hits) override;
  void ApplyProjectConstantDelete(const CStringEx& name, CReferenceHit& hit) override;
  void FindProjectConstantDelete(const CStringEx& name, ReferenceHits& hits) override;
  void ApplyERFieldRename(const CStringEx& model, const CStringEx& table, const CStringEx& old_name,
                          const CStringEx& new_name, CReferenceHit& hit) override;
  void FindERFieldRename(const CStringEx& model, const CStringEx& table, const CStringEx& old_name,
                         const CStringEx& new_name, ReferenceHits& hits) override;
  void ApplyERFieldDelete(const CStringEx& model, const CStringEx& table, const CStringEx& name,
                          CReferenceHit& hit) override;
  void FindERFieldDelete(const CStringEx& model, const CStringEx& table, const CStringEx& name,
                         ReferenceHits& hits) override;
  void ApplyEntityRename(const CStringEx& ifs, const CStringEx& old_name, const CStringEx& new_name,
                         CReferenceHit& hit) override;
  void FindEntityRename(const CStringEx& ifs, const CStringEx& old_name, const CStringEx& new_name,
                        ReferenceHits& hits) override;
  void ApplyEntityDelete(const CStringEx& ifs, const CStringEx& name, CReferenceHit& hit) override;
  void FindEntityDelete(const CStringEx& ifs, const CStringEx& name, ReferenceHits& hits) override;
  void ApplyVariableRename(const CStringEx& ifs, const CStringEx& entity, const CStringEx& old_name,
                           const CStringEx& new_name, CReferenceHit& hit) override;
  void FindVariableRename(const CStringEx& ifs, const CStringEx& entity, const CStringEx& old_name,
                          const CStringEx& new_name, ReferenceHits& hits) override;
  void ApplyVariableDelete(const CStringEx& ifs, const CStringEx& entity, const CStringEx& name,
                           CReferenceHit& hit) override;
  void FindVariableDelete(const CStringEx& ifs, const CStringEx& entity, const CStringEx& name,
                          ReferenceHits& hits) override;

  CPropStoneFile* owner = nullptr;

 private:
  void FindInProperties(const NameQuery& query, int32_t listener_code, ListenerIdentity owner, ReferenceHits& hits);
  void ApplyToProperty(const CReferenceHit& hit, ListenerIdentity owner, const CStringEx& old_name,
                       const CStringEx& new_name);

  int32_t type_ = -1;
  // Side by side, so that a look-up by name walks one block. A property
  // pointer holds until the next property is added or deleted.
  // Beside the stone's worker, in the wrapper store.
  mutable std::vector<CPropStoneProperty, CWrapperStoreAllocator<CPropStoneProperty>> properties_;
  bool modified_ = false;
};

// A stone of one of the typed codes, made from a container's stone.
class CTypedPropStone : public CPropStone {
 public:
  CTypedPropStone(int32_t type, const CPropStone* source) : CPropStone(type, true), source_(source) {}
  [[nodiscard]] const CPropStone* GetSource() const { return source_; }

 private:
  const CPropStone* source_;
};

// One class per typed code, each built with its type and default texts.
template <int32_t Code>
class CPropStoneOfType : public CTypedPropStone {
 public:
  static constexpr int32_t kType = Code;
  explicit CPropStoneOfType(const CPropStone* source) : CTypedPropStone(Code, source) {}
  ~CPropStoneOfType() override = default;
};
using CPropStoneExcel = CPropStoneOfType<110>;
using CPropStoneWord = CPropStoneOfType<220>;
using CPropStonePdf = CPropStoneOfType<330>;
using CPropStoneUnzip = CPropStoneOfType<440>;
using CPropStoneZip = CPropStoneOfType<550>;
using CPropStoneFtp = CPropStoneOfType<660>;
using CPropStoneCommandFile = CPropStoneOfType<770>;
using CPropStoneSmtp = CPropStoneOfType<880>;
using CPropStoneOutlook = CPropStoneOfType<990>;
using CPropStoneEncoding = CPropStoneOfType<1100>;
using CPropStoneEncryption = CPropStoneOfType<1210>;
using CPropStoneFileMove = CPropStoneOfType<1320>;
using CPropStoneFileCopy = CPropStoneOfType<1430>;
using CPropStoneFileDelete = CPropStoneOfType<1540>;
using CPropStoneInDesignDocument = CPropStoneOfType<1650>;

// A stone's content when it is a property stone ("PropStoneFile").
class CPropStoneFile : public CTypedObject, public CWorkPaperItem {
 public:
  explicit CPropStoneFile(CModuleObject* module);
  ~CPropStoneFile() override;

  bool SaveToString(std::string& text);
  bool LoadFromString(const std::string& text);
  [[nodiscard]] CPropStone& GetStone() { return stone_; }
  [[nodiscard]] bool IsModified() const { return modified_ || stone_.IsModified(); }

 private:
  CPropStone stone_;
  bool modified_ = false;
  // What the content file holds that the model does not know; written back
  // with it.
  CKeptElements kept_;
};

// Property stones of an IFS or a processor, and the typed objects handed out
// from them ("PropStones").
class CPropStoneContainer {
 public:
  bool AddPropStone(const CPropStone* stone);
  bool DeleteAllPropStones();
  bool DeleteAllTypedPropStones();
  bool LoadFromString(const std::string& text);
  bool SaveToString(std::string& text) const;
  // The first stone of the type, or with a previous result the next one; a
  // typed object owned by the container.
  CPropStone* GetPropStoneByType(int32_t type, const CPropStone* previous);
  [[nodiscard]] const std::vector<std::unique_ptr<CPropStone>>& stones() const { return stones_; }

 private:
  std::vector<std::unique_ptr<CPropStone>> stones_;
  std::vector<std::unique_ptr<CPropStone>> typed_;
};

}  // namespace vexo
