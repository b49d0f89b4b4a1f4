// LET aggregates and sequences over a variable's candidates, DISTINCT
// candidates, and the RETURN aggregates over a result set.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "imdb/compiled/statement_run.h"
#include "imdb/compiled/xml_nodes.h"
#include "xml_fixture.h"

namespace vexo::imdb::compiled {
namespace {

using test::StepList;

// Six p elements, of which four have a value and two are empty, with 12 occurring twice. The
// counts, sums, averages and distinct lists expected below are all worked out from this, so
// changing an element changes them together.
const char kDocument[] = "<r><p>5</p><p>12</p><p/><p>12</p><p>30</p><p/></r>";

// Makes the variable's first candidate its current row.
int EnterFirst() {
  CImdbEngine& e = *ImdbCurrentEngine();
  // An empty candidate list gives a null row, so that nothing of an earlier row is read by
  // mistake.
  e.rowArray[0] = e.candidates[0].count ? e.candidates[0].rows[0] : nullptr;
  return 1;
}

// Step functions take no arguments and stand in the list by address, so they hand results to the
// tests, and get cursors from them, through variables at namespace level.
std::string recorded;
int RecordCandidates() {
  CImdbEngine& e = *ImdbCurrentEngine();
  recorded.clear();
  for (uint32_t i = 0; i < e.candidates[0].count; ++i) {
    uint32_t length = 0;
    const char* value = CImdbEngine::GetNodeValue(e.candidates[0].rows[i], &length);
    // An empty element is written as "-", which keeps it visible and apart from a missing
    // candidate.
    recorded += (value ? std::string(value, length) : "-") + "\n";
  }
  return 1;
}

// Not owned: the result belongs to the compiled statement, and the pointer is of use only until
// CloseResult.
CImdbCursor* borrowed = nullptr;
// RETURN steps work on the engine's current cursor, so this has to run before them.
int Borrow() {
  ImdbCurrentEngine()->current = borrowed;
  return 1;
}
// Detaches the cursor at the end of the list, so that the engine does not go on pointing to a
// result that the test closes itself.
int GiveBack() {
  ImdbCurrentEngine()->current = nullptr;
  return 1;
}

class XqLetReturnTest : public test::XmlStepTest {
 protected:
  void SetUp() override {
    XmlStepTest::SetUp();
    table_ = Load("doc", kDocument);
    compiled_ = std::make_unique<CImdbCompiledSql>(db());
    ASSERT_EQ(compiled_->Run("create table lt (v int)"), 1);
    // The table is created as lt but looked up in capitals, the form in which the catalog finds
    // it.
    let_ = db().FindTable("LT");
    ASSERT_NE(let_, nullptr);
    // The leading 1 is the token id of r, the first name in the freshly loaded table.
    p_ = "1." + std::to_string(Id(table_, "p"));
  }

  ImdbToken* Binding() { return PathOperand(table_, 0, p_); }
  // The path is empty because the operand means the variable itself. The LET step stores its
  // result in letTable, and the type says how values are read, both when aggregating and when
  // reading back.
  ImdbToken* Let(int32_t type, uint32_t flags = 0) {
    ImdbToken* let = PathOperand(table_, 0, "", flags);
    let->columnType = type;
    let->letTable = let_;
    return let;
  }

  // Scans the p elements into variable 0, lets the LET step reduce them to one row, makes that row
  // current and reads its column back. EnterFirst has to come after the LET step; before it, the
  // current row would be a p element and not the result.
  test::Captured LetValue(uint32_t op, int32_t type, uint32_t flags = 0) {
    StepList list;
    list.Push(Binding()).Op(kOpForPathScan);
    list.Push(Let(type, flags)).Op(op);
    list.Word(reinterpret_cast<ImdbWord>(&EnterFirst));
    list.Push(Let(type)).Op(kOpVariableColumn).Capture().Stop();
    return Value(list);
  }

