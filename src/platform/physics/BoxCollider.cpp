/*
 * Turns a centre and size in the object's frame into a Bullet box shape and into a world-space box
 * for static geometry. Both paths multiply by the scale and take absolute half extents, so a
 * mirrored (negative) scale still gives a proper box.
 */
#include "platform/physics/BoxCollider.h"

#include <algorithm>
#include <cmath>

#include "platform/physics/BulletScene.h"
#include "platform/physics/StaticGeometry.h"
#include "platform/scene/Registration.h"
#include "platform/scene/SceneObject.h"

namespace platform {

QUELLAN_REGISTER(BoxCollider)

void BoxCollider::Describe(TypeInfo<BoxCollider>& t) {
  t.Field("Center", &BoxCollider::Center);
  t.Field("Size", &BoxCollider::Size);
}

btCollisionShape* BoxCollider::CreateShape(const Vector3& scale, bool, Vector3& offset) const {
  offset = Vector3::Scale(Center, scale);
  const Vector3 half = Vector3::Scale(Size, scale) * 0.5f;
  // The floor keeps a flat box solid: a Size.y of 0 becomes 0.002 thick.
  const btVector3 extents(std::max(std::fabs(half.x), 0.001f), std::max(std::fabs(half.y), 0.001f),
                          std::max(std::fabs(half.z), 0.001f));
  auto* shape = new btBoxShape(extents);
  // Bullet keeps its margin inside the box; thin boxes need a thinner one.
  const btScalar smallest = std::min({extents.x(), extents.y(), extents.z()});
  // A smallest half extent of 0.01 gives a margin of 0.005; from 0.08 up it stays 0.04.
  shape->setMargin(std::min(btScalar(0.04f), smallest * 0.5f));
  return shape;
}

void BoxCollider::CollectTriangles(StaticGeometry& out) const {
  const platform::Transform& t = Transform();
  const Vector3 scale = t.LossyScale();
  const Quaternion rotation = t.Rotation();
  const Vector3 center = t.Position() + rotation * Vector3::Scale(Center, scale);
  const Vector3 half = Vector3::Scale(Size, scale) * 0.5f;
  const Vector3 abs(std::fabs(half.x), std::fabs(half.y), std::fabs(half.z));
  // The half diagonal bounds the box at any rotation.
  const float reach = abs.Magnitude();
  if (!out.Wants(center - Vector3::One() * reach, center + Vector3::One() * reach)) return;
  out.AddBox(center, rotation, abs);
}

}  // namespace platform
