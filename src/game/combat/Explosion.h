#pragma once
// Explosion: hurts and pushes everything within Radius once, for its owner. Only the DamageBase
// block travels. Designer-set: IgnoreTeam (true: hits carry the owner's team), Duration, Force,
// Radius, Damage, BlockerTag.
#include <cstdint>
#include <string>
#include <vector>

#include "game/combat/DamageBase.h"

namespace quellan {

class Explosion : public DamageBase {
  QUELLAN_COMPONENT(Explosion, DamageBase)
  static void Describe(platform::net::NetTypeInfo<Explosion>& t);

  bool IgnoreTeam = false;
  float Duration = 3;
  float Force = 100;
  float Radius = 30;
  uint8_t Damage = 100;
  std::vector<std::string> BlockerTag{"Scene"};
};

}  // namespace quellan
