/*
 * Turns a capsule collider into a Bullet shape for the simulation and into a prism or box for
 * StaticGeometry. Both paths clamp Direction to a valid axis and take their size from ScaledSize,
 * so they agree for the same scale.
 */
#include "platform/physics/CapsuleCollider.h"

#include <algorithm>
#include <cmath>

#include "platform/physics/BulletScene.h"
#include "platform/physics/StaticGeometry.h"
#include "platform/scene/Registration.h"
#include "platform/scene/SceneObject.h"

namespace platform {

QUELLAN_REGISTER(CapsuleCollider)

void CapsuleCollider::Describe(TypeInfo<CapsuleCollider>& t) {
  t.Field("Center", &CapsuleCollider::Center);
  t.Field("Radius", &CapsuleCollider::Radius);
  t.Field("Height", &CapsuleCollider::Height);
  t.Field("Direction", &CapsuleCollider::Direction);
}

namespace {
// Radius and full height after scaling: the axis scale stretches the height, the larger of the
// other two the radius.
void ScaledSize(const CapsuleCollider& c, const Vector3& scale, int axis, float& radius, float& height) {
  // Radius 0.5 and height 2 along y under scale (1, 3, 2) give radius 0.5 * 2 = 1 and height 2 * 3
  // = 6. Negative sizes and scales count as positive.
  const float s[3] = {std::fabs(scale.x), std::fabs(scale.y), std::fabs(scale.z)};
  radius = std::max(0.001f, std::fabs(c.Radius) * std::max(s[(axis + 1) % 3], s[(axis + 2) % 3]));
  height = std::max(2 * radius, std::fabs(c.Height) * s[axis]);
}
}  // namespace

btCollisionShape* CapsuleCollider::CreateShape(const Vector3& scale, bool, Vector3& offset) const {
  offset = Vector3::Scale(Center, scale);
  const int axis = std::clamp(Direction, 0, 2);
  float radius, height;
  ScaledSize(*this, scale, axis, radius, height);
  // Bullet wants the length between the cap centres; it is 0 for a sphere and never negative, as
  // height is at least twice the radius.
  const float cylinder = height - 2 * radius;
  if (axis == 0) return new btCapsuleShapeX(radius, cylinder);
  if (axis == 2) return new btCapsuleShapeZ(radius, cylinder);
  return new btCapsuleShape(radius, cylinder);
}

void CapsuleCollider::CollectTriangles(StaticGeometry& out) const {
  const platform::Transform& t = Transform();
  const int axis = std::clamp(Direction, 0, 2);
  float radius, height;
  ScaledSize(*this, t.LossyScale(), axis, radius, height);
  const Vector3 center = t.TransformPoint(Center);
  // Generous enough to hold the capsule in any rotation.
  const float reach = height * 0.5f + radius;
  if (!out.Wants(center - Vector3::One() * reach, center + Vector3::One() * reach)) return;
  const Quaternion rotation = t.Rotation();
  const Vector3 along = rotation * (axis == 0   ? Vector3::Right()
                                    : axis == 1 ? Vector3::Up()
                                                : Vector3::Forward());
  // Within about 8 degrees of vertical, pointing up or down, the tilt is dropped and an upright
  // prism is used.
  if (std::fabs(along.y) > 0.99f) {
    out.AddPrism(center - Vector3(0, height * 0.5f, 0), radius, height);
    return;
  }
  Vector3 half(radius, radius, radius);
  half[axis] = height * 0.5f;
  out.AddBox(center, rotation, half);
}

}  // namespace platform
