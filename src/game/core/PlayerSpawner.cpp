/*
 * Describes a spawn area by a marker's position and scale. SpawnPoint scatters a point inside it
 * and drops it to the ground, while IsFree tells whether a character stands in or near it.
 * PickFree applies that test to a whole list and returns a place in the list, not a marker's
 * Index.
 */
#include "game/core/PlayerSpawner.h"

#include <cmath>

#include "game/characters/CharacterSystem.h"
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
  t.Method("IsFree", &PlayerSpawner::IsFree);
}

platform::Vector3 PlayerSpawner::SpawnPoint() {
  const platform::Vector3 scale = Transform().LocalScale();
  // Half the width is cut to whole units: a scale of 5 gives 2, and a scale below 2 gives 0, which
  // leaves no scatter on that axis.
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

bool PlayerSpawner::IsFree() {
  const platform::Vector3 scale = Transform().LocalScale();
  const platform::Vector3 centre = Transform().Position();
  // The absolute value keeps a mirrored marker with negative scale from shrinking its reach. Scale
  // 4 reaches 2 plus the clearance to each side.
  const float reachX = std::fabs(scale.x) * 0.5f + kClearance;
  const float reachZ = std::fabs(scale.z) * 0.5f + kClearance;
  for (CharacterSystem* character : Object().OwnerWorld().FindAll<CharacterSystem>()) {
    if (character->IsDestroying()) continue;
    const platform::Vector3 offset = character->Transform().Position() - centre;
    // Height is ignored, so a character on a floor above or below also occupies the marker, and so
    // does a dead one not yet being destroyed.
    if (std::fabs(offset.x) <= reachX && std::fabs(offset.z) <= reachZ) return false;
  }
  return true;
}

int32_t PlayerSpawner::PickFree(const std::vector<PlayerSpawner*>& spawners, platform::Rng& random) {
  std::vector<int32_t> free;
  for (size_t place = 0; place < spawners.size(); ++place)
    if (spawners[place]->IsFree()) free.push_back(static_cast<int32_t>(place));
  // When every marker is occupied any of them may be chosen, so a crowded level still yields a
  // spawn. For an empty list the caller must check the result against the count, as
  // FindASpawnPoint does.
  if (free.empty()) return random.Range(0, static_cast<int>(spawners.size()));
  return free[static_cast<size_t>(random.Range(0, static_cast<int>(free.size())))];
}

}  // namespace quellan
