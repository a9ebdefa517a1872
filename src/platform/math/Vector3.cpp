#include "platform/math/Vector3.h"

#include <cmath>

#include "platform/math/Mathf.h"

namespace platform {

float Vector3::Angle(const Vector3& from, const Vector3& to) {
  if (from.IsZero() || to.IsZero()) return 0.0f;
  // atan2 of |cross| and dot keeps precision for nearly parallel vectors, where acos does not.
  return std::atan2(Cross(from, to).Magnitude(), Dot(from, to)) * Mathf::kRad2Deg;
}

float Vector3::SignedAngle(const Vector3& from, const Vector3& to, const Vector3& axis) {
  return Angle(from, to) * Mathf::Sign(Dot(axis, Cross(from, to)));
}

Vector3 Vector3::RotateTowards(const Vector3& current, const Vector3& target, float maxDegreesDelta,
                               float maxMagnitudeDelta) {
  if (current.IsZero() || target.IsZero()) return MoveTowards(current, target, maxMagnitudeDelta);
  const float currentMagnitude = current.Magnitude();
  const float targetMagnitude = target.Magnitude();
  const Vector3 from = current / currentMagnitude;
  const Vector3 to = target / targetMagnitude;
  const float magnitude = Mathf::MoveTowards(currentMagnitude, targetMagnitude, maxMagnitudeDelta);
  if (Angle(from, to) <= maxDegreesDelta) return to * magnitude;

  // Rotate within the plane of from and to, using the component of `to` perpendicular to `from`.
  Vector3 perpendicular = to - from * Dot(from, to);
  if (perpendicular.IsZero()) {
    if (Dot(from, to) > 0.0f) return to * magnitude;  // already aligned within tolerance
    // Opposite directions: every plane through from works, pick one deterministically.
    perpendicular = Cross(from, Up());
    if (perpendicular.IsZero()) perpendicular = Cross(from, Right());
  }
  perpendicular.Normalize();
  const float radians = maxDegreesDelta * Mathf::kDeg2Rad;
  return (from * std::cos(radians) + perpendicular * std::sin(radians)) * magnitude;
}

Vector3 Vector3::SmoothDamp(const Vector3& current, const Vector3& target, Vector3& velocity,
                            float smoothTime, float deltaTime, float maxSpeed) {
  smoothTime = std::fmax(0.0001f, smoothTime);
  const float omega = 2.0f / smoothTime;
  const float x = omega * deltaTime;
  // Same exp(-x) approximation as Mathf::SmoothDamp.
  const float decay = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
  const Vector3 change = ClampMagnitude(current - target, maxSpeed * smoothTime);
  const Vector3 clampedTarget = current - change;
  const Vector3 temp = (velocity + change * omega) * deltaTime;
  velocity = (velocity - temp * omega) * decay;
  Vector3 output = clampedTarget + (change + temp) * decay;
  if (Dot(target - current, output - target) > 0.0f) {
    output = target;
    velocity = Zero();
  }
  return output;
}

}  // namespace platform
