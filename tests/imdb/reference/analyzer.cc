/*
 * Turns the tokens of one SQL statement into a prepared statement by recursive descent, resolving
 * table and column names against the instance while it parses. A single cursor moves over the
 * tokens; queries, conditions and values become trees of nodes stored in the output, and a stack
 * of open queries decides which tables a name can mean. Table creation, indexing, dropping and
 * renaming are carried out on the instance during the parse itself, not left for later. Once the
 * tree is whole, a second pass gives the "?" placeholders their value class from the columns
 * beside them. The first failure records a code and a token index, and callers unwind by handing
 * back 0 or a null pointer.
 */
#include <strings.h>

#include <algorithm>
#include <cstring>

#include "imdb/storage/instance.h"
#include "reference/statement_tree.h"

namespace vexo::imdb {
namespace {

using namespace sql;

// ---------------------------------------------------------------------------
// Analysis

class CImdbAnalyzer {
 public:
  // Keeps references to all three arguments, so they must outlive the analyzer. The output is
  // filled in as the parse goes on, so after a failure it can hold a half-built statement.
  CImdbAnalyzer(CImdbInstance& db, std::vector<ImdbToken>& tokens, ImdbPrepared& out)
      : db_(db), t_(tokens), out_(out) {}

  // The code of the first failure, 0 while there is none.
  uint32_t error = 0;
  // The index of the token that the error refers to, not a character offset.
  uint32_t position = 0;

  // Placeholders registered for an earlier statement are cleared before anything is parsed.
  // Binding comes last because a "?" may stand to the left of the column that decides its class,
  // as in `? = a`.
  int AnalyzeSql() {
    db_.preparedArguments.clear();
    return Statement() && BindPlaceholders();
  }

 private:
  // Dispatches on the first token alone. A token list that starts with the end marker is an empty
  // statement: it succeeds and leaves the output as it was.
  int Statement() {
    switch (Code(0)) {
      case kKwSelect:
        return QueryStatement(Kind::kSelect);
      case kKwGrab:
        return QueryStatement(Kind::kGrab);
      case kKwInsert:
        return AnalyzeInsert();
      case kKwUpdate:
        return AnalyzeUpdate();
      case kKwDelete:
        return AnalyzeDelete();
      case kKwCreate:
        return AnalyzeCreate();
      case kKwDrop:
        return AnalyzeDrop();
      case kKwRename:
        return AnalyzeRename();
      case kKwLoad:
        return AnalyzeLoad();
      case kKwSave:
        return AnalyzeSave();
      case kTokEnd:
        return 1;
      default:
        return Fail(137, 0);
    }
  }

  // Reading past the last token gives 0 instead of failing, so lookahead such as `at_ + 2` needs
  // no bounds check of its own.
  int32_t Code(size_t at) const { return at < t_.size() ? t_[at].code : 0; }
  int32_t Cur() const { return Code(at_); }
  // Only the first error is kept, because the innermost failure knows the cause best and outer
  // levels may call this again while unwinding. It returns 0 so that an int method can write
  // `return Fail(...)`; methods that return nodes call it and then return null.
  int Fail(uint32_t code, size_t at) {
    if (!error) {
      error = code;
      position = static_cast<uint32_t>(at);
    }
    return 0;
  }
  // Moves the cursor on a match and leaves it alone otherwise. Optional words, such as OUTER or
  // ASC, are skipped by calling this and ignoring the result.
  bool Accept(int32_t code) {
    if (Cur() != code) return false;
    ++at_;
    return true;
  }
  // Lists a table once however often the statement names it: a self join adds two entries to the
  // query's FROM list but one here.
  void NoteTable(CImdbTable* table) {
    if (std::find(out_.tables.begin(), out_.tables.end(), table) == out_.tables.end()) out_.tables.push_back(table);
  }
  CImdbTable* LookupTable(const std::string& name) {
    CImdbTable* table = db_.FindTable(name.c_str(), static_cast<uint32_t>(name.size()));
    return table && (table->flags & kTableSql) ? table : table;
  }

  // --- queries -------------------------------------------------------------

  int QueryStatement(Kind kind) {
    out_.kind = kind;
    // GRAB is parsed as a query but counts as a writing statement, unlike SELECT.
    out_.writes = kind == Kind::kGrab;
    size_t end = t_.size() - 1;
    if (end >= 2 && Code(end - 1) == kKwUpdate && Code(end - 2) == kKwFor) end -= 2;
    auto select = std::make_unique<Select>();
    at_ = 0;
    if (!AnalyzeSelect(*select, end, kind == Kind::kGrab)) return 0;
    if (at_ != end) return Fail(143, at_);
    out_.select = std::move(select);
    return 1;
  }

  // Finds the FROM of the query that starts at `at_`, at bracket depth 0.
  size_t FindFrom(size_t from, size_t end) const {
    // Brackets are counted so that the FROM of a subselect in the select list is passed over: in
    // `select (select max(b) from y) from x` the FROM at index 7 lies at depth 1, and 10 is
    // returned. 0 can stand for "not found" because the search starts after the query's own first
    // word. A closing bracket at depth 0 means that the query ended without a FROM.
    int depth = 0;
    for (size_t i = from; i < end; ++i) {
      const int32_t c = Code(i);
      if (c == '(') ++depth;
      if (c == ')') {
        if (depth == 0) return 0;
        --depth;
      }
      if (c == kKwFrom && depth == 0) return i;
    }
    return 0;
  }

  // The end of a query: its closing parenthesis or the range end.
  size_t QueryEnd(size_t from, size_t end) const {
    // Counts brackets as FindFrom does, but looks for the first closing one that has no opening
    // partner after `from`. If there is none, the given end stands in for it.
    int depth = 0;
    for (size_t i = from; i < end; ++i) {
      const int32_t c = Code(i);
      if (c == '(') ++depth;
      if (c == ')') {
        if (depth == 0) return i;
        --depth;
      }
    }
    return end;
  }

  // The clauses are not parsed in the order in which they are written. FROM goes first, then
  // WHERE, GROUP BY and HAVING, then the cursor jumps back to the select list, and finally forward
  // to `tailAt` for ORDER BY. The list must precede ORDER BY because key positions are checked
  // against the finished items. The scope is popped on success alone; a failure ends the whole
  // analysis.
  int AnalyzeSelect(Select& s, size_t end, bool grab) {
    const size_t start = at_;
    ++at_;  // select or grab
    const size_t fromAt = FindFrom(at_, end);
    if (!fromAt) return Fail(138, start);
    // The FROM list first, so that the select list can name its tables.
    scopes_.push_back(&s);
    const size_t listStart = at_;
    at_ = fromAt + 1;
    if (!AnalyzeFrom(s, end)) return 0;
    const size_t listEnd = fromAt;
    // WHERE, GROUP BY, HAVING, ORDER BY.
    if (Accept(kKwWhere)) {
      // While this is set, Primary refuses aggregates with 530 and Predicate reports a value
      // without a test as 165. HAVING is parsed without it, so aggregates are allowed there.
      inWhere_ = true;
      s.where = ParseCondition(end);
      inWhere_ = false;
      if (!s.where) return 0;
    }
    if (Cur() == kKwGroup) {
      if (grab) return Fail(307, at_);
      ++at_;
      if (!Accept(kKwBy)) return Fail(140, at_);
      for (;;) {
        if (Cur() != kTokName) return Fail(145, at_);
        ExprPtr key = Primary(end);
        if (!key) return 0;
        if (key->op != Op::kColumn) return Fail(145, at_);
        s.groupBy.push_back(std::move(key));
        if (!Accept(',')) break;
      }
      s.grouped = true;
    }
    if (Cur() == kKwHaving) {
      if (s.groupBy.empty()) return Fail(141, at_);
      ++at_;
      s.having = ParseCondition(end);
      if (!s.having) return 0;
    }
    const size_t tailAt = at_;
    // The select list.
    at_ = listStart;
    if (Cur() == kKwDistinct && Code(at_ + 1) != '(') {
      s.distinct = true;
      ++at_;
    }
    if (Cur() == kKwTop) {
      ++at_;
      if (Cur() != kTokInteger && Cur() != kTokFloat) return Fail(294, at_);
      s.hasTop = true;
      // The row count is taken from the token's `real` member for an integer token as well as for
      // a fractional one.
      s.top = t_[at_].real;
      ++at_;
      if (Accept(kKwPercent)) s.topPercent = true;
    }
    // An item has to stop exactly at FROM or at a comma. In `select a, from x` the comma is
    // consumed, the cursor then stands on FROM, and the next turn fails with 143.
    for (;;) {
      if (at_ >= listEnd) return Fail(143, at_);
      if (!SelectItem(s, listEnd)) return 0;
      if (at_ == listEnd) break;
      if (!Accept(',')) return Fail(135, at_);
    }
    at_ = tailAt;
    if (Cur() == kKwOrder) {
      ++at_;
      if (!Accept(kKwBy)) return Fail(139, at_);
      for (;;) {
        OrderKey key;
        // A number is a position in the select list, counted from 1 after stars have been
        // expanded: with `select *` over one table of three columns, 3 is accepted and 4 gives
        // 187. A position of 0 in the key marks one that was given by name.
        if (Cur() == kTokInteger) {
          key.position = static_cast<int>(t_[at_].integer);
          if (key.position < 1 || key.position > static_cast<int>(s.items.size())) return Fail(187, at_);
          ++at_;
        } else if (Cur() == kTokName) {
          key.expr = Primary(end);
          if (!key.expr) return 0;
          if (key.expr->op != Op::kColumn) return Fail(142, at_);
        } else {
          return Fail(142, at_);
        }
        if (Accept(kKwDesc)) {
          key.descending = true;
        } else {
          Accept(kKwAsc);
        }
        s.orderBy.push_back(std::move(key));
        if (!Accept(',')) break;
      }
    }
    if (Cur() == kKwFor) {
      if (Code(at_ + 1) != kKwUpdate) return Fail(194, at_);
      if (grab) return Fail(308, at_);
      if (!s.groupBy.empty() || !s.orderBy.empty()) return Fail(195, at_);
      if (s.from.size() > 1) return Fail(196, at_);
      at_ += 2;
    }
    // An aggregate without GROUP BY also makes the query grouped. This can be known only here,
    // after Primary has registered the aggregates of the list and of HAVING, and it must be set
    // before CheckOrderKeys reads it.
    if (!s.aggregates.empty()) s.grouped = true;
    if (!CheckOrderKeys(s)) return 0;
    scopes_.pop_back();
    return 1;
  }

