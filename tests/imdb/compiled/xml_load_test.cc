// XML text into node rows on the compiled road: the parser callbacks beside
// the storage's XML loader, LOAD and SAVE steps judged by xmllint, and
// subselect results as nodes.

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "imdb/compiled/statement_run.h"
#include "imdb/compiled/xml_nodes.h"
#include "imdb/storage/xml_table.h"
#include "support/outside_tool.h"
#include "support/temp_folder.h"
#include "xml_fixture.h"

namespace vexo::imdb::compiled {
namespace {

using test::StepList;

// Steps run as small programs: LoadStep, SaveStep and Convert each fill a StepList and hand it to
// Run, which answers 1 for success and 0 for failure with the code in error_. The tests then read
// the table itself, by Render where token rows matter and by Values where the texts are enough.
class XmlLoadTest : public test::XmlStepTest {
 protected:
  CImdbTable* NewTable(const std::string& name) {
    uint32_t code = 0;
    CImdbTable* table = ImdbCreateXmlTable(db(), false, name.c_str(), 0, &code);
    EXPECT_NE(table, nullptr) << code;
    return table;
  }

  // Every row, token rows included, one line each.
  std::string Render(CImdbTable* table) {
    std::string out;
    for (uint8_t* row = db().FirstRow(table); row; row = db().NextRow(table, row)) {
      uint32_t length = 0;
      const char* path = CImdbEngine::GetNodePath(row, &length);
      const std::string p(path, length);
      const char* value = CImdbEngine::GetNodeValue(row, &length);
      // The quotes tell a text "NULL" from a missing value and make blanks at the ends visible, as
      // in 'x '.
      out += std::to_string(CImdbEngine::GetNodeLevel(row)) + " " + std::to_string(CImdbEngine::GetNodeToken(row)) +
             " " + std::to_string(CImdbEngine::GetNodePosition(row)) + " " + p + " " +
             (value ? "'" + std::string(value, length) + "'" : "NULL") +
             (CImdbEngine::IsNodeAttribute(row) ? " @" : "") + "\n";
    }
    return out;
  }

  // Loads a file through the LOAD step; the step's answer.
  int LoadStep(CImdbTable* table, const std::vector<std::string>& names) {
    // The file names go on the stack in their written order with the table last, while SaveStep
    // pushes the table first.
    StepList list;
    for (const std::string& name : names) list.Push(Text(name));
    list.Push(Table(table)).Op(kOpXmlLoad).Stop();
    return Run(list);
  }

  int SaveStep(CImdbTable* table, const std::string& file, bool append = false) {
    StepList list;
    ImdbToken* name = Text(file);
    name->integer = append ? 1 : 0;
    list.Push(Table(table)).Push(name).Op(kOpXmlSave).Stop();
    return Run(list);
  }

  // Takes the path of an existing file; the base fixture's method of this name, hidden here, takes
  // the XML text.
  static std::string Canonical(const std::string& file) {
    return vexo::test::RunTool("xmllint", {"--noblanks", "--c14n", file}).output;
  }

  ImdbToken* Subselect(const std::string& sql, CImdbTable* target, int32_t slot) {
    auto& compiled = compiled_.emplace_back(std::make_unique<CImdbCompiledSql>(db()));
    EXPECT_EQ(compiled->Prepare(sql.c_str()), 1) << db().error;
    ImdbToken& t = NewToken();
    t.kind = kValueSubselect;
    t.object = const_cast<ImdbWord*>(compiled->Code());
    // A conversion receives this one token, so the target table rides in pathList and the
    // candidate slot in levelLink.
    t.pathList = reinterpret_cast<ImdbToken*>(target);
    t.levelLink = slot;
    return &t;
  }

  // A failed ASSERT_EQ returns from this helper but not from the test that called it.
  void Sql(const std::string& statement) {
    CImdbCompiledSql run(db());
    ASSERT_EQ(run.Run(statement.c_str()), 1) << statement << ": " << db().error;
  }

