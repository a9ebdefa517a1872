#pragma once
// HumanCharacter: a human-shaped body (zombies, non-player humans). No values of its own: it carries
// the DamageManager and CharacterSystem blocks only.
#include "game/characters/CharacterSystem.h"

namespace quellan {

class HumanCharacter : public CharacterSystem {
  QUELLAN_COMPONENT(HumanCharacter, CharacterSystem)

 protected:
  void OnThisThingDead() override;
};

}  // namespace quellan
