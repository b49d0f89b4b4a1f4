/*
 * Builds the text of numbers and printf-like templates, always with a point as the decimal
 * separator, because std::to_chars and the integer arithmetic here ignore the locale.
 * AppendPdfFormatV walks a template and takes its arguments one by one; the two variadic functions
 * only wrap it. Fixed decimals go through up to three methods, from cheapest to most general:
 * whole numbers, an exact product in a double, and 128-bit integers. What none of these can hold
 * falls back to std::to_chars. Nothing is shared between calls, and output is added at the end of
 * the caller's string or buffer.
 */
#include "pdf/writer/pdf_format.h"

#include <algorithm>
#include <bit>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

namespace vexo::pdf {
namespace {

// Appends `text` filled up to `width`; longer text is never cut. Left alignment wins over zeros
// and fills with blanks.
void Pad(std::string& out, const char* text, size_t length, int width, bool left, bool zeros) {
  const size_t pad = width > 0 && static_cast<size_t>(width) > length ? width - length : 0;
  if (!left && pad > 0) {
    // The sign has to stand before the zeros: "-5" at width 5 becomes "-0005", not "000-5". `pad`
    // was counted with the sign included, so it stays right after the sign is taken off.
    if (zeros && length > 0 && (text[0] == '-' || text[0] == '+')) {
      out.push_back(text[0]);
      ++text, --length;
    }
    out.append(pad, zeros ? '0' : ' ');
  }
  out.append(text, length);
  if (left && pad > 0) out.append(pad, ' ');
}

constexpr uint64_t kPowersOfTen[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000, 1000000000};

// Writes `units` / 10^precision with its sign and `precision` decimals;
// returns the length.
size_t PrintUnits(char* buffer, bool negative, uint64_t units, int precision) {
  // The table ends at 10^9, so callers keep `precision` at 9 or below. With units 12345 and
  // precision 4 the whole part is 1 and the fraction 2345, which gives "1.2345".
  const uint64_t scale = kPowersOfTen[precision];
  char* at = buffer;
  if (negative) *at++ = '-';
  at = std::to_chars(at, at + 24, units / scale).ptr;
  if (precision > 0) {
    *at++ = '.';
    // The decimals from the last, two at a time.
    static constexpr char kPairs[] =
        "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
        "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
        "8081828384858687888990919293949596979899";
    uint64_t fraction = units % scale;
    int i = precision;
    // Filling by position keeps leading zeros: a fraction of 5 at precision 4 writes "05" and then
    // "00" before it. An odd precision leaves one digit over, the first after the point.
    for (; i >= 2; i -= 2) {
      const auto pair = static_cast<size_t>(fraction % 100) * 2;
      at[i - 2] = kPairs[pair];
      at[i - 1] = kPairs[pair + 1];
      fraction /= 100;
    }
    if (i == 1) at[0] = static_cast<char>('0' + fraction);
    at += precision;
  }
  return static_cast<size_t>(at - buffer);
}

// The exact decimal rounding that printf makes (half to even on the binary
// value), worked out with integers: value = mantissa * 2^exponent.
bool FormatFixedExactly(char* buffer, size_t* length, double value, int precision) {
  if (precision > 9 || !std::isfinite(value)) return false;
  const auto bits = std::bit_cast<uint64_t>(value);
  const auto biased = static_cast<int>((bits >> 52) & 0x7FF);
  uint64_t mantissa = bits & ((uint64_t{1} << 52) - 1);
  // Subnormal numbers have no implicit leading bit and share this exponent. Others get the bit
  // added, and 1075 is the exponent bias 1023 plus the 52 fraction bits.
  int exponent = -1074;
  if (biased != 0) {
    mantissa |= uint64_t{1} << 52;
    exponent = biased - 1075;
  }
  using Wide = unsigned __int128;
  // At most 53 bits times 10^9, which needs 30 bits, so 83 bits at most. That leaves room for the
  // left shift of up to 40 below without overflow.
  const Wide scaled = static_cast<Wide>(mantissa) * kPowersOfTen[precision];
  Wide units = 0;
  if (exponent >= 0) {
    if (exponent > 40) return false;
    units = scaled << exponent;
  } else if (-exponent < 127) {
    // The bits shifted out are the exact remainder, so ties are seen exactly. 0.125 at precision 2
    // is 12.5 units and stays at the even 12 ("0.12"), while 0.375 is 37.5 and goes up to 38
    // ("0.38"). For shifts of 127 or more the value is far below half a unit, and `units` stays 0.
    const int shift = -exponent;
    units = scaled >> shift;
    const Wide rest = scaled & ((static_cast<Wide>(1) << shift) - 1);
    const Wide half = static_cast<Wide>(1) << (shift - 1);
    if (rest > half || (rest == half && (units & 1) != 0)) ++units;
  }
  // Larger results are left to the caller's fallback. The sign comes from the sign bit, so a
  // negative value rounded to nothing prints as "-0.00", as printf does.
  if (units >> 63 != 0) return false;
  *length = PrintUnits(buffer, std::signbit(value), static_cast<uint64_t>(units), precision);
  return true;
}

// The bits of 5^precision: a value whose mantissa ends in that many zero bits
// is multiplied by 10^precision without rounding, as a float's always is.
constexpr int kFivePowerBits[] = {0, 3, 5, 7, 10, 12, 14, 17, 19, 21};
constexpr double kPowersOfTenAsDouble[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9};

// FormatFixedExactly for a value whose product with 10^precision is exact in
// a double: the rounding is then taken from the product itself. False for
// other values.
bool FormatFixedFromExactProduct(char* buffer, size_t* length, double value, int precision) {
  if (precision < 0 || precision > 9) return false;
  const double magnitude = std::fabs(value);
  // Written as a negation so that NaN is refused too. The limit keeps the product below 10^18,
  // which fits the 64-bit `units`.
  if (!(magnitude < 1e9)) return false;
  const auto bits = std::bit_cast<uint64_t>(value);
  // 10^p is 5^p * 2^p, and the power of two only moves the exponent, so only the bits of 5^p need
  // free room in the mantissa.
  if ((bits & ((uint64_t{1} << kFivePowerBits[precision]) - 1)) != 0) return false;
  const double product = magnitude * kPowersOfTenAsDouble[precision];
  auto units = static_cast<uint64_t>(product);
  // Exact as well: from 2^53 on, a double has no fraction and the rest is 0.
  const double rest = product - static_cast<double>(units);
  if (rest > 0.5 || (rest == 0.5 && (units & 1) != 0)) ++units;
  *length = PrintUnits(buffer, std::signbit(value), units, precision);
  return true;
}

void AppendFixed(std::string& out, double value, int precision, int width, bool left, bool zeros) {
  char buffer[400];
  // PDF has no notation for infinity or NaN, so they are written as zero.
  if (!std::isfinite(value)) value = 0;
  size_t length = 0;
  if (!FormatFixedExactly(buffer, &length, value, precision)) {
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, precision);
    length = static_cast<size_t>(result.ptr - buffer);
  }
  Pad(out, buffer, length, width, left, zeros);
}

}  // namespace

