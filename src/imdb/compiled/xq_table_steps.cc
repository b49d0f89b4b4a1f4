// The XQuery result and table steps: RETURN rows, variables whose source is
// a subselect, INSERT INTO and DELETE FROM an XML table, and the statement's
// temporary tables.

#include <expat.h>

#include <cstdio>
#include <string>
#include <vector>

#include "imdb/compiled/engine.h"
#include "imdb/compiled/operand.h"
#include "imdb/compiled/xml_nodes.h"
#include "imdb/compiled/xq_handlers.h"
#include "imdb/compiled/xq_operands.h"
#include "imdb/storage/imdb_error.h"
#include "imdb/storage/instance.h"
#include "imdb/storage/text_helpers.h"

namespace vexo::imdb::compiled {

namespace {

// Moves ip to the word just past the block's stop code. The code at ip holds handler words, not
// step numbers, so the stop code is converted before comparing. There is no length to bound the
// scan: the block must contain a stop word.
void SkipBlock(CImdbEngine& e) {
  const ImdbWord stop = ImdbHandlerWord(kOpStop);
  while (*e.ip != stop) ++e.ip;
  ++e.ip;
}

// Takes the top operand and returns the table it refers to. On null an error is already set, and
// an earlier error is kept because it is nearer to the cause, so callers just return 0.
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
  // A NULL carries its intended type in nullType, so a column whose first value is NULL still gets
  // a usable type.
  if (value->kind == kValueNull) return value->nullType;
  return value->kind;
}

// Binds the variable of a subselect operand to the new top nodes that a
// conversion left in level buffer 1.
int BindTopNodes(CImdbEngine& e, const ImdbToken* operand) {
  // For these operands levelLink is the index of the variable and pathList holds the table that
  // received the nodes, not a path.
  const auto v = static_cast<uint32_t>(operand->levelLink);
  ImdbCandidates& slot = e.candidates[v];
  slot.table = reinterpret_cast<CImdbTable*>(operand->pathList);
  // The slot is emptied first, so the variable sees only the rows of this conversion and none from
  // an earlier evaluation.
  slot.count = 0;
  const ImdbLevelBuffer& level = e.levels[1];
  for (uint32_t i = 0; i < level.count; ++i)
    if (!e.AddCandidateRow(v, reinterpret_cast<uint8_t*>(level.items[i]))) return 0;
  return 1;
}

using Conversion = int (CImdbEngine::*)(const ImdbToken*);

// Shared body of the two binding steps. The conversion writes the subselect's result into the
// operand's table and leaves the new top nodes in level buffer 1, from which BindTopNodes fills
// the variable's candidates.
int BindFromSubselect(Conversion conversion) {
  CImdbEngine& e = *ImdbCurrentEngine();
  const ImdbToken* operand = e.Pop();
  if (!IsSubselect(operand) || !operand->pathList) {
    if (!e.error) e.error = kErrorLimit;
    return 0;
  }
  CImdbTable* table = reinterpret_cast<CImdbTable*>(operand->pathList);
  // The touched flag is cleared for the duration of the load and its old value is ORed back
  // afterwards. It therefore ends up set if it was set before or if the load itself set it.
  const uint32_t touched = table->flags & kTableXmlTouched;
  table->flags &= ~kTableXmlTouched;
  // BindTopNodes reads everything in this buffer, so entries left by an earlier load would be
  // bound as well if the count were not reset.
  e.levels[1].count = 0;
  // On only for a correlated subselect, and switched off again below whether or not the conversion
  // succeeded, so that it can't leak into a later load.
  e.ownRowPositions = operand->kind == kValueCorrelated;
  const int ok = (e.*conversion)(operand) && BindTopNodes(e, operand);
  e.ownRowPositions = false;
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
  // The conversions expect the destination in pathList and the variable in levelLink. They are set
  // in a local copy, so the operand on the stack, and whatever else refers to it, keeps its own
  // fields.
  ImdbToken operand = *source;
  operand.pathList = reinterpret_cast<ImdbToken*>(table);
  operand.levelLink = kMaxFromTables - 1;  // a slot that no variable uses
  const uint32_t touched = table->flags & kTableXmlTouched;
  table->flags &= ~kTableXmlTouched;
  e.levels[1].count = 0;
  const int ok = (e.*conversion)(&operand);
  // The conversion may have used the borrowed slot, so it is cleared on success and on failure
  // alike.
  e.candidates[kMaxFromTables - 1] = {};
  table->flags |= touched;
  return ok;
}

// Runs the RETURN block for every tuple of `current` with its nodes
// installed, handing the values of each to `take` in the order pushed;
// without tuples the block is skipped. The tuples are freed afterwards.
template <class Take>
int ForEachReturn(CImdbEngine& e, Take take) {
  // Every tuple runs the same steps again, so the start of the block is remembered here; ip itself
  // moves as the steps run.
  ImdbWord* const block = e.ip;
  CImdbCursor* tuples = e.current;
  int ok = 1;
  if (!tuples || !tuples->first) {
    SkipBlock(e);
  } else {
    // A tuple is an array of row pointers, one for each variable, so its width in bytes gives
    // their number: a width of two pointers means 2 variables.
    const uint32_t variables = e.tupleRowBytes / kRowPointerBytes;
    for (auto* t = static_cast<ImdbTuple*>(tuples->first); ok && t; t = t->next) {
      for (uint32_t k = 0; k < variables; ++k) e.rowArray[k] = t->Rows()[k];
      // The stack may already hold operands of an enclosing expression. Only what the block pushes
      // above this mark belongs to the current tuple.
      ImdbWord* const bottom = e.operandTop;
      if (!e.RunSteps(block)) {
        ok = 0;
        break;
      }
      std::vector<const ImdbToken*> values(static_cast<size_t>(e.operandTop - bottom));
      // Pops return the last value first, so the vector is filled from its end: after pushing A,
      // B, C the first pop stores C at index 2 and values reads A, B, C.
      for (size_t i = values.size(); i-- > 0;) values[i] = e.Pop();
      ok = take(values) ? 1 : 0;
    }
  }
  // Reached on every path, including a failed block or a failed take, so callers must not free or
  // use the tuples after this call.
  e.FreeResult(e.current);
  e.current = nullptr;
  // A step can record an error and still report success, so the error field is tested too.
  return ok && e.error == 0;
}

// A node row appended to an XML table; false with `error`.
bool AppendNode(CImdbEngine& e, CImdbTable* table, const ImdbXmlNode& node) {
  // The most specific error wins: the code from building the row, then the instance's own error,
  // and out of memory only when neither gives a reason.
  uint32_t code = 0;
  uint8_t* row = e.instance->NewXmlNode(table, node, &code);
  if (!row || !e.instance->InsertRow(table, row)) {
    e.error = code ? code : (e.instance->error ? e.instance->error : kErrorOutOfMemory);
    return false;
  }
  return true;
}

// The value of column c of an SQL table row as a value record.
ImdbToken RowValue(const CImdbTable* table, const uint8_t* row, uint32_t c) {
  ImdbToken value{};
  if (CImdbEngine::IsColumnNull(row, c)) {
    value.kind = kValueNull;
    return value;
  }
  const uint32_t offset = table->slotOffset[c];
  switch (CImdbEngine::GetStorageClass(table->typeToken[c])) {
    case kClassInteger:
    case kClassCounter:
      SetInteger(&value, CImdbEngine::GetRowInt64(row, offset));
      break;
    case kClassDouble:
      SetReal(&value, CImdbEngine::GetRowDouble(row, offset));
      break;
    case kClassBoolean:
      SetBoolean(&value, CImdbEngine::GetRowBit(row, c) != 0);
      break;
    case kClassText:
    case kClassBinary: {
      uint32_t length = 0;
      value.text = const_cast<char*>(CImdbEngine::GetRowString(row, offset, &length));
      value.length = static_cast<int32_t>(length);
      value.kind = kValueText;
      break;
    }
    default:
      value.kind = kValueNull;
      break;
  }
  return value;
}

}  // namespace

