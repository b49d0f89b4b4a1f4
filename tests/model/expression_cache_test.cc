#include "model/expression/expression_cache.h"

#include <gtest/gtest.h>

#include <string>

#include "support/expression_builder.h"

namespace vexo {
namespace {

// Answers "Price" and "Stock" from the row it is set to; "Missing" is unknown.
class RowCallBack : public CVariableValueCallBack {
 public:
  bool GetVariableValue(const CStringEx& /*module*/, const CStringEx& name, CTypedValue& value) override {
    if (name == "Price") {
      value.SetLong(price);
      return true;
    }
    if (name == "Stock") {
      value.SetLong(stock);
      return true;
    }
    return false;
  }
  int32_t price = 0;
  int32_t stock = 0;
};

// Evaluates `tokens` through the cache as an engine does: builds the tokens
// when the lease has none, then reduces them. The outcome as text: the
// result as a whole number, "not built", or "throw N".
std::string Outcome(CExpressionCache& cache, const test::ExpressionTokens& tokens) {
  CExpressionCache::Lease lease = cache.Take(tokens.text, tokens.symbols, tokens.values);
  try {
    if (!lease.built()) {
      if (!lease.evaluator().Evaluate(tokens.text, tokens.symbols, tokens.values)) return "not built";
      lease.MarkBuilt();
    }
    CTypedValue result;
    lease.evaluator().EvaluateTokens(false, result);
    return std::to_string(result.GetLong());
  } catch (int32_t code) {
    return "throw " + std::to_string(code);
  }
}

TEST(ExpressionCache, AKeptExpressionIsReducedAgainstEachRowsValues) {
  RowCallBack row;
  CExpressionCache cache(0, &row);
  const test::ExpressionTokens total = test::BuildExpressionTokens("Price / Stock");
  struct Case {
    int32_t price;
    int32_t stock;
    std::string outcome;
  };
  // A failing row in between leaves the kept tokens whole for the next.
  const Case cases[] = {{10, 2, "5"}, {7, 0, "throw 105"}, {9, 3, "3"}, {8, 0, "throw 105"}, {12, 4, "3"}};
  for (const Case& c : cases) {
    row.price = c.price;
    row.stock = c.stock;
    EXPECT_EQ(Outcome(cache, total), c.outcome) << c.price << "/" << c.stock;
  }
  EXPECT_EQ(cache.size(), 1U);

  const test::ExpressionTokens unknown = test::BuildExpressionTokens("Missing + 1");
  EXPECT_EQ(Outcome(cache, unknown), "throw 115");
  EXPECT_EQ(Outcome(cache, unknown), "throw 115");
  EXPECT_EQ(cache.size(), 2U);
}

TEST(ExpressionCache, ListsThatDoNotBuildAreBuiltAndRefusedEachTime) {
  RowCallBack row;
  CExpressionCache cache(0, &row);
  const test::ExpressionTokens broken{"LEN(Name)", "FUNCTION", "LEN"};  // the call lacks its "["
  for (int i = 0; i < 3; ++i) EXPECT_EQ(Outcome(cache, broken), "not built");
  EXPECT_EQ(cache.size(), 0U);
}

TEST(ExpressionCache, ExpressionsAreKeptByAllThreeListsAndBounded) {
  RowCallBack row;
  row.price = 4;
  CExpressionCache cache(0, &row);
  // The same text over other tokens is another expression.
  test::ExpressionTokens plus = test::BuildExpressionTokens("Price + 1");
  test::ExpressionTokens times = test::BuildExpressionTokens("Price * 3");
  times.text = plus.text;
  EXPECT_EQ(Outcome(cache, plus), "5");
  EXPECT_EQ(Outcome(cache, times), "12");
  EXPECT_EQ(Outcome(cache, plus), "5");
  EXPECT_EQ(cache.size(), 2U);

  for (size_t i = 0; i < CExpressionCache::kMaxEntries + 10; ++i) {
    const test::ExpressionTokens number = test::BuildExpressionTokens("Price + " + std::to_string(i));
    ASSERT_EQ(Outcome(cache, number), std::to_string(4 + i));
    ASSERT_LE(cache.size(), CExpressionCache::kMaxEntries);
  }
}

TEST(ExpressionCache, ANestedUseOfALentExpressionBuildsItsOwn) {
  RowCallBack row;
  row.price = 2;
  CExpressionCache cache(0, &row);
  const test::ExpressionTokens tokens = test::BuildExpressionTokens("Price * 5");
  EXPECT_EQ(Outcome(cache, tokens), "10");
  CExpressionCache::Lease outer = cache.Take(tokens.text, tokens.symbols, tokens.values);
  ASSERT_TRUE(outer.built());
  // While the kept evaluator is lent, the same expression, and the table
  // starting over past its bound, leave it untouched.
  EXPECT_EQ(Outcome(cache, tokens), "10");
  for (size_t i = 0; i < CExpressionCache::kMaxEntries + 1; ++i) {
    Outcome(cache, test::BuildExpressionTokens("Stock + " + std::to_string(i)));
  }
  CTypedValue result;
  row.price = 3;
  outer.evaluator().EvaluateTokens(false, result);
  EXPECT_EQ(result.GetLong(), 15);
}

}  // namespace
}  // namespace vexo
