#pragma once
// ItemSticker: one attach point of a character (a hand, the back, the hip, the head, the armour, the
// first-person view holder). Each attachment the equip logic creates here is a child object, so the
// point shows something exactly when it has children. Hit-boxes ask it for the equipped armour.
// Runtime state: Index (set by the inventory), itemCollector, ItemIndex, IsVisible.
// Designer-set: equipType, Tag, RotationOffset.
#include <cstdint>
#include <memory>
#include <string>

#include "game/characters/ArmorSlot.h"
#include "game/items/EquipType.h"
#include "platform/math/Vector3.h"
#include "platform/scene/Component.h"

namespace platform {
template <class T>
class TypeInfo;
}

namespace quellan {

class ItemEquipment;
struct ItemCollector;

class ItemSticker : public platform::Component, public ArmorSlot {
  QUELLAN_COMPONENT(ItemSticker, platform::Component)
  static void Describe(platform::TypeInfo<ItemSticker>& t);

  int32_t Index = 0;
  EquipType equipType = EquipType::None;
  std::shared_ptr<ItemCollector> itemCollector;  // the entry shown here
  std::string Tag;
  platform::Vector3 RotationOffset;  // degrees, added to the point's Euler angles
  int32_t ItemIndex = -1;            // catalogue index shown here, -1: none
  bool IsVisible = true;

  void OnCreate() override;

  // Switches every renderer below each attachment; hidden attachments still count as shown.
  void Visible(bool visible);
  // The attachment part of the first child, or null.
  ItemEquipment* GetEquipped() const;
  bool IsEmpty() const;

  bool EquippedArmor(float& armor) const override;
};

}  // namespace quellan
