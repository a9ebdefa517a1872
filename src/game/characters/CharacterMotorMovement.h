#pragma once
// CharacterMotorMovement: the motor's velocity state (runtime only, never loaded from content).
#include <limits>

#include "platform/math/Vector3.h"
#include "platform/physics/CharacterController.h"

namespace quellan {

struct CharacterMotorMovement {
  platform::CollisionFlags collisionFlags = platform::CollisionFlags::None;  // of the last capsule move
  platform::Vector3 velocity;       // what the last step actually achieved
  platform::Vector3 frameVelocity;  // inherited from a platform that was left
  platform::Vector3 hitPoint;
  platform::Vector3 lastHitPoint{std::numeric_limits<float>::infinity(), 0, 0};
};

}  // namespace quellan
