#include "game/combat/Projectile.h"

#include "platform/content/LevelLoader.h"
#include "platform/core/Clock.h"
#include "platform/core/World.h"
#include "platform/scene/Registration.h"
#include "platform/scene/SceneObject.h"

namespace quellan {

QUELLAN_REGISTER(Projectile)

void Projectile::Describe(platform::net::NetTypeInfo<Projectile>& t) {
  t.Field("Duration", &Projectile::Duration);
  t.Field("Spawn", &Projectile::Spawn);
  t.Field("timeTemp", &Projectile::timeTemp);
  t.Field("isQuitting", &Projectile::isQuitting);
  t.Method("OnDead", &Projectile::OnDead);
}

void Projectile::OnCreate() { timeTemp = platform::Clock::Now(); }

void Projectile::OnFrame() {
  if (platform::Clock::Now() >= timeTemp + Duration) OnDead();
}

void Projectile::OnAppQuit() { isQuitting = true; }

void Projectile::OnDead() {
  // A client's copy waits for the host's destruction (destroying it here would leave a second
  // explosion); an object that is not on the network at all is simply destroyed.
  if ((Identity() && !IsHost()) || IsDestroying()) return;
  Object().OwnerWorld().Destroy(Object());
}

void Projectile::OnDestroyed() {
  // A level's teardown is no fuse: an explosion left then would go off in the next level.
  if (isQuitting || Spawn.Empty() || Object().OwnerWorld().Levels().IsUnloading()) return;
  LeaveSpawnBehind();
}

void Projectile::LeaveSpawnBehind() {
  const platform::Transform& pose = Transform();
  platform::SceneObject* spawned = Object().OwnerWorld().Instantiate(Spawn, pose.Position(), pose.Rotation());
  if (!spawned) return;
  if (DamageBase* carrier = spawned->Get<DamageBase>()) {
    carrier->OwnerID = OwnerID.Get();
    carrier->OwnerTeam = OwnerTeam.Get();
  }
}

}  // namespace quellan
