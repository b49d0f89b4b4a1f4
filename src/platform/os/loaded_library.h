#pragma once

#include <memory>
#include <string>

namespace vexo {

// A shared library loaded at run time; unloaded with the object.
class LoadedLibrary {
 public:
  // Null when the library cannot be loaded. A name without a "/" is looked
  // for along the system's search path.
  static std::unique_ptr<LoadedLibrary> Open(const std::string& path);

  ~LoadedLibrary();
  LoadedLibrary(const LoadedLibrary&) = delete;
  LoadedLibrary& operator=(const LoadedLibrary&) = delete;

  // The address of an exported symbol, or null.
  [[nodiscard]] void* Find(const char* symbol) const;

 private:
  explicit LoadedLibrary(void* handle) : handle_(handle) {}
  void* handle_;
};

// The folder of the running program, with a trailing "/"; empty when it
// cannot be told.
[[nodiscard]] std::string GetProgramFolder();

}  // namespace vexo
