/*
 * Numbers the failures that compiling a statement can end in, so that a builder can hand one plain
 * code back through the query object to its caller.
 */
#pragma once

// The error codes that the code generator raises; their texts are the
// database's error table.

#include <cstdint>

namespace vexo::imdb::compiled {

// The underlying type is the uint32_t of the generator's error field, and as a plain enum a value
// passes to Fail without a cast. 0 is left out because it stands for no error. The list is not in
// numeric order: 193 follows 309.
enum ImdbQueryError : uint32_t {
  kErrQueryTooComplex = 16,
  kErrTooManyPrepared = 42,
  kErrInsertNotNull = 182,
  kErrTooManyColumns = 183,
  kErrUnknownInGroupBy = 184,
  kErrNotInGroupBy = 185,
  kErrUnknownInOrderBy = 186,
  kErrComputedInPredicate = 200,
  kErrNotIn = 236,
  kErrNotBetween = 237,
  kErrLetPath = 250,
  kErrJoinValue = 304,
  kErrValuesColumn = 305,
  kErrNoColumns = 306,
  kErrGrabNotSimple = 309,
  kErrLikeNeedsColumn = 193,
  // The statement block codes also run from 500 to 569, so a bare number in that range is an error
  // only where an error is expected, not in the code area.
  kErrOptimizerStackOverflow = 500,
  kErrOptimizerStackUnderflow = 501,
  kErrTermsOverflow = 502,
  kErrUnknownKeyword = 503,
  kErrAnalyzerStackOverflow = 504,
  kErrIncompatibleColumns = 505,
  kErrBlobCompare = 506,
  kErrIncompatibleValue = 507,
  kErrUnknownColumnType = 511,
  kErrNotEnoughParameters = 512,
  kErrParameterType = 513,
  kErrFunctionNeedsColumn = 514,
  kErrFunctionColumnType = 515,
  kErrUnknownInsertFunction = 516,
  kErrNotEnoughValues = 517,
  kErrTooManyValues = 518,
  kErrMandatoryValue = 519,
  kErrInsertCounter = 520,
  kErrStringTruncated = 521,
  kErrBlobGroupBy = 522,
  kErrOrderByKey = 523,
  kErrBothCorrelated = 524,
  kErrBetweenCorrelated = 525,
  kErrInCorrelated = 526,
  kErrTooManyInValues = 527,
  kErrArithmeticBool = 528,
  kErrArithmeticText = 529,
  kErrAggregateInWhere = 530,
  kErrAggregateColumn = 531,
  kErrAggregateNumeric = 532,
  kErrInvalidConst = 533,
  kErrConstPrepared = 535,
  kErrUpdateCounter = 536,
  kErrXmlTypes = 538,
  kErrAggregateScalar = 539,
  kErrNodeListScalar = 542,
  kErrSequenceCompare = 543,
  kErrUnknownFunctionInGenerator = 548,
  kErrHashJoinColumns = 569,
};

}  // namespace vexo::imdb::compiled
