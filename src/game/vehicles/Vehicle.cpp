#include "game/vehicles/Vehicle.h"

#include "platform/scene/Registration.h"

namespace quellan {

QUELLAN_REGISTER(Vehicle)

void Vehicle::Describe(platform::net::NetTypeInfo<Vehicle>& t) {
  t.Field("VehicleName", &Vehicle::VehicleName);
  t.Synced("VehicleID", &Vehicle::VehicleID, /*bit*/ 6);
  t.Synced("SeatsData", &Vehicle::SeatsData, 7, &Vehicle::OnSeatDataChanged);
  t.Synced("positionSync", &Vehicle::positionSync, 8);
  t.Synced("rotationSync", &Vehicle::rotationSync, 9);
}

void Vehicle::OnSeatDataChanged(const std::string& text) {
  // The hook stores the text; seating the passengers comes with the seat rules.
  unhandled_.Report("OnSeatDataChanged");
  SeatsData = text;
}

}  // namespace quellan
