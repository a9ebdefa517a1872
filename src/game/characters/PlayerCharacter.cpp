/*
 * Adds a synchronised camera rotation to the character and, at death, runs the item dropper before
 * the base class's handling.
 */
#include "game/characters/PlayerCharacter.h"

#include "game/items/CharacterItemDroper.h"
#include "platform/scene/Registration.h"

namespace quellan {

QUELLAN_REGISTER(PlayerCharacter)

void PlayerCharacter::Describe(platform::net::NetTypeInfo<PlayerCharacter>& t) {
  t.Field("ToggleFlashlight", &PlayerCharacter::ToggleFlashlight);
  t.Synced("CameraRotation", &PlayerCharacter::CameraRotation, /*bit*/ 10);
}

void PlayerCharacter::OnThisThingDead() {
  // The dropper is optional; without one only the base handling runs.
  if (CharacterItemDroper* droper = Get<CharacterItemDroper>()) droper->DropItem();
  CharacterSystem::OnThisThingDead();
}

}  // namespace quellan
