#pragma once

#include <functional>
#include <istream>
#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace vexo::host {

enum class TextCommand;
class CHostRoot;
class CWidget;

// The commands a person or a script gives the host. A script stops at the
// first unknown command, refused command or unanswered question.
class CHostShell {
 public:
  CHostShell(CHostRoot& root, std::istream& in, std::ostream& out, std::ostream& errors, bool script);

  // Runs commands until "quit" or the end of the input, or, with a
  // condition, until it holds. False when the input ended first.
  bool Run(const std::function<bool()>& done = {});
  [[nodiscard]] bool Failed() const { return failed_; }
  [[nodiscard]] bool Quit() const { return quit_; }

 private:
  using Arguments = std::vector<std::string>;
  struct Command {
    const char* usage;
    const char* help;
    bool (CHostShell::*run)(const Arguments& arguments);
  };
  static const std::map<std::string, Command>& Commands();

  bool Execute(const std::string& line);
  bool Fail(const std::string& reason);

  bool Help(const Arguments& arguments);
  bool Menu(const Arguments& arguments);
  bool Action(const Arguments& arguments);
  bool Panel(const Arguments& arguments);
  bool Show(const Arguments& arguments);
  bool Click(const Arguments& arguments);
  bool Check(const Arguments& arguments);
  bool Select(const Arguments& arguments);
  bool Set(const Arguments& arguments);
  bool Tree(const Arguments& arguments);
  // The tree's row commands, on the first tree of the front window.
  bool RowCommand(const Arguments& arguments);
  bool Answer(const Arguments& arguments);
  bool CancelAt(const Arguments& arguments);
  bool Ctrl(const Arguments& arguments);
  bool QuitCommand(const Arguments& arguments);
  bool Doc(const Arguments& arguments);
  bool FrameCommand(const Arguments& arguments);
  bool Caret(const Arguments& arguments);
  bool Range(const Arguments& arguments);
  bool Type(const Arguments& arguments);
  bool Delete(const Arguments& arguments);
  bool Paste(const Arguments& arguments);
  bool Replace(const Arguments& arguments);
  bool Xml(const Arguments& arguments);
  bool Focus(const Arguments& arguments);
  bool SelectionCommand(const Arguments& arguments);
  bool UndoCommand(const Arguments& arguments);
  bool RedoCommand(const Arguments& arguments);
  bool InsertAtSelection(const std::string& text, TextCommand command);

  // The widget of the front dialog, else of the panel, named by its ID, its
  // ID's name or its visible text; a label names the widget after it.
  CWidget* FindWidget(const std::string& name);
  [[nodiscard]] CWidget* FrontWindow() const;
  [[nodiscard]] std::string MenuPath(const std::string& name) const;

  CHostRoot& root_;
  std::istream& in_;
  std::ostream& out_;
  std::ostream& errors_;
  bool script_;
  int line_number_ = 0;
  bool failed_ = false;
  bool quit_ = false;
};

}  // namespace vexo::host
