/*
 * Registers the cooker and exposes its interval by name; timeTmp is not described.
 */
#include "game/crafting/ItemCooker.h"

#include "platform/scene/Registration.h"

namespace quellan {

QUELLAN_REGISTER(ItemCooker)

void ItemCooker::Describe(platform::net::NetTypeInfo<ItemCooker>& t) {
  t.Field("UpdateInterval", &ItemCooker::UpdateInterval);
}

}  // namespace quellan
