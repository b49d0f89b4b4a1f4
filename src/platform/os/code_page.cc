/*
 * Converts text between byte strings in a numbered code page and UTF-16. MultiByteToWide and
 * WideToMultiByte choose the path: a built-in table for the ANSI and Western pages, hand-written
 * coders for UTF-8 and UTF-16, and iconv for other numbers. Input that can't be converted doesn't
 * stop a conversion: U+FFFD stands in for it in wide text and '?' in single code pages that lack
 * the character. A page that iconv can't open gives an empty result, which IsKnownCodePage tells
 * apart from empty input.
 */
#include "platform/os/code_page.h"

#include <iconv.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <string>

namespace vexo {
namespace {

constexpr char32_t kReplacement = 0xFFFD;
constexpr char kUnmappable = '?';

// Windows-1252 from 0x80 to 0x9F. The five unassigned bytes (0x81, 0x8D,
// 0x8F, 0x90, 0x9D) map to themselves, so that every byte survives a round trip.
constexpr std::array<char16_t, 32> kWestern80To9F = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                                     0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                                     0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                                     0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

std::u16string WesternToWide(std::string_view text) {
  std::u16string out;
  out.reserve(text.size());
  for (unsigned char byte : text) {
    // Bytes outside 0x80 to 0x9F equal their code points, so only that range needs the table. The
    // unsigned loop variable matters: as a signed char, 0x80 would be negative and miss the range.
    out.push_back(byte >= 0x80 && byte <= 0x9F ? kWestern80To9F[byte - 0x80] : char16_t{byte});
  }
  return out;
}

char WideToWesternByte(char32_t unit) {
  if (unit < 0x80 || (unit >= 0xA0 && unit <= 0xFF)) return static_cast<char>(unit);
  // Searches the table backwards from value to byte: U+20AC is at index 0 and gives 0x80, U+0178
  // is at index 31 and gives 0x9F. U+0080 itself is not in the table and becomes '?'.
  for (size_t i = 0; i < kWestern80To9F.size(); ++i) {
    if (kWestern80To9F[i] == unit) return static_cast<char>(0x80 + i);
  }
  return kUnmappable;
}

// Decodes one UTF-8 sequence at `pos`, moving past it. Invalid or overlong
// sequences and encoded surrogates give U+FFFD and move one byte.
char32_t DecodeUtf8(std::string_view text, size_t& pos) {
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(pos);
  if (lead < 0x80) {
    ++pos;
    return lead;
  }
  size_t length = 0;
  char32_t value = 0;
  char32_t minimum = 0;
  // 0xC0 and 0xC1 could only begin overlong forms, and leads above 0xF4 only values past U+10FFFF,
  // so they fall to the last branch along with stray continuation bytes.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, value = lead & 0x1F, minimum = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, value = lead & 0x0F, minimum = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, value = lead & 0x07, minimum = 0x10000;
  } else {
    ++pos;
    return kReplacement;
  }
  // A sequence cut off by the end of the text gives up only its lead byte; the rest is decoded
  // again. E2 41 gives U+FFFD and then 'A'.
  if (pos + length > text.size()) {
    ++pos;
    return kReplacement;
  }
  for (size_t i = 1; i < length; ++i) {
    const unsigned char next = byte(pos + i);
    if ((next & 0xC0) != 0x80) {
      ++pos;
      return kReplacement;
    }
    // Each continuation byte adds six bits. For E2 82 AC the value goes from 0x2 to 0x82 to
    // 0x20AC.
    value = (value << 6) | (next & 0x3F);
  }
  // Catches what the lead byte alone can't: E0 80 80 decodes to 0, below the minimum 0x800, and F4
  // 90 80 80 to 0x110000. As only one byte is passed, E0 80 80 yields three U+FFFD.
  if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
    ++pos;
    return kReplacement;
  }
  pos += length;
  return value;
}

std::u16string Utf8ToWide(std::string_view text) {
  std::u16string out;
  // Enough room for any input: a byte yields at most one unit, and a four-byte sequence only two.
  out.reserve(text.size());
  for (size_t pos = 0; pos < text.size();) AppendUtf16(out, DecodeUtf8(text, pos));
  return out;
}

