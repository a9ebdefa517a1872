#pragma once
// PlayerCharacter: a player's human-shaped body. Its block follows CharacterSystem's on the wire:
//  bit 10: CameraRotation (no hook). ToggleFlashlight is carried with the template.
#include "game/characters/CharacterSystem.h"
#include "platform/math/Quaternion.h"

namespace quellan {

class PlayerCharacter : public CharacterSystem {
  QUELLAN_COMPONENT(PlayerCharacter, CharacterSystem)
  static void Describe(platform::net::NetTypeInfo<PlayerCharacter>& t);

  bool ToggleFlashlight = false;
  platform::net::Synced<platform::Quaternion> CameraRotation;

 protected:
  void OnThisThingDead() override;
};

}  // namespace quellan
