#include "platform/host/subject.h"

#include <algorithm>

namespace vexo::host {

void CSubject::AttachObserver(CObserver* observer, ProtocolID protocol) {
  if (observer == nullptr || IsAttached(observer, protocol)) return;
  attachments_.push_back({observer, protocol, next_serial_++});
}

void CSubject::DetachObserver(CObserver* observer, ProtocolID protocol) {
  std::erase_if(attachments_, [&](const Attachment& attachment) {
    return attachment.observer == observer && attachment.protocol == protocol;
  });
}

bool CSubject::IsAttached(const CObserver* observer, ProtocolID protocol) const {
  return std::any_of(attachments_.begin(), attachments_.end(), [&](const Attachment& attachment) {
    return attachment.observer == observer && attachment.protocol == protocol;
  });
}

void CSubject::Change(MessageID change, ProtocolID protocol, void* data) {
  // A snapshot of serials: an attachment that is gone by its turn is skipped,
  // one made during the notification waits for the next change.
  std::vector<uint64_t> serials;
  for (const Attachment& attachment : attachments_) {
    if (attachment.protocol == protocol) serials.push_back(attachment.serial);
  }
  for (const uint64_t serial : serials) {
    const auto found = std::find_if(attachments_.begin(), attachments_.end(),
                                    [&](const Attachment& attachment) { return attachment.serial == serial; });
    if (found == attachments_.end()) continue;
    found->observer->Update(change, this, protocol, data);
  }
}

}  // namespace vexo::host
