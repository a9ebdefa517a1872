/*
 * Registers the player's body and describes its flashlight flag as a plain field and its camera
 * rotation as a synchronised value.
 */
#include "game/characters/PlayerCharacter.h"

#include "platform/scene/Registration.h"

namespace quellan {

QUELLAN_REGISTER(PlayerCharacter)

void PlayerCharacter::Describe(platform::net::NetTypeInfo<PlayerCharacter>& t) {
  t.Field("ToggleFlashlight", &PlayerCharacter::ToggleFlashlight);
  t.Synced("CameraRotation", &PlayerCharacter::CameraRotation, /*bit*/ 10);
}

}  // namespace quellan
