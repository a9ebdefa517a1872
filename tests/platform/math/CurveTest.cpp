/*
 * Checks curves made of timed keys, where each segment is a cubic Hermite blend of the two key
 * values and their tangents. The tests cover the formula, the factory curves, times outside the
 * keys, and key order. They also cover the special segments: two keys at one time form a jump, and
 * an infinite tangent holds the value. The worked values can be recomputed by hand when the
 * formula changes.
 */
#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "platform/math/KeyedCurve.h"

namespace platform {
namespace {

using Key = KeyedCurve::Key;

TEST(MathCurve, HermiteValuesAtKeysAndBetween) {
  // Flat tangents: the smoothstep polynomial 3s^2 - 2s^3.
  const KeyedCurve ease = KeyedCurve::EaseInOut(0.0f, 0.0f, 1.0f, 1.0f);
  EXPECT_FLOAT_EQ(ease.Evaluate(0.0f), 0.0f);
  // 3/16 - 2/64 = 0.15625.
  EXPECT_FLOAT_EQ(ease.Evaluate(0.25f), 0.15625f);
  EXPECT_FLOAT_EQ(ease.Evaluate(0.5f), 0.5f);
  EXPECT_FLOAT_EQ(ease.Evaluate(1.0f), 1.0f);

  // Tangents are per unit time: over a 2 s segment, h10 = 1/8 and h11 = -1/8 at the middle, so
  // 1/8 * 2 * 1 + (-1/8) * 2 * (-1) = 0.5 with both values 0.
  const KeyedCurve hump({Key{0.0f, 0.0f, 0.0f, 1.0f}, Key{2.0f, 0.0f, -1.0f, 0.0f}});
  EXPECT_FLOAT_EQ(hump.Evaluate(1.0f), 0.5f);
  EXPECT_FLOAT_EQ(hump.Evaluate(0.0f), 0.0f);
  EXPECT_FLOAT_EQ(hump.Evaluate(2.0f), 0.0f);
  // At s = 1/4: h10 = 9/64, h11 = -3/64, so (9/64 + 3/64) * 2 = 0.375.
  EXPECT_FLOAT_EQ(hump.Evaluate(0.5f), 0.375f);
}

TEST(MathCurve, LinearIsAStraightLine) {
  // From (1, 2) to (3, 6) the slope is 4 / 2 = 2, which the expected formula repeats.
  const KeyedCurve line = KeyedCurve::Linear(1.0f, 2.0f, 3.0f, 6.0f);
  for (const float t : {1.0f, 1.3f, 2.0f, 2.9f, 3.0f})
    EXPECT_FLOAT_EQ(line.Evaluate(t), 2.0f + (t - 1.0f) * 2.0f) << t;
  const KeyedCurve constant = KeyedCurve::Constant(-1.0f, 1.0f, 4.5f);
  for (const float t : {-5.0f, -1.0f, 0.3f, 1.0f, 9.0f}) EXPECT_FLOAT_EQ(constant.Evaluate(t), 4.5f) << t;
}

TEST(MathCurve, EndsAreClamped) {
  const KeyedCurve line = KeyedCurve::Linear(0.0f, 10.0f, 1.0f, 20.0f);
  EXPECT_FLOAT_EQ(line.Evaluate(-100.0f), 10.0f);
  EXPECT_FLOAT_EQ(line.Evaluate(-0.001f), 10.0f);
  EXPECT_FLOAT_EQ(line.Evaluate(1.001f), 20.0f);
  EXPECT_FLOAT_EQ(line.Evaluate(std::numeric_limits<float>::infinity()), 20.0f);
  // NaN compares false with everything, so it needs a defined answer: the first key's value.
  EXPECT_FLOAT_EQ(line.Evaluate(std::numeric_limits<float>::quiet_NaN()), 10.0f);
}

TEST(MathCurve, EmptyAndSingleKey) {
  // A curve without keys evaluates to zero.
  EXPECT_EQ(KeyedCurve().Evaluate(3.0f), 0.0f);
  EXPECT_TRUE(KeyedCurve().Keys().empty());
  // With one key there is no segment, so its slope of 3 has no effect and the value is 7
  // everywhere.
  const KeyedCurve single({Key{5.0f, 7.0f, 3.0f, 3.0f}});
  for (const float t : {0.0f, 5.0f, 10.0f}) EXPECT_FLOAT_EQ(single.Evaluate(t), 7.0f);
}

TEST(MathCurve, KeysAreKeptSorted) {
  // Passed out of order on purpose: the constructor sorts by time.
  KeyedCurve curve({Key{2.0f, 20.0f}, Key{0.0f, 0.0f}, Key{1.0f, 10.0f}});
  ASSERT_EQ(curve.Keys().size(), 3u);
  EXPECT_EQ(curve.Keys()[0].time, 0.0f);
  EXPECT_EQ(curve.Keys()[1].time, 1.0f);
  EXPECT_EQ(curve.Keys()[2].time, 2.0f);
  EXPECT_FLOAT_EQ(curve.Evaluate(1.0f), 10.0f);

  // AddKey returns the index where the key lands: 1.5 goes between 1 and 2 at index 2, -1 goes to
  // the front, and 3 goes to the end at index 5.
  EXPECT_EQ(curve.AddKey(1.5f, 15.0f), 2);
  EXPECT_EQ(curve.AddKey(Key{-1.0f, -10.0f, 0.0f, 0.0f}), 0);
  EXPECT_EQ(curve.AddKey(3.0f, 30.0f), 5);
  ASSERT_EQ(curve.Keys().size(), 6u);
  EXPECT_FLOAT_EQ(curve.Evaluate(1.5f), 15.0f);
  EXPECT_FLOAT_EQ(curve.Evaluate(-2.0f), -10.0f);
  EXPECT_FLOAT_EQ(curve.Evaluate(4.0f), 30.0f);
  // Flat keys: halfway between 1.5 and 2.0 is the mean of their values.
  EXPECT_FLOAT_EQ(curve.Evaluate(1.75f), 17.5f);
}

TEST(MathCurve, StepsFromSharedTimesAndInfiniteTangents) {
  // Two keys at t = 1 form a jump: left of it the curve eases 0 -> 1, from it on 5 -> 5.
  const KeyedCurve jump({Key{0.0f, 0.0f}, Key{1.0f, 1.0f}, Key{1.0f, 5.0f}, Key{2.0f, 5.0f}});
  EXPECT_FLOAT_EQ(jump.Evaluate(0.5f), 0.5f);
  EXPECT_NEAR(jump.Evaluate(0.9999f), 1.0f, 1e-4f);
  // At the shared time itself the later key counts, so the value is already 5.
  EXPECT_FLOAT_EQ(jump.Evaluate(1.0f), 5.0f);
  EXPECT_FLOAT_EQ(jump.Evaluate(1.5f), 5.0f);

  const float inf = std::numeric_limits<float>::infinity();
  // An infinite outgoing tangent turns the segment into a step: 3 is held up to the next key,
  // where 8 takes over at once.
  const KeyedCurve held({Key{0.0f, 3.0f, 0.0f, inf}, Key{1.0f, 8.0f, 0.0f, 0.0f}});
  EXPECT_FLOAT_EQ(held.Evaluate(0.5f), 3.0f);
  EXPECT_FLOAT_EQ(held.Evaluate(0.99f), 3.0f);
  EXPECT_FLOAT_EQ(held.Evaluate(1.0f), 8.0f);
}

}  // namespace
}  // namespace platform
