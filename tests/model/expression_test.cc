#include "model/expression/expression.h"

#include <gtest/gtest.h>

#include <string>

#include "foundation/xml_document.h"
#include "support/expression_builder.h"

namespace vexo {
namespace {

constexpr const char* kHeader = "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\r\n";

CXmlDocument Open(const std::string& body) {
  CXmlDocument doc;
  EXPECT_TRUE(doc.SetDocument(kHeader + body));
  EXPECT_TRUE(doc.FindElement("Owner"));
  return doc;
}

CExpression Filled(ExpressionKind kind) {
  CExpression expression(kind);
  test::SetExpressionFromInfix(expression, "Preis > 100");
  expression.SetOffsets("1,5;9,3");
  expression.SetLastUsedIFS("Katalog");
  expression.SetLastUsedEntity("Artikel");
  expression.use_entity_in_expression = false;
  return expression;
}

TEST(ExpressionTest, WritesSevenAttributesUnderTheKindsElement) {
  CXmlDocument doc = Open("<Owner/>");
  CExpression empty(ExpressionKind::kVisibilityCondition);
  ASSERT_TRUE(empty.WriteXML(doc));
  EXPECT_EQ(doc.text(), std::string(kHeader) +
                            "<Owner>\r\n<Visibility_Condition Expression=\"\" ExpressionValues=\"\" "
                            "ExpressionSymbols=\"\" ExpressionOffsets=\"\" LastUsedIFS=\"\" LastUsedEntity=\"\" "
                            "LastUsedUseEntityInExpression=\"1\"/>\r\n</Owner>");
}

TEST(ExpressionTest, ReadsBackWhatItWrote) {
  CXmlDocument doc = Open("<Owner/>");
  const CExpression main = Filled(ExpressionKind::kMainCondition);
  CExpression port = Filled(ExpressionKind::kPortCondition);
  port.SetText("x < 'a&b'");
  ASSERT_TRUE(main.WriteXML(doc));
  ASSERT_TRUE(port.WriteXML(doc));

  CXmlDocument reread = Open(doc.text().substr(std::string(kHeader).size()));
  CExpression main_read(ExpressionKind::kMainCondition);
  CExpression port_read(ExpressionKind::kPortCondition);
  ASSERT_TRUE(main_read.ReadXML(reread));
  ASSERT_TRUE(port_read.ReadXML(reread));
  EXPECT_TRUE(main_read == main);
  EXPECT_TRUE(port_read == port);
  EXPECT_EQ(port_read.GetText(), "x < 'a&b'");
  EXPECT_EQ(main_read.GetSymbols(), "IDENTIFIER;DECIMAL;>");
  EXPECT_EQ(main_read.GetOffsets(), "1,5;9,3");
  EXPECT_FALSE(main_read.use_entity_in_expression);
}

TEST(ExpressionTest, ReadsTheOlderForms) {
  struct Case {
    ExpressionKind kind;
    const char* body;
    const char* text;
    const char* values;
    bool flag;
    const char* offsets;
  };
  const Case cases[] = {
      // legacy attributes on the owner
      {ExpressionKind::kMainCondition,
       "<Owner Condition=\"a &gt; 1\" ExpressionValues=\"a;1;&gt;\" ExpressionSymbols=\"IDENTIFIER;DECIMAL;&gt;\"/>",
       "a > 1", "a;1;>", true, ""},
      {ExpressionKind::kDBStoneValueAssignment, "<Owner Value=\"'v'\" ValueExprValues=\"'v'\"/>", "'v'", "'v'", true,
       ""},
      // the old element name of a hit name, written back under the new one
      {ExpressionKind::kHitNameAssignment,
       "<Owner><HitName_Condition Expression=\"n\" ExpressionValues=\"n\" ExpressionOffsets=\"1,1\"/></Owner>", "n",
       "n", false, "1,1"},
      // an element wins over legacy attributes
      {ExpressionKind::kMainCondition,
       "<Owner Condition=\"old\"><Main_Condition Expression=\"new\" LastUsedUseEntityInExpression=\"7\"/></Owner>",
       "new", "", true, ""},
      // nothing at all
      {ExpressionKind::kTagAssignment, "<Owner/>", "", "", true, ""},
      {ExpressionKind::kTemporary, "<Owner Expression=\"x\"><WhatIsIt Expression=\"w\"/></Owner>", "w", "", false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    CXmlDocument doc = Open(c.body);
    CExpression expression(c.kind);
    expression.SetText("stale");
    ASSERT_TRUE(expression.ReadXML(doc));
    EXPECT_EQ(expression.GetText(), c.text);
    EXPECT_EQ(expression.GetValues(), c.values);
    EXPECT_EQ(expression.use_entity_in_expression, c.flag);
    EXPECT_EQ(expression.GetOffsets(), c.offsets);
  }
  CXmlDocument doc = Open("<Owner><HitName_Condition Expression=\"n\"/></Owner>");
  CExpression hit_name(ExpressionKind::kHitNameAssignment);
  ASSERT_TRUE(hit_name.ReadXML(doc));
  CXmlDocument out = Open("<Owner/>");
  hit_name.WriteXML(out);
  EXPECT_NE(out.text().find("<HitName_Assignment Expression=\"n\""), std::string::npos);
}

TEST(ExpressionTest, KindsNameTheirElementsAndLegacyAttributes) {
  CStringEx name;
  CExpression(26).GetKindName(name);
  EXPECT_EQ(name, "HierarchyItem_Condition");
  CExpression(27).GetKindName(name);
  EXPECT_EQ(name, "WhatIsIt");
  CStringEx text;
  CStringEx values;
  CStringEx symbols;
  CExpression(ExpressionKind::kProjConstantAssignment).GetLegacyAttributeNames(text, values, symbols);
  EXPECT_EQ(text + "/" + values + "/" + symbols, "Expression/ExprValues/ExprSymbols");
  CStringEx untouched_text;
  CStringEx untouched_values;
  CStringEx untouched_symbols;
  CExpression(-1).GetLegacyAttributeNames(untouched_text, untouched_values, untouched_symbols);
  EXPECT_TRUE(untouched_text.empty() && untouched_values.empty() && untouched_symbols.empty());
}

TEST(ExpressionTest, AssignAndEqualityLeaveTheKindAside) {
  const CExpression source = Filled(ExpressionKind::kMainCondition);
  CExpression target(ExpressionKind::kContentAssignment);
  target.Assign(&source);
  EXPECT_EQ(target.kind, 11);
  EXPECT_TRUE(target == source);
  EXPECT_EQ(target.GetLastUsedEntity(), "Artikel");
  target.Assign(nullptr);
  EXPECT_TRUE(target == source);
  target.SetOffsets("2,2");
  EXPECT_FALSE(target == source);
  target.Clear();
  EXPECT_TRUE(target.GetText().empty() && target.GetOffsets().empty());
  EXPECT_TRUE(target.use_entity_in_expression);
  EXPECT_EQ(target.kind, 11);
}

}  // namespace
}  // namespace vexo
