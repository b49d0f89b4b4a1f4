#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <istream>
#include <ostream>
#include <string>
#include <vector>

#include "platform/host/document.h"
#include "platform/host/host_object.h"
#include "platform/host/widget.h"

namespace vexo::host {

// The host's plug-in base classes for the roles that the host asks for.

class CHostPlugIn {
 public:
  virtual ~CHostPlugIn() = default;
  // Called once with the root object; the plug-in registers its
  // implementations with the root's registry (interface 0x104).
  virtual void Register(IHostUnknown* root) = 0;
  [[nodiscard]] virtual const struct PlugInResources& GetResources() const = 0;
};

// Interface 0x149.
class CStartupShutdownService : public CHostInterface {
 public:
  using CHostInterface::CHostInterface;
  virtual void PluginStartup() = 0;
  virtual void PluginShutdown() = 0;
};

struct ActionState {
  ActionID action;
  bool enabled = true;
  bool checked = false;
};

// Interface 0xD201: carries out and judges the plug-in's menu actions.
class CActionComponent : public CHostInterface {
 public:
  using CHostInterface::CHostInterface;
  virtual void DoAction(ActionID action) = 0;
  virtual void UpdateActionStates(std::vector<ActionState>& states) = 0;
};

// Interface 0x62A.
class CDialogController : public CHostInterface {
 public:
  using CHostInterface::CHostInterface;
  virtual void InitializeDialogFields() {}
  // The widget whose content is wrong, or an invalid ID when all is well.
  virtual WidgetID ValidateDialogFields() { return WidgetID{}; }
  virtual void ApplyDialogFields(WidgetID widget) { (void)widget; }
  [[nodiscard]] CWidget* GetDialogWidget() const { return dynamic_cast<CWidget*>(GetOwner()); }
};

// Interface 0x11A of a dialog: the host's part attaches to the OK and Cancel
// buttons and closes the dialog on them.
class CDialogObserver : public CObserver {
 public:
  using CObserver::CObserver;
  void AutoAttach() override;
  void AutoDetach() override;
  void Update(MessageID change, CSubject* subject, ProtocolID protocol, void* data) override;
  [[nodiscard]] CWidget* GetDialogWidget() const { return dynamic_cast<CWidget*>(GetOwner()); }
  void AttachToWidget(WidgetID widget, ProtocolID protocol);
  void DetachFromWidget(WidgetID widget, ProtocolID protocol);
};

// Interface 0x7502 of a tree row: what the row hands over when it is
// dragged. The host asks WillDrag, then the content with its flavour, then
// tells the end of the drag.
class CDragDropSource : public CHostInterface {
 public:
  using CHostInterface::CHostInterface;
  virtual bool WillDrag() = 0;
  // The content's flavour (its kind) and the content itself.
  virtual bool DoAddDragContent(std::string& flavour, std::string& content) = 0;
  virtual void DoEndDrag(bool dropped) = 0;
};

// Runs a drag of the widget's source and prints its flavour; false when the
// widget has no source or the source refuses.
bool RunDrag(CWidget& row, std::ostream& out);

// Interface 0x124 of a service class: the signals whose responder it offers.
class CServiceProvider : public CHostInterface {
 public:
  using CHostInterface::CHostInterface;
  [[nodiscard]] virtual std::string GetName() const = 0;
  [[nodiscard]] virtual MessageID GetDefaultServiceID() const = 0;
  [[nodiscard]] virtual std::vector<MessageID> GetServiceIDs() const = 0;
};

// What a signal tells its responder: the document, and the story of a
// story signal.
struct CSignalData {
  MessageID service;
  CHostDocument* document = nullptr;
  UID story = kInvalidUID;
};

// Interface 0x169 of a service class: answers the signals of its provider.
class CResponder : public CHostInterface {
 public:
  using CHostInterface::CHostInterface;
  virtual void Respond(const CSignalData& signal) = 0;
};

// Interface 0x223: runs after the host's own step of a text command; the
// host's default does nothing.
class CTextCommandPostProcess : public CHostInterface {
 public:
  using CHostInterface::CHostInterface;
  virtual void PostProcess(TextCommand command, CHostDocument& document, UID story, int32_t start, int32_t end) {
    (void)command;
    (void)document;
    (void)story;
    (void)start;
    (void)end;
  }
};

// Interface 0x601 of a panel: the size limits of the panel.
class CPanelView : public CHostInterface {
 public:
  using CHostInterface::CHostInterface;
  // Brings the wanted frame within the panel's limits.
  virtual Frame ConstrainFrame(const Frame& wanted) { return wanted; }
};

// The answers that a person would give, queued by the host's driver, and the
// printing of what the host shows.
class CHostPrompts {
 public:
  explicit CHostPrompts(std::ostream& out) : out_(&out) {}

