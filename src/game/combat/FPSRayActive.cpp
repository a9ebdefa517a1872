/*
 * Turns shots, swings and use rays into physics queries and sends a message to the objects they
 * meet. The public shot and swing methods are thin: each picks a message name or a deliver flag
 * and hands over to a shared private method, so a test follows the same path as the real thing.
 * Pellet shots first get their directions from PelletDirections, then cast one ray for each. The
 * id and team are passed unread into the DamagePackage. Nothing is stored between calls; results
 * depend on the arguments, the tag lists and the scene.
 */
#include "game/combat/FPSRayActive.h"

#include <algorithm>

#include "game/characters/CharacterSystem.h"
#include "game/characters/DamagePackage.h"
#include "game/core/PlayRules.h"
#include "platform/core/Log.h"
#include "platform/math/Rng.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "platform/physics/RaycastHit.h"
#include "platform/scene/Registration.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/Transform.h"

namespace quellan {

QUELLAN_REGISTER(FPSRayActive)

namespace {

// Turns whole-number spread steps into direction offsets: a spread of 20 shifts each axis by at
// most 0.02, roughly one degree per axis for a unit direction.
constexpr float kSpreadUnit = 0.001f;
constexpr float kOnceDistance = 100.0f;
constexpr uint8_t kOnceDamage = 50;

bool HasTag(const std::vector<std::string>& tags, const platform::SceneObject& object) {
  return std::find(tags.begin(), tags.end(), object.Tag()) != tags.end();
}

DamagePackage Package(platform::Vector3 position, platform::Vector3 direction, platform::Vector3 normal,
                      uint8_t damage, int32_t id, uint8_t team) {
  DamagePackage pack;
  pack.Position = position;
  pack.Direction = direction;
  pack.Normal = normal;
  pack.Damage = damage;
  pack.ID = id;
  pack.Team = team;
  return pack;
}

}  // namespace

void FPSRayActive::Describe(platform::TypeInfo<FPSRayActive>& t) {
  t.Field("IgnoreTag", &FPSRayActive::IgnoreTag);
  t.Field("DestroyerTag", &FPSRayActive::DestroyerTag);
  t.Method("CheckingRay", &FPSRayActive::CheckingRay);
  t.Method("ActiveLocalRay", &FPSRayActive::ActiveLocalRay);
  t.Method("ShootRayOnce", &FPSRayActive::ShootRayOnce);
}

// True means the object may be hit; a tag found in IgnoreTag makes the shot pass through.
bool FPSRayActive::tagCheck(const platform::SceneObject& object) const { return !HasTag(IgnoreTag, object); }

bool FPSRayActive::tagDestroyerCheck(const platform::SceneObject& object) const {
  return HasTag(DestroyerTag, object);
}

// Compares topmost parents, so a hitbox nested at any depth counts as the shooter's own.
bool FPSRayActive::IsSelf(const platform::SceneObject& object) const {
  if (&object == &Object()) return true;
  // A character never hits itself: any part under this character's root is its own.
  const platform::Transform* part = &object.Transform();
  while (part->Parent()) part = part->Parent();
  return part == &Transform().Root();
}

// The generator is built anew from the seed on each call, so equal arguments give the same list in
// the same order. The results are not normalised: direction (0, 0, 1) with draws 5, -10, 0 becomes
// (0.005, -0.01, 1).
std::vector<platform::Vector3> FPSRayActive::PelletDirections(platform::Vector3 direction, uint8_t num,
                                                              uint8_t spread, uint8_t seed) {
  platform::Rng rng(seed);
  // Seed 0 means a shot without spread: every draw is then 0 and all pellets follow the given
  // direction exactly.
  const int s = seed == 0 ? 0 : spread;
  std::vector<platform::Vector3> directions;
  directions.reserve(num);
  for (int pellet = 0; pellet < num; ++pellet) {
    // Drawn one after another: the order of x, y, z is part of what every peer must agree on.
    const int x = rng.Range(-s, s);
    const int y = rng.Range(-s, s);
    const int z = rng.Range(-s, s);
    directions.push_back(
        direction +
        platform::Vector3(static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)) * kSpreadUnit);
  }
  return directions;
}

