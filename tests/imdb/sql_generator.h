#pragma once

#include <random>
#include <string>
#include <utility>

namespace vexo::imdb::test {

// Writes random queries over three small tables in the common part of both
// dialects. Conditions are fully parenthesised, since AND and OR share one
// precedence here; SUM is judged by TOTAL, which is also 0 over NULLs only.
class SqlGenerator {
 public:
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
    for (int t = 1; t < tables; ++t) {
      static const char* const joins[] = {" join ",      " left join ",  " right join ",
                                          " full join ", " inner join ", " left outer join "};
      const std::string name = "t" + std::to_string(t);
      const std::string earlier = "t" + std::to_string(Pick(t));
      const int j = Pick(8);
      if (j == 6) {
        from += ", " + name;
      } else if (j == 7) {
        from += " cross join " + name;
      } else {
        std::string on = Pick(2) ? name + ".k = " + earlier + ".k" : earlier + ".k = " + name + ".k";
        if (Pick(4) == 0) on += " and " + name + ".v " + (Pick(2) ? "<" : ">=") + " " + std::to_string(Pick(4));
        from += std::string(joins[j]) + name + " on " + on;
      }
    }
    bool subselect = false;
    const std::string where = Pick(4) ? " where " + Condition(tables, 0, subselect) : "";
    std::string ours, theirs;
    if (Pick(3) == 0) {
      const std::string key = Column(tables);
      const std::string arg = Column(tables);
      const std::string head =
          "select " + key + ", count(*), count(distinct " + arg + "), min(" + arg + "), max(" + arg + "), ";
      const std::string tail = Pick(3) == 0 ? " having count(*) > 1" : "";
      ours = head + "sum(" + arg + ") from " + from + where + " group by " + key + tail;
      theirs = head + "total(" + arg + ") from " + from + where + " group by " + key + tail;
    } else {
      std::string list;
      for (int t = 0; t < tables; ++t)
        list += std::string(t ? ", " : "") + "t" + std::to_string(t) + ".k, t" + std::to_string(t) + ".v, t" +
                std::to_string(t) + ".s";
      if (Pick(4) == 0) list += ", (select max(t3.v) from t3 where t3.k = t0.v)";
      if (Pick(5) == 0) list += ", t0.k * 2 - t0.v, t0.v / 2, t0.k % 3";
      ours = theirs = "select " + list + " from " + from + where;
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
    return {ours, theirs};
  }

 private:
  std::mt19937 random_;
};

}  // namespace vexo::imdb::test