// Each tuple becomes one row of the table. Values beyond the table's column count are ignored, and
// columns without a value, or with a NULL, keep an empty entry.
int ImdbOpXqlReturnIntoTable() {
  CImdbEngine& e = *ImdbCurrentEngine();
  CImdbTable* table = PopTable(e);
  if (!table) return 0;
  const int ok = ForEachReturn(e, [&](const std::vector<const ImdbToken*>& values) {
    std::vector<ImdbValueEntry> entries(table->columnCount);
    // The i-th value popped fills column i.
    for (size_t i = 0; i < values.size() && i < entries.size(); ++i) {
      // With A and then B pushed, values is {A, B}; column 0 reads index 2 - 1 - 0 = 1, which is
      // B, and column 1 reads A.
      const ImdbToken* value = values[values.size() - 1 - i];
      if (IsNullValue(value)) continue;
      switch (CImdbEngine::GetStorageClass(table->typeToken[i])) {
        case kClassInteger:
        case kClassCounter:
          // The entry points into the value record instead of holding the number, so the records
          // must stay valid until BuildRow returns.
          entries[i] = {&value->integer, 8, 0};
          break;
        case kClassText:
          if (value->text) entries[i] = {value->text, static_cast<uint32_t>(value->length), 0};
          break;
        case kClassDouble:
          entries[i] = {&value->real, 8, 0};
          break;
        case kClassBoolean:
          // For a boolean the pointer itself carries the value, 1 or null, and is not an address
          // to read from.
          entries[i] = {value->integer ? reinterpret_cast<const void*>(1) : nullptr, 1, 0};
          break;
        default:
          break;
      }
    }
    uint32_t code = 0;
    if (e.instance->BuildRow(table, entries.data(), &code)) return true;
    e.error = code ? code : kErrorOutOfMemory;
    return false;
  });
  // Rows of earlier tuples may already be in the table when a later one fails; dropping the table
  // leaves no partial result.
  if (!ok) e.instance->DropTable(table);
  return ok;
}

