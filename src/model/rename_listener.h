#pragma once

#include <cstdint>

#include "foundation/string_ex.h"
#include "model/reference_hit.h"
#include "model/sync_engine_base.h"

namespace vexo {

class CERParam;
class CERRelation;

// The rename listeners through which a rename or delete of a name reaches
// every object that holds it. Operations come in groups, one per kind of
// name: a find records hits, the matching apply consumes them, and a
// references find lists uses without changing anything (it forwards to the
// delete find). Every operation does nothing unless a class overrides it.
// The constructor registers the listener when a reference registry exists;
// none is created in this system.

// Listener code of each implementing class; it goes into every hit.
using ListenerCode = int32_t;

// A number per listener object and interface, never given twice in a process;
// hits carry it so that an object recognises its own hits without anyone
// holding a pointer that could dangle.
[[nodiscard]] ListenerIdentity NextListenerIdentity();

class CRenameListener1 : public virtual CSyncEngineBase {
 public:
  explicit CRenameListener1(ListenerCode code);
  CRenameListener1(const CRenameListener1& other);
  // Assignment keeps the listener's own identity.
  CRenameListener1& operator=(const CRenameListener1& other) {
    code_ = other.code_;
    return *this;
  }
  ~CRenameListener1() override;
  [[nodiscard]] ListenerCode GetListenerCode() const { return code_; }
  // The identity that this object's hits carry through this interface.
  [[nodiscard]] ListenerIdentity GetListenerIdentity() const { return identity_; }

  virtual void SetModified() {}
  // Whether the object bears a name: as a table, a field, an entity, or as
  // itself. Each class answers the one that concerns it.
  [[nodiscard]] virtual bool IsTableNamed(const CStringEx& /*name*/) const { return false; }
  [[nodiscard]] virtual bool IsFieldNamed(const CStringEx& /*name*/) const { return false; }
  [[nodiscard]] virtual bool IsEntityNamed(const CStringEx& /*name*/) const { return false; }
  [[nodiscard]] virtual bool IsNamed(const CStringEx& /*name*/) const { return false; }

 private:
  ListenerCode code_;
  ListenerIdentity identity_ = NextListenerIdentity();
};

// Listener for project-level names: project constants and symbolic database names.
class CRenameListener2 : public virtual CSyncEngineBase {
 public:
  explicit CRenameListener2(ListenerCode code);
  CRenameListener2(const CRenameListener2& other);
  // Assignment keeps the listener's own identity.
  CRenameListener2& operator=(const CRenameListener2& other) {
    code_ = other.code_;
    return *this;
  }
  ~CRenameListener2() override;
  [[nodiscard]] ListenerCode GetListenerCode() const { return code_; }
  // The identity that this object's hits carry through this interface.
  [[nodiscard]] ListenerIdentity GetListenerIdentity() const { return identity_; }

  virtual void SetModified() {}
  virtual void ApplyProjectConstantRename(const CStringEx& /*old_name*/, const CStringEx& /*new_name*/,
                                          CReferenceHit& /*hit*/) {}
  virtual void FindProjectConstantRename(const CStringEx& /*old_name*/, const CStringEx& /*new_name*/,
                                         ReferenceHits& /*hits*/) {}
  virtual void FindProjectConstantReferences(const CStringEx& name, ReferenceHits& hits) {
    FindProjectConstantDelete(name, hits);
  }
  virtual void ApplyProjectConstantDelete(const CStringEx& /*name*/, CReferenceHit& /*hit*/) {}
  virtual void FindProjectConstantDelete(const CStringEx& /*name*/, ReferenceHits& /*hits*/) {}
  virtual void ApplyDatabaseRename(const CStringEx& /*old_name*/, const CStringEx& /*new_name*/,
                                   CReferenceHit& /*hit*/) {}
  virtual void FindDatabaseRename(const CStringEx& /*old_name*/, const CStringEx& /*new_name*/,
                                  ReferenceHits& /*hits*/) {}
  virtual void FindDatabaseReferences(const CStringEx& name, ReferenceHits& hits) { FindDatabaseDelete(name, hits); }
  virtual void ApplyDatabaseDelete(const CStringEx& /*name*/, CReferenceHit& /*hit*/) {}
  virtual void FindDatabaseDelete(const CStringEx& /*name*/, ReferenceHits& /*hits*/) {}

