#pragma once
// ItemDropAfterDead: the loot a dead character or animal leaves. The character kinds call DropItem
// on the host when the character dies; it rolls the drop chance and spawns at most one item, the
// quantity of Item[i] being DropNum[i]. Not networked: the item it spawns is.
// Designer-set: DropRate (0..1), Item, DropNum, Offset. When it first runs, a DropNum shorter than
// Item becomes one 1 per item.
#include <cstdint>
#include <vector>

#include "platform/content/TemplateRef.h"
#include "platform/math/Vector3.h"
#include "platform/scene/Component.h"
#include "platform/scene/TypeInfo.h"

namespace quellan {

class ItemDropAfterDead : public platform::Component {
  QUELLAN_COMPONENT(ItemDropAfterDead, platform::Component)
  static void Describe(platform::TypeInfo<ItemDropAfterDead>& t);

  float DropRate = 1;
  std::vector<platform::TemplateRef> Item;
  std::vector<int32_t> DropNum;
  platform::Vector3 Offset{0, 0.1f, 0};

  void OnCreate() override;
  void OnFirstRun() override;

  // Host (or off the network): rolls, then drops one item; nothing elsewhere.
  void DropItem();
  // The loot for a roll `draw` of 0..99.
  void DropItemFor(int32_t draw);
  platform::Vector3 DetectGround(platform::Vector3 position);
};

}  // namespace quellan