// The text values of all tuples are fed piece by piece to one expat parser, whose callbacks store
// the nodes in the table. A single fragment may therefore be split over several values, as long as
// the whole is well formed.
int ImdbOpXqlReturnIntoXmlTable() {
  CImdbEngine& e = *ImdbCurrentEngine();
  CImdbTable* table = PopTable(e);
  if (!table) return 0;
  const uint32_t touched = table->flags & kTableXmlTouched;
  table->flags &= ~kTableXmlTouched;
  e.BeginXmlLoad(table, nullptr, 0);
  XML_Parser parser = XML_ParserCreate_MM(nullptr, ImdbXmlMemorySuite(), nullptr);
  if (!parser) {
    table->flags |= touched;
    e.error = 1003;
    return 0;
  }
  // Expat takes plain function pointers, so these lambdas can't capture anything and fetch the
  // engine through ImdbCurrentEngine.
  XML_SetElementHandler(
      parser,
      [](void*, const XML_Char* name, const XML_Char** attributes) {
        ImdbCurrentEngine()->OnXmlStartElement(name, attributes);
      },
      [](void*, const XML_Char* name) { ImdbCurrentEngine()->OnXmlEndElement(name); });
  XML_SetCharacterDataHandler(
      parser, [](void*, const XML_Char* data, int size) { ImdbCurrentEngine()->OnXmlCharData(data, size); });
  // A handler can't make XML_Parse return an error by itself, so e.error is checked after each
  // piece too. An error recorded by a handler takes precedence over the parser's own code.
  auto parse = [&](const char* text, size_t length, bool final) {
    if (XML_Parse(parser, text, static_cast<int>(length), final ? 1 : 0) != XML_STATUS_ERROR && !e.error) return true;
    if (!e.error) e.error = ImdbXmlErrorCode(static_cast<int>(XML_GetErrorCode(parser)));
    return false;
  };
  // An XML document has exactly one root element, while RETURN may yield several elements or bare
  // text. The wrapper supplies that root: the values <a/> and <b/> become its two children. The
  // final flag goes only with the closing tag.
  static constexpr char kStart[] = "<ui4d3ugf878de>";
  static constexpr char kEnd[] = "</ui4d3ugf878de>";
  bool ok = parse(kStart, sizeof kStart - 1, false);
  if (ok) {
    ok = ForEachReturn(e, [&](const std::vector<const ImdbToken*>& values) {
           for (const ImdbToken* value : values)
             if (IsTextValue(value) && value->text && !parse(value->text, static_cast<size_t>(value->length), false))
               return false;
           return true;
         }) != 0;
  } else {
    // ForEachReturn normally frees the tuples; it did not run on this path, so they are released
    // here.
    e.FreeResult(e.current);
    e.current = nullptr;
  }
  if (ok) ok = parse(kEnd, sizeof kEnd - 1, true);
  XML_ParserFree(parser);
  table->flags |= touched;
  return ok ? 1 : 0;
}

