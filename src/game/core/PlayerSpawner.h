#pragma once
// A spawn point marker placed in a level. Spawn requests name it by its Index or by its position in
// the scene's list of markers; its area is its scale in x and z.
#include <cstdint>

#include "platform/math/Vector3.h"
#include "platform/scene/Component.h"
#include "platform/scene/TypeInfo.h"

namespace quellan {

class PlayerSpawner : public platform::Component {
  QUELLAN_COMPONENT(PlayerSpawner, platform::Component)
  static void Describe(platform::TypeInfo<PlayerSpawner>& t);

  platform::Vector3 Offset{0, 1, 0};
  int32_t Index = -1;

  // A random grounded point inside the marker's area (whole metres from its position).
  platform::Vector3 SpawnPoint();
  // The ground below `position` plus Offset, or `position` when nothing is below within 1000 units.
  platform::Vector3 DetectGround(const platform::Vector3& position);
};

}  // namespace quellan
