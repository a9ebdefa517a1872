#pragma once

#include <cassert>
#include <cmath>

#include "platform/math/Mathf.h"
#include "platform/math/Vector2.h"

namespace platform {

// 3D vector in the engine's left-handed space: +X right, +Y up, +Z forward, in metres.
struct Vector3 {
  // Squared distance under which two vectors compare equal and a vector counts as zero.
  static constexpr float kSqrTolerance = 1e-10f;

  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;

  constexpr Vector3() = default;
  constexpr Vector3(float x, float y, float z) : x(x), y(y), z(z) {}
  constexpr explicit Vector3(const Vector2& v) : x(v.x), y(v.y), z(0.0f) {}

  constexpr Vector2 ToVector2() const { return {x, y}; }

  static constexpr Vector3 Zero() { return {0.0f, 0.0f, 0.0f}; }
  static constexpr Vector3 One() { return {1.0f, 1.0f, 1.0f}; }
  static constexpr Vector3 Up() { return {0.0f, 1.0f, 0.0f}; }
  static constexpr Vector3 Down() { return {0.0f, -1.0f, 0.0f}; }
  static constexpr Vector3 Forward() { return {0.0f, 0.0f, 1.0f}; }
  static constexpr Vector3 Back() { return {0.0f, 0.0f, -1.0f}; }
  static constexpr Vector3 Right() { return {1.0f, 0.0f, 0.0f}; }
  static constexpr Vector3 Left() { return {-1.0f, 0.0f, 0.0f}; }

  // index must be 0, 1 or 2.
  constexpr float operator[](int index) const {
    assert(index >= 0 && index < 3);
    return index == 0 ? x : (index == 1 ? y : z);
  }
  constexpr float& operator[](int index) {
    assert(index >= 0 && index < 3);
    return index == 0 ? x : (index == 1 ? y : z);
  }

  constexpr float SqrMagnitude() const { return x * x + y * y + z * z; }
  float Magnitude() const { return std::sqrt(SqrMagnitude()); }
  constexpr bool IsZero() const { return SqrMagnitude() < kSqrTolerance; }
  bool IsFinite() const { return std::isfinite(x) && std::isfinite(y) && std::isfinite(z); }
  // Unit vector in the same direction, or zero for a (near-)zero vector.
  Vector3 Normalized() const;
  void Normalize() { *this = Normalized(); }

  constexpr Vector3& operator+=(const Vector3& other) {
    x += other.x;
    y += other.y;
    z += other.z;
    return *this;
  }
  constexpr Vector3& operator-=(const Vector3& other) {
    x -= other.x;
    y -= other.y;
    z -= other.z;
    return *this;
  }
  constexpr Vector3& operator*=(float scalar) {
    x *= scalar;
    y *= scalar;
    z *= scalar;
    return *this;
  }
  constexpr Vector3& operator/=(float scalar) {
    x /= scalar;
    y /= scalar;
    z /= scalar;
    return *this;
  }

