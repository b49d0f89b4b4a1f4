#include "indesign/ui/tree/panel_tree_node.h"

#include <gtest/gtest.h>

#include "indesign/action_stone_fixture.h"
#include "workpaper/wrappers/all_work_papers.h"
#include "workpaper/wrappers/format_worker_wrapper.h"

namespace vexo {
namespace {

constexpr int32_t kTagFormat = 3;

using PanelTreeNodeTest = test::ActionStoneFixture;

// The host walks a tree generation again and again: its nodes are made once,
// handed out by handle, and kept while any handle to them is held.
TEST_F(PanelTreeNodeTest, AGenerationsNodesAreMadeOnceAndOutliveANewGeneration) {
  CAllWorkPapers* papers = PanelPaperOf({{kTagFormat, "first", "First", {}}, {kTagFormat, "second", "Second", {}}});
  PanelTreeGeneration() = 7;
  const host::NodeID root = CPanelTreeNode::MakeRoot(papers, 7);
  EXPECT_EQ(CPanelTreeNode::MakeRoot(papers, 7).get(), root.get());
  const auto* panel_root = AsPanelTreeNode(root.get());
  ASSERT_NE(panel_root, nullptr);
  ASSERT_EQ(panel_root->GetChildCount(), 1);
  const host::NodeID top = panel_root->GetChild(0);
  EXPECT_EQ(panel_root->GetChild(0).get(), top.get());
  const auto* panel_top = AsPanelTreeNode(top.get());
  ASSERT_EQ(panel_top->GetChildCount(), 2);
  host::NodeID second = panel_top->GetChild(1);
  const auto* panel_second = AsPanelTreeNode(second.get());
  EXPECT_EQ(panel_second->GetPath(), "000007.000000.000001");
  EXPECT_EQ(panel_second->GetWrapper()->ClientAddress.view(), "000007.000000.000001");
  EXPECT_EQ(panel_second->GetParent().get(), top.get());
  EXPECT_EQ(panel_top->GetParent().get(), root.get());
  EXPECT_EQ(panel_top->GetChild(2), nullptr);

  // A new generation: new nodes, which name the wrappers from now on; the old
  // one's nodes stay readable while held, and still find their parent.
  PanelTreeGeneration() = 8;
  const host::NodeID next = CPanelTreeNode::MakeRoot(papers, 8);
  EXPECT_NE(next.get(), root.get());
  const host::NodeID next_top = AsPanelTreeNode(next.get())->GetChild(0);
  const auto* next_second = AsPanelTreeNode(AsPanelTreeNode(next_top.get())->GetChild(1).get());
  EXPECT_EQ(next_second->GetWrapper(), panel_second->GetWrapper());
  EXPECT_EQ(next_second->GetWrapper()->ClientAddress.view(), "000008.000000.000001");
  EXPECT_FALSE(host::SameNode(next_top.get(), top.get()));
  EXPECT_EQ(panel_second->GetPath(), "000007.000000.000001");
  const host::NodeID old_parent = panel_second->GetParent();
  EXPECT_TRUE(host::SameNode(old_parent.get(), top.get()));
  EXPECT_EQ(AsPanelTreeNode(old_parent.get())->GetPath(), "000007.000000");
}

}  // namespace
}  // namespace vexo
