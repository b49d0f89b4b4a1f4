/*
 * Reads and writes the variables that expressions name as "qualifier.name", across the nested
 * interpreter levels that the pool knows. GetVariableValue splits the name, lets GetStatusVariable
 * find the value, then adds it to the recording and the trace if these are set. GetStatusVariable
 * tries its sources in a fixed order: "@" names, "global", "sys", parameter tables, "parent" and
 * "root", and then a level's user variables before its row fields. SetStatusVariable walks a
 * shorter chain for writing. Project constants are expressions themselves, so reading one starts a
 * nested evaluation whose depth is counted in constant_depth_.
 */
#include <array>
#include <cmath>
#include <limits>
#include <optional>
#include <string_view>

#include "database/db_cursor.h"
#include "engine/interpreter/ifs_interpreter.h"
#include "engine/run/data_pool.h"
#include "foundation/number_text.h"
#include "model/er/ado_types.h"
#include "model/er/er_field.h"
#include "model/er/er_node.h"
#include "model/expression/expression.h"
#include "repository/project.h"
#include "repository/project_constants.h"
#include "repository/work_paper_fields.h"

namespace vexo::engine {

namespace {

constexpr int32_t kSourceInterpreter = 10;
constexpr int32_t kVexoVersion = 101;
// The keyword of a message tells whether reading or writing failed; helpers shared by both
// directions take it as a parameter.
constexpr const char* kReading = "Feldauswertung";
constexpr const char* kWriting = "Feldänderung";

// Meant for the built-in names. Entity names and user variables are compared with == instead.
bool EqualsIgnoreCase(const CStringEx& a, std::string_view b) { return a.CompareNoCase(b) == 0; }

// The counters by name, with their place in the level's counters.
struct CounterName {
  // Includes the leading "@", so a name must be passed to FindCounter unshortened.
  const char* name;
  // A pointer to member is bound to no level: the same entry serves any level through
  // level.counters_.*member.
  uint32_t LevelCounters::*member;
  // False makes SetStatusVariable answer as for an unknown name, while reading still works.
  bool writable;
};

// A counter added here is readable by ReadCounter and, if writable, settable without further code.
// The array size must grow with it: too many rows do not compile, and a size beyond the rows
// leaves entries whose null name FindCounter would still compare.
constexpr std::array<CounterName, 9> kCounters{{
    {"@loopcount", &LevelCounters::loop_count, true},
    {"@counttrue", &LevelCounters::count_true, true},
    {"@countfalse", &LevelCounters::count_false, true},
    {"@order", &LevelCounters::order, false},
    {"@maincondition", &LevelCounters::main_condition, true},
    {"@insertcount", &LevelCounters::insert_count, true},
    {"@countdbrows", &LevelCounters::count_db_rows, true},
    {"@countdbcols", &LevelCounters::count_db_cols, true},
    {"@actualdbrow", &LevelCounters::actual_db_row, true},
}};

// The result points into the constant table, so it stays valid and is not to be freed; nullptr
// means that the name is no counter.
const CounterName* FindCounter(const CStringEx& name) {
  for (const CounterName& counter : kCounters) {
    if (EqualsIgnoreCase(name, counter.name)) return &counter;
  }
  return nullptr;
}

// A counter's number from a value: a fraction is cut off, a text gives its
// leading integer. A whole part below 0 or beyond 32 bits, or no number at
// all (NaN), has no counter form.
// A text that is a whole number and nothing else: blanks around digits with
// an optional "+".
std::optional<double> WholeNumberText(std::string_view text) {
  const size_t first = text.find_first_not_of(" \t");
  // Empty text and text of blanks alone end here, so the trimming below has at least one character
  // to keep.
  if (first == std::string_view::npos) return std::nullopt;
  // For "  12 " the first digit is at 2 and the last at 3, which gives a length of 3 - 2 + 1 = 2
  // and the text "12".
  text = text.substr(first, text.find_last_not_of(" \t") - first + 1);
  // Just one sign is taken off. "+" alone becomes empty and "+ 5" keeps a blank, so the next check
  // refuses both, as it does "-5", "1.5" and "1e3".
  if (text[0] == '+') text.remove_prefix(1);
  if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos) return std::nullopt;
  return ReadLeadingDouble(text);
}

// The number that a counter takes: a whole number from 0 up; a fraction, a
// word or an empty text is none.
std::optional<uint32_t> CounterNumber(const CTypedValue& value) {
  const ValueCategory category = GetValueTypeCategory(value.GetType());
  // A date value skips the whole-number and range checks below and is converted directly.
  if (category == ValueCategory::kDateTime) return value.GetUnsignedLong();
  std::optional<double> number;
  if (category == ValueCategory::kFloat) {
    number = value.GetDouble();
  } else if (category == ValueCategory::kInteger) {
    number = static_cast<double>(value.GetLong());
  } else {
    // Whatever is neither date, float nor integer is judged by its text, with the strict form that
    // WholeNumberText demands.
    number = WholeNumberText(value.GetText());
  }
  // 3.0 equals its truncated self and passes, 2.5 is compared with 2 and is refused. Infinity
  // passes this line, since truncating leaves it unchanged, and is stopped by the range check.
  if (!number || std::isnan(*number) || std::trunc(*number) != *number) return std::nullopt;
  // Has to come before the cast, because converting a double outside the range of uint32_t is
  // undefined in C++. 4294967295 is still accepted, 4294967296 is not.
  if (*number < 0 || *number > static_cast<double>(std::numeric_limits<uint32_t>::max())) return std::nullopt;
  // For integers and texts the double served for checking alone; the result comes from the value's
  // own conversion.
  return category == ValueCategory::kFloat ? static_cast<uint32_t>(*number) : value.GetUnsignedLong();
}

CTypedValue WholeNumber(int32_t number) {
  CTypedValue value;
  value.SetLong(number);
  return value;
}

// Names that only the format worker can answer, when it places the work paper.
bool IsWorkerVariable(const CStringEx& name) {
  // Compared with ==, unlike the "@" names, so the spelling has to match.
  return name == "TreeStartActiontyp" || name == "TreeStartElementtyp" || name == "TextFocusActive";
}

}  // namespace

