#pragma once

#include <cstdint>

namespace vexo::imdb::compiled {

// The statement code: a flat area of words that the analyzer writes and the
// query object walks. Each statement is a header word, its blocks and the
// operation 93; the subselects follow the statement that uses them, in the
// order in which they were met, and a zero header ends the code. An operand
// is the operation 92 and a token's address; expressions are postfix, their
// operators the codes of the operation table. The words below open and close
// the blocks.
inline constexpr uint32_t kCodeWords = 1024;  // the caller's area holds one zero word more

enum ImdbStatementWord : uintptr_t {
  kWordJoinTerm = 237,  // ends each condition of the explicit join block
  kWordWhere = 500,
  kWordWhereEnd = 501,
  kWordFrom = 502,
  kWordFromEnd = 503,
  kWordGroup = 504,
  kWordGroupEnd = 505,
  kWordHaving = 506,
  kWordHavingEnd = 507,
  kWordProject = 508,
  kWordProjectEnd = 509,
  kWordOrder = 510,
  kWordOrderEnd = 511,
  kWordDelete = 512,
  kWordDeleteEnd = 513,
  kWordSet = 514,
  kWordSetEnd = 515,
  kWordInsert = 516,
  kWordInsertEnd = 517,
  kWordAscending = 518,
  kWordDescending = 519,
  kWordInsertSelect = 520,
  kWordInsertValues = 522,
  kWordProjectForUpdate = 523,
  kWordLoad = 524,
  kWordSave = 525,
  kWordXmlLoad = 526,
  kWordXmlSave = 527,
  kWordTransferEnd = 528,
  kWordJoin = 566,
  kWordJoinEnd = 567,
  kWordGrab = 568,
  kWordGrabEnd = 569,
};

}  // namespace vexo::imdb::compiled
