#pragma once
// The client's window with an OpenGL 3.3 core context. One per process: the window system is
// process-wide, so only one World may open it.
#include <memory>
#include <string>

#include "platform/math/Vector2.h"

namespace platform {

class Window {
 public:
  // Null with `error` set when there is no display or no suitable OpenGL.
  static std::unique_ptr<Window> Open(const std::string& title, int width, int height, std::string& error);
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  Vector2 Size() const;          // in window units (the GUI's pixels)
  Vector2 DrawableSize() const;  // in framebuffer pixels
  void Present();
  void* NativeWindow() const { return window_; }
  void* Context() const { return context_; }

 private:
  Window() = default;
  void* window_ = nullptr;
  void* context_ = nullptr;
};

}  // namespace platform
