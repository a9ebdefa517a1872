#include "platform/math/Quaternion.h"

#include <cmath>

#include "platform/math/Mathf.h"
#include "platform/math/Vector3.h"

namespace platform {

namespace {

constexpr Quaternion Scaled(const Quaternion& q, float s) { return {q.x * s, q.y * s, q.z * s, q.w * s}; }

constexpr Quaternion Sum(const Quaternion& a, const Quaternion& b) {
  return {a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w};
}

constexpr Quaternion Conjugate(const Quaternion& q) { return {-q.x, -q.y, -q.z, q.w}; }

// Radians (double) to degrees in [0, 360) as float.
float WrapDegrees(double radians) {
  double degrees = std::fmod(radians * (180.0 / 3.14159265358979323846), 360.0);
  if (degrees < 0.0) degrees += 360.0;
  const float wrapped = static_cast<float>(degrees);
  // Values just under 360 round to 360.0f, which is the same angle as 0; + 0.0f also turns -0 into 0.
  return wrapped < 360.0f ? wrapped + 0.0f : 0.0f;
}

// Rotation whose matrix has the orthonormal columns right, up, forward.
Quaternion FromBasis(const Vector3& right, const Vector3& up, const Vector3& forward) {
  const float m00 = right.x, m01 = up.x, m02 = forward.x;
  const float m10 = right.y, m11 = up.y, m12 = forward.y;
  const float m20 = right.z, m21 = up.z, m22 = forward.z;
  const float trace = m00 + m11 + m22;
  // Branch on the largest diagonal term so the square root never sees a value near zero.
  if (trace > 0.0f) {
    const float s = std::sqrt(trace + 1.0f) * 2.0f;
    return Quaternion((m21 - m12) / s, (m02 - m20) / s, (m10 - m01) / s, 0.25f * s).Normalized();
  }
  if (m00 > m11 && m00 > m22) {
    const float s = std::sqrt(1.0f + m00 - m11 - m22) * 2.0f;
    return Quaternion(0.25f * s, (m01 + m10) / s, (m02 + m20) / s, (m21 - m12) / s).Normalized();
  }
  if (m11 > m22) {
    const float s = std::sqrt(1.0f + m11 - m00 - m22) * 2.0f;
    return Quaternion((m01 + m10) / s, 0.25f * s, (m12 + m21) / s, (m02 - m20) / s).Normalized();
  }
  const float s = std::sqrt(1.0f + m22 - m00 - m11) * 2.0f;
  return Quaternion((m02 + m20) / s, (m12 + m21) / s, 0.25f * s, (m10 - m01) / s).Normalized();
}

}  // namespace

Quaternion Quaternion::AngleAxis(float degrees, const Vector3& axis) {
  const Vector3 unit = axis.Normalized();
  if (unit.IsZero()) return Identity();
  const float halfRadians = degrees * Mathf::kDeg2Rad * 0.5f;
  const float s = std::sin(halfRadians);
  return {unit.x * s, unit.y * s, unit.z * s, std::cos(halfRadians)};
}

Quaternion Quaternion::Euler(float x, float y, float z) {
  return AngleAxis(y, Vector3::Up()) * AngleAxis(x, Vector3::Right()) * AngleAxis(z, Vector3::Forward());
}

Vector3 Quaternion::EulerAngles() const {
  // Double precision: pitch near +-90 is ill-conditioned in float.
  const double n = std::sqrt(double(x) * x + double(y) * y + double(z) * z + double(w) * w);
  if (n == 0.0) return Vector3::Zero();
  const double qx = x / n, qy = y / n, qz = z / n, qw = w / n;
  // Rotation matrix of Ry(yaw) * Rx(pitch) * Rz(roll); only the entries needed are formed.
  const double m00 = 1.0 - 2.0 * (qy * qy + qz * qz);
  const double m01 = 2.0 * (qx * qy - qw * qz);
  const double m02 = 2.0 * (qx * qz + qw * qy);
  const double m12 = 2.0 * (qy * qz - qw * qx);
  const double m20 = 2.0 * (qx * qz - qw * qy);
  const double m21 = 2.0 * (qy * qz + qw * qx);
  const double m22 = 1.0 - 2.0 * (qx * qx + qy * qy);
  const double cosPitch = std::hypot(m02, m22);
  const double pitch = std::atan2(-m12, cosPitch);
  // At +-90 pitch yaw and roll turn about the same axis; put it all in yaw.
  const double yaw = cosPitch < 1e-6 ? std::atan2(-m20, m00) : std::atan2(m02, m22);
  // Roll is solved from the yaw actually chosen, so small errors in yaw are compensated rather than
  // compounded near the pole.
  const double sinYaw = std::sin(yaw), cosYaw = std::cos(yaw);
  const double roll = std::atan2(sinYaw * m21 - cosYaw * m01, cosYaw * m00 - sinYaw * m20);
  return {WrapDegrees(pitch), WrapDegrees(yaw), WrapDegrees(roll)};
}

Quaternion Quaternion::LookRotation(const Vector3& forward, const Vector3& up) {
  const Vector3 f = forward.Normalized();
  if (f.IsZero()) return Identity();
  Vector3 right = Vector3::Cross(up, f);
  // Forward parallel to up (or up zero): try world up, then keep world right in the view plane,
  // which for straight up or down gives a pure pitch.
  if (right.IsZero()) right = Vector3::Cross(Vector3::Up(), f);
  if (right.IsZero()) right = Vector3::Right() - f * Vector3::Dot(Vector3::Right(), f);
  right.Normalize();
  return FromBasis(right, Vector3::Cross(f, right), f);
}

Quaternion Quaternion::FromToRotation(const Vector3& from, const Vector3& to) {
  const Vector3 a = from.Normalized();
  const Vector3 b = to.Normalized();
  if (a.IsZero() || b.IsZero()) return Identity();
  const float cosine = Vector3::Dot(a, b);
  if (cosine < -0.999999f) {
    // Opposite: half a turn about any axis perpendicular to from.
    Vector3 axis = Vector3::Cross(a, Vector3::Right());
    if (axis.IsZero()) axis = Vector3::Cross(a, Vector3::Up());
    return AngleAxis(180.0f, axis);
  }
  // The half-way quaternion: (a x b, 1 + a.b) normalised needs no trigonometry.
  const Vector3 axis = Vector3::Cross(a, b);
  return Quaternion(axis.x, axis.y, axis.z, 1.0f + cosine).Normalized();
}

Quaternion Quaternion::Inverse(const Quaternion& rotation) {
  const float sqrMagnitude = Dot(rotation, rotation);
  if (sqrMagnitude == 0.0f) return Identity();
  return Scaled(Conjugate(rotation), 1.0f / sqrMagnitude);
}

Quaternion Quaternion::Normalized() const {
  const float magnitude = std::sqrt(Dot(*this, *this));
  if (magnitude == 0.0f) return Identity();
  return Scaled(*this, 1.0f / magnitude);
}

float Quaternion::Angle(const Quaternion& a, const Quaternion& b) {
  // atan2 on the relative rotation stays accurate for tiny angles, where acos(dot) does not.
  const Quaternion relative = Conjugate(a) * b;
  const float sinHalf =
      std::sqrt(relative.x * relative.x + relative.y * relative.y + relative.z * relative.z);
  return 2.0f * std::atan2(sinHalf, std::fabs(relative.w)) * Mathf::kRad2Deg;
}

Quaternion Quaternion::Slerp(const Quaternion& a, const Quaternion& b, float t) {
  return SlerpUnclamped(a, b, Mathf::Clamp01(t));
}

Quaternion Quaternion::SlerpUnclamped(const Quaternion& a, const Quaternion& b, float t) {
  float cosine = Dot(a, b);
  Quaternion end = b;
  if (cosine < 0.0f) {  // q and -q are the same rotation; take the shorter arc
    end = Scaled(b, -1.0f);
    cosine = -cosine;
  }
  if (cosine > 0.9995f) {
    // sin(theta) is too small to divide by; the arc is nearly straight.
    return Sum(Scaled(a, 1.0f - t), Scaled(end, t)).Normalized();
  }
  const float theta = std::acos(cosine);
  const float sinTheta = std::sin(theta);
  const float weightA = std::sin((1.0f - t) * theta) / sinTheta;
  const float weightB = std::sin(t * theta) / sinTheta;
  return Sum(Scaled(a, weightA), Scaled(end, weightB)).Normalized();
}

Quaternion Quaternion::Lerp(const Quaternion& a, const Quaternion& b, float t) {
  return LerpUnclamped(a, b, Mathf::Clamp01(t));
}

Quaternion Quaternion::LerpUnclamped(const Quaternion& a, const Quaternion& b, float t) {
  const Quaternion end = Dot(a, b) < 0.0f ? Scaled(b, -1.0f) : b;
  return Sum(Scaled(a, 1.0f - t), Scaled(end, t)).Normalized();
}

Quaternion Quaternion::RotateTowards(const Quaternion& from, const Quaternion& to, float maxDegreesDelta) {
  const float angle = Angle(from, to);
  if (angle == 0.0f || maxDegreesDelta >= angle) return to;
  return SlerpUnclamped(from, to, maxDegreesDelta / angle);
}

void Quaternion::ToAngleAxis(float& degrees, Vector3& axis) const {
  const Quaternion q = Normalized();
  const float sinHalf = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z);
  if (sinHalf == 0.0f) {
    degrees = 0.0f;
    axis = Vector3::Right();
    return;
  }
  degrees = 2.0f * std::atan2(sinHalf, q.w) * Mathf::kRad2Deg;
  axis = Vector3(q.x, q.y, q.z) / sinHalf;
}

}  // namespace platform
