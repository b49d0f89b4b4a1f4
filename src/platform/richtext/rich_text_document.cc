/*
 * Builds a rich text document at a moving cursor. A section holds a body, a header and a footer;
 * such a story is a row of paragraphs and tables, and table cells and frames hold stories of their
 * own. Inserted items go into the paragraph at the cursor, and what goes into a header or footer
 * is then measured and cut to its room. Pointers from a story up to its table, parent story or
 * section let the code climb from any depth to the page. Page numbers are estimated from
 * remembered places, so an edit in front of such a place has to drop it through Changed or Forget.
 */
#include "platform/richtext/rich_text_document.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <limits>
#include <unordered_set>

#include "platform/os/code_page.h"

namespace vexo::richtext {

namespace {

// The section pointer is set on these three stories and on no cell or frame story, which is how
// the climbing loops know that they have reached the top. A story starts with one empty paragraph
// so that a cursor at block 0, item 0 has a place to stand.
std::unique_ptr<Section> NewSection() {
  auto section = std::make_unique<Section>();
  for (Story* story : {&section->body, &section->header, &section->footer}) {
    story->section = section.get();
    story->blocks.push_back(Block{std::make_unique<Paragraph>(), nullptr});
  }
  return section;
}

// The story lives on the heap behind the cell, so its address holds when the cell is moved or its
// row shifts in a vector. Cursors and frame parents point at stories and rely on this.
Cell NewCell(Table* owner, int32_t width) {
  Cell cell;
  cell.width = width;
  cell.story = std::make_unique<Story>();
  cell.story->owner = owner;
  cell.story->blocks.push_back(Block{std::make_unique<Paragraph>(), nullptr});
  return cell;
}

}  // namespace

// Normal has to be the first style added: that gives it id 0, the number that FindStyle falls back
// to for it.
Document::Document() {
  sections_.push_back(NewSection());
  cursor_.story = &sections_.front()->body;
  Style normal;
  normal.name = "Normal";
  AddStyle(std::move(normal));
}

// A style's id is its index in styles_, so styles may be appended but not removed or reordered. A
// name has two ids, at [0] for a character style and at [1] for a paragraph style, with -1 for
// none.
int32_t Document::AddStyle(Style style) {
  const auto id = static_cast<int32_t>(styles_.size());
  auto& ids = style_ids_.try_emplace(style.name, std::array<int32_t, 2>{-1, -1}).first->second;
  // The first style of a name and kind keeps the name. A later one still gets its own id, but
  // FindStyle does not lead to it.
  if (ids[style.paragraph ? 1 : 0] < 0) ids[style.paragraph ? 1 : 0] = id;
  styles_.push_back(std::move(style));
  return id;
}

// May add a paragraph and move the cursor, so callers read cursor_.block after this call. The
// returned paragraph is held by pointer, so the reference outlasts later inserts into the story's
// blocks.
Paragraph& Document::CurrentParagraph() {
  Story& story = *cursor_.story;
  if (cursor_.block >= story.blocks.size() || !story.blocks[cursor_.block].paragraph) {
    // The cursor stands behind a table: a paragraph is made for it.
    const size_t at = std::min(cursor_.block, story.blocks.size());
    Changed(&story, at);
    story.blocks.insert(story.blocks.begin() + static_cast<std::ptrdiff_t>(at),
                        Block{std::make_unique<Paragraph>(), nullptr});
    cursor_.block = at;
    cursor_.item = 0;
  }
  return *story.blocks[cursor_.block].paragraph;
}

// Hands out a reference that the caller writes through, and those writes can't be seen here, so
// the page estimates behind the paragraph are dropped beforehand. While a style is being edited
// the reference points into styles_ and lasts until another style is added.
ParaFormat& Document::paragraph_format() {
  if (editing_ >= 0) return styles_[static_cast<size_t>(editing_)].para;
  Paragraph& paragraph = CurrentParagraph();
  Changed(cursor_.story, cursor_.block);
  return paragraph.format;
}

// A cell's story climbs through the table that owns it, a frame's through its parent. The result
// is null when the chain ends before a story that belongs to a section.
const Story* Document::TopStory(const Story* story) {
  while (story != nullptr && story->section == nullptr) {
    story = story->owner != nullptr ? story->owner->parent : story->parent;
  }
  return story;
}

namespace {

// The height of a paragraph's lines, set at `width` by the widths that the
// measures give: words fill a line up to its width, a word wider than a line
// takes lines of its own, and a line is as high as its tallest text.
double MeasuredLines(const std::vector<Item>& items, double width, double limit, const Document::Measures& measures) {
  double height = 0;
  double line = 0;     // the width set on the line so far
  double tallest = 0;  // the height of its tallest text
  // A line without text, such as one between two breaks, takes the height of the format passed in.
  const auto end_line = [&](const CharFormat& format) {
    height += tallest > 0 ? tallest : measures.line_height(format);
    line = 0;
    tallest = 0;
  };
  for (const Item& item : items) {
    // The height returned may be that of a part of the text, but it is then already past the
    // limit, which is what the caller compares.
    if (height > limit) break;
    if (item.picture) height += item.picture->height;
    if (item.kind == ItemKind::kLineBreak) {
      end_line(item.format);
      continue;
    }
    if (item.kind != ItemKind::kText) continue;
    const std::u16string_view text = item.text;
    // One turn takes a word and the blanks behind it. Text that starts with a blank gives an empty
    // word, but the blanks still move the position on, so the loop ends.
    for (size_t at = 0; at < text.size() && height <= limit;) {
      const size_t word_end = std::min(text.find(u' ', at), text.size());
      const size_t blanks_end = std::min(text.find_first_not_of(u' ', word_end), text.size());
      const double word = measures.text_width(item.format, text.substr(at, word_end - at));
      const double blanks = measures.text_width(item.format, text.substr(word_end, blanks_end - word_end));
      // The blanks behind a word don't count when asking whether it fits, so they may hang over
      // the line's end. An empty line takes the word whatever its width.
      if (line > 0 && line + word > width) end_line(item.format);
      const double high = measures.line_height(item.format);
      // Counts the full lines of an overlong word. At width 100 a word of 250 adds two lines here,
      // and the remainder of 50 stays on the open line below. The width must be above zero for the
      // loop to end; the callers pass at least 1.
      for (double rest = word; rest > width; rest -= width) height += high;
      line += std::fmod(word, std::max(width, 1.0)) + blanks;
      tallest = std::max(tallest, high);
      at = blanks_end;
    }
  }
  // The last line is closed here, so an empty paragraph still counts as one line.
  end_line(items.empty() ? CharFormat{} : items.back().format);
  return height;
}

// The estimated height of a story's text, as the pages are estimated; every
// item counts as one character at least, so that the estimate bounds them.
// A line is as high as the tallest text on it. The walk stops once the
// height passes `limit`: only whether it does is asked, and a story far past
// it is not walked to its end at each insert.
double EstimatedHeight(const Story& story, double width, double limit, const Document::Measures& measures) {
  // Without a measure for line heights a line is 24 times the font size: size 12 gives 288. A size
  // below 1 counts as 1.
  const auto height_of = [&](const CharFormat& format) {
    return measures.line_height ? measures.line_height(format) : std::max(format.size, 1) * 20.0 * 1.2;
  };
  double height = 0;
  for (const Block& block : story.blocks) {
    if (height > limit) return height;
    if (block.table) {
      for (const Row& row : block.table->rows) {
        // A row is as high as its highest cell, and at least its set height or 300, whichever is
        // more.
        double tallest = std::max(300.0, double{1.0} * row.height);
        for (const Cell& cell : row.cells) {
          // The text stands between the row's gaps, or the cell's own left
          // padding, and within the cell's borders.
          const double text_width = double{1.0} * cell.width - (cell.margin >= 0 ? cell.margin : kRowGap) - kRowGap;
          tallest = std::max(tallest, EstimatedHeight(*cell.story, std::max(1.0, text_width), limit, measures) +
                                          cell.borders[1] + cell.borders[3]);
          // A cell past the limit decides the answer for the whole story, so the row's other cells
          // needn't be measured.
          if (tallest > limit) break;
        }
        height += tallest;
        if (height > limit) return height;
      }
      continue;
    }
    if (!block.paragraph) continue;
    const std::vector<Item>& items = block.paragraph->items;
    height += block.paragraph->format.before + block.paragraph->format.after;
    if (measures.line_height && measures.text_width) {
      // Only the room that is left is passed on, since MeasuredLines starts counting at zero.
      height += MeasuredLines(items, width, limit - height, measures);
      continue;
    }
    // A line break ends a line: the characters between breaks are broken
    // into lines of their own.
    const int32_t size = items.empty() ? 12 : std::max(items.back().format.size, 1);
    // An average character is taken as 10 times the font size wide: at width 9000 and size 12 a
    // line holds 75 characters.
    const double per_line = std::max(1.0, width / (size * 10.0));
    double characters = 0;
    double tallest = 0;
    const auto end_line = [&](const CharFormat& format) {
      // Part of a line counts as a full one. With 75 characters to a line, 160 characters make
      // three lines, which is 864 at a line height of 288.
      height += std::max(1.0, std::ceil(characters / per_line)) * (tallest > 0 ? tallest : height_of(format));
      characters = 0;
      tallest = 0;
    };
    for (const Item& item : items) {
      if (item.kind == ItemKind::kLineBreak) {
        end_line(item.format);
        continue;
      }
      characters += std::max<double>(1.0, static_cast<double>(item.text.size()));
      if (item.kind == ItemKind::kText) tallest = std::max(tallest, height_of(item.format));
      if (item.picture) height += item.picture->height;
    }
    end_line(items.empty() ? CharFormat{} : items.back().format);
  }
  return height;
}

}  // namespace

// Tells whether the header or footer around the cursor takes no more; body text is not limited. A
// cell or frame counts with the area it stands in. Each true answer also records in
// left_out_of_areas_ that something was left out, so this is not a mere query.
bool Document::AreaIsFull() {
  const Story* top = TopStory(cursor_.story);
  if (top == nullptr || top == &top->section->body) return false;
  if (closed_areas_.count(top) != 0) {
    left_out_of_areas_ = true;
    return true;
  }
  // An area counts as full once it is past its room. One that fills it exactly still lets an item
  // in, which KeepToTheRoom then cuts.
  if (EstimatedHeight(*top, AreaWidth(), AreaRoom(), measures_) <= AreaRoom()) return false;
  left_out_of_areas_ = true;
  return true;
}

// The cursor has to stand in a story that leads up to a section, as the result of the climb is
// used unchecked. AreaIsFull makes sure of it before it asks.
double Document::AreaRoom() const {
  const Story* top = TopStory(cursor_.story);
  const PageSetup& setup = top->section->setup;
  // The setup keeps the sizes of the upright sheet, so in landscape its width is the page's
  // height.
  const int64_t height = std::max<int64_t>(1440, setup.landscape ? setup.width : setup.height);
  const int64_t limit = height * 2 / 5;
  const int64_t room =
      top == &top->section->header ? height - setup.header_distance - limit : limit - setup.footer_distance;
  return static_cast<double>(std::max<int64_t>(0, room));
}

// The line width of a header or footer, with the same need for a section as AreaRoom. A sheet
// 12240 wide with side margins of 1800 leaves 8640; margins that take nearly all of it still leave
// 1440.
double Document::AreaWidth() const {
  const PageSetup& setup = TopStory(cursor_.story)->section->setup;
  return static_cast<double>(std::max<int64_t>(
      1440, int64_t{setup.landscape ? setup.height : setup.width} - setup.margins[0] - setup.margins[1]));
}

// The one way in for items. The full check comes first so that a full area isn't even given an
// empty paragraph, the estimates are dropped before the text changes, and the cut comes last
// because it needs the item in place to measure it.
void Document::InsertItem(Item item) {
  if (AreaIsFull()) return;
  Paragraph& paragraph = CurrentParagraph();
  Changed(cursor_.story, cursor_.block);
  // A cursor may remember a place behind items that have since gone; such a place counts as the
  // paragraph's end.
  const size_t at = std::min(cursor_.item, paragraph.items.size());
  PlaceItem(paragraph, at, std::move(item));
  KeepToTheRoom(paragraph);
}

// A header or footer holds what its room holds: an item that takes it past
// the room is cut back to the characters that still fit, or left out.
void Document::KeepToTheRoom(Paragraph& paragraph) {
  if (cursor_.item == 0 || !AreaIsFull()) return;
  // What follows a cut is left out too, so that no later word fills the
  // room that the cut freed.
  closed_areas_.insert(TopStory(cursor_.story));
  // PlaceItem leaves the cursor behind the item it added or enlarged, so this is the new item or
  // the run that took in its text.
  Item& last = paragraph.items[cursor_.item - 1];
  // A break or tab that passes the room stays as the area's last item, as
  // readers lay a header out to its last line.
  if (last.kind != ItemKind::kText) return;
  // The longest beginning of the text that the room still holds.
  const std::u16string whole = last.text;
  // Each trial writes its length into the item itself, since the estimate reads the story. The
  // item's text is therefore unsettled until the final cut is stored below.
  const auto fits = [&](size_t length) {
    last.text = whole.substr(0, length);
    return EstimatedHeight(*TopStory(cursor_.story), AreaWidth(), AreaRoom(), measures_) <= AreaRoom();
  };
  size_t low = 0;
  size_t high = whole.size();
  while (low < high) {
    // Rounding up keeps the search moving: with low 4 and high 5 the middle is 5, so either low
    // rises or high falls. Rounded down it would be 4, and a fit there would change nothing.
    const size_t middle = low + (high - low + 1) / 2;
    if (fits(middle)) {
      low = middle;
    } else {
      high = middle - 1;
    }
  }
  // A cut word goes whole, where a blank before it allows.
  if (low < whole.size() && whole[low] != u' ') {
    // Cutting "one two three" at 6 falls inside "two": the blank at 3 is found, and "one" stays.
    // Without a blank in front, the word is cut where the room ends.
    const size_t blank = whole.rfind(u' ', low);
    if (blank != std::u16string::npos) low = blank;
  }
  while (low > 0 && whole[low - 1] == u' ') --low;
  last.text = whole.substr(0, low);
  if (!last.text.empty()) return;
  // Nothing of the text fitted, so the empty item goes and the cursor steps back to where it stood
  // before the insert.
  paragraph.items.erase(paragraph.items.begin() + static_cast<std::ptrdiff_t>(cursor_.item - 1));
  --cursor_.item;
}

// Text joins the run in front of it when their formats agree, so that word after word in one
// format stays a single item. On a join the cursor's item doesn't move, as it already stands
// behind that run.
void Document::PlaceItem(Paragraph& paragraph, size_t at, Item item) {
  if (item.kind == ItemKind::kText && at > 0) {
    Item& before = paragraph.items[at - 1];
    // The format's fields are compared one by one. A field added to the format needs a test here
    // too, or runs that differ in it alone would be joined and the later one would lose its value.
    if (before.kind == ItemKind::kText && before.format.font == item.format.font &&
        before.format.charset == item.format.charset && before.format.size == item.format.size &&
        before.format.bold == item.format.bold && before.format.italic == item.format.italic &&
        before.format.underline == item.format.underline &&
        before.format.double_underline == item.format.double_underline && before.format.strike == item.format.strike &&
        before.format.color == item.format.color && before.format.background == item.format.background &&
        before.format.character_style == item.format.character_style) {
      before.text += item.text;
      return;
    }
  }
  paragraph.items.insert(paragraph.items.begin() + static_cast<std::ptrdiff_t>(at), std::move(item));
  cursor_.item = at + 1;
}

// An empty text is dropped here, before it could make an item or open a paragraph behind a table.
void Document::InsertText(const std::u16string& text) {
  if (text.empty()) return;
  Item item;
  item.format = format_;
  item.text = text;
  InsertItem(std::move(item));
}

void Document::InsertTab() {
  Item item{ItemKind::kTab, format_, {}, {}, nullptr, nullptr};
  InsertItem(std::move(item));
}

void Document::InsertLineBreak() { InsertItem(Item{ItemKind::kLineBreak, format_, {}, {}, nullptr, nullptr}); }
void Document::InsertPageBreak() { InsertItem(Item{ItemKind::kPageBreak, format_, {}, {}, nullptr, nullptr}); }
void Document::InsertColumnBreak() { InsertItem(Item{ItemKind::kColumnBreak, format_, {}, {}, nullptr, nullptr}); }

// The result goes where text items keep their text, so its characters count in the page estimate.
// The code takes the member that a bookmark uses for its name.
void Document::InsertField(const std::string& code, const std::u16string& result) {
  InsertItem(Item{ItemKind::kField, format_, result, code, nullptr, nullptr});
}

void Document::InsertBookmark(const std::string& name) {
  InsertItem(Item{ItemKind::kBookmark, format_, {}, name, nullptr, nullptr});
}

void Document::InsertPicture(std::shared_ptr<Picture> picture) {
  InsertItem(Item{ItemKind::kPicture, format_, {}, {}, std::move(picture), nullptr});
}

void Document::InsertLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t width, int32_t color) {
  auto shape = std::make_shared<Shape>();
  shape->left = x1;
  shape->top = y1;
  shape->right = x2;
  shape->bottom = y2;
  shape->line_width = width;
  shape->line_color = color;
  InsertItem(Item{ItemKind::kShape, format_, {}, {}, nullptr, std::move(shape)});
}

