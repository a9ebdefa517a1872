#pragma once
// An oriented box: Size in the object's frame around Center.
#include "platform/physics/Collider.h"

namespace platform {

class BoxCollider : public Collider {
  QUELLAN_COMPONENT(BoxCollider, Collider)
  static void Describe(TypeInfo<BoxCollider>& t);

  Vector3 Center;
  Vector3 Size = Vector3::One();

  btCollisionShape* CreateShape(const Vector3& scale, bool partOfBody, Vector3& offset) const override;
  void CollectTriangles(StaticGeometry& out) const override;
};

}  // namespace platform