  // Runs one conversion inside a run, so that it has a fresh engine state;
  // the rendered level buffer 1 and the run's answer.
  static inline int (CImdbEngine::*conversion)(const ImdbToken*) = nullptr;
  // The step is a plain function without arguments, so input and results pass through statics;
  // Convert sets `conversion` and this one before the run.
  static inline const ImdbToken* operand = nullptr;
  static inline std::vector<uint8_t*> tops;
  static inline uint32_t slotCount = 99;
  static inline CImdbTable* slotTable = nullptr;
  // Runs as a step and copies the results out of the engine before the run ends. The slot is found
  // by the operand's levelLink, so slot 3 reports candidates[3]; the copies are made after a
  // failed conversion too.
  static int ConversionStep() {
    CImdbEngine& e = *ImdbCurrentEngine();
    const int ok = (e.*conversion)(operand);
    tops.clear();
    for (uint32_t i = 0; i < e.levels[1].count; ++i) tops.push_back(reinterpret_cast<uint8_t*>(e.levels[1].items[i]));
    slotCount = e.candidates[static_cast<uint32_t>(operand->levelLink)].count;
    slotTable = e.candidates[static_cast<uint32_t>(operand->levelLink)].table;
    return ok;
  }
  int Convert(int (CImdbEngine::*how)(const ImdbToken*), const ImdbToken* subselect) {
    conversion = how;
    operand = subselect;
    StepList list;
    list.Word(reinterpret_cast<ImdbWord>(&ConversionStep)).Stop();
    return Run(list);
  }

