#pragma once
// A spawn point marker placed in a level. Spawn requests name it by its Index or by its position in
// the scene's list of markers; its area is its scale in x and z. A marker is free while no character
// stands on its area or within kClearance of it.
#include <cstdint>
#include <vector>

#include "platform/math/Vector3.h"
#include "platform/scene/Component.h"
#include "platform/scene/TypeInfo.h"

namespace platform {
class Rng;
}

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

  static constexpr float kClearance = 1.0f;
  bool IsFree();
  // The list place of a random free marker of `spawners`; of a random one of all when none is
  // free; 0 when the list is empty.
  static int32_t PickFree(const std::vector<PlayerSpawner*>& spawners, platform::Rng& random);
};

}  // namespace quellan
