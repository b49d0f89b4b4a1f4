/*
 * Analyses one statement of the XML query language into a tree and runs it over XML tables. Parser
 * walks the tokens by recursive descent, notes the tables to be locked and makes temporary tables
 * for documents and subselects. Runner then nests one loop per FOR or LET clause, tests WHERE for
 * each tuple and either appends a row or notes target nodes, which are changed after the walk.
 * Nodes are indexes into a view that CImdbXqlEngine caches per table, so code that changes a table
 * must call Forget. Callers go from Analyze over Tables and, after losing the lock, ResolveAgain
 * to Execute, which also clears the statement.
 */
#include "imdb/language/xquery.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>
#include <string_view>
#include <unordered_set>

#include "imdb/language/tokenizer.h"
#include "imdb/language/xml_loader.h"
#include "imdb/language/xquery_tree.h"
#include "imdb/storage/date_time.h"
#include "imdb/storage/instance.h"
#include "imdb/storage/text_helpers.h"
#include "imdb/storage/xml_table.h"
#include "imdb/storage/xml_writer.h"
#include "platform/os/native_path.h"
#include "platform/os/replace_file.h"

namespace vexo::imdb {

using namespace xql;

namespace {

// Counted per query: a nested query has a variable list of its own.
constexpr uint32_t kMaxVariables = 31;
// Document counts the temporary sources of its query, so tables made for subselect sources use up
// the same allowance.
constexpr uint32_t kMaxDocuments = 64;
constexpr uint32_t kMaxSubselects = 16;

// Keywords carry their text as well, so a keyword can serve as a table or step name where the
// grammar allows it. Strings and variables are left out because their text may begin with a letter
// too.
bool IsWord(const ImdbToken& t) {
  return t.code != kTokString && t.code != kTokVariable && !t.text.empty() &&
         ((t.text[0] >= 'a' && t.text[0] <= 'z') || (t.text[0] >= 'A' && t.text[0] <= 'Z') || t.text[0] == '_');
}

// Words that end a path rather than name a step.
bool ClauseWord(int32_t code) {
  switch (code) {
    case kKwReturn:
    case kKwWhere:
    case kKwFor:
    case kKwLet:
    case kKwAnd:
    case kKwOr:
    case kKwDelete:
    case kKwInsert:
    case kKwRename:
    case kKwReplace:
    case kKwInto:
    case kKwBefore:
    case kKwAfter:
    case kKwTo:
    case kKwWith:
    case kKwIn:
    case kKwLike:
    case kKwBetween:
    case kKwNot:
      return true;
    default:
      return false;
  }
}

bool IsComparison(int32_t code) {
  return code == kTokLess || code == kTokLessEqual || code == kTokEqual || code == kTokNotEqual ||
         code == kTokGreaterEqual || code == kTokGreater;
}

// The SQL statements that change a table; in parentheses they may stand as
// values in the action part of a query.
bool ChangesTable(int32_t code) { return code == kKwInsert || code == kKwUpdate || code == kKwDelete; }

Fn FunctionOf(const std::string& word) {
  static const struct {
    const char* name;
    Fn fn;
  } kFunctions[] = {{"text", Fn::kText},         {"number", Fn::kNumber},     {"real", Fn::kReal},
                    {"bool", Fn::kBool},         {"date", Fn::kDate},         {"time", Fn::kTime},
                    {"datetime", Fn::kDateTime}, {"position", Fn::kPosition}, {"name", Fn::kName},
                    {"node", Fn::kNode},         {"children", Fn::kChildren}};
  for (const auto& f : kFunctions)
    if (word == f.name) return f.fn;
  return Fn::kNone;
}

int32_t AggregateOf(int32_t code) {
  switch (code) {
    case kKwCount:
      return kAggCount;
    case kKwSum:
      return kAggSum;
    case kKwAvg:
      return kAggAvg;
    case kKwMin:
      return kAggMin;
    case kKwMax:
      return kAggMax;
    case kKwDistinct:
      return kAggDistinct;
    default:
      return kAggNone;
  }
}

// A value as a constant of an SQL text: numbers as digits, a text quoted
// with its quotes doubled and cut at a NUL byte (which would end the SQL
// text), NULL as the empty text, which the SQL analyzer reads as a NULL
// constant (a bare "null" after "=" would test IS NULL).
std::string ImdbSqlLiteral(const ImdbValue& v) {
  switch (v.kind) {
    case ImdbValue::kInt:
      return std::to_string(v.i);
    case ImdbValue::kDouble: {
      // Infinity and NaN have no digits that SQL could read, so they go in as the NULL text.
      if (!std::isfinite(v.d)) return "''";
      char buffer[400];
      // Fixed notation of a double needs at most a few hundred characters, even for the smallest
      // ones with their long run of zeros, so 400 are enough and the result needs no check.
      const auto done = std::to_chars(buffer, buffer + sizeof buffer, v.d, std::chars_format::fixed);
      std::string text(buffer, done.ptr);
      // Keeps a whole double a double for the SQL side: 3 is written "3.0", not as the integer 3.
      if (text.find('.') == std::string::npos) text += ".0";
      return text;
    }
    case ImdbValue::kText:
    case ImdbValue::kBlob: {
      std::string text = "'";
      for (const char c : v.s) {
        if (c == '\0') break;
        text.push_back(c);
        if (c == '\'') text.push_back('\'');
      }
      text.push_back('\'');
      return text;
    }
    default:
      return "''";
  }
}

// ---------------------------------------------------------------------------
// Analysis

class Parser {
 public:
  // `outer` is the parser of the query that this one is a subselect of.
  Parser(CImdbInstance& db, std::vector<ImdbToken>& tokens, ImdbXqlStatement& out, Parser* outer = nullptr)
      : db_(db), t_(tokens), s_(out), outer_(outer) {}

  int Run(uint32_t* error, uint32_t* position) {
    // The position handed out is the index of a token, not a byte offset. On success both outputs
    // are left as they were.
    const int ok = Statement();
    if (!ok) {
      *error = error_;
      *position = position_;
    }
    return ok;
  }

  // The temporary tables made so far, to be dropped when analysis fails.
  std::vector<CImdbTable*> made;

 private:
  int Fail(uint32_t code, size_t at) {
    // The first failure wins. A deep call names the exact cause, and the callers that fail after
    // it cannot overwrite that. The 0 returned lets a caller write "return Fail(...)" directly, or
    // follow it with a comma and a null pointer.
    if (error_ == 0) {
      error_ = code;
      position_ = static_cast<uint32_t>(at);
    }
    return 0;
  }
  const ImdbToken& Tok(size_t ahead = 0) const {
    // Looking past the end yields the last token, so lookahead needs no bounds checks. This counts
    // on a list that is not empty and ends with the end token; NestedQuery appends one to the
    // tokens it copies.
    const size_t i = std::min(at_ + ahead, t_.size() - 1);
    return t_[i];
  }
  int32_t Cur() const { return Tok().code; }
  bool Accept(int32_t code) {
    if (Cur() != code) return false;
    ++at_;
    return true;
  }
  bool IsKeyword(const char* word) const { return IsWord(Tok()) && Tok().text == word; }

  int Statement() {
    // The first token chooses the form. CREATE and DROP act at once during analysis and leave the
    // kind at kNone, by which Analyze sees that there is nothing left to execute.
    switch (Cur()) {
      case kKwFor:
      case kKwLet:
        s_.kind = Kind::kFlwr;
        return Flwr();
      case kKwLoad:
        return Load();
      case kKwSave:
        return Save();
      case kKwCreate:
        return Create();
      case kKwDrop:
        return Drop();
      case kKwInsert:
        return InsertText();
      case kKwDelete:
        return DeleteAll();
      case kKwSelect:
        return Fail(255, 0);
      default:
        return Fail(137, 0);
    }
  }

  // `missing` is the code for a name that no table has, which differs by statement: 254 for LOAD,
  // 259 for INSERT. A table that exists but is not an XML table gives 79 in each case.
  CImdbTable* XmlTable(uint32_t missing) {
    if (Cur() != kTokName && !IsWord(Tok())) return Fail(107, at_), nullptr;
    CImdbTable* table = db_.FindTable(Tok().text.c_str());
    if (!table) return Fail(missing, at_), nullptr;
    if (!(table->flags & kTableXml)) return Fail(79, at_), nullptr;
    ++at_;
    return table;
  }

  int Load() {
    ++at_;
    s_.kind = Kind::kLoad;
    for (;;) {
      if (Cur() != kTokString) return Fail(108, at_);
      s_.files.push_back(Tok().text);
      ++at_;
      if (!Accept(',')) break;
    }
    if (!Accept(kKwInto)) return Fail(109, at_);
    s_.table = XmlTable(254);
    if (!s_.table) return 0;
    s_.tables.push_back(s_.table);
    s_.writes = true;
    return End();
  }

  int Save() {
    ++at_;
    s_.kind = Kind::kSave;
    s_.table = XmlTable(79);
    if (!s_.table) return 0;
    if (!Accept(kKwInto)) return Fail(109, at_);
    if (Cur() != kTokString) return Fail(108, at_);
    s_.files.push_back(Tok().text);
    ++at_;
    if (IsWord(Tok()) && Tok().text == "append") {
      s_.append = true;
      ++at_;
    }
    // The table is listed to be locked, but `writes` stays unset, since SAVE only reads it.
    s_.tables.push_back(s_.table);
    return End();
  }

  int Create() {
    ++at_;
    bool shared = Accept(kKwShared);
    if (!Accept(kKwTable)) return Fail(125, at_);
    if (Cur() != kTokName && !IsWord(Tok())) return Fail(107, at_);
    const std::string name = Tok().text;
    ++at_;
    // The end is checked before the table is made, so a statement with a word too many creates
    // nothing.
    if (Cur() != kTokEnd) return Fail(110, at_);
    uint32_t code = 0;
    if (!ImdbCreateXmlTable(db_, shared, name.c_str(), static_cast<uint32_t>(name.size()), &code))
      return Fail(code, at_ - 1);
    return 1;
  }

  int Drop() {
    ++at_;
    if (!Accept(kKwTable)) return Fail(125, at_);
    if (Cur() != kTokName && Cur() != kTokString && !IsWord(Tok())) return Fail(107, at_);
    const std::string name = Tok().text;
    ++at_;
    uint32_t code = 0;
    if (!db_.DropTableByName(name.c_str(), static_cast<uint32_t>(name.size()), &code)) return Fail(code, at_ - 1);
    return End();
  }

  int InsertText() {
    ++at_;
    if (!Accept(kKwInto)) return Fail(109, at_);
    s_.kind = Kind::kInsertText;
    s_.table = XmlTable(259);
    if (!s_.table) return 0;
    // The new content comes from an SQL subselect, a nested query or a string literal. The token
    // behind "(" decides between the first two; any other one there is code 260.
    if (Cur() == '(' && Tok(1).code == kKwSelect) {
      ++at_;
      s_.insertSelect = Subselect();
      if (!s_.insertSelect) return 0;
    } else if (Cur() == '(' && (Tok(1).code == kKwFor || Tok(1).code == kKwLet)) {
      ++at_;
      s_.insertXquery = NestedQuery();
      if (!s_.insertXquery) return 0;
    } else {
      if (Cur() == '(') return Fail(260, at_ + 1);
      if (Cur() != kTokString) return Fail(286, at_);
      s_.files.push_back(Tok().text);
      ++at_;
    }
    s_.tables.push_back(s_.table);
    s_.writes = true;
    return End();
  }

  int DeleteAll() {
    ++at_;
    if (!Accept(kKwFrom)) return Fail(137, at_);
    s_.kind = Kind::kDeleteAll;
    s_.table = XmlTable(79);
    if (!s_.table) return 0;
    s_.tables.push_back(s_.table);
    s_.writes = true;
    return End();
  }

  int End() { return Cur() == kTokEnd ? 1 : Fail(137, at_); }

  // FOR and LET clauses, WHERE, the action.
  int Flwr() {
    while (Cur() == kKwFor || Cur() == kKwLet) {
      const bool let = Cur() == kKwLet;
      ++at_;
      for (;;) {
        if (Cur() != kTokVariable) return Fail(226, at_);
        const std::string name = Tok().text;
        // Names are unique within one query, but a nested query may reuse a name of the query
        // around it. ResolveVariable then finds the inner one first.
        for (const std::string& v : s_.variables)
          if (v == name) return Fail(209, at_);
        if (s_.variables.size() >= kMaxVariables) return Fail(210, at_);
        ++at_;
        if (!Accept(kKwIn)) return Fail(225, at_);
        Clause clause;
        clause.let = let;
        // Clause k defines variable k, because both lists grow together below. Much code relies on
        // this: it looks up clauses by a path's variable number, and Iterate uses the clause
        // number for candidates found per variable.
        clause.variable = static_cast<int>(s_.variables.size());
        // The name enters the variable list only after its source has been read, so a source
        // cannot refer to itself. Until then defining_ lets ResolveVariable recognise the name
        // inside a predicate or subselect of that source and answer 253.
        defining_ = name;
        if (!ClauseSource(clause)) return 0;
        defining_.clear();
        s_.variables.push_back(name);
        s_.clauses.push_back(std::move(clause));
        if (!Accept(',')) break;
        // A comma may also stand before a new FOR or LET. The inner loop ends there, and the outer
        // one reads the keyword.
        if (Cur() == kKwFor || Cur() == kKwLet) break;
      }
    }
    if (Accept(kKwWhere)) {
      s_.where = Condition();
      if (!s_.where) return 0;
    }
    // From here on Operand accepts INSERT, UPDATE and DELETE subselects, which it refuses in
    // clauses and in WHERE.
    action_ = true;
    if (Accept(kKwReturn)) return Return();
    if (Cur() == kKwDelete) return s_.nested ? Fail(264, at_) : Delete();
    if (IsKeyword("rename") || Cur() == kKwRename) return s_.nested ? Fail(265, at_) : Rename();
    if (IsKeyword("replace") || Cur() == kKwReplace) return s_.nested ? Fail(271, at_) : Replace();
    if (Cur() == kKwInsert) return s_.nested ? Fail(285, at_) : Insert();
    return Fail(238, at_);
  }

  int ClauseSource(Clause& clause) {
    // Aggregate words, DISTINCT and opening parentheses may mix before the source. In "let $n in
    // count(distinct(t/a))" the loop notes the count, one parenthesis, distinct and a second
    // parenthesis; the path follows, and both parentheses are closed after it.
    int parens = 0;
    for (;;) {
      const int32_t aggregate = AggregateOf(Cur());
      if (aggregate == kAggDistinct) {
        clause.distinct = true;
        ++at_;
      } else if (aggregate != kAggNone) {
        // A FOR variable stands for one node at a time, so an aggregate is allowed only under LET
        // (222), and only one of them (234).
        if (!clause.let) return Fail(222, at_);
        if (clause.aggregate != kAggNone) return Fail(234, at_);
        clause.aggregate = aggregate;
        ++at_;
      } else if (Accept('(')) {
        ++parens;
      } else {
        break;
      }
    }
    if (parens > 0 && ChangesTable(Cur())) {
      // Only a query's rows can be a source.
      return Fail(233, at_);
    } else if (parens > 0 && Cur() == kKwSelect) {
      clause.path = SqlSource(clause.let);
      // Subselect has already passed over the parenthesis that closes it, so one fewer is left to
      // close below. The nested query case is the same.
      --parens;
    } else if (parens > 0 && (Cur() == kKwFor || Cur() == kKwLet)) {
      clause.path = XquerySource();
      --parens;
    } else {
      clause.path = PathFrom(true);
    }
    if (!clause.path) return 0;
    while (parens > 0 && Accept(')')) --parens;
    if (parens) return Fail(106, at_);
    if (clause.aggregate != kAggNone && clause.path->fn == Fn::kText && clause.aggregate != kAggCount)
      return Fail(251, at_);
    return 1;
  }

  // A variable, document() or table name, followed by a path. The source of
  // a clause (`head`) names a variable defined before it.
  std::unique_ptr<Path> PathFrom(bool head = false) {
    auto path = std::make_unique<Path>();
    if (Cur() == kTokVariable) {
      if (!ResolveVariable(Tok().text, head, *path)) return nullptr;
      ++at_;
    } else if (IsWord(Tok()) && Tok().text == "document" && Tok(1).code == '(') {
      // Only "document" directly followed by "(" is the function, so a table of that name can
      // still be read.
      at_ += 2;
      if (Cur() != kTokString) return Fail(108, at_), nullptr;
      const std::string name = Tok().text;
      at_ += 1;
      if (!Accept(')')) return Fail(106, at_), nullptr;
      path->table = Document(name);
      if (path->table < 0) return nullptr;
    } else if (Cur() == kTokName || IsWord(Tok())) {
      CImdbTable* table = db_.FindTable(Tok().text.c_str());
      if (!table) return Fail(79, at_), nullptr;
      if (!(table->flags & kTableXml)) return Fail(79, at_), nullptr;
      path->table = AddSource(table, false, "");
      ++at_;
    } else {
      return Fail(233, at_), nullptr;
    }
    if (!Steps(*path)) return nullptr;
    return path;
  }