  // Binary keys cannot be ordered (188). After grouping or DISTINCT the
  // rows are results, so a key column must be one of their columns (189).
  int CheckOrderKeys(const Select& s) {
    // A key given by position names an item already and skips the second test. `select distinct a
    // from x order by b` fails with 189, while `order by a` passes because level, table and column
    // all agree with the first item.
    for (const OrderKey& key : s.orderBy) {
      const Expr* column = key.position ? s.items[static_cast<size_t>(key.position - 1)].expr.get() : key.expr.get();
      if (column->op == Op::kColumn && ClassOfType(column->typeToken) == ImdbStorageClass::kBinary)
        return Fail(188, at_);
      if (key.position || !(s.grouped || s.distinct)) continue;
      bool listed = false;
      for (const Item& item : s.items) {
        const Expr& e = *item.expr;
        listed = listed || (e.op == Op::kColumn && e.level == column->level && e.table == column->table &&
                            e.column == column->column);
      }
      if (!listed) return Fail(189, at_);
    }
    return 1;
  }

  // Adds one entry of the select list, or several for a star. The table of a qualified star is
  // matched against the names in FROM, so once a table has an alias only the alias works, and an
  // unknown name gives 131.
  int SelectItem(Select& s, size_t listEnd) {
    Item item;
    if (Cur() == kTokStar && (Code(at_ + 1) == ',' || at_ + 1 == listEnd)) {
      ++at_;
      return AddAllColumns(s, static_cast<int>(s.from.size()) - 1);
    }
    if (Cur() == kTokName && Code(at_ + 1) == '.' && Code(at_ + 2) == kTokStar) {
      const std::string& name = t_[at_].text;
      for (int i = static_cast<int>(s.from.size()) - 1; i >= 0; --i)
        if (s.from[i].name == name) {
          at_ += 3;
          return AddAllColumns(s, i);
        }
      return Fail(131, at_);
    }
    inList_ = true;
    item.expr = ParseExpression(listEnd);
    inList_ = false;
    if (!item.expr) return error ? 0 : Fail(143, at_);
    // Column aliases are dropped.
    if (Accept(kKwAs)) {
      if (Cur() != kTokName) return Fail(134, at_);
      ++at_;
    } else if (Cur() == kTokName) {
      ++at_;
    }
    item.name = ItemName(*item.expr);
    s.items.push_back(std::move(item));
    return 1;
  }

  // Names a result column. A column of this query keeps the spelling of its table definition; a
  // column of an enclosing query, or any computed value, is called EXPR. The aggregate code
  // indexes the array, so the array must stay in the order of the aggregate constants.
  std::string ItemName(const Expr& e) const {
    if (e.op == Op::kColumn && e.level == 0) {
      const Select& s = *scopes_.back();
      return s.from[e.table].table->columnNames[e.column];
    }
    if (e.op == Op::kAggregate) {
      static const char* const names[] = {"COUNT", "SUM", "AVG", "MIN", "MAX"};
      return names[e.code];
    }
    return "EXPR";
  }

  // Builds the column nodes directly instead of going through ColumnRef, so equal column names in
  // several tables raise no ambiguity. The level is not set here: a fresh node has to start at the
  // current query.
  int AddAllColumns(Select& s, int table) {
    if (table < 0) return Fail(144, at_);
    const CImdbTable* t = s.from[table].table;
    for (uint32_t c = 0; c < t->columnCount; ++c) {
      Item item;
      item.expr = std::make_unique<Expr>();
      item.expr->op = Op::kColumn;
      item.expr->table = table;
      item.expr->column = c;
      item.expr->typeToken = t->typeToken[c];
      item.name = t->columnNames[c];
      s.items.push_back(std::move(item));
    }
    return 1;
  }

  // Tells whether the FROM list is over: at a clause word, a closing bracket, the end marker or
  // the given end, which for a subselect is its own closing bracket.
  bool FromEnd(size_t end) const {
    const int32_t c = Cur();
    return at_ >= end || c == kKwWhere || c == kKwGroup || c == kKwOrder || c == kKwHaving || c == kKwFor || c == ')' ||
           c == kTokEnd;
  }

  // Adds one table with its optional alias. The name in the reference is what qualifiers are
  // compared with, so an alias replaces the table's own name for the rest of the query.
  int TableName(Select& s, JoinKind join) {
    if (Cur() != kTokName && Cur() != kTokString) return Fail(128, at_);
    TableRef ref;
    ref.name = t_[at_].text;
    ref.join = join;
    ref.table = LookupTable(ref.name);
    if (!ref.table) return Fail(127, at_);
    ++at_;
    if (Accept(kKwAs)) {
      if (Cur() != kTokName) return Fail(128, at_);
    }
    if (Cur() == kTokName) {
      // An alias that is itself the name of a table is refused: `from a b` with an existing table
      // b gives 130 instead of quietly reading b as another name for a.
      if (LookupTable(t_[at_].text)) return Fail(130, at_);
      ref.name = t_[at_].text;
      ++at_;
    }
    // Names within one query must differ, which lets a qualifier pick exactly one table. `from x,
    // x` fails with 129, `from x, x y` passes.
    for (const TableRef& other : s.from)
      if (other.name == ref.name) return Fail(129, at_ - 1);
    // Tested before the table is added, so the 31st is still accepted and the 32nd gives 136.
    if (TotalTables() >= 31) return Fail(136, at_ - 1);
    NoteTable(ref.table);
    s.from.push_back(std::move(ref));
    return 1;
  }

  // Sums over the open queries, the current one and those around it. Subselects that are already
  // finished have left the stack and no longer count.
  size_t TotalTables() const {
    size_t n = 0;
    for (const Select* s : scopes_) n += s->from.size();
    return n;
  }

  // Reads the tables from left to right, by comma or by JOIN. A bare JOIN is an inner join;
  // `declared` remembers whether a join word came first, so that a missing JOIN gives 303 after
  // such a word and 117 otherwise.
  int AnalyzeFrom(Select& s, size_t end) {
    if (!TableName(s, JoinKind::kComma)) return 0;
    while (!FromEnd(end)) {
      JoinKind kind = JoinKind::kInner;
      if (Accept(',')) {
        if (!TableName(s, JoinKind::kComma)) return 0;
        continue;
      }
      bool declared = false;
      switch (Cur()) {
        case kKwInner:
          kind = JoinKind::kInner;
          declared = true;
          break;
        case kKwLeft:
          kind = JoinKind::kLeft;
          declared = true;
          break;
        case kKwRight:
          kind = JoinKind::kRight;
          declared = true;
          break;
        case kKwFull:
          kind = JoinKind::kFull;
          declared = true;
          break;
        case kKwCross:
          kind = JoinKind::kCross;
          declared = true;
          break;
        case kKwUsing:
          return Fail(298, at_);
        case kKwUnion:
          return Fail(297, at_);
        case kKwNatural:
          return Fail(302, at_);
        default:
          break;
      }
      if (declared) ++at_;
      Accept(kKwOuter);
      if (!Accept(kKwJoin)) return Fail(declared ? 303 : 117, at_);
      if (!TableName(s, kind)) return 0;
      if (kind == JoinKind::kCross) {
        if (Cur() == kKwOn) return Fail(300, at_);
        continue;
      }
      if (!Accept(kKwOn)) return Fail(303, at_);
      // An ON condition may not hold aggregates either. It is parsed as soon as its table has been
      // added, so of this query's tables it can name that one and those to its left, but none that
      // follow.
      inOn_ = true;
      ExprPtr on = ParseCondition(end);
      inOn_ = false;
      if (!on) return 0;
      s.from.back().on = std::move(on);
    }
    return 1;
  }

