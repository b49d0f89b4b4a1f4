#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "pdf/writer/writer_context.h"

namespace vexo {
class CTaskPool;
}  // namespace vexo

namespace vexo::pdf {

class CPdfDocument;
class CPdfPageArea;
class CPdfTextArea;

// A page rectangle in twips: left, top, bottom, right.
struct PdfBox {
  int left = 0;
  int top = 0;
  int bottom = 0;
  int right = 0;
};

// Which area of a page receives content.
enum class EditArea : uint8_t { kBody = 0, kHeader = 1, kFooter = 2 };

// Windows paper codes of the paper table.
struct PaperFormat {
  int16_t code;
  int16_t width;  // portrait, twips
  int16_t height;
};
[[nodiscard]] const std::vector<PaperFormat>& PaperFormats();
[[nodiscard]] const PaperFormat* FindPaperFormat(int code);

// Columns of a body: their number, gap and width.
struct ColumnLayout {
  int count = 1;
  int gap = 0;
  int width = 0;
};
// Fits `count` columns with `gap` into `width`; no column is narrower than
// 30 mm, a gap that would fall below 5 mm costs a column, and there are at
// most kMaxColumns.
constexpr int kMaxColumns = 100;
[[nodiscard]] ColumnLayout ComputeColumns(int width, int count, int gap);

// A run of consecutive pages that share one format.
class CPdfSection {
 public:
  CPdfSection(CPdfDocument* document, int first_page, int last_page)
      : first_page(first_page), last_page(last_page), document(document) {}

  // The format of this section for the pages after its last one.
  [[nodiscard]] CPdfSection CopyForNextSection() const;
  void SetPaperSize(int width, int height) { paper_width = width, paper_height = height; }
  [[nodiscard]] bool ContainsPage(int number) const;
  // Runs an operation that was made on `source` on the same area (header or
  // footer) of every other page of the section; the copies copy no further.
  void CopyToSectionPages(const CPdfPageArea& source, const std::function<int(CPdfPageArea&)>& operation);
  // The section's first page, whose header and footer new pages take.
  [[nodiscard]] const CPdfPage* GetTemplatePage() const;
  // Width and height of a page of this section, turned for landscape.
  [[nodiscard]] int PageWidth() const { return orientation == 1 ? paper_width : paper_height; }
  [[nodiscard]] int PageHeight() const { return orientation == 1 ? paper_height : paper_width; }

  int left_margin = 1134;
  int right_margin = 1134;
  int top_margin = 1134;
  int bottom_margin = 1134;
  int orientation = 1;
  int first_page;
  int last_page;  // -1: open to the document's last page
  int column_count = 1;
  int column_gap = 0;
  int header_distance = 680;
  int footer_distance = 680;
  int paper_width = 11905;
  int paper_height = 16837;
  int propagation_enabled = 1;
  CPdfDocument* document;
  // A section after a break shows the header and the footer of the section
  // before it until its markup puts something into its own, which starts
  // empty: a section's header holds what was put into that section alone.
  bool header_from_before = false;
  bool footer_from_before = false;
};

// A page: the writer's record of its content and resources, and its format.
class CPdfPage {
 public:
  CPdfPage(CPdfDocument* document, int width, int height, int number, int rotation);
  ~CPdfPage();
  CPdfPage(const CPdfPage&) = delete;
  CPdfPage& operator=(const CPdfPage&) = delete;

