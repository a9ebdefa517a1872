#pragma once
// Paints the UI draw lists into the frame through Dear ImGui's draw lists and its OpenGL 3
// backend, with the bundled DejaVu Sans font; rich texts are laid out run by run. Pictures become
// textures on first use. Owns one ImGui context and makes it current only while painting.
#include <memory>
#include <vector>

#include "platform/math/Vector2.h"

namespace platform {

class PictureLibrary;
class UiDrawList;

class UiPainter {
 public:
  explicit UiPainter(PictureLibrary& pictures);
  ~UiPainter();
  UiPainter(const UiPainter&) = delete;
  UiPainter& operator=(const UiPainter&) = delete;

  void Paint(const std::vector<const UiDrawList*>& lists, Vector2 screen, Vector2 framebuffer, float seconds);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace platform