// Counts the steps up to the section's own story: 0 in a body, header or footer, 1 in a table's
// cell there, 2 in a frame within that cell.
int32_t Document::NestingOf(const Story* story) {
  int32_t depth = 0;
  while (story != nullptr && story->section == nullptr) {
    story = story->owner != nullptr ? story->owner->parent : story->parent;
    ++depth;
  }
  return depth;
}

// Puts the frame at the cursor and moves the cursor into it until LeaveFrame. Both refusals come
// before the frame is touched. The caller then has no frame to leave, so it must heed a false
// result.
bool Document::InsertFrame(std::shared_ptr<Shape> frame) {
  if (NestingOf(cursor_.story) >= kMaxNesting || AreaIsFull()) return false;
  frame->frame = true;
  frame->text = std::make_unique<Story>();
  frame->text->parent = cursor_.story;
  // Corners given right to left would make a negative width, which becomes 0. AvailableWidth reads
  // 0 as no width of its own and falls back to the page's.
  frame->text->frame_width =
      static_cast<int32_t>(std::clamp<int64_t>(int64_t{frame->right} - frame->left, 0, INT32_MAX));
  frame->text->blocks.push_back(Block{std::make_unique<Paragraph>(), nullptr});
  // The pointer is taken before the shape is moved away; the story itself stays at its address.
  Story* inside = frame->text.get();
  InsertItem(Item{ItemKind::kShape, format_, {}, {}, nullptr, std::move(frame)});
  // Saved after the insert, so that the cursor comes back behind the frame and later text follows
  // it.
  frame_returns_.push_back(cursor_);
  cursor_ = Cursor{inside, 0, 0};
  return true;
}