// Writes no terminating null and returns the end of the text. Null means that the value is not
// finite, the precision is above 9 or the scaled value is too large; the caller then needs another
// way, as AppendFixedNumber does. The range test must come before the cast to int, which is
// undefined outside int's range, and negative zero is kept out because an int would lose its sign.
char* WriteFixedNumber(char* at, double value, int precision) {
  // Whole numbers (the 1 and 0 of most matrices) need no rounding.
  if (value > -1e9 && value < 1e9 && value == static_cast<double>(static_cast<int>(value)) &&
      !(value == 0 && std::signbit(value)) && precision <= 9) {
    char* end = std::to_chars(at, at + 12, static_cast<int>(value)).ptr;
    if (precision > 0) {
      *end++ = '.';
      end = std::fill_n(end, precision, '0');
    }
    return end;
  }
  size_t length = 0;
  // Both give the same digits; the first merely avoids the 128-bit arithmetic where it can.
  if (FormatFixedFromExactProduct(at, &length, value, precision) || FormatFixedExactly(at, &length, value, precision)) {
    return at + length;
  }
  return nullptr;
}

void AppendFixedNumber(std::string& out, double value, int precision) {
  char buffer[kFixedNumberRoom];
  if (const char* end = WriteFixedNumber(buffer, value, precision)) {
    out.append(buffer, static_cast<size_t>(end - buffer));
    return;
  }
  AppendFixed(out, value, precision, 0, false, false);
}

// `digits` is a minimum: 0x2A with 4 gives "002A", and a longer value keeps all its digits.
void AppendUpperHex(std::string& out, unsigned value, int digits) {
  char buffer[16];
  int count = 0;
  // Digits come out lowest first and are read back in reverse below. The loop runs at least once,
  // so zero still yields one "0".
  do {
    buffer[count++] = "0123456789ABCDEF"[value & 0xF];
    value >>= 4;
  } while (value != 0);
  for (int pad = digits - count; pad > 0; --pad) out.push_back('0');
  while (count > 0) out.push_back(buffer[--count]);
}

