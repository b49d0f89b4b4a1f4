/*
 * Keeps the links and form-field widgets of a PDF being written and turns them into objects of the
 * output. New links go to the end of the context's list, and their index there identifies them
 * from then on. Sending links to an anchor takes two stages: a request is noted by name and
 * applied to the records later, so pending requests must be applied before records are read.
 * Writing emits the dictionary and, for widgets, the appearance streams it refers to, whose object
 * numbers must be set beforehand. The form dictionary picks its widgets by the same font test as
 * the writer.
 */
#include "pdf/writer/annotation.h"

#include <algorithm>

#include "pdf/document/pdf_document.h"
#include "pdf/document/pdf_page.h"
#include "pdf/fonts/pdf_font.h"
#include "pdf/writer/pdf_format.h"
#include "pdf/writer/security_handler.h"

namespace vexo::pdf {
namespace {

// The order is fixed by the numbers of `AnnotationKind`: a link is entry 1 and a widget entry 19,
// so a name cannot be moved or inserted before them without changing the enum.
const char* const kSubtypeNames[] = {"Text",    "Link",     "FreeText",  "Line",        "Square",         "Circle",
                                     "Polygon", "Polyline", "Highlight", "Underline",   "Squiggly",       "StrikeOut",
                                     "Stamp",   "Caret",    "Ink",       "Popup",       "FileAttachment", "Sound",
                                     "Movie",   "Widget",   "Screen",    "PrinterMark", "TrapNet"};
const char* const kFieldTypeNames[] = {"Btn", "Tx", "Ch", "Sig"};

// A twip is a twentieth of a point: 1440 twips give 72 points.
float Pt(int twips) { return static_cast<float>(twips) * 0.05f; }

// The action of a link to a web address or another file; its strings are
// encrypted with the annotation's number in an encrypted file.
std::string BuildAction(PdfWriterContext& context, const PdfAnnotation& annotation, bool encrypt) {
  // Encryption has to come before escaping: encrypted bytes may happen to be parentheses or
  // backslashes, which would end or alter the string if they went out unescaped. The text is taken
  // by value, so the annotation keeps its plain string.
  const auto literal = [&](std::string text) {
    if (encrypt) EncryptIfNeeded(context, text, annotation.object_number.number);
    return EscapePdfString(text);
  };
  // The raw strings win over the ready-made action text, because they can still be encrypted with
  // the annotation's own number; the text serves where neither is set.
  if (!annotation.action_uri.empty()) {
    return PdfFormat("/Type /Action /S /URI /URI (%s)", literal(annotation.action_uri).c_str());
  }
  if (!annotation.action_file.empty()) {
    return PdfFormat("/Type /Action /S /GoToR /D [%ld %s] /F (%s)", annotation.action_page,
                     annotation.destination_text ? annotation.destination_text->c_str() : "",
                     literal(annotation.action_file).c_str());
  }
  return annotation.action_text ? *annotation.action_text : std::string();
}

std::string DestinationFor(int view_type, int left, int top, int right, int bottom, float zoom, bool* ok) {
  std::string text;
  *ok = FormatDestination(text, view_type, TwipsToPointsRounded(left), TwipsToPointsRounded(top),
                          TwipsToPointsRounded(right), TwipsToPointsRounded(bottom), zoom);
  return text;
}

// The box starts at 0 0, so the content is drawn relative to the lower left corner of the widget,
// not to the page. The resources name just this one font, and the content may use no other.
// `content` is a copy because it is encrypted before it is written.
void AppendStream(PdfWriterContext& context, PdfObjectId id, std::string content, float width, float height,
                  const CPdfFont& font) {
  BeginObject(context, id);
  WriteFormatted(context,
                 "%ld 0 obj\n<< /Length %ld /Subtype /Form /BBox [ %.5f %.5f %.5f %.5f ] /Resources << /ProcSet [ "
                 "/PDF /Text ] /Font << /%s %ld 0 R >> >> >> \nstream\n",
                 static_cast<long>(id.number), static_cast<long>(content.size()), 0.0, 0.0, width, height,
                 font.GetResourceName().c_str(), static_cast<long>(font.GetObjectNumber().number));
  EncryptIfNeeded(context, content, id.number);
  WriteBytes(context, content);
  WriteBytes(context, "\nendstream\nendobj\n");
}

// Breaks a field value into lines that fit `width` points.
std::vector<std::string> BreakLines(const std::string& value, const CPdfFont& font, float size, float width) {
  std::vector<std::string> lines;
  std::string line;
  char last = 0;
  const auto fits = [&](const std::string& text) { return font.GetTextWidth(PdfText(text), size, 0, 0, 100) <= width; };
  for (const char c : value) {
    const char previous = last;
    last = c;
    // A CR LF pair is one break: the CR closes the line and the LF is passed over, while two LFs
    // in a row leave an empty line between them.
    if (c == '\n' && previous == '\r') continue;
    if (c == '\r' || c == '\n') {
      lines.push_back(line);
      line.clear();
      continue;
    }
    if ((c == ' ' || c == '\t') && !fits(line + c)) {
      // The overflowing blank itself is the break.
      lines.push_back(line);
      line.clear();
      continue;
    }
    line.push_back(c);
    // A single character stays on its line even if it is too wide; breaking there would only push
    // an empty line before it.
    if (line.size() > 1 && !fits(line)) {
      // The search leaves out the character just added. If five characters fit, "ab cde" breaks
      // into "ab" and "cde" on reaching the "e", while "abcdef" has no blank and breaks into
      // "abcde" and "f".
      const size_t space = line.find_last_of(" \t", line.size() - 2);
      std::string rest;
      if (space != std::string::npos) {
        rest = line.substr(space + 1);
        line.erase(space);
      } else {
        rest = line.substr(line.size() - 1);
        line.pop_back();
      }
      if (!line.empty() && line.back() == ' ') line.pop_back();
      lines.push_back(line);
      line = rest;
    }
  }
  // Pushed even when empty, so that an empty value still gives one line.
  lines.push_back(line);
  return lines;
}

}  // namespace

const char* AnnotationSubtypeName(AnnotationKind kind) {
  const int index = static_cast<int>(kind);
  return index >= 0 && index < 23 ? kSubtypeNames[index] : "";
}

// The four numbers are left, top, right and bottom, and each view takes those it needs. /FitR
// wants the lower left corner first: 10, 200, 110, 50 come out as "/FitR 10 50 110 200".
bool FormatDestination(std::string& out, int view_type, double a, double b, double c, double d, double zoom) {
  switch (static_cast<ViewType>(view_type)) {
    case ViewType::kXyzNull:
      out = "/XYZ null null null";
      break;
    case ViewType::kXyz:
      out = PdfFormat("/XYZ %.0f %.0f %.3f", a, b, zoom);
      break;
    case ViewType::kFit:
      out = "/Fit";
      break;
    case ViewType::kFitH:
      out = PdfFormat("/FitH %.0f", b);
      break;
    case ViewType::kFitV:
      out = PdfFormat("/FitV %.0f", a);
      break;
    case ViewType::kFitR:
      out = PdfFormat("/FitR %.0f %.0f %.0f %.0f", a, d, c, b);
      break;
    case ViewType::kFitB:
      out = "/FitB";
      break;
    case ViewType::kFitBH:
      out = PdfFormat("/FitBH %.0f", b);
      break;
    case ViewType::kFitBV:
      out = PdfFormat("/FitBV %.0f", a);
      break;
    default:
      out.clear();
  }
  return true;
}

int AddLinkAnnotation(PdfWriterContext& context, const char* name, int page_number,
                      std::unique_ptr<std::string> destination, std::unique_ptr<std::string> action, float zoom) {
  auto annotation = std::make_unique<PdfAnnotation>();
  annotation->kind = AnnotationKind::kLink;
  annotation->flags = 4;
  annotation->border = "[0 0 0]";
  // A link shows no text, yet `WriteAnnotation` passes over an annotation whose index gives no
  // font, so the document's current font is recorded here.
  annotation->font_index = context.document ? context.document->GetCurrentFontIndex() : -1;
  if (context.document && context.document->GetCurrentFont() == nullptr) annotation->font_index = -1;
  // Pages count from 1 for the caller and from 0 in the record. Page 0 thus becomes -1, which
  // `LinkAnnotationText` takes as a link with an action instead of a page in this document.
  annotation->page_index = page_number - 1;
  if (name != nullptr) annotation->name = name;
  annotation->destination_text = std::move(destination);
  annotation->action_text = std::move(action);
  annotation->zoom = zoom;
  context.annotations.push_back(std::move(annotation));
  return static_cast<int>(context.annotations.size()) - 1;
}

int AddPageLink(PdfWriterContext& context, const char* name, int page_number, int view_type, int left, int top,
                int right, int bottom, float zoom) {
  bool ok = false;
  auto destination = std::make_unique<std::string>(DestinationFor(view_type, left, top, right, bottom, zoom, &ok));
  if (!ok) return -1;
  return AddLinkAnnotation(context, name, page_number, std::move(destination), nullptr, zoom);
}

int AddRemoteLink(PdfWriterContext& context, const char* name, int page_number, int view_type, int left, int top,
                  int right, int bottom, float zoom, const char* file_name) {
  bool ok = false;
  auto destination = std::make_unique<std::string>(DestinationFor(view_type, left, top, right, bottom, zoom, &ok));
  if (!ok) return -1;
  const std::string file = file_name ? file_name : "";
  auto action = std::make_unique<std::string>(PdfFormat("/Type /Action /S /GoToR /D [%ld %s] /F (%s)",
                                                        static_cast<long>(page_number), destination->c_str(),
                                                        EscapePdfString(file).c_str()));
  // Page 0 marks the link as one with an action; the real page goes into `action_page`. The raw
  // file name is kept next to the ready action, for `BuildAction` to encrypt.
  const int index = AddLinkAnnotation(context, name, 0, std::move(destination), std::move(action), zoom);
  if (index >= 0) {
    context.annotations[index]->action_file = file;
    context.annotations[index]->action_page = page_number;
  }
  return index;
}

int AddUriLink(PdfWriterContext& context, const char* name, const char* address) {
  const std::string uri = address ? address : "";
  auto action =
      std::make_unique<std::string>(PdfFormat("/Type /Action /S /URI /URI (%s)", EscapePdfString(uri).c_str()));
  const int index = AddLinkAnnotation(context, name, 0, nullptr, std::move(action), -1.0f);
  if (index >= 0) context.annotations[index]->action_uri = uri;
  return index;
}

int RetargetLinks(PdfWriterContext& context, const char* anchor, int page_number, int view_type, int left, int top,
                  int right, int bottom, float zoom) {
  if (anchor == nullptr) return 0;
  // Names are indexed only when an anchor is looked up, and `annotations_named` remembers how far
  // that went, so no record is indexed twice and a name changed afterwards is not noticed. The
  // walk goes upward, which leaves each list of indices ascending, as the binary search in
  // `ApplyRetargetTo` needs.
  for (; context.annotations_named < context.annotations.size(); ++context.annotations_named) {
    const PdfAnnotation* annotation = context.annotations[context.annotations_named].get();
    if (annotation != nullptr) {
      context.annotations_by_name[annotation->name].push_back(static_cast<int>(context.annotations_named));
    }
  }
  const auto named = context.annotations_by_name.find(anchor);
  if (named == context.annotations_by_name.end()) return 1;
  // Whether a place can be written depends on its view alone.
  bool ok = false;
  DestinationFor(view_type, left, top, right, bottom, zoom, &ok);
  if (!ok) return 0;
  // The count fixes which links are meant: with two links of that name now, a third added later is
  // left alone. A later request for the same anchor replaces this one and takes in the links that
  // exist by then.
  context.retargets[named->first] = {page_number, view_type, left, top, right, bottom, zoom, named->second.size()};
  return 1;
}

namespace {

// Turns a link of whatever sort into one within this document: the action is dropped, and a page
// number of 1 or more makes `LinkAnnotationText` take its /Dest branch. A negative zoom keeps the
// link's own, and `anchor_met` makes `RetargetUnmetLinks` pass the link over.
void Retarget(PdfAnnotation& annotation, const PdfWriterContext::Retarget& to) {
  bool ok = false;
  annotation.destination_text = std::make_unique<std::string>(
      DestinationFor(to.view_type, to.left, to.top, to.right, to.bottom, to.zoom < 0 ? annotation.zoom : to.zoom, &ok));
  annotation.action_text.reset();
  annotation.action_uri.clear();
  annotation.action_file.clear();
  annotation.page_index = to.page_number - 1;
  annotation.anchor_met = true;
}

}  // namespace

void ApplyRetargets(PdfWriterContext& context) {
  for (const auto& [name, to] : context.retargets) {
    const std::vector<int>& links = context.annotations_by_name[name];
    for (size_t n = 0; n < to.count && n < links.size(); ++n) {
      // An annotation handed on to another document leaves an empty place.
      if (PdfAnnotation* annotation = context.annotations[static_cast<size_t>(links[n])].get())
        Retarget(*annotation, to);
    }
  }
  // With the requests gone, a further call does nothing until a new one is noted, so readers may
  // call this as often as they like.
  context.retargets.clear();
}

void RetargetUnmetLinks(PdfWriterContext& context,
                        const std::function<bool(const std::string&, PdfWriterContext::Retarget&)>& place) {
  // One object serves every call, so `place` must set all its fields when it returns true; those
  // it leaves alone still hold the previous link's values. Pending requests have to be applied
  // first, or links that do have an anchor here would count as unmet.
  PdfWriterContext::Retarget to;
  for (const auto& annotation : context.annotations) {
    if (annotation == nullptr || annotation->kind != AnnotationKind::kLink || annotation->anchor_met ||
        annotation->name.empty() || !place(annotation->name, to)) {
      continue;
    }
    Retarget(*annotation, to);
  }
}

void ApplyRetargetTo(PdfWriterContext& context, int index) {
  PdfAnnotation* annotation = context.annotations[static_cast<size_t>(index)].get();
  if (annotation == nullptr) return;
  const auto to = context.retargets.find(annotation->name);
  if (to == context.retargets.end()) return;
  const std::vector<int>& links = context.annotations_by_name[annotation->name];
  // The position in the list is the link's rank among those of its name. With links 2, 5 and 9 and
  // a count of 2, link 5 has rank 1 and is sent on, while link 9 has rank 2 and came after the
  // request. The request itself stays pending for the other links.
  const auto at = std::lower_bound(links.begin(), links.end(), index);
  if (at != links.end() && *at == index && static_cast<size_t>(at - links.begin()) < to->second.count)
    Retarget(*annotation, to->second);
}

bool IsAnnotationWritable(const PdfWriterContext& context, const PdfAnnotation& annotation) {
  return context.document != nullptr && context.document->GetFont(annotation.font_index) != nullptr;
}

std::string LinkAnnotationText(PdfWriterContext& context, const PdfAnnotation& annotation,
                               const std::function<long(int)>& page_object, bool encrypt) {
  const auto& r = annotation.rect;
  std::string text = PdfFormat("<<\n/Type /Annot\n/Subtype /%s\n", AnnotationSubtypeName(annotation.kind));
  // The record holds left, top, bottom, right, while /Rect wants the lower left and then the upper
  // right corner: {200, 15000, 14800, 1640} gives 10 740 82 750.
  AppendPdfFormat(text, "/Rect [%.5f %.5f %.5f %.5f]\n/F %ld\n", Pt(r[0]), Pt(r[2]), Pt(r[3]), Pt(r[1]),
                  static_cast<long>(annotation.flags));
  if (annotation.page_index < 0) {
    const std::string action = BuildAction(context, annotation, encrypt);
    if (!action.empty()) text += "/A << " + action + " >>\n";
  } else if (const long page = page_object(annotation.page_index); page > 0 && annotation.destination_text) {
    // A link to a page beyond the last gets no destination.
    text += "/Dest [" + std::to_string(page) + " 0 R " + *annotation.destination_text + "]\n";
  }
  return text + "/Border " + annotation.border + "\n>>";
}

int64_t WriteAnnotation(PdfWriterContext& context, PdfAnnotation& annotation) {
  ApplyRetargets(context);
  // An annotation without a font gets no object; `WriteAcroForm` applies the same test, so that
  // /Fields does not refer to one that was left out.
  if (!IsAnnotationWritable(context, annotation)) return context.current_offset;
  const CPdfFont& font = *context.document->GetFont(annotation.font_index);
  const PdfObjectId id = annotation.object_number;
  BeginObject(context, id);
  const int pages = static_cast<int>(context.pages.size());
  if (annotation.kind == AnnotationKind::kLink) {
    const auto page_object = [&](int index) -> long {
      return index < pages && context.pages[index] ? context.pages[index]->page_object.number : -1;
    };
    WriteFormatted(context, "%ld 0 obj\n", static_cast<long>(id.number));
    WriteBytes(context, LinkAnnotationText(context, annotation, page_object, IsEncrypted(context)));
    WriteBytes(context, "\nendobj\n");
    return context.current_offset;
  }
  WriteFormatted(context, "%ld 0 obj\n<<\n/Type /Annot\n/Subtype /%s\n", static_cast<long>(id.number),
                 AnnotationSubtypeName(annotation.kind));
  const auto& r = annotation.rect;
  WriteFormatted(context, "/Rect [%.5f %.5f %.5f %.5f]\n/F %ld\n", Pt(r[0]), Pt(r[2]), Pt(r[3]), Pt(r[1]),
                 static_cast<long>(annotation.flags));
  if (annotation.page_index >= 0 && annotation.page_index < pages) {
    WriteFormatted(context, "/P %ld 0 R\n",
                   static_cast<long>(context.pages[annotation.page_index]->page_object.number));
  }
  if (annotation.kind == AnnotationKind::kWidget) {
    const auto literal = [&](std::string text) {
      EncryptIfNeeded(context, text, id.number);
      return EscapePdfString(text);
    };
    const bool button = annotation.field_type == FieldType::kButton;
    WriteFormatted(context, "/FT /%s\n", kFieldTypeNames[static_cast<int>(annotation.field_type) & 3]);
    WriteBytes(context, "/T (" + literal(annotation.name) + ")\n");
    if (button && annotation.border_width > 0) {
      WriteFormatted(context, "/BS << /W %d /S /S >>\n", static_cast<int>(annotation.border_width));
    }
    if (!annotation.tooltip.empty()) WriteBytes(context, "/TU (" + literal(annotation.tooltip) + ") \n");
    WriteBytes(context, "/MK << ");
    if (annotation.border_color.GetType() != ColorType::kUnset) {
      WriteBytes(context, "/BC [ " + annotation.border_color.GetValueText() + " ] ");
    }
    if (annotation.background_color.GetType() != ColorType::kUnset) {
      WriteBytes(context, "/BG [ " + annotation.background_color.GetValueText() + " ] ");
    }
    if (!annotation.caption.empty()) WriteBytes(context, "/CA (" + literal(annotation.caption) + ") ");
    WriteBytes(context, ">>\n");
    WriteFormatted(context, "/DA (/%s ", font.GetResourceName().c_str());
    if (button) {
      WriteBytes(context, "0 Tf ");
    } else {
      WriteFormatted(context, "%.5f Tf ", annotation.font_size * 0.05);
    }
    WriteBytes(context, annotation.text_color.GetFillText() + ")\n");
    // The numbers stand in the order in which `WriteWidgetAppearances` counts through the faces. A
    // change here has to be made there too, or a button shows the wrong face.
    const auto& ap = annotation.appearance_numbers;
    if (button) {
      WriteFormatted(context, "/AP << /N << /On %ld 0 R /Off %ld 0 R >> /D << /On %ld 0 R /Off %ld 0 R >> >>\n",
                     static_cast<long>(ap[0].number), static_cast<long>(ap[1].number), static_cast<long>(ap[2].number),
                     static_cast<long>(ap[3].number));
      WriteBytes(context, "/AS /Off\n");
    } else {
      WriteFormatted(context, "/Q %ld\n/Ff %ld\n/MaxLen %ld\n", static_cast<long>(annotation.quadding),
                     static_cast<long>(annotation.field_flags), static_cast<long>(annotation.max_length));
      if (!annotation.value.empty()) {
        const std::string value = literal(annotation.value);
        WriteBytes(context, "/DV (" + value + ")\n/V (" + value + ")\n");
      }
      WriteFormatted(context, "/AP << /N %ld 0 R >>\n", static_cast<long>(ap[0].number));
    }
  }
  WriteBytes(context, ">>\nendobj\n");
  return WriteWidgetAppearances(context, annotation);
}

int64_t WriteWidgetAppearances(PdfWriterContext& context, PdfAnnotation& annotation) {
  if (annotation.kind != AnnotationKind::kWidget || !IsAnnotationWritable(context, annotation)) {
    return context.current_offset;
  }
  const CPdfFont& font = *context.document->GetFont(annotation.font_index);
  const auto& r = annotation.rect;
  const float width = Pt(r[3] - r[0]);
  const float height = Pt(r[1] - r[2]);
  // An unset width is -1, which would turn the insets below outwards.
  const int b = std::max<int>(0, annotation.border_width);
  const float size = annotation.font_size * 0.05f;
  std::string common;
  if (annotation.background_color.GetType() != ColorType::kUnset) {
    common += annotation.background_color.GetFillText();
    AppendPdfFormat(common, "0 0 %.5f %.5f re f ", width, height);
  }
  if (annotation.border_color.GetType() != ColorType::kUnset) {
    common += annotation.border_color.GetStrokeText();
    // A stroke lies half on each side of its path, so the path is moved in by half the width: for
    // width 2 in a box 100 wide it runs from 1 to 99, and the ink covers 0 to 100.
    AppendPdfFormat(common, "%d w %.5f %.5f %.5f %.5f re s ", b, b / 2.0, b / 2.0, width - b, height - b);
  }
  const std::string fill = annotation.text_color.GetFillText();
  if (annotation.field_type == FieldType::kButton) {
    for (int k = 0; k < 4; ++k) {
      const float h = k == 0 ? static_cast<float>(RoundHalfAway(height)) : height;
      std::string content = common;
      AppendPdfFormat(content, "q %d %d %.5f %.5f re W n ", b, b, width - 2 * b, h - 2 * b);
      content += fill + "BT\n";
      // Even numbers are the two "on" faces and show the caption; the "off" faces get the
      // background and border alone.
      if (k % 2 == 0) {
        AppendPdfFormat(content, "/%s %.5f Tf\n%.5f %.5f Td\n%.5f TL\n(", font.GetResourceName().c_str(), size, 2.0 * b,
                        2.0 * b, static_cast<double>(font.GetLeading(size)));
        content += EscapePdfString(annotation.caption) + ") Tj\n";
      }
      content += "ET Q";
      AppendStream(context, annotation.appearance_numbers[k], content, width, h, font);
    }
  } else if (annotation.field_type == FieldType::kText) {
    std::string content = common;
    AppendPdfFormat(content, "/Tx BMC q %d %d %.5f %.5f re W n ", b, b, width - 2 * b, height - 2 * b);
    content += fill + "BT\n";
    AppendPdfFormat(content, "/%s %.5f Tf\n", font.GetResourceName().c_str(), size);
    // The sign test is needed because unset flags are -1, which has every bit set and would pass
    // for multiline.
    const bool multiline = annotation.field_flags > 0 && (annotation.field_flags & kMultilineField);
    std::vector<std::string> lines = multiline ? BreakLines(annotation.value, font, size, width - 4 * b)
                                               : std::vector<std::string>{annotation.value};
    const double leading = (font.GetAscent() - font.GetDescent()) * size;
    const double descent = font.GetDescent() * size;
    // A single line is centred by its full height: with ascent 0.75, descent -0.25, size 12 and a
    // box 20 high, `leading` is 12 and the baseline lies at 4 + 3 = 7, so the text spans 4 to 16.
    // Multiline text starts one line height below the top margin instead.
    double y = multiline ? height - leading - 2 * b : (height - leading) / 2 - descent;
    double previous_x = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
      const double line_width = font.GetTextWidth(PdfText(lines[i]), size, 0, 0, 100);
      double x = 2.0 * b;
      if (annotation.quadding == 1) x = (width - line_width) / 2;
      if (annotation.quadding == 2) x = width - line_width - 2 * b;
      std::string text = EscapePdfString(lines[i]);
      // Added after escaping, or the backslash itself would be escaped; the width was measured
      // without it.
      if (i + 1 < lines.size()) text += "\\012";
      if (i == 0) {
        AppendPdfFormat(content, "%.5f %.5f Td\n%.5f TL\n(%s) Tj\n", x, y, leading, text.c_str());
      } else {
        // Td moves from the start of the previous line, so only the difference in x is given:
        // after a line at 10, one at 25 gets 15. The step down is 0, since the ' operator itself
        // moves by the leading set with TL.
        AppendPdfFormat(content, "%.5f %ld Td\n(%s) '\n", x - previous_x, 0L, text.c_str());
      }
      previous_x = x;
    }
    content += "ET Q EMC";
    AppendStream(context, annotation.appearance_numbers[0], content, width, height, font);
  }
  return context.current_offset;
}

