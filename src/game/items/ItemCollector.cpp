/*
 * Names an inventory entry's fields for the record description and resets an entry so that it
 * refers to no item.
 */
#include "game/items/ItemCollector.h"

#include "game/items/ItemData.h"
#include "platform/scene/ValueType.h"

namespace quellan {

void ItemCollector::Describe(platform::RecordInfo<ItemCollector>& r) {
  r.Field("Item", &ItemCollector::Item);
  r.Field("Index", &ItemCollector::Index);
  r.Field("Num", &ItemCollector::Num);
  r.Field("NumTag", &ItemCollector::NumTag);
  r.Field("Active", &ItemCollector::Active);
  r.Field("Shortcut", &ItemCollector::Shortcut);
  r.Field("EquipIndex", &ItemCollector::EquipIndex);
  r.Field("InventoryIndex", &ItemCollector::InventoryIndex);
  r.Field("ItemIndex", &ItemCollector::ItemIndex);
  r.Field("InUse", &ItemCollector::InUse);
}

// InventoryIndex and ItemIndex become -1 although a new entry starts both at 0, so a cleared entry
// is not mistaken for position 0.
void ItemCollector::Clear() {
  Item = nullptr;
  InUse = false;
  NumTag = -1;
  InventoryIndex = -1;
  ItemIndex = -1;
  Shortcut = -1;
  EquipIndex = -1;
}

}  // namespace quellan
