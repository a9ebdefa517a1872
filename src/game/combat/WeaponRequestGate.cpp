/*
 * Refuses a weapon request unless its item is the one in hand and enough time credit has built up.
 * Check compares the item first, so a wrong item costs no credit; then PassCadence tops up the
 * credit with the time since its last call and spends one fireRate on a pass. All weapons share
 * that credit, so switching brings no fresh allowance.
 */
#include "game/combat/WeaponRequestGate.h"

#include <algorithm>

#include "game/combat/FPSWeaponEquipment.h"
#include "game/core/PlayRules.h"
#include "game/items/CharacterInventory.h"
#include "game/items/ItemManager.h"
#include "game/items/ItemSticker.h"
#include "platform/core/Text.h"
#include "platform/scene/Component.h"

namespace quellan {

namespace {

// Float time sums lose a little; an honest shot exactly one FireRate later must pass.
constexpr float kTimeSlack = 1e-3f;

}  // namespace

int32_t WeaponRequestGate::HeldItemIndex(const CharacterInventory& inventory) {
  for (const platform::Ref<ItemSticker>& ref : inventory.itemStickers) {
    const ItemSticker* sticker = ref.Get();
    if (sticker && sticker->equipType == EquipType::PrimaryUse) return sticker->ItemIndex;
  }
  return -1;
}

bool WeaponRequestGate::PassCadence(float now, float fireRate) {
  const float rate = std::max(fireRate, 0.0f);
  const float cap = rate + PlayRules::kFireJitterSeconds;
  // The first call starts at the full cap. With fireRate 0.09 and credit 0.02, a call 0.05 s later
  // reaches 0.07 and fails, but keeps the 0.07.
  credit_ = started_ ? std::min(cap, credit_ + std::max(now - last_, 0.0f)) : cap;
  started_ = true;
  last_ = now;
  if (credit_ + kTimeSlack < rate) return false;
  credit_ = std::max(credit_ - rate, 0.0f);
  return true;
}

std::string WeaponRequestGate::Check(const CharacterInventory* inventory, const ItemManager& items,
                                     int32_t itemid, float now) {
  const int32_t held = inventory ? HeldItemIndex(*inventory) : -1;
  if (held != itemid) return platform::Cat("item ", itemid, " is not in its hand (it holds ", held, ")");
  const platform::Component* view = items.GetFPSitem(itemid);
  const FPSWeaponEquipment* weapon = view ? view->Get<FPSWeaponEquipment>() : nullptr;
  if (weapon && !PassCadence(now, weapon->FireRate))
    return platform::Cat("faster than the FireRate of item ", itemid);
  return {};
}

}  // namespace quellan
