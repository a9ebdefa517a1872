/*
 * Registers the object spawner and binds its six settings, ground placement included, to the names
 * that data uses for them; the header supplies starting values, such as ObjMax 3.
 */
#include "game/items/ObjectsSpawner.h"

#include "platform/scene/Registration.h"

namespace quellan {

QUELLAN_REGISTER(ObjectsSpawner)

void ObjectsSpawner::Describe(platform::net::NetTypeInfo<ObjectsSpawner>& t) {
  t.Field("SpawnOnStart", &ObjectsSpawner::SpawnOnStart);
  t.Field("timeSpawn", &ObjectsSpawner::timeSpawn);
  t.Field("Obj", &ObjectsSpawner::Obj);
  t.Field("ObjMax", &ObjectsSpawner::ObjMax);
  t.Field("Offset", &ObjectsSpawner::Offset);
  t.Field("PlaceOnGround", &ObjectsSpawner::PlaceOnGround);
}

}  // namespace quellan
