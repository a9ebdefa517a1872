/*
 * Steers a walking character at two rates: OnFrame orders a move toward PositionTarget on each
 * host frame while the character lives, but Think, which chooses that point, may run less often.
 * Think turns the body, tries a jump, then either deals with the current target or scans for one.
 * The goal, target and mood it works on live in the base class.
 */
#include "game/ai/AICharacterController.h"

#include "game/characters/CharacterMotor.h"
#include "game/characters/CharacterSystem.h"
#include "platform/core/Clock.h"
#include "platform/core/Random.h"
#include "platform/physics/Physics.h"
#include "platform/scene/Registration.h"
#include "platform/scene/SceneObject.h"

namespace quellan {

QUELLAN_REGISTER(AICharacterController)

namespace {
// Above the feet, so that level ground under the character is not taken for an obstacle.
constexpr float kObstacleRayLift = 0.1f;
constexpr float kObstacleRayLength = 1;
}  // namespace

void AICharacterController::Describe(platform::net::NetTypeInfo<AICharacterController>& t) {
  t.Field("JumpRate", &AICharacterController::JumpRate);
}

void AICharacterController::OnFirstRun() {
  AIControllerBase::OnFirstRun();
  jumpTemp = platform::Clock::Now();
}

void AICharacterController::OnFrame() {
  if (!character) return;
  const float now = platform::Clock::Now();
  IdleSound(now);
  CharacterSystem* body = ThinkingCharacter();
  if (!body) return;
  body->isServerControl = true;
  const float elapsed = now - thoughtAt_;
  // With FarThinkRate 4, a far character thinks again after 0.25 s. Zero or less means every
  // frame, and the test order keeps it out of the division. The elapsed time is passed on so that
  // a turn covers the whole gap between thoughts.
  if (playerNear_ || FarThinkRate <= 0 || elapsed >= 1 / FarThinkRate) {
    thoughtAt_ = now;
    playerNear_ = UpdatePlayerNear();
    Think(*body, now, elapsed);
  }
  body->MoveToPosition(PositionTarget);
}

void AICharacterController::Think(CharacterSystem& body, float now, float elapsed) {
  // The weapon's reach replaces the designer's DistanceAttack at each thought.
  DistanceAttack = body.PrimaryWeaponDistance;
  const platform::Vector3 position = Transform().Position();
  const float distance = platform::Vector3::Distance(position, PositionTarget);
  targetDirectiom = PositionTarget - position;
  Turn(elapsed);
  JumpObstacle(body, now);

  if (const platform::SceneObject* target = ObjectTarget.Get()) {
    PositionTarget = target->Transform().Position();
    MoodCountdown(100);
    if (distance <= DistanceAttack) {
      if (aiState == 0 || BrutalMode) Attack(now);
    } else if (distance <= DistanceMoveTo) {
      Turn(elapsed);
    } else {
      ObjectTarget = nullptr;  // escaped
      if (aiState == 0) {
        aiState = 1;
        aiTime = platform::Random::Range(10, 500);
        NewWanderPoint();
      }
    }
    // Comes after the attack, so a target found dead by then is dropped within the same thought.
    KeepLivingTarget();
  } else {
    Scan(/*dropOnDead*/ true);
  }
}

void AICharacterController::JumpObstacle(CharacterSystem& body, float now) {
  CharacterMotor* motor = body.Motor.Get();
  if (!motor) return;
  const platform::Transform& root = Transform().Root();
  bool blocked = false;
  // The nearest hit alone could be one of the character's own colliders, so all hits are fetched
  // and those under its own root are passed over.
  for (const platform::RaycastHit& hit : platform::Physics::RayCastAll(
           Transform().Position() + platform::Vector3(0, kObstacleRayLift, 0), Transform().Forward(),
           kObstacleRayLength, platform::kDefaultQueryMask, platform::QueryTriggers::Ignore))
    if (hit.object && &hit.object->Transform().Root() != &root) blocked = true;
  if (!blocked) return;
  if (now >= jumpTemp + jumpTime) {
    motor->inputJump = true;
    // With JumpRate 20, a roll of 7 holds back the next jump for 0.7 s.
    jumpTime = static_cast<float>(platform::Random::Range(0, JumpRate)) * 0.1f;
    jumpTemp = now;
  } else {
    motor->inputJump = false;
  }
}

}  // namespace quellan
