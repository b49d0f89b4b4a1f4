#pragma once

#include <algorithm>
#include <cstdint>
#include <random>
#include <regex>
#include <string>
#include <utility>

namespace vexo::imdb::test {

// Writes random queries over four small tables in the common part of both
// dialects, each with its form for the judge. Conditions are fully
// parenthesised, since AND and OR share one precedence here; SUM is judged by
// TOTAL, which is also 0 over NULLs only. The kept differences are rewritten
// for the judge: a value term of an inner join's ON moves into our WHERE (our
// ON takes no value), reversed BETWEEN bounds are swapped, the judge is told
// that there is no third truth value, and with the wider classes of `Classes`
// the rules of docs/imdb.md that `Classes` names.
class SqlGenerator {
 public:
  // The statement classes beyond the first ones. Without any, the generator
  // writes what it always wrote, over the columns k, v and s.
  enum Classes : uint32_t {
    // Several subselects in one condition: IN, NOT IN, ANY, ALL, EXISTS and
    // NOT EXISTS, correlated and not, and single values.
    kSubselects = 1,
    // Arithmetic over a subselect, fractions beside integers, texts joined by
    // `+` (a NULL operand is left out of a sum), upper and lower.
    kExpressions = 4,
    // Several aggregates of one list, with DISTINCT, over the columns f and s.
    kAggregates = 8,
    // Outer and full joins whose ON has several terms, inner joins whose ON
    // names a third, earlier table.
    kJoins = 16,
    // SET lists that mix constants, computed values and subselects, and
    // INSERTs that leave columns out.
    kChanges = 32,
    kAll = 61,
    // GROUP BY with HAVING over joins: aggregates over expressions, several
    // DISTINCT aggregates and the group's key, joined by AND and OR.
    kGrouping = 64,
    // Subselect terms that read only the outer query's columns, at every
    // depth; UPDATE and DELETE with correlated subselects.
    kOuterTerms = 128,
    // Subselects nested up to three deep, each level correlated with the one
    // around it or with the outer query.
    kDeep = 256,
    // Doubles of both signs of zero, under DISTINCT and GROUP BY.
    kZeros = 512,
    // Texts that are no numbers (hexadecimal, infinity, NaN, blanks) under
    // to_number and the other text functions.
    kTextNumbers = 1024,
    kFurther = 1984,
  };

  // Our conditions know two truth values: what meets NULL is false, so NOT
  // of it is true, and IN leaves the NULLs of a subselect out. The judge's
  // `not (c)` becomes `not coalesce((c), 0)`, and its subselects of IN drop
  // their NULLs.
  static std::string TwoValued(const std::string& sql) {
    std::string out;
    size_t at = 0;
    for (size_t not_ = sql.find("not (", at); not_ != std::string::npos; not_ = sql.find("not (", at)) {
      size_t close = not_ + 4;
      for (int depth = 0; close < sql.size(); ++close) {
        depth += sql[close] == '(' ? 1 : sql[close] == ')' ? -1 : 0;
        if (depth == 0) break;
      }
      if (close >= sql.size()) break;
      out += sql.substr(at, not_ - at) + "not coalesce((" + TwoValued(sql.substr(not_ + 5, close - not_ - 5)) + "), 0)";
      at = close + 1;
    }
    out += sql.substr(at);
    static const std::regex inSelect("in \\(select ([\\w.]+) from ([^()]*?) where ");
    return std::regex_replace(out, inSelect, "in (select $1 from $2 where $1 is not null and ");
  }

  // The judge's form of a statement: `between 3 and 1` is `between 1 and 3`,
  // and its conditions have two truth values.
  static std::string JudgeForm(const std::string& plain) {
    const std::string sql = TwoValued(plain);
    static const std::regex between("between (-?[0-9.]+) and (-?[0-9.]+)");
    std::string out;
    auto last = sql.cbegin();
    for (auto m = std::sregex_iterator(sql.begin(), sql.end(), between); m != std::sregex_iterator(); ++m) {
      out.append(last, (*m)[0].first);
      const std::string low = (*m)[1];
      const std::string high = (*m)[2];
      const bool swap = std::stod(low) > std::stod(high);
      out += "between " + (swap ? high : low) + " and " + (swap ? low : high);
      last = (*m)[0].second;
    }
    out.append(last, sql.cend());
    return out;
  }

