#pragma once
// DamagePackage: one hit, delivered by name ("OnHit", "OnHitTest", "DirectDamage") to what was struck.
#include <cstdint>

#include "platform/math/Vector3.h"

namespace quellan {

struct DamagePackage {
  platform::Vector3 Position;
  platform::Vector3 Direction;
  platform::Vector3 Normal;
  uint8_t Damage = 0;
  int32_t ID = -1;         // the attacker's player id; -1 for none
  uint8_t Team = 0;        // the attacker's team; 0 for none
  uint8_t DamageType = 0;  // always 0; nothing reads it
};

}  // namespace quellan
