/*
 * Carries a world item from its first frame to its pickup: it settles how many units the item
 * stands for, shows them in the look-at prompt, hands the item to a character and destroys it.
 * SetupDrop has to run before OnFirstRun, since the flag it sets is what keeps the random draw
 * from replacing the dropped quantity. Quantity links these steps: the draw or the drop writes it
 * and the prompt reads it.
 */
#include "game/items/ItemData.h"

#include "game/characters/CharacterSystem.h"
#include "game/items/ItemInfoDisplay.h"
#include "platform/core/Text.h"
#include "platform/core/World.h"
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
  t.Handler("Pickup", &ItemData::Pickup);
  t.Handler("GetInfo", &ItemData::GetInfo);
  t.Method("SetupDrop", &ItemData::SetupDrop);
  t.Method("RemoveItem", &ItemData::RemoveItem);
}

void ItemData::OnFirstRun() {
  // A dropped item stands for the units dropped; clients keep the host's draw, which reaches them.
  const bool onNetwork = Identity() && !GetNetId().IsNone();
  // With RandomMin 2 and RandomMax 5 the draw yields 2, 3 or 4. An item without a network id has
  // no host to wait for, so it draws for itself.
  if (RandomEnabled && !setUpForDrop_ && (!onNetwork || IsHost()))
    Quantity = Object().OwnerWorld().RandomSource().Range(RandomMin, RandomMax);
}

void ItemData::SetupDrop(int32_t numtag, int32_t num) {
  setUpForDrop_ = true;
  NumTag = numtag;
  Quantity = num;
}

void ItemData::Pickup(CharacterSystem& character) {
  // A second use in the same frame would hand the same units over twice: removal waits for the
  // frame's end.
  if (!IsHost() || IsDestroying() || Object().IsDestroying()) return;
  // The handler receives a reference to this very item, so the send comes before the removal.
  character.Object().Send("PickupItemCallback", static_cast<ItemData&>(*this));
  RemoveItem();
}

void ItemData::RemoveItem() { Object().OwnerWorld().Destroy(Object()); }

std::string ItemData::InfoText() const {
  return platform::Cat("Press USE Pickup\n", ItemName, " x ", Quantity.Get());
}

void ItemData::GetInfo() {
  // With no live display the prompt is dropped silently.
  if (ItemInfoDisplay* display = ItemInfoDisplay::Find(Object().OwnerWorld()))
    display->ShowInfo(InfoText(), Transform().Position());
}

}  // namespace quellan
