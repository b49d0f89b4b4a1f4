/*
 * Opens the row source of one interpreter level. ExecuteQuery picks stones, a cursor or a DLL
 * table, and the chosen branch assembles what that source needs: statement text, procedure
 * parameters or a list of named values. The text of a SQL command is built in layers, where a
 * later choice overwrites an earlier one, and parameter values and the run names of temporary
 * tables are put in last. Parameters overridden in the pool are copied into the node before the
 * SQL command and DLL branches read them. Expressions are evaluated through the shared member
 * evaluation_, which is reset before each evaluation here.
 */
#include <cctype>
#include <string_view>

#include "database/db_cursor.h"
#include "database/db_database.h"
#include "engine/interpreter/ifs_interpreter.h"
#include "engine/interpreter/stone_row_sources.h"
#include "engine/run/data_pool.h"
#include "engine/run/number_parameter.h"
#include "model/er/ado_types.h"
#include "model/er/er_field.h"
#include "model/er/er_node.h"
#include "model/expression/expression.h"
#include "model/ifs/condition_lock_items.h"
#include "model/ifs/ifs_node.h"
#include "model/ifs/ifs_node_items.h"
#include "repository/prop_stone_types.h"

namespace vexo::engine {

namespace {

// Both are passed as the source of a message: 10 goes with errors, 13 with the trace of statements
// and stones that is written only while the pool keeps messages.
constexpr int32_t kSourceInterpreter = 10;
constexpr int32_t kSourceQuery = 13;

// The numbers must match what GetObjectType returns, because ExecuteQuery casts that integer
// straight to this type.
enum class ObjectType : int32_t { kTable = 0, kProcedure = 1, kSQLCommand = 2, kLibrary = 3 };

// A '.' does not start a word, so in "x.Temp" the name Temp is left alone.
bool IsWordStart(char c) { return c == ' ' || c == '(' || c == '[' || c == ',' || c == '\r' || c == '\n' || c == '\t'; }
// Here '.' does count, so a table name used as a qualifier, as in "Temp.Id", is still recognised
// as a word.
bool IsWordEnd(char c) {
  return c == ' ' || c == ')' || c == ']' || c == '.' || c == ',' || c == '\r' || c == '\n' || c == '\t';
}

// Bytes from 0x80 up are accepted so that UTF-8 letters outside ASCII can stand in a name. The
// cast to unsigned char is needed because isalpha and isdigit are undefined for negative char
// values.
bool IsPlainNameChar(char c, bool first) {
  const auto u = static_cast<unsigned char>(c);
  if (std::isalpha(u) != 0 || c == '_' || u >= 0x80) return true;
  return !first && (std::isdigit(u) != 0 || c == '$');
}

// One part of a table name: a plain name or a name between "", [] or ``
// (the closing character doubled inside). Moves `at` behind it.
bool ReadNamePart(std::string_view text, size_t& at) {
  // On failure `at` keeps its old value. The bounds test also catches a name that ends in a dot,
  // since the caller then asks for a part at the very end of the text.
  if (at >= text.size()) return false;
  const char open = text[at];
  const char close = open == '"' ? '"' : open == '[' ? ']' : open == '`' ? '`' : '\0';
  if (close != '\0') {
    for (size_t i = at + 1; i < text.size(); ++i) {
      if (text[i] != close) continue;
      // A doubled closing character belongs to the name and is stepped over. For "a""b" with its
      // outer quotes, the pair at positions 2 and 3 is skipped, the quote at 5 closes the name and
      // `at` becomes 6.
      if (i + 1 < text.size() && text[i + 1] == close) {
        ++i;
        continue;
      }
      // An empty name between quotes is no name.
      if (i == at + 1) return false;
      at = i + 1;
      return true;
    }
    // The closing character never came.
    return false;
  }
  if (!IsPlainNameChar(text[at], true)) return false;
  ++at;
  while (at < text.size() && IsPlainNameChar(text[at], false)) ++at;
  return true;
}

// A plain, qualified or quoted table name and nothing else.
bool IsTableIdentifier(std::string_view text, bool& plain) {
  // `plain` means something only when the result is true: it then says that the name is one
  // unquoted part, which the caller still has to quote. "dbo.Orders" gives true with `plain`
  // false; "Orders x" stops at the space and gives false.
  size_t at = 0;
  int parts = 0;
  plain = !text.empty() && IsPlainNameChar(text[0], true);
  for (;;) {
    if (!ReadNamePart(text, at)) return false;
    ++parts;
    if (at == text.size()) break;
    // At most three parts are accepted, and only a dot may stand between them.
    if (text[at] != '.' || parts == 3) return false;
    plain = false;
    ++at;
  }
  return true;
}

// Replaces the name where it stands as a word of the statement, going on
// behind each replacement.
void ReplaceWholeWord(CStringEx& statement, const CStringEx& name, const CStringEx& replacement) {
  // An empty name would be found at every position, and the search could stop moving on.
  if (name.empty()) return;
  size_t at = 0;
  while ((at = statement.find(name, at)) != std::string::npos) {
    const size_t end = at + name.size();
    // Both neighbours are checked, so a search for Temp does not touch "Temp2" or "MyTemp".
    const bool starts = at == 0 || IsWordStart(statement[at - 1]);
    const bool ends = end == statement.size() || IsWordEnd(statement[end]);
    if (starts && ends) {
      statement.replace(at, name.size(), replacement);
      // A replacement can contain the name as a word, as "[Temp]" does for Temp. Searching from
      // its start would find it again without end.
      at += replacement.size();
    } else {
      at = end;
    }
  }
}

}  // namespace

// Stones are tested first because they do not depend on a table node. A type whose source object
// is missing leaves the switch and ends in the same message as an unknown type.
bool CIFSInterpreter::ExecuteQuery() {
  if (prop_stones_ != nullptr || db_stones_ != nullptr) return ExecuteStoneQuery();
  // Without a table node the type is -1, which matches no case below.
  const int32_t type = table_node_ != nullptr ? table_node_->GetObjectType() : -1;
  switch (static_cast<ObjectType>(type)) {
    case ObjectType::kTable:
    case ObjectType::kProcedure:
    case ObjectType::kSQLCommand:
      if (cursor_ != nullptr) return ExecuteCursorQuery(type);
      break;
    case ObjectType::kLibrary:
      if (dll_table_ != nullptr) return ExecuteDLLQuery();
      break;
  }
  CStringEx text;
  text.Format("Objekttyp für Tabelle '%s' ist nicht bekannt!", table_name_.c_str());
  AddMessage(0, kSourceInterpreter, 0, "ERModel Fehler", text, "");
  return false;
}

// Property stones win when both kinds are set. The name is handed over before Load in either
// branch, and a failed load is reported once for both.
bool CIFSInterpreter::ExecuteStoneQuery() {
  bool loaded = false;
  if (prop_stones_ != nullptr) {
    const int32_t number = node_->GetPropStoneType();
    const PropStoneType* type = FindPropStoneType(number);
    // The name comes from the index lookup if the number is a valid index, otherwise from the type
    // that was found, and is empty if there is none.
    const CStringEx name =
        IsPropStoneTypeIndex(number) ? GetPropStoneTypeName(number) : CStringEx(type != nullptr ? type->name : "");
    if (pool_.KeepsMessages()) AddMessage(3, kSourceQuery, 0, "Property Bausteine", name, "");
    prop_stones_->SetTypeName(name);
    loaded = prop_stones_->Load(pool_.GetPropStoneText());
  } else {
    const CStringEx name = node_->GetDBStoneName();
    if (pool_.KeepsMessages()) AddMessage(3, kSourceQuery, 0, "Datenbankbausteine", name, "");
    db_stones_->SetStoneName(name);
    loaded = db_stones_->Load(pool_.GetDBStoneText());
  }
  if (!loaded) {
    AddMessage(1, kSourceInterpreter, 1, "Bausteine iterieren", "Die Bausteine konnten nicht gelesen werden.", "");
  }
  return loaded;
}

// A table gets a generated SELECT and a SQL command its prepared text. A procedure leaves the
// statement empty, so no SQL trace is written for it, and runs through its own cursor call.
bool CIFSInterpreter::ExecuteCursorQuery(int32_t object_type) {
  const auto type = static_cast<ObjectType>(object_type);
  CStringEx statement;
  // The cursor has not been used yet when a builder fails, so there is no cursor error to report
  // at this point.
  if (type == ObjectType::kTable && !BuildSelectStatement(statement)) return false;
  if (type == ObjectType::kSQLCommand && !BuildSQLCommand(statement)) return false;
  if (!statement.empty() && pool_.KeepsMessages()) AddMessage(3, kSourceQuery, 0, "SQL-Abfrage", statement, statement);
  bool ok = false;
  if (type == ObjectType::kProcedure) {
    std::vector<CProcedureParameter> parameters;
    if (!BuildProcedureParameters(parameters)) return false;
    ok = cursor_->ExecuteProcedure(table_node_->GetName(), parameters);
  } else {
    // Open runs only if the cursor accepted the statement; the error of whichever step failed is
    // read below.
    ok = cursor_->SetStatement(statement) && cursor_->Open();
  }
  if (!ok) ReportDatabaseError(cursor_->GetError());
  return ok;
}

// The table is given its parameters and condition first, then relation values, statement, where
// clause and order, and is executed last.
bool CIFSInterpreter::ExecuteDLLQuery() {
  // Errors in here are reported by the method itself and do not stop the query.
  PrepareDLLTable(*dll_table_);
  CStringEx statement;
  if (!SetUpDLLTableQuery(*dll_table_, statement)) return false;
  if (!statement.empty() && pool_.KeepsMessages()) AddMessage(3, kSourceQuery, 0, "SQL-Abfrage", statement, statement);
  const bool ok = dll_table_->Execute();
  if (!ok) ReportDLLError(dll_table_->GetError());
  CStringEx text;
  CStringEx description;
  // Asked even after a failed Execute, so that the trace can show what the DLL table ran. It may
  // differ from the statement handed in, hence the second message.
  dll_table_->GetExecutedStatement(text, description);
  if ((!text.empty() || !description.empty()) && pool_.KeepsMessages()) {
    AddMessage(3, kSourceQuery, 0, "SQL-Abfrage(Execute)", text, description);
  }
  return ok;
}

// Yields the name that goes behind FROM. Without a condition expression, or if that expression
// cannot be evaluated, it is the quoted table_name_ and the result is still true; only a computed
// value that is not a valid identifier makes it false.
bool CIFSInterpreter::ResolveRealTableName(CStringEx& name) {
  CDBDatabase* database = pool_.GetCurrentDatabase();
  name = database != nullptr ? database->QuoteName(table_name_) : table_name_;
  const CExpression& expression = node_->ERTableRealNameCondition;
  if (expression.GetText().empty()) return true;
  // The group is opened before the evaluation, and its text is set afterwards, once the computed
  // name is known. It gets no pool if messages are not kept.
  CMessageGroup group(true, 3, kSourceInterpreter, "Reale Tabellenname", "", "",
                      pool_.KeepsMessages() ? &pool_ : nullptr);
  CTypedValue value;
  evaluation_ = {};
  CStringEx shown;
  if (!EvaluateValue(expression, value)) {
    shown.Format("Name='%s'", expression.GetText().c_str());
    SetCurrentMessageText(shown);
    return true;
  }
  CStringEx real = value.GetText();
  real.Trim();
  shown.Format("Name='%s'", real.c_str());
  SetCurrentMessageText(shown);
  bool plain = false;
  if (!IsTableIdentifier(real, plain)) {
    // The name goes into the statement as it stands, so it must be a name.
    CStringEx text;
    text.Format("Der Tabellenname '%s' ist kein gültiger Bezeichner.", real.c_str());
    AddMessage(1, kSourceInterpreter, 1, "Reale Tabellenname", text, "");
    return false;
  }
  // Only a single bare name is quoted here. A qualified or already quoted one is used as it
  // stands, because its dots and quotes are part of its form.
  name = plain && database != nullptr ? database->QuoteName(real) : real;
  return true;
}

// Reads the index of a variation from a status variable. If the variable cannot be read, the
// result is false and `index` stays unchanged.
bool CIFSInterpreter::SelectVariationIndex(const CStringEx& entity, const CStringEx& variable, int32_t& index) {
  CTypedValue value;
  if (!GetStatusVariable(entity, "", variable, value)) return false;
  // A floating value is cut towards zero, so 2.7 selects index 2.
  index = GetValueTypeCategory(value.GetType()) == ValueCategory::kFloat ? static_cast<int32_t>(value.GetDouble())
                                                                         : value.GetLong();
  return true;
}

// `statement` comes in with the caller's default and keeps it unless a variation applies.
// `free_selection` may be null, as it is for a plain SQL command.
void CIFSInterpreter::ActiveSQLCommand(CStringEx& statement, CStringEx* free_selection) {
  const CSQLCommandVariations& variations = node_->GetSQLCommandVariations();
  if (const CSQLCommand* active = variations.GetSQLCommandCount() > 0 ? variations.FindActiveSQLCommand() : nullptr) {
    statement = active->GetSQLCommand();
    if (free_selection != nullptr) *free_selection = active->GetFreeSelectionData();
  }
  const auto& list = variations.variations();
  int32_t index = 0;
  // The variation chosen through a status variable is applied last and so replaces the active one.
  // An index without a command leaves the statement as it is.
  if (list.UseDetermineViaEntityAndVariable &&
      SelectVariationIndex(list.DetermineViaEntity, list.DetermineViaVariable, index)) {
    if (const CSQLCommand* chosen = variations.GetSQLCommand(index)) statement = chosen->GetSQLCommand();
  }
}

void CIFSInterpreter::ApplyOverriddenParameters() {
  // The values are copied into the node's own parameters, so this must run before any loop that
  // reads them. An item found under an empty lock key is ignored.
  if (const CParametersItem* item = pool_.FindParametersItem(lock_key_)) {
    if (!lock_key_.empty()) node_->GetParameters().CopyFrom(&item->Parameters);
  }
}

// Starts from the command stored in the model, which the active variation and then, for an opened
// entity, a free selection may replace. Only the text that remains is filled with parameters.
bool CIFSInterpreter::BuildSQLCommand(CStringEx& statement) {
  statement = table_node_->GetSQLCommand();
  ActiveSQLCommand(statement, nullptr);
  if (node_->OpenedEntity) {
    if (const CFreeSelectionsItem* item = pool_.FindFreeSelectionItem(lock_key_)) {
      statement = item->FreeSelection.GetSQLCommand();
    }
  }
  ApplyOverriddenParameters();
  if (!SubstituteParameters(statement)) return false;
  const CIFSInterpreter* bottom = pool_.GetBottomLevel();
  const CIFSNode* main = bottom != nullptr ? bottom->GetEntity() : nullptr;
  // Global tables are taken from the entity at the bottom level, not from this one, and only if
  // that entity is the main one.
  if (main != nullptr && main->Main) {
    for (int32_t i = 0; i < main->GetGlobalERTableCount(); ++i) {
      const CGlobalERTable* table = main->GetGlobalERTable(i);
      // A temporary table has a different name at run time. With the run name Temp_7, "FROM Temp
      // WHERE Temp.Id = 1" becomes "FROM Temp_7 WHERE Temp_7.Id = 1".
      if (table->Ready && table->TableIsTemporary) {
        ReplaceWholeWord(statement, table->GetGlobalERTableName(), table->GetRunTableName());
      }
    }
  }
  return true;
}

// Works in two passes: the first makes a literal for each parameter that occurs in the statement,
// the second copies the statement once and puts the literals in. `statement` is changed only on
// success.
bool CIFSInterpreter::SubstituteParameters(CStringEx& statement) {
  CDBDatabase* database = pool_.GetCurrentDatabase();
  const CStringEx stored = statement;
  struct Replacement {
    CStringEx name;
    CStringEx text;
  };
  std::vector<Replacement> replacements;
  const CParameters& parameters = node_->GetParameters();
  for (int32_t i = 0; i < parameters.GetParameterConstantCount(); ++i) {
    const CParameterConstant* constant = parameters.GetParameterConstant(i);
    // A parameter that the statement does not mention is not evaluated, so it cannot cause an
    // error or a message here.
    if (constant->Name.empty() || stored.find(constant->Name) == std::string::npos) continue;
    const int32_t field_type = constant->Display.FieldType;
    CStringEx text;
    CTypedValue value(constant->Display.Value.c_str());
    if (!constant->TextForm.GetText().empty()) {
      evaluation_ = {};
      // If the expression fails, the parameter is passed over and its name stays in the statement.
      if (!EvaluateValue(constant->TextForm, value)) continue;
      text = value.GetTextForType(static_cast<AdoType>(field_type));
    } else {
      text = constant->Display.Value;
    }
    CStringEx literal;
    if (IsNumberParameterType(field_type)) {
      // The literal is built from the number that was read and not from the raw text, so nothing
      // but a number can get into the statement here.
      const std::optional<std::string> number = ReadNumberParameter(value);
      if (!number) {
        CStringEx message;
        message.Format("Der Parameter '%s' ist eine Zahl, sein Wert '%s' aber nicht.", constant->Name.c_str(),
                       text.c_str());
        AddMessage(1, kSourceInterpreter, 1, "Feldauswertung", message, "");
        return false;
      }
      // A negative number stands in parentheses, so that no minus before the
      // parameter's place makes a comment of the rest of the statement.
      literal = number->front() == '-' ? "(" + *number + ")" : *number;
    } else if (IsADOStringType(field_type)) {
      // A value that the author quoted already keeps one pair of quotes.
      if (!text.empty() && text.front() == '\'') text.erase(0, 1);
      // The text may be empty by now: a lone quote was removed by the line before, and back()
      // needs at least one character. The value 'A*' in quotes becomes A* and then, with the SQL
      // wildcard, A%.
      if (!text.empty() && text.back() == '\'') text.pop_back();
      text.Replace("*", "%");
      literal = database != nullptr ? database->MakeLiteral(CTypedValue(text)) : "'" + text + "'";
    } else if (IsADODateType(field_type)) {
      const CTypedValue date(text, static_cast<AdoType>(field_type));
      // A text that did not turn into a date value is passed on as a text literal.
      const bool is_date = GetValueTypeCategory(date.GetType()) == ValueCategory::kDateTime;
      literal = database != nullptr ? database->MakeLiteral(is_date ? date : CTypedValue(text)) : "#" + text + "#";
    } else {
      literal = database != nullptr ? database->MakeLiteral(CTypedValue(text)) : "'" + text + "'";
    }
    replacements.push_back({constant->Name, literal});
  }
  // Nothing to put in, so the statement stays as it came.
  if (replacements.empty()) return true;
  std::string result;
  result.reserve(stored.size());
  // The scan runs over the stored text, so inserted values are never searched for names. If P1 is
  // the text P2 and P2 is 7, "a = P1 AND b = P2" becomes "a = 'P2' AND b = 7".
  for (size_t at = 0; at < stored.size();) {
    const Replacement* match = nullptr;
    for (const Replacement& replacement : replacements) {
      // compare shortens its range at the end of the text, so a name longer than what is left
      // simply does not match.
      if (stored.compare(at, replacement.name.size(), replacement.name) == 0) {
        match = &replacement;
        break;
      }
    }
    if (match == nullptr) {
      result.push_back(stored[at++]);
      continue;
    }
    result += match->text;
    at += match->name.size();
  }
  statement = result;
  return true;
}

// Makes one parameter per constant of the node, in the node's order. On failure the list may
// already hold some entries, and the caller must not use it.
bool CIFSInterpreter::BuildProcedureParameters(std::vector<CProcedureParameter>& parameters) {
  parameters.clear();
  const CParameters& constants = node_->GetParameters();
  for (int32_t i = 0; i < constants.GetParameterConstantCount(); ++i) {
    const CParameterConstant* constant = constants.GetParameterConstant(i);
    // A constant needs a parameter of the same name in the model, which also supplies its size;
    // the type comes from the constant.
    const CERParam* param = table_node_->FindParam(constant->Name);
    if (param == nullptr) {
      CStringEx text;
      text.Format("Das eingestellte Feld '%s' aus '%s' ist im ER-Modell nicht vorhanden.", constant->Name.c_str(),
                  table_name_.c_str());
      AddMessage(1, kSourceInterpreter, 1, "Feldauswertung", text, "");
      return false;
    }
    CProcedureParameter parameter;
    parameter.name = constant->Name;
    parameter.field_type = constant->Display.FieldType;
    parameter.size = param->GetDefinedSize();
    bool number = true;
    if (!constant->TextForm.GetText().empty()) {
      evaluation_ = {};
      // A failed expression ends the whole build, whereas SubstituteParameters passes over such a
      // parameter.
      if (!EvaluateValue(constant->TextForm, parameter.value)) return false;
      if (IsNumberParameterType(parameter.field_type)) number = ReadNumberParameter(parameter.value).has_value();
    } else {
      // The field type is first reduced to its category and then to the type that stands for that
      // category.
      parameter.value =
          CTypedValue(constant->Display.Value,
                      GetTypeOfCategory(GetValueTypeCategory(static_cast<AdoType>(constant->Display.FieldType))));
      if (IsNumberParameterType(parameter.field_type)) {
        // The entered text is tested, not the converted value, so that text which is no number is
        // noticed whatever the conversion made of it.
        number = ReadNumberParameter(std::string_view(constant->Display.Value)).has_value();
      }
    }
    if (!number) {
      CStringEx text;
      text.Format(
          "Der Parameter '%s' ist eine Zahl, sein Wert '%s' aber nicht.", constant->Name.c_str(),
          constant->TextForm.GetText().empty() ? constant->Display.Value.c_str() : parameter.value.GetText().c_str());
      AddMessage(1, kSourceInterpreter, 1, "Feldauswertung", text, "");
      return false;
    }
    parameters.push_back(std::move(parameter));
  }
  return true;
}

// Hands parameters and the main condition to the DLL table. A rejected call is reported and the
// remaining setup goes on.
bool CIFSInterpreter::PrepareDLLTable(CDLLTable& table) {
  ApplyOverriddenParameters();
  CNamedValueList list;
  const CParameters& constants = node_->GetParameters();
  for (int32_t i = 0; i < constants.GetParameterConstantCount(); ++i) {
    const CParameterConstant* constant = constants.GetParameterConstant(i);
    // A constant with neither an expression nor a value still enters the list, with an empty
    // value.
    CNamedValue entry{constant->Name, CTypedValue()};
    if (!constant->TextForm.GetText().empty()) {
      evaluation_ = {};
      // A parameter whose expression fails is left out of the list altogether.
      if (!EvaluateValue(constant->TextForm, entry.value)) continue;
    } else if (!constant->Display.Value.empty()) {
      entry.value = CTypedValue(constant->Display.Value, static_cast<AdoType>(constant->Display.FieldType));
    }
    list.push_back(std::move(entry));
  }
  if (!table.SetParameters(list)) ReportDLLError(table.GetError());
  const CExpression& condition = GetMainCondition();
  // The condition goes over as text together with its token lists, and is not turned into SQL
  // here.
  if (!table.SetCondition(condition.GetText(), condition.values(), condition.symbols())) {
    ReportDLLError(table.GetError());
  }
  return true;
}

bool CIFSInterpreter::SetUpDLLTableQuery(CDLLTable& table, CStringEx& statement) {
  CNamedValueList values;
  // Collects the parent's values under this table's field names. The walk has already added its
  // message when it returns false.
  const bool walked =
      WalkRelationValues([&](const CStringEx& field, const CERField&, const CTypedValue& value, const CStringEx&) {
        values.push_back({field, value});
      });
  if (!walked) return false;
  if (!table.SetRelationValues(values)) ReportDLLError(table.GetError());
  statement = table_node_->GetSQLCommand();
  CStringEx free_selection = table_node_->GetFreeSelectionData();
  if (node_->OpenedEntity) {
    if (const CFreeSelectionsItem* item = pool_.FindFreeSelectionItem(lock_key_)) {
      statement = item->FreeSelection.GetSQLCommand();
      free_selection = item->FreeSelection.GetFreeSelectionData();
    }
  }
  ActiveSQLCommand(statement, &free_selection);
  if (!table.SetSQLCommand(statement, free_selection)) ReportDLLError(table.GetError());
  if (!table.SetWhereClause(node_->GetWhereClause())) ReportDLLError(table.GetError());
  // The second argument is true for ascending order, hence the negation.
  if (!table.SetOrder(node_->GetSortField(), !node_->SortDesc)) ReportDLLError(table.GetError());
  return true;
}

}  // namespace vexo::engine
