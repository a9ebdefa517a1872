/*
 * Translates between key names and KeyCode values in both directions. Single letters and digits
 * are handled straight from their character codes, and other names come from a table of fixed
 * names and a table of prefix-plus-number ranges. Both directions read the same two tables, so a
 * key added to either one can be parsed and printed at once. Names are returned as views into
 * static storage, so callers need not keep anything alive.
 */
#include "platform/input/KeyCode.h"

#include <array>
#include <string>

namespace platform {
namespace {

struct NamedKey {
  std::string_view name;
  KeyCode key;
};

constexpr NamedKey kNamedKeys[] = {
    {"Backspace", KeyCode::Backspace},
    {"Tab", KeyCode::Tab},
    {"Return", KeyCode::Return},
    {"Escape", KeyCode::Escape},
    {"Space", KeyCode::Space},
    {"Quote", KeyCode::Quote},
    {"Comma", KeyCode::Comma},
    {"Minus", KeyCode::Minus},
    {"Period", KeyCode::Period},
    {"Slash", KeyCode::Slash},
    {"Semicolon", KeyCode::Semicolon},
    {"Equals", KeyCode::Equals},
    {"LeftBracket", KeyCode::LeftBracket},
    {"Backslash", KeyCode::Backslash},
    {"RightBracket", KeyCode::RightBracket},
    {"BackQuote", KeyCode::BackQuote},
    {"Delete", KeyCode::Delete},
    {"KeypadPeriod", KeyCode::KeypadPeriod},
    {"KeypadDivide", KeyCode::KeypadDivide},
    {"KeypadMultiply", KeyCode::KeypadMultiply},
    {"KeypadMinus", KeyCode::KeypadMinus},
    {"KeypadPlus", KeyCode::KeypadPlus},
    {"KeypadEnter", KeyCode::KeypadEnter},
    {"UpArrow", KeyCode::UpArrow},
    {"DownArrow", KeyCode::DownArrow},
    {"RightArrow", KeyCode::RightArrow},
    {"LeftArrow", KeyCode::LeftArrow},
    {"Insert", KeyCode::Insert},
    {"Home", KeyCode::Home},
    {"End", KeyCode::End},
    {"PageUp", KeyCode::PageUp},
    {"PageDown", KeyCode::PageDown},
    {"LeftShift", KeyCode::LeftShift},
    {"RightShift", KeyCode::RightShift},
    {"LeftControl", KeyCode::LeftControl},
    {"RightControl", KeyCode::RightControl},
    {"LeftAlt", KeyCode::LeftAlt},
    {"RightAlt", KeyCode::RightAlt},
    {"CapsLock", KeyCode::CapsLock},
};

// Names built from a prefix and a number: "Alpha0".."Alpha9", "F1".."F12", ...
struct NumberedKeys {
  std::string_view prefix;
  KeyCode first;
  int count;
  int firstNumber;
};

// Each row covers count consecutive KeyCode values starting at first. The F row starts its
// numbering at 1, so F1 has offset 0 and F12 has offset 11.
constexpr NumberedKeys kNumberedKeys[] = {
    {"Alpha", KeyCode::Alpha0, 10, 0},
    {"Keypad", KeyCode::Keypad0, 10, 0},
    {"F", KeyCode::F1, 12, 1},
    {"Mouse", KeyCode::Mouse0, 5, 0},
    {"JoystickButton", KeyCode::JoystickButton0, 16, 0},
};

// Static storage for the numbered names so KeyCodeName can return views into it.
const std::array<std::string, kKeyCodeCount>& NumberedNames() {
  // Built once, on the first call, and never changed afterwards, which keeps the views handed out
  // by KeyCodeName valid. Codes outside the numbered ranges keep an empty string.
  static const auto names = [] {
    std::array<std::string, kKeyCodeCount> built{};
    for (const auto& range : kNumberedKeys)
      for (int i = 0; i < range.count; ++i)
        built[static_cast<int>(range.first) + i] =
            std::string(range.prefix) + std::to_string(range.firstNumber + i);
    return built;
  }();
  return names;
}

}  // namespace

// Case matters except for single letters: "w" and "W" give the same key, but "space" gives
// nullopt.
std::optional<KeyCode> KeyCodeFromName(std::string_view name) {
  if (name.size() == 1) {
    char c = name[0];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c >= 'a' && c <= 'z') return static_cast<KeyCode>(c);
    if (c >= '0' && c <= '9') return static_cast<KeyCode>(c);
  }
  // Fixed names go first, so "KeypadPlus" is matched here and never reaches the "Keypad" prefix
  // below, where its tail would be rejected as a number.
  for (const auto& named : kNamedKeys)
    if (named.name == name) return named.key;
  for (const auto& range : kNumberedKeys) {
    if (name.size() <= range.prefix.size() || name.substr(0, range.prefix.size()) != range.prefix) continue;
    const std::string_view digits = name.substr(range.prefix.size());
    int number = 0;
    for (char d : digits) {
      // At most two digits are accepted, which also keeps number below 100, so it cannot overflow.
      if (d < '0' || d > '9' || digits.size() > 2) return std::nullopt;
      number = number * 10 + (d - '0');
    }
    // "F12" gives number 12 and index 11, the last of the 12 keys; "F13" gives index 12 and is
    // refused.
    const int index = number - range.firstNumber;
    if (index >= 0 && index < range.count) return static_cast<KeyCode>(static_cast<int>(range.first) + index);
  }
  return std::nullopt;
}

std::string_view KeyCodeName(KeyCode key) {
  const int code = static_cast<int>(key);
  if (code >= 'a' && code <= 'z') {
    static const std::string letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    return std::string_view(letters).substr(code - 'a', 1);
  }
  for (const auto& named : kNamedKeys)
    if (named.key == key) return named.name;
  // The bounds check guards the array index. A code in range but without a name yields an empty
  // view, just like one out of range.
  if (code >= 0 && code < kKeyCodeCount) return NumberedNames()[code];
  return {};
}

}  // namespace platform