  // The areas of the page. Header and footer are made on first use; a page
  // that took them from another page gets its own copy here, or a new area
  // when the document's copies of headers and footers would pass their bound.
  [[nodiscard]] CPdfTextArea* GetBodyArea() const { return body_area.get(); }
  CPdfPageArea* GetHeaderArea();
  CPdfPageArea* GetFooterArea();
  [[nodiscard]] bool HasHeader() const { return ShownArea(PageAreaSlot::kHeader) != nullptr; }
  [[nodiscard]] bool HasFooter() const { return ShownArea(PageAreaSlot::kFooter) != nullptr; }
  // The header or footer that the page shows, its own or the one it shares;
  // null for none. Reading it makes no copy.
  [[nodiscard]] const CPdfPageArea* ShownHeader() const { return ShownArea(PageAreaSlot::kHeader); }
  [[nodiscard]] const CPdfPageArea* ShownFooter() const { return ShownArea(PageAreaSlot::kFooter); }
  // Whether the page shows a header or footer that other pages share.
  [[nodiscard]] bool SharesHeader() const { return shared_[0] != nullptr; }
  [[nodiscard]] bool SharesFooter() const { return shared_[1] != nullptr; }
  // The area that receives content by the edit area; null for none.
  CPdfTextArea* GetEditTarget();
  // The body column that content reaches last; null unless the document flows.
  CPdfTextArea* LastColumnArea();
  // Writes header, footer and body columns once.
  int WriteAreas();
  // Keeps the content from `start` on as the body written ahead, with the
  // fonts it named beyond `fonts_before`, which stay the page's list; what
  // was drawn before `start` stays the content. 0 when it cannot be kept.
  // With a `deflater`, the body is deflated on its threads; until it has been
  // waited for, the body's blocks must not be read.
  int KeepBodyAhead(size_t start, const std::vector<int>& fonts_before, CTaskPool* deflater = nullptr);
  // Deflates the body written ahead into its blocks and lets `text` go;
  // the blocks go to the writer's scratch file when it takes them.
  void DeflateBodyAhead(std::string& text);
  // Reads blocks of the body that went to the scratch file or the output
  // file back into `body_ahead`; false when they cannot be read.
  bool LoadSpilledBody();
  // Body rectangle and columns again, after a change of format or header.
  int Relayout();
  // Lets the body area go, for a page whose body was written ahead and that
  // no table or text reaches any more: the page then lays out and flows as
  // one whose body is empty, and GetBodyArea gives null.
  void ReleaseBodyArea();

  // What an operation made of each shared copy of a header or footer, by
  // the copy, which is held so that its address stays its own.
  using SharedResults = std::map<const CPdfPageArea*,
                                 std::pair<std::shared_ptr<const CPdfPageArea>, std::shared_ptr<const CPdfPageArea>>>;
  // Runs an operation that was made on `source` on this page's area of the
  // same kind. Pages that share one copy share one result: the first of them
  // changes a copy of its own and shares it again, the others take it.
  void TakeOperation(const CPdfPageArea& source, const std::function<int(CPdfPageArea&)>& operation,
                     SharedResults& results);

  [[nodiscard]] int GetHeight() const { return media_box.top - media_box.bottom; }
  [[nodiscard]] int GetWidth() const { return media_box.right - media_box.left; }
  [[nodiscard]] int GetNumber() const { return page_index + 1; }
  [[nodiscard]] int GetRotation() const { return rotation; }
  // Editing the header or footer of a section that still shows the one of
  // the section before it gives the section its own, empty.
  int SetEditArea(EditArea area);
  [[nodiscard]] EditArea GetEditArea() const { return edit_area; }
  void RenumberPage(int number);
  [[nodiscard]] PdfBox GetMediaBox() const { return media_box; }
  [[nodiscard]] PdfBox GetCropBox() const { return media_box; }

  // The n-th entry (from 0) of a resource list; -1 when there is none.
  [[nodiscard]] int GetFontUsed(size_t n) const { return n < fonts.size() ? fonts[n] : -1; }
  [[nodiscard]] int GetImageUsed(size_t n) const { return n < Seen().images.size() ? Seen().images[n] : -1; }
  [[nodiscard]] int GetAnnotationUsed(size_t n) const {
    return n < Seen().annotations.size() ? Seen().annotations[n] : -1;
  }
  // The compressed content once compressed, else the content as built.
  // The content as built, or once compressed, what it was compressed to.
  [[nodiscard]] const std::string& GetContent() const { return content; }

  // Format changes act on the page's section, so later pages follow.
  int SetPaperSize(int code, int width, int height);
  int SetOrientation(int code);
  int SetMargins(int left, int right, int top, int bottom);
  int SetHeaderDistance(int distance);
  int SetFooterDistance(int distance);
  int SetColumns(int count, int gap);
  // Every page of the section takes its paper again, as a layer's pages do
  // from the pages that they are laid on.
  int FitSection();
  // A page of a layer lies on the document's page of its number and takes
  // that page's paper again when a page put in before it moves it on.
  int FollowPaper();
  // The rectangle of the body within the margins of the page's section.
  [[nodiscard]] PdfBox GetBodyRect() const;
  // The rectangles of the header, footer and body columns that hold
  // something, together; nullopt when none does.
  [[nodiscard]] std::optional<PdfBox> GetFilledExtent() const;