// An empty qualifier means this level. The own name is tested before the pool is asked, so this
// level wins over another one of the same entity name. The result is nullptr if the pool finds
// none, and callers have to test it.
CIFSInterpreter* CIFSInterpreter::LevelOf(const CStringEx& qualifier) {
  if (qualifier.empty() || qualifier == GetEntityName()) return this;
  return pool_.FindLevel(qualifier);
}

// The same rule as LevelOf for const methods; the Find methods below are built on it, so a change
// to one belongs in the other.
const CIFSInterpreter* CIFSInterpreter::ConstLevelOf(const CStringEx& entity) const {
  if (entity.empty() || entity == GetEntityName()) return this;
  return pool_.FindLevel(entity);
}

// nullptr has two meanings here, as in the Find methods that follow: there is no such level, or
// the level has nothing of this kind set.
CERNode* CIFSInterpreter::FindLevelTable(const CStringEx& entity) const {
  const CIFSInterpreter* level = ConstLevelOf(entity);
  return level != nullptr ? level->table_node_ : nullptr;
}

// The level stays the owner of the cursor; the pointer is borrowed and must not be deleted by the
// caller.
CDBCursor* CIFSInterpreter::FindLevelCursor(const CStringEx& entity) const {
  const CIFSInterpreter* level = ConstLevelOf(entity);
  return level != nullptr ? level->cursor_.get() : nullptr;
}

CDLLTable* CIFSInterpreter::FindLevelDLLTable(const CStringEx& entity) const {
  const CIFSInterpreter* level = ConstLevelOf(entity);
  return level != nullptr ? level->dll_table_ : nullptr;
}

CPropStoneRowSource* CIFSInterpreter::FindLevelPropStoneSource(const CStringEx& entity) const {
  const CIFSInterpreter* level = ConstLevelOf(entity);
  return level != nullptr ? level->prop_stones_ : nullptr;
}

CDBStoneRowSource* CIFSInterpreter::FindLevelDBStoneSource(const CStringEx& entity) const {
  const CIFSInterpreter* level = ConstLevelOf(entity);
  return level != nullptr ? level->db_stones_ : nullptr;
}

