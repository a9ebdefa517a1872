/*
 * Turns a death into loot in two steps: DropItem draws a roll, and DropItemFor tests it, picks a
 * template and spawns it on the ground at a point of the object's area. The roll is a parameter,
 * so a caller can fix whether loot appears.
 */
#include "game/items/ItemDropAfterDead.h"

#include "game/items/ItemData.h"
#include "game/items/SpawnPlacement.h"
#include "platform/scene/Registration.h"
#include "platform/scene/SceneObject.h"

namespace quellan {

QUELLAN_REGISTER(ItemDropAfterDead)

void ItemDropAfterDead::Describe(platform::TypeInfo<ItemDropAfterDead>& t) {
  t.Field("DropRate", &ItemDropAfterDead::DropRate);
  t.Field("Item", &ItemDropAfterDead::Item);
  t.Field("DropNum", &ItemDropAfterDead::DropNum);
  t.Field("Offset", &ItemDropAfterDead::Offset);
  t.Method("DropItem", &ItemDropAfterDead::DropItem);
  t.Method("DropItemFor", &ItemDropAfterDead::DropItemFor);
  t.Method("DetectGround", &ItemDropAfterDead::DetectGround);
}

void ItemDropAfterDead::OnCreate() { SpawnPlacement::RegisterSpawnables(Object().OwnerWorld(), Item); }

void ItemDropAfterDead::OnFirstRun() {
  // The whole list is replaced, not padded: with three items, a DropNum of {5, 2} becomes {1, 1,
  // 1}.
  if (DropNum.size() < Item.size()) DropNum.assign(Item.size(), 1);
}

void ItemDropAfterDead::DropItem() { DropItemFor(SpawnPlacement::DrawRoll()); }

void ItemDropAfterDead::DropItemFor(int32_t draw) {
  platform::World& world = Object().OwnerWorld();
  if (!SpawnPlacement::Hosting(world) || !SpawnPlacement::Drops(DropRate, draw)) return;
  const int32_t chosen = SpawnPlacement::PickPresent(Item);
  if (chosen < 0) return;
  const auto index = static_cast<size_t>(chosen);
  const ItemData* units = Item[index].Prototype()->Get<ItemData>();
  // The pick indexes the full Item list, so it also selects the matching DropNum entry; 1 covers a
  // drop that comes before OnFirstRun has evened the lists.
  const int32_t num = index < DropNum.size() ? DropNum[index] : 1;
  SpawnPlacement::SpawnItem(world, Item[index], units ? units->NumTag.Get() : -1, num,
                            DetectGround(SpawnPlacement::AreaPoint(Transform())));
}

platform::Vector3 ItemDropAfterDead::DetectGround(platform::Vector3 position) {
  return SpawnPlacement::DetectGround(position, Offset);
}

}  // namespace quellan
