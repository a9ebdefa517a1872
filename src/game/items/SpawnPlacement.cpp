/*
 * Chooses where and what the host's producers spawn, and makes it. A producer registers its
 * templates at creation, later draws a roll, a template or a point, and ends in one of the three
 * spawn functions. Those share one shape: a missing template gives null, an active session goes
 * through GameNetwork, and a World off the network gets a plain copy with the same values set on
 * it directly.
 */
#include "game/items/SpawnPlacement.h"

#include <algorithm>
#include <cmath>

#include "game/core/Quellan.h"
#include "game/items/ItemBackpack.h"
#include "game/net/GameNetwork.h"
#include "platform/core/Random.h"
#include "platform/core/World.h"
#include "platform/math/Quaternion.h"
#include "platform/net/NetIdentity.h"
#include "platform/net/NetworkSession.h"
#include "platform/physics/Physics.h"
#include "platform/physics/RaycastHit.h"
#include "platform/scene/Component.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/Transform.h"

namespace quellan::SpawnPlacement {

platform::Vector3 AreaPoint(const platform::Transform& area) {
  const platform::Vector3 scale = area.LocalScale();
  // A scale of 7 gives trunc(3.5) = 3, so the draw runs from -3 to 2 because the upper end is
  // excluded. A scale of 1 gives the empty range 0 to 0.
  const int halfX = static_cast<int>(std::trunc(scale.x / 2));
  const int halfZ = static_cast<int>(std::trunc(scale.z / 2));
  const auto x = static_cast<float>(platform::Random::Range(-halfX, halfX));
  const auto z = static_cast<float>(platform::Random::Range(-halfZ, halfZ));
  return area.Position() + platform::Vector3(x, 0, z);
}

platform::Vector3 DetectGround(const platform::Vector3& position, const platform::Vector3& offset) {
  platform::RaycastHit hit;
  // Solid ground only: hit boxes of characters standing below are no floor.
  if (platform::Physics::RayCast(position, platform::Vector3::Down(), hit, kGroundProbeLength,
                                 platform::kDefaultQueryMask, platform::QueryTriggers::Ignore))
    return hit.point + offset;
  return position;
}

// With a rate of 0.25 the threshold is 0.75 * 99 = 74.25, so draws 75 to 99 pass: 25 of the 100
// possible ones.
bool Drops(float dropRate, int32_t draw) { return static_cast<float>(draw) >= (1 - dropRate) * 99; }

int32_t DrawRoll() { return platform::Random::Range(0, 100); }

int32_t PickPresent(const std::vector<platform::TemplateRef>& templates) {
  // Drawing among the collected indexes keeps the odds even. If templates 0 and 2 of three exist,
  // the draw is 0 or 1 and the result is index 0 or 2.
  std::vector<int32_t> present;
  for (size_t i = 0; i < templates.size(); ++i)
    if (templates[i]) present.push_back(static_cast<int32_t>(i));
  // This must come before the draw, since an empty list has no element to read.
  if (present.empty()) return -1;
  return present[static_cast<size_t>(platform::Random::Range(0, static_cast<int>(present.size())))];
}

bool Hosting(platform::World& world) {
  const platform::net::NetworkSession& session = platform::net::NetworkSession::Of(world);
  // Only a peer in an active session that it does not host gets false.
  return session.IsHost() || !session.IsActive();
}

void RegisterSpawnables(platform::World& world, const std::vector<platform::TemplateRef>& templates) {
  platform::net::NetworkSession& session = platform::net::NetworkSession::Of(world);
  for (const platform::TemplateRef& each : templates)
    if (!each.Empty()) session.RegisterSpawnable(each.Name());
}

void PrepareSpawner(platform::Component& spawner, const std::vector<platform::TemplateRef>& templates) {
  // A spawner without a NetIdentity skips the mark, but its templates are still registered.
  if (auto* identity = spawner.Object().Get<platform::net::NetIdentity>()) identity->HostOnly = true;
  RegisterSpawnables(spawner.Object().OwnerWorld(), templates);
}

int32_t CountLive(std::vector<platform::Ref<platform::SceneObject>>& made) {
  // An object already being destroyed counts as gone, so its slot is free before the object itself
  // disappears. The caller's own list is shortened.
  std::erase_if(
      made, [](const platform::Ref<platform::SceneObject>& each) { return !each || each->IsDestroying(); });
  return static_cast<int32_t>(made.size());
}

platform::SceneObject* SpawnItem(platform::World& world, const platform::TemplateRef& item, int32_t numtag,
                                 int32_t num, const platform::Vector3& position) {
  if (!item) return nullptr;
  // A client's session is active too, so its call also goes to GameNetwork, where CreateCopy
  // refuses it and returns null.
  if (platform::net::NetworkSession::Of(world).IsActive()) {
    GameNetwork* network = Quellan::Of(world).gameNetwork.Get();
    return network ? network->RequestSpawnItem(item, numtag, num, position, platform::Quaternion::Identity())
                   : nullptr;
  }
  platform::SceneObject* copy = world.Instantiate(item, position, platform::Quaternion::Identity());
  // Off the network no spawn message follows, so the values can be set on the finished copy. A
  // template without ItemData keeps what it has.
  if (ItemData* units = copy ? copy->Get<ItemData>() : nullptr) units->SetupDrop(numtag, num);
  return copy;
}

platform::SceneObject* SpawnBackpack(platform::World& world, const platform::TemplateRef& backpack,
                                     const std::string& itemdata, const platform::Vector3& position) {
  if (!backpack) return nullptr;
  if (platform::net::NetworkSession::Of(world).IsActive()) {
    GameNetwork* network = Quellan::Of(world).gameNetwork.Get();
    return network
               ? network->RequestSpawnBackpack(backpack, itemdata, position, platform::Quaternion::Identity())
               : nullptr;
  }
  platform::SceneObject* copy = world.Instantiate(backpack, position, platform::Quaternion::Identity());
  // The text goes in through SetDropItem here, while the networked path writes SyncItemdata before
  // the spawn.
  if (ItemBackpack* carried = copy ? copy->Get<ItemBackpack>() : nullptr) carried->SetDropItem(itemdata);
  return copy;
}

platform::SceneObject* SpawnObject(platform::World& world, const platform::TemplateRef& object,
                                   const platform::Vector3& position) {
  if (!object) return nullptr;
  if (platform::net::NetworkSession::Of(world).IsActive()) {
    GameNetwork* network = Quellan::Of(world).gameNetwork.Get();
    return network ? network->RequestSpawnObject(object, position, platform::Quaternion::Identity())
                   : nullptr;
  }
  return world.Instantiate(object, position, platform::Quaternion::Identity());
}

}  // namespace quellan::SpawnPlacement
