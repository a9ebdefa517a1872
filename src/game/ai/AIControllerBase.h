#pragma once
// AIControllerBase: what AICharacterController and AICharacterControllerNav share: the designer
// fields of both, declared once, and the steps of their host-side brain (target scan, mood, wander
// point, attack cadence, idle sounds, turning). Only the host thinks; every peer plays idle sounds.
// Designer-set: TargetTag, the distances, TurnSpeed, the moods, PatrolRange, AttackDelay,
// IdleSoundDelay, SyncDistance, FarThinkRate. Runtime (host only, never synchronised): the target,
// the goal point, the mood and the timers.
// A character no player is within SyncDistance of thinks only FarThinkRate times a second: a
// player that walks up is noticed within 1 / FarThinkRate seconds, long before it is in reach.
#include <cstdint>
#include <string>
#include <vector>

#include "game/core/PlayRules.h"
#include "platform/math/Vector3.h"
#include "platform/net/NetComponent.h"
#include "platform/net/NetTypeInfo.h"
#include "platform/scene/Ref.h"

namespace platform {
class SceneObject;
}

namespace quellan {

class AIManager;
class CharacterSystem;

// Picks, from `candidates` in list order, the nearest living one within reach (`moveTo` or
// `attack`, or at any distance with `rush`); at equal distance the later wins. Null when none
// qualifies. When `dropOnDead`, a candidate without a living DamageManager clears the choice made
// so far (the controller without navigation works that way).
platform::SceneObject* NearestTarget(const std::vector<platform::SceneObject*>& candidates,
                                     const platform::Vector3& from, float moveTo, float attack, bool rush,
                                     bool dropOnDead);

class AIControllerBase : public platform::net::NetComponent {
  QUELLAN_COMPONENT(AIControllerBase, platform::net::NetComponent)
  static void Describe(platform::net::NetTypeInfo<AIControllerBase>& t);

  std::vector<std::string> TargetTag{"Player"};
  platform::Ref<platform::SceneObject> ObjectTarget;
  platform::Vector3 PositionTarget;
  platform::Ref<CharacterSystem> character;
  float DistanceAttack = 2;  // overwritten every step with the character's PrimaryWeaponDistance
  float DistanceMoveTo = 20;
  float TurnSpeed = 10;
  bool BrutalMode = false;
  bool RushMode = false;
  float PatrolRange = 10;
  platform::Vector3 positionTemp;  // the start point, centre of the wander square
  int32_t aiTime = 0;
  int32_t aiState = 0;  // 0 ready, 1-3 hesitant
  float attackTemp = 0;
  float AttackDelay = PlayRules::kBodyAttackInterval;
  float IdleSoundDelay = 10;
  float soundTime = 0;
  float soundTimeDuration = 0;
  platform::Ref<AIManager> AImange;
  platform::Vector3 targetDirectiom;
  float SyncDistance = 10;  // a player this near sees the character
  float FarThinkRate = 2;   // steps per second while no player is near

  void OnFirstRun() override;

 protected:
  // One AI step of the host: `elapsed` seconds after the last one.
  virtual void Think(CharacterSystem& body, float now, float elapsed) = 0;
  // The character when this peer runs its rules (the host) and it is alive, else null.
  CharacterSystem* ThinkingCharacter() const;
  // Plays an idle sound when its random interval is over (every peer).
  void IdleSound(float now);
  // Whether a player is within SyncDistance; tells the character its send rate.
  bool UpdatePlayerNear();
  // Turns the character toward targetDirectiom (yaw only) by TurnSpeed x `seconds`.
  void Turn(float seconds);
  // One mood count: re-rolls the mood with a duration in [10, rerollMax) when the count is out.
  void MoodCountdown(int32_t rerollMax);
  void NewWanderPoint();
  // The body attack, at most once per AttackDelay.
  void Attack(float now);
  // The scan for a target; then, when ready, a new wander point, and the mood count.
  void Scan(bool dropOnDead);
  // Drops a target that was destroyed or died; whether one is left.
  bool KeepLivingTarget();

  float thoughtAt_ = 0;  // time of the last AI step
};

}  // namespace quellan
