// XML tables through the XML query language, judged by xmllint.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <string>
#include <vector>

#include "imdb/compiled/statement_run.h"
#include "imdb/imdb.h"
#include "imdb/storage/instance.h"
#include "imdb/storage/result.h"
#include "support/outside_tool.h"
#include "support/temp_folder.h"

namespace vexo::imdb {
namespace {

// Gives each test its own database and two ways to run a statement, Xql and Sql, which both turn
// the outcome into one string. A change that succeeds has no rows and so gives "", which is why
// the tests compare with "" to ask for success. A failure gives "error CODE", so rows and codes
// can be checked by the same comparison.
class XqueryTest : public ::testing::Test {
 protected:
  // A fatal failure here keeps the test body from running, so no test works on a database that
  // could not be opened.
  void SetUp() override { ASSERT_EQ(db_.HoldPrivate(), 1); }
  void TearDown() override {
    // A test that stops at a failed assertion between a statement and the end of its rows leaves
    // its cursor open, so the cursor is closed before the database.
    db_.CloseCursor();
    db_.Close();
  }

  // Runs a statement; its rows, one line each with tabs between the values,
  // or "error CODE".
  std::string Xql(const std::string& statement) {
    // A statement that fails returns here and leaves wrote_ as the statement before it set it.
    if (!db_.ExecXql(statement.c_str())) return "error " + std::to_string(db_.GetLastError());
    // The flag is taken before Rows walks the result and closes the cursor. Only this method sets
    // wrote_, so SQL run through Sql in between does not disturb it.
    wrote_ = db_.Instance().writeFlag != 0;
    return Rows();
  }

  // The rows of an SQL query, as `Xql` gives them.
  std::string Sql(const std::string& query) {
    // Leaves wrote_ alone, so a test can look at tables with Sql and still ask about the last Xql
    // statement.
    if (!db_.ExecSql(query.c_str())) return "error " + std::to_string(db_.GetLastError());
    return Rows();
  }

  // The SQL table t (1, '1'), (2, 'two'), (3, '3') and the XML table x that
  // holds `document`.
  void MakeTablesTAndX(const std::string& document) {
    // A failed ASSERT returns from this helper only, not from the test. A caller that must not go
    // on without the tables wraps the call in ASSERT_NO_FATAL_FAILURE.
    ASSERT_EQ(Sql("create table t (a int, b varchar(10))"), "");
    for (const char* row :
         {"insert into t values (1, '1')", "insert into t values (2, 'two')", "insert into t values (3, '3')"})
      ASSERT_EQ(Sql(row), "") << row;
    // The document is placed between single quotes as it stands, so its attributes use double
    // quotes and its texts hold no single quote.
    ASSERT_EQ(Xql("create table x"), "");
    ASSERT_EQ(Xql("insert into x '" + document + "'"), "");
  }

  // Walks the result that the last statement left, so it must run before another statement does.
  // The cell test counts columns from 0 while the typed getters count from 1, hence the c - 1.
  std::string Rows() {
    std::string out;
    for (const void* row = db_.MoveFirst(); row; row = db_.MoveNext()) {
      for (int c = 1; c <= db_.GetColumnCount(); ++c) {
        // The tab is written before the NULL test, so a NULL still holds its place: a row of 1 and
        // NULL reads "1\t", and an expected string shows the number of columns.
        if (c > 1) out += '\t';
        const int type = db_.GetColumnType(c);
        if (db_.Result()->Value(static_cast<size_t>(db_.CurrentRow()), static_cast<size_t>(c - 1)).IsNull())
          continue;  // NULL shows as nothing, whatever the column's type
        // Integers and doubles go through std::to_string and the rest is taken as text. A double
        // therefore has six decimals, so a sum of 49.5 is expected as "49.500000", while a whole
        // number stays "3".
        if (type == 3)
          out += std::to_string(db_.GetInt(c));
        else if (type == 4)
          out += std::to_string(db_.Instance().GetDouble(static_cast<uint32_t>(c)));
        else
          out += db_.GetValue(c);
      }
      out += '\n';
    }
    // The cursor is closed here so that callers can run the next statement straight away.
    db_.CloseCursor();
    return out;
  }

  // Makes the table anew from a file, so a test can load the same name again and again. The first
  // step that fails decides the answer; "" means that all of them worked.
  std::string Load(const std::string& table, const std::string& file) {
    // Code 127 only says that there was no such table, as on the first load of a name. Another
    // failure of the drop is handed back with "drop " in front, to tell it from a failure of the
    // load.
    if (const std::string dropped = Xql("drop table " + table); !dropped.empty() && dropped != "error 127")
      return "drop " + dropped;
    std::string made = Xql("create table " + table);
    if (!made.empty()) return made;
    return Xql("load '" + file + "' into " + table);
  }

  static std::string XPath(const std::string& file, const std::string& expression) {
    // The exit code is not looked at. An expression without a match therefore comes back as the
    // tool's message "XPath set is empty", which callers have to expect.
    const auto result = test::RunTool("xmllint", {"--xpath", expression, file});
    return result.output;
  }

  static std::string Canonical(const std::string& file) {
    // Canonical XML sorts attributes, writes <c/> as <c></c> and is encoded in UTF-8, and
    // --noblanks drops the blank text between elements. Two files thus compare equal when they
    // differ only in attribute order, empty-tag form, encoding or indentation.
    return test::RunTool("xmllint", {"--noblanks", "--c14n", file}).output;
  }

