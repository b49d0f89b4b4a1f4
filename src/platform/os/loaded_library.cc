/*
 * Wraps the dynamic loader in an owning object and finds the program's folder.
 */
#include "platform/os/loaded_library.h"

#include <dlfcn.h>

#include <filesystem>
#include <system_error>

namespace vexo {

std::unique_ptr<LoadedLibrary> LoadedLibrary::Open(const std::string& path) {
  if (path.empty()) return nullptr;
  // RTLD_NOW makes unresolved functions fail here instead of at their first call.
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) return nullptr;
  return std::unique_ptr<LoadedLibrary>(new LoadedLibrary(handle));
}

// Addresses obtained from Find must not be used after this.
LoadedLibrary::~LoadedLibrary() { dlclose(handle_); }

void* LoadedLibrary::Find(const char* symbol) const { return dlsym(handle_, symbol); }

std::string GetProgramFolder() {
  std::error_code error;
  // The kernel's link names the executable whatever the current folder is.
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return {};
  std::string folder = program.parent_path().string();
  if (folder.empty() || folder.back() != '/') folder.push_back('/');
  return folder;
}

}  // namespace vexo