  explicit SqlGenerator(uint32_t seed, uint32_t classes = 0) : random_(seed), classes_(classes) {}

  [[nodiscard]] bool Has(uint32_t c) const { return (classes_ & c) != 0; }

  int Pick(int n) { return static_cast<int>(random_() % static_cast<uint32_t>(n)); }

  std::string Value() {
    if (Pick(6) == 0) return "null";
    return std::to_string(Pick(7) - 2);
  }
  std::string Text() {
    if (Pick(6) == 0) return "null";
    if (Has(kTextNumbers) && Pick(2) == 0) {
      static const char* const texts[] = {"'0x1A'", "'inf'", "'nan'", "'  -3e2x'", "'12.5'", "'1e'",
                                          "'-0'",   "' 7 '", "'+.5'", "'1e999'",   "'-inf'", "' a b '"};
      return texts[Pick(12)];
    }
    static const char* const words[] = {"'a'", "'b'", "'ab'", "'ba'", "'c'"};
    return words[Pick(5)];
  }
  std::string Real() {
    if (Pick(5) == 0) return "null";
    if (Has(kZeros) && Pick(2) == 0) return Pick(2) ? "0.0" : "-0.0";
    static const char* const reals[] = {"0.5", "-1.5", "2.0", "1.25", "-0.5", "3.0"};
    return reals[Pick(6)];
  }
  std::string Bool() {
    if (Pick(5) == 0) return "null";
    return Pick(2) ? "true" : "false";
  }

  // One row for a table of the wider classes: sometimes with f and b left
  // out, which makes them NULL on both sides.
  std::string InsertRow(const std::string& table) {
    if (Pick(3) == 0)
      return "insert into " + table + " (k, v, s) values (" + Value() + ", " + Value() + ", " + Text() + ")";
    return "insert into " + table + " values (" + Value() + ", " + Value() + ", " + Text() + ", " + Real() + ", " +
           Bool() + ")";
  }

  std::string Column(int tables) { return "t" + std::to_string(Pick(tables)) + "." + (Pick(2) ? "k" : "v"); }

  // A condition in our form and in the judge's.
  struct Cond {
    std::string ours;
    std::string judge;
  };

  std::string Condition(int tables, int depth, bool& subselect) { return Condition2(tables, depth, subselect).ours; }

  // `subselect` true: the condition holds no subselect; false: it may, and
  // it is set when one was written.
  Cond Condition2(int tables, int depth, bool& subselect) {
    extraSubselects_ = 0;
    int subselects = subselect ? 0 : Has(kSubselects) ? kMaxSubselects : 1;
    const int before = subselects;
    Cond written = Term(tables, depth, subselects);
    subselect = subselect || subselects < before;
    return written;
  }

  // A query and its form for the judge.
  bool ordered = false;

