#pragma once

// The step handlers of the operation table. Each reaches its engine through
// the current-engine pointer and returns non-zero to go on.

#include <cstddef>
#include <cstdint>

#include "imdb/compiled/op_table.h"

namespace vexo::imdb {
struct CImdbTable;
}

namespace vexo::imdb::compiled {

class CImdbEngine;

// A TOP n of the one table of a query in the order of a unique integer key.
struct ImdbKeyOrderedTopInfo {
  CImdbTable* table = nullptr;
  uint32_t column = 0;
  bool descending = false;
  size_t limit = 0;
};

// Whether the steps at `ip`, which follow a projection of columns, order
// the one table by such a key and keep the first n rows.
bool ImdbKeyOrderedTop(const CImdbEngine& e, const ImdbWord* ip, ImdbKeyOrderedTopInfo* out);

// Expression operators, comparisons, predicates, push and stop.
int ImdbOpAdd();
int ImdbOpSub();
int ImdbOpMul();
int ImdbOpDiv();
int ImdbOpMod();
int ImdbOpAnd();
int ImdbOpOr();
int ImdbOpNot();
int ImdbOpLess();
int ImdbOpLessEqual();
int ImdbOpEqual();
int ImdbOpGreaterEqual();
int ImdbOpGreater();
int ImdbOpNotEqual();
int ImdbOpAll();
int ImdbOpAny();
int ImdbOpIn();
int ImdbOpNotIn();
int ImdbOpLike();
int ImdbOpNotLike();
int ImdbOpExists();
int ImdbOpNotExists();
int ImdbOpBetween();
int ImdbOpNotBetween();
int ImdbOpPushOperand();
int ImdbOpStop();

// Scalar functions.
int ImdbOpLtrim();
int ImdbOpRtrim();
int ImdbOpUpper();
int ImdbOpLower();
int ImdbOpToDate();
int ImdbOpToNumber();
int ImdbOpLeft();
int ImdbOpRight();
int ImdbOpMid();
int ImdbOpRegexp();
int ImdbOpNchar();
int ImdbOpSubstring();
int ImdbOpCharindex();
int ImdbOpRegindex();

// Single-table restrictions.
int ImdbOpRestrictLess();
int ImdbOpRestrictLessEqual();
int ImdbOpRestrictEqual();
int ImdbOpRestrictGreaterEqual();
int ImdbOpRestrictGreater();
int ImdbOpRestrictNotEqual();
int ImdbOpRestrictIn();
int ImdbOpRestrictNotIn();
int ImdbOpRestrictLike();
int ImdbOpRestrictNotLike();
int ImdbOpRestrictBetween();
int ImdbOpRestrictNotBetween();
int ImdbOpRestrictPredicate();
int ImdbOpScanPredicate();

// The FROM list and joins.
int ImdbOpFromList();
int ImdbOpPlanJoins();
int ImdbOpNewJoinSet();
int ImdbOpBuildJoinSet();
int ImdbOpFilterTuples();
int ImdbOpEquiJoinTerm();
int ImdbOpEvaluatedJoinTerm();
int ImdbOpFinishJoin();

// Projection, grouping, ordering and results.
int ImdbOpProjectColumns();
int ImdbOpProject();
int ImdbOpDistinctTuples();
int ImdbOpDistinctRows();
int ImdbOpGroupBy();
int ImdbOpGroupByHaving();
int ImdbOpGroupByIndex();
int ImdbOpGroupByIndexHaving();
int ImdbOpOrderBy();
int ImdbOpTop();
int ImdbOpGrab();

// Aggregates.
int ImdbOpCount();
int ImdbOpAvg();
int ImdbOpSum();
int ImdbOpMin();
int ImdbOpMax();

// Data-changing steps.
int ImdbOpInsertRow();
int ImdbOpInsertSelect();
int ImdbOpSetColumn();
int ImdbOpUpdateRows();
int ImdbOpUpdateRowsEach();
int ImdbOpDeleteRows();
int ImdbOpDeleteAll();
int ImdbOpLoad();
int ImdbOpSave();

// The word just after the stop step that ends the block at `from`.
ImdbWord* ImdbSkipBlock(ImdbWord* from);

}  // namespace vexo::imdb::compiled
