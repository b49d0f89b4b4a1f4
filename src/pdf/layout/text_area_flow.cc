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

// Flow of the content across areas and pages.

namespace vexo::pdf {

// ---- Flow ----

int CPdfTextArea::OpenLinkAt(size_t paragraph_index, size_t line_index, size_t run_index) const {
  int open = -1;
  // A link's start and its end are markers of the same index on runs.
  const auto toggle = [&open](const TextRun& run) {
    if (run.link >= 0) open = open == run.link ? -1 : run.link;
  };
  for (size_t p = 0; p <= paragraph_index && p < paragraphs_.size(); ++p) {
    const TextParagraph& paragraph = paragraphs_[p];
    const size_t lines =
        p < paragraph_index ? paragraph.lines.size() : std::min(line_index + 1, paragraph.lines.size());
    for (size_t l = 0; l < lines; ++l) {
      const TextLine& line = paragraph.lines[l];
      const size_t runs =
          p < paragraph_index || l < line_index ? line.runs.size() : std::min(run_index, line.runs.size());
      for (size_t r = 0; r < runs; ++r) toggle(line.runs[r]);
    }
  }
  return open;
}

void CPdfTextArea::GoOnWithLink(int link) {
  TextLine& first = paragraphs_.front().lines.front();
  if (!first.runs.empty()) {
    TextRun& front = first.runs.front();
    // A link that ends before any text of this area takes no room here.
    if (front.link == link && !front.HasText() && front.width == 0 && front.image_index < 0 && front.object_id < 0) {
      front.link = -1;
      return;
    }
  }
  TextRun opener;
  if (!first.runs.empty()) {
    opener.font_index = first.runs.front().font_index;
    opener.font_size = first.runs.front().font_size;
    opener.color = first.runs.front().color;
  } else {
    opener.color = text_color_;
    opener.font_index = document_ ? document_->GetCurrentFontIndex() : -1;
    opener.font_size = document_ ? document_->GetFontSizeTwips() : 0;
  }
  opener.link = link;
  first.runs.push_front(std::move(opener));
  first.blank_runs = 0;
}

void CPdfTextArea::MoveTail(CPdfTextArea& next, size_t paragraph_index, size_t line_index, size_t run_index) {
  SettleFonts();
  next.SettleFonts();
  // Normalise a cut behind the last run of a line to the next line, and
  // one behind the last line to the next paragraph.
  if (paragraph_index < paragraphs_.size()) {
    const TextParagraph& at = paragraphs_[paragraph_index];
    if (line_index < at.lines.size() && run_index > 0 && run_index >= at.lines[line_index].runs.size()) {
      ++line_index;
      run_index = 0;
    }
    if (line_index >= at.lines.size()) {
      ++paragraph_index;
      line_index = 0;
      run_index = 0;
    }
  }
  if (paragraph_index >= paragraphs_.size()) return;
  const int open_link = OpenLinkAt(paragraph_index, line_index, run_index);

  // Take everything, then give back what stays: the cost is that of the
  // part that stays, however long the rest is.
  SlidingVector<TextParagraph> moved = std::move(paragraphs_);
  paragraphs_.clear();
  const int64_t old_content = content_height_;
  int64_t staying = 0;
  for (size_t i = 0; i < paragraph_index; ++i) {
    staying += moved.front().height;
    paragraphs_.push_back(std::move(moved.front()));
    moved.pop_front();
  }
  TextParagraph& split = moved.front();
  const int64_t split_old_height = split.height;
  int64_t split_new_height = split_old_height;
  if (line_index > 0 || run_index > 0) {
    TextParagraph head;
    head.format = split.format;
    head.alignment = split.alignment;
    head.extra_line_spacing = split.extra_line_spacing;
    head.tab_stops = split.tab_stops;
    head.tab_revision = split.tab_revision;
    head.default_tab_interval = split.default_tab_interval;
    head.decimal_character = split.decimal_character;
    head.continued = split.continued;
    head.page_break_before = split.page_break_before;
    head.keep_together = split.keep_together;
    head.widow_control = split.widow_control;
    const int old_space_before = split.SpaceBefore();
    int64_t head_lines_height = 0;
    for (size_t i = 0; i < line_index; ++i) {
      head_lines_height += split.lines.front().height;
      head.lines.push_back(std::move(split.lines.front()));
      split.lines.pop_front();
    }
    if (run_index > 0) {
      TextLine& line = split.lines.front();
      TextLine first;
      first.height = line.height;
      first.ascent = line.ascent;
      first.descent = line.descent;
      for (size_t i = 0; i < run_index; ++i) {
        first.width += line.runs[i].width;
        first.runs.push_back(std::move(line.runs[i]));
      }
      line.runs.pop_front(run_index);
      line.blank_runs = 0;
      line.width -= first.width;
      head.lines.push_back(std::move(first));
    }
    for (const TextLine& line : head.lines) head.widest_line = std::max(head.widest_line, line.width);
    head.RecomputeHeight();
    split.continued = run_index == 0;
    split.page_break_before = false;
    // The rest of a long paragraph is not walked again: its height follows
    // from the lines that left it.
    split.height = split_old_height - head_lines_height - old_space_before + split.SpaceBefore();
    split_new_height = split.height;
    staying += head.height;
    paragraphs_.push_back(std::move(head));
  }
  content_height_ = staying;
  content_width_ = 0;
  for (const TextParagraph& paragraph : paragraphs_) content_width_ = std::max(content_width_, paragraph.widest_line);
  // What the next area held already follows the moved content.
  SlidingVector<TextParagraph> set_aside;
  if (!next.IsEmpty()) set_aside = std::move(next.paragraphs_);
  const int64_t set_aside_height = set_aside.empty() ? 0 : next.content_height_;
  const int moved_width = next.content_width_;
  next.paragraphs_ = std::move(moved);
  if (open_link >= 0) next.GoOnWithLink(open_link);
  for (TextParagraph& paragraph : set_aside) next.paragraphs_.push_back(std::move(paragraph));
  // Heights of the moved part, known without walking it.
  const int64_t head_height = line_index > 0 || run_index > 0 ? paragraphs_.back().height : 0;
  const int64_t whole_before = staying - head_height;
  next.content_height_ = old_content - whole_before - split_old_height + split_new_height + set_aside_height;
  next.content_width_ = std::max(content_width_, moved_width);
  next.page_marker_flag_ |= page_marker_flag_;
  next.frame_marker_flag_ |= frame_marker_flag_;
  next.break_mark_flag_ |= break_mark_flag_;
  next.field_flag_ |= field_flag_;
  if (paragraphs_.empty()) StartParagraph();
  HandOverAnchoredFrames(next);
  if (next.GetTextWidth() != GetTextWidth()) next.Reflow();
}

void CPdfTextArea::HandOverAnchoredFrames(CPdfTextArea& next) {
  if (Placed().anchored_frames.empty()) return;
  // The frames whose anchors stayed; only the part that stays is walked.
  std::vector<const void*> staying;
  for (const TextParagraph& paragraph : paragraphs_) {
    for (const TextLine& line : paragraph.lines) {
      for (const TextRun& run : line.runs) {
        if (run.AnchoredFrame() != nullptr) staying.push_back(run.AnchoredFrame());
      }
    }
  }
  std::sort(staying.begin(), staying.end());
  bool moved = false;
  std::vector<PlacedObject> kept;
  for (const PlacedObject& object : placed_->anchored_frames) {
    if (std::binary_search(staying.begin(), staying.end(), object.object)) {
      kept.push_back(object);
      continue;
    }
    placed_->all.erase(object.object);
    next.UnplaceObject(object.object);
    PlacedItems& taker = next.MakePlaced();
    taker.all.insert(object.object);
    taker.anchored_frames.push_back(object);
    moved = true;
  }
  placed_->anchored_frames = std::move(kept);
  // A cell is small: its frames go to their anchors' lines at once.
  if (moved && next.kind_ == AreaKind::kTableCell) next.RepositionObjects();
}

int CPdfTextArea::MoveContentAfterBreak(CPdfTextArea& next) {
  SettleFonts();
  if (!break_mark_flag_ && !page_marker_flag_ && !frame_marker_flag_) {
    page_marker_flag_ = 1;
    return 1;
  }
  for (size_t p = 0; p < paragraphs_.size(); ++p) {
    const TextParagraph& paragraph = paragraphs_[p];
    for (size_t l = 0; l < paragraph.lines.size(); ++l) {
      const auto& runs = paragraph.lines[l].runs;
      for (size_t r = 0; r < runs.size(); ++r) {
        if (runs[r].page_break || runs[r].frame_break) {
          MoveTail(next, p, l, r + 1);
          page_marker_flag_ = 1;
          return 1;
        }
      }
    }
  }
  page_marker_flag_ = 1;
  return 1;
}

void CPdfTextArea::ExpandFillMarker(size_t paragraph, size_t line, size_t run) {
  SettleFonts();
  // The content behind the marker starts behind the pages of the attached
  // files: one page break for every page from here to the last of them.
  auto& runs = paragraphs_[paragraph].lines[line].runs;
  const int pages = document_ != nullptr ? document_->GetPageCount() : 0;
  const int breaks = std::max(1, runs[run].fill_target - pages + 1);
  TextRun marker;
  marker.page_break = true;
  runs[run].fill_target = -1;
  runs[run].page_break = true;
  runs.insert(runs.begin() + static_cast<std::ptrdiff_t>(run) + 1, static_cast<size_t>(breaks - 1), marker);
  paragraphs_[paragraph].lines[line].blank_runs = 0;
  page_marker_flag_ = 1;
}

int CPdfTextArea::MoveAllContent(CPdfTextArea& next) {
  SettleFonts();
  if (IsEmpty()) return 1;
  MoveTail(next, 0, 0, 0);
  return 1;
}

int CPdfTextArea::FlowInto(CPdfTextArea& next, int strict, int limit) {
  SettleFonts();
  if (limit == -1) limit = GetTextHeight();
  if (limit >= content_height_ && !HasPendingBreaks() && !frame_marker_flag_) return 1;
  // The earliest paragraph of the keep-with-next chain directly before p; p itself when none.
  const auto chain_start = [&](size_t p) {
    size_t start = p;
    while (start > 0 && paragraphs_[start - 1].keep_with_next) --start;
    return start == 0 ? p : start;
  };
  int h = 0;
  for (size_t p = 0; p < paragraphs_.size(); ++p) {
    const TextParagraph& paragraph = paragraphs_[p];
    if (p > 0 && paragraph.page_break_before) {
      MoveTail(next, p, 0, 0);
      return 1;
    }
    h += paragraph.SpaceBefore();
    for (size_t l = 0; l < paragraph.lines.size(); ++l) {
      const TextLine& line = paragraph.lines[l];
      h += line.height;
      if (h > limit) {
        if (SplitTableLine(next, p, l, limit - (h - line.height))) return 1;
        if (break_mark_flag_) {
          // The nearest keep mark above the overflowing line decides the cut.
          for (size_t kp = p + 1; kp-- > 0;) {
            const TextParagraph& above = paragraphs_[kp];
            const size_t last_line = kp == p ? l : above.lines.size();
            for (size_t kl = last_line; kl-- > 0;) {
              const auto& runs = above.lines[kl].runs;
              for (size_t kr = runs.size(); kr-- > 0;) {
                if (!runs[kr].keep_mark) continue;
                if (strict) return 0;
                MoveTail(next, kp, kl, kr + 1);
                page_marker_flag_ = 1;
                return 1;
              }
            }
          }
        }
        size_t cut_p = p;
        size_t cut_l = l;
        // The last line with content, looked for from the end: a long
        // paragraph is not walked for it on every page.
        size_t last_content = paragraph.lines.size() - 1;
        while (last_content > 0 && !paragraph.lines[last_content].HasWidth()) --last_content;
        if (paragraph.keep_together && p > 0) {
          cut_p = chain_start(p), cut_l = 0;
        } else if (l == 0) {
          cut_p = chain_start(p), cut_l = 0;
        } else if (paragraph.widow_control && l == 1) {
          cut_p = chain_start(p), cut_l = 0;
        } else if (paragraph.widow_control && l >= 2 && l == last_content) {
          cut_l = l - 1;
        }
        // An area keeps its first line, so that the flow goes on, unless a
        // column of full height follows for it.
        if (cut_p == 0 && cut_l == 0 && !begun_low_) cut_l = 1;
        MoveTail(next, cut_p, cut_l, 0);
        return 1;
      }
      for (size_t r = 0; r < line.runs.size(); ++r) {
        if (line.runs[r].fill_target > 0) ExpandFillMarker(p, l, r);
        const TextRun& run = line.runs[r];
        if (run.page_break || run.frame_break) {
          if (strict && run.page_break) return 0;
          MoveTail(next, p, l, r + 1);
          page_marker_flag_ = 1;
          return 1;
        }
      }
    }
    h += paragraph.format.space_after;
  }
  return 1;
}

int CPdfTextArea::SplitTableLine(CPdfTextArea& next, size_t paragraph_index, size_t line_index, int available) {
  SettleFonts();
  TextParagraph& paragraph = paragraphs_[paragraph_index];
  TextLine& line = paragraph.lines[line_index];
  // The table's run, and behind it the frames anchored at the table's top, which stay with its first part.
  if (line.runs.empty() || line.runs.front().object_id < 0 || document_ == nullptr) return 0;
  if (std::any_of(line.runs.begin() + 1, line.runs.end(),
                  [](const TextRun& run) { return run.AnchoredFrame() == nullptr; }))
    return 0;
  CPdfTable* table = document_->FindTable(line.runs.front().object_id);
  if (table == nullptr) return 0;
  const int part = line.runs.front().table_part;
  if (part != table->GetPartCount()) return 0;
  // The table is asked to split at the top that leaves `available` above the
  // limit. Behind other lines it may instead go to the next area whole.
  const int split = paragraph_index == 0 && line_index == 0 ? 1 : 2;
  const int rest = Place(table, PlacementKind::kTable, GetTextBottom() + std::max(0, available),
                         GetTextLeft() + line.runs.front().TableOffset(), split);
  if (rest <= 0) return 0;
  // This line keeps the rows of its part; a line of the rest opens the next area.
  const int kept = std::max(0, available);
  const int change = kept + paragraph.extra_line_spacing - line.height;
  line.runs.front().height = kept;
  line.height += change;
  line.ascent += change;
  paragraph.height += change;
  content_height_ += change;
  TextRun run = line.runs.front();
  run.height = rest;
  run.table_part = part + 1;
  const ParagraphFormat format = paragraph.format;
  const int extra = paragraph.extra_line_spacing;
  MoveTail(next, paragraph_index, line_index + 1, 0);
  TextParagraph continued = next.MakeParagraph();
  continued.format = format;
  continued.continued = true;
  continued.extra_line_spacing = extra;
  continued.lines.front() = TextLine();
  continued.lines.front().height = rest + extra;
  continued.lines.front().ascent = rest;
  continued.lines.front().width = next.GetTextWidth();
  run.width = next.GetTextWidth();
  continued.lines.front().runs.push_back(std::move(run));
  continued.widest_line = continued.lines.front().width;
  continued.RecomputeHeight();
  if (next.IsEmpty()) {
    next.paragraphs_.clear();
    next.content_height_ = 0;
  }
  next.content_height_ += continued.height;
  next.paragraphs_.push_front(std::move(continued));
  table->SetHostArea(&next);
  return 1;
}

int CPdfTextArea::DistributeOverflow() {
  for (CPdfTextArea* area = this; area != nullptr && area->next_ != nullptr; area = area->next_) {
    area->FlowInto(*area->next_, 0, -1);
    area->next_->Relayout();
  }
  return 1;
}

}  // namespace vexo::pdf
