#pragma once
// ApplyFood: the local effect a used food, drink or medicine creates on the user's character. Once,
// at its first run, it asks the CharacterLiving of the CharacterSystem at the root of its hierarchy to
// eat FoodPlus, drink DrinkPlus and heal HealthPlus (the commands carry the amounts to the host), then
// destroys its object; without a character or needs it only destroys itself.
// LargestAmounts is what the host lets one consumed item give: per kind the most that any effect
// template reachable from the catalogue declares (item -> first-person view -> EffectObject).
#include <cstdint>

#include "platform/scene/Component.h"
#include "platform/scene/TypeInfo.h"

namespace quellan {

class ItemManager;

struct NeedAmounts {
  uint8_t food = 0;
  uint8_t drink = 0;
  uint8_t health = 0;
};

class ApplyFood : public platform::Component {
  QUELLAN_COMPONENT(ApplyFood, platform::Component)
  static void Describe(platform::TypeInfo<ApplyFood>& t);

  static constexpr uint8_t kDefaultPlus = 10;

  uint8_t FoodPlus = kDefaultPlus;
  uint8_t DrinkPlus = kDefaultPlus;
  uint8_t HealthPlus = kDefaultPlus;

  void OnFirstRun() override;

  // The defaults when the catalogue has no effect (or there is no catalogue).
  static NeedAmounts LargestAmounts(const ItemManager* items);
};

}  // namespace quellan
