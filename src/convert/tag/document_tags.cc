// Document set-up, sections, header and footer areas, breaks, page numbers,
// document information and search paths.
#include <algorithm>

#include "convert/tag/tag_convert_worker.h"
#include "foundation/string_ex.h"

namespace vexo {

namespace {

// Handles page set-up, header and footer areas, breaks and document-wide settings, mostly by
// parsing lengths and passing them to the output. Handlers do nothing unless Output() is true.
// Header and footer tags also open a style scope of their own through OpenScope and give it back
// through CloseScope, with open_areas_ recording which areas hold one. CloseScope serves frames
// and layers as well, whose opening tags push a scope and save the selection themselves, so each
// opening must be matched by one close.
struct PaperFormat {
  const char* name;
  float width;  // millimetres
  float height;
};

// Searched from the top with the first name found winning, and entry 0 doubles as the fallback for
// an unknown format, so the order of the rows matters.
constexpr PaperFormat kPaperFormats[] = {
    {"Letter", 215.9f, 279.4f},      {"Letter", 215.9f, 279.4f},
    {"Legal", 215.9f, 355.6f},       {"Ledger", 431.8f, 279.4f},
    {"Tabloid", 279.4f, 431.8f},     {"Statement", 139.7f, 215.9f},
    {"Executive", 184.15f, 266.7f},  {"A3", 297.0f, 420.0f},
    {"A4", 210.0f, 297.0f},          {"A5", 148.0f, 210.0f},
    {"B4", 250.0f, 354.0f},          {"B5", 182.0f, 257.0f},
    {"Envelope 10", 114.3f, 241.3f}, {"Envelope DL", 110.0f, 220.0f},
    {"Envelope C5", 162.0f, 229.0f}, {"Envelope Monarch", 98.425f, 190.5f},
};

// Twips in a millimetre: 14400 * 0.003937 is about 56.69, the same as 1440 / 25.4.
constexpr double kMillimetreTwips = 14400.0 * 0.003937007874015748;

enum EditArea : int32_t { kHeaderArea = 1, kFooterArea = 2, kBodyArea = 3 };
constexpr int32_t kAreaMode = 2;

}  // namespace

// Gives an area a fresh Normal style while the surrounding scope and selection are kept for
// CloseScope.
void CTagConvertWorker::OpenScope() {
  style_manager().PushNormalScope();
  SaveSelection();
  style_manager().SelectStyle("Normal");
  ApplyStyle(StyleEvent::kParagraphStyle, Current());
}

void CTagConvertWorker::CloseScope() {
  // Undoes OpenScope: the selection comes back first, then the scope goes, and the style is
  // applied last so that Current() is already the outer one.
  RestoreSelection();
  style_manager().stack().PopScope();
  ApplyStyle(StyleEvent::kFrameClosed, Current());
}

bool CTagConvertWorker::OnDocument(const CTagAttributes& tag, const CTagRecord&) {
  if (!Output()) return true;
  CConvertWorkerTo* out = output();
  // Passes true for every value that does not contain "landscape".
  if (tag.Has("orientation=")) out->SetOrientation(!ContainsNoCase(tag.Part("orientation="), "landscape"));
  // Needs both attributes; a height or a width alone is ignored. A format= in the same tag is
  // handled later, so its size is the last one set.
  if (tag.Has("height=") && tag.Has("width=")) {
    out->SetPaperSize(0, Length(tag, "width=", 0), Length(tag, "height=", 0));
  }
  if (tag.Has("format=")) {
    // The paper names count in the tag itself and in the format's own value,
    // not inside the values of other attributes.
    const std::string where = std::string(tag.unquoted()) + " " + tag.Whole("format=");
    const PaperFormat* chosen = &kPaperFormats[0];
    for (const PaperFormat& paper : kPaperFormats) {
      if (ContainsNoCase(where, paper.name)) {
        chosen = &paper;
        break;
      }
    }
    // The cast drops the fraction: A4 is 210 * 56.69 = 11905.5 by 297 * 56.69 = 16837.8, which
    // gives 11905 by 16837.
    out->SetPaperSize(0, static_cast<int32_t>(chosen->width * kMillimetreTwips),
                      static_cast<int32_t>(chosen->height * kMillimetreTwips));
  }
  return false;
}

bool CTagConvertWorker::OnMargins(const CTagAttributes& tag, const CTagRecord&) {
  if (!Output()) return true;
  // A side the tag leaves out is passed as -1, which keeps it apart from a margin of 0.
  return output()->SetMargins(Length(tag, "left=", -1), Length(tag, "right=", -1), Length(tag, "top=", -1),
                              Length(tag, "bottom=", -1));
}

bool CTagConvertWorker::OnSection(const CTagAttributes& tag, const CTagRecord&) {
  if (!Output()) return true;
  const bool has_columns = tag.Has("numcols=");
  // A missing numcols= is passed as -1, not as a count.
  const int32_t columns = has_columns ? ParseInteger(tag.Part("numcols=")) : -1;
  int32_t gap = 0;
  if (tag.Has("colspace=")) {
    gap = Length(tag, "colspace=", 0);
  } else if (has_columns) {
    // Columns without colspace= get a gap of 12 in the unit now in force; with neither attribute
    // the gap stays 0.
    gap = ParseLength("12", unit_);
  }
  const int32_t first_page = tag.Has("pagenbr=") ? ParseInteger(tag.Part("pagenbr=")) : 0;
  return output()->SetSectionColumns(columns, gap, first_page);
}

bool CTagConvertWorker::OnHeaderFooter(const CTagAttributes& tag, const CTagRecord& record) {
  if (!Output()) return true;
  CConvertWorkerTo* out = output();
  const auto open_area = [this](int32_t area) {
    // An area gets one scope however many tags open it. A distance tag with top= followed by the
    // header tag calls SetEditArea twice but pushes once, so the single closing tag leaves the
    // stack balanced.
    if (std::find(open_areas_.begin(), open_areas_.end(), area) != open_areas_.end()) return;
    open_areas_.push_back(area);
    OpenScope();
  };
  switch (record.kind) {
    case 35:
    case 37: {
      const int32_t area = record.kind == 35 ? kHeaderArea : kFooterArea;
      out->SetEditArea(area, kAreaMode);
      open_area(area);
      return false;
    }
    case 36:
    case 38: {
      const int32_t area = record.kind == 36 ? kHeaderArea : kFooterArea;
      // The output returns to the body even when the area was not open; in that case no scope is
      // popped, since none was pushed for it.
      out->SetEditArea(kBodyArea, kAreaMode);
      auto found = std::find(open_areas_.rbegin(), open_areas_.rend(), area);
      if (found != open_areas_.rend()) {
        // A reverse iterator's base() lies one element past the one it refers to, so the iterator
        // is advanced once before the conversion. With areas {1, 2} and 2 found, the result points
        // at index 1, the element to erase.
        open_areas_.erase(std::next(found).base());
        CloseScope();
      }
      return false;
    }
    // The remaining kinds set the distance of the header (kind 40) or footer and go on to open
    // that area. Without the attribute nothing is touched.
    default: {
      const bool header = record.kind == 40;
      const char* name = header ? "top=" : "bottom=";
      if (!tag.Has(name)) return false;
      const int32_t area = header ? kHeaderArea : kFooterArea;
      bool ok = out->SetHeaderFooterDistance(area, Length(tag, name, 0));
      // The call stands on the left of && so that the area is entered even if setting the distance
      // failed; the failure still shows in the result.
      ok = out->SetEditArea(area, kAreaMode) && ok;
      open_area(area);
      return ok;
    }
  }
}

bool CTagConvertWorker::OnBody(const CTagAttributes&, const CTagRecord& record) {
  if (!Output()) return true;
  return output()->MoveToBody(record.kind == 46 ? 1 : 2, 0);
}

bool CTagConvertWorker::OnPageBody(const CTagAttributes& tag, const CTagRecord&) {
  if (Output()) output()->SetPageBody(Length(tag, "pos=", 0));
  return true;
}

bool CTagConvertWorker::OnWritePosition(const CTagAttributes&, const CTagRecord&) {
  if (!Output()) return true;
  CConvertWorkerTo* out = output();
  out->FillPageBreak();
  // The form field "formwriteposition" decides where writing goes on. Its value is read in the
  // current unit, and when it is empty a plain page break takes its place.
  std::string value;
  out->GetFormFieldValue("formwriteposition", value);
  if (!value.empty()) {
    out->SetPageBody(ParseLength(value, unit_));
    return true;
  }
  return out->PageBreak();
}

bool CTagConvertWorker::OnBreak(const CTagAttributes&, const CTagRecord& record) {
  if (!Output()) return true;
  return record.kind == 52 ? output()->PageBreak() : output()->FillPageBreak();
}

bool CTagConvertWorker::OnSectionBreak(const CTagAttributes&, const CTagRecord&) {
  if (!Output()) return true;
  const bool ok = output()->SectionBreak();
  // Just a successful break returns to Normal. No scope is pushed here, so nothing brings the
  // former paragraph style back later.
  if (ok) {
    style_manager().SelectStyle("Normal");
    ApplyStyle(StyleEvent::kParagraphStyle, Current());
  }
  return ok;
}

bool CTagConvertWorker::OnColumnBreak(const CTagAttributes&, const CTagRecord&) {
  return Output() ? output()->ColumnBreak() : true;
}

bool CTagConvertWorker::OnNoPageBreak(const CTagAttributes&, const CTagRecord& record) {
  // Kind 1 passes false; the other kinds routed here pass true.
  return Output() ? output()->NoPageBreak(record.kind != 1) : true;
}

bool CTagConvertWorker::OnPageNumber(const CTagAttributes&, const CTagRecord&) {
  return Output() ? output()->InsertPageNumber(1) : true;
}

bool CTagConvertWorker::OnPageNumbers(const CTagAttributes&, const CTagRecord&) {
  return Output() ? output()->InsertPageCount(1) : true;
}

bool CTagConvertWorker::OnInformation(const CTagAttributes& tag, const CTagRecord&) {
  return Output() ? output()->SetDocumentInformation(std::string(tag.text())) : true;
}

bool CTagConvertWorker::OnSearchPath(const CTagAttributes& tag, const CTagRecord&) {
  if (!Output()) return true;
  const std::string path = DecodeValueEntities(tag.Whole("names="));
  // The same decoded list is stored on the output and on the worker, so a change to one pair has
  // to be made to the other.
  output()->picture_search_path = path;
  output()->template_search_path = path;
  picture_search_path = path;
  template_search_path = path;
  return false;
}

}  // namespace vexo