  // --- expressions ---------------------------------------------------------

  // Conditions: terms joined by AND and OR, of equal precedence, from the left.
  ExprPtr ParseCondition(size_t end) {
    // With equal precedence, `a = 1 or b = 2 and c = 3` is read as `(a = 1 or b = 2) and c = 3`.
    // For a = 1, b = 0, c = 0 that is false, where a stronger AND would make it true. Each new
    // node takes the tree built so far as its left argument.
    ExprPtr left = NotTerm(end);
    if (!left) return nullptr;
    while (Cur() == kKwAnd || Cur() == kKwOr) {
      auto node = std::make_unique<Expr>();
      node->op = Cur() == kKwAnd ? Op::kAnd : Op::kOr;
      ++at_;
      ExprPtr right = NotTerm(end);
      if (!right) return nullptr;
      node->args.push_back(std::move(left));
      node->args.push_back(std::move(right));
      left = std::move(node);
    }
    return left;
  }

  // NOT covers the next term alone: `not a = 1 and b = 2` negates just the first comparison. NOT
  // EXISTS is left to Predicate, which stores the negation in the EXISTS node instead of wrapping
  // it.
  ExprPtr NotTerm(size_t end) {
    if (Cur() == kKwNot && Code(at_ + 1) != kKwExists) {
      ++at_;
      if (Cur() == kKwAny || Cur() == kKwAll || Cur() == kKwSome) {
        Fail(191, at_);
        return nullptr;
      }
      ExprPtr inner = NotTerm(end);
      if (!inner) return nullptr;
      auto node = std::make_unique<Expr>();
      node->op = Op::kNot;
      node->args.push_back(std::move(inner));
      return node;
    }
    return Predicate(end);
  }

  static bool IsComparison(int32_t c) {
    return c == kTokLess || c == kTokLessEqual || c == kTokEqual || c == kTokNotEqual || c == kTokGreaterEqual ||
           c == kTokGreater || c == kTokNodeEqual;
  }

  // Parses one test and returns a condition, never a plain value. EXISTS and a bracketed condition
  // are tried first; otherwise a value is read, and the token after it decides the kind of test.
  ExprPtr Predicate(size_t end) {
    if (Cur() == kKwExists || (Cur() == kKwNot && Code(at_ + 1) == kKwExists)) {
      const bool negate = Cur() == kKwNot;
      at_ += negate ? 2 : 1;
      if (Cur() != '(' || Code(at_ + 1) != kKwSelect) {
        Fail(151, at_);
        return nullptr;
      }
      auto node = std::make_unique<Expr>();
      node->op = Op::kExists;
      node->negate = negate;
      node->select = ParseSubselect(end);
      if (!node->select) return nullptr;
      return node;
    }
    // A parenthesised condition.
    if (Cur() == '(' && Code(at_ + 1) != kKwSelect && ParenthesisedCondition()) {
      ++at_;
      ExprPtr inner = ParseCondition(end);
      if (!inner) return nullptr;
      if (!Accept(')')) {
        Fail(106, at_);
        return nullptr;
      }
      return inner;
    }
    const size_t start = at_;
    ExprPtr left = ParseExpression(end);
    if (!left) return nullptr;
    bool negate = false;
    // NOT is consumed here only in front of IN, LIKE or BETWEEN and ends up as a flag on their
    // node.
    if (Cur() == kKwNot && (Code(at_ + 1) == kKwIn || Code(at_ + 1) == kKwLike || Code(at_ + 1) == kKwBetween)) {
      negate = true;
      ++at_;
    }
    const int32_t c = Cur();
    if (IsComparison(c)) {
      ++at_;
      // A comparison with the word NULL becomes a NULL test, whatever the operator. The two
      // negations cancel out: `= null` and `<> not null` test for NULL, `<> null` and `= not null`
      // for a value.
      if (Cur() == kKwNull || (Cur() == kKwNot && Code(at_ + 1) == kKwNull)) {
        const bool notNull = Cur() == kKwNot;
        at_ += notNull ? 2 : 1;
        auto node = std::make_unique<Expr>();
        node->op = Op::kIsNull;
        node->negate = notNull != (c == kTokNotEqual);
        node->args.push_back(std::move(left));
        return node;
      }
      if (Cur() == kKwAny || Cur() == kKwAll || Cur() == kKwSome) {
        auto node = std::make_unique<Expr>();
        node->op = Op::kQuantified;
        // The node-equality operator is stored as plain equality, here and for ordinary
        // comparisons below, so later steps need to know one code. ANY and SOME mean the same;
        // just ALL sets `all`.
        node->code = c == kTokNodeEqual ? kTokEqual : c;
        node->all = Cur() == kKwAll;
        ++at_;
        if (Cur() != '(' || Code(at_ + 1) != kKwSelect) {
          Fail(151, at_);
          return nullptr;
        }
        node->args.push_back(std::move(left));
        node->select = ParseSubselect(end);
        if (!node->select) return nullptr;
        return node;
      }
      ExprPtr right = ParseExpression(end);
      if (!right) return nullptr;
      auto node = std::make_unique<Expr>();
      node->op = Op::kCompare;
      node->code = c == kTokNodeEqual ? kTokEqual : c;
      node->args.push_back(std::move(left));
      node->args.push_back(std::move(right));
      return node;
    }
    if (c == kKwLike) {
      ++at_;
      // The pattern has to be a literal or a placeholder. Primary cannot fail on those two tokens,
      // which is why its result is stored below without a null check.
      if (Cur() != kTokString && Cur() != '?') {
        Fail(192, at_);
        return nullptr;
      }
      auto node = std::make_unique<Expr>();
      node->op = Op::kLike;
      node->negate = negate;
      node->args.push_back(std::move(left));
      node->args.push_back(Primary(end));
      return node;
    }
    if (c == kKwBetween) {
      ++at_;
      auto node = std::make_unique<Expr>();
      node->op = Op::kBetween;
      node->negate = negate;
      node->args.push_back(std::move(left));
      // The bounds are read as values, not as conditions, so the AND between them is still there
      // to be accepted and is not taken for a logical AND. The arguments end up as tested value,
      // low bound, high bound.
      ExprPtr low = ParseExpression(end);
      if (!low) return nullptr;
      if (!Accept(kKwAnd)) {
        Fail(149, at_);
        return nullptr;
      }
      ExprPtr high = ParseExpression(end);
      if (!high) return nullptr;
      node->args.push_back(std::move(low));
      node->args.push_back(std::move(high));
      return node;
    }
    if (c == kKwIn) {
      ++at_;
      if (Cur() != '(') {
        Fail(152, at_);
        return nullptr;
      }
      auto node = std::make_unique<Expr>();
      node->negate = negate;
      node->args.push_back(std::move(left));
      if (Code(at_ + 1) == kKwSelect) {
        node->op = Op::kInSelect;
        node->select = ParseSubselect(end);
        if (!node->select) return nullptr;
        return node;
      }
      node->op = Op::kInList;
      ++at_;
      for (;;) {
        const int32_t v = Cur();
        if (v == kKwNull) {
          Fail(148, at_);
          return nullptr;
        }
        // List entries are single literal tokens or placeholders; columns, arithmetic and NULL all
        // give 148. As with LIKE, this keeps the unchecked Primary call below from returning null.
        if (v != kTokString && v != kTokInteger && v != kTokFloat && v != kTokBoolean && v != '?') {
          Fail(148, at_);
          return nullptr;
        }
        // The size includes the tested value in front, so 255 entries fit and the 256th gives 168.
        if (node->args.size() > 255) {
          Fail(168, at_);
          return nullptr;
        }
        node->args.push_back(Primary(end));
        if (Accept(',')) continue;
        if (Accept(')')) break;
        Fail(152, at_);
        return nullptr;
      }
      return node;
    }
    if (negate) {
      Fail(146, at_);
      return nullptr;
    }
    // A bare boolean column is tested for true.
    if (left->op == Op::kColumn &&
        (left->typeToken == kTypeBool || left->typeToken == kTypeBoolean || left->typeToken == kTypeYesNo)) {
      auto node = std::make_unique<Expr>();
      node->op = Op::kCompare;
      node->code = kTokEqual;
      node->args.push_back(std::move(left));
      node->args.push_back(std::make_unique<Expr>());
      node->args.back()->value = ImdbValue::Int(1);
      return node;
    }
    // A constant alone is a condition only if it was written as a boolean word. Booleans become
    // integers in the tree, so the token at `start` is consulted: `where true` passes and `where
    // 1` does not.
    if (left->op == Op::kConst && left->value.kind == ImdbValue::kInt && t_[start].code == kTokBoolean) return left;
    Fail(inWhere_ ? 165 : 146, at_);
    return nullptr;
  }

