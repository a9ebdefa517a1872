#include "game/ai/AICharacterControllerNav.h"

#include "platform/scene/Registration.h"

namespace quellan {

QUELLAN_REGISTER(AICharacterControllerNav)

void AICharacterControllerNav::Describe(platform::net::NetTypeInfo<AICharacterControllerNav>& t) {
  t.Field("TargetTag", &AICharacterControllerNav::TargetTag);
  t.Field("DistanceAttack", &AICharacterControllerNav::DistanceAttack);
  t.Field("DistanceMoveTo", &AICharacterControllerNav::DistanceMoveTo);
  t.Field("TurnSpeed", &AICharacterControllerNav::TurnSpeed);
  t.Field("BrutalMode", &AICharacterControllerNav::BrutalMode);
  t.Field("RushMode", &AICharacterControllerNav::RushMode);
  t.Field("PatrolRange", &AICharacterControllerNav::PatrolRange);
  t.Field("AttackDelay", &AICharacterControllerNav::AttackDelay);
  t.Field("IdleSoundDelay", &AICharacterControllerNav::IdleSoundDelay);
  t.Field("AIUpdateRate", &AICharacterControllerNav::AIUpdateRate);
  t.Field("SyncDistance", &AICharacterControllerNav::SyncDistance);
}

}  // namespace quellan