// Calls `emit` with each code point of UTF-16 text; a lone surrogate is U+FFFD.
template <typename Emit>
void ForEachCodePoint(std::u16string_view text, Emit emit) {
  for (size_t i = 0; i < text.size(); ++i) {
    char32_t unit = text[i];
    if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      // Joins a surrogate pair: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. The
      // extra step of i keeps the low half from being seen again as a lone surrogate.
      unit = 0x10000 + ((unit - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (unit >= 0xD800 && unit <= 0xDFFF) {
      unit = kReplacement;
    }
    emit(unit);
  }
}

std::u16string Utf16BytesToWide(std::string_view text, bool big_endian) {
  std::u16string out;
  out.reserve(text.size() / 2);
  // Units are assembled without checking surrogates. An odd last byte can't form a unit and
  // becomes one U+FFFD, so three bytes give two units.
  for (size_t i = 0; i + 1 < text.size(); i += 2) {
    const auto first = static_cast<unsigned char>(text[i]);
    const auto second = static_cast<unsigned char>(text[i + 1]);
    out.push_back(static_cast<char16_t>(big_endian ? (first << 8) | second : (second << 8) | first));
  }
  if (text.size() % 2 != 0) out.push_back(static_cast<char16_t>(kReplacement));
  return out;
}

std::string WideToUtf16Bytes(std::u16string_view text, bool big_endian) {
  std::string out;
  out.reserve(text.size() * 2);
  for (char16_t unit : text) {
    const char high = static_cast<char>(unit >> 8);
    const char low = static_cast<char>(unit & 0xFF);
    out.push_back(big_endian ? high : low);
    out.push_back(big_endian ? low : high);
  }
  return out;
}

// Other code pages go through glibc's iconv under their Windows names.
class Iconv {
 public:
  // iconv_open takes the target encoding first. A failed open leaves -1 in the handle, so callers
  // test valid() before they convert.
  Iconv(const std::string& to, const std::string& from) : handle_(iconv_open(to.c_str(), from.c_str())) {}
  ~Iconv() {
    if (valid()) iconv_close(handle_);
  }
  // A copy would close the same handle twice.
  Iconv(const Iconv&) = delete;
  Iconv& operator=(const Iconv&) = delete;

  [[nodiscard]] bool valid() const { return handle_ != reinterpret_cast<iconv_t>(-1); }

  // Converts all of `in`. Where iconv refuses the input, `skip` tells how many
  // input bytes to pass over and `on_error` is written in their place.
  template <typename Skip>
  std::string Convert(std::string_view in, std::string_view on_error, Skip skip) {
    std::string out;
    std::array<char, 4096> buffer{};
    // iconv's signature wants a non-const pointer, though it only moves the pointer and doesn't
    // write to the input.
    char* source = const_cast<char*>(in.data());
    size_t source_left = in.size();
    while (source_left > 0) {
      char* target = buffer.data();
      size_t target_left = buffer.size();
      const size_t result = iconv(handle_, &source, &source_left, &target, &target_left);
      out.append(buffer.data(), target - buffer.data());
      // E2BIG only means that the buffer is full: its contents are already saved and the loop goes
      // on from where source now points. Any other error, including a character cut off at the end
      // of the input, is handled as a refusal.
      if (result == static_cast<size_t>(-1) && errno != E2BIG) {
        // What the decoder holds back (a letter that waits for a combining
        // mark) comes before the replacement, in the order of the bytes.
        Flush(out, buffer);
        out.append(on_error);
        // The bound keeps source_left from wrapping below zero. A skip must be at least 1, or the
        // loop would meet the same input forever.
        const size_t step = std::min(source_left, skip(std::string_view(source, source_left)));
        source += step;
        source_left -= step;
      }
    }
    // A decoder may hold the last character back, waiting for a combining
    // mark (1255, 1258): the final call without input hands it out.
    Flush(out, buffer);
    return out;
  }

 private:
  // Hands out what the decoder holds and starts it afresh.
  void Flush(std::string& out, std::array<char, 4096>& buffer) {
    for (;;) {
      char* target = buffer.data();
      size_t target_left = buffer.size();
      const size_t result = iconv(handle_, nullptr, nullptr, &target, &target_left);
      out.append(buffer.data(), target - buffer.data());
      // Repeats only while the buffer was too small for what is held back.
      if (result != static_cast<size_t>(-1) || errno != E2BIG) break;
    }
  }

  iconv_t handle_;
};

// The converter's name of a code page: the ISO and KOI8 pages go by their
// own names, the Windows and DOS pages (437, 866, 874, 125x, 932-950) as CPnnn.
std::string IconvName(uint32_t code_page) {
  constexpr uint32_t kIsoBase = 28590;  // 28591 is ISO-8859-1
  switch (code_page) {
    case 20127:
      return "ASCII";
    case 20866:
      return "KOI8-R";
    case 21866:
      return "KOI8-U";
    default:
      // 28592 becomes ISO-8859-2 and 28606 ISO-8859-16; 1251 falls through to CP1251.
      if (code_page > kIsoBase && code_page <= kIsoBase + 16) return "ISO-8859-" + std::to_string(code_page - kIsoBase);
      return "CP" + std::to_string(code_page);
  }
}

std::u16string IconvToWide(std::string_view text, uint32_t code_page) {
  Iconv converter("UTF-16LE", IconvName(code_page));
  if (!converter.valid()) return {};
  // Convert writes the replacement as raw bytes, so it must be in the converter's output encoding,
  // little-endian UTF-16.
  const std::string replacement = WideToUtf16Bytes(std::u16string(1, char16_t{kReplacement}), false);
  return Utf16BytesToWide(converter.Convert(text, replacement, [](std::string_view) { return size_t{1}; }), false);
}

std::string IconvFromWide(std::u16string_view text, uint32_t code_page) {
  Iconv converter(IconvName(code_page), "UTF-16LE");
  if (!converter.valid()) return {};
  std::u16string clean;
  clean.reserve(text.size());
  // Lone surrogates are replaced before iconv sees them. This also lets the skip below trust that
  // a high surrogate is followed by its low half.
  ForEachCodePoint(text, [&](char32_t code_point) { AppendUtf16(clean, code_point); });
  const auto skip_one_character = [](std::string_view rest) {
    // In little-endian order the second byte is the high one. D83D is stored as 3D D8, and D8 & FC
    // is D8, so four bytes are passed and the whole pair becomes one '?'.
    const bool high_surrogate = rest.size() >= 2 && (static_cast<unsigned char>(rest[1]) & 0xFC) == 0xD8;
    return size_t{high_surrogate ? 4u : 2u};
  };
  return converter.Convert(WideToUtf16Bytes(clean, false), std::string_view(&kUnmappable, 1), skip_one_character);
}

}  // namespace
}  // namespace vexo

