/*
 * Checks vector arithmetic, lengths, angles and stepwise movement against values worked out by
 * hand. Whole-vector comparisons go through the types' own tolerant equality, so the first test,
 * which pins that tolerance, underlies the others. Scalar results are compared as floats,
 * sometimes exactly. The movement tests feed each result into the next call, as a frame loop
 * would, to show that steps converge, obey their limits and do not pass the target.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "MathTestSupport.h"
#include "platform/math/Vector2.h"
#include "platform/math/Vector3.h"

namespace platform {
namespace {

// The two near misses bracket the cutoff, which lies between 2.5e-11 and 4e-10 of squared
// distance. Widening it would loosen the other vector comparisons here without any of them
// failing.
TEST(MathVector3, EqualityUsesSquaredDistanceTolerance) {
  const Vector3 a(1.0f, 2.0f, 3.0f);
  EXPECT_EQ(a, Vector3(1.0f, 2.0f, 3.0f + 5e-6f));  // 2.5e-11 squared
  EXPECT_NE(a, Vector3(1.0f, 2.0f, 3.0f + 2e-5f));  // 4e-10 squared
  EXPECT_NE(a, Vector3(1.0f, 2.0f, -3.0f));
}

TEST(MathVector3, ArithmeticAndIndexing) {
  Vector3 v(1.0f, -2.0f, 4.0f);
  EXPECT_EQ(v + Vector3::One(), Vector3(2.0f, -1.0f, 5.0f));
  EXPECT_EQ(v - Vector3::One(), Vector3(0.0f, -3.0f, 3.0f));
  EXPECT_EQ(-v, Vector3(-1.0f, 2.0f, -4.0f));
  EXPECT_EQ(2.0f * v, v * 2.0f);
  EXPECT_EQ(v / 2.0f, Vector3(0.5f, -1.0f, 2.0f));
  // Runs (1, -2, 4) to (2, -1, 5), then (4, -2, 10), (4, -2, 0) and finally (1, -0.5, 0). Each
  // operator must change v in place for the next line to start from the right value.
  v += Vector3(1.0f, 1.0f, 1.0f);
  v *= 2.0f;
  v -= Vector3(0.0f, 0.0f, 10.0f);
  v /= 4.0f;
  EXPECT_EQ(v, Vector3(1.0f, -0.5f, 0.0f));
  v[2] = 7.0f;
  EXPECT_FLOAT_EQ(v[0], 1.0f);
  EXPECT_FLOAT_EQ(v[1], -0.5f);
  EXPECT_FLOAT_EQ(v[2], 7.0f);
}

// Swapping the operands negates a cross product, so these checks also fix the argument order: a
// right axis is up cross forward, not the reverse.
TEST(MathVector3, AxesFormALeftHandedBasis) {
  EXPECT_EQ(Vector3::Cross(Vector3::Right(), Vector3::Up()), Vector3::Forward());
  EXPECT_EQ(Vector3::Cross(Vector3::Up(), Vector3::Forward()), Vector3::Right());
  EXPECT_EQ(Vector3::Cross(Vector3::Forward(), Vector3::Right()), Vector3::Up());
  EXPECT_EQ(Vector3::Down(), -Vector3::Up());
  EXPECT_EQ(Vector3::Back(), -Vector3::Forward());
  EXPECT_EQ(Vector3::Left(), -Vector3::Right());
}

TEST(MathVector3, NormalizedOfNearZeroIsZeroNotNaN) {
  EXPECT_EQ(Vector3::Zero().Normalized(), Vector3::Zero());
  const Vector3 tiny(1e-6f, 0.0f, 0.0f);  // squared 1e-12, counts as zero
  EXPECT_TRUE(tiny.IsZero());
  EXPECT_EQ(tiny.Normalized(), Vector3::Zero());
  EXPECT_FALSE(std::isnan(tiny.Normalized().x));

  Vector3 v(3.0f, 0.0f, 4.0f);
  EXPECT_EQ(v.Normalized(), Vector3(0.6f, 0.0f, 0.8f));
  // Changes v itself, where Normalized only returned a result.
  v.Normalize();
  EXPECT_FLOAT_EQ(v.Magnitude(), 1.0f);
  EXPECT_FLOAT_EQ(Vector3(1.0f, 2.0f, 2.0f).Magnitude(), 3.0f);
  EXPECT_FLOAT_EQ(Vector3(1.0f, 2.0f, 2.0f).SqrMagnitude(), 9.0f);
  EXPECT_FLOAT_EQ(Vector3::Distance(Vector3::Zero(), Vector3(0.0f, 3.0f, 4.0f)), 5.0f);
}

TEST(MathVector3, LerpClampsAndUnclampedExtrapolates) {
  const Vector3 a(0.0f, 0.0f, 0.0f);
  const Vector3 b(10.0f, -10.0f, 2.0f);
  EXPECT_EQ(Vector3::Lerp(a, b, 0.25f), Vector3(2.5f, -2.5f, 0.5f));
  EXPECT_EQ(Vector3::Lerp(a, b, -1.0f), a);
  EXPECT_EQ(Vector3::Lerp(a, b, 2.0f), b);
  // The result is a + (b - a) * t without limits on t, so t = 2 goes as far beyond b as b is from
  // a.
  EXPECT_EQ(Vector3::LerpUnclamped(a, b, 2.0f), Vector3(20.0f, -20.0f, 4.0f));
  EXPECT_EQ(Vector3::LerpUnclamped(a, b, -0.5f), Vector3(-5.0f, 5.0f, -1.0f));
}

TEST(MathVector3, MoveTowardsStepsWithoutOvershoot) {
  const Vector3 target(10.0f, 0.0f, 0.0f);
  EXPECT_EQ(Vector3::MoveTowards(Vector3::Zero(), target, 3.0f), Vector3(3.0f, 0.0f, 0.0f));
  EXPECT_EQ(Vector3::MoveTowards(Vector3::Zero(), target, 25.0f), target);
  // Repeated steps land exactly on the target and stay there.
  Vector3 position(0.0f, 0.0f, 0.0f);
  // The steps reach 3, 6 and 9. The fourth has only 1 unit left and must land on 10, and the fifth
  // starts with zero distance, where a direction cannot be computed.
  for (int i = 0; i < 5; ++i) position = Vector3::MoveTowards(position, target, 3.0f);
  // Comparing x as a plain float is stricter than vector equality, which would accept a tiny
  // remainder.
  EXPECT_EQ(position.x, target.x);
  // Negative step backs away instead of snapping to the target.
  EXPECT_EQ(Vector3::MoveTowards(Vector3::Zero(), Vector3::Right(), -2.0f), Vector3(-2.0f, 0.0f, 0.0f));
}

TEST(MathVector3, ClampMagnitudeOnlyShortensLongVectors) {
  // Length 5 against a limit of 2.5 scales the vector by one half and keeps its direction.
  EXPECT_EQ(Vector3::ClampMagnitude(Vector3(3.0f, 4.0f, 0.0f), 2.5f), Vector3(1.5f, 2.0f, 0.0f));
  EXPECT_EQ(Vector3::ClampMagnitude(Vector3(3.0f, 4.0f, 0.0f), 6.0f), Vector3(3.0f, 4.0f, 0.0f));
  EXPECT_EQ(Vector3::ClampMagnitude(Vector3::Zero(), 1.0f), Vector3::Zero());
}

TEST(MathVector3, ProjectionAndReflection) {
  const Vector3 v(1.0f, 2.0f, 3.0f);
  EXPECT_EQ(Vector3::Project(v, Vector3(0.0f, 0.0f, 5.0f)),
            Vector3(0.0f, 0.0f, 3.0f));  // normal length ignored
  // Dot is 3 and the normal's squared length is 2, so the normal is scaled by 1.5. Dividing by the
  // squared length is what makes the normal's own length drop out.
  EXPECT_EQ(Vector3::Project(v, Vector3(1.0f, 1.0f, 0.0f)), Vector3(1.5f, 1.5f, 0.0f));
  EXPECT_EQ(Vector3::Project(v, Vector3::Zero()), Vector3::Zero());
  EXPECT_EQ(Vector3::ProjectOnPlane(v, Vector3(0.0f, 2.0f, 0.0f)), Vector3(1.0f, 0.0f, 3.0f));
  // The dot with the normal is -1, so twice that is taken away along it: y goes from -1 to 1 and x
  // is kept.
  EXPECT_EQ(Vector3::Reflect(Vector3(1.0f, -1.0f, 0.0f), Vector3::Up()), Vector3(1.0f, 1.0f, 0.0f));
}

TEST(MathVector3, AngleIsUnsignedAndPreciseForSmallAngles) {
  EXPECT_FLOAT_EQ(Vector3::Angle(Vector3::Forward(), Vector3::Right()), 90.0f);
  EXPECT_FLOAT_EQ(Vector3::Angle(Vector3::Forward(), Vector3::Back()), 180.0f);
  EXPECT_FLOAT_EQ(Vector3::Angle(Vector3(2.0f, 0.0f, 0.0f), Vector3(1.0f, 1.0f, 0.0f)), 45.0f);
  // A zero vector has no direction, so the angle is defined as 0 from either side and no NaN comes
  // out.
  EXPECT_EQ(Vector3::Angle(Vector3::Zero(), Vector3::Right()), 0.0f);
  EXPECT_EQ(Vector3::Angle(Vector3::Right(), Vector3::Zero()), 0.0f);
  // acos(dot) would read 0 here: dot rounds to exactly 1 in float.
  EXPECT_NEAR(Vector3::Angle(Vector3::Right(), Vector3(1.0f, 1e-4f, 0.0f)), 1e-4f * Mathf::kRad2Deg, 1e-7f);
}

TEST(MathVector3, SignedAngleFollowsLeftHandedTurns) {
  EXPECT_FLOAT_EQ(Vector3::SignedAngle(Vector3::Forward(), Vector3::Right(), Vector3::Up()), 90.0f);
  EXPECT_FLOAT_EQ(Vector3::SignedAngle(Vector3::Forward(), Vector3::Left(), Vector3::Up()), -90.0f);
  // The sign depends on the axis: the same turn seen about the opposite axis is negative.
  EXPECT_FLOAT_EQ(Vector3::SignedAngle(Vector3::Forward(), Vector3::Right(), Vector3::Down()), -90.0f);
  EXPECT_FLOAT_EQ(Vector3::SignedAngle(Vector3::Forward(), Vector3::Down(), Vector3::Right()), 90.0f);
  EXPECT_FLOAT_EQ(Vector3::SignedAngle(Vector3::Right(), Vector3::Up(), Vector3::Forward()), 90.0f);
}

TEST(MathVector3, ComponentWiseHelpers) {
  const Vector3 a(1.0f, -5.0f, 3.0f);
  const Vector3 b(2.0f, -6.0f, 0.5f);
  EXPECT_EQ(Vector3::Scale(a, b), Vector3(2.0f, 30.0f, 1.5f));
  // Chosen per component, so the result can mix both inputs: x comes from a, y and z from b.
  EXPECT_EQ(Vector3::Min(a, b), Vector3(1.0f, -6.0f, 0.5f));
  EXPECT_EQ(Vector3::Max(a, b), Vector3(2.0f, -5.0f, 3.0f));
  EXPECT_FLOAT_EQ(Vector3::Dot(a, b), 2.0f + 30.0f + 1.5f);
  EXPECT_EQ(Vector3(Vector2(1.0f, 2.0f)), Vector3(1.0f, 2.0f, 0.0f));
  EXPECT_EQ(a.ToVector2(), Vector2(1.0f, -5.0f));
}

TEST(MathVector3, RotateTowardsLimitsTurnAndLength) {
  // Sine and cosine of 45 degrees, the components of a unit vector halfway between forward and
  // right.
  const float half = std::sqrt(0.5f);
  // 45 of the 90 degrees, and the length moves 2 -> 3 of the way to 4.
  EXPECT_EQ(Vector3::RotateTowards(Vector3::Forward() * 2.0f, Vector3::Right() * 4.0f, 45.0f, 1.0f),
            Vector3(half, 0.0f, half) * 3.0f);
  // Within both limits: lands on the target.
  EXPECT_EQ(Vector3::RotateTowards(Vector3::Forward(), Vector3::Right() * 2.0f, 90.0f, 5.0f),
            Vector3::Right() * 2.0f);
  // Opposite vectors still turn by the limit, in some plane.
  const Vector3 turned = Vector3::RotateTowards(Vector3::Forward(), Vector3::Back(), 90.0f, 0.0f);
  EXPECT_TRUE(IsFinite(turned));
  // Opposite vectors do not single out a plane to turn in, so only the angle and the length are
  // checked, not the direction.
  EXPECT_NEAR(Vector3::Angle(turned, Vector3::Forward()), 90.0f, 1e-3f);
  EXPECT_FLOAT_EQ(turned.Magnitude(), 1.0f);
  // A zero vector has no direction to turn: only the length moves.
  EXPECT_EQ(Vector3::RotateTowards(Vector3::Zero(), Vector3::Up() * 4.0f, 10.0f, 1.0f), Vector3::Up());
}

TEST(MathVector3, SmoothDampConvergesWithoutOvershoot) {
  const Vector3 target(10.0f, -5.0f, 2.0f);
  Vector3 position;
  Vector3 velocity;
  float previousDistance = Vector3::Distance(position, target);
  for (int frame = 0; frame < 600; ++frame) {
    // velocity is both read and written, and has to be carried from frame to frame. Resetting it
    // would restart the motion from rest each time.
    position = Vector3::SmoothDamp(position, target, velocity, 0.3f, 1.0f / 60.0f);
    const float distance = Vector3::Distance(position, target);
    // The distance may not grow in any frame beyond rounding, which catches an overshoot that
    // later settles back and would pass the final check.
    ASSERT_LE(distance, previousDistance + 1e-6f) << "frame " << frame;
    previousDistance = distance;
  }
  EXPECT_EQ(position, target);

  // Arriving fast, the spring would carry it far past: it stops on the target instead.
  velocity = target * 100.0f;
  // At this velocity one step of 0.1 s would cover ten times the distance to the target.
  EXPECT_EQ(Vector3::SmoothDamp(Vector3::Zero(), target, velocity, 0.3f, 0.1f), target);
  // The velocity must be cleared along with the stop, or the next call would carry the position
  // past the target.
  EXPECT_EQ(velocity, Vector3::Zero());
}

TEST(MathVector3, SmoothDampRespectsMaxSpeed) {
  const Vector3 target(100.0f, 0.0f, 0.0f);
  const float maxSpeed = 2.0f;
  const float deltaTime = 0.05f;
  Vector3 position;
  Vector3 velocity;
  for (int frame = 0; frame < 200; ++frame) {
    const Vector3 next = Vector3::SmoothDamp(position, target, velocity, 0.5f, deltaTime, maxSpeed);
    // At most 2 * 0.05 = 0.1 units per frame, with 0.1 percent of slack for rounding.
    ASSERT_LE(Vector3::Distance(next, position), maxSpeed * deltaTime * 1.001f) << "frame " << frame;
    position = next;
  }
  // 200 frames of 0.05 s at full speed would cover 20 units, so more than 15 shows the limit is
  // not throttling the motion too hard, and the target at 100 stays far off throughout.
  EXPECT_GT(position.x, 15.0f);  // ten seconds near full speed
}

TEST(MathVector2, BasicsMatchVector3Conventions) {
  EXPECT_EQ(Vector2(3.0f, 4.0f).Normalized(), Vector2(0.6f, 0.8f));
  EXPECT_EQ(Vector2(1e-6f, 0.0f).Normalized(), Vector2::Zero());
  EXPECT_FLOAT_EQ(Vector2::Distance(Vector2::One(), Vector2(4.0f, 5.0f)), 5.0f);
  EXPECT_FLOAT_EQ(Vector2::Dot(Vector2(1.0f, 2.0f), Vector2(3.0f, -4.0f)), -5.0f);
  EXPECT_EQ(Vector2::Scale(Vector2(2.0f, 3.0f), Vector2(-1.0f, 4.0f)), Vector2(-2.0f, 12.0f));
  EXPECT_EQ(Vector2(1.0f, 2.0f), Vector2(1.0f, 2.0f + 5e-6f));
  EXPECT_NE(Vector2(1.0f, 2.0f), Vector2(1.0f, 2.0f + 2e-5f));

  Vector2 v(1.0f, 1.0f);
  // Goes from (1, 1) to (2, 1), (6, 3), (6, 2) and ends at (3, 1).
  v += Vector2(1.0f, 0.0f);
  v *= 3.0f;
  v -= Vector2(0.0f, 1.0f);
  v /= 2.0f;
  EXPECT_EQ(v, Vector2(3.0f, 1.0f));
  EXPECT_EQ(-v + v * 2.0f - v / 1.0f, Vector2::Zero());
}

TEST(MathVector2, InterpolationAndLimits) {
  const Vector2 target(0.0f, 10.0f);
  EXPECT_EQ(Vector2::Lerp(Vector2::Zero(), target, 1.5f), target);
  EXPECT_EQ(Vector2::LerpUnclamped(Vector2::Zero(), target, 1.5f), Vector2(0.0f, 15.0f));
  EXPECT_EQ(Vector2::MoveTowards(Vector2::Zero(), target, 4.0f), Vector2(0.0f, 4.0f));
  EXPECT_EQ(Vector2::MoveTowards(Vector2::Zero(), target, 40.0f), target);
  // Length 10 is cut to 5 by halving, while the vector below, of length 0.5, is under the limit
  // and stays as it is.
  EXPECT_EQ(Vector2::ClampMagnitude(Vector2(6.0f, 8.0f), 5.0f), Vector2(3.0f, 4.0f));
  EXPECT_EQ(Vector2::ClampMagnitude(Vector2(0.3f, 0.4f), 5.0f), Vector2(0.3f, 0.4f));
  EXPECT_FLOAT_EQ(Vector2::Angle(Vector2::Up(), Vector2::Right()), 90.0f);
  // The angle carries no sign: this turn is 135 degrees clockwise and still reads as positive.
  EXPECT_FLOAT_EQ(Vector2::Angle(Vector2::Right(), Vector2(-1.0f, -1.0f)), 135.0f);
  EXPECT_EQ(Vector2::Angle(Vector2::Zero(), Vector2::Right()), 0.0f);
}

}  // namespace
}  // namespace platform