int64_t WriteAcroForm(PdfWriterContext& context, PdfObjectId id) {
  BeginObject(context, id);
  WriteFormatted(context, "%ld 0 obj\n<<\n", static_cast<long>(id.number));
  if (!context.annotations.empty()) {
    WriteBytes(context, "/Fields [ ");
    for (const auto& annotation : context.annotations) {
      if (annotation->kind == AnnotationKind::kWidget && IsAnnotationWritable(context, *annotation)) {
        WriteFormatted(context, "%ld 0 R ", static_cast<long>(annotation->object_number.number));
      }
    }
    // The /DA of each widget names its font by resource name, and a viewer looks that name up in
    // this dictionary.
    WriteBytes(context, "]\n/DR << /Font << ");
    // Each font once: a dictionary cannot hold a key twice.
    std::vector<int> listed;
    for (const auto& annotation : context.annotations) {
      if (annotation->kind != AnnotationKind::kWidget || !IsAnnotationWritable(context, *annotation)) continue;
      if (std::find(listed.begin(), listed.end(), annotation->font_index) != listed.end()) continue;
      listed.push_back(annotation->font_index);
      const CPdfFont& font = *context.document->GetFont(annotation->font_index);
      WriteFormatted(context, "/%s %ld 0 R ", font.GetResourceName().c_str(),
                     static_cast<long>(font.GetObjectNumber().number));
    }
    WriteBytes(context, ">> >>\n");
  }
  WriteBytes(context, ">>\nendobj\n");
  return context.current_offset;
}

}  // namespace vexo::pdf
