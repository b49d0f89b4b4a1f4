#pragma once

// Runs one statement on the compiled road and renders its result: a row is
// its values joined by '|', numbers as "%.12g", NULL as "NULL".

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "imdb/compiled/statement_run.h"
#include "imdb/imdb.h"

namespace vexo::imdb::compiled::test {

struct RoadResult {
  uint32_t error = 0;
  std::vector<std::string> rows;
};

class CompiledRows {
 public:
  explicit CompiledRows(CImdb& facade);

  // The statement's code and rows; the result is closed afterwards.
  RoadResult Run(const std::string& sql);

  CImdbCompiledSql& Compiled() { return *compiled_; }

 private:
  CImdb& facade_;
  std::unique_ptr<CImdbCompiledSql> compiled_;
};

// Expects a query to succeed with `want`: in order when `ordered`,
// otherwise as sorted lists.
void ExpectRows(CompiledRows& road, const std::string& sql, std::vector<std::string> want, bool ordered);

}  // namespace vexo::imdb::compiled::test
