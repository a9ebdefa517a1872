// The bot's look arithmetic: signs match the view's (a pointer moved right turns right, up looks up),
// errors wrap at half a turn, and a frame's turn is bounded.
#include <gtest/gtest.h>

#include "game/bots/BotSteering.h"

namespace {

using platform::Vector3;
using quellan::BotSteering;

TEST(BotSteering, YawAndPitchErrorsHaveTheViewsSigns) {
  struct Case {
    const char* name;
    Vector3 forward, toGoal;
    float yaw, pitch;
  };
  const Case cases[] = {
      {"ahead", {0, 0, 1}, {0, 0, 5}, 0, 0},
      {"right", {0, 0, 1}, {3, 0, 0}, 90, 0},
      {"left", {0, 0, 1}, {-3, 0, 0}, -90, 0},
      {"behind wraps to half a turn", {0, 0, 1}, {0, 0, -2}, 180, 0},
      {"across the wrap", {-1, 0, -1}, {1, 0, -1}, -90, 0},
      {"above", {0, 0, 1}, {0, 1, 1}, 0, 45},
      {"looking down at a level goal", {0, -1, 1}, {0, 0, 4}, 0, 45},
      {"straight up has no heading", {0, 0, 1}, {0, 3, 0}, 0, 90},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_NEAR(BotSteering::YawError(c.forward, c.toGoal), c.yaw, 1e-3f);
    EXPECT_NEAR(BotSteering::PitchError(c.forward, c.toGoal), c.pitch, 1e-3f);
  }
}

TEST(BotSteering, LookPixelsCloseAShareOfTheErrorAndNeverTurnTooFast) {
  // 1.5 degrees a pixel: half of a 12 degree error is 4 pixels; 170 degrees is held to 8 degrees.
  const platform::Vector2 small = BotSteering::LookPixels(12, -6, 1.5f, 0.5f, 8);
  EXPECT_FLOAT_EQ(small.x, 4);
  EXPECT_FLOAT_EQ(small.y, -2);
  const platform::Vector2 large = BotSteering::LookPixels(-170, 170, 1.5f, 0.5f, 8);
  EXPECT_FLOAT_EQ(large.x, -8 / 1.5f);
  EXPECT_FLOAT_EQ(large.y, 8 / 1.5f);
  EXPECT_FLOAT_EQ(BotSteering::FlatDistance({0, 5, 0}, {3, -2, 4}), 5);
}

}  // namespace
