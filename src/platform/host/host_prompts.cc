/*
 * Stands in for the user in alerts, file and folder dialogs, progress bars and drags, writing each
 * exchange out as text. Questions take their answers through TakeAnswer, from a queue first and
 * then from an input stream if there is one. CAlert, ShowStopMessageBox and RangeProgressBar are
 * thin fronts that reach the shared CHostPrompts through GetHostRoot and do without it when there
 * is no root. Progress runs from StartProgress over SetProgress to EndProgress.
 */
#include <algorithm>
#include <charconv>
#include <istream>
#include <string>

#include "platform/host/host_root.h"
#include "platform/host/host_services.h"

namespace vexo::host {
namespace {

// A button answers to its name in any letter case of its ASCII letters.
bool NamesButton(const std::string& answer, const std::string& button) {
  // Both ends are given for both texts, so lengths must agree too: "ok" names "OK", but "o" does
  // not.
  return std::equal(answer.begin(), answer.end(), button.begin(), button.end(), [](char a, char b) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return lower(a) == lower(b);
  });
}

}  // namespace

bool CHostPrompts::TakeAnswer(std::string& answer) {
  // Queued answers go first; the stream is asked only once the queue is empty. At the end of the
  // stream control falls through and the question counts as unanswered.
  if (answers_.empty() && ask_ != nullptr) {
    Out() << "  answer: " << std::flush;
    if (std::getline(*ask_, answer)) {
      // getline leaves the carriage return of a CRLF line in place, and with it no button name
      // would match.
      if (!answer.empty() && answer.back() == '\r') answer.pop_back();
      return true;
    }
  }
  if (answers_.empty()) {
    unanswered_ = true;
    return false;
  }
  answer = answers_.front();
  answers_.pop_front();
  return true;
}

int32_t CHostPrompts::Alert(const std::string& text, const std::vector<std::string>& buttons,
                            const std::vector<std::string>& also) {
  Out() << "alert: " << text;
  if (!buttons.empty()) {
    Out() << " [";
    for (size_t i = 0; i < buttons.size(); ++i) Out() << (i == 0 ? "" : " / ") << buttons[i];
    Out() << "]";
  }
  Out() << "\n";
  // With no choice to make, no answer is taken, so the queue stays in step with the real
  // questions.
  if (buttons.size() <= 1) return 1;
  std::string answer;
  while (TakeAnswer(answer)) {
    for (size_t i = 0; i < buttons.size(); ++i) {
      // The second list runs parallel to the buttons and may be shorter. Names are tried before
      // numbers.
      if (NamesButton(answer, buttons[i]) || (i < also.size() && NamesButton(answer, also[i]))) {
        return static_cast<int32_t>(i) + 1;
      }
    }
    int32_t number = 0;
    // The whole answer has to be a number in range: with 3 buttons "2" gives 2, while "2x", "4"
    // and an empty answer lead to another round with the next answer.
    const auto [end, error] = std::from_chars(answer.data(), answer.data() + answer.size(), number);
    if (error == std::errc() && end == answer.data() + answer.size() && number >= 1 &&
        static_cast<size_t>(number) <= buttons.size()) {
      return number;
    }
    Out() << "  (answer \"" << answer << "\" names no button; the question is asked again)\n";
  }
  Out() << "  (no answer queued)\n";
  return 0;
}

bool CHostPrompts::ChooseFile(const std::string& title, std::string& path) {
  Out() << "file dialog: " << title << "\n";
  std::string answer;
  if (!TakeAnswer(answer)) {
    Out() << "  (no answer queued)\n";
    return false;
  }
  // Unlike a button name, this word counts only in lower case. The path is written only when the
  // result is true.
  if (answer == "cancel") return false;
  path = answer;
  return true;
}

bool CHostPrompts::ChooseFolder(const std::string& title, std::string& path) {
  Out() << "folder dialog: " << title << "\n";
  std::string answer;
  if (!TakeAnswer(answer)) {
    Out() << "  (no answer queued)\n";
    return false;
  }
  if (answer == "cancel") return false;
  path = answer;
  return true;
}

void CHostPrompts::StartProgress(const std::string& caption, const std::string& text, int32_t range) {
  // SetProgress divides by the range, so it must be at least 1.
  range_ = range > 0 ? range : 1;
  cancelled_ = false;
  progress_log_.clear();
  Out() << "progress: " << caption << ": " << text << "\n";
}

