#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/string_ex.h"
#include "foundation/xml_document.h"
#include "model/hit_entry.h"
#include "platform/os/scratch_file.h"
#include "repository/out_entry.h"

namespace vexo::engine {

class CExecutionLog;

// One message of the log: a copy of its record's texts, type and source, and
// what lies beneath it. A message stays in memory while it is held (an open
// group, or a pointer that a caller keeps through CLogNodeHold) or holds a
// message that is; once done, it goes into its parent in its written form.
class CLogMessageNode {
 public:
  CLogMessageNode() = default;
  CLogMessageNode(const COutEntry& entry, uint32_t identity);
  CLogMessageNode(const CLogMessageNode&) = delete;
  CLogMessageNode& operator=(const CLogMessageNode&) = delete;

  int32_t type = 0;
  int32_t source = 0;
  uint32_t identity = 0;  // unique among the nodes of one log
  CStringEx module;
  CStringEx entity;
  CStringEx work_paper;
  CStringEx keyword;
  CStringEx text;
  CStringEx description;

 private:
  friend class CExecutionLog;
  friend class CLogNodeHold;

  // What lies beneath a message, in order: a message still in memory, the
  // written form of messages that are done, or a stretch of the log's
  // scratch file holding such a form.
  struct Piece {
    std::unique_ptr<CLogMessageNode> node;
    std::vector<std::string> text;  // in pieces, joined only when written
    size_t bytes = 0;               // of the text
    uint64_t offset = 0;
    uint64_t length = 0;  // a stretch of the scratch file when not 0
  };

  std::vector<Piece> pieces_;
  CLogMessageNode* parent_ = nullptr;
  CExecutionLog* log_ = nullptr;
  uint64_t generation_ = 0;  // the collection that the node belongs to
  uint32_t holds_ = 0;
  uint32_t nodes_ = 0;  // pieces that are messages in memory
};

// Keeps a message in memory and open to change for as long as it lives; a
// message that nobody holds any more is written into its parent. A hold that
// outlives the collection of its log lets its message go without touching it.
class CLogNodeHold {
 public:
  CLogNodeHold() = default;
  explicit CLogNodeHold(CLogMessageNode* node) { Take(node); }
  CLogNodeHold(const CLogNodeHold& other) { Take(other.get()); }
  // Holding nothing in place of nothing is most of what a run without a log
  // does; that needs no look at the log.
  CLogNodeHold& operator=(const CLogNodeHold& other) {
    if (node_ == nullptr && other.node_ == nullptr) return *this;
    return Assign(other);
  }
  CLogNodeHold& operator=(CLogMessageNode* node) {
    if (node_ == nullptr && node == nullptr) return *this;
    return Assign(node);
  }
  ~CLogNodeHold() {
    if (node_ != nullptr) Let();
  }

  [[nodiscard]] CLogMessageNode* get() const;

 private:
  CLogNodeHold& Assign(const CLogNodeHold& other);
  CLogNodeHold& Assign(CLogMessageNode* node);
  void Take(CLogMessageNode* node);
  void Let();

  CLogMessageNode* node_ = nullptr;
  CExecutionLog* log_ = nullptr;
  uint64_t generation_ = 0;
};

// The messages and hits of one run, written as the XML file
// "Vexo-Layout-LogFile" at its end. Messages and hits that are done go into
// their written form at once, and beyond a small amount into a scratch file,
// so that a long run keeps only its open messages in memory. Without a log
// path nothing is kept and nothing is written.
class CExecutionLog {
 public:
  CExecutionLog();
  virtual ~CExecutionLog() = default;
  CExecutionLog(const CExecutionLog&) = delete;
  CExecutionLog& operator=(const CExecutionLog&) = delete;

  // Null (and nothing kept) unless collecting with a log path. The new
  // message is held until the next one is added or collecting ends; a
  // caller that keeps it longer holds it itself.
  virtual CLogMessageNode* AddMessage(CLogMessageNode* parent, const COutEntry& entry);
  virtual bool SetMessageSource(CLogMessageNode* node, int32_t source);
  virtual bool SetMessageTexts(CLogMessageNode* node, const CStringEx& text, const CStringEx& description);
  virtual bool AppendMessageText(CLogMessageNode* node, const CStringEx& text);
  virtual bool AddHit(const CHitEntry& hit, bool realised);
  virtual void SetLogPath(const CStringEx& path) { log_path_ = path; }
  [[nodiscard]] virtual CStringEx GetLogPath() const { return log_path_; }

  // Sets collecting and forgets earlier messages and hits.
  void BeginCollecting();
  // False when not collecting.
  bool EndCollecting();
  void Clear();
  [[nodiscard]] bool IsCollecting() const { return collecting_; }

  // Writes the file at the log path (its folder is made first); false while
  // collecting, without a path, or when the file (or the scratch file that
  // holds the messages) cannot be written.
  bool WriteLogFile(CStringEx& path) const;

  // Written forms longer than this go to the scratch file.
  void SetMemoryLimit(size_t bytes) { memory_limit_ = bytes; }
  // Messages in memory now; for tests and benchmarks.
  [[nodiscard]] size_t NodesInMemory() const { return nodes_in_memory_; }
  // Bytes of written text in memory now, that wait for the scratch file.
  [[nodiscard]] size_t TextBytesInMemory() const { return text_bytes_in_memory_; }

 private:
  friend class CLogNodeHold;
  using Piece = CLogMessageNode::Piece;

  // A log whose scratch file could not be written keeps nothing more.
  [[nodiscard]] bool Keeping() const { return collecting_ && !log_path_.empty() && !scratch_.failed(); }
  [[nodiscard]] bool Owns(const CLogMessageNode* node) const {
    return node != nullptr && node->log_ == this && node->generation_ == generation_;
  }
  void Hold(CLogMessageNode* node) { ++node->holds_; }
  void Let(CLogMessageNode* node);
  // Writes every message that is done, from `node` upwards.
  void Settle(CLogMessageNode* node);
  // Replaces the message in its parent's pieces by its written form.
  void Seal(CLogMessageNode* node);
  // Appends written text to the pieces, moving long texts to the scratch file.
  void AppendText(std::vector<Piece>& pieces, std::string text);
  void AppendPiece(std::vector<Piece>& pieces, Piece piece);
  // Moves the last piece, a text, to the scratch file.
  void Spill(std::vector<Piece>& pieces);
  std::string StartTag(const CLogMessageNode& node, bool empty) const;
  // Writes the pieces in order, messages still in memory in their written
  // form; false when the scratch file cannot be read.
  template <class Sink>
  bool WritePieces(const std::vector<Piece>& pieces, Sink& sink) const;

  CStringEx log_path_;
  CXmlDocument form_;  // the document whose form the written text has
  std::unique_ptr<CLogMessageNode> root_;
  std::vector<Piece> realised_hits_;  // written before the others
  std::vector<Piece> other_hits_;
  CLogNodeHold latest_;
  mutable CScratchFile scratch_;
  size_t memory_limit_ = 256 * 1024;
  size_t nodes_in_memory_ = 0;
  size_t text_bytes_in_memory_ = 0;
  uint64_t generation_ = 1;
  bool collecting_ = false;
  uint32_t next_identity_ = 1;
};

}  // namespace vexo::engine
