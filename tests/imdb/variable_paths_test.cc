// Paths that start at a variable, with predicates on any of their steps,
// read and change the same nodes as the path written from the document, and
// as a small model of the document finds them. LET aggregates whose
// predicates name a FOR variable agree with the FOR form.
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "imdb/imdb.h"
#include "imdb/storage/result.h"

namespace vexo::imdb {
namespace {

// The document: <r> holds `a` elements, each `b` children, each `c`
// children; every element has a one-digit text and an attribute k, and
// <r> ends with the `q` elements that FOR variables of predicates run over.
struct Node {
  int k = 0;
  int value = 0;
  std::vector<Node> kids;
};

struct Document {
  std::vector<Node> as;
  std::vector<int> qs;

  [[nodiscard]] std::string Text() const {
    std::string out = "<r>";
    std::function<void(const Node&, int)> write = [&](const Node& n, int depth) {
      const char name = static_cast<char>('a' + depth);
      out += std::string("<") + name + " k=\"" + std::to_string(n.k) + "\">" + std::to_string(n.value);
      for (const Node& kid : n.kids) write(kid, depth + 1);
      out += std::string("</") + name + ">";
    };
    for (const Node& a : as) write(a, 0);
    for (int q : qs) out += "<q>" + std::to_string(q) + "</q>";
    return out + "</r>";
  }
};

Document MakeDocument(std::mt19937& random) {
  auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
  Document d;
  std::function<Node(int)> make = [&](int depth) {
    Node n{pick(1, 3), pick(0, 9), {}};
    if (depth < 2)
      for (int i = pick(0, 3); i > 0; --i) n.kids.push_back(make(depth + 1));
    return n;
  };
  for (int i = pick(1, 3); i > 0; --i) d.as.push_back(make(0));
  for (int i = pick(1, 3); i > 0; --i) d.qs.push_back(pick(0, 9));
  return d;
}

// One step's predicate.
struct Predicate {
  enum Kind { kNone, kPosition, kAttribute, kAboveConstant, kAboveVariable, kEqualVariable } kind = kNone;
  int n = 0;

  [[nodiscard]] std::string Text() const {
    switch (kind) {
      case kPosition:
        return "[" + std::to_string(n) + "]";
      case kAttribute:
        return "[@k = '" + std::to_string(n) + "']";
      case kAboveConstant:
        return "[. > " + std::to_string(n) + "]";
      case kAboveVariable:
        return "[. > $q]";
      case kEqualVariable:
        return "[. = $q]";
      default:
        return "";
    }
  }
  [[nodiscard]] bool NamesQ() const { return kind == kAboveVariable || kind == kEqualVariable; }
  [[nodiscard]] bool Holds(const Node& node, int position, int q) const {
    switch (kind) {
      case kPosition:
        return position == n;
      case kAttribute:
        return node.k == n;
      case kAboveConstant:
        return node.value > n;
      case kAboveVariable:
        return node.value > q;
      case kEqualVariable:
        return node.value == q;
      default:
        return true;
    }
  }
};

using Path = std::vector<Predicate>;  // one entry a step: a, b, c

std::string PathText(const Path& path) {
  std::string out;
  for (size_t i = 0; i < path.size(); ++i) out += std::string("/") + static_cast<char>('a' + i) + path[i].Text();
  return out;
}

bool NamesQ(const Path& path) {
  for (const Predicate& p : path)
    if (p.NamesQ()) return true;
  return false;
}

// The nodes that the path selects below <r>, in document order.
std::vector<const Node*> Select(const Document& d, const Path& path, int q) {
  std::vector<const Node*> out;
  std::function<void(const std::vector<Node>&, size_t)> walk = [&](const std::vector<Node>& kids, size_t step) {
    for (size_t i = 0; i < kids.size(); ++i) {
      if (!path[step].Holds(kids[i], static_cast<int>(i) + 1, q)) continue;
      if (step + 1 == path.size()) {
        out.push_back(&kids[i]);
      } else {
        walk(kids[i].kids, step + 1);
      }
    }
  };
  walk(d.as, 0);
  return out;
}

Path MakePath(std::mt19937& random) {
  auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
  Path path(static_cast<size_t>(pick(1, 3)));
  for (Predicate& p : path) {
    p.kind = static_cast<Predicate::Kind>(pick(0, 5));
    p.n = p.kind == Predicate::kPosition ? pick(1, 3) : p.kind == Predicate::kAttribute ? pick(1, 3) : pick(0, 8);
  }
  return path;
}

class VariablePathsTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(db_.HoldPrivate(), 1); }
  void TearDown() override {
    db_.CloseCursor();
    db_.Close();
  }

  // The rows of a statement, one line each, or "error CODE".
  std::string Xql(const std::string& statement) {
    if (!db_.ExecXql(statement.c_str())) return "error " + std::to_string(db_.GetLastError());
    std::string out;
    for (const void* row = db_.MoveFirst(); row; row = db_.MoveNext()) {
      for (int c = 1; c <= db_.GetColumnCount(); ++c) {
        if (c > 1) out += '\t';
        if (db_.Result()->Value(static_cast<size_t>(db_.CurrentRow()), static_cast<size_t>(c - 1)).IsNull()) continue;
        out += db_.GetColumnType(c) == 3 ? std::to_string(db_.GetInt(c)) : std::string(db_.GetValue(c));
      }
      out += '\n';
    }
    db_.CloseCursor();
    return out;
  }

  void Reload(const Document& d) {
    ASSERT_EQ(Xql("delete from x"), "");
    ASSERT_EQ(Xql("insert into x '" + d.Text() + "'"), "");
  }

  CImdb db_;
};