// On success type holds the field's type from the ER model. On failure a message is added and type
// keeps its former value.
bool CIFSInterpreter::GetFieldType(const CStringEx& entity, const CStringEx& field, int32_t& type) {
  const CERNode* table = FindLevelTable(entity);
  CStringEx text;
  if (table == nullptr) {
    // An unknown entity ends here too, because FindLevelTable returns nullptr for it as well.
    text.Format("In Entität '%s' ist keine Tabelle eingestellt.", entity.c_str());
  } else if (const CERField* er_field = table->FindField(field)) {
    type = er_field->GetType();
    return true;
  } else {
    text.Format("Das eingestellte Feld '%s' aus '%s' ist im ER-Modell nicht vorhanden.", field.c_str(),
                table->GetName().c_str());
  }
  AddMessage(1, kSourceInterpreter, 1, "Feldtypbestimmung", text, "");
  return false;
}

bool CIFSInterpreter::HasUserVariable(const CStringEx& name) const {
  for (const CEntityVariable& variable : variables_) {
    if (variable.GetName() == name) return true;
  }
  return false;
}

// Fails without a message, since a name that is no user variable may still be a field of the
// current row. With duplicate names the first entry counts, as in SetUserVariable.
bool CIFSInterpreter::GetUserVariable(const CStringEx& name, CTypedValue& value) const {
  for (const CEntityVariable& variable : variables_) {
    if (variable.GetName() == name) {
      value = variable.GetValue();
      return true;
    }
  }
  return false;
}

// Changes existing variables and does not create one; false tells SetStatusVariable to try the
// row.
bool CIFSInterpreter::SetUserVariable(const CStringEx& name, const CTypedValue& value) {
  for (CEntityVariable& variable : variables_) {
    if (variable.GetName() == name) {
      variable.SetValue(value);
      return true;
    }
  }
  return false;
}

bool CIFSInterpreter::GetVariableValue(const CStringEx& module, const CStringEx& name, CTypedValue& value) {
  CStringEx qualifier = module;
  CStringEx field = name;
  CStringEx part_name;
  // A name of exactly two parts carries a work paper in front: "Paper.@insertcount" gives
  // part_name "Paper" and field "@insertcount". GetStatusVariable looks at part_name for
  // @insertcount alone.
  if (name.CountTokens('.') == 2) {
    part_name = name.GetToken('.', 0);
    field = name.GetToken('.', 1);
  }
  // This path returns true but leaves value untouched, so during a recording the caller can't rely
  // on value for these names. Without a recording they take the normal lookup.
  if (recorded_ != nullptr && IsWorkerVariable(name)) {
    // The format worker knows these when it places the work paper; the
    // recorder hands it the name to look up then.
    (*recorded_)[VisibilityValueKey(module, name)] = CTypedValue(std::string_view(name));
    return true;
  }
  const bool resolved = GetStatusVariable(qualifier, part_name, field, value);
  // The key is built from the module and the unsplit name, the same way as for the worker
  // variables above. Failed lookups leave no entry.
  if (resolved && recorded_ != nullptr) (*recorded_)[VisibilityValueKey(module, name)] = value;
  // An unresolved variable is traced too; its line then ends after the equals sign.
  if (trace_ != nullptr) {
    CStringEx line = module + "." + name + " = ";
    if (resolved) {
      line += "'" + value.GetText() + "' (" + ADOTypeToName(static_cast<int32_t>(value.GetType())) + ")";
    }
    line += "\r\n";
    // A line already in the trace is not added again, so a loop reading an unchanged value leaves
    // one line, while a changed value makes a different line and is added. The search runs over
    // the whole trace each time.
    if (trace_->find(line) == std::string::npos) *trace_ += line;
  }
  return resolved;
}

// False means "not a counter" and adds no message, so that GetStatusVariable can go on with the
// other "@" names.
bool CIFSInterpreter::ReadCounter(const CStringEx& name, CIFSInterpreter& level, CTypedValue& value) const {
  const CounterName* counter = FindCounter(name);
  if (counter == nullptr) return false;
  value = WholeNumber(static_cast<int32_t>(level.counters_.*(counter->member)));
  return true;
}

