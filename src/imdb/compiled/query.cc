#include "imdb/compiled/query.h"

#include <algorithm>
#include <cstring>

#include "imdb/compiled/engine.h"
#include "imdb/compiled/query_errors.h"
#include "imdb/storage/instance.h"

namespace vexo::imdb::compiled {

namespace {

// The analyzer counts four bytes per FROM table in a header word; the engine
// takes it as the size of a tuple's row pointers.
ImdbWord RowBytesOf(ImdbWord header) { return header / 4 * kRowPointerBytes; }

}  // namespace

void CImdbQuery::Attach(CImdbInstance* instance) { instance_ = instance; }

int CImdbQuery::Fail(uint32_t code) {
  error_ = code;
  return 0;
}

int CImdbQuery::PushItem(void* pointer) {
  // The slot after the one to be written must exist: at most 255 entries.
  if (stackTop_ + 1 >= kBuilderStackSize) return Fail(kErrOptimizerStackOverflow);
  stack_[stackTop_++] = pointer;
  return 1;
}

void* CImdbQuery::PopItem() {
  if (stackTop_ == 0) {
    Fail(kErrOptimizerStackUnderflow);
    return nullptr;
  }
  return stack_[--stackTop_];
}

bool CImdbQuery::Emit(ImdbWord word) {
  if (stepOut_ >= stepEnd_) {
    Fail(kErrQueryTooComplex);
    return false;
  }
  *stepOut_++ = word;
  return true;
}

bool CImdbQuery::EmitStep(uint32_t code) {
  if (!kImdbOpTable[code].handler && !missingStep_) missingStep_ = code;
  return Emit(ImdbHandlerWord(code));
}

void CImdbQuery::EnterTable(std::vector<CImdbTable*>& lockList, CImdbTable* table) {
  // A table named twice (a self-join, a subselect over the same table) is
  // locked once.
  if (table && std::find(lockList.begin(), lockList.end(), table) == lockList.end()) lockList.push_back(table);
}

void CImdbQuery::RegisterSubselect(ImdbToken* token) {
  if (!token || (token->code != kSubselectFixed && token->code != kSubselectCorrelated)) return;
  if (token->levelLink > 0 && token->levelLink < static_cast<int32_t>(kSubselectSlots))
    subselects_[token->levelLink] = token;
}

ImdbToken* CImdbQuery::TrueToken(ImdbToken* like) {
  ImdbToken& token = ownTokens_.emplace_back();
  if (like) token = *like;
  token.code = kBoolean;
  token.integer = 1;
  token.real = 1;
  return &token;
}

ImdbToken* CImdbQuery::ColumnToken(CImdbTable* table, int32_t column) {
  ImdbToken& token = ownTokens_.emplace_back();
  token.code = kName;
  token.table = table;
  token.columnIndex = column;
  token.columnType = table->typeToken[column];
  return &token;
}

void CImdbQuery::NumberFromPositions(ImdbWord* header) {
  // The analyzer links a column to its table by the distance from the last
  // FROM table; the engine numbers FROM positions in written order.
  ImdbWord* end = header + 1;
  int32_t tables = 0;
  bool counted = false;
  for (; end < copy_.data() + copy_.size() - 1 && *end != kOpStop && *end != 0;) {
    switch (*end) {
      case kBlockFrom:
        if (!counted) {
          for (ImdbWord* w = end + 1; *w == kOpPush; w += 2) ++tables;
          counted = true;
        }
        break;
      case kBlockDocumentLoad:
      case kBlockConversions:
      case kBlockVariables:
      case kBlockLetTables:
      case kBlockTempTables:
      case kBlockDocumentTables:
        return;  // XQuery: its variables are numbered by their own builders
      default:
        break;
    }
    end += (*end == kOpPush || *end == kBlockXmlText) ? 2 : 1;
  }
  if (tables < 2) return;
  for (ImdbWord* w = header + 1; w < end; w += (*w == kOpPush || *w == kBlockXmlText) ? 2 : 1) {
    if (*w != kOpPush) continue;
    auto* token = reinterpret_cast<ImdbToken*>(w[1]);
    if ((token->code == kName || token->code == kTableStar) && !(token->flags & kFlagTable) && token->levelLink >= 0 &&
        token->levelLink < tables)
      token->levelLink = tables - 1 - token->levelLink;
  }
}

int CImdbQuery::EmitPendingTail() {
  // TOP and GRAB act on the final rows: after grouping, DISTINCT and ORDER BY.
  if (pendingTop_) {
    if (!EmitPush(reinterpret_cast<ImdbWord>(pendingTop_)) || !EmitStep(kOpTop)) return 0;
    pendingTop_ = nullptr;
  }
  if (pendingGrab_) {
    if (!EmitStep(kOpGrab)) return 0;
    pendingGrab_ = false;
  }
  return 1;
}

int CImdbQuery::ExecuteStatement(ImdbWord* codeArea, uint32_t* errorOut, uint32_t* writeFlagOut,
                                 std::vector<CImdbTable*>& lockList) {
  copy_.assign(codeArea, codeArea + kStatementCodeWords + 1);
  copy_.back() = 0;
  std::fill(stack_.begin(), stack_.end(), nullptr);
  stackTop_ = 0;
  std::fill(subselects_.begin(), subselects_.end(), nullptr);
  termHeapCount_ = 0;
  ownTokens_.clear();
  stepOut_ = codeArea + 1;
  stepEnd_ = codeArea + kStatementCodeWords + 1;
  codeIn_ = copy_.data() + 1;
  part_ = -1;
  error_ = 0;
  missingStep_ = 0;
  whereSeen_ = false;
  grouped_ = false;
  fromCount_ = 0;
  pendingTop_ = nullptr;
  pendingGrab_ = false;
  partHeader_ = codeArea;
  lockList_ = &lockList;
  deferredWhereFirst_ = nullptr;
  deferredWhereLast_ = nullptr;
  earlyRestrictions_.clear();
  xquery_ = false;
  xqPart_ = false;
  forCount_ = 0;
  fromTokens_.fill(nullptr);
  fullPathFirst_.fill(false);
  variableTwins_.fill(nullptr);
  xqTerms_.clear();
  xqOrder_.clear();
  xqNever_ = false;
  xqWhereKind_ = 0;
  paths_.clear();
  pathTextUsed_ = 0;
  intermediates_.clear();
  predicateLists_.clear();
  tempNames_.clear();
  // Every statement registers its own placeholders.
  if (instance_) instance_->preparedArguments.clear();
  preparedTokens_.clear();
  if (codeArea[1] == 0) return 1;
  codeArea[0] = RowBytesOf(codeArea[0]);
  NumberFromPositions(copy_.data());

  // The copy may grow while it is compiled; its last word stays 0.
  auto copyEnd = [this]() { return copy_.data() + copy_.size() - 1; };
  for (;;) {
    const ImdbWord code = *codeIn_;
    int ok = 1;
    switch (code) {
      case kOpStop: {
        if (!EmitPendingTail() || !EmitStep(kOpStop)) {
          ok = 0;
          break;
        }
        if (part_ > 0 && part_ < static_cast<int>(kSubselectSlots) && subselects_[part_])
          subselects_[part_]->object = partHeader_;
        whereSeen_ = false;
        grouped_ = false;
        fromCount_ = 0;
        xqPart_ = false;
        xqOrder_.clear();
        xqNever_ = false;
        xqWhereKind_ = 0;
        partHeader_ = stepOut_;
        ok = Emit(codeIn_ + 1 <= copyEnd() ? RowBytesOf(codeIn_[1]) : 0) ? 1 : 0;
        if (ok && codeIn_ + 1 < copyEnd() && codeIn_[1] != 0) NumberFromPositions(codeIn_ + 1);
        break;
      }
      case kBlockWhere:
        whereSeen_ = true;
        ok = CompileWhere(lockList);
        break;
      case kBlockFrom:
        if (!whereSeen_) {
          ok = EmitFromList(lockList);
        }
        break;
      case kBlockGroupBy:
        ok = BuildGroupBy(whereSeen_ ? 1 : 0);
        break;
      case kBlockProjection:
      case kBlockForUpdate:
        ++part_;
        if (code == kBlockForUpdate && part_ == 0) *writeFlagOut = 1;
        ok = BuildProjection();
        break;
      case kBlockOrderBy:
        // An SQL statement nested in an XML query sorts as SQL does.
        ok = xqPart_ ? BuildXqOrderBy() && EmitStep(kOpStop) : BuildOrderBy();
        break;
      case kBlockDelete:
        ++part_;
        // A change inside an XQuery statement makes the statement write.
        *writeFlagOut = 1;
        ok = BuildDelete(lockList, whereSeen_ ? 1 : 0);
        break;
      case kBlockUpdate:
        ++part_;
        *writeFlagOut = 1;
        ok = BuildUpdate();
        break;
      case kBlockInsert:
        ++part_;
        *writeFlagOut = 1;
        ok = BuildInsert(lockList);
        break;
      case kBlockLoad:
        // LOAD changes its table, so it is write-locked like any other change.
        if (part_ <= 0) *writeFlagOut = 1;
        ok = BuildOperandList(kBlockFileEnd, kOpLoad, 0);
        break;
      case kBlockSave:
        ok = BuildOperandList(kBlockFileEnd, kOpSave, 0);
        break;
      case kBlockJoinOn:
        ok = CompileJoinOn(lockList, whereSeen_ && !deferredWhereFirst_ ? 1 : 0);
        whereSeen_ = true;
        break;
      case kBlockGrab:
        // GRAB takes rows out of their tables, so it is write-locked.
        ++part_;
        if (part_ == 0) *writeFlagOut = 1;
        ok = BuildGrab();
        break;
      case kBlockXmlLoad:
        // XML LOAD fills its table, so it is write-locked like LOAD.
        if (part_ <= 0) *writeFlagOut = 1;
        ok = BuildOperandList(kBlockFileEnd, kOpXmlLoad, 0);
        break;
      case kBlockXmlSave:
        ok = BuildOperandList(kBlockFileEnd, kOpXmlSave, 0);
        break;
      case kBlockDocumentLoad:
        ok = BuildXqOperandList(kBlockDocumentLoadEnd, kOpXmlLoad, 1);
        break;
      case kBlockConversions:
        ok = BuildXqOperandList(kBlockConversionsEnd, kOpMirrorSqlTables, 2);
        break;
      case kBlockLetTables:
        ok = BuildXqOperandList(kBlockLetTablesEnd, kOpRegisterLetTable, 3);
        break;
      case kBlockTempTables:
        ok = BuildXqOperandList(kBlockTempTablesEnd, kOpDropTempDocuments, 4);
        break;
      case kBlockDocumentTables:
        ok = BuildXqOperandList(kBlockDocumentTablesEnd, kOpRemoveTokenRows, 4);
        break;
      case kBlockVariables:
        ++part_;
        xquery_ = true;
        xqPart_ = true;
        forCount_ = 0;
        // Twins stand for the positions of one part's variables.
        variableTwins_.fill(nullptr);
        ok = BuildVariableList(lockList);
        break;
      case kBlockForVariable:
        ok = BuildForClause();
        break;
      case kBlockXqWhere:
        ok = BuildXqWhere();
        break;
      case kBlockXqFilters:
        ok = BuildXqFilters();
        break;
      case kBlockReturn:
        ok = BuildReturn();
        break;
      case kBlockResultTable:
        ok = BuildResultTable();
        break;
      case kBlockPathPredicates:
        ok = BuildPathPredicates();
        break;
      case kBlockXqInsertInto:
        ++part_;
        if (part_ == 0) *writeFlagOut = 1;
        ok = BuildXqInsertInto(lockList);
        break;
      case kBlockXqDelete:
        *writeFlagOut = 1;
        ok = BuildXqDelete(lockList);
        break;
      case kBlockXqRename:
        *writeFlagOut = 1;
        ok = BuildXqRename(lockList);
        break;
      case kBlockXqReplaceValue:
        *writeFlagOut = 1;
        ok = BuildXqReplaceValue(lockList);
        break;
      case kBlockXqReplace:
        *writeFlagOut = 1;
        ok = BuildXqReplace(lockList);
        break;
      case kBlockXqInsert:
        *writeFlagOut = 1;
        ok = BuildXqInsert(lockList);
        break;
      case kBlockXqDeleteFrom:
        ++part_;
        if (part_ == 0) *writeFlagOut = 1;
        ok = BuildXqDeleteFrom(lockList);
        break;
      default:
        break;
    }
    if (!ok) {
      // A failed XQuery statement leaves none of its temporary tables.
      if (xquery_) DropStatementTables();
      *errorOut = error_;
      return 0;
    }
    ++codeIn_;
    // After a part's end comes the next part's header; an INSERT part's
    // header is 0, so only a 0 with nothing behind it ends the code.
    if (code == kOpStop && codeIn_ + 1 < copyEnd() && *codeIn_ == 0 && codeIn_[1] != 0) ++codeIn_;
    if (codeIn_ >= copyEnd() || *codeIn_ == 0) {
      return 1;
    }
  }
}

}  // namespace vexo::imdb::compiled
