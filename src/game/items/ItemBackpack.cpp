#include "game/items/ItemBackpack.h"

#include "game/characters/CharacterSystem.h"
#include "platform/scene/Registration.h"
#include "platform/scene/SceneObject.h"

namespace quellan {

QUELLAN_REGISTER(ItemBackpack)

void ItemBackpack::Describe(platform::net::NetTypeInfo<ItemBackpack>& t) {
  t.Field("SyncItemdata", &ItemBackpack::SyncItemdata);
  t.Method("SetDropItem", &ItemBackpack::SetDropItem);
}

void ItemBackpack::Pickup(CharacterSystem& character) {
  // As for any world item: a second use within the frame finds it already going.
  if (!IsHost() || IsDestroying() || Object().IsDestroying()) return;
  character.Object().Send("PickupItemBackpackCallback", static_cast<ItemBackpack&>(*this));
  RemoveItem();
}

void ItemBackpack::SetDropItem(const std::string& itemdata) { SyncItemdata = itemdata; }

}  // namespace quellan
