#pragma once

#include <cstdint>

#include "platform/host/host_object.h"

namespace vexo {

// One implementation as the host receives it. Nodes are made during static
// initialisation, each put at the front of one list, and never freed.
struct RegistrationNode {
  host::ImplementationID id;
  host::ConstructFunction construct;
  host::DestroyFunction destroy;
  host::SizeFunction size;
  host::PersistFunction persist;
  int32_t reserved = 0;
  const RegistrationNode* next = nullptr;
};

[[nodiscard]] const RegistrationNode* FirstRegistrationNode();
[[nodiscard]] int32_t CountRegistrationNodes();

// Registers an implementation class under its ID at load time.
class Registrar {
 public:
  Registrar(host::ImplementationID id, host::ConstructFunction construct, host::DestroyFunction destroy,
            host::SizeFunction size, host::PersistFunction persist);

 private:
  RegistrationNode node_;
};

#define VEXO_REGISTER_IMPLEMENTATION(Class, id, persist)                                         \
  static const ::vexo::Registrar kRegistrar##Class(                                              \
      ::vexo::host::ImplementationID{id}, &::vexo::host::ImplementationTraits<Class>::Construct, \
      &::vexo::host::ImplementationTraits<Class>::Destroy, &::vexo::host::ImplementationTraits<Class>::Size, persist)

// The host program's folder put in front of PATH once, joined with ":".
// Returns whether PATH changed.
bool PutFolderInFrontOfPath(const std::string& folder);

}  // namespace vexo
