#include <gtest/gtest.h>

#include <cmath>

#include "MathTestSupport.h"
#include "platform/math/Matrix4x4.h"
#include "platform/math/Quaternion.h"
#include "platform/math/Vector3.h"

namespace platform {
namespace {

testing::AssertionResult MatrixNear(const Matrix4x4& actual, const Matrix4x4& expected, float tolerance) {
  for (int row = 0; row < 4; ++row) {
    for (int col = 0; col < 4; ++col) {
      if (std::fabs(actual(row, col) - expected(row, col)) > tolerance) {
        return testing::AssertionFailure() << "(" << row << ", " << col << ") is " << actual(row, col)
                                           << ", expected " << expected(row, col);
      }
    }
  }
  return testing::AssertionSuccess();
}

Matrix4x4 FromRows(const float (&rows)[4][4]) {
  Matrix4x4 result;
  for (int row = 0; row < 4; ++row) {
    for (int col = 0; col < 4; ++col) result(row, col) = rows[row][col];
  }
  return result;
}

TEST(MathMatrix, ColumnMajorLayoutAndIdentity) {
  const Matrix4x4 t = Matrix4x4::Translate(Vector3(1.0f, 2.0f, 3.0f));
  // Translation lives in the last column, which is contiguous at the end of the array.
  EXPECT_EQ(t.m[12], 1.0f);
  EXPECT_EQ(t.m[13], 2.0f);
  EXPECT_EQ(t.m[14], 3.0f);
  EXPECT_EQ(t(0, 3), 1.0f);
  EXPECT_EQ(t.GetPosition(), Vector3(1.0f, 2.0f, 3.0f));
  EXPECT_TRUE(MatrixNear(Matrix4x4(), Matrix4x4::Identity(), 0.0f));
  for (int i = 0; i < 4; ++i) EXPECT_EQ(Matrix4x4::Identity()(i, i), 1.0f);
  EXPECT_TRUE(MatrixNear(t.Transpose().Transpose(), t, 0.0f));
  EXPECT_EQ(t.Transpose()(3, 0), 1.0f);
}

TEST(MathMatrix, PointVectorAndProjectiveTransforms) {
  const Matrix4x4 t = Matrix4x4::Translate(Vector3(1.0f, 2.0f, 3.0f));
  const Vector3 p(4.0f, 5.0f, 6.0f);
  EXPECT_EQ(t.MultiplyPoint3x4(p), Vector3(5.0f, 7.0f, 9.0f));
  EXPECT_EQ(t.MultiplyPoint(p), Vector3(5.0f, 7.0f, 9.0f));
  EXPECT_EQ(t.MultiplyVector(p), p);
  EXPECT_EQ(Matrix4x4::Scale(Vector3(2.0f, -1.0f, 0.5f)).MultiplyPoint3x4(p), Vector3(8.0f, -5.0f, 3.0f));

  Matrix4x4 projective;
  projective(3, 3) = 2.0f;  // w = 2 halves every coordinate after the divide
  EXPECT_EQ(projective.MultiplyPoint(p), p * 0.5f);
  EXPECT_EQ(projective.MultiplyPoint3x4(p), p);
}

TEST(MathMatrix, RotateMatchesQuaternion) {
  const Quaternion q = Quaternion::Euler(20.0f, -135.0f, 60.0f);
  const Matrix4x4 r = Matrix4x4::Rotate(q);
  for (const Vector3& v : {Vector3::Right(), Vector3::Up(), Vector3::Forward(), Vector3(1.0f, -2.0f, 3.0f)}) {
    EXPECT_EQ(r.MultiplyVector(v), q * v);
    EXPECT_EQ(r.MultiplyPoint(v), q * v);
  }
  EXPECT_EQ(Matrix4x4::Rotate(Quaternion::AngleAxis(90.0f, Vector3::Up())).MultiplyVector(Vector3::Forward()),
            Vector3::Right());
}

TEST(MathMatrix, TrsScalesThenRotatesThenTranslates) {
  const Vector3 position(10.0f, -2.0f, 5.0f);
  const Quaternion rotation = Quaternion::AngleAxis(90.0f, Vector3::Up());
  const Vector3 scale(2.0f, 3.0f, 4.0f);
  const Matrix4x4 trs = Matrix4x4::TRS(position, rotation, scale);
  // Forward * 4 = (0, 0, 4), yawed to (4, 0, 0), moved.
  EXPECT_EQ(trs.MultiplyPoint3x4(Vector3::Forward()), Vector3(14.0f, -2.0f, 5.0f));
  const Vector3 p(1.0f, 1.0f, 1.0f);
  EXPECT_EQ(trs.MultiplyPoint3x4(p), position + rotation * Vector3::Scale(scale, p));
  EXPECT_EQ(trs.GetPosition(), position);
  const Matrix4x4 composed =
      Matrix4x4::Translate(position) * Matrix4x4::Rotate(rotation) * Matrix4x4::Scale(scale);
  EXPECT_TRUE(MatrixNear(trs, composed, 1e-5f));
  // Product order: (a * b) applies b first.
  const Matrix4x4 moveThenTurn = Matrix4x4::Rotate(rotation) * Matrix4x4::Translate(Vector3::Forward());
  EXPECT_EQ(moveThenTurn.MultiplyPoint(Vector3::Zero()), Vector3::Right());
}

TEST(MathMatrix, InverseRoundTrips) {
  const Matrix4x4 trs = Matrix4x4::TRS(Vector3(3.0f, -7.0f, 1.5f), Quaternion::Euler(35.0f, 80.0f, -20.0f),
                                       Vector3(0.5f, 2.0f, 1.25f));
  EXPECT_TRUE(MatrixNear(trs * trs.Inverse(), Matrix4x4::Identity(), 1e-5f));
  EXPECT_TRUE(MatrixNear(trs.Inverse() * trs, Matrix4x4::Identity(), 1e-5f));
  const Vector3 p(0.25f, 9.0f, -4.0f);
  EXPECT_TRUE(Near(trs.Inverse().MultiplyPoint3x4(trs.MultiplyPoint3x4(p)), p, 1e-4f));

  // A general matrix with a projective bottom row, inverse worked out by hand.
  const Matrix4x4 general = FromRows({{2, 0, 0, 1}, {0, 1, 0, 0}, {0, 0, 1, 0}, {1, 0, 0, 1}});
  const Matrix4x4 expected = FromRows({{1, 0, 0, -1}, {0, 1, 0, 0}, {0, 0, 1, 0}, {-1, 0, 0, 2}});
  EXPECT_TRUE(MatrixNear(general.Inverse(), expected, 1e-6f));

  // Small but well-shaped matrices are not mistaken for singular ones.
  const Matrix4x4 tiny = Matrix4x4::Scale(Vector3(1e-4f, 1e-4f, 1e-4f));
  EXPECT_NEAR(tiny.Inverse()(0, 0), 1e4f, 1.0f);
  const Matrix4x4 projection = Matrix4x4::Perspective(60.0f, 16.0f / 9.0f, 0.01f, 5000.0f);
  EXPECT_TRUE(MatrixNear(projection * projection.Inverse(), Matrix4x4::Identity(), 1e-4f));
}

TEST(MathMatrix, SingularInverseIsAllZeros) {
  const Matrix4x4 cases[] = {
      Matrix4x4::Scale(Vector3(1.0f, 0.0f, 1.0f)),
      FromRows({{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}, {13, 14, 15, 16}}),
      // Flattened in float: rounding leaves a determinant that is tiny but not zero.
      Matrix4x4::TRS(Vector3(1.0f, 2.0f, 3.0f), Quaternion::Euler(10.0f, 20.0f, 30.0f),
                     Vector3(1.0f, 0.0f, 1.0f)) *
          Matrix4x4::Rotate(Quaternion::Euler(-40.0f, 5.0f, 70.0f)),
  };
  Matrix4x4 zeros;
  for (float& element : zeros.m) element = 0.0f;
  for (const Matrix4x4& singular : cases) EXPECT_TRUE(MatrixNear(singular.Inverse(), zeros, 0.0f));
}

TEST(MathMatrix, PerspectiveLooksDownPositiveZ) {
  const float nearPlane = 0.5f;
  const float farPlane = 100.0f;
  const Matrix4x4 projection = Matrix4x4::Perspective(90.0f, 2.0f, nearPlane, farPlane);
  const auto clipW = [&](const Vector3& p) {
    return projection(3, 0) * p.x + projection(3, 1) * p.y + projection(3, 2) * p.z + projection(3, 3);
  };
  const Vector3 inside(1.0f, -0.5f, 10.0f);
  EXPECT_FLOAT_EQ(clipW(inside), 10.0f);
  const Vector3 ndc = projection.MultiplyPoint(inside);
  EXPECT_GT(ndc.z, -1.0f);
  EXPECT_LT(ndc.z, 1.0f);
  // fov 90: y/z maps to NDC y; aspect 2 halves x.
  EXPECT_NEAR(ndc.x, 0.05f, 1e-6f);
  EXPECT_NEAR(ndc.y, -0.05f, 1e-6f);
  EXPECT_NEAR(projection.MultiplyPoint(Vector3(0.0f, 0.0f, nearPlane)).z, -1.0f, 1e-5f);
  EXPECT_NEAR(projection.MultiplyPoint(Vector3(0.0f, 0.0f, farPlane)).z, 1.0f, 1e-5f);
  // Frustum corner at the far plane lands on NDC (1, 1).
  EXPECT_TRUE(
      Near(projection.MultiplyPoint(Vector3(2.0f * farPlane, farPlane, farPlane)), Vector3::One(), 1e-5f));
  // Behind the camera w is negative, so clipping rejects it.
  EXPECT_LT(clipW(Vector3(0.0f, 0.0f, -10.0f)), 0.0f);
}

TEST(MathMatrix, LookAtPutsTheTargetOnPositiveZ) {
  const Vector3 eye(1.0f, 2.0f, 3.0f);
  const Vector3 target(4.0f, 2.0f, 7.0f);  // 5 m away, level
  const Matrix4x4 view = Matrix4x4::LookAt(eye, target, Vector3::Up());
  EXPECT_EQ(view.MultiplyPoint3x4(eye), Vector3::Zero());
  EXPECT_TRUE(Near(view.MultiplyPoint3x4(target), Vector3(0.0f, 0.0f, 5.0f), 1e-5f));
  // Up stays up; a point to the right of the line of sight has positive view x.
  EXPECT_EQ(view.MultiplyVector(Vector3::Up()), Vector3::Up());
  const Vector3 sight = (target - eye).Normalized();
  const Vector3 right = Vector3::Cross(Vector3::Up(), sight);
  EXPECT_TRUE(Near(view.MultiplyPoint3x4(eye + right), Vector3::Right(), 1e-5f));

  // From the origin looking down +Z the view matrix is the identity.
  EXPECT_TRUE(MatrixNear(Matrix4x4::LookAt(Vector3::Zero(), Vector3::Forward(), Vector3::Up()),
                         Matrix4x4::Identity(), 1e-6f));
  // Straight down still yields a finite view with the target ahead.
  const Matrix4x4 down = Matrix4x4::LookAt(Vector3(0.0f, 10.0f, 0.0f), Vector3::Zero(), Vector3::Up());
  EXPECT_TRUE(Near(down.MultiplyPoint3x4(Vector3::Zero()), Vector3(0.0f, 0.0f, 10.0f), 1e-5f));

  // Combined with Perspective the target projects to the centre of the screen.
  const Matrix4x4 viewProjection = Matrix4x4::Perspective(60.0f, 1.5f, 0.1f, 50.0f) * view;
  const Vector3 ndc = viewProjection.MultiplyPoint(target);
  EXPECT_NEAR(ndc.x, 0.0f, 1e-5f);
  EXPECT_NEAR(ndc.y, 0.0f, 1e-5f);
  EXPECT_GT(ndc.z, -1.0f);
  EXPECT_LT(ndc.z, 1.0f);
}

}  // namespace
}  // namespace platform
