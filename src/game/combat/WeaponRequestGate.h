#pragma once
// WeaponRequestGate: the host's check of a remote owner's weapon request (a shot by item index).
// The host relays a request only for the item the shooter holds, as its published equipment text
// shows it on the host's copy (the in-hand attach point), and no sooner than that item's FireRate
// allows. Early shots may be saved up to PlayRules::kFireJitterSeconds, so packets bunched by
// jitter still pass while the sustained rate stays the weapon's. One gate per character.
#include <cstdint>
#include <string>

namespace quellan {

class CharacterInventory;
class ItemManager;

class WeaponRequestGate {
 public:
  // Why a request for `itemid` at game time `now` is refused, or empty when it passes (a passed
  // request is counted against the cadence).
  std::string Check(const CharacterInventory* inventory, const ItemManager& items, int32_t itemid, float now);
  // The cadence alone: false when a shot of a weapon with `fireRate` comes too soon.
  bool PassCadence(float now, float fireRate);
  // The catalogue index shown on the first in-hand attach point, -1 for none.
  static int32_t HeldItemIndex(const CharacterInventory& inventory);

 private:
  float credit_ = 0;  // seconds of shooting saved up
  float last_ = 0;
  bool started_ = false;
};

}  // namespace quellan
