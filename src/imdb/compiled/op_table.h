#pragma once

// The operation table. A step list is a sequence of words: a handler word
// (the handler of one table entry) followed by the inline operand words that
// the handler reads. Words are as wide as a pointer, because operands are
// value-record and table-record pointers.

#include <array>
#include <cstdint>

namespace vexo::imdb::compiled {

using ImdbWord = uintptr_t;

// A step: takes no arguments, reaches its engine through the current-engine
// pointer, returns non-zero to go on and 0 to end the current list.
using ImdbOpHandler = int (*)();

// One entry of the operation table. The type fields are filled for the
// fourteen SQL functions only: the value class of the result and of each
// argument (-49 text, -50 integer, -58 double), 0 beyond the count.
struct ImdbOpEntry {
  int32_t resultType;
  int32_t argumentCount;
  int32_t argumentTypes[3];
  ImdbOpHandler handler;
};

// The operation codes, shared with the statement code. Codes without a name
// here have no handler.
enum ImdbOpCode : uint32_t {
  kOpLtrim = 1,
  kOpRtrim = 2,
  kOpUpper = 3,
  kOpLower = 4,
  kOpToDate = 5,
  kOpToNumber = 6,
  kOpLeft = 7,
  kOpRight = 8,
  kOpMid = 9,
  kOpRegexp = 10,
  kOpNchar = 11,
  kOpSubstring = 12,
  kOpCharindex = 13,
  kOpRegindex = 14,
  kOpSetColumn = 30,
  kOpAll = 31,
  kOpAny = 32,
  kOpSome = 33,
  kOpAdd = 38,
  kOpSub = 39,
  kOpMul = 40,
  kOpDiv = 41,
  kOpMod = 42,
  kOpAnd = 43,
  kOpOr = 44,
  kOpNot = 45,
  kOpLess = 46,
  kOpLessEqual = 47,
  kOpEqual = 48,
  kOpGreaterEqual = 49,
  kOpGreater = 50,
  kOpNotEqual = 52,
  kOpRightOuterLess = 53,  // 53-58: the six comparisons of right outer join terms
  kOpRightOuterNotEqual = 58,
  kOpLeftOuterLess = 59,  // 59-64: left outer join terms
  kOpLeftOuterNotEqual = 64,
  kOpFullOuterLess = 65,  // 65-70: full outer join terms
  kOpFullOuterNotEqual = 70,
  kOpIn = 71,
  kOpNotIn = 72,
  kOpLike = 73,
  kOpNotLike = 74,
  kOpExists = 75,
  kOpNotExists = 76,
  kOpBetween = 77,
  kOpNodeEqual = 78,     // rewritten to 48 before emission
  kOpNodeNotEqual = 79,  // rewritten to 52 before emission
  kOpNotBetween = 80,
  kOpCount = 81,
  kOpDistinctTuples = 82,
  kOpAvg = 83,
  kOpSum = 84,
  kOpMin = 85,
  kOpMax = 86,
  kOpProjectColumns = 87,
  kOpGroupBy = 88,
  kOpDeleteRows = 89,
  kOpUpdateRows = 90,
  kOpInsertRow = 91,
  kOpPush = 92,
  kOpStop = 93,
  kOpRestrictLess = 94,       // 94-105: a column against a value, by <, <=, =, >=, >, <>,
  kOpRestrictLessEqual = 95,  // IN, NOT IN, LIKE, NOT LIKE, BETWEEN, NOT BETWEEN
  kOpRestrictEqual = 96,
  kOpRestrictGreaterEqual = 97,
  kOpRestrictGreater = 98,
  kOpRestrictNotEqual = 99,
  kOpRestrictIn = 100,
  kOpRestrictNotIn = 101,
  kOpRestrictLike = 102,
  kOpRestrictNotLike = 103,
  kOpRestrictBetween = 104,
  kOpRestrictNotBetween = 105,
  kOpRestrictPredicate = 106,
  kOpFromList = 107,
  kOpPlanJoins = 108,
  kOpNewJoinSet = 109,
  kOpBuildJoinSet = 110,
  kOpFilterTuples = 111,
  kOpUpdateRowsEach = 112,
  kOpProjectExpressions = 113,
  kOpGroupByHaving = 114,
  kOpOrderBy = 115,
  kOpInsertSelect = 116,
  kOpLoad = 117,
  kOpSave = 118,
  kOpXmlLoad = 119,
  kOpXmlSave = 120,
  kOpForLess = 121,  // 121-132: FOR-variable restriction, in the order of 94-105
  kOpForNotBetween = 132,
  kOpForNoCandidates = 133,
  kOpForFilter = 134,
  kOpForPathScan = 135,
  kOpForIndex = 136,
  kOpPathPredicate = 137,
  kOpPathLess = 138,  // 138-143: path value against a value, <, <=, =, >=, >, <>
  kOpPathNotEqual = 143,
  kOpPathIn = 144,
  kOpPathNotIn = 145,
  kOpPathLike = 146,
  kOpPathNotLike = 147,
  kOpPathBetween = 148,
  kOpPathNotBetween = 149,
  kOpPathCount = 150,
  kOpPathSum = 151,
  kOpPathAvg = 152,
  kOpPathMax = 153,
  kOpPathMin = 154,
  kOpPathTyped = 155,
  kOpNodeSetLess = 156,  // 156-161: two node sets, <, <=, =, >=, >, <>
  kOpNodeSetNotEqual = 161,
  kOpForOuter = 162,
  kOpForNested = 163,
  kOpVariableUnderVariable = 164,
  kOpDistinctCandidates = 165,
  kOpLetCount = 166,
  kOpLetSum = 167,
  kOpLetAvg = 168,
  kOpLetMax = 169,
  kOpLetMin = 170,
  kOpLetSequence = 171,
  kOpValueIn = 172,
  kOpValueNotIn = 173,
  kOpValueBetween = 174,
  kOpValueNotBetween = 175,
  kOpVariableColumn = 176,
  kOpNeverTrue = 177,
  kOpVariableOverLet = 178,
  kOpPathSwappedLess = 179,  // 179-184: as 138-143 with the operands swapped
  kOpPathSwappedNotEqual = 184,
  kOpReturnCount = 185,
  kOpReturnDistinct = 186,
  kOpReturnAvg = 187,
  kOpReturnSum = 188,
  kOpReturnMin = 189,
  kOpReturnMax = 190,
  kOpConcat = 191,
  kOpTextValue = 192,
  kOpNodeValue = 193,
  kOpNameValue = 194,
  kOpLetXmlText = 195,
  kOpXqlSubselect = 196,
  kOpReturnRow = 197,
  kOpCreateResultSql = 199,
  kOpCreateResultXml = 200,
  kOpVariableFromSubselect = 201,  // 201-203: three variants
  kOpVariableFromSubselect3 = 203,
  kOpMirrorSqlTables = 204,
  kOpPathPredicate2 = 205,
  kOpRegisterLetTable = 206,
  kOpDropTempDocuments = 207,
  kOpLast = 208,
  kOpRemoveTokenRows = 209,
  kOpXqlInsertText = 210,
  kOpXqlInsertSubselect = 211,
  kOpXqlInsertSubselect2 = 212,
  kOpXqlDeleteNodes = 213,
  kOpRename = 214,
  kOpReplaceValue = 215,
  kOpReplaceAttribute = 216,
  kOpReplaceText = 217,
  kOpReplaceSubselect = 218,
  kOpReplaceSubselect2 = 219,
  kOpReplaceVariable = 220,
  kOpReplaceLetSequence = 221,
  kOpInsertAttribute = 222,
  kOpInsertLetSequence = 223,
  kOpInsertVariable = 224,
  kOpInsertText = 225,
  kOpInsertSubselect = 226,
  kOpInsertSubselect2 = 227,
  kOpXqlDeleteFrom = 230,
  kOpTop = 231,
  kOpGroupByIndex = 232,
  kOpGroupByIndexHaving = 233,
  kOpDeleteAll = 234,
  kOpScanPredicate = 235,
  kOpDistinctRows = 236,
  kOpEquiJoinTerm = 238,
  kOpEvaluatedJoinTerm = 239,
  kOpFinishJoin = 240,
  kOpGrab = 241,
};

inline constexpr uint32_t kImdbOpCount = 242;

// The table, indexed by operation code.
extern const std::array<ImdbOpEntry, kImdbOpCount> kImdbOpTable;

// The handler word of operation `code`, as a code generator writes it.
inline ImdbWord ImdbHandlerWord(uint32_t code) { return reinterpret_cast<ImdbWord>(kImdbOpTable[code].handler); }

}  // namespace vexo::imdb::compiled
