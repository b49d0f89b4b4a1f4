/*
 * Exercises the host objects through small test doubles that record or count the calls made to
 * them. Observers log change numbers, a tree adapter counts the requests it answers, and a drag
 * source writes down its operations in order. The tree tests share one setup function and look up
 * the adapter and the manager by interface number. Their call counts show how much work a layout
 * does, which the visible rows alone would not reveal.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "platform/host/host_root.h"
#include "platform/host/subject.h"
#include "platform/host/tree_view.h"
#include "platform/host/widget.h"

namespace vexo::host {
namespace {

// Counts what it hears and, when told, detaches a neighbour or itself.
class CountingObserver : public CObserver {
 public:
  using CObserver::CObserver;
  void Update(MessageID change, CSubject* subject, ProtocolID protocol, void* data) override {
    (void)data;
    // Recorded before any detaching, so the notification that triggers a detach is still counted.
    changes.push_back(change.value());
    if (detach_other != nullptr) subject->DetachObserver(detach_other, protocol);
    if (detach_self) subject->DetachObserver(this, protocol);
  }
  std::vector<uint32_t> changes;
  CObserver* detach_other = nullptr;
  bool detach_self = false;
};

TEST(HostSubjectTest, ObserversDetachedDuringANotificationAreNotCalledAgain) {
  CHostObject owner(ClassID{1});
  CountingObserver first(&owner);
  CountingObserver second(&owner);
  CSubject subject;
  subject.AttachObserver(&first, ProtocolID{0x637});
  // Attached a second time on purpose: the first observer must still hear the change once, and its
  // one detach must leave no attachment behind.
  subject.AttachObserver(&first, ProtocolID{0x637});
  subject.AttachObserver(&second, ProtocolID{0x637});
  first.detach_other = &second;
  // During its one call the first observer removes the second and then itself, so the list empties
  // while the subject is still notifying.
  first.detach_self = true;
  subject.Change(MessageID{0x775}, ProtocolID{0x637});
  EXPECT_EQ(first.changes, std::vector<uint32_t>{0x775});
  EXPECT_TRUE(second.changes.empty());
  EXPECT_EQ(subject.GetObserverCount(), 0u);
  // Another protocol is not told.
  subject.AttachObserver(&second, ProtocolID{0x62B});
  subject.Change(MessageID{0x775}, ProtocolID{0x637});
  EXPECT_TRUE(second.changes.empty());
}

TEST(HostWidgetTest, ChangesNotifyUnlessToldNotToAndHiddenOrDisabledWidgetsRefuseTheUser) {
  CWidget panel(WidgetID{1}, WidgetKind::kPanel);
  CWidget* box = panel.AddChild(std::make_unique<CWidget>(WidgetID{2}, WidgetKind::kCheckBox));
  CWidget* list = panel.AddChild(std::make_unique<CWidget>(WidgetID{3}, WidgetKind::kDropDown));
  CountingObserver observer(&panel);
  box->GetSubject().AttachObserver(&observer, ProtocolID{0x62B});
  list->GetSubject().AttachObserver(&observer, ProtocolID{0x637});

  EXPECT_TRUE(box->Click());
  EXPECT_TRUE(box->Click());
  box->SetTriState(TriState::kSelected, Notify::kNo);
  list->SetEntries({"a", "b"});
  EXPECT_TRUE(list->Select(1));
  EXPECT_FALSE(list->Select(2));
  // Two clicks and the accepted selection make the three records. The silent state change adds
  // none, and neither does Select(2), which is out of range for two entries.
  EXPECT_EQ(observer.changes, (std::vector<uint32_t>{0x768, 0x767, 0x775}));

  // The panel is disabled, not the box, so the refusal comes from the parent; a click from the
  // program still goes through.
  panel.Enable(false);
  EXPECT_FALSE(box->Click(Origin::kUser));
  EXPECT_TRUE(box->Click(Origin::kProgram));
  panel.Enable(true);
  list->Show(false);
  EXPECT_FALSE(list->Select(0, Notify::kYes, Origin::kUser));
  // Hiding blocks the user but keeps the widget in its parent, so a search by number still finds
  // it.
  EXPECT_EQ(panel.FindWidget(WidgetID{3}), list);
}

// A flat tree of many rows whose adapter counts the nodes it hands out.
class CountingAdapter : public CTreeViewHierarchyAdapter {
 public:
  // Row -1 stands for the root, and rows from 0 up are its children.
  class Node : public CNodeIDBase {
   public:
    explicit Node(int32_t row) : row_(row) {}
    [[nodiscard]] uint32_t GetNodeType() const override { return 7; }
    // Tells equal from different but gives no order. Two nodes made separately for one row are
    // equal, so tests can ask about a row with a fresh node. The other node must be of this type.
    [[nodiscard]] int32_t Compare(const CNodeIDBase* other) const override {
      return dynamic_cast<const Node*>(other)->row_ == row_ ? 0 : 1;
    }
    [[nodiscard]] std::string GetDescription() const override { return "row " + std::to_string(row_); }
    int32_t row_;
  };
  using CTreeViewHierarchyAdapter::CTreeViewHierarchyAdapter;
  [[nodiscard]] NodeID GetRoot() const override { return MakeNode<Node>(-1); }
  [[nodiscard]] NodeID GetParentOf(const CNodeIDBase* node) const override {
    return dynamic_cast<const Node*>(node)->row_ < 0 ? nullptr : MakeNode<Node>(-1);
  }
  // Rows have no children of their own, so expanding one adds nothing to the total row count.
  [[nodiscard]] int32_t CountChildrenOf(const CNodeIDBase* node) const override {
    ++calls;
    return dynamic_cast<const Node*>(node)->row_ < 0 ? rows : 0;
  }
  [[nodiscard]] NodeID GetChildOf(const CNodeIDBase* node, int32_t n) const override {
    ++calls;
    (void)node;
    ++children_made;
    return MakeNode<Node>(n);
  }
  // The row number is the index, so no search is needed; this call is left out of the count.
  [[nodiscard]] int32_t IndexOfChild(const CNodeIDBase* parent, const CNodeIDBase* child) const override {
    (void)parent;
    return dynamic_cast<const Node*>(child)->row_;
  }
  [[nodiscard]] NodeID GetGenericNode() const override { return GetRoot(); }

  // Read at each count, so a test that wants another size sets it before ChangeRoot.
  int32_t rows = 100000;
  // Mutable because the adapter's questions are const, yet they must be counted.
  mutable int32_t children_made = 0;
  mutable int32_t calls = 0;
};

class RowWidgets : public CTreeViewWidgetMgr {
 public:
  using CTreeViewWidgetMgr::CTreeViewWidgetMgr;
  [[nodiscard]] std::unique_ptr<CWidget> CreateWidgetForNode(const CNodeIDBase* node) override {
    (void)node;
    return std::make_unique<CWidget>(WidgetID{9}, WidgetKind::kTreeRow);
  }
  // One number for all nodes, so a widget made for one row can serve another after scrolling.
  [[nodiscard]] WidgetID GetWidgetTypeForNode(const CNodeIDBase* node) const override {
    (void)node;
    return WidgetID{9};
  }
};

// A tree view of ten rows' height over the counting adapter.
void AddTreeImplementations(CWidget& tree) {
  // The height sets how many rows fit in the window, and the tests' expected ten rows and ten
  // widgets follow from it.
  tree.SetFrame(Frame{0, 0, 300, 10 * CTreeViewMgr::kRowHeight});
  auto construct_adapter = &ImplementationTraits<CountingAdapter>::Construct;
  // The tests fetch the adapter under 0x673 and the manager under 0x66B, so these numbers must
  // match their lookups.
  tree.AddImplementation(InterfaceID{0x673}, ImplementationID{1}, construct_adapter,
                         &ImplementationTraits<CountingAdapter>::Destroy, &ImplementationTraits<CountingAdapter>::Size,
                         nullptr);
  tree.AddImplementation(InterfaceID{0x672}, ImplementationID{2}, &ImplementationTraits<RowWidgets>::Construct,
                         &ImplementationTraits<RowWidgets>::Destroy, &ImplementationTraits<RowWidgets>::Size, nullptr);
  tree.AddImplementation(InterfaceID{0x66B}, ImplementationID{3}, &ImplementationTraits<CTreeViewMgr>::Construct,
                         &ImplementationTraits<CTreeViewMgr>::Destroy, &ImplementationTraits<CTreeViewMgr>::Size,
                         nullptr);
}

TEST(HostTreeTest, OnlyTheRowsInTheWindowAreMadeAndRowWidgetsAreReused) {
  CWidget tree(WidgetID{5}, WidgetKind::kTreeView);
  AddTreeImplementations(tree);
  auto* adapter = tree.FindAs<CountingAdapter>(InterfaceID{0x673});
  auto* manager = tree.FindAs<CTreeViewMgr>(InterfaceID{0x66B});

  manager->ChangeRoot();
  EXPECT_EQ(manager->GetTotalRowCount(), 100000);
  ASSERT_EQ(manager->GetRows().size(), 10u);
  EXPECT_EQ(adapter->children_made, 10);
  manager->ScrollTo(50000);
  EXPECT_EQ(manager->GetRows().front().node->GetDescription(), "row 50000");
  // Tops are measured from the window, not from the start of the tree: row 50009 is tenth in view
  // and sits at nine row heights.
  EXPECT_EQ(manager->GetRows().back().widget->GetFrame().top, 9 * CTreeViewMgr::kRowHeight);
  // Ten more nodes for the ten new rows; the 49,990 rows skipped over are not asked for.
  EXPECT_EQ(adapter->children_made, 20);
  EXPECT_EQ(manager->GetWidgetsMade(), 10);

  // A handle of the test's own keeps the node valid whatever the manager does with its rows.
  const NodeID node = manager->GetRows()[3].node->Clone();
  manager->NodeChanged(node.get());
  manager->NodeChanged(node.get());
  EXPECT_EQ(manager->GetNodeChangedCount(node.get()), 2);
  manager->SelectNode(node.get());
  EXPECT_TRUE(manager->IsSelected(node.get()));

  // Clearing must work from what the manager already holds, without asking the adapter anything.
  const int32_t calls = adapter->calls;
  manager->ClearTree();
  EXPECT_EQ(adapter->calls, calls);
  EXPECT_TRUE(manager->GetRows().empty());
  EXPECT_TRUE(manager->GetSelection().empty());
}

TEST(HostTreeTest, ManyNodesAreExpandedInOneLayoutAndCollapseOneByOne) {
  CWidget tree(WidgetID{5}, WidgetKind::kTreeView);
  AddTreeImplementations(tree);
  auto* adapter = tree.FindAs<CountingAdapter>(InterfaceID{0x673});
  auto* manager = tree.FindAs<CTreeViewMgr>(InterfaceID{0x66B});
  adapter->rows = 1000;
  manager->ChangeRoot();

  std::vector<NodeID> nodes;
  // Even rows only, so nodes[k] is row 2k for k from 0 to 499; the checks below rely on this.
  for (int32_t row = 0; row < 1000; row += 2) nodes.push_back(MakeNode<CountingAdapter::Node>(row));
  nodes.push_back(MakeNode<CountingAdapter::Node>(4));  // twice: kept once
  const int32_t calls = adapter->calls;
  manager->ExpandNodes(nodes);
  // One layout asks for about 1,500 nodes (every row, and the children of
  // each expanded one); a layout per node would ask for hundreds of thousands.
  EXPECT_LT(adapter->calls - calls, 3000);
  for (int32_t row : {0, 2, 998}) EXPECT_TRUE(manager->IsExpanded(MakeNode<CountingAdapter::Node>(row).get()));
  EXPECT_FALSE(manager->IsExpanded(MakeNode<CountingAdapter::Node>(1).get()));

  const int32_t again = adapter->calls;
  manager->ExpandNodes(nodes);
  EXPECT_EQ(adapter->calls, again);  // nothing new: no layout
  const NodeID four = MakeNode<CountingAdapter::Node>(4);
  manager->CollapseNode(four.get());
  EXPECT_FALSE(manager->IsExpanded(four.get()));
  EXPECT_TRUE(manager->IsExpanded(nodes.front().get()));
  EXPECT_EQ(manager->GetTotalRowCount(), 1000);
  // The collapsed entry is gone and the later ones moved up: each record is
  // still answered for itself, also where it was found before.
  EXPECT_FALSE(manager->IsExpanded(nodes[2].get()));
  // Rows 6 and 8 lie just behind the collapsed row 4, and size minus 2 is row 998, as the last
  // entry is the repeated row 4.
  for (size_t n : {size_t{3}, size_t{4}, nodes.size() - 2}) EXPECT_TRUE(manager->IsExpanded(nodes[n].get())) << n;
  EXPECT_FALSE(manager->IsExpanded(MakeNode<CountingAdapter::Node>(5).get()));
}

// A node that notes when its record goes.
class NotedNode : public CNodeIDBase {
 public:
  explicit NotedNode(bool* gone) : gone_(gone) {}
  // Writes through the pointer, so the flag must outlive the last handle to the node.
  ~NotedNode() override { *gone_ = true; }
  [[nodiscard]] uint32_t GetNodeType() const override { return 8; }
  // Equality by address, unlike the row nodes: a second record would not match this one.
  [[nodiscard]] int32_t Compare(const CNodeIDBase* other) const override { return other == this ? 0 : 1; }
  [[nodiscard]] std::string GetDescription() const override { return "noted"; }

 private:
  bool* gone_;
};

TEST(HostTreeTest, NodeHandlesShareOneRecordThatGoesWithTheLastHandle) {
  bool gone = false;
  NodeID first = MakeNode<NotedNode>(&gone);
  NodeID copy = first;
  NodeID clone = first->Clone();
  EXPECT_EQ(copy.get(), first.get());
  EXPECT_EQ(clone.get(), first.get());
  first = nullptr;
  // Releases by assigning an empty handle, where the line before assigns null; the clone alone now
  // keeps the record.
  copy = NodeID();
  EXPECT_FALSE(gone);
  EXPECT_EQ(clone->GetDescription(), "noted");
  clone = nullptr;
  EXPECT_TRUE(gone);

  // A record that no store keeps gives no handle, and the tree keeps none.
  bool loose_gone = false;
  {
    const NotedNode loose(&loose_gone);
    EXPECT_TRUE(loose.Clone() == nullptr);
    // Declared after the loose record and so destroyed before it, which means the tree goes while
    // the record still exists.
    CWidget tree(WidgetID{5}, WidgetKind::kTreeView);
    AddTreeImplementations(tree);
    auto* manager = tree.FindAs<CTreeViewMgr>(InterfaceID{0x66B});
    manager->ChangeRoot();
    manager->SelectNode(&loose);
    manager->ExpandNode(&loose);
    EXPECT_TRUE(manager->GetSelection().empty());
    EXPECT_FALSE(manager->IsExpanded(&loose));
  }
  EXPECT_TRUE(loose_gone);
}

class TextSource : public CDragDropSource {
 public:
  using CDragDropSource::CDragDropSource;
  bool WillDrag() override {
    calls += "will ";
    return true;
  }
  bool DoAddDragContent(std::string& flavour, std::string& content) override {
    calls += "add ";
    flavour = "text";
    content = "Tea";
    return true;
  }
  // No trailing space, as this is the last operation; the word also shows whether the drop was
  // accepted.
  void DoEndDrag(bool dropped) override { calls += dropped ? "end" : "cancel"; }
  std::string calls;
};

TEST(HostDragTest, ADragRunsTheSourcesThreeOperationsAndPrintsTheFlavour) {
  CWidget row(WidgetID{9}, WidgetKind::kTreeRow);
  std::ostringstream out;
  // Without a source there is no drag. The exact output check at the end also proves that this
  // attempt printed nothing.
  EXPECT_FALSE(RunDrag(row, out));
  row.AddImplementation(InterfaceID{0x7502}, ImplementationID{1}, &ImplementationTraits<TextSource>::Construct,
                        &ImplementationTraits<TextSource>::Destroy, &ImplementationTraits<TextSource>::Size, nullptr);
  EXPECT_TRUE(RunDrag(row, out));
  EXPECT_EQ(row.FindAs<TextSource>(InterfaceID{0x7502})->calls, "will add end");
  EXPECT_EQ(out.str(), "drag: flavour text: Tea\n");
}

TEST(HostPromptsTest, QuestionsTakeTheQueuedAnswersAndTheProgressBarCancelsAtItsStep) {
  std::ostringstream out;
  CHostPrompts prompts(out);
  prompts.QueueAnswer("No");
  // Answers are numbered from 1 in button order, so "No" gives 2. With the queue empty, a question
  // with two buttons gives 0 and is noted as unanswered, while a single button gives 1.
  EXPECT_EQ(prompts.Alert("Download?", {"Yes", "No"}), 2);
  EXPECT_EQ(prompts.Alert("Again?", {"Yes", "No"}), 0);
  EXPECT_TRUE(prompts.HasUnansweredQuestion());
  EXPECT_EQ(prompts.Alert("Note", {"OK"}), 1);

  // Counts calls to SetProgress, not the progress value: the third call is refused at 300 of 1000,
  // and its value is still logged.
  prompts.CancelAt(3);
  prompts.StartProgress("Vexo-Layout", "Generating...", 1000);
  EXPECT_TRUE(prompts.SetProgress(100));
  EXPECT_TRUE(prompts.SetProgress(200));
  EXPECT_FALSE(prompts.SetProgress(300));
  prompts.EndProgress();
  EXPECT_EQ(prompts.GetProgressLog(), (std::vector<int32_t>{100, 200, 300}));
  EXPECT_NE(out.str().find("alert: Download? [Yes / No]"), std::string::npos);
  EXPECT_NE(out.str().find("cancelled at step 3"), std::string::npos);
}

}  // namespace
}  // namespace vexo::host
