/*
 * Exercises the style manager, the scope stack beneath it, the style definition and the colour
 * value. Each test builds its own objects, so nothing carries over between tests. The manager
 * tests go by style names and selections and reach the stack through the manager, while the stack
 * tests go by index, where 0 is the base entry present from construction. The value of an
 * attribute and the bit that says an entry set it itself are separate, and most stack and copy
 * checks turn on that difference.
 */
#include "workpaper/styles/style_manager.h"

#include <gtest/gtest.h>

#include <cmath>

namespace vexo {
namespace {

TEST(StyleManager, FindsStylesIgnoringCaseAndCreatesFromNormal) {
  CVexoStyleManager manager;
  ASSERT_NE(manager.FindStyle("normal"), nullptr);
  EXPECT_EQ(manager.FindStyle("normal")->name, "Normal");
  EXPECT_EQ(manager.FindStyle("Heading"), nullptr);

  // Normal is changed before the new style is made, so the 9 below can only come from falling back
  // to Normal when the base "Missing" is not found.
  manager.FindNormalStyle()->font_size = 9;
  CStyleDefinition* heading = manager.CreateStyle("Heading", "Missing");
  EXPECT_EQ(heading->name, "Heading");
  EXPECT_EQ(heading->font_size, 9);
  EXPECT_EQ(heading->style_number, -1);
  // An existing name gives back the same object, so pointers held to a style stay good and its
  // settings are not reset.
  EXPECT_EQ(manager.CreateStyle("Heading", ""), heading);

  heading->bold = true;
  CStyleDefinition* sub = manager.CreateStyle("Sub", "heading");
  EXPECT_TRUE(sub->bold);
}

TEST(StyleManager, SelectingAnUnknownStyleKeepsItsNameAndUsesNormal) {
  CVexoStyleManager manager;
  manager.PushNormalScope();
  manager.stack().PushCopy(-1);
  manager.SelectStyle("Nowhere");
  EXPECT_EQ(manager.GetSelectedStyleName(), "Nowhere");
  EXPECT_EQ(manager.GetSelectedStyle(), manager.FindNormalStyle());
  // Two scopes were open: the inner one is replaced by a fresh "Normal" scope.
  EXPECT_EQ(manager.stack().size(), 2u);
  EXPECT_EQ(manager.GetCurrentStyle()->name, "Normal");
}

TEST(StyleManager, NestedScopesGiveBackTheirOwnSelections) {
  CVexoStyleManager manager;
  manager.CreateStyle("Body", "");
  manager.CreateStyle("Caption", "");
  manager.SelectStyle("Body");
  manager.SaveSelection();  // a header opens
  manager.SelectStyle("Caption");
  manager.SaveSelection();  // a frame inside it opens
  manager.SelectStyle("Missing");
  EXPECT_EQ(manager.GetStackDepth(), manager.stack().size());
  // Restores run in reverse order of the saves: Body was saved first and Caption second, so
  // Caption comes back first.
  manager.RestoreSelection();
  EXPECT_EQ(manager.GetSelectedStyle()->name, "Caption");
  manager.RestoreSelection();
  EXPECT_EQ(manager.GetSelectedStyle()->name, "Body");
  EXPECT_EQ(manager.GetSelectedStyleName(), "Body");
  manager.RestoreSelection();  // nothing saved: nothing changes
  EXPECT_EQ(manager.GetSelectedStyle()->name, "Body");
}

TEST(StyleManager, DefiningNormalUpdatesTheBaseEntry) {
  CVexoStyleManager manager;
  // The name is matched ignoring case, so the edit lands in stack entry 0 and not in a new style.
  manager.BeginStyleDefinition("NORMAL");
  manager.GetStyleInDefinition()->font_name = "Courier";
  manager.EndStyleDefinition();
  EXPECT_EQ(manager.stack().GetAt(0)->style.font_name, "Courier");
  // Without a definition under way, "Normal" is the one.
  EXPECT_EQ(manager.GetStyleInDefinition(), manager.FindNormalStyle());
}

TEST(StyleStack, TheBaseEntryStays) {
  CStyleStack stack;
  EXPECT_EQ(stack.size(), 1u);
  // Popping the base scope reports success yet removes nothing, while the two removals below
  // report failure.
  EXPECT_TRUE(stack.PopScope());
  EXPECT_FALSE(stack.RemoveTop());
  EXPECT_FALSE(stack.RemoveAt(0));
  EXPECT_EQ(stack.size(), 1u);
  EXPECT_EQ(stack.FindInScope(~0), nullptr);
}

TEST(StyleStack, EndingAnAttributeInTheMiddleKeepsLaterOnes) {
  CStyleStack stack;
  stack.PushCopy(-1);
  stack.Top()->style.bold = true;
  stack.Top()->style.attribute_bits = kStyleBold;
  stack.PushCopy(-1);
  stack.Top()->style.italic = true;
  stack.Top()->style.attribute_bits = kStyleItalic;
  EXPECT_TRUE(stack.Top()->style.bold);  // copied from below

  // Both entries are bold by value, but only entry 1 carries the bold bit, and the search goes by
  // the bits.
  EXPECT_EQ(stack.FindInScope(kStyleBold), stack.GetAt(1));
  int32_t index = 0;
  EXPECT_TRUE(stack.EndAttributes(kStyleBold, index));
  EXPECT_EQ(index, 1);
  ASSERT_EQ(stack.size(), 2u);
  EXPECT_FALSE(stack.Top()->style.bold);
  EXPECT_TRUE(stack.Top()->style.italic);

  // Ending an attribute that no entry set still succeeds; the index -1 tells that nothing was
  // removed.
  EXPECT_TRUE(stack.EndAttributes(kStyleUnderline, index));
  EXPECT_EQ(index, -1);
}

TEST(StyleStack, ParagraphValuesChangeTheCurrentScopeOnly) {
  CStyleStack stack;
  stack.PushCopy(-1);
  CStyleDefinition scope;
  scope.Reset(true);
  stack.PushScope(scope);
  stack.PushCopy(-1);
  // The stack is now base 0, copy 1, scope 2, copy 3. The change reaches 3 and 2 and stops at the
  // scope's first entry, so entry 1 keeps 2.
  stack.SetAlignment(4);
  stack.AddTab(100, 2, ",", ".");
  EXPECT_EQ(stack.GetAt(3)->style.alignment, 4);
  EXPECT_EQ(stack.GetAt(2)->style.alignment, 4);
  EXPECT_EQ(stack.GetAt(1)->style.alignment, 2);
  EXPECT_EQ(stack.GetAt(2)->style.GetTabStopCount(), 1u);
  // An index past the end gives the top entry, not null.
  EXPECT_EQ(stack.GetAt(99), stack.GetAt(3));
  stack.PopScope();
  EXPECT_EQ(stack.size(), 2u);
}

TEST(StyleDefinition, InheritanceAndCopies) {
  CStyleStack stack;
  stack.GetAt(0)->style.font_size = 20;
  stack.PushCopy(-1);
  stack.Top()->style.font_size = 8;
  stack.Top()->style.attribute_bits = kStyleFontSize;
  stack.PushCopy(-1);
  stack.Top()->style.font_size = 1;
  // Entry 2 has no font size bit, so its 1 is overwritten with the 8 of entry 1, not with the 20
  // of the base.
  stack.InheritFrom(0);
  EXPECT_EQ(stack.GetAt(1)->style.font_size, 8);  // sets it itself
  EXPECT_EQ(stack.GetAt(2)->style.font_size, 8);

  CStyleDefinition source("Bold");
  source.bold = true;
  source.italic = true;
  source.attribute_bits = kStyleBold;
  CStyleDefinition target;
  // Only attributes named in the source's bits are taken over: italic is set there without its bit
  // and stays behind.
  target.CopyFrom(&source);
  EXPECT_EQ(target.name, "Bold");
  EXPECT_TRUE(target.bold);
  EXPECT_FALSE(target.italic);
  EXPECT_EQ(target.attribute_bits, kStyleBold | kStyleInheritsAll);
  CStyleDefinition empty;
  empty.CopyFrom(nullptr);
  EXPECT_EQ(empty.attribute_bits, kStyleInheritsAll);

  CStyleDefinition with_props;
  with_props.SetClassProperty({"b", 1, "x"});
  with_props.SetClassProperty({"a", 2, "y"});
  // Properties are kept sorted by name, one per name, so this replaces the first "b".
  with_props.SetClassProperty({"b", 3, "z"});
  ASSERT_EQ(with_props.GetClassPropertyCount(), 2u);
  EXPECT_EQ(with_props.GetClassProperty(0)->name, "a");
  EXPECT_EQ(with_props.GetClassProperty(1)->value, "z");
  EXPECT_EQ(with_props.GetClassProperty(2), nullptr);
}

TEST(ColorValue, PacksRgbAndConvertsCmyk) {
  // Red sits in the lowest byte: 10 + 20 * 256 + 30 * 65536 = 1971210.
  EXPECT_EQ(CColorValue(ColorSpace::kRgb, 10, 20, 30, -1).ToRGB(), 10 | (20 << 8) | (30 << 16));
  EXPECT_EQ(CColorValue(ColorSpace::kCmyk, 0, 0, 0, 255).ToRGB(), 0);
  EXPECT_EQ(CColorValue(ColorSpace::kCmyk, 0, 0, 0, 0).ToRGB(), 0xFFFFFF);
  // Full cyan takes away all red, the low byte, and leaves green and blue at 255.
  EXPECT_EQ(CColorValue(ColorSpace::kCmyk, 255, 0, 0, 0).ToRGB(), 0xFFFF00);
  EXPECT_EQ(CColorValue().ToRGB(), -1);
  EXPECT_EQ(CColorValue(-1).space, ColorSpace::kNone);
  EXPECT_EQ(CColorValue(0x123456).ToRGB(), 0x123456);
  // Components far beyond 255, as "CMYK(" reads them, pack as the ends of 32 bits do.
  EXPECT_EQ(CColorValue(ColorSpace::kCmyk, 1e300, 0, 0, 0).ToRGB(), 0xFFFF00);
  EXPECT_EQ(CColorValue(ColorSpace::kCmyk, 0, -1e300, 0, 1e300).ToRGB(), 0);
  // Too large ends at 255, too small and not-a-number at 0, which leaves red alone.
  EXPECT_EQ(CColorValue(ColorSpace::kRgb, 1e300, -1e300, std::nan(""), -1).ToRGB(), 0xFF);
}

}  // namespace
}  // namespace vexo