  // Whether the '(' at the cursor opens a condition rather than a value.
  bool ParenthesisedCondition() const {
    // Looks ahead without moving the cursor. `(a + 1) * 2 = 6` closes its bracket before any
    // operator of a condition appears, so it is a value; `(a = 1 or b = 2)` meets the equals sign
    // inside and is a condition.
    int depth = 0;
    for (size_t i = at_; i < t_.size(); ++i) {
      const int32_t c = Code(i);
      if (c == '(') ++depth;
      if (c == ')') {
        if (--depth == 0) return false;
      }
      if (c == kKwSelect) {
        // A subselect's own conditions do not count; skip to its end.
        if (depth == 1) return false;
        int inner = 1;
        while (++i < t_.size() && inner > 0) {
          if (Code(i) == '(') ++inner;
          if (Code(i) == ')') --inner;
        }
        --depth;
        if (depth == 0) return false;
        continue;
      }
      if (IsComparison(c) || c == kKwAnd || c == kKwOr || c == kKwNot || c == kKwLike || c == kKwBetween ||
          c == kKwIn || c == kKwExists)
        return true;
      if (c == kTokEnd) return false;
    }
    return false;
  }

  // Parses a bracketed query as a scope inside the current one and leaves the cursor behind its
  // closing bracket. State that belongs to the surrounding query is saved first and put back
  // afterwards.
  std::unique_ptr<Select> ParseSubselect(size_t end) {
    // At '(' select ... ')'
    ++at_;
    const size_t close = QueryEnd(at_, end);
    // Counts the subselects of the whole statement, nested or side by side, since the counter
    // never goes down: the 17th gives 19.
    if (subselects_ >= 16) {
      Fail(19, at_);
      return nullptr;
    }
    ++subselects_;
    auto s = std::make_unique<Select>();
    // While a query is parsed, `correlation_` holds how many levels outward its columns reach. It
    // starts again from 0 for the subselect, and the outer value is merged back in at the end.
    const int outerDepth = correlation_;
    correlation_ = 0;
    // The subselect's own select list may hold aggregates.
    const bool where = inWhere_, on = inOn_, aggregate = inAggregate_;
    inWhere_ = inOn_ = inAggregate_ = false;
    const int ok = AnalyzeSelect(*s, close, false);
    inWhere_ = where;
    inOn_ = on;
    inAggregate_ = aggregate;
    if (!ok) return nullptr;
    if (at_ != close) {
      Fail(143, at_);
      return nullptr;
    }
    s->correlated = correlation_ > 0;
    // A reach of n levels from inside is n - 1 from the query around it. A column two levels out
    // marks the inner query as correlated, passes 1 on so that the middle one is too, and arrives
    // at the outermost as 0.
    correlation_ = std::max(outerDepth, correlation_ - 1);
    ++at_;
    return s;
  }

  // Sums and differences group from the left: `7 - 2 - 1` is `(7 - 2) - 1`, which is 4. The
  // operands come from Term, so products bind more tightly.
  ExprPtr ParseExpression(size_t end) {
    ExprPtr left = Term(end);
    if (!left) return nullptr;
    while (Cur() == kTokPlus || Cur() == kTokMinus) {
      auto node = std::make_unique<Expr>();
      node->op = Cur() == kTokPlus ? Op::kAdd : Op::kSub;
      ++at_;
      ExprPtr right = Term(end);
      if (!right) return nullptr;
      node->args.push_back(std::move(left));
      node->args.push_back(std::move(right));
      left = std::move(node);
    }
    return left;
  }

  // Multiplication, division and remainder share one level and also group from the left, so `12 /
  // 2 * 3` is 18. A sign binds more tightly still, since the operands come from Unary.
  ExprPtr Term(size_t end) {
    ExprPtr left = Unary(end);
    if (!left) return nullptr;
    while (Cur() == kTokStar || Cur() == kTokSlash || Cur() == kTokPercent) {
      auto node = std::make_unique<Expr>();
      node->op = Cur() == kTokStar ? Op::kMul : Cur() == kTokSlash ? Op::kDiv : Op::kMod;
      ++at_;
      ExprPtr right = Unary(end);
      if (!right) return nullptr;
      node->args.push_back(std::move(left));
      node->args.push_back(std::move(right));
      left = std::move(node);
    }
    return left;
  }

  // A minus becomes a node around its operand even for a literal, so `-5` is a negation of 5 and
  // not a constant. Minus signs may repeat, but one plus is skipped at most: `-+a` is accepted and
  // `+-a` is not.
  ExprPtr Unary(size_t end) {
    if (Cur() == kTokMinus) {
      ++at_;
      ExprPtr inner = Unary(end);
      if (!inner) return nullptr;
      auto node = std::make_unique<Expr>();
      node->op = Op::kNeg;
      node->args.push_back(std::move(inner));
      return node;
    }
    if (Cur() == kTokPlus) ++at_;
    return Primary(end);
  }

  // Two families of keywords lead to the same aggregate codes. Those codes are used as array
  // indexes, so -1 is the mark for anything else.
  static int AggregateOf(int32_t code) {
    switch (code) {
      case kKwCount:
      case kKwSqlCount:
        return kAggCount;
      case kKwSum:
      case kKwSqlSum:
        return kAggSum;
      case kKwAvg:
      case kKwSqlAvg:
        return kAggAvg;
      case kKwMin:
      case kKwSqlMin:
        return kAggMin;
      case kKwMax:
      case kKwSqlMax:
        return kAggMax;
      default:
        return -1;
    }
  }

  // LEFT and RIGHT are also join words and count as functions only with a bracket behind them:
  // `left(a, 2)` as against `left join`. This looks at the token after the cursor, so `code` must
  // be the token under the cursor.
  bool IsFunction(int32_t code) const {
    return (code <= -301 && code >= -319) && (code != kKwLeft && code != kKwRight ? true : Code(at_ + 1) == '(');
  }