  std::pair<std::string, std::string> Query() {
    ordered = false;
    extraSubselects_ = 0;
    // Nested subselects run for every joined row: three tables at most keep
    // a run short.
    const int tables = 1 + Pick(Has(kDeep) ? 3 : 4);
    std::string from = "t0";
    std::string judgedFrom = "t0";
    std::string movedTerms;  // value terms of inner joins, in our WHERE
    int kinds[4] = {};
    for (int t = 1; t < tables; ++t) kinds[t] = Pick(8);
    for (int t = 1; t < tables; ++t) {
      static const char* const joins[] = {" join ",      " left join ",  " right join ",
                                          " full join ", " inner join ", " left outer join "};
      const std::string name = "t" + std::to_string(t);
      const std::string earlier = "t" + std::to_string(Pick(t));
      const int j = kinds[t];
      // A value term may move into WHERE when no later join extends with NULLs.
      bool extendedLater = false;
      for (int later = t + 1; later < tables; ++later) extendedLater |= kinds[later] == 2 || kinds[later] == 3;
      std::string part;
      std::string judgedPart;
      if (j == 6) {
        part = judgedPart = ", " + name;
      } else if (j == 7) {
        part = judgedPart = " cross join " + name;
      } else {
        std::string on = Pick(2) ? name + ".k = " + earlier + ".k" : earlier + ".k = " + name + ".k";
        std::string judgedOn = on;
        const bool inner = j == 0 || j == 4;
        if (Pick(4) == 0) {
          const std::string op = Pick(2) ? "<" : ">=";
          if (inner && !extendedLater) {
            const std::string term = "(" + name + ".v " + op + " " + std::to_string(Pick(4)) + ")";
            judgedOn += " and " + term;
            movedTerms += (movedTerms.empty() ? "" : " and ") + term;
          } else {
            // An outer join's term stays in ON, against a column.
            on += " and " + name + ".v " + op + " " + earlier + ".v";
            judgedOn = on;
          }
        }
        if (Has(kJoins) && Pick(3) == 0) {
          // Further terms: an equality or a comparison with a table written
          // before, also one that the join's first term does not name.
          const std::string other = "t" + std::to_string(Pick(t));
          static const char* const ops[] = {"=", "<>", "<", ">="};
          const char* column = Pick(2) ? ".v" : ".s";
          const std::string term = name + column + " " + ops[Pick(4)] + " " + other + column;
          on += " and " + term;
          judgedOn += " and " + term;
          if (Pick(3) == 0) {
            const std::string third = name + ".k = " + "t" + std::to_string(Pick(t)) + ".v";
            on += " and " + third;
            judgedOn += " and " + third;
          }
        }
        part = std::string(joins[j]) + name + " on " + on;
        judgedPart = std::string(joins[j]) + name + " on " + judgedOn;
      }
      from += part;
      judgedFrom += judgedPart;
    }
    int subselects = Has(kSubselects) ? kMaxSubselects : 1;
    Cond condition;
    if (Pick(4)) condition = Term(tables, 0, subselects);
    const std::string judgedWhere = condition.ours.empty() ? "" : " where " + condition.judge;
    std::string where = condition.ours.empty() ? "" : " where " + condition.ours;
    if (!movedTerms.empty())
      where = " where " + (condition.ours.empty() ? movedTerms : "(" + condition.ours + ") and " + movedTerms);
    std::string ours, theirs;
    if (Has(kZeros) && Pick(5) == 0) {
      // Both signs of zero are one value.
      const std::string f = "t" + std::to_string(Pick(tables)) + ".f";
      if (Pick(2)) {
        ours = "select distinct " + f + " from " + from + where;
        theirs = "select distinct " + f + " from " + judgedFrom + judgedWhere;
      } else {
        const std::string list = f + ", count(*), count(distinct " + f + "), sum(" + f + " * 2)";
        const std::string judgedList = f + ", count(*), count(distinct " + f + "), total(" + f + " * 2)";
        ours = "select " + list + " from " + from + where + " group by " + f;
        theirs = "select " + judgedList + " from " + judgedFrom + judgedWhere + " group by " + f;
      }
    } else if (Pick(3) == 0) {
      const std::string key = Column(tables);
      const std::string arg = Column(tables);
      std::string head =
          "select " + key + ", count(*), count(distinct " + arg + "), min(" + arg + "), max(" + arg + "), ";
      if (Has(kAggregates)) {
        const std::string t = "t" + std::to_string(Pick(tables));
        head += "count(distinct " + t + ".f), count(distinct " + t + ".s), count(" + t + ".f), min(" + t + ".f), ";
      }
      std::string tail = Pick(3) == 0 ? " having count(*) > 1" : "";
      std::string judgedTail = tail;
      if (Has(kGrouping) && Pick(3) != 0) {
        const Cond having = Having(tables, key);
        tail = " having " + having.ours;
        judgedTail = " having " + having.judge;
      }
      if (Has(kAggregates) && Pick(3) == 0) {
        // Without GROUP BY: no rows give no row here.
        const std::string t = "t" + std::to_string(Pick(tables));
        const std::string list = "count(distinct " + t + ".v), count(distinct " + t + ".f), count(distinct " + t +
                                 ".s), max(" + t + ".v), max(" + t + ".f), ";
        ours = "select " + list + "sum(" + t + ".f) from " + from + where;
        theirs = "select " + list + "total(" + t + ".f) from " + judgedFrom + judgedWhere + " having count(*) > 0";
      } else {
        ours = head + "sum(" + arg + ") from " + from + where + " group by " + key + tail;
        theirs = head + "total(" + arg + ") from " + judgedFrom + judgedWhere + " group by " + key + judgedTail;
      }
    } else {
      std::string list;
      for (int t = 0; t < tables; ++t)
        list += std::string(t ? ", " : "") + "t" + std::to_string(t) + ".k, t" + std::to_string(t) + ".v, t" +
                std::to_string(t) + ".s";
      // f orders the rows that computed items tell apart, so it is listed.
      if (Has(kExpressions))
        for (int t = 0; t < tables; ++t) list += ", t" + std::to_string(t) + ".f";
      std::string judgedList = list;
      if (Pick(4) == 0) {
        const std::string item = ", (select max(t3.v) from t3 where t3.k = t0.v)";
        list += item;
        judgedList += item;
      }
      if (Pick(5) == 0) {
        const std::string items = ", t0.k * 2 - t0.v, t0.v / 2, t0.k % 3";
        list += items;
        judgedList += items;
      }
      if (Has(kExpressions)) {
        for (int n = Pick(3); n-- > 0;) {
          const Cond item = Expression(tables);
          list += ", " + item.ours;
          judgedList += ", " + item.judge;
        }
      }
      ours = "select " + list + " from " + from + where;
      theirs = "select " + judgedList + " from " + judgedFrom + judgedWhere;
      if (Pick(3) == 0) {
        // Ordered by every listed table column, so that the order is total.
        // NULLs come last in both directions, which the judge is told.
        std::string keys, judged;
        for (int t = 0; t < tables; ++t)
          for (const char* c : {".k", ".v", ".s", ".f"}) {
            if (c[1] == 'f' && !Has(kExpressions)) continue;
            const std::string column = "t" + std::to_string(t) + c;
            const std::string direction = Pick(2) ? " desc" : "";
            keys += (keys.empty() ? "" : ", ") + column + direction;
            judged += (judged.empty() ? "" : ", ") + column + " is null, " + column + direction;
          }
        ours += " order by " + keys;
        theirs += " order by " + judged;
        ordered = true;
      }
    }
    return {ours, JudgeForm(theirs)};
  }

