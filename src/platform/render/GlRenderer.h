#pragma once
// GlRenderer: the client's picture. Keeps the GUI screen size equal to the window, draws the 3D
// view in the drawing phase, then the canvases and the immediate-mode GUI on top, presents the
// frame, and writes the screenshot when asked (then asks the World to quit).
#include <filesystem>
#include <memory>
#include <string>

#include "platform/core/WorldService.h"

namespace platform {

class SceneRenderer;
class UiPainter;
class Window;
class World;

class GlRenderer : public WorldService {
 public:
  GlRenderer(World& world, std::unique_ptr<Window> window);
  ~GlRenderer() override;

  // Writes the frame to a PNG after `frames` frames, then quits.
  void TakeScreenshot(std::filesystem::path file, int frames);
  // Reads the current back buffer into a PNG now.
  bool WriteScreenshot(const std::filesystem::path& file, std::string& error) const;
  int FramesPresented() const { return frames_; }
  long long LastTriangleCount() const;

  void PollInput() override;
  void Draw() override;
  void AfterGui() override;
  void Shutdown() override;

 private:
  void SyncScreenSize();
  World& world_;
  std::unique_ptr<Window> window_;
  std::unique_ptr<SceneRenderer> scene_;
  std::unique_ptr<UiPainter> painter_;
  std::filesystem::path screenshot_;
  int screenshotFrame_ = -1;
  int frames_ = 0;
};

}  // namespace platform