  ExprPtr Primary(size_t end) {
    auto node = std::make_unique<Expr>();
    // The index is clamped to the last token, so a cursor that has run past the end reads the end
    // marker and fails with 147 below.
    const ImdbToken& tok = t_[std::min(at_, t_.size() - 1)];
    switch (tok.code) {
      case kTokInteger:
        node->value = ImdbValue::Int(tok.integer);
        ++at_;
        return node;
      case kTokFloat:
        node->value = ImdbValue::Double(tok.real);
        ++at_;
        return node;
      case kTokBoolean:
        node->value = ImdbValue::Int(tok.integer);
        ++at_;
        return node;
      case kTokString:
        // An empty literal gets the same empty value as the word NULL, which returns the fresh
        // node untouched.
        node->value = tok.text.empty() ? ImdbValue{} : ImdbValue::Text(tok.text);
        ++at_;
        return node;
      case kKwNull:
        ++at_;
        return node;
      case '?':
        // Bound to the column it meets once the statement is whole.
        node->op = Op::kParam;
        // The token index is kept in the node so that binding can still report where the
        // placeholder stood. Bind clears it again.
        node->code = static_cast<int32_t>(at_);
        ++at_;
        return node;
      case '(': {
        if (Code(at_ + 1) == kKwSelect) {
          node->op = Op::kScalarSelect;
          node->select = ParseSubselect(end);
          if (!node->select) return nullptr;
          return node;
        }
        ++at_;
        ExprPtr inner = ParseExpression(end);
        if (!inner) return nullptr;
        if (!Accept(')')) {
          Fail(146, at_);
          return nullptr;
        }
        // Brackets leave no node of their own; they have already shaped the tree by grouping.
        return inner;
      }
      case kTokName:
        return ColumnRef();
      default:
        break;
    }
    const int agg = AggregateOf(tok.code);
    if (agg >= 0) {
      // WHERE and ON choose rows before groups exist, so an aggregate there has nothing to work
      // on.
      if (inWhere_ || inOn_) {
        Fail(530, at_);
        return nullptr;
      }
      ++at_;
      if (!Accept('(')) {
        Fail(531, at_);
        return nullptr;
      }
      node->op = Op::kAggregate;
      node->code = agg;
      if (Accept(kKwDistinct)) node->distinct = true;
      // The star is special for count alone; `sum(*)` goes on to ParseExpression, which finds no
      // value at the star and fails with 147.
      if (agg == kAggCount && Cur() == kTokStar && Code(at_ + 1) == ')') {
        ++at_;
        auto star = std::make_unique<Expr>();
        star->op = Op::kStar;
        node->args.push_back(std::move(star));
      } else {
        const bool was = inAggregate_;
        // An aggregate directly inside another gives 234. A subselect in the argument may hold its
        // own, because ParseSubselect clears the flag for its duration.
        if (inAggregate_) {
          Fail(234, at_);
          return nullptr;
        }
        inAggregate_ = true;
        ExprPtr arg = ParseExpression(end);
        inAggregate_ = was;
        if (!arg) return nullptr;
        node->args.push_back(std::move(arg));
      }
      if (!Accept(')')) {
        Fail(531, at_);
        return nullptr;
      }
      // No query is open while the VALUES of an INSERT are read, so `values (-sum(1))` ends here
      // with 530.
      if (scopes_.empty()) {
        Fail(530, at_);
        return nullptr;
      }
      // The aggregate belongs to the innermost open query and remembers its index in that query's
      // list. The list holds a bare pointer: the node's address survives the moves of its owner
      // into the tree, but the node must not be replaced or freed while the query is in use.
      node->aggregate = static_cast<int>(scopes_.back()->aggregates.size());
      scopes_.back()->aggregates.push_back(node.get());
      return node;
    }
    if (IsFunction(tok.code)) {
      node->op = Op::kFunction;
      node->code = tok.code;
      ++at_;
      if (!Accept('(')) {
        Fail(512, at_);
        return nullptr;
      }
      if (!Accept(')')) {
        for (;;) {
          ExprPtr arg = ParseExpression(end);
          if (!arg) return nullptr;
          node->args.push_back(std::move(arg));
          if (Accept(',')) continue;
          if (Accept(')')) break;
          Fail(146, at_);
          return nullptr;
        }
      }
      if (!CheckFunction(*node)) return nullptr;
      return node;
    }
    Fail(147, at_);
    return nullptr;
  }

  // Argument counts are exact: `mid(a, 1)` has 2 of 3 and gives 512, `left(a, 1, 2)` has one too
  // many and gives 513. A code within the function range that is not listed here gives 516, so a
  // new function has to be added to this switch as well.
  bool CheckFunction(const Expr& f) {
    size_t want = 1;
    switch (f.code) {
      case kKwMid:
        want = 3;
        break;
      case kKwLeft:
      case kKwRight:
        want = 2;
        break;
      case kKwCharindex:
      case kKwRegindex:
      case kKwRegexp:
      case kKwSubstring:
        want = 2;
        break;
      case kKwLtrim:
      case kKwRtrim:
      case kKwUpper:
      case kKwLower:
      case kKwToDate:
      case kKwToNumber:
      case kKwNchar:
        want = 1;
        break;
      default:
        Fail(516, at_);
        return false;
    }
    if (f.args.size() < want) {
      Fail(512, at_);
      return false;
    }
    if (f.args.size() > want) {
      Fail(513, at_);
      return false;
    }
    return true;
  }

  // Resolves `name` or `table.name` and records how many queries outward it was found. Column
  // names are compared without regard to case, table qualifiers exactly.
  ExprPtr ColumnRef() {
    std::string qualifier;
    std::string name = t_[at_].text;
    const size_t start = at_;
    ++at_;
    if (Cur() == '.') {
      ++at_;
      if (Cur() != kTokName) {
        Fail(190, at_);
        return nullptr;
      }
      qualifier = name;
      name = t_[at_].text;
      ++at_;
    }
    auto node = std::make_unique<Expr>();
    node->op = Op::kColumn;
    // Current level first, then the enclosing ones.
    for (int level = 0; level < static_cast<int>(scopes_.size()); ++level) {
      const Select& s = *scopes_[scopes_.size() - 1 - level];
      // The nearest query with a match wins, so an inner column hides an outer one of the same
      // name. Each table counts once; if both x and y have `id`, a bare `id` gives 132 and `x.id`
      // is needed.
      int hits = 0;
      for (int i = static_cast<int>(s.from.size()) - 1; i >= 0; --i) {
        const TableRef& ref = s.from[i];
        if (!qualifier.empty() && ref.name != qualifier) continue;
        const CImdbTable* t = ref.table;
        for (uint32_t c = 0; c < t->columnCount; ++c) {
          if (strcasecmp(t->columnNames[c], name.c_str()) != 0) continue;
          if (hits++ == 0) {
            node->level = level;
            node->table = i;
            node->column = c;
            node->typeToken = t->typeToken[c];
          }
          break;
        }
        if (!qualifier.empty()) break;
      }
      if (hits > 1) {
        Fail(132, start);
        return nullptr;
      }
      if (hits == 1) {
        if (level > 0) correlation_ = std::max(correlation_, level);
        return node;
      }
      if (!qualifier.empty()) {
        bool found = false;
        for (const TableRef& ref : s.from) found = found || ref.name == qualifier;
        // If the qualifier names a table of this query that lacks the column, the search stops
        // with 133 and does not try a table of the same name further out.
        if (found) {
          Fail(133, start);
          return nullptr;
        }
      }
    }
    Fail(qualifier.empty() ? 133 : 131, start);
    return nullptr;
  }

  // --- data changes --------------------------------------------------------

  CImdbTable* TargetTable(uint32_t missing) {
    // Reads the table that a data change works on. `missing` is the caller's own code for a
    // statement in which no table name follows.
    if (Cur() != kTokName && Cur() != kTokString) {
      Fail(missing, at_);
      return nullptr;
    }
    CImdbTable* table = LookupTable(t_[at_].text);
    if (!table) {
      Fail(127, at_);
      return nullptr;
    }
    ++at_;
    NoteTable(table);
    return table;
  }

  // A one-table scope for the conditions and expressions of a data change.
  Select& SingleScope(CImdbTable* table, const std::string& name) {
    // Lets UPDATE and DELETE resolve columns through the same lookup as a query, and lets their
    // subselects refer to the changed table as an outer one. The output owns the scope, and it
    // stays on the stack until the analysis is over.
    auto s = std::make_unique<Select>();
    TableRef ref;
    ref.table = table;
    ref.name = name;
    s->from.push_back(std::move(ref));
    out_.select = std::move(s);
    scopes_.push_back(out_.select.get());
    return *out_.select;
  }

  // Two forms follow the optional column list: a query, which cannot see the target's columns
  // because no scope is opened for the target, or a list of values.
  int AnalyzeInsert() {
    out_.kind = Kind::kInsert;
    out_.writes = true;
    at_ = 1;
    if (!Accept(kKwInto)) return Fail(159, at_);
    CImdbTable* table = TargetTable(161);
    if (!table) return 0;
    out_.target = table;
    if (Accept('(')) {
      out_.columnList = true;
      for (;;) {
        if (Cur() != kTokName) return Fail(163, at_);
        uint32_t c = 0;
        while (c < table->columnCount && strcasecmp(table->columnNames[c], t_[at_].text.c_str()) != 0) ++c;
        if (c == table->columnCount) return Fail(133, at_);
        // A counter column cannot be given a value by name.
        if (table->storageClass[c] == static_cast<uint32_t>(ImdbStorageClass::kCounter)) return Fail(520, at_);
        out_.columns.push_back(c);
        ++at_;
        if (Accept(',')) continue;
        if (Accept(')')) break;
        return Fail(163, at_);
      }
    }
    if (Cur() == kKwSelect) {
      auto s = std::make_unique<Select>();
      if (!AnalyzeSelect(*s, t_.size() - 1, false)) return 0;
      if (Cur() != kTokEnd) return Fail(143, at_);
      out_.select = std::move(s);
      return 1;
    }
    if (!Accept(kKwValues)) return Fail(Cur() == kTokEnd ? 160 : 162, at_);
    if (!Accept('(')) return Fail(164, at_);
    for (;;) {
      // A value must begin as a literal, a minus or a placeholder. A column name has a code of its
      // own, 305, because there is no row to read it from.
      const int32_t c = Cur();
      if (c == kTokName) return Fail(305, at_);
      if (c != kTokString && c != kTokInteger && c != kTokFloat && c != kTokBoolean && c != kKwNull && c != kTokMinus &&
          c != '?')
        return Fail(147, at_);
      ExprPtr v = Unary(t_.size());
      if (!v) return 0;
      out_.values.push_back(std::move(v));
      if (Accept(',')) continue;
      if (Accept(')')) break;
      return Fail(162, at_);
    }
    if (Cur() != kTokEnd) return Fail(117, at_);
    return 1;
  }

