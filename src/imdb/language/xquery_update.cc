// The node updates of the XML query language. The target table's nodes are
// taken into a tree, every target is changed there once, and the table's
// node rows are written anew from the tree, so that LEVEL, PATH and the
// POSITION of the changed siblings follow the node model again.

#include <cstdio>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "imdb/language/xml_loader.h"
#include "imdb/language/xquery_tree.h"
#include "imdb/storage/instance.h"
#include "imdb/storage/xml_table.h"

namespace vexo::imdb {
namespace {

using namespace xql;

// Turns the targets that a query has found into changed table rows. ImdbXqlRunUpdate builds a Tree
// from the target view, changes its Node objects tuple by tuple and calls Write once at the end,
// so a failure before that leaves the node rows as they were. New nodes come through Tree::Copy
// from a source view or from a Fragment, which parses XML text into a scratch table. The Tree owns
// the nodes, which link to each other by plain pointers; removed ones are only marked or unhooked,
// so those pointers hold until the Tree goes.
struct Node {
  int32_t token = 0;
  bool attribute = false;
  bool hasValue = false;
  std::string value;
  int32_t nodeId = 0;  // 0: a new node
  int32_t position = 0;
  // Set on a parent when its children are added, removed or renamed; otherwise they keep the
  // positions read from the table.
  bool renumber = false;  // the children's positions are counted anew
  bool deleted = false;
  Node* parent = nullptr;
  // Siblings inserted before and after this node, in their order.
  std::vector<Node*> before;
  std::vector<Node*> after;
  std::vector<Node*> attributes;
  std::vector<Node*> children;
};

class Tree {
 public:
  Tree(CImdbInstance& db, CImdbTable* table) : db_(db), table_(table) {}

  Node root;
  // Indexed like the target view, so that the target numbers of a query lead straight to their
  // nodes; nodes made later are not in it.
  std::vector<Node*> byIndex;

  Node* Make() {
    nodes_.push_back(std::make_unique<Node>());
    return nodes_.back().get();
  }

  // Relies on the view listing a parent before its children, since the parent's entry in byIndex
  // must be filled when a child looks it up. Nodes without a parent hang below root, which has no
  // row of its own.
  void Build(const CImdbXmlView& view) {
    byIndex.assign(view.size(), nullptr);
    for (uint32_t i = 0; i < view.size(); ++i) {
      const ImdbXmlNodeRef& r = view[i];
      Node* n = Make();
      n->token = r.token;
      n->attribute = r.attribute;
      n->hasValue = r.hasValue;
      n->value.assign(r.value);
      n->nodeId = r.nodeId;
      n->position = r.position;
      const int32_t p = view.Parent(i);
      n->parent = p < 0 ? &root : byIndex[static_cast<size_t>(p)];
      (r.attribute ? n->parent->attributes : n->parent->children).push_back(n);
      byIndex[i] = n;
    }
  }

  // A copy of a node of another view with its subtree, its names entered
  // into this table's dictionary.
  Node* Copy(const CImdbXmlView& view, uint32_t i, bool keepIds, uint32_t* error) {
    const ImdbXmlNodeRef& r = view[i];
    Node* n = Make();
    const std::string_view name = view.Name(r.token);
    n->token = static_cast<int32_t>(db_.AddToken(table_, name.data(), static_cast<uint32_t>(name.size())));
    if (n->token == 0) {
      *error = db_.error ? db_.error : 7;
      return nullptr;
    }
    // A copied attribute becomes an element, as it may end up among children; for attributes
    // inside the copied subtree the loop below sets the flag again.
    n->attribute = false;
    n->hasValue = r.hasValue;
    n->value.assign(r.value);
    n->nodeId = keepIds ? r.nodeId : 0;
    n->position = r.position;
    // An attribute takes one index, an element its whole subtree, which the recursive call has
    // copied already. With a child at 5 whose End is 9, the next index looked at is 9.
    for (uint32_t j = i + 1; j < view.End(i);) {
      Node* child = nullptr;
      if (view[j].attribute) {
        child = Copy(view, j, keepIds, error);
        if (!child) return nullptr;
        child->attribute = true;
        n->attributes.push_back(child);
        ++j;
      } else {
        child = Copy(view, j, keepIds, error);
        if (!child) return nullptr;
        n->children.push_back(child);
        j = view.End(j);
      }
      child->parent = n;
    }
    n->renumber = true;
    return n;
  }