  static constexpr float Dot(const Vector3& a, const Vector3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
  // In this left-handed space Cross(Right, Up) == Forward.
  static constexpr Vector3 Cross(const Vector3& a, const Vector3& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
  }
  static float Distance(const Vector3& a, const Vector3& b);
  static constexpr Vector3 LerpUnclamped(const Vector3& a, const Vector3& b, float t);
  static constexpr Vector3 Lerp(const Vector3& a, const Vector3& b, float t);
  // Steps toward target by at most maxDistanceDelta without overshooting.
  static Vector3 MoveTowards(const Vector3& current, const Vector3& target, float maxDistanceDelta);
  static Vector3 ClampMagnitude(const Vector3& vector, float maxLength);
  // Component of vector along onNormal (any length); zero when onNormal is zero.
  static Vector3 Project(const Vector3& vector, const Vector3& onNormal);
  static Vector3 ProjectOnPlane(const Vector3& vector, const Vector3& planeNormal);
  // Mirrors inDirection off the plane with unit normal inNormal.
  static constexpr Vector3 Reflect(const Vector3& inDirection, const Vector3& inNormal);
  // Unsigned angle in degrees, [0, 180]; 0 when either vector is zero.
  static float Angle(const Vector3& from, const Vector3& to);
  // Angle in degrees, signed like Quaternion::AngleAxis turns about axis: SignedAngle(Forward, Right, Up)
  // == 90.
  static float SignedAngle(const Vector3& from, const Vector3& to, const Vector3& axis);
  static constexpr Vector3 Scale(const Vector3& a, const Vector3& b) {
    return {a.x * b.x, a.y * b.y, a.z * b.z};
  }
  static constexpr Vector3 Min(const Vector3& a, const Vector3& b);
  static constexpr Vector3 Max(const Vector3& a, const Vector3& b);
  // Turns current's direction toward target's by at most maxDegreesDelta and moves its length toward
  // target's by at most maxMagnitudeDelta. Zero vectors fall back to MoveTowards.
  static Vector3 RotateTowards(const Vector3& current, const Vector3& target, float maxDegreesDelta,
                               float maxMagnitudeDelta);
  // Vector form of Mathf::SmoothDamp; maxSpeed limits the length of the velocity.
  static Vector3 SmoothDamp(const Vector3& current, const Vector3& target, Vector3& velocity,
                            float smoothTime, float deltaTime, float maxSpeed = Mathf::kInfinity);
};

constexpr Vector3 operator+(const Vector3& a, const Vector3& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
constexpr Vector3 operator-(const Vector3& a, const Vector3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
constexpr Vector3 operator-(const Vector3& v) { return {-v.x, -v.y, -v.z}; }
constexpr Vector3 operator*(const Vector3& v, float scalar) {
  return {v.x * scalar, v.y * scalar, v.z * scalar};
}
constexpr Vector3 operator*(float scalar, const Vector3& v) { return v * scalar; }
constexpr Vector3 operator/(const Vector3& v, float scalar) {
  return {v.x / scalar, v.y / scalar, v.z / scalar};
}
constexpr bool operator==(const Vector3& a, const Vector3& b) { return (a - b).IsZero(); }
constexpr bool operator!=(const Vector3& a, const Vector3& b) { return !(a == b); }

inline Vector3 Vector3::Normalized() const {
  const float sqrMagnitude = SqrMagnitude();
  if (sqrMagnitude < kSqrTolerance) return Zero();
  return *this / std::sqrt(sqrMagnitude);
}

inline float Vector3::Distance(const Vector3& a, const Vector3& b) { return (a - b).Magnitude(); }

constexpr Vector3 Vector3::LerpUnclamped(const Vector3& a, const Vector3& b, float t) {
  return a + (b - a) * t;
}

constexpr Vector3 Vector3::Lerp(const Vector3& a, const Vector3& b, float t) {
  return LerpUnclamped(a, b, Mathf::Clamp01(t));
}

inline Vector3 Vector3::MoveTowards(const Vector3& current, const Vector3& target, float maxDistanceDelta) {
  const Vector3 delta = target - current;
  const float sqrDistance = delta.SqrMagnitude();
  if (sqrDistance == 0.0f ||
      (maxDistanceDelta >= 0.0f && sqrDistance <= maxDistanceDelta * maxDistanceDelta)) {
    return target;
  }
  return current + delta * (maxDistanceDelta / std::sqrt(sqrDistance));
}

inline Vector3 Vector3::ClampMagnitude(const Vector3& vector, float maxLength) {
  const float sqrMagnitude = vector.SqrMagnitude();
  if (sqrMagnitude <= maxLength * maxLength) return vector;
  return vector * (maxLength / std::sqrt(sqrMagnitude));
}

inline Vector3 Vector3::Project(const Vector3& vector, const Vector3& onNormal) {
  const float sqrMagnitude = onNormal.SqrMagnitude();
  if (sqrMagnitude < kSqrTolerance) return Zero();
  return onNormal * (Dot(vector, onNormal) / sqrMagnitude);
}

inline Vector3 Vector3::ProjectOnPlane(const Vector3& vector, const Vector3& planeNormal) {
  return vector - Project(vector, planeNormal);
}

constexpr Vector3 Vector3::Reflect(const Vector3& inDirection, const Vector3& inNormal) {
  return inDirection - inNormal * (2.0f * Dot(inNormal, inDirection));
}

constexpr Vector3 Vector3::Min(const Vector3& a, const Vector3& b) {
  return {a.x < b.x ? a.x : b.x, a.y < b.y ? a.y : b.y, a.z < b.z ? a.z : b.z};
}

constexpr Vector3 Vector3::Max(const Vector3& a, const Vector3& b) {
  return {a.x > b.x ? a.x : b.x, a.y > b.y ? a.y : b.y, a.z > b.z ? a.z : b.z};
}

}  // namespace platform