std::string Lines(const std::vector<std::string>& items) {
  std::string out;
  for (const std::string& item : items) out += item + "\n";
  return out;
}

TEST_F(VariablePathsTest, ReadsBelowAVariableFindTheNodesOfTheDocumentsPath) {
  ASSERT_EQ(Xql("create table x"), "");
  for (const uint32_t seed : {11u, 12u, 13u, 14u}) {
    std::mt19937 random(seed);
    const Document d = MakeDocument(random);
    Reload(d);
    for (int round = 0; round < 60; ++round) {
      const Path path = MakePath(random);
      const std::string p = PathText(path);
      SCOPED_TRACE(d.Text() + "  path " + p);
      // Per binding of $q (one pass without it when the path does not name it).
      std::vector<std::string> forRows;
      std::vector<std::string> counts;
      std::vector<std::string> sums;
      const std::vector<int> qs = NamesQ(path) ? d.qs : std::vector<int>{d.qs.front()};
      for (int q : qs) {
        const std::vector<const Node*> nodes = Select(d, path, q);
        int sum = 0;
        for (const Node* n : nodes) {
          forRows.push_back(std::to_string(n->value));
          sum += n->value;
        }
        counts.push_back(std::to_string(nodes.size()));
        sums.push_back(std::to_string(sum));
      }
      const std::string q = NamesQ(path) ? "for $q in x/r/q, " : "for ";
      const std::string qLet = NamesQ(path) ? "for $q in x/r/q " : "";
      // FOR, from the document and below a variable.
      EXPECT_EQ(Xql(q + "$n in x/r" + p + " return $n/text()"), Lines(forRows));
      EXPECT_EQ(Xql(q + "$r in x/r, $n in $r" + p + " return $n/text()"), Lines(forRows));
      // LET aggregates, from the document and below a variable.
      EXPECT_EQ(Xql(qLet + "let $c := count(x/r" + p + ") return $c"), Lines(counts));
      EXPECT_EQ(Xql(q + "$r in x/r let $c := count($r" + p + ") return $c"), Lines(counts));
      EXPECT_EQ(Xql(qLet + "let $s := sum(x/r" + p + "/number()) return $s"), Lines(sums));
      EXPECT_EQ(Xql(q + "$r in x/r let $s := sum($r" + p + "/number()) return $s"), Lines(sums));
      if (NamesQ(path)) continue;
      // RETURN of a sequence and WHERE, below a variable.
      std::string joined;
      for (const std::string& v : forRows) joined += (joined.empty() ? "" : " ") + v;
      EXPECT_EQ(Xql("for $r in x/r return $r" + p + "/text()"), joined + "\n");
      for (const char* value : {"3", "7"}) {
        bool any = false;
        for (const std::string& v : forRows) any = any || v == value;
        EXPECT_EQ(Xql("for $r in x/r where $r" + p + " = '" + value + "' return 'hit'"), any ? "hit\n" : "") << value;
      }
    }
  }
}

TEST_F(VariablePathsTest, NodeUpdatesBelowAVariableChangeTheNodesOfTheDocumentsPath) {
  ASSERT_EQ(Xql("create table x"), "");
  struct Update {
    const char* below;     // through $r, the path in between
    const char* document;  // over the document's path bound to $n
  };
  const Update kUpdates[] = {
      {"for $r in x/r delete $r%", "for $n in x/r% delete $n"},
      {"for $r in x/r replace $r%/text() with 'Z'", "for $n in x/r% replace $n/text() with 'Z'"},
      {"for $r in x/r rename $r% to z", "for $n in x/r% rename $n to z"},
      {"for $r in x/r insert '<n/>' into $r%", "for $n in x/r% insert '<n/>' into $n"},
  };
  auto with = [](std::string text, const std::string& path) { return text.replace(text.find('%'), 1, path); };
  for (const uint32_t seed : {21u, 22u, 23u}) {
    std::mt19937 random(seed);
    const Document d = MakeDocument(random);
    for (int round = 0; round < 25; ++round) {
      const Path path = MakePath(random);
      const std::string p = PathText(path);
      // A predicate that names $q holds for the nodes of any binding of $q.
      const auto bound = [&](std::string text) { return NamesQ(path) ? "for $q in x/r/q, " + text.substr(4) : text; };
      for (const Update& u : kUpdates) {
        SCOPED_TRACE(d.Text() + "  " + bound(with(u.below, p)));
        Reload(d);
        ASSERT_EQ(Xql(bound(with(u.document, p))), "");
        const std::string expected = Xql("for $r in x/r return $r");
        Reload(d);
        ASSERT_EQ(Xql(bound(with(u.below, p))), "");
        EXPECT_EQ(Xql("for $r in x/r return $r"), expected);
      }
      // The model tells which nodes a delete takes.
      Reload(d);
      ASSERT_EQ(Xql(bound(with(kUpdates[0].below, p))), "");
      std::set<const Node*> selected;
      for (int q : d.qs)
        for (const Node* n : Select(d, path, q)) selected.insert(n);
      size_t gone = 0;
      std::function<size_t(const Node&)> size = [&](const Node& n) {
        size_t total = 1;
        for (const Node& kid : n.kids) total += size(kid);
        return total;
      };
      for (const Node* n : selected) gone += size(*n);
      size_t before = 0;
      size_t after = 0;
      const std::string all = Xql("for $n in x/r//* return $n/text()");
      for (char c : all) after += c == '\n';
      Reload(d);
      for (char c : Xql("for $n in x/r//* return $n/text()")) before += c == '\n';
      EXPECT_EQ(before - after, gone) << p;
    }
  }
}

}  // namespace
}  // namespace vexo::imdb
