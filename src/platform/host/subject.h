#pragma once

#include <cstdint>
#include <vector>

#include "platform/host/host_object.h"

namespace vexo::host {

class CSubject;

// An implementation that hears the changes of subjects it attached to.
class CObserver : public CHostInterface {
 public:
  using CHostInterface::CHostInterface;
  virtual void AutoAttach() {}
  virtual void AutoDetach() {}
  virtual void Update(MessageID change, CSubject* subject, ProtocolID protocol, void* data) = 0;
};

// Tells its observers of a change, synchronously, by protocol. An observer
// that detaches itself or another during a notification is not called again.
class CSubject {
 public:
  CSubject() = default;
  CSubject(const CSubject&) = delete;
  CSubject& operator=(const CSubject&) = delete;

  // Attaching twice under one protocol keeps one attachment.
  void AttachObserver(CObserver* observer, ProtocolID protocol);
  void DetachObserver(CObserver* observer, ProtocolID protocol);
  [[nodiscard]] bool IsAttached(const CObserver* observer, ProtocolID protocol) const;
  [[nodiscard]] size_t GetObserverCount() const { return attachments_.size(); }
  void Change(MessageID change, ProtocolID protocol, void* data = nullptr);

  // The host object that the subject belongs to, handed to observers.
  void SetOwner(CHostObject* owner) { owner_ = owner; }
  [[nodiscard]] CHostObject* GetOwner() const { return owner_; }

 private:
  struct Attachment {
    CObserver* observer;
    ProtocolID protocol;
    uint64_t serial;
  };
  std::vector<Attachment> attachments_;
  uint64_t next_serial_ = 0;
  CHostObject* owner_ = nullptr;
};

}  // namespace vexo::host
