/*
 * Registers the item spawner and binds its five settings to the names that data uses for them; the
 * header supplies starting values, such as ItemMax 3.
 */
#include "game/items/ItemSpawner.h"

#include "platform/scene/Registration.h"

namespace quellan {

QUELLAN_REGISTER(ItemSpawner)

void ItemSpawner::Describe(platform::net::NetTypeInfo<ItemSpawner>& t) {
  t.Field("SpawnOnStart", &ItemSpawner::SpawnOnStart);
  t.Field("timeSpawn", &ItemSpawner::timeSpawn);
  t.Field("Item", &ItemSpawner::Item);
  t.Field("ItemMax", &ItemSpawner::ItemMax);
  t.Field("Offset", &ItemSpawner::Offset);
}

}  // namespace quellan
