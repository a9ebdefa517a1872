/*
 * Checks the scalar math helpers at the points where they are easiest to get wrong: half turns,
 * reversed or empty ranges, last steps, ties in rounding, and values that do not fit an int. The
 * functions keep no state of their own; SmoothDamp's velocity lives with the caller and is handed
 * in again for the next call. Exact comparisons mark results that must land on a value,
 * approximate ones allow float rounding.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/math/Mathf.h"

namespace platform {
namespace {

TEST(MathMathf, DeltaAngleWrapsIntoHalfOpenRange) {
  struct Case {
    float current;
    float target;
    float expected;
  };
  // A half turn comes out as +180 from either side, so 180 to 0 is 180 and not -180. 0 to 190 is
  // shorter backwards, at -170. From 359 to -359 the difference is -718, and two full turns bring
  // it to 2.
  const Case cases[] = {
      {0.0f, 190.0f, -170.0f}, {10.0f, 350.0f, -20.0f}, {350.0f, 10.0f, 20.0f},  {0.0f, 180.0f, 180.0f},
      {180.0f, 0.0f, 180.0f},  {0.0f, -180.0f, 180.0f}, {0.0f, 540.0f, 180.0f},  {0.0f, 720.0f, 0.0f},
      {-720.0f, 45.0f, 45.0f}, {90.0f, -90.0f, 180.0f}, {1.0f, 0.999f, -0.001f}, {359.0f, -359.0f, 2.0f},
  };
  for (const Case& c : cases) {
    const float delta = Mathf::DeltaAngle(c.current, c.target);
    EXPECT_NEAR(delta, c.expected, 1e-4f) << c.current << " -> " << c.target;
    EXPECT_GT(delta, -180.0f);
    EXPECT_LE(delta, 180.0f);
  }
}

TEST(MathMathf, RepeatAndPingPong) {
  // 725 less two turns of 360 is 5. Negative input wraps upwards, so -1 becomes 359, and the
  // length itself wraps to 0.
  EXPECT_FLOAT_EQ(Mathf::Repeat(725.0f, 360.0f), 5.0f);
  EXPECT_FLOAT_EQ(Mathf::Repeat(-1.0f, 360.0f), 359.0f);
  EXPECT_FLOAT_EQ(Mathf::Repeat(360.0f, 360.0f), 0.0f);
  // -1e-7 + 360 rounds to 360 in float; the result must still be below the length.
  EXPECT_LT(Mathf::Repeat(-1e-7f, 360.0f), 360.0f);
  EXPECT_GE(Mathf::Repeat(-1e-7f, 360.0f), 0.0f);
  EXPECT_FLOAT_EQ(Mathf::PingPong(1.5f, 2.0f), 1.5f);
  // With length 2 the value climbs to 2 and falls back to 0 over a period of 4, so 3 is on the way
  // down at 1.
  EXPECT_FLOAT_EQ(Mathf::PingPong(3.0f, 2.0f), 1.0f);
  EXPECT_FLOAT_EQ(Mathf::PingPong(4.0f, 2.0f), 0.0f);
  EXPECT_FLOAT_EQ(Mathf::PingPong(-1.0f, 2.0f), 1.0f);
}

TEST(MathMathf, InterpolationClampsWhereNamed) {
  EXPECT_FLOAT_EQ(Mathf::Lerp(2.0f, 4.0f, 0.5f), 3.0f);
  EXPECT_FLOAT_EQ(Mathf::Lerp(2.0f, 4.0f, 7.0f), 4.0f);
  EXPECT_FLOAT_EQ(Mathf::LerpUnclamped(2.0f, 4.0f, -1.0f), 0.0f);
  EXPECT_FLOAT_EQ(Mathf::InverseLerp(10.0f, 20.0f, 12.5f), 0.25f);
  EXPECT_FLOAT_EQ(Mathf::InverseLerp(10.0f, 20.0f, 30.0f), 1.0f);
  // The range may run downwards: (12.5 - 20) / (10 - 20) = 0.75.
  EXPECT_FLOAT_EQ(Mathf::InverseLerp(20.0f, 10.0f, 12.5f), 0.75f);
  // Equal ends would mean dividing by zero; the result is defined as 0.
  EXPECT_EQ(Mathf::InverseLerp(5.0f, 5.0f, 5.0f), 0.0f);
  // 3/16 - 2/64 = 0.15625 of the range of 10.
  EXPECT_FLOAT_EQ(Mathf::SmoothStep(0.0f, 10.0f, 0.25f), 1.5625f);
  EXPECT_FLOAT_EQ(Mathf::SmoothStep(0.0f, 10.0f, 0.5f), 5.0f);
  EXPECT_FLOAT_EQ(Mathf::SmoothStep(0.0f, 10.0f, 3.0f), 10.0f);
  EXPECT_FLOAT_EQ(Mathf::Clamp(-3.0f, -1.0f, 1.0f), -1.0f);
  EXPECT_FLOAT_EQ(Mathf::Clamp01(1.5f), 1.0f);
  // Angle lerp takes the short way across 0 and is not re-wrapped.
  EXPECT_FLOAT_EQ(Mathf::LerpAngle(350.0f, 10.0f, 0.5f), 360.0f);
  // The short way from 10 to 350 is -20 degrees, and a quarter of that leads to 5.
  EXPECT_FLOAT_EQ(Mathf::LerpAngle(10.0f, 350.0f, 0.25f), 5.0f);
}

TEST(MathMathf, MoveTowardsNeverOvershoots) {
  EXPECT_FLOAT_EQ(Mathf::MoveTowards(0.0f, 10.0f, 3.0f), 3.0f);
  EXPECT_FLOAT_EQ(Mathf::MoveTowards(0.0f, -10.0f, 3.0f), -3.0f);
  // With 1 left and a step of 3, the result is the target exactly, so callers may test for arrival
  // with ==.
  EXPECT_EQ(Mathf::MoveTowards(9.0f, 10.0f, 3.0f), 10.0f);
  EXPECT_FLOAT_EQ(Mathf::MoveTowardsAngle(350.0f, 10.0f, 5.0f), 355.0f);
  // Arrival returns the target as given, 10, and not the equivalent 370 reached by counting up
  // from 350.
  EXPECT_EQ(Mathf::MoveTowardsAngle(350.0f, 10.0f, 30.0f), 10.0f);
  EXPECT_FLOAT_EQ(Mathf::MoveTowardsAngle(10.0f, 350.0f, 5.0f), 5.0f);
}

TEST(MathMathf, SmoothDampApproachesWithoutOvershoot) {
  float value = 0.0f;
  float velocity = 0.0f;
  for (int frame = 0; frame < 300; ++frame) {
    // Velocity is passed by reference and carries the motion from frame to frame; 300 frames of
    // 1/60 s make 5 s, many times the smoothing time of 0.3 s.
    const float next = Mathf::SmoothDamp(value, 10.0f, velocity, 0.3f, 1.0f / 60.0f);
    ASSERT_GE(next, value) << "frame " << frame;
    ASSERT_LE(next, 10.0f) << "frame " << frame;
    value = next;
  }
  EXPECT_NEAR(value, 10.0f, 1e-3f);

  // Arriving fast from above, the spring would carry it far past: it stops on the target instead.
  velocity = -1000.0f;
  // Stopping on the target also clears the velocity, or the next call would start with the old
  // speed.
  EXPECT_EQ(Mathf::SmoothDamp(20.0f, 10.0f, velocity, 0.3f, 0.1f), 10.0f);
  EXPECT_EQ(velocity, 0.0f);

  // maxSpeed bounds every step.
  value = 0.0f;
  velocity = 0.0f;
  for (int frame = 0; frame < 100; ++frame) {
    const float next = Mathf::SmoothDamp(value, 1000.0f, velocity, 1.0f, 0.1f, 3.0f);
    // At most 3 units per second over 0.1 s is 0.3 per step; the factor 1.001 leaves room for
    // float rounding.
    ASSERT_LE(next - value, 3.0f * 0.1f * 1.001f) << "frame " << frame;
    value = next;
  }
}

TEST(MathMathf, FloatToIntConversions) {
  struct Case {
    float value;
    int truncated, rounded, floored, ceiled;
  };
  // Ties round to the even neighbour: 0.5 gives 0, 1.5 gives 2 and 2.5 gives 2. 0.49999997 guards
  // against rounding by adding 0.5 and flooring, where the float sum becomes 1. Truncation goes
  // towards zero and so differs from floor for negative values.
  const Case cases[] = {
      {2.9f, 2, 3, 2, 3},
      {-2.9f, -2, -3, -3, -2},
      {0.5f, 0, 0, 0, 1},
      {1.5f, 1, 2, 1, 2},
      {2.5f, 2, 2, 2, 3},
      {-0.5f, 0, 0, -1, 0},
      {-1.5f, -1, -2, -2, -1},
      {-2.5f, -2, -2, -3, -2},
      {2.4f, 2, 2, 2, 3},
      {-2.6f, -2, -3, -3, -2},
      {3.0f, 3, 3, 3, 3},
      {0.49999997f, 0, 0, 0, 1},
      {8388609.0f, 8388609, 8388609, 8388609, 8388609},  // beyond 2^23 every float is integral
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Mathf::TruncateToInt(c.value), c.truncated) << c.value;
    EXPECT_EQ(Mathf::RoundToInt(c.value), c.rounded) << c.value;
    EXPECT_EQ(Mathf::FloorToInt(c.value), c.floored) << c.value;
    EXPECT_EQ(Mathf::CeilToInt(c.value), c.ceiled) << c.value;
  }
  // Out of range saturates and NaN gives 0 instead of undefined behaviour.
  constexpr int kMax = std::numeric_limits<int>::max();
  constexpr int kMin = std::numeric_limits<int>::min();
  // The four conversions share one signature, so a single loop holds them to the same limits.
  for (int (*convert)(float) :
       {&Mathf::TruncateToInt, &Mathf::RoundToInt, &Mathf::FloorToInt, &Mathf::CeilToInt}) {
    EXPECT_EQ(convert(1e10f), kMax);
    EXPECT_EQ(convert(-1e10f), kMin);
    EXPECT_EQ(convert(Mathf::kInfinity), kMax);
    EXPECT_EQ(convert(-Mathf::kInfinity), kMin);
    EXPECT_EQ(convert(std::numeric_limits<float>::quiet_NaN()), 0);
    // -2^31 is exact as a float and is itself a valid int, so here the lowest value is the true
    // result and not a clamped one.
    EXPECT_EQ(convert(-2147483648.0f), kMin);
  }
}

TEST(MathMathf, SignAndApproximately) {
  EXPECT_EQ(Mathf::Sign(0.0f), 1.0f);
  // Negative zero compares equal to zero and therefore counts as positive.
  EXPECT_EQ(Mathf::Sign(-0.0f), 1.0f);
  EXPECT_EQ(Mathf::Sign(3.0f), 1.0f);
  EXPECT_EQ(Mathf::Sign(-1e-30f), -1.0f);
  EXPECT_TRUE(Mathf::Approximately(1.0f, 1.0f + Mathf::kEpsilon));
  EXPECT_TRUE(Mathf::Approximately(0.1f + 0.2f, 0.3f));
  // The tolerance grows with the size of the values: 0.5 is nothing at a million, while 0.001
  // already counts at 1.
  EXPECT_TRUE(Mathf::Approximately(1e6f, 1e6f + 0.5f));
  // Near zero a relative tolerance would shrink to nothing, so a small fixed one applies: 1e-7
  // passes and 1e-5 does not.
  EXPECT_TRUE(Mathf::Approximately(0.0f, 1e-7f));
  EXPECT_FALSE(Mathf::Approximately(1.0f, 1.001f));
  EXPECT_FALSE(Mathf::Approximately(0.0f, 1e-5f));
  EXPECT_FLOAT_EQ(180.0f * Mathf::kDeg2Rad, Mathf::kPi);
  EXPECT_FLOAT_EQ(Mathf::kPi * Mathf::kRad2Deg, 180.0f);
}

}  // namespace
}  // namespace platform
