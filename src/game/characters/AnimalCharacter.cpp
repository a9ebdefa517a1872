/*
 * Registers the animal component and describes its three attack settings by name; timeTmp is left
 * out, being state of the running game.
 */
#include "game/characters/AnimalCharacter.h"

#include "platform/scene/Registration.h"

namespace quellan {

QUELLAN_REGISTER(AnimalCharacter)

void AnimalCharacter::Describe(platform::net::NetTypeInfo<AnimalCharacter>& t) {
  t.Field("DamageDirection", &AnimalCharacter::DamageDirection);
  t.Field("Force", &AnimalCharacter::Force);
  t.Field("StandAttackDuration", &AnimalCharacter::StandAttackDuration);
}

}  // namespace quellan
