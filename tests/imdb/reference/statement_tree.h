#pragma once

// The statement trees that the analyzer makes and the engine runs.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "reference/engine.h"
#include "reference/tokenizer.h"

namespace vexo::imdb {

class CImdbInstance;

namespace sql {
// ---------------------------------------------------------------------------
// Statement trees

struct Select;

enum class Op {
  kConst,
  kColumn,
  kParam,
  kNeg,
  kAdd,
  kSub,
  kMul,
  kDiv,
  kMod,
  kCompare,
  kAnd,
  kOr,
  kNot,
  kIsNull,
  kLike,
  kBetween,
  kInList,
  kInSelect,
  kExists,
  kQuantified,
  kFunction,
  kAggregate,
  kScalarSelect,
  kStar
};

enum AggKind { kAggCount, kAggSum, kAggAvg, kAggMin, kAggMax };

struct Expr {
  Op op = Op::kConst;
  ImdbValue value;
  int32_t code = 0;       // comparison token, function keyword, aggregate kind or a placeholder's token
  int level = 0;          // column: query levels up from the current one
  int table = 0;          // column: FROM position within its level
  uint32_t column = 0;    // column: index within the table
  int32_t typeToken = 0;  // column: the declared type
  bool negate = false;
  bool all = false;       // quantified: ALL
  bool distinct = false;  // aggregate over distinct values
  int aggregate = -1;     // aggregate: slot in the group
  std::vector<std::unique_ptr<Expr>> args;
  std::unique_ptr<Select> select;
};
using ExprPtr = std::unique_ptr<Expr>;

enum class JoinKind { kComma, kInner, kLeft, kRight, kFull, kCross };

struct TableRef {
  CImdbTable* table = nullptr;
  std::string name;  // alias or name as written
  JoinKind join = JoinKind::kComma;
  ExprPtr on;
};

struct Item {
  ExprPtr expr;
  std::string name;
  int32_t typeToken = kValueNull;
};

struct OrderKey {
  ExprPtr expr;
  int position = 0;  // 1-based projection position, 0 for an expression
  bool descending = false;
};

struct Select {
  std::vector<TableRef> from;
  std::vector<Item> items;
  ExprPtr where;
  std::vector<ExprPtr> groupBy;
  ExprPtr having;
  std::vector<OrderKey> orderBy;
  bool distinct = false;
  bool hasTop = false;
  double top = 0;
  bool topPercent = false;
  bool grouped = false;  // GROUP BY or aggregates
  std::vector<Expr*> aggregates;
  bool correlated = false;
};

enum class Kind { kNone, kSelect, kGrab, kInsert, kUpdate, kDelete, kLoad, kSave };

}  // namespace sql

struct ImdbPrepared {
  using Kind = sql::Kind;
  using Select = sql::Select;
  using ExprPtr = sql::ExprPtr;
  std::string text;
  Kind kind = Kind::kNone;
  std::unique_ptr<Select> select;
  CImdbTable* target = nullptr;
  std::vector<uint32_t> columns;  // insert column list
  bool columnList = false;
  std::vector<ExprPtr> values;  // insert values, update expressions
  std::vector<std::string> files;
  std::vector<CImdbTable*> tables;
  bool writes = false;
};

// Analyses the tokens of one SQL statement into `out`; data definition runs
// at once. Returns 0 with the code and the failing token's index.
int ImdbAnalyzeStatement(CImdbInstance& db, std::vector<ImdbToken>& tokens, ImdbPrepared& out, uint32_t* error,
                         uint32_t* position);

}  // namespace vexo::imdb
