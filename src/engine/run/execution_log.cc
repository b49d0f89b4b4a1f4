/*
 * Collects the messages and hits of a run and writes them as one XML log file. Messages form a
 * tree under root_, in which a list of pieces mixes three kinds: a message still open to change,
 * finished text in memory, and a stretch of the scratch file. When the last hold on a message
 * goes, Let, Settle and Seal turn it into text in its parent's list, and Spill moves text to the
 * scratch file once it reaches memory_limit_. Hits become text at once, in two lists of their own.
 * WriteLogFile walks all lists in order after collecting has ended.
 */
#include "engine/run/execution_log.h"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/os/file_system.h"
#include "platform/os/replace_file.h"

namespace vexo::engine {

namespace {

// Loaded into form_, which is then used for quoting attributes; WriteLogFile writes the head of
// the real file itself.
constexpr const char* kLogTemplate =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\r\n<Vexo-Layout-LogFile></Vexo-Layout-LogFile>\r\n";
constexpr std::string_view kEndOfMessage = "</OutEntry>\r\n";

// The folder part of a stored path: up to its last "/" or "\".
std::string FolderOf(const std::string& path) {
  const size_t slash = path.find_last_of("/\\");
  // "logs/run.xml" gives "logs"; a bare "run.xml" gives an empty string, for which WriteLogFile
  // creates no folder.
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// An element's start tag in the form of the document `form`: one element a
// line, CR LF, no indentation.
void AppendStartTag(std::string& out, const CXmlDocument& form, const char* name,
                    const std::vector<std::pair<const char*, std::string>>& attributes, bool empty) {
  size_t room = out.size() + 16;
  // An estimate that saves reallocations: twice the value's length leaves room for characters that
  // grow when quoted. A value that needs more still fits, as the string grows.
  for (const auto& [attribute, value] : attributes) room += 16 + value.size() * 2;
  out.reserve(room);
  out.append("<").append(name);
  for (const auto& [attribute, value] : attributes) {
    out.append(" ").append(attribute).append("=").append(form.QuotedAttribute(value.c_str()));
  }
  out.append(empty ? "/>\r\n" : ">\r\n");
}

std::vector<std::pair<const char*, std::string>> MessageAttributes(const CLogMessageNode& node) {
  return {
      {"TypeOfMsg", std::to_string(node.type)},
      {"SourceOfMsg", std::to_string(node.source)},
      {"Module", node.module},
      {"Entity", node.entity},
      {"WorkPaper", node.work_paper},
      {"MsgKeyword", node.keyword},
      {"MsgText", node.text},
      {"MsgDescription", node.description},
      {"OutHit_X_Point", std::to_string(static_cast<int32_t>(node.identity))},
  };
}

// A hit with the hits that followed from it, realised ones first, as
// CHitEntry::WriteXML places them; without recursion. The text goes to
// `flush` in pieces of about `piece` bytes.
template <class Flush>
void WriteHit(const CXmlDocument& form, const CHitEntry& hit, bool realised, size_t piece, Flush&& flush) {
  std::string out;
  struct Frame {
    const CHitEntry* entry;
    size_t next;
    const char* name;
  };
  // Decides between an empty tag and a start tag with a frame, whose end tag follows when the
  // frame is used up.
  const auto has_children = [](const CHitEntry& entry) {
    return !entry.GetRealised().empty() || !entry.GetNotRealised().empty();
  };
  const char* top = realised ? CHitEntry::kRealisedElement : CHitEntry::kNotRealisedElement;
  AppendStartTag(out, form, top, hit.WrittenAttributes(), !has_children(hit));
  if (!has_children(hit)) {
    flush(out);
    return;
  }
  std::vector<Frame> frames{{&hit, 0, top}};
  while (!frames.empty()) {
    Frame& frame = frames.back();
    const size_t realised_count = frame.entry->GetRealised().size();
    const size_t total = realised_count + frame.entry->GetNotRealised().size();
    if (frame.next == total) {
      out.append("</").append(frame.name).append(">\r\n");
      frames.pop_back();
      continue;
    }
    // One index runs over both lists. With 2 realised and 3 other hits the total is 5, and index 3
    // is element 1 of the others.
    const size_t index = frame.next++;
    const bool is_realised = index < realised_count;
    const CHitEntry& child =
        is_realised ? *frame.entry->GetRealised()[index] : *frame.entry->GetNotRealised()[index - realised_count];
    const char* name = is_realised ? CHitEntry::kRealisedElement : CHitEntry::kNotRealisedElement;
    const bool empty = !has_children(child);
    AppendStartTag(out, form, name, child.WrittenAttributes(), empty);
    // The push may move the frames in memory, so `frame` must not be used after it. `child`
    // belongs to the hit and stays valid.
    if (!empty) frames.push_back({&child, 0, name});
    if (out.size() >= piece) {
      flush(out);
      out.clear();
    }
  }
  flush(out);
}

}  // namespace

CLogMessageNode::CLogMessageNode(const COutEntry& entry, uint32_t identity)
    : type(entry.type),
      source(entry.source),
      identity(identity),
      module(entry.module),
      entity(entry.entity),
      work_paper(entry.work_paper),
      keyword(entry.keyword),
      text(entry.text),
      description(entry.description) {}

// --- holds -------------------------------------------------------------------

CLogNodeHold& CLogNodeHold::Assign(const CLogNodeHold& other) {
  if (this != &other) Assign(other.get());
  return *this;
}

CLogNodeHold& CLogNodeHold::Assign(CLogMessageNode* node) {
  // Taking the same message again must not let it go in between, as that could write it out. A
  // null node passes on, so that a hold left over from an earlier generation is emptied too.
  if (node == get() && node != nullptr) return *this;
  // Take first: letting the old message go may write out its parent.
  CLogNodeHold taken(node);
  Let();
  std::swap(node_, taken.node_);
  std::swap(log_, taken.log_);
  std::swap(generation_, taken.generation_);
  return *this;
}

CLogMessageNode* CLogNodeHold::get() const {
  // After Clear, node_ may point to a destroyed message. The generation is therefore compared
  // through the log, which must outlive the hold, and the message itself is not touched.
  return node_ != nullptr && log_->generation_ == generation_ ? node_ : nullptr;
}

// Overwrites the members without letting anything go, so it is meant for an empty hold. A null
// node, one without a log or one of an earlier generation leaves the hold empty.
void CLogNodeHold::Take(CLogMessageNode* node) {
  if (node == nullptr || node->log_ == nullptr || node->log_->generation_ != node->generation_) return;
  node_ = node;
  log_ = node->log_;
  generation_ = node->generation_;
  log_->Hold(node_);
}

void CLogNodeHold::Let() {
  CLogMessageNode* const node = get();
  // Emptied before the log is told, because the log may destroy the message when this was its last
  // hold.
  node_ = nullptr;
  if (node != nullptr) log_->Let(node);
}

// --- the log -----------------------------------------------------------------

CExecutionLog::CExecutionLog() : root_(std::make_unique<CLogMessageNode>()) {
  form_.SetDocument(kLogTemplate);
  root_->log_ = this;
  root_->generation_ = generation_;
}

CLogMessageNode* CExecutionLog::AddMessage(CLogMessageNode* parent, const COutEntry& entry) {
  if (!Keeping()) return nullptr;
  // A null parent, or one that this log does not own, puts the message at the top level.
  CLogMessageNode* owner = Owns(parent) ? parent : root_.get();
  auto node = std::make_unique<CLogMessageNode>(entry, next_identity_++);
  node->parent_ = owner;
  node->log_ = this;
  node->generation_ = generation_;
  // The message lives on the heap, so this pointer stays valid when the piece that owns it is
  // moved between lists.
  CLogMessageNode* const made = node.get();
  Piece piece;
  piece.node = std::move(node);
  owner->pieces_.push_back(std::move(piece));
  ++owner->nodes_;
  ++nodes_in_memory_;
  latest_ = made;
  return made;
}

bool CExecutionLog::SetMessageSource(CLogMessageNode* node, int32_t source) {
  if (!Keeping() || !Owns(node)) return false;
  // Takes effect in the file because the start tag is formed only when the message is sealed or
  // the log is written.
  node->source = source;
  return true;
}

bool CExecutionLog::SetMessageTexts(CLogMessageNode* node, const CStringEx& text, const CStringEx& description) {
  if (!Keeping() || !Owns(node)) return false;
  node->text = text;
  node->description = description;
  return true;
}

bool CExecutionLog::AppendMessageText(CLogMessageNode* node, const CStringEx& text) {
  if (!Keeping() || !Owns(node)) return false;
  node->text += text;
  return true;
}

bool CExecutionLog::AddHit(const CHitEntry& hit, bool realised) {
  if (!Keeping()) return false;
  // Two lists, because the file has all realised hits before the others, whatever the order in
  // which they arrive.
  std::vector<Piece>& pieces = realised ? realised_hits_ : other_hits_;
  WriteHit(form_, hit, realised, memory_limit_,
           [this, &pieces](std::string_view text) { AppendText(pieces, std::string(text)); });
  return true;
}

void CExecutionLog::BeginCollecting() {
  collecting_ = true;
  Clear();
}

bool CExecutionLog::EndCollecting() {
  const bool was = collecting_;
  collecting_ = false;
  latest_ = nullptr;
  return was;
}

void CExecutionLog::Clear() {
  latest_ = nullptr;
  // Empties all earlier holds at one stroke: their generation no longer matches, so get() answers
  // null instead of a pointer into the tree that is about to be destroyed.
  ++generation_;
  root_ = std::make_unique<CLogMessageNode>();
  root_->log_ = this;
  root_->generation_ = generation_;
  realised_hits_.clear();
  other_hits_.clear();
  scratch_.Clear();
  nodes_in_memory_ = 0;
  text_bytes_in_memory_ = 0;
  next_identity_ = 1;
}

void CExecutionLog::Let(CLogMessageNode* node) {
  if (node->holds_ > 0 && --node->holds_ == 0) Settle(node);
}

void CExecutionLog::Settle(CLogMessageNode* node) {
  // A message is finished when nobody holds it and no child message is left in memory. Sealing it
  // may finish its parent too, so the loop climbs. If a parent is let go before its child, it
  // waits, and both are sealed when the child goes. The root has no parent and ends the climb.
  while (node->parent_ != nullptr && node->holds_ == 0 && node->nodes_ == 0) {
    // Read first, since Seal destroys the node.
    CLogMessageNode* const parent = node->parent_;
    Seal(node);
    node = parent;
  }
}

std::string CExecutionLog::StartTag(const CLogMessageNode& node, bool empty) const {
  std::string tag;
  AppendStartTag(tag, form_, "OutEntry", MessageAttributes(node), empty);
  return tag;
}

// Replaces a message in its parent's list by its text, at the same position. For [text, N, M] and
// node N, M is set aside, the tags and contents of N are added to the text, and M is put back:
// [text, M]. Settle makes sure that N has no child messages left.
void CExecutionLog::Seal(CLogMessageNode* node) {
  CLogMessageNode* const parent = node->parent_;
  std::vector<Piece>& siblings = parent->pieces_;
  size_t at = siblings.size();
  while (at > 0 && siblings[at - 1].node.get() != node) --at;
  if (at == 0) return;
  --at;
  // Keeps the message alive to the end of the method, since its attributes and pieces are still
  // read below.
  const std::unique_ptr<CLogMessageNode> owned = std::move(siblings[at].node);
  std::vector<Piece> tail;
  tail.reserve(siblings.size() - at - 1);
  for (size_t i = at + 1; i < siblings.size(); ++i) tail.push_back(std::move(siblings[i]));
  siblings.resize(at);
  --parent->nodes_;
  --nodes_in_memory_;
  const bool empty = owned->pieces_.empty();
  AppendText(siblings, StartTag(*owned, empty));
  if (!empty) {
    for (Piece& piece : owned->pieces_) AppendPiece(siblings, std::move(piece));
    AppendText(siblings, std::string(kEndOfMessage));
  }
  for (Piece& piece : tail) AppendPiece(siblings, std::move(piece));
}

void CExecutionLog::AppendText(std::vector<Piece>& pieces, std::string text) {
  if (text.empty()) return;
  // Text may join only a text piece. A last piece that is a message, or a stretch of the scratch
  // file (length other than 0), calls for a new one.
  if (pieces.empty() || pieces.back().node != nullptr || pieces.back().length != 0) pieces.emplace_back();
  Piece& last = pieces.back();
  last.bytes += text.size();
  text_bytes_in_memory_ += text.size();
  last.text.push_back(std::move(text));
  // The limit applies to a single piece, not to the total in text_bytes_in_memory_.
  if (last.bytes >= memory_limit_) Spill(pieces);
}

// Moves a piece to the end of a list and joins it with its neighbour where possible. The bytes of
// a text were counted when it was first added, so text_bytes_in_memory_ stays as it is.
void CExecutionLog::AppendPiece(std::vector<Piece>& pieces, Piece piece) {
  if (piece.node != nullptr) {
    pieces.push_back(std::move(piece));
    return;
  }
  if (piece.length == 0) {
    if (piece.bytes == 0) return;
    if (pieces.empty() || pieces.back().node != nullptr || pieces.back().length != 0) {
      pieces.push_back(std::move(piece));
    } else {
      Piece& last = pieces.back();
      last.bytes += piece.bytes;
      for (std::string& text : piece.text) last.text.push_back(std::move(text));
    }
    if (pieces.back().bytes >= memory_limit_) Spill(pieces);
    return;
  }
  // A text before a stretch of the scratch file follows it there, so that
  // texts between such stretches do not pile up in memory.
  if (!pieces.empty() && pieces.back().node == nullptr && pieces.back().length == 0) Spill(pieces);
  Piece* last = pieces.empty() ? nullptr : &pieces.back();
  // Adjoining stretches become one: offset 0 with length 100, followed by offset 100 with length
  // 50, gives length 150.
  if (last != nullptr && last->node == nullptr && last->length != 0 && last->offset + last->length == piece.offset) {
    last->length += piece.length;
    return;
  }
  pieces.push_back(std::move(piece));
}

// Expects the last piece to be text and turns it into a stretch of the scratch file, or lengthens
// the stretch before it when the two adjoin.
void CExecutionLog::Spill(std::vector<Piece>& pieces) {
  Piece& last = pieces.back();
  std::string joined;
  joined.reserve(last.bytes);
  for (const std::string& text : last.text) joined.append(text);
  uint64_t offset = 0;
  if (!scratch_.Append(joined, offset)) {
    // The log has failed, once and for all: what it held is let go, and it
    // keeps nothing more, so the run goes on at its own pace.
    std::vector<std::string>().swap(last.text);
    text_bytes_in_memory_ -= last.bytes;
    last.bytes = 0;
    return;
  }
  const uint64_t length = joined.size();
  // The swap also gives back the vector's own storage, which clear() would keep.
  std::vector<std::string>().swap(last.text);
  text_bytes_in_memory_ -= last.bytes;
  last.bytes = 0;
  if (pieces.size() > 1) {
    Piece& before = pieces[pieces.size() - 2];
    if (before.node == nullptr && before.length != 0 && before.offset + before.length == offset) {
      before.length += length;
      // `last` refers to the piece removed here, hence the immediate return.
      pieces.pop_back();
      return;
    }
  }
  last.offset = offset;
  last.length = length;
}

// Writes a list with all messages nested in it, using a stack of its own instead of recursion. The
// pieces are only read. False means that a stretch of the scratch file could not be read.
template <class Sink>
bool CExecutionLog::WritePieces(const std::vector<Piece>& pieces, Sink& sink) const {
  struct Frame {
    const std::vector<Piece>* pieces;
    size_t next;
  };
  std::vector<Frame> frames{{&pieces, 0}};
  while (!frames.empty()) {
    Frame& frame = frames.back();
    if (frame.next == frame.pieces->size()) {
      frames.pop_back();
      // The end of a nested list closes its message. The outermost list has no message of its own;
      // its surrounding element is up to WriteLogFile.
      if (!frames.empty()) sink(kEndOfMessage);
      continue;
    }
    const Piece& piece = (*frame.pieces)[frame.next++];
    if (piece.node != nullptr) {
      const bool empty = piece.node->pieces_.empty();
      sink(StartTag(*piece.node, empty));
      if (!empty) frames.push_back({&piece.node->pieces_, 0});
    } else if (piece.length != 0) {
      if (!scratch_.ReadTo(piece.offset, piece.length, sink)) return false;
    } else {
      for (const std::string& text : piece.text) sink(std::string_view(text));
    }
  }
  return true;
}

bool CExecutionLog::WriteLogFile(CStringEx& path) const {
  if (collecting_ || log_path_.empty()) return false;
  // Set before the first step that can fail, so a caller learns which file was meant even when the
  // answer is false.
  path = log_path_;
  if (scratch_.failed()) return false;
  const std::string folder = FolderOf(log_path_);
  if (!folder.empty() && !CreateDirectoryPath(folder, true)) return false;
  ReplacementFile file(log_path_);
  auto sink = [&file](std::string_view piece) { file.Write(piece); };
  std::string head = "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\r\n<Vexo-Layout-LogFile>\r\n";
  // Decides both the form of the start tag and whether an end tag follows; the two must agree or
  // the XML is malformed. The same goes for no_hits.
  const bool no_messages = root_->pieces_.empty();
  AppendStartTag(head, form_, "OutMessages", {}, no_messages);
  sink(head);
  // Leaving here skips Commit, the last step that a complete log goes through.
  if (!WritePieces(root_->pieces_, sink)) return false;
  if (!no_messages) sink("</OutMessages>\r\n");
  const bool no_hits = realised_hits_.empty() && other_hits_.empty();
  std::string middle;
  AppendStartTag(middle, form_, "HitMessages", {}, no_hits);
  sink(middle);
  if (!WritePieces(realised_hits_, sink) || !WritePieces(other_hits_, sink)) return false;
  if (!no_hits) sink("</HitMessages>\r\n");
  sink("</Vexo-Layout-LogFile>\r\n");
  return file.Commit();
}

}  // namespace vexo::engine
