/*
 * Appends PDF content operators to the current page, in the order of the calls. Lengths pass
 * through Pt on their way out, and the Int functions widen their arguments and call the float
 * ones. Matrix, clip and line width stay in force for all that is drawn later, until a
 * RestoreGraphicsState that matches an earlier SaveGraphicsState. The matrix functions at the end
 * write nothing to the page.
 */
#include "pdf/layout/drawing.h"

#include <cmath>

#include "pdf/writer/page_writer.h"
#include "pdf/writer/pdf_format.h"

namespace vexo::pdf {
namespace {

constexpr double kRadiansPerDegree = 0.017453292522222223;

// A twip is a twentieth of a point: 1440 twips give 72 points, one inch.
float Pt(float twips) { return twips * 0.05f; }
float F(int value) { return static_cast<float>(value); }

}  // namespace

int SaveGraphicsState(PdfWriterContext& context) { return AppendPageContent(context, "\nq\n"); }
int RestoreGraphicsState(PdfWriterContext& context) { return AppendPageContent(context, "Q\n"); }

// Only e and f are lengths and go through Pt; a to d are plain factors, so a caller that scales to
// a size must convert it first.
int ConcatMatrix(PdfWriterContext& context, float a, float b, float c, float d, float e, float f) {
  return AppendPageOperator(context, {a, b, c, d, Pt(e), Pt(f)}, "cm\n");
}

int Translate(PdfWriterContext& context, float x, float y) { return ConcatMatrix(context, 1, 0, 0, 1, x, y); }

// Turns counterclockwise about the current origin: 90 degrees gives a, b, c, d of about 0, 1, -1,
// 0.
int Rotate(PdfWriterContext& context, int degrees) {
  const double r = degrees * kRadiansPerDegree;
  const auto cosine = static_cast<float>(std::cos(r));
  const auto sine = static_cast<float>(std::sin(r));
  return ConcatMatrix(context, cosine, sine, -sine, cosine, 0, 0);
}

// W takes effect only with the painting operator after it, and n ends the path without painting.
// The clip can only shrink until the state is restored.
int ClipToRectangle(PdfWriterContext& context, float left, float top, float bottom, float right) {
  return AppendPageFormat(context, "%.4f %.4f m\n%.4f %.4f l\n%.4f %.4f l\n%.4f %.4f l\nW\nn\n", Pt(left), Pt(bottom),
                          Pt(left), Pt(top), Pt(right), Pt(top), Pt(right), Pt(bottom));
}

int DrawRectangle(PdfWriterContext& context, float left, float top, float bottom, float right, int fill) {
  AppendPageOperator(context, {Pt(left), Pt(bottom), Pt(right - left), Pt(top - bottom)},
                     fill ? "re B*\n" : "re S\n\n");
  return 1;
}

int PathMoveTo(PdfWriterContext& context, float x, float y) {
  AppendPageOperator(context, {Pt(x), Pt(y)}, "m\n");
  return 1;
}

// S ends the path, so the next line needs its own PathMoveTo.
int LineToAndStroke(PdfWriterContext& context, float x, float y) {
  AppendPageOperator(context, {Pt(x), Pt(y)}, "l S 0 J\n");
  return 1;
}

int SetLineWidth(PdfWriterContext& context, float width) {
  AppendPageOperator(context, {Pt(width)}, "w\n");
  return 1;
}

int ConcatMatrixInt(PdfWriterContext& context, int a, int b, int c, int d, int e, int f) {
  return ConcatMatrix(context, F(a), F(b), F(c), F(d), F(e), F(f));
}
int TranslateInt(PdfWriterContext& context, int x, int y) { return Translate(context, F(x), F(y)); }
int ClipToRectangleInt(PdfWriterContext& context, int left, int top, int bottom, int right) {
  return ClipToRectangle(context, F(left), F(top), F(bottom), F(right));
}
int DrawRectangleInt(PdfWriterContext& context, int left, int top, int bottom, int right, int fill) {
  return DrawRectangle(context, F(left), F(top), F(bottom), F(right), fill);
}
int PathMoveToInt(PdfWriterContext& context, int x, int y) { return PathMoveTo(context, F(x), F(y)); }
int LineToAndStrokeInt(PdfWriterContext& context, int x, int y) { return LineToAndStroke(context, F(x), F(y)); }
int SetLineWidthInt(PdfWriterContext& context, int width) { return SetLineWidth(context, F(width)); }

void InitMatrix(PdfMatrix& matrix) { matrix = {1, 0, 0, 1, 0, 0}; }

// Points are row vectors, so m1 acts first. Scaling by 2 and then moving by 10 gives e = 10; the
// other order gives e = 20.
PdfMatrix MultiplyMatrix(const PdfMatrix& m1, const PdfMatrix& m2) {
  return {m1.a * m2.a + m1.b * m2.c, m1.a * m2.b + m1.b * m2.d,        m1.c * m2.a + m1.d * m2.c,
          m1.c * m2.b + m1.d * m2.d, m1.e * m2.a + m1.f * m2.c + m2.e, m1.e * m2.b + m1.f * m2.d + m2.f};
}

void ResetTextMatrix(PdfWriterContext& context) { context.text_matrix = {1, 0, 0, 1, 0, 0}; }

}  // namespace vexo::pdf
