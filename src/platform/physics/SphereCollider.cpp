/*
 * Gives a sphere to Bullet as a true sphere shape and to the navigation geometry as an upright
 * prism, both sized by the absolute radius times the scale's largest absolute axis.
 */
#include "platform/physics/SphereCollider.h"

#include <algorithm>
#include <cmath>

#include "platform/physics/BulletScene.h"
#include "platform/physics/StaticGeometry.h"
#include "platform/scene/Registration.h"
#include "platform/scene/SceneObject.h"

namespace platform {

QUELLAN_REGISTER(SphereCollider)

void SphereCollider::Describe(TypeInfo<SphereCollider>& t) {
  t.Field("Center", &SphereCollider::Center);
  t.Field("Radius", &SphereCollider::Radius);
}

namespace {
float LargestAxis(const Vector3& scale) {
  return std::max({std::fabs(scale.x), std::fabs(scale.y), std::fabs(scale.z)});
}
}  // namespace

btCollisionShape* SphereCollider::CreateShape(const Vector3& scale, bool, Vector3& offset) const {
  offset = Vector3::Scale(Center, scale);
  // Radius 0.5 under scale (1, -3, 2) gives 1.5; the 0.001 minimum keeps a zero radius or scale
  // from making an empty sphere.
  return new btSphereShape(std::max(0.001f, std::fabs(Radius) * LargestAxis(scale)));
}

void SphereCollider::CollectTriangles(StaticGeometry& out) const {
  const platform::Transform& t = Transform();
  const Vector3 scale = t.LossyScale();
  const Vector3 center = t.TransformPoint(Center);
  const float radius = std::fabs(Radius) * LargestAxis(scale);
  if (!out.Wants(center - Vector3::One() * radius, center + Vector3::One() * radius)) return;
  // Starting one radius below the centre with the diameter as height makes the prism span the
  // sphere vertically.
  out.AddPrism(center - Vector3(0, radius, 0), radius, 2 * radius);
}

}  // namespace platform
