#pragma once

#include <array>
#include <functional>
#include <memory>
#include <string>

#include "pdf/document/pdf_color.h"
#include "pdf/writer/writer_context.h"

namespace vexo::pdf {

// Index into the annotation subtype names ("Text", "Link", ... "TrapNet").
enum class AnnotationKind : int { kText = 0, kLink = 1, kWidget = 19 };
enum class FieldType : int { kButton = 0, kText = 1, kChoice = 2, kSignature = 3 };

// How a destination shows its page.
enum class ViewType : int {
  kXyzNull = 0,
  kXyz = 1,
  kFit = 2,
  kFitH = 3,
  kFitV = 4,
  kFitR = 5,
  kFitB = 6,
  kFitBH = 7,
  kFitBV = 8,
};

constexpr int kMultilineField = 0x1000;

// A link or a form-field widget of the output.
struct PdfAnnotation {
  PdfObjectId object_number;
  std::array<PdfObjectId, 4> appearance_numbers;  // normal on, normal off, down on, down off
  std::array<int, 4> rect{};                      // twips: left, top, bottom, right
  std::string name;
  int flags = -1;
  std::string border;
  int font_index = -1;
  float font_size = -1.0f;
  std::unique_ptr<std::string> action_text;
  std::unique_ptr<std::string> destination_text;
  float zoom = -1.0f;
  int page_index = -1;
  std::string caption;
  CPdfColor border_color, background_color, text_color;
  int16_t border_width = -1;
  int field_flags = -1;
  int quadding = -1;
  int max_length = -1;
  std::string tooltip;
  std::string value;
  // The strings of an action, kept raw so that they are encrypted with the
  // annotation's number when the file is written.
  std::string action_uri;
  std::string action_file;
  long action_page = 0;
  // Sent to an anchor of its name in its own document.
  bool anchor_met = false;
  AnnotationKind kind = AnnotationKind::kLink;
  FieldType field_type = FieldType::kButton;
};

[[nodiscard]] const char* AnnotationSubtypeName(AnnotationKind kind);

// The view part of a destination; false when it cannot be built.
bool FormatDestination(std::string& out, int view_type, double a, double b, double c, double d, double zoom);

// Links; each returns the annotation's index, -1 on failure. The caller sets the rectangle.
int AddLinkAnnotation(PdfWriterContext& context, const char* name, int page_number,
                      std::unique_ptr<std::string> destination, std::unique_ptr<std::string> action, float zoom);
int AddPageLink(PdfWriterContext& context, const char* name, int page_number, int view_type, int left, int top,
                int right, int bottom, float zoom);
int AddRemoteLink(PdfWriterContext& context, const char* name, int page_number, int view_type, int left, int top,
                  int right, int bottom, float zoom, const char* file_name);
int AddUriLink(PdfWriterContext& context, const char* name, const char* address);
// Sends the links named `anchor` that exist now to a place. Their records
// change when `ApplyRetargets` runs, which every reader of annotations calls
// first.
int RetargetLinks(PdfWriterContext& context, const char* anchor, int page_number, int view_type, int left, int top,
                  int right, int bottom, float zoom);
void ApplyRetargets(PdfWriterContext& context);
// Sends each link that no anchor of its own document reached to the place
// that `place` gives for its name, where it gives one.
void RetargetUnmetLinks(PdfWriterContext& context,
                        const std::function<bool(const std::string&, PdfWriterContext::Retarget&)>& place);
// The same for the one annotation at `index`, whose copy is about to be made.
void ApplyRetargetTo(PdfWriterContext& context, int index);

int64_t WriteAnnotation(PdfWriterContext& context, PdfAnnotation& annotation);
// A link's dictionary, "<<" through ">>", with the object number of each page
// by its index (0 or less: no such page); its strings encrypted when asked.
std::string LinkAnnotationText(PdfWriterContext& context, const PdfAnnotation& annotation,
                               const std::function<long(int)>& page_object, bool encrypt);
int64_t WriteWidgetAppearances(PdfWriterContext& context, PdfAnnotation& annotation);
int64_t WriteAcroForm(PdfWriterContext& context, PdfObjectId id);
// The annotation is written: it names an existing font.
[[nodiscard]] bool IsAnnotationWritable(const PdfWriterContext& context, const PdfAnnotation& annotation);

}  // namespace vexo::pdf
