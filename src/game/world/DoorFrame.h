#pragma once
// DoorFrame: a door that opens and closes for everybody.
//  bit 0: IsOpen (hook OnDoorOpen). Designer-set: Cooldown (least seconds between toggles), DoorKey.
#include <string>

#include "game/net/UnhandledMessages.h"
#include "platform/net/NetComponent.h"
#include "platform/net/NetTypeInfo.h"
#include "platform/net/Synced.h"

namespace quellan {

class DoorFrame : public platform::net::NetComponent {
  QUELLAN_COMPONENT(DoorFrame, platform::net::NetComponent)
  static void Describe(platform::net::NetTypeInfo<DoorFrame>& t);

  platform::net::Synced<bool> IsOpen = false;
  float timeTemp = 0;
  float Cooldown = 0.5f;
  std::string DoorKey;

  void OnDoorOpen(bool open);

 private:
  UnhandledMessages unhandled_;
};

}  // namespace quellan
