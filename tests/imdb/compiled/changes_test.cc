/*
 * Runs hand-built step lists for insert, update, delete, insert-select, save and load, with no SQL
 * text involved. ChangeStepTest makes one table, and its helpers build operands and the opening
 * steps of a list, which Run then executes. The tests check the return value, error_, the affected
 * row count and the rows that Rows() reads straight from storage. Operands are pushed ahead of the
 * step that uses them, so the order of pushes matters.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <deque>
#include <string>
#include <vector>

#include "imdb/imdb_fixture.h"
#include "step_fixture.h"

namespace vexo::imdb::compiled {
namespace {

using test::StepList;

// t: id (counter), a int NOT NULL, s varchar(5), flag bool.
class ChangeStepTest : public test::StepTest {
 protected:
  void SetUp() override {
    StepTest::SetUp();
    t_ = imdb::test::MakeTable(db(), false, "ct",
                               {{"id", kTypeCounter}, {"a", kTypeInt}, {"s", kTypeChar, 5}, {"flag", kTypeBool}});
    // Columns count from 0, so bit 1 is a. The base SetUp has to come first, as the table is made
    // in its database.
    SetBit(t_->notNullColumns, 1);
  }
  ImdbToken* Target(uint32_t c, int32_t position = 0) { return Column(t_, c, position); }
  // Writes the column into the given token itself, so one token cannot serve two columns.
  ImdbToken* Into(ImdbToken* value, uint32_t c) {
    value->column = static_cast<int32_t>(c);
    return value;
  }
  // The list holds a 0 word, then the values without a count, then the table. Columns not named by
  // a value are left to the step: id gets its next number, s and flag become NULL.
  int Insert(std::vector<ImdbToken*> values) {
    StepList list;
    list.PushWord(0);
    for (ImdbToken* v : values) list.Push(v);
    list.PushWord(reinterpret_cast<ImdbWord>(t_)).Op(kOpInsertRow).Stop();
    return Run(list);
  }
  // Appends the steps that make ct the single source table and returns the same list, so that
  // restrictions and changes can be chained on.
  StepList& From(StepList& list) {
    return list.Tables(1).PushWord(0).PushWord(reinterpret_cast<ImdbWord>(t_)).PushWord(0).Op(kOpFromList);
  }
  // The rows of t as "id a s flag".
  std::vector<std::string> Rows() {
    std::vector<std::string> out;
    for (uint8_t* row = db().FirstRow(t_); row; row = db().NextRow(t_, row)) {
      std::string line;
      for (uint32_t c = 0; c < t_->columnCount; ++c) {
        if (c) line += ' ';
        // NULL is tested before the type. After that the column position picks the reader, so this
        // fits only the layout of ct: 2 is text, 3 a bit, the others integers.
        if (CImdbEngine::IsColumnNull(row, c)) {
          line += "NULL";
        } else if (c == 2) {
          uint32_t length = 0;
          line += CImdbEngine::GetRowString(row, t_->slotOffset[c], &length);
        } else if (c == 3) {
          line += CImdbEngine::GetRowBit(row, c) ? "true" : "false";
        } else {
          line += std::to_string(CImdbEngine::GetRowInt64(row, t_->slotOffset[c]));
        }
      }
      out.push_back(line);
    }
    return out;
  }
  CImdbTable* t_ = nullptr;
  // A deque keeps its elements in place when emplace_back adds another, so a subselect may go on
  // referring to its list until the test ends.
  std::deque<StepList> lists_;
};

// The real 7.9 is cut to 7, not rounded. Seven characters in the five of s give 521; leaving out a
// and setting it to NULL both give 519. The count of 2 at the end shows that the failed inserts
// left no row behind.
TEST_F(ChangeStepTest, InsertConvertsValuesAndChecksLengthsAndNotNull) {
  ASSERT_EQ(Insert({Into(Real(7.9), 1), Into(Text("abc"), 2), Into(Bool(true), 3)}), 1) << error_;
  ASSERT_EQ(Insert({Into(Int(2), 1)}), 1) << error_;
  EXPECT_EQ(Rows(), (std::vector<std::string>{"1 7 abc true", "2 2 NULL NULL"}));
  EXPECT_EQ(Insert({Into(Int(3), 1), Into(Text("toolong"), 2)}), 0);
  EXPECT_EQ(error_, 521u);
  EXPECT_EQ(Insert({Into(Text("x"), 2)}), 0);
  EXPECT_EQ(error_, 519u);
  EXPECT_EQ(Insert({Into(Null(), 1)}), 0);
  EXPECT_EQ(error_, 519u);
  EXPECT_EQ(t_->count, 2u);
}

TEST_F(ChangeStepTest, UpdateWithFixedAndPerRowValues) {
  for (int64_t a : {1, 2, 3}) ASSERT_EQ(Insert({Into(Int(a), 1), Into(Text("s"), 2)}), 1);
  // update ct set s = NULL, flag = true where a >= 2
  StepList fixed;
  From(fixed).Push(Target(1)).Push(Int(2)).Op(kOpRestrictGreaterEqual);
  // Values that are the same for all rows are set first, and kOpUpdateRows then applies them to
  // the rows that passed the restriction, here 2 and 3.
  fixed.Push(Target(2)).Push(Null()).Op(kOpSetColumn).Push(Target(3)).Push(Bool(true)).Op(kOpSetColumn);
  fixed.Op(kOpUpdateRows).Stop();
  ASSERT_EQ(Run(fixed), 1) << error_;
  EXPECT_EQ(engine_.GetAffectedRows(), 2u);
  EXPECT_EQ(Rows(), (std::vector<std::string>{"1 1 s NULL", "2 2 NULL true", "3 3 NULL true"}));
  // update ct set a = a * 10 + id
  StepList each;
  // Here kOpUpdateRowsEach comes before the assignment, which is worked out anew for each row and
  // has its own Stop; the second Stop ends the whole list. Row 2 gets 2 * 10 + 2 = 22.
  From(each).Op(kOpUpdateRowsEach);
  each.Push(Target(1)).Push(Target(1)).Push(Int(10)).Op(kOpMul).Push(Target(0)).Op(kOpAdd).Op(kOpSetColumn).Stop();
  each.Stop();
  ASSERT_EQ(Run(each), 1) << error_;
  EXPECT_EQ(Rows(), (std::vector<std::string>{"1 11 s NULL", "2 22 NULL true", "3 33 NULL true"}));
  // Setting a counter or NULL into a NOT NULL column fails.
  StepList counter;
  From(counter).Push(Target(0)).Push(Int(5)).Op(kOpSetColumn).Op(kOpUpdateRows).Stop();
  EXPECT_EQ(Run(counter), 0);
  EXPECT_EQ(error_, 536u);
  StepList notNull;
  From(notNull).Push(Target(1)).Push(Null()).Op(kOpSetColumn).Op(kOpUpdateRows).Stop();
  EXPECT_EQ(Run(notNull), 0);
  EXPECT_EQ(error_, 519u);
}

TEST_F(ChangeStepTest, DeleteSelectedAndAllRows) {
  for (int64_t a : {1, 2, 3, 4}) ASSERT_EQ(Insert({Into(Int(a), 1)}), 1);
  StepList some;
  From(some).Push(Target(1)).Push(Int(2)).Op(kOpRestrictGreater);
  some.PushWord(reinterpret_cast<ImdbWord>(t_)).Op(kOpDeleteRows).Stop();
  ASSERT_EQ(Run(some), 1);
  EXPECT_EQ(engine_.GetAffectedRows(), 2u);
  EXPECT_EQ(t_->count, 2u);
  StepList all;
  // Needs only the table and no source list. Two rows are left after the first delete, so the
  // affected count is 2 and not 4.
  all.PushWord(reinterpret_cast<ImdbWord>(t_)).Op(kOpDeleteAll).Stop();
  ASSERT_EQ(Run(all), 1);
  EXPECT_EQ(engine_.GetAffectedRows(), 2u);
  EXPECT_EQ(t_->count, 0u);
}

TEST_F(ChangeStepTest, InsertSelectChecksColumnsAndAssignsCounters) {
  for (int64_t a : {5, 6}) ASSERT_EQ(Insert({Into(Int(a), 1), Into(Text("q"), 2)}), 1);
  // insert into ct select id, a, s from ct
  auto select = [&](std::vector<uint32_t> columns) {
    StepList* list = &lists_.emplace_back();
    From(*list).PushWord(0);
    // Pushes the columns from last to first: {0, 1, 2} goes in as 2, 1, 0 and comes out as id, a,
    // s. Testing i before the decrement ends the loop at 0 without the unsigned index wrapping
    // inside the body.
    for (size_t i = columns.size(); i-- > 0;) list->Push(Target(columns[i]));
    list->Op(kOpProjectColumns).Stop();
    return Subselect(*list);
  };
  StepList copy;
  // The targets are pushed in reverse too, so that they pair up with the selected columns. The
  // selected ids 1 and 2 are not kept: the counter gives the copies 3 and 4. Reading from the
  // table being filled copies just the two rows present at the start.
  copy.PushWord(0).Push(Target(2)).Push(Target(1)).Push(Target(0)).Push(select({0, 1, 2})).Op(kOpInsertSelect).Stop();
  ASSERT_EQ(Run(copy), 1) << error_;
  EXPECT_EQ(engine_.GetAffectedRows(), 2u);
  EXPECT_EQ(Rows(), (std::vector<std::string>{"1 5 q NULL", "2 6 q NULL", "3 5 q NULL", "4 6 q NULL"}));
  StepList tooFew;
  // Two selected columns for one target fail on the count; the next list has matching counts but
  // offers the text s to the integer a and fails on the type.
  tooFew.PushWord(0).Push(Target(1)).Push(select({1, 2})).Op(kOpInsertSelect).Stop();
  EXPECT_EQ(Run(tooFew), 0);
  EXPECT_EQ(error_, kErrorInsertColumns);
  StepList types;
  types.PushWord(0).Push(Target(1)).Push(select({2})).Op(kOpInsertSelect).Stop();
  EXPECT_EQ(Run(types), 0);
  EXPECT_EQ(error_, kErrorInsertTypes);
}

TEST_F(ChangeStepTest, SaveAndLoadMoveRowsThroughTextFiles) {
  for (int64_t a : {1, 2}) ASSERT_EQ(Insert({Into(Int(a), 1), Into(Text("v"), 2)}), 1);
  const std::string path = ::testing::TempDir() + "ct_rows.txt";
  StepList save;
  save.Push(Text("ct")).Push(Text(path)).Op(kOpSave).Stop();
  ASSERT_EQ(Run(save), 1) << error_;
  StepList load;
  // The path is pushed twice, so the two saved rows are loaded twice: 2 + 2 * 2 = 6 rows in the
  // table, of which the load counts 4 as affected.
  load.PushWord(0).Push(Text(path)).Push(Text(path)).Push(Text("ct")).Op(kOpLoad).Stop();
  ASSERT_EQ(Run(load), 1) << error_;
  EXPECT_EQ(t_->count, 6u);
  EXPECT_EQ(engine_.GetAffectedRows(), 4u);
  StepList missing;
  missing.PushWord(0).Push(Text(path + ".none")).Push(Text("ct")).Op(kOpLoad).Stop();
  EXPECT_EQ(Run(missing), 0);
  EXPECT_EQ(error_, 47u);
  std::remove(path.c_str());
}

}  // namespace
}  // namespace vexo::imdb::compiled
