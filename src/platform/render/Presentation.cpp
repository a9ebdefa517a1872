/*
 * Sets up a World's input, audio, rendering and UI services, then adds the window and its backends
 * if they are wanted and available. The services are created before the headless check, so both
 * kinds of run have them.
 */
#include "platform/render/Presentation.h"

#include "platform/audio/AudioSystem.h"
#include "platform/core/Text.h"
#include "platform/core/World.h"
#include "platform/input/Input.h"
#include "platform/input/SdlInput.h"
#include "platform/render/GlRenderer.h"
#include "platform/render/PictureLibrary.h"
#include "platform/render/RenderSettings.h"
#include "platform/render/RenderSystem.h"
#include "platform/render/Window.h"
#include "platform/ui/gui/GuiSystem.h"
#include "platform/ui/widgets/UiSystem.h"

namespace platform {

void AttachPresentation(World& world, const PresentationOptions& options) {
  WorldScope scope(world);
  // The requested size is set before any window exists, so RenderSystem::ScreenSize has a value in
  // headless runs too.
  world.Gui().SetScreenSize({static_cast<float>(options.width), static_cast<float>(options.height)});
  // Input first: the UI reads this frame's input when it is polled.
  Input& input = Input::Of(world);
  AudioSystem& audio = AudioSystem::Of(world);
  RenderSettings::Of(world);
  RenderSystem::Of(world);
  PictureLibrary::Of(world);
  UiSystem::Of(world);
  GuiSystem::Of(world);
  if (options.headless) {
    if (!options.screenshotPath.empty()) {
      Log::Error("A screenshot needs a window; running headless, none is written");
      // A screenshot run normally ends once its picture is written. With no renderer to do that,
      // the World is told to quit here.
      world.Quit();
    }
    return;
  }
  std::string error;
  auto window = Window::Open(options.title, options.width, options.height, error);
  if (!window) {
    Log::Error(Cat("The window could not be opened (", error, "); running without a picture"));
    if (!options.screenshotPath.empty()) world.Quit();
    return;
  }
  // Real devices are attached only after the window has opened; a failed open leaves the earlier
  // backends in place.
  input.SetBackend(std::make_unique<SdlInput>(world));
  audio.UseDevice();
  GlRenderer& renderer = world.AddService<GlRenderer>(world, std::move(window));
  if (!options.screenshotPath.empty())
    renderer.TakeScreenshot(options.screenshotPath, options.screenshotFrame);
}

}  // namespace platform
