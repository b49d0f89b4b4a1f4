/*
 * Undoes the filters of a PDF stream one after another, in the order of the name list, working on
 * a single string that each step replaces with its output. Names are mapped to a small enum first,
 * and an unknown one stops the work. The same steps serve three needs: the full data, their
 * decoded size alone, and as much of damaged data as can be had. The last two drive zlib directly
 * in 64 KB pieces, so that they can count or cut the output as it comes.
 */
#include "pdf/reader/stream_filters.h"

#include <zlib.h>

#include <algorithm>
#include <cstdint>

#include "pdf/reader/pdf_file.h"
#include "pdf/reader/pdf_scan.h"

namespace vexo::pdf {

namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

enum class Filter { kFlate, kAsciiHex, kAscii85, kUnknown };

Filter FilterByName(std::string_view name) {
  static constexpr std::pair<std::string_view, Filter> kNames[] = {
      {"/FlateDecode", Filter::kFlate},       {"/Fl", Filter::kFlate},
      {"/ASCIIHexDecode", Filter::kAsciiHex}, {"/AHx", Filter::kAsciiHex},
      {"/ASCII85Decode", Filter::kAscii85},   {"/A85", Filter::kAscii85},
  };
  for (const auto& [known, filter] : kNames) {
    if (name == known) return filter;
  }
  return Filter::kUnknown;
}

}  // namespace

bool DecodeAsciiHex(std::string& data) {
  std::string out;
  out.reserve(data.size() / 2);
  // The first digit of a pair waits here, and -1 means that none is waiting. For "41 4>" the pair
  // 4, 1 gives the byte 65, and the 4 left over gives 64 after the loop.
  int high = -1;
  bool ended = false;
  for (const char c : data) {
    if (c == '>') {
      ended = true;
      break;
    }
    if (IsPdfWhiteSpace(static_cast<unsigned char>(c))) continue;
    const int value = HexValue(c);
    if (value < 0) return false;
    if (high < 0) {
      high = value;
    } else {
      out += static_cast<char>(high * 16 + value);
      high = -1;
    }
  }
  (void)ended;                                         // the end of the data ends it as well
  if (high >= 0) out += static_cast<char>(high * 16);  // a last odd digit is followed by 0
  data = std::move(out);
  return true;
}

bool DecodeAscii85(std::string& data) {
  std::string out;
  out.reserve(data.size() / 5 * 4 + 4);
  // Sixty-four bits hold whatever five digits can make: the largest group, 85^5 - 1 = 4437053124,
  // is above the 32-bit limit, so the check below sees the overflow instead of a wrapped value.
  uint64_t group = 0;
  int count = 0;
  bool ended = false;
  for (size_t i = 0; i < data.size(); ++i) {
    const char c = data[i];
    if (c == '~') {
      if (i + 1 >= data.size() || data[i + 1] != '>') return false;
      ended = true;
      break;
    }
    if (IsPdfWhiteSpace(static_cast<unsigned char>(c))) continue;
    if (c == 'z') {
      if (count != 0) return false;  // only a whole group may be "z"
      out.append(4, '\0');
      continue;
    }
    if (c < '!' || c > 'u') return false;
    group = group * 85 + static_cast<uint64_t>(c - '!');
    if (++count == 5) {
      if (group > UINT32_MAX) return false;
      for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((group >> shift) & 0xFF);
      group = 0;
      count = 0;
    }
  }
  (void)ended;  // the end of the data ends it as well
  if (count == 1) return false;
  if (count > 0) {
    // A last group of n characters stands for n - 1 bytes; the rest is
    // padded with the highest digit.
    for (int k = count; k < 5; ++k) group = group * 85 + 84;
    if (group > UINT32_MAX) return false;
    // The characters "5l" are the digits 20 and 75: padded with three 84s they make 1090685999,
    // whose top byte is 65, the one byte they stand for.
    for (int k = 0; k < count - 1; ++k) out += static_cast<char>((group >> (24 - 8 * k)) & 0xFF);
  }
  data = std::move(out);
  return true;
}