namespace vexo {

void AppendUtf8(std::string& out, char32_t code_point) {
  // Surrogates have no valid UTF-8 form, so they are replaced like values out of range.
  if (code_point > 0x10FFFF || (code_point >= 0xD800 && code_point <= 0xDFFF)) code_point = kReplacement;
  if (code_point < 0x80) {
    out.push_back(static_cast<char>(code_point));
  } else if (code_point < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (code_point >> 6)));
    out.push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
  } else if (code_point < 0x10000) {
    // U+20AC gives E2 82 AC: 0x2 from the top bits, then 0x02 and 0x2C with six bits each.
    out.push_back(static_cast<char>(0xE0 | (code_point >> 12)));
    out.push_back(static_cast<char>(0x80 | ((code_point >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (code_point >> 18)));
    out.push_back(static_cast<char>(0x80 | ((code_point >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((code_point >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
  }
}

// Surrogate values pass through unchanged here; only values above U+10FFFF are replaced.
void AppendUtf16(std::u16string& out, char32_t code_point) {
  if (code_point > 0x10FFFF) code_point = kReplacement;
  if (code_point < 0x10000) {
    out.push_back(static_cast<char16_t>(code_point));
  } else {
    // The remaining 20 bits are split in two halves: 0x1F600 becomes 0xF600, whose parts 0x3D and
    // 0x200 give D83D DE00.
    code_point -= 0x10000;
    out.push_back(static_cast<char16_t>(0xD800 + (code_point >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 + (code_point & 0x3FF)));
  }
}

bool IsKnownCodePage(uint32_t code_page) {
  switch (code_page) {
    case static_cast<uint32_t>(CodePage::kAnsi):
    case static_cast<uint32_t>(CodePage::kWestern):
    case static_cast<uint32_t>(CodePage::kUtf8):
    case static_cast<uint32_t>(CodePage::kUtf16Le):
    case static_cast<uint32_t>(CodePage::kUtf16Be):
      return true;
    default:
      // Opens a converter just to see whether iconv has the page, and closes it again at once.
      return Iconv("UTF-16LE", IconvName(code_page)).valid();
  }
}

std::u16string MultiByteToWide(std::string_view text, uint32_t code_page) {
  switch (code_page) {
    case static_cast<uint32_t>(CodePage::kAnsi):
    case static_cast<uint32_t>(CodePage::kWestern):
      return WesternToWide(text);
    case static_cast<uint32_t>(CodePage::kUtf8):
      return Utf8ToWide(text);
    case static_cast<uint32_t>(CodePage::kUtf16Le):
      return Utf16BytesToWide(text, false);
    case static_cast<uint32_t>(CodePage::kUtf16Be):
      return Utf16BytesToWide(text, true);
    default:
      return IconvToWide(text, code_page);
  }
}

std::string WideToMultiByte(std::u16string_view text, uint32_t code_page) {
  std::string out;
  switch (code_page) {
    case static_cast<uint32_t>(CodePage::kAnsi):
    case static_cast<uint32_t>(CodePage::kWestern):
      out.reserve(text.size());
      // Works by code point, not by unit, so a surrogate pair becomes one '?' and not two.
      ForEachCodePoint(text, [&](char32_t code_point) { out.push_back(WideToWesternByte(code_point)); });
      return out;
    case static_cast<uint32_t>(CodePage::kUtf8):
      out.reserve(text.size());
      ForEachCodePoint(text, [&](char32_t code_point) { AppendUtf8(out, code_point); });
      return out;
    case static_cast<uint32_t>(CodePage::kUtf16Le):
      // UTF-16 output copies the units as they are, so a lone surrogate survives here, while the
      // other paths replace it.
      return WideToUtf16Bytes(text, false);
    case static_cast<uint32_t>(CodePage::kUtf16Be):
      return WideToUtf16Bytes(text, true);
    default:
      return IconvFromWide(text, code_page);
  }
}

}  // namespace vexo
