/*
 * Runs the presentation layer without a window, on top of a test world. One test loads a sample
 * level, steps it and then asks the camera, render, audio, animation and UI systems what they
 * recorded. The other checks that a screenshot request is refused in this mode. In both,
 * AttachPresentation comes before anything that relies on those systems.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/anim/AnimationController.h"
#include "platform/audio/AudioSystem.h"
#include "platform/content/LevelLoader.h"
#include "platform/input/Input.h"
#include "platform/input/ScriptedInput.h"
#include "platform/render/Camera.h"
#include "platform/render/Presentation.h"
#include "platform/render/RenderSettings.h"
#include "platform/render/RenderSystem.h"
#include "platform/ui/gui/GuiSystem.h"
#include "platform/ui/widgets/UiSystem.h"
#include "support/TestWorld.h"

namespace {

using testing_support::TestWorld;

TEST(Presentation, TheSampleLevelRunsHeadlessWithItsHudSoundAndAnimations) {
  TestWorld world(std::filesystem::path(QUELLAN_SOURCE_DIR) / "content");
  platform::AttachPresentation(world, {});
  ASSERT_TRUE(world.Levels().LoadNow("render_sample"));
  world.Frames(30, 1 / 60.0f);

  EXPECT_EQ(platform::Camera::Main(), world.FindByName("Main Camera")->Get<platform::Camera>());
  EXPECT_EQ(platform::RenderSettings::Current().SkyTint(), platform::Color::FromBytes(0x7e, 0xa7, 0xdc));
  EXPECT_EQ(platform::RenderSystem::Of(world).Renderers().size(), 100u + 2 * 6);
  auto& audio = platform::AudioSystem::Of(world);
  // Exactly one play must be recorded before the first entry of Played is read.
  ASSERT_EQ(audio.PlayCount("ambient/wind"), 1u);
  EXPECT_TRUE(audio.Played()[0].loop);
  EXPECT_EQ(world.FindByName("Walker")->Get<platform::AnimationController>()->CurrentState(), "Walk");
  auto& ui = platform::UiSystem::Of(world);
  EXPECT_NE(ui.DrawList().FindText("/ 90"), nullptr);
  EXPECT_NE(platform::GuiSystem::Of(world).DrawList().FindText("fps"), nullptr);

  // The HUD's menu button replays the wind through a described method.
  platform::Input::Of(world).Script().Click(ui.ScreenCenterOf(*world.FindByName("Menu")));
  // The scripted click is only queued by the call above; the frames deliver it to the button.
  world.Frames(2, 1 / 60.0f);
  // The count is cumulative: one play from the level itself and one from the click.
  EXPECT_EQ(audio.PlayCount("ambient/wind"), 2u);
  // Checked last so that it covers loading, the frames and the click.
  EXPECT_FALSE(world.Logs().Contains("error")) << "the sample plays without complaints";
}

TEST(Presentation, AScreenshotWithoutAWindowIsRefusedAndTheRunEnds) {
  TestWorld world;
  platform::PresentationOptions options;
  options.screenshotPath = "never.png";
  platform::AttachPresentation(world, options);
  // No frame has been stepped yet, so the request to quit must come from attaching itself.
  EXPECT_TRUE(world.QuitRequested());
  EXPECT_TRUE(world.Logs().Contains("A screenshot needs a window"));
  EXPECT_FALSE(std::filesystem::exists("never.png"));
}

}  // namespace
