#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/run/data_bridge.h"
#include "foundation/string_ex.h"

namespace vexo {
class LoadedLibrary;
}  // namespace vexo

namespace vexo::engine {

// Closes a table object before it is deleted.
struct CDLLTableCloser {
  void operator()(CDLLTable* table) const;
};

using CDLLTablePtr = std::unique_ptr<CDLLTable, CDLLTableCloser>;

// One loaded data-bridge library with the manager it gave for the run.
class CDataBridge {
 public:
  CDataBridge() = default;
  ~CDataBridge();
  CDataBridge(const CDataBridge&) = delete;
  CDataBridge& operator=(const CDataBridge&) = delete;

  // Looks in the program's folder first, then along the system's search
  // path. Loaded only with both exports and a manager.
  void Load(const CStringEx& library_name, int32_t bridge_parameter);
  [[nodiscard]] bool IsLoaded() const { return manager_ != nullptr; }
  [[nodiscard]] const CStringEx& GetLibraryName() const { return library_name_; }

  // Null when the bridge is not loaded or the manager has no such table.
  CDLLTablePtr OpenTable(const CStringEx& interface_name, const CStringEx& ifs_name, const CStringEx& table_name,
                         const CStringEx& entity_name, const CStringEx& er_model_xml);

 private:
  void Unload();

  CStringEx library_name_;
  std::unique_ptr<LoadedLibrary> library_;
  CloseDataBridgeManagerFunction close_ = nullptr;
  CDataBridgeManager* manager_ = nullptr;
};

// The bridges of a run, each loaded once, in loading order; all are closed
// with the registry.
class CDataBridgeRegistry {
 public:
  CDataBridgeRegistry() = default;
  ~CDataBridgeRegistry();
  CDataBridgeRegistry(const CDataBridgeRegistry&) = delete;
  CDataBridgeRegistry& operator=(const CDataBridgeRegistry&) = delete;

  // The bridge of that library name (exact comparison), loaded on first
  // use; null when it does not load.
  CDataBridge* GetBridge(const CStringEx& library_name, int32_t bridge_parameter);

 private:
  std::vector<std::unique_ptr<CDataBridge>> bridges_;
};

}  // namespace vexo::engine
