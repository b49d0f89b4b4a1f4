/*
 * Turns a code thrown during an evaluation into a substitute result or into a message for the
 * user. Codes that need no message leave from the switch; the rest get the shared keyword and are
 * looked up in the text table. A code without a row ends in the generic text, described by the
 * expression and its lists.
 */
#include "model/expression/expression_error.h"

#include <array>

namespace vexo {
namespace {

constexpr const char* kKeyword = "Auswertung";
constexpr const char* kUnexpected = "Unerwarteter Fehler.";

struct ErrorText {
  ExpressionError code;
  const char* text;
  bool with_script_error;  // the script error becomes the description
};

// The size has to match the rows: a spare one would be zero-filled and answer code 0 with a null
// text. The order is free, since the lookup compares codes.
constexpr std::array<ErrorText, 8> kErrorTexts = {{
    {ExpressionError::kDivisionByZero, "Unerlaubte Operation: Teilung durch 0 aufgetreten.", false},
    {ExpressionError::kMalformed, "Fataler Fehler: Fehlerhafte XML Datei.", false},
    {ExpressionError::kUndefined, "Fataler Fehler: Variable nicht definiert, zuordenbar.", false},
    {ExpressionError::kScriptArguments, "Fataler Fehler: Argumente im Skriptmodul falsch übergeben.", true},
    {ExpressionError::kScriptFunction, "Fataler Fehler: Fehler bei Ausführung einer Skriptfunktion aufgetreten.", true},
    {ExpressionError::kScriptFailed, "Fataler Fehler: Fehler bei Ausführung einer Skriptfunktion aufgetreten.", true},
    {ExpressionError::kScriptCannotFindFunction, "ERR_EXPR_SCRIPTING_CANNOTFIND_FUNCTION", true},
    {ExpressionError::kScriptCannotFindModule, "ERR_EXPR_SCRIPTING_CANNOTFIND_MODULE", true},
}};

}  // namespace

CExpressionErrorReport InterpretExpressionError(int32_t code, const CStringEx& script_error, std::string_view text,
                                                std::string_view symbols, std::string_view values,
                                                CTypedValue& result) {
  CExpressionErrorReport report;
  // The enum has a fixed underlying type, so casting a foreign code such as 500 is well defined
  // and lands in the default branch.
  switch (static_cast<ExpressionError>(code)) {
    case ExpressionError::kUnresolvedAsFalse:
      result.SetBool(false);
      report.succeeded = true;
      return report;
    case ExpressionError::kCallbackTrue:
      result.SetBool(true);
      report.succeeded = true;
      return report;
    case ExpressionError::kCallbackEmpty:
      result.SetString("");
      report.succeeded = true;
      return report;
    case ExpressionError::kCallbackZero:
      result.SetLong(0);
      report.succeeded = true;
      return report;
    // The untouched report means failure without a message, and the result keeps what it held.
    case ExpressionError::kUnresolved:
      return report;
    default:
      break;
  }
  report.has_message = true;
  report.keyword = kKeyword;
  for (const ErrorText& entry : kErrorTexts) {
    if (static_cast<int32_t>(entry.code) != code) continue;
    report.text = entry.text;
    if (entry.with_script_error) report.description = script_error;
    return report;
  }
  report.text = kUnexpected;
  report.description =
      "Expression: " + std::string(text) + "\nSymbols: " + std::string(symbols) + "\nValues: " + std::string(values);
  return report;
}

}  // namespace vexo
