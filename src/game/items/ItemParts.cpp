/*
 * Looks up equipment parts on an item kind's prototype objects, not on spawned copies, so a result
 * belongs to the shared prototype. Each lookup ends in null at the first link that is missing.
 */
#include "game/items/ItemParts.h"

#include "game/combat/FPSItemEquipment.h"
#include "game/items/ItemData.h"
#include "game/items/ItemEquipment.h"
#include "platform/scene/SceneObject.h"

namespace quellan {

ItemEquipment* ItemParts::Equipment(const ItemData* item) {
  platform::SceneObject* prototype = item ? item->ItemEquip.Prototype() : nullptr;
  return prototype ? prototype->Get<ItemEquipment>() : nullptr;
}

FPSItemEquipment* ItemParts::View(const ItemData* item) {
  platform::SceneObject* prototype = item ? item->ItemFPS.Prototype() : nullptr;
  return prototype ? prototype->Get<FPSItemEquipment>() : nullptr;
}

}  // namespace quellan
