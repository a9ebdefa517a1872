#pragma once
// Where raw input comes from: the window system, or a script.
#include <vector>

#include "platform/input/InputAction.h"

namespace platform {

class InputBackend {
 public:
  virtual ~InputBackend() = default;
  // Appends what happened since the last call, in order.
  virtual void Poll(std::vector<InputAction>& out) = 0;
  virtual void SetCursorLocked(bool locked) {}
  // Asks for the on-screen keyboard (or text composition) while a text field has focus.
  virtual void SetTextInputActive(bool active) {}
};

}  // namespace platform
