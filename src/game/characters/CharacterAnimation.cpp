#include "game/characters/CharacterAnimation.h"

#include "platform/scene/Registration.h"

namespace quellan {

QUELLAN_REGISTER(CharacterAnimation)

void CharacterAnimation::Describe(platform::net::NetTypeInfo<CharacterAnimation>& t) {
  // Registered with channel 0 for the connection's check of the networked component set.
  t.SyncChannel(0);
  t.Field("Axis", &CharacterAnimation::Axis);
  t.Field("Offset", &CharacterAnimation::Offset);
  t.Field("Speed", &CharacterAnimation::Speed);
  t.Synced("cameraRotationSync", &CharacterAnimation::cameraRotationSync, /*bit*/ 0);
  t.Command("CmdCameraUpdate", 1735055529, /*channel*/ 1, &CharacterAnimation::CmdCameraUpdate);
}

void CharacterAnimation::CmdCameraUpdate(float camRotaion) { cameraRotationSync = camRotaion; }

}  // namespace quellan
