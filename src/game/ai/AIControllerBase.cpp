/*
 * Supplies the steps from which the concrete AI controllers build their thinking: finding a
 * target, turning, attacking, wandering and changing mood. The steps communicate through shared
 * fields: Scan fills ObjectTarget, NewWanderPoint sets PositionTarget, and aiState with aiTime
 * decides when to wander or attack. OnFirstRun has to come first, since it finds the character and
 * the manager and starts the timers. The derived OnFrame then gates the host's work through
 * ThinkingCharacter.
 */
#include "game/ai/AIControllerBase.h"

#include <limits>

#include "game/ai/AIManager.h"
#include "game/characters/CharacterSystem.h"
#include "game/core/Quellan.h"
#include "platform/core/Clock.h"
#include "platform/core/Random.h"
#include "platform/math/Quaternion.h"
#include "platform/scene/Registration.h"
#include "platform/scene/SceneObject.h"

namespace quellan {

QUELLAN_REGISTER(AIControllerBase)

platform::SceneObject* NearestTarget(const std::vector<platform::SceneObject*>& candidates,
                                     const platform::Vector3& from, float moveTo, float attack, bool rush,
                                     bool dropOnDead) {
  platform::SceneObject* chosen = nullptr;
  float best = std::numeric_limits<float>::max();
  for (platform::SceneObject* candidate : candidates) {
    if (!candidate) continue;
    const DamageManager* health = candidate->Get<DamageManager>();
    if (!health || !health->IsAlive) {
      // A dead entry discards the choice so far, but best keeps its distance, so list order
      // matters: living at 5 m, dead, living at 8 m ends with no target.
      if (dropOnDead) chosen = nullptr;
      continue;
    }
    const float distance = platform::Vector3::Distance(from, candidate->Transform().Position());
    // Either range is enough, and rush lifts both. On equal distances the later entry wins.
    if (distance <= best && (distance <= moveTo || distance <= attack || rush) && candidate != chosen) {
      chosen = candidate;
      best = distance;
    }
  }
  return chosen;
}

void AIControllerBase::Describe(platform::net::NetTypeInfo<AIControllerBase>& t) {
  using C = AIControllerBase;
  t.Field("TargetTag", &C::TargetTag);
  t.Field("DistanceAttack", &C::DistanceAttack);
  t.Field("DistanceMoveTo", &C::DistanceMoveTo);
  t.Field("TurnSpeed", &C::TurnSpeed);
  t.Field("BrutalMode", &C::BrutalMode);
  t.Field("RushMode", &C::RushMode);
  t.Field("PatrolRange", &C::PatrolRange);
  t.Field("AttackDelay", &C::AttackDelay);
  t.Field("IdleSoundDelay", &C::IdleSoundDelay);
  t.Field("SyncDistance", &C::SyncDistance);
  t.Field("FarThinkRate", &C::FarThinkRate);
  // Runtime state, for the developer console.
  t.Field("ObjectTarget", &C::ObjectTarget);
  t.Field("PositionTarget", &C::PositionTarget);
  t.Field("positionTemp", &C::positionTemp);
  t.Field("aiTime", &C::aiTime);
  t.Field("aiState", &C::aiState);
}

void AIControllerBase::OnFirstRun() {
  const float now = platform::Clock::Now();
  if (!character) character = Get<CharacterSystem>();
  AImange = Quellan::Of(Object().OwnerWorld()).aiManager;
  // The starting place becomes the fixed centre for wander points, and also the first goal, so the
  // character has nowhere to go until a thought changes it.
  positionTemp = Transform().Position();
  PositionTarget = positionTemp;
  aiState = 0;
  // Starting from now makes the first attack wait out a full AttackDelay.
  attackTemp = now;
  soundTime = now;
  soundTimeDuration = platform::Random::Range(0.0f, IdleSoundDelay);
  thoughtAt_ = now;
  if (CharacterSystem* body = character.Get(); body && body->IsServer()) body->NetID = -1;
}

// Null on peers that are not the server and for a dead character, which is how callers skip
// thinking.
CharacterSystem* AIControllerBase::ThinkingCharacter() const {
  CharacterSystem* body = character.Get();
  return body && body->IsServer() && body->IsAlive ? body : nullptr;
}

void AIControllerBase::IdleSound(float now) {
  if (now <= soundTime + soundTimeDuration) return;
  if (CharacterSystem* body = character.Get()) body->PlayIdleSound();
  soundTimeDuration = platform::Random::Range(0.0f, IdleSoundDelay);
  soundTime = now;
}

bool AIControllerBase::UpdatePlayerNear() {
  AIManager* manager = AImange.Get();
  // Without a manager the answer is false, so the character counts as far from players.
  const bool near = manager && manager->IsPlayerAround(Transform().Position(), SyncDistance);
  if (CharacterSystem* body = character.Get()) body->isSeeAround = near;
  return near;
}

void AIControllerBase::Turn(float seconds) {
  // A zero direction has no heading to look along, so the present rotation is kept.
  if (targetDirectiom.IsZero()) return;
  platform::Quaternion goal = platform::Quaternion::LookRotation(targetDirectiom);
  // Dropping x and z leaves only the turn about the vertical axis, so the body stays upright when
  // its target is higher or lower. The quaternion is then no longer of unit length, hence the
  // Normalized call below.
  goal.x = 0;
  goal.z = 0;
  platform::Transform& transform = Transform();
  transform.SetRotation(
      platform::Quaternion::Lerp(transform.Rotation(), goal.Normalized(), TurnSpeed * seconds));
}

// Counts calls, not seconds: with aiTime at 3, three calls bring it to 0 and the fourth rolls a
// new mood. A controller that thinks less often therefore keeps its mood longer.
void AIControllerBase::MoodCountdown(int32_t rerollMax) {
  if (aiTime > 0) {
    --aiTime;
    return;
  }
  aiState = platform::Random::Range(0, 4);
  aiTime = platform::Random::Range(10, rerollMax);
}

void AIControllerBase::NewWanderPoint() {
  // Offsets are taken from the starting place, not the present one, so wandering does not drift
  // away. PatrolRange 10 gives a square of 20 by 20, whose corners lie about 14 from the centre.
  PositionTarget = positionTemp + platform::Vector3(platform::Random::Range(-PatrolRange, PatrolRange), 0,
                                                    platform::Random::Range(-PatrolRange, PatrolRange));
}

void AIControllerBase::Attack(float now) {
  if (now <= attackTemp + AttackDelay) return;
  CharacterSystem* body = character.Get();
  if (!body) return;
  body->DoDamage();
  body->AttackAnimation();
  // Set only after a swing, so a call that comes too early does not lengthen the wait.
  attackTemp = now;
}

void AIControllerBase::Scan(bool dropOnDead) {
  if (AIManager* manager = AImange.Get()) {
    // Every tag's list in turn, as one list: the nearest so far competes with each later entry.
    std::vector<platform::SceneObject*> candidates;
    // Unknown tags add nothing. The character itself is left out, because at distance 0 it would
    // beat the other candidates.
    for (const std::string& tag : TargetTag)
      if (const TargetCollector* collector = manager->FindTargetTag(tag))
        for (const platform::Ref<platform::SceneObject>& target : collector->Targets)
          if (platform::SceneObject* object = target.Get(); object && object != &Object())
            candidates.push_back(object);
    // When nobody qualifies this stores null, so the next thought scans again.
    ObjectTarget = NearestTarget(candidates, Transform().Position(), DistanceMoveTo, DistanceAttack, RushMode,
                                 dropOnDead);
  }
  // Mood 0 without a target turns into wandering. The new aiTime is at least 10, so the countdown
  // below cannot reroll it in this same call.
  if (aiState == 0) {
    aiState = 1;
    aiTime = platform::Random::Range(10, 200);
    NewWanderPoint();
  }
  MoodCountdown(200);
}

bool AIControllerBase::KeepLivingTarget() {
  const platform::SceneObject* target = ObjectTarget.Get();
  if (!target) {
    ObjectTarget = nullptr;
    return false;
  }
  // A target without a DamageManager cannot be found dead here and is kept.
  if (const DamageManager* health = target->Get<DamageManager>(); health && !health->IsAlive) {
    ObjectTarget = nullptr;
    return false;
  }
  return true;
}

}  // namespace quellan
