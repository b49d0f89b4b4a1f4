#pragma once

#include <cstdarg>
#include <cstddef>
#include <string>

namespace vexo::pdf {

// printf-style formatting for PDF output. Numbers never depend on the
// process's locale: "%.5f" always writes a point. Understood: flags "0" and
// "-", a width, a precision, the length "l", and the conversions d i u x X c
// s f %. There is no limit on the length of the result.
void AppendPdfFormat(std::string& out, const char* format, ...) __attribute__((format(printf, 2, 3)));
void AppendPdfFormatV(std::string& out, const char* format, va_list arguments);
[[nodiscard]] std::string PdfFormat(const char* format, ...) __attribute__((format(printf, 1, 2)));

// One number as "%.<precision>f" writes it, appended without a format.
void AppendFixedNumber(std::string& out, double value, int precision);
// The room that WriteFixedNumber may take.
inline constexpr size_t kFixedNumberRoom = 48;
// The same number written at `at`, which has kFixedNumberRoom bytes; the end
// of what was written, or null for a number too large for the room or not
// finite, which AppendFixedNumber writes the long way.
[[nodiscard]] char* WriteFixedNumber(char* at, double value, int precision);

// As "%0<digits>X" writes an unsigned number, appended without a format.
void AppendUpperHex(std::string& out, unsigned value, int digits);

// Half away from zero, the one rounding rule of the library. A value beyond
// the range of long gives its nearest end, and NaN gives 0.
[[nodiscard]] long RoundHalfAway(double value);

}  // namespace vexo::pdf
