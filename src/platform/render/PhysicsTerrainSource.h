#pragma once
// Shows the physics terrain: the renderer draws exactly the ground players stand on.
#include <cstdint>
#include <vector>

#include "platform/physics/TreeInstance.h"
#include "platform/render/TerrainSource.h"

namespace platform {

class Terrain;

class PhysicsTerrainSource : public TerrainSource {
 public:
  explicit PhysicsTerrainSource(const Terrain& terrain) : terrain_(terrain) {}
  int Resolution() const override;
  float SampleHeight(int x, int z) const override;
  Vector3 Size() const override;
  Vector3 Origin() const override;
  const std::vector<TerrainTreeInstance>& Trees() const override;
  uint64_t HeightsVersion() const override;
  uint64_t TreesVersion() const override;

 private:
  // The physics terrain keeps no tree version: compare with the list last converted.
  void RefreshTrees() const;

  const Terrain& terrain_;
  mutable std::vector<TreeInstance> seen_;
  mutable std::vector<TerrainTreeInstance> trees_;
  mutable uint64_t treesVersion_ = 0;
};

}  // namespace platform
