/*
 * Holds the reader's longer paths: validating and copying text, and decoding a packed number byte
 * by byte when fewer than five bytes remain.
 */
#include "platform/net/NetReader.h"

#include <cstring>

namespace platform::net {
namespace {

// Well-formed UTF-8 only: no overlong forms, no surrogates, nothing above U+10FFFF.
bool IsValidUtf8(const uint8_t* text, size_t size) {
  size_t i = 0;
  while (i < size) {
    if (size - i >= 8) {  // plain ASCII, eight bytes at a time
      uint64_t word;
      std::memcpy(&word, text + i, 8);
      // The mask tests the top bit of all eight bytes, so byte order does not matter; one
      // non-ASCII byte sends the position to the per-byte path.
      if ((word & 0x8080808080808080ull) == 0) {
        i += 8;
        continue;
      }
    }
    const uint8_t lead = text[i];
    if (lead < 0x80) {
      ++i;
      continue;
    }
    size_t length = 0;
    uint32_t point = 0;
    if ((lead & 0xE0) == 0xC0) {
      length = 2;
      point = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
      length = 3;
      point = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
      length = 4;
      point = lead & 0x07;
    } else {
      return false;
    }
    if (size - i < length) return false;
    for (size_t k = 1; k < length; ++k) {
      const uint8_t next = text[i + k];
      if ((next & 0xC0) != 0x80) return false;
      point = (point << 6) | (next & 0x3F);
    }
    // Indexed by sequence length. C0 80 decodes to 0, below the two-byte minimum of 0x80, so it is
    // refused as overlong; ED A0 80 gives 0xD800, a surrogate.
    static constexpr uint32_t kSmallest[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (point < kSmallest[length] || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF)) return false;
    i += length;
  }
  return true;
}

}  // namespace

// Takes seven bits per byte, lowest group first: AC 02 gives 0x2C + (2 << 7) = 300. The output is
// written only on success.
bool NetReader::ReadPackedSlow(uint32_t& value) {
  uint32_t result = 0;
  for (int shift = 0; shift < 35; shift += 7) {
    if (position_ == end_) return Fail("truncated");
    const uint8_t byte = *position_++;
    // The fifth byte may carry only the top four bits of a 32-bit number.
    if (shift == 28 && (byte & 0xF0) != 0) return Fail("number too large");
    result |= static_cast<uint32_t>(byte & 0x7F) << shift;
    if ((byte & 0x80) == 0) {
      value = result;
      return true;
    }
  }
  return Fail("number too large");
}

bool NetReader::ReadText(std::string& text, uint32_t maxLength, const char* overLimit) {
  uint32_t length = 0;
  if (!ReadPackedUInt32(length)) return false;
  // The length counts bytes, not characters. The reader's own limit holds even when maxLength is
  // larger, and text keeps its old contents on any failure.
  if (length > maxTextLength_) return Fail("text too long");
  if (length > maxLength) return Fail(overLimit);
  if (Remaining() < length) return Fail("truncated");
  if (!IsValidUtf8(position_, length)) return Fail("invalid text");
  text.assign(reinterpret_cast<const char*>(position_), length);
  position_ += length;
  return true;
}

}  // namespace platform::net
