#include "imdb/compiled/statement_run.h"

#include <cstring>
#include <string>

#include "imdb/storage/instance.h"
#include "imdb/storage/local_store.h"

namespace vexo::imdb::compiled {

namespace {

enum ImdbLockError : uint32_t {
  kLockWriteConflict = 31,
  kLockReaderConflict = 63,
  kLockTimeout = 93,
  kLockReaderTimeout = 94,
  kUnknownStep = 548,
};

}  // namespace

CImdbCompiledSql::CImdbCompiledSql(CImdbInstance& instance) : instance_(instance) {
  analyzer_.SetInstance(&instance);
  query_.Attach(&instance);
  engine_.instance = &instance;
}

CImdbCompiledSql::~CImdbCompiledSql() { CloseResult(); }

int CImdbCompiledSql::Prepare(const char* statement) {
  const size_t length = std::strlen(statement);
  source_.assign(statement, length);
  text_.assign(statement, statement + length);
  text_.push_back('\0');
  code_.assign(kStatementCodeWords + 1, 0);
  tables_.clear();
  writes_ = 0;
  hasStatement_ = false;
  uint32_t error = 0;
  uint32_t position = 0;
  const int analyzed = xquery_ ? analyzer_.AnalyzeXql(code_.data(), text_.data(), &error, &position)
                               : analyzer_.AnalyzeSql(code_.data(), text_.data(), &error, &position);
  if (!analyzed) {
    instance_.error = error;
    instance_.errorPosition = position;
    return 0;
  }
  if (code_[1] == 0) return 1;
  query_.Attach(&instance_);
  if (!query_.ExecuteStatement(code_.data(), &error, &writes_, tables_)) {
    instance_.error = error;
    return 0;
  }
  hasStatement_ = true;
  return 1;
}

void CImdbCompiledSql::CloseResult() {
  if (!result_) return;
  // The rows that a GRAB took out of their tables go with its result.
  engine_.FreeResult(result_);
  result_ = nullptr;
  instance_.ReleaseLocks();
}

void CImdbCompiledSql::DropResult() {
  engine_.FreeResult(result_);
  result_ = nullptr;
}

int CImdbCompiledSql::Run(const char* statement, const std::function<void()>& betweenTries) {
  instance_.error = 0;
  if (!Prepare(statement)) return 0;
  return RunPrepared(betweenTries);
}

int CImdbCompiledSql::RunPrepared(const std::function<void()>& betweenTries) {
  if (!hasStatement_) return 1;
  // Each try analyses the text as it was given: the analyser rewrites its
  // own copy as it reads, and a new Prepare overwrites that copy.
  const std::string statement(source_);
  if (query_.MissingStep()) {
    // A step that this road does not have yet fails the statement before
    // anything runs.
    instance_.error = kUnknownStep;
    if (xquery_) query_.DropStatementTables();
    return 0;
  }
  if (closePrevious) {
    closePrevious();
  } else {
    CloseResult();
  }
  for (uint32_t tries = 0;; ++tries) {
    std::vector<CImdbTable*> list = tables_;
    list.push_back(nullptr);
    uint32_t code = 0;
    const int locked = writes_ ? instance_.AcquireWriteLocks(list, &code) : instance_.AcquireReadLocks(list, &code);
    if (locked) break;
    if (code != kLockWriteConflict && code != kLockReaderConflict) {
      // A table that cannot be used as it stands (its repair wants room)
      // fails the statement at once.
      instance_.error = code;
      if (xquery_) query_.DropStatementTables();
      return 0;
    }
    if (tries + 1 >= instance_.retryCount) {
      instance_.error = writes_ ? (code == kLockWriteConflict ? kLockTimeout : kLockReaderTimeout) : kLockTimeout;
      // The write marks taken on the way are given up: nothing stays locked.
      for (CImdbTable* table : tables_)
        if (writes_ && table->writeOwner == instance_.Id()) table->writeOwner = 0;
      if (xquery_) query_.DropStatementTables();
      return 0;
    }
    if (betweenTries) betweenTries();
    // Tables may have been dropped or renamed meanwhile: their names are
    // resolved again, with new temporary tables.
    if (xquery_) query_.DropStatementTables();
    if (!Prepare(statement.c_str())) return 0;
    if (!hasStatement_) return 1;
  }
  instance_.writeFlag = writes_ ? 1 : 0;
  instance_.Touch(tables_);
  uint32_t error = 0;
  CImdbCursor* result = nullptr;
  const int ran = engine_.Execute(code_.data(), &error, &result, nullptr);
  // The LET tables of an XQuery run go with it.
  std::vector<CImdbTable*> temporary;
  temporary.swap(instance_.tempTables);
  for (CImdbTable* table : temporary) instance_.DropTable(table);
  if (!ran) {
    // A failed run leaves no result, blocks nobody and leaves none of the
    // temporary tables that its last steps would have dropped.
    if (xquery_) query_.DropStatementTables();
    engine_.FreeResult(result);
    instance_.ReleaseLocks();
    instance_.error = error;
    return 0;
  }
  if (result) {
    result_ = result;
  } else {
    instance_.ReleaseLocks();
  }
  return 1;
}

}  // namespace vexo::imdb::compiled