// Frames nest, so the saved cursors form a stack and one call leaves one frame.
bool Document::LeaveFrame() {
  if (frame_returns_.empty()) return false;
  cursor_ = frame_returns_.back();
  frame_returns_.pop_back();
  return true;
}

// Splits the paragraph at the cursor: with items A, B, C and the cursor behind A, the first keeps
// A and a new one takes B and C. Both have the same format, and the cursor goes to the start of
// the second. In a full header or footer nothing happens, so a caller can't count on a new block
// there.
void Document::NewParagraph() {
  if (AreaIsFull()) return;
  Paragraph& paragraph = CurrentParagraph();
  Changed(cursor_.story, cursor_.block);
  auto next = std::make_unique<Paragraph>();
  next->format = paragraph.format;
  const size_t at = std::min(cursor_.item, paragraph.items.size());
  std::move(paragraph.items.begin() + static_cast<std::ptrdiff_t>(at), paragraph.items.end(),
            std::back_inserter(next->items));
  // Drops the items that were just moved out and are now husks.
  paragraph.items.resize(at);
  Story& story = *cursor_.story;
  story.blocks.insert(story.blocks.begin() + static_cast<std::ptrdiff_t>(cursor_.block + 1),
                      Block{std::move(next), nullptr});
  ++cursor_.block;
  cursor_.item = 0;
}

