/*
 * Builds rotation, placement, projection and view matrices, and applies, inverts and multiplies
 * them. The builders start from the identity that a default Matrix4x4 holds and overwrite only the
 * elements that differ, so untouched rows and columns matter. TRS and LookAt both take their axes
 * from Rotate and then fill the translation in m[12] to m[14]. Inverse works in double and
 * converts back to float at the end.
 */
#include "platform/math/Matrix4x4.h"

#include <cmath>

#include "platform/math/Mathf.h"
#include "platform/math/Quaternion.h"
#include "platform/math/Vector3.h"

namespace platform {

namespace {

// |det| below this fraction of the product of the column lengths (Hadamard's bound, which |det|
// reaches for orthogonal columns) means the columns are dependent to within float rounding. Being
// relative, it accepts tiny but well-shaped matrices such as Scale(1e-4).
constexpr double kSingularRatio = 1e-6;

}  // namespace

// Writes only the upper 3x3 block. Column k is the image of axis k: a 90 degree turn about Y has y
// = w = 0.7071, so element (0, 2) is 1 and +Z lands on +X. The formulas assume unit length; any
// other length would distort the axes as well as turn them.
Matrix4x4 Matrix4x4::Rotate(const Quaternion& rotation) {
  const float x = rotation.x, y = rotation.y, z = rotation.z, w = rotation.w;
  Matrix4x4 result;
  result(0, 0) = 1.0f - 2.0f * (y * y + z * z);
  result(0, 1) = 2.0f * (x * y - w * z);
  result(0, 2) = 2.0f * (x * z + w * y);
  result(1, 0) = 2.0f * (x * y + w * z);
  result(1, 1) = 1.0f - 2.0f * (x * x + z * z);
  result(1, 2) = 2.0f * (y * z - w * x);
  result(2, 0) = 2.0f * (x * z - w * y);
  result(2, 1) = 2.0f * (y * z + w * x);
  result(2, 2) = 1.0f - 2.0f * (x * x + y * y);
  return result;
}

Matrix4x4 Matrix4x4::TRS(const Vector3& position, const Quaternion& rotation, const Vector3& scale) {
  Matrix4x4 result = Rotate(rotation);
  // Scaling whole columns is the same as multiplying by Scale on the right, so scale acts along
  // the object's own axes before the rotation. Position is written afterwards and is therefore
  // neither scaled nor rotated.
  for (int row = 0; row < 3; ++row) {
    result(row, 0) *= scale.x;
    result(row, 1) *= scale.y;
    result(row, 2) *= scale.z;
  }
  result.m[12] = position.x;
  result.m[13] = position.y;
  result.m[14] = position.z;
  return result;
}

Matrix4x4 Matrix4x4::Perspective(float fovYDegrees, float aspect, float nearPlane, float farPlane) {
  const float focal = 1.0f / std::tan(fovYDegrees * Mathf::kDeg2Rad * 0.5f);
  const float depth = farPlane - nearPlane;
  Matrix4x4 result;
  result(0, 0) = focal / aspect;
  result(1, 1) = focal;
  // The usual OpenGL matrix with its z column negated, because view space looks down +Z here.
  result(2, 2) = (farPlane + nearPlane) / depth;
  // Together with (2, 2) this maps the near plane to -1 and the far plane to 1 after the divide.
  // With near 1 and far 3 the two terms are 2 and -3: depth 1 gives (2 - 3) / 1 = -1, depth 3
  // gives (6 - 3) / 3 = 1.
  result(2, 3) = -2.0f * farPlane * nearPlane / depth;
  result(3, 2) = 1.0f;
  // Clears the 1 left by the identity; otherwise clip w would be depth + 1.
  result(3, 3) = 0.0f;
  return result;
}

Matrix4x4 Matrix4x4::LookAt(const Vector3& eye, const Vector3& target, const Vector3& up) {
  // The camera's orientation, inverted: the transpose of its rotation, then the translation.
  const Matrix4x4 cameraRotation = Rotate(Quaternion::LookRotation(target - eye, up));
  Matrix4x4 result = cameraRotation.Transpose();
  // The eye expressed in view axes. Subtracting it after the rotation sends the eye itself to the
  // origin. If target equals eye, LookRotation returns the identity and the view only translates.
  const Vector3 offset = result.MultiplyVector(eye);
  result.m[12] = -offset.x;
  result.m[13] = -offset.y;
  result.m[14] = -offset.z;
  return result;
}

Vector3 Matrix4x4::MultiplyPoint(const Vector3& point) const {
  const Vector3 affine = MultiplyPoint3x4(point);
  // The bottom row of a TRS matrix is 0, 0, 0, 1, so w is 1 there and the result matches
  // MultiplyPoint3x4. Under Perspective w is the view depth, which must not be zero.
  const float w = m[3] * point.x + m[7] * point.y + m[11] * point.z + m[15];
  return affine / w;
}

Matrix4x4 Matrix4x4::Inverse() const {
  // Cofactors from 2x2 sub-determinants of the top and bottom row pairs, in double so that the
  // singularity test below sees the true determinant of the float input.
  double a[4][4];
  for (int row = 0; row < 4; ++row) {
    for (int col = 0; col < 4; ++col) a[row][col] = (*this)(row, col);
  }
  // The s terms come from rows 0 and 1, the c terms from rows 2 and 3. In det each s is paired
  // with the c of the two remaining columns, such as s0 (columns 0, 1) with c5 (columns 2, 3).
  const double s0 = a[0][0] * a[1][1] - a[1][0] * a[0][1];
  const double s1 = a[0][0] * a[1][2] - a[1][0] * a[0][2];
  const double s2 = a[0][0] * a[1][3] - a[1][0] * a[0][3];
  const double s3 = a[0][1] * a[1][2] - a[1][1] * a[0][2];
  const double s4 = a[0][1] * a[1][3] - a[1][1] * a[0][3];
  const double s5 = a[0][2] * a[1][3] - a[1][2] * a[0][3];
  const double c5 = a[2][2] * a[3][3] - a[3][2] * a[2][3];
  const double c4 = a[2][1] * a[3][3] - a[3][1] * a[2][3];
  const double c3 = a[2][1] * a[3][2] - a[3][1] * a[2][2];
  const double c2 = a[2][0] * a[3][3] - a[3][0] * a[2][3];
  const double c1 = a[2][0] * a[3][2] - a[3][0] * a[2][2];
  const double c0 = a[2][0] * a[3][1] - a[3][0] * a[2][1];
  const double det = s0 * c5 - s1 * c4 + s2 * c3 + s3 * c2 - s4 * c1 + s5 * c0;

  // Product of the column lengths. A uniform Scale(1e-4) has det 1e-12 and bound 1e-12, a ratio of
  // 1, so it passes. A zero column makes both 0, and the strict comparison below rejects it.
  double bound = 1.0;
  for (int col = 0; col < 4; ++col) {
    bound *= std::sqrt(a[0][col] * a[0][col] + a[1][col] * a[1][col] + a[2][col] * a[2][col] +
                       a[3][col] * a[3][col]);
  }
  Matrix4x4 result;
  if (!(std::fabs(det) > kSingularRatio * bound)) {  // also catches NaN
    for (float& element : result.m) element = 0.0f;
    return result;
  }
  const double inv = 1.0 / det;
  // Transposed cofactors over det. The first two columns combine c terms with elements of rows 1
  // and 0, the last two combine s terms with rows 3 and 2, so signs and indices must change
  // together.
  const double b[4][4] = {{(a[1][1] * c5 - a[1][2] * c4 + a[1][3] * c3) * inv,
                           (-a[0][1] * c5 + a[0][2] * c4 - a[0][3] * c3) * inv,
                           (a[3][1] * s5 - a[3][2] * s4 + a[3][3] * s3) * inv,
                           (-a[2][1] * s5 + a[2][2] * s4 - a[2][3] * s3) * inv},
                          {(-a[1][0] * c5 + a[1][2] * c2 - a[1][3] * c1) * inv,
                           (a[0][0] * c5 - a[0][2] * c2 + a[0][3] * c1) * inv,
                           (-a[3][0] * s5 + a[3][2] * s2 - a[3][3] * s1) * inv,
                           (a[2][0] * s5 - a[2][2] * s2 + a[2][3] * s1) * inv},
                          {(a[1][0] * c4 - a[1][1] * c2 + a[1][3] * c0) * inv,
                           (-a[0][0] * c4 + a[0][1] * c2 - a[0][3] * c0) * inv,
                           (a[3][0] * s4 - a[3][1] * s2 + a[3][3] * s0) * inv,
                           (-a[2][0] * s4 + a[2][1] * s2 - a[2][3] * s0) * inv},
                          {(-a[1][0] * c3 + a[1][1] * c1 - a[1][2] * c0) * inv,
                           (a[0][0] * c3 - a[0][1] * c1 + a[0][2] * c0) * inv,
                           (-a[3][0] * s3 + a[3][1] * s1 - a[3][2] * s0) * inv,
                           (a[2][0] * s3 - a[2][1] * s1 + a[2][2] * s0) * inv}};
  for (int row = 0; row < 4; ++row) {
    for (int col = 0; col < 4; ++col) result(row, col) = static_cast<float>(b[row][col]);
  }
  return result;
}

// Fills a separate result, so assigning the product back to an operand is fine. Order matters:
// Translate by 5 times Scale by 2 takes x = 1 to 7, the reverse takes it to 12.
Matrix4x4 operator*(const Matrix4x4& a, const Matrix4x4& b) {
  Matrix4x4 result;
  for (int row = 0; row < 4; ++row) {
    for (int col = 0; col < 4; ++col) {
      float sum = 0.0f;
      for (int k = 0; k < 4; ++k) sum += a(row, k) * b(k, col);
      result(row, col) = sum;
    }
  }
  return result;
}

}  // namespace platform
