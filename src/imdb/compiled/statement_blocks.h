#pragma once

// The statement-level codes of the statement code: each opens or closes a
// block that one builder of the query object compiles. Operation codes
// (below 242) are shared with the operation table; these are not indexes of
// it.

#include <cstdint>

namespace vexo::imdb::compiled {

enum ImdbBlockCode : uint32_t {
  kBlockJoinConditionEnd = 237,  // ends one condition inside a JOIN ... ON block
  kBlockXmlText = 499,           // operand marker of literal XML text in a RETURN list
  kBlockWhere = 500,
  kBlockWhereEnd = 501,
  kBlockFrom = 502,
  kBlockFromEnd = 503,
  kBlockGroupBy = 504,
  kBlockGroupByEnd = 505,
  kBlockHaving = 506,
  kBlockHavingEnd = 507,
  kBlockProjection = 508,
  kBlockProjectionEnd = 509,
  kBlockOrderBy = 510,
  kBlockOrderByEnd = 511,
  kBlockDelete = 512,
  kBlockDeleteEnd = 513,
  kBlockUpdate = 514,
  kBlockUpdateEnd = 515,
  kBlockInsert = 516,
  kBlockInsertEnd = 517,
  kBlockAscending = 518,
  kBlockDescending = 519,
  kBlockInsertSelect = 520,
  kBlockValues = 522,
  kBlockForUpdate = 523,
  kBlockLoad = 524,
  kBlockSave = 525,
  kBlockXmlLoad = 526,
  kBlockXmlSave = 527,
  kBlockFileEnd = 528,
  kBlockDocumentLoad = 529,
  kBlockDocumentLoadEnd = 530,
  kBlockVariables = 531,
  kBlockVariablesEnd = 532,
  kBlockForVariable = 533,
  kBlockForVariableEnd = 534,
  kBlockXqWhere = 535,
  kBlockXqWhereEnd = 536,
  kBlockXqFilters = 537,
  kBlockReturn = 538,
  kBlockReturnEnd = 539,
  kBlockResultTable = 540,
  kBlockConversions = 542,
  kBlockConversionsEnd = 543,
  kBlockPathPredicates = 544,
  kBlockPathPredicatesEnd = 545,
  kBlockLetTables = 546,
  kBlockLetTablesEnd = 547,
  kBlockTempTables = 548,
  kBlockTempTablesEnd = 549,
  kBlockDocumentTables = 550,
  kBlockDocumentTablesEnd = 551,
  kBlockXqInsertInto = 552,
  kBlockXqInsertIntoEnd = 553,
  kBlockXqDelete = 554,
  kBlockXqRename = 556,
  kBlockXqReplaceValue = 558,
  kBlockXqReplace = 560,
  kBlockXqInsert = 562,
  kBlockXqDeleteFrom = 564,
  kBlockXqDeleteFromEnd = 565,
  kBlockJoinOn = 566,
  kBlockJoinOnEnd = 567,
  kBlockGrab = 568,
  kBlockGrabEnd = 569,
};

// The statement code area: 1024 words, and one zero word behind them.
inline constexpr uint32_t kStatementCodeWords = 1024;

}  // namespace vexo::imdb::compiled