  // The text of an SQL subselect up to its closing parenthesis, which is
  // passed over, analysed; its tables are locked with the statement's. The
  // variables that it names split the text; it is analysed here with NULL
  // in their place.
  std::shared_ptr<SqlSubselect> Subselect() {
    // The cursor must stand on the first token behind the opening parenthesis.
    if (!CountSubselect()) return nullptr;
    if (ChangesTable(Cur()) && !ChangesSqlTable()) return nullptr;
    auto sub = std::make_shared<SqlSubselect>();
    std::string text;
    int depth = 0;
    auto separate = [&text] {
      if (!text.empty() && text.back() != ' ') text.push_back(' ');
    };
    while (Cur() != kTokEnd && !(depth == 0 && Cur() == ')')) {
      if (Cur() == '(') ++depth;
      if (Cur() == ')') --depth;
      separate();
      if (Cur() == kTokVariable) {
        // There is always one piece more than there are values. "select a from t where b = $x/c
        // and d = 1" gives the pieces "select a from t where b = " and " and d = 1" with the path
        // $x/c between them. PathFrom consumes the whole path, its predicates included, so none of
        // it reaches the SQL text.
        auto value = std::make_unique<Expr>();
        value->op = Op::kPath;
        value->path = PathFrom();
        if (!value->path) return nullptr;
        sub->pieces.push_back(std::move(text));
        sub->values.push_back(std::move(value));
        text = " ";
        continue;
      }
      text += Tok().code == kTokString ? ImdbSqlLiteral(ImdbValue::Text(Tok().text)) : Tok().text;
      ++at_;
    }
    if (!Accept(')')) return Fail(106, at_), nullptr;
    sub->pieces.push_back(std::move(text));
    std::string analysed = sub->pieces[0];
    for (size_t i = 1; i < sub->pieces.size(); ++i) analysed += ImdbSqlLiteral(ImdbValue()) + sub->pieces[i];
    // This engine is kept for the run if the text names no variable. Otherwise it only served to
    // find errors, tables and writes early, and RunSqlSubselect analyses the text again with real
    // values.
    sub->engine = std::make_shared<CImdbSqlEngine>(db_);
    uint32_t code = 0;
    uint32_t ignored = 0;
    if (!sub->engine->Analyze(analysed.c_str(), &code, &ignored)) return Fail(code, at_), nullptr;
    // Data definition leaves no statement behind and cannot stand as a subselect.
    if (!sub->engine->HasStatement()) return Fail(255, at_), nullptr;
    for (CImdbTable* read : sub->engine->Tables())
      if (std::find(s_.tables.begin(), s_.tables.end(), read) == s_.tables.end()) s_.tables.push_back(read);
    // INSERT, UPDATE and DELETE make the statement write: it takes write
    // locks on all its tables.
    if (sub->engine->Writes()) s_.writes = true;
    return sub;
  }

  // The table that an SQL INSERT, UPDATE or DELETE at the cursor changes
  // must be an SQL table: the rows of an XML table are the nodes that the
  // query walks, and a change through SQL would not keep their model.
  int ChangesSqlTable() {
    size_t at = at_ + 1;
    // In an UPDATE the table name follows the keyword at once. For INSERT and DELETE the loop
    // looks for INTO or FROM outside inner parentheses and stops at the parenthesis that closes
    // the subselect itself.
    if (Cur() != kKwUpdate) {
      const int32_t before = Cur() == kKwInsert ? kKwInto : kKwFrom;
      for (int depth = 0; at < t_.size() && t_[at].code != kTokEnd; ++at) {
        if (t_[at].code == '(') ++depth;
        if (t_[at].code == ')' && depth-- == 0) break;
        if (depth == 0 && t_[at].code == before) {
          ++at;
          break;
        }
      }
    }
    if (at >= t_.size() || t_[at].code == kTokEnd) return 1;  // the SQL analyzer tells what is missing
    const CImdbTable* table = db_.FindTable(t_[at].text.c_str());
    if (table && (table->flags & kTableXml)) return Fail(83, at);
    return 1;
  }

  // An SQL subselect as a source: its rows become row elements with one
  // child element per column that is not NULL, in a table of the statement;
  // under LET each column value is an element of its own.
  std::unique_ptr<Path> SqlSource(bool let) {
    std::shared_ptr<SqlSubselect> sub = Subselect();
    if (!sub) return nullptr;
    CImdbTable* table = TemporaryTable("XQSQL");
    if (!table) return nullptr;
    // The last initialiser is the correlated flag. A source that names variables is filled by
    // Iterate for each binding; another one is filled once by LoadSources.
    s_.sources.push_back({table, true, "", sub, nullptr, sub->Correlated()});
    s_.sources.back().columnElements = let;
    auto path = std::make_unique<Path>();
    path->table = static_cast<int>(s_.sources.size() - 1);
    // With `tops` the path starts on the top elements themselves, not above them. The first step
    // after an SQL source therefore names a column element inside a row element, not the row
    // element.
    path->tops = true;
    if (!Steps(*path)) return nullptr;
    return path;
  }

  // A nested query up to its closing parenthesis, which is passed over. It
  // may only RETURN; it sees the variables of this query that are defined
  // before it.
  std::shared_ptr<ImdbXqlStatement> NestedQuery() {
    if (!CountSubselect()) return nullptr;
    const size_t begin = at_;
    size_t end = begin;
    // Finds the parenthesis that closes the query. Inner pairs raise and lower the depth, and the
    // first ")" met at depth 0 is the one.
    for (int depth = 0; end < t_.size() && t_[end].code != kTokEnd; ++end) {
      if (t_[end].code == '(') ++depth;
      if (t_[end].code == ')' && depth-- == 0) break;
    }
    if (end >= t_.size() || t_[end].code != ')') return Fail(106, at_), nullptr;
    std::vector<ImdbToken> tokens(t_.begin() + static_cast<std::ptrdiff_t>(begin),
                                  t_.begin() + static_cast<std::ptrdiff_t>(end));
    tokens.push_back(t_.back());
    auto nested = std::make_shared<ImdbXqlStatement>();
    nested->nested = true;
    nested->kind = Kind::kFlwr;
    // The inner parser sees this one through `outer`, which is how it finds the variables defined
    // so far and how both share one count of subselects.
    Parser inner(db_, tokens, *nested, this);
    uint32_t code = 0;
    uint32_t position = 0;
    const int ok = inner.Run(&code, &position);
    // The tables are taken over before the result is looked at, so that after a failed inner parse
    // Analyze still finds and drops them.
    made.insert(made.end(), inner.made.begin(), inner.made.end());
    // The inner position counts from the first copied token; adding `begin` turns it into an index
    // of this parser's list.
    if (!ok) return Fail(code, begin + position), nullptr;
    // The nested query's tables are locked together with this statement's, each listed once.
    for (CImdbTable* read : nested->tables)
      if (std::find(s_.tables.begin(), s_.tables.end(), read) == s_.tables.end()) s_.tables.push_back(read);
    if (nested->writes) s_.writes = true;
    at_ = end + 1;
    return nested;
  }

  // A nested query as a value or an IN list: its first column.
  std::shared_ptr<ImdbXqlStatement> ValueQuery() {
    std::shared_ptr<ImdbXqlStatement> nested = NestedQuery();
    // The expression tree is not searched for temporary tables at the end. This list is how
    // CollectTemporary reaches the ones of a query that stands as a value.
    if (nested) s_.valueQueries.push_back(nested);
    return nested;
  }

  // A nested query as a source: the XML text that it returns becomes the
  // nodes of a table of the statement.
  std::unique_ptr<Path> XquerySource() {
    std::shared_ptr<ImdbXqlStatement> nested = NestedQuery();
    if (!nested) return nullptr;
    CImdbTable* table = TemporaryTable("XQSUB");
    if (!table) return nullptr;
    s_.sources.push_back({table, true, "", nullptr, nested, nested->correlated});
    auto path = std::make_unique<Path>();
    path->table = static_cast<int>(s_.sources.size() - 1);
    path->tops = true;
    if (!Steps(*path)) return nullptr;
    return path;
  }

  CImdbTable* TemporaryTable(const char* prefix) {
    static uint32_t serial = 0;
    // The serial grows for as long as the process runs, so a name is not handed out twice.
    // Instance 4 and serial 7 give "XQSQL4X7". The "X" keeps 1 with 12 apart from 11 with 2.
    const std::string tableName = prefix + std::to_string(db_.Id()) + "X" + std::to_string(++serial);
    uint32_t code = 0;
    CImdbTable* table =
        ImdbCreateXmlTable(db_, false, tableName.c_str(), static_cast<uint32_t>(tableName.size()), &code);
    if (!table) return Fail(code, at_), nullptr;
    made.push_back(table);
    return table;
  }

  int FindVariable(const std::string& name) const {
    for (size_t v = s_.variables.size(); v-- > 0;)
      if (s_.variables[v] == name) return static_cast<int>(v);
    return -1;
  }

  Parser& Root() { return outer_ ? outer_->Root() : *this; }

  // A statement holds at most 16 subselects, nested ones included.
  int CountSubselect() { return ++Root().subselects_ > kMaxSubselects ? Fail(19, at_) : 1; }

  // A variable of this query or, newest first, of the queries around it;
  // the subselects between the use and the query that defines it read it
  // from outside. The variable whose source is being read is 253, unless
  // it is that source itself (211, as any undefined one).
  int ResolveVariable(const std::string& name, bool head, Path& path) {
    int depth = 0;
    for (Parser* p = this; p; p = p->outer_, ++depth) {
      const int v = p->FindVariable(name);
      if (v < 0) continue;
      path.variable = v;
      // `outer` is the number of queries to go outward. For a variable defined two queries out it
      // is 2, and this query and the one between are both marked correlated, so their results are
      // not kept from one binding to the next.
      path.outer = depth;
      Parser* q = this;
      for (int d = 0; d < depth; ++d, q = q->outer_) q->s_.correlated = true;
      return 1;
    }
    // In a clause's source the name being defined is simply undefined (211). Elsewhere, as in a
    // predicate of that source, the parsers outward are asked whether one of them is just defining
    // it.
    if (!head)
      for (const Parser* p = this; p; p = p->outer_)
        if (p->defining_ == name) return Fail(253, at_);
    return Fail(211, at_);
  }

  int AddSource(CImdbTable* table, bool temporary, const std::string& document) {
    for (size_t i = 0; i < s_.sources.size(); ++i)
      if (s_.sources[i].table == table) return static_cast<int>(i);
    s_.sources.push_back({table, temporary, document, nullptr, nullptr});
    // A document's table belongs to the statement alone and is dropped by
    // it before the locks of its result go, so it takes no lock.
    if (!temporary && std::find(s_.tables.begin(), s_.tables.end(), table) == s_.tables.end())
      s_.tables.push_back(table);
    return static_cast<int>(s_.sources.size() - 1);
  }

  // A document named by its file: an XML table of that name when there is
  // one, else a temporary table loaded for the statement. References with
  // the same text share one table.
  int Document(const std::string& name) {
    for (size_t i = 0; i < s_.sources.size(); ++i)
      if (s_.sources[i].temporary && s_.sources[i].document == name) return static_cast<int>(i);
    // A loaded table of that very name is preferred to reading the file.
    if (CImdbTable* table = db_.FindTable(name.c_str()); table && (table->flags & kTableXml))
      return AddSource(table, false, "");
    uint32_t documents = 0;
    for (const Source& s : s_.sources) documents += s.temporary ? 1 : 0;
    if (documents >= kMaxDocuments) return Fail(810, at_), -1;
    static uint32_t serial = 0;
    const std::string tableName = "XQDOC" + std::to_string(db_.Id()) + "X" + std::to_string(++serial);
    uint32_t code = 0;
    CImdbTable* table =
        ImdbCreateXmlTable(db_, false, tableName.c_str(), static_cast<uint32_t>(tableName.size()), &code);
    if (!table) return Fail(code, at_), -1;
    // Noted at once, so that a later error in the statement still has the table dropped.
    made.push_back(table);
    return AddSource(table, true, name);
  }

  // Path steps after a source or a variable; they end at the first token
  // that is no part of a path. A `bare` first step has no "/" before it.
  int Steps(Path& path, bool bare = false) {
    for (bool first = bare; first || Cur() == kTokSlash; first = false) {
      Step step;
      if (!first) {
        ++at_;
        // "//" arrives as two slash tokens; the second one makes it a descendant step.
        if (Cur() == kTokSlash) {
          step.axis = Step::kDescendant;
          ++at_;
        }
      }
      if (Accept('@')) step.attribute = true;
      if (Accept(kTokStar)) {
        step.wildcard = true;
      } else if (Cur() == '.') {
        if (Tok(1).code == '.') return Fail(224, at_);
        ++at_;
        step.axis = Step::kSelf;
      } else if ((IsWord(Tok()) && !ClauseWord(Cur())) || Cur() == kTokName) {
        std::string name = Tok().text;
        ++at_;
        if (Cur() == '(' && Tok(1).code == ')') {
          // A name followed by "()" is a type function and ends the path. It stands behind a plain
          // slash, not behind "//" or "@" (218), and no step may follow it (276).
          if (step.attribute || step.axis == Step::kDescendant) return Fail(218, at_);
          const Fn fn = FunctionOf(name);
          if (fn == Fn::kNone) return Fail(218, at_ - 1);
          path.fn = fn;
          at_ += 2;
          if (Cur() == kTokSlash) return Fail(276, at_);
          return 1;
        }
        while (Cur() == ':' && (IsWord(Tok(1)) || Tok(1).code == kTokName)) {
          // The parts of a prefixed name come as separate tokens and are joined again: "a", ":",
          // "b" become "a:b".
          name += ":" + Tok(1).text;
          at_ += 2;
        }
        step.name = name;
        while (Cur() == '|') {
          ++at_;
          if (!((IsWord(Tok()) && !ClauseWord(Cur())) || Cur() == kTokName)) return Fail(217, at_);
          // For "a|b|c" the step's name is "a", and "b" and "c" are its alternatives; ApplyStep
          // accepts a node that carries any of the three.
          step.alternatives.push_back(Tok().text);
          ++at_;
        }
      } else {
        return Fail(276, at_);
      }
      while (Cur() == '[') {
        ++at_;
        ExprPtr predicate = Predicate();
        if (!predicate) return 0;
        if (!Accept(']')) return Fail(106, at_);
        step.predicates.push_back(std::move(predicate));
      }
      path.steps.push_back(std::move(step));
    }
    return 1;
  }

  ExprPtr PositionEquals(int64_t n) {
    auto e = std::make_unique<Expr>();
    e->op = Op::kCompare;
    e->code = kTokEqual;
    // position() is the number stored with the node, not its rank among the nodes that the step
    // has found so far.
    e->args.push_back(ContextPath(Fn::kPosition));
    e->args.push_back(Const(ImdbValue::Int(n)));
    return e;
  }

  ExprPtr Predicate() {
    // The short forms are rewritten into ordinary tests on position(): "[3]" becomes position() =
    // 3, "[1,4]" an IN list and "[2 to 5]" a BETWEEN. Anything else is read as a condition.
    if (Cur() == kTokInteger && Tok(1).code == ']') {
      const int64_t n = Tok().integer;
      ++at_;
      return PositionEquals(n);
    }
    if (Cur() == kTokInteger && Tok(1).code == ',') {
      auto e = std::make_unique<Expr>();
      e->op = Op::kIn;
      e->args.push_back(ContextPath(Fn::kPosition));
      for (;;) {
        if (Cur() != kTokInteger) return Fail(227, at_), nullptr;
        // args[0] is the position path, so the check lets 256 numbers in and refuses the next.
        if (e->args.size() > 256) return Fail(229, at_), nullptr;
        e->args.push_back(Const(ImdbValue::Int(Tok().integer)));
        ++at_;
        if (Cur() == ']') break;
        if (!Accept(',')) return Fail(228, at_), nullptr;
      }
      return e;
    }
    if (Cur() == kTokInteger && Tok(1).code == kKwTo) {
      const int64_t from = Tok().integer;
      if (Tok(2).code != kTokInteger) return Fail(230, at_ + 2), nullptr;
      const int64_t to = Tok(2).integer;
      // Positions start at 1 and the range must rise, so "[2 to 2]" is refused as well as "[5 to
      // 2]".
      if (from < 1 || from >= to) return Fail(231, at_), nullptr;
      at_ += 3;
      auto e = std::make_unique<Expr>();
      e->op = Op::kBetween;
      e->args.push_back(ContextPath(Fn::kPosition));
      e->args.push_back(Const(ImdbValue::Int(from)));
      e->args.push_back(Const(ImdbValue::Int(to)));
      return e;
    }
    // A counter and not a flag, since a predicate may hold paths with predicates of their own.
    // While it is above zero, Operand reads a bare name as a path from the tested node.
    inPredicate_++;
    ExprPtr e = Condition();
    inPredicate_--;
    // A number alone, as last() gives, stands for that position.
    if (e && (e->op == Op::kLast || e->op == Op::kArith || (e->op == Op::kConst && e->value.IsNumber()))) {
      // "[last()-1]" comes back from Condition as bare arithmetic. Taken as a truth value it would
      // hold for nearly any node, so it is compared with position() instead.
      auto test = std::make_unique<Expr>();
      test->op = Op::kCompare;
      test->code = kTokEqual;
      test->args.push_back(ContextPath(Fn::kPosition));
      test->args.push_back(std::move(e));
      return test;
    }
    return e;
  }

