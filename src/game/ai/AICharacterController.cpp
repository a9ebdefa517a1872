#include "game/ai/AICharacterController.h"

#include "platform/scene/Registration.h"

namespace quellan {

QUELLAN_REGISTER(AICharacterController)

void AICharacterController::Describe(platform::net::NetTypeInfo<AICharacterController>& t) {
  t.Field("TargetTag", &AICharacterController::TargetTag);
  t.Field("DistanceAttack", &AICharacterController::DistanceAttack);
  t.Field("DistanceMoveTo", &AICharacterController::DistanceMoveTo);
  t.Field("TurnSpeed", &AICharacterController::TurnSpeed);
  t.Field("BrutalMode", &AICharacterController::BrutalMode);
  t.Field("RushMode", &AICharacterController::RushMode);
  t.Field("PatrolRange", &AICharacterController::PatrolRange);
  t.Field("AttackDelay", &AICharacterController::AttackDelay);
  t.Field("IdleSoundDelay", &AICharacterController::IdleSoundDelay);
  t.Field("JumpRate", &AICharacterController::JumpRate);
}

}  // namespace quellan
