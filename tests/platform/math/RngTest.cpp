#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "MathTestSupport.h"
#include "platform/math/Rng.h"

namespace platform {
namespace {

// These literals pin the algorithm: replays and network seeds depend on it never changing.
TEST(Rng, SequenceIsFixed) {
  Rng raw(12345);
  const uint32_t expectedRaw[] = {2314518269u, 2498321016u, 2055377852u, 4042509560u,
                                  1267802836u, 503974162u,  1443322985u, 3447162595u};
  for (const uint32_t expected : expectedRaw) EXPECT_EQ(raw.NextUInt(), expected);

  Rng ranged(12345);
  const int expectedRange[] = {53, 58, 47, 94, 29};
  for (const int expected : expectedRange) EXPECT_EQ(ranged.Range(0, 100), expected);
}

TEST(Rng, SameSeedSameSequenceAndCopiesContinueAlike) {
  Rng a(7);
  Rng b(7);
  Rng other(8);
  bool anyDifferent = false;
  for (int i = 0; i < 100; ++i) {
    const uint32_t value = a.NextUInt();
    EXPECT_EQ(value, b.NextUInt());
    anyDifferent |= value != other.NextUInt();
  }
  EXPECT_TRUE(anyDifferent);
  Rng copy = a;
  for (int i = 0; i < 10; ++i) EXPECT_EQ(copy.NextUInt(), a.NextUInt());
}

TEST(Rng, IntRangeEdges) {
  Rng rng(99);
  // Empty or inverted ranges return min and draw nothing.
  Rng untouched(99);
  EXPECT_EQ(rng.Range(5, 5), 5);
  EXPECT_EQ(rng.Range(5, -3), 5);
  EXPECT_EQ(rng.NextUInt(), untouched.NextUInt());

  constexpr int kMin = std::numeric_limits<int>::min();
  constexpr int kMax = std::numeric_limits<int>::max();
  for (int i = 0; i < 100; ++i) {
    EXPECT_EQ(rng.Range(kMin, kMin + 1), kMin);
    EXPECT_EQ(rng.Range(kMax - 1, kMax), kMax - 1);
    EXPECT_EQ(rng.Range(-3, -2), -3);
  }
  // The full int range: no overflow, and both far halves are reached.
  int lowest = kMax;
  int highest = kMin;
  for (int i = 0; i < 2000; ++i) {
    const int value = rng.Range(kMin, kMax);
    EXPECT_LT(value, kMax);
    lowest = value < lowest ? value : lowest;
    highest = value > highest ? value : highest;
  }
  EXPECT_LT(lowest, kMin / 2 - kMin / 4);
  EXPECT_GT(highest, kMax / 2 + kMax / 4);
}

TEST(Rng, IntRangeCoversEveryValueEvenly) {
  Rng rng(2024);
  int counts[10] = {};
  constexpr int kDraws = 20000;
  for (int i = 0; i < kDraws; ++i) {
    const int value = rng.Range(-5, 5);
    ASSERT_GE(value, -5);
    ASSERT_LT(value, 5);
    ++counts[value + 5];
  }
  for (const int count : counts) {
    EXPECT_GT(count, kDraws / 10 * 9 / 10);
    EXPECT_LT(count, kDraws / 10 * 11 / 10);
  }
}

TEST(Rng, FloatRangeStaysInsideInclusiveBounds) {
  Rng rng(31337);
  struct Bounds {
    float min, max;
  };
  // Spans whose end points do not round-trip through min + (max - min).
  const Bounds cases[] = {{0.0f, 1.0f},        {0.1f, 0.7f}, {-3.3f, 1e-3f},
                          {1e6f, 1e6f + 1.0f}, {5.0f, 2.0f}, {4.0f, 4.0f}};
  for (const Bounds& b : cases) {
    const float lo = b.min < b.max ? b.min : b.max;
    const float hi = b.min < b.max ? b.max : b.min;
    for (int i = 0; i < 20000; ++i) {
      const float value = rng.Range(b.min, b.max);
      ASSERT_GE(value, lo) << b.min << ".." << b.max;
      ASSERT_LE(value, hi) << b.min << ".." << b.max;
    }
  }
  double sum = 0.0;
  float smallest = 1.0f;
  float largest = 0.0f;
  for (int i = 0; i < 20000; ++i) {
    const float value = rng.Value();
    sum += value;
    smallest = value < smallest ? value : smallest;
    largest = value > largest ? value : largest;
  }
  EXPECT_NEAR(sum / 20000.0, 0.5, 0.01);
  EXPECT_LT(smallest, 0.001f);
  EXPECT_GT(largest, 0.999f);
}

TEST(Rng, FloatRangeHitsBothEndsExactly) {
  // Found by search: the first draw of these seeds has its top 24 bits all ones / all zeros.
  constexpr uint32_t kTopSeed = 19333426u;
  constexpr uint32_t kBottomSeed = 3054910u;
  EXPECT_EQ(Rng(kTopSeed).Value(), 1.0f);
  EXPECT_EQ(Rng(kBottomSeed).Value(), 0.0f);
  // -3.3 + (0.7 - -3.3) rounds to just above 0.7 in float; the result must not.
  EXPECT_EQ(Rng(kTopSeed).Range(-3.3f, 0.7f), 0.7f);
  EXPECT_EQ(Rng(kBottomSeed).Range(-3.3f, 0.7f), -3.3f);
  // Reversed bounds: 0.7 + (-0.1 - 0.7) rounds to just below -0.1.
  EXPECT_EQ(Rng(kTopSeed).Range(0.7f, -0.1f), -0.1f);
}

TEST(Rng, GeometricSamples) {
  Rng rng(5);
  Vector3 sphereSum;
  for (int i = 0; i < 5000; ++i) {
    const Vector3 inside = rng.InsideUnitSphere();
    ASSERT_LE(inside.SqrMagnitude(), 1.0f);
    const Vector3 on = rng.OnUnitSphere();
    ASSERT_NEAR(on.Magnitude(), 1.0f, 1e-5f);
    sphereSum += on;
    const Vector2 circle = rng.InsideUnitCircle();
    ASSERT_LE(circle.SqrMagnitude(), 1.0f);
  }
  // Directions are spread over the sphere rather than bunched on one side.
  EXPECT_LT((sphereSum / 5000.0f).Magnitude(), 0.05f);
}

}  // namespace
}  // namespace platform
