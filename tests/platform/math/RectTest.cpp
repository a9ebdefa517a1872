/*
 * Pins how a rectangle given by corner and size answers edge, point and overlap queries. Negative
 * sizes are accepted and describe the same area from the opposite corner, while maximum edges are
 * excluded from it.
 */
#include <gtest/gtest.h>

#include "MathTestSupport.h"
#include "platform/math/Rect.h"
#include "platform/math/Vector2.h"

namespace platform {
namespace {

TEST(MathRect, EdgesCentreAndMinMax) {
  const Rect r(1.0f, 2.0f, 4.0f, 6.0f);
  EXPECT_EQ(r.XMin(), 1.0f);
  EXPECT_EQ(r.XMax(), 5.0f);
  EXPECT_EQ(r.YMin(), 2.0f);
  EXPECT_EQ(r.YMax(), 8.0f);
  EXPECT_EQ(r.Center(), Vector2(3.0f, 5.0f));
  EXPECT_EQ(r.Min(), Vector2(1.0f, 2.0f));
  EXPECT_EQ(r.Max(), Vector2(5.0f, 8.0f));
  // The arguments are both corners, not a corner and a size: 5 - 1 = 4 wide and 8 - 2 = 6 high.
  const Rect same = Rect::MinMax(1.0f, 2.0f, 5.0f, 8.0f);
  EXPECT_EQ(same.width, 4.0f);
  EXPECT_EQ(same.height, 6.0f);
  // Negative sizes extend the other way, and the edges stay ordered.
  const Rect flipped(5.0f, 8.0f, -4.0f, -6.0f);
  EXPECT_EQ(flipped.Min(), r.Min());
  EXPECT_EQ(flipped.Max(), r.Max());
  EXPECT_EQ(flipped.Center(), r.Center());
  EXPECT_TRUE(flipped.Contains(Vector2(2.0f, 3.0f)));
}

TEST(MathRect, ContainsIsHalfOpen) {
  const Rect r(0.0f, 0.0f, 2.0f, 1.0f);
  EXPECT_TRUE(r.Contains(Vector2(0.0f, 0.0f)));
  EXPECT_TRUE(r.Contains(Vector2(1.999f, 0.999f)));
  EXPECT_FALSE(r.Contains(Vector2(2.0f, 0.5f)));
  EXPECT_FALSE(r.Contains(Vector2(1.0f, 1.0f)));
  EXPECT_FALSE(r.Contains(Vector2(-0.001f, 0.5f)));
  // With no size the included minimum is also the excluded maximum, so not even its own corner is
  // inside.
  EXPECT_FALSE(Rect(1.0f, 1.0f, 0.0f, 0.0f).Contains(Vector2(1.0f, 1.0f)));
}

TEST(MathRect, OverlapsNeedsSharedInterior) {
  const Rect r(0.0f, 0.0f, 2.0f, 2.0f);
  EXPECT_TRUE(r.Overlaps(Rect(1.0f, 1.0f, 2.0f, 2.0f)));
  EXPECT_TRUE(r.Overlaps(Rect(0.5f, 0.5f, 0.5f, 0.5f)));  // inside
  EXPECT_TRUE(Rect(0.5f, 0.5f, 0.5f, 0.5f).Overlaps(r));
  // Starting at x = 3 with width -2 it spans 1 to 3, which shares 1 to 2 with r.
  EXPECT_TRUE(r.Overlaps(Rect(3.0f, 1.0f, -2.0f, 0.5f)));  // negative width reaching back in
  EXPECT_FALSE(r.Overlaps(Rect(2.0f, 0.0f, 1.0f, 2.0f)));  // touching edge
  EXPECT_FALSE(r.Overlaps(Rect(0.0f, 3.0f, 2.0f, 2.0f)));
  EXPECT_FALSE(r.Overlaps(Rect(-5.0f, 0.5f, 4.0f, 1.0f)));
}

}  // namespace
}  // namespace platform
