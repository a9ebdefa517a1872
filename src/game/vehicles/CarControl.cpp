/*
 * Registers CarControl and describes it to the network layer, keeping the plainly listed fields
 * apart from the two values that are synchronised.
 */
#include "game/vehicles/CarControl.h"

#include "platform/scene/Registration.h"

namespace quellan {

QUELLAN_REGISTER(CarControl)

void CarControl::Describe(platform::net::NetTypeInfo<CarControl>& t) {
  t.Field("Type", &CarControl::Type);
  t.Field("GearRatio", &CarControl::GearRatio);
  t.Field("CurrentGear", &CarControl::CurrentGear);
  t.Field("EngineTorque", &CarControl::EngineTorque);
  t.Field("MaxEngineRPM", &CarControl::MaxEngineRPM);
  t.Field("MinEngineRPM", &CarControl::MinEngineRPM);
  t.Field("SteerAngle", &CarControl::SteerAngle);
  t.Field("maxSpeed", &CarControl::maxSpeed);
  // Each synchronised value has its own bit, so another one would need a number other than 0 and
  // 1.
  t.Synced("steerAngleTemp", &CarControl::steerAngleTemp, /*bit*/ 0);
  t.Synced("audiopitch", &CarControl::audiopitch, 1);
}

}  // namespace quellan
