#pragma once
// Vehicle: something characters sit in and drive; base of Car. Its block follows DamageManager's:
//  bits 6-9: VehicleID (the net id as decimal text), SeatsData (the seat data text; hook
//  OnSeatDataChanged), positionSync, rotationSync. Designer-set: VehicleName.
#include <string>

#include "game/characters/DamageManager.h"
#include "platform/math/Quaternion.h"
#include "platform/math/Vector3.h"

namespace quellan {

class Vehicle : public DamageManager {
  QUELLAN_COMPONENT(Vehicle, DamageManager)
  static void Describe(platform::net::NetTypeInfo<Vehicle>& t);

  std::string VehicleName;
  platform::net::Synced<std::string> VehicleID;
  bool incontrol = false;
  platform::net::Synced<std::string> SeatsData;
  platform::net::Synced<platform::Vector3> positionSync;
  platform::net::Synced<platform::Quaternion> rotationSync = platform::Quaternion(0, 0, 0, 0);
  bool hasDriver = false;

  void OnSeatDataChanged(const std::string& text);
};

}  // namespace quellan
