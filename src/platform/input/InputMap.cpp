/*
 * Reads a JSON text into axis and button bindings and finds them by name. Defaults and LoadFile
 * both pass through LoadText into Parse, so the built-in map obeys the same rules as a file. Parse
 * fills local lists and moves them into place only at the end, which leaves the previous bindings
 * intact on failure. Error messages gather context on the way out: the place in the document
 * first, then the file name in front.
 */
#include "platform/input/InputMap.h"

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

namespace platform {
namespace {

// Kept in step with content/input.json so a World without that file still has every name.
constexpr std::string_view kDefaultMap = R"({
  "axes": [
    {"name": "Horizontal", "positive": ["D", "RightArrow"], "negative": ["A", "LeftArrow"], "gamepad": "LeftX"},
    {"name": "Vertical", "positive": ["W", "UpArrow"], "negative": ["S", "DownArrow"], "gamepad": "LeftY"},
    {"name": "Mouse X", "pointer": "X", "sensitivity": 0.1, "gamepad": "RightX", "gamepadScale": 0.5},
    {"name": "Mouse Y", "pointer": "Y", "sensitivity": 0.1, "gamepad": "RightY", "gamepadScale": 0.5},
    {"name": "Mouse ScrollWheel", "pointer": "Wheel", "sensitivity": 0.1},
    {"name": "Touch X"},
    {"name": "Touch Y"}
  ],
  "buttons": [
    {"name": "Jump", "keys": ["Space", "JoystickButton0"]},
    {"name": "Fire1", "keys": ["LeftControl", "Mouse0", "JoystickButton5"]},
    {"name": "Fire2", "keys": ["LeftAlt", "Mouse1", "JoystickButton4"]},
    {"name": "Fire3", "keys": ["Mouse2", "JoystickButton3"]},
    {"name": "Touch Fire1", "keys": []},
    {"name": "Submit", "keys": ["Return", "KeypadEnter", "JoystickButton2"]},
    {"name": "Cancel", "keys": ["Escape", "JoystickButton1"]}
  ]
})";

using nlohmann::json;

// A null list stands for a missing one and means no keys. Reading stops at the first bad name;
// keys already added stay in the list, which Parse then discards along with its binding.
bool ReadKeys(const json& list, std::vector<KeyCode>& keys, const std::string& where, std::string& error) {
  if (list.is_null()) return true;
  if (!list.is_array()) {
    error = where + ": expected a list of key names";
    return false;
  }
  for (const auto& item : list) {
    // An item that is not a string takes the same path as an unknown name, and dump shows it as
    // written in JSON.
    auto key = item.is_string() ? KeyCodeFromName(item.get<std::string>()) : std::nullopt;
    if (!key) {
      error = where + ": unknown key " + item.dump();
      return false;
    }
    keys.push_back(*key);
  }
  return true;
}

// A missing entry leaves the value alone, so the default from the binding struct stands, such as 3
// for sensitivity. An entry that is present but null is an error.
bool ReadFloat(const json& object, const char* key, float& value, const std::string& where,
               std::string& error) {
  auto it = object.find(key);
  if (it == object.end()) return true;
  if (!it->is_number()) {
    error = where + ": '" + key + "' must be a number";
    return false;
  }
  value = it->get<float>();
  return true;
}

}  // namespace

InputMap InputMap::Defaults() {
  InputMap map;
  std::string error;
  // The error is not passed on, so the built-in text has to parse: a failure here would yield a
  // map with no names.
  map.LoadText(kDefaultMap, error);
  return map;
}

bool InputMap::LoadFile(const std::filesystem::path& file, std::string& error) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    error = file.string() + ": cannot be read";
    return false;
  }
  std::stringstream text;
  text << in.rdbuf();
  if (!LoadText(text.str(), error)) {
    // Gives messages such as input.json: /axes/2: an axis needs a name.
    error = file.string() + ": " + error;
    return false;
  }
  return true;
}

bool InputMap::LoadText(std::string_view text, std::string& error) {
  // Wrong value kinds surface as library exceptions; a bad file must only be reported.
  try {
    return Parse(text, error);
  } catch (const json::exception& problem) {
    error = problem.what();
    return false;
  }
}

