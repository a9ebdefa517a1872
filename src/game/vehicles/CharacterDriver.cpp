/*
 * Declares the vehicle commands and remote calls to the network layer and binds each to a handler.
 * Every handler passes its message name to unhandled_ and does not read its arguments, so no seat
 * or vehicle state changes here.
 */
#include "game/vehicles/CharacterDriver.h"

#include "platform/scene/Registration.h"

namespace quellan {

QUELLAN_REGISTER(CharacterDriver)

void CharacterDriver::Describe(platform::net::NetTypeInfo<CharacterDriver>& t) {
  // Registered with channel 0 for the connection's check of the networked component set.
  t.SyncChannel(0);
  using C = CharacterDriver;
  // The one entry on channel 1; the other commands and the remote calls use channel 0.
  t.Command("CmdDrive", 1040839481, /*channel*/ 1, &C::CmdDrive);
  t.Command("CmdOutVehicle", 1178574767, 0, &C::CmdOutVehicle);
  t.Command("CmdRequstToGetCar", -1935816062, 0, &C::CmdRequstToGetCar);
  t.RemoteCall("RpcOutVehicle", -957648891, 0, &C::NoVehicle);
  t.RemoteCall("RpcCarCallback", 1530021138, 0, &C::RpcCarCallback);
}

void CharacterDriver::CmdDrive(platform::Vector2, bool) { unhandled_.Report("CmdDrive"); }

void CharacterDriver::CmdOutVehicle() { unhandled_.Report("CmdOutVehicle"); }

void CharacterDriver::CmdRequstToGetCar(platform::net::NetId) { unhandled_.Report("CmdRequstToGetCar"); }

// Bound to the RpcOutVehicle message, so it reports under that name rather than its own.
void CharacterDriver::NoVehicle() { unhandled_.Report("RpcOutVehicle"); }

void CharacterDriver::RpcCarCallback(platform::net::NetId, platform::net::NetId, int32_t) {
  unhandled_.Report("RpcCarCallback");
}

}  // namespace quellan
