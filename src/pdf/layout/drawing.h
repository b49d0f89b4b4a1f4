#pragma once

#include "pdf/writer/writer_context.h"

namespace vexo::pdf {

// Drawing on the current content page. Coordinates and widths are twips and
// are written in points with four decimals.
int SaveGraphicsState(PdfWriterContext& context);
int RestoreGraphicsState(PdfWriterContext& context);
int ConcatMatrix(PdfWriterContext& context, float a, float b, float c, float d, float e, float f);
int Translate(PdfWriterContext& context, float x, float y);
int Rotate(PdfWriterContext& context, int degrees);
int ClipToRectangle(PdfWriterContext& context, float left, float top, float bottom, float right);
int DrawRectangle(PdfWriterContext& context, float left, float top, float bottom, float right, int fill);
int PathMoveTo(PdfWriterContext& context, float x, float y);
int LineToAndStroke(PdfWriterContext& context, float x, float y);
int SetLineWidth(PdfWriterContext& context, float width);

// Integer forms.
int ConcatMatrixInt(PdfWriterContext& context, int a, int b, int c, int d, int e, int f);
int TranslateInt(PdfWriterContext& context, int x, int y);
int ClipToRectangleInt(PdfWriterContext& context, int left, int top, int bottom, int right);
int DrawRectangleInt(PdfWriterContext& context, int left, int top, int bottom, int right, int fill);
int PathMoveToInt(PdfWriterContext& context, int x, int y);
int LineToAndStrokeInt(PdfWriterContext& context, int x, int y);
int SetLineWidthInt(PdfWriterContext& context, int width);

// The matrix [a b 0; c d 0; e f 1].
struct PdfMatrix {
  float a, b, c, d, e, f;
};
void InitMatrix(PdfMatrix& matrix);
[[nodiscard]] PdfMatrix MultiplyMatrix(const PdfMatrix& first, const PdfMatrix& second);
void ResetTextMatrix(PdfWriterContext& context);

}  // namespace vexo::pdf