// Returns false in any case, so that a caller can report and fail in a single return statement;
// the other Report methods with a bool result work the same way.
bool CIFSInterpreter::ReportEntityNotFound(const char* keyword, const CStringEx& entity) {
  CStringEx text;
  text.Format("Die Entität '%s' wurde im Ausführungspfad nicht gefunden.", entity.c_str());
  AddMessage(1, kSourceInterpreter, 1, keyword, text, "");
  return false;
}

// Reads how often a work paper was inserted. The paper is part_name if the qualifier names a
// level, otherwise the qualifier itself.
bool CIFSInterpreter::ReadWorkPaperInsertCount(const CStringEx& qualifier, const CStringEx& part_name,
                                               CTypedValue& value) {
  CIFSInterpreter* level = LevelOf(qualifier);
  CStringEx work_paper = part_name;
  if (level == nullptr) {
    // A qualifier that names no entity names a work paper of an outer level.
    work_paper = qualifier;
    // The outer level found by the paper's name takes the place of the missing one, and part_name
    // is no longer used.
    level = pool_.FindLevelByWorkPaper(false, nullptr, "", work_paper);
    if (level == nullptr) return ReportEntityNotFound(kReading, qualifier);
  } else if (work_paper.empty()) {
    // Without a paper name the level's own counter is the answer.
    return ReadCounter("@insertcount", *level, value);
  } else if (!level->HasHitWorkPaper(work_paper)) {
    // A paper that this level has not hit is an error, not a count of 0.
    return ReportEntityNotFound(kReading, work_paper);
  }
  // The hit count arrives as text and is turned into an integer value, so that it has a number
  // type like the counters.
  value.SetFromText(level->GetHitInsertCount(work_paper), GetTypeOfCategory(ValueCategory::kInteger));
  return true;
}