 private:
  ListenerCode code_;
  ListenerIdentity identity_ = NextListenerIdentity();
};

// Listener for names of ER models and of their tables, fields, parameters and relations.
class CRenameListener3 : public virtual CSyncEngineBase {
 public:
  explicit CRenameListener3(ListenerCode code);
  CRenameListener3(const CRenameListener3& other);
  // Assignment keeps the listener's own identity.
  CRenameListener3& operator=(const CRenameListener3& other) {
    code_ = other.code_;
    return *this;
  }
  ~CRenameListener3() override;
  [[nodiscard]] ListenerCode GetListenerCode() const { return code_; }
  // The identity that this object's hits carry through this interface.
  [[nodiscard]] ListenerIdentity GetListenerIdentity() const { return identity_; }

  virtual void SetModified() {}
  virtual void ApplyERModelRename(const CStringEx& /*old_name*/, const CStringEx& /*new_name*/,
                                  CReferenceHit& /*hit*/) {}
  virtual void FindERModelRename(const CStringEx& /*old_name*/, const CStringEx& /*new_name*/,
                                 ReferenceHits& /*hits*/) {}
  virtual void FindERModelReferences(const CStringEx& name, ReferenceHits& hits) { FindERModelDelete(name, hits); }
  virtual void ApplyERModelDelete(const CStringEx& /*name*/, CReferenceHit& /*hit*/) {}
  virtual void FindERModelDelete(const CStringEx& /*name*/, ReferenceHits& /*hits*/) {}
  virtual void ApplyERTableRename(const CStringEx& /*model*/, const CStringEx& /*old_name*/,
                                  const CStringEx& /*new_name*/, CReferenceHit& /*hit*/) {}
  virtual void FindERTableRename(const CStringEx& /*model*/, const CStringEx& /*old_name*/,
                                 const CStringEx& /*new_name*/, ReferenceHits& /*hits*/) {}
  virtual void FindERTableReferences(const CStringEx& model, const CStringEx& name, ReferenceHits& hits) {
    FindERTableDelete(model, name, hits);
  }
  virtual void ApplyERTableDelete(const CStringEx& /*model*/, const CStringEx& /*name*/, CReferenceHit& /*hit*/) {}
  virtual void FindERTableDelete(const CStringEx& /*model*/, const CStringEx& /*name*/, ReferenceHits& /*hits*/) {}
  virtual void ApplyERFieldRename(const CStringEx& /*model*/, const CStringEx& /*table*/, const CStringEx& /*old_name*/,
                                  const CStringEx& /*new_name*/, CReferenceHit& /*hit*/) {}
  virtual void FindERFieldRename(const CStringEx& /*model*/, const CStringEx& /*table*/, const CStringEx& /*old_name*/,
                                 const CStringEx& /*new_name*/, ReferenceHits& /*hits*/) {}
  virtual void FindERFieldReferences(const CStringEx& model, const CStringEx& table, const CStringEx& name,
                                     ReferenceHits& hits) {
    FindERFieldDelete(model, table, name, hits);
  }
  virtual void ApplyERFieldDelete(const CStringEx& /*model*/, const CStringEx& /*table*/, const CStringEx& /*name*/,
                                  CReferenceHit& /*hit*/) {}
  virtual void FindERFieldDelete(const CStringEx& /*model*/, const CStringEx& /*table*/, const CStringEx& /*name*/,
                                 ReferenceHits& /*hits*/) {}
  virtual void ApplyERParamRename(const CStringEx& /*model*/, const CStringEx& /*table*/, const CStringEx& /*old_name*/,
                                  const CStringEx& /*new_name*/, CReferenceHit& /*hit*/) {}
  virtual void FindERParamRename(const CStringEx& /*model*/, const CStringEx& /*table*/, const CStringEx& /*old_name*/,
                                 const CStringEx& /*new_name*/, ReferenceHits& /*hits*/) {}
  virtual void FindERParamReferences(const CStringEx& model, const CStringEx& table, const CStringEx& name,
                                     ReferenceHits& hits) {
    FindERParamDelete(model, table, name, hits);
  }
  virtual void ApplyERParamDelete(const CStringEx& /*model*/, const CStringEx& /*table*/, const CStringEx& /*name*/,
                                  CReferenceHit& /*hit*/) {}
  virtual void FindERParamDelete(const CStringEx& /*model*/, const CStringEx& /*table*/, const CStringEx& /*name*/,
                                 ReferenceHits& /*hits*/) {}
  virtual void ApplyERParamInsert(const CStringEx& /*model*/, const CStringEx& /*table*/, const CStringEx& /*name*/,
                                  const CERParam* /*param*/, CReferenceHit& /*hit*/) {}
  virtual void FindERParamInsert(const CStringEx& /*model*/, const CStringEx& /*table*/, const CStringEx& /*name*/,
                                 const CERParam* /*param*/, ReferenceHits& /*hits*/) {}
  virtual void ApplyERParamUpdate(const CStringEx& /*model*/, const CStringEx& /*table*/, const CStringEx& /*name*/,
                                  const CERParam* /*param*/, CReferenceHit& /*hit*/) {}
  virtual void FindERParamUpdate(const CStringEx& /*model*/, const CStringEx& /*table*/, const CStringEx& /*name*/,
                                 const CERParam* /*param*/, ReferenceHits& /*hits*/) {}
  virtual void ApplyERRelationRename(const CStringEx& /*model*/, const CStringEx& /*firstTable*/,
                                     const CStringEx& /*secondTable*/, const CStringEx& /*old_name*/,
                                     const CStringEx& /*new_name*/, CReferenceHit& /*hit*/) {}
  virtual void FindERRelationRename(const CStringEx& /*model*/, const CStringEx& /*firstTable*/,
                                    const CStringEx& /*secondTable*/, const CStringEx& /*old_name*/,
                                    const CStringEx& /*new_name*/, ReferenceHits& /*hits*/) {}
  virtual void FindERRelationReferences(const CStringEx& model, const CStringEx& firstTable,
                                        const CStringEx& secondTable, const CStringEx& name, ReferenceHits& hits) {
    FindERRelationDelete(model, firstTable, secondTable, name, hits);
  }
  virtual void ApplyERRelationDelete(const CStringEx& /*model*/, const CStringEx& /*firstTable*/,
                                     const CStringEx& /*secondTable*/, const CStringEx& /*name*/,
                                     CReferenceHit& /*hit*/) {}
  virtual void FindERRelationDelete(const CStringEx& /*model*/, const CStringEx& /*firstTable*/,
                                    const CStringEx& /*secondTable*/, const CStringEx& /*name*/,
                                    ReferenceHits& /*hits*/) {}
  virtual void ApplyERRelationInsert(const CStringEx& /*model*/, const CStringEx& /*firstTable*/,
                                     const CStringEx& /*secondTable*/, const CStringEx& /*name*/,
                                     const CERRelation* /*relation*/, CReferenceHit& /*hit*/) {}
  virtual void FindERRelationInsert(const CStringEx& /*model*/, const CStringEx& /*firstTable*/,
                                    const CStringEx& /*secondTable*/, const CStringEx& /*name*/,
                                    const CERRelation* /*relation*/, ReferenceHits& /*hits*/) {}
  virtual void ApplyERRelationUpdate(const CStringEx& /*model*/, const CStringEx& /*firstTable*/,
                                     const CStringEx& /*secondTable*/, const CStringEx& /*name*/,
                                     const CERRelation* /*relation*/, CReferenceHit& /*hit*/) {}
  virtual void FindERRelationUpdate(const CStringEx& /*model*/, const CStringEx& /*firstTable*/,
                                    const CStringEx& /*secondTable*/, const CStringEx& /*name*/,
                                    const CERRelation* /*relation*/, ReferenceHits& /*hits*/) {}

