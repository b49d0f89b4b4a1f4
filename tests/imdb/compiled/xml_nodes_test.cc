// The node model of XML tables: accessors, path walks, predicates, groups,
// distinct sets and token arrays, over loaded documents; `//` paths over
// hundreds of names are judged by xmllint.

#include "imdb/compiled/xml_nodes.h"

#include <gtest/gtest.h>

#include <limits>
#include <random>
#include <string>
#include <vector>

#include "support/outside_tool.h"
#include "support/temp_folder.h"
#include "xml_fixture.h"

namespace vexo::imdb::compiled {
namespace {

using test::StepList;

class XmlNodesTest : public test::XmlStepTest {
 protected:
  // Every match of FindNextPathMatch below `context`.
  std::vector<uint8_t*> Walk(uint8_t* context, std::vector<ImdbToken*> alternatives) {
    std::vector<uint8_t*> found;
    int32_t level = CImdbEngine::GetNodeLevel(context);
    uint32_t length = 0;
    CImdbEngine::GetNodePath(context, &length);
    for (uint8_t* n = context;;) {
      n = engine_.FindNextPathMatch(context, n, alternatives.data(), &level, length,
                                    static_cast<uint32_t>(alternatives.size()));
      if (!n) break;
      found.push_back(n);
      if (found.size() > 1000) break;
    }
    return found;
  }