bool CHostPrompts::SetProgress(int32_t position) {
  progress_log_.push_back(position);
  if (terminal_) {
    constexpr int32_t kWidth = 40;
    // Position 25 of 100 fills 25 * 40 / 100 = 10 places. The clamp keeps the result within 0 to
    // 40, so the padding length never goes negative.
    const int32_t filled = std::clamp(position, 0, range_) * kWidth / range_;
    Out() << "\r[" << std::string(static_cast<size_t>(filled), '#') << std::string(kWidth - filled, ' ') << "] "
          << position << std::flush;
  }
  // The limit counts calls, not positions: 3 cancels at the third call, and a negative value never
  // cancels. Testing cancelled_ keeps the message from appearing twice.
  if (cancel_at_ >= 0 && static_cast<int32_t>(progress_log_.size()) >= cancel_at_ && !cancelled_) {
    cancelled_ = true;
    if (terminal_) Out() << "\n";
    Out() << "progress: cancelled at step " << progress_log_.size() << "\n";
  }
  return !cancelled_;
}

void CHostPrompts::EndProgress() {
  if (terminal_) Out() << "\n";
  Out() << "progress: " << progress_log_.size() << " steps";
  if (!progress_log_.empty()) Out() << ", last " << progress_log_.back();
  Out() << "\n";
  // The planned cancellation ends with this progress run and does not reach the next. cancelled_
  // stays set, so WasCancelled still answers afterwards.
  cancel_at_ = -1;
}

bool RunDrag(CWidget& row, std::ostream& out) {
  auto* source = row.FindAs<CDragDropSource>(InterfaceID{0x7502});
  if (source == nullptr || !source->WillDrag()) return false;
  std::string flavour;
  std::string content;
  const bool added = source->DoAddDragContent(flavour, content);
  if (added) out << "drag: flavour " << flavour << ": " << content << "\n";
  // Once WillDrag has agreed, the source hears of the end even if it gave no content.
  source->DoEndDrag(added);
  return added;
}

void CAlert::InformationAlert(const std::string& text) {
  if (CHostRoot* root = GetHostRoot()) root->GetPrompts().Alert(text, {"OK"});
}

void CAlert::WarningAlert(const std::string& text) {
  if (CHostRoot* root = GetHostRoot()) root->GetPrompts().Alert(text, {"OK"});
}

void ShowStopMessageBox(const std::string& text) {
  if (CHostRoot* root = GetHostRoot()) root->GetPrompts().Alert("(stop) " + text, {"OK"});
}

namespace {

// The host's own button names in German, the language that it speaks besides
// English.
struct StockButton {
  Language language;
  const char* english;
  const char* shown;
};

constexpr StockButton kStockButtons[] = {
    {Language::kGerman, "Yes", "Ja"},
    {Language::kGerman, "No", "Nein"},
    {Language::kGerman, "Cancel", "Abbrechen"},
};

std::string ShownButton(int32_t language, const std::string& button) {
  for (const StockButton& stock : kStockButtons) {
    if (static_cast<int32_t>(stock.language) == language && button == stock.english) return stock.shown;
  }
  return button;
}

}  // namespace

int32_t CAlert::ModalAlert(const std::string& text, const std::vector<std::string>& buttons) {
  CHostRoot* root = GetHostRoot();
  if (root == nullptr) return 0;
  std::vector<std::string> shown;
  shown.reserve(buttons.size());
  for (const std::string& button : buttons) shown.push_back(ShownButton(root->GetLanguage(), button));
  // The untranslated names go along as second names: in German both "Ja" and "Yes" pick a first
  // button "Yes", and the caller gets 1 either way.
  return root->GetPrompts().Alert(text, shown, buttons);
}

RangeProgressBar::RangeProgressBar(const std::string& title, const std::string& task_text, int32_t minimum,
                                   int32_t maximum) {
  // Both ends count: 0 to 9 makes a range of 10.
  if (CHostRoot* root = GetHostRoot()) root->GetPrompts().StartProgress(title, task_text, maximum - minimum + 1);
}

RangeProgressBar::~RangeProgressBar() { Abort(); }

void RangeProgressBar::SetPosition(int32_t position) {
  if (CHostRoot* root = GetHostRoot(); open_ && root != nullptr) root->GetPrompts().SetProgress(position);
}

bool RangeProgressBar::WasCancelled() const {
  // The answer comes from the shared prompts, not from this bar, so the next StartProgress resets
  // it.
  const CHostRoot* root = GetHostRoot();
  return root != nullptr && root->GetPrompts().ProgressCancelled();
}

void RangeProgressBar::Abort() {
  // The destructor calls this as well; without the check, a bar already aborted would end the
  // progress a second time.
  if (!open_) return;
  open_ = false;
  if (CHostRoot* root = GetHostRoot()) root->GetPrompts().EndProgress();
}

}  // namespace vexo::host