  // Looks at the node itself and then at each ancestor, so a removal needs to enter just the top
  // of the removed subtree into `gone`.
  static bool Inside(const Node* n, const std::unordered_set<const Node*>& gone) {
    for (const Node* a = n; a; a = a->parent)
      if (gone.count(a)) return true;
    return false;
  }

  // Writes the table's node rows anew from the tree, behind its token rows.
  int Write(uint32_t* error) {
    // The rows are collected before the first one is deleted, because the walk steps from row to
    // row. Rows of level 0 stay.
    std::vector<uint8_t*> old;
    for (uint8_t* row = db_.FirstRow(table_); row; row = db_.NextRow(table_, row))
      if (ImdbReadXmlNode(row).level != 0) old.push_back(row);
    for (uint8_t* row : old) db_.DeleteRow(table_, row);
    std::string path;
    return WriteChildren(&root, 1, path, error);
  }

 private:
  // The children in their new order: inserted siblings around their
  // anchors, deleted nodes left out.
  static void Expand(const std::vector<Node*>& list, std::vector<Node*>& out) {
    // The lists around a deleted node are still expanded, which is how a replacement takes its
    // place: A, B with B deleted and X, Y in its `after` list gives A, X, Y.
    for (Node* n : list) {
      Expand(n->before, out);
      if (!n->deleted) out.push_back(n);
      Expand(n->after, out);
    }
  }

  // Writes depth first: an element, its attributes, then its children. `path` is one shared string
  // that grows by a token per level and is cut back to `before` after each child.
  int WriteChildren(Node* parent, int64_t level, std::string& path, uint32_t* error) {
    std::unordered_map<int32_t, int32_t> counts;
    std::vector<Node*> children;
    Expand(parent->children, children);
    for (Node* n : children) {
      // Positions count among siblings of the same token: when renumbered, tokens 7, 9, 7 get 1,
      // 1, 2.
      if (parent->renumber || n->position <= 0) n->position = ++counts[n->token];
      const size_t before = path.size();
      if (!path.empty()) path.push_back('.');
      path += std::to_string(n->token);
      if (!WriteRow(n, level, path, error)) return 0;
      for (Node* a : n->attributes) {
        if (a->deleted) continue;
        // An attribute is written with the level of its element, not one more, and its token is
        // marked in the path: below 7.9, token 12 gives 7.9.@12.
        const std::string attributePath = path + ".@" + std::to_string(a->token);
        a->position = 0;
        if (!WriteRow(a, level, attributePath, error)) return 0;
      }
      if (!WriteChildren(n, level + 1, path, error)) return 0;
      path.resize(before);
    }
    return 1;
  }

  int WriteRow(Node* n, int64_t level, const std::string& path, uint32_t* error) {
    ImdbXmlNode node;
    node.level = level;
    node.token = n->token;
    node.position = n->position;
    node.path = path.c_str();
    node.pathLength = static_cast<uint32_t>(path.size());
    if (n->hasValue && !n->value.empty()) {
      node.value = n->value.data();
      node.valueLength = static_cast<uint32_t>(n->value.size());
    }
    node.attribute = n->attribute;
    node.nodeId = n->nodeId;
    uint8_t* row = db_.NewXmlNode(table_, node, error);
    if (!row) return 0;
    if (!db_.InsertRow(table_, row)) {
      *error = db_.error ? db_.error : 7;
      return 0;
    }
    return 1;
  }

  CImdbInstance& db_;
  CImdbTable* table_;
  std::vector<std::unique_ptr<Node>> nodes_;
};

// XML text parsed into a scratch table, as the new nodes of REPLACE and
// INSERT.
class Fragment {
 public:
  explicit Fragment(CImdbInstance& db) : db_(db) {}
  ~Fragment() {
    if (table_) ImdbDropOwnTable(db_, table_);
  }
  int Parse(const std::string& text, uint32_t* error) {
    static uint32_t serial = 0;
    // The X keeps instance and serial apart: instance 1 with serial 11 gives XQFRAG1X11, instance
    // 11 with serial 1 gives XQFRAG11X1.
    const std::string name = "XQFRAG" + std::to_string(db_.Id()) + "X" + std::to_string(++serial);
    table_ = ImdbCreateXmlTable(db_, false, name.c_str(), static_cast<uint32_t>(name.size()), error);
    if (!table_) return 0;
    CImdbXmlLoader loader(db_, table_);
    // Text that adds no rows counts as a failure too. The loader's error 1003 is passed on, any
    // other becomes 284.
    if (!loader.Begin("", true) || !loader.Feed(text.data(), text.size(), true) || loader.RowsAdded() == 0) {
      *error = loader.Error() == 1003 ? 1003 : 284;
      return 0;
    }
    view_ = std::make_unique<CImdbXmlView>(db_, table_);
    return 1;
  }
  // Usable only after Parse has returned 1, since making the view is its last step.
  [[nodiscard]] const CImdbXmlView& View() const { return *view_; }

