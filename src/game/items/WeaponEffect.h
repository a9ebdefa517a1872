#pragma once
// WeaponEffect: marks a weapon's effect object; like its base, no state and no behaviour.
#include "game/items/StickerEffect.h"

namespace quellan {

class WeaponEffect : public StickerEffect {
  QUELLAN_COMPONENT(WeaponEffect, StickerEffect)
  static void Describe(platform::TypeInfo<WeaponEffect>&) {}
};

}  // namespace quellan
