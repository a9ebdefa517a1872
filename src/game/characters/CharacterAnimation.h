#pragma once
// CharacterAnimation: bends the upper body to follow the owner's camera pitch on every peer.
//  bit 0: cameraRotationSync (host-written from the owner's CmdCameraUpdate; no hook).
//  Designer-set: Axis (which Euler component the pitch drives), Offset, Speed (pitch multiplier).
#include <cstdint>

#include "platform/math/Vector3.h"
#include "platform/net/NetComponent.h"
#include "platform/net/NetTypeInfo.h"
#include "platform/net/Synced.h"

namespace quellan {

enum class BlendAxis : int32_t { X = 0, Y = 1, Z = 2 };

class CharacterAnimation : public platform::net::NetComponent {
  QUELLAN_COMPONENT(CharacterAnimation, platform::net::NetComponent)
  static void Describe(platform::net::NetTypeInfo<CharacterAnimation>& t);

  BlendAxis Axis = BlendAxis::Z;
  platform::Vector3 Offset;
  float Speed = -1;
  platform::net::Synced<float> cameraRotationSync = 0;
  float timeTmpsending = 0;  // when the owner last sent its pitch

  void CmdCameraUpdate(float camRotaion);
};

}  // namespace quellan
