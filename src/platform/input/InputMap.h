#pragma once
// The named axes and buttons of content/input.json. A name maps to keys, pointer motion and
// gamepad sticks; the on-screen controls and scripts feed the same names on top (see Input).
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/input/KeyCode.h"

namespace platform {

enum class GamepadAxis { None = -1, LeftX, LeftY, RightX, RightY, LeftTrigger, RightTrigger };
inline constexpr int kGamepadAxisCount = 6;

enum class PointerAxis { None, X, Y, Wheel };

struct InputAxisBinding {
  std::string name;
  std::vector<KeyCode> positive, negative;
  PointerAxis pointer = PointerAxis::None;
  GamepadAxis gamepad = GamepadAxis::None;
  float sensitivity = 3;   // keys: units per second toward the target; pointer: units per pixel
  float gravity = 3;       // keys: units per second back to 0 when released
  float deadZone = 0.19f;  // gamepad values below this read 0
  float gamepadScale = 1;  // gamepad values are multiplied by this
  bool snap = true;        // pressing the opposite key jumps through 0
  bool invert = false;
};

struct InputButtonBinding {
  std::string name;
  std::vector<KeyCode> keys;
};

class InputMap {
 public:
  // The built-in map: the same names as content/input.json, used when a content folder has none.
  static InputMap Defaults();
  // Reads a map; false with `error` set when the file is not valid (the map is left unchanged).
  bool LoadFile(const std::filesystem::path& file, std::string& error);
  bool LoadText(std::string_view json, std::string& error);

  const InputAxisBinding* FindAxis(std::string_view name) const;
  const InputButtonBinding* FindButton(std::string_view name) const;
  const std::vector<InputAxisBinding>& Axes() const { return axes_; }
  const std::vector<InputButtonBinding>& Buttons() const { return buttons_; }

 private:
  bool Parse(std::string_view text, std::string& error);
  std::vector<InputAxisBinding> axes_;
  std::vector<InputButtonBinding> buttons_;
};

}  // namespace platform
