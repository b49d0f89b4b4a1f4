/*
 * Reads commands line by line and works the host's menus, panel, dialogs and trees with them as a
 * user would. Run reads a line, Execute splits it and finds the handler in the table of Commands,
 * and the handler acts through the root and prints its result. Handlers that work on widgets look
 * them up anew in the front window for each command. Errors go through Fail, which in a script
 * also sets the flag that ends Run's loop. Questions left open by a command are checked after it
 * has returned.
 */
#include "host_shell.h"

#include <charconv>

#include "host_printer.h"
#include "platform/host/host_root.h"
#include "platform/host/tree_view.h"
#include "vexo_host/command_line.h"

namespace vexo::host {
namespace {

// Path of the panel's menu as ListMenuPaths gives it. It is never printed: Menu shows it as
// "panel", and MenuPath turns "panel" or "popup" back into it.
constexpr const char* kPopupMenu = "0xe4301kVexoInternalPopupMenuNameKey";
constexpr WidgetID kPanelWidget{0xE4301};

// The whole text must be a number. from_chars knows no "0x", so the prefix is skipped by hand and
// selects base 16: "0x1F" gives 31. "12a", "-1", "0x" and 4294967296 fail. After "12a" the value
// already holds 12, so use it only when the result is true.
bool ParseNumber(const std::string& text, uint32_t& value) {
  const bool hex = text.starts_with("0x") || text.starts_with("0X");
  const char* first = text.data() + (hex ? 2 : 0);
  const char* last = text.data() + text.size();
  const auto [end, error] = std::from_chars(first, last, value, hex ? 16 : 10);
  return error == std::errc() && end == last && first != last;
}

// The kinds that a label can stand for in FindWidget. A text in front of a button is not such a
// label.
bool IsInput(const CWidget& widget) {
  switch (widget.GetKind()) {
    case WidgetKind::kEditBox:
    case WidgetKind::kPasswordBox:
    case WidgetKind::kDropDown:
    case WidgetKind::kCheckBox:
      return true;
    default:
      return false;
  }
}

// Puts the words back together with one blank each, so names with blanks need no quotes: "click
// Save as" from word 1 gives "Save as". Runs of unquoted blanks shrink to one. With no word at the
// start index the result is empty.
std::string Join(const std::vector<std::string>& words, size_t from) {
  std::string text;
  for (size_t i = from; i < words.size(); ++i) text += (i == from ? "" : " ") + words[i];
  return text;
}

}  // namespace

// Built on the first call and shared by all shells. The key is the word that Execute looks up, and
// the map's order is the order in which Help prints. The commands that share RowCommand rely on
// their key: it is passed on as the verb of Tree, so a renamed key must be renamed there too.
const std::map<std::string, CHostShell::Command>& CHostShell::Commands() {
  static const std::map<std::string, Command> kCommands = {
      {"help", {"help", "lists the commands", &CHostShell::Help}},
      {"menu", {"menu [PATH|main|panel]", "lists the menus, or the items of one with their states", &CHostShell::Menu}},
      {"action", {"action ITEM", "runs a menu item, named by its text or its action ID", &CHostShell::Action}},
      {"panel",
       {"panel [hide|size W H]", "shows the panel (made on first show), hides or resizes it", &CHostShell::Panel}},
      {"show", {"show", "prints the front dialog, else the panel", &CHostShell::Show}},
      {"click", {"click WIDGET", "presses a button or check box", &CHostShell::Click}},
      {"check", {"check WIDGET on|off", "sets a check box", &CHostShell::Check}},
      {"select",
       {"select WIDGET ENTRY", "selects a drop-down entry by its text or number from 1", &CHostShell::Select}},
      {"set", {"set WIDGET TEXT", "types a text into an edit box", &CHostShell::Set}},
      {"tree",
       {"tree [WIDGET] [expand|collapse|select|dblclick|drag|frames ROW | button N ROW | scroll N]",
        "prints a tree or works its rows", &CHostShell::Tree}},
      {"expand", {"expand ROW", "expands a row of the front window's tree", &CHostShell::RowCommand}},
      {"collapse", {"collapse ROW", "collapses a row of the tree", &CHostShell::RowCommand}},
      {"pick", {"pick ROW", "selects a row of the tree (Ctrl adds to the selection)", &CHostShell::RowCommand}},
      {"dblclick", {"dblclick ROW", "double-clicks a row of the tree", &CHostShell::RowCommand}},
      {"button", {"button N ROW", "clicks the button of column N of a row", &CHostShell::RowCommand}},
      {"frames", {"frames ROW", "prints the widgets of a row with their edges", &CHostShell::RowCommand}},
      {"drag", {"drag ROW", "drags a row and prints the flavour of its content", &CHostShell::RowCommand}},
      {"scroll", {"scroll N", "scrolls the tree so that row N is its first", &CHostShell::RowCommand}},
      {"answer",
       {"answer TEXT",
        "queues the answer to the next question or file dialog; typed commands may instead answer a question "
        "when it asks",
        &CHostShell::Answer}},
      {"cancel-at", {"cancel-at N", "the progress bar cancels at its N-th step", &CHostShell::CancelAt}},
      {"ctrl", {"ctrl on|off", "holds the Ctrl key down or lets it go", &CHostShell::Ctrl}},
      {"doc",
       {"doc new [W H]|open FILE|save [FILE]|close|front NAME|dump",
        "makes, opens, saves, closes, fronts or prints a document", &CHostShell::Doc}},
      {"frame",
       {"frame new L T R B|link A B|delete UID|list", "makes, links, deletes or lists text frames",
        &CHostShell::FrameCommand}},
      {"caret", {"caret STORY INDEX", "puts the text caret into a story", &CHostShell::Caret}},
      {"range", {"range STORY START END", "selects a range of a story's text", &CHostShell::Range}},
      {"selection",
       {"selection", "prints the front document's selection: its text range and text, or its element",
        &CHostShell::SelectionCommand}},
      {"type", {"type TEXT", "types text over the selection", &CHostShell::Type}},
      {"delete", {"delete [N]", "deletes the selected text, or N units behind the caret", &CHostShell::Delete}},
      {"paste", {"paste TEXT", "pastes text at the selection", &CHostShell::Paste}},
      {"replace", {"replace TEXT", "replaces the selected text", &CHostShell::Replace}},
      {"xml",
       {"xml tag TAG|untag UID|delete UID|attr UID NAME VALUE|select UID|show", "works the document's structure",
        &CHostShell::Xml}},
      {"focus", {"focus text|structure", "gives the text or the structure view the focus", &CHostShell::Focus}},
      {"undo", {"undo", "takes the last command sequence back", &CHostShell::UndoCommand}},
      {"redo", {"redo", "does the last undone sequence again", &CHostShell::RedoCommand}},
      {"quit", {"quit", "shuts the plug-in down and ends", &CHostShell::QuitCommand}},
  };
  return kCommands;
}

// Root and streams are kept as references and must outlive the shell.
CHostShell::CHostShell(CHostRoot& root, std::istream& in, std::ostream& out, std::ostream& errors, bool script)
    : root_(root), in_(in), out_(out), errors_(errors), script_(script) {}

// A false result means that the input ended. After "quit", or after a failed script, a run without
// a condition gives true, so callers tell these apart with Quit and Failed.
bool CHostShell::Run(const std::function<bool()>& done) {
  std::string line;
  // Only a script stops at a failure; at the prompt the next line is read as usual.
  while (!quit_ && !(script_ && failed_)) {
    // Tested before a line is read, so that no command is taken from the input once the condition
    // holds.
    if (done && done()) return true;
    if (!script_) out_ << "vexo> " << std::flush;
    if (!std::getline(in_, line)) return false;
    ++line_number_;
    // A script with CRLF line ends leaves the '\r' on the line, where it would become part of the
    // last word.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (script_) out_ << "> " << line << "\n";
    Execute(line);
    // The question is cleared before the failure is reported; otherwise the next command at the
    // prompt would be blamed for it too.
    if (root_.GetPrompts().HasUnansweredQuestion()) {
      root_.GetPrompts().ClearUnansweredQuestion();
      Fail("a question was left unanswered");
    }
    // Waits until the command is over, because a handler may still use widgets of a dialog that it
    // has just closed: Tree prints its tree after a click. A run with a condition leaves closed
    // dialogs in place altogether.
    if (!done) root_.CollectClosedDialogs();
  }
  return done ? done() : true;
}

// The result is false in both modes, so that a handler can end with "return Fail(...)" or "done ||
// Fail(...)". The line number helps only in a script; at the prompt the reason alone is printed.
bool CHostShell::Fail(const std::string& reason) {
  if (script_) {
    errors_ << "script line " << line_number_ << ": " << reason << "\n";
    failed_ = true;
  } else {
    errors_ << reason << "\n";
  }
  return false;
}

// Blank lines and lines whose first word starts with "#" count as done. Run does not look at the
// result; a failure reaches it through failed_.
bool CHostShell::Execute(const std::string& line) {
  const std::vector<std::string> words = SplitCommandLine(line);
  if (words.empty() || words.front().starts_with("#")) return true;
  const auto found = Commands().find(words.front());
  if (found == Commands().end()) return Fail("unknown command \"" + words.front() + "\"");
  return (this->*found->second.run)(words);
}

bool CHostShell::Help(const Arguments& arguments) {
  (void)arguments;
  for (const auto& [name, command] : Commands()) out_ << "  " << command.usage << "\n      " << command.help << "\n";
  out_ << "  A menu item or widget is named by its visible text, its ID (0x...) or its ID's name.\n";
  return true;
}

// Turns a path of visible texts into the raw path that ListMenu takes. A part that matches no
// translation is kept as typed, so raw paths work as well and an unknown name is found out later
// by the empty menu.
std::string CHostShell::MenuPath(const std::string& name) const {
  if (name == "panel" || name == "popup") return kPopupMenu;
  if (name == "main") return "Main";
  // A path may be given with the visible texts of its parts.
  std::string path;
  size_t start = 0;
  while (start <= name.size()) {
    const size_t end = name.find(':', start);
    std::string part = name.substr(start, end == std::string::npos ? std::string::npos : end - start);
    // Each typed part is compared with the translated parts of all known paths, at any depth, and
    // replaced by the raw part that matches.
    for (const std::string& known : root_.ListMenuPaths()) {
      size_t from = 0;
      while (from <= known.size()) {
        const size_t to = known.find(':', from);
        const std::string raw = known.substr(from, to == std::string::npos ? std::string::npos : to - from);
        if (root_.Translate(raw) == part) part = raw;
        if (to == std::string::npos) break;
        from = to + 1;
      }
    }
    path += (path.empty() ? "" : ":") + part;
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return path;
}

// Without a name the paths are listed, each translated part by part, since the translations belong
// to the single parts and not to the joined path.
bool CHostShell::Menu(const Arguments& arguments) {
  if (arguments.size() < 2) {
    for (const std::string& path : root_.ListMenuPaths()) {
      std::string shown;
      size_t from = 0;
      while (from <= path.size()) {
        const size_t to = path.find(':', from);
        shown += (shown.empty() ? "" : ":") +
                 root_.Translate(path.substr(from, to == std::string::npos ? std::string::npos : to - from));
        if (to == std::string::npos) break;
        from = to + 1;
      }
      out_ << "  " << (path == kPopupMenu ? "panel" : shown) << "\n";
    }
    return true;
  }
  const std::string path = MenuPath(Join(arguments, 1));
  const auto lines = root_.ListMenu(path);
  if (lines.empty()) return Fail("no menu \"" + Join(arguments, 1) + "\"");
  // Only the last part of the path becomes the heading: "Main:Tools" is headed by the translation
  // of "Tools".
  out_ << "menu "
       << (path == kPopupMenu
               ? std::string("panel")
               : root_.Translate(path.substr(path.rfind(':') == std::string::npos ? 0 : path.rfind(':') + 1)))
       << "\n";
  for (const CHostRoot::MenuLine& line : lines) {
    switch (line.kind) {
      case CHostRoot::MenuLine::Kind::kSeparator:
        out_ << "  ----\n";
        break;
      case CHostRoot::MenuLine::Kind::kSubmenu:
        out_ << "  " << line.text << " >\n";
        break;
      case CHostRoot::MenuLine::Kind::kItem:
        out_ << "  " << (line.checked ? "[x] " : "    ") << line.text << (line.enabled ? "" : "  (disabled)") << "\n";
        break;
    }
  }
  return true;
}

// A number is taken as the action ID itself; other names are compared with the translated item
// texts and the ID names of the resources.
bool CHostShell::Action(const Arguments& arguments) {
  if (arguments.size() < 2) return Fail("action needs a menu item");
  const std::string name = Join(arguments, 1);
  ActionID action;
  if (uint32_t value = 0; ParseNumber(name, value)) action = ActionID{value};
  if (const PlugInResources* resources = root_.GetResources(); resources != nullptr && !action.IsValid()) {
    // The loop runs to the end, so of several actions with the same text the last one is run.
    for (const ActionEntry& entry : resources->actions) {
      if (root_.Translate(entry.name_key) == name || NameOf(entry.action) == name) action = entry.action;
    }
  }
  // An ID typed as a number may exist without being a menu item; an empty text tells that, and the
  // action is not run.
  if (!action.IsValid() || root_.ActionText(action).empty()) return Fail("no menu item \"" + name + "\"");
  if (!root_.RunAction(action)) return Fail("menu item \"" + name + "\" is disabled");
  return true;
}

bool CHostShell::Panel(const Arguments& arguments) {
  if (arguments.size() >= 2 && arguments[1] == "hide") {
    root_.HidePanel(kPanelWidget);
    return true;
  }
  if (arguments.size() >= 4 && arguments[1] == "size") {
    uint32_t width = 0;
    uint32_t height = 0;
    if (!ParseNumber(arguments[2], width) || !ParseNumber(arguments[3], height)) return Fail("panel size W H");
    if (!root_.ResizePanel(kPanelWidget, static_cast<int32_t>(width), static_cast<int32_t>(height))) {
      return Fail("the panel is not shown");
    }
    // The size is read back from the panel, not echoed from the command. FindPanel is used without
    // a null test because ResizePanel has just succeeded on the same panel.
    const Frame& frame = root_.FindPanel(kPanelWidget)->GetFrame();
    out_ << "panel " << frame.Width() << " x " << frame.Height() << "\n";
    return true;
  }
  CWidget* panel = root_.ShowPanel(kPanelWidget);
  if (panel == nullptr) return Fail("the plug-in has no panel");
  PrintWidgetTree(root_, *panel, out_);
  return true;
}

// A dialog in front takes all widget commands away from the panel. The pointer is borrowed from
// the root's dialog or panel and is null when neither is shown, so don't keep it beyond a command.
CWidget* CHostShell::FrontWindow() const {
  if (HostDialog* dialog = root_.GetFrontDialog()) return dialog->widget.get();
  return root_.FindPanel(kPanelWidget);
}

bool CHostShell::Show(const Arguments& arguments) {
  (void)arguments;
  CWidget* window = FrontWindow();
  if (window == nullptr) return Fail("no panel or dialog is shown");
  PrintWidgetTree(root_, *window, out_);
  return true;
}

// Tries the number, the ID's name, the visible text and then the tip; the first hit wins, so an ID
// name goes before a widget with the same text.
CWidget* CHostShell::FindWidget(const std::string& name) {
  CWidget* window = FrontWindow();
  if (window == nullptr) return nullptr;
  // A number is final even if no widget has that ID: a button with the caption "12" is not found
  // by typing 12.
  if (uint32_t value = 0; ParseNumber(name, value)) return window->FindWidget(WidgetID{value});
  std::function<CWidget*(CWidget&)> by_id_name = [&](CWidget& widget) -> CWidget* {
    if (widget.GetID().IsValid() && NameOf(widget.GetID()) == name) return &widget;
    for (const auto& child : widget.GetChildren()) {
      if (CWidget* found = by_id_name(*child)) return found;
    }
    return nullptr;
  };
  if (CWidget* found = by_id_name(*window)) return found;
  CWidget* found = window->FindByText(name, [this](const CWidget& widget) {
    // Trees and drop-downs take no part in the search by text; they are reached by ID, by tip or,
    // for a drop-down, by the label in front.
    if (widget.GetKind() == WidgetKind::kTreeView || widget.GetKind() == WidgetKind::kDropDown) return std::string();
    return root_.ShownText(widget);
  });
  if (found == nullptr) {
    // A button without a text is named by the tip that the panel prints.
    found = window->FindByText(name, [this](const CWidget& widget) {
      return widget.GetTip().empty() ? std::string() : root_.Translate(widget.GetTip());
    });
  }
  // With the children label "Name" and edit box, "Name" gives the edit box. Only the very next
  // sibling counts; if it is no input, the label itself is returned. Labels named by ID or ID name
  // have returned above and are not followed.
  if (found != nullptr && found->GetKind() == WidgetKind::kStaticText && found->GetParent() != nullptr) {
    // A label names the input that follows it.
    const auto& siblings = found->GetParent()->GetChildren();
    for (size_t i = 0; i + 1 < siblings.size(); ++i) {
      if (siblings[i].get() == found && IsInput(*siblings[i + 1])) return siblings[i + 1].get();
    }
  }
  return found;
}

bool CHostShell::Click(const Arguments& arguments) {
  if (arguments.size() < 2) return Fail("click needs a widget");
  CWidget* widget = FindWidget(Join(arguments, 1));
  if (widget == nullptr) return Fail("no widget \"" + Join(arguments, 1) + "\"");
  if (!widget->Click(Origin::kUser)) return Fail("\"" + Join(arguments, 1) + "\" refused the click");
  return true;
}

// The last word is the state and all between is the name: "check Keep links on" looks for "Keep
// links".
bool CHostShell::Check(const Arguments& arguments) {
  if (arguments.size() < 3 || (arguments.back() != "on" && arguments.back() != "off")) {
    return Fail("check WIDGET on|off");
  }
  const std::string name = Join(Arguments(arguments.begin(), arguments.end() - 1), 1);
  CWidget* widget = FindWidget(name);
  if (widget == nullptr || widget->GetKind() != WidgetKind::kCheckBox) return Fail("no check box \"" + name + "\"");
  const TriState wanted = arguments.back() == "on" ? TriState::kSelected : TriState::kUnselected;
  // A box that already has the state is left alone, so no second notification goes out.
  if (widget->GetTriState() == wanted) return true;
  if (!widget->SetTriState(wanted, Notify::kYes, Origin::kUser)) return Fail("\"" + name + "\" refused the change");
  return true;
}

// The widget is a single word here and needs quotes if it has blanks; the rest of the line is the
// entry.
bool CHostShell::Select(const Arguments& arguments) {
  if (arguments.size() < 3) return Fail("select WIDGET ENTRY");
  CWidget* widget = FindWidget(arguments[1]);
  if (widget == nullptr || widget->GetKind() != WidgetKind::kDropDown) {
    return Fail("no drop-down \"" + arguments[1] + "\"");
  }
  const std::string entry = Join(arguments, 2);
  int32_t index = -1;
  const auto& entries = widget->GetEntries();
  // Texts go before numbers: with the entries "2" and "4", typing 2 picks the first by its text,
  // while typing 1 picks it by its number. Of equal texts the last wins.
  for (size_t i = 0; i < entries.size(); ++i) {
    if (entries[i] == entry) index = static_cast<int32_t>(i);
  }
  // The range is checked on the unsigned number, before the cast and the step from counting by 1
  // to an index from 0.
  if (uint32_t number = 0; index < 0 && ParseNumber(entry, number) && number >= 1 && number <= entries.size()) {
    index = static_cast<int32_t>(number) - 1;
  }
  if (index < 0) return Fail("\"" + arguments[1] + "\" has no entry \"" + entry + "\"");
  if (!widget->Select(index, Notify::kYes, Origin::kUser)) return Fail("\"" + arguments[1] + "\" refused the choice");
  return true;
}

// The text may be missing: "set Name" sets an empty text.
bool CHostShell::Set(const Arguments& arguments) {
  if (arguments.size() < 2) return Fail("set WIDGET TEXT");
  CWidget* widget = FindWidget(arguments[1]);
  if (widget == nullptr ||
      (widget->GetKind() != WidgetKind::kEditBox && widget->GetKind() != WidgetKind::kPasswordBox)) {
    return Fail("no edit box \"" + arguments[1] + "\"");
  }
  if (!widget->SetText(Join(arguments, 2), false, Notify::kYes, Origin::kUser)) {
    return Fail("\"" + arguments[1] + "\" refused the text");
  }
  return true;
}

// Finds the tree, runs the verb if an operand follows it, and then prints the tree in its new
// state. The verbs "drag" and "frames" print something else and return before that.
bool CHostShell::Tree(const Arguments& arguments) {
  CWidget* window = FrontWindow();
  if (window == nullptr) return Fail("no panel or dialog is shown");
  // The first tree of the window, unless one is named.
  std::function<CWidget*(CWidget&)> first_tree = [&](CWidget& widget) -> CWidget* {
    if (widget.GetKind() == WidgetKind::kTreeView) return &widget;
    for (const auto& child : widget.GetChildren()) {
      if (CWidget* found = first_tree(*child)) return found;
    }
    return nullptr;
  };
  // Index of the verb: 1 when the first tree is used, 2 when the command names one.
  size_t next = 1;
  CWidget* tree = nullptr;
  if (arguments.size() > 1) {
    // The word may be a tree or already the verb. Only a hit that is a tree is used as a name;
    // otherwise the word stays the verb.
    CWidget* named = FindWidget(arguments[1]);
    if (named != nullptr && named->GetKind() == WidgetKind::kTreeView) {
      tree = named;
      next = 2;
    }
  }
  if (tree == nullptr) tree = first_tree(*window);
  auto* manager = tree == nullptr ? nullptr : tree->FindAs<CTreeViewMgr>(InterfaceID{0x66B});
  if (manager == nullptr) return Fail("no tree is shown");
  if (arguments.size() > next + 1) {
    const std::string& verb = arguments[next];
    // "button 2 Intro" has the column between verb and row, so its row name starts one word later.
    const std::string row = Join(arguments, verb == "button" ? next + 2 : next + 1);
    // The row widget that shows a node, while it is in the window.
    auto row_widget = [&](const CNodeIDBase* node) -> CWidget* {
      for (const CTreeViewMgr::Row& shown : manager->GetRows()) {
        if (SameNode(shown.node.get(), node)) return shown.widget;
      }
      return nullptr;
    };
    // Handled before FindRow because its operand is a position and no row name: 11 scrolls to
    // index 10.
    if (verb == "scroll") {
      uint32_t first = 0;
      if (!ParseNumber(row, first) || first < 1) return Fail("tree scroll N");
      manager->ScrollTo(static_cast<int32_t>(first) - 1);
    } else {
      const CNodeIDBase* node = manager->FindRow(row);
      if (node == nullptr) return Fail("the tree shows no row \"" + row + "\"");
      // FindRow lends a node of the tree. The clone stays valid even if expanding or collapsing
      // rebuilds the rows.
      NodeID copy = node->Clone();
      if (verb == "expand") {
        manager->ExpandNode(copy.get());
      } else if (verb == "collapse") {
        manager->CollapseNode(copy.get());
      } else if (verb == "select") {
        manager->SelectNode(copy.get(), root_.GetPrompts().IsCtrlDown());
      } else if (verb == "drag") {
        CWidget* widget = row_widget(copy.get());
        if (widget == nullptr || !RunDrag(*widget, out_)) return Fail("the row \"" + row + "\" cannot be dragged");
        return true;
      } else if (verb == "frames") {
        CWidget* widget = row_widget(copy.get());
        if (widget == nullptr) return Fail("the row \"" + row + "\" is not in the window");
        PrintRowFrames(*widget, out_);
        return true;
      } else if (verb == "dblclick") {
        CWidget* widget = row_widget(copy.get());
        auto* handler = widget == nullptr ? nullptr : widget->FindAs<CEventHandler>(InterfaceID{0x108});
        if (handler == nullptr) return Fail("the row \"" + row + "\" takes no clicks");
        handler->ButtonDblClk();
      } else if (verb == "button") {
        uint32_t column = 0;
        if (!ParseNumber(arguments[next + 1], column) || column < 1 || column > 10) return Fail("button N ROW");
        CWidget* widget = row_widget(copy.get());
        // The buttons' IDs follow one another by column: column 1 is 0xE4531 and column 10 is
        // 0xE453A. The check above keeps other IDs out of reach.
        CWidget* button = widget == nullptr ? nullptr : widget->FindWidget(WidgetID{0xE4300 + 560 + column});
        // The handler is called directly below, so the state that would keep a user from pressing
        // the button has to be tested here.
        if (button == nullptr || !button->IsVisible() || !button->IsEnabled() || button->GetFrame().Width() <= 0) {
          return Fail("the row \"" + row + "\" shows no button in column " + arguments[next + 1]);
        }
        auto* handler = button->FindAs<CEventHandler>(InterfaceID{0x108});
        if (handler == nullptr) return Fail("the button takes no clicks");
        handler->LButtonUp();
      } else {
        return Fail("tree knows no \"" + verb + "\"");
      }
    }
  }
  PrintTree(root_, *tree, out_);
  return true;
}

// Rewrites the command for Tree: "pick Intro" becomes "tree select Intro", as the word "select"
// alone belongs to drop-downs. The lookup with at() succeeds because Execute has found the command
// by the same word.
bool CHostShell::RowCommand(const Arguments& arguments) {
  if (arguments.size() < 2) return Fail(Commands().at(arguments[0]).usage);
  Arguments tree{"tree", arguments[0] == "pick" ? std::string("select") : arguments[0]};
  tree.insert(tree.end(), arguments.begin() + 1, arguments.end());
  return Tree(tree);
}

// Without words an empty answer is queued.
bool CHostShell::Answer(const Arguments& arguments) {
  root_.GetPrompts().QueueAnswer(Join(arguments, 1));
  return true;
}

bool CHostShell::CancelAt(const Arguments& arguments) {
  uint32_t step = 0;
  if (arguments.size() < 2 || !ParseNumber(arguments[1], step)) return Fail("cancel-at N");
  root_.GetPrompts().CancelAt(static_cast<int32_t>(step));
  return true;
}

// The state is kept with the prompts until the next "ctrl" command; Tree reads it when it selects
// a row.
bool CHostShell::Ctrl(const Arguments& arguments) {
  if (arguments.size() < 2 || (arguments[1] != "on" && arguments[1] != "off")) return Fail("ctrl on|off");
  root_.GetPrompts().SetCtrlDown(arguments[1] == "on");
  return true;
}

// Only sets the flag. Run still checks for an unanswered question before its loop ends.
bool CHostShell::QuitCommand(const Arguments& arguments) {
  (void)arguments;
  quit_ = true;
  return true;
}

}  // namespace vexo::host