bool CIFSInterpreter::GetStatusVariable(const CStringEx& qualifier, const CStringEx& part_name, const CStringEx& name,
                                        CTypedValue& value) {
  // Must stand before the general "@" branch: there a qualifier that names no level is reported as
  // a missing entity, although here it may be the name of a work paper.
  if (EqualsIgnoreCase(name, "@insertcount") && (!part_name.empty() || LevelOf(qualifier) == nullptr)) {
    return ReadWorkPaperInsertCount(qualifier, part_name, value);
  }
  if (!name.empty() && name[0] == '@') {
    // For these names the qualifier must be an existing level. For the others, such as @user or
    // @vprojpath, it is ignored, even if it names nothing. @isdebug, @isdynamic and @isproduction
    // need the level to exist, but their value comes from the pool's settings and is the same for
    // each level.
    const bool with_level = FindCounter(name) != nullptr || EqualsIgnoreCase(name, "@currentifs") ||
                            EqualsIgnoreCase(name, "@currententity") || EqualsIgnoreCase(name, "@ertable") ||
                            EqualsIgnoreCase(name, "@isdebug") || EqualsIgnoreCase(name, "@isdynamic") ||
                            EqualsIgnoreCase(name, "@isproduction");
    CIFSInterpreter* level = this;
    if (with_level && !qualifier.empty()) {
      level = pool_.FindLevel(qualifier);
      if (level == nullptr) return ReportEntityNotFound(kReading, qualifier);
    }
    const CDataPool::Settings& settings = pool_.GetSettings();
    // Counters go first; false just means that the name is looked for in the chain below.
    if (ReadCounter(name, *level, value)) return true;
    if (EqualsIgnoreCase(name, "@currentifs")) {
      value = CTypedValue(level->ifs_name_.c_str());
    } else if (EqualsIgnoreCase(name, "@currententity")) {
      value = CTypedValue(level->GetEntityName().c_str());
    } else if (EqualsIgnoreCase(name, "@ertable")) {
      value = CTypedValue(level->table_name_.c_str());
    } else if (EqualsIgnoreCase(name, "@isdebug")) {
      value = WholeNumber(settings.debug ? 1 : 0);
    } else if (EqualsIgnoreCase(name, "@isdynamic")) {
      value = WholeNumber(settings.dynamic ? 1 : 0);
    } else if (EqualsIgnoreCase(name, "@isproduction")) {
      value = WholeNumber(settings.production ? 1 : 0);
    } else if (EqualsIgnoreCase(name, "@user")) {
      value = CTypedValue(settings.user_name.c_str());
    } else if (EqualsIgnoreCase(name, "@sessionid")) {
      value = CTypedValue(settings.session_id.c_str());
    } else if (EqualsIgnoreCase(name, "@vprojpath")) {
      value = CTypedValue(pool_.GetProject()->GetProjectFolder().c_str());
    } else if (EqualsIgnoreCase(name, "@vprojtitle")) {
      value = CTypedValue(pool_.GetProject()->GetProjectName().c_str());
    } else if (EqualsIgnoreCase(name, "@vprojsubject")) {
      value = CTypedValue(pool_.GetProject()->GetProjectSubject().c_str());
    } else if (EqualsIgnoreCase(name, "@vprojversion")) {
      value = CTypedValue(pool_.GetProject()->GetProjectVersion().c_str());
    } else if (EqualsIgnoreCase(name, "@vexoversion")) {
      value = WholeNumber(kVexoVersion);
    } else if (EqualsIgnoreCase(name, "@progressvalue")) {
      value = WholeNumber(static_cast<int32_t>(pool_.GetProgressValue()));
    } else if (EqualsIgnoreCase(name, "@progressmax")) {
      value = WholeNumber(static_cast<int32_t>(pool_.GetProgressMaximum()));
    } else if (EqualsIgnoreCase(name, "@progresstext")) {
      value = CTypedValue(pool_.GetProgressText().c_str());
    } else if (EqualsIgnoreCase(name, "@logfile")) {
      // Without a log the value is an empty text and the read still succeeds.
      value = CTypedValue(pool_.GetLog() != nullptr ? pool_.GetLog()->GetLogPath().c_str() : "");
    } else {
      // A name starting with "@" ends in this branch either way; it does not fall through to user
      // variables or row fields.
      CStringEx text;
      text.Format("Die Statusvariable '%s' ist nicht bekannt.", name.c_str());
      AddMessage(1, kSourceInterpreter, 1, kReading, text, "");
      return false;
    }
    return true;
  }
  // "global" and "sys" are tested before the entities, so a level with one of these names can't be
  // reached by that qualifier.
  if (EqualsIgnoreCase(qualifier, "global")) return GetProjectConstant(name, value);
  if (EqualsIgnoreCase(qualifier, "sys")) {
    const CDataPool::Settings& settings = pool_.GetSettings();
    if (EqualsIgnoreCase(name, "static")) {
      // The reverse of "dynamic": with settings.dynamic set, "static" gives 0 and "dynamic" gives
      // 1.
      value = WholeNumber(settings.dynamic ? 0 : 1);
    } else if (EqualsIgnoreCase(name, "dynamic")) {
      value = WholeNumber(settings.dynamic ? 1 : 0);
    } else if (EqualsIgnoreCase(name, "production")) {
      value = WholeNumber(settings.production ? 1 : 0);
    } else {
      CStringEx text;
      text.Format("Die Variable '%s' ist im globalen Objekt 'SYS' nicht definiert!", name.c_str());
      AddMessage(1, kSourceInterpreter, 1, kReading, text, "");
      return false;
    }
    return true;
  }
  // A parameter table also takes precedence over an entity of the same name, and a parameter it
  // does not have is an error rather than a reason to search on.
  if (!qualifier.empty() && pool_.IsParameterTable(qualifier)) {
    const CDataPool::ParameterRead read = pool_.GetParameter(name, value);
    if (read == CDataPool::ParameterRead::kRead) return true;
    CStringEx text;
    // The message quotes value as GetParameter left it, so value must not be cleared before this
    // point.
    if (read == CDataPool::ParameterRead::kNotANumber) {
      text.Format("Der Parameter '%s' ist eine Zahl, sein Wert '%s' aber nicht.", name.c_str(),
                  value.GetText().c_str());
      AddMessage(1, kSourceInterpreter, 1, kReading, text, "");
      return false;
    }
    text.Format("Das eingestellte Feld '%s' existiert nicht in der Parametertabelle.", name.c_str());
    AddMessage(1, kSourceInterpreter, 1, kReading, text, "");
    return false;
  }
  if (EqualsIgnoreCase(qualifier, "parent") || EqualsIgnoreCase(qualifier, "root")) {
    const bool parent = EqualsIgnoreCase(qualifier, "parent");
    // Parent and root are found relative to this level, so the same expression can mean different
    // levels depending on where it is evaluated.
    CIFSInterpreter* level = parent ? pool_.FindParentLevel(this) : pool_.FindRootLevel(this);
    if (level == nullptr) {
      AddMessage(1, kSourceInterpreter, 1, kReading,
                 parent ? "Für diese Entität wurde keine Parententität gefunden!"
                        : "Für diese Entität wurde kein Rootentität gefunden!",
                 "");
      return false;
    }
    // The lookup starts anew on the level found, under its own entity name. Passing "parent" on
    // would climb one level further with each call.
    return level->GetStatusVariable(level->GetEntityName(), "", name, value);
  }
  CIFSInterpreter* level = this;
  if (!qualifier.empty() && qualifier != GetEntityName()) {
    level = pool_.FindLevel(qualifier);
    if (level == nullptr) return ReportEntityNotFound(kReading, qualifier);
  }
  // A user variable hides a row field of the same name, so this order decides which value an
  // expression sees.
  if (level->GetUserVariable(name, value)) return true;
  if (level->HasRowSource()) {
    bool handled = false;
    // Two answers come back: false ends the read as failed, while true with handled still false
    // means that the name has to be read as a plain row field.
    if (!level->ResolveFieldVariable(name, value, handled)) return false;
    if (handled) return true;
  }
  // Called on the found level, whose row and table are the ones that count; the qualifier serves
  // the messages alone.
  return level->ReadRowField(qualifier, name, value);
}

