/*
 * Answers look-ups by IFS name from the registered modules, clearing the output first so that an
 * unknown name gives an empty result. The registry pointer handed out is null, so callers must
 * test it before any look-up.
 */
#include "model/reference_registry.h"

#include "model/module_item.h"
#include "model/module_object.h"

namespace vexo {

CReferenceRegistry* GetReferenceRegistry() { return nullptr; }

// With duplicate names the earliest registered module wins.
CModuleObject* CReferenceRegistry::FindIFSModule(const CStringEx& ifs_name) const {
  for (CModuleObject* module : ifs_modules_) {
    if (module->GetModuleType() != ModuleType::kNone && module->GetName() == ifs_name) return module;
  }
  return nullptr;
}

void CReferenceRegistry::GetIFSERModelName(CStringEx& name, const CStringEx& ifs_name) const {
  name.clear();
  if (const CModuleObject* module = FindIFSModule(ifs_name)) module->GetIFSERModelName(name);
}

void CReferenceRegistry::GetEntityTableName(CStringEx& table, const CStringEx& ifs_name,
                                            const CStringEx& entity_name) const {
  table.clear();
  const CModuleObject* module = FindIFSModule(ifs_name);
  if (module == nullptr) return;
  for (CModuleItem* item : module->GetItems()) {
    // The node test comes before the name, so ItemNodeName is asked only of items that have a
    // node.
    if (item->GetItemKind() == static_cast<int32_t>(IFSItemKind::kNode) && item->ItemNode() != nullptr &&
        item->ItemNodeName() == entity_name) {
      table = item->ItemTableName();
      return;
    }
  }
}

}  // namespace vexo