bool FPSRayActive::ShootRay(platform::Vector3 origin, platform::Vector3 direction, uint8_t num,
                            uint8_t spread, uint8_t seed, uint8_t damage, float distance, uint8_t penetrate,
                            int32_t id, uint8_t team) {
  return CastPellets(origin, direction, num, spread, seed, damage, distance, penetrate, id, team, "OnHit");
}

bool FPSRayActive::ShootRayTest(platform::Vector3 origin, platform::Vector3 direction, uint8_t num,
                                uint8_t spread, uint8_t seed, uint8_t damage, float distance,
                                uint8_t penetrate, int32_t id, uint8_t team) {
  return CastPellets(origin, direction, num, spread, seed, damage, distance, penetrate, id, team,
                     "OnHitTest");
}

bool FPSRayActive::CastPellets(platform::Vector3 origin, platform::Vector3 direction, uint8_t num,
                               uint8_t spread, uint8_t seed, uint8_t damage, float distance,
                               uint8_t penetrate, int32_t id, uint8_t team, const char* message) {
  if (num == 0) return false;
  // A penetrate value of 0 still lets the pellet strike one object; 3 lets it strike up to three.
  const int hitMax = std::max<int>(penetrate, 1);
  bool hit = false;
  for (const platform::Vector3& pelletDirection : PelletDirections(direction, num, spread, seed)) {
    // The counting below relies on nearest first, so the hits are sorted here and not taken in the
    // order of the query. With penetrate 2 and targets at 12, 5 and 8, those at 5 and 8 are struck
    // and the one at 12 is spared.
    std::vector<platform::RaycastHit> hits = platform::Physics::RayCastAll(origin, pelletDirection, distance);
    std::sort(hits.begin(), hits.end(), [](const platform::RaycastHit& a, const platform::RaycastHit& b) {
      return a.distance < b.distance;
    });
    int penetrated = 0;
    for (const platform::RaycastHit& each : hits) {
      // Tested for each hit and not once up front, because a message sent earlier in this loop may
      // have started the object's destruction.
      if (!each.collider || !each.object || each.object->IsDestroying()) continue;
      platform::SceneObject& struck = *each.object;
      // Skipped objects do not use up penetration, and since this comes before the destroyer test,
      // an object with an ignored tag does not stop the pellet either.
      if (!tagCheck(struck) || IsSelf(struck)) continue;
      struck.Send(message, Package(each.point, pelletDirection, each.normal, damage, id, team));
      hit = true;
      if (++penetrated >= hitMax) break;
      // Tested after sending, so the object that stops the pellet receives the message too, even
      // when penetration is left.
      if (tagDestroyerCheck(struck)) break;
    }
  }
  return hit;
}

bool FPSRayActive::ShootSingleRay(platform::Vector3 origin, platform::Vector3 direction, uint8_t num,
                                  uint8_t spread, uint8_t seed, uint8_t damage, float distance, int32_t id,
                                  uint8_t team) {
  return CastNearest(origin, direction, num, spread, seed, damage, distance, id, team, "OnHit");
}

bool FPSRayActive::ShootSingleRayTest(platform::Vector3 origin, platform::Vector3 direction, uint8_t num,
                                      uint8_t spread, uint8_t seed, uint8_t damage, float distance,
                                      int32_t id, uint8_t team) {
  return CastNearest(origin, direction, num, spread, seed, damage, distance, id, team, "OnHitTest");
}

// Unlike CastPellets, this looks at neither the tag lists nor IsSelf: whatever the ray meets first
// takes the hit, and there is no penetration.
bool FPSRayActive::CastNearest(platform::Vector3 origin, platform::Vector3 direction, uint8_t num,
                               uint8_t spread, uint8_t seed, uint8_t damage, float distance, int32_t id,
                               uint8_t team, const char* message) {
  if (num == 0) return false;
  bool hit = false;
  for (const platform::Vector3& pelletDirection : PelletDirections(direction, num, spread, seed)) {
    platform::RaycastHit nearest;
    // A pellet whose nearest object is already being destroyed is spent; nothing behind that
    // object is tried. The other pellets still fly.
    if (!platform::Physics::RayCast(origin, pelletDirection, nearest, distance) || !nearest.object ||
        nearest.object->IsDestroying())
      continue;
    nearest.object->Send(message, Package(nearest.point, pelletDirection, nearest.normal, damage, id, team));
    hit = true;
  }
  return hit;
}

