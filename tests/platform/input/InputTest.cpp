/*
 * Drives input through a world's script object and reads it back through Input's static getters.
 * Scripted actions wait until the world's next step polls them, while virtual controls set by
 * on-screen widgets can be read at once. The tests cover button edges, axis ramps, pointer motion,
 * cursor lock, the input map file and key names. The getters take no world, so a test keeps its
 * TestWorld alive while it reads.
 */
#include <gtest/gtest.h>

#include "platform/core/GuiEvents.h"
#include "platform/input/Input.h"
#include "platform/input/InputMap.h"
#include "platform/input/KeyCode.h"
#include "platform/input/ScriptedInput.h"
#include "support/TestWorld.h"

namespace {

using platform::Input;
using platform::KeyCode;
using platform::Vector2;
using testing_support::TestWorld;

TEST(Input, ScriptedButtonsReadAsPressedHeldAndReleasedFrameByFrame) {
  TestWorld world;
  auto& script = Input::Of(world).Script();
  // The press is queued and shows after the next Step. Down then holds for that one frame, while
  // the held state lasts until the release has been polled.
  script.PressButton("Jump");
  world.Step(0.02f);
  EXPECT_TRUE(Input::GetButtonDown("Jump"));
  EXPECT_TRUE(Input::GetButton("Jump"));
  world.Step(0.02f);
  EXPECT_FALSE(Input::GetButtonDown("Jump"));
  EXPECT_TRUE(Input::GetButton("Jump"));
  script.ReleaseButton("Jump");
  world.Step(0.02f);
  EXPECT_TRUE(Input::GetButtonUp("Jump"));
  EXPECT_FALSE(Input::GetButton("Jump"));

  // A tap presses and releases inside one frame: both edges show, the hold does not.
  script.TapKey(KeyCode::E);
  world.Step(0.02f);
  EXPECT_TRUE(Input::GetKeyDown(KeyCode::E));
  EXPECT_TRUE(Input::GetKeyUp(KeyCode::E));
  EXPECT_FALSE(Input::GetKey(KeyCode::E));
  world.Step(0.02f);
  EXPECT_FALSE(Input::GetKeyDown(KeyCode::E));
}

TEST(Input, ScriptedAxesOverrideTheMapUntilCleared) {
  TestWorld world;
  auto& script = Input::Of(world).Script();
  script.SetAxis("Horizontal", -0.5f);
  script.SetAxis("Touch X", 2.0f);
  world.Step(0.02f);
  // The scripted value arrives whole in a single 0.02 s frame; a key on this axis would have moved
  // it by only 0.06.
  EXPECT_FLOAT_EQ(Input::GetAxis("Horizontal"), -0.5f);
  EXPECT_FLOAT_EQ(Input::GetAxisRaw("Horizontal"), -0.5f);
  EXPECT_FLOAT_EQ(Input::GetAxis("Touch X"), 2.0f);
  world.Frames(3);
  EXPECT_FLOAT_EQ(Input::GetAxis("Horizontal"), -0.5f);
  script.ClearAxis("Horizontal");
  world.Step(0.02f);
  // Clearing drops the axis to zero at once. Falling back at the key rate of 3 units per second
  // would have left -0.44 after this frame.
  EXPECT_FLOAT_EQ(Input::GetAxis("Horizontal"), 0.0f);
}

TEST(Input, KeyAxesRampWithSensitivitySnapAcrossZeroAndFallBackWithGravity) {
  TestWorld world;
  auto& script = Input::Of(world).Script();
  script.PressKey(KeyCode::D);
  world.Step(0.1f);
  // The default map moves 3 units per second toward the target.
  EXPECT_NEAR(Input::GetAxis("Horizontal"), 0.3f, 1e-5f);
  // The raw axis shows the target of the held key without the ramp.
  EXPECT_FLOAT_EQ(Input::GetAxisRaw("Horizontal"), 1.0f);
  // 0.3 plus 0.5 s at 3 units per second would be 1.8, so the value stops at 1.
  world.Step(0.5f);
  EXPECT_FLOAT_EQ(Input::GetAxis("Horizontal"), 1.0f);
  script.ReleaseKey(KeyCode::D);
  script.PressKey(KeyCode::A);
  // The value jumps from 1 to zero when the direction turns and then ramps for 0.1 s to -0.3.
  // Without that jump it would still read 0.7.
  world.Step(0.1f);
  EXPECT_NEAR(Input::GetAxis("Horizontal"), -0.3f, 1e-5f) << "the opposite key starts from zero";
  script.ReleaseKey(KeyCode::A);
  // With no key held the axis moves back at 3 units per second: -0.3 plus 0.15 is -0.15.
  world.Step(0.05f);
  EXPECT_NEAR(Input::GetAxis("Horizontal"), -0.15f, 1e-5f);
  // Long enough to move 1.5 units, yet the axis stops at zero and does not swing to the other
  // side.
  world.Step(0.5f);
  EXPECT_FLOAT_EQ(Input::GetAxis("Horizontal"), 0.0f);
}

TEST(Input, PointerMotionFeedsMouseAxesAndTheGuiQueueInGuiSpace) {
  TestWorld world;
  Input::Of(world);
  // The height matters below: input counts y from the bottom and the GUI from the top, so y = 90
  // becomes 600 - 90 = 510.
  world.Gui().SetScreenSize({800, 600});
  auto& script = Input::Of(world).Script();
  script.MovePointer({100, 100});
  // Takes the first position in a frame of its own, so the motion measured next starts from (100,
  // 100).
  world.Step(0.02f);
  script.MovePointer({110, 95});
  // Two moves in one frame add up. The delta runs from (100, 100) to (130, 90), giving (30, -10)
  // and not just the last move's (20, -5).
  script.MovePointer({130, 90});
  script.PressPointer(0);
  // Queue the actions but look at what the frame's poll hands the GUI before the passes run.
  auto& input = Input::Of(world);
  // A direct poll in place of Step, because a whole frame would go on to run the GUI passes on the
  // queued events.
  input.PollInput();
  EXPECT_EQ(Input::MousePosition(), Vector2(130, 90));
  EXPECT_EQ(Input::MouseDelta(), Vector2(30, -10));
  // The mouse axes are the pixel delta times 0.1, so 30 pixels read as 3.
  EXPECT_FLOAT_EQ(Input::GetAxis("Mouse X"), 3.0f);
  EXPECT_FLOAT_EQ(Input::GetAxis("Mouse Y"), -1.0f);
  EXPECT_TRUE(Input::GetMouseButtonDown(0));
  auto events = world.Gui().TakePending();
  ASSERT_FALSE(events.empty());
  // The press was scripted after the moves, and the queue keeps that order, so it comes last.
  EXPECT_EQ(events.back().type, platform::GuiEventType::MouseDown);
  EXPECT_EQ(events.back().mousePosition, Vector2(130, 510)) << "GUI space counts from the top";
}

TEST(Input, ALockedCursorKeepsItsPositionButReportsMotion) {
  TestWorld world;
  auto& script = Input::Of(world).Script();
  script.MovePointer({200, 200});
  world.Step(0.02f);
  Input::SetCursorLocked(true);
  EXPECT_TRUE(Input::IsCursorLocked());
  // Relative motion, since a locked cursor has no new position to move to: the position stays at
  // (200, 200) while the delta reports (15, 5).
  script.MovePointerBy({15, 5});
  world.Step(0.02f);
  EXPECT_EQ(Input::MousePosition(), Vector2(200, 200));
  EXPECT_EQ(Input::MouseDelta(), Vector2(15, 5));
  Input::SetCursorLocked(false);
  EXPECT_FALSE(Input::IsCursorLocked());
}

TEST(Input, VirtualButtonsFromOnScreenControlsReadUnderTheSameNames) {
  TestWorld world;
  Input::Of(world);
  world.Step(0.02f);
  // Set between frames and read without a Step: virtual controls bypass the script's queue. The
  // next Step ends the press edge but leaves the button held.
  Input::SetVirtualButton("Fire2", true);
  Input::SetVirtualAxis("Vertical", 0.75f);
  EXPECT_TRUE(Input::GetButtonDown("Fire2"));
  EXPECT_TRUE(Input::GetButton("Fire2"));
  EXPECT_FLOAT_EQ(Input::GetAxis("Vertical"), 0.75f);
  world.Step(0.02f);
  EXPECT_FALSE(Input::GetButtonDown("Fire2")) << "a press lasts one frame";
  EXPECT_TRUE(Input::GetButton("Fire2"));
  EXPECT_FLOAT_EQ(Input::GetAxis("Vertical"), 0.75f) << "virtual axes stay until changed";
  Input::AddVirtualAxisDelta("Touch X", 4);
  EXPECT_FLOAT_EQ(Input::GetAxis("Touch X"), 4.0f);
  world.Step(0.02f);
  EXPECT_FLOAT_EQ(Input::GetAxis("Touch X"), 0.0f) << "look deltas last one frame";
}

TEST(Input, UnknownNamesAreReportedOnceAndReadAsZero) {
  TestWorld world;
  Input::Of(world);
  EXPECT_FLOAT_EQ(Input::GetAxis("Strafe"), 0.0f);
  // The repeated read is deliberate: the log count of 1 below shows that the second miss is not
  // reported again.
  EXPECT_FLOAT_EQ(Input::GetAxis("Strafe"), 0.0f);
  EXPECT_FALSE(Input::GetButton("Crouch"));
  EXPECT_EQ(world.Logs().Count("Input axis 'Strafe' is not set up"), 1u);
  EXPECT_TRUE(world.Logs().Contains("Input button 'Crouch' is not set up"));
}

TEST(Input, TheMapComesFromTheContentFolderAndABadOneFallsBackToTheDefaults) {
  testing_support::TempDirectory content;
  // The file replaces the default map and is not merged into it, which is why "Jump" can no longer
  // be found below.
  content.Write("input.json", R"({"axes": [{"name": "Throttle", "positive": ["W"]}],
                                  "buttons": [{"name": "Horn", "keys": ["H", "JoystickButton2"]}]})");
  {
    // The inner block ends this world before the file is rewritten, so the second world starts
    // fresh from the bad map.
    TestWorld world(content.Path());
    auto& script = Input::Of(world).Script();
    script.PressKey(KeyCode::H);
    world.Step(0.02f);
    EXPECT_TRUE(Input::GetButtonDown("Horn"));
    EXPECT_EQ(Input::Of(world).Map().FindButton("Jump"), nullptr);
    EXPECT_NE(Input::Of(world).Map().FindAxis("Throttle"), nullptr);
  }
  // A single unknown key name rejects the file as a whole: "Jump" from the defaults is back, and
  // the log names the key.
  content.Write("input.json", R"({"buttons": [{"name": "Horn", "keys": ["NoSuchKey"]}]})");
  TestWorld world(content.Path());
  EXPECT_NE(Input::Of(world).Map().FindButton("Jump"), nullptr);
  EXPECT_TRUE(world.Logs().Contains("unknown key \"NoSuchKey\""));
}

TEST(Input, KeyNamesReadAndWriteBack) {
  struct Case {
    const char* name;
    std::optional<KeyCode> key;
  };
  // "F13" and "JoystickButton16" lie one past the last accepted names, and "Shift" without a side
  // names no key.
  const Case cases[] = {
      {"E", KeyCode::E},
      {"e", KeyCode::E},
      {"7", KeyCode::Alpha7},
      {"Alpha0", KeyCode::Alpha0},
      {"LeftShift", KeyCode::LeftShift},
      {"KeypadEnter", KeyCode::KeypadEnter},
      {"F12", KeyCode::F12},
      {"F13", std::nullopt},
      {"JoystickButton15", KeyCode::JoystickButton15},
      {"JoystickButton16", std::nullopt},
      {"Mouse0", KeyCode::Mouse0},
      {"", std::nullopt},
      {"Shift", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(platform::KeyCodeFromName(c.name), c.key) << c.name;
    // One-character names are left out of the way back because they can be aliases: "e" reads as E
    // and "7" as Alpha7, so the name written back need not match the one read.
    if (c.key && std::string_view(c.name).size() > 1) {
      EXPECT_EQ(platform::KeyCodeName(*c.key), c.name);
    }
  }
}

}  // namespace
