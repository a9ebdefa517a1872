#pragma once
// AnimalCharacter: an animal that bites with a cone attack. No synchronised values of its own: it
// carries the DamageManager and CharacterSystem blocks only.
//  Designer-set: DamageDirection (the cone's least dot product), Force (length of the attack
//  direction), StandAttackDuration (seconds it stands still per attack).
#include "game/characters/CharacterSystem.h"

namespace quellan {

class AnimalCharacter : public CharacterSystem {
  QUELLAN_COMPONENT(AnimalCharacter, CharacterSystem)
  static void Describe(platform::net::NetTypeInfo<AnimalCharacter>& t);

  float DamageDirection = 0.5f;
  float Force = 70;
  float StandAttackDuration = 0.5f;
  float timeTmp = 0;  // when the last attack started

 protected:
  void OnThisThingDead() override;
};

}  // namespace quellan
