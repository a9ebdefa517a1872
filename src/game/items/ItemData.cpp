#include "game/items/ItemData.h"

#include "platform/scene/Registration.h"

namespace quellan {

QUELLAN_REGISTER(ItemData)

void ItemData::Describe(platform::net::NetTypeInfo<ItemData>& t) {
  t.Field("ImageSprite", &ItemData::ImageSprite);
  t.Field("ItemName", &ItemData::ItemName);
  t.Field("Description", &ItemData::Description);
  t.Field("Price", &ItemData::Price);
  t.Field("Stack", &ItemData::Stack);
  t.Field("UniqueItem", &ItemData::UniqueItem);
  t.Field("HideOnUse", &ItemData::HideOnUse);
  t.Field("RandomMin", &ItemData::RandomMin);
  t.Field("RandomMax", &ItemData::RandomMax);
  t.Field("RandomEnabled", &ItemData::RandomEnabled);
  t.Field("ItemFPS", &ItemData::ItemFPS);
  t.Field("ItemEquip", &ItemData::ItemEquip);
  t.Field("SoundPickup", &ItemData::SoundPickup);
  t.Field("ItemID", &ItemData::ItemID);
  t.Field("ItemIndex", &ItemData::ItemIndex);
  t.Field("SavePreviousUse", &ItemData::SavePreviousUse);
  t.Synced("Quantity", &ItemData::Quantity, /*bit*/ 0);
  t.Synced("NumTag", &ItemData::NumTag, 1);
}

}  // namespace quellan
