/*
 * Deals an explosion's damage and push when the object first runs. Each collider found within
 * Radius gives a direction, and a ray cast from the centre that way finds what is struck. Every
 * live object on the ray is sent "OnHit" with a package naming the owner, and its rigid body, if
 * any, is pushed.
 */
#include "game/combat/Explosion.h"

#include <algorithm>

#include "game/characters/DamagePackage.h"
#include "platform/core/World.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "platform/physics/RigidBody.h"
#include "platform/scene/Registration.h"
#include "platform/scene/SceneObject.h"

namespace quellan {

QUELLAN_REGISTER(Explosion)

void Explosion::Describe(platform::net::NetTypeInfo<Explosion>& t) {
  t.Field("IgnoreTeam", &Explosion::IgnoreTeam);
  t.Field("Duration", &Explosion::Duration);
  t.Field("Force", &Explosion::Force);
  t.Field("Radius", &Explosion::Radius);
  t.Field("Damage", &Explosion::Damage);
  t.Field("BlockerTag", &Explosion::BlockerTag);
  t.Method("tagDestroyerCheck", &Explosion::tagDestroyerCheck);
}

void Explosion::OnFirstRun() {
  Explode();
  // The blast is already over here; Duration only sets how long the object stays in the world.
  Object().OwnerWorld().Destroy(Object(), Duration);
}

bool Explosion::tagDestroyerCheck(std::string tag) const {
  return std::find(BlockerTag.begin(), BlockerTag.end(), tag) != BlockerTag.end();
}

void Explosion::Explode() {
  const platform::Vector3 centre = Transform().Position();
  for (platform::Collider* collider : platform::Physics::OverlapSphere(centre, Radius)) {
    if (!collider || collider->Object().IsDestroying()) continue;
    const platform::Vector3 offset = collider->Object().Transform().Position() - centre;
    if (offset.IsZero()) continue;  // no way to aim at an object standing in the centre
    // With Radius 10, an object 4 away gets a ray of 4 plus the margin; one whose origin is 50
    // away gets 10 plus the margin.
    const float distance = offset.Magnitude();
    // The ray stops at the reach: a large collider (a terrain) whose object stands far away must
    // not draw hits from beyond it.
    Strike(centre, offset.Normalized(), std::min(distance, Radius) + kRayMargin);
  }
}

void Explosion::Strike(const platform::Vector3& centre, const platform::Vector3& toward, float length) {
  std::vector<platform::RaycastHit> hits = platform::Physics::RayCastAll(centre, toward, length);
  // Nearest first, so what stands closest to the centre receives its hit before what lies behind
  // it.
  std::sort(hits.begin(), hits.end(), [](const platform::RaycastHit& a, const platform::RaycastHit& b) {
    return a.distance < b.distance;
  });
  for (const platform::RaycastHit& hit : hits) {
    if (!hit.object || hit.object->IsDestroying()) continue;
    if (hit.body) hit.body->AddExplosionForce(Force, centre, Radius, kUpwardsModifier);
    hit.object->Send("OnHit", HitPackage(hit.point, hit.normal, toward));
  }
}

DamagePackage Explosion::HitPackage(const platform::Vector3& point, const platform::Vector3& normal,
                                    const platform::Vector3& toward) const {
  DamagePackage pack;
  pack.Position = point;
  // The direction has unit length, so this vector's length carries Force: straight up with Force
  // 100 gives (0, 100, 0).
  pack.Direction = toward * Force;
  pack.Normal = normal;
  pack.Damage = Damage;
  pack.ID = OwnerID.Get();
  // Team 0 means no team, so the owner's team reaches the receiver only while IgnoreTeam is set.
  pack.Team = IgnoreTeam ? OwnerTeam.Get() : uint8_t{0};
  pack.DamageType = 0;
  return pack;
}

}  // namespace quellan
