/*
 * Feeds expressions to CExpressionEvaluator and compares the result's text and type, the return
 * code or the thrown code with expected ones. Infix text first becomes two parallel lists, symbols
 * and values. Evaluate prepares tokens from these lists and must succeed before EvaluateTokens
 * reduces them, asking a callback for the variables it meets. Prepared tokens can be reduced again
 * after the callback's answers change. The later tests call the list splitter, the token builder
 * and the mapping from error codes to reports directly.
 */
#include "model/expression/expression_evaluator.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "model/expression/token_list.h"
#include "support/expression_builder.h"

namespace vexo {
namespace {

using test::BuildExpressionTokens;
using test::ExpressionTokens;

// Answers from a table and records the names in the order they are asked.
class TableCallBack : public CVariableValueCallBack {
 public:
  // A module and a name are joined with a dot, so module "Entity" and name "Price" look up
  // "Entity.Price"; an empty module leaves the bare name.
  bool GetVariableValue(const CStringEx& module, const CStringEx& name, CTypedValue& value) override {
    const std::string full = module.empty() ? std::string(name) : module + "." + name;
    // Recorded before the lookup, so names that throw or are unknown appear in `asked` too.
    asked.push_back(full);
    // Thrown as a plain int32_t because RunLists catches that type; a handler for int32_t would
    // not match a thrown enum value.
    if (full == throwing) throw static_cast<int32_t>(ExpressionError::kCallbackEmpty);
    const auto found = values.find(full);
    // Leaves `value` untouched. What follows depends on the use: "Missing" as a plain operand ends
    // in kUnresolved, FieldValue[9] in kUndefined, while UCASE(Missing) gives an empty text.
    if (found == values.end()) return false;
    value = found->second;
    return true;
  }

