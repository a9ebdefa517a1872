// The sample level drawn for real: a child copy of this test binary runs under a virtual X server
// with Mesa's software renderer and writes a screenshot, which the parent then inspects.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/content/LevelLoader.h"
#include "platform/math/Color.h"
#include "platform/render/Picture.h"
#include "platform/render/Presentation.h"
#include "platform/render/RenderSettings.h"
#include "support/Process.h"
#include "support/TestWorld.h"

namespace {

constexpr const char* kOutputVariable = "QUELLAN_SCREENSHOT_OUT";

std::filesystem::path ThisBinary() {
  char path[4096];
  const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  return n > 0 ? std::filesystem::path(std::string(path, static_cast<size_t>(n))) : std::filesystem::path();
}

platform::Color Mean(const platform::Picture& picture, int x0, int y0, int x1, int y1) {
  platform::Color sum = platform::Color::Clear();
  int count = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x, ++count) sum = sum + picture.Pixel(x, y);
  return sum * (1.0f / static_cast<float>(count));
}

float Distance(const platform::Color& a, const platform::Color& b) {
  return std::fabs(a.r - b.r) + std::fabs(a.g - b.g) + std::fabs(a.b - b.b);
}

// Runs only inside the child started below.
TEST(RenderScreenshotChild, WritesTheSampleLevel) {
  const char* output = std::getenv(kOutputVariable);
  if (!output) GTEST_SKIP() << "started by RenderScreenshot";
  platform::WorldOptions options =
      testing_support::TestOptions(std::filesystem::path(QUELLAN_SOURCE_DIR) / "content");
  options.headless = false;
  testing_support::TestWorld world(options);
  platform::PresentationOptions presentation;
  presentation.headless = false;
  presentation.screenshotPath = output;
  presentation.screenshotFrame = 5;
  platform::AttachPresentation(world, presentation);
  ASSERT_TRUE(world.Levels().LoadNow("render_sample"));
  ASSERT_TRUE(world.StepUntil([&] { return world.QuitRequested(); }, 30, 1 / 60.0f));
  ASSERT_TRUE(std::filesystem::exists(output)) << "no screenshot";
}

TEST(RenderScreenshot, TheSampleLevelShowsTheSkyTintAboveAndTheTerrainBelow) {
  if (std::system("command -v xvfb-run >/dev/null 2>&1 && command -v Xvfb >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "xvfb-run and Xvfb are not installed";
  testing_support::TempDirectory folder;
  const auto file = folder.Path() / "sample.png";
  // The window system and the GL driver keep allocations until exit: leak reports of the child
  // under the sanitizers would be theirs.
  const std::string command = "xvfb-run -a -s '-screen 0 1280x720x24' env LIBGL_ALWAYS_SOFTWARE=1 " +
                              std::string("ASAN_OPTIONS=detect_leaks=0 ") + std::string(kOutputVariable) +
                              "=" + file.string() + " " + ThisBinary().string() +
                              " --gtest_filter=RenderScreenshotChild.*";
  const auto result = testing_support::RunCommand(command, 90);
  ASSERT_EQ(result.exitCode, 0) << result.output;
  std::string error;
  auto picture = platform::Picture::LoadPng(file, "screenshot", error);
  ASSERT_NE(picture, nullptr) << error << "\n" << result.output;
  ASSERT_EQ(picture->Width(), 1280);
  ASSERT_EQ(picture->Height(), 720);

  // The level's sky tint fills the top of the view; the ground below is grass seen through light fog.
  const platform::Color tint = platform::Color::FromBytes(0x7e, 0xa7, 0xdc);
  const platform::Color sky = Mean(*picture, 400, 0, 880, 30);
  EXPECT_LT(Distance(sky, tint), 0.03f) << "sky " << sky.ToHtmlRGBA();
  const platform::Color ground = Mean(*picture, 400, 600, 880, 700);
  EXPECT_GT(ground.g, ground.r) << "ground " << ground.ToHtmlRGBA();
  EXPECT_GT(ground.g, ground.b) << "ground " << ground.ToHtmlRGBA();
  EXPECT_GT(Distance(ground, tint), 0.3f);
  // Not one flat colour: hills, trees and the HUD vary the picture.
  int differing = 0;
  const platform::Color corner = picture->Pixel(0, 0);
  for (int y = 0; y < 720; y += 16)
    for (int x = 0; x < 1280; x += 16) differing += Distance(picture->Pixel(x, y), corner) > 0.1f;
  EXPECT_GT(differing, 1000);
}

}  // namespace
