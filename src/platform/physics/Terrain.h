#pragma once
// Terrain: a height field of Resolution x Resolution samples spread over Size (x and z, metres) with
// heights normalised 0..1 of Size.y, placed at its object's position (rotation and scale are not
// applied), plus the list of standing trees. Heights come from the Heights field, from a generator,
// or from code. A TerrainCollider on the same object makes it solid.
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/math/Vector3.h"
#include "platform/physics/TreeInstance.h"
#include "platform/scene/Component.h"

namespace platform {

enum class TerrainGenerator { Flat, Hills };

class Terrain : public Component {
  QUELLAN_COMPONENT(Terrain, Component)
  static void Describe(TypeInfo<Terrain>& t);

  Vector3 Size{100, 20, 100};
  int Resolution = 65;
  std::vector<float> Heights;  // row after row along x; empty: made by the generator
  TerrainGenerator Generator = TerrainGenerator::Flat;
  uint32_t GeneratorSeed = 1;
  float GeneratorFeatureSize = 25;  // metres between hills, roughly
  std::vector<TreePrototype> TreePrototypes;
  std::vector<TreeInstance> Trees;

  void OnCreate() override;

  // Replaces the height samples; values are clamped to 0..1. A wrong count is refused (logged).
  bool SetHeights(int resolution, std::vector<float> heights);
  // Samples height01(u, v) with u, v in 0..1 across the terrain.
  void GenerateHeights(int resolution, const std::function<float(float u, float v)>& height01);
  // Height of the ground in world space below (or above) a point, on the same triangles the collider
  // uses; the terrain's edge height outside it.
  float SampleHeight(const Vector3& worldPosition) const;
  // Height sample in metres above the terrain's position.
  float HeightAt(int x, int z) const;
  Vector3 Origin() const;

  const std::vector<TreeInstance>& TreeInstances() const { return Trees; }
  // Replaces the whole list; the collider rebuilds only the trees that changed.
  void SetTreeInstances(std::vector<TreeInstance> trees);
  // World-space base of a tree, standing on the ground.
  Vector3 TreeWorldPosition(const TreeInstance& tree) const;
  const TreePrototype& PrototypeOf(const TreeInstance& tree) const;

  // Counts height changes, so the collider can tell when to rebuild.
  uint64_t HeightsVersion() const { return heightsVersion_; }

 private:
  void Generate();
  void NotifyCollider(bool heightsChanged);
  uint64_t heightsVersion_ = 1;
};

}  // namespace platform
