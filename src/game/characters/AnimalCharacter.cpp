/*
 * Registers the animal's attack settings and adds a loot drop to the inherited death handling.
 */
#include "game/characters/AnimalCharacter.h"

#include "game/items/ItemDropAfterDead.h"
#include "platform/scene/Registration.h"

namespace quellan {

QUELLAN_REGISTER(AnimalCharacter)

void AnimalCharacter::Describe(platform::net::NetTypeInfo<AnimalCharacter>& t) {
  t.Field("DamageDirection", &AnimalCharacter::DamageDirection);
  t.Field("Force", &AnimalCharacter::Force);
  t.Field("StandAttackDuration", &AnimalCharacter::StandAttackDuration);
}

void AnimalCharacter::OnThisThingDead() {
  // Comes before the inherited handling, and on the host alone; an animal without the loot
  // component skips it.
  if (ItemDropAfterDead* loot = Get<ItemDropAfterDead>(); loot && IsServer()) loot->DropItem();
  CharacterSystem::OnThisThingDead();
}

}  // namespace quellan
