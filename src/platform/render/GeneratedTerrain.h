#pragma once
// A terrain made from a few parameters: rolling hills from a sum of waves and trees scattered by a
// seeded generator, identical on every machine. tools/assets computes the same heights when it
// places objects on the sample level.
#include <vector>

#include "platform/render/TerrainSource.h"

namespace platform {

struct GeneratedTerrainParameters {
  Vector3 size = {256, 30, 256};
  Vector3 origin;
  int resolution = 129;
  int seed = 0;
  int treeCount = 0;
  int treeSeed = 1;
  float treeMinScale = 0.8f;
  float treeMaxScale = 1.3f;
  Vector3 clearingCenter;    // normalised x and z of a treeless circle
  float clearingRadius = 0;  // normalised; 0 for none
};

class GeneratedTerrain : public TerrainSource {
 public:
  explicit GeneratedTerrain(const GeneratedTerrainParameters& parameters);

  // The height (0..1) of the hills at normalised coordinates.
  static float Hills(float u, float v, int seed);

  int Resolution() const override { return resolution_; }
  float SampleHeight(int x, int z) const override {
    return heights_[static_cast<size_t>(z) * resolution_ + x];
  }
  Vector3 Size() const override { return size_; }
  Vector3 Origin() const override { return origin_; }
  const std::vector<TerrainTreeInstance>& Trees() const override { return trees_; }
  uint64_t HeightsVersion() const override { return heightsVersion_; }
  uint64_t TreesVersion() const override { return treesVersion_; }

  void SetOrigin(const Vector3& origin);
  void SetTrees(std::vector<TerrainTreeInstance> trees);

 private:
  int resolution_;
  Vector3 size_;
  Vector3 origin_;
  std::vector<float> heights_;
  std::vector<TerrainTreeInstance> trees_;
  uint64_t heightsVersion_ = 1;
  uint64_t treesVersion_ = 1;
};

}  // namespace platform
