// RETURN rows, subselect sources of variables, and the steps on whole XML
// tables, over hand-built step lists.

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

const char kCatalog[] = "<c><book><t>Alpha</t></book><book/><book><t>Gamma</t></book></c>";

uint32_t candidateCount = 0;
int CountCandidates() {
  candidateCount = ImdbCurrentEngine()->candidates[0].count;
  return 1;
}

class XqTableStepTest : public test::XmlStepTest {
 protected:
  void SetUp() override {
    XmlStepTest::SetUp();
    table_ = Load("cat", kCatalog);
    book_ = "1." + std::to_string(Id(table_, "book"));
  }

  std::vector<std::string> Rows() {
    std::vector<std::string> rows;
    if (!result_) return rows;
    for (void* member = result_->first; member; member = CImdbCursor::Next(member)) {
      std::string row;
      for (uint32_t c = 0; c < result_->columnCount; ++c) {
        ImdbToken value{};
        result_->Read(member, c, &value);
        row += (c ? "|" : "") + (value.kind == kValueNull ? std::string("NULL")
                                 : value.text             ? std::string(value.text, value.length)
                                                          : std::to_string(value.integer));
      }
      rows.push_back(row);
    }
    return rows;
  }

  CImdbTable* table_ = nullptr;
  std::string book_;
};

TEST_F(XqTableStepTest, ReturnMakesOneRowPerTuple) {
  StepList list;
  list.Tables(1);
  list.Push(PathOperand(table_, 0, book_)).Op(kOpForPathScan);
  list.Push(PathOperand(table_, 0, book_)).Op(kOpForOuter);
  ImdbToken* title = PathOperand(table_, 0, "." + std::to_string(Id(table_, "t")));
  title->columnType = kNodeText;
  ImdbToken* position = PathOperand(table_, 0, "");
  position->columnType = kNodePosition;
  list.Op(kOpReturnRow).Push(title).Op(kOpTextValue).Push(position).Op(kOpPathTyped).Stop().Stop();
  ASSERT_EQ(Run(list), 1) << error_;
  ASSERT_NE(result_, nullptr);
  EXPECT_EQ(result_->columnCount, 2u);
  EXPECT_EQ(result_->columnType[0], kValueText);
  EXPECT_EQ(Rows(), (std::vector<std::string>{"Alpha|1", "NULL|2", "Gamma|3"}));

  StepList none;
  none.Tables(1);
  none.Push(PathOperand(table_, 0, book_)).Op(kOpForNoCandidates);
  none.Push(PathOperand(table_, 0, book_)).Op(kOpForOuter);
  none.Op(kOpReturnRow).Push(title).Op(kOpTextValue).Stop().Stop();
  ASSERT_EQ(Run(none), 1) << error_;
  ASSERT_NE(result_, nullptr);
  EXPECT_EQ(result_->count, 0u);
  EXPECT_EQ(result_->columnCount, 0u);
}

TEST_F(XqTableStepTest, SubselectSourcesBindTheirNewTopNodes) {
  CImdbCompiledSql sql(db());
  ASSERT_EQ(sql.Run("create table items (n int, s varchar(4))"), 1);
  ASSERT_EQ(sql.Run("insert into items values (1, 'a')"), 1);
  ASSERT_EQ(sql.Run("insert into items (n) values (2)"), 1);
  CImdbCompiledSql select(db());
  ASSERT_EQ(select.Prepare("select n, s from items"), 1);
  CImdbTable* target = Load("target", "<old/>");
  ImdbToken& source = values_.emplace_back();
  source.kind = kValueSubselect;
  source.object = const_cast<ImdbWord*>(select.Code());
  source.pathList = reinterpret_cast<ImdbToken*>(target);
  source.levelLink = 0;
  StepList list;
  list.Tables(1);
  list.Push(&source).Op(kOpVariableFromSubselect + 1).Word(reinterpret_cast<ImdbWord>(&CountCandidates)).Stop();
  ASSERT_EQ(Run(list), 1) << error_;
  EXPECT_EQ(candidateCount, 2u);
  EXPECT_EQ(Canonical("<w>" + Document(target) + "</w>"),
            Canonical("<w><old/><items><n>1</n><s>a</s></items><items><n>2</n></items></w>"));
}

TEST_F(XqTableStepTest, InsertIntoAndDeleteFromWholeTables) {
  StepList insert;
  insert.Push(Table(table_)).Push(Text("<book><t>Delta</t></book>")).Op(kOpXqlInsertText).Stop();
  ASSERT_EQ(Run(insert), 1) << error_;
  EXPECT_EQ(Canonical("<w>" + Document(table_) + "</w>"),
            Canonical(std::string("<w>") + kCatalog + "<book><t>Delta</t></book></w>"));
  StepList bad;
  bad.Push(Table(table_)).Push(Text("<open>")).Op(kOpXqlInsertText).Stop();
  EXPECT_EQ(Run(bad), 0);
  EXPECT_GE(error_, 1005u);
  StepList clear;
  const uint32_t rows = table_->count;
  clear.Push(Table(table_)).Op(kOpXqlDeleteFrom).Stop();
  ASSERT_EQ(Run(clear), 1);
  EXPECT_EQ(engine_.GetAffectedRows(), rows);
  EXPECT_EQ(table_->count, 0u);
}

}  // namespace
}  // namespace vexo::imdb::compiled
