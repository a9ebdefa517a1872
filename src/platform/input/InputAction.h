#pragma once
// One raw input happening, as a backend reports it. The Input service applies a frame's actions in
// order, so a press and a release inside one frame both count.
#include <string>

#include "platform/input/KeyCode.h"
#include "platform/math/Vector2.h"

namespace platform {

inline constexpr int kMousePointer = -1;  // pointer id of the mouse; touches use their finger number

enum class InputActionKind {
  KeyDown,
  KeyUp,
  KeyRepeat,    // a held key auto-repeating: a GUI key event, not a new press
  Text,         // typed text (UTF-8)
  PointerMove,  // position and/or delta (the delta alone while the cursor is locked)
  PointerDown,
  PointerUp,
  Wheel,        // value: notches, positive away from the user
  GamepadAxis,  // button: the axis index, value in [-1, 1] (Y axes positive up)
  ButtonDown,   // a named button pressed by a script
  ButtonUp,
  SetAxis,  // a named axis held at `value` by a script
  ClearAxis,
  Quit,      // the window was closed
  FrameEnd,  // scripted: later actions belong to the next frame
};

struct InputAction {
  InputActionKind kind = InputActionKind::KeyDown;
  KeyCode key = KeyCode::None;
  int pointerId = kMousePointer;
  int button = 0;
  Vector2 position;  // screen pixels from the bottom-left corner
  Vector2 delta;
  float value = 0;
  std::string text;  // Text: the characters; named buttons and axes: the name

  static InputAction Of(InputActionKind kind) {
    InputAction action;
    action.kind = kind;
    return action;
  }
  InputAction& Key(KeyCode k) {
    key = k;
    return *this;
  }
  InputAction& Pointer(int id) {
    pointerId = id;
    return *this;
  }
  InputAction& Button(int b) {
    button = b;
    return *this;
  }
  InputAction& At(Vector2 p) {
    position = p;
    return *this;
  }
  InputAction& Delta(Vector2 d) {
    delta = d;
    return *this;
  }
  InputAction& Value(float v) {
    value = v;
    return *this;
  }
  InputAction& Text(std::string t) {
    text = std::move(t);
    return *this;
  }
};

}  // namespace platform
