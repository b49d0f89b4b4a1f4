/*
 * Sends messages and hits to the listener and the log, each of which may be absent, and places
 * messages under the groups open at the time. A group's header is either reported at once or
 * deferred until something needs it as a parent; GetParentHandles then emits the waiting headers
 * by calling back into Message. Results of the latest report stay in last_handle_ and last_node_,
 * where the group code picks them up. CMessageGroup ties a group to a scope.
 */
#include "engine/run/data_pool.h"

namespace vexo::engine {

namespace {
constexpr int32_t kSourceDataPool = 8;
}

COutEntry CDataPool::MakeEntry(int32_t type, int32_t source) const {
  COutEntry entry(type, source);
  if (!module_names_.empty()) entry.module = module_names_.back();
  if (!entity_names_.empty()) entry.entity = entity_names_.back();
  if (!work_paper_names_.empty()) entry.work_paper = work_paper_names_.back();
  return entry;
}

bool CDataPool::Message(int32_t type, int32_t source, int32_t code, const CStringEx& keyword, const CStringEx& text,
                        const CStringEx& description) {
  // Switched-off messages count as success, so callers do not take silence for a failure.
  if (!messages_) return true;
  COutEntry entry = MakeEntry(type, source);
  entry.error_code = code;
  entry.keyword = keyword;
  entry.text = text;
  entry.description = description;
  // Cleared so that, without a listener or a log, no handle of an earlier message is left for a
  // caller to pick up.
  last_handle_ = 0;
  last_node_ = nullptr;
  uint32_t parent_handle = 0;
  CLogMessageNode* parent_node = nullptr;
  // May report waiting group headers through this same method, so it has to precede the message
  // itself: parents come out first, and last_handle_ ends up as that of this message.
  if (!GetParentHandles(parent_handle, parent_node)) return false;
  if (listener_ != nullptr) last_handle_ = listener_->OnMessage(parent_handle, entry);
  if (log_ != nullptr) last_node_ = log_->AddMessage(parent_node, entry);
  return true;
}

// Finds the parent for the next message: the top group, or handle 0 and a null node when no group
// is open. As a side effect every deferred group on the stack above the nearest emitted one is
// emitted. While that goes on, emitting_headers_ makes the nested calls settle for the nearest
// emitted group instead of starting over.
bool CDataPool::GetParentHandles(uint32_t& handle, CLogMessageNode*& node) {
  handle = 0;
  node = nullptr;
  if (groups_.empty()) return true;
  const size_t top = groups_.size() - 1;
  // Walks from the top past deferred groups to the nearest emitted one, or to index 0 if there is
  // none.
  size_t i = top;
  while (groups_[i].deferred && i != 0) --i;
  if (!groups_[i].deferred && (i == top || emitting_headers_)) {
    handle = groups_[i].handle;
    node = groups_[i].node.get();
    return true;
  }
  if (emitting_headers_) {
    // A header being emitted whose groups below are all deferred: top level.
    return true;
  }
  // Emit every deferred header from the lowest one upwards; each becomes the
  // parent of the next. With no emitted group below, the lowest goes to the
  // top level.
  const size_t lowest = groups_[i].deferred ? i : i + 1;
  // Example: A is emitted, B and C above it are deferred. The walk stops at A, so lowest is 1. B
  // is reported under A and marked as emitted; the nested search for C then finds B, and the
  // caller gets C as its parent.
  emitting_headers_ = true;
  for (size_t at = lowest; at <= top; ++at) {
    OpenGroup& group = groups_[at];
    if (!group.deferred) continue;
    const COutEntry& header = *group.header;
    if (!Message(header.type, header.source, header.error_code, header.keyword, header.text, header.description)) {
      emitting_headers_ = false;
      return false;
    }
    group.handle = last_handle_;
    group.node = last_node_;
    group.deferred = false;
  }
  emitting_headers_ = false;
  handle = groups_[top].handle;
  node = groups_[top].node.get();
  return true;
}

bool CDataPool::SetMessageTexts(uint32_t handle, CLogMessageNode* node, const CStringEx& text,
                                const CStringEx& description) {
  if (!messages_) return true;
  if (listener_ != nullptr) listener_->SetMessageTexts(handle, text, description);
  if (log_ != nullptr) log_->SetMessageTexts(node, text, description);
  return true;
}

bool CDataPool::AppendMessageTextAt(uint32_t handle, CLogMessageNode* node, const CStringEx& text) {
  if (!messages_) return true;
  if (listener_ != nullptr) listener_->AppendMessageText(handle, text);
  if (log_ != nullptr) log_->AppendMessageText(node, text);
  return true;
}

bool CDataPool::SetMessageSource(uint32_t handle, CLogMessageNode* node, int32_t source) {
  if (!messages_) return true;
  if (listener_ != nullptr) listener_->SetMessageSource(handle, source);
  if (log_ != nullptr) log_->SetMessageSource(node, source);
  return true;
}

// Changes the texts of the innermost group's header. As long as that header is deferred, only the
// kept entry changes and nothing is emitted; afterwards the change goes to the listener and the
// log by handle.
bool CDataPool::SetPendingTexts(const CStringEx& text, const CStringEx& description) {
  // A group keeps its header entry after emission, so `deferred` has to be tested as well: a
  // change to the kept entry would no longer reach anyone.
  if (!groups_.empty() && groups_.back().deferred && groups_.back().header != nullptr) {
    groups_.back().header->text = text;
    groups_.back().header->description = description;
    return true;
  }
  uint32_t handle = 0;
  CLogMessageNode* node = nullptr;
  if (!GetParentHandles(handle, node)) return false;
  return SetMessageTexts(handle, node, text, description);
}

bool CDataPool::AppendPendingText(const CStringEx& text) {
  if (!groups_.empty() && groups_.back().deferred && groups_.back().header != nullptr) {
    groups_.back().header->text += text;
    return true;
  }
  uint32_t handle = 0;
  CLogMessageNode* node = nullptr;
  if (!GetParentHandles(handle, node)) return false;
  return AppendMessageTextAt(handle, node, text);
}

bool CDataPool::ReportDBError(const CDBError& error) {
  return ReportDBError(error.GetCode(), error.GetNativeCode(), error.GetText());
}

bool CDataPool::ReportDBError(int32_t code, int32_t native_code, const CStringEx& text) {
  CStringEx summary;
  summary.Format("Fehler: %ld DBError: %ld", static_cast<long>(code), static_cast<long>(native_code));
  CStringEx description;
  description.Format("Fehler: %ld\r\nDB-Fehler: %ld\r\n%s", static_cast<long>(code), static_cast<long>(native_code),
                     text.c_str());
  return Message(0, kSourceDataPool, 0, "Datenbank Fehler", summary, description);
}

// Pushes a group on success only. An immediate header is reported before the push and so lands
// under the group that was innermost until now.
bool CDataPool::BeginMessageGroup(bool emit_now, int32_t type, int32_t source, const CStringEx& keyword,
                                  const CStringEx& text, const CStringEx& description) {
  OpenGroup group;
  if (emit_now) {
    if (!Message(type, source, 0, keyword, text, description)) return false;
    group.handle = last_handle_;
    group.node = last_node_;
  } else {
    // Only a deferred header is kept: it is emitted with the module, entity
    // and work paper current at that time.
    group.deferred = true;
    group.header = std::make_unique<COutEntry>(type, source);
    group.header->keyword = keyword;
    group.header->text = text;
    group.header->description = description;
  }
  groups_.push_back(std::move(group));
  return true;
}

// A group that is still deferred here disappears without its header ever being reported.
void CDataPool::EndMessageGroup() {
  if (!groups_.empty()) groups_.pop_back();
}

void CDataPool::PushMessageHandles(uint32_t handle, CLogMessageNode* node) {
  if (!messages_) return;
  uint32_t parent_handle = 0;
  CLogMessageNode* parent_node = nullptr;
  // Called for its side effect: waiting headers below must go out now, because the group pushed
  // next counts as emitted and would end the search in GetParentHandles before it reached them.
  GetParentHandles(parent_handle, parent_node);
  OpenGroup group;
  group.handle = handle;
  group.node = node;
  groups_.push_back(std::move(group));
  last_handle_ = handle;
  last_node_ = node;
}

void CDataPool::PopMessageHandles() {
  // Repeats the test of PushMessageHandles, which pushes nothing while messages are off. The
  // switch must therefore not change between a push and its pop.
  if (messages_ && !groups_.empty()) groups_.pop_back();
}

void CDataPool::NotifyHit(const CHitEntry& hit, bool realised) {
  // Hits have a switch of their own, independent of that for messages.
  if (!hits_) return;
  if (listener_ != nullptr) listener_->OnHit(hit, realised);
  if (log_ != nullptr) log_->AddHit(hit, realised);
}

void CDataPool::PopModuleName() {
  if (!module_names_.empty()) module_names_.pop_back();
}

void CDataPool::PopEntityName() {
  if (!entity_names_.empty()) entity_names_.pop_back();
}

void CDataPool::PopWorkPaperName() {
  if (!work_paper_names_.empty()) work_paper_names_.pop_back();
}

CMessageGroup::CMessageGroup(bool emit_now, int32_t type, int32_t source, const CStringEx& keyword,
                             const CStringEx& text, const CStringEx& description, CDataPool* pool)
    : pool_(pool) {
  // The group is always pushed so that the destructor's pop matches, also
  // when the header could not be emitted.
  if (pool_ != nullptr && !pool_->BeginMessageGroup(emit_now, type, source, keyword, text, description)) {
    // The deferred form merely stores the header and does not fail, so a group is on the stack
    // after this.
    pool_->BeginMessageGroup(false, type, source, keyword, text, description);
  }
}

CMessageGroup::~CMessageGroup() {
  if (pool_ != nullptr) pool_->EndMessageGroup();
}

}  // namespace vexo::engine