// Understands the flags, width, precision and `l` with f, s, c, d, i, u, x and X. The arguments
// must match the conversions in type and order, and the caller starts and ends the list.
void AppendPdfFormatV(std::string& out, const char* format, va_list arguments) {
  for (const char* p = format; *p != '\0'; ++p) {
    if (*p != '%') {
      const char* next = std::strchr(p, '%');
      const size_t run = next == nullptr ? std::strlen(p) : static_cast<size_t>(next - p);
      out.append(p, run);
      // One short of the run, since the loop's own step adds the last character.
      p += run - 1;
      continue;
    }
    const char* start = p++;
    bool left = false;
    bool zeros = false;
    // '+' and the blank are accepted but have no effect. A leading 0 is taken here as a flag, so
    // "%05d" leaves 5 as the width.
    for (; *p == '-' || *p == '0' || *p == '+' || *p == ' '; ++p) {
      if (*p == '-') left = true;
      if (*p == '0') zeros = true;
    }
    int width = 0;
    for (; *p >= '0' && *p <= '9'; ++p) width = width * 10 + (*p - '0');
    // -1 marks a precision that was not given: f then uses 6 decimals and s the whole string. A
    // lone point means 0.
    int precision = -1;
    if (*p == '.') {
      precision = 0;
      for (++p; *p >= '0' && *p <= '9'; ++p) precision = precision * 10 + (*p - '0');
    }
    bool is_long = false;
    while (*p == 'l') is_long = true, ++p;
    char buffer[64];
    switch (*p) {
      case '%':
        out.push_back('%');
        break;
      case 'f':
        AppendFixed(out, va_arg(arguments, double), precision < 0 ? 6 : precision, width, left, zeros);
        break;
      case 's': {
        const char* text = va_arg(arguments, const char*);
        if (text == nullptr) text = "";
        // The whole string is measured before the precision shortens it, so even "%.3s" needs a
        // terminated string.
        size_t length = std::strlen(text);
        if (precision >= 0 && static_cast<size_t>(precision) < length) length = precision;
        Pad(out, text, length, width, left, false);
        break;
      }
      case 'c':
        buffer[0] = static_cast<char>(va_arg(arguments, int));
        Pad(out, buffer, 1, width, left, false);
        break;
      case 'd':
      case 'i':
      case 'u':
      case 'x':
      case 'X': {
        // Integers never depend on the locale either.
        const char kind = *p;
        long long value = 0;
        if (kind == 'd' || kind == 'i') {
          value = is_long ? va_arg(arguments, long) : va_arg(arguments, int);
        } else {
          value = is_long ? static_cast<long long>(va_arg(arguments, unsigned long)) : va_arg(arguments, unsigned);
        }
        const int base = kind == 'x' || kind == 'X' ? 16 : 10;
        const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, base);
        // std::to_chars writes hex digits in lower case.
        if (kind == 'X') {
          for (char* c = buffer; c < result.ptr; ++c)
            *c = static_cast<char>(std::toupper(static_cast<unsigned char>(*c)));
        }
        Pad(out, buffer, result.ptr - buffer, width, left, zeros);
        break;
      }
      // The template ended inside a conversion. Its beginning is written as it stands, and
      // returning here keeps the loop from stepping past the terminator.
      case '\0':
        out.append(start, p - start);
        return;
      default:  // an unknown conversion is written as it stands
        // No argument is taken for it, so the next conversion reads the one that might have been
        // meant here.
        out.append(start, p + 1 - start);
    }
  }
}

void AppendPdfFormat(std::string& out, const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  AppendPdfFormatV(out, format, arguments);
  va_end(arguments);
}

std::string PdfFormat(const char* format, ...) {
  std::string out;
  va_list arguments;
  va_start(arguments, format);
  AppendPdfFormatV(out, format, arguments);
  va_end(arguments);
  return out;
}

// Halves go away from zero: 2.5 gives 3 and -2.5 gives -3. NaN gives 0, and values out of range
// stop at the nearest limit, since casting them would be undefined.
long RoundHalfAway(double value) {
  // 2^63 is exact as a double; a value at or beyond it, or none, has no long.
  constexpr double kBeyond = 9223372036854775808.0;
  const double rounded = std::round(value);
  if (rounded != rounded) return 0;
  if (rounded >= kBeyond) return std::numeric_limits<long>::max();
  // Strictly below, because -2^63 itself is a valid long.
  if (rounded < -kBeyond) return std::numeric_limits<long>::min();
  return static_cast<long>(rounded);
}

}  // namespace vexo::pdf
