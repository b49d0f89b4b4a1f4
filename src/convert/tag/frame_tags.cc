// Positioned text frames, shaded boxes, lines and check boxes.
#include <atomic>

#include "convert/tag/tag_convert_worker.h"

namespace vexo {

namespace {

// Builds text frames, shaded boxes, lines and check boxes from the measures and words in their
// tags. OnFrame opens a style scope that lasts until the closing tag, where CloseScope drops it
// and the output moves back to the body. Frames without a name get one from this counter, which
// all workers in the process share; it is atomic so that workers on different threads never draw
// the same number.
std::atomic<int64_t> frame_counter{0};

// Returns the code of the first listed word found anywhere in value, so the order of the list
// settles values that hold several. For align, "right" gives 3, and a value without a listed word
// gives the fallback 1.
int32_t FirstWord(const std::string& value, std::initializer_list<std::pair<const char*, int32_t>> words,
                  int32_t otherwise) {
  for (const auto& [word, code] : words) {
    if (ContainsNoCase(value, word)) return code;
  }
  return otherwise;
}

}  // namespace

std::string CTagConvertWorker::NextFrameName() { return "$$Vexo" + std::to_string(++frame_counter); }

bool CTagConvertWorker::OnFrame(const CTagAttributes& tag, const CTagRecord& record) {
  if (!Output()) return true;
  CConvertWorkerTo* out = output();
  // Runs before the kind is known, so closing and break tags without a name also use up a number
  // and generated names can skip some.
  const std::string frame = tag.Has("name=") ? tag.Part("name=") : NextFrameName();
  if (tag.Has("overset=")) {
    // A test creates no frame. The result goes into the map that the form field tags read through
    // valid= and novalid=.
    field_fit_states_[tag.Part("overset=")] = CTypedValue(out->IsFrameOverflowing(frame));
    return true;
  }
  if (record.kind == 45) return out->BreakFrame();
  if (record.kind == 44) {
    // Drops the scope that the opening tag pushed, before the output leaves the frame.
    CloseScope();
    return out->MoveToBody(2, 0);
  }
  // Pushed before the frame is created and kept even if creation fails, so that the closing tag
  // always has a scope to pop.
  style_manager().PushNormalScope();
  const int32_t wrap = tag.Has("wrap=")
                           ? FirstWord(tag.Part("wrap="),
                                       {{"nowrap", 1}, {"around", 2}, {"contour", 3}, {"jobject", 4}, {"jnext", 5}}, 1)
                           : 1;
  const std::string join = tag.Part("join=");
  const int32_t left = Length(tag, "left=", -1);
  const int32_t top = Length(tag, "top=", -1);
  int32_t width = Length(tag, "width=", -1);
  const int32_t height = Length(tag, "height=", -1);
  const int32_t border = Length(tag, "borderwidth=", 0);
  // The color is -1 when the tag mentions no border. A borderwidth= without a color gives 0
  // instead, so the border is drawn with a real color value.
  int32_t border_color = -1;
  if (tag.Has("bordercolor=")) {
    border_color = ParseColor(tag.Whole("bordercolor=")).ToRGB();
  } else if (tag.Has("borderwidth=")) {
    border_color = 0;
  }
  const int32_t background = tag.Has("bgcolor=") ? ParseColor(tag.Whole("bgcolor=")).ToRGB() : -1;
  const int32_t align = FirstWord(tag.Part("align="), {{"left", 1}, {"middle", 2}, {"right", 3}}, 1);
  // The codes do not follow the order on the page: top is 3, middle 1 and bottom 2, with top as
  // the fallback.
  const int32_t valign = FirstWord(tag.Part("valign="), {{"top", 3}, {"middle", 1}, {"bottom", 2}}, 3);
  const int32_t ypos = tag.Has("ypos=") ? FirstWord(tag.Part("ypos="), {{"page", 0}, {"paragraph", 2}}, 1) : 1;
  const int32_t rotate = ParseInteger(tag.Part("rotate="));
  // A missing width arrives as -1, and like zero or a negative one it becomes 30 in the current
  // unit. The height has no such default and goes on as -1.
  if (width < 1) width = ParseLength("30", unit_);
  const bool ok = out->CreateTextFrame(frame, join, left, top, width, height, valign, align, ypos, border,
                                       CColorValue(border_color), CColorValue(background), wrap, rotate) != 0;
  // Columns are set by frame name, so this has to follow CreateTextFrame.
  if (tag.Has("columns=") && !frame.empty()) {
    out->SetFrameColumns(frame, ParseInteger(tag.Part("columns=")), Length(tag, "colwidth=", -1),
                         Length(tag, "gutter=", -1));
  }
  // Completes what OpenScope does in one go: with the selection saved and Normal applied,
  // CloseScope can undo this opening like that of a header.
  SaveSelection();
  style_manager().SelectStyle("Normal");
  ApplyStyle(StyleEvent::kParagraphStyle, Current());
  return ok;
}

bool CTagConvertWorker::OnBox(const CTagAttributes& tag, const CTagRecord& record) {
  if (!Output()) return true;
  CConvertWorkerTo* out = output();
  if (record.kind == 42) return out->EndTable(-1);
  const CColorValue color = ParseRgbColor(tag.Has("bgcolor=") ? tag.Whole("bgcolor=") : std::string("gray-10"));
  // The box is a table of one row and one column; kind 42 ends that table.
  const int32_t id = out->CreateTable(1, 1);
  // Leaves before the current table, row and column are changed.
  if (id < 0) return false;
  // Makes the single cell current, so that what follows the tag goes into the box.
  out->SetCurrentTable(id);
  out->SetCurrentRow(1);
  out->SetCurrentColumn(1);
  out->SetCellColor(out->GetCurrentTable(), 1, 1, color);
  out->SetCellBorderWidth(out->GetCurrentTable(), 1, 1, 10, 10, 10, 10);
  return false;
}

bool CTagConvertWorker::OnLine(const CTagAttributes& tag, const CTagRecord&) {
  if (!Output()) return true;
  const CColorValue color = ParseRgbColor(tag.Has("color=") ? tag.Whole("color=") : std::string("black"));
  // Coordinates left out are passed as -1 and a missing thickness as 20.
  return output()->DrawLine(Length(tag, "x1=", -1), Length(tag, "y1=", -1), Length(tag, "x2=", -1),
                            Length(tag, "y2=", -1), Length(tag, "thick=", 20), color);
}

bool CTagConvertWorker::OnCheckBox(const CTagAttributes& tag, const CTagRecord&) {
  if (!Output()) return true;
  if (!tag.Has("value=")) return false;
  CConvertWorkerTo* out = output();
  const bool ticked = ContainsNoCase(tag.Part("value="), "True");
  // Output kinds other than 0 get a symbol field; kind 0 gets a picture loaded from the
  // application's folder.
  if (out->GetOutputKind() != 0) return out->InsertField(ticked ? "<field symbol=254>" : "<field symbol=111>");
  std::string folder;
  GetApplicationDirectory(folder);
  // The parts are joined without a separator, so folder has to end in one.
  const std::string path = folder + (ticked ? "chkboxYes.jpg" : "chkboxNo.jpg");
  if (!FileExists(path)) {
    // A missing picture leaves a visible message in the document as well as returning false.
    out->InsertText("<Error: missing 'chkboxyes(no).jpg'>", 2);
    return false;
  }
  return out->InsertImage(path, -1.0f, -1.0f, 100, 0);
}

}  // namespace vexo