  CImdb db_;
  bool wrote_ = false;  // the last statement took write locks
  test::TempFolder folder_;
};

// The books differ on purpose. The first has two tags, the second no lang, the third no tag but a
// title inside a part, which //title finds and book/title does not. Its own title holds a
// non-ASCII letter and an escaped ampersand. The prices 12, 7.5 and 30 put two books above 10 and
// sum to 49.5.
const char* const kCatalog =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<catalog>\n"
    " <book id=\"1\" lang=\"de\"><title>Dune</title><price>12</price><tag>a</tag><tag>b</tag></book>\n"
    " <book id=\"2\"><title>Emma</title><price>7.5</price><tag>c</tag></book>\n"
    " <book id=\"3\" lang=\"en\"><title>M\xc3\xbcller &amp; Co</title><price>30</price>"
    "<part><title>Inner</title></part></book>\n"
    "</catalog>\n";

TEST_F(XqueryTest, PathsConditionsAndAggregatesAgreeWithXpath) {
  // The same file goes to both sides: loaded into the table cat for the query and handed to
  // xmllint for the XPath expression.
  const std::string file = folder_.Write("catalog.xml", kCatalog);
  ASSERT_EQ(Load("cat", file), "");
  struct Case {
    const char* query;
    const char* xpath;
  };
  // Each pair asks one question in both languages. LIKE 'E%' is written as starts-with, IN as an
  // OR of comparisons, and the union title|price has to come out in document order, not all titles
  // first.
  const Case cases[] = {
      {"for $b in cat/catalog/book return $b/title/text()", "/catalog/book/title/text()"},
      {"for $b in cat/catalog/book where $b/price > 10 return $b/title/text()",
       "/catalog/book[price > 10]/title/text()"},
      {"for $b in cat/catalog/book where $b/@lang = 'de' or $b/@id = '2' return $b/title/text()",
       "/catalog/book[@lang = 'de' or @id = '2']/title/text()"},
      {"for $t in cat//title return $t/text()", "//title/text()"},
      {"for $b in cat/catalog/book[2] return $b/title/text()", "/catalog/book[2]/title/text()"},
      {"for $b in cat/catalog/book[@id = '3'] return $b/title/text()", "/catalog/book[@id = '3']/title/text()"},
      {"for $b in cat/catalog/book where $b/title like 'E%' return $b/@id/text()",
       "/catalog/book[starts-with(title, 'E')]/@id"},
      {"for $b in cat/catalog/book where $b/@id in ('1', '3') return $b/price/text()",
       "/catalog/book[@id = '1' or @id = '3']/price/text()"},
      {"for $x in cat/catalog/book/title|price return $x/text()",
       "/catalog/book/title/text() | /catalog/book/price/text()"},
      {"for $b in cat/catalog/book where $b/tag = 'c' or $b//title = 'Inner' return $b/@id/text()",
       "/catalog/book[tag = 'c' or .//title = 'Inner']/@id"},
  };
  for (const Case& c : cases) {
    std::string ours = Xql(c.query);
    std::string theirs = XPath(file, c.xpath);
    // xmllint writes attributes as id="1"; ours give the value alone.
    std::string normalised;
    // Takes xmllint's output line by line. The final newline ends the loop instead of adding an
    // empty line, and an empty output gives an empty string, as a query without rows does.
    for (size_t at = 0; at < theirs.size();) {
      const size_t end = theirs.find('\n', at);
      std::string line = theirs.substr(at, end == std::string::npos ? std::string::npos : end - at);
      // An attribute line starts with a blank, which tells it from a text. For the line ' id="1"'
      // of 7 characters, q is 3, so the cut starts at 5 and takes 7 - 3 - 3 = 1 character, the
      // value 1.
      if (const size_t q = line.find("=\""); line.size() > 1 && line[0] == ' ' && q != std::string::npos)
        line = line.substr(q + 2, line.size() - q - 3);
      const auto unescape = [](std::string s) {
        // xmllint escapes the ampersand of the third title, while the query returns the character
        // itself. Each pass shortens the string by four characters, so the loop ends.
        for (size_t p; (p = s.find("&amp;")) != std::string::npos;) s.replace(p, 5, "&");
        return s;
      };
      normalised += unescape(line) + "\n";
      if (end == std::string::npos) break;
      at = end + 1;
    }
    EXPECT_EQ(ours, normalised) << c.query;
  }
  // Joins between variables and LET aggregates.
  EXPECT_EQ(Xql("for $b in cat/catalog/book, $t in $b/tag where $b/@id = '1' return $t/text()"), "a\nb\n");
  // The terms of a variable over another one's path apply to it too.
  EXPECT_EQ(Xql("for $b in cat/catalog/book, $t in $b/tag where $b/@id = '1' and $t = 'b' return $t/text()"), "b\n");
  // The third book has no tag and still gives a row, with a count of 0.
  EXPECT_EQ(Xql("for $b in cat/catalog/book let $n := count($b/tag) return $b/@id/text(), $n"), "1\t2\n2\t1\n3\t0\n");
  EXPECT_EQ(XPath(file, "count(/catalog/book[1]/tag)"), "2\n");
  // The LET runs over all books, 12 + 7.5 + 30, although $b is bound to the first one only; that
  // single binding is what makes it one row.
  EXPECT_EQ(Xql("let $s := sum(cat/catalog/book/price) for $b in cat/catalog/book[1] return $s"), "49.500000\n");
  EXPECT_EQ(Xql("for $b in cat/catalog/book[1] return $b/tag"), "<tag>a</tag><tag>b</tag>\n");
  // The max over texts is the length of the longest one. The tags have one character at most, so
  // no book passes 5.
  EXPECT_EQ(Xql("for $b in cat/catalog/book where max($b/tag/text()) > 5 return $b"), "");
  EXPECT_EQ(Xql("select a from t"), "error 255");
  // The codes tell the mistakes apart: 211 for a variable that is bound nowhere, 209 for one bound
  // twice in the same query, 276 for a path that ends in a slash and 218 for an unknown function.
  EXPECT_EQ(Xql("for $x in cat/a where $y/b = 1 return $x"), "error 211");
  EXPECT_EQ(Xql("for $x in cat/a, $x in cat/b return $x"), "error 209");
  EXPECT_EQ(Xql("for $x in cat/a/ return $x"), "error 276");
  EXPECT_EQ(Xql("for $x in cat/a/foo() return $x"), "error 218");
}

TEST_F(XqueryTest, ResultColumnsAreNamedByTheirPosition) {
  ASSERT_EQ(Xql("create table names"), "");
  ASSERT_EQ(Xql("insert into names '<r><a n=\"7\">x</a><a n=\"8\">y</a></r>'"), "");
  // Runs the statement on the database itself, because Xql would close the cursor before the
  // column names and the getters by name could be tried.
  ASSERT_EQ(db_.ExecXql("for $a in names/r/a return $a/text(), $a/@n/number()"), 1);
  ASSERT_EQ(db_.GetColumnCount(), 2);
  EXPECT_STREQ(db_.GetColumnName(1), "COL1");
  EXPECT_STREQ(db_.GetColumnName(2), "COL2");
  // The getters read the current row, so the first row has to be entered before them.
  ASSERT_NE(db_.MoveFirst(), nullptr);
  EXPECT_STREQ(db_.GetValueByName("COL1"), "x");
  EXPECT_EQ(db_.GetIntByName("COL2"), 7);
  EXPECT_EQ(db_.GetLastError(), 0u);
  EXPECT_EQ(db_.GetColumnTypeByName("COL2"), 3);
  // A name that is not found gives an empty string instead of a null pointer, and only the error
  // code, 34, tells it from an empty value.
  EXPECT_STREQ(db_.GetValueByName("col1"), "");  // names match exactly
  EXPECT_EQ(db_.GetLastError(), 34u);
  db_.CloseCursor();
}

TEST_F(XqueryTest, PathsOverManyNamesKeepTheirPositions) {
  std::string xml = "<r>";
  // 320 different names in one parent, each with one element, so that positions have to be counted
  // for many names side by side.
  for (int i = 0; i < 320; ++i)
    xml += "<n" + std::to_string(i) + "><v>" + std::to_string(i) + "</v></n" + std::to_string(i) + ">";
  // A second n5 follows after 314 elements of other names. Its position has to be 2, which fails
  // if the count of n5 is lost or mixed with that of another name on the way.
  xml += "<n5><v>again</v></n5></r>";
  const std::string file = folder_.Write("many.xml", xml);
  ASSERT_EQ(Load("many", file), "");
  EXPECT_EQ(Xql("for $x in many/r/n300 return $x/v/text()"), XPath(file, "/r/n300/v/text()"));
  EXPECT_EQ(Xql("for $x in many/r/n5[2] return $x/v/text()"), XPath(file, "/r/n5[2]/v/text()"));
  EXPECT_EQ(Xql("for $x in many/r/n5 return $x/position()"), "1\n2\n");
}

TEST_F(XqueryTest, EachInsertedDocumentCountsTheRanksOfItsTopElementsFromOne) {
  ASSERT_EQ(Xql("create table x"), "");
  // One insert brings two top elements, ranked 1 and 2; the next insert starts at 1 again. So
  // x/r[1] finds the texts 1 and 3, one from each document, and x/r[2] only the text 2.
  ASSERT_EQ(Xql("insert into x '<r>1</r><r>2</r>'"), "");
  ASSERT_EQ(Xql("insert into x '<r>3</r>'"), "");
  EXPECT_EQ(Xql("for $r in x/r return $r/position()"), "1\n2\n1\n");
  EXPECT_EQ(Xql("for $r in x/r[2] return $r/text()"), "2\n");
  EXPECT_EQ(Xql("for $r in x/r[1] return $r/text()"), "1\n3\n");
}

TEST_F(XqueryTest, LoadAndSaveKeepTheDocument) {
  const std::string utf8 = folder_.Write("u.xml", kCatalog);
  // The literal is split after \xdf because the next letter is an e, which is a hexadecimal digit
  // and would otherwise be read as part of the escape. The bytes are ISO-8859-1, as the
  // declaration says.
  const std::string latin = folder_.Write("l.xml",
                                          "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a x=\"\xe4\"><b>Gr\xfc\xdf"
                                          "e &lt;3&gt; \xa7</b><c/><b>\xe9t\xe9</b></a>");
  for (const std::string& file : {utf8, latin}) {
    ASSERT_EQ(Load("doc", file), "") << file;
    const std::string saved = folder_ / "saved.xml";
    ASSERT_EQ(Xql("save doc into '" + saved + "'"), "");
    // Source and copy may differ in encoding and in attribute order; the canonical form removes
    // both, so what is compared is the content.
    EXPECT_EQ(Canonical(saved), Canonical(file)) << file;
  }
  // Characters beyond ISO-8859-1 become references under its declaration.
  ASSERT_EQ(Load("doc", folder_.Write("e.xml", "<a>\xe2\x82\xac</a>")), "");
  const std::string saved = folder_ / "euro.xml";
  ASSERT_EQ(Xql("save doc into '" + saved + "'"), "");
  // The euro sign is U+20AC, 8364 in decimal. The test looks for the reference itself, since the
  // canonical form below resolves it and would not show how it was written.
  EXPECT_NE(test::ReadFile(saved).find("&#8364;"), std::string::npos);
  EXPECT_EQ(Canonical(saved), "<a>\xe2\x82\xac</a>");
}

TEST_F(XqueryTest, CutOffFilesFailAndWildcardsLoadInNameOrder) {
  Xql("create table w");
  // A file that ends inside its elements and an empty one give the same code, 1007. A file that
  // does not exist gives 1001.
  EXPECT_EQ(Xql("load '" + folder_.Write("cut.xml", "<a><b>") + "' into w"), "error 1007");
  EXPECT_EQ(Xql("load '" + folder_.Write("empty.xml", "") + "' into w"), "error 1007");
  EXPECT_EQ(Xql("load '" + (folder_ / "none.xml") + "' into w"), "error 1001");
  // The capital B sorts before the small a by bytes, and the extension .XML has to match *.xml.
  // The expected order, 2 before 1 and 3, shows both.
  folder_.Write("sub/B.XML", "<r><i>2</i></r>");
  folder_.Write("sub/a.xml", "<r><i>1</i><j/><i>3</i></r>");
  // The pattern stands behind a backslash and is followed by a path, /r/i, so only the i elements
  // are loaded and become top nodes of the table.
  ASSERT_EQ(Load("w", (folder_ / "sub") + "\\*.xml/r/i"), "");
  // With the path /r/i both i of a.xml stand at position 1, though they come from one file; with
  // //i below they count on as 1 and 2.
  EXPECT_EQ(Xql("for $i in w/i return $i/text(), $i/position()"), "2\t1\n1\t1\n3\t1\n");
  ASSERT_EQ(Load("w", (folder_ / "sub") + "/a.xml//i"), "");
  EXPECT_EQ(Xql("for $i in w/i return $i/position()"), "1\n2\n");
  // document() loads for the statement alone.
  EXPECT_EQ(Xql("for $i in document('" + (folder_ / "sub") + "/a.xml')/r/i return $i/text()"), "1\n3\n");
  // The document's table is gone afterwards, also after a failed statement.
  ASSERT_TRUE(db_.ExecSql("select count(*) from QSYS_TABLE_INFO"));
  db_.MoveFirst();
  // The number of tables is taken once and compared at the end, after one document() query that
  // works and two that fail, one at the file and one at an unknown function. A table left behind
  // by any of them would raise it.
  const int32_t tables = db_.GetInt(1);
  db_.CloseCursor();
  EXPECT_EQ(Xql("for $i in document('" + (folder_ / "sub") + "/a.xml')/r/i return $i/text()"), "1\n3\n");
  EXPECT_EQ(Xql("for $i in document('" + (folder_ / "cut.xml") + "')/r/i return $i/text()"), "error 1007");
  EXPECT_EQ(Xql("for $i in document('" + (folder_ / "sub") + "/a.xml')/r/i return $i/foo()"), "error 218");
  ASSERT_TRUE(db_.ExecSql("select count(*) from QSYS_TABLE_INFO"));
  db_.MoveFirst();
  EXPECT_EQ(db_.GetInt(1), tables);
  db_.CloseCursor();
}

TEST_F(XqueryTest, TextBetweenSiblingsBelongsToNoElement) {
  // Only the text in front of the first child belongs to a, and its leading blank is dropped,
  // which leaves "x ". The " z" behind b and the "t" behind c belong to no element, so d has no
  // text and its column is empty.
  ASSERT_EQ(Load("t", folder_.Write("t.xml", "<r><a> x <b>y</b> z</a><c/>t<d/></r>")), "");
  EXPECT_EQ(Xql("for $r in t/r return $r/a/text(), $r/a/b/text(), $r/d/text()"), "x \ty\t\n");
  // Attributes follow their element in the reverse of their order in the tag.
  ASSERT_EQ(Load("t", folder_.Write("p.xml", "<r><a p=\"1\" q=\"2\"/><i/><j/><i/></r>")), "");
  EXPECT_EQ(Xql("for $a in t/r/a return $a/@*, $a"), "q=\"2\" p=\"1\"\t<a q=\"2\" p=\"1\"></a>\n");
  // Positions count among siblings of the same name: the second i is the fourth child of r and yet
  // has position 2.
  EXPECT_EQ(Xql("for $x in t/r/* return $x/name(), $x/position()"), "a\t1\ni\t1\nj\t1\ni\t2\n");
}

// Every update form, then SAVE, against the same edit by xmlstarlet.
TEST_F(XqueryTest, UpdatesEqualTheSameEditByXmlstarlet) {
  // Small on purpose: the first a has three b and the second only one, so an edit of b[2] must
  // touch one parent and leave the other alone.
  const char* const doc = "<r><a k=\"1\"><b>1</b><b>2</b><b>3</b></a><a k=\"2\"><b>4</b></a></r>";
  const std::string source = folder_.Write("src.xml", doc);
  struct Case {
    const char* update;
    std::vector<std::string> edit;
  };
  // Where the tool has no single edit for an update, several are chained, and each works on what
  // the one before it left. Replacing b[1] with <z/> is a rename to z and then an update to empty
  // text. Inserting an attribute k that is already there has to change its value, so its
  // counterpart is an update and not an insert.
  const Case cases[] = {
      {"for $a in u/r/a delete $a/b[2]", {"-d", "/r/a/b[2]"}},
      {"for $a in u/r/a where $a/@k = '1' delete $a/b, $a/@k", {"-d", "/r/a[@k='1']/b", "-d", "/r/a[1]/@k"}},
      {"for $a in u/r/a rename $a/b to c", {"-r", "/r/a/b", "-v", "c"}},
      {"for $b in u/r/a/b replace $b/text() with 'v'", {"-u", "/r/a/b", "-v", "v"}},
      {"for $a in u/r/a insert attribute('n', 5) into $a", {"-i", "/r/a", "-t", "attr", "-n", "n", "-v", "5"}},
      {"for $a in u/r/a insert attribute('k', 'x') into $a", {"-u", "/r/a/@k", "-v", "x"}},
      {"for $a in u/r/a insert '<e>z</e>' into $a", {"-s", "/r/a", "-t", "elem", "-n", "e", "-v", "z"}},
      {"for $a in u/r/a[2] insert '<e/>' before $a", {"-i", "/r/a[2]", "-t", "elem", "-n", "e", "-v", ""}},
      {"for $a in u/r/a[1] insert '<e/>' after $a", {"-a", "/r/a[1]", "-t", "elem", "-n", "e", "-v", ""}},
      {"for $a in u/r/a replace $a/b[1] with '<z/>'", {"-r", "/r/a/b[1]", "-v", "z", "-u", "/r/a/z", "-v", ""}},
      {"for $a in u/r/a replace $a/@k with attribute('m', 'q')",
       {"-r", "/r/a/@k", "-v", "m", "-u", "/r/a/@m", "-v", "q"}},
      {"for $a in u/r/a[1], $p in p/x insert $p/n into $a", {"-s", "/r/a[1]", "-t", "elem", "-n", "n", "-v", "9"}},
      {"for $a in u/r/a replace $a/children() with '<y>0</y>'",
       {"-d", "/r/a/b", "-s", "/r/a", "-t", "elem", "-n", "y", "-v", "0"}},
  };
  // The table p only feeds one of the inserts and is not changed by any case, so it is loaded
  // once; u is loaded again for each case.
  ASSERT_EQ(Load("p", folder_.Write("p.xml", "<x><n>9</n></x>")), "");
  for (const Case& c : cases) {
    ASSERT_EQ(Load("u", source), "");
    ASSERT_EQ(Xql(c.update), "") << c.update;
    const std::string saved = folder_ / "u.xml";
    ASSERT_EQ(Xql("save u into '" + saved + "'"), "");
    std::vector<std::string> arguments = {"ed"};
    arguments.insert(arguments.end(), c.edit.begin(), c.edit.end());
    arguments.push_back(source);
    // The tool prints the edited document and leaves the source file as it is, so one source
    // serves all the cases.
    const auto edited = test::RunTool("xmlstarlet", arguments);
    ASSERT_EQ(edited.exit_code, 0) << edited.output;
    const std::string expected = folder_.Write("expected.xml", edited.output);
    EXPECT_EQ(Canonical(saved), Canonical(expected)) << c.update;
    // Queries on the changed table give what they give on its saved copy.
    ASSERT_EQ(Load("v", saved), "");
    EXPECT_EQ(Xql("for $x in u//b return $x/text(), $x/position()"),
              Xql("for $x in v//b return $x/text(), $x/position()"))
        << c.update;
  }
  // A target whose variable only its own expression names has no node: the
  // update fails and changes nothing.
  ASSERT_EQ(Load("u", source), "");
  // Only a failure is asked for, not a certain code; the save below then shows that u still equals
  // its source.
  EXPECT_NE(Xql("for $a in u/r/a insert '<e>z</e>' into $a or $i in p/x"), "");
  const std::string saved = folder_ / "u.xml";
  ASSERT_EQ(Xql("save u into '" + saved + "'"), "");
  EXPECT_EQ(Canonical(saved), Canonical(source));
}

// Found by the statement fuzzer: the rows after an attribute are its
// element's, so a replacement of the attribute takes none of them with it,
// and the targets among them are still there to be replaced.
TEST_F(XqueryTest, AReplacedAttributeTakesNoRowOfItsElementWithIt) {
  MakeTablesTAndX("<r><a k=\"2\"><b>3</b><c>x</c></a></r>");
  // The targets are the attribute k and the elements b and c, so three f are expected.
  ASSERT_EQ(Xql("for $a in x/r/a replace $a// with '<f/>'"), "");
  // Five rows are left, of which three are the f. Rows of level 0 are kept out of the answer.
  EXPECT_EQ(Sql("select level from x where level > 0"), "1\n2\n2\n3\n3\n");
  EXPECT_EQ(Xql("for $f in x//f return $f/name()"), "f\nf\nf\n");
}

TEST_F(XqueryTest, ReturnAggregatesAndDistinctWorkOnTheResultRows) {
  // The values hold a repeat, an empty element and the two-digit 10, so that duplicates, empty
  // values and lengths each make a difference below.
  ASSERT_EQ(Load("r", folder_.Write("r.xml", "<r><v>3</v><v>1</v><v>3</v><v/><v>10</v></r>")), "");
  // Aggregates of RETURN land in the first row; the other rows keep their values.
  EXPECT_EQ(Xql("for $v in r/r/v return count($v/text())"), "5\n1\n3\n\n10\n");
  // Here the values are numbers, so the 10 wins; it replaces the 3 of the first row, and the rows
  // after it stay as they were.
  EXPECT_EQ(Xql("for $v in r/r/v return max($v/number())"), "10\n1\n3\n\n10\n");
  // Of equal values the first one stays in its place. The empty value counts as one of its own and
  // is kept.
  EXPECT_EQ(Xql("for $v in r/r/v return distinct $v/text()"), "3\n1\n\n10\n");
  EXPECT_EQ(Xql("for $v in distinct r/r/v return $v/text()"), "3\n1\n\n10\n");
  // The longest text has two characters; the count is that of the result rows.
  EXPECT_EQ(Xql("for $r in r/r where max($r/v/text()) = 2 return count($r/v)"), "1\n");
  // There is no w below r, so the min has no value and its column is empty; the row is still
  // returned.
  EXPECT_EQ(Xql("let $m := min(r/r/w) for $r in r/r return $r/name(), $m"), "r\t\n");
  // The comparison with null holds because one of the five v is empty. The predicate last() then
  // picks the fifth, 10.
  EXPECT_EQ(Xql("for $r in r/r where $r/v = null return $r/v[last()]/text()"), "10\n");
  // A number beyond the 64-bit range is a literal like any other.
  EXPECT_EQ(Xql("for $v in r/r/v where $v/number() < 7777777777777777777777.5 return $v/text()"), "3\n1\n3\n10\n");
}

TEST_F(XqueryTest, SqlRowsBecomeRowElementsWithTheirColumns) {
  ASSERT_TRUE(db_.ExecSql("create table items (x int, y varchar(10), ok bool, d date)"));
  ASSERT_TRUE(db_.ExecSql("insert into items values (1, 'a''b', true, '01/02/2020')"));
  // The columns that are left out are NULL, which gives an empty text for y and d in the second
  // row.
  ASSERT_TRUE(db_.ExecSql("insert into items (x, ok) values (2, false)"));
  // A row turns into an element named after its table, with one child element for each column, and
  // the position counts the rows: 1 and 2.
  EXPECT_EQ(Xql("for $r in (select x, y, ok, d from items) return $r/name(), $r/position(), $r/x/text(), "
                "$r/y/text(), $r/ok/text(), $r/d/text()"),
            "items\t1\t1\ta'b\ttrue\t01/02/2020\nitems\t2\t2\t\tfalse\t\n");
  EXPECT_EQ(Xql("for $r in (select x from items where x > 1) return $r"), "<items><x>2</x></items>\n");
  // A subselect without rows is no error: the variable gets no binding and the query no row.
  EXPECT_EQ(Xql("for $r in (select x from items where x > 5) return $r"), "");
  EXPECT_EQ(Xql("for $r in (select nothing from items) return $r"), "error 133");
  // A subselect as a value: the texts of its first column joined, or the last number.
  EXPECT_EQ(Xql("for $r in (select x from items) where $r/x = (select max(x) from items) return $r/x/text()"), "2\n");
  EXPECT_EQ(Xql("for $r in (select x from items) where $r/x = 1 return (select y from items)"), "a'b\n");
  ASSERT_TRUE(db_.ExecSql("select count(*) from QSYS_TABLE_INFO"));
  db_.MoveFirst();
  // The row elements of the queries above need a place while a query runs; the count shows that
  // nothing of it stays, also after the query that failed.
  EXPECT_EQ(db_.GetInt(1), 1);  // only the SQL table
  db_.CloseCursor();
}

TEST_F(XqueryTest, AQueryAfterAnSqlChangeOfTheNodeRowsSeesTheChange) {
  ASSERT_EQ(Load("c", folder_.Write("c.xml", "<r><a>1</a><a>3</a></r>")), "");
  // Asked before the change, so that anything the query keeps for finding nodes by value has been
  // built from the old values.
  EXPECT_EQ(Xql("for $a in c/r/a where $a = '1' return $a/text()"), "1\n");
  // Writes to the node rows by plain SQL, past the XML language. The level of r is 1 and that of
  // the a elements 2, so exactly the first a goes from 1 to 2.
  ASSERT_TRUE(db_.ExecSql("update c set VALUE = '2' where LEVEL = 2 and VALUE = '1'")) << db_.GetLastError();
  EXPECT_EQ(Xql("for $a in c/r/a where $a = '1' return $a/text()"), "");
  EXPECT_EQ(Xql("for $a in c/r/a where $a = '2' return $a/text()"), "2\n");
}

// After random updates a table answers as its saved and reloaded copy does.
TEST_F(XqueryTest, RandomUpdatesKeepTheNodeModel) {
  // Twelve a elements with k running through 0, 1 and 2, each with a b of its own and a further b
  // inside c, so that m//b meets b on two levels.
  std::string doc = "<r>";
  for (int i = 0; i < 12; ++i)
    doc += "<a k=\"" + std::to_string(i % 3) + "\"><b>" + std::to_string(i) + "</b><c><b>x</b></c></a>";
  doc += "</r>";
  ASSERT_EQ(Load("m", folder_.Write("m.xml", doc)), "");
  // The updates undo and feed one another: c is renamed to e, e is replaced or deleted, g is
  // inserted and deleted. A later round may therefore find no target, and it must still succeed.
  const char* const updates[] = {
      "for $a in m/r/a[@k = '1'] delete $a/b",
      "for $a in m/r/a[2] insert '<b>new</b><d/>' before $a/c",
      "for $a in m/r/a rename $a/c to e",
      "for $a in m/r/a[1] insert '<h>1</h>' after $a",
      "for $a in m/r/a[3] replace $a/e with '<f><b>y</b></f>'",
      "for $a in m/r/a[@k = '2'] replace $a/children() with '<g/>'",
      "for $a in m/r/a insert attribute('k', 'z') into $a",
      "for $e in m//e delete $e/b, $e",
      "for $a in m/r/a[4] insert '<a k=\"9\"/>' after $a",
      "for $a in m/r/a delete $a/g",
  };
  const char* const queries[] = {
      "for $x in m//b return $x/text(), $x/position(), $x/node()",
      "for $a in m/r/a return $a/@k/text(), $a/position(), count($a/b), $a",
      "for $x in m//* return $x/name(), $x/position()",
  };
  unsigned seed = 7;
  for (int round = 0; round < 30; ++round) {
    // A generator with a fixed start, so that each run makes the same 30 updates and a failure can
    // be repeated. The unsigned product wraps by rule, and the choice is made from the upper bits.
    seed = seed * 1103515245u + 12345u;
    const char* update = updates[(seed >> 16) % (sizeof updates / sizeof *updates)];
    ASSERT_EQ(Xql(update), "") << update;
    const std::string saved = folder_ / "m-saved.xml";
    // The table m is changed further from round to round, while the copy is made anew from the
    // saved file each time. A wrong position or link is thus noticed in the round that makes it,
    // before later updates cover it.
    ASSERT_EQ(Xql("save m into '" + saved + "'"), "");
    ASSERT_EQ(Load("copy", saved), "");
    for (const char* query : queries) {
      std::string copyQuery = query;
      // Only the two characters " m" are replaced and the slashes stay, so " m//b" becomes "
      // copy//b". Nothing is left for the search to find again, which ends the loop.
      for (size_t at;
           (at = copyQuery.find(" m/")) != std::string::npos || (at = copyQuery.find(" m//")) != std::string::npos;)
        copyQuery.replace(at, 2, " copy");
      // Both queries are run also for the one that returns node(), although its rows are not
      // compared.
      std::string ours = Xql(query);
      std::string theirs = Xql(copyQuery);
      // Node ids differ between the copy and the changed table.
      if (std::string(query).find("node()") != std::string::npos) continue;
      EXPECT_EQ(ours, theirs) << update << " then " << query;
    }
  }
}

// Key look-ups find their nodes by path and value: below the current node of
// another variable only, each FOR node once, in document order, also for
// values longer than an index key and after the values changed.
TEST_F(XqueryTest, KeyLookupsByValueAgreeWithXpath) {
  // 300 bytes, more than an index key holds.
  const std::string longKey(300, 'k');
  // Each part is a trap for a look-up by value. T0 and T1 share the Nr values, so the table has to
  // be respected. The second record of T0 has the Nr 2 twice and must come once. T1 holds a record
  // inside a group, which $b/record does not reach but //record does. The two long values of T2
  // agree in their first 300 bytes, so a shortened key cannot tell them apart.
  const std::string doc =
      "<tables>"
      "<table name=\"T0\"><record><Nr>1</Nr><Text>a</Text></record>"
      "<record><Nr>2</Nr><Text>b</Text><Nr>2</Nr></record><record><Nr>1</Nr><Text>c</Text></record>"
      "</table>"
      "<table name=\"T1\"><record><Nr>1</Nr><Text>d</Text></record>"
      "<record id=\"7\"><Nr>2</Nr><Text>e</Text></record>"
      "<group><record><Nr>1</Nr><Text>deep</Text></record></group></table>"
      "<table name=\"T2\"><record><Nr>" +
      longKey + "</Nr><Text>long</Text></record><record><Nr>" + longKey +
      "x</Nr><Text>longer</Text></record></table>"
      "</tables>";
  const std::string file = folder_.Write("keys.xml", doc);
  ASSERT_EQ(Load("k", file), "");
  struct Case {
    std::string query;
    std::string xpath;
  };
  // The common start of the queries with two variables, which ends where the name of the table
  // follows.
  const std::string below = "for $b in k/tables/table, $t in $b/record where $b/@name = ";
  // Most pairs ask for the text of the records found. The one that returns $n/position() is
  // compared with a count instead: the Nr with the value 2 stands first in its record, and there
  // is one such node in T1, so both sides give 1. The condition on the outer variable also comes
  // second once, since the order of the terms must not matter.
  const Case cases[] = {
      {below + "'T0' and $t/Nr = '1' return $t/Text/text()", "/tables/table[@name='T0']/record[Nr='1']/Text/text()"},
      {below + "'T0' and $t/Nr = '2' return $t/Text/text()", "/tables/table[@name='T0']/record[Nr='2']/Text/text()"},
      {below + "'T1' and $t/Nr = '1' return $t/Text/text()", "/tables/table[@name='T1']/record[Nr='1']/Text/text()"},
      {below + "'T1' and $t/Nr/text() = '2' return $t/Text/text()",
       "/tables/table[@name='T1']/record[Nr='2']/Text/text()"},
      {below + "'T1' and $t/@id = '7' return $t/Text/text()", "/tables/table[@name='T1']/record[@id='7']/Text/text()"},
      {below + "'T1' and $t/Nr = '3' return $t/Text/text()", "/tables/table[@name='T1']/record[Nr='3']/Text/text()"},
      {below + "'T2' and $t/Nr = '" + longKey + "' return $t/Text/text()",
       "/tables/table[@name='T2']/record[Nr='" + longKey + "']/Text/text()"},
      {"for $b in k/tables/table, $t in $b/record where $t/Nr = '1' and $b/@name = 'T0' return $t/Text/text()",
       "/tables/table[@name='T0']/record[Nr='1']/Text/text()"},
      {"for $b in k/tables/table, $n in $b/record/Nr where $b/@name = 'T1' and $n = '2' return $n/position()",
       "count(/tables/table[@name='T1']/record/Nr[. = '2'])"},
      {"for $r in k/tables/table/record where $r/Nr = '1' return $r/Text/text()",
       "/tables/table/record[Nr='1']/Text/text()"},
      {"for $r in k/tables/table/record where $r/Nr in ('2') return $r/Text/text()",
       "/tables/table/record[Nr='2']/Text/text()"},
      {"for $r in k/tables/table/record where $r/Nr = '2' and $r/@id = '7' return $r/Text/text()",
       "/tables/table/record[Nr='2' and @id='7']/Text/text()"},
      {"for $r in k//record where $r/Nr = '1' return $r/Text/text()", "//record[Nr='1']/Text/text()"},
      {"for $r in k//record where $r/Text = 'deep' return $r/Nr/text()", "//record[Text='deep']/Nr/text()"},
      {"for $r in k/tables/table/record where $r/Nr = '" + longKey + "x' return $r/Text/text()",
       "/tables/table/record[Nr='" + longKey + "x']/Text/text()"},
  };
  for (const Case& c : cases) {
    std::string expected = XPath(file, c.xpath);
    // A search without a hit, such as Nr = '3' in T1, gives a message from xmllint but no row from
    // the query.
    if (expected == "XPath set is empty\n") expected.clear();
    EXPECT_EQ(Xql(c.query), expected) << c.query;
  }

  // After changes of the values the look-ups answer as a reloaded copy does.
  const std::string lookups[] = {
      below + "'T0' and $t/Nr = '1' return $t/Text/text()",
      below + "'T1' and $t/Nr = '2' return $t/Text/text()",
      "for $r in k/tables/table/record where $r/Nr = '1' return $r/Text/text()",
      "for $n in k/tables/table/record/Nr return $n/text()",
  };
  // Saves k, loads it as kc and puts the same look-ups to both. The copy has no history, so a
  // difference means that something kept for k is out of date. An ASSERT in here leaves only the
  // lambda, and the test goes on with its next step.
  const auto agreeWithCopy = [&](const std::string& change) {
    const std::string saved = folder_ / "k-saved.xml";
    ASSERT_EQ(Xql("save k into '" + saved + "'"), "");
    ASSERT_EQ(Load("kc", saved), "");
    for (const std::string& query : lookups) {
      std::string copy = query;
      // The blank in front and the slash behind make sure that only the table name is met. The
      // result " kc/" does not match again, so the loop ends.
      for (size_t at; (at = copy.find(" k/")) != std::string::npos;) copy.replace(at, 3, " kc/");
      EXPECT_EQ(Xql(query), Xql(copy)) << change << " then " << query;
    }
  };
  ASSERT_EQ(Xql("for $n in k/tables/table/record/Nr where $n = '2' replace $n/text() with '1'"), "");
  agreeWithCopy("replace");
  // Both Nr of the second record are now 1. The record joins a and c in the answer, and it comes
  // once although two of its nodes match.
  EXPECT_EQ(Xql(lookups[0]), "a\nb\nc\n");
  // The Nr of a plain record are on level 4, below tables, table and record. The one inside the
  // group is on level 5 and keeps its 1.
  ASSERT_TRUE(db_.ExecSql("update k set VALUE = '2' where LEVEL = 4 and VALUE = '1'")) << db_.GetLastError();
  agreeWithCopy("update");
  // In T1 both direct records have gone from 1 to 2 by now, the second through the replacement and
  // the first with it through this update.
  EXPECT_EQ(Xql(lookups[1]), "d\ne\n");
  // A table made again under the same name is ranked anew.
  ASSERT_EQ(Load("k", folder_.Write("k2.xml",
                                    "<tables><table name=\"T1\"><record><Nr>2</Nr><Text>f</Text></record>"
                                    "<record><Nr>2</Nr><Text>g</Text></record></table></tables>")),
            "");
  // Answers from the dropped table would be d and e.
  EXPECT_EQ(Xql(lookups[1]), "f\ng\n");
}

// A nested query as a source: the XML text that it returns becomes nodes.
TEST_F(XqueryTest, NestedQueriesReturnXmlTextAsSources) {
  const std::string file = folder_.Write("catalog.xml", kCatalog);
  ASSERT_EQ(Load("cat", file), "");
  std::string titles = XPath(file, "/catalog/book[price > 10]/title/text()");
  // xmllint prints the ampersand of the third title escaped, while the query gives the character.
  titles.replace(titles.find("&amp;"), 5, "&");
  EXPECT_EQ(Xql("for $t in (for $b in cat/catalog/book where $b/price > 10 return $b/title) return $t/text()"), titles);
  // The inner query may use the name $b again; bound twice in one query the same name is an error.
  // The inner title of the book's part is not returned, because $b/title reaches only children.
  EXPECT_EQ(Xql("for $b in (for $b in cat/catalog/book return $b) where $b/@lang = 'en' return $b/title/text()"),
            "M\xc3\xbcller & Co\n");
  // The outer parentheses belong to count and the inner ones mark the nested query. The single
  // catalog makes it one row.
  EXPECT_EQ(Xql("let $n := count((for $b in cat/catalog/book return $b/tag)) for $c in cat/catalog return $n"),
            XPath(file, "count(/catalog/book/tag)"));
  // The texts of the rows are one stream: a tag may open in one and close in another.
  ASSERT_EQ(Load("s", folder_.Write("s.xml", "<s><p>&lt;x&gt;</p><p>in</p><p>&lt;/x&gt;</p></s>")), "");
  // The three rows give "<x>", "in" and "</x>"; none of them is XML alone, but together they are
  // one element x.
  EXPECT_EQ(Xql("for $x in (for $p in s/s/p return $p/text()) return $x/text()"), "in\n");
  EXPECT_EQ(Xql("for $t in (for $b in cat/catalog/book where $b/price > 100 return $b) return $t"), "");
  // A number column cannot be read as XML and gives 815; a text that does not parse gives 814, as
  // in the next check.
  EXPECT_EQ(Xql("for $t in (for $b in cat/catalog/book return $b/price/number()) return $t"), "error 815");
  // "Müller & Co" as text is no XML.
  EXPECT_EQ(Xql("for $t in (for $b in cat/catalog/book return $b/title/text()) return $t"), "error 814");
  // A nested query that is used as a source may only read: a delete in it is 264 and an insert
  // 285.
  EXPECT_EQ(Xql("for $t in (for $b in cat/catalog/book delete $b) return $t"), "error 264");
  EXPECT_EQ(Xql("for $t in (for $b in cat/catalog/book insert '<a/>' into $b) return $t"), "error 285");
  ASSERT_TRUE(db_.ExecSql("select count(*) from QSYS_TABLE_INFO"));
  db_.MoveFirst();
  EXPECT_EQ(db_.GetInt(1), 2);  // only cat and s: no temporary table remains
  db_.CloseCursor();
}

// SQL subselects as IN lists and as new nodes; INSERT INTO a table from a
// subselect of either kind.
TEST_F(XqueryTest, SubselectsGiveValuesAndNewNodes) {
  const std::string file = folder_.Write("catalog.xml", kCatalog);
  ASSERT_EQ(Load("cat", file), "");
  ASSERT_TRUE(db_.ExecSql("create table ids (x varchar(4), n int)"));
  ASSERT_TRUE(db_.ExecSql("insert into ids values ('1', 1)"));
  ASSERT_TRUE(db_.ExecSql("insert into ids values ('3', 2)"));
  // This row has no x, so the lists below contain a NULL next to '1' and '3'.
  ASSERT_TRUE(db_.ExecSql("insert into ids (n) values (3)"));
  EXPECT_EQ(Xql("for $b in cat/catalog/book where $b/@id in (select x from ids) return $b/title/text()"),
            "Dune\nM\xc3\xbcller & Co\n");
  // The NULL in the list does not spoil NOT IN. Under the rules of SQL the comparison with it
  // would be unknown and no book would pass; here the second book is returned, as XPath returns
  // it.
  EXPECT_EQ(Xql("for $b in cat/catalog/book where $b/@id not in (select x from ids) return $b/title/text()"),
            XPath(file, "/catalog/book[@id != '1' and @id != '3']/title/text()"));
  // Without rows IN is false and NOT IN true.
  EXPECT_EQ(Xql("for $b in cat/catalog/book where $b/@id not in (select x from ids where n > 5) return $b"),
            Xql("for $b in cat/catalog/book return $b"));
  // The subselect names no variable, and its value of 3 counts the row without x too.
  EXPECT_EQ(Xql("for $b in cat/catalog/book[1] return (select count(*) from ids), $b/@id/text()"), "3\t1\n");

  const char* const doc = "<r><a><b>1</b></a><a><b>2</b></a></r>";
  const std::string source = folder_.Write("src.xml", doc);
  struct Case {
    const char* update;
    std::vector<std::string> edit;
  };
  // Each row of a subselect becomes an element ids with its columns as children, so two rows
  // inserted after a[2] are built as two neighbours, the second placed after the first. In the
  // last case the subselect has no rows, and the counterpart deletes a path that does not exist,
  // which gives back the source unchanged.
  const Case cases[] = {
      {"for $a in u/r/a[1] insert (select x from ids where n = 2) into $a",
       {"-s", "/r/a[1]", "-t", "elem", "-n", "ids", "-v", "", "-s", "/r/a[1]/ids", "-t", "elem", "-n", "x", "-v", "3"}},
      {"for $a in u/r/a[2] insert (select x, n from ids where n < 3) after $a",
       {"-a", "/r/a[2]",   "-t", "elem", "-n", "ids",       "-v", "",     "-a", "/r/ids",    "-t", "elem",
        "-n", "ids",       "-v", "",     "-s", "/r/ids[1]", "-t", "elem", "-n", "x",         "-v", "1",
        "-s", "/r/ids[1]", "-t", "elem", "-n", "n",         "-v", "1",    "-s", "/r/ids[2]", "-t", "elem",
        "-n", "x",         "-v", "3",    "-s", "/r/ids[2]", "-t", "elem", "-n", "n",         "-v", "2"}},
      {"for $a in u/r/a replace $a/b with (for $b in cat/catalog/book[2] return $b/title)",
       {"-r", "/r/a/b", "-v", "title", "-u", "/r/a/title", "-v", "Emma"}},
      {"for $a in u/r/a[1] insert (select x from ids where n > 5) into $a", {"-d", "/r/nothing"}},
  };
  for (const Case& c : cases) {
    // Loaded again each time, since each case describes its edit against the untouched source.
    ASSERT_EQ(Load("u", source), "");
    ASSERT_EQ(Xql(c.update), "") << c.update;
    const std::string saved = folder_ / "u.xml";
    ASSERT_EQ(Xql("save u into '" + saved + "'"), "");
    std::vector<std::string> arguments = {"ed"};
    arguments.insert(arguments.end(), c.edit.begin(), c.edit.end());
    arguments.push_back(source);
    const auto edited = test::RunTool("xmlstarlet", arguments);
    ASSERT_EQ(edited.exit_code, 0) << edited.output;
    const std::string expected = folder_.Write("expected.xml", edited.output);
    EXPECT_EQ(Canonical(saved), Canonical(expected)) << c.update;
  }
  // Row elements go on from the last top node's position.
  ASSERT_EQ(Load("u", source), "");
  EXPECT_EQ(Xql("insert into u (select x from ids where n < 3)"), "");
  // The element r already holds position 1, so the two rows get 2 and 3 although no ids stood
  // there before. Documents inserted as text start at 1 again instead.
  EXPECT_EQ(Xql("for $i in u/ids return $i/position(), $i/x/text()"), "2\t1\n3\t3\n");
  EXPECT_EQ(Xql("insert into u (for $b in cat/catalog/book[1] return $b/title)"), "");
  EXPECT_EQ(Xql("for $t in u/title return $t/text()"), "Dune\n");
  // The rows of a nested query have to be XML text here as well; numbers are refused with 815.
  EXPECT_EQ(Xql("insert into u (for $b in cat/catalog/book return $b/@id/number())"), "error 815");
}

// The same statements over the same rows in SQLite: each row's values with
// tabs between them, NULL as nothing.
std::string JudgeRows(sqlite3* judge, const std::string& sql) {
  std::string out;
  sqlite3_stmt* statement = nullptr;
  EXPECT_EQ(sqlite3_prepare_v2(judge, sql.c_str(), -1, &statement, nullptr), SQLITE_OK) << sql;
  // A statement that could not be prepared is null, so the loop is passed over and only the
  // expectation above reports it. Finalizing a null statement does nothing.
  while (statement && sqlite3_step(statement) == SQLITE_ROW) {
    for (int c = 0; c < sqlite3_column_count(statement); ++c) {
      if (c) out += '\t';
      // SQLite hands out a null pointer for NULL. Its tab is already written, so the column keeps
      // its place, as it does in Rows.
      if (const unsigned char* text = sqlite3_column_text(statement, c)) out += reinterpret_cast<const char*>(text);
    }
    out += '\n';
  }
  sqlite3_finalize(statement);
  return out;
}

// Subselects that name variables of the query around them run for each
// binding of those variables: SQL subselects as values, IN lists and
// sources, judged by SQLite; nested queries as sources, judged by xmllint.
// A variable of the query around a subselect, standing alone as the
// subselect's item, is read from its binding: it has no FROM position there.
TEST_F(XqueryTest, AnOuterVariableAsASubselectItemIsNoPositionOfItsRows) {
  // One row is enough, since the question is only whether the subselect can be read and run with
  // $a as its item.
  ASSERT_EQ(Sql("create table t (a int, f bool)"), "");
  ASSERT_EQ(Sql("insert into t values (1, true)"), "");
  ASSERT_EQ(Xql("create table x"), "");
  ASSERT_EQ(Xql("insert into x '<r><a k=\"1\"><b>1</b></a><a k=\"2\"><b>3</b></a></r>'"), "");
  for (const char* statement : {
           "for $a in x/r/a where $a/@k in (select $a from t where f = true) return $a/b/text()",
           "for $a in x/r/a where $a/@k in (select $a from t) return $a/b/text()",
           "for $a in x/r/a return $a/@k, (select $a from t where a = 1)",
       }) {
    const std::string rows = Xql(statement);
    // The rows themselves are left open; the check is that the answer does not begin with "error".
    EXPECT_NE(rows.rfind("error", 0), 0u) << statement << ": " << rows;
  }
}

TEST_F(XqueryTest, SubselectsOverOuterVariablesRunPerBinding) {
  const std::string file = folder_.Write("catalog.xml", kCatalog);
  ASSERT_EQ(Load("cat", file), "");
  // The first book has two reviews, the second none and the third one, which covers several rows,
  // no row and a single row per binding. The m elements give values to compare with, one of which
  // contains a quote.
  const std::string reviews =
      folder_.Write("rev.xml",
                    "<reviews><r book=\"1\" stars=\"5\">great</r><r book=\"3\" stars=\"2\">meh</r>"
                    "<r book=\"1\" stars=\"3\">ok</r><m>it's</m><m>x</m><m>none</m></reviews>");
  ASSERT_EQ(Load("rev", reviews), "");
  sqlite3* judge = nullptr;
  ASSERT_EQ(sqlite3_open(":memory:", &judge), SQLITE_OK);
  const char* const rows[] = {
      "create table s (id varchar(4), n int, note varchar(20))",
      "insert into s values ('1', 10, 'it''s')",
      "insert into s values ('1', 11, 'x')",
      "insert into s values ('3', 30, 'y')",
      "insert into s (n, note) values (40, 'z')",
  };
  // The same statements fill both databases, so the rows of s cannot drift apart. The last one has
  // no id and must not match any book.
  for (const char* row : rows) {
    ASSERT_TRUE(db_.ExecSql(row)) << row;
    ASSERT_EQ(sqlite3_exec(judge, row, nullptr, nullptr, nullptr), SQLITE_OK) << row;
  }
  // SQLite cannot read the XML tables, so the books and the m elements are written out here as
  // plain tables. They have to follow the catalog and the reviews when those change.
  ASSERT_EQ(sqlite3_exec(judge,
                         "create table books (id text, title text);"
                         "insert into books values ('1', 'Dune'), ('2', 'Emma'), ('3', 'M\xc3\xbcller & Co');"
                         "create table m (v text); insert into m values ('it''s'), ('x'), ('none');",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  struct Case {
    const char* ours;
    const char* theirs;
  };
  // The SQL on the right spells out what a subselect gives in each place. As a value its texts are
  // joined without a separator, hence group_concat with ''; under LET the elements' texts are
  // joined with a blank. The position of a row is the number of rows of the same id up to it. A
  // sum over a subselect has six decimals, hence printf with %f.
  const Case cases[] = {
      {"for $b in cat/catalog/book return $b/@id/text(), (select note from s where id = $b/@id/text())",
       "select id, (select group_concat(note, '') from s where s.id = b.id) from books b"},
      {"for $b in cat/catalog/book where (select max(n) from s where id = $b/@id) > 10 return $b/title/text()",
       "select title from books b where (select max(n) from s where s.id = b.id) > 10"},
      {"for $b in cat/catalog/book where 'x' in (select note from s where id = $b/@id) return $b/title/text()",
       "select title from books b where 'x' in (select note from s where s.id = b.id)"},
      {"for $b in cat/catalog/book, $s in (select n, note from s where id = $b/@id) "
       "return $b/title/text(), $s/note/text(), $s/position()",
       "select title, note, (select count(*) from s t where t.id = s.id and t.rowid <= s.rowid) "
       "from books b join s on s.id = b.id order by b.rowid, s.rowid"},
      // Under LET each column value is an element of its own.
      {"for $b in cat/catalog/book let $t := sum((select n from s where id = $b/@id)) return $b/@id/text(), $t",
       "select id, printf('%f', (select total(n) from s where s.id = b.id)) from books b"},
      {"for $b in cat/catalog/book let $t := (select n from s where id = $b/@id) let $c := count($t) return $t/text(), "
       "$c",
       "select (select group_concat(n, ' ') from s where s.id = b.id), (select count(*) from s where s.id = b.id) "
       "from books b"},
      // A quote inside a value is data; a missing value is NULL, which
      // matches no row (a NULL id included).
      {"for $m in rev/reviews/m return $m/text(), (select id from s where note = $m/text())",
       "select v, (select id from s where note = v) from m"},
      {"for $b in cat/catalog/book return $b/@id/text(), (select note from s where id = $b/@nothing)",
       "select id, null from books"},
      // An outer variable two queries up.
      {"for $b in cat/catalog/book, $x in (for $y in rev/reviews/r, $t in (select note from s where id = $b/@id "
       "and n > $y/@stars/number() * 2) return $t) return $b/@id/text(), $x/note/text()",
       "select b.id, s.note from books b, (select 5 as stars union all select 2 union all select 3) r, s "
       "where s.id = b.id and s.n > r.stars * 2 order by b.rowid, r.rowid, s.rowid"},
  };
  for (const Case& c : cases) EXPECT_EQ(Xql(c.ours), JudgeRows(judge, c.theirs)) << c.ours;
  sqlite3_close(judge);

  std::string nested;
  std::string counted;
  std::string joined;
  // Builds three expected answers from xmllint, book by book: nested has one line per review,
  // joined one line per book with its reviews run together, and counted one line per book with the
  // number of reviews.
  for (const char* id : {"1", "2", "3"}) {
    const std::string texts = XPath(reviews, std::string("/reviews/r[@book = '") + id + "']/text()");
    joined += std::string(id) + "\t";
    // For the second book xmllint reports an empty set. That message is not a review, so the loop
    // is not entered; nested gets no line for the book, and joined keeps the line "2\t".
    for (size_t at = 0, end;
         texts.find("empty") == std::string::npos && (end = texts.find('\n', at)) != std::string::npos; at = end + 1) {
      nested += std::string(id) + "\t" + texts.substr(at, end - at) + "\n";
      joined += texts.substr(at, end - at);
    }
    joined += "\n";
    // The tool ends the count with a newline of its own, so none is added.
    counted += std::string(id) + "\t" + XPath(reviews, std::string("count(/reviews/r[@book = '") + id + "'])");
  }
  EXPECT_EQ(Xql("for $b in cat/catalog/book, $r in (for $x in rev/reviews/r where $x/@book = $b/@id return $x) "
                "return $b/@id/text(), $r/text()"),
            nested);
  EXPECT_EQ(Xql("for $b in cat/catalog/book, $r in (for $x in (for $y in rev/reviews/r where $y/@book = $b/@id "
                "return $y) return $x) return $b/@id/text(), $r/text()"),
            nested);
  EXPECT_EQ(Xql("for $b in cat/catalog/book let $c := count((for $x in rev/reviews/r where $x/@book = $b/@id "
                "return $x)) return $b/@id/text(), $c"),
            counted);
  // A LET over a subselect gives an element for each column, and a NULL column gives an empty one.
  EXPECT_EQ(Xql("let $t := (select note, id from s where n = 40) for $b in cat/catalog/book[1] return $t"),
            "<note>z</note><id></id>\n");
  // A nested query as a value (its texts joined, or its last number) and as
  // an IN list.
  EXPECT_EQ(Xql("for $b in cat/catalog/book return $b/@id/text(), "
                "(for $r in rev/reviews/r where $r/@book = $b/@id return $r/text())"),
            joined);
  EXPECT_EQ(Xql("for $b in cat/catalog/book where 'ok' in (for $r in rev/reviews/r where $r/@book = $b/@id "
                "return $r/text()) return $b/title/text()"),
            "Dune\n");
  // As a number a nested query counts with its last row. The first book has the stars 5 and 3 and
  // is compared as 3; the third has 2 and is the one found.
  EXPECT_EQ(Xql("for $b in cat/catalog/book where (for $r in rev/reviews/r where $r/@book = $b/@id "
                "return $r/@stars/number()) = 2 return $b/title/text()"),
            "M\xc3\xbcller & Co\n");
  EXPECT_EQ(Xql("for $b in cat/catalog/book return (for $r in (select note from s where id = $b/@id) "
                "return $r/note/text())"),
            "it'sx\n\ny\n");
  // A subselect in a predicate; one that names no variable beside it.
  EXPECT_EQ(Xql("for $c in cat/catalog, $b in $c/book[@id = (select id from s where n = 30)] return $b/@id/text()"),
            "3\n");
  // In its own source $b is not bound yet, which is 253; a name that is bound nowhere is 211.
  EXPECT_EQ(Xql("for $b in (for $x in rev/reviews/r where $x/@book = $b/@id return $x) return $b"), "error 253");
  EXPECT_EQ(Xql("for $b in cat/catalog/book return (select n from s where id = $q)"), "error 211");
  // Sixteen subselects in a statement, nested ones and those of a
  // parenthesised condition counted once each; a seventeenth is 19.
  std::string sixteen = "for $b in cat/catalog/book[1] where ((select n from s where n = 40) = 40) return 1";
  std::string row = "1";
  // With the select in the condition these 13 make 14 subselects. The nested query appended after
  // the loop and the select inside it bring the total to 16.
  for (int i = 0; i < 13; ++i) {
    sixteen += ", (select n from s where n = 30)";
    row += "\t30";
  }
  sixteen += ", (for $r in rev/reviews/r where $r/@stars = (select n - 35 from s where n = 40) return $r/text())";
  // The last column takes the review whose stars are 40 - 35 = 5, which is "great".
  EXPECT_EQ(Xql(sixteen), row + "\tgreat\n");
  // The new term goes in front of the first " return 1", at the end of the condition, and brings
  // the seventeenth subselect. The string itself is changed, so it is of no use as the statement
  // of sixteen afterwards.
  EXPECT_EQ(Xql(sixteen.insert(sixteen.find(" return 1"), " and 1 in (select n from s)")), "error 19");
  // The int column n is compared with the attribute as it stands, without number(), and that is
  // refused.
  EXPECT_EQ(Xql("for $b in cat/catalog/book return (select note from s where n = $b/@id)"), "error 538");
  ASSERT_TRUE(db_.ExecSql("select count(*) from QSYS_TABLE_INFO"));
  db_.MoveFirst();
  EXPECT_EQ(db_.GetInt(1), 3);  // cat, rev and s: no temporary table remains
  db_.CloseCursor();

  // New nodes per target from subselects over its own values, as
  // xmlstarlet makes them.
  ASSERT_TRUE(db_.ExecSql("create table ids (x varchar(4), n int)"));
  // Two rows share the number 2, so a subselect over n can give one row, two rows or none.
  for (const char* row :
       {"insert into ids values ('one', 1)", "insert into ids values ('two', 2)", "insert into ids values ('zwei', 2)"})
    ASSERT_TRUE(db_.ExecSql(row));
  // The third a has a b of 9, which matches no row and no book. It has to come out unchanged, also
  // from the replace, whose new content would be empty.
  const std::string source = folder_.Write("src.xml", "<r><a><b>1</b></a><a><b>2</b></a><a><b>9</b></a></r>");
  struct Update {
    const char* update;
    std::vector<std::string> edit;
  };
  // The second a matches two rows and therefore gets two ids elements, one per row. In the last
  // update the subselect is a source of its own, so a target without a row has no binding and is
  // not touched.
  const Update updates[] = {
      {"for $a in u/r/a insert (select x from ids where n = $a/b/number()) into $a",
       {"-s", "/r/a[1]",        "-t", "elem", "-n", "ids", "-v", "",
        "-s", "/r/a[1]/ids",    "-t", "elem", "-n", "x",   "-v", "one",
        "-s", "/r/a[2]",        "-t", "elem", "-n", "ids", "-v", "",
        "-s", "/r/a[2]",        "-t", "elem", "-n", "ids", "-v", "",
        "-s", "/r/a[2]/ids[1]", "-t", "elem", "-n", "x",   "-v", "two",
        "-s", "/r/a[2]/ids[2]", "-t", "elem", "-n", "x",   "-v", "zwei"}},
      {"for $a in u/r/a replace $a/b with (for $k in cat/catalog/book where $k/@id = $a/b return $k/title)",
       {"-r", "/r/a[1]/b", "-v", "title", "-u", "/r/a[1]/title", "-v", "Dune", "-r", "/r/a[2]/b", "-v", "title", "-u",
        "/r/a[2]/title", "-v", "Emma"}},
      {"for $a in u/r/a, $s in (select x from ids where n = $a/b/number() and x <> 'zwei') insert $s/x into $a",
       {"-s", "/r/a[1]", "-t", "elem", "-n", "x", "-v", "one", "-s", "/r/a[2]", "-t", "elem", "-n", "x", "-v", "two"}},
  };
  for (const Update& u : updates) {
    ASSERT_EQ(Load("u", source), "");
    ASSERT_EQ(Xql(u.update), "") << u.update;
    const std::string saved = folder_ / "u.xml";
    ASSERT_EQ(Xql("save u into '" + saved + "'"), "");
    std::vector<std::string> arguments = {"ed"};
    arguments.insert(arguments.end(), u.edit.begin(), u.edit.end());
    arguments.push_back(source);
    const auto edited = test::RunTool("xmlstarlet", arguments);
    ASSERT_EQ(edited.exit_code, 0) << edited.output;
    const std::string expected = folder_.Write("expected.xml", edited.output);
    EXPECT_EQ(Canonical(saved), Canonical(expected)) << u.update;
  }
}

// INSERT, UPDATE and DELETE in parentheses among the RETURN items change
// SQL tables once for each tuple when they name its variables, else once;
// the tables end as SQLite leaves them after the same SQL with each
// binding's values. Their value is NULL, and the statement writes.
TEST_F(XqueryTest, SqlChangesInsideAQueryRunPerTuple) {
  const std::string file = folder_.Write("catalog.xml", kCatalog);
  ASSERT_EQ(Load("cat", file), "");
  sqlite3* judge = nullptr;
  ASSERT_EQ(sqlite3_open(":memory:", &judge), SQLITE_OK);
  // Both databases start with the same empty tables; from here on they change side by side.
  for (const char* table :
       {"create table stock (id int, title varchar(40), price varchar(8))", "create table log (note varchar(20))"}) {
    ASSERT_TRUE(db_.ExecSql(table)) << table;
    ASSERT_EQ(sqlite3_exec(judge, table, nullptr, nullptr, nullptr), SQLITE_OK) << table;
  }
  struct Case {
    const char* ours;
    const char* rows;    // what the statement returns
    const char* theirs;  // the same changes, binding by binding
  };
  // The cases build on one another: the rows that the first one inserts are updated and deleted by
  // later ones, so their order matters. In the third case the insert copies the title that the
  // update before it has just set, which shows that the items of a tuple run from left to right. A
  // change has no value, so its column is empty.
  const Case cases[] = {
      {"for $b in cat/catalog/book return $b/@id/text(), (insert into stock values ($b/@id/number(), "
       "$b/title/text(), $b/price/text()))",
       "1\t\n2\t\n3\t\n",
       "insert into stock values (1, 'Dune', '12'); insert into stock values (2, 'Emma', '7.5');"
       "insert into stock values (3, 'M\xc3\xbcller & Co', '30')"},
      // Naming no variable, it runs once.
      {"for $b in cat/catalog/book return (insert into log values ('once'))", "\n\n\n",
       "insert into log values ('once')"},
      {"for $b in cat/catalog/book where $b/@lang return (update stock set title = $b/@lang/text() "
       "where id = $b/@id/number()), (insert into log select title from stock where id = $b/@id/number())",
       "\t\n\t\n",
       "update stock set title = 'de' where id = 1; insert into log select title from stock where id = 1;"
       "update stock set title = 'en' where id = 3; insert into log select title from stock where id = 3"},
      // From a nested query, over the variables of both queries.
      {"for $b in cat/catalog/book return (for $t in $b/tag return (insert into log values ($t/text())))", "\n\n\n",
       "insert into log values ('a'); insert into log values ('b'); insert into log values ('c')"},
      {"for $b in cat/catalog/book where $b/price/number() > 10 return (delete from stock where id = $b/@id/number())",
       "\n\n", "delete from stock where id = 1; delete from stock where id = 3"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Xql(c.ours), c.rows) << c.ours;
    // This is the flag of the statement just run, since the table queries below go through Sql.
    EXPECT_EQ(wrote_, true) << c.ours;
    ASSERT_EQ(sqlite3_exec(judge, c.theirs, nullptr, nullptr, nullptr), SQLITE_OK) << c.theirs;
    // The rows of log are compared in the order in which they were written, so the order of the
    // bindings counts too.
    for (const char* table : {"select id, title, price from stock order by id", "select note from log"})
      EXPECT_EQ(Sql(table), JudgeRows(judge, table)) << c.ours << " / " << table;
  }
  sqlite3_close(judge);
  // One row from the second case, two from the third and three from the fourth make 6. The query
  // only reads, and so the flag checked next is down again.
  EXPECT_EQ(Xql("for $b in cat/catalog/book return (select count(*) from log)"), "6\n6\n6\n");
  EXPECT_EQ(wrote_, false);
  // The tables that the changes name are among those that the statement
  // write-locks.
  {
    // Prepares the statement without running it, to see which tables it names. The block ends the
    // life of the prepared statement before the next ones run.
    compiled::CImdbCompiledSql road(db_.Instance());
    road.SetXquery(true);
    ASSERT_EQ(road.Prepare("for $b in cat/catalog/book return (update log set note = $b/@id/text()), "
                           "(for $t in $b/tag return (delete from stock where title = $t/text()))"),
              1);
    EXPECT_TRUE(road.Writes());
    std::vector<std::string> names;
    for (const CImdbTable* table : road.Tables()) names.emplace_back(table->name);
    // The order in which the tables are listed is not part of the check.
    std::sort(names.begin(), names.end());
    // The table cat is only read and stands in the list as well; stock is found although it is
    // named one query deeper.
    EXPECT_EQ(names, (std::vector<std::string>{"cat", "log", "stock"}));
  }

  // Where they cannot stand; a change of an XML table's rows under the query
  // that walks them; errors of the SQL statement.
  const std::pair<const char*, const char*> errors[] = {
      {"for $b in cat/catalog/book where (delete from log) return $b", "error 146"},
      {"for $b in cat/catalog/book return $b/tag[(insert into log values ('x'))]", "error 146"},
      {"for $b in (delete from log) return $b", "error 233"},
      {"for $b in cat/catalog/book replace $b/title with (delete from log)", "error 281"},
      {"for $b in cat/catalog/book insert (update log set note = 'x') into $b", "error 287"},
      {"insert into cat (delete from log)", "error 260"},
      {"for $b in cat/catalog/book return (delete from cat)", "error 83"},
      {"for $b in cat/catalog/book return (update cat set VALUE = 'x')", "error 83"},
      {"for $b in cat/catalog/book return (insert into cat (LEVEL) values (1))", "error 83"},
      {"for $b in cat/catalog/book return update log set note = 'x'", "error 223"},
      {"for $b in cat/catalog/book where select return $b", "error 223"},
      {"for $b in cat/catalog/book return (for $t in $b/tag delete $t)", "error 264"},
      {"for $b in cat/catalog/book return (insert into nothing values (1))", "error 127"},
      {"for $b in cat/catalog/book return (update log set nothing = 1)", "error 133"},
  };
  // The code depends on where the change stands: 146 in a condition or predicate, 233 as a source,
  // 281, 287 and 260 as new content of a replace, an insert or a table. Without parentheses it is
  // a syntax matter, 223. A change of cat, which the query itself walks, is 83.
  for (const auto& [statement, code] : errors) EXPECT_EQ(Xql(statement), code) << statement;
  // None of the refused statements may have done part of its work: log still has its 6 rows, and
  // the catalog below still has its titles.
  EXPECT_EQ(Sql("select count(*) from log"), "6\n");
  EXPECT_EQ(Xql("for $b in cat/catalog/book return $b/title/text()"), "Dune\nEmma\nM\xc3\xbcller & Co\n");
}

// A variable of the query, FOR or LET, at any depth, reads inside a nested
// statement as it does in a RETURN item: a LET sequence gives the texts or
// the XML text of its nodes, a LET aggregate its number. A sequence is no
// value to compare or assign in a condition.
TEST_F(XqueryTest, AVariableInsideANestedStatementGivesTheValueOfItsPath) {
  ASSERT_NO_FATAL_FAILURE(MakeTablesTAndX("<r><a k=\"1\"><b>1</b><b>two</b></a><a k=\"2\"><b>3</b><c>x</c></a></r>"));
  struct Case {
    const char* statement;
    const char* rows;  // what it returns
    const char* log;   // the rows of the log afterwards
  };
  // Over this document count(x/r/a/b) is 3 and the sum of the k is 1 + 2 = 3, so an aggregate can
  // be matched with the row 3 of t. Where a change stands in a query of two bindings, the log
  // shows two rows; where the LET lies outside, both carry the same sequence.
  const Case cases[] = {
      // A LET sequence over no node, one node and several nodes.
      {"let $b in x/r/zz return (insert into log values (1, $b/text()))", "\n", "1\t\n"},
      {"let $b in x/r/a/c return (insert into log values (1, $b/text()))", "\n", "1\tx\n"},
      {"let $b in x/r/a/b return (insert into log values (1, $b/text()))", "\n", "1\t1 two 3\n"},
      {"let $b in x/r/a/b return (insert into log values (1, $b))", "\n", "1\t<b>1</b><b>two</b><b>3</b>\n"},
      // A predicate tests the nodes that make the sequence.
      {"let $b in x/r/a[@k=1]/b return (insert into log values (1, $b/text()))", "\n", "1\t1 two\n"},
      {"let $b in x/r/a/b[. = 3] return $b, (insert into log values (1, $b/text()))", "<b>3</b>\t\n", "1\t3\n"},
      {"let $a in x/r/a[@k = 2] return $a", "<a k=\"2\"><b>3</b><c>x</c></a>\n", ""},
      {"let $b in x/r/a/b return (select $b/text() from t where a = 1)", "1 two 3\n", ""},
      {"let $b in x/r/a/c return (select a from t where a = 1 and b = (select $b/text() from t where a = 1))", "\n",
       ""},
      // A LET aggregate is a number wherever it stands.
      {"let $n := count(x/r/a/b) return (insert into log values ($n, 'n'))", "\n", "3\tn\n"},
      {"let $n := sum(x/r/a/@k) return (insert into log values ($n, 's'))", "\n", "3\ts\n"},
      {"let $n := count(x/r/a/b) return (select a + $n from t where a = 2)", "5\n", ""},
      {"let $n := count(x/r/a/b) return (select a from t where a = $n)", "3\n", ""},
      {"let $n := count(x/r/a/b) return (select a from t where a in (select a from t where a = $n))", "3\n", ""},
      {"let $n := count(x/r/a) return (insert into log values ($n, 'u')), (update log set n = $n + 7 where note = "
       "'u')",
       "\t\n", "9\tu\n"},
      {"let $n := count(x/r/a/b) return (insert into log values (3, 'w')), (update log set note = 'v' where n = $n)",
       "\t\n", "3\tv\n"},
      {"let $n := count(x/r/a/b) return (insert into log values (3, 'w')), (insert into log values (4, 'w')), "
       "(delete from log where n in (select a from t where a = $n))",
       "\t\t\n", "4\tw\n"},
      // Two deep: a LET or FOR of the outer query inside a nested query.
      {"let $b in x/r/a/b return (for $a in x/r/a return (insert into log values (2, $b/text())))", "\n",
       "2\t1 two 3\n2\t1 two 3\n"},
      {"let $n := count(x/r/a/b) return (for $a in x/r/a return (insert into log values ($n, $a/@k/text())))", "\n",
       "3\t1\n3\t2\n"},
      {"for $a in x/r/a return (let $b in $a/b return (insert into log values (4, $b/text())))", "\n\n",
       "4\t1 two\n4\t3\n"},
      {"for $a in x/r/a let $c := count($a/b) return (insert into log values ($c, $a/@k/text()))", "\n\n",
       "2\t1\n1\t2\n"},
      {"for $a in x/r/a return (let $c := count($a/b) return (select a from t where a = $c))", "2\n1\n", ""},
      {"for $a in x/r/a return (insert into log values (0, $a/@k/text())), (let $c := count($a/b) return (update log "
       "set n = $c * 10 where note = $a/@k/text()))",
       "\t\n\t\n", "20\t1\n10\t2\n"},
      // A nested select sorts as SQL does; its value is that of its last row.
      {"let $b in x/r/a/c return (select a, $b/text() from t order by a desc)", "1\n", ""},
      {"for $a in x/r/a return (select b from t where a = 1 or a = 2 order by b desc), $a/@k/text() order by 2 desc",
       "two1\t2\ntwo1\t1\n", ""},
      {"for $a in x/r/a return (for $b in $a/b return $b/text() order by 1 desc)", "two1\n3\n", ""},
      // A FOR path in a select list gives its value for each binding.
      {"for $a in x/r/a return (select $a/b/text() from t where a = 1)", "1 two\n3\n", ""},
      {"for $a in x/r/a return (select $a/c/text() from t where a = 1)", "\nx\n", ""},
  };
  for (const Case& c : cases) {
    // The log is made anew for each case, so the rows read below are those of this statement
    // alone.
    ASSERT_EQ(Sql("create table log (n int, note varchar(60))"), "") << c.statement;
    EXPECT_EQ(Xql(c.statement), c.rows) << c.statement;
    EXPECT_EQ(Sql("select n, note from log"), c.log) << c.statement;
    ASSERT_EQ(Sql("drop table log"), "") << c.statement;
  }
  ASSERT_EQ(Sql("create table log (n int, note varchar(60))"), "");
  ASSERT_EQ(Sql("insert into log values (1, '3')"), "");
  // A sequence can be inserted or selected as text, but where one value is needed, on either side
  // of a SET or in a comparison, the code is 543.
  const std::pair<const char*, const char*> errors[] = {
      {"let $b in x/r/a/b return (update log set note = $b/text())", "error 543"},
      {"let $b in x/r/a/b return (delete from log where note = $b/text())", "error 543"},
      {"let $b in x/r/a/b return (select a from t where b = $b/text())", "error 543"},
      {"let $b in x/r/a return (for $a in x/r/a return (select a from t where b = $b/b/text()))", "error 543"},
  };
  for (const auto& [statement, code] : errors) EXPECT_EQ(Xql(statement), code) << statement;
  // The row 1, '3' is still there unchanged, so the update and the delete were refused before they
  // reached it.
  EXPECT_EQ(Sql("select n, note from log"), "1\t3\n");
  // An aggregate may stand on the left of a comparison too: 3 > 1 holds for the only row, which is
  // deleted.
  EXPECT_EQ(Xql("let $n := count(x/r/a/b) return (delete from log where $n > n)"), "\n");
  EXPECT_EQ(Sql("select n, note from log"), "");
}

// A WHERE term on a LET variable filters the nodes that make its sequence,
// as it would those of a FOR variable, before they are gathered.
TEST_F(XqueryTest, AFilterOfALetVariableTestsTheNodesOfItsSequence) {
  ASSERT_NO_FATAL_FAILURE(MakeTablesTAndX("<r><a k=\"1\"><b>1</b><b>two</b></a><a k=\"2\"><b>3</b><c>x</c></a></r>"));
  // The condition works on single nodes, so the sequence shrinks while its row stays: with b in
  // '1' and 'two' the third node falls out. A condition on count($b) speaks of the whole sequence
  // and leaves it as it is. Below a FOR the filter is applied for each binding on its own.
  const std::pair<const char*, const char*> cases[] = {
      {"let $b in x/r/a/b where $b/text() in (select b from t where a < 3) return $b", "<b>1</b><b>two</b>\n"},
      {"let $b in x/r/a/b where $b in (select b from t where a <> 2) return $b", "<b>1</b><b>3</b>\n"},
      // A LET over no node still makes its one row.
      {"let $b in x/r/a/b where $b/text() in (select b from t where a = 9) return $b", "\n"},
      {"let $b in x/r/a/b where $b/text() = (select b from t where a = 2) return $b", "<b>two</b>\n"},
      {"let $b in x/r/a/b where count($b) > 0 return $b", "<b>1</b><b>two</b><b>3</b>\n"},
      {"let $b in x/r/a/b where $b/text() in (select b from t where a < 3) or $b/text() = (select b from t where a = "
       "3) return $b",
       "<b>1</b><b>two</b><b>3</b>\n"},
      {"for $a in x/r/a let $b in $a/b where $b/text() in (select b from t where a > 1) return $a/@k/text(), $b",
       "1\t<b>two</b>\n2\t<b>3</b>\n"},
  };
  for (const auto& [statement, rows] : cases) EXPECT_EQ(Xql(statement), rows) << statement;
}

TEST_F(XqueryTest, AWhereTermOnALetAggregateTestsItsNumber) {
  // The third a has no children, so its count is 0 and its max has no value.
  ASSERT_NO_FATAL_FAILURE(
      MakeTablesTAndX("<r><a k=\"1\"><b>1</b><b>two</b></a><a k=\"2\"><b>3</b><c>x</c></a><a k=\"3\"/></r>"));
  // Here the condition decides about the row and not about nodes: count 3 against > 3 gives no row
  // at all, where a filtered sequence would still give one. Over an empty set sum gives 0 but max
  // gives NULL. A sum over the rows of a subselect has decimals, 6.000000, while one over number()
  // stays whole.
  const std::pair<const char*, const char*> cases[] = {
      {"let $n := count(x/r/a/b) where $n = 3 return $n", "3\n"},
      {"let $n := count(x/r/a/b) where $n > 3 return $n", ""},
      {"for $a in x/r/a let $n := count($a/b) where $n >= 1 return $a/@k/text(), $n", "1\t2\n2\t1\n"},
      {"for $a in x/r/a let $n := count($a/b) where $n = 0 return $a/@k/text(), $n", "3\t0\n"},
      {"for $a in x/r/a let $n := count($a/b) where $n = 2 or $a/@k = '3' return $a/@k/text(), $n", "1\t2\n3\t0\n"},
      {"for $a in x/r/a let $n := count($a/b) where $n < 2 and $a/@k > '1' return $a/@k/text(), $n", "2\t1\n3\t0\n"},
      {"for $a in x/r/a let $n := count($a/b) where $n in (0, 2) return $a/@k/text(), $n", "1\t2\n3\t0\n"},
      {"for $a in x/r/a let $n := count($a/b) where $n between 1 and 1 return $a/@k/text(), $n", "2\t1\n"},
      {"for $a in x/r/a let $n := count($a/b) where $n = (select count(*) from t where a < 3) return $a/@k/text()",
       "1\n"},
      {"for $a in x/r/a let $n := count($a/b) let $m := count($a/c) where $n > $m return $a/@k/text(), $n, $m",
       "1\t2\t0\n"},
      {"for $a in x/r/a let $n := count($a/b) where $n > 0 return (select a from t where a = $n)", "2\n1\n"},
      // Over a subselect, also one that reads the outer variable.
      {"let $n := count((select a from t where a > 1)) where $n = 2 return $n", "2\n"},
      {"let $n := sum((select a from t)) where $n = 6 return $n", "6.000000\n"},
      {"for $a in x/r/a let $n := count((select a from t where a >= $a/@k/number())) where $n > 1 return "
       "$a/@k/text(), $n",
       "1\t3\n2\t2\n"},
      // A sum over number() is a whole number, also in a condition.
      {"for $a in x/r/a let $s := sum($a/b/number()) return $a/@k/text(), $s", "1\t1\n2\t3\n3\t0\n"},
      {"for $a in x/r/a let $s := sum($a/b/number()) where $s > 2 return $a/@k/text(), $s", "2\t3\n"},
      {"for $a in x/r/a let $s := max($a/b/number()) return $a/@k/text(), $s", "1\t1\n2\t3\n3\t\n"},
  };
  for (const auto& [statement, rows] : cases) EXPECT_EQ(Xql(statement), rows) << statement;
}

// After RETURN a '<' opens literal XML text only where an operand may
// stand; after an operand, in the conditions of nested statements, it
// compares.
TEST_F(XqueryTest, ALessThanInsideANestedStatementCompares) {
  ASSERT_NO_FATAL_FAILURE(MakeTablesTAndX("<r><a k=\"1\"><b>1</b></a><a k=\"2\"><b>3</b></a></r>"));
  // In 'a < 3' the sign follows an operand and compares; in 'return <e>' it stands where an
  // operand begins and opens literal text, in which braces hold an expression.
  const std::pair<const char*, const char*> cases[] = {
      {"for $a in x/r/a return (select count(*) from t where a < 3)", "2\n2\n"},
      {"for $a in x/r/a return (select count(*) from t where a <= 1), (select count(*) from t where a <> 2)",
       "1\t2\n1\t2\n"},
      // An aggregate over no rows gives no row: the first binding's value is NULL.
      {"for $a in x/r/a return (select count(*) from t where a < $a/@k/number())", "\n1\n"},
      {"let $n := count(x/r/a) return (select count(*) from t where a < $n)", "1\n"},
      {"for $a in x/r/a return (select count(*) from t where a = (select max(a) from t where a < 3))", "1\n1\n"},
      {"for $a in x/r/a return <e>{$a/@k/text()}</e>, <f/>", "<e>1</e>\t<f/>\n<e>2</e>\t<f/>\n"},
      {"for $a in x/r/a where $a/@k < 2 return $a/b/text()", "1\n"},
  };
  for (const auto& [statement, rows] : cases) EXPECT_EQ(Xql(statement), rows) << statement;
  // Runs once per binding: for k = 1 no row has a smaller a, for k = 2 the row 1 is set to 'u'.
  EXPECT_EQ(Xql("for $a in x/r/a return (update t set b = 'u' where a < $a/@k/number())"), "\n\n");
  // The count is 2, so only the row 3 goes.
  EXPECT_EQ(Xql("let $n := count(x/r/a) return (delete from t where a > $n)"), "\n");
  EXPECT_EQ(Sql("select a, b from t order by a"), "1\tu\n2\ttwo\n");
}

// A variable over a table itself stands on its top: paths go down from it,
// but it is no node to read, to aggregate or to change.
TEST_F(XqueryTest, AVariableOverATableItselfIsNoNode) {
  ASSERT_EQ(Xql("create table x"), "");
  ASSERT_EQ(Xql("insert into x '<r><a k=\"1\"><b>1</b></a></r>'"), "");
  // A variable on the table gives one binding, and what is read from it is NULL: the row "\t\t"
  // has three empty columns, and count gives 0. Deleting or renaming it succeeds without an
  // effect. The last query stands behind those two on purpose and shows that the nodes are still
  // there.
  const struct {
    const char* query;
    const char* rows;
  } cases[] = {
      {"for $a in x return $a/r/a/@k/text()", "1\n"},
      {"for $a in x, $b in $a return $b/r/a/b/text()", "1\n"},
      {"let $a := x for $c in $a return $c/r/a/@k/text()", "1\n"},
      {"for $a in x return $a, $a/position(), $a/text()", "\t\t\n"},
      {"let $a := x for $b in x/r return $a", "\n"},
      {"let $a := count(x) for $b in x/r return $a", "0\n"},
      {"for $a in x where $a = 1 return 1", ""},
      {"for $a in x where $a/r/a/@k = 1 return $a/r/a/b/text()", "1\n"},
      {"for $a in x where $a/r/a/@k = 2 return $a/r/a/b/text()", ""},
      {"for $a in distinct x return $a/r/a/@k/text()", "1\n"},
      {"for $a in x delete $a", ""},
      {"for $a in x rename $a to q", ""},
      {"for $a in x/r/a return $a/b/text()", "1\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(Xql(c.query), c.rows) << c.query;
}

// RETURN ... INTO writes the rows into an SQL table or the XML text into an
// XML table, made when missing.
TEST_F(XqueryTest, ReturnIntoWritesTables) {
  const std::string file = folder_.Write("catalog.xml", kCatalog);
  ASSERT_EQ(Load("cat", file), "");
  // The table bt does not exist yet and is made with one column for each returned item. The
  // statement itself returns no rows.
  ASSERT_EQ(Xql("for $b in cat/catalog/book return $b/@id/number(), $b/title/text() into sqltable bt"), "");
  // Without a word for the kind the existing table is used, and the row is added to those already
  // there. The two tags of the book arrive as one text, "a b".
  ASSERT_EQ(Xql("for $b in cat/catalog/book[1] return $b/@id/number(), $b/tag/text() into bt"), "");
  // The columns of the new table carry the names that the result has, COL1 and COL2.
  ASSERT_TRUE(db_.ExecSql("select COL1, COL2 from bt"));
  std::string rows;
  for (const void* row = db_.MoveFirst(); row; row = db_.MoveNext())
    rows += std::to_string(db_.GetInt(1)) + "\t" + db_.GetValue(2) + "\n";
  db_.CloseCursor();
  EXPECT_EQ(rows, "1\tDune\n2\tEmma\n3\tM\xc3\xbcller & Co\n1\ta b\n");

  ASSERT_EQ(Xql("for $b in cat/catalog/book where $b/price > 10 return $b/title into table tt"), "");
  EXPECT_EQ(Xql("for $t in tt/title return $t/text(), $t/position()"), "Dune\t1\nM\xc3\xbcller & Co\t2\n");
  // The items of a row are put together before they are read as XML, so the opening tag, the text
  // and the closing tag make one element t.
  ASSERT_EQ(Xql("for $b in cat/catalog/book[2] return '<t>', $b/title/text(), '</t>' into tt"), "");
  EXPECT_EQ(Xql("for $t in tt/t return $t/text()"), "Emma\n");
  // An XML table takes text and not numbers, 552; an SQL table takes rows of its own width, so
  // three values for two columns are 518.
  EXPECT_EQ(Xql("for $b in cat/catalog/book return $b/price/number() into table nt"), "error 552");
  EXPECT_EQ(Xql("for $b in cat/catalog/book return $b/@id/number(), 1, 2 into bt"), "error 518");
  EXPECT_EQ(Xql("for $b in cat/catalog/book return $b/title/text() into table tt"), "error 1008");  // the bare "&"
  EXPECT_EQ(Xql("for $b in cat/catalog/book return $b/title into sqltable 'a b'"), "error 107");
  // INTO belongs to the outermost query; inside a nested one it is 137.
  EXPECT_EQ(Xql("for $t in (for $b in cat/catalog/book return $b into table z) return $t"), "error 137");
}

TEST_F(XqueryTest, OrderBySortsTheReturnedRows) {
  ASSERT_EQ(Load("cat", folder_.Write("catalog.xml", kCatalog)), "");
  ASSERT_EQ(Load("r", folder_.Write("r.xml", "<r><v>3</v><v>1</v><v>3</v><v/><v>10</v></r>")), "");
  // The sort key may repeat the expression of a returned item instead of giving its number.
  EXPECT_EQ(Xql("for $b in cat/catalog/book return $b/title/text() order by $b/title/text() desc"),
            "M\xc3\xbcller & Co\nEmma\nDune\n");
  // The key 2 is the second item. As numbers the prices order as 7.5, 12, 30; as texts the 12 and
  // the 30 would come before the 7.5.
  EXPECT_EQ(Xql("for $b in cat/catalog/book return $b/@id/text(), $b/price/real() order by 2"),
            "2\t7.500000\n1\t12.000000\n3\t30.000000\n");
  // Texts compare by bytes; empty values go last either way; later keys
  // order the runs of equal earlier keys.
  EXPECT_EQ(Xql("for $v in r/r/v return $v/text() order by 1"), "1\n10\n3\n3\n\n");
  EXPECT_EQ(Xql("for $v in r/r/v return $v/text() order by 1 desc"), "3\n3\n10\n1\n\n");
  // The two rows with the value 3 are tied in the first key, and the second key, descending, puts
  // position 3 before position 1.
  EXPECT_EQ(Xql("for $v in r/r/v return $v/text(), $v/position() order by 1 asc, 2 desc"),
            "1\t2\n10\t5\n3\t3\n3\t1\n\t4\n");
  // The row has one item, so the number 2 points past its end, which is 189. An expression that is
  // not among the returned items is 187.
  EXPECT_EQ(Xql("for $v in r/r/v return $v/text() order by 2"), "error 189");
  EXPECT_EQ(Xql("for $v in r/r/v return $v/text() order by $v/position()"), "error 187");
  // A value as a key gives the code of the SQL analyzer.
  EXPECT_EQ(Xql("for $v in r/r/v return $v/text() order by 'x'"), "error 142");
}

}  // namespace
}  // namespace vexo::imdb