// Makes one top-level node for each column value of an SQL result, and adds each to the variable's
// candidates in row order, then column order.
int ImdbOpXqlBindSqlColumns() {
  CImdbEngine& e = *ImdbCurrentEngine();
  const ImdbToken* operand = e.Pop();
  if (!IsSubselect(operand) || !operand->pathList) {
    if (!e.error) e.error = kErrorLimit;
    return 0;
  }
  auto* table = reinterpret_cast<CImdbTable*>(operand->pathList);
  const auto v = static_cast<uint32_t>(operand->levelLink);
  CImdbCursor* result = e.RunSubselect(operand);
  if (!result) return 0;
  ImdbCandidates& slot = e.candidates[v];
  slot.table = table;
  slot.count = 0;
  uint8_t* last = e.instance->LastRow(table);
  // Numbering continues after the last node already in the table, or starts from 0 if there is
  // none. Into an empty table, 2 rows of 3 columns get positions 1 to 6.
  int64_t position = last && CImdbEngine::GetNodeLevel(last) > 0 ? CImdbEngine::GetNodePosition(last) : 0;
  std::vector<uint32_t> tokens;
  for (uint32_t c = 0; c < result->columnCount; ++c)
    tokens.push_back(e.instance->AddToken(table, result->columnName[c].data()));
  bool ok = true;
  for (void* member = result->first; ok && member; member = CImdbCursor::Next(member)) {
    for (uint32_t c = 0; ok && c < result->columnCount; ++c) {
      ImdbToken value{};
      result->Read(member, c, &value);
      std::string text;
      // A NULL or empty value still produces a node, only without a value, so the variable gets
      // the same number of nodes from each row.
      const bool hasText = value.kind != kValueNull && ImdbNodeValueText(e, value, result->columnType[c], &text);
      const std::string path = std::to_string(tokens[c]);
      ImdbXmlNode node;
      node.level = 1;
      node.token = tokens[c];
      node.position = ++position;
      // The node only borrows these characters; path and text are locals of the loop body and
      // outlive the AppendNode call below.
      node.path = path.c_str();
      node.pathLength = static_cast<uint32_t>(path.size());
      if (hasText && !text.empty()) {
        node.value = text.c_str();
        node.valueLength = static_cast<uint32_t>(text.size());
      }
      ok = AppendNode(e, table, node) && e.AddCandidateRow(v, e.instance->LastRow(table));
    }
  }
  e.FreeResult(result);
  return ok ? 1 : 0;
}

