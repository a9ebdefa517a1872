#pragma once
// ItemBackpack: the world item a dead player leaves, carrying that player's inventory text. It has
// only the ItemData block on the wire: SyncItemdata is set on the host before the spawn and stays
// there. Picking it up (host) hands the text to the character's "PickupItemBackpackCallback",
// which sends it to the owner's inventory, and removes the backpack.
#include <string>

#include "game/items/ItemData.h"

namespace quellan {

class ItemBackpack : public ItemData {
  QUELLAN_COMPONENT(ItemBackpack, ItemData)
  static void Describe(platform::net::NetTypeInfo<ItemBackpack>& t);

  std::string SyncItemdata;

  void Pickup(CharacterSystem& character) override;
  void SetDropItem(const std::string& itemdata);
};

}  // namespace quellan
