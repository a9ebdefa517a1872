/*
 * Death drops for human-shaped bodies: both droppers are optional and run before the base class's
 * death handling.
 */
#include "game/characters/HumanCharacter.h"

#include "game/items/CharacterItemDroper.h"
#include "game/items/ItemDropAfterDead.h"
#include "platform/scene/Registration.h"

namespace quellan {

QUELLAN_REGISTER(HumanCharacter)

void HumanCharacter::OnThisThingDead() {
  if (CharacterItemDroper* droper = Get<CharacterItemDroper>()) droper->DropItem();
  // Loot drops only on the host or an object off the network.
  if (ItemDropAfterDead* loot = Get<ItemDropAfterDead>(); loot && IsServer()) loot->DropItem();
  CharacterSystem::OnThisThingDead();
}

}  // namespace quellan
