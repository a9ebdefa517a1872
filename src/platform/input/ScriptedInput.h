#pragma once
// Input driven by code: tests and bots press keys and named buttons, hold axes, move and click the
// pointer, drag, touch and type. Actions queue up and are applied at the next frames' input polls;
// NextFrame() (and the multi-frame gestures) split them across frames.
#include <deque>
#include <string>

#include "platform/input/InputBackend.h"
#include "platform/input/KeyCode.h"
#include "platform/math/Vector2.h"

namespace platform {

class ScriptedInput : public InputBackend {
 public:
  void Poll(std::vector<InputAction>& out) override;

  void PressKey(KeyCode key);
  void ReleaseKey(KeyCode key);
  void TapKey(KeyCode key);  // pressed and released within one frame
  void PressButton(const std::string& name);
  void ReleaseButton(const std::string& name);
  void TapButton(const std::string& name);
  void SetAxis(const std::string& name, float value);  // holds the value until cleared
  void ClearAxis(const std::string& name);

  // Pointer positions are screen pixels from the bottom-left corner.
  void MovePointer(Vector2 position);
  void MovePointerBy(Vector2 delta);
  void PressPointer(int button = 0);
  void ReleasePointer(int button = 0);
  void Click(Vector2 position, int button = 0);  // move, press and release in one frame
  // Press at `from`, move to `to` over `frames` frames, release there.
  void Drag(Vector2 from, Vector2 to, int frames = 4, int button = 0);
  void TouchDown(int finger, Vector2 position);
  void TouchMove(int finger, Vector2 position);
  void TouchUp(int finger, Vector2 position);
  void Scroll(float notches);
  void Type(const std::string& text);
  void CloseWindow();

  void NextFrame();
  bool Idle() const { return queue_.empty(); }
  Vector2 PointerPosition() const { return pointer_; }

 private:
  void Push(InputAction action) { queue_.push_back(std::move(action)); }
  std::deque<InputAction> queue_;
  Vector2 pointer_;
};

}  // namespace platform
