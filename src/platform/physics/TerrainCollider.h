#pragma once
// The solid side of the Terrain on the same object: its height field and one upright capsule per
// standing tree. A hit on a tree reports this collider and the tree's index.
#include "platform/physics/Collider.h"

namespace platform {

class Terrain;

class TerrainCollider : public Collider {
  QUELLAN_COMPONENT(TerrainCollider, Collider)
  static void Describe(TypeInfo<TerrainCollider>& t);

  Terrain* TerrainData() const;
  // Called by the Terrain after its heights or trees changed.
  void TerrainChanged(bool heightsChanged);

  btCollisionShape* CreateShape(const Vector3& scale, bool partOfBody, Vector3& offset) const override;
  void CollectTriangles(StaticGeometry& out) const override;
  bool IsTerrain() const override { return true; }
};

}  // namespace platform
