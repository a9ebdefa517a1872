#pragma once
// Where a WheelCollider touches the ground this step.
#include "platform/math/Vector3.h"

namespace platform {

class Collider;

struct WheelHit {
  Collider* collider = nullptr;
  Vector3 point;
  Vector3 normal;
  Vector3 forwardDir;  // rolling direction along the ground
  Vector3 sidewaysDir;
  float force = 0;  // suspension force, newtons
  // Slip speeds at the contact in metres per second: wheel surface speed minus ground speed along
  // forwardDir, and the sideways speed of the contact over the ground.
  float forwardSlip = 0;
  float sidewaysSlip = 0;
};

}  // namespace platform
