#include "game/ai/AICharacterControllerNav.h"

#include <algorithm>

#include "game/characters/CharacterMotor.h"
#include "game/characters/CharacterSystem.h"
#include "platform/core/Clock.h"
#include "platform/core/Random.h"
#include "platform/nav/NavigationAgent.h"
#include "platform/physics/Physics.h"
#include "platform/scene/Registration.h"
#include "platform/scene/SceneObject.h"

namespace quellan {

QUELLAN_REGISTER(AICharacterControllerNav)

namespace {
// A target this much inside the attack reach is struck.
constexpr float kReachMargin = 0.1f;
// The agent walks on until this much inside the reach: it measures along the ground, the reach is
// measured straight, and a slope between the two must not keep the target out of reach.
constexpr float kStandInside = 0.3f;
// How far above and below the mesh the ground is looked for.
constexpr float kGroundSearch = 1.5f;
// A goal that moved less than this keeps the path planned for it.
constexpr float kReplanDistance = 0.3f;
}  // namespace

void AICharacterControllerNav::Describe(platform::net::NetTypeInfo<AICharacterControllerNav>& t) {
  t.Field("AIUpdateRate", &AICharacterControllerNav::AIUpdateRate);
  t.Field("navAgent", &AICharacterControllerNav::navAgent);
}

void AICharacterControllerNav::OnFirstRun() {
  AIControllerBase::OnFirstRun();
  // Characters spawned together would otherwise all think, and plan their paths, in one frame.
  const float rate = playerNear_ ? AIUpdateRate : FarThinkRate;
  timeTmp = platform::Clock::Now() - (rate > 0 ? platform::Random::Range(0.0f, 1 / rate) : 0.0f);
  if (!navAgent) navAgent = Get<platform::NavigationAgent>();
  platform::NavigationAgent* agent = navAgent.Get();
  if (!agent) return;
  agent->AvoidancePriority = platform::Random::Range(0, 100);
  const CharacterSystem* body = character.Get();
  agent->SetEnabled(body && body->IsServer());
}

void AICharacterControllerNav::OnFrame() {
  if (!character) return;
  const float now = platform::Clock::Now();
  IdleSound(now);
  CharacterSystem* body = ThinkingCharacter();
  if (!body) return;
  PaceMotor(*body, now);
  const float rate = playerNear_ ? AIUpdateRate : FarThinkRate;
  const float elapsed = now - timeTmp;
  if (rate <= 0 || elapsed <= 1 / rate) return;
  timeTmp = now;
  Think(*body, now, elapsed);
}

void AICharacterControllerNav::PaceMotor(CharacterSystem& body, float now) {
  // The agent moves the body; the motor only probes the ground for the walk animation, which no
  // player sees from afar: then it probes FarThinkRate times a second.
  CharacterMotor* motor = body.Motor.Get();
  if (!motor || motor->isEnabled) return;
  const bool due = playerNear_ || FarThinkRate <= 0 || now - motorAt_ >= 1 / FarThinkRate;
  if (due) motorAt_ = now;
  if (motor->Enabled() != due) motor->SetEnabled(due);
}

void AICharacterControllerNav::Think(CharacterSystem& body, float now, float elapsed) {
  playerNear_ = UpdatePlayerNear();
  DistanceAttack = body.PrimaryWeaponDistance;
  const platform::Vector3 position = Transform().Position();
  targetDirectiom = PositionTarget - position;
  inReach_ = false;

  if (const platform::SceneObject* target = ObjectTarget.Get()) {
    PositionTarget = target->Transform().Position();
    const float distance = platform::Vector3::Distance(position, PositionTarget);
    targetDirectiom = (PositionTarget - position).Normalized();
    MoodCountdown(100);
    if (distance <= DistanceAttack - kReachMargin) {
      inReach_ = true;
      // The agent faces where it walks; standing, the body turns to its target here.
      Turn(elapsed);
      if (aiState == 0 || BrutalMode) Attack(now);
    } else if (distance > DistanceMoveTo) {
      ObjectTarget = nullptr;  // escaped: the last place seen stays the goal
      if (aiState == 0) {
        aiState = 1;
        aiTime = platform::Random::Range(10, 500);
      }
    }
    KeepLivingTarget();
  } else {
    Scan(/*dropOnDead*/ false);
  }
  Steer(body);
}

void AICharacterControllerNav::Steer(CharacterSystem& body) {
  platform::NavigationAgent* agent = navAgent.Get();
  if (!agent || !agent->IsActiveAndEnabled()) return;
  FollowGround(body, *agent);
  // Nobody near sees it walk: the agent steps as often as the controller thinks.
  agent->StepInterval = playerNear_ || FarThinkRate <= 0 ? 0 : 1 / FarThinkRate;
  agent->StoppingDistance = std::max(0.0f, DistanceAttack - kStandInside);
  agent->Speed = body.GetCurrentMoveSpeed();
  if (inReach_) {
    agent->Stop();
    agent->ResetPath();
    return;
  }
  agent->Resume();
  if (!agent->HasPath() ||
      platform::Vector3::Distance(agent->Destination(), PositionTarget) > kReplanDistance)
    agent->SetDestination(PositionTarget);
}

void AICharacterControllerNav::FollowGround(CharacterSystem& body, platform::NavigationAgent& agent) {
  // The mesh only approximates the ground (on slopes by half a metre): the agent's offset keeps the
  // feet on the ground the motor's probe stands on, and the agent itself places the body there.
  const CharacterMotor* motor = body.Motor.Get();
  if (!motor || motor->layerMask < 0 || motor->layerMask > 31) return;
  const platform::Vector3 feet = Transform().Position();
  const float onMesh = feet.y - agent.BaseOffset;
  platform::RaycastHit hit;
  if (platform::Physics::RayCast(platform::Vector3(feet.x, onMesh + kGroundSearch, feet.z),
                                 platform::Vector3::Down(), hit, 2 * kGroundSearch, 1u << motor->layerMask,
                                 platform::QueryTriggers::Ignore))
    agent.BaseOffset = hit.point.y - onMesh;
}

}  // namespace quellan
