#pragma once
// Car: a drivable vehicle steered through the CarControl next to it. It carries the DamageManager
// and Vehicle blocks only; the last driver input is local state of the host.
#include "game/vehicles/Vehicle.h"
#include "platform/math/Vector2.h"

namespace quellan {

class Car : public Vehicle {
  QUELLAN_COMPONENT(Car, Vehicle)

  platform::Vector2 inputTemp;
  bool brakeTemp = false;
};

}  // namespace quellan
