#pragma once
// The window system's input: keyboard, mouse, game controllers (through the controller mapping
// database) and touch screens. Needs SDL's video subsystem, which the window starts.
#include <memory>

#include "platform/input/InputBackend.h"

namespace platform {

class World;

class SdlInput : public InputBackend {
 public:
  explicit SdlInput(World& world);
  ~SdlInput() override;
  void Poll(std::vector<InputAction>& out) override;
  void SetCursorLocked(bool locked) override;
  void SetTextInputActive(bool active) override;

 private:
  struct Controllers;
  World& world_;
  std::unique_ptr<Controllers> controllers_;
};

}  // namespace platform