  CImdbTable* table_ = nullptr;
  CImdbTable* let_ = nullptr;
  std::string p_;
  std::unique_ptr<CImdbCompiledSql> compiled_;
};

TEST_F(XqLetReturnTest, LetAggregatesHoldOneNumber) {
  EXPECT_EQ(LetValue(kOpLetCount, kNodeInteger).integer, 6);
  // With the flag, only elements that have a value count: 6 less the two empty ones.
  EXPECT_EQ(LetValue(kOpLetCount, kNodeInteger, kFlagNumber).integer, 4);
  EXPECT_EQ(LetValue(kOpLetSum, kNodeInteger).integer, 59);
  EXPECT_DOUBLE_EQ(LetValue(kOpLetSum, kNodeNumber).real, 59.0);
  // Empty elements are left out of the divisor too; dividing by all six would give 9.
  EXPECT_EQ(LetValue(kOpLetAvg, kNodeInteger).integer, 14);  // 59 / 4
  EXPECT_DOUBLE_EQ(LetValue(kOpLetAvg, kNodeNumber).real, 14.75);
  EXPECT_EQ(LetValue(kOpLetMax, kNodeInteger).integer, 30);
  EXPECT_DOUBLE_EQ(LetValue(kOpLetMin, kNodeNumber).real, 5.0);
  // The largest position is that of the last p, which is empty, so positions are taken without
  // regard to values.
  EXPECT_EQ(LetValue(kOpLetMax, kNodePosition).integer, 6);
}

TEST_F(XqLetReturnTest, EmptyLetsAndSequences) {
  // No candidates: the average is the sum over 1, the extremes NULL, and the
  // sequence a single ending row that paths find nothing in.
  // A sequence's LET table holds node references, as the compiler marks it.
  let_->typeToken[0] = kNodeValue;
  // Three independent runs share one list. Each binds the variable anew, because the LET step
  // before it has put its own row in place of the candidates.
  StepList list;
  list.Push(Binding()).Op(kOpForNoCandidates);
  list.Push(Let(kNodeInteger)).Op(kOpLetAvg).Word(reinterpret_cast<ImdbWord>(&EnterFirst));
  list.Push(Let(kNodeInteger)).Op(kOpVariableColumn).Capture();
  list.Push(Binding()).Op(kOpForNoCandidates);
  list.Push(Let(kNodeInteger)).Op(kOpLetMax).Word(reinterpret_cast<ImdbWord>(&EnterFirst));
  list.Push(Let(kNodeInteger)).Op(kOpVariableColumn).Capture();
  list.Push(Binding()).Op(kOpForNoCandidates);
  list.Push(Let(kNodeInteger)).Op(kOpLetSequence).Word(reinterpret_cast<ImdbWord>(&EnterFirst));
  list.Push(Let(kNodeInteger, kFlagLet)).Op(kOpPathCount).Capture().Stop();
  ASSERT_EQ(Run(list), 1) << error_;
  // Stops the test before the indexing below could reach past the captured values.
  ASSERT_EQ(test::CapturedValues().size(), 3u);
  // The sum 0 divided by 1 gives 0, where a maximum over nothing gives NULL.
  EXPECT_EQ(test::CapturedValues()[0].integer, 0);
  EXPECT_EQ(test::CapturedValues()[1].kind, kValueNull);
  EXPECT_EQ(test::CapturedValues()[2].integer, 0);

  // A sequence over the prices: its count and its texts.
  StepList sequence;
  sequence.Push(Binding()).Op(kOpForPathScan);
  sequence.Push(Let(kNodeInteger)).Op(kOpLetSequence).Word(reinterpret_cast<ImdbWord>(&EnterFirst));
  sequence.Push(Let(kNodeInteger, kFlagLet)).Op(kOpPathCount).Capture();
  sequence.Push(Let(kNodeText, kFlagLet)).Op(kOpTextValue).Capture().Stop();
  ASSERT_EQ(Run(sequence), 1) << error_;
  EXPECT_EQ(test::CapturedValues()[0].integer, 6);
  // The empty elements count as members of the sequence, yet add neither text nor an extra blank.
  EXPECT_EQ(test::CapturedValues()[1].text, "5 12 12 30");
}

TEST_F(XqLetReturnTest, DistinctCandidatesKeepTheFirstOfEqualValuesAndOneNull) {
  StepList list;
  list.Push(Binding()).Op(kOpForPathScan);
  list.Push(Binding()).Op(kOpDistinctCandidates);
  list.Word(reinterpret_cast<ImdbWord>(&RecordCandidates)).Stop();
  ASSERT_EQ(Run(list), 1);
  // The second 12 and the second empty element go, and the rest stay in document order; the result
  // is not sorted.
  EXPECT_EQ(recorded, "5\n12\n-\n30\n");
}

TEST_F(XqLetReturnTest, ReturnAggregatesLandInTheFirstRow) {
  ASSERT_EQ(compiled_->Run("create table s (n int, m double)"), 1);
  for (const char* row : {"(1, 1.5)", "(2, 2.5)", "(2, 2.5)"})
    ASSERT_EQ(compiled_->Run((std::string("insert into s values ") + row).c_str()), 1);
  // Here n and m are the first row's two columns after the step. The column that was not
  // aggregated must keep its value from the row (1, 1.5).
  struct Case {
    uint32_t op;
    uint32_t column;
    int64_t n;
    double m;
  };
  // Column 0 sums to 1 + 2 + 2 = 5, and its average 5 / 3 is cut to 1 because the column is an
  // integer. Column 1 averages 6.5 / 3 unrounded.
  const Case cases[] = {
      {kOpReturnSum, 0, 5, 1.5}, {kOpReturnAvg, 0, 1, 1.5}, {kOpReturnAvg, 1, 1, 6.5 / 3}, {kOpReturnMax, 0, 2, 1.5},
      {kOpReturnMin, 1, 1, 1.5}, {kOpReturnMax, 1, 1, 2.5}, {kOpReturnCount, 0, 3, 1.5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.op) + " " + std::to_string(c.column));
    // The aggregate overwrites the first row of the result, so every case needs a fresh one.
    ASSERT_EQ(compiled_->Run("select n + 0, m + 0 from s"), 1) << db().error;
    borrowed = compiled_->Result();
    StepList list;
    // The cursor must be in place and the column number on the stack before the aggregate runs.
    list.Word(reinterpret_cast<ImdbWord>(&Borrow)).PushWord(c.column).Op(c.op);
    list.Word(reinterpret_cast<ImdbWord>(&GiveBack)).Stop();
    ASSERT_EQ(Run(list), 1) << error_;
    ImdbToken n{};
    ImdbToken m{};
    // The values are read from the cursor directly, after the run but before CloseResult ends it.
    borrowed->Read(borrowed->first, 0, &n);
    borrowed->Read(borrowed->first, 1, &m);
    EXPECT_EQ(n.integer, c.n);
    EXPECT_DOUBLE_EQ(m.real, c.m);
    compiled_->CloseResult();
  }
  // DISTINCT over all columns keeps the first of equal rows.
  ASSERT_EQ(compiled_->Run("select n + 0, m + 0 from s"), 1);
  borrowed = compiled_->Result();
  StepList distinct;
  distinct.Word(reinterpret_cast<ImdbWord>(&Borrow)).PushWord(0).Op(kOpReturnDistinct);
  distinct.Word(reinterpret_cast<ImdbWord>(&GiveBack)).Stop();
  ASSERT_EQ(Run(distinct), 1);
  // Of the three rows, the third repeats the second in both columns, which leaves two.
  EXPECT_EQ(borrowed->count, 2u);
  compiled_->CloseResult();
}

}  // namespace
}  // namespace vexo::imdb::compiled