bool InputMap::Parse(std::string_view text, std::string& error) {
  // The last argument turns off exceptions for bad syntax; the result is then a discarded value,
  // tested next.
  const json root = json::parse(text, nullptr, false);
  if (root.is_discarded() || !root.is_object()) {
    error = "not a JSON object";
    return false;
  }
  std::vector<InputAxisBinding> axes;
  std::vector<InputButtonBinding> buttons;
  // A missing list counts as empty. The contains test is needed because indexing a const object
  // with an absent key is undefined. The reference keeps the temporary alive until the function
  // returns.
  const json& axisList = root.contains("axes") ? root["axes"] : json::array();
  const json& buttonList = root.contains("buttons") ? root["buttons"] : json::array();
  if (!axisList.is_array() || !buttonList.is_array()) {
    error = "'axes' and 'buttons' must be lists";
    return false;
  }
  for (size_t i = 0; i < axisList.size(); ++i) {
    const json& a = axisList[i];
    // Positions count from 0, so /axes/2 is the third axis.
    const std::string where = "/axes/" + std::to_string(i);
    if (!a.is_object() || !a.contains("name") || !a["name"].is_string()) {
      error = where + ": an axis needs a name";
      return false;
    }
    InputAxisBinding axis;
    axis.name = a["name"].get<std::string>();
    // The chain stops at the first failure, so the error describes the earliest problem in this
    // order.
    if (!ReadKeys(a.value("positive", json()), axis.positive, where + "/positive", error) ||
        !ReadKeys(a.value("negative", json()), axis.negative, where + "/negative", error) ||
        !ReadFloat(a, "sensitivity", axis.sensitivity, where, error) ||
        !ReadFloat(a, "gravity", axis.gravity, where, error) ||
        !ReadFloat(a, "dead", axis.deadZone, where, error) ||
        !ReadFloat(a, "gamepadScale", axis.gamepadScale, where, error))
      return false;
    // A value of the wrong type makes this call throw, which LoadText catches, so that message is
    // the library's and has no /axes position.
    axis.snap = a.value("snap", true);
    axis.invert = a.value("invert", false);
    const std::string pointer = a.value("pointer", "");
    if (pointer == "X")
      axis.pointer = PointerAxis::X;
    else if (pointer == "Y")
      axis.pointer = PointerAxis::Y;
    else if (pointer == "Wheel")
      axis.pointer = PointerAxis::Wheel;
    else if (!pointer.empty()) {
      error = where + ": unknown pointer axis '" + pointer + "'";
      return false;
    }
    // The order must match GamepadAxis from LeftX = 0 on, because the index is cast to the enum:
    // LeftY is found at 1 and becomes GamepadAxis::LeftY.
    static constexpr std::string_view kGamepadNames[] = {"LeftX",  "LeftY",       "RightX",
                                                         "RightY", "LeftTrigger", "RightTrigger"};
    const std::string gamepad = a.value("gamepad", "");
    for (int g = 0; g < kGamepadAxisCount; ++g)
      if (gamepad == kGamepadNames[g]) axis.gamepad = static_cast<GamepadAxis>(g);
    // A name was given but matched nothing, which differs from an axis that simply has no stick.
    if (!gamepad.empty() && axis.gamepad == GamepadAxis::None) {
      error = where + ": unknown gamepad axis '" + gamepad + "'";
      return false;
    }
    axes.push_back(std::move(axis));
  }
  for (size_t i = 0; i < buttonList.size(); ++i) {
    const json& b = buttonList[i];
    const std::string where = "/buttons/" + std::to_string(i);
    if (!b.is_object() || !b.contains("name") || !b["name"].is_string()) {
      error = where + ": a button needs a name";
      return false;
    }
    InputButtonBinding button;
    button.name = b["name"].get<std::string>();
    // A button without keys is accepted, so a name can exist purely for scripts or on-screen
    // controls to drive.
    if (!ReadKeys(b.value("keys", json()), button.keys, where + "/keys", error)) return false;
    buttons.push_back(std::move(button));
  }
  // Reached only when every entry was valid, so both lists change together or not at all.
  axes_ = std::move(axes);
  buttons_ = std::move(buttons);
  return true;
}

// Matches the exact name and returns the first of any duplicates, or null. The pointer aims into
// the list, so it does not outlive the next successful load.
const InputAxisBinding* InputMap::FindAxis(std::string_view name) const {
  for (const auto& axis : axes_)
    if (axis.name == name) return &axis;
  return nullptr;
}

const InputButtonBinding* InputMap::FindButton(std::string_view name) const {
  for (const auto& button : buttons_)
    if (button.name == name) return &button;
  return nullptr;
}

}  // namespace platform