  int AnalyzeUpdate() {
    out_.kind = Kind::kUpdate;
    out_.writes = true;
    at_ = 1;
    CImdbTable* table = TargetTable(295);
    if (!table) return 0;
    out_.target = table;
    // The table's own name serves as qualifier unless an alias follows, which then replaces it.
    std::string name = t_[at_ - 1].text;
    if (Cur() == kTokName) name = t_[at_++].text;
    if (!Accept(kKwSet)) return Fail(155, at_);
    Select& s = SingleScope(table, name);
    for (;;) {
      if (Cur() != kTokName) return Fail(156, at_);
      ExprPtr column = ColumnRef();
      if (!column) return 0;
      if (column->level != 0) return Fail(156, at_);
      if (table->storageClass[column->column] == static_cast<uint32_t>(ImdbStorageClass::kCounter))
        return Fail(536, at_);
      if (!Accept(kTokEqual)) return Fail(157, at_);
      inList_ = true;
      ExprPtr value = ParseExpression(t_.size());
      inList_ = false;
      if (!value) return error ? 0 : Fail(158, at_);
      // Refuses an aggregate of the updated table itself. `set b = (select max(a) from y)` passes,
      // because that aggregate was registered with the subselect's own scope.
      if (!s.aggregates.empty()) return Fail(530, at_);
      // The two lists run in parallel: the value at index k goes into the column at index k, and
      // BindPlaceholders depends on that.
      out_.columns.push_back(column->column);
      out_.values.push_back(std::move(value));
      // AND separates assignments just as a comma does. This works because the value is read by
      // ParseExpression, which stops at AND.
      if (Accept(',') || Accept(kKwAnd)) continue;
      break;
    }
    if (Accept(kKwWhere)) {
      inWhere_ = true;
      s.where = ParseCondition(t_.size());
      inWhere_ = false;
      if (!s.where) return 0;
    }
    if (Cur() != kTokEnd) return Fail(156, at_);
    return 1;
  }

  int AnalyzeDelete() {
    out_.kind = Kind::kDelete;
    out_.writes = true;
    at_ = 1;
    if (!Accept(kKwFrom)) return Fail(138, at_);
    CImdbTable* table = TargetTable(144);
    if (!table) return 0;
    out_.target = table;
    std::string name = t_[at_ - 1].text;
    if (Cur() == kTokName) name = t_[at_++].text;
    Select& s = SingleScope(table, name);
    if (Accept(kKwWhere)) {
      inWhere_ = true;
      s.where = ParseCondition(t_.size());
      inWhere_ = false;
      if (!s.where) return 0;
    }
    if (Cur() != kTokEnd) return Fail(154, at_);
    return 1;
  }

  int AnalyzeLoad() {
    out_.kind = Kind::kLoad;
    out_.writes = true;
    at_ = 1;
    // File names may be separated by commas or simply follow one another. INTO ends the list, and
    // a list without any name gives 201.
    for (;;) {
      if (Cur() == kTokString) {
        out_.files.push_back(t_[at_].text);
        ++at_;
        if (Cur() == kTokEnd) return Fail(116, at_);
        continue;
      }
      if (Accept(',')) continue;
      if (Cur() == kKwInto) break;
      return Fail(201, at_);
    }
    if (out_.files.empty()) return Fail(201, at_);
    ++at_;
    if (Cur() != kTokName) return Fail(48, at_);
    CImdbTable* table = LookupTable(t_[at_].text);
    if (!table) return Fail(127, at_);
    // Files can be loaded only into a table that carries the SQL flag.
    if (!(table->flags & kTableSql)) return Fail(83, at_);
    ++at_;
    NoteTable(table);
    out_.target = table;
    if (Cur() != kTokEnd) return Fail(117, at_);
    return 1;
  }

  int AnalyzeSave() {
    // Saving is not marked as a write, unlike loading.
    out_.kind = Kind::kSave;
    at_ = 1;
    if (Cur() != kTokName && Cur() != kTokString) return Fail(52, at_);
    CImdbTable* table = LookupTable(t_[at_].text);
    if (!table) return Fail(127, at_);
    ++at_;
    NoteTable(table);
    out_.target = table;
    if (!Accept(kKwInto)) return Fail(203, at_);
    if (Cur() != kTokString) return Fail(202, at_);
    out_.files.push_back(t_[at_].text);
    ++at_;
    if (Cur() != kTokEnd) return Fail(117, at_);
    return 1;
  }

  // --- data definition -----------------------------------------------------

  static ImdbStorageClass ClassOfType(int32_t type) {
    // DefineTable stores the class chosen here, and the ORDER BY check and placeholder binding
    // derive it again from the type token, so this mapping must be the single source. Types that
    // are not listed are kept as integers.
    switch (type) {
      case kTypeCounter:
        return ImdbStorageClass::kCounter;
      case kTypeBlob:
      case kTypeLongBinary:
        return ImdbStorageClass::kBinary;
      case kTypeChar:
      case kTypeCharacter:
      case kTypeVarchar:
      case kTypeText:
      case kTypeGuid:
        return ImdbStorageClass::kCharacter;
      case kTypeSingle:
      case kTypeFloat:
      case kTypeDouble:
      case kTypeCurrency:
      case kTypeReal:
        return ImdbStorageClass::kDouble;
      case kTypeYesNo:
      case kTypeBool:
      case kTypeBoolean:
        return ImdbStorageClass::kBoolean;
      default:
        return ImdbStorageClass::kInteger;
    }
  }

  static bool Indexable(const CImdbTable* t, uint32_t c) {
    // Boolean columns get no slot of their own in the row, and binary ones cannot be ordered, so
    // neither can be part of a key.
    const auto cls = static_cast<ImdbStorageClass>(t->storageClass[c]);
    return cls != ImdbStorageClass::kBoolean && cls != ImdbStorageClass::kBinary;
  }

  // A mask of 0 marks a free place. That is unambiguous because a stored mask comes from a list of
  // at least one column and has at least one bit set.
  static int NextFreeMask(const uint64_t* masks) {
    for (uint32_t k = 0; k < kCompositeMasks; ++k)
      if (masks[k] == 0) return static_cast<int>(k);
    return -1;
  }

  // Creates the table at once, while the statement is still being analysed. It has to exist before
  // its columns are read, since DefineTable writes straight into it; a failure afterwards drops it
  // again.
  int AnalyzeCreate() {
    at_ = 1;
    const int32_t c = Cur();
    if (c == kKwIndex || c == kKwPrimary || c == kKwUnique) return AnalyzeCreateIndex();
    bool shared = false;
    if (c == kKwShared) {
      shared = true;
      ++at_;
    }
    if (Cur() != kKwTable) return Fail(125, at_);
    ++at_;
    if (Cur() != kTokName) return Fail(107, at_);
    const std::string name = t_[at_].text;
    uint32_t code = 0;
    CImdbTable* table = db_.CreateTable(shared, name.c_str(), static_cast<uint32_t>(name.size()), &code);
    if (!table) return Fail(code, at_);
    ++at_;
    table->flags = kTableSql;
    if (!DefineTable(table)) {
      // The result of the clean-up is ignored so that the error from the definition is the one
      // reported.
      uint32_t ignored = 0;
      db_.DropTableByName(name.c_str(), static_cast<uint32_t>(name.size()), &ignored);
      return 0;
    }
    // The catalog entry is made last, when the columns and keys are complete.
    if (!db_.AddToCatalog(table)) {
      uint32_t ignored = 0;
      db_.DropTableByName(name.c_str(), static_cast<uint32_t>(name.size()), &ignored);
      return Fail(91, at_);
    }
    return 1;
  }

