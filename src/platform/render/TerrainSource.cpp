/*
 * Interpolates a terrain height between the four samples around a world point, and returns 0 when
 * the terrain has no area or fewer than two samples a side.
 */
#include "platform/render/TerrainSource.h"

#include <algorithm>
#include <cmath>

namespace platform {

float TerrainSource::HeightAt(float worldX, float worldZ) const {
  const int n = Resolution();
  const Vector3 size = Size();
  if (n < 2 || size.x <= 0 || size.z <= 0) return 0;
  const Vector3 origin = Origin();
  const float fx = std::clamp((worldX - origin.x) / size.x, 0.0f, 1.0f) * static_cast<float>(n - 1);
  const float fz = std::clamp((worldZ - origin.z) / size.z, 0.0f, 1.0f) * static_cast<float>(n - 1);
  // At the far edge of 129 samples fx is 128; x0 becomes 127 and tx 1, so sample 128 is the last
  // one read.
  const int x0 = std::min(static_cast<int>(fx), n - 2);
  const int z0 = std::min(static_cast<int>(fz), n - 2);
  const float tx = fx - static_cast<float>(x0), tz = fz - static_cast<float>(z0);
  const float a = SampleHeight(x0, z0) + (SampleHeight(x0 + 1, z0) - SampleHeight(x0, z0)) * tx;
  const float b = SampleHeight(x0, z0 + 1) + (SampleHeight(x0 + 1, z0 + 1) - SampleHeight(x0, z0 + 1)) * tx;
  return (a + (b - a) * tz) * size.y;
}

}  // namespace platform
