#include "foundation/utf8.h"

namespace vexo {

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
    const int sequence = SequenceLength(bytes[pos]);
    for (int i = 1; i < sequence; ++i) {
      if (bytes[pos + i] == 0) return false;
    }
    if (!IsLegalUtf8Sequence(bytes + pos, sequence)) return false;
    if (sequence >= 2) multi_byte = true;
    pos += sequence;
  }
  return pos == length && multi_byte;
}

}  // namespace vexo
