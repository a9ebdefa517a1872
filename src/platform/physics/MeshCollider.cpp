/*
 * Turns a list of vertices and indices into a Bullet shape for collision, or into world-space
 * triangles for the navigation bake. CreateShape builds either a convex hull or a triangle mesh,
 * and both hold scaled copies, so later edits to the fields reach the physics world only when the
 * shape is rebuilt, as SetMesh does. CollectTriangles reads the fields and the full transform
 * directly and does not need a shape.
 */
#include "platform/physics/MeshCollider.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Log.h"
#include "platform/core/Text.h"
#include "platform/physics/BulletScene.h"
#include "platform/physics/StaticGeometry.h"
#include "platform/scene/Registration.h"
#include "platform/scene/SceneObject.h"

namespace platform {

QUELLAN_REGISTER(MeshCollider)

void MeshCollider::Describe(TypeInfo<MeshCollider>& t) {
  t.Field("Vertices", &MeshCollider::Vertices);
  t.Field("Triangles", &MeshCollider::Triangles);
  t.Field("Convex", &MeshCollider::Convex);
}

namespace {

// Bullet reads triangle meshes in place, so the arrays live with the shape.
struct MeshData {
  std::vector<btScalar> vertices;
  std::vector<int> indices;
  btTriangleIndexVertexArray arrays;
  // The mesh description stores raw pointers into the two member vectors, so it is filled only
  // after they have taken over the data, and they must not grow later.
  MeshData(std::vector<btScalar> v, std::vector<int> i) : vertices(std::move(v)), indices(std::move(i)) {
    btIndexedMesh mesh;
    mesh.m_numTriangles = static_cast<int>(indices.size() / 3);
    mesh.m_triangleIndexBase = reinterpret_cast<const unsigned char*>(indices.data());
    mesh.m_triangleIndexStride = 3 * sizeof(int);
    mesh.m_numVertices = static_cast<int>(vertices.size() / 3);
    mesh.m_vertexBase = reinterpret_cast<const unsigned char*>(vertices.data());
    mesh.m_vertexStride = 3 * sizeof(btScalar);
    arrays.addIndexedMesh(mesh, PHY_INTEGER);
  }
};

// The data base is listed first because Bullet's constructor reads the arrays at once to build its
// tree; on destruction the shape goes before the data it points to.
struct OwnedMeshShape : private MeshData, public btBvhTriangleMeshShape {
  OwnedMeshShape(std::vector<btScalar> v, std::vector<int> i)
      : MeshData(std::move(v), std::move(i)), btBvhTriangleMeshShape(&arrays, true) {}
};

}  // namespace

void MeshCollider::SetMesh(std::vector<Vector3> vertices, std::vector<int> triangles) {
  Vertices = std::move(vertices);
  Triangles = std::move(triangles);
  RefreshShape();
}

// An empty index list passes, so callers that need triangles check for that themselves.
bool MeshCollider::Valid() const {
  if (Triangles.size() % 3 != 0) return false;
  for (int index : Triangles)
    if (index < 0 || static_cast<size_t>(index) >= Vertices.size()) return false;
  return true;
}

btCollisionShape* MeshCollider::CreateShape(const Vector3& scale, bool partOfBody, Vector3& offset) const {
  offset = Vector3::Zero();
  if (Vertices.empty() && Triangles.empty()) return nullptr;  // not given yet
  // Bad indices matter only for a triangle mesh. A hull uses the vertices alone, so it is still
  // built.
  if (Vertices.empty() || (!Valid() && !(Convex || partOfBody))) {
    Log::Warning(Cat("MeshCollider on ", Object().Name(), " has no usable mesh (", Vertices.size(),
                     " vertices, ", Triangles.size(), " indices)"));
    return nullptr;
  }
  if (Convex || partOfBody) {
    auto* hull = new btConvexHullShape();
    // Passing false puts off the bounds update, which is then done once after the loop instead of
    // for each point.
    for (const Vector3& v : Vertices) hull->addPoint(detail::ToBullet(Vector3::Scale(v, scale)), false);
    hull->recalcLocalAabb();
    return hull;
  }
  std::vector<btScalar> vertices;
  vertices.reserve(Vertices.size() * 3);
  for (const Vector3& v : Vertices) {
    const Vector3 s = Vector3::Scale(v, scale);
    vertices.insert(vertices.end(), {s.x, s.y, s.z});
  }
  return new OwnedMeshShape(std::move(vertices), Triangles);
}

void MeshCollider::CollectTriangles(StaticGeometry& out) const {
  if (!Valid() || Triangles.empty()) return;
  const Matrix4x4 toWorld = Transform().LocalToWorld();
  Vector3 min(Mathf::kInfinity, Mathf::kInfinity, Mathf::kInfinity), max = -min;
  std::vector<Vector3> world;
  world.reserve(Vertices.size());
  for (const Vector3& v : Vertices) {
    world.push_back(toWorld.MultiplyPoint3x4(v));
    min = Vector3::Min(min, world.back());
    max = Vector3::Max(max, world.back());
  }
  // Tested before anything is written, so a rejected mesh leaves no stray vertices in the output.
  if (!out.Wants(min, max)) return;
  // A mirroring scale turns the winding over.
  const Vector3 s = Transform().LossyScale();
  // One or three negative axes mirror the mesh, two only rotate it: (-1, 1, 1) gives -1, while
  // (-1, -1, 1) gives 1.
  const bool mirrored = s.x * s.y * s.z < 0;
  // The output may already hold other geometry, so indices are shifted: with 30 floats stored,
  // first is 10 and local index 2 becomes 12.
  const int first = static_cast<int>(out.Vertices().size() / 3);
  for (const Vector3& v : world) out.AddVertex(v);
  for (size_t i = 0; i + 2 < Triangles.size(); i += 3) {
    const int a = first + Triangles[i], b = first + Triangles[i + 1], c = first + Triangles[i + 2];
    if (mirrored) {
      out.AddTriangle(a, c, b);
    } else {
      out.AddTriangle(a, b, c);
    }
  }
}

}  // namespace platform
