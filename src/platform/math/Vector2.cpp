#include "platform/math/Vector2.h"

#include <cmath>

#include "platform/math/Mathf.h"

namespace platform {

float Vector2::Angle(const Vector2& from, const Vector2& to) {
  if (from.SqrMagnitude() < kSqrTolerance || to.SqrMagnitude() < kSqrTolerance) return 0.0f;
  // atan2 of cross and dot keeps precision for nearly parallel vectors, where acos does not.
  const float cross = from.x * to.y - from.y * to.x;
  return std::atan2(std::fabs(cross), Dot(from, to)) * Mathf::kRad2Deg;
}

}  // namespace platform
