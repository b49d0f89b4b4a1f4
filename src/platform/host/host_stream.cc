/*
 * Turns integers, flags, texts and raw byte strings into one flat byte string and back. The bool
 * overload and both length prefixes go through the int32_t overload, so every number takes the
 * same four bytes. When reading, position_ moves forward through bytes_ and never passes its end;
 * when writing, bytes are only added at the back. Once set, failed_ stays set, so a caller can run
 * a whole layout and ask Failed() at the end.
 */
#include "platform/host/host_stream.h"

#include <cstring>

#include "platform/os/code_page.h"

namespace vexo::host {
namespace {

// Longer texts than this are taken for a damaged stream.
constexpr uint32_t kMaxTextUnits = 1u << 24;

}  // namespace

CHostStream CHostStream::ForReading(std::string bytes) {
  CHostStream stream(true);
  stream.bytes_ = std::move(bytes);
  return stream;
}

CHostStream CHostStream::ForWriting() { return CHostStream(false); }

// All or nothing: a short read leaves position_ alone and fills out with zeros, so callers may use
// out without looking at the result.
bool CHostStream::Take(void* out, size_t count) {
  if (failed_ || bytes_.size() - position_ < count) {
    failed_ = true;
    std::memset(out, 0, count);
    return false;
  }
  std::memcpy(out, bytes_.data() + position_, count);
  position_ += count;
  return true;
}

void CHostStream::ReadWrite(int32_t& value) {
  unsigned char bytes[4];
  if (reading_) {
    Take(bytes, 4);
    value = static_cast<int32_t>(static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
                                 static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24);
    return;
  }
  const auto unsigned_value = static_cast<uint32_t>(value);
  // Lowest byte first: -2 goes out as FE FF FF FF.
  for (int i = 0; i < 4; ++i) bytes_.push_back(static_cast<char>((unsigned_value >> (8 * i)) & 0xFF));
}

void CHostStream::ReadWrite(bool& flag) {
  int32_t value = flag ? 1 : 0;
  ReadWrite(value);
  flag = value != 0;
}

void CHostStream::ReadWrite(std::string& text) {
  if (reading_) {
    int32_t length = 0;
    ReadWrite(length);
    text.clear();
    // Sign and size are checked before the string is allocated, so a damaged length cannot ask for
    // a huge buffer. A length of 0 is a valid empty text and does not fail the stream.
    if (length <= 0 || static_cast<uint32_t>(length) > kMaxTextUnits ||
        bytes_.size() - position_ < static_cast<size_t>(length) * 2) {
      if (length != 0) failed_ = true;
      return;
    }
    std::u16string wide(static_cast<size_t>(length), u'\0');
    for (char16_t& unit : wide) {
      unsigned char pair[2];
      Take(pair, 2);
      unit = static_cast<char16_t>(pair[0] | pair[1] << 8);
    }
    text = WideToMultiByte(wide, CodePage::kUtf8);
    return;
  }
  const std::u16string wide = MultiByteToWide(text, CodePage::kUtf8);
  int32_t length = static_cast<int32_t>(wide.size());
  // The count is in UTF-16 units, not UTF-8 bytes: "A" becomes 01 00 00 00 41 00, and a character
  // outside the basic plane counts as 2.
  ReadWrite(length);
  for (const char16_t unit : wide) {
    bytes_.push_back(static_cast<char>(unit & 0xFF));
    bytes_.push_back(static_cast<char>(unit >> 8));
  }
}

void CHostStream::ReadWriteBytes(std::string& bytes) {
  int32_t length = static_cast<int32_t>(bytes.size());
  ReadWrite(length);
  if (!reading_) {
    bytes_ += bytes;
    return;
  }
  bytes.clear();
  if (length < 0 || bytes_.size() - position_ < static_cast<size_t>(length)) {
    failed_ = true;
    return;
  }
  bytes.assign(bytes_, position_, static_cast<size_t>(length));
  position_ += static_cast<size_t>(length);
}

}  // namespace vexo::host
