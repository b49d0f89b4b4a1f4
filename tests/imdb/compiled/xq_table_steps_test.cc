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

// Covers steps that produce or change whole sets of rows: RETURN into a result or a table,
// subselects as the source of a variable, and inserting into, emptying and mirroring XML tables.
// The tests build a step list, run it, and then read the result cursor through Rows or compare the
// written-out table with expected XML. Where a variable is bound, a path scan first finds its
// candidates and kOpForOuter then loops over them. The middle book has no t, so a missing value
// passes through the RETURN steps too.
const char kCatalog[] = "<c><book><t>Alpha</t></book><book/><book><t>Gamma</t></book></c>";

uint32_t candidateCount = 0;
// Runs as a step inside the list, since the candidates are read from the current engine; the count
// is kept in a global for the test to check afterwards.
int CountCandidates() {
  candidateCount = ImdbCurrentEngine()->candidates[0].count;
  return 1;
}

class XqTableStepTest : public test::XmlStepTest {
 protected:
  void SetUp() override {
    XmlStepTest::SetUp();
    table_ = Load("cat", kCatalog);
    // Token ids joined by a dot, the leading 1 being the root element c. Built after Load, because
    // book has no id before that.
    book_ = "1." + std::to_string(Id(table_, "book"));
  }

  // Turns the result into one string per row with columns joined by a bar, such as "Alpha|1". No
  // result gives an empty vector, just like a result without rows, so callers that care check
  // result_ first.
  std::vector<std::string> Rows() {
    std::vector<std::string> rows;
    if (!result_) return rows;
    for (void* member = result_->first; member; member = CImdbCursor::Next(member)) {
      std::string row;
      for (uint32_t c = 0; c < result_->columnCount; ++c) {
        // Fresh for each column, so that no text pointer from the column before makes an integer
        // look like text.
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
  // The steps after kOpReturnRow up to the first Stop compute the columns for each tuple; the
  // second Stop ends the outer list. The second book yields "NULL|2": a missing title gives a NULL
  // column and does not drop the row.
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
  // Without a tuple the column steps never run, so the result exists but has no columns either.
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
  ImdbToken& source = NewToken();
  source.kind = kValueSubselect;
  // The token points at the compiled steps of select, which is prepared but not run here; select
  // must therefore outlive the run.
  source.object = const_cast<ImdbWord*>(select.Code());
  // For a subselect token this field carries the XML table that receives the rows, hence the cast.
  source.pathList = reinterpret_cast<ImdbToken*>(target);
  source.levelLink = 0;
  StepList list;
  list.Tables(1);
  list.Push(&source).Op(kOpVariableFromSubselect + 1).Word(reinterpret_cast<ImdbWord>(&CountCandidates)).Stop();
  ASSERT_EQ(Run(list), 1) << error_;
  // Two rows make two new items elements. The old element already in the table is not bound, or
  // the count would be 3.
  EXPECT_EQ(candidateCount, 2u);
  // The table now has several top nodes; the w wrapper gives them the single root that an XML
  // document needs. The NULL s of the second row leaves no element.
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
  // An unclosed element is not well formed, so the run reports failure through its return value
  // and error_.
  EXPECT_EQ(Run(bad), 0);
  EXPECT_GE(error_, 1005u);
  StepList clear;
  // Taken before the run, which brings the count down to 0. The affected rows must equal all rows
  // of the table, nested nodes included, not just its top elements.
  const uint32_t rows = table_->count;
  clear.Push(Table(table_)).Op(kOpXqlDeleteFrom).Stop();
  ASSERT_EQ(Run(clear), 1);
  EXPECT_EQ(engine_.GetAffectedRows(), rows);
  EXPECT_EQ(table_->count, 0u);
}

TEST_F(XqTableStepTest, ReturnIntoTablesAndSqlSourcesAsElements) {
  CImdbCompiledSql sql(db());
  ASSERT_EQ(sql.Run("create table out (n int, t varchar(8))"), 1);
  // Created as out but looked up in upper case, the form in which the catalog finds it.
  CImdbTable* out = db().FindTable("OUT");
  ImdbToken* title = PathOperand(table_, 0, "." + std::to_string(Id(table_, "t")));
  title->columnType = kNodeText;
  ImdbToken* position = PathOperand(table_, 0, "");
  position->columnType = kNodePosition;
  // Returns an unfinished list with variable 0 bound to the books; the caller adds the RETURN part
  // and the closing Stops.
  auto bound = [&] {
    StepList list;
    list.Tables(1);
    list.Push(PathOperand(table_, 0, book_)).Op(kOpForPathScan);
    list.Push(PathOperand(table_, 0, book_)).Op(kOpForOuter);
    return list;
  };
  // The first value popped, the last pushed, fills the first column.
  StepList rows = bound();
  rows.Push(Table(out)).Op(kOpCreateResultSql).Push(title).Op(kOpTextValue).Push(position).Op(kOpPathTyped).Stop();
  rows.Stop();
  ASSERT_EQ(Run(rows), 1) << error_;
  ASSERT_EQ(sql.Run("select n, t from out"), 1);
  result_ = nullptr;
  std::vector<std::string> got;
  for (void* member = sql.Result()->first; member; member = CImdbCursor::Next(member)) {
    ImdbToken n{};
    ImdbToken t{};
    sql.Result()->Read(member, 0, &n);
    sql.Result()->Read(member, 1, &t);
    // Copies the text into a string, so got stays valid once the result is closed.
    got.push_back(std::to_string(n.integer) + "|" + (t.kind == kValueNull ? "NULL" : std::string(t.text, t.length)));
  }
  sql.CloseResult();
  EXPECT_EQ(got, (std::vector<std::string>{"1|Alpha", "2|NULL", "3|Gamma"}));

  CImdbTable* titles = Load("titles", "<x/>");
  // Load needs a document, so a placeholder element is loaded and then removed to get an empty XML
  // table.
  db().DeleteAllRows(titles);
  ImdbToken* xml = PathOperand(table_, 0, "." + std::to_string(Id(table_, "t")));
  StepList parsed = bound();
  // The t nodes are taken as XML and stored as new top elements. The book without a t adds
  // nothing, so three tuples give two elements.
  parsed.Push(Table(titles)).Op(kOpCreateResultXml).Push(xml).Op(kOpNodeValue).Stop().Stop();
  ASSERT_EQ(Run(parsed), 1) << error_;
  EXPECT_EQ(Canonical("<w>" + Document(titles) + "</w>"), Canonical("<w><t>Alpha</t><t>Gamma</t></w>"));

  // Columns as elements of their own, and SQL tables mirrored as row elements.
  ASSERT_EQ(sql.Run("create table items (n int, s varchar(4))"), 1);
  ASSERT_EQ(sql.Run("insert into items values (1, 'a')"), 1);
  ASSERT_EQ(sql.Run("insert into items (n) values (2)"), 1);
  CImdbCompiledSql select(db());
  ASSERT_EQ(select.Prepare("select n, s from items"), 1);
  CImdbTable* columns = Load("columns", "<x/>");
  db().DeleteAllRows(columns);
  ImdbToken& source = NewToken();
  source.kind = kValueSubselect;
  source.object = const_cast<ImdbWord*>(select.Code());
  source.pathList = reinterpret_cast<ImdbToken*>(columns);
  StepList bind;
  bind.Tables(1);
  bind.Push(&source).Op(kOpVariableFromSubselect3).Word(reinterpret_cast<ImdbWord>(&CountCandidates)).Stop();
  ASSERT_EQ(Run(bind), 1) << error_;
  // Here each column becomes a top element of its own: 2 rows with 2 columns make 4 candidates.
  // The NULL s has to appear as an empty element, unlike in the row form, where it is left out.
  EXPECT_EQ(candidateCount, 4u);
  EXPECT_EQ(Canonical("<w>" + Document(columns) + "</w>"), Canonical("<w><n>1</n><s>a</s><n>2</n><s/></w>"));
  CImdbTable* mirror = Load("mirror", "<x/>");
  db().DeleteAllRows(mirror);
  StepList mirrored;
  // The SQL table is pushed first and the XML table that receives its rows second.
  mirrored.Push(Table(db().FindTable("ITEMS"))).Push(Table(mirror)).Op(kOpMirrorSqlTables).Stop();
  ASSERT_EQ(Run(mirrored), 1) << error_;
  EXPECT_EQ(Canonical("<w>" + Document(mirror) + "</w>"),
            Canonical("<w><items><n>1</n><s>a</s></items><items><n>2</n></items></w>"));
}

}  // namespace
}  // namespace vexo::imdb::compiled