  // A data change of the wider classes over table `target` (not t3) and its
  // form for the judge. Empty without kChanges.
  std::pair<std::string, std::string> Change(const std::string& target) {
    if (!Has(kChanges)) return {};
    extraSubselects_ = 0;
    int subselects = Has(kSubselects) ? 2 : 1;
    const Cond condition = Term(1, 1, subselects);
    const std::string t = target + ".";
    switch (Pick(3)) {
      case 0: {
        // A SET list of constants, computed values and subselects.
        const std::string constant = std::to_string(Pick(5) - 2);
        const std::string half = t + "k + 0.5";
        const std::string most = "(select max(x.k) from t3 x)";
        // The first row's text: TOP here, LIMIT for the judge.
        const std::string text = "(select top 1 x.s from t3 x where x.k = " + t + "v)";
        const std::string judgedText = "(select x.s from t3 x where x.k = " + t + "v limit 1)";
        struct Item {
          std::string column;
          std::string value;
        };
        const Item forms[][3] = {
            {{"v", constant}, {"f", half}, {}},      {{"f", half}, {"s", "'z'"}, {}},
            {{"s", "'z'"}, {"k", most}, {}},         {{"v", constant}, {"k", most}, {"b", "false"}},
            {{"f", t + "v * 1.5"}, {"s", text}, {}}, {{"s", text}, {"b", "true"}, {"v", t + "k * 2"}},
        };
        std::string set, judged;
        for (const Item& item : forms[Pick(6)]) {
          if (item.column.empty()) continue;
          // Our `+` leaves a NULL operand out.
          const std::string judge = item.value == half   ? "coalesce(" + t + "k, 0) + 0.5"
                                    : item.value == text ? judgedText
                                                         : item.value;
          set += (set.empty() ? "" : ", ") + item.column + " = " + item.value;
          judged += (judged.empty() ? "" : ", ") + item.column + " = " + judge;
        }
        std::string where = condition.ours, judgedWhere = condition.judge;
        Retarget(where, target);
        Retarget(judgedWhere, target);
        return {"update " + target + " set " + set + " where " + where,
                "update " + target + " set " + judged + " where " + judgedWhere};
      }
      case 1: {
        // Columns left out are NULL on both sides.
        const std::string values = "(" + Value() + ", " + Text() + ")";
        return {"insert into " + target + " (k, s) values " + values,
                "insert into " + target + " (k, s) values " + values};
      }
      default: {
        const std::string head = "insert into " + target + " (v, f) select t0.k, t0.f from t0 where ";
        return {head + condition.ours, head + condition.judge};
      }
    }
  }

