// The player's first minute in the real windowed game under a virtual X server: scripted keys and
// mouse walk the character forward for 3 s, turn it 90 degrees and jump, all through the same input
// path a person's keyboard takes; the screenshot shows the first-person view with the HUD bars and
// the crosshair. A second run opens the pause menu with Escape and leaves through its Quit button.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <optional>
#include <regex>
#include <string>

#include "platform/core/Text.h"
#include "platform/math/Color.h"
#include "platform/math/Vector3.h"
#include "platform/render/Picture.h"
#include "support/Process.h"
#include "support/TestWorld.h"

namespace {

const std::string kGame = testing_support::BuiltBinary("apps/quellan/quellan");

// The window system and the GL driver keep allocations until exit: leak reports of the game
// under the sanitizers would be theirs.
std::string Windowed(const std::string& arguments) {
  return "xvfb-run -a -s '-screen 0 1280x720x24' env LIBGL_ALWAYS_SOFTWARE=1 ASAN_OPTIONS=detect_leaks=0 " +
         kGame + " --single --level blightmoor " + arguments;
}

bool NoXServer(std::string& why) {
  if (std::system("command -v xvfb-run >/dev/null 2>&1 && command -v Xvfb >/dev/null 2>&1") != 0) {
    why = "xvfb-run and Xvfb are not installed";
    return true;
  }
  return false;
}

// The n-th "<what> = (x, y, z)" line of the console's answers.
std::optional<platform::Vector3> Reading(const std::string& output, const std::string& what, int n) {
  const std::regex line(what + R"( = \(([-0-9.e]+), ([-0-9.e]+), ([-0-9.e]+)\))");
  int seen = 0;
  for (auto it = std::sregex_iterator(output.begin(), output.end(), line); it != std::sregex_iterator();
       ++it) {
    if (seen++ != n) continue;
    const auto x = platform::ParseFloat((*it)[1].str());
    const auto y = platform::ParseFloat((*it)[2].str());
    const auto z = platform::ParseFloat((*it)[3].str());
    if (x && y && z) return platform::Vector3(*x, *y, *z);
  }
  return std::nullopt;
}

platform::Color Mean(const platform::Picture& picture, int x0, int y0, int x1, int y1) {
  platform::Color sum = platform::Color::Clear();
  int count = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x, ++count) sum = sum + picture.Pixel(x, y);
  return sum * (1.0f / static_cast<float>(count));
}

TEST(FirstPersonEndToEnd, WalkTurnAndJumpInTheWindowThenQuitFromThePauseMenu) {
  std::string why;
  if (NoXServer(why)) GTEST_SKIP() << why;
  testing_support::TempDirectory folder;
  // The character spawns about 1 s in; W is held for 3 s from t = 2, the mouse moves 60 pixels
  // right (60 x 0.1 x 15 degrees), Space jumps.
  folder.Write("walk.txt",
               "2.0 press W\n5.0 release W\n5.5 mouse 60 0\n6.0 press Space\n6.1 release Space\n");
  const auto shot = folder.Path() / "first-person.png";
  // The runs step at a fixed 1/60 s with --frames, so the console's waits read the same moments. The
  // character is put on the first spawn point's open slope, whatever spawn point it was given.
  const std::string console =
      "wait 1.5; set Farmer Transform.position \"(4, 6.9, -9)\"; wait 0.45; "
      "get Farmer Transform.position; get Camera Transform.euler; wait 3.5; "
      "get Farmer Transform.position; wait 0.3; get Camera Transform.euler; get Farmer Transform.position; "
      "wait 0.5; get Farmer Transform.position";
  const auto run = testing_support::RunCommand(
      Windowed("--profile " + (folder.Path() / "profile").string() + " --input-script " +
               (folder.Path() / "walk.txt").string() + " --frames 440 --screenshot " + shot.string() +
               " --exec '" + console + "'"),
      120);
  if (run.output.find("The window could not be opened") != std::string::npos)
    GTEST_SKIP() << "no X server could be started:\n" << run.output;
  ASSERT_EQ(run.exitCode, 0) << run.output;

  // The first position line is the answer to the "set".
  const auto before = Reading(run.output, "Transform.position", 1);
  const auto after = Reading(run.output, "Transform.position", 2);
  const auto turned = Reading(run.output, "Transform.position", 3);
  const auto jumped = Reading(run.output, "Transform.position", 4);
  const auto lookBefore = Reading(run.output, "Transform.euler", 0);
  const auto lookAfter = Reading(run.output, "Transform.euler", 1);
  ASSERT_TRUE(before && after && turned && jumped && lookBefore && lookAfter) << run.output;
  // Walking speed 5 m/s for 3 s, less the key axis' ramp up and down: 14.4 m on level ground (the
  // FPSController suite pins it); this slope gives a little less.
  const platform::Vector3 walked = *after - *before;
  const float distance = std::hypot(walked.x, walked.z);
  EXPECT_GT(distance, 13.5f) << run.output;
  EXPECT_LT(distance, 14.8f) << run.output;
  EXPECT_LT(std::fabs(walked.x), 0.3f) << "the walk goes straight ahead, along +z";
  EXPECT_GT(walked.z, 13.5f);
  EXPECT_NEAR(lookBefore->y, 0, 0.01f);
  EXPECT_NEAR(lookAfter->y, 90, 0.01f) << "the first-person camera turns with the body";
  EXPECT_GT(jumped->y - turned->y, 0.5f) << "the jump rises";
  std::printf("walked %.2f m (%.2f, %.2f), turned to %.1f degrees, jump rose %.2f m\n", distance, walked.x,
              walked.z, lookAfter->y, jumped->y - turned->y);

  std::string error;
  auto picture = platform::Picture::LoadPng(shot, "screenshot", error);
  ASSERT_NE(picture, nullptr) << error << "\n" << run.output;
  ASSERT_EQ(picture->Width(), 1280);
  // The health bar at the top left is red, the water bar blue; the crosshair is white in the middle.
  const platform::Color health = Mean(*picture, 100, 24, 260, 34);
  EXPECT_GT(health.r, 0.6f);
  EXPECT_LT(health.g, 0.4f);
  const platform::Color water = Mean(*picture, 100, 84, 260, 94);
  EXPECT_GT(water.b, 0.6f);
  int white = 0;
  for (int y = 345; y < 375; ++y)
    white += picture->Pixel(640, y).r > 0.85f && picture->Pixel(640, y).g > 0.85f;
  EXPECT_GE(white, 10) << "crosshair";

  // The pause menu: Escape opens it, a click on Quit (its centre, from the bottom-left) ends the game.
  folder.Write("menu.txt", "2.0 tap Escape\n3.0 click 640 280\n");
  const auto quit =
      testing_support::RunCommand(Windowed("--profile " + (folder.Path() / "profile").string() +
                                           " --input-script " + (folder.Path() / "menu.txt").string()),
                                  90);
  EXPECT_EQ(quit.exitCode, 0) << quit.output;
  EXPECT_NE(quit.output.find("Quit the game"), std::string::npos) << quit.output;
}

}  // namespace
