#pragma once
// FPSInputController: the keyboard, mouse and gamepad front-end of the first-person controls, on
// the player object. Networked so that every peer's copy exists; it has no messages and no
// synchronised values, and only the local player's copy reads input.
#include "platform/net/NetComponent.h"
#include "platform/net/NetTypeInfo.h"

namespace quellan {

class FPSInputController : public platform::net::NetComponent {
  QUELLAN_COMPONENT(FPSInputController, platform::net::NetComponent)
  static void Describe(platform::net::NetTypeInfo<FPSInputController>&) {}
};

}  // namespace quellan
