// The XQuery result and table steps: RETURN rows, variables whose source is
// a subselect, INSERT INTO and DELETE FROM an XML table, and the statement's
// temporary tables.

#include <vector>

#include "imdb/compiled/engine.h"
#include "imdb/compiled/operand.h"
#include "imdb/compiled/xml_nodes.h"
#include "imdb/compiled/xq_handlers.h"
#include "imdb/compiled/xq_operands.h"
#include "imdb/storage/instance.h"

namespace vexo::imdb::compiled {

namespace {

void SkipBlock(CImdbEngine& e) {
  const ImdbWord stop = ImdbHandlerWord(kOpStop);
  while (*e.ip != stop) ++e.ip;
  ++e.ip;
}

CImdbTable* PopTable(CImdbEngine& e) {
  const ImdbToken* operand = e.Pop();
  if (!operand || !operand->table) {
    if (!e.error) e.error = kErrorLimit;
    return nullptr;
  }
  return operand->table;
}

// The column type of a RETURN value: literal text counts as text, NULL as
// the type it stands for.
int32_t ColumnTypeOf(const ImdbToken* value) {
  if (value->kind == kValueXmlText) return kValueText;
  if (value->kind == kValueNull) return value->nullType;
  return value->kind;
}

// Binds the variable of a subselect operand to the new top nodes that a
// conversion left in level buffer 1.
int BindTopNodes(CImdbEngine& e, const ImdbToken* operand) {
  const auto v = static_cast<uint32_t>(operand->levelLink);
  ImdbCandidates& slot = e.candidates[v];
  slot.table = reinterpret_cast<CImdbTable*>(operand->pathList);
  slot.count = 0;
  const ImdbLevelBuffer& level = e.levels[1];
  for (uint32_t i = 0; i < level.count; ++i)
    if (!e.AddCandidateRow(v, reinterpret_cast<uint8_t*>(level.items[i]))) return 0;
  return 1;
}

using Conversion = int (CImdbEngine::*)(const ImdbToken*);

int BindFromSubselect(Conversion conversion) {
  CImdbEngine& e = *ImdbCurrentEngine();
  const ImdbToken* operand = e.Pop();
  if (!IsSubselect(operand) || !operand->pathList) {
    if (!e.error) e.error = kErrorLimit;
    return 0;
  }
  CImdbTable* table = reinterpret_cast<CImdbTable*>(operand->pathList);
  const uint32_t touched = table->flags & kTableXmlTouched;
  table->flags &= ~kTableXmlTouched;
  e.levels[1].count = 0;
  const int ok = (e.*conversion)(operand) && BindTopNodes(e, operand);
  table->flags |= touched;
  return ok;
}

// INSERT INTO an XML table from a subselect: the operand names the table.
int InsertFromSubselect(Conversion conversion) {
  CImdbEngine& e = *ImdbCurrentEngine();
  const ImdbToken* source = e.Pop();
  CImdbTable* table = PopTable(e);
  if (!IsSubselect(source) || !table) {
    if (!e.error) e.error = kErrorLimit;
    return 0;
  }
  ImdbToken operand = *source;
  operand.pathList = reinterpret_cast<ImdbToken*>(table);
  operand.levelLink = kMaxFromTables - 1;  // a slot that no variable uses
  const uint32_t touched = table->flags & kTableXmlTouched;
  table->flags &= ~kTableXmlTouched;
  e.levels[1].count = 0;
  const int ok = (e.*conversion)(&operand);
  e.candidates[kMaxFromTables - 1] = {};
  table->flags |= touched;
  return ok;
}

}  // namespace

int ImdbOpXqlReturn() {
  CImdbEngine& e = *ImdbCurrentEngine();
  ImdbWord* const block = e.ip;
  CImdbCursor* tuples = e.current;
  CImdbCursor* result = e.NewSet();
  if (!result) return 0;
  result->isResult = 1;
  result->tableCount = tuples ? tuples->tableCount : 0;
  e.valueList.fill({});
  if (!tuples || !tuples->first) {
    SkipBlock(e);
  } else {
    const uint32_t variables = e.tupleRowBytes / kRowPointerBytes;
    bool first = true;
    for (auto* t = static_cast<ImdbTuple*>(tuples->first); t; t = t->next) {
      for (uint32_t k = 0; k < variables; ++k) e.rowArray[k] = t->Rows()[k];
      ImdbWord* const bottom = e.operandTop;
      if (!e.RunSteps(block)) {
        e.FreeResult(result);
        return 0;
      }
      const auto n = static_cast<uint32_t>(e.operandTop - bottom);
      if (n > kMaxOutputColumns) {
        e.FreeResult(result);
        e.error = kErrorTooManyColumns;
        return 0;
      }
      e.valueList.fill({});
      // The last value pushed is on top: it is the last column.
      for (uint32_t i = n; i-- > 0;) e.valueList[i].data = e.PopWord();
      if (first) {
        result->columnCount = n;
        for (uint32_t c = 0; c < n; ++c) {
          result->columnIndex[c] = -1;
          result->columnType[c] = ColumnTypeOf(reinterpret_cast<const ImdbToken*>(e.valueList[c].data));
        }
        first = false;
      }
      ImdbResultRow* row = e.BuildResultRow(result->columnCount);
      if (!row) {
        e.FreeResult(result);
        e.error = kErrorOutOfMemory;
        return 0;
      }
      ImdbListInsert(reinterpret_cast<ImdbList*>(result), row, result->last);
    }
  }
  e.FreeResult(tuples);
  e.current = result;
  return 1;
}

int ImdbOpXqlBindXmlSubselect() { return BindFromSubselect(&CImdbEngine::LoadXmlFromSubselect); }
int ImdbOpXqlBindSqlRows() { return BindFromSubselect(&CImdbEngine::LoadSqlSubselectAsXml); }

int ImdbOpXqlKeepTempTable() {
  CImdbEngine& e = *ImdbCurrentEngine();
  CImdbTable* table = PopTable(e);
  if (!table) return 0;
  e.instance->AddTempTable(table);
  return 1;
}

int ImdbOpXqlDropTempTable() {
  CImdbEngine& e = *ImdbCurrentEngine();
  CImdbTable* table = PopTable(e);
  if (!table) return 0;
  e.instance->DropTable(table);
  return 1;
}

int ImdbOpXqlDropTokenRows() {
  CImdbEngine& e = *ImdbCurrentEngine();
  CImdbTable* table = PopTable(e);
  if (!table) return 0;
  e.instance->DropTokenRows(table);
  return 1;
}

int ImdbOpXqlTableInsertText() {
  CImdbEngine& e = *ImdbCurrentEngine();
  const ImdbToken* text = e.Pop();
  CImdbTable* table = PopTable(e);
  if (!table || !IsTextValue(text)) {
    if (!e.error) e.error = kErrorLimit;
    return 0;
  }
  const uint32_t touched = table->flags & kTableXmlTouched;
  table->flags &= ~kTableXmlTouched;
  const int ok = text->text ? e.ParseXmlText(table, text->text, static_cast<uint32_t>(text->length)) : 1;
  table->flags |= touched;
  return ok;
}

int ImdbOpXqlTableInsertXmlSubselect() { return InsertFromSubselect(&CImdbEngine::LoadXmlFromSubselect); }
int ImdbOpXqlTableInsertSqlRows() { return InsertFromSubselect(&CImdbEngine::LoadSqlSubselectAsXml); }

int ImdbOpXqlDeleteAll() {
  CImdbEngine& e = *ImdbCurrentEngine();
  CImdbTable* table = PopTable(e);
  if (!table) return 0;
  e.affectedRows = table->count;
  e.instance->DeleteAllRows(table);
  return 1;
}

}  // namespace vexo::imdb::compiled
