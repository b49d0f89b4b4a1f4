#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/string_ex.h"
#include "model/hit_entry.h"
#include "repository/out_entry.h"

namespace vexo {
class CXmlDocument;
}

namespace vexo::engine {

// One message of the log: a copy of its record's texts, type and source, and
// the messages beneath it in the order in which they were added.
class CLogMessageNode {
 public:
  CLogMessageNode() = default;
  CLogMessageNode(const COutEntry& entry, uint32_t identity);

  CLogMessageNode* AddChild(std::unique_ptr<CLogMessageNode> child);
  void ClearChildren() { children_.clear(); }
  [[nodiscard]] const std::vector<std::unique_ptr<CLogMessageNode>>& children() const { return children_; }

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
  std::vector<std::unique_ptr<CLogMessageNode>> children_;
};

// The messages and hits of one run, kept while collecting and written as the
// XML file "Vexo-Layout-LogFile" at its end. Without a log path nothing is
// kept and nothing is written.
class CExecutionLog {
 public:
  CExecutionLog();
  virtual ~CExecutionLog() = default;
  CExecutionLog(const CExecutionLog&) = delete;
  CExecutionLog& operator=(const CExecutionLog&) = delete;

  // Null (and nothing kept) unless collecting with a log path.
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
  // collecting, without a path, or when the file cannot be written.
  bool WriteLogFile(CStringEx& path) const;
  // The text that WriteLogFile writes.
  [[nodiscard]] std::string BuildLogText() const;

  [[nodiscard]] const CLogMessageNode& root() const { return root_; }
  [[nodiscard]] const CHitEntry& hit_root() const { return hit_root_; }

 private:
  [[nodiscard]] bool Keeping() const { return collecting_ && !log_path_.empty(); }
  static void WriteNode(CXmlDocument& document, const CLogMessageNode& node);

  CStringEx log_path_;
  CLogMessageNode root_;
  CHitEntry hit_root_;
  bool collecting_ = false;
  uint32_t next_identity_ = 1;
};

}  // namespace vexo::engine