  int DefineTable(CImdbTable* table) {
    if (!Accept('(')) return Fail(110, at_);
    // The first stored column lies just behind the row header, and each following one 8 bytes
    // further on. For `(a int, b yesno, c double)`, a is at kRowHeader, b has no slot and c is at
    // kRowHeader + 8.
    uint32_t slot = kRowHeader;
    uint32_t columns = 0;
    bool counter = false;
    for (;;) {
      const int32_t c = Cur();
      // A key clause may name only columns defined before it. Even with a single column it is
      // stored as a composite mask, whereas a key word behind a column sets that column's bit.
      if (c == kKwPrimary || c == kKwUnique || c == kKwKey) {
        const bool unique = c != kKwKey;
        ++at_;
        if (unique) Accept(kKwKey);
        if (!Accept('(')) return Fail(114, at_);
        uint64_t mask = 0;
        for (;;) {
          if (Cur() != kTokName) return Fail(117, at_);
          uint32_t col = 0;
          while (col < columns && strcasecmp(table->columnNames[col], t_[at_].text.c_str()) != 0) ++col;
          if (col == columns) return Fail(120, at_);
          // A mask has 64 bits, so column 64 and beyond cannot take part. Columns 0 and 2 give the
          // mask 5; the order in which they were written is not kept.
          if (col >= 64) return Fail(123, at_);
          if (!Indexable(table, col)) return Fail(124, at_);
          mask |= uint64_t{1} << col;
          ++at_;
          if (Accept(',')) continue;
          if (Accept(')')) break;
          return Fail(117, at_);
        }
        uint64_t* masks = unique ? table->compositeUnique : table->compositeMulti;
        const int k = NextFreeMask(masks);
        if (k < 0) return Fail(166, at_);
        masks[k] = mask;
      } else if (c == kTokName) {
        if (columns >= kMaxColumns) return Fail(123, at_);
        const std::string& colName = t_[at_].text;
        // A name of kNameSize characters would leave no room for the terminating zero, which is
        // copied along with it below.
        if (colName.size() >= kNameSize) return Fail(104, at_);
        for (uint32_t k = 0; k < columns; ++k)
          if (strcasecmp(table->columnNames[k], colName.c_str()) == 0) return Fail(109, at_);
        ++at_;
        const int32_t type = Cur();
        if (!ImdbIsTypeKeyword(type)) return Fail(113, at_);
        ++at_;
        const uint32_t col = columns++;
        std::memcpy(table->columnNames[col], colName.c_str(), colName.size() + 1);
        table->columnCount = columns;
        table->typeToken[col] = type;
        const ImdbStorageClass cls = ClassOfType(type);
        table->storageClass[col] = static_cast<uint32_t>(cls);
        if (cls == ImdbStorageClass::kCounter) {
          // A table can have one counter column at most; the error points at the type word, which
          // has already been passed.
          if (counter) return Fail(70, at_ - 1);
          counter = true;
        }
        if (type == kTypeChar || type == kTypeCharacter || type == kTypeVarchar) {
          if (!Accept('(')) return Fail(114, at_);
          if (Cur() != kTokInteger) return Fail(115, at_);
          table->maxLength[col] = static_cast<uint32_t>(t_[at_].integer);
          ++at_;
          if (!Accept(')')) return Fail(114, at_);
        } else if (type == kTypeText || type == kTypeGuid) {
          table->maxLength[col] = 0x80000000u;
        }
        if (cls != ImdbStorageClass::kBoolean) {
          table->slotOffset[col] = slot;
          slot += 8;
        }
        // Attributes may come in any order and repeat. NULL is accepted without effect, and NOT
        // NULL on a counter is accepted but not recorded.
        for (;;) {
          if (Cur() == kKwNot) {
            ++at_;
            if (!Accept(kKwNull)) return Fail(118, at_);
            if (cls != ImdbStorageClass::kCounter) SetBit(table->notNullColumns, col);
          } else if (Accept(kKwNull)) {
          } else if (Cur() == kKwPrimary || Cur() == kKwUnique) {
            ++at_;
            if (!Indexable(table, col)) return Fail(124, at_ - 1);
            // PRIMARY and UNIQUE are the same here: both set the unique bit, and neither implies
            // NOT NULL.
            SetBit(table->uniqueColumns, col);
            Accept(kKwKey);
          } else if (Cur() == kKwKey) {
            ++at_;
            if (!Indexable(table, col)) return Fail(124, at_ - 1);
            SetBit(table->multiColumns, col);
          } else {
            break;
          }
        }
      } else if (c == kTokEnd) {
        return Fail(116, at_);
      } else {
        return Fail(111, at_);
      }
      if (Accept(',')) continue;
      if (Accept(')')) break;
      return Fail(Cur() == kTokEnd ? 116 : 117, at_);
    }
    table->columnCount = columns;
    return 1;
  }

  // Adds an index to an existing table, whose rows must be entered before the statement can
  // succeed. Everything that can be refused from the text alone is refused before the table is
  // touched.
  int AnalyzeCreateIndex() {
    bool unique = false;
    if (Cur() == kKwPrimary || Cur() == kKwUnique) {
      unique = true;
      ++at_;
      if (Cur() != kKwIndex) return Fail(199, at_);
    }
    ++at_;
    if (!Accept(kKwOn)) return Fail(197, at_);
    if (Cur() != kTokName) return Fail(107, at_);
    CImdbTable* table = LookupTable(t_[at_].text);
    if (!table) return Fail(127, at_);
    ++at_;
    if (!Accept('(')) return Fail(198, at_);
    std::vector<uint32_t> columns;
    for (;;) {
      if (Cur() != kTokName) return Fail(111, at_);
      uint32_t col = 0;
      while (col < table->columnCount && strcasecmp(table->columnNames[col], t_[at_].text.c_str()) != 0) ++col;
      if (col == table->columnCount) return Fail(120, at_);
      if (!Indexable(table, col)) return Fail(124, at_);
      columns.push_back(col);
      ++at_;
      if (Accept(',')) continue;
      if (Accept(')')) break;
      return Fail(Cur() == kTokEnd ? 116 : 117, at_);
    }
    if (columns.size() > 6) return Fail(166, at_);
    // The indexes are about to be rebuilt, so a table with readers or a writer is refused with 95.
    if (table->readers || table->writeOwner) return Fail(95, 3);
    // Existing rows are entered; a failure (a duplicate) undoes the index.
    const CImdbTable saved = *table;
    if (columns.size() == 1) {
      // A single column goes into a bit set and needs no free mask, so neither the limit of 64 nor
      // that of the masks is tested for it. Several columns share one mask.
      SetBit(unique ? table->uniqueColumns : table->multiColumns, columns[0]);
    } else {
      uint64_t mask = 0;
      for (uint32_t col : columns) {
        if (col >= 64) return Fail(123, at_);
        mask |= uint64_t{1} << col;
      }
      uint64_t* masks = unique ? table->compositeUnique : table->compositeMulti;
      const int k = NextFreeMask(masks);
      if (k < 0) return Fail(166, at_);
      masks[k] = mask;
    }
    // The table already describes the new set of indexes, so the old set is dropped by way of the
    // saved copy. The rows are then entered again for the old and the new indexes together.
    db_.DropIndexes(&saved);
    uint32_t code = 0;
    if (!db_.IndexAllRows(table, &code)) {
      // Undoing runs in a fixed order: drop what was built under the new description, put the four
      // old descriptions back, then enter the rows again. Restoring first would make the drop work
      // from the wrong set.
      db_.DropIndexes(table);
      std::memcpy(table->multiColumns, saved.multiColumns, sizeof saved.multiColumns);
      std::memcpy(table->uniqueColumns, saved.uniqueColumns, sizeof saved.uniqueColumns);
      std::memcpy(table->compositeMulti, saved.compositeMulti, sizeof saved.compositeMulti);
      std::memcpy(table->compositeUnique, saved.compositeUnique, sizeof saved.compositeUnique);
      uint32_t ignored = 0;
      db_.IndexAllRows(table, &ignored);
      return Fail(code ? code : 10, at_);
    }
    return 1;
  }

  // Drops at once, during the analysis. ALL takes the local tables, and ALL SHARED the shared ones
  // instead.
  int AnalyzeDrop() {
    at_ = 1;
    if (!Accept(kKwTable)) return Fail(126, 1);
    uint32_t code = 0;
    if (Cur() == kKwAll) {
      ++at_;
      const int ok = Accept(kKwShared) ? db_.DropAllShared(&code) : db_.DropAllLocal(&code);
      return ok ? 1 : Fail(code, 2);
    }
    if (Cur() != kTokName && Cur() != kTokString) return Fail(107, 2);
    const std::string& name = t_[at_].text;
    if (!db_.DropTableByName(name.c_str(), static_cast<uint32_t>(name.size()), &code)) return Fail(code, 2);
    return 1;
  }

  int AnalyzeRename() {
    at_ = 1;
    if (!Accept(kKwTable)) return Fail(310, 1);
    if (Cur() != kTokString) return Fail(107, 2);
    const std::string from = t_[at_++].text;
    if (!Accept(kKwTo)) return Fail(311, 3);
    if (Cur() != kTokString) return Fail(107, 2);
    const std::string to = t_[at_++].text;
    // Renaming a table to its own name succeeds without looking at whether the table exists.
    if (from == to) return 1;
    // A table in use cannot be renamed. If no table is found, the call below is left to report it.
    if (CImdbTable* table = db_.FindTable(from.c_str(), static_cast<uint32_t>(from.size()));
        table && (table->readers || table->writeOwner))
      return Fail(97, 2);
    uint32_t code = 0;
    if (!db_.RenameTable(from.c_str(), static_cast<uint32_t>(from.size()), to.c_str(), static_cast<uint32_t>(to.size()),
                         &code))
      return Fail(code, 2);
    return 1;
  }

