#pragma once
// CharacterDriver: a player character's side of entering, driving and leaving vehicles. The owner
// sends its driving input and requests; the host seats it and tells every peer. No synchronised
// values.
#include <cstdint>

#include "game/net/UnhandledMessages.h"
#include "platform/math/Vector2.h"
#include "platform/net/NetComponent.h"
#include "platform/net/NetTypeInfo.h"
#include "platform/net/NetTypes.h"

namespace quellan {

class CharacterDriver : public platform::net::NetComponent {
  QUELLAN_COMPONENT(CharacterDriver, platform::net::NetComponent)
  static void Describe(platform::net::NetTypeInfo<CharacterDriver>& t);

  void CmdDrive(platform::Vector2 input, bool brake);
  void CmdOutVehicle();
  void CmdRequstToGetCar(platform::net::NetId carid);
  // Leaves any vehicle; RpcOutVehicle runs it on every peer.
  void NoVehicle();
  void RpcCarCallback(platform::net::NetId carid, platform::net::NetId driverid, int32_t seatid);

 private:
  UnhandledMessages unhandled_;
};

}  // namespace quellan
