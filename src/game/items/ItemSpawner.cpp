/*
 * Keeps an area stocked by a timer and a head count: each frame on the host, OnFrame recounts the
 * surviving items, then either marks the spawner full or lets the timer call Spawn. Spawn adds
 * what it makes to itemList, the list the count is taken from. Spawn does not test ItemMax itself,
 * so that limit holds only for the timed path.
 */
#include "game/items/ItemSpawner.h"

#include "game/items/ItemData.h"
#include "game/items/SpawnPlacement.h"
#include "platform/core/Clock.h"
#include "platform/core/World.h"
#include "platform/scene/Registration.h"
#include "platform/scene/SceneObject.h"

namespace quellan {

QUELLAN_REGISTER(ItemSpawner)

void ItemSpawner::Describe(platform::net::NetTypeInfo<ItemSpawner>& t) {
  t.Field("SpawnOnStart", &ItemSpawner::SpawnOnStart);
  t.Field("timeSpawn", &ItemSpawner::timeSpawn);
  t.Field("Item", &ItemSpawner::Item);
  t.Field("ItemMax", &ItemSpawner::ItemMax);
  t.Field("Offset", &ItemSpawner::Offset);
  t.Field("timeTemp", &ItemSpawner::timeTemp);
  t.Field("full", &ItemSpawner::full);
  t.Field("ObjectsNumber", &ItemSpawner::ObjectsNumber);
  t.Method("Spawn", &ItemSpawner::Spawn);
  t.Method("ObjectExistCheck", &ItemSpawner::ObjectExistCheck);
  t.Method("DetectGround", &ItemSpawner::DetectGround);
}

void ItemSpawner::OnCreate() {
  SpawnPlacement::PrepareSpawner(*this, Item);
  full = false;
}

void ItemSpawner::OnStartHost() { SpawnOnceAtStart(); }

void ItemSpawner::OnFirstRun() {
  // A level's copy of a template is no networked object: the host's copy starts here.
  if (SpawnPlacement::Hosting(Object().OwnerWorld())) SpawnOnceAtStart();
}

void ItemSpawner::SpawnOnceAtStart() {
  // On a networked host both OnStartHost and OnFirstRun lead here, and started_ lets only the
  // first of them spawn.
  if (started_) return;
  started_ = true;
  full = false;
  if (SpawnOnStart) Spawn();
}

void ItemSpawner::OnFrame() {
  if (!SpawnPlacement::Hosting(Object().OwnerWorld())) return;
  ObjectExistCheck();
  if (ObjectsNumber >= ItemMax) {
    full = true;
    return;
  }
  const float now = platform::Clock::Now();
  // With timeSpawn 120, a slot that frees at 500 sets timeTemp to 500, so the next item comes just
  // after 620; without this reset, a timer that ran out while full would refill the slot at once.
  if (full) {
    timeTemp = now;
    full = false;
  }
  if (now > timeTemp + timeSpawn) {
    Spawn();
    timeTemp = now;
  }
}

void ItemSpawner::Spawn() {
  platform::World& world = Object().OwnerWorld();
  if (!SpawnPlacement::Hosting(world)) return;
  const int32_t chosen = SpawnPlacement::PickPresent(Item);
  if (chosen < 0) return;
  const platform::TemplateRef& kind = Item[static_cast<size_t>(chosen)];
  // A template without ItemData is still spawned, with tag -1 and quantity 1.
  const ItemData* units = kind.Prototype()->Get<ItemData>();
  const platform::Vector3 position = DetectGround(SpawnPlacement::AreaPoint(Transform()));
  if (platform::SceneObject* item = SpawnPlacement::SpawnItem(world, kind, units ? units->NumTag.Get() : -1,
                                                              units ? units->Quantity.Get() : 1, position))
    itemList.emplace_back(item);
}

void ItemSpawner::ObjectExistCheck() { ObjectsNumber = SpawnPlacement::CountLive(itemList); }

platform::Vector3 ItemSpawner::DetectGround(platform::Vector3 position) {
  return SpawnPlacement::DetectGround(position, Offset);
}

}  // namespace quellan
