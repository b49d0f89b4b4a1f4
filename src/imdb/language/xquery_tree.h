#pragma once

// The statement trees of the XML query language, shared by its analyzer,
// its evaluator and its node updates.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "imdb/language/engine.h"

namespace vexo::imdb {

class CImdbInstance;
class CImdbXmlView;
class CImdbXqlEngine;
struct ImdbXqlStatement;

namespace xql {

// Type functions at the end of a path; each reads a node in its own way.
enum class Fn { kNone, kText, kNumber, kReal, kBool, kDate, kTime, kDateTime, kPosition, kName, kNode, kChildren };

struct Expr;
using ExprPtr = std::unique_ptr<Expr>;
struct SqlSubselect;

struct Step {
  enum Axis { kChild, kDescendant, kSelf } axis = kChild;
  bool attribute = false;
  bool wildcard = false;
  std::string name;
  std::vector<std::string> alternatives;  // further names after "|"
  std::vector<ExprPtr> predicates;
};

// A path below a variable's node (`variable` >= 0), below the node that a
// predicate tests (-1), or from the top of an XML table (`table` >= 0). A
// variable of an enclosing query lies `outer` levels up.
struct Path {
  int variable = -1;
  int outer = 0;
  int table = -1;
  bool tops = false;  // starts at the table's top nodes, as a subselect's rows
  std::vector<Step> steps;
  Fn fn = Fn::kNone;
};

enum class Op {
  kConst,
  kPath,
  kAggregate,
  kCompare,
  kAnd,
  kOr,
  kNot,
  kLike,
  kIn,
  kBetween,
  kArith,
  kLast,
  kConcat,
  kSelect
};

enum Aggregate : int32_t { kAggNone = 0, kAggCount, kAggSum, kAggAvg, kAggMin, kAggMax, kAggDistinct };

struct Expr {
  Op op = Op::kConst;
  ImdbValue value;
  int32_t code = 0;  // comparison token, arithmetic operator or aggregate
  bool negate = false;
  bool distinct = false;
  std::unique_ptr<Path> path;
  std::vector<ExprPtr> args;
  std::shared_ptr<SqlSubselect> select;      // an SQL subselect as a value
  std::shared_ptr<ImdbXqlStatement> xquery;  // or a nested query
  bool selectDone = false;                   // the value of one that names no variable, kept
  ImdbValue selectValue;
  std::vector<ImdbValue> selectList;  // the first column's values, for IN
};

// An SQL subselect. One that names no variable is analysed once and runs as
// it stands. One that names variables is text around their values: it is
// analysed and run again for every binding of them, each value written into
// the text as a constant (a missing one as NULL).
struct SqlSubselect {
  std::shared_ptr<CImdbSqlEngine> engine;  // the statement, or its form with NULL values
  std::vector<std::string> pieces;         // one more than `values`
  std::vector<ExprPtr> values;             // paths of the variables it names
  [[nodiscard]] bool Correlated() const { return !values.empty(); }
};

// A table that the statement reads: a named XML table or a document loaded
// for the statement alone.
struct Source {
  CImdbTable* table = nullptr;
  bool temporary = false;
  std::string document;
  std::shared_ptr<SqlSubselect> select;      // an SQL subselect whose rows become the table's nodes
  std::shared_ptr<ImdbXqlStatement> xquery;  // a nested query whose XML text becomes the table's nodes
  // Filled again for every binding of the variables that the subselect
  // names; otherwise once for the run.
  bool correlated = false;
  bool loaded = false;
  bool columnElements = false;  // an SQL subselect under LET: one top element per column value
};

struct Clause {
  bool let = false;
  int variable = 0;
  std::unique_ptr<Path> path;  // the source; its variable or table
  int32_t aggregate = kAggNone;
  bool distinct = false;
};

struct Column {
  std::vector<ExprPtr> items;  // joined as text when there are several
  int32_t aggregate = kAggNone;
};

enum class Action { kNone, kReturn, kDelete, kRename, kReplace, kReplaceValue, kInsert };
enum class Where { kInto, kBefore, kAfter };

// The new nodes of REPLACE and INSERT.
struct NodeSource {
  enum Kind { kNone, kText, kAttribute, kPath } kind = kNone;
  std::string text;  // XML text, or the attribute's name
  ImdbValue value;   // the attribute's value
  std::unique_ptr<Path> path;
  // A subselect whose result becomes the XML text: SQL rows as row
  // elements, or the text that a nested query returns.
  std::shared_ptr<SqlSubselect> select;
  std::shared_ptr<ImdbXqlStatement> xquery;
};

// A key of ORDER BY: an output column, ascending unless `descending`.
struct OrderKey {
  size_t column = 0;
  bool descending = false;
};

// Where RETURN writes its rows instead of a result: a table of that name,
// made when it is missing (an SQL table, or an XML table of the returned
// XML text), private unless shared.
struct ReturnInto {
  std::string name;
  bool sql = false;
  bool shared = false;
};

enum class Kind { kNone, kFlwr, kLoad, kSave, kInsertText, kDeleteAll };

}  // namespace xql

struct ImdbXqlStatement {
  xql::Kind kind = xql::Kind::kNone;
  std::vector<std::string> variables;
  std::vector<xql::Source> sources;
  std::vector<xql::Clause> clauses;
  xql::ExprPtr where;
  xql::Action action = xql::Action::kNone;
  std::vector<xql::Column> columns;
  bool distinctRows = false;
  std::vector<std::unique_ptr<xql::Path>> targets;
  std::string newName;
  xql::ExprPtr newValue;
  xql::NodeSource nodes;
  xql::Where where_ = xql::Where::kInto;
  std::vector<xql::OrderKey> order;
  std::unique_ptr<xql::ReturnInto> into;
  bool nested = false;      // a subselect of another query: RETURN only
  bool correlated = false;  // a subselect that reads variables of the queries around it
  // The nested queries inside expressions, whose tables go with the statement.
  std::vector<std::shared_ptr<ImdbXqlStatement>> valueQueries;
  // INSERT INTO a table from a subselect.
  std::shared_ptr<xql::SqlSubselect> insertSelect;
  std::shared_ptr<ImdbXqlStatement> insertXquery;
  // LOAD, SAVE and the table statements.
  CImdbTable* table = nullptr;
  std::vector<std::string> files;
  bool append = false;
  std::vector<CImdbTable*> tables;
  bool writes = false;
};

// Applies the update action of a FLWR statement: per tuple its target nodes
// in `targetView`, the source nodes of a path source in `sourceView` and the
// new value of REPLACE of a value. When `texts` is not empty, each tuple's
// new nodes are its own XML text there instead (an empty text changes
// nothing). Each live target changes once. Returns 0 with `error` set.
int ImdbXqlRunUpdate(CImdbInstance& db, const ImdbXqlStatement& statement, CImdbXmlView& targetView,
                     const std::vector<std::vector<uint32_t>>& targets, const CImdbXmlView* sourceView,
                     const std::vector<std::vector<uint32_t>>& sources, const std::vector<ImdbValue>& values,
                     const std::vector<std::string>& texts, uint32_t* error);

}  // namespace vexo::imdb
