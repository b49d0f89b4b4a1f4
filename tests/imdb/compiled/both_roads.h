#pragma once

// Runs one statement on the tree-walking engine and on the compiled road,
// over the same tables, and renders both results the same way: a row is its
// values joined by '|', numbers as "%.12g", NULL as "NULL".

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "imdb/compiled/statement_run.h"
#include "imdb/imdb.h"

namespace vexo::imdb {
class CImdbSqlEngine;
}  // namespace vexo::imdb

namespace vexo::imdb::compiled::test {

struct RoadResult {
  uint32_t error = 0;
  std::vector<std::string> rows;
};

class BothRoads {
 public:
  explicit BothRoads(CImdb& facade);
  ~BothRoads();

  // The tree-walking engine's result; the result is closed afterwards.
  RoadResult OldRoad(const std::string& sql);
  // The compiled road's result; the result is closed afterwards.
  RoadResult NewRoad(const std::string& sql);

  CImdbCompiledSql& Compiled() { return *compiled_; }

 private:
  CImdb& facade_;
  std::unique_ptr<CImdbCompiledSql> compiled_;
  std::unique_ptr<vexo::imdb::CImdbSqlEngine> old_;
};

// Compares the two roads on one query; rows in order when `ordered`,
// otherwise as sorted lists.
void ExpectSameRows(BothRoads& roads, const std::string& sql, bool ordered);

}  // namespace vexo::imdb::compiled::test
