/*
 * Picks a bot's target and tells whether its aim is on one, by casting rays through the physics
 * world. FindTarget runs its cheap tests first and casts a ray only for a candidate that could
 * replace the nearest so far; Aims casts a single ray along the view. Both leave it to FirstSeen
 * to say what the ray meets, and nothing is remembered between calls.
 */
#include "game/bots/BotSight.h"

#include <algorithm>
#include <cmath>

#include "game/characters/DamageManager.h"
#include "platform/core/World.h"
#include "platform/physics/Physics.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/Transform.h"

namespace quellan {

namespace {

bool Within(const platform::Vector3& forward, const platform::Vector3& toTarget, float halfAngle) {
  const float lengths = forward.Magnitude() * toTarget.Magnitude();
  if (lengths <= 0) return false;
  const float cosine = platform::Vector3::Dot(forward, toTarget) / lengths;
  // Comparing cosines saves an acos: 35 degrees gives 0.819, and a larger cosine means a smaller
  // angle.
  return cosine >= std::cos(halfAngle * 0.0174532925f);
}

}  // namespace

platform::Vector3 BotSight::AimPoint(const DamageManager& target) {
  return target.Transform().Position() + platform::Vector3(0, kChestHeight, 0);
}

// self must be the bot's root transform, since it is compared with roots; given a child, the bot
// could find itself.
DamageManager* BotSight::FindTarget(platform::World& world, const platform::Transform& self, uint8_t team,
                                    const DamageManager* ignored, const platform::Vector3& eye,
                                    const platform::Vector3& forward, float range, float halfAngle) {
  DamageManager* nearest = nullptr;
  float nearestDistance = range;
  for (DamageManager* candidate : world.FindAll<DamageManager>()) {
    if (candidate == ignored || &candidate->Transform().Root() == &self) continue;
    if (!candidate->IsAlive || candidate->HP.Get() == 0) continue;
    if (team != 0 && candidate->Team.Get() == team) continue;
    const platform::Vector3 toTarget = AimPoint(*candidate) - eye;
    const float distance = toTarget.Magnitude();
    if (distance >= nearestDistance || !Within(forward, toTarget, halfAngle)) continue;
    // The ray runs 1 past the chest point, so a surface lying slightly behind that point is still
    // reached.
    if (FirstSeen(self, eye, toTarget, distance + 1) != candidate) continue;
    nearest = candidate;
    nearestDistance = distance;
  }
  return nearest;
}

bool BotSight::Aims(const platform::Transform& self, const DamageManager& target,
                    const platform::Vector3& eye, const platform::Vector3& forward, float range) {
  return FirstSeen(self, eye, forward, range) == &target;
}

const DamageManager* BotSight::FirstSeen(const platform::Transform& self, const platform::Vector3& eye,
                                         const platform::Vector3& direction, float range) {
  std::vector<platform::RaycastHit> hits = platform::Physics::RayCastAll(
      eye, direction.Normalized(), range, platform::kDefaultQueryMask, platform::QueryTriggers::Ignore);
  std::sort(hits.begin(), hits.end(), [](const auto& a, const auto& b) { return a.distance < b.distance; });
  for (const platform::RaycastHit& hit : hits) {
    if (!hit.object || &hit.object->Transform().Root() == &self) continue;
    // A hit on a limb counts for the character above it in the tree; a wall gives null and ends
    // the search there.
    return hit.object->GetInParent<DamageManager>();
  }
  return nullptr;
}

}  // namespace quellan