// Copies SQL tables into XML tables: a level 1 element for each row and a level 2 element for each
// column that has a value. The operands come in pairs, XML table on top, and an operand without a
// table marks the end of the list.
int ImdbOpXqlSqlTablesAsXml() {
  CImdbEngine& e = *ImdbCurrentEngine();
  for (;;) {
    const ImdbToken* xml = e.Pop();
    if (!xml || !xml->table) break;
    const ImdbToken* sql = e.Pop();
    if (!sql || !sql->table) {
      e.error = kErrorLimit;
      return 0;
    }
    CImdbTable* target = xml->table;
    CImdbTable* source = sql->table;
    // Element names are stored as tokens, so the table name and column names are registered once
    // before the rows are read. With row token 7 and column token 9, the column's path is "7.9".
    const uint32_t rowToken = e.instance->AddToken(target, source->name);
    const std::string rowPath = std::to_string(rowToken);
    std::vector<uint32_t> tokens;
    std::vector<std::string> paths;
    for (uint32_t c = 0; c < source->columnCount; ++c) {
      tokens.push_back(e.instance->AddToken(target, source->columnNames[c]));
      paths.push_back(rowPath + "." + std::to_string(tokens.back()));
    }
    int64_t n = 0;
    for (uint8_t* row = e.instance->FirstRow(source); row; row = e.instance->NextRow(source, row)) {
      ImdbXmlNode element;
      element.level = 1;
      element.token = rowToken;
      element.position = ++n;
      element.path = rowPath.c_str();
      element.pathLength = static_cast<uint32_t>(rowPath.size());
      if (!AppendNode(e, target, element)) return 0;
      for (uint32_t c = 0; c < source->columnCount; ++c) {
        const ImdbToken value = RowValue(source, row, c);
        std::string text;
        // A NULL column gets no element at all, while an empty text gets an element without a
        // value, which keeps the two apart.
        if (value.kind == kValueNull || !ImdbNodeValueText(e, value, source->typeToken[c], &text)) continue;
        ImdbXmlNode column;
        column.level = 2;
        column.token = tokens[c];
        column.position = 1;
        column.path = paths[c].c_str();
        column.pathLength = static_cast<uint32_t>(paths[c].size());
        if (!text.empty()) {
          column.value = text.c_str();
          column.valueLength = static_cast<uint32_t>(text.size());
        }
        if (!AppendNode(e, target, column)) return 0;
      }
    }
  }
  return e.error == 0;
}

// Builds the result set that replaces the tuples as e.current. Until the very end e.current still
// refers to the tuples, so the error paths free only the new set.
int ImdbOpXqlReturn() {
  CImdbEngine& e = *ImdbCurrentEngine();
  ImdbWord* const block = e.ip;
  CImdbCursor* tuples = e.current;
  CImdbCursor* result = e.NewSet();
  if (!result) return 0;
  result->isResult = 1;
  result->tableCount = tuples ? tuples->tableCount : 0;
  e.valueList.fill({});
  // Without tuples the result is an empty set and not an error, but ip must still move past the
  // block.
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
      // Checked before the values are popped, because valueList has a fixed size and would be
      // overrun otherwise.
      if (n > kMaxOutputColumns) {
        e.FreeResult(result);
        e.error = kErrorTooManyColumns;
        return 0;
      }
      // Clears the previous tuple's values, so that a tuple pushing fewer values than the first
      // leaves empty columns instead of repeating old data.
      e.valueList.fill({});
      // The last value pushed is on top: it is the last column.
      for (uint32_t i = n; i-- > 0;) e.valueList[i].data = e.PopWord();
      // The first tuple fixes the number, names and types of the columns for the whole set; later
      // rows are built with the same column count.
      if (first) {
        result->columnCount = n;
        for (uint32_t c = 0; c < n; ++c) {
          // Callers find the columns by these names.
          std::snprintf(result->columnName[c].data(), kColumnNameSize, "COL%u", c + 1);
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

// The two steps differ only in the conversion: this one loads the subselect's result as XML, the
// next turns SQL rows into XML nodes.
int ImdbOpXqlBindXmlSubselect() { return BindFromSubselect(&CImdbEngine::LoadXmlFromSubselect); }
int ImdbOpXqlBindSqlRows() { return BindFromSubselect(&CImdbEngine::LoadSqlSubselectAsXml); }

// Registers the table with the instance's temporary tables; the table itself is left as it is.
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

// Removes the table's token rows only; the table stays, unlike in the drop step above.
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
  // A text without characters counts as success and inserts nothing. As in the subselect loads,
  // the touched flag is restored whatever the parse returns.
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
  // The count must be taken first, since the rows are gone after the delete.
  e.affectedRows = table->count;
  e.instance->DeleteAllRows(table);
  return 1;
}

}  // namespace vexo::imdb::compiled