std::optional<size_t> MeasureStreamData(std::string data, const std::vector<std::string>& filters) {
  if (filters.empty() || FilterByName(filters.back()) != Filter::kFlate) {
    if (!DecodeStreamData(data, filters)) return std::nullopt;
    return data.size();
  }
  if (!DecodeStreamData(data, {filters.begin(), filters.end() - 1})) return std::nullopt;
  // The last inflation is counted in pieces: nothing of it is kept.
  z_stream stream{};
  if (inflateInit(&stream) != Z_OK) return std::nullopt;
  stream.next_in = reinterpret_cast<Bytef*>(data.data());
  size_t left = data.size();
  std::vector<Bytef> piece(size_t{1} << 16);
  size_t produced = 0;
  int status = Z_OK;
  while (status != Z_STREAM_END) {
    // zlib counts its input in a field narrower than size_t may be, so a long rest is offered in
    // steps of at most 1 GB. `next_in` moves on by itself, and what a step does not use is offered
    // again.
    const auto step = static_cast<uInt>(std::min<size_t>(left, 1u << 30));
    stream.avail_in = step;
    stream.next_out = piece.data();
    stream.avail_out = static_cast<uInt>(piece.size());
    status = inflate(&stream, Z_NO_FLUSH);
    left -= step - stream.avail_in;
    produced += piece.size() - stream.avail_out;
    if (status != Z_OK && status != Z_STREAM_END && status != Z_BUF_ERROR) break;
    if (status == Z_BUF_ERROR && left == 0) break;  // the data ended early
  }
  inflateEnd(&stream);
  // Only a stream that reached its own end has a size; one cut short gives nothing, however much
  // of it was inflated.
  if (status != Z_STREAM_END) return std::nullopt;
  return produced;
}

namespace {

// Inflates as much as the data give before they end or turn bad.
std::string InflatePrefix(const std::string& data, size_t limit) {
  std::string out;
  z_stream stream{};
  if (inflateInit(&stream) != Z_OK) return out;
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  size_t left = data.size();
  std::vector<Bytef> piece(size_t{1} << 16);
  int status = Z_OK;
  while (status == Z_OK && out.size() < limit) {
    const auto step = static_cast<uInt>(std::min<size_t>(left, 1u << 30));
    stream.avail_in = step;
    stream.next_out = piece.data();
    stream.avail_out = static_cast<uInt>(piece.size());
    status = inflate(&stream, Z_SYNC_FLUSH);
    left -= step - stream.avail_in;
    const size_t produced = piece.size() - stream.avail_out;
    // Output is kept even when this call reported damage, since the bytes before the fault are
    // what is wanted. The loop condition keeps `out` below the limit, so the subtraction cannot
    // wrap.
    out.append(reinterpret_cast<const char*>(piece.data()), std::min(produced, limit - out.size()));
    if (status == Z_BUF_ERROR && produced > 0) status = Z_OK;
    if (left == 0 && produced == 0) break;
  }
  inflateEnd(&stream);
  return out;
}

}  // namespace

std::optional<std::string> DecodeStreamPrefix(std::string data, const std::vector<std::string>& filters, size_t limit) {
  // All names are checked before any decoding: otherwise a text step that fails early would return
  // an empty string, and the caller could not tell that an unread filter follows.
  for (const std::string& name : filters) {
    if (FilterByName(name) == Filter::kUnknown) return std::nullopt;
  }
  for (const std::string& name : filters) {
    switch (FilterByName(name)) {
      case Filter::kFlate:
        data = InflatePrefix(data, limit);
        break;
      case Filter::kAsciiHex:
        if (!DecodeAsciiHex(data)) return std::string();
        break;
      case Filter::kAscii85:
        if (!DecodeAscii85(data)) return std::string();
        break;
      case Filter::kUnknown:
        return std::nullopt;
    }
  }
  // Only Flate steps obey the limit while they run; a text step may exceed it, as one "z" gives
  // four bytes.
  if (data.size() > limit) data.resize(limit);
  return data;
}

bool DecodeStreamData(std::string& data, const std::vector<std::string>& filters) {
  for (const std::string& name : filters) {
    switch (FilterByName(name)) {
      case Filter::kFlate:
        if (!InflateString(data)) return false;
        break;
      case Filter::kAsciiHex:
        if (!DecodeAsciiHex(data)) return false;
        break;
      case Filter::kAscii85:
        if (!DecodeAscii85(data)) return false;
        break;
      case Filter::kUnknown:
        return false;
    }
  }
  return true;
}

}  // namespace vexo::pdf
