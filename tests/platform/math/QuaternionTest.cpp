/*
 * Checks rotations mostly by turning known vectors and comparing where they land, which pins the
 * sign of an angle, the order of products and the order of Euler turns without tying the tests to
 * raw components. The vector comparisons allow a small distance, and two quaternions compare equal
 * when they differ only in overall sign. AngleAxis and Euler are tested early and then serve as
 * references for look rotations, inverses and interpolation, so a fault in either shows up in many
 * tests at once. Each test builds its own values, so they can run in any order.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "MathTestSupport.h"
#include "platform/math/Quaternion.h"
#include "platform/math/Vector3.h"

namespace platform {
namespace {

// Flipping all four components leaves the rotation unchanged, because the sign enters twice when a
// vector is rotated and cancels. The tests use this to feed in the other representation of the
// same rotation.
Quaternion Negated(const Quaternion& q) { return {-q.x, -q.y, -q.z, -q.w}; }

TEST(MathQuaternion, PositiveAnglesTurnTheLeftHandedWay) {
  struct Case {
    float degrees;
    Vector3 axis;
    Vector3 input;
    Vector3 expected;
  };
  const Case cases[] = {
      {90.0f, Vector3::Up(), Vector3::Forward(), Vector3::Right()},
      {90.0f, Vector3::Right(), Vector3::Forward(), Vector3::Down()},
      {90.0f, Vector3::Forward(), Vector3::Right(), Vector3::Up()},
      {-90.0f, Vector3::Up(), Vector3::Forward(), Vector3::Left()},
      {90.0f, Vector3::Up() * 7.0f, Vector3::Right(), Vector3::Back()},  // axis length ignored
      {180.0f, Vector3::Right(), Vector3::Up(), Vector3::Down()},
      {120.0f, Vector3::One(), Vector3::Right(), Vector3::Up()},  // cycles the axes
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Quaternion::AngleAxis(c.degrees, c.axis) * c.input, c.expected)
        << c.degrees << " about " << testing::PrintToString(c.axis);
  }
  // A zero axis gives no direction to turn about, so the 45 degrees are dropped and the result is
  // the identity.
  EXPECT_EQ(Quaternion::AngleAxis(45.0f, Vector3::Zero()), Quaternion::Identity());
  EXPECT_EQ(Quaternion() * Vector3(1.0f, 2.0f, 3.0f), Vector3(1.0f, 2.0f, 3.0f));
}

TEST(MathQuaternion, ProductAppliesRightOperandFirst) {
  const Quaternion yaw = Quaternion::AngleAxis(90.0f, Vector3::Up());
  const Quaternion pitch = Quaternion::AngleAxis(90.0f, Vector3::Right());
  // Pitch takes forward to down, which yaw leaves alone; the other order ends at right.
  EXPECT_EQ((yaw * pitch) * Vector3::Forward(), Vector3::Down());
  // Here yaw runs first and takes forward to right, which lies on the pitch axis and so stays put.
  EXPECT_EQ((pitch * yaw) * Vector3::Forward(), Vector3::Right());
  EXPECT_EQ((yaw * pitch) * Vector3::Forward(), yaw * (pitch * Vector3::Forward()));
}

// Tracing the rows: with (90, 90, 0), right lies on the X axis and is untouched until yaw takes it
// to back. With (0, 90, 90), Z takes right to up, which yaw leaves alone. With (90, 0, 90), Z
// takes right to up and X then takes up to forward.
TEST(MathQuaternion, EulerAppliesZThenXThenY) {
  struct Case {
    Vector3 euler;
    Vector3 input;
    Vector3 expected;
  };
  // Each expectation differs from what the other orders would give.
  const Case cases[] = {
      {{90.0f, 90.0f, 0.0f},
       Vector3::Forward(),
       Vector3::Down()},  // X first: Y yawing after would give Right
      {{90.0f, 90.0f, 0.0f}, Vector3::Right(), Vector3::Back()},
      {{0.0f, 90.0f, 90.0f}, Vector3::Right(), Vector3::Up()},       // Z before Y
      {{90.0f, 0.0f, 90.0f}, Vector3::Right(), Vector3::Forward()},  // Z before X
      {{0.0f, 0.0f, 0.0f}, Vector3::Forward(), Vector3::Forward()},
  };
  for (const Case& c : cases) {
    const Quaternion q = Quaternion::Euler(c.euler);
    EXPECT_EQ(q * c.input, c.expected) << testing::PrintToString(c.euler);
    // The vector overload and the three-float overload must build the same rotation, so a change
    // of order in one has to be made in both.
    EXPECT_EQ(q, Quaternion::Euler(c.euler.x, c.euler.y, c.euler.z));
  }
}

TEST(MathQuaternion, EulerAnglesReadBackInZeroTo360) {
  struct Case {
    Vector3 input;
    Vector3 expected;
  };
  // A pitch of 100 and the triple (80, 180, 180) are the same rotation, and the reading picks the
  // one with pitch within 90 of level. At vertical pitch yaw and roll turn about the same line, so
  // only their combination survives: 30 - 20 = 10 at +90, and 30 + 20 = 50 at -90, where the pitch
  // itself reads as 270. Roll is then reported as 0.
  const Case cases[] = {
      {{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}},
      {{10.0f, 20.0f, 30.0f}, {10.0f, 20.0f, 30.0f}},
      {{-10.0f, 0.0f, 0.0f}, {350.0f, 0.0f, 0.0f}},
      {{0.0f, -90.0f, 0.0f}, {0.0f, 270.0f, 0.0f}},
      {{45.0f, 180.0f, -45.0f}, {45.0f, 180.0f, 315.0f}},
      {{390.0f, 720.0f, -360.0f}, {30.0f, 0.0f, 0.0f}},
      {{-30.0f, 200.0f, 170.0f}, {330.0f, 200.0f, 170.0f}},
      {{100.0f, 0.0f, 0.0f}, {80.0f, 180.0f, 180.0f}},  // pitch past vertical flips yaw and roll
      {{89.0f, 45.0f, 10.0f}, {89.0f, 45.0f, 10.0f}},
      // At +-90 pitch the vertical turn all reads back as yaw.
      {{90.0f, 30.0f, 0.0f}, {90.0f, 30.0f, 0.0f}},
      {{90.0f, 30.0f, 20.0f}, {90.0f, 10.0f, 0.0f}},
      {{-90.0f, 30.0f, 20.0f}, {270.0f, 50.0f, 0.0f}},
  };
  for (const Case& c : cases) {
    const Vector3 angles = Quaternion::Euler(c.input).EulerAngles();
    SCOPED_TRACE(testing::PrintToString(c.input));
    for (int i = 0; i < 3; ++i) {
      // The half-open range is checked apart from the value, so a reading of exactly 360 fails
      // even where 0 is expected.
      EXPECT_GE(angles[i], 0.0f);
      EXPECT_LT(angles[i], 360.0f);
      EXPECT_TRUE(SameAngle(angles[i], c.expected[i], 2e-3f)) << "component " << i;
    }
  }
}

TEST(MathQuaternion, EulerRoundTripPreservesTheRotation) {
  // Includes pitches a hair off vertical, where yaw and roll are ill-conditioned.
  const Vector3 inputs[] = {{12.0f, 34.0f, 56.0f},       {-75.0f, 310.0f, 95.0f}, {89.9995f, 30.0f, 20.0f},
                            {-89.9999f, 123.0f, -45.0f}, {90.0f, 250.0f, 60.0f},  {179.0f, 1.0f, 359.0f}};
  for (const Vector3& input : inputs) {
    const Quaternion q = Quaternion::Euler(input);
    // The rotations are compared, not the angles, since a different triple may come back: (179, 1,
    // 359) is the same rotation as (1, 181, 179).
    const Quaternion back = Quaternion::Euler(q.EulerAngles());
    SCOPED_TRACE(testing::PrintToString(input));
    EXPECT_NEAR(Quaternion::Angle(q, back), 0.0f, 1e-3f);
    // Forward and up together fix a rotation completely, so an error in roll, which forward alone
    // would hide, is caught by the up check.
    EXPECT_EQ(back * Vector3::Forward(), q * Vector3::Forward());
    EXPECT_EQ(back * Vector3::Up(), q * Vector3::Up());
  }
}

TEST(MathQuaternion, LookRotationMapsForwardAndKeepsUpClose) {
  const Vector3 diagonal = Vector3(1.0f, 0.0f, 1.0f).Normalized();
  // The direction need not be unit length: (3, 0, 3) gives the same 45 degree yaw as its
  // normalised form.
  const Quaternion flat = Quaternion::LookRotation(Vector3(3.0f, 0.0f, 3.0f));
  EXPECT_EQ(flat * Vector3::Forward(), diagonal);
  EXPECT_EQ(flat * Vector3::Up(), Vector3::Up());
  EXPECT_EQ(flat, Quaternion::AngleAxis(45.0f, Vector3::Up()));

  // Looking up at 45 degrees: up tips back to stay perpendicular.
  const Quaternion raised = Quaternion::LookRotation(Vector3(0.0f, 1.0f, 1.0f));
  EXPECT_EQ(raised * Vector3::Forward(), Vector3(0.0f, 1.0f, 1.0f).Normalized());
  // Perpendicular to the view direction, as the dot product of (0, 1, 1) and (0, 1, -1) is 1 - 1 =
  // 0, and the closest such direction to world up.
  EXPECT_EQ(raised * Vector3::Up(), Vector3(0.0f, 1.0f, -1.0f).Normalized());
  EXPECT_EQ(raised * Vector3::Right(), Vector3::Right());

  // A custom up rolls the result.
  const Quaternion rolled = Quaternion::LookRotation(Vector3::Forward(), Vector3::Right());
  EXPECT_EQ(rolled * Vector3::Up(), Vector3::Right());
  EXPECT_EQ(rolled * Vector3::Forward(), Vector3::Forward());

  // Behind: a half turn about up, not a flip upside down.
  const Quaternion behind = Quaternion::LookRotation(Vector3::Back());
  EXPECT_EQ(behind * Vector3::Up(), Vector3::Up());
  EXPECT_EQ(behind * Vector3::Forward(), Vector3::Back());
}

TEST(MathQuaternion, LookRotationDegenerateInputsStayFinite) {
  EXPECT_EQ(Quaternion::LookRotation(Vector3::Zero()), Quaternion::Identity());
  // A length of 1e-7 counts as no direction, just like the exact zero above, so noise is not blown
  // up into an arbitrary heading.
  EXPECT_EQ(Quaternion::LookRotation(Vector3(1e-7f, 0.0f, 0.0f)), Quaternion::Identity());
  // In these rows forward is parallel or opposite to up, or up is zero. The cross product of the
  // two then vanishes and gives no right axis, so another one has to be chosen.
  const struct {
    Vector3 forward;
    Vector3 up;
  } cases[] = {{Vector3::Up(), Vector3::Up()},
               {Vector3::Down(), Vector3::Up()},
               {Vector3::Right(), Vector3::Right()},
               {Vector3(0.0f, 5.0f, 0.0f), Vector3(0.0f, -2.0f, 0.0f)},
               {Vector3::Forward(), Vector3::Zero()}};
  for (const auto& c : cases) {
    const Quaternion q = Quaternion::LookRotation(c.forward, c.up);
    SCOPED_TRACE(testing::PrintToString(c.forward));
    // ASSERT ends the test at the first non-finite result, before the checks below add failures
    // that say nothing more.
    ASSERT_TRUE(IsFinite(q));
    // The dot product of a quaternion with itself is its squared length, so this requires a unit
    // quaternion.
    EXPECT_NEAR(Quaternion::Dot(q, q), 1.0f, 1e-5f);
    EXPECT_EQ(q * Vector3::Forward(), c.forward.Normalized());
  }
  // Straight up or down is a pure pitch, keeping right.
  EXPECT_EQ(Quaternion::LookRotation(Vector3::Up()) * Vector3::Right(), Vector3::Right());
  EXPECT_EQ(Quaternion::LookRotation(Vector3::Down()) * Vector3::Right(), Vector3::Right());
}

TEST(MathQuaternion, FromToRotation) {
  EXPECT_EQ(Quaternion::FromToRotation(Vector3::Forward(), Vector3::Right()) * Vector3::Forward(),
            Vector3::Right());
  const Vector3 from(1.0f, 2.0f, 3.0f);
  const Vector3 to(-4.0f, 0.5f, 2.0f);
  // A rotation keeps length, while these vectors are sqrt(14) and 4.5 long, so only their
  // directions can be compared.
  EXPECT_EQ(Quaternion::FromToRotation(from, to) * from.Normalized(), to.Normalized());
  // The turn must be the shortest one, with no extra twist about the target: its angle equals the
  // angle between the vectors, about 79.7 degrees.
  EXPECT_NEAR(Quaternion::Angle(Quaternion::Identity(), Quaternion::FromToRotation(from, to)),
              Vector3::Angle(from, to), 1e-3f);
  // Parallel vectors of different length need no turn, and a zero vector has no direction to turn
  // from. Both give the identity.
  EXPECT_EQ(Quaternion::FromToRotation(from, from * 3.0f), Quaternion::Identity());
  EXPECT_EQ(Quaternion::FromToRotation(Vector3::Zero(), to), Quaternion::Identity());
  for (const Vector3& axis : {Vector3::Right(), Vector3::Up(), Vector3(0.3f, -0.2f, 0.9f)}) {
    // For opposite vectors the cross product is zero and any perpendicular axis gives a valid half
    // turn. The test therefore checks where the vector lands and not which axis was picked.
    const Quaternion flip = Quaternion::FromToRotation(axis, -axis);
    ASSERT_TRUE(IsFinite(flip));
    EXPECT_EQ(flip * axis.Normalized(), -axis.Normalized());
  }
}

TEST(MathQuaternion, InverseUndoesTheRotation) {
  const Quaternion q = Quaternion::Euler(30.0f, -60.0f, 15.0f);
  const Vector3 v(1.0f, -2.0f, 0.5f);
  EXPECT_EQ(Quaternion::Inverse(q) * (q * v), v);
  EXPECT_EQ(q * Quaternion::Inverse(q), Quaternion::Identity());
  // Non-unit input: inverse is conjugate over squared length.
  const Quaternion doubled(0.0f, 0.0f, 0.0f, 2.0f);
  // Squared length is 4, so w becomes 2 / 4 = 0.5. Taking the conjugate alone would leave it at 2.
  EXPECT_FLOAT_EQ(Quaternion::Inverse(doubled).w, 0.5f);
  // A zero quaternion has no inverse and no direction, so both calls fall back to the identity
  // where a plain division would give NaN.
  EXPECT_EQ(Quaternion::Inverse(Quaternion(0.0f, 0.0f, 0.0f, 0.0f)), Quaternion::Identity());
  EXPECT_EQ(Quaternion(0.0f, 0.0f, 0.0f, 0.0f).Normalized(), Quaternion::Identity());
  // Length is sqrt(9 + 16) = 5, which gives 3 / 5 and 4 / 5.
  const Quaternion n = Quaternion(0.0f, 3.0f, 0.0f, 4.0f).Normalized();
  EXPECT_FLOAT_EQ(n.y, 0.6f);
  EXPECT_FLOAT_EQ(n.w, 0.8f);
}

TEST(MathQuaternion, EqualityAndAngleIgnoreDoubleCover) {
  const Quaternion q = Quaternion::AngleAxis(70.0f, Vector3(1.0f, 1.0f, 0.0f));
  EXPECT_EQ(q, Negated(q));
  EXPECT_NE(q, Quaternion::Identity());
  EXPECT_NEAR(Quaternion::Angle(q, Negated(q)), 0.0f, 1e-4f);
  EXPECT_NEAR(Quaternion::Angle(Quaternion::Identity(), q), 70.0f, 1e-4f);
  // The angle is that of the shorter way round, so 270 degrees reads as 90.
  EXPECT_NEAR(Quaternion::Angle(Quaternion::Identity(), Quaternion::AngleAxis(270.0f, Vector3::Up())), 90.0f,
              1e-4f);
  // acos(dot) would lose this entirely.
  EXPECT_NEAR(Quaternion::Angle(Quaternion::Identity(), Quaternion::AngleAxis(0.01f, Vector3::Up())), 0.01f,
              1e-5f);
  // The identity is (0, 0, 0, 1), so the dot product leaves just w, the cosine of half the 70
  // degree angle.
  EXPECT_FLOAT_EQ(Quaternion::Dot(Quaternion::Identity(), q), q.w);
}

TEST(MathQuaternion, SlerpMidpointsClampingAndShortestArc) {
  const Quaternion a = Quaternion::Identity();
  const Quaternion b = Quaternion::AngleAxis(90.0f, Vector3::Up());
  const Quaternion eighth = Quaternion::AngleAxis(45.0f, Vector3::Up());
  EXPECT_EQ(Quaternion::Slerp(a, b, 0.5f), eighth);
  EXPECT_EQ(Quaternion::Slerp(a, b, 0.5f) * Vector3::Forward(), eighth * Vector3::Forward());
  // A quarter of the way along 90 degrees must be 22.5. The midpoint alone would not show uneven
  // speed, as a normalised linear blend also hits 45 there.
  EXPECT_NEAR(Quaternion::Angle(a, Quaternion::Slerp(a, b, 0.25f)), 22.5f, 1e-3f);  // constant speed
  // The clamped form holds t to 0..1 and so stops at the ends. The unclamped one goes on at the
  // same rate: t = 2 is a half turn, t = -1 a quarter turn backwards.
  EXPECT_EQ(Quaternion::Slerp(a, b, -1.0f), a);
  EXPECT_EQ(Quaternion::Slerp(a, b, 2.0f), b);
  EXPECT_EQ(Quaternion::SlerpUnclamped(a, b, 2.0f) * Vector3::Forward(), Vector3::Back());
  EXPECT_EQ(Quaternion::SlerpUnclamped(a, b, -1.0f) * Vector3::Forward(), Vector3::Left());
  // The negated end is the same rotation: still the 45 degree midpoint.
  EXPECT_EQ(Quaternion::Slerp(a, Negated(b), 0.5f), eighth);
  // 270 one way is 90 the other: the shorter arc passes -45.
  EXPECT_EQ(Quaternion::Slerp(a, Quaternion::AngleAxis(270.0f, Vector3::Up()), 0.5f),
            Quaternion::AngleAxis(-45.0f, Vector3::Up()));
  // Nearly equal ends take the linear path without dividing by ~0.
  const Quaternion close = Quaternion::AngleAxis(0.001f, Vector3::Right());
  EXPECT_TRUE(IsFinite(Quaternion::Slerp(a, close, 0.5f)));
  EXPECT_NEAR(Quaternion::Angle(a, Quaternion::Slerp(a, close, 0.5f)), 0.0005f, 1e-4f);
}

TEST(MathQuaternion, NormalisedLerp) {
  const Quaternion a = Quaternion::Identity();
  const Quaternion b = Quaternion::AngleAxis(90.0f, Vector3::Up());
  const Quaternion mid = Quaternion::Lerp(a, b, 0.5f);
  // Blending the components linearly cuts inside the unit sphere: the raw midpoint has squared
  // length (1 + cos 45) / 2, about 0.854. Without the final normalisation this check fails.
  EXPECT_NEAR(Quaternion::Dot(mid, mid), 1.0f, 1e-6f);
  EXPECT_EQ(mid, Quaternion::AngleAxis(45.0f, Vector3::Up()));
  // The negated end must be flipped back before blending, or the path would take the long way
  // round.
  EXPECT_EQ(Quaternion::Lerp(a, Negated(b), 0.5f), mid);
  EXPECT_EQ(Quaternion::Lerp(a, b, 3.0f), b);
  EXPECT_EQ(Quaternion::Lerp(a, b, -3.0f), a);
  // Unclamped at t = 2: (-1, 2) weights give (0, sqrt2, 0, sqrt2 - 1), about 147.35 degrees.
  EXPECT_NEAR(Quaternion::Angle(a, Quaternion::LerpUnclamped(a, b, 2.0f)), 147.35f, 0.01f);
}

TEST(MathQuaternion, RotateTowardsStopsAtTheTarget) {
  const Quaternion from = Quaternion::Identity();
  const Quaternion to = Quaternion::AngleAxis(90.0f, Vector3::Up());
  EXPECT_EQ(Quaternion::RotateTowards(from, to, 30.0f), Quaternion::AngleAxis(30.0f, Vector3::Up()));
  EXPECT_NEAR(Quaternion::Angle(from, Quaternion::RotateTowards(from, to, 30.0f)), 30.0f, 1e-3f);
  // A limit of 100 exceeds the 90 that remain, so the result is the target with no overshoot. The
  // next check starts on the target, where there is no angle left to divide by.
  EXPECT_EQ(Quaternion::RotateTowards(from, to, 100.0f), to);
  EXPECT_EQ(Quaternion::RotateTowards(to, to, 5.0f), to);
  Quaternion current = from;
  // Three steps reach 75 degrees, and the fourth has only 15 left, less than its limit of 25.
  for (int i = 0; i < 4; ++i) current = Quaternion::RotateTowards(current, to, 25.0f);
  EXPECT_EQ(current, to);
}

TEST(MathQuaternion, ToAngleAxis) {
  float degrees = 0.0f;
  Vector3 axis;
  Quaternion::AngleAxis(30.0f, Vector3(1.0f, 1.0f, 0.0f)).ToAngleAxis(degrees, axis);
  EXPECT_NEAR(degrees, 30.0f, 1e-4f);
  EXPECT_EQ(axis, Vector3(1.0f, 1.0f, 0.0f).Normalized());

  Quaternion::AngleAxis(-90.0f, Vector3::Up()).ToAngleAxis(degrees, axis);
  // The same turn can be written as -90 or 270 about up, or 90 about down, so the rotation is
  // rebuilt and compared instead of fixing one form.
  EXPECT_EQ(Quaternion::AngleAxis(degrees, axis), Quaternion::AngleAxis(-90.0f, Vector3::Up()));

  // No rotation means no defined axis. The outputs are still written: angle 0 and right as a
  // usable unit axis, replacing the values left by the previous call.
  Quaternion::Identity().ToAngleAxis(degrees, axis);
  EXPECT_EQ(degrees, 0.0f);
  EXPECT_EQ(axis, Vector3::Right());
}

}  // namespace
}  // namespace platform