  // The fields stand by their size, so that the many pages of a long list
  // pad none of them.
  PdfOutputBuffer content;
  // Indexes into the document's fonts that the page uses.
  std::vector<int> fonts;
  // What few pages hold, made on first use, so that the many pages of a long
  // list stay small: the document's pictures and links that the page uses,
  // the layers whose marked content it shows, and the body's columns behind
  // the first, chained to it in order.
  // A header or footer of the page's own (the first page of a section
  // holds them; the others share a copy) is kept here too.
  struct Extras {
    std::vector<int> images, annotations, layers;
    std::vector<std::unique_ptr<CPdfTextArea>> columns;
    std::array<std::unique_ptr<CPdfPageArea>, 2> own_areas;  // header, footer
  };
  [[nodiscard]] const Extras& Seen() const { return extras_ != nullptr ? *extras_ : kNoExtras; }
  Extras& Kept();
  [[nodiscard]] bool HasExtras() const { return extras_ != nullptr; }
  // The blocks of a body written ahead that are held in memory, and the
  // compressed content behind a body (`compressed_tail` below): few pages
  // hold either, so they are made when one is kept, and an empty one lets
  // it go. A page that a pool thread holds is changed by that thread alone.
  [[nodiscard]] const std::string& BodyAhead() const { return held_ != nullptr ? held_->body_ahead : kNoText; }
  [[nodiscard]] const std::string& CompressedTail() const {
    return held_ != nullptr ? held_->compressed_tail : kNoText;
  }
  void SetBodyAhead(std::string blocks) { Hold(&HeldContent::body_ahead, std::move(blocks)); }
  void SetCompressedTail(std::string tail) { Hold(&HeldContent::compressed_tail, std::move(tail)); }
  // A body written while the document was still read, for a page whose header
  // and footer wait for the save: its content as raw deflate blocks that end
  // on a byte (so that they join the page's other blocks into one stream),
  // with its length (`body_ahead_length`) and checksum, the fonts that it
  // named first, in that order, and every font of the page whose name it
  // shows. The blocks are held in memory only where they have no file to
  // wait in (`BodyAhead`). A body whose blocks went to the writer's scratch
  // file instead, where they lie at `body_spill_offset` for
  // `body_spill_size` bytes; once the page is compressed, they stand between
  // its content and `compressed_tail` (`body_ahead_spilled`).
  uint64_t body_spill_offset = 0;
  // A body that went into the output file begun before the save, as the
  // content stream `body_object`, which ends just behind its blocks; they lie
  // at the body's spill place in that file. Once the page is compressed with
  // it apart, the page's content is three streams: its own content before
  // the body and `compressed_tail`, when not empty, as `tail_object` after it
  // (`body_in_file`, `body_apart`). Such a page's own streams may wait for
  // the file in the writer's scratch file instead, one behind the other from
  // `streams_spill_offset` (`streams_spilled`); the content and
  // `compressed_tail` are then empty.
  uint64_t streams_spill_offset = 0;
  [[nodiscard]] size_t HeadStreamSize() const { return streams_spilled ? head_spill_size : content.size(); }
  [[nodiscard]] size_t TailStreamSize() const { return streams_spilled ? tail_spill_size : CompressedTail().size(); }
  CPdfDocument* document;
  std::unique_ptr<CPdfTextArea> body_area;
  // The page's own header and footer; null for none, and while it shares one.
  [[nodiscard]] CPdfPageArea* OwnHeader() const { return Own(PageAreaSlot::kHeader); }
  [[nodiscard]] CPdfPageArea* OwnFooter() const { return Own(PageAreaSlot::kFooter); }
  int page_index;
  PdfObjectId page_object, contents_object;  // its parent is the page tree
  int rotation;
  PdfBox media_box;  // and the crop box, which is the same
  // A body deflates from less than 2 GiB (see KeepBodyAhead), so that its
  // length and its blocks' take four bytes.
  uint32_t body_spill_size = 0;
  uint32_t body_ahead_length = 0;
  uint32_t body_ahead_check = 1;
  PdfObjectId body_object, tail_object;
  uint32_t head_spill_size = 0;
  uint32_t tail_spill_size = 0;
  // Both lists are held by the document, which shares one among the many
  // pages that name the same fonts (-1: none).
  int32_t body_ahead_fonts = -1;
  int32_t body_ahead_named = -1;
  // Once the header and footer are written, a compressed file keeps the body
  // deflated: it stands at `body_ahead_at` of the content and joins it when
  // the page is compressed, without being inflated (`body_ahead_placed`).
  // What stands before it deflates from less than 2 GiB as well.
  uint32_t body_ahead_at = 0;
  int column_gap = 0;
  // How far below the body's top the columns after the first begin: columns
  // set on a page that already holds text begin below it.
  int columns_below = 0;
  EditArea edit_area = EditArea::kBody;
  int16_t column_count = 1;  // at most kMaxColumns
  bool compressed = false;
  bool areas_written = false;
  // Handed to a background compressor; set and read on the building thread only.
  bool sealed = false;
  bool body_ahead_spilled = false;
  bool streams_spilled = false;
  bool body_in_file = false;
  bool body_apart = false;
  bool body_written_ahead = false;
  bool body_ahead_placed = false;
  bool body_ahead_lost = false;    // its deflating failed; set by the deflater alone
  bool body_ahead_failed = false;  // its writing failed part-way, as the save then reports
  bool body_released = false;      // by ReleaseBodyArea