  // Points the column references of the first table at another one.
  static void Retarget(std::string& text, const std::string& target) {
    for (size_t at = 0; (at = text.find("t0.", at)) != std::string::npos; at += target.size() + 1)
      text.replace(at, 2, target);
  }

 private:
  static constexpr int kMaxSubselects = 3;
  // Subselects that nesting and outer terms add to a statement, beyond those
  // that `kMaxSubselects` counts: a statement holds at most 16.
  static constexpr int kMaxExtraSubselects = 5;
  int extraSubselects_ = 0;

  bool TakeExtraSubselect() {
    if (extraSubselects_ >= kMaxExtraSubselects) return false;
    ++extraSubselects_;
    return true;
  }

  // Our `+` leaves a NULL operand out; the judge's form.
  static std::string Plus(const std::string& a, const std::string& b) {
    return "(case when (" + a + ") is null and (" + b + ") is null then null else coalesce(" + a + ", 0) + coalesce(" +
           b + ", 0) end)";
  }

  // A term that reads only `c`, a column of an outer query.
  Cond OuterTerm(const std::string& c) {
    const std::string n = std::to_string(Pick(4) - 1);
    const std::string table = c.substr(0, c.find('.'));
    switch (Pick(9)) {
      case 0:
        return Same("(" + c + " < " + n + ")");
      case 1:
        return Same("(" + c + " = " + n + ")");
      case 2:
        return Same("(" + c + " <> " + n + ")");
      case 3:
        return Same("not (" + c + " = " + n + ")");
      case 4:
        return Same("(" + c + " * 2 = " + n + ")");
      case 5:
        return {"(" + c + " + 1 < " + n + ")", "(" + Plus(c, "1") + " < " + n + ")"};
      case 6:
        if (TakeExtraSubselect()) {
          const std::string m = "m" + std::to_string(Pick(1000));
          return Same("(" + c + " < (select max(" + m + ".k) from t3 " + m + "))");
        }
        return Same("(" + c + " >= " + n + ")");
      case 7:
        if (TakeExtraSubselect()) {
          const std::string m = "m" + std::to_string(Pick(1000));
          // A count of no rows is no row, so NULL.
          const std::string count = "(select count(*) from t3 " + m + " where " + c + " < 1)";
          return {"(" + count + " = " + n + ")", "(nullif(" + count + ", 0) = " + n + ")"};
        }
        return Same("(" + c + " <= " + n + ")");
      default:
        return Same("(" + table + ".s like '" + std::string(Pick(2) ? "a%" : "_b") + "')");
    }
  }