// The number kept in the section is checked against the list before it is used. A cursor whose
// section can't be confirmed counts as standing in the last one.
size_t Document::CursorSection() const {
  const Story* story = cursor_.story;
  while (story != nullptr && story->section == nullptr) {
    story = story->owner != nullptr ? story->owner->parent : story->parent;
  }
  if (story != nullptr && story->section->position < sections_.size() &&
      sections_[story->section->position].get() == story->section) {
    return story->section->position;
  }
  return sections_.size() - 1;
}

void Document::EnsureParagraph(Story& story) {
  if (story.blocks.empty() || !story.blocks.back().paragraph) {
    story.blocks.push_back(Block{std::make_unique<Paragraph>(), nullptr});
  }
}

// With the cursor in the body itself, the text is split there and the rest moves to the new
// section. From a cell, a frame, a header or a footer, an empty section is added behind the
// current one and the cursor stays.
void Document::SectionBreak() {
  Forget();
  const size_t index = CursorSection();
  Section& current = *sections_[index];
  auto next = NewSection();
  next->setup = current.setup;
  next->setup.first_page = 0;
  // The new section shows the header and footer of the one before it until EnterArea gives it its
  // own.
  next->header_from_before = true;
  next->footer_from_before = true;
  if (cursor_.story == &current.body) {
    // The body behind the cursor moves into the new section.
    NewParagraph();
    Story& body = current.body;
    // The starting paragraph isn't needed: the second half of the split paragraph moves in, so the
    // body won't be empty.
    next->body.blocks.clear();
    for (size_t i = cursor_.block; i < body.blocks.size(); ++i) {
      // A table points to the story that holds it, and LeaveTable and the climbs go through that
      // pointer, so it has to change with the move.
      if (body.blocks[i].table) body.blocks[i].table->parent = &next->body;
      next->body.blocks.push_back(std::move(body.blocks[i]));
    }
    body.blocks.resize(cursor_.block);
    EnsureParagraph(body);
    Section* made = next.get();
    InsertSection(index + 1, std::move(next));
    cursor_ = Cursor{&made->body, 0, 0};
    return;
  }
  InsertSection(index + 1, std::move(next));
}

// Sections from the insertion on have moved by one and are numbered anew. CursorSection and PageOf
// look sections up by this number.
void Document::InsertSection(size_t at, std::unique_ptr<Section> section) {
  sections_.insert(sections_.begin() + static_cast<std::ptrdiff_t>(at), std::move(section));
  for (size_t i = at; i < sections_.size(); ++i) sections_[i]->position = i;
}

// Moves the cursor to the end of the header, footer or body of the current section. A header or
// footer entered this way stops being taken from the section before.
bool Document::EnterArea(StoryKind kind) {
  Section& section = *sections_[CursorSection()];
  Story* target = kind == StoryKind::kHeader   ? &section.header
                  : kind == StoryKind::kFooter ? &section.footer
                                               : &section.body;
  if (kind == StoryKind::kHeader) section.header_from_before = false;
  if (kind == StoryKind::kFooter) section.footer_from_before = false;
  // Only the first entry saves the cursor. Going from the body to the header and on to the footer,
  // LeaveArea still returns to the body.
  if (area_return_.story == nullptr) area_return_ = cursor_;
  frame_returns_.clear();
  EnsureParagraph(*target);
  cursor_ = Cursor{target, target->blocks.size() - 1, target->blocks.back().paragraph->items.size()};
  return true;
}

void Document::LeaveArea() {
  if (area_return_.story == nullptr) return;
  cursor_ = area_return_;
  area_return_ = Cursor{};
}

// If the first block is a table, the cursor stands on it for now; CurrentParagraph puts a
// paragraph in front as soon as one is needed.
void Document::MoveToSectionStart() {
  LeaveArea();
  frame_returns_.clear();
  Section& section = *sections_[CursorSection()];
  cursor_ = Cursor{&section.body, 0, 0};
}

void Document::MoveToSectionEnd() {
  // Inside frames the call ends behind the outermost frame and goes no further. It takes another
  // call to reach the section's end.
  if (!frame_returns_.empty()) {
    // "end of section" first leaves a frame.
    while (LeaveFrame()) {
    }
    return;
  }
  LeaveArea();
  Section& section = *sections_[CursorSection()];
  EnsureParagraph(section.body);
  cursor_ = Cursor{&section.body, section.body.blocks.size() - 1, section.body.blocks.back().paragraph->items.size()};
}

// The saved places are dropped rather than returned to, so that a later LeaveArea or LeaveFrame
// can't pull the cursor away from here.
void Document::MoveToDocumentStart() {
  area_return_ = Cursor{};
  frame_returns_.clear();
  cursor_ = Cursor{&sections_.front()->body, 0, 0};
}

void Document::MoveToDocumentEnd() {
  area_return_ = Cursor{};
  frame_returns_.clear();
  Story& body = sections_.back()->body;
  EnsureParagraph(body);
  cursor_ = Cursor{&body, body.blocks.size() - 1, body.blocks.back().paragraph->items.size()};
}

// Finds the first match in document order and puts the cursor behind it, or in its place when it
// is removed. The search covers paragraphs that stand directly in a body, not cells, frames,
// headers or footers, and a match has to lie within one item: words split over two formats aren't
// found.
bool Document::FindAndPlace(const std::string& utf8, bool remove) {
  Forget();
  if (utf8.empty()) return false;
  const std::u16string wanted = MultiByteToWide(utf8, CodePage::kUtf8);
  for (auto& section : sections_) {
    Story& body = section->body;
    for (size_t b = 0; b < body.blocks.size(); ++b) {
      if (!body.blocks[b].paragraph) continue;
      auto& items = body.blocks[b].paragraph->items;
      for (size_t i = 0; i < items.size(); ++i) {
        if (items[i].kind != ItemKind::kText) continue;
        const size_t at = items[i].text.find(wanted);
        if (at == std::u16string::npos) continue;
        Item tail = items[i];
        tail.text = items[i].text.substr(at + wanted.size());
        // The item is split at the match. Removing "NAME" from "Dear NAME," leaves "Dear " and ","
        // with the cursor between them; keeping it leaves "Dear NAME" and ",". The second part may
        // be empty.
        items[i].text.resize(remove ? at : at + wanted.size());
        items.insert(items.begin() + static_cast<std::ptrdiff_t>(i + 1), std::move(tail));
        area_return_ = Cursor{};
        frame_returns_.clear();
        cursor_ = Cursor{&body, b, i + 1};
        return true;
      }
    }
  }
  return false;
}

