/*
 * Opens an SDL window with an OpenGL context and shows finished frames. Open builds the object
 * step by step and hands it over only once all of them have succeeded. On a failure it fills
 * `error` and returns null, and the destructor undoes just the steps already taken. Both handles
 * are held as void pointers and cast back where SDL needs its own types.
 */
#include "platform/render/Window.h"

#include <SDL.h>
#include <epoxy/gl.h>

namespace platform {

std::unique_ptr<Window> Window::Open(const std::string& title, int width, int height, std::string& error) {
  if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    error = SDL_GetError();
    return nullptr;
  }
  // SDL reads these attributes when it creates the window and the context, so they have to be set
  // before both.
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
  // Made only after the subsystem has started, because the destructor quits it unconditionally.
  auto window = std::unique_ptr<Window>(new Window());
  window->window_ = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width,
                                     height, SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN | SDL_WINDOW_RESIZABLE);
  if (!window->window_) {
    error = SDL_GetError();
    return nullptr;  // the destructor gives the subsystem back
  }
  window->context_ = SDL_GL_CreateContext(static_cast<SDL_Window*>(window->window_));
  if (!window->context_) {
    error = SDL_GetError();
    return nullptr;  // the destructor closes the window
  }
  // epoxy encodes the version as major times ten plus minor, so 3.3 reads as 33. It needs a
  // current context, which SDL_GL_CreateContext has just provided.
  if (epoxy_gl_version() < 33) {
    error = "OpenGL 3.3 is not available";
    return nullptr;
  }
  // Frames are paced by the game loop; waiting for the display would only distort measurements.
  SDL_GL_SetSwapInterval(0);
  return window;
}

Window::~Window() {
  if (context_) SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context_));
  if (window_) SDL_DestroyWindow(static_cast<SDL_Window*>(window_));
  SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

Vector2 Window::Size() const {
  int w = 0, h = 0;
  SDL_GetWindowSize(static_cast<SDL_Window*>(window_), &w, &h);
  return {static_cast<float>(w), static_cast<float>(h)};
}

Vector2 Window::DrawableSize() const {
  int w = 0, h = 0;
  SDL_GL_GetDrawableSize(static_cast<SDL_Window*>(window_), &w, &h);
  return {static_cast<float>(w), static_cast<float>(h)};
}

void Window::Present() { SDL_GL_SwapWindow(static_cast<SDL_Window*>(window_)); }

}  // namespace platform
