/*
 * Sets up three tables, builds operand tokens by hand and passes a hand-written statement to the
 * query object, so that the words it leaves behind can be checked. Compile copies the statement
 * into area_ and has ExecuteStatement work on that copy; ExpectSteps reads the same area_, so it
 * must follow a Compile. Render only turns words into text for a failure message.
 */
#include "query_fixture.h"

#include <map>
#include <sstream>

#include "imdb/compiled/statement_blocks.h"
#include "imdb/imdb_fixture.h"
#include "imdb/storage/image_layout.h"

namespace vexo::imdb::compiled::test {

using imdb::test::ColumnSpec;
using imdb::test::IndexKind;
using imdb::test::MakeTable;

void QueryTest::SetUp() {
  ASSERT_EQ(facade_.Open(nullptr, imdb::test::UniqueBaseName("query").c_str()), 1);
  t_ = MakeTable(db(), false, "T",
                 {{"a", kTypeInt}, {"b", kTypeInt}, {"c", kTypeChar, 4}, {"d", kTypeDouble}, {"e", kTypeBool}});
  u_ = MakeTable(db(), false, "U", {{"k", kTypeInt, 0, IndexKind::kUnique}, {"v", kTypeVarchar, 20}});
  w_ = MakeTable(db(), false, "W",
                 {{"id", kTypeCounter},
                  {"n", kTypeInt},
                  {"m", kTypeVarchar, 20},
                  {"g", kTypeInt, 0, IndexKind::kMulti},
                  {"when", kTypeDate}});
  ASSERT_TRUE(t_ && u_ && w_);
  // Column 1 of W is n; the column list above gives it no NOT NULL mark, so the bit is set on the
  // finished table.
  SetBit(w_->notNullColumns, 1);
  query_.Attach(&db());
}

void QueryTest::TearDown() { facade_.Close(); }

ImdbToken* QueryTest::Col(CImdbTable* table, int32_t column, int32_t levelLink) {
  ImdbToken& token = NewToken();
  token.code = kName;
  token.table = table;
  token.columnIndex = column;
  token.levelLink = levelLink;
  token.columnType = table->typeToken[column];
  return &token;
}

ImdbToken* QueryTest::TableRef(CImdbTable* table, int32_t serial) {
  ImdbToken& token = NewToken();
  token.code = kName;
  token.flags = kFlagTable;
  token.table = table;
  token.levelLink = serial;
  return &token;
}

ImdbToken* QueryTest::Prepared() {
  ImdbToken& token = NewToken();
  token.code = 63;
  return &token;
}

ImdbToken* QueryTest::Star(CImdbTable* table) {
  ImdbToken& token = NewToken();
  token.code = kTableStar;
  token.table = table;
  return &token;
}

ImdbToken* QueryTest::Subselect(int32_t number, bool correlated) {
  ImdbToken& token = NewToken();
  token.code = correlated ? kSubselectCorrelated : kSubselectFixed;
  token.levelLink = number;
  if (correlated) token.flags = kFlagCorrelated;
  return &token;
}

int QueryTest::Compile(const Words& code) {
  // Zeroed on every call, so words behind the copied code are 0 whatever an earlier call left. The
  // copy does not grow the area: `code` must fit in it.
  area_.assign(kStatementCodeWords + 1, 0);
  std::copy(code.words.begin(), code.words.end(), area_.begin());
  error_ = 0;
  writeFlag_ = 0;
  locks_.clear();
  query_.Attach(&db());
  return query_.ExecuteStatement(area_.data(), &error_, &writeFlag_, locks_);
}

std::string QueryTest::Render(const ImdbWord* words, size_t count) const {
  std::map<ImdbWord, std::string> names;
  // Runs from the highest code down, so where codes share a handler word the lowest one overwrites
  // the others and gives the name.
  for (uint32_t code = kImdbOpCount; code-- > 0;)
    if (kImdbOpTable[code].handler) names[ImdbHandlerWord(code)] = "op" + std::to_string(code);
  std::ostringstream out;
  for (size_t i = 0; i < count; ++i) {
    auto name = names.find(words[i]);
    // A word that is no handler prints only its low 24 bits: a pointer is cut, and -1 shows as
    // w16777215.
    if (name != names.end())
      out << name->second << ' ';
    else
      out << "w" << static_cast<intptr_t>(words[i] & 0xFFFFFF) << ' ';
  }
  return out.str();
}

void QueryTest::ExpectSteps(const Words& expected) {
  ASSERT_LE(expected.words.size() + 1, area_.size());
  // Starts behind the header in word 0; the assertion above keeps the range inside area_.
  const std::vector<ImdbWord> actual(area_.begin() + 1, area_.begin() + 1 + static_cast<long>(expected.words.size()));
  EXPECT_EQ(actual, expected.words) << "emitted:  " << Render(actual.data(), actual.size())
                                    << "\nexpected: " << Render(expected.words.data(), expected.words.size());
}

}  // namespace vexo::imdb::compiled::test
