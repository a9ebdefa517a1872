#pragma once
// A capsule along one axis of the object (Direction 0 = x, 1 = y, 2 = z). Height is the full length
// including both caps; a height below twice the radius gives a sphere.
#include "platform/physics/Collider.h"

namespace platform {

class CapsuleCollider : public Collider {
  QUELLAN_COMPONENT(CapsuleCollider, Collider)
  static void Describe(TypeInfo<CapsuleCollider>& t);

  Vector3 Center;
  float Radius = 0.5f;
  float Height = 2;
  int Direction = 1;

  btCollisionShape* CreateShape(const Vector3& scale, bool partOfBody, Vector3& offset) const override;
  void CollectTriangles(StaticGeometry& out) const override;
};

}  // namespace platform