 private:
  CImdbInstance& db_;
  CImdbTable* table_ = nullptr;
  std::unique_ptr<CImdbXmlView> view_;
};

// Doubles are written with six decimals, so 2.5 becomes 2.500000. The buffer has room for the
// largest double, which takes 309 digits before the point.
std::string ValueText(const ImdbValue& v) {
  if (v.kind == ImdbValue::kInt) return std::to_string(v.i);
  if (v.kind == ImdbValue::kDouble) {
    char buffer[400];
    std::snprintf(buffer, sizeof buffer, "%lf", v.d);
    return buffer;
  }
  return v.s;
}

}  // namespace

int ImdbXqlRunUpdate(CImdbInstance& db, const ImdbXqlStatement& s, CImdbXmlView& targetView,
                     const std::vector<std::vector<uint32_t>>& targets, const CImdbXmlView* sourceView,
                     const std::vector<std::vector<uint32_t>>& sources, const std::vector<ImdbValue>& values,
                     const std::vector<std::string>& texts, uint32_t* error) {
  CImdbTable* table = targetView.Table();
  Tree tree(db, table);
  tree.Build(targetView);
  const bool perTuple = !texts.empty();
  const bool fromText = perTuple || s.nodes.kind == NodeSource::kText;
  Fragment shared(db);
  if ((s.action == Action::kReplace || s.action == Action::kInsert) && !perTuple && s.nodes.kind == NodeSource::kText &&
      !shared.Parse(s.nodes.text, error))
    return 0;
  const Fragment* fragment = &shared;
  int32_t newToken = 0;
  if (s.action == Action::kRename || s.nodes.kind == NodeSource::kAttribute) {
    const std::string& name = s.action == Action::kRename ? s.newName : s.nodes.text;
    newToken = static_cast<int32_t>(db.AddToken(table, name.c_str(), static_cast<uint32_t>(name.size())));
    if (newToken == 0) {
      *error = db.error ? db.error : 7;
      return 0;
    }
  }
  // New nodes for one target, from the fragment or the tuple's path source.
  auto newNodes = [&](size_t tuple, bool keepFirstId, const Node* target, std::vector<Node*>& out) -> int {
    out.clear();
    if (fromText) {
      const CImdbXmlView& view = fragment->View();
      // Each call makes its own copies, since a node has one parent while the same text may serve
      // many targets.
      for (const uint32_t top : view.Tops()) {
        Node* n = tree.Copy(view, top, false, error);
        if (!n) return 0;
        out.push_back(n);
      }
    } else if (s.nodes.kind == NodeSource::kPath && sourceView) {
      for (const uint32_t j : sources[tuple]) {
        Node* n = tree.Copy(*sourceView, j, false, error);
        if (!n) return 0;
        n->attribute = false;
        out.push_back(n);
      }
    }
    // The first new node takes over the replaced node's id, but only when it comes from XML text;
    // nodes from a path source keep id 0 and so count as new.
    if (keepFirstId && !out.empty() && fromText) out[0]->nodeId = target->nodeId;
    return 1;
  };

  std::unordered_set<const Node*> done;
  std::unordered_set<const Node*> gone;
  // Tuples run from last to first. When one node is the target of tuples 0 and 2, tuple 2 changes
  // it and tuple 0 finds it in `done`.
  for (size_t t = targets.size(); t-- > 0;) {
    // A missing value skips the tuple before its nodes enter `done`, so an earlier tuple can still
    // change them.
    if (s.action == Action::kReplaceValue && values[t].IsNull()) continue;
    std::unique_ptr<Fragment> own;
    if (perTuple) {
      if (texts[t].empty() || targets[t].empty()) continue;
      own = std::make_unique<Fragment>(db);
      if (!own->Parse(texts[t], error)) return 0;
      fragment = own.get();
    }
    for (const uint32_t index : targets[t]) {
      Node* n = tree.byIndex[index];
      // Each live target changes once: not twice, and not after it went
      // with a node above it.
      if (!done.insert(n).second || Tree::Inside(n, gone)) continue;
      switch (s.action) {
        case Action::kDelete:
          n->deleted = true;
          n->parent->renumber = true;
          gone.insert(n);
          break;
        case Action::kRename:
          n->token = newToken;
          n->parent->renumber = true;
          break;
        case Action::kReplaceValue: {
          const Path& target = *s.targets[0];
          if (target.fn == Fn::kName) {
            const std::string name = ValueText(values[t]);
            const uint32_t k = db.AddToken(table, name.c_str(), static_cast<uint32_t>(name.size()));
            if (k == 0) {
              *error = db.error ? db.error : 7;
              return 0;
            }
            n->token = static_cast<int32_t>(k);
            n->parent->renumber = true;
          } else if (target.fn == Fn::kBool) {
            // Numbers become the words true and false, 0 being false; other values are taken as
            // their text.
            n->value = values[t].IsNumber() ? (values[t].AsDouble() != 0 ? "true" : "false") : values[t].s;
            n->hasValue = true;
          } else {
            n->value = ValueText(values[t]);
            n->hasValue = !n->value.empty();
          }
          break;
        }
        case Action::kReplace: {
          if (s.nodes.kind == NodeSource::kAttribute) {
            // An attribute of the new name that the element holds goes.
            for (Node* a : n->parent->attributes)
              if (a != n && !a->deleted && a->token == newToken) {
                a->deleted = true;
                gone.insert(a);
              }
            n->token = newToken;
            n->value = ValueText(s.nodes.value);
            n->hasValue = !n->value.empty();
            break;
          }
          // With the children function the element stays, with its id and attributes, and only its
          // children are exchanged; hence no new node takes over its id.
          const bool content = s.targets[0]->fn == Fn::kChildren;
          std::vector<Node*> fresh;
          if (!newNodes(t, !content, n, fresh)) return 0;
          if (content) {
            // The old children leave the list but stay allocated. Being in `gone`, they keep later
            // targets among or below them from being changed.
            for (Node* c : n->children) gone.insert(c);
            n->children = fresh;
            for (Node* f : fresh) f->parent = n;
            n->renumber = true;
          } else {
            // The marked node stays in the parent's list as the anchor from which Expand reaches
            // the new nodes.
            n->deleted = true;
            n->after.insert(n->after.begin(), fresh.begin(), fresh.end());
            for (Node* f : fresh) f->parent = n->parent;
            n->parent->renumber = true;
            gone.insert(n);
          }
          break;
        }
        case Action::kInsert: {
          if (s.nodes.kind == NodeSource::kAttribute) {
            const std::string value = ValueText(s.nodes.value);
            Node* existing = nullptr;
            for (Node* a : n->attributes)
              if (!a->deleted && a->token == newToken) existing = a;
            if (existing) {
              // The new value replaces the old: a name stays once.
              existing->value = value;
              existing->hasValue = !value.empty();
            } else {
              Node* a = tree.Make();
              a->token = newToken;
              a->attribute = true;
              a->value = value;
              a->hasValue = !value.empty();
              a->parent = n;
              n->attributes.insert(n->attributes.begin(), a);
            }
            break;
          }
          std::vector<Node*> fresh;
          if (!newNodes(t, false, n, fresh)) return 0;
          if (s.where_ == Where::kInto) {
            for (Node* f : fresh) {
              f->parent = n;
              f->position = 0;
              n->children.push_back(f);
            }
            n->renumber = true;
          } else {
            for (Node* f : fresh) f->parent = n->parent;
            // Right before the target, or right after it.
            if (s.where_ == Where::kBefore)
              n->before.insert(n->before.end(), fresh.begin(), fresh.end());
            else
              n->after.insert(n->after.begin(), fresh.begin(), fresh.end());
            n->parent->renumber = true;
          }
          break;
        }
        default:
          break;
      }
    }
  }
  // The flag is clear while the rows are written and is put back afterwards if it was set, also
  // when the write fails.
  const uint32_t touched = table->flags & kTableXmlTouched;
  table->flags &= ~kTableXmlTouched;
  const int ok = tree.Write(error);
  table->flags |= touched;
  return ok;
}

}  // namespace vexo::imdb