  // The condition of a subselect over t3 read as `alias`, at `level` (1 for
  // one inside a query's condition): correlated with `c` or not; with the
  // further classes also terms that read only `c`, and a subselect nested in
  // it, up to three deep.
  Cond Inner(const std::string& alias, const std::string& c, int level) {
    Cond where;
    switch (Pick(3)) {
      case 0:
        where = Same(alias + ".k = " + c);
        break;
      case 1:
        where = Same(alias + ".v > " + std::to_string(Pick(4) - 1));
        break;
      default:
        where = Same(alias + ".k <> " + std::to_string(Pick(4)));
        break;
    }
    if (Has(kOuterTerms) && Pick(2) == 0) {
      const Cond outer = OuterTerm(c);
      if (Pick(3) == 0) {
        where = outer;
      } else {
        const char* op = Pick(2) ? " and " : " or ";
        where = {"(" + where.ours + op + outer.ours + ")", "(" + where.judge + op + outer.judge + ")"};
      }
    }
    if (Has(kDeep) && level < 3 && Pick(2) == 0 && TakeExtraSubselect()) {
      // The deeper subselect reads this one's row or the outer query's.
      const std::string deeper = "w" + std::to_string(level) + std::to_string(Pick(100));
      const Cond condition = Inner(deeper, Pick(2) ? alias + ".v" : c, level + 1);
      Cond sub;
      switch (Pick(3)) {
        case 0:
          sub = {"(exists (select " + deeper + ".k from t3 " + deeper + " where " + condition.ours + "))",
                 "(exists (select " + deeper + ".k from t3 " + deeper + " where " + condition.judge + "))"};
          break;
        case 1:
          sub = {"(not exists (select " + deeper + ".k from t3 " + deeper + " where " + condition.ours + "))",
                 "(not exists (select " + deeper + ".k from t3 " + deeper + " where " + condition.judge + "))"};
          break;
        default:
          sub = {
              "(" + alias + ".k < (select max(" + deeper + ".v) from t3 " + deeper + " where " + condition.ours + "))",
              "(" + alias + ".k < (select max(" + deeper + ".v) from t3 " + deeper + " where " + condition.judge +
                  "))"};
          break;
      }
      const char* op = Pick(2) ? " and " : " or ";
      where = {"(" + where.ours + op + sub.ours + ")", "(" + where.judge + op + sub.judge + ")"};
    }
    return where;
  }

  // A HAVING condition of one to three terms over a group of `tables`,
  // grouped by `key`.
  Cond Having(int tables, const std::string& key) {
    static const char* const ops[] = {"=", "<>", "<", "<=", ">", ">="};
    const auto operand = [&]() {
      const int t = Pick(tables);
      return "t" + std::to_string(t) + (Pick(3) == 0 ? ".f" : Pick(2) ? ".k" : ".v");
    };
    Cond all;
    for (int n = 1 + Pick(3); n-- > 0;) {
      const std::string x = operand();
      const std::string y = operand();
      const std::string op = std::string(" ") + ops[Pick(6)] + " " + std::to_string(Pick(6) - 1);
      Cond term;
      switch (Pick(9)) {
        case 0:
          term = Same("(count(*) > " + std::to_string(Pick(3)) + ")");
          break;
        case 1:
          term = Same("(count(distinct " + x + ")" + op + ")");
          break;
        case 2:
          term = {"(sum(" + x + " * " + y + ")" + op + ")", "(total(" + x + " * " + y + ")" + op + ")"};
          break;
        case 3:
          term = Same("(min(" + x + " * 2)" + op + ")");
          break;
        case 4:
          term = Same("(max(" + x + " - " + y + ")" + op + ")");
          break;
        case 5:
          term = {"(max(" + x + " + 1)" + op + ")", "(max(" + Plus(x, "1") + ")" + op + ")"};
          break;
        case 6:
          term = {"(sum(" + x + ")" + op + ")", "(total(" + x + ")" + op + ")"};
          break;
        case 7:
          term = Same("(" + key + op + ")");
          break;
        default:
          // AVG over only NULLs is 0 here.
          term = {"(avg(" + x + " * 2)" + op + ")", "(coalesce(avg(" + x + " * 2), 0)" + op + ")"};
          break;
      }
      if (all.ours.empty()) {
        all = term;
      } else {
        const char* connector = Pick(2) ? " and " : " or ";
        all = {"(" + all.ours + connector + term.ours + ")", "(" + all.judge + connector + term.judge + ")"};
      }
    }
    return all;
  }

  Cond Same(const std::string& text) { return {text, text}; }