// Landscape swaps the sheet's sides, so the height becomes the line's direction. The result is at
// least 1440, whatever the margins.
int32_t Document::TextWidth() const {
  const PageSetup& setup = sections_[CursorSection()]->setup;
  const int64_t width = setup.landscape ? setup.height : setup.width;
  return static_cast<int32_t>(std::clamp<int64_t>(width - setup.margins[0] - setup.margins[1], 1440, INT32_MAX));
}

// The story that the cursor stands in decides: a cell gives its width, a frame its own, and the
// page's text width is the last resort. A frame inside a cell thus counts by the frame, not the
// cell.
int32_t Document::AvailableWidth() const {
  size_t row = 0;
  size_t column = 0;
  if (CellOfCursor(row, column)) return cursor_.story->owner->rows[row].cells[column].width;
  if (cursor_.story->frame_width > 0) return cursor_.story->frame_width;
  return TextWidth();
}

Document::Room Document::PictureRoom() const {
  const Story* top = TopStory(cursor_.story);
  const PageSetup& setup = sections_[CursorSection()]->setup;
  const int64_t page = setup.landscape ? setup.width : setup.height;
  Room room{AvailableWidth(), page - setup.margins[2] - setup.margins[3]};
  // In a header or footer, and in the cells and frames there, a picture may take two fifths of the
  // page: 6336 of 15840.
  if (top != nullptr && top != &top->section->body) room.height = page * 2 / 5;
  // A turned cell sets its text along its height, which grows for it.
  size_t row = 0;
  size_t column = 0;
  if (CellOfCursor(row, column) && cursor_.story->owner->rows[row].cells[column].rotation != 0) {
    // Stands for no limit. The column sum below can't touch it, since that applies to the body's
    // own text and not to a cell.
    room.width = std::numeric_limits<int64_t>::max();
  }
  // Two columns with a gap of 720 in a width of 9360 leave 4320 for each. Cells and frames have a
  // width of their own and aren't divided.
  if (cursor_.story == top && top != nullptr && top == &top->section->body && setup.columns > 1) {
    room.width = (room.width - int64_t{setup.columns - 1} * setup.column_gap) / setup.columns;
  }
  return room;
}

void Document::Changed(const Story* story, size_t block) {
  // Only body text is estimated; cells count by their rows, which change
  // through the table operations, and they forget the estimate themselves.
  if (story == nullptr || story->section == nullptr || story != &story->section->body) return;
  for (PageMemo& memo : page_memos_) {
    // A remembered place holds the state in front of its block. A change in block 5 thus spoils
    // one kept for block 6 but not one kept for block 5. A change in another section's body drops
    // it without asking which section comes first.
    if (memo.valid &&
        (memo.section >= sections_.size() || story != &sections_[memo.section]->body || block < memo.block)) {
      memo.valid = false;
    }
  }
}

// Gives the page as a number from 0. The call is const but updates the remembered places, so it
// depends on edits having been reported through Changed or Forget.
int32_t Document::PageOf(const Cursor& place) const {
  // Explicit breaks are counted; the height of the text between them is
  // estimated from characters per line and the line height. The state in
  // front of the last place asked for is kept, so that asking again further
  // on goes on from there.
  const Story* story = TopStory(place.story);
  size_t here = sections_.size();
  for (const PageMemo& memo : page_memos_) {
    if (memo.valid && memo.section < sections_.size() && story == &sections_[memo.section]->body) here = memo.section;
  }
  if (here == sections_.size() && story != nullptr && story->section != nullptr && story == &story->section->body &&
      story->section->position < sections_.size() && sections_[story->section->position].get() == story->section) {
    here = story->section->position;
  }
  if (here == sections_.size()) return 0;  // headers and footers show the first page
  // A place inside a table or frame counts as the body block that holds it.
  size_t target = place.block;
  if (story != place.story) {
    const Story* inner = place.story;
    const Table* table = nullptr;
    while (inner != story) {
      // Each step up replaces the table, so a cell in a table within a table ends at the outer
      // one, the one that stands in the body.
      table = inner->owner;
      inner = inner->owner != nullptr ? inner->owner->parent : inner->parent;
    }
    target = story->blocks.size();
    for (size_t b = 0; table != nullptr && b < story->blocks.size(); ++b) {
      if (story->blocks[b].table.get() == table) target = b;
    }
  }
  int32_t page = 0;
  double used = 0.0;
  size_t first_section = 0;
  size_t first_block = 0;
  // The nearest remembered place at or before the target is the start; the
  // estimate there replaces it, or else the older one.
  size_t slot = older_memo_;
  bool started = false;
  for (size_t m = 0; m < page_memos_.size(); ++m) {
    const PageMemo& memo = page_memos_[m];
    // A place behind the target is no help, as the estimate runs forward only. Of the others the
    // one furthest on wins, which leaves the least to walk.
    if (!memo.valid || memo.section > here || (memo.section == here && memo.block > target)) continue;
    if (started && (memo.section < first_section || (memo.section == first_section && memo.block < first_block))) {
      continue;
    }
    started = true;
    slot = m;
    first_section = memo.section;
    first_block = memo.block;
    page = memo.page;
    used = memo.used;
  }
  // There are two remembered places. The one not used now is the next to be overwritten, so two
  // callers asking at distant places don't keep driving each other out.
  older_memo_ = 1 - slot;
  for (size_t s = first_section; s < sections_.size(); ++s) {
    const Section& section = *sections_[s];
    const PageSetup& setup = section.setup;
    const double page_height = std::max<int64_t>(
        1440, int64_t{setup.landscape ? setup.width : setup.height} - setup.margins[2] - setup.margins[3]);
    const double width = std::max<int64_t>(
        1440, int64_t{setup.landscape ? setup.height : setup.width} - setup.margins[0] - setup.margins[1]);
    const bool in_here = s == here;
    for (size_t b = s == first_section ? first_block : 0; b < section.body.blocks.size(); ++b) {
      // Kept before the block is counted, so that a later question about another item of the same
      // paragraph can start here too.
      if (in_here && b == target) page_memos_[slot] = PageMemo{true, s, b, page, used};
      const Block& block = section.body.blocks[b];
      if (in_here && b > target) return page;
      if (block.table) {
        // A table counts 300 for each row, whatever the cells hold, so typing in a cell leaves the
        // estimate as it was.
        used += 300.0 * static_cast<double>(block.table->rows.size());
      } else if (block.paragraph) {
        double characters = 0;
        int32_t size = 12;
        // Text behind the cursor in its own paragraph doesn't count. A place inside a table counts
        // the table whole.
        const bool partial = in_here && b == target && story == place.story;
        for (size_t i = 0; i < block.paragraph->items.size(); ++i) {
          if (partial && i >= place.item) break;
          const Item& item = block.paragraph->items[i];
          size = item.format.size;
          // The text in front of the break belongs to the page that is now closed, so the height
          // and the characters both start again from zero.
          if (item.kind == ItemKind::kPageBreak) {
            ++page;
            used = 0;
            characters = 0;
          }
          characters += static_cast<double>(item.text.size());
        }
        const double line_height = size * 20.0 * 1.2;
        const double per_line = std::max(1.0, width / (size * 10.0));
        used += line_height * std::max(1.0, std::ceil(characters / per_line)) + block.paragraph->format.before +
                block.paragraph->format.after;
      }
      // A block may run over several pages: with 2.5 pages used, the count goes up by two and half
      // a page stays used.
      while (used > page_height) {
        ++page;
        used -= page_height;
      }
    }
    if (in_here) return page;
    // The next section starts on a new page, however little of the last one was filled.
    ++page;
    used = 0;
  }
  return page;
}

