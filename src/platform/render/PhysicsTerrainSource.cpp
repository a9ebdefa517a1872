/*
 * Adapts the physics Terrain to the TerrainSource interface, reading heights live and keeping a
 * converted copy of the trees.
 */
#include "platform/render/PhysicsTerrainSource.h"

#include "platform/physics/Terrain.h"

namespace platform {

int PhysicsTerrainSource::Resolution() const { return terrain_.Resolution; }

// Gives a fraction of the terrain's height: 30 with Size.y 120 returns 0.25. A flat terrain
// returns 0 rather than dividing by zero.
float PhysicsTerrainSource::SampleHeight(int x, int z) const {
  return terrain_.Size.y > 0 ? terrain_.HeightAt(x, z) / terrain_.Size.y : 0.0f;
}

Vector3 PhysicsTerrainSource::Size() const { return terrain_.Size; }
Vector3 PhysicsTerrainSource::Origin() const { return terrain_.Origin(); }
uint64_t PhysicsTerrainSource::HeightsVersion() const { return terrain_.HeightsVersion(); }

const std::vector<TerrainTreeInstance>& PhysicsTerrainSource::Trees() const {
  RefreshTrees();
  return trees_;
}

uint64_t PhysicsTerrainSource::TreesVersion() const {
  RefreshTrees();
  return treesVersion_;
}

// Version 0 means nothing was converted yet, so the first call converts even an empty list and
// moves to 1. Later calls count up only when the list differs.
void PhysicsTerrainSource::RefreshTrees() const {
  const auto& current = terrain_.TreeInstances();
  if (treesVersion_ != 0 && current == seen_) return;
  seen_ = current;
  trees_.clear();
  trees_.reserve(current.size());
  for (const TreeInstance& tree : current)
    trees_.push_back({tree.Position, tree.HeightScale, tree.WidthScale});
  ++treesVersion_;
}

}  // namespace platform
