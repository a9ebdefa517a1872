#pragma once
// ArmorSlot: what a hit-box needs of the equipment slot that protects it. The equipment attach point
// implements it; a hit-box finds it among the components of the object its Armor field names.
namespace quellan {

class ArmorSlot {
 public:
  virtual ~ArmorSlot() = default;
  // True with the equipped item's damage reduction fraction (1 = all of it) when an item is equipped.
  virtual bool EquippedArmor(float& armor) const = 0;
};

}  // namespace quellan