bool CIFSInterpreter::ReportNotEvaluated(const char* keyword, const CStringEx& qualifier, const CStringEx& name) {
  CStringEx text;
  if (qualifier.empty()) {
    text.Format("Ausdruck '%s' konnte nicht ausgewertet werden.", name.c_str());
  } else {
    text.Format("Ausdruck '%s.%s' konnte nicht ausgewertet werden.", qualifier.c_str(), name.c_str());
  }
  AddMessage(1, kSourceInterpreter, 1, keyword, text, "");
  return false;
}

// Names this object's own table_name_, so it has to be called on the level whose row was
// addressed.
bool CIFSInterpreter::ReportMissingField(const char* keyword, const CStringEx& name) {
  CStringEx text;
  text.Format("Das eingestellte Feld '%s' aus '%s' ist im ER-Modell nicht vorhanden.", name.c_str(),
              table_name_.c_str());
  AddMessage(1, kSourceInterpreter, 1, keyword, text, "");
  return false;
}

// Reads a field of the current row. Cursor and DLL table need the field in the ER model first;
// other row sources look up the name themselves.
bool CIFSInterpreter::ReadRowField(const CStringEx& qualifier, const CStringEx& name, CTypedValue& value) {
  if (!HasRowSource()) return ReportNotEvaluated(kReading, qualifier, name);
  if (cursor_ != nullptr || dll_table_ != nullptr) {
    if (table_node_ == nullptr) {
      CStringEx text;
      text.Format("Das eingestellte Feld '%s.%s' wurde nicht als Datenbankfeld, oder Variable erkannt werden.",
                  qualifier.c_str(), name.c_str());
      AddMessage(1, kSourceInterpreter, 1, kReading, text, "");
      return false;
    }
    // Checking the model before the source separates two errors: a name that does not exist, and
    // an existing field that the source fails to deliver.
    if (table_node_->FindField(name) == nullptr) return ReportMissingField(kReading, name);
    if (ReadSourceField(name, value)) return true;
    ReportSourceFailure(name);
    return false;
  }
  // Neither a cursor nor a DLL table is set here, so the row comes from rows_, and no ER table is
  // needed.
  if (rows_->GetFieldValueByName(name, value)) return true;
  CStringEx text;
  text.Format("Error bei GetValue vom Feld '%s'", name.c_str());
  AddMessage(1, kSourceInterpreter, 1, "Bausteine iterieren", text, node_->GetSourceName());
  return false;
}

