/*
 * Builds the array that turns an operation code into the handler a step list calls and, for the
 * SQL functions, into their result and argument classes. MakeTable starts from a zeroed table,
 * fills it from three lists of rows, then derives the codes of the four comparison groups from the
 * first code of each. Every row carries its own code, so the order within a list is free. A code
 * that no row or group covers keeps a null handler, and ImdbHandlerWord turns that into a null
 * word.
 */
#include "imdb/compiled/op_table.h"

#include <array>

#include "imdb/compiled/handlers.h"
#include "imdb/compiled/xq_handlers.h"

namespace vexo::imdb::compiled {

namespace {

// Value classes used in the function rows. They are negative, which leaves 0 free to mark an
// argument slot that is not in use.
constexpr int32_t kText = -49;
constexpr int32_t kInteger = -50;
constexpr int32_t kDouble = -58;

// A row for an operation with a signature. MakeTable copies the entry whole, so types and handler
// arrive together.
struct Function {
  uint32_t code;
  ImdbOpEntry entry;
};

// A row for an operation without a signature. MakeTable copies just the handler, so the type
// fields of the table entry stay 0.
struct Step {
  uint32_t code;
  ImdbOpHandler handler;
};

// An entry reads result class, argument count, three argument classes, handler, and the count must
// match the leading non-zero classes. kOpMid puts {-49, 3, {-49, -50, -50}, ImdbOpMid} at index 9:
// a text made from a text and two integers. kOpLeft has two arguments and so leaves its third
// class 0.
constexpr Function kFunctions[] = {
    {kOpLtrim, {kText, 1, {kText, 0, 0}, ImdbOpLtrim}},
    {kOpRtrim, {kText, 1, {kText, 0, 0}, ImdbOpRtrim}},
    {kOpUpper, {kText, 1, {kText, 0, 0}, ImdbOpUpper}},
    {kOpLower, {kText, 1, {kText, 0, 0}, ImdbOpLower}},
    {kOpToDate, {kInteger, 1, {kText, 0, 0}, ImdbOpToDate}},
    {kOpToNumber, {kDouble, 1, {kText, 0, 0}, ImdbOpToNumber}},
    {kOpLeft, {kText, 2, {kText, kInteger, 0}, ImdbOpLeft}},
    {kOpRight, {kText, 2, {kText, kInteger, 0}, ImdbOpRight}},
    {kOpMid, {kText, 3, {kText, kInteger, kInteger}, ImdbOpMid}},
    {kOpRegexp, {kText, 2, {kText, kText, 0}, ImdbOpRegexp}},
    {kOpNchar, {kInteger, 1, {kText, 0, 0}, ImdbOpNchar}},
    {kOpSubstring, {kText, 2, {kText, kText, 0}, ImdbOpSubstring}},
    {kOpCharindex, {kInteger, 2, {kText, kText, 0}, ImdbOpCharindex}},
    {kOpRegindex, {kInteger, 2, {kText, kText, 0}, ImdbOpRegindex}},
};

// The comparison handlers serve the plain, right outer, left outer and full
// outer groups alike.
constexpr ImdbOpHandler kComparisons[6] = {ImdbOpLess,         ImdbOpLessEqual, ImdbOpEqual,
                                           ImdbOpGreaterEqual, ImdbOpGreater,   ImdbOpNotEqual};

// Two codes may share a handler: kOpAny and kOpSome both run ImdbOpAny, so SOME acts as ANY from
// here on. The plain and outer comparisons have no rows because MakeTable computes their codes.
// kOpNodeEqual and kOpNodeNotEqual have none either, as they become 48 and 52 before emission.
constexpr Step kSteps[] = {
    {kOpAll, ImdbOpAll},
    {kOpAny, ImdbOpAny},
    {kOpSome, ImdbOpAny},
    {kOpAdd, ImdbOpAdd},
    {kOpSub, ImdbOpSub},
    {kOpMul, ImdbOpMul},
    {kOpDiv, ImdbOpDiv},
    {kOpMod, ImdbOpMod},
    {kOpAnd, ImdbOpAnd},
    {kOpOr, ImdbOpOr},
    {kOpNot, ImdbOpNot},
    {kOpIn, ImdbOpIn},
    {kOpNotIn, ImdbOpNotIn},
    {kOpLike, ImdbOpLike},
    {kOpNotLike, ImdbOpNotLike},
    {kOpExists, ImdbOpExists},
    {kOpNotExists, ImdbOpNotExists},
    {kOpBetween, ImdbOpBetween},
    {kOpNotBetween, ImdbOpNotBetween},
    {kOpPush, ImdbOpPushOperand},
    {kOpStop, ImdbOpStop},
    {kOpRestrictLess, ImdbOpRestrictLess},
    {kOpRestrictLessEqual, ImdbOpRestrictLessEqual},
    {kOpRestrictEqual, ImdbOpRestrictEqual},
    {kOpRestrictGreaterEqual, ImdbOpRestrictGreaterEqual},
    {kOpRestrictGreater, ImdbOpRestrictGreater},
    {kOpRestrictNotEqual, ImdbOpRestrictNotEqual},
    {kOpRestrictIn, ImdbOpRestrictIn},
    {kOpRestrictNotIn, ImdbOpRestrictNotIn},
    {kOpRestrictLike, ImdbOpRestrictLike},
    {kOpRestrictNotLike, ImdbOpRestrictNotLike},
    {kOpRestrictBetween, ImdbOpRestrictBetween},
    {kOpRestrictNotBetween, ImdbOpRestrictNotBetween},
    {kOpRestrictPredicate, ImdbOpRestrictPredicate},
    {kOpScanPredicate, ImdbOpScanPredicate},
    {kOpFromList, ImdbOpFromList},
    {kOpPlanJoins, ImdbOpPlanJoins},
    {kOpNewJoinSet, ImdbOpNewJoinSet},
    {kOpBuildJoinSet, ImdbOpBuildJoinSet},
    {kOpFilterTuples, ImdbOpFilterTuples},
    {kOpEquiJoinTerm, ImdbOpEquiJoinTerm},
    {kOpEvaluatedJoinTerm, ImdbOpEvaluatedJoinTerm},
    {kOpFinishJoin, ImdbOpFinishJoin},
    {kOpProjectColumns, ImdbOpProjectColumns},
    {kOpProjectExpressions, ImdbOpProject},
    {kOpDistinctTuples, ImdbOpDistinctTuples},
    {kOpDistinctRows, ImdbOpDistinctRows},
    {kOpGroupBy, ImdbOpGroupBy},
    {kOpGroupByHaving, ImdbOpGroupByHaving},
    {kOpGroupByIndex, ImdbOpGroupByIndex},
    {kOpGroupByIndexHaving, ImdbOpGroupByIndexHaving},
    {kOpOrderBy, ImdbOpOrderBy},
    {kOpTop, ImdbOpTop},
    {kOpGrab, ImdbOpGrab},
    {kOpCount, ImdbOpCount},
    {kOpAvg, ImdbOpAvg},
    {kOpSum, ImdbOpSum},
    {kOpMin, ImdbOpMin},
    {kOpMax, ImdbOpMax},
    {kOpInsertRow, ImdbOpInsertRow},
    {kOpInsertSelect, ImdbOpInsertSelect},
    {kOpSetColumn, ImdbOpSetColumn},
    {kOpUpdateRows, ImdbOpUpdateRows},
    {kOpUpdateRowsEach, ImdbOpUpdateRowsEach},
    {kOpDeleteRows, ImdbOpDeleteRows},
    {kOpDeleteAll, ImdbOpDeleteAll},
    {kOpLoad, ImdbOpLoad},
    {kOpSave, ImdbOpSave},
};

// The steps of the XML query language.
constexpr Step kXmlSteps[] = {
    {kOpCreateResultSql, ImdbOpXqlReturnIntoTable},
    {kOpCreateResultXml, ImdbOpXqlReturnIntoXmlTable},
    {kOpVariableFromSubselect3, ImdbOpXqlBindSqlColumns},
    {kOpMirrorSqlTables, ImdbOpXqlSqlTablesAsXml},
    {kOpReturnRow, ImdbOpXqlReturn},
    {kOpVariableFromSubselect, ImdbOpXqlBindXmlSubselect},
    {kOpVariableFromSubselect + 1, ImdbOpXqlBindSqlRows},
    {kOpRegisterLetTable, ImdbOpXqlKeepTempTable},
    {kOpDropTempDocuments, ImdbOpXqlDropTempTable},
    {kOpRemoveTokenRows, ImdbOpXqlDropTokenRows},
    {kOpXqlInsertText, ImdbOpXqlTableInsertText},
    {kOpXqlInsertSubselect, ImdbOpXqlTableInsertXmlSubselect},
    {kOpXqlInsertSubselect2, ImdbOpXqlTableInsertSqlRows},
    {kOpXqlDeleteFrom, ImdbOpXqlDeleteAll},
    {kOpXqlDeleteNodes, ImdbOpXqlDelete},
    {kOpRename, ImdbOpXqlRename},
    {kOpReplaceValue, ImdbOpXqlReplaceValue},
    {kOpReplaceAttribute, ImdbOpXqlReplaceWithAttribute},
    {kOpReplaceText, ImdbOpXqlReplaceWithText},
    {kOpReplaceSubselect, ImdbOpXqlReplaceWithSqlRows},
    {kOpReplaceSubselect2, ImdbOpXqlReplaceWithXmlSubselect},
    {kOpReplaceVariable, ImdbOpXqlReplaceWithPath},
    {kOpReplaceLetSequence, ImdbOpXqlReplaceWithSequence},
    {kOpInsertAttribute, ImdbOpXqlInsertAttribute},
    {kOpInsertLetSequence, ImdbOpXqlInsertSequence},
    {kOpInsertVariable, ImdbOpXqlInsertPath},
    {kOpInsertText, ImdbOpXqlInsertText},
    {kOpInsertSubselect, ImdbOpXqlInsertSqlRows},
    {kOpInsertSubselect2, ImdbOpXqlInsertXmlSubselect},
    {kOpNodeValue, ImdbOpXqlPathXml},
    {kOpNameValue, ImdbOpXqlPathName},
    {kOpLetXmlText, ImdbOpXqlSequenceXml},
    {kOpXqlSubselect, ImdbOpXqlSubselectValue},
    {kOpPathPredicate2, ImdbOpXqlPredicateContext},
    {kOpLast, ImdbOpXqlLastPosition},
    {kOpDistinctCandidates, ImdbOpDistinctCandidates},
    {kOpLetCount, ImdbOpLetCount},
    {kOpLetSum, ImdbOpLetSum},
    {kOpLetAvg, ImdbOpLetAvg},
    {kOpLetMax, ImdbOpLetMax},
    {kOpLetMin, ImdbOpLetMin},
    {kOpLetSequence, ImdbOpLetSequence},
    {kOpReturnCount, ImdbOpReturnCount},
    {kOpReturnDistinct, ImdbOpReturnDistinct},
    {kOpReturnAvg, ImdbOpReturnAvg},
    {kOpReturnSum, ImdbOpReturnSum},
    {kOpReturnMin, ImdbOpReturnMin},
    {kOpReturnMax, ImdbOpReturnMax},
    {kOpPathCount, ImdbOpPathCount},
    {kOpPathSum, ImdbOpPathSum},
    {kOpPathAvg, ImdbOpPathAvg},
    {kOpPathMax, ImdbOpPathMax},
    {kOpPathMin, ImdbOpPathMin},
    {kOpPathTyped, ImdbOpPathValue},
    {kOpTextValue, ImdbOpPathText},
    {kOpVariableColumn, ImdbOpLetValue},
    {kOpNeverTrue, ImdbOpFalse},
    {kOpConcat, ImdbOpConcat},
    {kOpValueIn, ImdbOpNumberIn},
    {kOpValueNotIn, ImdbOpNumberNotIn},
    {kOpValueBetween, ImdbOpNumberBetween},
    {kOpValueNotBetween, ImdbOpNumberNotBetween},
    {kOpForNoCandidates, ImdbOpForEmpty},
    {kOpForFilter, ImdbOpForWhere},
    {kOpForPathScan, ImdbOpForScan},
    {kOpForIndex, ImdbOpForIndex},
    {kOpPathPredicate, ImdbOpForGroupWhere},
    {kOpForOuter, ImdbOpTupleStart},
    {kOpForNested, ImdbOpTupleExpand},
    {kOpVariableUnderVariable, ImdbOpForChildPath},
    {kOpVariableOverLet, ImdbOpForSequencePath},
    {kOpForLess, ImdbOpForLess},
    {kOpForLess + 1, ImdbOpForLessEqual},
    {kOpForLess + 2, ImdbOpForEqual},
    {kOpForLess + 3, ImdbOpForGreaterEqual},
    {kOpForLess + 4, ImdbOpForGreater},
    {kOpForLess + 5, ImdbOpForNotEqual},
    {kOpForLess + 6, ImdbOpForIn},
    {kOpForLess + 7, ImdbOpForNotIn},
    {kOpForLess + 8, ImdbOpForLike},
    {kOpForLess + 9, ImdbOpForNotLike},
    {kOpForLess + 10, ImdbOpForBetween},
    {kOpForNotBetween, ImdbOpForNotBetween},
    {kOpXmlLoad, ImdbOpXmlLoad},
    {kOpXmlSave, ImdbOpXmlSave},
    {kOpNodeSetLess, ImdbOpXqlLess},
    {kOpNodeSetLess + 1, ImdbOpXqlLessEqual},
    {kOpNodeSetLess + 2, ImdbOpXqlEqual},
    {kOpNodeSetLess + 3, ImdbOpXqlGreaterEqual},
    {kOpNodeSetLess + 4, ImdbOpXqlGreater},
    {kOpNodeSetNotEqual, ImdbOpXqlNotEqual},
    {kOpPathLess, ImdbOpPathLess},
    {kOpPathLess + 1, ImdbOpPathLessEqual},
    {kOpPathLess + 2, ImdbOpPathEqual},
    {kOpPathLess + 3, ImdbOpPathGreaterEqual},
    {kOpPathLess + 4, ImdbOpPathGreater},
    {kOpPathNotEqual, ImdbOpPathNotEqual},
    {kOpPathIn, ImdbOpPathIn},
    {kOpPathNotIn, ImdbOpPathNotIn},
    {kOpPathLike, ImdbOpPathLike},
    {kOpPathNotLike, ImdbOpPathNotLike},
    {kOpPathBetween, ImdbOpPathBetween},
    {kOpPathNotBetween, ImdbOpPathNotBetween},
    {kOpPathSwappedLess, ImdbOpConstPathLess},
    {kOpPathSwappedLess + 1, ImdbOpConstPathLessEqual},
    {kOpPathSwappedLess + 2, ImdbOpConstPathEqual},
    {kOpPathSwappedLess + 3, ImdbOpConstPathGreaterEqual},
    {kOpPathSwappedLess + 4, ImdbOpConstPathGreater},
    {kOpPathSwappedNotEqual, ImdbOpConstPathNotEqual},
};

// Evaluated by the compiler, because kImdbOpTable is constinit. An index past the last entry is
// therefore a build error, for example a new code 242 added while kImdbOpCount is still 242. A
// code listed twice is not reported: the later row simply replaces the handler.
constexpr std::array<ImdbOpEntry, kImdbOpCount> MakeTable() {
  // The empty braces zero the table, so gaps in the numbering, such as 15 to 29, end up with a
  // null handler.
  std::array<ImdbOpEntry, kImdbOpCount> table{};
  // Whole entries go in first. The loops below write the handler field alone and so cannot wipe a
  // signature stored here.
  for (const Function& f : kFunctions) table[f.code] = f.entry;
  for (const Step& s : kSteps) table[s.code].handler = s.handler;
  // These codes do not overlap those of kSteps, so the two loops could run in either order. Some
  // rows count from a named code, as kOpVariableFromSubselect + 1 does for 202.
  for (const Step& s : kXmlSteps) table[s.code].handler = s.handler;
  // The groups start at 46, 53, 59 and 65. The last one ends at 70, directly before kOpIn at 71,
  // so no group can grow without renumbering.
  const uint32_t groups[] = {kOpLess, kOpRightOuterLess, kOpLeftOuterLess, kOpFullOuterLess};
  for (uint32_t first : groups) {
    // <, <=, =, >=, > and <>; the plain group skips code 51.
    for (uint32_t k = 0; k < 6; ++k) {
      // At k = 5 the plain group yields 52 instead of 46 + 5 = 51, while the right outer group
      // yields 53 + 5 = 58, its own not-equal code. Without the exception kOpNotEqual would be
      // left without a handler.
      const uint32_t code = first == kOpLess && k == 5 ? kOpNotEqual : first + k;
      // The order of kComparisons must match the order of codes inside a group: k = 2 stores
      // ImdbOpEqual at 48, 55, 61 and 67. Handlers take no arguments, so the call itself does not
      // tell one which group it was reached through.
      table[code].handler = kComparisons[k];
    }
  }
  return table;
}

}  // namespace

// constinit guarantees that the table is filled before any dynamic initialization runs, so the
// constructor of a static object elsewhere can already read handlers. The extern declaration in
// the header gives this const object external linkage; without it the name would be local to this
// source file.
constinit const std::array<ImdbOpEntry, kImdbOpCount> kImdbOpTable = MakeTable();

}  // namespace vexo::imdb::compiled
