/*
 * Drives a joystick and a button on the screen with two scripted fingers at once and checks the
 * axes and button states they produce in Input, read after the world step that plays the touches.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "platform/input/Input.h"
#include "platform/ui/UiTestSupport.h"
#include "platform/ui/touch/TouchButton.h"
#include "platform/ui/touch/TouchJoystick.h"

namespace {

using platform::Input;
using platform::Vector2;

class TouchControls : public ui_test::UiFixture {};

TEST_F(TouchControls, OnScreenControlsFeedTheNamedAxesAndButtonsWithSeveralFingers) {
  auto& stick = Rect("Joystick", {-400, -200}, {150, 150}, nullptr, false);
  stick.Add<platform::TouchJoystick>().Radius = 60;
  auto& fire = Rect("Fire", {400, -200}, {100, 100}, nullptr, false);
  fire.Add<platform::TouchButton>().ButtonName = "Touch Fire1";
  const Vector2 centre = Center(stick);

  Script().TouchDown(0, centre);
  // The offset is sqrt(30 * 30 + 60 * 60), about 67 pixels long and past the radius of 60, so the
  // axes carry only its direction: about 0.447 and -0.894.
  Script().TouchMove(0, centre + Vector2(30, -60));
  Script().TouchDown(1, Center(fire));
  world.Step(0.02f);
  EXPECT_NEAR(Input::GetAxis("Horizontal"), 30 / std::sqrt(30.0f * 30 + 60 * 60), 1e-4f)
      << "clamped to length 1";
  EXPECT_NEAR(Input::GetAxis("Vertical"), -60 / std::sqrt(30.0f * 30 + 60 * 60), 1e-4f);
  EXPECT_TRUE(Input::GetButtonDown("Touch Fire1"));
  // GetButtonDown holds for one step, while GetButton stays true as long as finger 1 is down.
  world.Step(0.02f);
  EXPECT_FALSE(Input::GetButtonDown("Touch Fire1"));
  EXPECT_TRUE(Input::GetButton("Touch Fire1"));
  // Inside the radius an axis is the offset over the radius, here -15 / 60 = -0.25.
  Script().TouchMove(0, centre + Vector2(-15, 0));
  Script().TouchUp(1, Center(fire));
  world.Step(0.02f);
  EXPECT_FLOAT_EQ(Input::GetAxis("Horizontal"), -0.25f);
  EXPECT_TRUE(Input::GetButtonUp("Touch Fire1"));
  Script().TouchUp(0, centre);
  world.Step(0.02f);
  EXPECT_FLOAT_EQ(Input::GetAxis("Horizontal"), 0);
  EXPECT_FLOAT_EQ(Input::GetAxis("Vertical"), 0);
}

}  // namespace