// Does nothing for a table or a place past the end. The remembered pages can stay, because PageOf
// doesn't read this flag.
void Document::BreakBefore(const Cursor& place) {
  if (place.story == nullptr || place.block >= place.story->blocks.size()) return;
  Block& block = place.story->blocks[place.block];
  if (block.paragraph) block.paragraph->format.page_break_before = true;
}

// Counts the blocks of the bodies: a paragraph is one however long it runs, and so is a table,
// whatever its rows.
int32_t Document::LineCount() const {
  int32_t lines = 0;
  for (const auto& section : sections_) lines += static_cast<int32_t>(section->body.blocks.size());
  return lines;
}

// Removes the last paragraph when it and the one before it are both empty, so one empty paragraph
// remains. One that follows a table or text stays.
bool Document::RemoveTrailingEmptyParagraph() {
  Forget();
  Story& body = sections_.back()->body;
  if (body.blocks.size() < 2) return false;
  const Block& last = body.blocks.back();
  const Block& before = body.blocks[body.blocks.size() - 2];
  if (!last.paragraph || !before.paragraph || !last.paragraph->items.empty() || !before.paragraph->items.empty()) {
    return false;
  }
  // The cursor would point behind the end after the removal, so it moves to the empty paragraph
  // that stays.
  if (cursor_.story == &body && cursor_.block == body.blocks.size() - 1) {
    --cursor_.block;
    cursor_.item = 0;
  }
  body.blocks.pop_back();
  return true;
}

// Makes the table at the cursor and goes into its first cell. A refusal comes back as null before
// anything is built or the text is split.
Table* Document::CreateTable(int32_t rows, int32_t columns, int32_t id) {
  Forget();
  if (rows < 1 || columns < 1 || NestingOf(cursor_.story) >= kMaxNesting || AreaIsFull()) return nullptr;
  auto table = std::make_unique<Table>();
  table->id = id;
  table->parent = cursor_.story;
  // The columns share the room at the cursor evenly: three in 9360 get 3120 each. A cell is at
  // least 1 wide, even with more columns than room.
  const int32_t width = std::max(AvailableWidth() / columns, 1);
  for (int32_t r = 0; r < rows; ++r) {
    Row row;
    for (int32_t c = 0; c < columns; ++c) row.cells.push_back(NewCell(table.get(), width));
    table->rows.push_back(std::move(row));
  }
  Table* made = table.get();
  // The table goes in front of the paragraph at the cursor, splitting it
  // when the cursor stands inside.
  Paragraph& paragraph = CurrentParagraph();
  // After the split the cursor stands at the start of the second half, so the table lands between
  // the halves. At a paragraph's start it goes in front, and at its end it goes behind.
  if (cursor_.item > 0 && cursor_.item < paragraph.items.size()) NewParagraph();
  Story& story = *cursor_.story;
  size_t at = cursor_.block;
  if (cursor_.item > 0) ++at;
  story.blocks.insert(story.blocks.begin() + static_cast<std::ptrdiff_t>(at), Block{nullptr, std::move(table)});
  if (at <= cursor_.block) ++cursor_.block;
  // A table at the story's end gets a paragraph behind it, so that text can go on after it.
  if (at + 1 >= story.blocks.size()) {
    story.blocks.push_back(Block{std::make_unique<Paragraph>(), nullptr});
  }
  // These are plain pointers to tables that their blocks own. Whoever destroys a table has to take
  // it out of the list, as DeleteCells does.
  tables_.push_back(made);
  GoToCell(made, 0, 0);
  return made;
}

// Ids aren't checked for doubles when a table is made; of two tables with one id, the one made
// first is found.
Table* Document::FindTable(int32_t id) const {
  for (Table* table : tables_) {
    if (table->id == id) return table;
  }
  return nullptr;
}

// Goes to the end of the cell's text. Rows may differ in length, so a column past the end means
// the last cell: column 7 in a row of three becomes column 2. A missing row is refused, and the
// cursor stays.
bool Document::GoToCell(Table* table, size_t row, size_t column) {
  if (table == nullptr || row >= table->rows.size() || table->rows[row].cells.empty()) return false;
  Row& target = table->rows[row];
  column = std::min(column, target.cells.size() - 1);
  Story& story = *target.cells[column].story;
  EnsureParagraph(story);
  cursor_ = Cursor{&story, story.blocks.size() - 1, story.blocks.back().paragraph->items.size()};
  return true;
}

// Looks at the cursor's own story alone: in a frame that stands in a cell the answer is false,
// where CellHolding would climb to the cell. Row and column keep their values on false.
bool Document::CellOfCursor(size_t& row, size_t& column) const {
  const Table* table = cursor_.story->owner;
  if (table == nullptr) return false;
  for (size_t r = 0; r < table->rows.size(); ++r) {
    for (size_t c = 0; c < table->rows[r].cells.size(); ++c) {
      if (table->rows[r].cells[c].story.get() == cursor_.story) {
        row = r;
        column = c;
        return true;
      }
    }
  }
  return false;
}

// Leaves one table. From a table nested in a cell, the cursor comes out in that outer cell, at the
// start of the paragraph behind the inner table.
bool Document::LeaveTable() {
  Forget();
  Table* table = cursor_.story->owner;
  if (table == nullptr) return false;
  Story& parent = *table->parent;
  for (size_t b = 0; b < parent.blocks.size(); ++b) {
    if (parent.blocks[b].table.get() != table) continue;
    if (b + 1 >= parent.blocks.size() || !parent.blocks[b + 1].paragraph) {
      parent.blocks.insert(parent.blocks.begin() + static_cast<std::ptrdiff_t>(b + 1),
                           Block{std::make_unique<Paragraph>(), nullptr});
    }
    cursor_ = Cursor{&parent, b + 1, 0};
    return true;
  }
  return false;
}

