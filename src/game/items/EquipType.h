#pragma once
// EquipType: the slot kind of an item's body attachment and of every attach point on a character; an
// item goes only to an attach point of the same kind. Stored as a 32-bit integer in texts and saves.
#include <cstdint>

namespace quellan {

enum class EquipType : int32_t {
  None = 0,
  PrimaryUse = 1,  // the in-hand attach point: the held item
  Head = 2,
  Armor = 3,
  BackPack = 4,
  Foot = 5,
  FPSItemView = 6,  // a character's first-person view holder (one per character)
  PrimaryGun = 7,   // 7-9: the weapon kinds a fresh starter kit puts in the hand
  SecondaryGun = 8,
  MeleeWeapon = 9,
  Grenade = 10,
  Use = 11,
};

}  // namespace quellan