  vexo::test::TempFolder folder_;
  // Operands point at the code of these statements, so they must live as long as the test; growth
  // of the vector moves the pointers, not the statements.
  std::vector<std::unique_ptr<CImdbCompiledSql>> compiled_;
};

// Rows as "LEVEL TOKEN POSITION PATH VALUE", token rows first (LEVEL 0, in
// reverse order of their ids), attributes marked "@" and stored after their
// element in reverse order.
TEST_F(XmlLoadTest, RowsFollowTheNodeModel) {
  // nodePath is appended to the file name in the same operand, as in "doc6.xml/r/i"; an empty one
  // loads the whole document.
  struct Case {
    std::string xml;
    std::string nodePath;
    std::string rows;
  };
  // In the first case a gets id 1 and b id 2, by first appearance, so "2 2 1 1.2 'y'" reads as
  // LEVEL 2, token 2, POSITION 1 and a PATH of a, then b. Attributes have POSITION 0.
  const Case cases[] = {
      // Leading white space is dropped; text after an end tag belongs to no node.
      {"<a> x <b>y</b> z</a>", "", "0 2 0 0 'b'\n0 1 0 0 'a'\n1 1 1 1 'x '\n2 2 1 1.2 'y'\n"},
      {"<r><a/>t<b/></r>", "", "0 3 0 0 'b'\n0 2 0 0 'a'\n0 1 0 0 'r'\n1 1 1 1 NULL\n2 2 1 1.2 NULL\n2 3 1 1.3 NULL\n"},
      {"<a p=\"1\" q=\"2\"/>", "",
       "0 3 0 0 'q'\n0 2 0 0 'p'\n0 1 0 0 'a'\n1 1 1 1 NULL\n1 3 0 1.@3 '2' @\n1 2 0 1.@2 '1' @\n"},
      {"<a p=\"\"><b></b></a>", "",
       "0 3 0 0 'b'\n0 2 0 0 'p'\n0 1 0 0 'a'\n1 1 1 1 NULL\n1 2 0 1.@2 NULL @\n2 3 1 1.3 NULL\n"},
      // POSITION counts the siblings of one name.
      {"<r><i/><j/><i/></r>", "",
       "0 3 0 0 'j'\n0 2 0 0 'i'\n0 1 0 0 'r'\n1 1 1 1 NULL\n2 2 1 1.2 NULL\n2 3 1 1.3 NULL\n2 2 2 1.2 NULL\n"},
      // A "/a/b" node path: the end of an element outside it starts the
      // count of the top nodes again.
      {"<r><i>1</i><i>2<i>3</i></i><j/><i>4</i></r>", "/r/i",
       "0 1 0 0 'i'\n1 1 1 1 '1'\n1 1 2 1 '2'\n2 1 1 1.1 '3'\n1 1 1 1 '4'\n"},
      // A "//n" node path takes each outermost n wherever it stands.
      {"<r><i>1</i><i>2<i>3</i></i><j><i>5</i></j><i>4</i></r>", "//i",
       "0 1 0 0 'i'\n1 1 1 1 '1'\n1 1 2 1 '2'\n2 1 1 1.1 '3'\n1 1 3 1 '5'\n1 1 4 1 '4'\n"},
      // A qualified name is one name; white space alone is no text.
      {"<r xmlns:p=\"u\"><p:q p:a=\"1\">\xC3\xA4</p:q>\n  <s>\t</s></r>", "",
       "0 5 0 0 's'\n0 4 0 0 'p:a'\n0 3 0 0 'p:q'\n0 2 0 0 'xmlns:p'\n0 1 0 0 'r'\n1 1 1 1 NULL\n1 2 0 1.@2 'u' @\n"
       "2 3 1 1.3 '\xC3\xA4'\n2 4 0 1.3.@4 '1' @\n2 5 1 1.5 NULL\n"},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.xml + " " + c.nodePath);
    const std::string file = folder_.Write("doc" + std::to_string(++n) + ".xml", c.xml);
    CImdbTable* table = NewTable("t" + std::to_string(n));
    ASSERT_EQ(LoadStep(table, {file + c.nodePath}), 1) << error_;
    EXPECT_EQ(Render(table), c.rows);
  }
  // 300 attributes and a text above 1 MiB are kept whole.
  std::string wide = "<r><e";
  for (int i = 0; i < 300; ++i) wide += " a" + std::to_string(i) + "=\"" + std::to_string(i) + "\"";
  wide += ">" + std::string(1024 * 1024 + 10, 'x') + "</e></r>";
  CImdbTable* table = NewTable("wide");
  ASSERT_EQ(LoadStep(table, {folder_.Write("wide.xml", wide)}), 1) << error_;
  std::vector<uint8_t*> rows;
  for (uint8_t* row = db().FirstRow(table); row; row = db().NextRow(table, row)) rows.push_back(row);
  ASSERT_EQ(rows.size(), 604u);  // 302 names, r, e and its 300 attributes
  uint32_t length = 0;
  // Rows 0 to 301 are token rows and row 302 is r, so row 303 is e and its attributes start at
  // 304.
  CImdbEngine::GetNodeValue(rows[303], &length);
  EXPECT_EQ(length, 1024u * 1024u + 10u);
  std::set<std::string> values;
  for (size_t i = 304; i < rows.size(); ++i) {
    EXPECT_TRUE(CImdbEngine::IsNodeAttribute(rows[i]));
    const char* value = CImdbEngine::GetNodeValue(rows[i], &length);
    values.insert(std::string(value, length));
  }
  // With 300 attribute rows, 300 different values mean that none was lost or stored twice,
  // whatever their order.
  EXPECT_EQ(values.size(), 300u);
  EXPECT_TRUE(values.count("0") && values.count("299"));
}

TEST_F(XmlLoadTest, TextAndAttributesFollowTheNodeRules) {
  const std::string file = folder_.Write("a.xml", "<a> x <b>y</b> z</a>");
  CImdbTable* t = NewTable("t");
  ASSERT_EQ(LoadStep(t, {file}), 1);
  EXPECT_EQ(Values(Nodes(t)), "x \ny\n");
  CImdbTable* u = NewTable("u");
  ASSERT_EQ(LoadStep(u, {folder_.Write("b.xml", "<a p=\"1\" q=\"2\"/>")}), 1);
  EXPECT_EQ(Render(u), "0 3 0 0 'q'\n0 2 0 0 'p'\n0 1 0 0 'a'\n1 1 1 1 NULL\n1 3 0 1.@3 '2' @\n1 2 0 1.@2 '1' @\n");
}

TEST_F(XmlLoadTest, FileNamesWildcardsAndFaults) {
  folder_.Write("in/a1.xml", "<a>1</a>");
  folder_.Write("in/a2.XML", "<a>2</a>");
  folder_.Write("in/b.xml", "<b><a>3</a></b>");
  CImdbTable* t = NewTable("t");
  // Wildcards without case, in name order; names in the order written; "\"
  // as a folder separator; a node path after the file.
  ASSERT_EQ(LoadStep(t, {folder_ / "in\\a*.xml", folder_ / "in/b.xml/b/a"}), 1) << error_;
  // The wildcard gives 1 and 2, the node path gives 3. A row for b itself would show as an extra
  // "-" line, since b has no text of its own.
  EXPECT_EQ(Values(Nodes(t)), "1\n2\n3\n");
  struct Fault {
    std::string content;
    uint32_t code;
  };
  // "<r>" and "</r>" take 7 characters, so the document is exactly 1 MiB long.
  std::string exact = "<r>" + std::string(1024 * 1024 - 7, 'x') + "</r>";
  ASSERT_EQ(exact.size(), 1024u * 1024u);
  // The last case turns the final ">" into "x", so the length stays at 1 MiB and the end tag is
  // never finished; that gives 1009, where the short unfinished text gives 1007.
  const Fault faults[] = {
      {"", 1007},                                       // no element
      {"<a><b></a>", 1011},                             // mismatched tag
      {"<a>cut", 1007},                                 // no end
      {exact.substr(0, exact.size() - 1) + "x", 1009},  // cut off at a whole piece
  };
  for (const Fault& f : faults) {
    SCOPED_TRACE(f.content.substr(0, 20));
    // Code 1007 occurs twice, so the size joins the table name: "bad10070" and "bad10076".
    CImdbTable* bad = NewTable("bad" + std::to_string(f.code) + std::to_string(f.content.size()));
    EXPECT_EQ(LoadStep(bad, {folder_.Write("bad.xml", f.content)}), 0);
    EXPECT_EQ(error_, f.code);
  }
  CImdbTable* whole = NewTable("whole");
  EXPECT_EQ(LoadStep(whole, {folder_.Write("exact.xml", exact)}), 1) << error_;
  EXPECT_EQ(LoadStep(whole, {folder_ / "in/none*.xml"}), 0);
  EXPECT_EQ(error_, 1001u);
  EXPECT_EQ(LoadStep(whole, {folder_ / "in/missing.xml"}), 0);
  EXPECT_EQ(error_, 1001u);
  EXPECT_EQ(whole->flags & kTableXmlTouched, static_cast<uint32_t>(kTableXmlTouched));
}

TEST_F(XmlLoadTest, DocumentsDeeperThanTheCountersFailWithTheLimitCode) {
  // 254 nested elements load and 255 do not, so the pair pins the limit from both sides.
  for (const int depth : {254, 255}) {
    std::string xml;
    for (int i = 0; i < depth; ++i) xml += "<e>";
    for (int i = 0; i < depth; ++i) xml += "</e>";
    CImdbTable* t = NewTable("deep" + std::to_string(depth));
    EXPECT_EQ(LoadStep(t, {folder_.Write("deep.xml", xml)}), depth == 254 ? 1 : 0);
    if (depth == 255) {
      EXPECT_EQ(error_, kErrorLimit);
    }
  }
}

TEST_F(XmlLoadTest, SaveWritesWhatXmllintReadsAsTheInput) {
  const std::string utf8 =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<catalog lang=\"de\"><book id=\"1\" note=\"a &amp; b\"><title>M\xC3\xBC"
      "ller &lt;&gt;</title><price>12.5</price><empty/></book>"
      "<book id=\"2\"><title>\xE2\x82\xAC and \"quotes\"</title><tab>a\tb</tab></book></catalog>\n";
  // The literal is split after \xDF because the "e" that follows is a hex digit and would be read
  // as part of the escape.
  const std::string latin1 =
      "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<r><n>Gr\xF6\xDF"
      "e</n><n a=\"\xE4\"/></r>\n";
  int n = 0;
  for (const std::string& input : {utf8, latin1}) {
    const std::string in = folder_.Write("in" + std::to_string(++n) + ".xml", input);
    CImdbTable* t = NewTable("t" + std::to_string(n));
    ASSERT_EQ(LoadStep(t, {in}), 1) << error_;
    const std::string out = folder_ / ("out" + std::to_string(n) + ".xml");
    ASSERT_EQ(SaveStep(t, out), 1) << error_;
    // Canonical XML is UTF-8 whatever the encoding of the file, so input and output can be
    // compared across encodings.
    EXPECT_EQ(Canonical(out), Canonical(in));
    // The UTF-8 input is saved as ISO-8859-1 too. That set has no euro sign, so the comparison
    // above holds only if the sign was written as a character reference.
    EXPECT_NE(vexo::test::ReadFile(out).find("encoding=\"ISO-8859-1\""), std::string::npos);
  }
  // Text mode 1: no declaration, raw text; append adds a second document.
  CImdbTable* t = NewTable("raw");
  ASSERT_EQ(LoadStep(t, {folder_.Write("raw.xml", "<a>1 &lt; 2</a>")}), 1);
  db().xmlMode = 1;
  const std::string raw = folder_ / "raw_out.xml";
  ASSERT_EQ(SaveStep(t, raw), 1);
  ASSERT_EQ(SaveStep(t, raw, true), 1);
  // "&lt;" comes out as a bare "<", which is not well-formed XML, so the bytes are compared and
  // not the canonical form.
  EXPECT_EQ(vexo::test::ReadFile(raw), "<a>1 < 2</a>\r\n<a>1 < 2</a>\r\n");
  // Faults: no rows, not an XML table, a file that cannot be written.
  CImdbTable* empty = NewTable("empty");
  EXPECT_EQ(SaveStep(empty, folder_ / "e.xml"), 0);
  EXPECT_EQ(error_, 1028u);
  Sql("create table s (n int)");
  // With a row in s, the 1029 below cannot be put down to an empty table.
  Sql("insert into s values (1)");
  EXPECT_EQ(SaveStep(db().FindTable("S"), folder_ / "s.xml"), 0);
  EXPECT_EQ(error_, 1029u);
  EXPECT_EQ(SaveStep(t, folder_ / "no/such/folder/x.xml"), 0);
  EXPECT_EQ(error_, 55u);
  // Only token rows: an empty file.
  db().DeleteAllRows(t);
  // DeleteAllRows takes the token rows as well, so one is put back; without any row the save would
  // fail with 1028, as for `empty` above.
  db().AddToken(t, "a");
  ASSERT_EQ(SaveStep(t, raw), 1);
  EXPECT_EQ(vexo::test::ReadFile(raw), "");
}

TEST_F(XmlLoadTest, SubselectTextsBecomeOneDocument) {
  Sql("create table x (t varchar(20), k int)");
  // Neither text is a document alone; joined in the order of k they read "<a></a><b/>", whose two
  // top elements are the two entries in tops.
  Sql("insert into x values ('<a>', 1)");
  Sql("insert into x values ('</a><b/>', 2)");
  CImdbTable* target = NewTable("target");
  ASSERT_EQ(Convert(&CImdbEngine::LoadXmlFromSubselect, Subselect("select t from x order by k", target, 3)), 1)
      << error_;
  EXPECT_EQ(tops.size(), 2u);
  EXPECT_EQ(Render(target), "0 2 0 0 'b'\n0 1 0 0 'a'\n1 1 1 1 NULL\n1 2 1 2 NULL\n");
  // A subselect without rows succeeds: the slot still names the target, with a count of 0.
  ASSERT_EQ(Convert(&CImdbEngine::LoadXmlFromSubselect, Subselect("select t from x where k = 9", target, 3)), 1);
  EXPECT_TRUE(tops.empty());
  EXPECT_EQ(slotTable, target);
  EXPECT_EQ(slotCount, 0u);
  // An int column is refused with 815; below, the single text "<a>", never closed, gives 814.
  EXPECT_EQ(Convert(&CImdbEngine::LoadXmlFromSubselect, Subselect("select k from x", target, 3)), 0);
  EXPECT_EQ(error_, 815u);
  EXPECT_EQ(Convert(&CImdbEngine::LoadXmlFromSubselect, Subselect("select t from x where k = 1", target, 3)), 0);
  EXPECT_EQ(error_, 814u);
}

TEST_F(XmlLoadTest, SqlRowsBecomeRowElementsWithColumnChildren) {
  Sql("create table t (x int, y varchar(8), b bool, d double)");
  Sql("insert into t values (1, 'one', true, 1.5)");
  // y and d stay NULL, and a NULL column gets no child element, so the second row has x and b
  // alone.
  Sql("insert into t (x, b) values (2, false)");
  CImdbTable* target = NewTable("target");
  db().AddToken(target, "earlier");  // the row name's id is not 1
  ASSERT_EQ(Convert(&CImdbEngine::LoadSqlSubselectAsXml, Subselect("select x, y, b, d from t", target, 0)), 1)
      << error_;
  ASSERT_EQ(tops.size(), 2u);
  const int32_t row = Id(target, "t");
  // Id gives 0 for an unknown name, so this also stops the test when the row element's name is
  // missing.
  ASSERT_GT(row, 1) << Render(target);
  std::string rows;
  for (uint8_t* node : Nodes(target)) {
    uint32_t length = 0;
    const std::string path = CImdbEngine::GetNodePath(node, &length);
    const char* value = CImdbEngine::GetNodeValue(node, &length);
    rows += std::to_string(CImdbEngine::GetNodeLevel(node)) + " " + path + " " +
            std::to_string(CImdbEngine::GetNodePosition(node)) + " " + (value ? std::string(value, length) : "-") +
            "\n";
  }
  const std::string r = std::to_string(row);
  // A column's PATH is the row element's id, then its own: ids 2 and 3 give "2.3".
  auto col = [&](const char* name) { return r + "." + std::to_string(Id(target, name)); };
  // The second row element has POSITION 2 while its children count from 1 again; the double 1.5
  // becomes text with six decimals.
  EXPECT_EQ(rows, "1 " + r + " 1 -\n2 " + col("x") + " 1 1\n2 " + col("y") + " 1 one\n2 " + col("b") + " 1 true\n2 " +
                      col("d") + " 1 1.500000\n1 " + r + " 2 -\n2 " + col("x") + " 1 2\n2 " + col("b") + " 1 false\n");
}

}  // namespace
}  // namespace vexo::imdb::compiled
