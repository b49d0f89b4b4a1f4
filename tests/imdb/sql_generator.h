#pragma once

#include <algorithm>
#include <random>
#include <regex>
#include <string>
#include <utility>

namespace vexo::imdb::test {

// Writes random queries over three small tables in the common part of both
// dialects. Conditions are fully parenthesised, since AND and OR share one
// precedence here; SUM is judged by TOTAL, which is also 0 over NULLs only.
// The kept differences are rewritten: a value term of an inner join's ON
// moves into our WHERE (our ON takes no value), the judge gets reversed
// BETWEEN bounds swapped, as we swap them, and it is told that there is no
// third truth value.
class SqlGenerator {
 public:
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
    static const std::regex between("between (-?[0-9]+) and (-?[0-9]+)");
    std::string out;
    auto last = sql.cbegin();
    for (auto m = std::sregex_iterator(sql.begin(), sql.end(), between); m != std::sregex_iterator(); ++m) {
      out.append(last, (*m)[0].first);
      const int low = std::stoi((*m)[1]);
      const int high = std::stoi((*m)[2]);
      out += "between " + std::to_string(std::min(low, high)) + " and " + std::to_string(std::max(low, high));
      last = (*m)[0].second;
    }
    out.append(last, sql.cend());
    return out;
  }

  explicit SqlGenerator(uint32_t seed) : random_(seed) {}

  int Pick(int n) { return static_cast<int>(random_() % static_cast<uint32_t>(n)); }

  std::string Value() {
    if (Pick(6) == 0) return "null";
    return std::to_string(Pick(7) - 2);
  }
  std::string Text() {
    if (Pick(6) == 0) return "null";
    static const char* const words[] = {"'a'", "'b'", "'ab'", "'ba'", "'c'"};
    return words[Pick(5)];
  }

  std::string Column(int tables) { return "t" + std::to_string(Pick(tables)) + "." + (Pick(2) ? "k" : "v"); }

  std::string Condition(int tables, int depth, bool& subselect) {
    const int kind = Pick(depth > 1 ? 6 : 9);
    static const char* const ops[] = {"=", "<>", "<", "<=", ">", ">="};
    switch (kind) {
      case 6:
      case 7:
        return "(" + Condition(tables, depth + 1, subselect) + (Pick(2) ? " and " : " or ") +
               Condition(tables, depth + 1, subselect) + ")";
      case 8:
        return "not (" + Condition(tables, depth + 1, subselect) + ")";
      case 0:
        return "(" + Column(tables) + " is " + (Pick(2) ? "not " : "") + "null)";
      case 1:
        return "(" + Column(tables) + " between " + std::to_string(Pick(3) - 1) + " and " + std::to_string(Pick(4)) +
               ")";
      case 2:
        return "(" + Column(tables) + (Pick(2) ? " not" : "") + " in (" + std::to_string(Pick(5) - 1) + ", " +
               std::to_string(Pick(5) - 1) + "))";
      case 3:
        if (!subselect) {
          subselect = true;
          const std::string c = Column(tables);
          switch (Pick(3)) {
            case 2:
              return "(" + c + " >= (select min(t3.k) from t3 where t3.v = " + c + "))";
            case 0:
              return "(" + c + (Pick(2) ? " not" : "") + " in (select k from t3 where t3.v > " +
                     std::to_string(Pick(3)) + "))";
            default:
              return "(exists (select k from t3 where t3.k = " + c + "))";
          }
        }
        [[fallthrough]];
      case 4:
        return "(t0.s like '" + std::string(Pick(2) ? "a%" : "_b") + "')";
      default:
        return "(" + Column(tables) + " " + ops[Pick(6)] + " " +
               (Pick(2) ? Column(tables) : std::to_string(Pick(5) - 1)) + ")";
    }
  }

  // A query and its form for the judge.
  bool ordered = false;

  std::pair<std::string, std::string> Query() {
    ordered = false;
    const int tables = 1 + Pick(4);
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
        if (Pick(4) == 0) {
          const std::string op = Pick(2) ? "<" : ">=";
          const bool inner = j == 0 || j == 4;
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
        part = std::string(joins[j]) + name + " on " + on;
        judgedPart = std::string(joins[j]) + name + " on " + judgedOn;
      }
      from += part;
      judgedFrom += judgedPart;
    }
    bool subselect = false;
    const std::string condition = Pick(4) ? Condition(tables, 0, subselect) : "";
    const std::string judgedWhere = condition.empty() ? "" : " where " + condition;
    std::string where = judgedWhere;
    if (!movedTerms.empty())
      where = " where " + (condition.empty() ? movedTerms : "(" + condition + ") and " + movedTerms);
    std::string ours, theirs;
    if (Pick(3) == 0) {
      const std::string key = Column(tables);
      const std::string arg = Column(tables);
      const std::string head =
          "select " + key + ", count(*), count(distinct " + arg + "), min(" + arg + "), max(" + arg + "), ";
      const std::string tail = Pick(3) == 0 ? " having count(*) > 1" : "";
      ours = head + "sum(" + arg + ") from " + from + where + " group by " + key + tail;
      theirs = head + "total(" + arg + ") from " + judgedFrom + judgedWhere + " group by " + key + tail;
    } else {
      std::string list;
      for (int t = 0; t < tables; ++t)
        list += std::string(t ? ", " : "") + "t" + std::to_string(t) + ".k, t" + std::to_string(t) + ".v, t" +
                std::to_string(t) + ".s";
      if (Pick(4) == 0) list += ", (select max(t3.v) from t3 where t3.k = t0.v)";
      if (Pick(5) == 0) list += ", t0.k * 2 - t0.v, t0.v / 2, t0.k % 3";
      ours = "select " + list + " from " + from + where;
      theirs = "select " + list + " from " + judgedFrom + judgedWhere;
      if (Pick(3) == 0) {
        // Ordered by every listed table column, so that the order is total.
        // NULLs come last in both directions, which the judge is told.
        std::string keys, judged;
        for (int t = 0; t < tables; ++t)
          for (const char* c : {".k", ".v", ".s"}) {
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

 private:
  std::mt19937 random_;
};

}  // namespace vexo::imdb::test
