#pragma once

#include <map>
#include <span>
#include <vector>

#include "platform/host/host_object.h"
#include "platform/host/resources.h"

namespace vexo::host {

class CHostPlugIn;

// The host's registry of implementations (interface 0x104 of the root
// object). Objects are populated from the class descriptions: a class's own
// pairs first, then its parents', then the add-ins of each of them.
class CImplementationRegistry : public CHostInterface {
 public:
  using CHostInterface::CHostInterface;

  struct Registration {
    CHostPlugIn* plug_in = nullptr;
    ConstructFunction construct = nullptr;
    DestroyFunction destroy = nullptr;
    SizeFunction size = nullptr;
    PersistFunction persist = nullptr;
  };

  virtual void RegisterImplementation(CHostPlugIn* plug_in, ImplementationID id, ConstructFunction construct,
                                      DestroyFunction destroy, SizeFunction size, PersistFunction persist,
                                      int32_t reserved);
  void AddClassDescriptions(std::span<const ClassDescription> classes);

  [[nodiscard]] const Registration* Find(ImplementationID id) const;
  [[nodiscard]] size_t GetRegistrationCount() const { return registrations_.size(); }
  [[nodiscard]] const std::vector<ImplementationID>& GetOrder() const { return order_; }
  // Adds every implementation that the class chain names; returns the number
  // of interfaces that named an unknown implementation.
  int32_t Populate(CHostObject& object) const;
  void Clear();

 private:
  std::map<ImplementationID, Registration> registrations_;
  std::vector<ImplementationID> order_;
  std::vector<ClassDescription> classes_;
};

// Construct, destroy and size functions for an implementation class.
template <class T>
struct ImplementationTraits {
  static CHostInterface* Construct(void* memory, CHostObject* owner) {
    return memory == nullptr ? nullptr : new (memory) T(owner);
  }
  static void Destroy(CHostInterface* implementation) { implementation->~CHostInterface(); }
  static size_t Size() { return sizeof(T); }
};

}  // namespace vexo::host