// One straight ray with fixed reach and damage, without spread or tags. If the first thing met is
// this object itself, the call ends without a hit.
void FPSRayActive::ShootRayOnce(platform::Vector3 origin, platform::Vector3 direction, int32_t id,
                                uint8_t team) {
  platform::RaycastHit nearest;
  if (!platform::Physics::RayCast(origin, direction, nearest, kOnceDistance) || !nearest.object ||
      nearest.object->IsDestroying() || nearest.object == &Object())
    return;
  nearest.object->Send("OnHit", Package(nearest.point, direction, nearest.normal, kOnceDamage, id, team));
}

// Normalising keeps the length of the caller's direction from affecting the ray. Every object on
// it gets the message, including those behind the first.
void FPSRayActive::CheckingRay(platform::Vector3 origin, platform::Vector3 direction) {
  for (const platform::RaycastHit& each :
       platform::Physics::RayCastAll(origin, direction.Normalized(), PlayRules::kUseRayLength))
    if (each.object && !each.object->IsDestroying()) each.object->Send("GetInfo");
}

void FPSRayActive::UseRay(platform::Vector3 origin, platform::Vector3 direction, const char* message) {
  // The message carries the user, so without a CharacterSystem on this object nothing is cast or
  // sent.
  CharacterSystem* character = Get<CharacterSystem>();
  if (!character) return;
  for (const platform::RaycastHit& each :
       platform::Physics::RayCastAll(origin, direction.Normalized(), PlayRules::kUseRayLength))
    if (each.object && !each.object->IsDestroying()) each.object->Send(message, *character);
}

void FPSRayActive::ActiveRay(platform::Vector3 origin, platform::Vector3 direction) {
  UseRay(origin, direction, "Pickup");
}

void FPSRayActive::ActiveLocalRay(platform::Vector3 origin, platform::Vector3 direction) {
  UseRay(origin, direction, "PickupLocal");
}

// A sphere query narrowed to a cone around forward. The return value tells whether a target passed
// the cone test, and it is the same with deliver on or off.
bool FPSRayActive::Swing(platform::Vector3 origin, platform::Vector3 forward, uint8_t damage, float radius,
                         float dot, int32_t id, uint8_t team, bool deliver) {
  bool any = false;
  for (platform::Collider* collider : platform::Physics::OverlapSphere(origin, radius)) {
    if (!collider) continue;
    platform::SceneObject& struck = collider->Object();
    if (struck.IsDestroying()) continue;
    // Leaves out this object and everything whose root it is, so a swing cannot hit the character
    // that makes it.
    if (&struck == &Object() || &struck.Transform().Root() == &Transform()) continue;
    const platform::Vector3 position = struck.Transform().Position();
    if (deliver) platform::Log::Info(struck.Transform().Root().Object().Name());
    const platform::Vector3 toward = (position - origin).Normalized();
    // With a unit forward, dot is the cosine of the half angle: 0.5 keeps targets within 60
    // degrees and 0 keeps the front half. The angle is taken to the object's position, not to the
    // nearest point of its collider.
    if (platform::Vector3::Dot(toward, forward) < dot) continue;
    any = true;
    if (!deliver) continue;
    // A sphere query gives no contact point or surface, so the object's position and the direction
    // from the origin towards it stand in for the hit point and normal.
    struck.Send("OnHit", Package(position, forward, toward, damage, id, team));
  }
  return any;
}

bool FPSRayActive::Overlap(platform::Vector3 origin, platform::Vector3 direction, uint8_t damage,
                           float distance, float dot, int32_t id, uint8_t team) {
  return Swing(origin, direction, damage, distance, dot, id, team, true);
}

bool FPSRayActive::OverlapTest(platform::Vector3 origin, platform::Vector3 direction, uint8_t damage,
                               float distance, float dot, int32_t id, uint8_t team) {
  return Swing(origin, direction, damage, distance, dot, id, team, false);
}

}  // namespace quellan