  Cond Term(int tables, int depth, int& subselects) {
    const int kind = Pick(depth > 1 ? 6 : 9);
    static const char* const ops[] = {"=", "<>", "<", "<=", ">", ">="};
    switch (kind) {
      case 6:
      case 7: {
        const Cond left = Term(tables, depth + 1, subselects);
        const Cond right = Term(tables, depth + 1, subselects);
        const char* op = Pick(2) ? " and " : " or ";
        return {"(" + left.ours + op + right.ours + ")", "(" + left.judge + op + right.judge + ")"};
      }
      case 8: {
        const Cond inner = Term(tables, depth + 1, subselects);
        return {"not (" + inner.ours + ")", "not (" + inner.judge + ")"};
      }
      case 0:
        return Same("(" + Column(tables) + " is " + (Pick(2) ? "not " : "") + "null)");
      case 1:
        if (Has(kExpressions) && Pick(3) == 0) {
          static const char* const bounds[] = {"0.5", "-1", "2", "1.5", "4"};
          return Same("(" + Column(tables) + " between " + bounds[Pick(5)] + " and " + bounds[Pick(5)] + ")");
        }
        return Same("(" + Column(tables) + " between " + std::to_string(Pick(3) - 1) + " and " +
                    std::to_string(Pick(4)) + ")");
      case 2:
        return Same("(" + Column(tables) + (Pick(2) ? " not" : "") + " in (" + std::to_string(Pick(5) - 1) + ", " +
                    std::to_string(Pick(5) - 1) + "))");
      case 3:
        if (subselects > 0) {
          --subselects;
          return Subselect(tables);
        }
        [[fallthrough]];
      case 4:
        if (Has(kExpressions) && Pick(2) == 0) {
          const std::string t = "t" + std::to_string(Pick(tables));
          switch (Pick(3)) {
            case 0:
              return Same("(" + t + ".f " + ops[Pick(6)] + " " + t + ".k)");
            case 1:
              return Same("(" + t + ".k " + ops[Pick(6)] + " " + std::string(Pick(2) ? "1.5" : "-0.5") + ")");
            default:
              return Same("(upper(" + t + ".s) = 'A')");
          }
        }
        return Same("(t0.s like '" + std::string(Pick(2) ? "a%" : "_b") + "')");
      default:
        return Same("(" + Column(tables) + " " + ops[Pick(6)] + " " +
                    (Pick(2) ? Column(tables) : std::to_string(Pick(5) - 1)) + ")");
    }
  }

  // A condition over a subselect of t3.
  Cond Subselect(int tables) {
    const std::string c = Column(tables);
    if (!Has(kSubselects)) {
      switch (Pick(3)) {
        case 2:
          return Same("(" + c + " >= (select min(t3.k) from t3 where t3.v = " + c + "))");
        case 0:
          return Same("(" + c + (Pick(2) ? " not" : "") + " in (select k from t3 where t3.v > " +
                      std::to_string(Pick(3)) + "))");
        default:
          return Same("(exists (select k from t3 where t3.k = " + c + "))");
      }
    }
    static const char* const ops[] = {"=", "<>", "<", "<=", ">", ">="};
    const std::string op = ops[Pick(6)];
    // The subselect's column (v holds NULLs), its table's alias and its
    // condition, correlated or not.
    const std::string alias = "u" + std::to_string(Pick(1000));
    const char* column = Pick(3) == 0 ? ".f" : (Pick(2) ? ".v" : ".k");
    const std::string value = alias + column;
    const std::string from = "t3 " + alias;
    const Cond inner = Inner(alias, c, 1);
    const std::string& where = inner.ours;
    const std::string& judged = inner.judge;
    switch (Pick(8)) {
      case 0:
        return {"(" + c + " in (select " + value + " from " + from + " where " + where + "))",
                "(" + c + " in (select " + value + " from " + from + " where " + judged + "))"};
      case 1:
        // NULLs are left out of the list; a NULL value is in no list and
        // outside none, also of no rows.
        return {"(" + c + " not in (select " + value + " from " + from + " where " + where + "))",
                "(" + c + " is not null and " + c + " not in (select " + value + " from " + from + " where (" + judged +
                    ") and " + value + " is not null))"};
      case 2:
        return {"(" + c + " " + op + " any (select " + value + " from " + from + " where " + where + "))",
                "(exists (select 1 from " + from + " where (" + judged + ") and " + c + " " + op + " " + value + "))"};
      case 3:
        // ALL over no rows holds, but not for a NULL value; a NULL of the
        // list makes it false.
        return {"(" + c + " " + op + " all (select " + value + " from " + from + " where " + where + "))",
                "(" + c + " is not null and not exists (select 1 from " + from + " where (" + judged +
                    ") and not coalesce(" + c + " " + op + " " + value + ", 0)))"};
      case 4:
        return {"(exists (select " + value + " from " + from + " where " + where + "))",
                "(exists (select " + value + " from " + from + " where " + judged + "))"};
      case 5:
        return {"(not exists (select " + value + " from " + from + " where " + where + "))",
                "(not exists (select " + value + " from " + from + " where " + judged + "))"};
      case 6:
        return {"(" + c + " " + op + " (select max(" + value + ") from " + from + " where " + where + "))",
                "(" + c + " " + op + " (select max(" + value + ") from " + from + " where " + judged + "))"};
      default: {
        // A count of no rows is no row, so NULL.
        const std::string count = "(select count(*) from " + from + " where " + where + ")";
        const std::string judgedCount = "(select count(*) from " + from + " where " + judged + ")";
        return {"(" + count + " " + op + " " + c + ")", "(nullif(" + judgedCount + ", 0) " + op + " " + c + ")"};
      }
    }
  }

