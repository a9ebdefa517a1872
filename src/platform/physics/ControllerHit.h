#pragma once
// One contact of a CharacterController's Move, delivered to the controller's own object.
#include "platform/math/Vector3.h"

namespace platform {

class Collider;
class SceneObject;

struct ControllerHit {
  Collider* collider = nullptr;   // what the capsule touched
  SceneObject* object = nullptr;  // its object
  Vector3 point;
  Vector3 normal;         // surface normal at the contact, pointing toward the capsule
  Vector3 moveDirection;  // direction of the whole Move offset (unit length)
  float moveLength = 0;   // how far the capsule had travelled in this Move before the contact
  int treeIndex = -1;     // the terrain tree touched, -1 otherwise
};

}  // namespace platform
