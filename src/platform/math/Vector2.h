/*
 * Stores a 2D vector as two floats and does its arithmetic by value, with the short operations
 * inline so they need no call into a source file. Equality and normalizing share one squared
 * tolerance, so a vector that compares equal to zero also normalizes to zero. Members whose bodies
 * use the free operators are only declared in the struct and are defined after those operators,
 * which must be declared before they can be found.
 */
#pragma once

#include <cmath>

#include "platform/math/Mathf.h"

namespace platform {

// 2D vector for screen-space and planar maths (+X right, +Y up).
struct Vector2 {
  // Squared distance under which two vectors compare equal and a vector counts as zero.
  static constexpr float kSqrTolerance = 1e-10f;

  float x = 0.0f;
  float y = 0.0f;

  constexpr Vector2() = default;
  constexpr Vector2(float x, float y) : x(x), y(y) {}

  static constexpr Vector2 Zero() { return {0.0f, 0.0f}; }
  static constexpr Vector2 One() { return {1.0f, 1.0f}; }
  static constexpr Vector2 Up() { return {0.0f, 1.0f}; }
  static constexpr Vector2 Right() { return {1.0f, 0.0f}; }

  constexpr float SqrMagnitude() const { return x * x + y * y; }
  float Magnitude() const { return std::sqrt(SqrMagnitude()); }
  // Unit vector in the same direction, or zero for a (near-)zero vector.
  Vector2 Normalized() const;
  void Normalize() { *this = Normalized(); }

  constexpr Vector2& operator+=(const Vector2& other) {
    x += other.x;
    y += other.y;
    return *this;
  }
  constexpr Vector2& operator-=(const Vector2& other) {
    x -= other.x;
    y -= other.y;
    return *this;
  }
  constexpr Vector2& operator*=(float scalar) {
    x *= scalar;
    y *= scalar;
    return *this;
  }
  // No zero check: dividing by 0 yields infinities or NaN, so callers must rule it out.
  constexpr Vector2& operator/=(float scalar) {
    x /= scalar;
    y /= scalar;
    return *this;
  }

  static constexpr float Dot(const Vector2& a, const Vector2& b) { return a.x * b.x + a.y * b.y; }
  static float Distance(const Vector2& a, const Vector2& b);
  static constexpr Vector2 LerpUnclamped(const Vector2& a, const Vector2& b, float t);
  static constexpr Vector2 Lerp(const Vector2& a, const Vector2& b, float t);
  // Steps toward target by at most maxDistanceDelta without overshooting.
  static Vector2 MoveTowards(const Vector2& current, const Vector2& target, float maxDistanceDelta);
  static Vector2 ClampMagnitude(const Vector2& vector, float maxLength);
  // Unsigned angle in degrees, [0, 180]; 0 when either vector is zero.
  static float Angle(const Vector2& from, const Vector2& to);
  static constexpr Vector2 Scale(const Vector2& a, const Vector2& b) { return {a.x * b.x, a.y * b.y}; }
};

constexpr Vector2 operator+(const Vector2& a, const Vector2& b) { return {a.x + b.x, a.y + b.y}; }
constexpr Vector2 operator-(const Vector2& a, const Vector2& b) { return {a.x - b.x, a.y - b.y}; }
constexpr Vector2 operator-(const Vector2& v) { return {-v.x, -v.y}; }
constexpr Vector2 operator*(const Vector2& v, float scalar) { return {v.x * scalar, v.y * scalar}; }
constexpr Vector2 operator*(float scalar, const Vector2& v) { return v * scalar; }
constexpr Vector2 operator/(const Vector2& v, float scalar) { return {v.x / scalar, v.y / scalar}; }
// Tolerant, so not transitive: (0, 0) equals (0.000005, 0) because 2.5e-11 is below 1e-10, yet
// many such steps add up to unequal vectors.
constexpr bool operator==(const Vector2& a, const Vector2& b) {
  return (a - b).SqrMagnitude() < Vector2::kSqrTolerance;
}
constexpr bool operator!=(const Vector2& a, const Vector2& b) { return !(a == b); }

// Tests the squared length first, which keeps the division away from zero. (3, 4) has squared
// length 25 and becomes (0.6, 0.8).
inline Vector2 Vector2::Normalized() const {
  const float sqrMagnitude = SqrMagnitude();
  if (sqrMagnitude < kSqrTolerance) return Zero();
  return *this / std::sqrt(sqrMagnitude);
}

inline float Vector2::Distance(const Vector2& a, const Vector2& b) { return (a - b).Magnitude(); }

// Values of t outside [0, 1] extrapolate: from (0, 0) to (2, 4), t = 1.5 gives (3, 6).
constexpr Vector2 Vector2::LerpUnclamped(const Vector2& a, const Vector2& b, float t) {
  return a + (b - a) * t;
}

constexpr Vector2 Vector2::Lerp(const Vector2& a, const Vector2& b, float t) {
  return LerpUnclamped(a, b, Mathf::Clamp01(t));
}

inline Vector2 Vector2::MoveTowards(const Vector2& current, const Vector2& target, float maxDistanceDelta) {
  const Vector2 delta = target - current;
  const float sqrDistance = delta.SqrMagnitude();
  // The zero test prevents a division by zero below. The sign test matters because squaring hides
  // it: a negative delta must move away from target, not count as arrival. From (0, 0) to (3, 4)
  // with delta 2, 25 exceeds 4, so the step is scaled by 2 / 5 to (1.2, 1.6).
  if (sqrDistance == 0.0f ||
      (maxDistanceDelta >= 0.0f && sqrDistance <= maxDistanceDelta * maxDistanceDelta)) {
    return target;
  }
  return current + delta * (maxDistanceDelta / std::sqrt(sqrDistance));
}

// Compares squares, so the root is taken only when shortening: (6, 8) limited to 5 is scaled by 5
// / 10 to (3, 4). maxLength must not be negative, or longer vectors flip direction.
inline Vector2 Vector2::ClampMagnitude(const Vector2& vector, float maxLength) {
  const float sqrMagnitude = vector.SqrMagnitude();
  if (sqrMagnitude <= maxLength * maxLength) return vector;
  return vector * (maxLength / std::sqrt(sqrMagnitude));
}

}  // namespace platform