// The counterpart of ReadRowField, with the same split between sources checked against the ER
// model and the others.
bool CIFSInterpreter::WriteRowField(const CStringEx& qualifier, const CStringEx& name, const CTypedValue& value) {
  if (!HasRowSource()) return ReportNotEvaluated(kWriting, qualifier, name);
  if (cursor_ != nullptr || dll_table_ != nullptr) {
    // A missing table and a missing field give the same message here; the null test has to stay
    // first, as FindField is called on the node.
    if (table_node_ == nullptr || table_node_->FindField(name) == nullptr) return ReportMissingField(kWriting, name);
    // The cursor is written directly, the DLL table through rows_.
    const bool written =
        cursor_ != nullptr ? cursor_->SetFieldValue(name, value) : rows_->SetFieldValueByName(name, value);
    if (written) return true;
    ReportSourceFailure(name);
    return false;
  }
  if (rows_->SetFieldValueByName(name, value)) return true;
  CStringEx text;
  text.Format("Fehler bei SetValue vom Feld '%s'", name.c_str());
  AddMessage(1, kSourceInterpreter, 1, "Bausteine iterieren", text, node_->GetSourceName());
  return false;
}

// Unlike reading, writing has no branch for "sys", "parent" or "root"; such a qualifier is looked
// up as an entity name.
bool CIFSInterpreter::SetStatusVariable(const CStringEx& qualifier, const CStringEx& name, const CTypedValue& value) {
  // May be nullptr at this point. That is no error yet, because progress values, the log path,
  // constants and parameters need no level; the test follows where a level is used.
  CIFSInterpreter* level = LevelOf(qualifier);
  if (!name.empty() && name[0] == '@') {
    const CounterName* counter = FindCounter(name);
    // Counters take the number itself, not its regional text. A number that
    // no counter can hold is refused: a wrapped @loopcount would loop for
    // billions of passes.
    const std::optional<uint32_t> number = CounterNumber(value);
    // The names that demand a number. @progresstext and @logfile take any text and must not be
    // refused by the check below.
    const bool counts =
        counter != nullptr || EqualsIgnoreCase(name, "@progressvalue") || EqualsIgnoreCase(name, "@progressmax");
    if (counts && !number.has_value()) {
      CStringEx text;
      text.Format("Der Wert '%s' passt nicht in die Statusvariable '%s' (erlaubt sind ganze Zahlen von 0 bis %lu).",
                  value.GetText().c_str(), name.c_str(),
                  static_cast<unsigned long>(std::numeric_limits<uint32_t>::max()));
      AddMessage(1, kSourceInterpreter, 1, kWriting, text, "");
      return false;
    }
    // The 0 stands in for names that take no number; for counters and progress values the check
    // above has made sure that a number is there.
    const uint32_t whole = number.value_or(0);
    if (EqualsIgnoreCase(name, "@progressvalue")) {
      pool_.SetProgressValue(whole);
      return true;
    }
    if (EqualsIgnoreCase(name, "@progressmax")) {
      pool_.SetProgressMaximum(whole);
      return true;
    }
    if (EqualsIgnoreCase(name, "@progresstext")) {
      pool_.SetProgressText(value.GetText());
      return true;
    }
    if (EqualsIgnoreCase(name, "@logfile")) {
      // Without a log the assignment has no effect but counts as done.
      if (pool_.GetLog() != nullptr) pool_.GetLog()->SetLogPath(value.GetText());
      return true;
    }
    // @order is found in the table but is not writable, so it gets the same message as an unknown
    // name.
    if (counter == nullptr || !counter->writable) {
      CStringEx text;
      text.Format("Die Statusvariable '%s' ist nicht bekannt.", name.c_str());
      AddMessage(1, kSourceInterpreter, 1, kWriting, text, "");
      return false;
    }
    if (level == nullptr) return ReportEntityNotFound(kWriting, qualifier);
    // With a row source @loopcount accepts 0 alone. Another number adds a message, leaves the
    // counter as it was and still returns true, so the caller does not see a failure. With 0 the
    // normal assignment below is reached.
    if (counter->member == &LevelCounters::loop_count && level->HasRowSource() && whole != 0) {
      CStringEx text;
      text.Format(
          "Wenn in einer Entität DB Tabelle eingestellt ist, dann können Sie in Statusvariable '%s' nur 0 "
          "zuordnen!",
          "@loopcount");
      AddMessage(2, kSourceInterpreter, 0, kWriting, text, "");
      return true;
    }
    level->counters_.*(counter->member) = whole;
    return true;
  }
  if (EqualsIgnoreCase(qualifier, "global")) {
    AddMessage(1, kSourceInterpreter, 1, kWriting, "Die Projektkonstanten können Sie nicht ändern!", "");
    return false;
  }
  // Tested before the missing level is reported, because a parameter table's name need not be an
  // entity and level may be nullptr here.
  if (!qualifier.empty() && pool_.IsParameterTable(qualifier)) {
    if (pool_.SetParameter(name, value)) return true;
    CStringEx text;
    text.Format("Das eingestellte Feld '%s' existiert nicht in der Parametertabelle.", name.c_str());
    AddMessage(1, kSourceInterpreter, 1, kWriting, text, "");
    return false;
  }
  if (level == nullptr) return ReportEntityNotFound(kWriting, qualifier);
  if (level->SetUserVariable(name, value)) return true;
  // A name that is no user variable is taken as a field of the current row; without a row source
  // it ends in the message below.
  if (!level->HasUserVariable(name) && level->HasRowSource()) return level->WriteRowField(qualifier, name, value);
  CStringEx text;
  if (qualifier.empty()) {
    text.Format("Benutzervariable '%s' konnte nicht gesetzt werden!", name.c_str());
  } else {
    text.Format("Benutzervariable '%s.%s' konnte nicht gesetzt werden!", qualifier.c_str(), name.c_str());
  }
  AddMessage(1, kSourceInterpreter, 1, kWriting, text, "");
  return false;
}

}  // namespace vexo::engine

