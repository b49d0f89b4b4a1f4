/*
 * Keeps a list of observers by protocol and calls them one after another when a change is sent.
 * Each attachment gets a serial that is not used again, and a notification goes by these serials,
 * so observers may attach and detach while it runs.
 */
#include "platform/host/subject.h"

#include <algorithm>
#include <array>

namespace vexo::host {

void CSubject::AttachObserver(CObserver* observer, ProtocolID protocol) {
  if (observer == nullptr || IsAttached(observer, protocol)) return;
  // The pointer is borrowed: an observer must be detached before it is destroyed. One that
  // detaches and attaches again gets a new serial and goes to the end of the order.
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
  // one made during the notification waits for the next change. A few
  // listeners, the common case, are noted without taking memory.
  constexpr size_t kInline = 8;
  std::array<uint64_t, kInline> inline_serials{};
  std::vector<uint64_t> more_serials;
  size_t count = 0;
  for (const Attachment& attachment : attachments_) {
    if (attachment.protocol != protocol) continue;
    if (count < kInline) {
      inline_serials[count] = attachment.serial;
    } else {
      // The ninth match finds the vector empty and copies the first eight into it, so it then
      // holds the whole list in order; the tenth is just appended.
      if (more_serials.empty()) more_serials.assign(inline_serials.begin(), inline_serials.end());
      more_serials.push_back(attachment.serial);
    }
    ++count;
  }
  if (count == 0) return;
  const uint64_t* serials = count <= kInline ? inline_serials.data() : more_serials.data();
  for (size_t at = 0; at < count; ++at) {
    const uint64_t serial = serials[at];
    // Looked up afresh for each serial, because an Update may add or erase attachments and so
    // invalidate iterators. For the same reason found is not touched after the call.
    const auto found = std::find_if(attachments_.begin(), attachments_.end(),
                                    [&](const Attachment& attachment) { return attachment.serial == serial; });
    if (found == attachments_.end()) continue;
    found->observer->Update(change, this, protocol, data);
  }
}

}  // namespace vexo::host
