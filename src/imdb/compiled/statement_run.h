#pragma once

// One SQL or XQuery statement on the compiled road: the analyzer writes its statement
// code, the query object compiles it into step lists and names its tables,
// the instance locks them, and the engine runs the steps. The caller holds
// the database mutex around Run and hands in what to do between two lock
// tries (give the mutex up and sleep).

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "imdb/compiled/analyzer.h"
#include "imdb/compiled/engine.h"
#include "imdb/compiled/query.h"

namespace vexo::imdb::compiled {

class CImdbCompiledSql {
 public:
  explicit CImdbCompiledSql(CImdbInstance& instance);
  ~CImdbCompiledSql();
  CImdbCompiledSql(const CImdbCompiledSql&) = delete;
  CImdbCompiledSql& operator=(const CImdbCompiledSql&) = delete;

  // Analyzes and compiles a statement without running it: 1, or 0 with the
  // instance's error word (and error position) set.
  int Prepare(const char* statement);
  // Which language the next statements are in (SQL unless told).
  void SetXquery(bool xquery) { xquery_ = xquery; }
  // Whether the prepared statement has steps; data definition is carried
  // out by the analyzer and has none.
  [[nodiscard]] bool HasStatement() const { return hasStatement_; }
  [[nodiscard]] bool Writes() const { return writes_ != 0; }
  // Every table that the prepared statement reads or changes, each once.
  [[nodiscard]] const std::vector<CImdbTable*>& Tables() const { return tables_; }
  [[nodiscard]] const ImdbWord* Code() const { return code_.data(); }

  // Prepares, locks and runs a statement. A statement with steps first
  // closes the previous result; its own result, if any, keeps its tables
  // locked until CloseResult. 1, or 0 with the instance's error word set.
  int Run(const char* statement, const std::function<void()>& betweenTries = {});
  // Locks and runs the statement that Prepare made ready, as Run does.
  int RunPrepared(const std::function<void()>& betweenTries = {});
  [[nodiscard]] CImdbCursor* Result() const { return result_; }
  [[nodiscard]] uint32_t AffectedRows() const { return engine_.GetAffectedRows(); }
  // Frees the result and gives up the locks of its run.
  void CloseResult();
  // Frees the result set alone, when a copy of its values outlives the
  // private heap that holds it: the rows that a GRAB took and the locks stay
  // with the stores, which are about to go.
  void DropResult();
  // Called where a statement with steps closes the previous result; without
  // it the statement closes its own road's result.
  std::function<void()> closePrevious;

 private:
  CImdbInstance& instance_;
  CImdbAnalyzer analyzer_;
  CImdbQuery query_;
  CImdbEngine engine_;
  std::vector<ImdbWord> code_;
  std::vector<char> text_;  // the analyser's copy, which it rewrites as it reads
  std::string source_;      // the statement as given, for the next try
  std::vector<CImdbTable*> tables_;
  uint32_t writes_ = 0;
  bool hasStatement_ = false;
  bool xquery_ = false;
  CImdbCursor* result_ = nullptr;
};

}  // namespace vexo::imdb::compiled