  std::vector<uint8_t*> Collect(uint8_t* context, std::vector<ImdbToken*> alternatives, uint32_t k = 0) {
    engine_.ResetLevelBuffers();
    uint32_t length = 0;
    CImdbEngine::GetNodePath(context, &length);
    engine_.ForEachPathMatch(k, context, context, alternatives.data(), CImdbEngine::GetNodeLevel(context), length,
                             static_cast<uint32_t>(alternatives.size()));
    return LevelBuffer(k);
  }
};

TEST_F(XmlNodesTest, RowsFollowTheNodeModelAndTokenArraysNameTheirIds) {
  CImdbTable* t = Load("x", "<a x=\"1\"><b>t</b><b/></a>");
  const auto nodes = Nodes(t);
  ASSERT_EQ(nodes.size(), 4u);
  struct Row {
    int32_t level, token, position;
    const char* path;
    const char* value;
    int attribute;
  };
  const Row rows[] = {
      {1, 1, 1, "1", nullptr, 0}, {1, 2, 0, "1.@2", "1", 1}, {2, 3, 1, "1.3", "t", 0}, {2, 3, 2, "1.3", nullptr, 0}};
  for (size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(CImdbEngine::GetNodeLevel(nodes[i]), rows[i].level);
    EXPECT_EQ(CImdbEngine::GetNodeToken(nodes[i]), rows[i].token);
    EXPECT_EQ(CImdbEngine::GetNodePosition(nodes[i]), rows[i].position);
    uint32_t length = 0;
    EXPECT_EQ(std::string(CImdbEngine::GetNodePath(nodes[i], &length)), rows[i].path);
    const char* value = CImdbEngine::GetNodeValue(nodes[i], &length);
    EXPECT_EQ(value ? std::string(value, length) : "NULL", rows[i].value ? rows[i].value : "NULL");
    EXPECT_EQ(CImdbEngine::IsNodeAttribute(nodes[i]), rows[i].attribute);
    EXPECT_GT(CImdbEngine::GetNodeId(nodes[i]), 0);
  }
  const char** names = engine_.GetTokenArray(t);
  ASSERT_NE(names, nullptr);
  EXPECT_STREQ(names[0], "a");
  EXPECT_STREQ(names[1], "x");
  EXPECT_STREQ(names[2], "b");
  EXPECT_EQ(engine_.GetTokenArray(t), names);  // cached for the run
  // A table whose rows changed gets a new array that names its new tokens.
  db().AddToken(t, "y");
  const char** again = engine_.GetTokenArray(t);
  ASSERT_NE(again, nullptr);
  EXPECT_STREQ(again[3], "y");

  uint32_t code = 0;
  CImdbTable* empty = Load("e", "<a/>");
  db().DeleteAllRows(empty);
  (void)code;
  EXPECT_EQ(engine_.GetTokenArray(empty), nullptr);
  EXPECT_EQ(engine_.error, kErrorEmptyTokenTable);
  engine_.FreeRunState();
}

TEST_F(XmlNodesTest, ValuesConvertByComparisonType) {
  CImdbTable* t = Load("v",
                       "<r><a>0</a><a>False</a><a>t</a><a>yes</a><a> 42x</a><a>2.5e1</a><a>12/24/2020</a>"
                       "<a>13:45:10</a><a>no date</a></r>");
  const auto n = Nodes(t);
  const int bools[] = {0, 0, 1, 1, 1, 1};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(CImdbEngine::GetNodeValueAsBool(n[1 + i]), bools[i]) << i;
  EXPECT_EQ(CImdbEngine::GetNodeValueAsInt64(n[5]), 42);
  EXPECT_DOUBLE_EQ(CImdbEngine::GetNodeValueAsNumber(n[6]), 25.0);
  EXPECT_GT(engine_.GetNodeValueAsDate(n[7]), 0);
  EXPECT_EQ(engine_.error, 0u);
  EXPECT_GT(engine_.GetNodeValueAsTime(n[8]), 0);
  EXPECT_EQ(engine_.GetNodeValueAsDate(n[9]), std::numeric_limits<int64_t>::min());
  EXPECT_NE(engine_.error, 0u);
}

TEST_F(XmlNodesTest, ForwardWalksStayInsideTheContextSubtree) {
  CImdbTable* t = Load("w", "<r><a x=\"1\"><b>t</b><b>u</b></a><b>outside</b></r>");
  const auto n = Nodes(t);  // r, a, @x, b, b, b
  const int32_t b = Id(t, "b");
  const int32_t x = Id(t, "x");
  uint8_t* a = n[1];
  EXPECT_EQ(Values(Walk(a, {PathOperand(t, 0, "." + std::to_string(b))})), "t\nu\n");
  EXPECT_EQ(Values(Walk(a, {PathOperand(t, 0, ".@" + std::to_string(x))})), "1\n");
  // The last row of the table as context.
  EXPECT_TRUE(Walk(n.back(), {PathOperand(t, 0, "." + std::to_string(b))}).empty());
  // A row whose PATH is not longer than the context's ends the walk: the b
  // under r is never reached from a.
  EXPECT_EQ(Walk(a, {PathOperand(t, 0, ".*", kFlagWildcard, -1)}).size(), 2u);
  // "*" gives elements and "@*" attributes in the single walk; the
  // collecting walk takes the pattern alone, so "*" brings the attribute too.
  EXPECT_EQ(Values(Walk(a, {PathOperand(t, 0, ".*", kFlagWildcard, -2)})), "1\n");
  EXPECT_EQ(Values(Walk(a, {PathOperand(t, 0, ".@*", kFlagWildcard, -2)})), "1\n");
  EXPECT_EQ(Values(Collect(a, {PathOperand(t, 0, ".*", kFlagWildcard, -1)})), "1\nt\nu\n");
  EXPECT_EQ(Values(Collect(a, {PathOperand(t, 0, ".@*", kFlagWildcard, -2)})), "1\n");

  // The self step: once, then never again.
  ImdbToken* self = PathOperand(t, 0, "");
  int32_t level = 2;
  EXPECT_EQ(engine_.FindNextPathMatch(a, a, &self, &level, 1, 1), a);
  EXPECT_EQ(engine_.FindNextPathMatch(a, a, &self, &level, 1, 1), nullptr);
  EXPECT_EQ(Collect(a, {self}).size(), 1u);

  // ORed wildcard alternatives "*" and ".b": a b is collected twice, found once.
  const std::string dotB = "." + std::to_string(b);
  std::vector<ImdbToken*> ored = {PathOperand(t, 0, ".*", kFlagWildcard | kFlagAlternatives, -1),
                                  PathOperand(t, 0, dotB, kFlagWildcard | kFlagAlternatives, b)};
  EXPECT_EQ(Values(Collect(a, ored)), "1\nt\nt\nu\nu\n");
  EXPECT_EQ(Values(Walk(a, ored)), "t\nu\n");
  std::vector<ImdbToken*> exact = {PathOperand(t, 0, ".@" + std::to_string(x), kFlagAlternatives),
                                   PathOperand(t, 0, dotB, kFlagAlternatives)};
  EXPECT_EQ(Values(Walk(a, exact)), "1\nt\nu\n");
}

TEST_F(XmlNodesTest, DescendantPatternsMatchWholeNamesAsXpathDoes) {
  // More than 300 names, nested at random, so that ids like 3 and 13, 31 or
  // 113 stand side by side.
  std::mt19937 random(19);
  std::string xml = "<root>";
  std::vector<std::string> open;
  int serial = 0;
  for (int i = 0; i < 3000; ++i) {
    if (!open.empty() && (random() % 3 == 0 || open.size() > 6)) {
      xml += "</" + open.back() + ">";
      open.pop_back();
      continue;
    }
    const std::string name = "n" + std::to_string(random() % 320);
    xml += "<" + name + ">v" + std::to_string(++serial);
    open.push_back(name);
  }
  while (!open.empty()) {
    xml += "</" + open.back() + ">";
    open.pop_back();
  }
  xml += "</root>";
  vexo::test::TempFolder folder;
  const std::string file = folder.Write("names.xml", xml);
  CImdbTable* t = Load("names", xml);
  uint8_t* root = Nodes(t)[0];
  int checked = 0;
  for (int name : {3, 13, 31, 113, 130, 213, 300, 313}) {
    const std::string n = "n" + std::to_string(name);
    const int32_t id = Id(t, n);
    if (id == 0) continue;
    ++checked;
    const std::string theirs = vexo::test::RunTool("xmllint", {"--xpath", "/root//" + n + "/text()[1]", file}).output;
    SCOPED_TRACE(n);
    EXPECT_EQ(Values(Walk(root, {PathOperand(t, 0, ".*" + std::to_string(id), kFlagWildcard, id)})), theirs);
    EXPECT_EQ(Values(Collect(root, {PathOperand(t, 0, ".*" + std::to_string(id), kFlagWildcard, id)})), theirs);
  }
  EXPECT_GE(checked, 6);
  EXPECT_GT(CImdbEngine::GetNodeToken(db().FirstRow(t)), 300);  // ids above 300 were in play
}

TEST_F(XmlNodesTest, PatternsTable) {
  struct Case {
    const char* path;
    const char* pattern;
    bool match;
  };
  const Case cases[] = {
      {".3", ".*3", true},      {".5.3", ".*3", true},     {".13", ".*3", false},     {".5.13", ".*3", false},
      {".3.5", ".*3", false},   {".5", ".*.", true},       {".5.6", ".*.", false},    {".@4", ".*@4", true},
      {".2.@4", ".*@4", true},  {".2.@14", ".*@4", false}, {"1.3", "1.*3", true},     {"11.3", "1.*3", false},
      {"1.23.3", "1.*3", true}, {".3", ".3", true},        {".3", ".*", true},        {"", "*", true},
      {".31", ".*3.*1", false}, {".3.1", ".*3.*1", true},  {".3.4.1", ".*3*1", true},
  };
  for (const Case& c : cases) EXPECT_EQ(ImdbMatchPathPattern(c.path, c.pattern), c.match) << c.path << " " << c.pattern;
}

TEST_F(XmlNodesTest, BackwardSearchesFindTheNearestMatchAtOrBeforeTheStart) {
  CImdbTable* t = Load("p", "<r><a><b/></a><a><c><b/></c></a></r>");
  const auto n = Nodes(t);  // r a b a c b
  const std::string a = "1." + std::to_string(Id(t, "a"));
  ImdbToken* exact = PathOperand(t, 0, "", 0, 0, a);
  EXPECT_EQ(engine_.FindPrevPathMatch(t, n[5], exact), n[3]);
  EXPECT_EQ(engine_.FindPrevPathMatch(t, n[3], exact), n[3]);
  EXPECT_EQ(engine_.FindPrevPathMatch(t, n[0], exact), nullptr);
  ImdbToken* wild = PathOperand(t, 0, "", 0, 0, "1.*" + std::to_string(Id(t, "b")));
  wild->secondFlags = kFlagWildcard;
  EXPECT_EQ(engine_.FindPrevPathMatch(t, n[4], wild), n[2]);

  ImdbToken* any = PathOperand(t, 0, a);
  EXPECT_EQ(engine_.FindPrevPathMatchAny(n[5], &any, 1), n[3]);
  std::vector<ImdbToken*> alternatives = {PathOperand(t, 0, a + "." + std::to_string(Id(t, "c")), kFlagAlternatives),
                                          PathOperand(t, 0, a, kFlagAlternatives)};
  EXPECT_EQ(engine_.FindPrevPathMatchAny(n[5], alternatives.data(), 2), n[4]);
}

TEST_F(XmlNodesTest, TheGroupSearchMarksTheNodeItsAncestorAndTheRestOfTheGroup) {
  CImdbTable* t = Load("g", "<r><a k=\"1\"><c><b/></c><d/></a><a/></r>");
  const auto n = Nodes(t);  // r a @k c b d a
  ImdbToken* group = PathOperand(t, 0, "1." + std::to_string(Id(t, "a")));
  engine_.FindGroupNode(n[4], &group, 1);
  EXPECT_EQ(engine_.groupNode, n[1]);
  EXPECT_EQ(engine_.groupEnd, n[6]);
  auto marked = [](uint8_t* row) { return (reinterpret_cast<ImdbRowHead*>(row)->flags & kRowMarked) != 0; };
  const bool expected[] = {false, true, true, true, true, true, false};
  for (size_t i = 0; i < n.size(); ++i) EXPECT_EQ(marked(n[i]), expected[i]) << i;
  db().ClearMarks(t, engine_.groupNode, engine_.groupEnd);
  for (uint8_t* row : n) EXPECT_FALSE(marked(row));

  // Without a matching ancestor the node is its own group.
  ImdbToken* none = PathOperand(t, 0, "9");
  engine_.FindGroupNode(n[3], &none, 1);
  EXPECT_EQ(engine_.groupNode, n[3]);
  EXPECT_EQ(engine_.groupEnd, n[5]);
}

// A predicate step: true when the node's VALUE is "keep"; with a nested
// operand it first evaluates that one and records the level base it finds
// after it.
const ImdbToken* nestedOperand = nullptr;
std::vector<uint32_t> seenBases;

int PredicateStep() {
  CImdbEngine& e = *ImdbCurrentEngine();
  seenBases.push_back(e.levelBase);
  if (nestedOperand) {
    const ImdbToken* inner = nestedOperand;
    nestedOperand = nullptr;
    e.EvalPredicate(e.predicateContext, e.predicateNode, inner);
    seenBases.push_back(e.levelBase);
  }
  uint32_t length = 0;
  const char* value = CImdbEngine::GetNodeValue(e.predicateNode, &length);
  ImdbToken* slot = e.TakeSlot();
  slot->kind = kValueBoolean;
  slot->integer = value && std::string(value, length) == "keep" ? 1 : 0;
  e.Push(slot);
  return 1;
}

TEST_F(XmlNodesTest, PredicatesRunTheirListAndGiveBackTheStateAroundThem) {
  CImdbTable* t = Load("q", "<r><b>drop</b><b>keep</b><b>keep</b></r>");
  const auto n = Nodes(t);
  StepList list;
  list.Word(reinterpret_cast<ImdbWord>(&PredicateStep)).Stop();
  ImdbToken* b = PathOperand(t, 0, "." + std::to_string(Id(t, "b")));
  b->pathList = reinterpret_cast<ImdbToken*>(list.Code() + 1);
  EXPECT_EQ(Values(Walk(n[0], {b})), "keep\nkeep\n");
  EXPECT_EQ(Values(Collect(n[0], {b})), "keep\nkeep\n");
  EXPECT_EQ(engine_.levelBase, 0u);
  EXPECT_EQ(engine_.operandTop, engine_.operands.data());

  // A nested predicate gives the outer one its level base back.
  seenBases.clear();
  nestedOperand = b;
  engine_.levelBase = 0;
  EXPECT_EQ(engine_.EvalPredicate(n[0], n[2], b), 1);
  EXPECT_EQ(seenBases, (std::vector<uint32_t>{2, 2, 2}));
  EXPECT_EQ(engine_.levelBase, 0u);

  // ORed paths carry their predicate on the operand that the head leads to.
  ImdbToken* second = PathOperand(t, 0, "." + std::to_string(Id(t, "b")), kFlagAlternatives);
  second->pathList = b->pathList;
  ImdbToken* head = PathOperand(t, 0, "." + std::to_string(Id(t, "b")), kFlagAlternatives);
  head->pathList = second;
  std::vector<ImdbToken*> ored = {head, PathOperand(t, 0, ".9", kFlagAlternatives)};
  EXPECT_EQ(Values(Walk(n[0], ored)), "keep\nkeep\n");
}

TEST_F(XmlNodesTest, DistinctSetsCompareKeysAndSubtreeContents) {
  ImdbDistinctSet set;
  EXPECT_FALSE(engine_.AddDistinctInt(5, &set));
  EXPECT_TRUE(engine_.AddDistinctInt(5, &set));
  EXPECT_FALSE(engine_.AddDistinctInt(-5, &set));
  const char* abc = "abc";
  const std::string again = "abc";
  EXPECT_FALSE(engine_.AddDistinctString(abc, &set));
  EXPECT_TRUE(engine_.AddDistinctString(again.c_str(), &set));
  EXPECT_FALSE(engine_.AddDistinctString("abd", &set));
  engine_.FreeDistinctSet(&set);
  EXPECT_FALSE(engine_.AddDistinctInt(5, &set));
  engine_.FreeDistinctSet(&set);

  // "Aa" and "BB" hash alike; equal subtrees followed by other rows still
  // count as one.
  CImdbTable* t = Load("d", "<r><s><v>Aa</v></s><s><v>BB</v></s><s><v>Aa</v></s><z/><s><v>Aa</v><w/></s></r>");
  const auto n = Nodes(t);  // r s v s v s v z s v w
  EXPECT_EQ(CImdbEngine::HashNode(0, n[2]), CImdbEngine::HashNode(0, n[4]));
  EXPECT_FALSE(engine_.AddDistinctSubtree(t, n[1], &set));
  EXPECT_FALSE(engine_.AddDistinctSubtree(t, n[3], &set));
  EXPECT_TRUE(engine_.AddDistinctSubtree(t, n[5], &set));
  EXPECT_FALSE(engine_.AddDistinctSubtree(t, n[8], &set));
  engine_.FreeDistinctSet(&set);
}

}  // namespace
}  // namespace vexo::imdb::compiled
