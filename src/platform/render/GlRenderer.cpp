/*
 * Owns the window, the scene renderer and the UI painter, and drives them once per frame. Two
 * sizes are in use: the window's Size sets the GUI's screen size, while its DrawableSize gives the
 * framebuffer pixels for the viewport and the screenshot, and the painter receives both. Draw must
 * run before AfterGui, which paints over the scene and presents it. Shutdown leaves the scene and
 * painter null, so no drawing call may follow it.
 */
#include "platform/render/GlRenderer.h"

#include <epoxy/gl.h>

#include <vector>

#include "platform/core/Text.h"
#include "platform/core/World.h"
#include "platform/render/Picture.h"
#include "platform/render/PictureLibrary.h"
#include "platform/render/RenderSettings.h"
#include "platform/render/RenderSystem.h"
#include "platform/render/SceneRenderer.h"
#include "platform/render/UiPainter.h"
#include "platform/render/Window.h"
#include "platform/ui/gui/GuiSystem.h"
#include "platform/ui/widgets/UiSystem.h"

namespace platform {

GlRenderer::GlRenderer(World& world, std::unique_ptr<Window> window)
    : world_(world),
      window_(std::move(window)),
      scene_(std::make_unique<SceneRenderer>()),
      painter_(std::make_unique<UiPainter>(PictureLibrary::Of(world))) {
  // Gives the GUI a screen size before the first PollInput.
  SyncScreenSize();
}

GlRenderer::~GlRenderer() {
  // GPU objects go before the context that owns them.
  painter_.reset();
  scene_.reset();
  window_.reset();
}

void GlRenderer::TakeScreenshot(std::filesystem::path file, int frames) {
  screenshot_ = std::move(file);
  // AfterGui compares this for equality with frames_, which is at least 1 by then, so a smaller
  // request is raised to 1. The count runs from the renderer's first frame, not from this call.
  screenshotFrame_ = frames < 1 ? 1 : frames;
}

long long GlRenderer::LastTriangleCount() const { return scene_->LastTriangleCount(); }

void GlRenderer::SyncScreenSize() {
  const Vector2 size = window_->Size();
  // A window without area keeps the last usable screen size.
  if (size.x > 0 && size.y > 0) world_.Gui().SetScreenSize(size);
}

void GlRenderer::PollInput() { SyncScreenSize(); }

void GlRenderer::Draw() {
  scene_->Render(RenderSystem::Of(world_), RenderSettings::Of(world_), window_->DrawableSize());
}

void GlRenderer::AfterGui() {
  std::vector<const UiDrawList*> lists;
  if (auto* ui = world_.FindService<UiSystem>()) lists.push_back(&ui->DrawList());
  if (auto* gui = world_.FindService<GuiSystem>()) lists.push_back(&gui->DrawList());
  const Vector2 framebuffer = window_->DrawableSize();
  // Covers the whole framebuffer, whatever viewport the scene drawing left behind.
  glViewport(0, 0, static_cast<GLsizei>(framebuffer.x), static_cast<GLsizei>(framebuffer.y));
  painter_->Paint(lists, world_.Gui().ScreenSize(), framebuffer, world_.Time().frameTime);
  ++frames_;
  // Runs before Present because the back buffer's contents are undefined after a swap.
  if (!screenshot_.empty() && frames_ == screenshotFrame_) {
    std::string error;
    if (WriteScreenshot(screenshot_, error))
      Log::Info(Cat("Screenshot written to ", screenshot_.string()));
    else
      Log::Error(Cat("Screenshot failed: ", error));
    world_.Quit();
  }
  window_->Present();
}

bool GlRenderer::WriteScreenshot(const std::filesystem::path& file, std::string& error) const {
  const Vector2 size = window_->DrawableSize();
  const int width = static_cast<int>(size.x), height = static_cast<int>(size.y);
  std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 4);
  // Rows are read without padding, matching the width * 4 bytes per row used for flipping.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadBuffer(GL_BACK);
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  // OpenGL reads bottom row first; pictures store the top row first. The frame is opaque.
  std::vector<uint8_t> flipped(pixels.size());
  const size_t row = static_cast<size_t>(width) * 4;
  // With a height of 3, output row 0 is taken from row 2 and row 1 stays in place.
  for (int y = 0; y < height; ++y)
    std::copy_n(&pixels[static_cast<size_t>(height - 1 - y) * row], row,
                &flipped[static_cast<size_t>(y) * row]);
  for (size_t i = 3; i < flipped.size(); i += 4) flipped[i] = 255;
  return Picture::WritePng(file, width, height, flipped, error);
}

void GlRenderer::Shutdown() {
  // Frees the GPU objects while window_ still exists; the same resets in the destructor then do
  // nothing.
  painter_.reset();
  scene_.reset();
}

}  // namespace platform
