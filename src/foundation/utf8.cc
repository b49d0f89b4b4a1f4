/*
 * Checks bytes for UTF-8 in two ways. IsUtf8Text walks a zero-terminated text, takes the length of
 * each sequence from its lead byte and has IsLegalUtf8Sequence judge it. IsWellFormedUtf8 works on
 * a sized view with its own stricter ranges and accepts zero bytes and plain ASCII.
 */
#include "foundation/utf8.h"

namespace vexo {

// The second byte has narrower limits after some lead bytes: after 0xE0 it must be at least 0xA0,
// as a smaller one would encode a value that fits in two bytes.
bool IsLegalUtf8Sequence(const unsigned char* lead, int length) {
  if (length >= 5) return false;
  if (length == 4 && (lead[3] < 0x80 || lead[3] > 0xBF)) return false;
  if (length >= 3 && (lead[2] < 0x80 || lead[2] > 0xBF)) return false;
  if (length >= 2) {
    const unsigned char second = lead[1];
    if (second > 0xBF) return false;
    switch (lead[0]) {
      case 0xE0:
        if (second < 0xA0) return false;
        break;
      case 0xF0:
        if (second < 0x90) return false;
        break;
      case 0xF4:
        if (second > 0x8F) return false;
        break;
      default:
        if (second < 0x80) return false;
    }
  }
  const unsigned char first = lead[0];
  return first == 0x09 || first == 0x0A || first == 0x0D || (first >= 0x20 && first <= 0x7F) ||
         (first >= 0xC2 && first <= 0xF4);
}

namespace {

int SequenceLength(unsigned char lead) {
  // A stray continuation byte, 0x80 to 0xBF, counts as one byte here and then fails the lead byte
  // test in IsLegalUtf8Sequence.
  if (lead <= 0xBF) return 1;
  if (lead <= 0xDF) return 2;
  if (lead <= 0xEF) return 3;
  if (lead <= 0xF7) return 4;
  if (lead <= 0xFB) return 5;
  return 6;
}

}  // namespace

bool IsUtf8Text(const char* text, int length) {
  if (text == nullptr) return false;
  const auto* bytes = reinterpret_cast<const unsigned char*>(text);
  bool multi_byte = false;
  int pos = 0;
  while (bytes[pos] != 0) {
    // A byte below 0x80 stands alone: a tab, a line break or a printable character.
    if (const unsigned char lead = bytes[pos]; lead < 0x80) {
      if (lead < 0x20 && lead != 0x09 && lead != 0x0A && lead != 0x0D) return false;
      ++pos;
      continue;
    }
    const int sequence = SequenceLength(bytes[pos]);
    for (int i = 1; i < sequence; ++i) {
      // Stops at the terminator, so a sequence cut off at the end is not read beyond it.
      if (bytes[pos + i] == 0) return false;
    }
    if (!IsLegalUtf8Sequence(bytes + pos, sequence)) return false;
    if (sequence >= 2) multi_byte = true;
    pos += sequence;
  }
  return pos == length && multi_byte;
}

bool IsWellFormedUtf8(std::string_view text) {
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  for (size_t pos = 0; pos < text.size();) {
    const unsigned char lead = byte(pos);
    size_t length = 1;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead < 0x80) {
      ++pos;
      continue;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      if (lead == 0xE0) low = 0xA0;
      // Keeps out surrogates: ED A0 80 would be U+D800.
      if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      if (lead == 0xF0) low = 0x90;
      if (lead == 0xF4) high = 0x8F;
    } else {
      return false;
    }
    if (pos + length > text.size()) return false;
    if (byte(pos + 1) < low || byte(pos + 1) > high) return false;
    for (size_t i = 2; i < length; ++i) {
      if (byte(pos + i) < 0x80 || byte(pos + i) > 0xBF) return false;
    }
    pos += length;
  }
  return true;
}

}  // namespace vexo
