/*
 * Builds a host object's implementations in memory that the object owns, finds them by interface
 * ID and takes them down. Calls on an implementation's base go to its owner, so its interfaces
 * share one count and lead to one another.
 */
#include "platform/host/host_object.h"

namespace vexo::host {

IHostUnknown* CHostInterface::QueryInterface(InterfaceID id) { return owner_->QueryInterface(id); }
void CHostInterface::AddRef() { owner_->AddRef(); }
void CHostInterface::Release() { owner_->Release(); }

// The members of a derived class are already gone here. If its implementations need them, its own
// destructor has to call DestroyImplementations first; this call then finds nothing left.
CHostObject::~CHostObject() { DestroyImplementations(); }

void CHostObject::DestroyImplementations() {
  while (!entries_.empty()) {
    Entry& entry = entries_.back();
    if (entry.implementation != nullptr && entry.destroy != nullptr) entry.destroy(entry.implementation);
    entries_.pop_back();
  }
}

CHostInterface* CHostObject::Find(InterfaceID id) const {
  for (const Entry& entry : entries_) {
    if (entry.interface_id == id) return entry.implementation;
  }
  return nullptr;
}

IHostUnknown* CHostObject::QueryInterface(InterfaceID id) {
  CHostInterface* found = Find(id);
  if (found != nullptr) AddRef();
  return found;
}

bool CHostObject::AddImplementation(InterfaceID id, ImplementationID implementation, ConstructFunction construct,
                                    DestroyFunction destroy, SizeFunction size, PersistFunction persist) {
  if (Find(id) != nullptr || construct == nullptr || size == nullptr) return false;
  Entry entry;
  entry.interface_id = id;
  entry.implementation_id = implementation;
  // Rounds up to whole blocks to keep the memory aligned: with 16-byte blocks, 20 bytes take 2.
  const size_t blocks = (size() + sizeof(std::max_align_t) - 1) / sizeof(std::max_align_t);
  entry.memory = std::make_unique<std::max_align_t[]>(blocks == 0 ? 1 : blocks);
  entry.destroy = destroy;
  entry.persist = persist;
  // The entry is not in entries_ yet, so a constructor that asks the owner for this interface
  // finds nothing.
  entry.implementation = construct(entry.memory.get(), this);
  if (entry.implementation == nullptr) return false;
  entries_.push_back(std::move(entry));
  return true;
}

}  // namespace vexo::host
