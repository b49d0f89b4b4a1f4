#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/host/host_ids.h"

namespace vexo::host {

class CHostObject;

// What every interface of a host object answers. Query adds a reference that
// the caller releases.
class IHostUnknown {
 public:
  virtual IHostUnknown* QueryInterface(InterfaceID id) = 0;
  virtual void AddRef() = 0;
  virtual void Release() = 0;

 protected:
  ~IHostUnknown() = default;
};

// Base of every implementation: it lives inside one host object and shares
// that object's reference count and interfaces.
class CHostInterface : public IHostUnknown {
 public:
  explicit CHostInterface(CHostObject* owner) : owner_(owner) {}
  CHostInterface(const CHostInterface&) = delete;
  CHostInterface& operator=(const CHostInterface&) = delete;
  virtual ~CHostInterface() = default;

  IHostUnknown* QueryInterface(InterfaceID id) override;
  void AddRef() override;
  void Release() override;
  [[nodiscard]] CHostObject* GetOwner() const { return owner_; }

 private:
  CHostObject* owner_;
};

// A released reference on scope exit; empty when the interface is missing.
template <class T>
class InterfacePtr {
 public:
  InterfacePtr() = default;
  InterfacePtr(IHostUnknown* from, InterfaceID id) {
    if (from == nullptr) return;
    IHostUnknown* found = from->QueryInterface(id);
    pointer_ = dynamic_cast<T*>(found);
    if (pointer_ == nullptr && found != nullptr) found->Release();
  }
  InterfacePtr(const InterfacePtr&) = delete;
  InterfacePtr& operator=(const InterfacePtr&) = delete;
  ~InterfacePtr() {
    if (pointer_ != nullptr) pointer_->Release();
  }
  T* operator->() const { return pointer_; }
  [[nodiscard]] T* get() const { return pointer_; }
  explicit operator bool() const { return pointer_ != nullptr; }

 private:
  T* pointer_ = nullptr;
};

// The functions through which the host builds an implementation in memory it
// owns, and takes it down again.
class CHostStream;
using ConstructFunction = CHostInterface* (*)(void* memory, CHostObject* owner);
using DestroyFunction = void (*)(CHostInterface* implementation);
using SizeFunction = size_t (*)();
using PersistFunction = void (*)(CHostInterface* implementation, CHostStream* stream, ImplementationID id);

// A class ID with its interfaces. Implementations are built in the object's
// own memory blocks and destroyed in reverse order with the object.
class CHostObject : public IHostUnknown {
 public:
  explicit CHostObject(ClassID class_id) : class_id_(class_id) {}
  CHostObject(const CHostObject&) = delete;
  CHostObject& operator=(const CHostObject&) = delete;
  virtual ~CHostObject();

  IHostUnknown* QueryInterface(InterfaceID id) override;
  void AddRef() override { ++references_; }
  // The count only tells how many users hold the object: the owner of the
  // object ends its life, so a release never deletes it.
  void Release() override {
    if (references_ > 0) --references_;
  }
  [[nodiscard]] int32_t GetReferenceCount() const { return references_; }

  [[nodiscard]] ClassID GetClass() const { return class_id_; }
  // The implementation behind the interface, without a reference.
  [[nodiscard]] CHostInterface* Find(InterfaceID id) const;
  template <class T>
  [[nodiscard]] T* FindAs(InterfaceID id) const {
    return dynamic_cast<T*>(Find(id));
  }

  // Builds the implementation for the interface; an interface given twice
  // keeps its first implementation.
  bool AddImplementation(InterfaceID id, ImplementationID implementation, ConstructFunction construct,
                         DestroyFunction destroy, SizeFunction size, PersistFunction persist);

  struct Entry {
    InterfaceID interface_id;
    ImplementationID implementation_id;
    std::unique_ptr<std::max_align_t[]> memory;
    CHostInterface* implementation = nullptr;
    DestroyFunction destroy = nullptr;
    PersistFunction persist = nullptr;
  };
  [[nodiscard]] const std::vector<Entry>& GetEntries() const { return entries_; }

 protected:
  // Implementations are taken down before the object's own members.
  void DestroyImplementations();

 private:
  ClassID class_id_;
  std::vector<Entry> entries_;
  int32_t references_ = 0;
};

}  // namespace vexo::host
