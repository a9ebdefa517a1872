// The stand-alone look component and the camera swing.
#include <gtest/gtest.h>

#include <cmath>

#include "game/characters/CameraSwing.h"
#include "game/characters/MouseLooking.h"
#include "platform/input/Input.h"
#include "platform/input/ScriptedInput.h"
#include "platform/scene/SceneObject.h"
#include "support/TestWorld.h"

namespace quellan {
namespace {

TEST(MouseLooking, FollowsTheMouseAThirdOfTheGapAFrameWithinItsLimitsAndAStunDecays) {
  testing_support::TestWorld world;
  MouseLooking& look = world.CreateObject("Scope").Add<MouseLooking>();
  look.maximumY = 30;
  world.Frames(1);
  platform::Input::Of(world).Script().MovePointerBy({10, 100});  // one unit of X, ten of Y
  world.Frames(1);
  EXPECT_NEAR(look.rotationXtemp, 15, 1e-4f);
  EXPECT_NEAR(look.rotationX, 5, 1e-4f);       // 1/3 of the way
  EXPECT_NEAR(look.rotationYtemp, 30, 1e-4f);  // target clamped to the pitch limit
  // Each frame leaves two thirds of the gap, so the remaining 10 degrees shrink to about 0.00005
  // after 30 frames, well inside the tolerance.
  world.Frames(30);
  EXPECT_NEAR(look.rotationX, 15, 1e-3f);
  EXPECT_NEAR(look.Transform().EulerAngles().y, 15, 1e-3f);

  look.Stun(10);
  world.Frames(20);
  // Each frame keeps 95 percent of the stun, so 10 falls to about 3.58 after 20 frames.
  EXPECT_NEAR(look.stunY, 10 * std::pow(0.95f, 20), 1e-3f);
  look.Holdbreath(0);
  world.Frames(1);
  // The value is 0.9 one frame after asking for 0, so it eases down instead of jumping.
  EXPECT_NEAR(look.breathHolderVal, 0.9f, 1e-4f);
}

TEST(CameraSwing, RocksBySpeedTimesTheSineOfGameTime) {
  testing_support::TestWorld world;
  CameraSwing& swing = world.CreateObject("Camera").Add<CameraSwing>();
  swing.Speed = {0, 10, 0};
  // A single half-second frame puts game time at 0.5, which gives a yaw of 10 * sin(0.5), about
  // 4.79 degrees.
  world.Frames(1, 0.5f);
  EXPECT_NEAR(swing.Transform().EulerAngles().y, 10 * std::sin(0.5f), 1e-3f);
}

}  // namespace
}  // namespace quellan