  void QueueAnswer(const std::string& answer) { answers_.push_back(answer); }
  // Where a question without a queued answer asks for one, a line of its
  // own: the terminal's commands. Null (a script) leaves it unanswered.
  void AskAt(std::istream* in) { ask_ = in; }
  [[nodiscard]] bool HasUnansweredQuestion() const { return unanswered_; }
  void ClearUnansweredQuestion() { unanswered_ = false; }
  [[nodiscard]] std::ostream& Out() const { return *out_; }

  // Shows a message; with more than one button it takes the next answer,
  // a button's text or its number from 1, asking for it when none is queued
  // and it may ask. Returns the button's index; 0 when no answer came (and
  // the question counts as unanswered).
  // A wrong answer is named and the question asked again. `also` holds, button
  // by button, a second name that answers it (the host's English name of a
  // button shown in another language).
  int32_t Alert(const std::string& text, const std::vector<std::string>& buttons,
                const std::vector<std::string>& also = {});
  // A file or folder chooser: the next answer is the path, "cancel" cancels.
  bool ChooseFile(const std::string& title, std::string& path);
  bool ChooseFolder(const std::string& title, std::string& path);

  // The progress bar: positions are logged; reaching the scripted step
  // cancels.
  void CancelAt(int32_t step) { cancel_at_ = step; }
  void StartProgress(const std::string& caption, const std::string& text, int32_t range);
  // False once cancelled.
  bool SetProgress(int32_t position);
  void EndProgress();
  [[nodiscard]] bool ProgressCancelled() const { return cancelled_; }
  [[nodiscard]] const std::vector<int32_t>& GetProgressLog() const { return progress_log_; }
  void SetTerminal(bool terminal) { terminal_ = terminal; }

  void SetCtrlDown(bool down) { ctrl_down_ = down; }
  [[nodiscard]] bool IsCtrlDown() const { return ctrl_down_; }

 private:
  bool TakeAnswer(std::string& answer);

  std::ostream* out_;
  std::istream* ask_ = nullptr;
  std::deque<std::string> answers_;
  bool unanswered_ = false;
  int32_t cancel_at_ = -1;
  int32_t range_ = 1000;
  bool cancelled_ = false;
  bool terminal_ = false;
  std::vector<int32_t> progress_log_;
  bool ctrl_down_ = false;
};

// Alerts as plug-ins show them, through the root's prompts; texts come
// translated or marked as not to be translated by the caller.
class CAlert {
 public:
  static void InformationAlert(const std::string& text);
  static void WarningAlert(const std::string& text);
  // The chosen button's index from 1; 0 when no answer came.
  static int32_t ModalAlert(const std::string& text, const std::vector<std::string>& buttons);
};

// The system's message box without a caption, with the stop icon, modal to
// the whole system; it waits for its one button.
void ShowStopMessageBox(const std::string& text);

// A progress bar of positions between a minimum and a maximum with a cancel
// button; it closes when it goes.
class RangeProgressBar {
 public:
  RangeProgressBar(const std::string& title, const std::string& task_text, int32_t minimum, int32_t maximum);
  ~RangeProgressBar();
  RangeProgressBar(const RangeProgressBar&) = delete;
  RangeProgressBar& operator=(const RangeProgressBar&) = delete;

  void SetPosition(int32_t position);
  [[nodiscard]] bool WasCancelled() const;
  void Abort();

 private:
  bool open_ = true;
};

}  // namespace vexo::host
