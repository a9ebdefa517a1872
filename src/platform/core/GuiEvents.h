#pragma once
// The immediate-mode GUI's event queue. OnGui runs once per queued input event and once more for
// the repaint, with the event readable here, so a press fires exactly once.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/math/Vector2.h"

namespace platform {

enum class GuiEventType { Repaint, MouseDown, MouseUp, MouseDrag, KeyDown, KeyUp, TextInput, ScrollWheel };

struct GuiEvent {
  GuiEventType type = GuiEventType::Repaint;
  Vector2 mousePosition;  // GUI space: pixels from the top-left corner
  int button = 0;
  int keyCode = 0;
  std::string text;  // TextInput
  Vector2 delta;
  bool used = false;
};

class GuiEvents {
 public:
  void Queue(GuiEvent event) { pending_.push_back(std::move(event)); }
  GuiEvent& Current() { return current_; }
  const GuiEvent& Current() const { return current_; }
  // Marks the current event consumed so later OnGui calls in this pass ignore it.
  void Use() { current_.used = true; }
  Vector2 ScreenSize() const { return screenSize_; }
  void SetScreenSize(Vector2 size) { screenSize_ = size; }
  Vector2 MousePosition() const { return mousePosition_; }
  void SetMousePosition(Vector2 position) { mousePosition_ = position; }

  std::vector<GuiEvent> TakePending() { return std::exchange(pending_, {}); }
  void SetCurrent(GuiEvent event) { current_ = std::move(event); }

 private:
  std::vector<GuiEvent> pending_;
  GuiEvent current_;
  Vector2 screenSize_{1280, 720};
  Vector2 mousePosition_;
};

}  // namespace platform
