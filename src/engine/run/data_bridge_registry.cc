#include "engine/run/data_bridge_registry.h"

#include "platform/os/loaded_library.h"

namespace vexo::engine {

CDataBridge::~CDataBridge() { Unload(); }

void CDataBridge::Load(const CStringEx& library_name, int32_t bridge_parameter) {
  Unload();
  library_name_ = library_name;
  library_ = LoadedLibrary::Open(GetProgramFolder() + library_name);
  if (library_ == nullptr) library_ = LoadedLibrary::Open(library_name);
  if (library_ == nullptr) return;
  const auto get = reinterpret_cast<GetDataBridgeManagerFunction>(library_->Find(kGetDataBridgeManagerName));
  close_ = reinterpret_cast<CloseDataBridgeManagerFunction>(library_->Find(kCloseDataBridgeManagerName));
  if (get == nullptr || close_ == nullptr) {
    Unload();
    return;
  }
  manager_ = get(bridge_parameter);
  if (manager_ == nullptr) Unload();
}

void CDataBridge::Unload() {
  if (manager_ != nullptr) {
    manager_->Finish();
    manager_->Release();
    close_(manager_);
    manager_ = nullptr;
  }
  close_ = nullptr;
  library_.reset();
}

CDLLTablePtr CDataBridge::OpenTable(const CStringEx& interface_name, const CStringEx& ifs_name,
                                    const CStringEx& table_name, const CStringEx& entity_name,
                                    const CStringEx& er_model_xml) {
  if (manager_ == nullptr) return nullptr;
  return CDLLTablePtr(manager_->OpenTable(interface_name, ifs_name, table_name, entity_name, er_model_xml));
}

CDataBridgeRegistry::~CDataBridgeRegistry() {
  // In loading order.
  for (auto& bridge : bridges_) bridge.reset();
}

CDataBridge* CDataBridgeRegistry::GetBridge(const CStringEx& library_name, int32_t bridge_parameter) {
  for (const auto& bridge : bridges_) {
    if (bridge->GetLibraryName() == library_name) return bridge.get();
  }
  auto bridge = std::make_unique<CDataBridge>();
  bridge->Load(library_name, bridge_parameter);
  if (!bridge->IsLoaded()) return nullptr;
  bridges_.push_back(std::move(bridge));
  return bridges_.back().get();
}

void CDLLTableCloser::operator()(CDLLTable* table) const {
  if (table == nullptr) return;
  table->Close();
  std::default_delete<CDLLTable>()(table);
}

}  // namespace vexo::engine