// The new row takes its layout, but no text, from the row above it, or from the first row when it
// goes on top. In a table of three rows, position 9 becomes 3 and the last row is the model.
bool Document::InsertRow(Table* table, size_t at) {
  Forget();
  if (table == nullptr || table->rows.empty()) return false;
  at = std::min(at, table->rows.size());
  const Row& neighbour = table->rows[at == 0 ? 0 : at - 1];
  Row row;
  row.height = neighbour.height;
  for (const Cell& cell : neighbour.cells) {
    Cell copy = NewCell(table, cell.width);
    copy.color = cell.color;
    std::copy(std::begin(cell.borders), std::end(cell.borders), copy.borders);
    std::copy(std::begin(cell.border_colors), std::end(cell.border_colors), copy.border_colors);
    copy.vertical = cell.vertical;
    copy.margin = cell.margin;
    copy.rotation = cell.rotation;
    row.cells.push_back(std::move(copy));
  }
  // The cursor's story pointer stays valid: cells own their stories.
  table->rows.insert(table->rows.begin() + static_cast<std::ptrdiff_t>(at), std::move(row));
  return true;
}

namespace {

// The stories that lie inside a story, through its tables and frames, and
// the tables among them.
void CollectInside(const Story& story, std::unordered_set<const Story*>& stories, std::vector<const Table*>& tables) {
  stories.insert(&story);
  for (const Block& block : story.blocks) {
    if (block.table) {
      tables.push_back(block.table.get());
      for (const Row& row : block.table->rows) {
        for (const Cell& cell : row.cells) CollectInside(*cell.story, stories, tables);
      }
    }
    if (!block.paragraph) continue;
    for (const Item& item : block.paragraph->items) {
      // A shape with text counts even if it is no frame: it dies with the cell, and a cursor in it
      // has to move.
      if (item.kind == ItemKind::kShape && item.shape && item.shape->text) {
        CollectInside(*item.shape->text, stories, tables);
      }
    }
  }
}

// Takes the frames out of a story and the cells of its tables, in their
// order: a frame stands on the page, not in the cell that anchors it, and
// outlives the cell.
void TakeFrames(Story& story, std::vector<Item>& frames) {
  for (Block& block : story.blocks) {
    if (block.table) {
      for (Row& row : block.table->rows) {
        // The search goes into cells but not into the frames it takes, so a frame within a frame
        // travels with the outer one.
        for (Cell& cell : row.cells) TakeFrames(*cell.story, frames);
      }
    }
    if (!block.paragraph) continue;
    std::vector<Item>& items = block.paragraph->items;
    for (Item& item : items) {
      if (item.kind == ItemKind::kShape && item.shape && item.shape->frame && item.shape->text) {
        frames.push_back(std::move(item));
      }
    }
    // Moving an item out leaves its shape null, and that is the mark by which the emptied ones are
    // found and dropped.
    std::erase_if(items, [](const Item& item) { return item.kind == ItemKind::kShape && !item.shape; });
  }
}

}  // namespace

// Climbs until the story is one of this table's own cells, so a place deep in nested tables and
// frames is traced to the cell around it. False when the place lies outside the table.
bool Document::CellHolding(const Table& table, const Story* story, size_t& row, size_t& column) {
  while (story != nullptr && story->section == nullptr && story->owner != &table) {
    story = story->owner != nullptr ? story->owner->parent : story->parent;
  }
  if (story == nullptr || story->owner != &table) return false;
  for (size_t r = 0; r < table.rows.size(); ++r) {
    for (size_t c = 0; c < table.rows[r].cells.size(); ++c) {
      if (table.rows[r].cells[c].story.get() == story) {
        row = r;
        column = c;
        return true;
      }
    }
  }
  return false;
}

