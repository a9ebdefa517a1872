#pragma once
// Input: the World's keys, named axes and buttons, pointer, touches and cursor lock. One primary
// backend (the window system in the client) plus a scripted one that tests and bots drive; the
// on-screen controls set virtual axes and buttons under the same names. The static facade reads
// the current World: Input::GetAxis("Horizontal"), Input::GetKeyDown(KeyCode::E).
//
// Pointer positions are screen pixels from the bottom-left corner; the GUI event queue gets the
// same happenings in GUI space (from the top-left). Everything here is presentation state.
#include <array>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/WorldService.h"
#include "platform/input/InputAction.h"
#include "platform/input/InputMap.h"
#include "platform/input/KeyCode.h"
#include "platform/math/Vector2.h"

namespace platform {

class InputBackend;
class ScriptedInput;
class World;

enum class TouchPhase { Began, Moved, Stationary, Ended };

struct Touch {
  int fingerId = 0;
  Vector2 position;
  Vector2 delta;
  TouchPhase phase = TouchPhase::Began;
};

class Input : public WorldService {
 public:
  explicit Input(World& world);
  ~Input() override;
  static Input& Of(World& world);

  // Facade on the current World.
  static float GetAxis(std::string_view name);     // smoothed for keys
  static float GetAxisRaw(std::string_view name);  // -1, 0 or 1 for keys
  static bool GetButton(std::string_view name);
  static bool GetButtonDown(std::string_view name);
  static bool GetButtonUp(std::string_view name);
  static bool GetKey(KeyCode key);
  static bool GetKeyDown(KeyCode key);
  static bool GetKeyUp(KeyCode key);
  static bool GetMouseButton(int button);
  static bool GetMouseButtonDown(int button);
  static bool GetMouseButtonUp(int button);
  static Vector2 MousePosition();
  static Vector2 MouseDelta();
  static float MouseScroll();
  static const std::string& TypedText();  // characters typed this frame
  static const std::vector<Touch>& Touches();
  static void SetCursorLocked(bool locked);  // locked: relative motion, cursor hidden
  static bool IsCursorLocked();
  // On-screen controls: an axis value that stays until changed, a value that lasts one frame (look
  // deltas), and a held state whose changes read as presses and releases.
  static void SetVirtualAxis(std::string_view name, float value);
  static void AddVirtualAxisDelta(std::string_view name, float value);
  static void SetVirtualButton(std::string_view name, bool held);

  // The service.
  void SetBackend(std::unique_ptr<InputBackend> backend);  // null: scripted input only
  ScriptedInput& Script() { return *script_; }
  const InputMap& Map() const { return map_; }
  void SetMap(InputMap map);
  // This frame's raw actions in the order they were applied (the UI reads pointer actions here).
  const std::vector<InputAction>& FrameActions() const { return frameActions_; }
  // The on-screen keyboard shows while any text field wants it; each UI system is one requester.
  enum class TextRequester { RetainedUi = 1, ImmediateGui = 2 };
  void RequestTextInput(TextRequester requester, bool active);
  bool TextInputRequested() const { return textRequests_ != 0; }

  float Axis(std::string_view name, bool raw);
  bool ButtonHeld(std::string_view name);
  bool ButtonPressed(std::string_view name);
  bool ButtonReleased(std::string_view name);
  bool KeyHeld(KeyCode key) const { return Index(key) >= 0 && keys_[Index(key)].held; }
  bool KeyPressed(KeyCode key) const { return Index(key) >= 0 && keys_[Index(key)].down; }
  bool KeyReleased(KeyCode key) const { return Index(key) >= 0 && keys_[Index(key)].up; }
  Vector2 PointerPosition() const { return pointer_; }
  Vector2 PointerDelta() const { return pointerDelta_; }
  float Wheel() const { return wheel_; }
  const std::string& Typed() const { return typed_; }
  const std::vector<Touch>& TouchList() const { return touches_; }
  bool CursorLocked() const { return cursorLocked_; }
  void LockCursor(bool locked);
  void SetVirtual(std::string_view name, float value) { virtualAxes_[std::string(name)] = value; }
  void AddVirtualDelta(std::string_view name, float value) { virtualDeltas_[std::string(name)] += value; }
  void SetVirtualHeld(std::string_view name, bool held);

  void PollInput() override;
  void Shutdown() override;

 private:
  struct ButtonState {
    bool held = false, down = false, up = false;
    void Set(bool nowHeld) {
      if (nowHeld && !held) down = true;
      if (!nowHeld && held) up = true;
      held = nowHeld;
    }
  };
  struct AxisState {
    float value = 0;
    float raw = 0;
  };
  static int Index(KeyCode key) {
    const int i = static_cast<int>(key);
    return i > 0 && i < kKeyCodeCount ? i : -1;
  }
  void Apply(const InputAction& action);
  void SetKey(KeyCode key, bool held);
  void UpdateAxes();
  float BindingValue(const InputAxisBinding& binding, AxisState& state, bool raw) const;
  void ReportUnknown(std::string_view kind, std::string_view name);

  World& world_;
  std::unique_ptr<InputBackend> backend_;
  std::unique_ptr<ScriptedInput> script_;
  InputMap map_;
  std::array<ButtonState, kKeyCodeCount> keys_{};
  std::map<std::string, AxisState, std::less<>> axes_;
  std::map<std::string, float, std::less<>> scriptedAxes_;
  std::map<std::string, ButtonState, std::less<>> scriptedButtons_;
  std::map<std::string, float, std::less<>> virtualAxes_;
  std::map<std::string, float, std::less<>> virtualDeltas_;
  std::map<std::string, ButtonState, std::less<>> virtualButtons_;
  std::array<float, kGamepadAxisCount> gamepad_{};
  std::vector<InputAction> frameActions_;
  std::vector<Touch> touches_;
  std::set<std::string, std::less<>> reported_;
  Vector2 pointer_;
  Vector2 pointerDelta_;
  float wheel_ = 0;
  std::string typed_;
  bool cursorLocked_ = false;
  unsigned textRequests_ = 0;
};

}  // namespace platform
