/*
 * Turns one consumed item into changes of the character's needs, and works out how large such
 * changes may be. The first half runs once on an effect object placed somewhere below the
 * character's root. The second reads the same three fields from effect templates in the content
 * library and creates nothing.
 */
#include "game/items/ApplyFood.h"

#include <algorithm>

#include "game/characters/CharacterLiving.h"
#include "game/characters/CharacterSystem.h"
#include "game/items/ItemManager.h"
#include "platform/content/ContentLibrary.h"
#include "platform/core/World.h"
#include "platform/scene/Registration.h"
#include "platform/scene/SceneObject.h"

namespace quellan {

QUELLAN_REGISTER(ApplyFood)

void ApplyFood::Describe(platform::TypeInfo<ApplyFood>& t) {
  t.Field("FoodPlus", &ApplyFood::FoodPlus);
  t.Field("DrinkPlus", &ApplyFood::DrinkPlus);
  t.Field("HealthPlus", &ApplyFood::HealthPlus);
}

void ApplyFood::OnFirstRun() {
  platform::SceneObject& root = Transform().Root().Object();
  const CharacterSystem* character = root.Get<CharacterSystem>();
  if (CharacterLiving* needs = character ? character->Object().Get<CharacterLiving>() : nullptr) {
    needs->Eating(FoodPlus);
    needs->Drinking(DrinkPlus);
    needs->Healing(HealthPlus);
  }
  Object().OwnerWorld().Destroy(Object());
}

// Each kind is compared on its own, so the result can mix effects: 30/0/0 and 5/20/0 give 30/20/0.
NeedAmounts ApplyFood::LargestAmounts(const ItemManager* items) {
  NeedAmounts largest;
  bool found = false;
  for (int32_t i = 0; items && i < items->ItemCount(); ++i) {
    const platform::Component* part = items->GetFPSitem(i);
    const auto* view = part ? part->Get<ItemManager::ViewLink>() : nullptr;
    if (!view || view->EffectObject().Empty()) continue;
    platform::SceneObject* effect = items->Object().OwnerWorld().Content().Find(view->EffectObject().Name());
    const ApplyFood* food = effect ? effect->Get<ApplyFood>() : nullptr;
    if (!food) continue;
    found = true;
    largest.food = std::max(largest.food, food->FoodPlus);
    largest.drink = std::max(largest.drink, food->DrinkPlus);
    largest.health = std::max(largest.health, food->HealthPlus);
  }
  // Tested by flag, not by value: effects that all declare 0 give 0/0/0, while a null or
  // effectless catalogue gives 10/10/10.
  if (!found) return {kDefaultPlus, kDefaultPlus, kDefaultPlus};
  return largest;
}

}  // namespace quellan
