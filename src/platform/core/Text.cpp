/*
 * Number and bool parsing and formatting built on std::from_chars and std::to_chars. Each parser
 * succeeds only when the entire text is consumed, so "12x" or " 12" gives nullopt, not a partial
 * value.
 */
#include "platform/core/Text.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace platform {

std::optional<int64_t> ParseInt(std::string_view text) {
  if (text.empty()) return std::nullopt;
  bool negative = false;
  if (text.front() == '+' || text.front() == '-') {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  if (text.empty()) return std::nullopt;
  // The digits are read as unsigned because the lowest int64_t has a magnitude one above the
  // highest. An unsigned read also refuses a second minus, so "--5" fails.
  uint64_t magnitude = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), magnitude);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  constexpr uint64_t kMaxPositive = static_cast<uint64_t>(std::numeric_limits<int64_t>::max());
  if (negative) {
    if (magnitude > kMaxPositive + 1) return std::nullopt;
    // Magnitude 9223372036854775808 has no positive int64_t to negate, so the minimum is returned
    // directly.
    return magnitude == kMaxPositive + 1 ? std::numeric_limits<int64_t>::min()
                                         : -static_cast<int64_t>(magnitude);
  }
  if (magnitude > kMaxPositive) return std::nullopt;
  return static_cast<int64_t>(magnitude);
}

std::optional<int32_t> ParseInt32(std::string_view text) {
  auto value = ParseInt(text);
  if (!value || *value < std::numeric_limits<int32_t>::min() || *value > std::numeric_limits<int32_t>::max())
    return std::nullopt;
  return static_cast<int32_t>(*value);
}

std::optional<float> ParseFloat(std::string_view text) {
  // std::from_chars doesn't accept a leading plus.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  float value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) return std::nullopt;
  return value;
}

std::optional<bool> ParseBool(std::string_view text) {
  // Only the text is lowered, so word must be given in lower case.
  auto equals = [&](std::string_view word) {
    if (text.size() != word.size()) return false;
    for (size_t i = 0; i < text.size(); ++i)
      if (std::tolower(static_cast<unsigned char>(text[i])) != word[i]) return false;
    return true;
  };
  if (equals("true") || text == "1") return true;
  if (equals("false") || text == "0") return false;
  return std::nullopt;
}

namespace {
template <class F>
std::string FormatShortest(F value) {
  char buffer[64];
  auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
  std::string text(buffer, end);
  // Whole values such as "3" become "3.0". Exponent forms like "1e+20" stay as they are, and the
  // 'n' keeps "nan" and "inf" from gaining a suffix.
  if (text.find_first_of(".eEn") == std::string::npos) text += ".0";
  return text;
}
}  // namespace

std::string FormatFloat(float value) { return FormatShortest(value); }
std::string FormatDouble(double value) { return FormatShortest(value); }

}  // namespace platform
