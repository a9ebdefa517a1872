#pragma once
// A triangle mesh given as vertices in the object's frame and three indices per triangle. Static
// meshes collide triangle by triangle; a mesh that is part of a rigid body, or marked Convex, uses
// the convex hull of its vertices. Bad indices leave the collider without a shape (logged).
#include <vector>

#include "platform/physics/Collider.h"

namespace platform {

class MeshCollider : public Collider {
  QUELLAN_COMPONENT(MeshCollider, Collider)
  static void Describe(TypeInfo<MeshCollider>& t);

  std::vector<Vector3> Vertices;
  std::vector<int> Triangles;
  bool Convex = false;

  void SetMesh(std::vector<Vector3> vertices, std::vector<int> triangles);

  btCollisionShape* CreateShape(const Vector3& scale, bool partOfBody, Vector3& offset) const override;
  void CollectTriangles(StaticGeometry& out) const override;

 private:
  bool Valid() const;
};

}  // namespace platform