  // Keyed by the full name. An array element has its computed index in the key: with i at 3,
  // FieldValue[i] is looked up as "FieldValue[3]".
  std::map<std::string, CTypedValue> values;
  // Repeated questions are kept, so a test that cares only about order has to drop the repeats
  // itself.
  std::vector<std::string> asked;
  std::string throwing;
};

// `code` and `value` say something only when `built` is true and `thrown` is empty. A run that
// throws leaves `code` at 0, the same as success, so `thrown` has to be checked as well.
struct Outcome {
  bool built = false;
  int32_t code = 0;               // EvaluateTokens's return
  // Kept apart from `code` because EvaluateTokens reports failure in two ways: it returns 513 for
  // left-over operands but throws codes such as 106.
  std::optional<int32_t> thrown;  // the code thrown, if any
  CTypedValue value;
};

// Uses a new evaluator for each call, so nothing carries over between cases. The text is a fixed
// "x", since the expected outcomes follow from the two lists. A null callback is allowed; a
// variable then throws 115.
Outcome RunLists(const std::string& symbols, const std::string& values, CVariableValueCallBack* callback,
                 bool unresolved_is_false = false) {
  Outcome outcome;
  CExpressionEvaluator evaluator(0, callback);
  outcome.built = evaluator.Evaluate("x", symbols, values);
  // Without built tokens there is nothing to reduce, so the other fields keep their defaults.
  if (!outcome.built) return outcome;
  try {
    outcome.code = evaluator.EvaluateTokens(unresolved_is_false, outcome.value);
  } catch (int32_t code) {
    // Only int32_t is caught here; an exception of another type leaves the helper and fails the
    // test.
    outcome.thrown = code;
  }
  return outcome;
}

// The builder writes operands before their operator: "Preis > 100" becomes the symbols
// IDENTIFIER;DECIMAL;> and the values Preis;100;>. It throws std::invalid_argument for text such
// as "1 +", which is not caught here, so a mistyped case shows up as a failing test.
Outcome RunInfix(const std::string& infix, CVariableValueCallBack* callback, bool unresolved_is_false = false) {
  const ExpressionTokens tokens = BuildExpressionTokens(infix);
  return RunLists(tokens.symbols, tokens.values, callback, unresolved_is_false);
}

// Returns a fresh table, so a case starts with an empty `asked` and can change answers without
// affecting the next one. "Missing" has no entry, which is what makes it unresolved in the cases;
// adding it would change their outcome.
TableCallBack MakeCallBack() {
  TableCallBack callback;
  callback.values["Amount"] = CTypedValue(5);
  callback.values["Zero"] = CTypedValue(0);
  callback.values["Two"] = CTypedValue(2);
  callback.values["Name"] = CTypedValue("abcx");
  callback.values["Entity.Price"] = CTypedValue(int32_t{120});
  callback.values["i"] = CTypedValue(3);
  callback.values["FieldValue[2]"] = CTypedValue("second");
  callback.values["FieldValue[3]"] = CTypedValue("third");
  // Longer than 32767, the largest 16-bit value, so STRLEN(Long) has to give a kInteger where
  // short texts give a kSmallInt.
  callback.values["Long"] = CTypedValue(std::string(40000, 'a'));
  // Digits held as text, beyond the 32-bit range. The case that compares it with the same digits
  // written as a number must still find them equal.
  callback.values["Ean"] = CTypedValue("4006381333931");
  // The cases use just the order of the two dates: Day1 is the smaller, so Day1 < Day2 gives 1.
  callback.values["Day1"] = CTypedValue(CDateTime(132000000000000000));
  callback.values["Day2"] = CTypedValue(CDateTime(133000000000000000));
  return callback;
}

// Text and type are both checked because equal-looking results differ in type: LIST gives its
// count "3" as kVarChar, while a comparison gives its "1" as kInteger.
struct Case {
  const char* infix;
  // Written with the default regional settings: a decimal comma, six decimals for doubles and dots
  // between thousands where grouping applies.
  const char* text;  // expected result text
  AdoType type;
};

// Every operator and every built-in, with the default regional settings.
TEST(ExpressionEvaluatorTest, OperatorsAndFunctionsGiveTheirValues) {
  // Some less obvious rules: "&" works on bits and then reduces to 0 or 1, so 6 & 3 (bits 2) gives
  // 1 and 4 & 3 gives 0. "+" joins when an operand is text, and the result of "&&" counts as text:
  // (1 && 1) + 1 is "11", but (1 == 1) + 1 is 2. STRLEN counts UTF-8 bytes, 7 for a word of five
  // letters, while MID counts characters. FORMAT reads a text with a decimal point, so '1234,5'
  // stops at the comma and gives 1.234,00.
  const std::vector<Case> cases = {
      // arithmetic always gives a double
      {"1 + 2", "3,000000", AdoType::kDouble},
      {"7 - 10", "-3,000000", AdoType::kDouble},
      {"2 + 3 * 4", "14,000000", AdoType::kDouble},
      {"7 / 2", "3,500000", AdoType::kDouble},
      {"7 % 3", "1,000000", AdoType::kDouble},
      {"-7 % 3", "-1,000000", AdoType::kDouble},
      {"1.5 * 2", "3,000000", AdoType::kDouble},
      {"1.5", "1,500000", AdoType::kDouble},
      {"2.5e2", "250,000000", AdoType::kDouble},
      // numeric comparisons
      {"Amount == 5", "1", AdoType::kInteger},
      {"5 != 5", "0", AdoType::kInteger},
      {"4 < 5", "1", AdoType::kInteger},
      {"4 > 5", "0", AdoType::kInteger},
      {"5 <= 5", "1", AdoType::kInteger},
      {"4 >= 5", "0", AdoType::kInteger},
      {"4 !< 5", "0", AdoType::kInteger},
      {"4 !> 5", "1", AdoType::kInteger},
      {"Entity.Price > 100", "1", AdoType::kInteger},
      {"Day1 < Day2", "1", AdoType::kInteger},
      {"Day2 < Day1", "0", AdoType::kInteger},
      // logical operators
      {"1 && 0", "0", AdoType::kInteger},
      {"2 && 3", "1", AdoType::kInteger},
      {"0 || 4", "1", AdoType::kInteger},
      {"0 || 0", "0", AdoType::kInteger},
      {"6 & 3", "1", AdoType::kInteger},
      {"4 & 3", "0", AdoType::kInteger},
      {"4 | 0", "1", AdoType::kInteger},
      {"0 | 0", "0", AdoType::kInteger},
      // concatenation and text comparison
      {"'a' + 1", "a1", AdoType::kVarChar},
      {"Name + 1", "abcx1", AdoType::kVarChar},
      {"(1 + 2) + 'x'", "3,000000x", AdoType::kVarChar},
      {"(1 && 1) + 1", "11", AdoType::kVarChar},
      {"(1 == 1) + 1", "2,000000", AdoType::kDouble},
      {"'ABC*' == 'abcdef'", "1", AdoType::kInteger},
      {"'abc*' == 'ab'", "0", AdoType::kInteger},
      {"'abcdef' == 'ABC*'", "1", AdoType::kInteger},
      {"'b' > 'A'", "1", AdoType::kInteger},
      {"'ab' < 'abc'", "1", AdoType::kInteger},
      {"'5' == 5", "1", AdoType::kInteger},
      {"'5' == 5.0", "0", AdoType::kInteger},
      {"'\xc3\xa4' > 'z'", "1", AdoType::kInteger},
      // integers beyond 32 bits keep their digits
      {"4006381333931", "4006381333931", AdoType::kVarChar},
      {"4006381333931 + 1", "4.006.381.333.932,000000", AdoType::kDouble},
      {"4006381333931 == 4006381333931", "1", AdoType::kInteger},
      {"Ean == 4006381333931", "1", AdoType::kInteger},
      {"4006381333931 > 4006381333930", "1", AdoType::kInteger},
      // the built-ins
      {"UCASE('abc')", "ABC", AdoType::kVarChar},
      {"LCASE('AbC')", "abc", AdoType::kVarChar},
      {"STRLEN('Gr\xc3\xbc\xc3\x9f"
       "e')",
       "7", AdoType::kSmallInt},
      {"STRLEN(Long)", "40000", AdoType::kInteger},
      {"MID('Gr\xc3\xbc\xc3\x9f"
       "e', 3, 2)",
       "\xc3\xbc\xc3\x9f", AdoType::kVarChar},
      {"MID('abcdef', -2, 5)", "ef", AdoType::kVarChar},
      {"MID('abcdef', -10, 5)", "a", AdoType::kVarChar},
      {"MID('abcdef', 0, 2)", "ab", AdoType::kVarChar},
      {"MID('abcdef', 5, 9)", "ef", AdoType::kVarChar},
      {"MID('abcdef', 9, 2)", "", AdoType::kVarChar},
      {"FIND('abcx', 'x', 1, -1, 0)", "1", AdoType::kInteger},
      {"FIND('abcx', 'x', 5, -1, 0)", "0", AdoType::kInteger},
      {"FIND('abcx', 'x', 1, 3, 0)", "0", AdoType::kInteger},
      {"FIND('abcX', 'x', 1, -1, 1)", "0", AdoType::kInteger},
      {"FIND('abcX', 'x', 1, -1, TRUE)", "0", AdoType::kInteger},
      {"FIND('abcX', 'x', 1, -1, FALSE)", "1", AdoType::kInteger},
      {"FIND('abc', '', 1, -1, 1)", "1", AdoType::kInteger},
      {"FIND(Name, 'X', 2, -1, 0)", "1", AdoType::kInteger},
      {"LIST('a, b ,c', 0, ',')", "3", AdoType::kVarChar},
      {"LIST('a, b ,c', 2, ',')", "b", AdoType::kVarChar},
      {"LIST('a, b ,c', 4, ',')", "", AdoType::kEmpty},
      {"LIST('', 0, ',')", "0", AdoType::kVarChar},
      {"LIST('a--b--c', 3, '--')", "c", AdoType::kVarChar},
      {"DATE('now', '%Y')", "", AdoType::kEmpty},
      {"FORMAT('1234.5', '#.##0,00')", "1.234,50", AdoType::kVarChar},
      {"FORMAT('1234,5', '#.##0,00')", "1.234,00", AdoType::kVarChar},
      {"FORMAT(1234.5, '#.##0,00')", "1.234,50", AdoType::kVarChar},
      {"FORMAT(12.5, '0,00')", "12,50", AdoType::kVarChar},
      {"FORMAT(Amount, '0,00')", "5,00", AdoType::kVarChar},
      {"FORMAT('', '0,00')", "", AdoType::kEmpty},
      {"REPLACE('a-b-c', '-', '+')", "a+b+c", AdoType::kVarChar},
      {"REPLACE('aaa', 'a', 'aa')", "aaaaaa", AdoType::kVarChar},
      {"REPLACE('abc', '', 'x')", "abc", AdoType::kVarChar},
      {"IF('true', 1, 2)", "1", AdoType::kInteger},
      {"IF('yes', 1, 2)", "2", AdoType::kInteger},
      {"IF(TRUE, 'a', 'b')", "a", AdoType::kVarChar},
      {"IF(FALSE, 'a', 'b')", "b", AdoType::kVarChar},
      {"IF(Amount == 5, 'five', 'other')", "five", AdoType::kVarChar},
      {"UNKNOWN('x')", "", AdoType::kEmpty},
      {"Module.UNKNOWN(1, 2)", "", AdoType::kEmpty},
      {"UCASE(Missing)", "", AdoType::kVarChar},
      // function results take part in "+" as text
      {"STRLEN('abcde') + 1", "51", AdoType::kVarChar},
      {"UCASE('a') == 'A'", "1", AdoType::kInteger},
      // calls and expressions as arguments
      {"UCASE(LCASE('AbC'))", "ABC", AdoType::kVarChar},
      {"MID(UCASE('abc'), 2, 1)", "B", AdoType::kVarChar},
      {"UCASE(Name + 'y')", "ABCXY", AdoType::kVarChar},
      {"UCASE('a,b' + 'c')", "A,BC", AdoType::kVarChar},
      {"LCASE(MID(UCASE(Name + 'q'), 2, Amount - 2))", "bcx", AdoType::kVarChar},
      {"UCASE(FieldValue[i])", "THIRD", AdoType::kVarChar},
      // array elements
      {"FieldValue[2]", "second", AdoType::kVarChar},
      {"FieldValue[i]", "third", AdoType::kVarChar},
      {"FieldValue[STRLEN('ab')]", "second", AdoType::kVarChar},
      // the short cut of a final "&&" or "||" looks at the first operand
      {"FIND(Name, 'x', 1, -1, 0) && (Amount == 5)", "1", AdoType::kInteger},
      {"FIND(Name, 'q', 1, -1, 0) && (Amount == 5)", "0", AdoType::kInteger},
      {"Zero && (Missing == 1)", "0", AdoType::kInteger},
      {"1 || (Missing == 1)", "1", AdoType::kInteger},
      {"Two && (Amount == 5)", "1", AdoType::kInteger},
  };
  // The ASSERT lines end the whole test at the first case that is not built or throws; the EXPECT
  // lines let the later cases run.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.infix);
    TableCallBack callback = MakeCallBack();
    const Outcome outcome = RunInfix(c.infix, &callback);
    ASSERT_TRUE(outcome.built);
    // The dereference is evaluated only when the assertion fails, which is just when `thrown`
    // holds a value.
    ASSERT_FALSE(outcome.thrown.has_value()) << *outcome.thrown;
    EXPECT_EQ(outcome.code, 0);
    EXPECT_EQ(outcome.value.GetText(), c.text);
    EXPECT_EQ(outcome.value.GetType(), c.type);
  }
}

// The table above shows this constant as a kVarChar. Its double is still exact, as the number lies
// below 2 to the power of 53.
TEST(ExpressionEvaluatorTest, IntegersBeyondThirtyTwoBitsKeepTheirValueAsDouble) {
  TableCallBack callback;
  const Outcome outcome = RunInfix("4006381333931", &callback);
  EXPECT_EQ(outcome.value.GetDouble(), 4006381333931.0);
}

// The year is checked by length and lower bound, so the test does not depend on when it runs. The
// keyword is case sensitive: 'now' gives an empty result in the table above.
TEST(ExpressionEvaluatorTest, DateIsFormattedFromTheClock) {
  TableCallBack callback;
  const Outcome outcome = RunInfix("DATE('Now', '%Y')", &callback);
  ASSERT_EQ(outcome.value.GetText().size(), 4U);
  EXPECT_GE(outcome.value.GetLong(), 2024);
}

struct ErrorCase {
  const char* infix;
  ExpressionError error;
};

// These lists build; the failure comes during reduction and is thrown, not returned. A failure
// inside an argument keeps its own code on the way out: UCASE('x' + 1 / 0) reports the division,
// not a script function error. For arrays, an unknown element is kUndefined but an unknown index
// is kUnresolved.
TEST(ExpressionEvaluatorTest, FailuresThrowTheirCodes) {
  const std::vector<ErrorCase> cases = {
      {"Missing == 5", ExpressionError::kUnresolved},
      {"Missing", ExpressionError::kUnresolved},
      {"1 / 0", ExpressionError::kDivisionByZero},
      {"Amount / Zero", ExpressionError::kDivisionByZero},
      {"UCASE('a', 'b')", ExpressionError::kScriptFunction},
      {"IF(1, 2)", ExpressionError::kScriptFunction},
      {"FIND('abcx', 'x', 0, -1, 0)", ExpressionError::kScriptFunction},
      {"UCASE(UCASE('a', 'b'))", ExpressionError::kScriptFunction},
      {"UCASE('a', 'b') + 'c'", ExpressionError::kScriptFunction},
      {"FieldValue[9]", ExpressionError::kUndefined},
      {"FieldValue[Missing]", ExpressionError::kUnresolved},
      {"UCASE('x' + 1 / 0)", ExpressionError::kDivisionByZero},
      {"Throwing + 1", ExpressionError::kCallbackEmpty},
      {"IF(TRUE, 'a', 1 / 0)", ExpressionError::kDivisionByZero},  // both branches are evaluated
  };
  for (const ErrorCase& c : cases) {
    SCOPED_TRACE(c.infix);
    TableCallBack callback = MakeCallBack();
    callback.throwing = "Throwing";
    const Outcome outcome = RunInfix(c.infix, &callback);
    ASSERT_TRUE(outcome.built);
    ASSERT_TRUE(outcome.thrown.has_value());
    EXPECT_EQ(*outcome.thrown, static_cast<int32_t>(c.error));
  }
  TableCallBack callback;
  // With unresolved_is_false set, the same unknown name throws 101 instead of kUnresolved.
  // InterpretExpressionError turns 101 into a successful "0", as the last test shows.
  EXPECT_EQ(RunInfix("Missing == 5", &callback, true).thrown, 101);
  EXPECT_EQ(RunInfix("Amount", nullptr).thrown, 115);
}

// Unlike "/", which throws kDivisionByZero, "%" still yields a double. Only the type is checked,
// not the number.
TEST(ExpressionEvaluatorTest, ModuloByZeroDoesNotThrow) {
  const Outcome outcome = RunInfix("5 % 0", nullptr);
  EXPECT_FALSE(outcome.thrown.has_value());
  EXPECT_EQ(outcome.value.GetType(), AdoType::kDouble);
}

struct RawCase {
  const char* symbols;
  const char* values;
  bool built;
  // Not looked at when `built` is false.
  int32_t code;  // returned, or thrown when `thrown`
  bool thrown;
};

// Lists as they may come from damaged files: each fails cleanly.
TEST(ExpressionEvaluatorTest, MalformedTokenListsFailCleanly) {
  // Three endings are told apart. Evaluate refuses lists such as a FUNCTION without brackets.
  // EvaluateTokens returns 513 when operands are left over: 1;2;+;3;4 ends with three of them. It
  // throws 106 when an operator lacks operands: in 1;2;+;+ the second "+" finds just the 3. The
  // MID cases use starts and lengths whose sum exceeds 32 bits, and must still return 0.
  const std::vector<RawCase> cases = {
      {"", "1", false, 0, false},
      {"DECIMAL", "", false, 0, false},
      {"FUNCTION", "UCASE", false, 0, false},
      {"FUNCTION[STRING]", "UCASE", false, 0, false},
      {"DECIMAL;FUNCTION", "1;F", false, 0, false},
      {"DECIMAL;DECIMAL", "1;2", true, 513, false},
      {"DECIMAL;DECIMAL;DECIMAL", "1;2;3", true, 513, false},
      {"+", "+", true, 106, true},
      {"WHAT", "x", true, 106, true},
      {"DECIMAL;DECIMAL;+;+", "1;2;+;+", true, 106, true},
      {"DECIMAL;DECIMAL;+;DECIMAL;DECIMAL", "1;2;+;3;4", true, 513, false},
      {"ARRAY[]", "FieldValue[]", true, 106, true},
      {"ARRAY[DECIMAL];DECIMAL;+", "FieldValue[2];1;+", true, 513, false},
      {"DECIMAL;DECIMAL;==;DECIMAL", "1;1;==", true, 0, false},
      {"DECIMAL;DECIMAL;+;;;", "1;2;+;;;", true, 513, false},
      {"DECIMAL;DECIMAL;+", "1;2;+;+;+;+", true, 0, false},
      {"FUNCTION[[[[", "F[[[[", true, 0, false},
      {"FUNCTION[]]]]", "F[]]]]", true, 0, false},
      {"FUNCTION[#####]", "UCASE[#####]", true, 109, true},
      {"FUNCTION[IDENTIFIER DECIMAL +]", "UCASE[a,1]", true, 0, false},
      {"FUNCTION[IDENTIFIER DECIMAL]", "UCASE[a,1,+]", true, 0, false},
      {"FUNCTION[FUNCTION[STRING]]", "UCASE[X]", true, 0, false},
      {"FUNCTION[ARRAY[]]", "UCASE[FieldValue[]]", true, 106, true},
      {"ARRAY[ARRAY[ARRAY[DECIMAL]]]", "A[B[C[1]]]", true, 107, true},
      {"STRING;STRING;&&;SQ;DQ;||", "'a';';&&;';\";||", true, 106, true},
      {"DECIMAL;DECIMAL;DECIMAL;==;&&", "0;1;1;==;&&", true, 0, false},
      {"&&;DECIMAL;DECIMAL;DECIMAL;&&", "&&;1;1;1;&&", true, 0, false},
      {"FUNCTION[DECIMAL#DECIMAL#DECIMAL]", "MID[1#2147483647#2147483647]", true, 0, false},
      {"FUNCTION[STRING#DECIMAL#DECIMAL]", "MID['ab'#-2147483648#-2147483648]", true, 0, false},
      {"FUNCTION[STRING#DECIMAL#DECIMAL]", "MID['\x80\x80'#1#1]", true, 0, false},
      {"FUNCTION[STRING#DECIMAL#DECIMAL#DECIMAL#DECIMAL]", "FIND['ab'#'b'#2147483647#-5#1]", true, 0, false},
      {"DECIMAL", "99999999999999999999999999", true, 0, false},
      {"DECIMAL", "-", true, 0, false},
      {"FLOATINGconstant1", "1.", true, 0, false},
  };
  for (const RawCase& c : cases) {
    SCOPED_TRACE(std::string(c.symbols) + " / " + c.values);
    TableCallBack callback = MakeCallBack();
    const Outcome outcome = RunLists(c.symbols, c.values, &callback);
    EXPECT_EQ(outcome.built, c.built);
    if (!outcome.built) continue;
    if (c.thrown) {
      // An empty optional never equals a number, so a case that fails to throw is caught here too.
      EXPECT_EQ(outcome.thrown, c.code);
    } else {
      EXPECT_FALSE(outcome.thrown.has_value());
      EXPECT_EQ(outcome.code, c.code);
    }
  }
}

// Refusal means that Evaluate returns false; a thrown code would fail this test.
TEST(ExpressionEvaluatorTest, DeeplyNestedCallsAreRefusedBeforeTheStackRunsOut) {
  std::string symbols = "STRING";
  std::string values = "'a'";
  // Both lists are wrapped in step so that their brackets match. After two rounds they are
  // FUNCTION[FUNCTION[STRING]] and UCASE[UCASE['a']].
  for (int i = 0; i < 2000; ++i) {
    symbols = "FUNCTION[" + symbols + "]";
    values = "UCASE[" + values + "]";
  }
  CExpressionEvaluator evaluator(0, nullptr);
  EXPECT_FALSE(evaluator.Evaluate("x", symbols, values));
}

TEST(ExpressionEvaluatorTest, CallbacksAreFirstAskedInTokenOrder) {
  TableCallBack callback = MakeCallBack();
  const Outcome outcome = RunInfix("Amount + Two == i || UCASE(Name) == 'x'", &callback);
  ASSERT_FALSE(outcome.thrown.has_value());
  std::vector<std::string> first;
  // A name may be asked more than once, so only its first appearance counts for the order.
  for (const std::string& name : callback.asked) {
    if (std::find(first.begin(), first.end(), name) == first.end()) first.push_back(name);
  }
  EXPECT_EQ(first, (std::vector<std::string>{"Amount", "Two", "i", "Name"}));
}

// Zero answers 0, which settles the "&&". Comparing the whole `asked` list also proves that Zero
// is asked just once. IF has no such short cut: it evaluates both branches.
TEST(ExpressionEvaluatorTest, ShortCutSkipsTheOtherOperands) {
  TableCallBack callback = MakeCallBack();
  const Outcome outcome = RunInfix("Zero && (Amount == Two)", &callback);
  EXPECT_EQ(outcome.value.GetText(), "0");
  EXPECT_EQ(callback.asked, (std::vector<std::string>{"Zero"}));
}

// Reduction must not use up or alter the prepared tokens, since keeping a built evaluator for
// reuse depends on it. The first run has 5 * 2 = 10 > 9 and a matching name, so it gives 1.
TEST(ExpressionEvaluatorTest, PreparedTokensEvaluateAgainWithNewAnswers) {
  TableCallBack callback = MakeCallBack();
  const ExpressionTokens tokens = BuildExpressionTokens("UCASE(Name) == 'ABCX' && Amount * 2 > 9");
  CExpressionEvaluator evaluator(0, &callback);
  ASSERT_TRUE(evaluator.Evaluate(tokens.text, tokens.symbols, tokens.values));
  CTypedValue result;
  ASSERT_EQ(evaluator.EvaluateTokens(false, result), 0);
  EXPECT_EQ(result.GetText(), "1");
  // 4 * 2 = 8 is not above 9, so the right side turns false while the name still matches.
  callback.values["Amount"] = CTypedValue(4);
  ASSERT_EQ(evaluator.EvaluateTokens(false, result), 0);
  EXPECT_EQ(result.GetText(), "0");
  // 9 * 2 = 18 passes again, which leaves the changed name as the sole reason for the 0.
  callback.values["Amount"] = CTypedValue(9);
  callback.values["Name"] = CTypedValue("other");
  ASSERT_EQ(evaluator.EvaluateTokens(false, result), 0);
  EXPECT_EQ(result.GetText(), "0");
}

// Entries are paired by position and the shorter list sets the count. A fourth pair would leave a
// second operand beside the sum.
TEST(ExpressionEvaluatorTest, SurplusEntriesOfTheLongerListAreIgnored) {
  EXPECT_EQ(RunLists("DECIMAL;DECIMAL;+;DECIMAL", "1;2;+", nullptr).value.GetText(), "3,000000");
  EXPECT_EQ(RunLists("DECIMAL;DECIMAL;+", "1;2;+;7", nullptr).value.GetText(), "3,000000");
}

// Quotes are stripped from the ends for as long as there are some, but a doubled quote inside the
// text is not folded into one.
TEST(ExpressionEvaluatorTest, StringTokensLoseAllOuterQuotes) {
  EXPECT_EQ(RunLists("STRING", "''b''", nullptr).value.GetText(), "b");
  EXPECT_EQ(RunLists("STRING", "'it''s'", nullptr).value.GetText(), "it''s");
}

TEST(ExpressionEvaluatorTest, SymbolTestsKnowTheVocabulary) {
  for (const char* symbol :
       {"IDENTIFIER", "DECIMAL", "FLOATINGconstant2", "TRUE", "STRING", "SQ", "NULL", "FUNCTION[STRING]"}) {
    EXPECT_TRUE(CExpressionEvaluator::IsOperandSymbol(symbol)) << symbol;
  }
  // An array element yields a value when evaluated, yet its symbol is not an operand here; a
  // caller that relies on this test has to treat ARRAY separately.
  for (const char* symbol : {"ARRAY[DECIMAL]", "+", "==", "what", ""}) {
    EXPECT_FALSE(CExpressionEvaluator::IsOperandSymbol(symbol)) << symbol;
  }
  EXPECT_TRUE(CExpressionEvaluator::IsComparisonOperator("!>"));
  EXPECT_FALSE(CExpressionEvaluator::IsComparisonOperator("&&"));
}

TEST(TokenListTest, SplitsOutsideQuotesAndBrackets) {
  // Pieces are trimmed. The empty piece between the two last separators is kept, but nothing is
  // added after the final one, so the list has four entries, not five.
  EXPECT_EQ(SplitTokenList("a; 'b;c' ;F[x;y];;", ';'), (std::vector<CStringEx>{"a", "'b;c'", "F[x;y]", ""}));
  EXPECT_TRUE(SplitTokenList("", ';').empty());
  // A closing bracket without an opening one does not hide the separators after it.
  EXPECT_EQ(SplitTokenList("]a#b", '#'), (std::vector<CStringEx>{"]a", "b"}));
  EXPECT_EQ(ReplaceOutsideQuotes("a,'b,c',F[d,e],f", ',', ';'), "a;'b,c';F[d,e];f");
  // The split is at the first dot, so further dots stay in the member part; without a dot the
  // module is empty.
  EXPECT_EQ(GetModulePart("Entity.Field.X"), "Entity");
  EXPECT_EQ(GetMemberPart("Entity.Field.X"), "Field.X");
  EXPECT_EQ(GetModulePart("Field"), "");
  EXPECT_EQ(GetMemberPart("Field"), "Field");
}

// Inside a call "#" separates the arguments in both lists. Within one argument the symbols are
// separated by spaces and the values by commas, so x + 1.5 becomes "IDENTIFIER FLOATINGconstant0
// +" and "x,1.5,+". The "-1" stays a single DECIMAL.
TEST(ExpressionBuilderTest, WritesOperatorsInBothLists) {
  const ExpressionTokens tokens = BuildExpressionTokens("Preis > 100");
  EXPECT_EQ(tokens.text, "Preis > 100");
  EXPECT_EQ(tokens.symbols, "IDENTIFIER;DECIMAL;>");
  EXPECT_EQ(tokens.values, "Preis;100;>");
  const ExpressionTokens call = BuildExpressionTokens("FIND(Name, 'a,b', -1, x + 1.5) || F[i]");
  EXPECT_EQ(call.symbols, "FUNCTION[IDENTIFIER#STRING#DECIMAL#IDENTIFIER FLOATINGconstant0 +];ARRAY[IDENTIFIER];||");
  EXPECT_EQ(call.values, "FIND[Name#'a,b'#-1#x,1.5,+];F[i];||");
  // The first text lacks an operand; the second holds the list separator inside a string.
  EXPECT_THROW((void)BuildExpressionTokens("1 +"), std::invalid_argument);
  EXPECT_THROW((void)BuildExpressionTokens("'a;b'"), std::invalid_argument);
}

}  // namespace
}  // namespace vexo

