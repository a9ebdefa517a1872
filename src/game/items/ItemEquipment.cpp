/*
 * Registers the attachment component with its designer fields and gives both Action overloads
 * empty bodies, so calling either on a plain ItemEquipment has no effect.
 */
#include "game/items/ItemEquipment.h"

#include "platform/scene/Registration.h"
#include "platform/scene/TypeInfo.h"

namespace quellan {

QUELLAN_REGISTER(ItemEquipment)

void ItemEquipment::Describe(platform::TypeInfo<ItemEquipment>& t) {
  t.Field("itemType", &ItemEquipment::itemType);
  t.Field("AutoToggle", &ItemEquipment::AutoToggle);
  t.Field("AutoEquip", &ItemEquipment::AutoEquip);
  t.Field("UsingType", &ItemEquipment::UsingType);
  t.Field("Armor", &ItemEquipment::Armor);
  t.Field("InventoryPlus", &ItemEquipment::InventoryPlus);
  t.Field("EffectPoint", &ItemEquipment::EffectPoint);
  // Action is overloaded, so the cast is needed to pick the one without parameters.
  t.Method("Action", static_cast<void (ItemEquipment::*)()>(&ItemEquipment::Action));
}

void ItemEquipment::Action() {}

void ItemEquipment::Action(platform::Vector3, uint8_t, uint8_t, uint8_t) {}

}  // namespace quellan
