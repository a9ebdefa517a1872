#pragma once
// BotBrain: plays this device's character the way a person at the keyboard would, by pressing keys
// and moving the pointer through the World's scripted input; FPSInputController reads them like
// anyone's. It never moves or turns the character itself: it only looks at where the character is
// and what is in front of it.
//
// It wanders with purpose: walks toward a goal picked around where it first stood, turning the view
// toward it, sprinting on long legs, jumping now and then; when it stops making way it jumps and
// turns aside for a moment, and gives a goal up after a few such detours. At a goal it presses F
// (use). A character in plain view in front of it within SightRange is turned to and fired at
// (Fire1, held while the aim ray meets it) for EngageSeconds at most; one that does not fall is left
// alone for IgnoreSeconds, as a person would give up on it. After a death it asks for a respawn. Everything
// it decides comes from Seed, so a bot with the same seed in the same world plays the same way.
//
// State (presentation only, nothing synchronised): Goal, the counters below, the keys it holds. Logs
// a "Bot status:" line every StatusInterval seconds (0: never).
#include <cstdint>
#include <optional>
#include <set>
#include <string>

#include "platform/input/KeyCode.h"
#include "platform/math/Rng.h"
#include "platform/math/Vector3.h"
#include "platform/scene/Component.h"
#include "platform/scene/Ref.h"
#include "platform/scene/TypeInfo.h"

namespace quellan {

class CharacterSystem;
class DamageManager;

class BotBrain : public platform::Component {
  QUELLAN_COMPONENT(BotBrain, platform::Component)
  static void Describe(platform::TypeInfo<BotBrain>& t);

  int32_t Seed = 1;
  float WanderRadius = 30;     // goals lie this far around where the bot first stood
  float GoalReach = 1.5f;      // a goal this close (horizontally) is reached
  float SprintDistance = 12;   // legs longer than this may be sprinted
  float SightRange = 40;       // metres a character is seen and fired at
  float SightAngle = 35;       // half the cone it looks for characters in, degrees
  float StuckSeconds = 1.5f;   // a window in which it must make way
  float StuckDistance = 0.5f;  // metres it must make in that window
  float EngageSeconds = 4;
  float IgnoreSeconds = 8;
  float RespawnDelay = 3;
  float LookDegreesPerPixel = 1.5f;  // the view's turn per pointer pixel (input map and look speed)
  float StatusInterval = 60;

  platform::Vector3 Goal;
  float Walked = 0;  // horizontal metres the character made while the bot played it
  int32_t GoalsReached = 0;
  int32_t Detours = 0;
  int32_t Jumps = 0;
  int32_t Uses = 0;
  int32_t ShootingFrames = 0;
  int32_t Deaths = 0;
  int32_t Respawns = 0;

  void OnFirstRun() override;
  void OnFrame() override;

  void NewGoal();
  std::string Status() const;

 private:
  void Play(CharacterSystem& character, float frameSeconds);
  void Wander(CharacterSystem& character, float frameSeconds);
  void Fight(CharacterSystem& character, DamageManager& target, float frameSeconds);
  void WhileDead(CharacterSystem& character, float frameSeconds);
  // Where the bot sees from and looks along: the aiming ray of the character's camera rig.
  void Eye(const CharacterSystem& character, platform::Vector3& eye, platform::Vector3& forward) const;
  void LookToward(const CharacterSystem& character, const platform::Vector3& point, float gain);
  void Hold(platform::KeyCode key, bool held);
  void Tap(platform::KeyCode key);
  void LetGo();
  void ReportStatus();

  std::optional<platform::Rng> rng_;
  platform::Ref<CharacterSystem> playing_;
  std::optional<platform::Vector3> home_;
  std::optional<platform::Vector3> lastPosition_;
  platform::Vector3 checkpoint_;
  platform::Ref<DamageManager> target_;
  platform::Ref<DamageManager> ignored_;
  float engageTimer_ = 0;
  float ignoreTimer_ = 0;
  std::set<platform::KeyCode> held_;
  float checkpointTimer_ = 0;
  float detourTimer_ = 0;
  float detourYaw_ = 0;
  int32_t detoursThisGoal_ = 0;
  float jumpTimer_ = 0;
  float sightTimer_ = 0;
  float deadTimer_ = 0;
  bool sprintLeg_ = false;
  bool dead_ = false;
  float statusTimer_ = 0;
  uint64_t bytesInAtStatus_ = 0;
  uint64_t bytesOutAtStatus_ = 0;
};

}  // namespace quellan
