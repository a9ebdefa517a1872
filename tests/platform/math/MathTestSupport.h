/*
 * Gives the math tests readable failure output and looser comparisons. gtest finds the PrintTo
 * overloads through the argument's namespace, so they must stay in platform beside the math types.
 * The two checks return an AssertionResult, which lets EXPECT_TRUE show the values and the
 * tolerance on failure.
 */
#pragma once
// gtest printers and tolerance checks shared by the math tests.
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>

#include "platform/math/Color.h"
#include "platform/math/Mathf.h"
#include "platform/math/Quaternion.h"
#include "platform/math/Vector2.h"
#include "platform/math/Vector3.h"

namespace platform {

inline void PrintTo(const Vector2& v, std::ostream* os) { *os << "(" << v.x << ", " << v.y << ")"; }
inline void PrintTo(const Vector3& v, std::ostream* os) {
  *os << "(" << v.x << ", " << v.y << ", " << v.z << ")";
}
inline void PrintTo(const Quaternion& q, std::ostream* os) {
  *os << "(" << q.x << ", " << q.y << ", " << q.z << ", " << q.w << ")";
}
inline void PrintTo(const Color& c, std::ostream* os) {
  *os << "(" << c.r << ", " << c.g << ", " << c.b << ", " << c.a << ")";
}

// False as soon as one component is infinite or NaN.
inline bool IsFinite(const Vector3& v) {
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}
inline bool IsFinite(const Quaternion& q) {
  return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
}

// Component-wise closeness with an explicit tolerance, for results looser than operator==.
inline testing::AssertionResult Near(const Vector3& actual, const Vector3& expected, float tolerance) {
  // The limit itself still passes. A NaN component fails, because its comparison is false.
  if (std::fabs(actual.x - expected.x) <= tolerance && std::fabs(actual.y - expected.y) <= tolerance &&
      std::fabs(actual.z - expected.z) <= tolerance) {
    return testing::AssertionSuccess();
  }
  return testing::AssertionFailure() << testing::PrintToString(actual) << " is not within " << tolerance
                                     << " of " << testing::PrintToString(expected);
}

// Two angles in degrees equal modulo 360.
inline testing::AssertionResult SameAngle(float actual, float expected, float tolerance) {
  // DeltaAngle measures the short way round, so 359 and 1 are 2 degrees apart and 0 and 360 are
  // equal.
  if (std::fabs(Mathf::DeltaAngle(actual, expected)) <= tolerance) return testing::AssertionSuccess();
  return testing::AssertionFailure() << actual << " is not within " << tolerance << " degrees of "
                                     << expected;
}

}  // namespace platform
