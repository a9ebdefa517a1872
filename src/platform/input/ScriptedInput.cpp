/*
 * Turns calls such as key presses, clicks and drags into a queue of input actions that Poll hands
 * out one frame at a time. FrameEnd markers in the queue divide the frames, and everything queued
 * between two markers arrives in the same poll. The pointer position is tracked when actions are
 * queued, not when they are delivered, so relative moves and presses build on the calls made
 * before them.
 */
#include "platform/input/ScriptedInput.h"

namespace platform {

// Appends to out up to the next marker, which is removed but not passed on. After PressKey,
// NextFrame, ReleaseKey, the first poll delivers the press and the second the release.
void ScriptedInput::Poll(std::vector<InputAction>& out) {
  while (!queue_.empty()) {
    InputAction action = std::move(queue_.front());
    queue_.pop_front();
    if (action.kind == InputActionKind::FrameEnd) return;
    out.push_back(std::move(action));
  }
}

void ScriptedInput::PressKey(KeyCode key) { Push(InputAction::Of(InputActionKind::KeyDown).Key(key)); }
void ScriptedInput::ReleaseKey(KeyCode key) { Push(InputAction::Of(InputActionKind::KeyUp).Key(key)); }
void ScriptedInput::TapKey(KeyCode key) {
  PressKey(key);
  ReleaseKey(key);
}

void ScriptedInput::PressButton(const std::string& name) {
  Push(InputAction::Of(InputActionKind::ButtonDown).Text(name));
}
void ScriptedInput::ReleaseButton(const std::string& name) {
  Push(InputAction::Of(InputActionKind::ButtonUp).Text(name));
}
void ScriptedInput::TapButton(const std::string& name) {
  PressButton(name);
  ReleaseButton(name);
}

void ScriptedInput::SetAxis(const std::string& name, float value) {
  Push(InputAction::Of(InputActionKind::SetAxis).Value(value).Text(name));
}
void ScriptedInput::ClearAxis(const std::string& name) {
  Push(InputAction::Of(InputActionKind::ClearAxis).Text(name));
}

void ScriptedInput::MovePointer(Vector2 position) {
  // The delta needs the old pointer_, so the action is built before the position is updated.
  Push(InputAction::Of(InputActionKind::PointerMove).At(position).Delta(position - pointer_));
  pointer_ = position;
}

void ScriptedInput::MovePointerBy(Vector2 delta) { MovePointer(pointer_ + delta); }

void ScriptedInput::PressPointer(int button) {
  Push(InputAction::Of(InputActionKind::PointerDown).Button(button).At(pointer_));
}
void ScriptedInput::ReleasePointer(int button) {
  Push(InputAction::Of(InputActionKind::PointerUp).Button(button).At(pointer_));
}

void ScriptedInput::Click(Vector2 position, int button) {
  MovePointer(position);
  PressPointer(button);
  ReleasePointer(button);
}

// Queues frames + 1 markers. From x 0 to 100 over 4 frames, the press comes in the first poll,
// moves to 25, 50, 75 and 100 in the next four, and the release in the sixth, together with
// whatever is queued after it.
void ScriptedInput::Drag(Vector2 from, Vector2 to, int frames, int button) {
  MovePointer(from);
  PressPointer(button);
  NextFrame();
  frames = frames < 1 ? 1 : frames;
  for (int i = 1; i <= frames; ++i) {
    MovePointer(Vector2::Lerp(from, to, static_cast<float>(i) / frames));
    NextFrame();
  }
  ReleasePointer(button);
}

// Touches carry their own position and leave pointer_ alone, so a later PressPointer still lands
// where the mouse was.
void ScriptedInput::TouchDown(int finger, Vector2 position) {
  Push(InputAction::Of(InputActionKind::PointerDown).Pointer(finger).At(position));
}
void ScriptedInput::TouchMove(int finger, Vector2 position) {
  Push(InputAction::Of(InputActionKind::PointerMove).Pointer(finger).At(position));
}
void ScriptedInput::TouchUp(int finger, Vector2 position) {
  Push(InputAction::Of(InputActionKind::PointerUp).Pointer(finger).At(position));
}

void ScriptedInput::Scroll(float notches) {
  Push(InputAction::Of(InputActionKind::Wheel).At(pointer_).Value(notches));
}
void ScriptedInput::Type(const std::string& text) { Push(InputAction::Of(InputActionKind::Text).Text(text)); }
void ScriptedInput::CloseWindow() { Push(InputAction::Of(InputActionKind::Quit)); }
void ScriptedInput::NextFrame() { Push(InputAction::Of(InputActionKind::FrameEnd)); }

}  // namespace platform
