/*
 * Drives the engine both through whole step lists and by calling its parts directly. The list
 * tests push values, capture results and read what Run answers, along with error_. The others set
 * up stacks, level buffers or the row array by hand and then check how stacks, tuple sets,
 * buffers, counters and column loads behave at their limits. They share the fixture's engine_, so
 * state that a direct call relies on is set at the start of the test.
 */
#include <gtest/gtest.h>

#include "imdb/imdb_fixture.h"
#include "imdb/storage/local_store.h"
#include "step_fixture.h"

namespace vexo::imdb::compiled {
namespace {

using test::CapturedValues;
using test::StepList;

class EngineTest : public test::StepTest {};

TEST_F(EngineTest, ASecondListAfterTheFirstStopRunsAndAThirdNever) {
  StepList list;
  list.Push(Int(1)).Capture().Stop();
  list.Push(Int(2)).Capture().Stop();
  // The run ends at the second Stop, so 3 is never captured. Run still answers 1, which means a
  // surplus list is not an error.
  list.Push(Int(3)).Capture().Stop();
  EXPECT_EQ(Run(list), 1);
  ASSERT_EQ(CapturedValues().size(), 2u);
  EXPECT_EQ(CapturedValues()[0].integer, 1);
  EXPECT_EQ(CapturedValues()[1].integer, 2);
}

TEST_F(EngineTest, AFullOperandStackEndsTheRunWithTheLimitCode) {
  StepList list;
  // One push more than 256 overflows the operand stack before Stop is reached, so Run answers 0
  // and the reason is left in error_.
  for (int i = 0; i < 257; ++i) list.Push(Int(i));
  list.Stop();
  EXPECT_EQ(Run(list), 0);
  EXPECT_EQ(error_, kErrorLimit);
  // The engine serves the next statement as if nothing happened.
  StepList next;
  next.Push(Int(7)).Capture().Stop();
  EXPECT_EQ(Run(next), 1);
  EXPECT_EQ(CapturedValues().at(0).integer, 7);
}

TEST_F(EngineTest, StacksAnswerEmptyAndFullAsDocumented) {
  // No step list runs here, so both tops are pointed at the base of their arrays by hand; popping
  // at the base must answer 0.
  engine_.operandTop = engine_.operands.data();
  engine_.intTop = engine_.intStack.data();
  EXPECT_EQ(engine_.PopWord(), 0u);
  EXPECT_EQ(engine_.PopInt(), 0);
  // Values 0 to 255 fill the integer stack. The refused push of 256 must leave the top alone, so
  // the next pop gives 255.
  for (int i = 0; i < 256; ++i) ASSERT_EQ(engine_.PushInt(i), 1);
  EXPECT_EQ(engine_.PushInt(256), 0);
  EXPECT_EQ(engine_.PopInt(), 255);
}

TEST_F(EngineTest, TuplesComeFromChunksAndSetsFreeChunkByChunkOrRowByRow) {
  engine_.tupleRowBytes = 2 * kRowPointerBytes;
  CImdbCursor* set = engine_.NewSet();
  ASSERT_NE(set, nullptr);
  // The 3 sizes a chunk in tuples: the first three lie one step apart in one chunk, and the fourth
  // starts right behind the header of a new one.
  ImdbTuple* first = engine_.AllocTuple(set, 3);
  ImdbTuple* second = engine_.AllocTuple(set, 3);
  ImdbTuple* third = engine_.AllocTuple(set, 3);
  ImdbTuple* fourth = engine_.AllocTuple(set, 3);
  const auto step = static_cast<ptrdiff_t>(kTupleLinkBytes + 2 * kRowPointerBytes);
  EXPECT_EQ(reinterpret_cast<uint8_t*>(second) - reinterpret_cast<uint8_t*>(first), step);
  EXPECT_EQ(reinterpret_cast<uint8_t*>(third) - reinterpret_cast<uint8_t*>(second), step);
  ASSERT_NE(set->chunks->previous, nullptr);  // the fourth opened a new chunk
  EXPECT_EQ(reinterpret_cast<uint8_t*>(fourth), reinterpret_cast<uint8_t*>(set->chunks + 1));
  for (ImdbTuple* t : {first, second, third, fourth}) ImdbListInsert(set, t, set->last);
  EXPECT_EQ(set->count, 4u);
  EXPECT_EQ(set->first, first);
  EXPECT_EQ(set->last, fourth);
  EXPECT_EQ(first->next, second);
  EXPECT_EQ(second->prev, first);
  ImdbListUnlink(set, second);
  EXPECT_EQ(first->next, third);
  EXPECT_EQ(third->prev, first);
  ImdbListUnlink(set, fourth);
  EXPECT_EQ(set->last, third);
  EXPECT_EQ(set->count, 2u);
  engine_.FreeResult(set);

  // These rows are allocated one by one and not from chunks, so FreeResult has to release each by
  // itself. The heap check at the end covers both kinds of set.
  CImdbCursor* rows = engine_.NewSet();
  for (int i = 0; i < 3; ++i) {
    void* row = db().AllocLocal(32);
    ImdbListInsert(rows, row, nullptr);
  }
  EXPECT_EQ(rows->count, 3u);
  engine_.FreeResult(rows);
  engine_.FreeResult(nullptr);
  EXPECT_EQ(CImdbLocalStore::Process().VerifyHeap(), "");
}

TEST_F(EngineTest, LevelBuffersMoveToTheHeapAtTheSixtyFifthItemAndBack) {
  engine_.ResetLevelBuffers();
  for (ImdbLevelBuffer& level : engine_.levels) level.items = level.builtIn.data();
  for (ImdbWord i = 0; i < 64; ++i) engine_.AddToLevelBuffer(1, i);
  EXPECT_EQ(engine_.levels[1].items, engine_.levels[1].builtIn.data());
  // Items 0 to 63 fill the built-in array. The 65th doubles the capacity from 64 to 128, and the
  // earlier items must survive the move, as item 10 shows.
  engine_.AddToLevelBuffer(1, 64);
  EXPECT_NE(engine_.levels[1].items, engine_.levels[1].builtIn.data());
  EXPECT_EQ(engine_.levels[1].capacity, 128u);
  EXPECT_EQ(engine_.levels[1].items[64], 64u);
  EXPECT_EQ(engine_.levels[1].items[10], 10u);
  engine_.ResetLevelBuffers();
  EXPECT_EQ(engine_.levels[1].items, engine_.levels[1].builtIn.data());
  EXPECT_EQ(engine_.levels[1].count, 0u);
  EXPECT_EQ(engine_.levels[1].capacity, 64u);
}

TEST_F(EngineTest, CountersGrowAsIndexesNeedAndClear) {
  EXPECT_EQ(engine_.BumpCounter(2, 5), 1u);
  EXPECT_EQ(engine_.BumpCounter(2, 5), 2u);
  // Index 1000 lies beyond the current array, which grows to 1024 entries. Index 5 must keep its
  // count of 2 through the growth, so its next bump answers 3.
  EXPECT_EQ(engine_.BumpCounter(2, 1000), 1u);
  EXPECT_EQ(engine_.counters[2].capacity, 1024u);
  EXPECT_EQ(engine_.BumpCounter(2, 5), 3u);
  engine_.ClearCounters(2);
  EXPECT_EQ(engine_.BumpCounter(2, 5), 1u);
  engine_.FreeRunState();
}

TEST_F(EngineTest, ColumnsLoadByTheWantedClassAndRefuseMismatches) {
  CImdbTable* t = imdb::test::MakeTable(
      db(), false, "loads", {{"i", kTypeInt}, {"d", kTypeDouble}, {"b", kTypeBool}, {"s", kTypeVarchar, 10}});
  const int64_t i = -7;
  const double d = 2.75;
  // Integers and doubles are passed by address, but the boolean travels in the pointer value
  // itself. In the second row a length of 0 marks each column as NULL.
  uint8_t* row = Row(t, {{&i, 8, 0}, {&d, 8, 0}, {reinterpret_cast<void*>(1), 1, 0}, {"abc", 3, 0}});
  const int64_t zero = 0;
  uint8_t* nulls = Row(t, {{&zero, 0, 0}, {&d, 0, 0}, {nullptr, 0, 0}, {"", 0, 0}});
  engine_.rowArray = engine_.CurrentRows();
  engine_.rowArray[0] = row;
  engine_.rowArray[1] = nulls;
  struct Case {
    uint32_t column;
    int32_t wanted;
    int32_t kind;
    int64_t integer;
    double real;
    uint32_t error;
    int answer;
  };
  // A numeric load cuts 2.75 to the integer 2, and a load as double fills both fields, -7 and
  // -7.0. The answer alone does not reveal a mismatch: text wanted as double answers 0, but text
  // wanted as integer answers 1 and only sets the error. A kind of 0 skips the check of the
  // output.
  for (const Case& c :
       {Case{0, kClassInteger, kValueInteger, -7, 0, 0, 1}, Case{0, kClassDouble, kValueDouble, -7, -7.0, 0, 1},
        Case{1, kClassInteger, kValueInteger, 2, 0, 0, 1}, Case{1, kClassDouble, kValueDouble, 2, 2.75, 0, 1},
        Case{2, kClassBoolean, kValueInteger, 1, 0, 0, 1}, Case{2, kClassDouble, kValueDouble, 1, 1.0, 0, 1},
        Case{3, kClassInteger, kValueInteger, 0, 0, kErrorSubselectType, 1},
        Case{3, kClassDouble, kValueDouble, 0, 0, kErrorSubselectType, 0},
        Case{0, kClassText, 0, 0, 0, kErrorSubselectType, 1}}) {
    engine_.error = 0;
    ImdbToken out{};
    ImdbToken* ref = Column(t, c.column, 0);
    EXPECT_EQ(engine_.LoadColumnValue(&out, c.wanted, ref), c.answer) << c.column << " " << c.wanted;
    EXPECT_EQ(engine_.error, c.error) << c.column << " " << c.wanted;
    if (c.kind) {
      EXPECT_EQ(out.kind, c.kind) << c.column << " " << c.wanted;
      EXPECT_EQ(out.integer, c.integer) << c.column << " " << c.wanted;
      if (c.kind == kValueDouble) {
        EXPECT_EQ(out.real, c.real) << c.column << " " << c.wanted;
      }
    }
  }
  engine_.error = 0;
  ImdbToken text{};
  EXPECT_EQ(engine_.LoadColumnValue(&text, kClassText, Column(t, 3, 0)), 1);
  EXPECT_EQ(std::string(text.text, static_cast<size_t>(text.length)), "abc");
  ImdbToken null{};
  // A NULL column also answers 1, so callers must look at the kind before they use the value.
  EXPECT_EQ(engine_.LoadColumnValue(&null, kClassInteger, Column(t, 0, 1)), 1);
  EXPECT_EQ(null.kind, kValueNull);
}

TEST_F(EngineTest, StorageClassesFollowTypeTokensAndValueKinds) {
  struct Case {
    int32_t token;
    int32_t storageClass;
  };
  // Type tokens and value kinds go through the same function. NULL has its own class, -101, and a
  // token that belongs to no class gives 0.
  for (const Case& c : {Case{kTypeDateTime, 1}, Case{kTypeCounter, 1}, Case{kValueInteger, 1}, Case{-139, 1},
                        Case{kTypeBlob, 3}, Case{kTypeGuid, 4}, Case{kValueText, 4}, Case{kTypeCurrency, 5},
                        Case{kValueDouble, 5}, Case{kTypeYesNo, 6}, Case{kValueNull, -101}, Case{-61, 0}}) {
    EXPECT_EQ(CImdbEngine::GetStorageClass(c.token), c.storageClass) << c.token;
  }
}

}  // namespace
}  // namespace vexo::imdb::compiled
