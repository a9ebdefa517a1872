#pragma once
// One new contact between two solid colliders, as the receiving side sees it.
#include "platform/math/Vector3.h"

namespace platform {

class Collider;
class SceneObject;

struct Collision {
  Collider* collider = nullptr;   // the other collider
  SceneObject* object = nullptr;  // the other collider's object
  Vector3 point;
  Vector3 normal;            // points from the other collider toward the receiver
  Vector3 relativeVelocity;  // the other side's velocity at the contact minus the receiver's
};

}  // namespace platform
