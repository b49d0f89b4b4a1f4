/*
 * Puts things other than plain text into a text area: pictures, bands, tables and frames. Each
 * goes in either as a run on the last line, which takes part in the line layout, or as a rectangle
 * kept in placed_, around which Reflow lays the text; an anchored frame has both a run and an
 * entry there. Tables are found again later through the id on their run, and anchored frames are
 * moved by walking the lines from the top. Heights grow downward from GetTextTop(), so a lower
 * position is a smaller y. content_height_, the paragraph heights and the line heights have to
 * change together, because the position of a new table or frame is worked out from them.
 */
#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "pdf/document/pdf_document.h"
#include "pdf/fonts/pdf_font.h"
#include "pdf/layout/drawing.h"
#include "pdf/layout/image_record.h"
#include "pdf/layout/table.h"
#include "pdf/layout/text_area.h"
#include "pdf/layout/text_area_detail.h"
#include "pdf/writer/annotation.h"
#include "pdf/writer/page_writer.h"
#include "pdf/writer/pdf_format.h"

// Placed objects: pictures, obstacles, anchored frames, bands and tables.

namespace vexo::pdf {

// ---- Pictures ----

namespace {

// Natural size in twips: whole points at the picture's resolution.
std::pair<int, int> NaturalSize(const PdfImageRecord& image, float scale_x, float scale_y) {
  // A resolution of zero or less counts as 72, which makes one pixel one point.
  const double x_dpi = image.x_resolution > 0 ? image.x_resolution : 72;
  const double y_dpi = image.y_resolution > 0 ? image.y_resolution : 72;
  // Rounding happens in points, before the change to twips, so the result is a multiple of 20
  // unless it is held to the bound. 300 pixels at 150 dpi and scale 1 give 144 points, or 2880
  // twips.
  const double width = std::round(image.width / (x_dpi / 72.0) * scale_x);
  const double height = std::round(image.height / (y_dpi / 72.0) * scale_y);
  return {SaturatedTwips(width * 20), SaturatedTwips(height * 20)};
}

}  // namespace

// The greatest height a picture may have here. A table cell is measured against the page's body
// area, or the page itself if there is no body, and a frame against the distance from its text top
// to the bottom of the media box. Other kinds use their own text height. Without a page the answer
// is the layout's bound, which in effect sets no limit.
int CPdfTextArea::MostTextHeight() const {
  const CPdfPage* page = document_ != nullptr ? document_->GetPage(GetPageNumber()) : nullptr;
  if (page == nullptr) return kMaxLayoutTwips;
  int64_t most = GetTextHeight();
  if (kind_ == AreaKind::kTableCell) {
    const CPdfTextArea* body = page->GetBodyArea();
    most = body != nullptr ? body->GetTextHeight() : page->GetHeight();
  } else if (kind_ == AreaKind::kFrame) {
    most = int64_t{GetTextTop()} - page->GetMediaBox().bottom;
  }
  // A frame whose text top lies below the page's bottom edge gives a negative distance, which
  // becomes 0 here.
  return static_cast<int>(std::clamp<int64_t>(most, 0, kMaxLayoutTwips));
}

// Tests the size with its gaps against the width given by the caller and against MostTextHeight().
// A refusal is reported to the document under the picture's path, so call this once per insertion
// and only with a document set.
bool CPdfTextArea::PictureFits(int image_index, int total_width, int total_height, int64_t room) const {
  // A turned area lays its text out across the page, in a rectangle that
  // grows for it: neither of its sides is the page's.
  if (orientation_ == 2 || orientation_ == 3 || rotated_on_page_) return true;
  if (total_width <= room && total_height <= MostTextHeight()) return true;
  if (const PdfImageRecord* image = document_->GetImage(image_index)) document_->NoteLeftOutPicture(image->path);
  return false;
}

// lines.size() is the index the next line will get, so the indent taken off is that line's and not
// the current one's.
int64_t CPdfTextArea::NextLineRoom(const TextParagraph& paragraph) const {
  return int64_t{AvailableWidth(paragraph)} - paragraph.FirstLineIndent(paragraph.lines.size());
}

// Returns 0 when there is no document, no name or no picture record. A side that is zero or
// negative is derived from the other so that the proportions hold, and if both are, the natural
// size is used.
int CPdfTextArea::InsertImage(const char* name, int x, int y, int width, int height, int gap_left, int gap_right,
                              int gap_top, int gap_bottom, int inline_flag) {
  if (document_ == nullptr || name == nullptr || *name == '\0') return 0;
  const PdfImageRecord* image = document_->AddImage(name);
  if (image == nullptr) return 0;
  const auto [natural_width, natural_height] = NaturalSize(*image, 1, 1);
  if (width <= 0 && height <= 0) {
    width = natural_width, height = natural_height;
  } else if (width <= 0) {
    // With a natural size of 2880 by 1440 and a height of 720, the width becomes 720 * 2880 / 1440
    // = 1440. The test for a zero natural height avoids a division by zero.
    width = natural_height > 0
                ? SaturatedTwips(std::round(static_cast<double>(height) * natural_width / natural_height))
                : 0;
  } else if (height <= 0) {
    height =
        natural_width > 0 ? SaturatedTwips(std::round(static_cast<double>(width) * natural_height / natural_width)) : 0;
  }
  // The gaps change order here: they arrive as left, right, top, bottom and are passed on as left,
  // top, bottom, right.
  return PlaceImage(image->index, x, y, width, height, {gap_left, gap_top, gap_bottom, gap_right}, inline_flag);
}

int CPdfTextArea::InsertImageScaled(const char* name, int x, int y, float scale_x, float scale_y, int gap_left,
                                    int gap_right, int gap_top, int gap_bottom, int inline_flag) {
  if (document_ == nullptr || name == nullptr || *name == '\0') return 0;
  const PdfImageRecord* image = document_->AddImage(name);
  if (image == nullptr) return 0;
  // The scales are percentages: 50 becomes 0.5, half the natural size.
  const auto [width, height] = NaturalSize(*image, scale_x * 0.01f, scale_y * 0.01f);
  return PlaceImage(image->index, x, y, width, height, {gap_left, gap_top, gap_bottom, gap_right}, inline_flag);
}

// Places a picture either beside the flow, at an offset from the text's top left corner, or inline
// as a run on the last line. A picture that does not fit is left out and the result is still 1;
// PictureFits has told the document by then.
int CPdfTextArea::PlaceImage(int index, int x, int y, int width, int height, const std::array<int, 4>& given_gaps,
                             int inline_flag) {
  // Sizes and gaps, from 0 to the layout's bound, are summed in 64 bits.
  const auto held = [](int length) { return std::max(HoldTwips(length), 0); };
  width = held(width);
  height = held(height);
  std::array<int, 4> gaps{};
  std::transform(given_gaps.begin(), given_gaps.end(), gaps.begin(), held);
  const int total_width = HoldTwips(int64_t{gaps[0]} + width + gaps[3]);
  const int total_height = HoldTwips(int64_t{height} + gaps[1] + gaps[2]);
  if (!inline_flag) {
    // Tested before anything is stored, so a refused picture leaves neither an image entry nor an
    // obstacle.
    if (!PictureFits(index, total_width, total_height, GetTextWidth())) return 1;
    const int left = HoldTwips(int64_t{GetTextLeft()} + x);
    const int top = HoldTwips(int64_t{GetTextTop()} - y);
    const PlacedImage image{left, top,  HoldTwips(int64_t{top} - total_height), HoldTwips(int64_t{left} + total_width),
                            gaps, index};
    std::vector<PlacedImage>& images = MakePlaced().images;
    // upper_bound puts the picture after those with an equal left edge, so they keep the order in
    // which they were inserted. The vector must stay sorted by this same key for the search to
    // work.
    const auto after =
        std::upper_bound(images.begin(), images.end(), image, [](const PlacedImage& a, const PlacedImage& b) {
          return int64_t{a.left} - a.gaps[0] < int64_t{b.left} - b.gaps[0];
        });
    images.insert(after, image);
    // The text flows around the picture and its gaps.
    return PlaceObject(HoldTwips(int64_t{image.left} - gaps[0]), HoldTwips(int64_t{image.top} + gaps[1]),
                       HoldTwips(int64_t{image.bottom} - gaps[2]), HoldTwips(int64_t{image.right} + gaps[3]), nullptr,
                       PlacedKind::kImage);
  }
  TextParagraph& paragraph = LastParagraph();
  const size_t line_index = paragraph.lines.size() - 1;
  // A line without width takes the picture whatever its size, since a further line would only
  // leave an empty one above it. Otherwise a new line is needed when the picture would carry the
  // line's end past the available width less the indent.
  const bool new_line =
      paragraph.lines.back().HasWidth() && LineEnd(paragraph, line_index, nullptr, total_width) >
                                               AvailableWidth(paragraph) - paragraph.FirstLineIndent(line_index);
  const int64_t room =
      new_line ? NextLineRoom(paragraph) : int64_t{AvailableWidth(paragraph)} - paragraph.FirstLineIndent(line_index);
  // The check comes before StartLine, so a refused picture does not leave an empty line behind.
  if (!PictureFits(index, total_width, total_height, room)) return 1;
  if (new_line) StartLine(paragraph);
  TextRun run;
  run.color = text_color_;
  run.font_index = document_->GetCurrentFontIndex();
  run.font_size = document_->GetFontSizeTwips();
  // The run's width and height include the gaps; SetGaps keeps the single gaps beside them.
  run.width = total_width;
  run.height = total_height;
  run.image_index = index;
  run.SetGaps(gaps);
  AppendRun(LastParagraph().lines.back(), std::move(run));
  RelayoutAfterText();
  return 1;
}

// ---- Bands and tables ----

int CPdfTextArea::ReserveTopBand(int height) {
  if (document_ == nullptr || height < 0) return 0;
  TextParagraph& paragraph = LastParagraph();
  // The runs are tested as well as the width, because a run without width, such as an anchored
  // frame, would otherwise share the band's line.
  if (paragraph.lines.back().HasWidth() || !paragraph.lines.back().runs.empty()) StartLine(paragraph);
  TextRun run;
  run.band = true;
  run.color = text_color_;
  run.font_index = document_->GetCurrentFontIndex();
  run.font_size = document_->GetFontSizeTwips();
  run.width = GetTextWidth();
  run.height = height;
  AppendRun(LastParagraph().lines.back(), std::move(run));
  StartLine(LastParagraph());
  return 1;
}

// Gives readers a shared empty set when nothing is placed, so they need no null check and nothing
// is allocated for an area without placed objects.
const CPdfTextArea::PlacedItems& CPdfTextArea::Placed() const {
  static const PlacedItems kNone;
  return placed_ ? *placed_ : kNone;
}

// Creates the set at first use. Code that adds to placed_ goes through here first, since the
// pointer may still be null.
CPdfTextArea::PlacedItems& CPdfTextArea::MakePlaced() {
  if (placed_ == nullptr) placed_ = std::make_unique<PlacedItems>();
  return *placed_;
}

// Takes an object out of the set and out of the list that holds its rectangle. Stopping at the
// first match is enough because the placing methods call this before they add an object, which
// keeps it to one entry. The text is not laid out again here; that is left to the caller.
bool CPdfTextArea::UnplaceObject(const void* object) {
  if (object == nullptr || placed_ == nullptr || placed_->all.erase(object) == 0) return false;
  for (std::vector<PlacedObject>* list : {&placed_->objects, &placed_->anchored_frames}) {
    const auto same =
        std::find_if(list->begin(), list->end(), [&](const PlacedObject& placed) { return placed.object == object; });
    if (same != list->end()) {
      list->erase(same);
      return true;
    }
  }
  return true;
}

namespace {

// Sorted by left, equal lefts in the order they came.
void InsertByLeft(std::vector<PlacedObject>& objects, const PlacedObject& placed) {
  const auto at = std::upper_bound(objects.begin(), objects.end(), placed.left,
                                   [](int x, const PlacedObject& other) { return x < other.left; });
  objects.insert(at, placed);
}

}  // namespace

// Placing an object a second time moves it, as its old entry is dropped first. A null object, as
// used for pictures, is not entered in the set, so UnplaceObject cannot find it later.
int CPdfTextArea::PlaceObject(int left, int top, int bottom, int right, const void* object, PlacedKind kind) {
  UnplaceObject(object);
  PlacedItems& items = MakePlaced();
  if (object != nullptr) items.all.insert(object);
  const PlacedObject placed{left, top, bottom, right, kind, object};
  // Anchored frames do not push text aside, so they stay out of the sorted obstacles and need no
  // Reflow.
  if (kind == PlacedKind::kAnchoredFrame) {
    items.anchored_frames.push_back(placed);
    return 1;
  }
  InsertByLeft(items.objects, placed);
  return Reflow();
}

namespace {

// A frame's rectangle widened by its borders.
PdfBox WithBorders(const CPdfTextArea& frame) {
  const PdfBox box = frame.GetRect();
  const auto& w = frame.GetBorderWidths();  // left, top, bottom, right
  const auto near = [](float value) { return static_cast<int>(std::lround(value)); };
  return {box.left - near(w[0]), box.top - near(w[1]), box.bottom + near(w[3]), box.right + near(w[2])};
}

}  // namespace

// Adds many frames with one sort and one Reflow at the end, where PlaceObject would lay the text
// out once per frame. An empty list succeeds, but a list with only null entries or this area
// itself returns 0.
int CPdfTextArea::AddFrameObstacles(const std::vector<CPdfTextArea*>& frames) {
  if (frames.empty()) return 1;
  if (document_ == nullptr || paragraphs_.empty()) return 0;
  bool placed = false;
  for (CPdfTextArea* frame : frames) {
    if (frame == nullptr || frame == this) continue;
    const PdfBox box = WithBorders(*frame);
    // A frame that is already an obstacle, or is listed twice, loses its earlier entry and ends up
    // with just one.
    UnplaceObject(frame);
    MakePlaced().all.insert(frame);
    placed_->objects.push_back({box.left, box.top, box.bottom, box.right, PlacedKind::kFrame, frame});
    placed = true;
  }
  if (!placed) return 0;
  // Equal lefts stay in the order they came, as one at a time they would.
  std::stable_sort(placed_->objects.begin(), placed_->objects.end(),
                   [](const PlacedObject& a, const PlacedObject& b) { return a.left < b.left; });
  return Reflow();
}

// With with_border set, the frame becomes an obstacle that the text goes around. Without it, the
// frame is anchored to the last line and moves with it. An area cannot hold itself.
int CPdfTextArea::AddFrameObstacle(CPdfTextArea& frame, int with_border) {
  if (document_ == nullptr || paragraphs_.empty() || &frame == this) return 0;
  const PdfBox box = frame.GetRect();
  if (with_border != 0) {
    const PdfBox widened = WithBorders(frame);
    return PlaceObject(widened.left, widened.top, widened.bottom, widened.right, &frame, PlacedKind::kFrame);
  }
  // Anchored at the top of the last line; the frame moves there now and
  // whenever the flow moves that line.
  const TextParagraph& paragraph = LastParagraph();
  // Goes down to the end of the content, then back up over the space after the paragraph and the
  // last line. With a text top of 10000, a content height of 1000, a space of 100 and a line of
  // 240, the line's top is 9340.
  const int top = GetTextTop() - content_height_ + paragraph.format.space_after + paragraph.lines.back().height;
  // The entry has neither width nor height; it records that the frame is held and where it was
  // anchored.
  if (!PlaceObject(box.left, top, top, box.left, &frame, PlacedKind::kAnchoredFrame)) return 0;
  // On a line that shows a table the run stands behind the table's, so that
  // the frame goes where the table's line goes.
  TextRun run;
  run.color = text_color_;
  run.font_index = document_->GetCurrentFontIndex();
  run.font_size = document_->GetFontSizeTwips();
  run.SetAnchoredFrame(&frame);
  AppendRun(LastParagraph().lines.back(), std::move(run));
  return Place(&frame, PlacementKind::kTextArea, top, box.left, 0) >= 0 ? 1 : 0;
}

// Walks down the content with the same sums that make up its height and moves each anchored frame
// to the top of its line, keeping the frame's own left edge. A failed move gives the result 0 but
// does not stop the others.
int CPdfTextArea::RepositionObjects() {
  int result = 1;
  int64_t y = GetTextTop();
  for (const TextParagraph& paragraph : paragraphs_) {
    y -= paragraph.SpaceBefore();
    for (const TextLine& line : paragraph.lines) {
      for (const TextRun& run : line.runs) {
        if (run.AnchoredFrame() == nullptr) continue;
        CPdfTextArea* frame = run.AnchoredFrame();
        const int top = SaturatedTwips(static_cast<double>(y));
        if (Place(frame, PlacementKind::kTextArea, top, frame->GetRect().left, 0) < 0) result = 0;
      }
      // Subtracted after the runs are handled, so that y is still the top of the line while its
      // frames are placed.
      y -= line.height;
    }
    y -= paragraph.format.space_after;
  }
  return result;
}

// Gives the table a paragraph that holds nothing else yet, places it there, and adds a run that
// reserves its height in the flow. The run carries the table's id, by which FindTableRun finds it
// later.
int CPdfTextArea::InsertTable(CPdfTable* table) {
  if (table == nullptr || document_ == nullptr) return 0;
  if (!LastParagraph().IsEmpty() || !LastParagraph().lines.back().runs.empty()) StartParagraph();
  // The table stands at the top of the new line.
  const TextParagraph& paragraph = LastParagraph();
  const int top = GetTextTop() - content_height_ + paragraph.format.space_after + paragraph.lines.back().height;
  // Placed before the run is added, so a failure leaves no run pointing at a table that was not
  // placed.
  if (Place(table, PlacementKind::kTable, top, GetTextLeft(), 0) < 0) return 0;
  TextRun run;
  run.color = text_color_;
  run.font_index = document_->GetCurrentFontIndex();
  run.font_size = document_->GetFontSizeTwips();
  run.object_id = table->GetId();
  run.width = GetTextWidth();
  run.height = table->GetHeight(table->GetRowCount());
  AppendRun(LastParagraph().lines.back(), std::move(run));
  // A header or footer grows for its table as for its lines, within its room.
  if (kind_ == AreaKind::kPageArea) RelayoutAfterText();
  return 1;
}

// Searches from the last line back, so if several lines carry the id, the lowest one is returned.
// The pointers lead into the area's own paragraphs and hold only until paragraphs, lines or runs
// are added or removed. All three are null if the id is not found.
CPdfTextArea::TableRun CPdfTextArea::FindTableRun(int id) {
  for (auto paragraph = paragraphs_.rbegin(); paragraph != paragraphs_.rend(); ++paragraph) {
    for (auto line = paragraph->lines.rbegin(); line != paragraph->lines.rend(); ++line) {
      for (TextRun& run : line->runs) {
        if (run.object_id == id) return {&*paragraph, &*line, &run};
      }
    }
  }
  return {};
}

// Returns 0 for an unknown id as well, the same as for a table that stands at the text's left
// edge.
int CPdfTextArea::GetTableOffset(int id) {
  const TableRun found = FindTableRun(id);
  return found.run != nullptr ? found.run->TableOffset() : 0;
}

// Sets the new height on the table's run and carries the difference through the line, its ascent,
// the paragraph and the whole content. Returns 0 if no run has the id.
int CPdfTextArea::UpdateTableHeight(int id, int height) {
  const TableRun found = FindTableRun(id);
  if (found.run == nullptr) return 0;
  // A table may be higher than the layout's bound; its line is held to it.
  const int held = HoldTwips(height);
  const int old_height = found.line->height;
  found.run->height = held;
  found.line->height = HoldTwips(int64_t{held} + found.paragraph->extra_line_spacing);
  // Taken from the line heights after holding, so the totals still match their lines. With a line
  // of 520, extra spacing of 20 and a new table height of 700, the line becomes 720 and the change
  // is 200.
  const int change = found.line->height - old_height;
  found.line->ascent = HoldTwips(int64_t{found.line->ascent} + change);
  found.paragraph->height += change;
  content_height_ += change;
  ContentChanged();
  return 1;
}

// Keeps the distance of the table's left edge from the text's left edge, which GetTableOffset
// reads back. The width of the run itself is not changed.
int CPdfTextArea::UpdateTableWidth(const CPdfTable& table) {
  const TableRun found = FindTableRun(table.GetId());
  if (found.run == nullptr) return 0;
  found.run->SetTableOffset(table.GetLeft() - GetTextLeft());
  ContentChanged();
  return 1;
}

namespace {
// Nothing on the line would be written or acted on: no width, and no run
// with a picture, an object, a band, an anchored frame or a marker.
bool IsVoid(const TextLine& line) {
  return !line.HasWidth() && std::all_of(line.runs.begin(), line.runs.end(), [](const TextRun& run) {
    return !run.HasText() && run.image_index < 0 && run.object_id < 0 && !run.band && run.AnchoredFrame() == nullptr &&
           !run.HasMarker();
  });
}

}  // namespace

// Drops an empty last line that directly follows a table, whether it is in the table's paragraph
// or forms a paragraph of its own. The result is 1 whether or not something was removed.
int CPdfTextArea::RemoveEmptyLineAfterTable() {
  TextParagraph& last = LastParagraph();
  if (last.lines.size() > 1) {
    const TextLine& end = last.lines.back();
    if (!IsVoid(end) || !ShowsTable(last.lines[last.lines.size() - 2])) return 1;
    // The heights are taken off before pop_back, since end refers to the line that is about to be
    // destroyed.
    last.height -= end.height;
    content_height_ -= end.height;
    last.lines.pop_back();
    ContentChanged();
    return 1;
  }
  // The last paragraph has a single line here. The size test comes first because the paragraph
  // before it is read next, and it also keeps the area from losing its only paragraph.
  if (paragraphs_.size() < 2 || !IsVoid(last.lines.back()) ||
      !ShowsTable(paragraphs_[paragraphs_.size() - 2].lines.back()))
    return 1;
  // The paragraph's full height comes off, not just that of its line.
  content_height_ -= last.height;
  paragraphs_.pop_back();
  ContentChanged();
  return 1;
}

// Needs at least one paragraph with a line, as back() is called without a test. A line with no
// runs, or with only anchored frames, gives false.
bool CPdfTextArea::LastRunIsObject() const {
  // Frames anchored behind the object stand on its line without taking room.
  const TextLine& line = paragraphs_.back().lines.back();
  const auto last = std::find_if(line.runs.rbegin(), line.runs.rend(),
                                 [](const TextRun& run) { return run.AnchoredFrame() == nullptr; });
  return last != line.runs.rend() && last->object_id >= 0;
}

// A frame anchored beside the table adds a second run to the line, and the answer is then false.
bool CPdfTextArea::HoldsOnlyTable() const {
  if (paragraphs_.size() != 1) return false;
  const TextLine& line = paragraphs_.front().lines.front();
  return line.runs.size() == 1 && line.runs.front().object_id >= 0;
}

bool CPdfTextArea::StartsWithTable(int id) const {
  const TextLine& line = paragraphs_.front().lines.front();
  return !line.runs.empty() && line.runs.front().object_id == id;
}

// True for frames and for runs that carry an object id. Pictures and bands do not count, and
// neither does a placed picture's obstacle, since it has no object.
bool CPdfTextArea::HoldsBoundObjects() const {
  if (HoldsFrames()) return true;
  for (const TextParagraph& paragraph : paragraphs_) {
    for (const TextLine& line : paragraph.lines) {
      for (const TextRun& run : line.runs) {
        if (run.object_id >= 0) return true;
      }
    }
  }
  return false;
}

// Lists each frame once: first the obstacles from left to right, then the anchored entries, then
// frames found only on runs. An anchored frame normally appears both in placed_ and on a run,
// which is why the seen set is needed.
std::vector<const CPdfTextArea*> CPdfTextArea::HeldFrames() const {
  std::vector<const CPdfTextArea*> frames;
  std::unordered_set<const void*> seen;
  const auto add = [&](const void* object, PlacedKind kind) {
    // The kind is tested before the cast because the pointer is stored without a type; only these
    // two kinds are known to point to a text area.
    if (object != nullptr && (kind == PlacedKind::kFrame || kind == PlacedKind::kAnchoredFrame) &&
        seen.insert(object).second) {
      frames.push_back(static_cast<const CPdfTextArea*>(object));
    }
  };
  if (placed_ != nullptr) {
    for (const PlacedObject& placed : placed_->objects) add(placed.object, placed.kind);
    for (const PlacedObject& placed : placed_->anchored_frames) add(placed.object, placed.kind);
  }
  for (const TextParagraph& paragraph : paragraphs_) {
    for (const TextLine& line : paragraph.lines) {
      for (const TextRun& run : line.runs) add(run.AnchoredFrame(), PlacedKind::kAnchoredFrame);
    }
  }
  return frames;
}

// Answers the same kind of question as HeldFrames without building a list, and looks through the
// runs only when the set is missing or empty.
bool CPdfTextArea::HoldsFrames() const {
  if (placed_ != nullptr && !placed_->all.empty()) return true;
  for (const TextParagraph& paragraph : paragraphs_) {
    for (const TextLine& line : paragraph.lines) {
      for (const TextRun& run : line.runs) {
        if (run.AnchoredFrame() != nullptr) return true;
      }
    }
  }
  return false;
}

// An estimate of the memory in use: the sizes of the structures plus the text, at two bytes a unit
// for wide text and one for other kinds. A wide run of 10 units adds 20 bytes to sizeof(TextRun).
// Spare vector capacity and the set of held objects are not counted.
int64_t CPdfTextArea::ContentBytes() const {
  auto bytes = static_cast<int64_t>(sizeof(*this));
  for (const TextParagraph& paragraph : paragraphs_) {
    bytes += static_cast<int64_t>(sizeof(TextParagraph));
    for (const TextLine& line : paragraph.lines) {
      bytes += static_cast<int64_t>(sizeof(TextLine));
      for (const TextRun& run : line.runs) {
        const int64_t unit = run.text.GetKind() == TextKind::kWide ? 2 : 1;
        bytes += static_cast<int64_t>(sizeof(TextRun)) + unit * static_cast<int64_t>(run.text.GetLength());
      }
    }
  }
  if (placed_ != nullptr) {
    bytes += static_cast<int64_t>(placed_->images.size() * sizeof(PlacedImage) +
                                  (placed_->objects.size() + placed_->anchored_frames.size()) * sizeof(PlacedObject));
  }
  return bytes;
}

}  // namespace vexo::pdf