  ExprPtr ContextPath(Fn fn) {
    auto e = std::make_unique<Expr>();
    e->op = Op::kPath;
    // A path with neither table nor variable starts at the innermost node under test, which Start
    // takes from context_.
    e->path = std::make_unique<Path>();
    e->path->fn = fn;
    return e;
  }

  static ExprPtr Const(ImdbValue v) {
    auto e = std::make_unique<Expr>();
    e->op = Op::kConst;
    e->value = std::move(v);
    return e;
  }

  // Conditions: AND and OR of one precedence, from the left, as in SQL.
  ExprPtr Condition() {
    ExprPtr left = Negation();
    if (!left) return nullptr;
    while (Cur() == kKwAnd || Cur() == kKwOr) {
      // Each new operator takes what was read so far as its left side. "a or b and c" therefore
      // becomes (a or b) and c; a query that means otherwise needs parentheses.
      auto e = std::make_unique<Expr>();
      e->op = Cur() == kKwAnd ? Op::kAnd : Op::kOr;
      ++at_;
      ExprPtr right = Negation();
      if (!right) return nullptr;
      e->args.push_back(std::move(left));
      e->args.push_back(std::move(right));
      left = std::move(e);
    }
    return left;
  }

  ExprPtr Negation() {
    if (Cur() == kKwNot && Tok(1).code == '(') {
      ++at_;
      auto e = std::make_unique<Expr>();
      e->op = Op::kNot;
      ++at_;
      ExprPtr inner = Condition();
      if (!inner) return nullptr;
      if (!Accept(')')) return Fail(106, at_), nullptr;
      e->args.push_back(std::move(inner));
      return e;
    }
    if (Cur() == '(') {
      // A parenthesised condition or a parenthesised value.
      const size_t mark = at_;
      const uint32_t counted = Root().subselects_;
      ++at_;
      ExprPtr inner = Condition();
      // Read as a condition first. In "($a/x + 1) > 3" that succeeds, but the comparison after the
      // parenthesis shows that it was a value, so the cursor goes back and Predicate1 reads it
      // again.
      if (inner && Accept(')') && !IsComparison(Cur()) && Cur() != kKwLike && Cur() != kKwIn && Cur() != kKwBetween &&
          Cur() != kKwNot)
        return inner;
      at_ = mark;
      // The first reading may have failed, which must not stop the second; that one reports its
      // own error if the text is wrong. The subselect count is put back too, or subselects inside
      // the parentheses would count twice towards the limit.
      error_ = 0;
      Root().subselects_ = counted;
    }
    return Predicate1();
  }

  // One test: a comparison, LIKE, IN, BETWEEN, or a value alone (a path
  // that exists, or a true boolean).
  ExprPtr Predicate1() {
    ExprPtr left = Value();
    if (!left) return nullptr;
    bool negate = false;
    // NOT is consumed here only in front of LIKE, IN or BETWEEN. Negation handles the form with a
    // parenthesis.
    if (Cur() == kKwNot && (Tok(1).code == kKwLike || Tok(1).code == kKwIn || Tok(1).code == kKwBetween)) {
      negate = true;
      ++at_;
    }
    if (IsComparison(Cur())) {
      auto e = std::make_unique<Expr>();
      e->op = Op::kCompare;
      e->code = Cur();
      ++at_;
      if (Cur() == kKwNot && Tok(1).code == kKwNull) {
        // "is not null": a value exists.
        at_ += 2;
        // Becomes a "<> NULL" comparison, which Compare reads as asking for a node that has a
        // value.
        e->code = kTokNotEqual;
        e->args.push_back(std::move(left));
        e->args.push_back(Const(ImdbValue()));
        return e;
      }
      ExprPtr right = Value();
      if (!right) return nullptr;
      e->args.push_back(std::move(left));
      e->args.push_back(std::move(right));
      return e;
    }
    if (Accept(kKwLike)) {
      auto e = std::make_unique<Expr>();
      e->op = Op::kLike;
      e->negate = negate;
      ExprPtr right = Value();
      if (!right) return nullptr;
      e->args.push_back(std::move(left));
      e->args.push_back(std::move(right));
      return e;
    }
    if (Accept(kKwIn)) {
      auto e = std::make_unique<Expr>();
      e->op = Op::kIn;
      e->negate = negate;
      if (!Accept('(')) return Fail(110, at_), nullptr;
      // args[0] is the tested operand and the list begins at args[1]. With a subselect args holds
      // the operand alone, and Test fetches the list when it runs.
      e->args.push_back(std::move(left));
      if (Cur() == kKwSelect) {
        e->select = Subselect();
        if (!e->select) return nullptr;
        return e;
      }
      if (Cur() == kKwFor || Cur() == kKwLet) {
        e->xquery = ValueQuery();
        if (!e->xquery) return nullptr;
        return e;
      }
      for (;;) {
        // NULL equals nothing in CompareValues, so it could never match as a list item and is
        // refused with 148.
        if (Cur() == kKwNull) return Fail(148, at_), nullptr;
        ExprPtr v = Value();
        if (!v) return nullptr;
        e->args.push_back(std::move(v));
        if (Accept(')')) break;
        if (!Accept(',')) return Fail(106, at_), nullptr;
      }
      return e;
    }
    if (Accept(kKwBetween)) {
      auto e = std::make_unique<Expr>();
      e->op = Op::kBetween;
      e->negate = negate;
      ExprPtr low = Value();
      if (!low) return nullptr;
      // This AND belongs to BETWEEN. Value stops in front of it, so Condition does not take it for
      // a connective.
      if (!Accept(kKwAnd)) return Fail(146, at_), nullptr;
      ExprPtr high = Value();
      if (!high) return nullptr;
      e->args.push_back(std::move(left));
      e->args.push_back(std::move(low));
      e->args.push_back(std::move(high));
      return e;
    }
    return left;
  }

  // Sums of products of operands, each level from the left.
  ExprPtr Value() { return Arithmetic(&Parser::Term, {kTokPlus, kTokMinus}); }
  // After a path a slash is read as one more step, not as division. In a RETURN column a path to
  // be divided goes into parentheses, as in "($a/x) / 2".
  ExprPtr Term() { return Arithmetic(&Parser::Operand, {kTokStar, kTokSlash, kTokPercent}); }

  ExprPtr Arithmetic(ExprPtr (Parser::*operand)(), std::initializer_list<int32_t> operators) {
    ExprPtr left = (this->*operand)();
    if (!left) return nullptr;
    // Grouping runs from the left: 10 - 4 - 3 is built as (10 - 4) - 3 and gives 3.
    while (std::find(operators.begin(), operators.end(), Cur()) != operators.end()) {
      auto e = std::make_unique<Expr>();
      e->op = Op::kArith;
      e->code = Cur();
      ++at_;
      ExprPtr right = (this->*operand)();
      if (!right) return nullptr;
      e->args.push_back(std::move(left));
      e->args.push_back(std::move(right));
      left = std::move(e);
    }
    return left;
  }

  ExprPtr Operand() {
    // The reference stays good while at_ moves on, because the token list is not changed during
    // parsing. Several tests below still use `t` after the cursor has advanced.
    const ImdbToken& t = Tok();
    switch (t.code) {
      case kTokString:
        ++at_;
        return Const(ImdbValue::Text(t.text));
      case kTokInteger:
        // This word arrives with an integer's code but with letters as its text. Leaving the
        // switch lets the function test below see "number()".
        if (IsWord(t)) break;  // the word "number"
        ++at_;
        return Const(ImdbValue::Int(t.integer));
      case kTokFloat:
        ++at_;
        return Const(ImdbValue::Double(t.real));
      case kTokBoolean:
        ++at_;
        return Const(ImdbValue::Int(t.integer));
      case kKwNull:
        ++at_;
        return Const(ImdbValue());
      case kTokVariable: {
        auto e = std::make_unique<Expr>();
        e->op = Op::kPath;
        e->path = PathFrom();
        if (!e->path) return nullptr;
        return e;
      }
      default:
        break;
    }
    if (const int32_t aggregate = AggregateOf(t.code); aggregate != kAggNone && Tok(1).code == '(') {
      at_ += 2;
      auto e = std::make_unique<Expr>();
      e->op = Op::kAggregate;
      e->code = aggregate;
      if (Accept(kKwDistinct)) e->distinct = true;
      ExprPtr inner = Value();
      if (!inner) return nullptr;
      // An aggregate here works on the nodes of one path within the current tuple, so a constant
      // or a sum as its argument is refused with 232.
      if (inner->op != Op::kPath) return Fail(232, at_), nullptr;
      if (!Accept(')')) return Fail(106, at_), nullptr;
      e->args.push_back(std::move(inner));
      return e;
    }
    // first() is simply the constant 1, and position() is accepted everywhere. The other type
    // functions without a path in front need a node under test and so are accepted only inside a
    // predicate.
    if (IsWord(t) && Tok(1).code == '(' && Tok(2).code == ')') {
      at_ += 3;
      if (t.text == "first") return Const(ImdbValue::Int(1));
      if (t.text == "last") {
        auto e = std::make_unique<Expr>();
        e->op = Op::kLast;
        return e;
      }
      if (t.text == "position") return ContextPath(Fn::kPosition);
      if (inPredicate_) {
        const Fn fn = FunctionOf(t.text);
        if (fn != Fn::kNone) return ContextPath(fn);
      }
      return Fail(219, at_ - 3), nullptr;
    }
    if (inPredicate_ && (t.code == '@' || t.code == '.' || t.code == kTokStar || IsWord(t) || t.code == kTokName)) {
      // A path relative to the node that the predicate tests.
      auto e = ContextPath(Fn::kNone);
      const bool dot = t.code == '.';
      if (dot) {
        if (Tok(1).code == '.') return Fail(224, at_), nullptr;
        ++at_;
      }
      // With a dot the path stays on the tested node unless a slash follows, as in "[./b = 1]".
      // Without one, the current token is itself the first step and has no slash before it.
      if (!Steps(*e->path, !dot)) return nullptr;
      return e;
    }
    // A subselect keyword stands only after "(".
    if (t.code == kKwSelect || t.code == kKwFor || t.code == kKwLet || (action_ && t.code == kKwUpdate))
      return Fail(223, at_), nullptr;
    // INSERT, UPDATE and DELETE run from the action part only, where each
    // tuple reaches them once; a condition may be tested any number of times.
    if (t.code == '(' && ChangesTable(Tok(1).code) && (!action_ || inPredicate_)) return Fail(146, at_ + 1), nullptr;
    if (t.code == '(' &&
        (Tok(1).code == kKwSelect || Tok(1).code == kKwFor || Tok(1).code == kKwLet || ChangesTable(Tok(1).code))) {
      ++at_;
      auto e = std::make_unique<Expr>();
      e->op = Op::kSelect;
      if (Cur() != kKwFor && Cur() != kKwLet) {
        e->select = Subselect();
        if (!e->select) return nullptr;
      } else {
        e->xquery = ValueQuery();
        if (!e->xquery) return nullptr;
      }
      return e;
    }
    if (t.code == '(') {
      ++at_;
      ExprPtr inner = Value();
      if (!inner) return nullptr;
      if (!Accept(')')) return Fail(106, at_), nullptr;
      return inner;
    }
    return Fail(248, at_), nullptr;
  }

  int Return() {
    s_.action = Action::kReturn;
    // DISTINCT followed by "(" belongs to the first column; without one it applies to whole rows.
    if (Cur() == kKwDistinct && Tok(1).code != '(') {
      s_.distinctRows = true;
      ++at_;
    }
    Column column;
    // Keeps the token text of each column beside its tree, because OrderBy recognises its keys by
    // that text.
    std::vector<std::string> texts(1);
    size_t from = at_;
    for (;;) {
      // Items that follow each other without a comma form one column. "return '<a>' $x/text()
      // '</a>'" gives one column of three items, which ReturnRow joins, while commas would give
      // three columns.
      if (Cur() == kTokEnd || Cur() == kKwInto || (Cur() == kKwOrder && Tok(1).code == kKwBy)) break;
      if (Cur() == ',') {
        if (column.items.empty()) return Fail(248, at_);
        texts.back() = TextBetween(from, at_);
        texts.emplace_back();
        s_.columns.push_back(std::move(column));
        column = Column();
        from = ++at_;
        continue;
      }
      if (column.items.empty()) {
        const int32_t aggregate = AggregateOf(Cur());
        // An aggregate at the start of a column is worked out over the result rows by
        // FinishReturn. Anywhere later in a column Value reads it as an aggregate over the nodes
        // of one tuple.
        if (aggregate != kAggNone && Tok(1).code == '(') {
          at_ += 2;
          column.aggregate = aggregate;
          ExprPtr inner = Value();
          if (!inner) return 0;
          if (!Accept(')')) return Fail(106, at_);
          column.items.push_back(std::move(inner));
          continue;
        }
      }
      ExprPtr item = Value();
      if (!item) return 0;
      column.items.push_back(std::move(item));
    }
    if (column.items.empty()) return Fail(248, at_);
    texts.back() = TextBetween(from, at_);
    s_.columns.push_back(std::move(column));
    if (s_.columns.size() > 255) return Fail(550, at_);
    if (Cur() == kKwOrder) {
      at_ += 2;
      if (!OrderBy(texts)) return 0;
    }
    if (Accept(kKwInto)) {
      if (s_.nested) return Fail(137, at_ - 1);
      auto into = std::make_unique<ReturnInto>();
      into->shared = Accept(kKwShared);
      if (IsKeyword("sqltable")) {
        into->sql = true;
        ++at_;
      } else {
        Accept(kKwTable);
      }
      if (Cur() != kTokName && Cur() != kTokString && !IsWord(Tok())) return Fail(107, at_);
      into->name = Tok().text;
      if (CImdbTable* table = db_.FindTable(into->name.c_str())) {
        // A table that already exists decides the kind itself, whatever the statement says, and is
        // locked with the others. A new one has nothing to lock yet and is created by WriteInto.
        into->sql = !(table->flags & kTableXml);
        if (std::find(s_.tables.begin(), s_.tables.end(), table) == s_.tables.end()) s_.tables.push_back(table);
      }
      ++at_;
      s_.into = std::move(into);
      s_.writes = true;
    }
    return End();
  }

  // The tokens of a RETURN column or an ORDER BY key as one text, which
  // tells which column a key names.
  std::string TextBetween(size_t from, size_t to) const {
    std::string text;
    for (size_t i = from; i < to && i < t_.size(); ++i) {
      if (!text.empty()) text.push_back(' ');
      // The token code goes in beside the text so that a string 'a' and a name a give different
      // keys. Blanks in the query make no difference, since the tokens alone are compared.
      text += std::to_string(t_[i].code);
      text.push_back(':');
      text += t_[i].text;
    }
    return text;
  }

  // ORDER BY keys: a position among the RETURN columns or a column written
  // as it stands there, each with ASC or DESC.
  int OrderBy(const std::vector<std::string>& columns) {
    for (;;) {
      OrderKey key;
      if (Cur() == kTokInteger && !IsWord(Tok())) {
        if (Tok().integer < 1 || static_cast<size_t>(Tok().integer) > columns.size()) return Fail(189, at_);
        key.column = static_cast<size_t>(Tok().integer - 1);
        ++at_;
      } else {
        const size_t from = at_;
        if (Cur() == kTokString) return Fail(523, at_);
        // Parsed only to find where the key ends; the tree is thrown away. The tokens passed over
        // must equal those of a RETURN column, else the key is refused with 187.
        if (!Value()) return 0;
        const std::string text = TextBetween(from, at_);
        const auto found = std::find(columns.begin(), columns.end(), text);
        if (found == columns.end()) return Fail(187, from);
        key.column = static_cast<size_t>(found - columns.begin());
      }
      if (Accept(kKwDesc))
        key.descending = true;
      else
        Accept(kKwAsc);
      s_.order.push_back(key);
      if (s_.order.size() > 256) return Fail(16, at_);
      if (!Accept(',')) break;
    }
    return 1;
  }

  std::unique_ptr<Path> Target(uint32_t notPath, uint32_t aggregate) {
    // The caller passes the codes for "no path" and "an aggregate" because each action reports its
    // own.
    if (AggregateOf(Cur()) != kAggNone) return Fail(aggregate, at_), nullptr;
    if (Cur() != kTokVariable) return Fail(notPath, at_), nullptr;
    std::unique_ptr<Path> path = PathFrom();
    if (!path) return nullptr;
    // A target must lead from a FOR variable. Updates are refused in nested queries, so the
    // variable belongs to this query and its number is also that of its clause.
    if (s_.clauses[static_cast<size_t>(path->variable)].let) return Fail(564, at_), nullptr;
    return path;
  }

