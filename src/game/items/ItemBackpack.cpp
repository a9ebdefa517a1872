/*
 * Registers the backpack component and exposes its inventory text as a plain field.
 */
#include "game/items/ItemBackpack.h"

#include "platform/scene/Registration.h"

namespace quellan {

QUELLAN_REGISTER(ItemBackpack)

void ItemBackpack::Describe(platform::net::NetTypeInfo<ItemBackpack>& t) {
  t.Field("SyncItemdata", &ItemBackpack::SyncItemdata);
}

}  // namespace quellan
