#pragma once
// Everything a player sees, hears and touches, attached to a World in one call: input, audio, the
// render settings and scene registry, pictures, both UI systems and, unless headless, the window
// and renderer. Headless (or when no window can be opened) every facility still works; only the
// picture and the sound device are missing.
#include <string>

namespace platform {

class World;

struct PresentationOptions {
  bool headless = true;  // no window, no audio device: null backends
  int width = 1280, height = 720;
  std::string title = "Quellan";
  std::string screenshotPath;  // non-empty: write a PNG after `screenshotFrame` frames, then World::Quit()
  int screenshotFrame = 5;
};

// Adds input, audio, UI and, unless headless, the window and renderer to the World.
void AttachPresentation(World& world, const PresentationOptions& options);

}  // namespace platform
