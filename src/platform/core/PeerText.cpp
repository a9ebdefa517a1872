#include "platform/core/PeerText.h"

#include <cstdint>

namespace platform {

namespace {

// The code point of the well-formed sequence at `text[at]` and its length, or length 0.
struct Decoded {
  char32_t codePoint = 0;
  size_t length = 0;
};

Decoded DecodeAt(std::string_view text, size_t at) {
  const auto byte = [&](size_t i) { return static_cast<uint8_t>(text[at + i]); };
  const uint8_t lead = byte(0);
  if (lead < 0x80) return {lead, 1};
  size_t length = 0;
  char32_t codePoint = 0;
  char32_t least = 0;
  if ((lead & 0xE0) == 0xC0) {
    length = 2, codePoint = lead & 0x1F, least = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, codePoint = lead & 0x0F, least = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, codePoint = lead & 0x07, least = 0x10000;
  } else {
    return {};
  }
  if (at + length > text.size()) return {};
  for (size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return {};
    codePoint = codePoint << 6 | (byte(i) & 0x3F);
  }
  // Overlong forms, surrogates and numbers past Unicode are not characters.
  if (codePoint < least || (codePoint >= 0xD800 && codePoint <= 0xDFFF) || codePoint > 0x10FFFF) return {};
  return {codePoint, length};
}

bool ChangesTheTextAround(char32_t c) {
  return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029 || c == 0x200E || c == 0x200F ||
         c == 0x061C || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069) || c == 0x200B ||
         c == 0x2060 || c == 0xFEFF;
}

}  // namespace

std::string CleanPeerText(std::string_view text, size_t maxBytes) {
  std::string clean;
  clean.reserve(text.size() < maxBytes ? text.size() : maxBytes);
  size_t at = 0;
  while (at < text.size()) {
    const Decoded decoded = DecodeAt(text, at);
    if (decoded.length == 0) {
      ++at;  // a stray byte: drop it and look for the next character
      continue;
    }
    if (!ChangesTheTextAround(decoded.codePoint)) {
      if (clean.size() + decoded.length > maxBytes) break;
      clean.append(text.substr(at, decoded.length));
    }
    at += decoded.length;
  }
  return clean;
}

}  // namespace platform
