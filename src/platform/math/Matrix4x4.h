#pragma once

#include "platform/math/Quaternion.h"
#include "platform/math/Vector3.h"

namespace platform {

// 4x4 matrix acting on column vectors (p' = M * p), stored column-major as OpenGL expects:
// element (row, col) is m[col * 4 + row].
struct Matrix4x4 {
  float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

  // Default-constructs to the identity.
  constexpr Matrix4x4() = default;

  constexpr float operator()(int row, int col) const { return m[col * 4 + row]; }
  constexpr float& operator()(int row, int col) { return m[col * 4 + row]; }

  static constexpr Matrix4x4 Identity() { return {}; }
  static constexpr Matrix4x4 Translate(const Vector3& offset);
  // rotation must be unit length.
  static Matrix4x4 Rotate(const Quaternion& rotation);
  static constexpr Matrix4x4 Scale(const Vector3& scale);
  // Scales, then rotates, then translates: TRS == Translate * Rotate * Scale.
  static Matrix4x4 TRS(const Vector3& position, const Quaternion& rotation, const Vector3& scale);
  // OpenGL clip space (NDC z in [-1, 1]) for a left-handed view space looking down +Z: a visible
  // point at view depth z gets clip w == z.
  static Matrix4x4 Perspective(float fovYDegrees, float aspect, float nearPlane, float farPlane);
  // World-to-view matrix for a camera at eye looking at target; view space is left-handed with the
  // camera looking down +Z and +Y as close to up as possible.
  static Matrix4x4 LookAt(const Vector3& eye, const Vector3& target, const Vector3& up);

  // Full transform with the projective divide by w.
  Vector3 MultiplyPoint(const Vector3& point) const;
  // Affine transform: ignores the bottom row, so it is cheaper but wrong for projections.
  constexpr Vector3 MultiplyPoint3x4(const Vector3& point) const;
  // Direction transform: no translation.
  constexpr Vector3 MultiplyVector(const Vector3& vector) const;
  // General inverse; a singular matrix (numerically, at float precision) gives all zeros.
  Matrix4x4 Inverse() const;
  constexpr Matrix4x4 Transpose() const;
  constexpr Vector3 GetPosition() const { return {m[12], m[13], m[14]}; }
};

// Matrix product: (a * b) applied to a point applies b first.
Matrix4x4 operator*(const Matrix4x4& a, const Matrix4x4& b);

constexpr Matrix4x4 Matrix4x4::Translate(const Vector3& offset) {
  Matrix4x4 result;
  result.m[12] = offset.x;
  result.m[13] = offset.y;
  result.m[14] = offset.z;
  return result;
}

constexpr Matrix4x4 Matrix4x4::Scale(const Vector3& scale) {
  Matrix4x4 result;
  result.m[0] = scale.x;
  result.m[5] = scale.y;
  result.m[10] = scale.z;
  return result;
}

constexpr Vector3 Matrix4x4::MultiplyPoint3x4(const Vector3& point) const {
  return {m[0] * point.x + m[4] * point.y + m[8] * point.z + m[12],
          m[1] * point.x + m[5] * point.y + m[9] * point.z + m[13],
          m[2] * point.x + m[6] * point.y + m[10] * point.z + m[14]};
}

constexpr Vector3 Matrix4x4::MultiplyVector(const Vector3& vector) const {
  return {m[0] * vector.x + m[4] * vector.y + m[8] * vector.z,
          m[1] * vector.x + m[5] * vector.y + m[9] * vector.z,
          m[2] * vector.x + m[6] * vector.y + m[10] * vector.z};
}

constexpr Matrix4x4 Matrix4x4::Transpose() const {
  Matrix4x4 result;
  for (int row = 0; row < 4; ++row) {
    for (int col = 0; col < 4; ++col) result.m[row * 4 + col] = m[col * 4 + row];
  }
  return result;
}

}  // namespace platform
