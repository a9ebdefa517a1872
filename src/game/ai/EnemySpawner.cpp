/*
 * Creates enemies from randomly chosen templates, one at a time, on the peer that acts as host.
 * OnCreate registers the templates with the session, and OnFirstRun picks the first one and starts
 * the timer. After that OnFrame passes a chain of gates (host, player, template, count, time)
 * before SpawnOne runs. indexSpawn always names the template of the next spawn, so PickNext has to
 * come after SpawnOne.
 */
#include "game/ai/EnemySpawner.h"

#include <algorithm>

#include "game/core/Quellan.h"
#include "game/net/GameNetwork.h"
#include "platform/core/Clock.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/core/Text.h"
#include "platform/core/World.h"
#include "platform/math/Quaternion.h"
#include "platform/net/NetIdentity.h"
#include "platform/net/NetworkSession.h"
#include "platform/physics/Physics.h"
#include "platform/scene/Registration.h"
#include "platform/scene/SceneObject.h"

namespace quellan {

QUELLAN_REGISTER(EnemySpawner)

namespace {
constexpr float kGroundProbeLength = 1000;
}

void EnemySpawner::Describe(platform::net::NetTypeInfo<EnemySpawner>& t) {
  t.Field("Objectman", &EnemySpawner::Objectman);
  t.Field("TimeSpawn", &EnemySpawner::TimeSpawn);
  t.Field("MaxObject", &EnemySpawner::MaxObject);
  t.Field("PlayerTag", &EnemySpawner::PlayerTag);
  t.Field("PlayerEnter", &EnemySpawner::PlayerEnter);
  t.Field("OnActive", &EnemySpawner::OnActive);
  t.Field("ObjectsNumber", &EnemySpawner::ObjectsNumber);
  t.Method("ObjectExistCheck", &EnemySpawner::ObjectExistCheck);
  t.Method("DetectGround", &EnemySpawner::DetectGround);
}

void EnemySpawner::OnCreate() {
  // Every peer loads the spawner with its level (clients drop it after), so the registries agree.
  platform::net::NetworkSession& session = platform::net::NetworkSession::Of(Object().OwnerWorld());
  for (const platform::TemplateRef& enemy : Objectman)
    if (!enemy.Empty()) session.RegisterSpawnable(enemy.Name());
}

void EnemySpawner::OnFirstRun() {
  PickNext();
  timetemp = platform::Clock::Now();
}

bool EnemySpawner::Hosting() const {
  // A client has the level's copy for a moment before it learns the copy is the host's alone.
  const platform::net::NetworkSession& session = platform::net::NetworkSession::Of(Object().OwnerWorld());
  // With no active session there is no host to wait for, so this copy does the work itself.
  return session.IsHost() || !session.IsActive();
}

// With an empty Objectman the index points at nothing, which is why OnFrame tests for that before
// it indexes.
void EnemySpawner::PickNext() { indexSpawn = platform::Random::Range(0, static_cast<int>(Objectman.size())); }

bool EnemySpawner::PlayerInside() const {
  const platform::Vector3 centre = Transform().Position();
  // The radius is the full x scale, while SpawnOne uses half of it to each side: with a scale of
  // 20, players count within 20 m but enemies appear within 10 m along x. Height counts in the
  // distance too.
  const float radius = Transform().LocalScale().x;
  for (const platform::SceneObject* player : Object().OwnerWorld().FindAllByTag(PlayerTag))
    if (platform::Vector3::Distance(player->Transform().Position(), centre) < radius) return true;
  return false;
}

void EnemySpawner::OnFrame() {
  // OnActive is worked out anew each frame, so it reads false after either early return below.
  OnActive = false;
  if (!Hosting()) return;
  if (PlayerEnter && !PlayerInside()) return;
  OnActive = true;
  // The recount must come before the MaxObject test, or enemies destroyed since the last frame
  // would still take up places.
  ObjectExistCheck();
  if (Objectman.empty()) return;
  const platform::TemplateRef& chosen = Objectman[static_cast<size_t>(indexSpawn)];
  if (!chosen) {
    // Another template may exist: try one of those next frame rather than waiting on this one.
    if (!missingLogged_)
      platform::Log::Warning(
          platform::Cat("EnemySpawner ", Object().Name(), ": no template \"", chosen.Name(), "\""));
    // One warning per spawner is enough, as this branch can run every frame.
    missingLogged_ = true;
    PickNext();
    return;
  }
  if (ObjectsNumber >= MaxObject) return;
  const float now = platform::Clock::Now();
  // The timer restarts only at a spawn. If the spawner sat at MaxObject for longer than TimeSpawn,
  // the replacement for a lost enemy comes as soon as the count drops.
  if (now <= timetemp + TimeSpawn) return;
  timetemp = now;
  SpawnOne();
  PickNext();
}

void EnemySpawner::SpawnOne() {
  const platform::Vector3 scale = Transform().LocalScale();
  // The cast drops the fraction: a scale of 5 gives 2.5 and then 2, and a scale below 2 gives 0,
  // which puts every enemy on the centre line of that axis.
  const int halfX = static_cast<int>(scale.x * 0.5f);
  const int halfZ = static_cast<int>(scale.z * 0.5f);
  const platform::Vector3 offset(static_cast<float>(platform::Random::Range(-halfX, halfX)), 0,
                                 static_cast<float>(platform::Random::Range(-halfZ, halfZ)));
  // The probe starts at the spawner's own height, so ground above the spawner is not found.
  const platform::Vector3 position = DetectGround(Transform().Position() + offset);
  const platform::TemplateRef& chosen = Objectman[static_cast<size_t>(indexSpawn)];
  platform::World& world = Object().OwnerWorld();
  GameNetwork* network = Quellan::Of(world).gameNetwork.Get();
  platform::SceneObject* enemy = network && platform::net::NetworkSession::Of(world).IsHost()
                                     ? network->RequestSpawnObject(chosen, position, platform::Quaternion())
                                     : world.Instantiate(chosen, position, platform::Quaternion());
  // A failed creation is not listed, yet OnFrame has already restarted the timer, so the next try
  // waits for TimeSpawn.
  if (enemy) spawnList.emplace_back(enemy);
}

void EnemySpawner::ObjectExistCheck() {
  // An object on its way out may still be reachable through its reference, so both states count as
  // gone.
  std::erase_if(spawnList, [](const platform::Ref<platform::SceneObject>& enemy) {
    return !enemy || enemy->IsDestroying();
  });
  ObjectsNumber = static_cast<int32_t>(spawnList.size());
}

platform::Vector3 EnemySpawner::DetectGround(platform::Vector3 position) {
  platform::RaycastHit hit;
  // Solid ground only: an enemy's hit boxes below are no floor.
  if (platform::Physics::RayCast(position, platform::Vector3::Down(), hit, kGroundProbeLength,
                                 platform::kDefaultQueryMask, platform::QueryTriggers::Ignore))
    return hit.point;
  return position;
}

}  // namespace quellan
