/*
 * Runs hand-built step lists and hands the values they leave back to the tests. StepList::Capture
 * puts the address of CaptureStep among the steps, Run clears the shared captured list and
 * executes the code, and Value returns the single entry that the step added.
 */
#include "step_fixture.h"

#include "imdb/imdb_fixture.h"

namespace vexo::imdb::compiled::test {

namespace {

std::vector<Captured> captured;

int CaptureStep() {
  CImdbEngine& e = *ImdbCurrentEngine();
  const ImdbToken* value = e.Pop();
  Captured c;
  if (value) {
    c.kind = value->kind;
    c.integer = value->integer;
    c.real = value->real;
    c.nullType = value->nullType;
    // The text is copied by its length, so the entry outlives the token and needs no closing zero
    // byte.
    if ((value->kind == kValueText || value->kind == kValueXmlText) && value->text)
      c.text.assign(value->text, static_cast<size_t>(value->length));
  }
  captured.push_back(c);
  return 1;
}

}  // namespace

std::vector<Captured>& CapturedValues() { return captured; }

StepList& StepList::Capture() {
  words_.push_back(reinterpret_cast<ImdbWord>(&CaptureStep));
  return *this;
}

void StepTest::SetUp() {
  ASSERT_EQ(facade_.Open(nullptr, imdb::test::UniqueBaseName("steps").c_str()), 1);
  engine_.instance = &db();
}

void StepTest::TearDown() {
  // The cursor is freed before the database it came from is closed.
  engine_.FreeResult(result_);
  facade_.Close();
}

ImdbToken* StepTest::Null(int64_t negated) {
  ImdbToken* token = ConstantTokens::Null(negated);
  token->nullType = kValueNull;
  return token;
}

ImdbToken* StepTest::Column(CImdbTable* table, uint32_t column, int32_t position) {
  ImdbToken& t = NewToken();
  t.kind = kValueColumn;
  t.column = static_cast<int32_t>(column);
  t.tablePos = position;
  t.object = table;
  t.nullType = table->typeToken[column];
  return &t;
}

ImdbToken* StepTest::Table(CImdbTable* table) {
  ImdbToken& t = NewToken();
  t.kind = kValueWholeTable;
  t.object = table;
  return &t;
}

// Code() appends the closing 0 word and returns a pointer into the list's own vector, so the
// subselect must be complete and must outlive the run.
ImdbToken* StepTest::Subselect(StepList& statement, bool correlated) {
  ImdbToken& t = NewToken();
  t.kind = correlated ? kValueCorrelated : kValueSubselect;
  t.object = statement.Code();
  return &t;
}

int StepTest::Run(StepList& list, std::vector<uint8_t*> outer) {
  captured.clear();
  // Missing rows become null pointers, and the array always reaches entry 31, which stands for
  // position -1.
  outer.resize(kMaxFromTables);
  engine_.FreeResult(result_);
  result_ = nullptr;
  return engine_.Execute(list.Code(), &error_, &result_, outer.data());
}

Captured StepTest::Value(StepList& list, std::vector<uint8_t*> outer) {
  Run(list, std::move(outer));
  EXPECT_EQ(captured.size(), 1u);
  return captured.empty() ? Captured{} : captured.front();
}

uint8_t* StepTest::Row(CImdbTable* table, const std::vector<ImdbValueEntry>& values) {
  uint32_t error = 0;
  uint8_t* row = db().BuildRow(table, values.data(), &error);
  EXPECT_NE(row, nullptr) << "error " << error;
  return row;
}

}  // namespace vexo::imdb::compiled::test
