// The document commands of the host's shell.
#include <cerrno>
#include <charconv>
#include <cstring>

#include "host_shell.h"
#include "platform/host/document_file.h"
#include "platform/host/host_root.h"
#include "platform/os/code_page.h"

namespace vexo::host {

namespace {

// Decimal digits with an optional minus, over the whole text: "-3" passes, while "+3", "3x",
// "0x10" and an empty text fail. The value may be changed even on failure.
bool ParseInt(const std::string& text, int32_t& value) {
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size() && !text.empty();
}

// from_chars ignores the locale, so the decimal sign is a point everywhere; "12,5" fails at the
// comma.
bool ParseReal(const std::string& text, double& value) {
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size() && !text.empty();
}

// Joins the remaining words with single blanks, so that file names and texts with blanks need no
// quotes. Gives an empty text when no word is left.
std::string Rest(const std::vector<std::string>& words, size_t from) {
  std::string text;
  for (size_t i = from; i < words.size(); ++i) text += (i == from ? "" : " ") + words[i];
  return text;
}

}  // namespace

// The verbs "new", "open" and "front" come first because they must work without an open document
// or choose one by name; the verbs after the check on the front document act on that one.
bool CHostShell::Doc(const Arguments& arguments) {
  CDocumentList& documents = root_.GetDocuments();
  const std::string verb = arguments.size() >= 2 ? arguments[1] : "";
  if (verb == "new") {
    double width = 595.25, height = 841.85;
    // The preset size is replaced only when both numbers are given; with fewer words it stays. The
    // length test comes first and guards the access to the words.
    if (arguments.size() >= 4 &&
        (!ParseReal(arguments[2], width) || !ParseReal(arguments[3], height) || width <= 0 || height <= 0)) {
      return Fail("doc new W H needs two positive sizes in points");
    }
    out_ << "document " << documents.New(width, height)->name << "\n";
    return true;
  }
  if (verb == "open") {
    if (arguments.size() < 3) return Fail("doc open needs a file");
    std::string error;
    CHostDocument* document = documents.Open(Rest(arguments, 2), error);
    if (document == nullptr) return Fail(error);
    out_ << "document " << document->name << "\n";
    return true;
  }
  if (verb == "front") {
    CHostDocument* document = arguments.size() >= 3 ? documents.Find(Rest(arguments, 2)) : nullptr;
    if (document == nullptr) return Fail("no document \"" + Rest(arguments, 2) + "\"");
    documents.BringToFront(document);
    return true;
  }
  CHostDocument* front = documents.Front();
  if (front == nullptr) return Fail("no document is open");
  if (verb == "save") {
    // Without a file name the document goes back to its own path, which is empty as long as it is
    // untitled.
    const std::string path = arguments.size() >= 3 ? Rest(arguments, 2) : front->path;
    if (path.empty()) return Fail("doc save needs a file for an untitled document");
    // Library calls set errno on failure but don't clear it on success, so an old value could
    // otherwise be shown as the reason.
    errno = 0;
    if (!SaveDocument(*front, path)) {
      // Copied at once, since building the message may itself change errno. A reason of 0 leaves
      // the message without a cause.
      const int reason = errno;
      return Fail("cannot write " + path + (reason != 0 ? ": " + std::string(std::strerror(reason)) : std::string()));
    }
    return true;
  }
  if (verb == "close") return documents.Close(front);
  if (verb == "dump") {
    out_ << WriteDocumentXml(*front);
    return true;
  }
  return Fail("doc new|open|save|close|front|dump");
}

// Works on the frames of the front document; without a verb it lists them.
bool CHostShell::FrameCommand(const Arguments& arguments) {
  CHostDocument* document = root_.GetDocuments().Front();
  if (document == nullptr) return Fail("no document is open");
  const std::string verb = arguments.size() >= 2 ? arguments[1] : "list";
  if (verb == "new") {
    CRect bounds;
    // The order of the tests matters: the word count guards the access to the words, and the edges
    // are compared only after all four are parsed. Equal edges are refused, so a new frame has a
    // width and a height. The vertical values grow downwards.
    if (arguments.size() < 6 || !ParseReal(arguments[2], bounds.left) || !ParseReal(arguments[3], bounds.top) ||
        !ParseReal(arguments[4], bounds.right) || !ParseReal(arguments[5], bounds.bottom) ||
        bounds.right <= bounds.left || bounds.bottom <= bounds.top) {
      return Fail("frame new L T R B, in points, right of and below the corner");
    }
    // Story and frame are made in one sequence, so that a single undo takes both back.
    document->BeginSequence("New text frame");
    const UID story = document->CreateStory();
    const UID frame = document->CreateFrame(bounds, story);
    document->EndSequence();
    out_ << "frame " << frame << " story " << story << "\n";
    return true;
  }
  if (verb == "link" || verb == "delete") {
    int32_t first = 0, second = 0;
    // The second UID is parsed for "link" only; "delete" ignores further words.
    if (arguments.size() < 3 || !ParseInt(arguments[2], first) ||
        (verb == "link" && (arguments.size() < 4 || !ParseInt(arguments[3], second)))) {
      return Fail("frame link A B | frame delete UID");
    }
    const bool done = verb == "link" ? document->LinkFrames(static_cast<UID>(first), static_cast<UID>(second))
                                     : document->DeleteFrame(static_cast<UID>(first));
    return done || Fail("the frames cannot be " + std::string(verb == "link" ? "linked" : "deleted"));
  }
  if (verb == "list") {
    for (const auto& [uid, frame] : document->Frames()) {
      out_ << "frame " << uid << " (" << frame.bounds.left << ", " << frame.bounds.top << ", " << frame.bounds.right
           << ", " << frame.bounds.bottom << ")";
      // The story and the picture are printed only if the frame has them.
      if (frame.story != kInvalidUID) out_ << " story " << frame.story;
      if (!frame.picture.empty()) out_ << " picture " << frame.picture;
      out_ << "\n";
    }
    return true;
  }
  return Fail("frame new|link|delete|list");
}

bool CHostShell::Caret(const Arguments& arguments) {
  CHostDocument* document = root_.GetDocuments().Front();
  int32_t story = 0, index = 0;
  if (document == nullptr) return Fail("no document is open");
  if (arguments.size() < 3 || !ParseInt(arguments[1], story) || !ParseInt(arguments[2], index)) {
    return Fail("caret STORY INDEX");
  }
  const CStoryData* data = document->Story(static_cast<UID>(story));
  // The index must name an existing unit: a text of 5 units takes 0 to 4, and an empty one takes
  // none.
  if (data == nullptr || index < 0 || index >= static_cast<int32_t>(data->text.size())) {
    return Fail("no such story or index");
  }
  // A text selection with equal start and end is a caret.
  document->Select({CSelection::Kind::kText, static_cast<UID>(story), index, index, kInvalidUID});
  return true;
}

bool CHostShell::Range(const Arguments& arguments) {
  CHostDocument* document = root_.GetDocuments().Front();
  int32_t story = 0, start = 0, end = 0;
  if (document == nullptr) return Fail("no document is open");
  if (arguments.size() < 4 || !ParseInt(arguments[1], story) || !ParseInt(arguments[2], start) ||
      !ParseInt(arguments[3], end)) {
    return Fail("range STORY START END");
  }
  const CStoryData* data = document->Story(static_cast<UID>(story));
  // The end is the index behind the last selected unit, yet it must still lie inside the text:
  // with 5 units, 1 to 4 selects units 1, 2 and 3, and an end of 5 is refused. Equal start and end
  // pass and give a caret.
  if (data == nullptr || start < 0 || end < start || end >= static_cast<int32_t>(data->text.size())) {
    return Fail("no such story or range");
  }
  document->Select({CSelection::Kind::kText, static_cast<UID>(story), start, end, kInvalidUID});
  return true;
}

// Common path of typing, pasting and replacing: deletes the selected text, inserts the new one,
// lets the hook work on it and puts the caret behind it. With 3 to 7 selected and the text "ab", 4
// units go, 2 come in at 3, and the caret lands on 5.
bool CHostShell::InsertAtSelection(const std::string& text, TextCommand command) {
  CHostDocument* document = root_.GetDocuments().Front();
  if (document == nullptr) return Fail("no document is open");
  // A copy, because the edits below may change the document's own selection while its old bounds
  // are still needed.
  const CSelection selection = document->Selection();
  if (selection.kind != CSelection::Kind::kText) return Fail("no text is selected");
  // Story indexes count UTF-16 units, so the length is taken after the conversion: a character
  // outside the basic plane counts as 2.
  const std::u16string units = MultiByteToWide(text, CodePage::kUtf8);
  document->BeginSequence(command == TextCommand::kInsert  ? "Typing"
                          : command == TextCommand::kPaste ? "Paste"
                                                           : "Replace");
  // Deletes first, so that the insertion at the start index replaces the old text. A caret skips
  // this step, and a failed deletion skips all that follow.
  bool done = selection.end == selection.start ||
              document->DeleteText(selection.story, selection.start, selection.end - selection.start);
  // An empty text inserts nothing and still counts as done, so a command without words just
  // deletes the selection.
  done = done && (units.empty() || document->InsertText(selection.story, selection.start, units));
  const auto end = selection.start + static_cast<int32_t>(units.size());
  // The hook is optional. It runs before the sequence ends, so its own changes belong to the same
  // undo step as the text.
  if (done && root_.GetDocuments().post_process) {
    root_.GetDocuments().post_process(command, *document, selection.story, selection.start, end);
  }
  if (done) document->Select({CSelection::Kind::kText, selection.story, end, end, kInvalidUID});
  // Reached after a failure too, since nothing above returns early; each begun sequence must be
  // ended.
  document->EndSequence();
  return done || Fail("the selection cannot be changed");
}

// The three commands differ only in the kind they pass on, which names the undo step and is handed
// to the hook.
bool CHostShell::Type(const Arguments& arguments) {
  return InsertAtSelection(Rest(arguments, 1), TextCommand::kInsert);
}
bool CHostShell::Paste(const Arguments& arguments) {
  return InsertAtSelection(Rest(arguments, 1), TextCommand::kPaste);
}
bool CHostShell::Replace(const Arguments& arguments) {
  return InsertAtSelection(Rest(arguments, 1), TextCommand::kReplace);
}

// A selected element is deleted as a whole; for text, the selection or the units that follow the
// caret go.
bool CHostShell::Delete(const Arguments& arguments) {
  CHostDocument* document = root_.GetDocuments().Front();
  if (document == nullptr) return Fail("no document is open");
  CSelection selection = document->Selection();
  if (selection.kind == CSelection::Kind::kElement) {
    return document->DeleteElement(selection.element) || Fail("the element cannot be deleted");
  }
  if (selection.kind != CSelection::Kind::kText) return Fail("nothing is selected");
  int32_t count = selection.end - selection.start;
  // The typed number matters only at a caret: with 2 to 5 selected, 3 units go whatever it says. A
  // missing, unreadable or non-positive number becomes 1.
  if (count == 0 && (arguments.size() < 2 || !ParseInt(arguments[1], count) || count <= 0)) count = 1;
  if (!document->DeleteText(selection.story, selection.start, count)) return Fail("the text cannot be deleted");
  // The old end lies in text that is gone, so the selection shrinks to a caret at the start.
  selection.end = selection.start;
  document->Select(selection);
  return true;
}

// Handles "show" and "tag" before the UID is parsed, because they take none; the verbs after that
// share the UID in the third word.
bool CHostShell::Xml(const Arguments& arguments) {
  CHostDocument* document = root_.GetDocuments().Front();
  if (document == nullptr) return Fail("no document is open");
  const std::string verb = arguments.size() >= 2 ? arguments[1] : "show";
  int32_t uid = 0;
  if (verb == "show") {
    document->WalkElements(document->RootElement(), [&](const CElementData& element, int depth) {
      out_ << std::string(static_cast<size_t>(2 * depth), ' ') << element.uid << " " << element.tag;
      for (const auto& [key, value] : element.attributes) out_ << " " << key << "=\"" << value << "\"";
      // A negative start marks an element without a place in the text, so no range is printed for
      // it.
      if (element.start() >= 0) out_ << " [" << element.start() << ", " << element.end() << "]";
      out_ << "\n";
    });
    return true;
  }
  if (verb == "tag") {
    const CSelection selection = document->Selection();
    if (arguments.size() < 3 || selection.kind != CSelection::Kind::kText)
      return Fail("xml tag TAG over selected text");
    const UID element = document->TagRange(selection.story, selection.start, selection.end, arguments[2]);
    if (element == kInvalidUID) return Fail("the selection cannot be tagged \"" + arguments[2] + "\"");
    out_ << "element " << element << "\n";
    // The caret goes behind the new closing marker.
    const int32_t behind = document->Element(element)->end() + 1;
    // The index comes from the new element and not from the old selection, because the markers
    // added by tagging have moved the text.
    document->Select({CSelection::Kind::kText, selection.story, behind, behind, kInvalidUID});
    return true;
  }
  if (arguments.size() < 3 || !ParseInt(arguments[2], uid)) return Fail("xml " + verb + " UID");
  const auto element = static_cast<UID>(uid);
  if (verb == "untag") return document->Untag(element) || Fail("no element " + arguments[2]);
  if (verb == "delete") return document->DeleteElement(element) || Fail("no element " + arguments[2]);
  if (verb == "select") {
    // The element is looked up first, so that the selection never points to an unknown UID.
    if (document->Element(element) == nullptr) return Fail("no element " + arguments[2]);
    document->Select({CSelection::Kind::kElement, kInvalidUID, 0, 0, element});
    return true;
  }
  // The value is the rest of the line and may have blanks; with no words after the name it is
  // empty.
  if (verb == "attr" && arguments.size() >= 4) {
    return document->SetElementAttribute(element, arguments[3], Rest(arguments, 4)) ||
           Fail("the attribute cannot be set");
  }
  return Fail("xml tag|untag|delete|attr|select|show");
}

bool CHostShell::Focus(const Arguments& arguments) {
  CHostDocument* document = root_.GetDocuments().Front();
  if (document == nullptr) return Fail("no document is open");
  if (arguments.size() < 2 || (arguments[1] != "text" && arguments[1] != "structure")) {
    return Fail("focus text|structure");
  }
  // The focus is kept in the document, so it changes for the front one only.
  document->text_focus = arguments[1] == "text";
  return true;
}

bool CHostShell::SelectionCommand(const Arguments& /*arguments*/) {
  CHostDocument* document = root_.GetDocuments().Front();
  if (document == nullptr) return Fail("no document is open");
  const CSelection& selection = document->Selection();
  switch (selection.kind) {
    case CSelection::Kind::kNone:
      out_ << "selection: none\n";
      break;
    case CSelection::Kind::kText: {
      const CStoryData* story = document->Story(selection.story);
      std::u16string text;
      // The text as a reader sees it: element markers are left out.
      if (story != nullptr) {
        // The end is also held against the text's length, so a selection that reaches beyond the
        // text stops at its last unit.
        for (int32_t i = selection.start; i < selection.end && i < static_cast<int32_t>(story->text.size()); ++i) {
          if (story->text[static_cast<size_t>(i)] != u'\uFEFF') text += story->text[static_cast<size_t>(i)];
        }
      }
      // The indexes still count the markers left out of the text: a range of 4 units with one
      // marker prints 3 units.
      out_ << "selection: text " << selection.story << " " << selection.start << " " << selection.end << " \""
           << WideToMultiByte(text, CodePage::kUtf8) << "\"\n";
      break;
    }
    case CSelection::Kind::kElement: {
      const CElementData* element = document->Element(selection.element);
      // An element that is no longer found is still printed by its UID, with an empty tag.
      out_ << "selection: element " << selection.element << " " << (element == nullptr ? "" : element->tag) << "\n";
      break;
    }
  }
  return true;
}

// Undo and redo work on the front document alone; a false result is reported as nothing left to
// take back or do again.
bool CHostShell::UndoCommand(const Arguments& /*arguments*/) {
  CHostDocument* document = root_.GetDocuments().Front();
  if (document == nullptr) return Fail("no document is open");
  return document->Undo() || Fail("nothing to undo");
}

bool CHostShell::RedoCommand(const Arguments& /*arguments*/) {
  CHostDocument* document = root_.GetDocuments().Front();
  if (document == nullptr) return Fail("no document is open");
  return document->Redo() || Fail("nothing to redo");
}

}  // namespace vexo::host