  int Delete() {
    ++at_;
    s_.action = Action::kDelete;
    for (;;) {
      std::unique_ptr<Path> target = Target(261, 263);
      if (!target) return 0;
      if (target->fn != Fn::kNone) return Fail(262, at_);
      s_.targets.push_back(std::move(target));
      if (!Accept(',')) break;
    }
    s_.writes = true;
    return End();
  }

  int Rename() {
    ++at_;
    s_.action = Action::kRename;
    std::unique_ptr<Path> target = Target(266, 269);
    if (!target) return 0;
    if (target->fn != Fn::kNone) return Fail(270, at_);
    s_.targets.push_back(std::move(target));
    if (!Accept(kKwTo)) return Fail(267, at_);
    if (Cur() != kTokString && Cur() != kTokName && !IsWord(Tok())) return Fail(268, at_);
    s_.newName = Tok().text;
    ++at_;
    s_.writes = true;
    return End();
  }

  int NewNodes(uint32_t bad, uint32_t noSubselect) {
    // Reads what is to be put in: attribute('name', value), a subselect, XML text in a string, or
    // a path to nodes that are copied. For a subselect the text stays empty here and is produced
    // at run time, once or per tuple.
    NodeSource& n = s_.nodes;
    if (Cur() == kKwAttribute || (IsWord(Tok()) && Tok().text == "attribute")) {
      ++at_;
      if (!Accept('(')) return Fail(277, at_);
      if (Cur() != kTokString) return Fail(278, at_);
      n.kind = NodeSource::kAttribute;
      n.text = Tok().text;
      ++at_;
      if (!Accept(',')) return Fail(279, at_);
      const ImdbToken& v = Tok();
      if (v.code == kTokString)
        n.value = ImdbValue::Text(v.text);
      else if (v.code == kTokInteger && !IsWord(v))
        n.value = ImdbValue::Int(v.integer);
      else if (v.code == kTokFloat)
        n.value = ImdbValue::Double(v.real);
      else
        return Fail(280, at_);
      ++at_;
      if (!Accept(')')) return Fail(106, at_);
      return 1;
    }
    if (Cur() == kKwNull) return Fail(283, at_);
    if (Cur() == '(' && Tok(1).code == kKwSelect) {
      ++at_;
      n.kind = NodeSource::kText;
      n.select = Subselect();
      return n.select ? 1 : 0;
    }
    if (Cur() == '(' && (Tok(1).code == kKwFor || Tok(1).code == kKwLet)) {
      ++at_;
      n.kind = NodeSource::kText;
      n.xquery = NestedQuery();
      return n.xquery ? 1 : 0;
    }
    // New nodes come from a query: an SQL change yields none.
    if (Cur() == '(') return Fail(noSubselect, at_ + 1);
    if (Cur() == kTokString) {
      n.kind = NodeSource::kText;
      n.text = Tok().text;
      ++at_;
      return 1;
    }
    if (Cur() == kTokVariable) {
      n.kind = NodeSource::kPath;
      n.path = PathFrom();
      if (!n.path) return 0;
      return 1;
    }
    return Fail(bad, at_);
  }

  int Replace() {
    ++at_;
    std::unique_ptr<Path> target = Target(273, 272);
    if (!target) return 0;
    if (!Accept(kKwWith)) return Fail(274, at_);
    const Fn fn = target->fn;
    s_.targets.push_back(std::move(target));
    s_.writes = true;
    // The target's function splits the statement. "replace $a/b/text() with 'x'" sets a value from
    // an expression, while "replace $a/b with '<c/>'" and a target ending in children() take new
    // nodes. node() and position() cannot be set.
    if (fn != Fn::kNone && fn != Fn::kChildren) {
      if (fn == Fn::kNode) return Fail(555, at_);
      if (fn == Fn::kPosition) return Fail(554, at_);
      s_.action = Action::kReplaceValue;
      s_.newValue = Value();
      if (!s_.newValue) return 0;
      return End();
    }
    s_.action = Action::kReplace;
    if (!NewNodes(275, 281)) return 0;
    const Path& t = *s_.targets.back();
    const bool attributeTarget = !t.steps.empty() && t.steps.back().attribute;
    // An attribute can replace only an attribute, and elements only elements; a mixture is 557 or
    // 558.
    if (s_.nodes.kind == NodeSource::kAttribute && !attributeTarget) return Fail(557, at_);
    if (s_.nodes.kind != NodeSource::kAttribute && attributeTarget) return Fail(558, at_);
    // Nodes cannot be copied from the table that is being changed. SameTable follows variables
    // down to their table, so the rule also holds if both paths start from different variables.
    if (s_.nodes.kind == NodeSource::kPath && SameTable(*s_.nodes.path, t)) return Fail(559, at_);
    return End();
  }

  int Insert() {
    ++at_;
    s_.action = Action::kInsert;
    if (!NewNodes(568, 287)) return 0;
    // The position word is accepted as a keyword token or as a plain word, since either may come
    // from the tokenizer.
    if (Cur() == kKwBefore || (IsWord(Tok()) && Tok().text == "before"))
      s_.where_ = Where::kBefore;
    else if (Cur() == kKwAfter || (IsWord(Tok()) && Tok().text == "after"))
      s_.where_ = Where::kAfter;
    else if (Cur() == kKwInto)
      s_.where_ = Where::kInto;
    else
      return Fail(288, at_);
    ++at_;
    std::unique_ptr<Path> target = Target(290, 289);
    if (!target) return 0;
    if (!target->steps.empty() && target->steps.back().attribute) return Fail(565, at_);
    if (s_.nodes.kind == NodeSource::kPath && SameTable(*s_.nodes.path, *target)) return Fail(566, at_);
    s_.targets.push_back(std::move(target));
    s_.writes = true;
    return End();
  }

  // The table of a path, through the variables it stands on.
  int TableOf(const Path& p) const {
    if (p.table >= 0) return p.table;
    if (p.variable < 0 || p.outer) return -1;
    // Goes from variable to variable until a clause names a table. With $b in $a/y and $a in t/x,
    // a path from $b ends at the source t.
    return TableOf(*s_.clauses[static_cast<size_t>(p.variable)].path);
  }
  bool SameTable(const Path& a, const Path& b) const { return TableOf(a) == TableOf(b); }

