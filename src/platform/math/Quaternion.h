#pragma once

#include <cmath>

#include "platform/math/Vector3.h"

namespace platform {

// Rotation as a unit quaternion. A positive angle about an axis turns the way the left-handed rule
// gives: AngleAxis(90, Up) * Forward == Right, AngleAxis(90, Right) * Forward == Down,
// AngleAxis(90, Forward) * Right == Up. Angles are in degrees.
struct Quaternion {
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;
  float w = 1.0f;

  // Default-constructs to the identity, not the zero quaternion.
  constexpr Quaternion() = default;
  constexpr Quaternion(float x, float y, float z, float w) : x(x), y(y), z(z), w(w) {}

  static constexpr Quaternion Identity() { return {0.0f, 0.0f, 0.0f, 1.0f}; }
  // A zero axis gives the identity.
  static Quaternion AngleAxis(float degrees, const Vector3& axis);
  // Rotates about Z, then X, then Y: Euler(x, y, z) == AngleAxis(y, Up) * AngleAxis(x, Right) * AngleAxis(z,
  // Forward).
  static Quaternion Euler(float x, float y, float z);
  static Quaternion Euler(const Vector3& degrees) { return Euler(degrees.x, degrees.y, degrees.z); }
  // Inverse of Euler with each component in [0, 360). X (pitch) reads back within 90 of 0; at
  // +-90 pitch the whole turn about the vertical goes into y and z reads 0.
  Vector3 EulerAngles() const;
  // Maps +Z to forward with +Y as close to up as possible. A zero forward gives the identity; a
  // forward parallel to up falls back to another up rather than producing NaN.
  static Quaternion LookRotation(const Vector3& forward, const Vector3& up = Vector3::Up());
  // Shortest rotation taking the direction of from onto the direction of to.
  static Quaternion FromToRotation(const Vector3& from, const Vector3& to);
  // Identity for the zero quaternion.
  static Quaternion Inverse(const Quaternion& rotation);
  // Identity for the zero quaternion.
  Quaternion Normalized() const;

  static constexpr float Dot(const Quaternion& a, const Quaternion& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
  }
  // Angle in degrees, [0, 180], of the rotation between a and b.
  static float Angle(const Quaternion& a, const Quaternion& b);
  // Spherical interpolation along the shorter arc; t is clamped to [0, 1].
  static Quaternion Slerp(const Quaternion& a, const Quaternion& b, float t);
  static Quaternion SlerpUnclamped(const Quaternion& a, const Quaternion& b, float t);
  // Normalised linear interpolation along the shorter arc: cheaper than Slerp, not constant speed.
  static Quaternion Lerp(const Quaternion& a, const Quaternion& b, float t);
  static Quaternion LerpUnclamped(const Quaternion& a, const Quaternion& b, float t);
  // Turns from toward to by at most maxDegreesDelta without overshooting.
  static Quaternion RotateTowards(const Quaternion& from, const Quaternion& to, float maxDegreesDelta);
  // degrees in [0, 360] about a unit axis; the identity reports 0 about Right.
  void ToAngleAxis(float& degrees, Vector3& axis) const;
};

// (a * b) applies b first, then a.
constexpr Quaternion operator*(const Quaternion& a, const Quaternion& b) {
  return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
          a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}

// Rotates v; rotation must be unit length.
constexpr Vector3 operator*(const Quaternion& rotation, const Vector3& v) {
  const Vector3 axis(rotation.x, rotation.y, rotation.z);
  const Vector3 t = Vector3::Cross(axis, v) * 2.0f;
  return v + t * rotation.w + Vector3::Cross(axis, t);
}

// Same rotation: q and -q compare equal.
inline bool operator==(const Quaternion& a, const Quaternion& b) {
  return std::fabs(Quaternion::Dot(a, b)) > 1.0f - 1e-6f;
}
inline bool operator!=(const Quaternion& a, const Quaternion& b) { return !(a == b); }

}  // namespace platform