 private:
  // A header and a footer repeat on every page of a section. A page that
  // takes one from another page shares an unchanging copy of it until it
  // needs its own, so that they cost their lines once and not once a page.
  enum class PageAreaSlot : size_t { kHeader = 0, kFooter = 1 };
  [[nodiscard]] CPdfPageArea* Own(PageAreaSlot slot) const { return Seen().own_areas[static_cast<size_t>(slot)].get(); }
  // Gives the page its own area of that kind; null lets the one it has go.
  CPdfPageArea* SetOwn(PageAreaSlot slot, std::unique_ptr<CPdfPageArea> area);
  // Lets go of the page's own area of that kind, handing it to the caller.
  std::unique_ptr<CPdfPageArea> TakeOwn(PageAreaSlot slot);
  [[nodiscard]] const CPdfPageArea* ShownArea(PageAreaSlot slot) const;
  // Shows what `from` shows: the copy that it shares, or what its own area
  // gives to the pages that take it.
  void TakeArea(PageAreaSlot slot, const CPdfPage& from);
  // The page's own area, copied from the shared one when it has none; null
  // when it has neither or the copy is refused.
  CPdfPageArea* MakeOwnArea(PageAreaSlot slot);
  int WriteArea(PageAreaSlot slot);
  // Lets the pages of the section go of the area that they show from the
  // section before it, once, when the section is given its own.
  void BeginOwnArea(PageAreaSlot slot);
  std::array<std::shared_ptr<const CPdfPageArea>, 2> shared_;
  std::unique_ptr<Extras> extras_;
  static const Extras kNoExtras;
  struct HeldContent {
    std::string body_ahead, compressed_tail;
  };
  void Hold(std::string HeldContent::*part, std::string text);
  std::unique_ptr<HeldContent> held_;
  static const std::string kNoText;

  CPdfSection* Section() const;
  void SetBoxesFromSection(const CPdfSection& section);
  // The header or footer rectangle on a page of the section's format, of
  // the height that `now` has grown to, within 2/5 of the page.
  [[nodiscard]] PdfBox AreaRectFor(PageAreaSlot slot, const CPdfSection& section, const PdfBox& now) const;
  // A change of the paper or its orientation holds for every page of the
  // section: each takes the new boxes, and its header and footer are moved
  // to their places on it. Pages that shared one copy share the moved one.
  using MovedAreas = std::map<const CPdfPageArea*,
                              std::pair<std::shared_ptr<const CPdfPageArea>, std::shared_ptr<const CPdfPageArea>>>;
  int FitSectionPages(CPdfSection& section);
  int FitToSection(const CPdfSection& section, MovedAreas& moved);
  // Moves the header and footer that the page shows to their places on it;
  // true when one had to move.
  bool PlaceAreas(const CPdfSection& section, MovedAreas& moved);
  void LayoutColumns(const PdfBox& body, bool rebuild);
  // Narrows the tables that the body and its columns hold to the column
  // that holds each, the cells of a row in proportion to their widths: a
  // body set in columns from its top holds tables laid out at its old width.
  void NarrowTablesToColumns();
};

}  // namespace vexo::pdf
