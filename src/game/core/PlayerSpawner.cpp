#include "game/core/PlayerSpawner.h"

#include "platform/core/World.h"
#include "platform/physics/Physics.h"
#include "platform/scene/Registration.h"

namespace quellan {

QUELLAN_REGISTER(PlayerSpawner)

namespace {
constexpr float kGroundSearchDistance = 1000;
}

void PlayerSpawner::Describe(platform::TypeInfo<PlayerSpawner>& t) {
  t.Field("Offset", &PlayerSpawner::Offset);
  t.Field("Index", &PlayerSpawner::Index);
  t.Method("SpawnPoint", &PlayerSpawner::SpawnPoint);
}

platform::Vector3 PlayerSpawner::SpawnPoint() {
  const platform::Vector3 scale = Transform().LocalScale();
  const int halfX = static_cast<int>(scale.x * 0.5f);
  const int halfZ = static_cast<int>(scale.z * 0.5f);
  platform::Rng& random = Object().OwnerWorld().RandomSource();
  const int x = random.Range(-halfX, halfX);
  const int z = random.Range(-halfZ, halfZ);
  const platform::Vector3 point =
      Transform().Position() + platform::Vector3(static_cast<float>(x), 0, static_cast<float>(z));
  return DetectGround(point);
}

platform::Vector3 PlayerSpawner::DetectGround(const platform::Vector3& position) {
  platform::RaycastHit hit;
  if (platform::Physics::RayCast(position, platform::Vector3::Down(), hit, kGroundSearchDistance))
    return hit.point + Offset;
  return position;
}

}  // namespace quellan
