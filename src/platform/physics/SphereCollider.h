#pragma once
// A sphere of Radius around Center; the largest axis of the world scale scales the radius.
#include "platform/physics/Collider.h"

namespace platform {

class SphereCollider : public Collider {
  QUELLAN_COMPONENT(SphereCollider, Collider)
  static void Describe(TypeInfo<SphereCollider>& t);

  Vector3 Center;
  float Radius = 0.5f;

  btCollisionShape* CreateShape(const Vector3& scale, bool partOfBody, Vector3& offset) const override;
  void CollectTriangles(StaticGeometry& out) const override;
};

}  // namespace platform
