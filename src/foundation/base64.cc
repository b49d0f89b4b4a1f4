/*
 * Encodes bytes as base64 in lines and decodes it in two ways that share one lookup table built at
 * compile time. The buffer decoder is lenient about line ends and an incomplete last group and
 * reports failure as 0. The whole-text decoder refuses anything malformed and returns an optional,
 * so that an empty result differs from a failure.
 */
#include "foundation/base64.h"

#include <array>

namespace vexo {
namespace {

constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr size_t kLineLength = 64;
constexpr std::string_view kLineEnd = "\r\n";
// Digit values are 0 to 63, so the marks for padding and skipped characters lie just above them
// and one lookup classifies a character.
constexpr int kPad = 64;
constexpr int kSkip = 65;
constexpr int kInvalid = -1;

constexpr std::array<int, 256> MakeValues() {
  std::array<int, 256> values{};
  for (int& value : values) value = kInvalid;
  for (size_t i = 0; i < kAlphabet.size(); ++i) values[static_cast<unsigned char>(kAlphabet[i])] = static_cast<int>(i);
  values['='] = kPad;
  values['\r'] = kSkip;
  values['\n'] = kSkip;
  return values;
}

constexpr std::array<int, 256> kValues = MakeValues();

}  // namespace

std::string EncodeBase64(const void* bytes, size_t count) {
  const auto* in = static_cast<const unsigned char*>(bytes);
  const size_t characters = (count + 2) / 3 * 4;
  std::string out;
  out.reserve(characters + (characters / kLineLength + 2) * kLineEnd.size());
  out += kLineEnd;
  size_t line = 0;
  const auto put = [&](char c) {
    out.push_back(c);
    // The line end is written as soon as a line fills: 48 bytes make 64 characters followed by CR
    // LF, while 3 bytes make 4 characters with none after them.
    if (++line == kLineLength) {
      out += kLineEnd;
      line = 0;
    }
  };
  for (size_t i = 0; i < count; i += 3) {
    const size_t left = count - i;
    const uint32_t group =
        (uint32_t{in[i]} << 16) | (left > 1 ? uint32_t{in[i + 1]} << 8 : 0) | (left > 2 ? uint32_t{in[i + 2]} : 0);
    put(kAlphabet[(group >> 18) & 0x3F]);
    put(kAlphabet[(group >> 12) & 0x3F]);
    put(left > 1 ? kAlphabet[(group >> 6) & 0x3F] : '=');
    put(left > 2 ? kAlphabet[group & 0x3F] : '=');
    // Only a padded last group gets here. If it also filled its line, as with 47 bytes, put has
    // already written the line end and line is 0, so no second one follows.
    if (left < 3 && line != 0) out += kLineEnd;
  }
  return out;
}

int32_t DecodeBase64(std::string_view text, void* buffer, int32_t buffer_size) {
  if (buffer_size == 0) return static_cast<int32_t>(text.size() / 4 * 3 + 3);
  // The whole text is checked before the first write, so a bad character leaves the buffer
  // untouched.
  for (char c : text) {
    if (kValues[static_cast<unsigned char>(c)] == kInvalid) return 0;
  }
  auto* out = static_cast<unsigned char*>(buffer);
  int32_t written = 0;
  std::array<int, 4> group{};
  size_t filled = 0;
  for (char c : text) {
    const int value = kValues[static_cast<unsigned char>(c)];
    if (value == kSkip) continue;
    group[filled++] = value;
    if (filled < group.size()) continue;
    filled = 0;
    int pads = 0;
    uint32_t bits = 0;
    for (int v : group) {
      pads += v == kPad;
      bits = (bits << 6) | static_cast<uint32_t>(v == kPad ? 0 : v);
    }
    // "TQ==" has two pads and gives one byte, "M"; a group of three or four pads gives none.
    const int bytes = pads >= 3 ? 0 : 3 - pads;
    // Groups decoded before this point stay in the buffer although the result is 0.
    if (buffer_size < 0 || bytes > buffer_size - written) return 0;
    for (int i = 0; i < bytes; ++i) out[written++] = static_cast<unsigned char>(bits >> (16 - 8 * i));
  }
  return written;
}

std::optional<std::string> DecodeWholeBase64(std::string_view text) {
  std::string out;
  out.reserve(text.size() / 4 * 3);
  std::array<int, 4> group{};
  size_t filled = 0;
  bool ended = false;  // a padded group was the last one
  for (char c : text) {
    // Blanks and tabs are skipped here because the table, which serves the other decoder too,
    // marks them invalid.
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n') continue;
    const int value = kValues[static_cast<unsigned char>(c)];
    if (ended || value == kInvalid || value == kSkip) return std::nullopt;
    group[filled++] = value;
    if (filled < group.size()) continue;
    filled = 0;
    // "=" may stand only in the last two places, and "x=y" is no padding.
    if (group[0] == kPad || group[1] == kPad || (group[2] == kPad && group[3] != kPad)) return std::nullopt;
    const int pads = (group[2] == kPad) + (group[3] == kPad);
    uint32_t bits = 0;
    for (int v : group) bits = (bits << 6) | static_cast<uint32_t>(v == kPad ? 0 : v);
    for (int i = 0; i < 3 - pads; ++i) out.push_back(static_cast<char>((bits >> (16 - 8 * i)) & 0xFF));
    // After a padded group only white space may follow; the next other character fails the check
    // above.
    ended = pads > 0;
  }
  if (filled != 0) return std::nullopt;
  return out;
}

}  // namespace vexo
