/*
 * Builds the SELECT of a table level from up to three filters: the node's own where clause, the
 * link to the parent level and the part of the main condition that SQL can take over.
 * WalkRelationValues finds the linked field pairs and hands each parent value to a callback; the
 * filter made here turns them into equality conditions. Parent values are read while the text is
 * built, so the parent must already stand on its row. PushDownMainCondition handles a single
 * comparison of a column with a constant and leaves its filter empty for anything else.
 */
#include <charconv>
#include <string_view>

#include "database/db_cursor.h"
#include "database/db_database.h"
#include "engine/interpreter/ifs_interpreter.h"
#include "engine/run/data_pool.h"
#include "model/er/er_field.h"
#include "model/er/er_node.h"
#include "model/er/er_relation.h"
#include "model/expression/expression.h"
#include "model/expression/token_list.h"
#include "model/ifs/connection.h"
#include "model/ifs/ifs_node.h"

namespace vexo::engine {

namespace {

constexpr int32_t kSourceInterpreter = 10;

// A comparison operator of the evaluator and its mirror image, for a
// constant on the left ("5 < Price" is "Price > 5").
struct Comparison {
  std::string_view evaluator;
  std::string_view sql;
  std::string_view mirrored;
};

// Equality and inequality are their own mirror images; for the others only the direction turns,
// and "or equal" stays.
constexpr Comparison kComparisons[] = {
    {"==", "=", "="}, {"!=", "<>", "<>"}, {"<", "<", ">"}, {">", ">", "<"}, {"<=", "<=", ">="}, {">=", ">=", "<="},
};

const Comparison* FindComparison(std::string_view op) {
  for (const Comparison& comparison : kComparisons) {
    if (comparison.evaluator == op) return &comparison;
  }
  return nullptr;
}

bool IsNumberSymbol(std::string_view symbol) {
  return symbol == "DECIMAL" || symbol == "FLOATINGconstant0" || symbol == "FLOATINGconstant1" ||
         symbol == "FLOATINGconstant2";
}

// A number as the evaluator stores it, with "." as its decimal point; a
// regional form ("9,5") is not a number here.
bool ParseNumber(std::string_view text, double& number) {
  // The whole text must be used up: "12a" is refused because reading stops before the a.
  // from_chars does not depend on the locale.
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  return error == std::errc() && end == text.data() + text.size();
}

// The text of a string token without its enclosing quotes.
CStringEx UnquoteString(const CStringEx& token) {
  // The length test keeps a lone quote from counting as both ends. Text with unequal or missing
  // quotes comes back unchanged.
  if (token.size() >= 2 && (token.front() == '\'' || token.front() == '"') && token.back() == token.front()) {
    return token.substr(1, token.size() - 2);
  }
  return token;
}

}  // namespace

bool CIFSInterpreter::BuildSelectStatement(CStringEx& statement) {
  CStringEx table;
  if (!ResolveRealTableName(table)) return false;
  statement = "SELECT * FROM " + table;
  CStringEx own = node_->GetWhereClause();
  CStringEx relation;
  CStringEx pushed;
  if (!ResolveWhereReferences(own) || !BuildRelationFilter(relation)) return false;
  // The result needs no test: an empty `pushed` means that the condition is not part of the
  // statement.
  PushDownMainCondition(pushed);
  CStringEx filter;
  // Each part gets its own parentheses so that an OR inside one cannot reach into the next. "A =
  // 1" and "B > 2" become "( A = 1 ) AND ( B > 2 )", the last parenthesis being added behind the
  // loop.
  for (const CStringEx* part : {&own, &relation, &pushed}) {
    if (part->empty()) continue;
    filter += filter.empty() ? " ( " : " ) AND ( ";
    filter += *part;
  }
  if (!filter.empty()) statement += " WHERE " + filter + " ) ";
  if (!node_->GetSortField().empty()) {
    statement += " ORDER BY " + node_->GetSortField() + (node_->SortDesc ? " DESC" : " ASC");
  }
  return true;
}

// Joins one condition per linked field pair with AND. Without any link the filter stays empty and
// the result is true.
bool CIFSInterpreter::BuildRelationFilter(CStringEx& filter) {
  filter.clear();
  CDBDatabase* database = pool_.GetCurrentDatabase();
  CStringEx conditions;
  const bool walked = WalkRelationValues(
      [&](const CStringEx& field, const CERField&, const CTypedValue& value, const CStringEx& spelling) {
        if (!conditions.empty()) conditions += " AND ";
        if (value.IsEmpty()) {
          // A missing parent key selects no rows.
          conditions += "1 = 0";
        } else {
          // The stored spelling goes along with the value; it is empty if the parent has no cursor
          // or no stored text for the field.
          conditions += database != nullptr ? database->MakeEquality(database->QuoteName(field), value, spelling)
                                            : field + " = " + value.GetText();
        }
      });
  if (!walked) return false;
  if (!conditions.empty()) filter = " (" + conditions + ") ";
  return true;
}

// The cursor has precedence over other rows; with neither source the result is false.
bool CIFSInterpreter::ReadSourceField(const CStringEx& name, CTypedValue& value) {
  if (cursor_ != nullptr) return cursor_->GetFieldValue(name, value);
  return rows_ != nullptr && rows_->GetFieldValueByName(name, value);
}

// Takes the error from the source this level reads: the cursor, then the DLL table. Stones give no
// error object here, so a message naming the field is made instead.
bool CIFSInterpreter::ReportSourceFailure(const CStringEx& field) {
  if (cursor_ != nullptr) return ReportDatabaseError(cursor_->GetError());
  if (dll_table_ != nullptr) return ReportDLLError(dll_table_->GetError());
  CStringEx text;
  text.Format("Fehler bei GetValue und Feld '%s'", field.c_str());
  return AddMessage(1, kSourceInterpreter, 1, "Bausteine iterieren", text, "");
}

bool CIFSInterpreter::WalkRelationValues(
    const std::function<void(const CStringEx&, const CERField&, const CTypedValue&, const CStringEx&)>& visit) {
  for (int32_t c = 0; c < node_->GetConnectionCount(); ++c) {
    const CConnection* connection = node_->GetConnection(c);
    const CAllRelationsToUse relations = connection->GetAllRelationsToUse();
    if (!relations.UsesAnyField()) continue;
    CIFSInterpreter* parent = pool_.FindLevel(connection->GetParentTable());
    // Only the level directly above counts, and only if it reads through a cursor or a DLL table.
    // Other connections are passed over without a message.
    if (parent == nullptr || parent->level_ != level_ - 1 || parent->table_node_ == nullptr || table_node_ == nullptr ||
        (parent->cursor_ == nullptr && parent->dll_table_ == nullptr)) {
      continue;
    }
    const CStringEx parent_table = parent->table_node_->GetName();
    for (int32_t r = 0; r < relations.GetCount(); ++r) {
      const CRelationToUse* use = relations.GetAt(r);
      if (!use->UsesAnyField()) continue;
      bool from_relations = true;
      // The relation is looked for with this table as the child first, then as the parent.
      // from_relations records which end is ours and decides below how each field pair is read.
      const CERRelation* relation = table_node_->FindRelation(use->RelationName);
      if (relation == nullptr) {
        from_relations = false;
        relation = table_node_->FindRelationToChild(use->RelationName, parent_table);
      }
      if (relation == nullptr) {
        CStringEx description;
        description.Format("Relation: '%s' zwischen Tabellen '%s' und '%s' nicht gefunden!", use->RelationName.c_str(),
                           table_node_->GetName().c_str(), parent_table.c_str());
        AddMessage(1, kSourceInterpreter, 1, "Relation zum Benutzen",
                   "Zwischen Entitäten ist Relation zum Benutzen eingestellt, aber Relation nicht gefunden!",
                   description);
        // A missing relation ends the walk, because going on would drop the link and read rows
        // that do not belong to the parent.
        return false;
      }
      const CStringEx other_table = from_relations ? relation->GetParentTable() : relation->GetChildTable();
      // The relation must really lead to the parent's table, whichever end that is.
      if (other_table != parent_table) continue;
      for (int32_t i = 0; i < relation->GetFieldPairCount(); ++i) {
        CStringEx parent_field;
        CStringEx child_field;
        if (!relation->GetFieldPair(i, parent_field, child_field)) continue;
        const CStringEx own_field = from_relations ? child_field : parent_field;
        const CStringEx their_field = from_relations ? parent_field : child_field;
        // The stored pair may name the two fields in either order.
        if (!use->UsesField(their_field, own_field) && !use->UsesField(own_field, their_field)) continue;
        const CERField* own = table_node_->FindField(own_field);
        // Pairs with a field that the model does not know on either side are left out.
        if (own == nullptr || parent->table_node_->FindField(their_field) == nullptr) continue;
        CTypedValue value;
        if (!parent->ReadSourceField(their_field, value)) {
          // Reported through the parent, since the failed source and its error belong to that
          // level.
          parent->ReportSourceFailure(their_field);
          return false;
        }
        CStringEx spelling;
        if (parent->cursor_ == nullptr || !parent->cursor_->GetFieldStoredText(their_field, spelling)) spelling.clear();
        visit(own_field, *own, value, spelling);
      }
    }
  }
  return true;
}

// Returns true on every path; whether something was pushed down shows only in `filter`.
bool CIFSInterpreter::PushDownMainCondition(CStringEx& filter) {
  filter.clear();
  if (node_->DontOptimizeCondition || table_node_ == nullptr) return true;
  CDBDatabase* database = pool_.GetCurrentDatabase();
  if (database == nullptr) return true;
  const CExpression& condition = GetMainCondition();
  const std::vector<CStringEx> symbols = SplitTokenList(condition.symbols(), ';');
  const std::vector<CStringEx> values = SplitTokenList(TrimTokenSpace(condition.values()), ';');
  // The tokens must be two operands followed by the operator, so "Price > 5" arrives as Price, 5,
  // >. Longer conditions are not translated.
  if (symbols.size() != 3 || values.size() != 3) return true;
  const Comparison* comparison = FindComparison(values[2]);
  if (comparison == nullptr) return true;
  size_t identifier = 0;
  if (symbols[0] != "IDENTIFIER") {
    if (symbols[1] != "IDENTIFIER") return true;
    // The column is the second operand. For "5 < Price" the mirrored operator is used, which gives
    // Price > 5.
    identifier = 1;
  } else if (symbols[1] == "IDENTIFIER") {
    // Two columns leave no constant to compare with.
    return true;
  }
  // The operands have the indexes 0 and 1, so this is the other one.
  const size_t constant = 1 - identifier;
  // Only this entity's own column: a bare name or one qualified by the
  // entity's name.
  CStringEx field = values[identifier];
  if (field.find('.') != std::string::npos) {
    if (GetModulePart(field) != GetEntityName()) return true;
    field = GetMemberPart(field);
  }
  const CERField* er_field = table_node_->FindField(field);
  if (er_field == nullptr || er_field->GetType() == 0) return true;
  std::string_view op = identifier == 0 ? comparison->sql : comparison->mirrored;
  CTypedValue literal;
  if (symbols[constant] == "STRING") {
    CStringEx text = UnquoteString(values[constant]);
    if (text.find('*') != std::string::npos) {
      // Only equality can become LIKE: a comparison == with 'A*' turns into LIKE 'A%'. With any
      // other operator a text containing * is not pushed down. LIKE also replaces a mirrored
      // operator, as equality has no direction.
      if (values[2] != "==") return true;
      text.Replace("*", "%");
      op = "LIKE";
    } else if (database->GetEngine() == DBEngine::kSQLite && values[2] == "==") {
      op = "==";
    }
    literal.SetString(text);
  } else if (IsNumberSymbol(symbols[constant])) {
    double number = 0;
    // A constant that is not a complete number is not pushed down.
    if (!ParseNumber(values[constant], number)) return true;
    literal.SetDouble(number);
  } else {
    return true;
  }
  filter = database->QuoteName(field) + " " + CStringEx(op) + " " + database->MakeLiteral(literal);
  return true;
}

}  // namespace vexo::engine