 private:
  ListenerCode code_;
  ListenerIdentity identity_ = NextListenerIdentity();
};

// Listener for names of IFS definitions, entities, variables and global ER tables.
class CRenameListener4 : public virtual CSyncEngineBase {
 public:
  explicit CRenameListener4(ListenerCode code);
  CRenameListener4(const CRenameListener4& other);
  // Assignment keeps the listener's own identity.
  CRenameListener4& operator=(const CRenameListener4& other) {
    code_ = other.code_;
    return *this;
  }
  ~CRenameListener4() override;
  [[nodiscard]] ListenerCode GetListenerCode() const { return code_; }
  // The identity that this object's hits carry through this interface.
  [[nodiscard]] ListenerIdentity GetListenerIdentity() const { return identity_; }

  virtual void SetModified() {}
  virtual void ApplyIFSRename(const CStringEx& /*old_name*/, const CStringEx& /*new_name*/, CReferenceHit& /*hit*/) {}
  virtual void FindIFSRename(const CStringEx& /*old_name*/, const CStringEx& /*new_name*/, ReferenceHits& /*hits*/) {}
  virtual void FindIFSReferences(const CStringEx& name, ReferenceHits& hits) { FindIFSDelete(name, hits); }
  virtual void ApplyIFSDelete(const CStringEx& /*name*/, CReferenceHit& /*hit*/) {}
  virtual void FindIFSDelete(const CStringEx& /*name*/, ReferenceHits& /*hits*/) {}
  virtual void ApplyEntityRename(const CStringEx& /*ifs*/, const CStringEx& /*old_name*/, const CStringEx& /*new_name*/,
                                 CReferenceHit& /*hit*/) {}
  virtual void FindEntityRename(const CStringEx& /*ifs*/, const CStringEx& /*old_name*/, const CStringEx& /*new_name*/,
                                ReferenceHits& /*hits*/) {}
  virtual void FindEntityReferences(const CStringEx& ifs, const CStringEx& name, ReferenceHits& hits) {
    FindEntityDelete(ifs, name, hits);
  }
  virtual void ApplyEntityDelete(const CStringEx& /*ifs*/, const CStringEx& /*name*/, CReferenceHit& /*hit*/) {}
  virtual void FindEntityDelete(const CStringEx& /*ifs*/, const CStringEx& /*name*/, ReferenceHits& /*hits*/) {}
  virtual void ApplyVariableRename(const CStringEx& /*ifs*/, const CStringEx& /*entity*/, const CStringEx& /*old_name*/,
                                   const CStringEx& /*new_name*/, CReferenceHit& /*hit*/) {}
  virtual void FindVariableRename(const CStringEx& /*ifs*/, const CStringEx& /*entity*/, const CStringEx& /*old_name*/,
                                  const CStringEx& /*new_name*/, ReferenceHits& /*hits*/) {}
  virtual void FindVariableReferences(const CStringEx& ifs, const CStringEx& entity, const CStringEx& name,
                                      ReferenceHits& hits) {
    FindVariableDelete(ifs, entity, name, hits);
  }
  virtual void ApplyVariableDelete(const CStringEx& /*ifs*/, const CStringEx& /*entity*/, const CStringEx& /*name*/,
                                   CReferenceHit& /*hit*/) {}
  virtual void FindVariableDelete(const CStringEx& /*ifs*/, const CStringEx& /*entity*/, const CStringEx& /*name*/,
                                  ReferenceHits& /*hits*/) {}
  virtual void ApplyGlobalERTableRename(const CStringEx& /*ifs*/, const CStringEx& /*old_name*/,
                                        const CStringEx& /*new_name*/, CReferenceHit& /*hit*/) {}
  virtual void FindGlobalERTableRename(const CStringEx& /*ifs*/, const CStringEx& /*old_name*/,
                                       const CStringEx& /*new_name*/, ReferenceHits& /*hits*/) {}
  virtual void FindGlobalERTableReferences(const CStringEx& ifs, const CStringEx& name, ReferenceHits& hits) {
    FindGlobalERTableDelete(ifs, name, hits);
  }
  virtual void ApplyGlobalERTableDelete(const CStringEx& /*ifs*/, const CStringEx& /*name*/, CReferenceHit& /*hit*/) {}
  virtual void FindGlobalERTableDelete(const CStringEx& /*ifs*/, const CStringEx& /*name*/, ReferenceHits& /*hits*/) {}