  CImdbInstance& db_;
  std::vector<ImdbToken>& t_;
  ImdbXqlStatement& s_;
  Parser* outer_;
  std::string defining_;  // the variable whose source is being read
  // Counted in the outermost parser only, which Root finds.
  uint32_t subselects_ = 0;
  size_t at_ = 0;
  uint32_t error_ = 0;
  uint32_t position_ = 0;
  int inPredicate_ = 0;
  bool action_ = false;  // past the clauses and WHERE
};

}  // namespace

// ---------------------------------------------------------------------------
// Evaluation

namespace {

// Stands for the place above a table's top nodes. It is not an index into a view, so it must be
// taken out or tested for before a node is read with it.
constexpr uint32_t kRoot = UINT32_MAX;

// Holds one of three things: the node of a FOR variable, the node list of a LET, or the single
// value of a LET aggregate. `let` and `isValue` tell which. An unbound one makes its paths empty
// rather than failing.
struct Binding {
  bool bound = false;
  CImdbXmlView* view = nullptr;
  uint32_t node = 0;  // a FOR variable's node
  bool let = false;
  bool isValue = false;  // a LET aggregate
  ImdbValue value;
  std::vector<uint32_t> sequence;  // a LET sequence
  Fn fn = Fn::kNone;
};

struct Nodes {
  CImdbXmlView* view = nullptr;
  std::vector<uint32_t> list;
};

int SignedCompare(std::string_view a, std::string_view b) {
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    // Bytes from 0x80 up count as negative, so a text that begins with a non-ASCII UTF-8 character
    // sorts before one that begins with "a". If one text is the start of the other, the shorter
    // comes first.
    const auto x = static_cast<signed char>(a[i]);
    const auto y = static_cast<signed char>(b[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

bool Holds(int32_t op, int c) {
  switch (op) {
    case kTokLess:
      return c < 0;
    case kTokLessEqual:
      return c <= 0;
    case kTokEqual:
      return c == 0;
    case kTokNotEqual:
      return c != 0;
    case kTokGreaterEqual:
      return c >= 0;
    case kTokGreater:
      return c > 0;
    default:
      return false;
  }
}

double NumberOf(const ImdbValue& v) {
  if (v.kind == ImdbValue::kInt) return static_cast<double>(v.i);
  if (v.kind == ImdbValue::kDouble) return v.d;
  // Reads as far as a number goes: "12abc" gives 12, and "abc" gives 0, as does NULL with its
  // empty text.
  return std::strtod(v.s.c_str(), nullptr);
}

// Numbers compare as numbers (a text beside a number is read as one), texts
// by signed bytes.
bool CompareValues(const ImdbValue& a, const ImdbValue& b, int32_t op) {
  // With NULL on either side no comparison holds, "<>" included. Compare treats a written NULL
  // constant separately before it gets here.
  if (a.IsNull() || b.IsNull()) return false;
  // Two integers are compared as they are, because doubles cannot tell neighbouring values beyond
  // 2^53 apart.
  if (a.kind == ImdbValue::kInt && b.kind == ImdbValue::kInt) return Holds(op, a.i < b.i ? -1 : a.i > b.i ? 1 : 0);
  if (a.IsNumber() || b.IsNumber()) {
    const double x = NumberOf(a);
    const double y = NumberOf(b);
    return Holds(op, x < y ? -1 : x > y ? 1 : 0);
  }
  return Holds(op, SignedCompare(a.s, b.s));
}

std::string TextOf(const ImdbValue& v) {
  switch (v.kind) {
    case ImdbValue::kInt:
      return std::to_string(v.i);
    case ImdbValue::kDouble: {
      char buffer[400];
      // Prints six decimals, so 0.5 becomes "0.500000". The largest double has 309 digits before
      // the point and still fits the buffer.
      std::snprintf(buffer, sizeof buffer, "%lf", v.d);
      return buffer;
    }
    case ImdbValue::kNull:
      return {};
    default:
      return v.s;
  }
}

bool ValueFunction(Fn fn) {
  return fn == Fn::kText || fn == Fn::kBool || fn == Fn::kNumber || fn == Fn::kDate || fn == Fn::kTime ||
         fn == Fn::kDateTime || fn == Fn::kReal;
}

// Aggregates over these functions stay in 64-bit integers; other values are added up as doubles.
bool IntegerFunction(Fn fn) {
  return fn == Fn::kNumber || fn == Fn::kPosition || fn == Fn::kName || fn == Fn::kDate || fn == Fn::kTime ||
         fn == Fn::kDateTime || fn == Fn::kNode;
}

// Runs an SQL subselect, with `values` for the variables that it names, and
// tells the name of a row element: its one table's, else "row".
int RunSqlSubselect(CImdbInstance& db, const SqlSubselect& sub, const std::vector<ImdbValue>& values,
                    std::unique_ptr<CImdbCursor>* result, std::string* rowName, uint32_t* error) {
  CImdbSqlEngine* engine = sub.engine.get();
  std::unique_ptr<CImdbSqlEngine> own;
  if (sub.Correlated()) {
    // Puts the constants between the pieces: piece 0, value 0, piece 1 and so on. The text differs
    // with each binding, so it gets an engine of its own for this one call. Its rows are copies,
    // as ReferToRows is not called, and they outlive the engine.
    std::string text = sub.pieces[0];
    for (size_t i = 1; i < sub.pieces.size(); ++i) text += ImdbSqlLiteral(values[i - 1]) + sub.pieces[i];
    own = std::make_unique<CImdbSqlEngine>(db);
    uint32_t position = 0;
    *error = 0;
    if (!own->Analyze(text.c_str(), error, &position)) {
      if (*error == 0) *error = 7;
      return 0;
    }
    engine = own.get();
  }
  if (rowName) {
    const std::vector<CImdbTable*> read = engine->Tables();
    *rowName = read.size() == 1 ? std::string(read[0]->name) : "row";
  }
  *error = 0;
  if (engine->Execute(result, error)) return 1;
  if (*error == 0) *error = 7;
  return 0;
}

// The rows of an SQL subselect as nodes of `table`: a row element named
// after the subselect's one table (else "row") per row, numbered 1, 2, …,
// with a child element per column that is not NULL. The numbers go on from
// `position`. As `columnElements` (a LET's source) each column of each row
// is a top element of its own instead, numbered on in turn; a NULL column
// gives one without a value.
int ImdbSqlRowsAsNodes(CImdbInstance& db, const SqlSubselect& sub, const std::vector<ImdbValue>& values,
                       CImdbTable* table, uint32_t* error, int64_t position = 0, bool columnElements = false) {
  std::unique_ptr<CImdbCursor> result;
  std::string rowName;
  if (!RunSqlSubselect(db, sub, values, &result, &rowName, error)) return 0;
  if (!result) return 1;
  uint32_t rowToken = 0;
  // The names of the row and of its columns are added to the table's tokens once, before any row
  // is written. The rows then refer to them by number.
  if (!columnElements && (rowToken = db.AddToken(table, rowName.c_str(), static_cast<uint32_t>(rowName.size()))) == 0) {
    *error = db.error ? db.error : 7;
    return 0;
  }
  // A node's path is made of token numbers joined by dots. With row token 5 and column token 9 the
  // row element has the path "5" and the column "5.9"; under LET the column is a top element with
  // the path "9".
  const std::string rowPath = columnElements ? std::string() : std::to_string(rowToken) + ".";
  std::vector<uint32_t> tokens;
  std::vector<std::string> paths;
  for (const ImdbResultColumn& column : result->columns) {
    const uint32_t k = db.AddToken(table, column.name.c_str(), static_cast<uint32_t>(column.name.size()));
    if (k == 0) {
      *error = db.error ? db.error : 7;
      return 0;
    }
    tokens.push_back(k);
    paths.push_back(rowPath + std::to_string(k));
  }
  // Nodes go in in the order of these calls, so a row element is appended before its column
  // elements.
  auto append = [&](const ImdbXmlNode& node) {
    uint8_t* row = db.NewXmlNode(table, node, error);
    if (!row) return false;
    if (!db.InsertRow(table, row)) {
      *error = db.error ? db.error : 7;
      return false;
    }
    return true;
  };
  CImdbDateTime dates;
  auto textOf = [&](const ImdbValue& v, int32_t type) {
    std::string text;
    if (v.kind == ImdbValue::kText || v.kind == ImdbValue::kBlob) {
      text = v.s;
    } else if (type == kTypeBool || type == kTypeBoolean || type == kTypeYesNo) {
      text = v.i ? "true" : "false";
    } else if (type == kTypeDate || type == kTypeTime || type == kTypeDateTime) {
      dates.Format(text,
                   type == kTypeDate   ? db.dateFormat
                   : type == kTypeTime ? db.timeFormat
                                       : db.dateTimeFormat,
                   v.i);
    } else if (v.kind == ImdbValue::kDouble) {
      char buffer[400];
      std::snprintf(buffer, sizeof buffer, "%lf", v.d);
      text = buffer;
    } else {
      text = std::to_string(v.i);
    }
    return text;
  };
  const std::string rowOnly = rowPath.empty() ? rowPath : rowPath.substr(0, rowPath.size() - 1);
  for (const auto row : result->rows) {
    if (!columnElements) {
      ImdbXmlNode element;
      element.level = 1;
      element.token = rowToken;
      // `position` is the last number already used. Starting from 4, the first row becomes 5 and
      // the next 6.
      element.position = ++position;
      element.path = rowOnly.c_str();
      element.pathLength = static_cast<uint32_t>(rowOnly.size());
      if (!append(element)) return 0;
    }
    for (size_t c = 0; c < row.size(); ++c) {
      const ImdbValue& v = row[c];
      // A row (1, NULL) gives a row element with one child, as NULL has no element there. Under
      // LET the NULL keeps an element so that the numbering goes on.
      if (v.IsNull() && !columnElements) continue;
      const std::string text = v.IsNull() ? std::string() : textOf(v, result->columns[c].typeToken);
      ImdbXmlNode child;
      child.level = columnElements ? 1 : 2;
      child.token = tokens[c];
      child.position = columnElements ? ++position : 1;
      child.path = paths[c].c_str();
      child.pathLength = static_cast<uint32_t>(paths[c].size());
      // An empty text leaves the value unset, so it reads as a node without a value, just as a
      // NULL does.
      if (!text.empty()) {
        child.value = text.data();
        child.valueLength = static_cast<uint32_t>(text.size());
      }
      if (!append(child)) return 0;
    }
  }
  return 1;
}

class Runner;
int RunQuery(CImdbInstance& db, CImdbXqlEngine& engine, ImdbXqlStatement& nested, std::unique_ptr<CImdbCursor>* result,
             uint32_t* error, const Runner* outer);
int ImdbXmlFromQuery(CImdbInstance& db, CImdbXqlEngine& engine, ImdbXqlStatement& nested, CImdbTable* table,
                     uint32_t* error, const Runner* outer);
int SubselectAsText(CImdbInstance& db, CImdbXqlEngine& engine, const NodeSource& nodes,
                    const std::vector<ImdbValue>& values, std::string* text, uint32_t* error, const Runner* outer);

class Runner {
 public:
  // `outer` runs the query that this one is a subselect of; its current
  // bindings are the values of the outer variables.
  Runner(CImdbInstance& db, CImdbXqlEngine& engine, ImdbXqlStatement& s, const Runner* outer = nullptr)
      : db_(db), engine_(engine), s_(s), outer_(outer) {}

  uint32_t error = 0;

  int Run(std::unique_ptr<CImdbCursor>* result) {
    // The caller must have filled the sources already: LoadSources forgets views, and a pointer
    // taken before that would dangle.
    for (const Source& source : s_.sources) views_.push_back(&engine_.View(source.table));
    bindings_.assign(s_.variables.size(), Binding());
    candidates_.assign(s_.clauses.size(), {});
    pruned_.assign(s_.clauses.size(), false);
    Prune();
    perTupleText_ = PerTupleText();
    if (s_.action == Action::kReturn) {
      cursor_ = std::make_unique<CImdbCursor>();
      cursor_->rows.SetWidth(s_.columns.size());
    }
    // The walk only notes what an update is to change. The changes come after it, in Update, so
    // the node indexes stay good until the last tuple has been collected.
    if (!Iterate(0)) return 0;
    if (s_.action == Action::kReturn) {
      FinishReturn();
      if (!s_.order.empty() && !Order()) return 0;
      if (s_.into) return WriteInto();
      *result = std::move(cursor_);
      return 1;
    }
    return Update();
  }

 private:
  // -- paths

  // The binding of a path's variable, in this query or one around it.
  const Binding& Bound(const Path& p) const {
    // A query filled ahead of time runs without an outer runner. It names no outer variable, so
    // this unbound entry is only a fallback and makes a path empty.
    static const Binding kUnbound{};
    const Runner* r = this;
    for (int d = p.outer; d > 0; --d) {
      r = r->outer_;
      if (!r) return kUnbound;
    }
    return r->bindings_[static_cast<size_t>(p.variable)];
  }

  CImdbXmlView* ViewOf(const Path& p) {
    if (p.table >= 0) return views_[static_cast<size_t>(p.table)];
    if (p.variable >= 0) return Bound(p).view;
    return context_.empty() ? nullptr : context_.back().view;
  }

  bool Start(const Path& p, Nodes& out) {
    out.list.clear();
    out.view = ViewOf(p);
    // A false result means "no start", not an error: EvalPath turns it into an empty list.
    if (!out.view) return false;
    if (p.table >= 0 && p.tops) {
      out.list = out.view->Tops();
    } else if (p.table >= 0) {
      out.list.push_back(kRoot);
    } else if (p.variable >= 0) {
      const Binding& b = Bound(p);
      if (!b.bound) return false;
      if (b.let) {
        if (b.isValue) return false;
        out.list = b.sequence;
      } else {
        out.list.push_back(b.node);
      }
    } else {
      out.list.push_back(context_.back().node);
    }
    return true;
  }

  bool Matches(const CImdbXmlView& view, uint32_t j, const Step& step, int32_t token) const {
    const ImdbXmlNodeRef& n = view[j];
    if (n.attribute != step.attribute) return false;
    if (step.wildcard || n.token == token) return true;
    for (const int32_t other : alternatives_)
      if (n.token == other) return true;
    return false;
  }

  int ApplyStep(Nodes& nodes, const Step& step) {
    const CImdbXmlView& view = *nodes.view;
    const int32_t token = step.wildcard ? 0 : view.Token(step.name);
    // The tokens are held in a member that the predicates' own paths overwrite when they are
    // applied. Matching must therefore be finished before the first predicate runs, as it is
    // below.
    alternatives_.clear();
    for (const std::string& name : step.alternatives) alternatives_.push_back(view.Token(name));
    // Token 0 means that the table does not know the name. If that holds for the name and its
    // alternatives, no node can match and the walks are skipped.
    const bool anyName =
        token != 0 || std::any_of(alternatives_.begin(), alternatives_.end(), [](int32_t t) { return t; });
    std::vector<uint32_t> out;
    uint32_t covered = 0;  // descendant steps: the end of the last range walked
    for (const uint32_t s : nodes.list) {
      // Nodes are numbered in document order, so what lies under node s runs from s + 1 up to
      // End(s). From the root it is the whole view.
      const uint32_t begin = s == kRoot ? 0 : s + 1;
      const uint32_t end = s == kRoot ? static_cast<uint32_t>(view.size()) : view.End(s);
      if (step.axis == Step::kSelf) {
        if (s != kRoot) out.push_back(s);
        continue;
      }
      if (!step.wildcard && !anyName) continue;
      if (step.axis == Step::kDescendant || (step.wildcard && !step.attribute)) {
        // "//" and "*" reach every level below.
        for (uint32_t j = std::max(begin, covered); j < end; ++j)
          if (Matches(view, j, step, token)) out.push_back(j);
        // Start nodes may lie inside each other. After node 0 with end 10, a start at node 3 with
        // end 6 begins at 10 and adds nothing, so no descendant comes twice.
        covered = std::max(covered, end);
        continue;
      }
      if (step.attribute) {
        if (s == kRoot) continue;
        // An element's attributes stand directly behind it, so the walk stops at the first node
        // that is not one of them.
        for (uint32_t j = begin; j < end && view[j].attribute && view.Parent(j) == static_cast<int32_t>(s); ++j)
          if (Matches(view, j, step, token)) out.push_back(j);
        continue;
      }
      if (s == kRoot) {
        for (const uint32_t j : view.Tops())
          if (Matches(view, j, step, token)) out.push_back(j);
        continue;
      }
      // Goes from child to child and jumps over what lies inside. For <a><b/><c><d/></c></a> the
      // numbers are a 0, b 1, c 2, d 3; from a it visits 1, then End(1) = 2, then End(2) = 4, and
      // never sees d.
      for (uint32_t j = begin; j < end;) {
        if (view[j].attribute) {
          ++j;
          continue;
        }
        if (Matches(view, j, step, token)) out.push_back(j);
        j = view.End(j);
      }
    }
    if (step.axis == Step::kSelf || (step.wildcard && nodes.list.size() > 1)) {
      std::sort(out.begin(), out.end());
      out.erase(std::unique(out.begin(), out.end()), out.end());
    }
    if (!step.predicates.empty()) {
      std::vector<uint32_t> kept;
      for (const uint32_t j : out) {
        bool holds = true;
        for (const ExprPtr& predicate : step.predicates) {
          // The node goes on a stack, because a predicate's paths may have predicates that test
          // nodes of their own. It comes off before the error check, so that the stack is right on
          // that way out too.
          context_.push_back({nodes.view, j});
          holds = Truth(*predicate);
          context_.pop_back();
          if (error) return 0;
          if (!holds) break;
        }
        if (holds) kept.push_back(j);
      }
      out.swap(kept);
    }
    nodes.list.swap(out);
    return 1;
  }

  // A variable over a table itself stands on the table's top, which is no
  // node: paths go down from it, but as a value or a target it is none.
  // Only a variable's binding (`keepRoot`) keeps it.
  int EvalPath(const Path& p, Nodes& out, bool keepRoot = false) {
    if (!Start(p, out)) {
      out.list.clear();
      return 1;
    }
    for (const Step& step : p.steps)
      if (!ApplyStep(out, step)) return 0;
    // With a step applied the root cannot be left: a self step drops it and the others yield real
    // nodes. Only a path without steps needs this.
    if (!keepRoot && p.steps.empty())
      out.list.erase(std::remove(out.list.begin(), out.list.end(), kRoot), out.list.end());
    return 1;
  }

  // The value of a node by a type function; NULL for a node that takes no
  // part.
  ImdbValue NodeValue(const CImdbXmlView& view, uint32_t n, Fn fn) {
    const ImdbXmlNodeRef& node = view[n];
    switch (fn) {
      case Fn::kPosition:
        return ImdbValue::Int(node.position);
      case Fn::kName:
        return ImdbValue::Text(std::string(view.Name(node.token)));
      case Fn::kNode:
        return ImdbValue::Int(node.nodeId);
      default:
        break;
    }
    // position(), name() and node() need no value and were answered above. The functions below
    // read the value, and a node without one gives NULL.
    if (!node.hasValue) return {};
    const std::string text(node.value);
    switch (fn) {
      case Fn::kNumber:
        return ImdbValue::Int(ImdbStrToInt64(text.c_str()));
      case Fn::kReal:
        return ImdbValue::Double(std::strtod(text.c_str(), nullptr));
      case Fn::kBool: {
        const char c = text[0];
        // False if the value begins with "0", "F" or "f", else true: "false" gives 0, but "no"
        // gives 1.
        return ImdbValue::Int(c == '0' || c == 'F' || c == 'f' ? 0 : 1);
      }
      case Fn::kDate:
      case Fn::kTime:
      case Fn::kDateTime: {
        CImdbDateTime parser;
        uint32_t code = 0;
        const auto length = static_cast<uint32_t>(text.size());
        const int64_t ticks = fn == Fn::kDate   ? parser.ParseDate(text.c_str(), length, db_.dateOrder, &code)
                              : fn == Fn::kTime ? parser.ParseTime(text.c_str(), length, &code)
                                                : parser.ParseDateTime(text.c_str(), length, db_.dateOrder, &code);
        if (code) {
          // A text that is no date stops the whole query with the parser's code; it is not read as
          // NULL.
          error = code;
          return {};
        }
        return ImdbValue::Int(ticks);
      }
      default:
        return ImdbValue::Text(text);
    }
  }

  // -- values

  // The values that an operand stands for; `nodes` tells a path apart.
  int Atoms(const Expr& e, std::vector<ImdbValue>& out, bool* isPath, Nodes* nodes) {
    out.clear();
    *isPath = false;
    if (e.op == Op::kPath) {
      const Path& p = *e.path;
      if (p.variable >= 0) {
        const Binding& b = Bound(p);
        if (b.let && b.isValue) {
          // The variable holds a plain value, so there is no node from which a step could go down.
          if (!p.steps.empty()) {
            error = 549;
            return 0;
          }
          out.push_back(b.value);
          return 1;
        }
      }
      *isPath = true;
      Nodes local;
      Nodes& n = nodes ? *nodes : local;
      if (!EvalPath(p, n)) return 0;
      Fn fn = p.fn;
      // A bare variable takes over the function of its clause: after "for $d in t/when/date()" the
      // operand $d stands for the date and not for the text. A further step or a function of its
      // own switches this off.
      if (fn == Fn::kNone && p.variable >= 0 && p.steps.empty()) fn = Bound(p).fn;
      for (const uint32_t j : n.list) {
        ImdbValue v = NodeValue(*n.view, j, fn);
        if (error) return 0;
        if (!v.IsNull()) out.push_back(std::move(v));
      }
      return 1;
    }
    ImdbValue v = Scalar(e);
    if (error) return 0;
    out.push_back(std::move(v));
    return 1;
  }

  bool Truth(const Expr& e) {
    switch (e.op) {
      case Op::kAnd:
        // Callers must look at `error` after a false or true answer, since a failed evaluation has
        // to return something as well. The checks here keep the right side from running after the
        // left one failed.
        return Truth(*e.args[0]) && !error && Truth(*e.args[1]);
      case Op::kOr:
        return (Truth(*e.args[0]) && !error) || (!error && Truth(*e.args[1]));
      case Op::kNot:
        return !Truth(*e.args[0]);
      case Op::kCompare:
        return Compare(e);
      case Op::kLike:
      case Op::kIn:
      case Op::kBetween:
        return Test(e);
      case Op::kPath: {
        std::vector<ImdbValue> atoms;
        bool isPath = false;
        Nodes nodes;
        if (!Atoms(e, atoms, &isPath, &nodes)) return false;
        // A path alone asks whether nodes exist, so an element without a value counts as true. A
        // LET aggregate asks whether its number is not zero.
        if (isPath) return !nodes.list.empty();
        return !atoms.empty() && !atoms[0].IsNull() && NumberOf(atoms[0]) != 0;
      }
      default: {
        const ImdbValue v = Scalar(e);
        return !v.IsNull() && (v.IsNumber() ? NumberOf(v) != 0 : !v.s.empty());
      }
    }
  }

  bool Compare(const Expr& e) {
    const Expr& l = *e.args[0];
    const Expr& r = *e.args[1];
    const bool leftNull = l.op == Op::kConst && l.value.IsNull();
    const bool rightNull = r.op == Op::kConst && r.value.IsNull();
    if (leftNull) return false;
    if (rightNull) {
      // "= null" asks for a node without a value, "<> null" for one with.
      if (l.op != Op::kPath || (e.code != kTokEqual && e.code != kTokNotEqual)) return false;
      Nodes nodes;
      if (!EvalPath(*l.path, nodes)) return false;
      // Holds as soon as one node fits. For nodes of which one has a value and one has none, both
      // "= null" and "<> null" are true.
      for (const uint32_t j : nodes.list)
        if ((*nodes.view)[j].hasValue == (e.code == kTokNotEqual)) return true;
      return false;
    }
    std::vector<ImdbValue> a;
    std::vector<ImdbValue> b;
    bool pathA = false;
    bool pathB = false;
    if (!Atoms(l, a, &pathA, nullptr) || a.empty()) return false;
    if (!Atoms(r, b, &pathB, nullptr) || b.empty()) return false;
    // One matching pair is enough. If $a/b has the values 1 and 2, then both "$a/b = 1" and "$a/b
    // <> 1" hold; NOT ( ... ) is the way to ask that no value matches.
    for (const ImdbValue& x : a)
      for (const ImdbValue& y : b)
        if (CompareValues(x, y, e.code)) return true;
    return false;
  }

  bool Test(const Expr& e) {
    std::vector<ImdbValue> atoms;
    bool isPath = false;
    if (!Atoms(*e.args[0], atoms, &isPath, nullptr)) return false;
    if (e.op == Op::kLike) {
      const ImdbValue pattern = Scalar(*e.args[1]);
      if (pattern.IsNull()) return false;
      const std::string p = TextOf(pattern);
      for (const ImdbValue& v : atoms)
        if (!v.IsNull() &&
            (ImdbLike(TextOf(v).c_str(), p.c_str(), static_cast<int>(db_.likeIgnoreCase)) != 0) != e.negate)
          return true;
      return false;
    }
    if (e.op == Op::kIn) {
      std::vector<ImdbValue> list;
      for (size_t i = 1; i < e.args.size(); ++i) list.push_back(Scalar(*e.args[i]));
      if (e.select || e.xquery) {
        // A subselect without rows makes IN and NOT IN false alike.
        size_t rows = 0;
        // Test has a const expression, but the list of a subselect without variables is kept in it
        // after the first run, hence the cast.
        if (!SelectList(const_cast<Expr&>(e), list, &rows) || rows == 0) return false;
      }
      for (const ImdbValue& v : atoms) {
        bool found = false;
        for (const ImdbValue& item : list)
          if (CompareValues(v, item, kTokEqual)) found = true;
        // Also answered value by value: for the values 1 and 2 and the list (1), IN holds through
        // 1 and NOT IN holds through 2.
        if (found != e.negate) return true;
      }
      return false;
    }
    ImdbValue low = Scalar(*e.args[1]);
    ImdbValue high = Scalar(*e.args[2]);
    // The bounds may come in either order: "between 9 and 3" tests 3 to 9.
    if (CompareValues(low, high, kTokGreater)) std::swap(low, high);
    for (const ImdbValue& v : atoms) {
      const bool inside = CompareValues(v, low, kTokGreaterEqual) && CompareValues(v, high, kTokLessEqual);
      if (inside != e.negate) return true;
    }
    return false;
  }

  ImdbValue Aggregate(int32_t kind, bool distinct, const Expr& operand) {
    Nodes nodes;
    Fn fn = Fn::kNone;
    if (operand.op == Op::kPath) {
      const Path& p = *operand.path;
      fn = p.fn;
      if (p.variable >= 0 && Bound(p).let && Bound(p).isValue)
        return kind == kAggCount ? ImdbValue::Int(1) : Bound(p).value;
      if (!EvalPath(p, nodes)) return {};
      if (fn == Fn::kNone && p.variable >= 0 && p.steps.empty()) fn = Bound(p).fn;
    }
    return AggregateNodes(kind, distinct, nodes, fn);
  }

  ImdbValue AggregateNodes(int32_t kind, bool distinct, const Nodes& nodes, Fn fn) {
    std::unordered_set<std::string_view> seenText;
    std::unordered_set<int32_t> seenToken;
    const bool integer = IntegerFunction(fn);
    int64_t count = 0;
    int64_t isum = 0;
    double dsum = 0;
    bool any = false;
    ImdbValue best;
    for (const uint32_t j : nodes.list) {
      const ImdbXmlNodeRef& n = (*nodes.view)[j];
      if (kind == kAggCount) {
        // Distinct counting goes by the value text with a value function such as text(), else by
        // node name. Three b nodes with "x", "x" and "y" give 2 for count(distinct $a/b/text())
        // and 1 for count(distinct $a/b).
        if (distinct) {
          if (ValueFunction(fn)) {
            if (!n.hasValue || !seenText.insert(n.value).second) continue;
          } else if (!seenToken.insert(n.token).second) {
            continue;
          }
        } else if (ValueFunction(fn) && !n.hasValue) {
          continue;
        }
        ++count;
        continue;
      }
      if (distinct && (!n.hasValue || !seenText.insert(n.value).second)) continue;
      ImdbValue v;
      if ((kind == kAggMin || kind == kAggMax) && fn == Fn::kText) {
        if (!n.hasValue) continue;
        v = ImdbValue::Int(static_cast<int64_t>(n.value.size()));  // the longest or shortest text
      } else if (integer) {
        v = NodeValue(*nodes.view, j, fn);
        if (error) return {};
      } else {
        if (!n.hasValue) continue;
        // Without a type function the values are read as doubles, so a sum over $a/price works
        // without writing real().
        v = ImdbValue::Double(std::strtod(std::string(n.value).c_str(), nullptr));
      }
      if (v.IsNull()) continue;
      any = true;
      ++count;
      if (kind == kAggSum || kind == kAggAvg) {
        if (v.kind == ImdbValue::kInt) isum += v.i;
        dsum += NumberOf(v);
      } else if (best.IsNull() || CompareValues(v, best, kind == kAggMax ? kTokGreater : kTokLess)) {
        best = v;
      }
    }
    const bool intResult = integer || ((kind == kAggMin || kind == kAggMax) && fn == Fn::kText);
    switch (kind) {
      case kAggCount:
        return ImdbValue::Int(count);
      case kAggSum:
        return intResult ? ImdbValue::Int(isum) : ImdbValue::Double(dsum);
      case kAggAvg: {
        // Avoids dividing by zero: without values the sum and the average are 0, while minimum and
        // maximum are NULL. An integer average drops its fraction, so 3 and 4 give 3.
        const int64_t n = count ? count : 1;
        return intResult ? ImdbValue::Int(isum / n) : ImdbValue::Double(dsum / static_cast<double>(n));
      }
      default:
        return any ? best : ImdbValue();
    }
  }

  // A value: a constant, an aggregate, arithmetic, or the first value of a
  // path.
  ImdbValue Scalar(const Expr& e) {
    switch (e.op) {
      case Op::kConst:
        return e.value;
      case Op::kAggregate:
        return Aggregate(e.code, e.distinct, *e.args[0]);
      case Op::kLast: {
        if (context_.empty()) return {};
        const CImdbXmlView& view = *context_.back().view;
        const uint32_t n = context_.back().node;
        const int32_t parent = view.Parent(n);
        const uint32_t end = parent < 0 ? static_cast<uint32_t>(view.size()) : view.End(static_cast<uint32_t>(parent));
        int32_t last = view[n].position;
        // Goes through the later siblings and remembers the position of the last one with the same
        // name. From the first of b 1, c 1, b 2, b 3 it returns 3. The c is passed over, as are
        // the nodes inside each sibling.
        for (uint32_t j = n + 1; j < end; j = view[j].attribute ? j + 1 : view.End(j))
          if (!view[j].attribute && view[j].token == view[n].token && view.Parent(j) == parent) last = view[j].position;
        return ImdbValue::Int(last);
      }
      case Op::kArith: {
        const ImdbValue a = Scalar(*e.args[0]);
        const ImdbValue b = Scalar(*e.args[1]);
        // A missing part of a sum counts as nothing, so NULL + 5 is 5. With the other operators
        // NULL makes the result NULL.
        if (e.code == kTokPlus && a.IsNull()) return b;
        if (e.code == kTokPlus && b.IsNull()) return a;
        if (a.IsNull() || b.IsNull()) return {};
        if (a.kind == ImdbValue::kInt && b.kind == ImdbValue::kInt) {
          switch (e.code) {
            case kTokPlus:
              // Computed unsigned so that an overflow wraps round instead of being undefined: the
              // largest value plus 1 gives the smallest.
              return ImdbValue::Int(static_cast<int64_t>(static_cast<uint64_t>(a.i) + static_cast<uint64_t>(b.i)));
            case kTokMinus:
              return ImdbValue::Int(static_cast<int64_t>(static_cast<uint64_t>(a.i) - static_cast<uint64_t>(b.i)));
            case kTokStar:
              return ImdbValue::Int(static_cast<int64_t>(static_cast<uint64_t>(a.i) * static_cast<uint64_t>(b.i)));
            case kTokSlash:
              // These are the two integer divisions without a result in 64 bits. They give NULL,
              // where the machine instruction could stop the process.
              if (b.i == 0 || (b.i == -1 && a.i == INT64_MIN)) return {};
              return ImdbValue::Int(a.i / b.i);
            default:
              if (b.i == 0 || (b.i == -1 && a.i == INT64_MIN)) return {};
              return ImdbValue::Int(a.i % b.i);
          }
        }
        const double x = NumberOf(a);
        const double y = NumberOf(b);
        switch (e.code) {
          case kTokPlus:
            return ImdbValue::Double(x + y);
          case kTokMinus:
            return ImdbValue::Double(x - y);
          case kTokStar:
            return ImdbValue::Double(x * y);
          case kTokSlash:
            return ImdbValue::Double(x / y);
          default:
            return ImdbValue::Double(std::fmod(x, y));
        }
      }
      case Op::kPath:
        return PathValue(*e.path);
      case Op::kSelect:
        return SelectValue(const_cast<Expr&>(e));
      default:
        // A condition used as a value gives 1 or 0.
        return ImdbValue::Int(Truth(e) ? 1 : 0);
    }
  }

  // The constants for the variables that an SQL subselect names: the value
  // of each path's first node (by its type function), NULL without one.
  int Constants(const SqlSubselect& sub, std::vector<ImdbValue>& out) {
    // `out` follows sub.values one for one. RunSqlSubselect depends on that, as it puts value i
    // between the pieces i and i + 1.
    out.clear();
    for (const ExprPtr& value : sub.values) {
      const Path& p = *value->path;
      const Binding& b = Bound(p);
      if (b.let && b.isValue) {
        if (!p.steps.empty()) {
          error = 549;
          return 0;
        }
        out.push_back(b.value);
        continue;
      }
      Nodes nodes;
      if (!EvalPath(p, nodes)) return 0;
      Fn fn = p.fn;
      if (fn == Fn::kNone && p.steps.empty()) fn = b.fn;
      out.push_back(nodes.list.empty() ? ImdbValue() : NodeValue(*nodes.view, nodes.list[0], fn));
      if (error) return 0;
    }
    return 1;
  }

  // Runs the SQL subselect or nested query of an expression for the current
  // bindings.
  int RunSelect(const Expr& e, std::unique_ptr<CImdbCursor>* result) {
    // Passing `this` lets the nested query read the variables of the current tuple.
    if (e.xquery) return RunQuery(db_, engine_, *e.xquery, result, &error, this);
    std::vector<ImdbValue> values;
    if (!Constants(*e.select, values)) return 0;
    return RunSqlSubselect(db_, *e.select, values, result, nullptr, &error);
  }

  static bool Correlated(const Expr& e) { return e.xquery ? e.xquery->correlated : e.select->Correlated(); }

  // The value of an SQL subselect: the texts of its first column joined, or
  // the last row's number; NULL without a value. One that names no variable
  // runs once.
  ImdbValue SelectValue(Expr& e) {
    // Kept in the expression, so it is worked out once for all tuples of the statement.
    if (e.selectDone) return e.selectValue;
    std::unique_ptr<CImdbCursor> result;
    if (!RunSelect(e, &result)) return {};
    ImdbValue value;
    if (result && !result->columns.empty()) {
      std::string text;
      bool anyText = false;
      for (const auto row : result->rows) {
        // Rows 'a', NULL, 'b' give the text "ab", and rows 3 and 5 give 5. If both texts and
        // numbers occur, the joined text wins.
        const ImdbValue& v = row[0];
        if (v.IsNull()) continue;
        if (v.kind == ImdbValue::kText || v.kind == ImdbValue::kBlob) {
          text += v.s;
          anyText = true;
        } else {
          value = v;
        }
      }
      if (anyText) value = ImdbValue::Text(std::move(text));
    }
    // With outer variables the value may differ for the next tuple, so it is not kept.
    if (!Correlated(e)) {
      e.selectDone = true;
      e.selectValue = value;
    }
    return value;
  }

  // The values of an IN subselect's first column, NULL left out, and its row
  // count. One that names no variable runs once.
  int SelectList(Expr& e, std::vector<ImdbValue>& list, size_t* rows) {
    if (e.selectDone) {
      list = e.selectList;
      *rows = static_cast<size_t>(e.selectValue.i);
      return 1;
    }
    std::unique_ptr<CImdbCursor> result;
    if (!RunSelect(e, &result)) return 0;
    const size_t count = result && !result->columns.empty() ? result->rows.size() : 0;
    if (count > 255) {
      error = 802;
      return 0;
    }
    list.clear();
    for (size_t r = 0; r < count; ++r)
      if (!result->rows[r][0].IsNull()) list.push_back(result->rows[r][0]);
    *rows = count;
    if (!Correlated(e)) {
      e.selectDone = true;
      e.selectValue = ImdbValue::Int(static_cast<int64_t>(count));
      e.selectList = list;
    }
    return 1;
  }

  // The value of a path as RETURN gives it: the XML text of its nodes, the
  // texts of text() joined by one blank, or the first node's value.
  ImdbValue PathValue(const Path& p) {
    Fn fn = p.fn;
    Nodes nodes;
    if (p.variable >= 0) {
      const Binding& b = Bound(p);
      if (b.let && b.isValue) return b.value;
      // A LET variable returned as it is gives the XML of its whole sequence. The table's root may
      // be among the nodes and is passed over, as it has no XML of its own.
      if (b.let && p.steps.empty() && fn == Fn::kNone) {
        fn = b.fn;
        if (fn == Fn::kNone) {
          std::string text;
          for (const uint32_t j : b.sequence)
            if (j != kRoot) AppendXml(*b.view, j, text, !text.empty());
          return ImdbValue::Text(std::move(text));
        }
      }
      if (p.steps.empty() && fn == Fn::kNone) fn = b.fn;
    }
    if (!EvalPath(p, nodes)) return {};
    if (nodes.list.empty()) return {};
    if (fn == Fn::kNone || fn == Fn::kChildren) {
      std::string text;
      const bool attributes = (*nodes.view)[nodes.list[0]].attribute;
      // Attributes are set apart by blanks, as in a="1" b="2"; elements follow each other
      // directly.
      for (const uint32_t j : nodes.list) AppendXml(*nodes.view, j, text, attributes && !text.empty());
      return ImdbValue::Text(std::move(text));
    }
    if (fn == Fn::kText) {
      std::string text;
      size_t parts = 0;
      for (const uint32_t j : nodes.list) {
        const ImdbXmlNodeRef& n = (*nodes.view)[j];
        if (!n.hasValue) continue;
        if (parts++) text.push_back(' ');
        text.append(n.value);
      }
      if (parts == 0) return {};
      return ImdbValue::Text(std::move(text));
    }
    return NodeValue(*nodes.view, nodes.list[0], fn);
  }

  void AppendXml(const CImdbXmlView& view, uint32_t j, std::string& out, bool blank) {
    // With mode 2 the special characters of element content are escaped. The mode comes from
    // SetXmlMode.
    const bool escape = db_.xmlMode == 2;
    const ImdbXmlNodeRef& n = view[j];
    if (n.attribute) {
      if (blank) out.push_back(' ');
      out.append(view.Name(n.token));
      out += "=\"";
      out.append(n.value);
      out.push_back('"');
      return;
    }
    ImdbSerializeNode(view, j, escape, out);
  }

  // -- pruning through the PATH and VALUE lookup of a view

  bool PatternOf(int variable, std::string& out) {
    const Clause& c = s_.clauses[static_cast<size_t>(variable)];
    // Builds the token path from the table's top to the nodes of a FOR variable, through the
    // variables it stands on. With tokens x = 3 and y = 7, $b in $a/y over $a in t/x gives "3.7".
    // False means that no such fixed path exists.
    if (c.let || c.distinct) return false;
    const Path& p = *c.path;
    // `tops` marks subselect sources. Their tables may be filled again during the walk, so
    // candidates looked up beforehand would be out of date.
    if (p.fn != Fn::kNone || p.tops || p.outer) return false;
    if (p.variable >= 0) {
      if (!PatternOf(p.variable, out)) return false;
    } else {
      out.clear();
    }
    const CImdbXmlView* view = p.table >= 0 ? views_[static_cast<size_t>(p.table)] : nullptr;
    // A step's token is known only to the view of its table, so the chain of variables is followed
    // back to the clause that names one.
    if (!view) {
      int t = p.variable;
      while (t >= 0 && s_.clauses[static_cast<size_t>(t)].path->table < 0)
        t = s_.clauses[static_cast<size_t>(t)].path->variable;
      if (t < 0) return false;
      view = views_[static_cast<size_t>(s_.clauses[static_cast<size_t>(t)].path->table)];
    }
    for (const Step& step : p.steps) {
      if (step.axis != Step::kChild || step.wildcard || step.attribute || !step.predicates.empty() ||
          !step.alternatives.empty())
        return false;
      if (!out.empty()) out.push_back('.');
      out += std::to_string(view->Token(step.name));
    }
    return !out.empty();
  }

  void Prune() {
    if (!s_.where) return;
    std::vector<const Expr*> terms;
    std::vector<const Expr*> work{s_.where.get()};
    while (!work.empty()) {
      const Expr* e = work.back();
      work.pop_back();
      // Only terms joined by AND must hold for each accepted tuple. A term under OR or NOT stays
      // one piece here and, not being a comparison, is skipped below.
      if (e->op == Op::kAnd) {
        work.push_back(e->args[0].get());
        work.push_back(e->args[1].get());
      } else {
        terms.push_back(e);
      }
    }
    for (const Expr* term : terms) {
      if (term->op != Op::kCompare || term->code != kTokEqual) continue;
      const Expr* path = term->args[0].get();
      const Expr* constant = term->args[1].get();
      if (path->op != Op::kPath) std::swap(path, constant);
      // The lookup finds exact texts. A number compares by value, so "01" equals 1, and an index
      // on texts would miss such nodes.
      if (path->op != Op::kPath || constant->op != Op::kConst || constant->value.kind != ImdbValue::kText) continue;
      const Path& p = *path->path;
      if (p.variable < 0 || p.outer || (p.fn != Fn::kNone && p.fn != Fn::kText)) continue;
      std::string pattern;
      if (!PatternOf(p.variable, pattern)) continue;
      int t = p.variable;
      while (s_.clauses[static_cast<size_t>(t)].path->table < 0) t = s_.clauses[static_cast<size_t>(t)].path->variable;
      CImdbXmlView* view = views_[static_cast<size_t>(s_.clauses[static_cast<size_t>(t)].path->table)];
      bool simple = !p.steps.empty();
      for (const Step& step : p.steps) {
        if (step.axis != Step::kChild || step.wildcard || !step.predicates.empty() || !step.alternatives.empty())
          simple = false;
        if (!simple) break;
        // An attribute step has "@" in front of its token number, as in "3.7.@9".
        pattern += step.attribute ? ".@" : ".";
        pattern += std::to_string(view->Token(step.name));
      }
      if (!simple) continue;
      std::vector<uint32_t> found;
      if (const std::vector<uint32_t>* hits = view->Lookup(pattern, constant->value.s)) {
        for (uint32_t n : *hits) {
          int32_t a = static_cast<int32_t>(n);
          // The hits are the nodes at the end of the compared path; the variable's node lies as
          // many levels up as the path has steps. For "$a/b = 'x'" a hit on b climbs one level to
          // a.
          for (size_t k = 0; k < p.steps.size() && a >= 0; ++k) a = view->Parent(static_cast<uint32_t>(a));
          if (a >= 0) found.push_back(static_cast<uint32_t>(a));
        }
      }
      std::sort(found.begin(), found.end());
      found.erase(std::unique(found.begin(), found.end()), found.end());
      const size_t v = static_cast<size_t>(p.variable);
      // Two terms on one variable must both hold, so their candidates are intersected. Both lists
      // are sorted, as set_intersection needs. WHERE is still tested on each tuple, so pruning
      // only shortens the walk.
      if (pruned_[v]) {
        std::vector<uint32_t> both;
        std::set_intersection(candidates_[v].begin(), candidates_[v].end(), found.begin(), found.end(),
                              std::back_inserter(both));
        candidates_[v].swap(both);
      } else {
        candidates_[v].swap(found);
        pruned_[v] = true;
      }
    }
  }

  // -- tuples

  // Fills a subselect's table anew for the current bindings; its row
  // elements are numbered from 1 each time.
  int Refill(size_t index) {
    Source& source = s_.sources[index];
    db_.DeleteAllRows(source.table);
    // The cached view describes the rows just deleted. After the refill it is forgotten again and
    // built anew, and the pointer in views_ must be replaced, since the old view is gone.
    engine_.Forget(source.table);
    int ok = 0;
    if (source.select) {
      std::vector<ImdbValue> values;
      ok = Constants(*source.select, values) &&
           ImdbSqlRowsAsNodes(db_, *source.select, values, source.table, &error, 0, source.columnElements);
    } else {
      ok = ImdbXmlFromQuery(db_, engine_, *source.xquery, source.table, &error, this);
    }
    engine_.Forget(source.table);
    views_[index] = &engine_.View(source.table);
    if (!ok && !error) error = 7;
    return ok;
  }

  int Iterate(size_t k) {
    if (error) return 0;
    // One level of recursion per clause. Three nodes in the first FOR and two under each for the
    // second make Tuple run six times. A 0 means an error and ends all loops.
    if (k == s_.clauses.size()) return Tuple();
    const Clause& c = s_.clauses[k];
    Binding& b = bindings_[static_cast<size_t>(c.variable)];
    // Filled again each time the clauses before this one have new bindings, since its rows depend
    // on them.
    if (c.path->table >= 0 && s_.sources[static_cast<size_t>(c.path->table)].correlated &&
        !Refill(static_cast<size_t>(c.path->table)))
      return 0;
    if (c.let) {
      Nodes nodes;
      // A plain LET on a whole table must keep the root so that paths can go down from the
      // variable. An aggregate counts nodes, and the root is none.
      if (!EvalPath(*c.path, nodes, c.aggregate == kAggNone)) return 0;
      b = Binding();
      b.bound = true;
      b.let = true;
      b.view = nodes.view;
      b.fn = c.path->fn;
      // Doubles go first, so that the aggregate below works on what is left.
      if (c.distinct) Distinct(nodes, c.path->fn);
      if (c.aggregate != kAggNone) {
        b.isValue = true;
        b.value = AggregateNodes(c.aggregate, false, nodes, c.path->fn);
        if (error) return 0;
      } else {
        b.sequence = std::move(nodes.list);
      }
      return Iterate(k + 1);
    }
    Nodes nodes;
    if (pruned_[k]) {
      nodes.view = ViewOf(*c.path);
      const std::vector<uint32_t>& all = candidates_[k];
      if (c.path->table >= 0) {
        nodes.list = all;
      } else {
        const Binding& source = bindings_[static_cast<size_t>(c.path->variable)];
        // The candidates are sorted, so those inside the source node form one run. With candidates
        // 2, 5, 9 and a source node 4 that ends at 8, only 5 is taken. The source is a real node
        // here: PatternOf refuses a variable that stands on a whole table.
        auto from = std::upper_bound(all.begin(), all.end(), source.node);
        auto to = std::lower_bound(from, all.end(), nodes.view->End(source.node));
        nodes.list.assign(from, to);
      }
    } else if (!EvalPath(*c.path, nodes, true)) {
      return 0;
    }
    if (c.distinct) Distinct(nodes, c.path->fn);
    for (const uint32_t n : nodes.list) {
      b = Binding();
      b.bound = true;
      b.view = nodes.view;
      b.node = n;
      b.fn = c.path->fn;
      if (!Iterate(k + 1)) return 0;
    }
    // Outside its loop the variable is unbound again.
    b = Binding();
    return 1;
  }

  // Keeps the first node of each name (name()), subtree (node()) or VALUE
  // text; the first node without a value stays too.
  void Distinct(Nodes& nodes, Fn fn) {
    std::unordered_set<std::string> seen;
    bool nullSeen = false;
    std::vector<uint32_t> kept;
    for (const uint32_t j : nodes.list) {
      if (j == kRoot) {
        // A variable on the table itself has no name, text or subtree to compare, so it is kept as
        // it is.
        kept.push_back(j);
        continue;
      }
      const ImdbXmlNodeRef& n = (*nodes.view)[j];
      std::string key;
      if (fn == Fn::kName) {
        key = std::to_string(n.token);
      } else if (fn == Fn::kNode) {
        ImdbSerializeNode(*nodes.view, j, false, key);
      } else if (!n.hasValue) {
        if (nullSeen) continue;
        nullSeen = true;
        kept.push_back(j);
        continue;
      } else {
        key.assign(n.value);
      }
      if (seen.insert(key).second) kept.push_back(j);
    }
    nodes.list.swap(kept);
  }

  int Tuple() {
    if (s_.where) {
      const bool holds = Truth(*s_.where);
      if (error) return 0;
      // A tuple that WHERE refuses is no failure; 1 lets the loops go on.
      if (!holds) return 1;
    }
    if (s_.action == Action::kReturn) return ReturnRow();
    return CollectTargets();
  }

  int ReturnRow() {
    for (const Column& column : s_.columns) {
      ImdbValue v;
      // A column with a single item keeps the kind of its value, so numbers stay numbers. Several
      // items become one text: 5 and 'x' give "5x", and a NULL adds nothing.
      if (column.items.size() == 1) {
        v = Scalar(*column.items[0]);
      } else {
        std::string text;
        for (const ExprPtr& item : column.items) text += TextOf(Scalar(*item));
        v = ImdbValue::Text(std::move(text));
      }
      if (error) return 0;
      if (v.kind == ImdbValue::kText && v.s.empty()) v = ImdbValue::Text("");
      cursor_->rows.Append(std::move(v));
    }
    return 1;
  }

  void FinishReturn() {
    ImdbRows& rows = cursor_->rows;
    const size_t width = s_.columns.size();
    cursor_->columns.resize(width);
    for (size_t c = 0; c < width; ++c) {
      cursor_->columns[c].name = "COL" + std::to_string(c + 1);
      int32_t type = kValueString;
      if (!rows.empty()) {
        // The first row decides a column's type. This comes before duplicates are dropped and
        // aggregates written, both of which rely on the types or change that row.
        const ImdbValue& v = rows[0][c];
        type = v.kind == ImdbValue::kInt ? kValueInteger : v.kind == ImdbValue::kDouble ? kValueDouble : kValueString;
      }
      cursor_->columns[c].typeToken = type;
    }
    if (s_.distinctRows) KeepDistinct(-1);
    for (size_t c = 0; c < width; ++c)
      if (s_.columns[c].aggregate == kAggDistinct) KeepDistinct(static_cast<int>(c));
    // Without rows there is no cell to hold an aggregate, not even a count of 0.
    if (rows.empty()) return;
    for (size_t c = 0; c < width; ++c) {
      const int32_t kind = s_.columns[c].aggregate;
      if (kind == kAggNone || kind == kAggDistinct) continue;
      if (kind == kAggCount) {
        // The column keeps the kind of its values.
        const auto count = static_cast<int64_t>(rows.size());
        rows[0][c] = cursor_->columns[c].typeToken == kValueString   ? ImdbValue::Text(std::to_string(count))
                     : cursor_->columns[c].typeToken == kValueDouble ? ImdbValue::Double(static_cast<double>(count))
                                                                     : ImdbValue::Int(count);
        continue;
      }
      const int32_t type = cursor_->columns[c].typeToken;
      // Text columns are left as they are; sums and extremes are formed of number columns alone.
      if (type != kValueInteger && type != kValueDouble) continue;
      double sum = 0;
      int64_t n = 0;
      ImdbValue best;
      for (const auto row : rows) {
        const ImdbValue& v = row[c];
        if (!v.IsNumber()) continue;
        sum += NumberOf(v);
        ++n;
        if (best.IsNull() || CompareValues(v, best, kind == kAggMax ? kTokGreater : kTokLess)) best = v;
      }
      ImdbValue out;
      if (kind == kAggSum || kind == kAggAvg) {
        const double value = kind == kAggAvg && n ? sum / static_cast<double>(n) : sum;
        // In an integer column the average loses its fraction: 3 and 4 give 3.5 and then 3.
        out = type == kValueInteger ? ImdbValue::Int(static_cast<int64_t>(value)) : ImdbValue::Double(value);
      } else {
        out = best;
      }
      // The outcome takes the place of the first row's value. Each column reads only its own
      // cells, so overwriting one does not disturb the next.
      rows[0][c] = std::move(out);
    }
  }

  // ORDER BY: a stable sort by the keys in turn; NULL and empty keys go
  // last in either direction. Numbers compare as numbers, texts by signed
  // bytes.
  int Order() {
    ImdbRows& rows = cursor_->rows;
    for (const OrderKey& key : s_.order)
      for (size_t r = 0; r < rows.size(); ++r)
        if (rows[r][key.column].kind == ImdbValue::kBlob) {
          // Binary values have no order and are refused before any sorting.
          error = 188;
          return 0;
        }
    auto unset = [](const ImdbValue& v) { return v.IsNull() || (v.kind == ImdbValue::kText && v.s.empty()); };
    auto compare = [](const ImdbValue& a, const ImdbValue& b) {
      if (a.kind == ImdbValue::kInt && b.kind == ImdbValue::kInt) return a.i < b.i ? -1 : a.i > b.i ? 1 : 0;
      if (a.IsNumber() && b.IsNumber()) {
        const double x = NumberOf(a);
        const double y = NumberOf(b);
        return x < y ? -1 : x > y ? 1 : 0;
      }
      return SignedCompare(TextOf(a), TextOf(b));
    };
    // Row numbers are sorted, not rows, and Reorder then moves the values once in the final order.
    std::vector<uint32_t> order(rows.size());
    for (size_t r = 0; r < order.size(); ++r) order[r] = static_cast<uint32_t>(r);
    std::stable_sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) {
      for (const OrderKey& key : s_.order) {
        const ImdbValue& x = rows[a][key.column];
        const ImdbValue& y = rows[b][key.column];
        const bool nx = unset(x);
        const bool ny = unset(y);
        if (nx || ny) {
          if (nx == ny) continue;
          // If one key is unset, the row that has a value goes first, and `descending` is not
          // asked. If both are unset, the next key decides.
          return ny;
        }
        const int c = compare(x, y);
        if (c != 0) return key.descending ? c > 0 : c < 0;
      }
      return false;
    });
    rows.Reorder(order);
    return 1;
  }

  // RETURN ... INTO: the rows go into a table instead of the result.
  int WriteInto() {
    const ReturnInto& into = *s_.into;
    const ImdbRows& rows = cursor_->rows;
    CImdbTable* table = db_.FindTable(into.name.c_str());
    // Remembered because FillSqlTable drops the table after a failure only if this statement made
    // it.
    const bool made = table == nullptr;
    if (made && !into.sql) {
      // A new XML table holds the returned XML text alone.
      for (size_t r = 0; r < rows.size(); ++r)
        for (size_t c = 0; c < rows.Width(); ++c)
          if (!rows[r][c].IsNull() && rows[r][c].kind != ImdbValue::kText) {
            error = 552;
            return 0;
          }
      uint32_t code = 0;
      table = ImdbCreateXmlTable(db_, into.shared, into.name.c_str(), static_cast<uint32_t>(into.name.size()), &code);
      if (!table) {
        error = code ? code : 7;
        return 0;
      }
    }
    if (made && into.sql && !(table = CreateResultTable(into))) return 0;
    if (table->flags & kTableXml) {
      // The cells go through one loader as one stream, row by row, so an element may begin in one
      // column and end in the next. The closing call without data tells the loader that the
      // document is complete.
      CImdbXmlLoader loader(db_, table);
      bool ok = loader.Begin("", true);
      for (size_t r = 0; ok && r < rows.size(); ++r)
        for (size_t c = 0; ok && c < rows.Width(); ++c) {
          const std::string text = TextOf(rows[r][c]);
          ok = text.empty() || loader.Feed(text.data(), text.size(), false);
        }
      ok = ok && loader.Feed(nullptr, 0, true);
      // Forgotten even after a failure, since some nodes may have been stored before it.
      engine_.Forget(table);
      if (!ok) error = loader.Error() ? loader.Error() : 7;
      return ok ? 1 : 0;
    }
    return FillSqlTable(table, made);
  }

  // An SQL table of the name, with a column COL1, COL2, … per RETURN column,
  // typed after the first row's values (int, double or text).
  CImdbTable* CreateResultTable(const ReturnInto& into) {
    // The name is written into an SQL text without quotes, so only letters, digits and underscores
    // are accepted.
    for (const char c : into.name)
      if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_')) {
        error = 107;
        return nullptr;
      }
    if (into.name.size() > 64) {
      error = 1000;
      return nullptr;
    }
    const ImdbRows& rows = cursor_->rows;
    std::string statement = (into.shared ? "create shared table " : "create table ") + into.name + " (";
    for (size_t c = 0; c < rows.Width(); ++c) {
      const int32_t type = cursor_->columns[c].typeToken;
      if (c) statement += ", ";
      statement += "COL" + std::to_string(c + 1);
      statement += type == kValueInteger ? " int" : type == kValueDouble ? " double" : " text";
    }
    statement += ")";
    CImdbSqlEngine sql(db_);
    uint32_t code = 0;
    uint32_t position = 0;
    // The engine runs data definition during analysis, so the table exists after this call and
    // needs no Execute.
    if (!sql.Analyze(statement.c_str(), &code, &position)) {
      error = code ? code : 7;
      return nullptr;
    }
    CImdbTable* table = db_.FindTable(into.name.c_str());
    if (!table) error = 7;
    return table;
  }

  // The i-th value of a row fills column i by its storage class. A table
  // made here goes again when a row fails; one that stood before stays.
  int FillSqlTable(CImdbTable* table, bool made) {
    const ImdbRows& rows = cursor_->rows;
    // Fewer values than columns are allowed, and the remaining columns become NULL. More are
    // refused with 518.
    if (rows.Width() > table->columnCount) {
      error = 518;
      return 0;
    }
    // The entries point into the three vectors below, which must therefore hold still until
    // BuildRow has run. They get their full size here and do not grow.
    std::vector<ImdbValueEntry> entries(table->columnCount);
    std::vector<int64_t> integers(table->columnCount);
    std::vector<double> reals(table->columnCount);
    std::vector<std::string> texts(table->columnCount);
    for (size_t r = 0; r < rows.size(); ++r) {
      for (uint32_t c = 0; c < table->columnCount; ++c) {
        const auto cls = static_cast<ImdbStorageClass>(table->storageClass[c]);
        const ImdbValue none{};
        const ImdbValue& v = c < rows.Width() ? rows[r][c] : none;
        // A boolean entry has no pointer for NULL and for false alike; the last field, 1 for NULL
        // and 0 for false, tells them apart.
        entries[c] = cls == ImdbStorageClass::kBoolean ? ImdbValueEntry{nullptr, 1, 1} : ImdbValueEntry{};
        if (v.IsNull()) continue;
        switch (cls) {
          case ImdbStorageClass::kInteger:
          case ImdbStorageClass::kCounter:
            integers[c] = v.kind == ImdbValue::kInt ? v.i : static_cast<int64_t>(NumberOf(v));
            entries[c] = {&integers[c], 8, 0};
            break;
          case ImdbStorageClass::kDouble:
            reals[c] = NumberOf(v);
            entries[c] = {&reals[c], 8, 0};
            break;
          case ImdbStorageClass::kCharacter:
          case ImdbStorageClass::kBinary:
            texts[c] = TextOf(v);
            entries[c] = {texts[c].data(), static_cast<uint32_t>(texts[c].size()), 0};
            break;
          case ImdbStorageClass::kBoolean:
            integers[c] = NumberOf(v) != 0 ? 1 : 0;
            entries[c] = {integers[c] ? &integers[c] : nullptr, 1, 0};
            break;
          default:
            break;
        }
      }
      uint32_t code = 0;
      if (!db_.BuildRow(table, entries.data(), &code)) {
        error = code ? code : 7;
        if (made) db_.DropTable(table);
        return 0;
      }
    }
    return 1;
  }

  // Drops the rows whose key (a column, or the whole row) came before.
  void KeepDistinct(int column) {
    ImdbRows& rows = cursor_->rows;
    std::unordered_set<std::string> seen;
    seen.reserve(rows.size());
    std::vector<uint32_t> kept;
    kept.reserve(rows.size());
    for (size_t r = 0; r < rows.size(); ++r) {
      std::string key;
      for (size_t c = 0; c < rows.Width(); ++c) {
        if (column >= 0 && static_cast<size_t>(column) != c) continue;
        const ImdbValue& v = rows[r][c];
        // The kind goes into the key, so the integer 1 ("11") and the text "1" ("31") stay
        // different. The NUL behind each value keeps the rows ('a', 'bc') and ('ab', 'c') apart.
        key.push_back(static_cast<char>('0' + v.kind));
        key += TextOf(v);
        key.push_back('\0');
      }
      if (seen.insert(key).second) kept.push_back(static_cast<uint32_t>(r));
    }
    rows.Reorder(kept);
  }

  // -- updates

  // The table of a subselect that is filled again for each binding.
  bool RefilledView(const CImdbXmlView* view) const {
    for (size_t i = 0; i < s_.sources.size(); ++i)
      if (s_.sources[i].correlated && views_[i] == view) return true;
    return false;
  }

  // Whether each tuple brings new nodes of its own: from a subselect that
  // names variables, or from the nodes of one.
  bool PerTupleText() const {
    const NodeSource& n = s_.nodes;
    if ((n.select && n.select->Correlated()) || (n.xquery && n.xquery->correlated)) return true;
    if (n.kind != NodeSource::kPath) return false;
    // Follows the variables of a node path to the source they come from. If that source is
    // refilled for each binding, its nodes must be kept as text before the next refill.
    const Path* p = n.path.get();
    while (p->table < 0 && p->variable >= 0) p = s_.clauses[static_cast<size_t>(p->variable)].path.get();
    return p->table >= 0 && s_.sources[static_cast<size_t>(p->table)].correlated;
  }

  int CollectTargets() {
    std::vector<uint32_t> list;
    for (const auto& target : s_.targets) {
      Nodes nodes;
      if (!EvalPath(*target, nodes)) return 0;
      // A subselect's table goes at the end of the statement: a change to
      // it would stay unseen.
      if (!nodes.view || RefilledView(nodes.view)) continue;
      if (!targetView_) targetView_ = nodes.view;
      list.insert(list.end(), nodes.list.begin(), nodes.list.end());
    }
    std::vector<uint32_t> source;
    std::string text;
    if (perTupleText_ && s_.nodes.kind == NodeSource::kPath) {
      Nodes nodes;
      if (!EvalPath(*s_.nodes.path, nodes)) return 0;
      for (const uint32_t j : nodes.list)
        if (!(*nodes.view)[j].attribute) ImdbSerializeNode(*nodes.view, j, true, text);
    } else if (perTupleText_) {
      std::vector<ImdbValue> values;
      if (s_.nodes.select && !Constants(*s_.nodes.select, values)) return 0;
      if (!SubselectAsText(db_, engine_, s_.nodes, values, &text, &error, this)) return 0;
    } else if (s_.nodes.kind == NodeSource::kPath) {
      Nodes nodes;
      if (!EvalPath(*s_.nodes.path, nodes)) return 0;
      if (!sourceView_) sourceView_ = nodes.view;
      source = std::move(nodes.list);
    }
    if (perTupleText_) texts_.push_back(std::move(text));
    ImdbValue value;
    if (s_.action == Action::kReplaceValue) {
      value = Scalar(*s_.newValue);
      if (error) return 0;
    }
    // One entry per tuple in each list: entry i of targets, sources, values and, if used, texts
    // belongs together. An empty entry is still pushed to keep them in step.
    targets_.push_back(std::move(list));
    sources_.push_back(std::move(source));
    values_.push_back(std::move(value));
    return 1;
  }

  int Update();

  CImdbInstance& db_;
  CImdbXqlEngine& engine_;
  ImdbXqlStatement& s_;
  // One view per source, under the same number. The engine's cache owns them, so Forget on a table
  // leaves its pointer here unusable.
  std::vector<CImdbXmlView*> views_;
  std::vector<Binding> bindings_;
  struct Context {
    CImdbXmlView* view;
    uint32_t node;
  };
  // The nodes under test, the innermost last.
  std::vector<Context> context_;
  std::vector<int32_t> alternatives_;  // the tokens of the step being applied
  std::vector<std::vector<uint32_t>> candidates_;
  std::vector<bool> pruned_;
  std::unique_ptr<CImdbCursor> cursor_;
  CImdbXmlView* targetView_ = nullptr;
  CImdbXmlView* sourceView_ = nullptr;
  std::vector<std::vector<uint32_t>> targets_;
  std::vector<std::vector<uint32_t>> sources_;
  std::vector<ImdbValue> values_;
  const Runner* outer_;
  bool perTupleText_ = false;
  std::vector<std::string> texts_;  // each tuple's new nodes, when they are its own
};

}  // namespace

namespace {

int Runner::Update() {
  if (!targetView_) return 1;  // no tuple, or no target node
  // A subselect without rows brings no nodes and changes nothing.
  if (!perTupleText_ && (s_.nodes.select || s_.nodes.xquery) && s_.nodes.text.empty()) return 1;
  uint32_t code = 0;
  // The table is taken from the view before the update, as Forget destroys that view.
  CImdbTable* table = targetView_->Table();
  const int ok = ImdbXqlRunUpdate(db_, s_, *targetView_, targets_, sourceView_, sources_, values_, texts_, &code);
  engine_.Forget(table);
  if (!ok) error = code;
  return ok;
}

int LoadSources(CImdbInstance& db, CImdbXqlEngine& engine, ImdbXqlStatement& s, uint32_t* error);

// Runs a nested query, whose rows must hold XML text in their first column;
// `result` stays empty without rows.
// Runs a nested query for the current bindings of `outer`.
int RunQuery(CImdbInstance& db, CImdbXqlEngine& engine, ImdbXqlStatement& nested, std::unique_ptr<CImdbCursor>* result,
             uint32_t* error, const Runner* outer) {
  // The sources come before the Runner, which fetches their views as it starts. Tables already
  // loaded by an earlier run are kept.
  if (!LoadSources(db, engine, nested, error)) return 0;
  Runner runner(db, engine, nested, outer);
  if (runner.Run(result)) return 1;
  *error = runner.error ? runner.error : 7;
  return 0;
}

int RunNested(CImdbInstance& db, CImdbXqlEngine& engine, ImdbXqlStatement& nested, std::unique_ptr<CImdbCursor>* result,
              uint32_t* error, const Runner* outer) {
  std::unique_ptr<CImdbCursor> rows;
  if (!RunQuery(db, engine, nested, &rows, error, outer)) return 0;
  if (!rows || rows->rows.empty()) return 1;
  // The type is that of the first row's value. A nested query that returns numbers cannot be read
  // as XML and is refused with 815.
  if (rows->columns.empty() || rows->columns[0].typeToken != kValueString) {
    *error = 815;
    return 0;
  }
  *result = std::move(rows);
  return 1;
}

// The XML text that a nested query returns, parsed into `table` behind its
// last node as one document of several top elements.
int ImdbXmlFromQuery(CImdbInstance& db, CImdbXqlEngine& engine, ImdbXqlStatement& nested, CImdbTable* table,
                     uint32_t* error, const Runner* outer) {
  std::unique_ptr<CImdbCursor> rows;
  if (!RunNested(db, engine, nested, &rows, error, outer)) return 0;
  if (!rows) return 1;
  CImdbXmlLoader loader(db, table);
  bool ok = loader.Begin("", true);
  for (size_t r = 0; ok && r < rows->rows.size(); ++r) {
    const ImdbValue& v = rows->rows[r][0];
    ok = v.s.empty() || loader.Feed(v.s.data(), v.s.size(), false);
  }
  ok = ok && loader.Feed(nullptr, 0, true);
  engine.Forget(table);
  if (ok) return 1;
  const uint32_t code = loader.Error();
  *error = code == 0 || (code >= 1005 && code <= 1027) ? 814 : code;
  return 0;
}

// The new nodes of INSERT and REPLACE from a subselect, as XML text: the
// rows of an SQL subselect (with `values` for the variables it names) as row
// elements, or what a nested query returns.
int SubselectAsText(CImdbInstance& db, CImdbXqlEngine& engine, const NodeSource& nodes,
                    const std::vector<ImdbValue>& values, std::string* text, uint32_t* error, const Runner* outer) {
  text->clear();
  if (nodes.xquery) {
    std::unique_ptr<CImdbCursor> rows;
    if (!RunNested(db, engine, *nodes.xquery, &rows, error, outer)) return 0;
    if (rows)
      for (size_t r = 0; r < rows->rows.size(); ++r) *text += rows->rows[r][0].s;
    return 1;
  }
  static uint32_t serial = 0;
  const std::string name = "XQROWS" + std::to_string(db.Id()) + "X" + std::to_string(++serial);
  CImdbTable* table = ImdbCreateXmlTable(db, false, name.c_str(), static_cast<uint32_t>(name.size()), error);
  if (!table) return 0;
  // The rows make a detour through a table of their own, so that the same code turns SQL rows into
  // elements here and for sources. The view writes them out as text, and the table is dropped
  // whether that worked or not.
  int ok = ImdbSqlRowsAsNodes(db, *nodes.select, values, table, error);
  if (ok) {
    // The view lives in this block only and is gone before its table is dropped.
    CImdbXmlView view(db, table);
    for (const uint32_t top : view.Tops()) ImdbSerializeNode(view, top, true, *text);
  }
  engine.Forget(table);
  ImdbDropOwnTable(db, table);
  return ok;
}

// Fills the statement's own tables: documents, SQL subselects and nested
// queries.
int LoadSources(CImdbInstance& db, CImdbXqlEngine& engine, ImdbXqlStatement& s, uint32_t* error) {
  for (Source& source : s.sources) {
    // A nested query that runs again keeps what it loaded; a subselect that
    // names variables is filled for each of their bindings.
    if (!source.temporary || source.loaded || source.correlated) continue;
    if (source.select) {
      // The empty list stands for the variables: this place is reached only by subselects that
      // name none.
      if (!ImdbSqlRowsAsNodes(db, *source.select, {}, source.table, error, 0, source.columnElements)) return 0;
    } else if (source.xquery) {
      if (!ImdbXmlFromQuery(db, engine, *source.xquery, source.table, error, nullptr)) return 0;
    } else if (!ImdbLoadXmlFiles(db, source.table, {source.document}, error)) {
      return 0;
    }
    // Set only after success. It matters for nested queries, which may come through here for each
    // outer binding.
    source.loaded = true;
    engine.Forget(source.table);
  }
  const NodeSource& n = s.nodes;
  const bool once = (n.select && !n.select->Correlated()) || (n.xquery && !n.xquery->correlated);
  // New nodes that are the same for each tuple are made once and stored as if they had been
  // written as a string.
  if (once && !SubselectAsText(db, engine, n, {}, &s.nodes.text, error, nullptr)) return 0;
  return 1;
}

// The temporary tables of a statement and of the queries nested in it.
void CollectTemporary(const ImdbXqlStatement& s, std::vector<CImdbTable*>& out) {
  // Visits each place where a statement can hold a nested query. A new place must be added here
  // too, or the temporary tables below it would stay behind.
  for (const Source& source : s.sources) {
    if (source.temporary) out.push_back(source.table);
    if (source.xquery) CollectTemporary(*source.xquery, out);
  }
  if (s.nodes.xquery) CollectTemporary(*s.nodes.xquery, out);
  if (s.insertXquery) CollectTemporary(*s.insertXquery, out);
  for (const auto& nested : s.valueQueries) CollectTemporary(*nested, out);
}

}  // namespace

struct CImdbXqlEngine::CachedView {
  // What the table looked like when the view was built. The view is used again only while all of
  // these still match.
  uint32_t count, first, last, lastValue, lastToken, changeCount;
  std::string name;
  std::unique_ptr<CImdbXmlView> view;
};

CImdbXqlEngine::CImdbXqlEngine(CImdbInstance& instance) : db_(instance) {}
CImdbXqlEngine::~CImdbXqlEngine() = default;

CImdbXmlView& CImdbXqlEngine::View(CImdbTable* table) {
  // The name is compared as well, because another table may come to lie at the address of a
  // dropped one. The reference returned lasts until Forget, or until a later call finds the table
  // changed.
  std::unique_ptr<CachedView>& cached = views_[table];
  if (!cached || cached->count != table->count || cached->first != table->first || cached->last != table->last ||
      cached->lastValue != table->lastValue || cached->lastToken != table->lastToken ||
      cached->changeCount != table->changeCount || cached->name != table->name) {
    cached = std::make_unique<CachedView>();
    cached->count = table->count;
    cached->first = table->first;
    cached->last = table->last;
    cached->lastValue = table->lastValue;
    cached->lastToken = table->lastToken;
    cached->changeCount = table->changeCount;
    cached->name = table->name;
    cached->view = std::make_unique<CImdbXmlView>(db_, table);
  }
  return *cached->view;
}

void CImdbXqlEngine::Forget(const CImdbTable* table) { views_.erase(table); }

void CImdbXqlEngine::Clear() {
  if (statement_) {
    // Collected before anything is dropped. The views go before their tables, and the statement,
    // which owns the lists, goes last.
    std::vector<CImdbTable*> temporary;
    CollectTemporary(*statement_, temporary);
    for (CImdbTable* table : temporary) {
      views_.erase(table);
      ImdbDropOwnTable(db_, table);
    }
  }
  statement_.reset();
}

int CImdbXqlEngine::Analyze(const char* text, uint32_t* error, uint32_t* position) {
  Clear();
  std::vector<ImdbToken> tokens;
  const size_t length = text ? std::strlen(text) : 0;
  if (!ImdbTokenizeXql(text ? text : "", length, tokens, error, position)) return 0;
  auto statement = std::make_unique<ImdbXqlStatement>();
  Parser parser(db_, tokens, *statement);
  if (!parser.Run(error, position)) {
    // After a failure the statement is not stored, so Clear could not find these tables; the
    // parser's own list is used instead.
    for (CImdbTable* table : parser.made) ImdbDropOwnTable(db_, table);
    return 0;
  }
  if (statement->kind == Kind::kNone) return 1;
  statement_ = std::move(statement);
  return 1;
}

int CImdbXqlEngine::ResolveAgain(uint32_t* error) {
  if (!statement_) return 1;
  for (CImdbTable* table : statement_->tables) {
    // A table counts as unchanged only if its name still leads to the same object. If not, the
    // statement is dropped with its temporary tables and the caller has to analyse the text again.
    if (db_.FindTable(table->name) != table) {
      *error = 79;
      Clear();
      return 0;
    }
  }
  return 1;
}

bool CImdbXqlEngine::HasStatement() const { return statement_ != nullptr; }

std::vector<CImdbTable*> CImdbXqlEngine::Tables() const {
  return statement_ ? statement_->tables : std::vector<CImdbTable*>();
}

bool CImdbXqlEngine::Writes() const {
  if (!statement_) return false;
  if (statement_->writes) return true;
  std::vector<CImdbTable*> temporary;
  CollectTemporary(*statement_, temporary);
  // A query that only returns rows still counts as writing if it has temporary tables, because
  // filling them stores rows.
  return !temporary.empty();
}

int CImdbXqlEngine::Execute(std::unique_ptr<CImdbCursor>* result, uint32_t* error) {
  if (!statement_) return 1;
  ImdbXqlStatement& s = *statement_;
  int ok = 1;
  switch (s.kind) {
    case Kind::kLoad:
      ok = ImdbLoadXmlFiles(db_, s.table, s.files, error);
      Forget(s.table);
      break;
    case Kind::kSave: {
      // An empty table would give a document without any element, so SAVE reports 1028 and leaves
      // the file alone.
      if (s.table->count == 0) {
        *error = 1028;
        ok = 0;
        break;
      }
      CImdbXmlView& view = View(s.table);
      std::string content = ImdbWriteXmlDocument(view, db_.xmlMode == 2);
      std::string stored = s.files[0];
      if (s.append) {
        std::error_code ignored;
        std::string old;
        // For APPEND the old file is read whole and the new document set behind it, so that the
        // file is still replaced in one go. A file that cannot be opened counts as empty.
        if (FILE* f = std::fopen(NativePath(stored).c_str(), "rb")) {
          char buffer[65536];
          size_t got;
          while ((got = std::fread(buffer, 1, sizeof buffer, f)) > 0) old.append(buffer, got);
          std::fclose(f);
        }
        content = old + content;
      }
      if (!ReplaceFile(stored, content)) {
        *error = 55;
        ok = 0;
      }
      break;
    }
    case Kind::kInsertText: {
      if (s.insertSelect) {
        // The new row elements are numbered on from the last top node.
        const CImdbXmlView& view = View(s.table);
        const std::vector<uint32_t> tops = view.Tops();
        // Three top nodes numbered 1 to 3 make the first new row 4; an empty table starts at 1.
        const int64_t last = tops.empty() ? 0 : view[tops.back()].position;
        ok = ImdbSqlRowsAsNodes(db_, *s.insertSelect, {}, s.table, error, last);
        Forget(s.table);
        break;
      }
      if (s.insertXquery) {
        ok = ImdbXmlFromQuery(db_, *this, *s.insertXquery, s.table, error, nullptr);
        break;
      }
      CImdbXmlLoader loader(db_, s.table);
      const std::string& text = s.files[0];
      if (!loader.Begin("", false) || !loader.Feed(text.data(), text.size(), true)) {
        *error = loader.Error() ? loader.Error() : 284;
        ok = 0;
      }
      // Done after a failed load too, as some nodes may already be in the table.
      Forget(s.table);
      break;
    }
    case Kind::kDeleteAll:
      db_.DeleteAllRows(s.table);
      Forget(s.table);
      break;
    case Kind::kFlwr: {
      ok = LoadSources(db_, *this, s, error);
      if (!ok) break;
      Runner runner(db_, *this, s);
      ok = runner.Run(result);
      if (!ok) *error = runner.error ? runner.error : 7;
      break;
    }
    default:
      break;
  }
  // The statement is used up by one run, failed or not. The result survives this, because its rows
  // are copies that need no temporary table.
  Clear();
  return ok;
}

}  // namespace vexo::imdb
