/*
 * Evaluates an entity's expressions and turns every ending, including the integer codes that the
 * evaluator throws, into a result value and a success flag. EvaluateCheck, EvaluateCondition and
 * EvaluateValue all go through EvaluateExpression, which sets the default result and the trace,
 * and then RunEvaluator, which works on a cached evaluator. ExecuteAssignments builds on them to
 * write variables and fields, while ResolveFieldVariable answers names that mean columns of the
 * row source. They share evaluation_, the position of the first failure's message, which has to be
 * cleared before an independent expression is evaluated.
 */
#include <string_view>

#include "database/db_cursor.h"
#include "engine/interpreter/ifs_interpreter.h"
#include "engine/run/data_pool.h"
#include "model/expression/expression.h"
#include "model/expression/expression_evaluator.h"
#include "model/ifs/ifs_node.h"
#include "model/ifs/ifs_node_items.h"

namespace vexo::engine {

namespace {

constexpr int32_t kSourceInterpreter = 10;
constexpr int32_t kSourceAssignments = 14;
constexpr int32_t kSourceAssignment = 15;
constexpr int32_t kSourceAssignmentFalse = 16;
constexpr int32_t kSourceAssignmentError = 17;
constexpr int32_t kSourceAssignmentStep = 38;
constexpr const char* kEvaluation = "Auswertung";

// What a code thrown by the evaluator makes of an evaluation.
enum class Outcome { kFalse, kTrue, kEmptyText, kZero, kFailure, kSilentFailure, kUnexpected };

struct ThrownCode {
  int32_t code;
  Outcome outcome;
  const char* text;
  bool with_script_error;
};

// Codes 101 to 104 end an evaluation successfully with a fixed value; the others make it fail. The
// text is used for kFailure rows only, and 115 fails without any message.
constexpr ThrownCode kThrownCodes[] = {
    {101, Outcome::kFalse, "", false},
    {102, Outcome::kTrue, "", false},
    {103, Outcome::kEmptyText, "", false},
    {104, Outcome::kZero, "", false},
    {105, Outcome::kFailure, "Unerlaubte Operation: Teilung durch 0 aufgetreten.", false},
    {106, Outcome::kFailure, "Fataler Fehler: Fehlerhafte XML Datei.", false},
    {107, Outcome::kFailure, "Fataler Fehler: Variable nicht definiert, zuordenbar.", false},
    {108, Outcome::kFailure, "Fataler Fehler: Argumente im Skriptmodul falsch übergeben.", false},
    {109, Outcome::kFailure, "Fataler Fehler: Fehler bei Ausführung einer Skriptfunktion aufgetreten.", true},
    {114, Outcome::kFailure, "Fataler Fehler: Fehler bei Ausführung einer Skriptfunktion aufgetreten.", true},
    {110, Outcome::kFailure, "ERR_EXPR_SCRIPTING_CANNOTFIND_FUNCTION", true},
    {111, Outcome::kFailure, "ERR_EXPR_SCRIPTING_CANNOTFIND_MODULE", true},
    {115, Outcome::kSilentFailure, "", false},
};

const ThrownCode* FindThrownCode(int32_t code) {
  for (const ThrownCode& thrown : kThrownCodes) {
    if (thrown.code == code) return &thrown;
  }
  return nullptr;
}

CStringEx TokenDescription(const CExpression& expression) {
  CStringEx description;
  description.Format("Expression: %s\nSymbols: %s\nValues: %s", expression.text().c_str(), expression.symbols().c_str(),
                     expression.values().c_str());
  return description;
}

}  // namespace

// The first failure becomes a message of its own and its position is kept. While evaluation_ holds
// a position, a further failure only adds " / text" to that message, and its keyword and
// description are dropped. The result is always false, so callers can return the call directly.
bool CIFSInterpreter::ReportEvaluationFailure(const CStringEx& keyword, const CStringEx& text,
                                              const CStringEx& description) {
  if (evaluation_.handle != 0 || evaluation_.node.get() != nullptr) {
    CStringEx appended;
    appended.Format(" / %s", text.c_str());
    pool_.AppendMessageTextAt(evaluation_.handle, evaluation_.node.get(), appended);
  } else {
    AddMessage(1, kSourceInterpreter, 1, keyword, text, description);
    // The pool only offers its latest message, so the position is read before anything else is
    // logged.
    evaluation_.handle = pool_.GetLastHandle();
    evaluation_.node = pool_.GetLastNode();
  }
  return false;
}

// The default set here, true for a condition and empty text for a value, stands when the
// expression is empty. A blank condition therefore counts as met, and the evaluator is not
// touched.
bool CIFSInterpreter::EvaluateExpression(const CExpression& expression, bool condition_mode, CTypedValue& result,
                                         CStringEx* description) {
  if (description != nullptr) description->clear();
  if (condition_mode) {
    result.SetBool(true);
  } else {
    result.SetString("");
  }
  if (expression.text().empty()) return true;
  if (description != nullptr) *description += "Expression: '" + expression.text() + "'\r\n";
  // A nested evaluation (a project constant) has a trace of its own.
  CStringEx* const outer = trace_;
  trace_ = description;
  const bool evaluated = RunEvaluator(expression, condition_mode, result);
  trace_ = outer;
  return evaluated;
}

bool CIFSInterpreter::RunEvaluator(const CExpression& expression, bool condition_mode, CTypedValue& result) {
  // Text, symbols and values together select the cached evaluator. Only a lease that is not yet
  // built is parsed; otherwise the run goes straight to EvaluateTokens.
  CExpressionCache::Lease lease = expressions_.Take(expression.text(), expression.symbols(), expression.values());
  CExpressionEvaluator& evaluator = lease.evaluator();
  try {
    if (!lease.built()) {
      if (!evaluator.Evaluate(expression.text(), expression.symbols(), expression.values())) {
        CStringEx text;
        text.Format("Falsche Bedingung und Symbole! / %s", expression.text().c_str());
        return ReportEvaluationFailure("Bedingungsauswertung", text, TokenDescription(expression));
      }
      // Reached only after Evaluate succeeded, so a failed or aborted build leaves the lease
      // unmarked.
      lease.MarkBuilt();
    }
    // Zero means success. Any other return fails the evaluation without a message from here.
    return evaluator.EvaluateTokens(condition_mode, result) == 0;
  } catch (int32_t code) {
    const ThrownCode* thrown = FindThrownCode(code);
    if (thrown == nullptr)
      return ReportEvaluationFailure(kEvaluation, "Unerwarteter Fehler.", TokenDescription(expression));
    // The first four outcomes are regular endings, and the code, not condition_mode, decides the
    // type of the result: 104 leaves the number 0 even for a condition.
    switch (thrown->outcome) {
      case Outcome::kFalse:
        result.SetBool(false);
        return true;
      case Outcome::kTrue:
        result.SetBool(true);
        return true;
      case Outcome::kEmptyText:
        result.SetString("");
        return true;
      case Outcome::kZero:
        result.SetLong(0);
        return true;
      case Outcome::kSilentFailure:
        return false;
      // Only kFailure rows arrive here, as no row of the table uses kUnexpected. The script error
      // is read while the lease still holds the evaluator.
      default:
        return ReportEvaluationFailure(kEvaluation, thrown->text,
                                       thrown->with_script_error ? evaluator.GetScriptError() : CStringEx());
    }
  } catch (...) {
    return ReportEvaluationFailure(kEvaluation, "Unerwarteter Fehler.", TokenDescription(expression));
  }
}

// The return tells whether the condition could be evaluated, not whether it was true; its value is
// dropped with scratch.
bool CIFSInterpreter::EvaluateCheck(const CExpression& expression) {
  CTypedValue scratch;
  return EvaluateExpression(expression, true, scratch);
}

// recorded_ is swapped only for this run and then restored, so a check nested in another one does
// not add to the outer list.
bool CIFSInterpreter::EvaluateCheck(const CExpression& expression, VisibilityValues* recorded) {
  VisibilityValues* const outer = recorded_;
  recorded_ = recorded;
  CTypedValue scratch;
  const bool evaluated = EvaluateExpression(expression, true, scratch);
  recorded_ = outer;
  return evaluated;
}

// The return says whether there is an answer, and result holds it. When the evaluation fails,
// result keeps the caller's value.
bool CIFSInterpreter::EvaluateCondition(const CExpression& expression, bool& result, CStringEx* description) {
  CTypedValue value;
  if (!EvaluateExpression(expression, true, value, description)) return false;
  result = value.MatchesBool(true);
  return true;
}

bool CIFSInterpreter::EvaluateValue(const CExpression& expression, CTypedValue& value, CStringEx* description) {
  return EvaluateExpression(expression, false, value, description);
}

// Each assignment evaluates its validity, then its target, then its value, and writes before the
// next one starts. A failing assignment is marked in the log and the loop goes on, so the return
// is true in all cases.
bool CIFSInterpreter::ExecuteAssignments() {
  if (node_->GetAssignmentCount() == 0) return true;
  CDataPool* groups = pool_.KeepsMessages() ? &pool_ : nullptr;
  CMessageGroup all(true, 3, kSourceAssignments, "Zuweisungen", "", "", groups);
  for (int32_t i = 0; i < node_->GetAssignmentCount(); ++i) {
    const CAssignment* assignment = node_->GetAssignment(i);
    CStringEx keyword;
    keyword.Format("Zuweisung(%ld)", static_cast<long>(i + 1));
    CMessageGroup group(true, 3, kSourceAssignment, keyword, "", "", groups);
    // Taken before the inner groups open, because they change what the pool calls last. The end of
    // the loop needs this position to mark the header.
    const uint32_t header_handle = pool_.GetLastHandle();
    CLogMessageNode* const header_node = pool_.GetLastNode();
    bool error = false;
    bool valid = false;
    CStringEx trace;
    CStringEx* const description = groups != nullptr ? &trace : nullptr;
    {
      CMessageGroup validity(true, 3, kSourceAssignmentStep, "Gültigkeit", "", "", groups);
      // Without this reset, a failure would be appended to the message of an earlier expression.
      evaluation_ = {};
      if (EvaluateCondition(assignment->Assignment, valid, description)) {
        pool_.SetPendingTexts(valid ? "Wert='true'" : "Wert='false'", trace);
      } else {
        pool_.SetPendingTexts(assignment->Assignment.GetText(), trace);
        error = true;
      }
    }
    if (valid && !error) {
      CTypedValue target_value;
      evaluation_ = {};
      // A target that cannot be evaluated becomes empty, and the test for an empty field below
      // then skips the write.
      CStringEx target = EvaluateValue(assignment->AssignField, target_value) ? target_value.GetText() : CStringEx();
      target.Trim();
      CStringEx object;
      CStringEx field = target;
      // The first dot separates object and field: "A.B.C" gives "A" and "B.C". Without a dot, the
      // whole text is the field and the object stays empty.
      const size_t dot = target.find('.');
      if (dot != std::string::npos) {
        object = target.substr(0, dot);
        field = target.substr(dot + 1);
      }
      CStringEx shown_text;
      shown_text.Format("Wert='%s.%s'", object.c_str(), field.c_str());
      { CMessageGroup shown(true, 3, kSourceAssignmentStep, "Feld", shown_text, "", groups); }
      CTypedValue value;
      {
        CMessageGroup content(true, 3, kSourceAssignmentStep, "Inhalt", "", "", groups);
        evaluation_ = {};
        // The evaluation clears the trace first, so it no longer holds the names read for the
        // validity.
        if (EvaluateValue(assignment->AssignValue, value, description)) {
          CStringEx content_text;
          content_text.Format("Wert='%s'", value.GetText().c_str());
          pool_.SetPendingTexts(content_text, trace);
        } else {
          pool_.SetPendingTexts(assignment->AssignValue.GetText(), trace);
          error = true;
        }
      }
      CStringEx target_text;
      target_text.Format("Variable/Feld='%s.%s'", object.c_str(), field.c_str());
      SetCurrentMessageText(target_text);
      if (!error && !field.empty()) SetStatusVariable(object, field, value);
    } else if (!error) {
      SetCurrentMessageText(
          "Gültigkeit=\xE2\x80\x99"
          "false\xE2\x80\x99");
    }
    // An assignment that was carried out keeps source 15. One that was not valid changes to 16,
    // and an error gives 17, even if the validity was true.
    if (error || !valid) {
      pool_.SetMessageSource(header_handle, header_node, error ? kSourceAssignmentError : kSourceAssignmentFalse);
    }
  }
  return true;
}

// A true return with handled still false means that the name was not answered here. False means a
// failure that has been reported.
bool CIFSInterpreter::ResolveFieldVariable(const CStringEx& name, CTypedValue& value, bool& handled) {
  handled = false;
  const bool field_value = name.rfind("FieldValue", 0) == 0;
  const bool field_name = name.rfind("FieldName", 0) == 0;
  if (!field_value && !field_name) {
    if (name == "FieldCount") {
      value.SetLong(GetSourceFieldCount());
      handled = true;
    }
    return true;
  }
  const size_t open = name.find('[');
  // A missing "[" is treated like a missing "]", so one test rejects both "FieldValue" and
  // "FieldValue[3".
  const size_t close = open == std::string::npos ? std::string::npos : name.find(']', open + 1);
  if (close == std::string::npos) {
    CStringEx text;
    text.Format("Fehler in Ausdruck '%s'", name.c_str());
    AddMessage(1, kSourceInterpreter, 1, "Feldauswertung", text, "");
    return false;
  }
  if (!HasRowSource()) return true;
  // For "FieldValue['City']" the brackets are at 10 and 17, so six characters are cut out, and
  // stripping the quotes leaves City. Empty brackets mean column 0.
  CStringEx inner = name.substr(open + 1, close - open - 1);
  inner.Trim();
  inner.Strip("'");
  if (inner.empty()) inner.push_back('0');
  CStringEx field = inner;
  // Text that starts with a digit is a column index and is turned into a name, because the value
  // is read by name.
  if (inner[0] >= '0' && inner[0] <= '9') {
    const auto index = static_cast<int32_t>(CTypedValue(inner, AdoType::kInteger).GetLong());
    // HasRowSource has passed, so rows_ is set whenever cursor_ is null.
    const bool named = cursor_ != nullptr ? cursor_->GetFieldName(index, field) : rows_->GetFieldName(index, field);
    if (!named) {
      if (cursor_ != nullptr) {
        ReportDatabaseError(cursor_->GetError());
      } else if (dll_table_ != nullptr) {
        ReportDLLError(dll_table_->GetError());
      } else {
        AddMessage(1, kSourceInterpreter, 1, "Bausteine iterieren", "Fehler bei GetFieldName", "");
      }
      return false;
    }
  }
  handled = true;
  // A name given in the brackets comes back as it is, without a look at the row source.
  if (field_name) {
    value.SetString(field);
    return true;
  }
  if (ReadSourceField(field, value)) return true;
  ReportSourceFailure(field);
  return false;
}

}  // namespace vexo::engine
