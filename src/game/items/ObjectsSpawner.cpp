/*
 * Keeps an area stocked with objects made from a list of templates, on a host or in a World off
 * the network. Two start hooks lead to one guarded first spawn; after that the frame hook retries
 * on a timer. A try recounts the live objects, draws a template and a point, lowers the point to
 * the ground if asked, and records the result for the next count.
 */
#include "game/items/ObjectsSpawner.h"

#include "game/items/SpawnPlacement.h"
#include "platform/core/Clock.h"
#include "platform/core/World.h"
#include "platform/scene/Registration.h"
#include "platform/scene/SceneObject.h"

namespace quellan {

QUELLAN_REGISTER(ObjectsSpawner)

void ObjectsSpawner::Describe(platform::net::NetTypeInfo<ObjectsSpawner>& t) {
  t.Field("SpawnOnStart", &ObjectsSpawner::SpawnOnStart);
  t.Field("timeSpawn", &ObjectsSpawner::timeSpawn);
  t.Field("Obj", &ObjectsSpawner::Obj);
  t.Field("ObjMax", &ObjectsSpawner::ObjMax);
  t.Field("Offset", &ObjectsSpawner::Offset);
  t.Field("PlaceOnGround", &ObjectsSpawner::PlaceOnGround);
  t.Field("timeTemp", &ObjectsSpawner::timeTemp);
  t.Field("ObjectsNumber", &ObjectsSpawner::ObjectsNumber);
  t.Method("Spawn", &ObjectsSpawner::Spawn);
  t.Method("ObjectExistCheck", &ObjectsSpawner::ObjectExistCheck);
  t.Method("DetectGround", &ObjectsSpawner::DetectGround);
}

void ObjectsSpawner::OnCreate() { SpawnPlacement::PrepareSpawner(*this, Obj); }

void ObjectsSpawner::OnStartHost() { SpawnOnceAtStart(); }

void ObjectsSpawner::OnFirstRun() {
  // A level's copy of a template is no networked object: the host's copy starts here.
  if (SpawnPlacement::Hosting(Object().OwnerWorld())) SpawnOnceAtStart();
}

// Either start hook may get here first; started_ lets one call through and is set even when
// SpawnOnStart is off.
void ObjectsSpawner::SpawnOnceAtStart() {
  if (started_) return;
  started_ = true;
  if (SpawnOnStart) Spawn();
}

void ObjectsSpawner::OnFrame() {
  if (!SpawnPlacement::Hosting(Object().OwnerWorld())) return;
  // A try at time 30 with timeSpawn 120 makes the next one due once the clock is past 150.
  if (platform::Clock::Now() > timeTemp + timeSpawn) Spawn();
}

void ObjectsSpawner::Spawn() {
  platform::World& world = Object().OwnerWorld();
  if (!SpawnPlacement::Hosting(world)) return;
  ObjectExistCheck();
  // This return leaves timeTemp as it was, so a full spawner whose delay has passed counts again
  // on each frame.
  if (ObjectsNumber >= ObjMax) return;
  if (const int32_t chosen = SpawnPlacement::PickPresent(Obj); chosen >= 0) {
    const platform::Vector3 position = DetectGround(SpawnPlacement::AreaPoint(Transform()));
    if (platform::SceneObject* object =
            SpawnPlacement::SpawnObject(world, Obj[static_cast<size_t>(chosen)], position))
      itemList.emplace_back(object);
  }
  timeTemp = platform::Clock::Now();
}

void ObjectsSpawner::ObjectExistCheck() { ObjectsNumber = SpawnPlacement::CountLive(itemList); }

platform::Vector3 ObjectsSpawner::DetectGround(platform::Vector3 position) {
  return PlaceOnGround ? SpawnPlacement::DetectGround(position, Offset) : position;
}

}  // namespace quellan