  // A computed select item.
  Cond Expression(int tables) {
    const std::string t = "t" + std::to_string(Pick(tables));
    // Our `+` leaves a NULL operand out, of numbers and of texts; an empty
    // text is NULL.
    const auto plus = [](const std::string& a, const std::string& b) {
      return "(case when (" + a + ") is null and (" + b + ") is null then null else coalesce(" + a +
             ", 0) + coalesce(" + b + ", 0) end)";
    };
    const auto join = [](const std::string& a, const std::string& b) {
      return "nullif(coalesce(" + a + ", '') || coalesce(" + b + ", ''), '')";
    };
    if (Has(kTextNumbers) && Pick(2) == 0) {
      // The text functions; an empty text is NULL here.
      const std::string s = t + ".s";
      switch (Pick(8)) {
        case 0:
          return {"to_number(" + s + ")", "cast(" + s + " as real)"};
        case 1:
          return {"to_number(" + s + ") * 2 - " + t + ".k", "cast(" + s + " as real) * 2 - " + t + ".k"};
        case 2:
          return {"ltrim(" + s + ")", "nullif(ltrim(" + s + "), '')"};
        case 3:
          return {"rtrim(" + s + ")", "nullif(rtrim(" + s + "), '')"};
        case 4:
          return {"upper(" + s + ")", "upper(" + s + ")"};
        case 5:
          return {"nchar(" + s + ")", "length(" + s + ")"};
        case 6:
          return {"left(" + s + ", 2)", "substr(" + s + ", 1, 2)"};
        default:
          return {"charindex(" + s + ", 'n')", "instr(" + s + ", 'n')"};
      }
    }
    switch (Pick(7)) {
      case 0: {
        const std::string sub = "(select max(x.v) from t3 x)";
        return {t + ".k + " + sub, plus(t + ".k", sub)};
      }
      case 1: {
        const std::string sub = "(select count(*) from t3 x where x.k = " + t + ".v)";
        // A count of no rows is no row, so NULL.
        return {t + ".k * " + sub, t + ".k * nullif(" + sub + ", 0)"};
      }
      case 2:
        return {t + ".k + 0.5", plus(t + ".k", "0.5")};
      case 3:
        return {t + ".v * 1.5 - " + t + ".f", t + ".v * 1.5 - " + t + ".f"};
      case 4:
        return {t + ".s + 'x'", join(t + ".s", "'x'")};
      case 5:
        return {"upper(" + t + ".s) + " + t + ".s", join("upper(" + t + ".s)", t + ".s")};
      default:
        return {t + ".s + " + t + ".s + 'c'", join(join(t + ".s", t + ".s"), "'c'")};
    }
  }

  std::mt19937 random_;
  uint32_t classes_;
};

}  // namespace vexo::imdb::test
