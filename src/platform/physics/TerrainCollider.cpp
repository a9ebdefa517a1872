/*
 * Makes the Terrain on the same object solid and adds its ground and obstacle trees to the
 * navigation geometry. CreateShape and CollectTriangles each read the Terrain's current samples,
 * and both give up when it is missing or its sample count does not match Resolution.
 * TerrainChanged is the route for later edits: new heights refresh the shape, while a change of
 * trees alone rebuilds just the trees.
 */
#include "platform/physics/TerrainCollider.h"

#include <algorithm>
#include <cmath>

#include "platform/physics/BulletScene.h"
#include "platform/physics/HeightfieldShape.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/StaticGeometry.h"
#include "platform/physics/Terrain.h"
#include "platform/scene/Registration.h"
#include "platform/scene/SceneObject.h"

namespace platform {

QUELLAN_REGISTER(TerrainCollider)

void TerrainCollider::Describe(TypeInfo<TerrainCollider>&) {}

Terrain* TerrainCollider::TerrainData() const { return Get<Terrain>(); }

void TerrainCollider::TerrainChanged(bool heightsChanged) {
  detail::ColliderRecord* record = Record();
  // With no record there is nothing to update; CreateShape reads the current heights whenever it
  // runs.
  if (!record) return;
  if (heightsChanged) {
    RefreshShape();
  } else if (PhysicsWorld* physics = PhysicsWorld::Find(Object().OwnerWorld())) {
    physics->Scene().RebuildTrees(*record, false);
  }
}

btCollisionShape* TerrainCollider::CreateShape(const Vector3&, bool, Vector3& offset) const {
  const Terrain* terrain = TerrainData();
  if (!terrain) return nullptr;
  const int n = terrain->Resolution;
  if (n < 2 || terrain->Heights.size() != static_cast<size_t>(n) * n) return nullptr;
  std::vector<float> heights(terrain->Heights.size());
  float low = Mathf::kInfinity, high = -Mathf::kInfinity;
  for (size_t i = 0; i < heights.size(); ++i) {
    heights[i] = terrain->Heights[i] * terrain->Size.y;
    low = std::min(low, heights[i]);
    high = std::max(high, heights[i]);
  }
  // Level ground has no vertical extent, so it gets a millimetre before low and high feed both the
  // shape and the offset: ground at 5 m spans 5 to 5.001, centred at 5.0005.
  if (high - low < 0.001f) high = low + 0.001f;
  auto* shape = new detail::HeightfieldShape(std::move(heights), n, low, high, terrain->Size.x / (n - 1),
                                             terrain->Size.z / (n - 1));
  // Bullet centres a height field on its bounds.
  offset = Vector3(terrain->Size.x * 0.5f, (low + high) * 0.5f, terrain->Size.z * 0.5f);
  return shape;
}

void TerrainCollider::CollectTriangles(StaticGeometry& out) const {
  const Terrain* terrain = TerrainData();
  if (!terrain) return;
  const int n = terrain->Resolution;
  if (n < 2 || terrain->Heights.size() != static_cast<size_t>(n) * n) return;
  const Vector3 origin = terrain->Origin();
  const float cellX = terrain->Size.x / (n - 1), cellZ = terrain->Size.z / (n - 1);
  int x0 = 0, z0 = 0, x1 = n - 1, z1 = n - 1;
  if (out.HasArea()) {
    const GeometryBounds& area = out.Area();
    // Rounding outward keeps cells the area only partly covers: with the origin at 0 and 2 m
    // cells, an area from x 3 to 7 gives x0 1 and x1 4, covering 2 to 8.
    x0 = std::clamp(static_cast<int>(std::floor((area.min.x - origin.x) / cellX)), 0, n - 1);
    z0 = std::clamp(static_cast<int>(std::floor((area.min.z - origin.z) / cellZ)), 0, n - 1);
    x1 = std::clamp(static_cast<int>(std::ceil((area.max.x - origin.x) / cellX)), 0, n - 1);
    z1 = std::clamp(static_cast<int>(std::ceil((area.max.z - origin.z) / cellZ)), 0, n - 1);
  }
  // An area wholly beyond one edge clamps both ends to the same index, so no ground is added; the
  // trees are still tested below.
  if (x1 > x0 && z1 > z0) {
    const int columns = x1 - x0 + 1;
    // Other colliders may already have added vertices, so indices must start after theirs.
    const int first = static_cast<int>(out.Vertices().size() / 3);
    for (int z = z0; z <= z1; ++z)
      for (int x = x0; x <= x1; ++x)
        out.AddVertex(
            Vector3(origin.x + x * cellX, origin.y + terrain->HeightAt(x, z), origin.z + z * cellZ));
    // Rows are as wide as the clipped range, not the terrain: with x0 1 and 4 columns, the sample
    // at x 2 in the second row is first + 5.
    auto at = [&](int x, int z) { return first + (z - z0) * columns + (x - x0); };
    // The same diagonal as the collider, wound upward.
    for (int z = z0; z < z1; ++z)
      for (int x = x0; x < x1; ++x) {
        out.AddTriangle(at(x, z), at(x, z + 1), at(x + 1, z));
        out.AddTriangle(at(x + 1, z), at(x, z + 1), at(x + 1, z + 1));
      }
  }
  for (const TreeInstance& tree : terrain->TreeInstances()) {
    const TreePrototype& prototype = terrain->PrototypeOf(tree);
    if (!prototype.NavigationObstacle) continue;
    const Vector3 base = terrain->TreeWorldPosition(tree);
    const float radius = std::max(0.01f, prototype.Radius * tree.WidthScale);
    // A tree is at least as tall as it is wide, the shortest a capsule can be: radius 0.3 with
    // height 0.4 gives 0.6.
    const float height = std::max(2 * radius, prototype.Height * tree.HeightScale);
    if (!out.Wants(base - Vector3(radius, 0, radius), base + Vector3(radius, height, radius))) continue;
    out.AddPrism(base, radius, height);
  }
}

}  // namespace platform
