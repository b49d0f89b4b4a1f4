// Fields, bookmarks, anchors, pictures, frames and lines of the RTF output.
#include <Magick++.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>

#include "convert/rtf/rtf_convert_worker.h"
#include "convert/tag/markup_values.h"
#include "convert/tag/tag_attributes.h"
#include "foundation/string_ex.h"
#include "pdf/layout/image_record.h"
#include "pdf/layout/picture_info.h"
#include "pdf/layout/text_layout.h"
#include "platform/os/code_page.h"
#include "platform/os/native_path.h"

namespace vexo {

namespace {

// Stands in when a picture gives no resolution unit or less than 1 dpi. At 96 dpi a picture 96
// pixels wide comes out 1440 twips wide, one inch.
constexpr int32_t kDefaultDpi = 96;
constexpr int32_t kTwipsPerInch = 1440;
constexpr const char* kMergeFormat = " \\* MERGEFORMAT";

// The part of a tag behind a key, with ">" stripped from both ends.
std::string RestAfter(const std::string& tag, size_t key_at, size_t key_length) {
  CStringEx rest{tag.substr(key_at + key_length)};
  rest.Strip(">");
  return rest;
}

// A null display means that InsertField shows the page number of the cursor instead of a fixed
// text.
struct FixedCode {
  const char* word;
  const char* code;
  const char* display;
};

// The first entry whose word occurs in the code wins, so longer words must stand before those they
// contain: SECTIONPAGES holds both SECTION and PAGE, and NUMPAGES holds PAGE.
constexpr FixedCode kFixedCodes[] = {
    {"SECTIONPAGES", "SECTIONPAGES \\* MERGEFORMAT", "*"},
    {"SECTION", "SECTION \\* MERGEFORMAT", "*"},
    {"NUMPAGES", "NUMPAGES \\* MERGEFORMAT", "*"},
    {"PAGE", "PAGE \\* MERGEFORMAT", nullptr},
    {"DOCPROPERTY  Author", "DOCPROPERTY  Author \\* MERGEFORMAT", "Author"},
};

// A size as RTF writes it: whole twips, from 0 to the layout's bound, so
// that a position plus a size stays a 32-bit number.
int32_t HeldSize(double twips) {
  // Written as a negation so that NaN gives 0 too. The upper bound is applied before the cast, as
  // converting an out-of-range double to int32_t is undefined.
  if (!(twips > 0)) return 0;
  return static_cast<int32_t>(std::min(twips, double{pdf::kMaxLayoutTwips}));
}

// A file that cannot be opened gives an empty string, not an error; InsertImage turns empty data
// down.
std::string ReadFile(const std::string& path) {
  std::ifstream in(NativePath(path), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

// The display text must be UTF-8 (code page 65001), so callers convert it first. The field code is
// handed on unchanged.
void CRtfConvertWorker::InsertFieldItem(const std::string& code, const std::string& display) {
  document_.InsertField(code, MultiByteToWide(display, 65001u));
}

// The keys are tried in a fixed order. A name= replaces the code set by date=, then symbol=,
// hyperlink=, link= or formel= replaces that, and only without one of these four is the code
// compared with kFixedCodes.
bool CRtfConvertWorker::InsertField(const std::string& markup) {
  const std::string tag = ToUtf8(markup);
  const CStringEx text{tag};
  std::string code;
  std::string display;
  const CTagAttributes attributes(tag);
  if (text.FindNoCase("date=") != std::string::npos) {
    code = "DATE \\@ \"" + attributes.Whole("date=") + "\"  \\* MERGEFORMAT";
  }
  if (const size_t at = text.FindNoCase("name="); at != std::string::npos) {
    CStringEx name{RestAfter(tag, at, 5)};
    // Single quotes become double ones and the outer ones are stripped, so quotes inside the name
    // remain in the code as double quotes.
    name.Replace("'", "\"");
    name.Strip("\"");
    code = name;
  }
  if (const size_t at = text.FindNoCase("symbol="); at != std::string::npos) {
    code = RestAfter(tag, at, 7);
    // With at most one space the text is taken as a bare symbol and wrapped: "74" becomes "SYMBOL
    // 74 \a \f Wingdings \h ". With two or more spaces it is used as written.
    if (std::count(code.begin(), code.end(), ' ') <= 1) code = "SYMBOL " + code + " \\a \\f Wingdings \\h ";
    code += kMergeFormat;
  } else if (const size_t at = text.FindNoCase("hyperlink="); at != std::string::npos) {
    // This branch must stay ahead of link=, because "hyperlink=" contains that key. It also
    // returns early, so a value= does not change the text shown for a hyperlink.
    const int32_t colour = document_.format().color;
    const std::string target = RestAfter(tag, at, 10);
    display = target;
    code = "HYPERLINK " + target + (target.empty() || target.back() != '"' ? " " : "") + "\\* MERGEFORMAT";
    // Colour 0 applies only while the link is inserted; the saved colour is put back so that the
    // text behind it keeps its own.
    document_.format().color = 0;
    InsertFieldItem(code, display);
    document_.format().color = colour;
    return true;
  } else if (const size_t at = text.FindNoCase("link="); at != std::string::npos) {
    code = "LINK " + RestAfter(tag, at, 5) + "\\b \\* MERGEFORMAT";
  } else if (const size_t at = text.FindNoCase("formel="); at != std::string::npos) {
    code = "=" + RestAfter(tag, at, 7) + kMergeFormat;
    display = "*******";
  } else {
    const CStringEx current{code};
    for (const FixedCode& fixed : kFixedCodes) {
      if (current.FindNoCase(fixed.word) == std::string::npos) continue;
      code = fixed.code;
      // PageOfCursor counts from 0, the page shown from 1.
      display = fixed.display != nullptr ? fixed.display : std::to_string(document_.PageOfCursor() + 1);
      break;
    }
  }
  // Comes last so that an explicit value= overrides any display text chosen above.
  if (const size_t at = text.FindNoCase("value="); at != std::string::npos) {
    const size_t name_at = text.FindNoCase("name=");
    if (code.find(',') != std::string::npos && name_at != std::string::npos) {
      // RestAfter runs to the end of the tag, so the code may have swallowed the value. For
      // "name=Foo,value=Bar" it was "Foo,value=Bar" and is cut back to "Foo", with "Bar"
      // displayed.
      code = CStringEx(tag.substr(name_at + 5)).GetToken(',', 0);
    }
    display = RestAfter(tag, at, 6);
  }
  const richtext::CharFormat saved = document_.format();
  InsertFieldItem(code, display);
  document_.format() = saved;
  return true;
}

bool CRtfConvertWorker::InsertMergeField(const std::string& tag) {
  const CTagAttributes attributes(tag);
  if (!attributes.Has("name=")) return false;
  const std::string name = ToUtf8(attributes.Part("name="));
  // Any name containing "next", in upper or lower case, gives a NEXT field, and the name itself is
  // dropped.
  if (ContainsNoCase(name, "next")) {
    InsertFieldItem("NEXT \\* MERGEFORMAT", "«Nächster Datensatz»");
  } else {
    InsertFieldItem("MERGEFIELD " + name + kMergeFormat, "«" + name + "»");
  }
  return true;
}

bool CRtfConvertWorker::InsertPageCount(int32_t) {
  InsertFieldItem("NUMPAGES", "1");
  return true;
}

bool CRtfConvertWorker::InsertPageNumber(int32_t) {
  InsertFieldItem("PAGE", std::to_string(document_.PageOfCursor() + 1));
  return true;
}

bool CRtfConvertWorker::SetAnchor(const std::string& name) {
  // Converted to UTF-8 just as AddBookmark converts its anchor, so that a title finds the bookmark
  // of the same name.
  document_.InsertBookmark(ToUtf8(name));
  return true;
}

bool CRtfConvertWorker::AddBookmark(const std::string&, const std::string& name, const std::string& anchor, int32_t,
                                    bool, int32_t, int32_t) {
  if (!anchor.empty()) {
    document_.AddBookmarkTitle(ToUtf8(anchor), ToUtf8(name));
    return true;
  }
  // A bookmark without an anchor stands where it was asked for.
  const std::string place = "$$place" + std::to_string(++marker_count_);
  // The counter makes each generated name differ from the one before, and the title must use the
  // very name inserted here.
  document_.InsertBookmark(place);
  document_.AddBookmarkTitle(place, ToUtf8(name));
  return true;
}

// Width and height are in twips, and a negative one is derived from the picture. A zoom other than
// -1 is a percentage of the natural size and overrides both. A non-zero low byte in flags deletes
// the source file once the picture is inserted or found too large; the earlier refusals leave it
// in place.
bool CRtfConvertWorker::InsertImage(const std::string& path, float width, float height, int32_t zoom, int32_t flags) {
  if (path.empty()) return false;
  // A picture left out is told once, with its reason, as the PDF output tells it.
  const auto left_out = [&](const char* reason) {
    AddMessageOnce(messages, "the picture " + path + " is left out: " + reason);
    return false;
  };
  if (const std::string problem = pdf::PictureFileProblem(path); !problem.empty()) return left_out(problem.c_str());
  auto picture = std::make_shared<richtext::Picture>();
  pdf::InitializePictureLibrary();
  try {
    Magick::Image image;
    // A ping reads size, format and resolution without decoding the pixels.
    image.ping(NativePath(path));
    picture->pixel_width = static_cast<int32_t>(image.columns());
    picture->pixel_height = static_cast<int32_t>(image.rows());
    double dpi_x = image.xResolution();
    double dpi_y = image.yResolution();
    if (image.resolutionUnits() == Magick::PixelsPerCentimeterResolution) {
      // Converts pixels per centimetre to dpi: 40 becomes 101.6.
      dpi_x *= 2.54;
      dpi_y *= 2.54;
    }
    if (dpi_x < 1.0 || image.resolutionUnits() == Magick::UndefinedResolution) dpi_x = kDefaultDpi;
    if (dpi_y < 1.0 || image.resolutionUnits() == Magick::UndefinedResolution) dpi_y = kDefaultDpi;
    const std::string magick = image.magick();
    if (magick == "PNG" || magick == "JPEG") {
      picture->data = ReadFile(path);
      picture->jpeg = magick == "JPEG";
      // A PNG is embedded as it is: one that does not decode would reach the reader broken.
      if (!picture->jpeg && !pdf::PngDecodes(picture->data))
        return left_out("it is not a PNG picture that can be read");
    } else {
      // Other formats are decoded in full and rewritten as PNG in memory, so the picture data is
      // either JPEG or PNG.
      Magick::Image full(NativePath(path));
      full.magick("PNG");
      Magick::Blob blob;
      full.write(&blob);
      picture->data.assign(static_cast<const char*>(blob.data()), blob.length());
    }
    // Must precede the scaling below, which divides by the natural width or height.
    if (picture->pixel_width < 1 || picture->pixel_height < 1 || picture->data.empty()) {
      return left_out("it is not a picture that can be read");
    }
    const double natural_w = picture->pixel_width * double{kTwipsPerInch} / dpi_x;
    const double natural_h = picture->pixel_height * double{kTwipsPerInch} / dpi_y;
    double w = width;
    double h = height;
    if (zoom != -1) {
      w = zoom * natural_w * 0.01;
      h = zoom * natural_h * 0.01;
    } else if (w < 0 && h < 0) {
      w = natural_w;
      h = natural_h;
    } else if (h < 0) {
      // Keeps the proportions: a natural size of 2880 by 1440 with a width of 1440 gives a height
      // of 720.
      h = w * natural_h / natural_w;
    } else if (w < 0) {
      w = h * natural_w / natural_h;
    }
    picture->width = HeldSize(w);
    picture->height = HeldSize(h);
  } catch (const std::exception&) {
    // Magick++ exceptions derive from std::exception, so a failed ping, decode or conversion ends
    // here.
    return left_out("it is not a picture that can be read");
  }
  // As in PDF, a picture larger than its area or its page is left out.
  if (const richtext::Document::Room room = document_.PictureRoom();
      picture->width > room.width || picture->height > room.height) {
    if ((flags & 0xFF) != 0) std::remove(NativePath(path).c_str());
    return left_out("it does not fit its area or its page");
  }
  document_.InsertPicture(std::move(picture));
  if ((flags & 0xFF) != 0) std::remove(NativePath(path).c_str());
  return true;
}

int32_t CRtfConvertWorker::CreateTextFrame(const std::string&, const std::string&, int32_t left, int32_t top,
                                           int32_t width, int32_t height, int32_t, int32_t, int32_t vertical_reference,
                                           int32_t border_width, CColorValue border_color, CColorValue background_color,
                                           int32_t, int32_t rotation) {
  auto frame = std::make_shared<richtext::Shape>();
  frame->left = HeldSize(left);
  frame->top = HeldSize(top);
  // A frame is at least one twip wide, and one without a positive height gets an inch: left 720
  // and width 0 give right 721, top 0 and height 0 give bottom 1440.
  frame->right = frame->left + std::max(HeldSize(width), 1);
  frame->bottom = frame->top + (height > 0 ? HeldSize(height) : kTwipsPerInch);
  frame->line_on = border_width > 0;
  frame->line_width = HeldSize(border_width);
  frame->line_color = border_color.ToRGB();
  frame->fill_color = background_color.ToRGB();
  // Maps 0 to 1, keeps 2, and turns every other value into 0.
  frame->vertical_reference = vertical_reference == 0 ? 1 : vertical_reference == 2 ? 2 : 0;
  frame->rotation = (rotation == 1 || rotation == 2) ? rotation : 0;
  // A frame that is not inserted is reported only when the nesting limit is reached; the result is
  // 0 either way.
  if (!document_.InsertFrame(std::move(frame)) && document_.CursorNesting() >= richtext::Document::kMaxNesting) {
    AddMessageOnce(messages, kDeeplyNestedNotMade);
  }
  return 0;
}

bool CRtfConvertWorker::DrawLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t thickness, CColorValue color) {
  document_.InsertLine(x1, y1, x2, y2, thickness, color.ToRGB());
  return true;
}

}  // namespace vexo