  // --- prepared values -----------------------------------------------------

  // A "?" takes the value class of the column that it meets, cleared: 0,
  // 0.0, false, or the empty text, which is NULL. Each one that meets a
  // column, a projection or a target column is registered with the
  // instance; one between two values alone has nothing to take its class
  // from (535).
  int BindPlaceholders() {
    if (out_.select && !BindSelect(*out_.select)) return 0;
    if (out_.kind == Kind::kInsert || out_.kind == Kind::kUpdate) {
      std::vector<uint32_t> targets = out_.columns;
      // Without a column list the values go to the columns in order, leaving out counter and
      // binary ones. For `(id counter, a int, b double)` and `values (?, ?)`, the first
      // placeholder becomes 0 and the second 0.0.
      if (out_.kind == Kind::kInsert && !out_.columnList) {
        for (uint32_t c = 0; c < out_.target->columnCount; ++c) {
          const auto cls = static_cast<ImdbStorageClass>(out_.target->storageClass[c]);
          if (cls != ImdbStorageClass::kCounter && cls != ImdbStorageClass::kBinary) targets.push_back(c);
        }
      }
      for (size_t k = 0; k < out_.values.size(); ++k) {
        Expr& value = *out_.values[k];
        if (value.op == Op::kParam) {
          // A value beyond the last target column takes no class and starts out empty; the number
          // of values is not compared with the number of columns here.
          const auto cls = k < targets.size() ? static_cast<ImdbStorageClass>(out_.target->storageClass[targets[k]])
                                              : ImdbStorageClass::kNone;
          if (!Bind(value, cls)) return 0;
        } else if (!BindExpr(value)) {
          return 0;
        }
      }
    }
    return 1;
  }

  static ImdbValue ClearedValue(ImdbStorageClass cls) {
    switch (cls) {
      case ImdbStorageClass::kInteger:
      case ImdbStorageClass::kCounter:
      case ImdbStorageClass::kBoolean:
        return ImdbValue::Int(0);
      case ImdbStorageClass::kDouble:
        return ImdbValue::Double(0);
      default:
        return {};
    }
  }

  // Makes the placeholder a constant of the class, registered.
  int Bind(Expr& param, ImdbStorageClass cls) {
    // The token index is read first because `code` is cleared just below. The node is changed in
    // place, so the registered address remains that of the node in the tree.
    const auto at = static_cast<size_t>(param.code);
    param.op = Op::kConst;
    param.code = 0;
    param.value = ClearedValue(cls);
    if (!db_.AddPreparedArgument(&param)) return Fail(42, at);
    return 1;
  }

  // The first column of an operand, which a placeholder beside it follows.
  static const Expr* ColumnOf(const Expr& e) {
    // Follows signs and arithmetic, left operand first, so in `a + 1 = ?` the placeholder takes
    // the class of a. Functions are not followed: `upper(a) = ?` finds no column. The range test
    // relies on the arithmetic operators lying together in the enumeration, from kAdd to kMod.
    if (e.op == Op::kColumn) return &e;
    if (e.op != Op::kNeg && (e.op < Op::kAdd || e.op > Op::kMod)) return nullptr;
    for (const ExprPtr& arg : e.args)
      if (const Expr* column = ColumnOf(*arg)) return column;
    return nullptr;
  }

  // Binds a placeholder that stands beside `other`.
  int BindBeside(Expr& param, const Expr& other) {
    // Beside a scalar subselect the placeholder turns into an empty constant and is not registered
    // with the instance.
    if (other.op == Op::kScalarSelect) {
      param.op = Op::kConst;
      param.value = {};
      return 1;
    }
    const Expr* column = ColumnOf(other);
    if (!column) return Fail(535, static_cast<size_t>(param.code));
    return Bind(param, ClassOfType(column->typeToken));
  }

  int BindSelect(Select& s) {
    // Join conditions are visited before the select list, so their placeholders are registered
    // ahead of those in the list. A placeholder that is an item by itself is registered without a
    // class.
    for (TableRef& ref : s.from)
      if (ref.on && !BindExpr(*ref.on)) return 0;
    for (Item& item : s.items) {
      if (!item.expr) continue;
      if (item.expr->op == Op::kParam) {
        if (!Bind(*item.expr, ImdbStorageClass::kNone)) return 0;
      } else if (!BindExpr(*item.expr)) {
        return 0;
      }
    }
    if (s.where && !BindExpr(*s.where)) return 0;
    for (ExprPtr& key : s.groupBy)
      if (!BindExpr(*key)) return 0;
    if (s.having && !BindExpr(*s.having)) return 0;
    for (OrderKey& key : s.orderBy)
      if (key.expr && !BindExpr(*key.expr)) return 0;
    return 1;
  }

  // The parent handles placeholders among its direct arguments, since just there the neighbour is
  // known; the recursion comes afterwards, when those have become constants. The order matters:
  // visiting the arguments first would turn every placeholder into an unregistered constant.
  int BindExpr(Expr& e) {
    switch (e.op) {
      case Op::kParam:
        // Alone in a condition or tested for NULL: nothing to take a class from.
        e.op = Op::kConst;
        e.value = {};
        return 1;
      case Op::kCompare:
      case Op::kAdd:
      case Op::kSub:
      case Op::kMul:
      case Op::kDiv:
      case Op::kMod:
        // Each side is judged by the other. `? = ?` fails with 535, and so does `? + 1 = a`,
        // because the placeholder's neighbour is the 1 and not the column.
        for (size_t i = 0; i < 2 && i < e.args.size(); ++i)
          if (e.args[i]->op == Op::kParam && !BindBeside(*e.args[i], *e.args[1 - i])) return 0;
        break;
      case Op::kBetween:
      case Op::kInList:
        // The tested value comes first and decides the class of the bounds or list entries, so it
        // cannot be a placeholder itself.
        if (e.args[0]->op == Op::kParam) return Fail(535, e.args[0]->code);
        for (size_t i = 1; i < e.args.size(); ++i)
          if (e.args[i]->op == Op::kParam && !BindBeside(*e.args[i], *e.args[0])) return 0;
        break;
      case Op::kLike:
        // A pattern is bound as text whatever the column is, but the tested side has to be known.
        if (e.args[0]->op == Op::kParam) return Fail(193, e.args[0]->code);
        if (e.args[1]->op == Op::kParam && !Bind(*e.args[1], ImdbStorageClass::kCharacter)) return 0;
        break;
      case Op::kNeg:
        if (e.args[0]->op == Op::kParam) return Fail(535, e.args[0]->code);
        break;
      case Op::kFunction:
        for (const ExprPtr& arg : e.args)
          if (arg->op == Op::kParam) return Fail(513, arg->code);
        break;
      case Op::kAggregate:
        for (const ExprPtr& arg : e.args)
          if (arg->op == Op::kParam) return Fail(531, arg->code);
        break;
      default:
        break;
    }
    for (ExprPtr& arg : e.args)
      if (!BindExpr(*arg)) return 0;
    if (e.select && !BindSelect(*e.select)) return 0;
    return 1;
  }

  CImdbInstance& db_;
  std::vector<ImdbToken>& t_;
  ImdbPrepared& out_;
  // The index of the next token to read; saved and set freely by AnalyzeSelect, which reads the
  // clauses out of order.
  size_t at_ = 0;
  // The open queries, innermost last. The pointers do not own; the queries belong to the tree or
  // to the method that is building them.
  std::vector<Select*> scopes_;
  int correlation_ = 0;
  int subselects_ = 0;
  bool inWhere_ = false;
  bool inOn_ = false;
  bool inList_ = false;
  bool inAggregate_ = false;
};

}  // namespace

// The entry point: returns 1 on success and 0 on failure, and writes the error and position only
// on failure. On success, data definition has already taken effect, while queries and data changes
// are merely described in `out`.
int ImdbAnalyzeStatement(CImdbInstance& db, std::vector<ImdbToken>& tokens, ImdbPrepared& out, uint32_t* error,
                         uint32_t* position) {
  CImdbAnalyzer parser(db, tokens, out);
  if (!parser.AnalyzeSql()) {
    *error = parser.error ? parser.error : 146;
    *position = parser.position;
    return 0;
  }
  return 1;
}

}  // namespace vexo::imdb
