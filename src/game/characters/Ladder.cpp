/*
 * Passes the forward part of a climber's shaped input to its own FPSController on each stay
 * callback, ignoring colliders whose object has none.
 */
#include "game/characters/Ladder.h"

#include "game/characters/FPSController.h"
#include "platform/physics/Collider.h"
#include "platform/scene/Registration.h"
#include "platform/scene/SceneObject.h"

namespace quellan {

QUELLAN_REGISTER(Ladder)

void Ladder::OnTriggerStay(platform::Collider& other) {
  if (FPSController* climber = other.Object().Get<FPSController>()) climber->Climb(climber->inputDirection.z);
}

}  // namespace quellan
