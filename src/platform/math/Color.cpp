/*
 * Converts colours to and from HTML-style text. Parsing tries the colour names first and then 3, 6
 * or 8 hex digits, and gives nullopt for anything else. Writing produces eight digits without '#',
 * which parsing accepts back.
 */
#include "platform/math/Color.h"

#include <array>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace platform {

namespace {

constexpr char ToLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Only text is folded to lower case, so names added to kNamedColors must be lower case or they
// will never match.
bool EqualsIgnoreCase(std::string_view text, std::string_view lowerName) {
  if (text.size() != lowerName.size()) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    if (ToLower(text[i]) != lowerName[i]) return false;
  }
  return true;
}

// -1 for a character that is not a hex digit.
constexpr int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  const char lower = ToLower(c);
  if (lower >= 'a' && lower <= 'f') return lower - 'a' + 10;
  return -1;
}

constexpr std::array<std::pair<std::string_view, Color>, 12> kNamedColors = {{
    {"red", Color::Red()},
    {"green", Color::Green()},
    {"blue", Color::Blue()},
    {"white", Color::White()},
    {"black", Color::Black()},
    {"yellow", Color::Yellow()},
    {"cyan", Color::Cyan()},
    {"magenta", Color::Magenta()},
    {"grey", Color::Gray()},
    {"gray", Color::Gray()},
    {"orange", Color(1.0f, 0.5f, 0.0f)},
    {"clear", Color::Clear()},
}};

uint8_t ToByte(float channel) {
  // Written so NaN lands on 0.
  const float clamped = channel > 0.0f ? (channel < 1.0f ? channel : 1.0f) : 0.0f;
  // Adding 0.5 before truncation rounds to nearest: 0.5 becomes 128, and 1.0 gives 255.5, which
  // truncates to 255.
  return static_cast<uint8_t>(clamped * 255.0f + 0.5f);
}

}  // namespace

std::optional<Color> Color::ParseHtml(std::string_view text) {
  for (const auto& [name, color] : kNamedColors) {
    if (EqualsIgnoreCase(text, name)) return color;
  }
  // Removed only after the names were tried, so "#red" is not a colour. Only one '#' is dropped:
  // "##FFF" leaves four characters and is refused.
  if (!text.empty() && text.front() == '#') text.remove_prefix(1);
  if (text.size() != 3 && text.size() != 6 && text.size() != 8) return std::nullopt;

  std::array<int, 8> digits{};
  for (size_t i = 0; i < text.size(); ++i) {
    digits[i] = HexValue(text[i]);
    if (digits[i] < 0) return std::nullopt;
  }
  if (text.size() == 3) {
    // Each short digit doubles: "F80" is "FF8800".
    return FromBytes(static_cast<uint8_t>(digits[0] * 17), static_cast<uint8_t>(digits[1] * 17),
                     static_cast<uint8_t>(digits[2] * 17));
  }
  // Joins two digits into one byte: in "FF8000", byte(1) reads digits 2 and 3, giving 8 * 16 + 0 =
  // 128.
  const auto byte = [&digits](int index) {
    return static_cast<uint8_t>(digits[index * 2] * 16 + digits[index * 2 + 1]);
  };
  // byte(3) is read only for eight digits; six digits mean an opaque colour.
  return FromBytes(byte(0), byte(1), byte(2), text.size() == 8 ? byte(3) : uint8_t{255});
}

std::string Color::ToHtmlRGBA() const {
  constexpr std::string_view kDigits = "0123456789ABCDEF";
  std::string html;
  html.reserve(8);
  for (const float channel : {r, g, b, a}) {
    const uint8_t value = ToByte(channel);
    // High digit first: 200 is written as "C8".
    html += kDigits[value >> 4];
    html += kDigits[value & 0x0F];
  }
  return html;
}

}  // namespace platform