namespace vexo {
namespace {

// Codes 101 to 104 are not failures: they stand for finished results and set "0", "1", an empty
// text and "0". The other codes listed here fail and leave the result empty.
TEST(ExpressionErrorTest, CallersTurnCodesIntoResultsOrMessages) {
  struct Row {
    int32_t code;
    bool succeeded;
    const char* text;
    const char* description;
    const char* result;
  };
  // The caller's detail "why" reaches the description for codes 108 to 114 listed here but not for
  // 105 to 107. Code 115 fails without a message. The unlisted code 7 gets a general text, with
  // the expression and both lists as its description.
  const Row rows[] = {
      {101, true, "", "", "0"},
      {102, true, "", "", "1"},
      {103, true, "", "", ""},
      {104, true, "", "", "0"},
      {105, false, "Unerlaubte Operation: Teilung durch 0 aufgetreten.", "", ""},
      {106, false, "Fataler Fehler: Fehlerhafte XML Datei.", "", ""},
      {107, false, "Fataler Fehler: Variable nicht definiert, zuordenbar.", "", ""},
      {108, false, "Fataler Fehler: Argumente im Skriptmodul falsch übergeben.", "why", ""},
      {109, false, "Fataler Fehler: Fehler bei Ausführung einer Skriptfunktion aufgetreten.", "why", ""},
      {110, false, "ERR_EXPR_SCRIPTING_CANNOTFIND_FUNCTION", "why", ""},
      {111, false, "ERR_EXPR_SCRIPTING_CANNOTFIND_MODULE", "why", ""},
      {114, false, "Fataler Fehler: Fehler bei Ausführung einer Skriptfunktion aufgetreten.", "why", ""},
      {115, false, "", "", ""},
      {7, false, "Unerwarteter Fehler.", "Expression: a > 1\nSymbols: IDENTIFIER;DECIMAL;>\nValues: a;1;>", ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.code);
    // New for each row, so the value set by a successful code cannot leak into a failing one.
    CTypedValue result;
    const CExpressionErrorReport report =
        InterpretExpressionError(row.code, "why", "a > 1", "IDENTIFIER;DECIMAL;>", "a;1;>", result);
    EXPECT_EQ(report.succeeded, row.succeeded);
    // An empty `text` in the row stands for "no message", which also decides whether the keyword
    // is expected.
    EXPECT_EQ(report.has_message, *row.text != '\0');
    EXPECT_EQ(report.keyword, report.has_message ? "Auswertung" : "");
    EXPECT_EQ(report.text, row.text);
    EXPECT_EQ(report.description, row.description);
    EXPECT_EQ(result.GetText(), row.result);
  }
}

}  // namespace
}  // namespace vexo
