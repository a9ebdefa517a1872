#pragma once
// What the terrain renderer draws: a square height field and a list of tree instances. The physics
// terrain offers the same through an adapter; TerrainRenderer's own generated data is the default.
// Versions change whenever heights or trees change, so the renderer rebuilds only then.
#include <cstdint>
#include <vector>

#include "platform/math/Vector3.h"

namespace platform {

struct TerrainTreeInstance {
  Vector3 position;  // normalised to the terrain: each axis 0..1 (y is ignored: trees stand on the ground)
  float heightScale = 1;
  float widthScale = 1;
};

class TerrainSource {
 public:
  virtual ~TerrainSource() = default;
  virtual int Resolution() const = 0;                  // samples per side (at least 2)
  virtual float SampleHeight(int x, int z) const = 0;  // 0..1 of Size().y; x along +X, z along +Z
  virtual Vector3 Size() const = 0;                    // metres
  virtual Vector3 Origin() const = 0;                  // world position of sample (0, 0)
  virtual const std::vector<TerrainTreeInstance>& Trees() const = 0;
  virtual uint64_t HeightsVersion() const = 0;
  virtual uint64_t TreesVersion() const = 0;

  // Bilinear height in metres above Origin().y at a world point (clamped to the edges).
  float HeightAt(float worldX, float worldZ) const;
};

}  // namespace platform
