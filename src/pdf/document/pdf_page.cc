#include "pdf/document/pdf_page.h"

#include "pdf/document/pdf_document.h"

namespace vexo::pdf {

const std::vector<PaperFormat>& PaperFormats() {
  static const std::vector<PaperFormat> formats = {
      {1, 12240, 15840},  {5, 12240, 20160}, {4, 24480, 15840}, {3, 15840, 24480}, {6, 7920, 12240},
      {7, 10440, 15120},  {8, 16837, 23811}, {9, 11905, 16837}, {11, 8390, 11905}, {12, 14173, 20069},
      {13, 10318, 14570}, {20, 6480, 13680}, {27, 6236, 12472}, {28, 9184, 12982}, {37, 5580, 10800},
  };
  return formats;
}

const PaperFormat* FindPaperFormat(int code) {
  for (const PaperFormat& format : PaperFormats()) {
    if (format.code == code) return &format;
  }
  return nullptr;
}

ColumnLayout ComputeColumns(int width, int count, int gap) {
  if (count <= 0) count = 1;
  ColumnLayout layout{count, gap, (width - (count - 1) * gap) / count};
  const int minimum = MillimetresToTwips(30);
  if (layout.width >= minimum) return layout;
  layout.width = minimum;
  if (minimum >= width) return {1, 0, width};
  int k = 1;
  while (minimum + k * (gap + minimum) < width) ++k;
  const int x = minimum + k * (gap + minimum);
  layout.count = k + 1;
  if (x == width) return layout;
  layout.gap = (width - layout.count * minimum) / k;
  if (layout.gap < MillimetresToTwips(5)) {
    layout.count = k;
    if (k >= 2) {
      layout.gap = (width - k * minimum) / (k - 1);
    } else {
      return {1, 0, width};
    }
  }
  return layout;
}

CPdfSection CPdfSection::CopyForNextSection() const {
  CPdfSection copy = *this;
  copy.first_page = last_page + 1;
  copy.last_page = -1;
  copy.propagation_enabled = 1;
  return copy;
}

bool CPdfSection::ContainsPage(int number) const {
  return document != nullptr && first_page > 0 && number >= first_page && (last_page >= number || last_page == -1);
}

CPdfPage::CPdfPage(CPdfDocument* document, int width, int height, int number, int rotation)
    : page_index(number - 1),
      rotation(rotation),
      media_box{0, height, 0, width},
      crop_box{0, height, 0, width},
      document(document) {
  if (const CPdfSection* section = Section()) {
    const ColumnLayout columns =
        ComputeColumns(GetBodyRect().right - GetBodyRect().left, section->column_count, section->column_gap);
    column_count = columns.count, column_gap = columns.gap, column_width = columns.width;
  } else {
    column_width = width;
  }
}

CPdfSection* CPdfPage::Section() const { return document ? document->FindSection(page_index + 1) : nullptr; }

PdfBox CPdfPage::GetBodyRect() const {
  const CPdfSection* section = Section();
  if (section == nullptr) return media_box;
  return {media_box.left + section->left_margin, media_box.top - section->top_margin,
          media_box.bottom + section->bottom_margin, media_box.right - section->right_margin};
}

void CPdfPage::SetBoxesFromSection(const CPdfSection& section) {
  media_box = {0, section.PageHeight(), 0, section.PageWidth()};
  crop_box = media_box;
}

int CPdfPage::Relayout() {
  const CPdfSection* section = Section();
  if (section == nullptr) return 0;
  const PdfBox body = GetBodyRect();
  const ColumnLayout columns = ComputeColumns(body.right - body.left, section->column_count, section->column_gap);
  column_count = columns.count, column_gap = columns.gap, column_width = columns.width;
  return 1;
}

int CPdfPage::SetPaperSize(int code, int width, int height) {
  CPdfSection* section = Section();
  if (section == nullptr) return 0;
  if (const PaperFormat* format = code > 0 ? FindPaperFormat(code) : nullptr) {
    width = RoundUnits(format->width);
    height = RoundUnits(format->height);
  }
  section->SetPaperSize(width, height);
  SetBoxesFromSection(*section);
  return Relayout();
}

int CPdfPage::SetOrientation(int code) {
  CPdfSection* section = Section();
  if (section == nullptr) return 0;
  section->orientation = code;
  SetBoxesFromSection(*section);
  return Relayout();
}

int CPdfPage::SetMargins(int left, int right, int top, int bottom) {
  CPdfSection* section = Section();
  if (section == nullptr) return 0;
  if (left >= 0) section->left_margin = left;
  if (right >= 0) section->right_margin = right;
  if (top >= 0) section->top_margin = top;
  if (bottom >= 0) section->bottom_margin = bottom;
  return Relayout();
}

int CPdfPage::SetHeaderDistance(int distance) {
  CPdfSection* section = Section();
  if (section == nullptr) return 0;
  section->header_distance = distance;
  return Relayout();
}

int CPdfPage::SetFooterDistance(int distance) {
  CPdfSection* section = Section();
  if (section == nullptr) return 0;
  section->footer_distance = distance;
  return Relayout();
}

int CPdfPage::SetColumns(int count, int gap) {
  if (count == column_count && gap == column_gap) return 1;
  CPdfSection* section = Section();
  if (section == nullptr) return 0;
  section->column_count = count <= 0 ? 1 : count;
  section->column_gap = gap;
  return Relayout();
}

}  // namespace vexo::pdf
