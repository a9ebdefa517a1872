#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/math/Mathf.h"

namespace platform {

// Linear RGBA colour with float channels, nominally in [0, 1]; alpha defaults to opaque.
struct Color {
  float r = 0.0f;
  float g = 0.0f;
  float b = 0.0f;
  float a = 1.0f;

  constexpr Color() = default;
  constexpr Color(float r, float g, float b, float a = 1.0f) : r(r), g(g), b(b), a(a) {}

  static constexpr Color White() { return {1.0f, 1.0f, 1.0f}; }
  static constexpr Color Black() { return {0.0f, 0.0f, 0.0f}; }
  static constexpr Color Red() { return {1.0f, 0.0f, 0.0f}; }
  static constexpr Color Green() { return {0.0f, 1.0f, 0.0f}; }
  static constexpr Color Blue() { return {0.0f, 0.0f, 1.0f}; }
  static constexpr Color Yellow() { return {1.0f, 1.0f, 0.0f}; }
  static constexpr Color Cyan() { return {0.0f, 1.0f, 1.0f}; }
  static constexpr Color Magenta() { return {1.0f, 0.0f, 1.0f}; }
  static constexpr Color Gray() { return {0.5f, 0.5f, 0.5f}; }
  static constexpr Color Clear() { return {0.0f, 0.0f, 0.0f, 0.0f}; }

  // Byte channels map 0..255 onto 0..1. Arithmetic on uint8_t channels wraps mod 256, so callers
  // clamp before narrowing.
  static constexpr Color FromBytes(uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255) {
    return {r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f};
  }

  static constexpr Color LerpUnclamped(const Color& from, const Color& to, float t) {
    return {Mathf::LerpUnclamped(from.r, to.r, t), Mathf::LerpUnclamped(from.g, to.g, t),
            Mathf::LerpUnclamped(from.b, to.b, t), Mathf::LerpUnclamped(from.a, to.a, t)};
  }
  static constexpr Color Lerp(const Color& from, const Color& to, float t) {
    return LerpUnclamped(from, to, Mathf::Clamp01(t));
  }

  // "#RGB", "#RRGGBB", "#RRGGBBAA" (hex, any case, '#' optional) or one of the names red, green,
  // blue, white, black, yellow, cyan, magenta, grey, gray, orange, clear (any case). No surrounding
  // whitespace is allowed.
  static std::optional<Color> ParseHtml(std::string_view text);
  // "RRGGBBAA" in uppercase hex, each channel clamped to [0, 1] and rounded to the nearest byte.
  std::string ToHtmlRGBA() const;
};

constexpr Color operator+(const Color& x, const Color& y) {
  return {x.r + y.r, x.g + y.g, x.b + y.b, x.a + y.a};
}
constexpr Color operator-(const Color& x, const Color& y) {
  return {x.r - y.r, x.g - y.g, x.b - y.b, x.a - y.a};
}
// Component-wise (modulation).
constexpr Color operator*(const Color& x, const Color& y) {
  return {x.r * y.r, x.g * y.g, x.b * y.b, x.a * y.a};
}
constexpr Color operator*(const Color& c, float scalar) {
  return {c.r * scalar, c.g * scalar, c.b * scalar, c.a * scalar};
}
constexpr Color operator*(float scalar, const Color& c) { return c * scalar; }
// Equal when the squared RGBA distance is below 1e-10, like the vector types.
constexpr bool operator==(const Color& x, const Color& y) {
  const Color d = x - y;
  return d.r * d.r + d.g * d.g + d.b * d.b + d.a * d.a < 1e-10f;
}
constexpr bool operator!=(const Color& x, const Color& y) { return !(x == y); }

}  // namespace platform