// Deletes cells while keeping what points into them alive. Frames are taken out first, then new
// places are chosen for the cursors, then the cells and empty rows go, and last the cursors and
// frames are set down. Other cursors that the caller holds have to be in the list, or they would
// point at destroyed stories.
Document::DeletedCells Document::DeleteCells(Table& table, const std::vector<std::pair<size_t, size_t>>& doomed,
                                             const std::vector<Cursor*>& others,
                                             const std::vector<size_t>& whole_rows) {
  Forget();
  DeletedCells deleted;
  // Marked by the indexes from before the deletion, so it fits the table until the first cell is
  // erased.
  std::vector<std::vector<bool>> gone(table.rows.size());
  for (size_t r = 0; r < table.rows.size(); ++r) gone[r].assign(table.rows[r].cells.size(), false);
  std::unordered_set<const Story*> stories;
  std::vector<const Table*> tables;
  struct Frames {
    size_t row, column;
    std::vector<Item> items;
  };
  std::vector<Frames> frames;
  for (const auto& [r, c] : doomed) {
    // Pairs outside the table and repeated pairs are skipped, so a cell is deleted and counted
    // once.
    if (r >= gone.size() || c >= gone[r].size() || gone[r][c]) continue;
    gone[r][c] = true;
    Frames& taken = frames.emplace_back(Frames{r, c, {}});
    // Frames come out before the stories are collected. They live on, so their stories must not be
    // listed among the dying ones, and a cursor inside a frame stays there.
    TakeFrames(*table.rows[r].cells[c].story, taken.items);
    CollectInside(*table.rows[r].cells[c].story, stories, tables);
    ++deleted.cells;
  }
  const auto drop_whole_rows = [&] {
    // Goes from the last index down, so that a removed row doesn't shift those still to come; this
    // needs the list in rising order. A row that still has cells is kept.
    for (auto it = whole_rows.rbegin(); it != whole_rows.rend(); ++it) {
      if (*it < table.rows.size() && table.rows[*it].cells.empty()) {
        table.rows.erase(table.rows.begin() + static_cast<std::ptrdiff_t>(*it));
      }
    }
  };
  if (deleted.cells == 0) {
    drop_whole_rows();
    return deleted;
  }

  // Where what stood in a deleted cell goes: the story of the nearest cell
  // that stays, or null for behind the table.
  const auto refuge_of_cell = [&](size_t row, size_t column) -> Story* {
    // Looks back first: left in the row, then up through the rows above from their right ends.
    // Only then does it look ahead. In a table of two by two, deleting (0,1) leads to (0,0), and
    // deleting the whole first row leads to (1,0).
    for (size_t r = row + 1; r-- > 0;) {
      for (size_t c = (r == row ? column + 1 : gone[r].size()); c-- > 0;) {
        if (!gone[r][c]) return table.rows[r].cells[c].story.get();
      }
    }
    for (size_t r = row; r < gone.size(); ++r) {
      for (size_t c = (r == row ? column + 1 : 0); c < gone[r].size(); ++c) {
        if (!gone[r][c]) return table.rows[r].cells[c].story.get();
      }
    }
    return nullptr;
  };
  const auto refuge = [&](const Cursor& place) -> Story* {
    size_t row = 0;
    size_t column = 0;
    return CellHolding(table, place.story, row, column) ? refuge_of_cell(row, column) : nullptr;
  };
  // The paragraph behind the table, made when another block or none follows it.
  const auto behind = [&]() -> Cursor {
    Story& parent = *table.parent;
    for (size_t b = 0; b < parent.blocks.size(); ++b) {
      if (parent.blocks[b].table.get() != &table) continue;
      if (b + 1 >= parent.blocks.size() || !parent.blocks[b + 1].paragraph) {
        parent.blocks.insert(parent.blocks.begin() + static_cast<std::ptrdiff_t>(b + 1),
                             Block{std::make_unique<Paragraph>(), nullptr});
      }
      return Cursor{&parent, b + 1, 0};
    }
    return Cursor{};
  };
  std::vector<std::pair<Story*, std::vector<Item>>> frames_to;
  std::vector<Item> frames_behind;
  for (Frames& taken : frames) {
    if (taken.items.empty()) continue;
    if (Story* to = refuge_of_cell(taken.row, taken.column)) {
      frames_to.emplace_back(to, std::move(taken.items));
    } else {
      std::move(taken.items.begin(), taken.items.end(), std::back_inserter(frames_behind));
    }
  }
  // A null target means that no cell stays at all, so these frames all go behind the table
  // together and keep their order.
  if (!frames_behind.empty()) frames_to.emplace_back(nullptr, std::move(frames_behind));
  struct Move {
    Cursor* place;
    Story* to;
  };
  std::vector<Move> moves;
  std::vector<Cursor*> places = others;
  places.push_back(&cursor_);
  places.push_back(&area_return_);
  for (Cursor* place : places) {
    if (place != nullptr && place->story != nullptr && stories.count(place->story) != 0) {
      // The target is looked up now, while the cells still stand at their marked indexes. The
      // story it names doesn't move when cells are erased.
      moves.push_back({place, refuge(*place)});
    }
  }
  // A return into a deleted cell is dropped, so that LeaveFrame can't go back to a story that is
  // gone.
  std::erase_if(frame_returns_, [&](const Cursor& place) { return stories.count(place.story) != 0; });
  std::erase_if(tables_,
                [&](const Table* each) { return std::find(tables.begin(), tables.end(), each) != tables.end(); });
  for (const Table* each : tables) deleted.tables.push_back(each->id);

  // The cells die when this function returns, after every place has moved.
  std::vector<Cell> graveyard;
  // Rows and cells are taken from the end, so that the indexes still to be visited match the
  // marks.
  for (size_t r = table.rows.size(); r-- > 0;) {
    auto& cells = table.rows[r].cells;
    for (size_t c = cells.size(); c-- > 0;) {
      if (!gone[r][c]) continue;
      graveyard.push_back(std::move(cells[c]));
      cells.erase(cells.begin() + static_cast<std::ptrdiff_t>(c));
    }
  }
  drop_whole_rows();
  for (const Move& move : moves) {
    if (move.to != nullptr) {
      EnsureParagraph(*move.to);
      *move.place = Cursor{move.to, move.to->blocks.size() - 1, move.to->blocks.back().paragraph->items.size()};
      continue;
    }
    // The place behind the table is looked up for each move, since making a paragraph there
    // changes the parent's blocks. If the table isn't found in its parent, the cursor is left as
    // it is.
    if (const Cursor place = behind(); place.story != nullptr) *move.place = place;
  }
  // The frames follow the text: to the end of the cell that takes it, or to
  // the start of the paragraph behind the table, ahead of the cursor there.
  for (auto& [to, items] : frames_to) {
    Cursor place;
    if (to != nullptr) {
      EnsureParagraph(*to);
      place = Cursor{to, to->blocks.size() - 1, to->blocks.back().paragraph->items.size()};
    } else {
      place = behind();
    }
    if (place.story == nullptr) continue;
    std::vector<Item>& target = place.story->blocks[place.block].paragraph->items;
    // The frame's text now hangs below another story; climbs from inside it would otherwise go
    // through the deleted cell.
    for (Item& item : items) item.shape->text->parent = place.story;
    target.insert(target.begin() + static_cast<std::ptrdiff_t>(place.item), std::make_move_iterator(items.begin()),
                  std::make_move_iterator(items.end()));
    for (Cursor* other : places) {
      // Cursors at or behind the insertion move on with the text: one at item 2 stands at 5 after
      // three frames came in, so new text goes behind them.
      if (other != nullptr && other->story == place.story && other->block == place.block && other->item >= place.item) {
        other->item += items.size();
      }
    }
  }
  return deleted;
}

// One name may stand for a character style and a paragraph style, so the kind picks between them.
// The result is -1 for an unknown style.
int32_t Document::FindStyle(const std::string& name, bool paragraph) const {
  if (const auto found = style_ids_.find(name); found != style_ids_.end() && found->second[paragraph ? 1 : 0] >= 0) {
    return found->second[paragraph ? 1 : 0];
  }
  if (name == "Normal" && paragraph) return 0;
  return -1;
}

// A known name reopens its style instead of making a second one. While it is open,
// paragraph_format gives the style's format, and the two selecting methods do nothing.
int32_t Document::BeginStyle(const std::string& name, bool paragraph) {
  if (name.empty()) return -1;
  int32_t id = FindStyle(name, paragraph);
  if (id < 0) {
    Style style;
    style.name = name;
    style.paragraph = paragraph;
    id = AddStyle(std::move(style));
  }
  editing_ = id;
  return id;
}

// Both ids have to be paragraph styles; otherwise nothing changes. A style may name itself as the
// next.
bool Document::LinkNextStyle(int32_t style, int32_t next) {
  const auto known = [this](int32_t id) {
    return id >= 0 && static_cast<size_t>(id) < styles_.size() && styles_[static_cast<size_t>(id)].paragraph;
  };
  if (!known(style) || !known(next)) return false;
  styles_[static_cast<size_t>(style)].next = next;
  return true;
}

// Gives the paragraph the style's whole format, so what was set on it directly is lost. Text
// inserted afterwards takes the style's characters, while items already there keep theirs.
void Document::SelectParagraphStyle(int32_t id) {
  if (id < 0 || static_cast<size_t>(id) >= styles_.size() || editing_ >= 0) return;
  const Style& style = styles_[static_cast<size_t>(id)];
  ParaFormat& format = CurrentParagraph().format;
  format = style.para;
  // Set after the copy, which overwrites this field with whatever the style's own format holds.
  format.style = id;
  format_ = style.chars;
  format_.character_style = -1;
}

void Document::SelectCharacterStyle(int32_t id) {
  if (id < 0 || static_cast<size_t>(id) >= styles_.size() || editing_ >= 0) return;
  const Style& style = styles_[static_cast<size_t>(id)];
  format_ = style.chars;
  // A paragraph style may be chosen here for its characters alone; it isn't recorded, as the field
  // names character styles.
  format_.character_style = style.paragraph ? -1 : id;
}

}  // namespace vexo::richtext
