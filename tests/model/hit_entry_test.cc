#include "model/hit_entry.h"

#include <gtest/gtest.h>

#include <string>

#include "foundation/xml_document.h"

namespace vexo {
namespace {

CHitEntry Entry(const char* name, int32_t point) {
  CHitEntry entry(name);
  entry.WPName = std::string(name) + ".wp";
  entry.OutHit_X_Point = point;
  entry.ListenerHandle = point * 10;
  return entry;
}

std::string Write(const CHitEntry& root, bool children_only) {
  CXmlDocument doc;
  EXPECT_TRUE(doc.SetDocument("<HitMessages/>"));
  EXPECT_TRUE(doc.FindElement("HitMessages"));
  root.WriteXML(doc, children_only);
  return doc.text();
}

TEST(HitEntryTest, StartsWithTypeOneAndNoChildren) {
  const CHitEntry entry("ROOT");
  EXPECT_EQ(entry.EntityName, "ROOT");
  EXPECT_EQ(entry.WPType, 1);
  EXPECT_EQ(entry.OutHit_X_Point + entry.ListenerHandle + entry.WorkPaperCopyType + entry.WorkPaperProcessingMode +
                entry.TemplateTarget + entry.SaveTemplateInFormat,
            0);
  EXPECT_TRUE(entry.GetRealised().empty() && entry.GetNotRealised().empty());
}

TEST(HitEntryTest, AddingCopiesAndKeepsTheOrder) {
  CHitEntry root("ROOT");
  CHitEntry child = Entry("A", 1);
  ASSERT_TRUE(root.AddRealised(child));
  ASSERT_TRUE(root.AddRealised(child));
  child.WPName = "changed";
  ASSERT_TRUE(root.AddNotRealised(Entry("B", 2)));
  ASSERT_EQ(root.GetRealised().size(), 2U);
  EXPECT_NE(root.GetRealised()[0].get(), root.GetRealised()[1].get());
  EXPECT_EQ(root.GetRealised()[1]->WPName, "A.wp");
  EXPECT_EQ(root.GetNotRealised()[0]->ListenerHandle, 20);
}

TEST(HitEntryTest, CopiesAreDeepAndIndependent) {
  CHitEntry root("ROOT");
  CHitEntry parent = Entry("P", 1);
  parent.AddRealised(Entry("C1", 2));
  parent.AddNotRealised(Entry("C2", 3));
  root.AddRealised(parent);
  root.AddRealised(root);  // a copy of itself as it stood
  CHitEntry copy(root);
  EXPECT_EQ(Write(copy, true), Write(root, true));
  EXPECT_NE(copy.GetRealised()[0].get(), root.GetRealised()[0].get());
  copy.ClearChildren();
  EXPECT_TRUE(copy.GetRealised().empty());
  ASSERT_EQ(root.GetRealised().size(), 2U);
  EXPECT_EQ(root.GetRealised()[1]->GetRealised()[0]->GetNotRealised()[0]->EntityName, "C2");
}

TEST(HitEntryTest, WritesRealisedChildrenBeforeTheOthers) {
  CHitEntry root("ROOT");
  root.WPName = "never written";
  CHitEntry realised = Entry("R", 7);
  realised.WPComment = "a<b";
  realised.AddNotRealised(Entry("Inner", 8));
  root.AddNotRealised(Entry("N", 9));
  root.AddRealised(realised);
  EXPECT_EQ(Write(root, true),
            "<HitMessages>\r\n"
            "<HitEntryRealised EntityName=\"R\" WPName=\"R.wp\" WPComment=\"a&lt;b\" TargetInformationSight=\"\" "
            "TargetEntityName=\"\" TargetWPName=\"\" PlaceHolder=\"\" WorkPaperCopyType=\"0\" "
            "WorkPaperProcessingMode=\"0\" WPType=\"1\" TemplateTarget=\"0\" SaveTemplateInFormat=\"0\" "
            "OutHit_X_Point=\"7\">\r\n"
            "<HitEntryNotRealised EntityName=\"Inner\" WPName=\"Inner.wp\" WPComment=\"\" TargetInformationSight=\"\" "
            "TargetEntityName=\"\" TargetWPName=\"\" PlaceHolder=\"\" WorkPaperCopyType=\"0\" "
            "WorkPaperProcessingMode=\"0\" WPType=\"1\" TemplateTarget=\"0\" SaveTemplateInFormat=\"0\" "
            "OutHit_X_Point=\"8\"/>\r\n"
            "</HitEntryRealised>\r\n"
            "<HitEntryNotRealised EntityName=\"N\" WPName=\"N.wp\" WPComment=\"\" TargetInformationSight=\"\" "
            "TargetEntityName=\"\" TargetWPName=\"\" PlaceHolder=\"\" WorkPaperCopyType=\"0\" "
            "WorkPaperProcessingMode=\"0\" WPType=\"1\" TemplateTarget=\"0\" SaveTemplateInFormat=\"0\" "
            "OutHit_X_Point=\"9\"/>\r\n"
            "</HitMessages>");
  EXPECT_NE(Write(root, false).find("WPName=\"never written\""), std::string::npos);
}

TEST(HitEntryTest, LongListsAndDeepTreesAreCopiedWrittenAndFreed) {
  CHitEntry root("ROOT");
  for (int i = 0; i < 10000; ++i) root.AddRealised(Entry("E", i));
  CHitEntry chain("Leaf");
  for (int depth = 0; depth < 300; ++depth) {
    CHitEntry parent = Entry("Level", depth);
    parent.AddNotRealised(chain);
    chain.ClearChildren();
    chain.AddRealised(parent);
  }
  root.AddNotRealised(chain);
  const CHitEntry copy(root);
  EXPECT_EQ(copy.GetRealised().size(), 10000U);
  EXPECT_EQ(copy.GetRealised().back()->OutHit_X_Point, 9999);
  const std::string text = Write(copy, true);
  CXmlDocument reread;
  ASSERT_TRUE(reread.SetDocument(text));
  EXPECT_EQ(Write(root, true), text);
}

}  // namespace
}  // namespace vexo