 private:
  ListenerCode code_;
  ListenerIdentity identity_ = NextListenerIdentity();
};

// Listener for names of stones and templates, and the references inside them.
class CRenameListener5 : public virtual CSyncEngineBase {
 public:
  explicit CRenameListener5(ListenerCode code);
  CRenameListener5(const CRenameListener5& other);
  // Assignment keeps the listener's own identity.
  CRenameListener5& operator=(const CRenameListener5& other) {
    code_ = other.code_;
    return *this;
  }
  ~CRenameListener5() override;
  [[nodiscard]] ListenerCode GetListenerCode() const { return code_; }
  // The identity that this object's hits carry through this interface.
  [[nodiscard]] ListenerIdentity GetListenerIdentity() const { return identity_; }

  virtual void SetModified() {}
  virtual void ApplyStoneOrTemplateRename(const CStringEx& /*old_name*/, const CStringEx& /*new_name*/,
                                          CReferenceHit& /*hit*/) {}
  virtual void FindStoneOrTemplateRename(const CStringEx& /*old_name*/, const CStringEx& /*new_name*/,
                                         ReferenceHits& /*hits*/) {}
  virtual void FindStoneOrTemplateReferences(const CStringEx& name, ReferenceHits& hits) {
    FindStoneOrTemplateDelete(name, hits);
  }
  virtual void ApplyStoneOrTemplateDelete(const CStringEx& /*name*/, CReferenceHit& /*hit*/) {}
  virtual void FindStoneOrTemplateDelete(const CStringEx& /*name*/, ReferenceHits& /*hits*/) {}
  virtual void ApplyStoneOrTemplateRefRename(const CStringEx& /*stoneOrTemplate*/, const CStringEx& /*old_name*/,
                                             const CStringEx& /*new_name*/, CReferenceHit& /*hit*/) {}
  virtual void FindStoneOrTemplateRefRename(const CStringEx& /*stoneOrTemplate*/, const CStringEx& /*old_name*/,
                                            const CStringEx& /*new_name*/, ReferenceHits& /*hits*/) {}
  virtual void FindStoneOrTemplateRefReferences(const CStringEx& stoneOrTemplate, const CStringEx& name,
                                                ReferenceHits& hits) {
    FindStoneOrTemplateRefDelete(stoneOrTemplate, name, hits);
  }
  virtual void ApplyStoneOrTemplateRefDelete(const CStringEx& /*stoneOrTemplate*/, const CStringEx& /*name*/,
                                             CReferenceHit& /*hit*/) {}
  virtual void FindStoneOrTemplateRefDelete(const CStringEx& /*stoneOrTemplate*/, const CStringEx& /*name*/,
                                            ReferenceHits& /*hits*/) {}

 private:
  ListenerCode code_;
  ListenerIdentity identity_ = NextListenerIdentity();
};

}  // namespace vexo
