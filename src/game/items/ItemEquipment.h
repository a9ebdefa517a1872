#pragma once
// ItemEquipment: the part of an item's attachment template that says which attach point kind it
// fits and how equipping behaves (AutoToggle also puts it in the hand, AutoEquip equips it when it
// is added). Armor is the damage reduction a hit-box protected by this attachment's point applies.
// Base of ItemToggleEquipment and ItemWeaponEquipment. Designer-set: every field.
#include <cstdint>

#include "game/items/EquipType.h"
#include "platform/math/Vector3.h"
#include "platform/scene/Component.h"
#include "platform/scene/Ref.h"

namespace platform {
template <class T>
class TypeInfo;
}

namespace quellan {

class ItemEquipment : public platform::Component {
  QUELLAN_COMPONENT(ItemEquipment, platform::Component)
  static void Describe(platform::TypeInfo<ItemEquipment>& t);

  EquipType itemType = EquipType::None;
  bool AutoToggle = true;
  bool AutoEquip = false;
  int32_t UsingType = 0;  // shooting type handed to the character's animation when attached
  float Armor = 0;        // fraction of a hit's damage taken away
  int32_t InventoryPlus = 0;
  platform::Ref<platform::SceneObject> EffectPoint;  // where weapon effects appear

  virtual void Action();
  // An attack the character replays; no kind gives it a body.
  virtual void Action(platform::Vector3 direction, uint8_t num, uint8_t spread, uint8_t seed);
};

}  // namespace quellan
