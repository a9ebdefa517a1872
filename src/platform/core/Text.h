#pragma once
// Locale-independent number texts: every number the game writes or reads goes through these, so a
// save or a wire text never depends on the machine's language settings.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

namespace platform {

// An optional sign and digits only; anything else, or overflow, fails.
std::optional<int64_t> ParseInt(std::string_view text);
std::optional<int32_t> ParseInt32(std::string_view text);
// Decimal or exponent form with a point; "nan" and "inf" are refused.
std::optional<float> ParseFloat(std::string_view text);
std::optional<bool> ParseBool(std::string_view text);  // "true"/"false"/"1"/"0", any case

// Shortest text that reads back to the same float, always with a point ("1.0", "0.25", "-3.5E-05").
std::string FormatFloat(float value);
std::string FormatDouble(double value);
inline const char* FormatBool(bool value) { return value ? "True" : "False"; }

namespace detail {
inline void AppendText(std::string& out, std::string_view text) { out.append(text); }
inline void AppendText(std::string& out, const char* text) { out.append(text); }
inline void AppendText(std::string& out, const std::string& text) { out.append(text); }
inline void AppendText(std::string& out, char c) { out.push_back(c); }
inline void AppendText(std::string& out, bool value) { out.append(FormatBool(value)); }
inline void AppendText(std::string& out, float value) { out.append(FormatFloat(value)); }
inline void AppendText(std::string& out, double value) { out.append(FormatDouble(value)); }
template <class T>
requires std::is_integral_v<T>
void AppendText(std::string& out, T value) { out.append(std::to_string(value)); }
template <class T>
requires std::is_enum_v<T>
void AppendText(std::string& out, T value) {
  out.append(std::to_string(static_cast<std::underlying_type_t<T>>(value)));
}
}  // namespace detail

// Joins texts and numbers: Cat("Spawn player ", name, " at ", index).
template <class... Parts>
std::string Cat(const Parts&... parts) {
  std::string out;
  (detail::AppendText(out, parts), ...);
  return out;
}

}  // namespace platform