namespace vexo::engine {

namespace {
// Constants may name each other; a chain this deep is a cycle.
constexpr int32_t kMaxConstantDepth = 64;
}  // namespace

// Finds the constant's expression and evaluates it on this level. The value is not stored, so each
// read evaluates again.
bool CIFSInterpreter::GetProjectConstant(const CStringEx& name, CTypedValue& value) {
  const CProject* project = pool_.GetProject();
  // Production constants are used when the production setting is on and the project does not force
  // its test constants; in the other cases the test set applies.
  const CProjectConstant& constants = project->UseTestConstantsForProduction || !pool_.GetSettings().production
                                          ? project->test_constants
                                          : project->production_constants;
  CExpression expression(ExpressionKind::kProjConstantAssignment);
  if (!constants.GetConstant(name, expression)) {
    CStringEx text;
    text.Format("Die Projektkonstante '%s' ist im Projekt nicht definiert.", name.c_str());
    AddMessage(1, kSourceInterpreter, 1, kReading, text, "");
    return false;
  }
  // The depth is 0 for the first constant and 63 for the 64th nested one, which is still
  // evaluated. The 65th finds 64 and fails, so a constant that names itself ends with a message
  // instead of exhausting the stack.
  if (constant_depth_ >= kMaxConstantDepth) {
    CStringEx text;
    text.Format("Ausdruck '%s' konnte nicht ausgewertet werden.", ("global." + name).c_str());
    AddMessage(1, kSourceInterpreter, 1, kReading, text, "");
    return false;
  }
  // The nested evaluation keeps the outer one's message position.
  const EvaluationPosition outer = evaluation_;
  // The nested expression starts with a fresh position; the saved one is put back below.
  evaluation_ = {};
  ++constant_depth_;
  const bool evaluated = EvaluateValue(expression, value);
  // Depth and position are restored whether or not the evaluation succeeded. A return added
  // between the two steps would have to undo both.
  --constant_depth_;
  evaluation_ = outer;
  return evaluated;
}

}  // namespace vexo::engine
