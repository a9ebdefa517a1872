#pragma once
// FPSInputController: the keyboard, mouse and gamepad front-end of the first-person controls, on
// the player's character. Networked so that every peer's copy exists; it has no messages and no
// synchronised values, and only the local player's copy reads input. Moving, body state, sprint,
// use, reload and view switches always work; looking and the triggers only while the pointer is
// locked. Locks the pointer when it starts.
#include "platform/net/NetComponent.h"
#include "platform/net/NetTypeInfo.h"
#include "platform/scene/Ref.h"

namespace quellan {

class FPSController;

class FPSInputController : public platform::net::NetComponent {
  QUELLAN_COMPONENT(FPSInputController, platform::net::NetComponent)
  static void Describe(platform::net::NetTypeInfo<FPSInputController>& t);

  platform::Ref<FPSController> controller;

  void OnFirstRun() override;
  void OnFrame() override;

 private:
  bool IsLocalPlayer() const;
  bool locked_ = false;
};

}  // namespace quellan
