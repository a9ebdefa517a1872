/*
 * Plays a character the way a person would, through scripted keys and pointer moves. OnFrame finds
 * the local player's character and hands it to Play, which chooses between WhileDead, Fight and
 * Wander. Looking for targets happens on a slower timer, while steering and aiming run every frame
 * on the last result. Held keys go through Hold, which records them in held_, so that LetGo can
 * release them all when the character dies, changes or disappears.
 */
#include "game/bots/BotBrain.h"

#include <cmath>

#include "game/bots/BotSight.h"
#include "game/bots/BotSteering.h"
#include "game/characters/CharacterSystem.h"
#include "game/characters/FPSCamera.h"
#include "game/core/PlayerManager.h"
#include "game/core/Quellan.h"
#include "platform/core/Clock.h"
#include "platform/core/Log.h"
#include "platform/core/Text.h"
#include "platform/core/World.h"
#include "platform/input/Input.h"
#include "platform/input/ScriptedInput.h"
#include "platform/net/NetworkSession.h"
#include "platform/scene/Registration.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/Transform.h"

namespace quellan {

QUELLAN_REGISTER(BotBrain)

namespace {

using platform::KeyCode;
using platform::Vector3;

constexpr float kEyeHeight = 1.6f;  // without a camera rig
constexpr float kWalkGain = 0.25f;  // share of the heading error closed per frame
constexpr float kAimGain = 0.5f;
// At kAimGain an error of 10 degrees asks for a turn of 5, while one of 20 asks for 10 and is held
// to 8.
constexpr float kMaxTurnDegrees = 8;  // per frame: about 480 degrees a second at 60 Hz
constexpr float kSightPeriod = 0.1f;  // a person does not re-read the whole screen every frame
constexpr float kFacingDegrees = 30;  // walks only when the goal is this close to straight ahead
constexpr int kDetoursBeforeGivingUp = 3;
constexpr float kShootingDistance = 10;
constexpr float kTeleportDistance = 2;  // closes in on what stands farther

Vector3 Flat(const Vector3& v) { return {v.x, 0, v.z}; }

// Yaw 0 points along +z and 90 along +x; Yaw below is the inverse, so (1, 0, 0) gives 90.
Vector3 HeadingVector(float yawDegrees) {
  const float radians = yawDegrees * 0.0174532925f;
  return {std::sin(radians), 0, std::cos(radians)};
}

float Yaw(const Vector3& forward) { return std::atan2(forward.x, forward.z) * 57.2957795f; }

}  // namespace

void BotBrain::Describe(platform::TypeInfo<BotBrain>& t) {
  t.Field("Seed", &BotBrain::Seed);
  t.Field("WanderRadius", &BotBrain::WanderRadius);
  t.Field("GoalReach", &BotBrain::GoalReach);
  t.Field("SprintDistance", &BotBrain::SprintDistance);
  t.Field("SightRange", &BotBrain::SightRange);
  t.Field("SightAngle", &BotBrain::SightAngle);
  t.Field("StuckSeconds", &BotBrain::StuckSeconds);
  t.Field("StuckDistance", &BotBrain::StuckDistance);
  t.Field("EngageSeconds", &BotBrain::EngageSeconds);
  t.Field("IgnoreSeconds", &BotBrain::IgnoreSeconds);
  t.Field("RespawnDelay", &BotBrain::RespawnDelay);
  t.Field("LookDegreesPerPixel", &BotBrain::LookDegreesPerPixel);
  t.Field("StatusInterval", &BotBrain::StatusInterval);
  t.Field("Goal", &BotBrain::Goal);
  t.Field("Walked", &BotBrain::Walked);
  t.Field("GoalsReached", &BotBrain::GoalsReached);
  t.Field("Detours", &BotBrain::Detours);
  t.Field("Jumps", &BotBrain::Jumps);
  t.Field("Uses", &BotBrain::Uses);
  t.Field("ShootingFrames", &BotBrain::ShootingFrames);
  t.Field("Deaths", &BotBrain::Deaths);
  t.Field("Respawns", &BotBrain::Respawns);
  t.Method("NewGoal", &BotBrain::NewGoal);
  t.Method("Status", &BotBrain::Status);
}

void BotBrain::OnFirstRun() { rng_.emplace(static_cast<uint32_t>(Seed)); }

void BotBrain::OnFrame() {
  const float frameSeconds = platform::Clock::FrameTime();
  // Reporting comes before the character checks, so the log goes on while there is nobody to play.
  ReportStatus();
  const PlayerManager* players = Quellan::Of(Object().OwnerWorld()).playerManager.Get();
  CharacterSystem* character = players ? players->PlayingCharacter.Get() : nullptr;
  if (character != playing_.Get()) {
    // A new character (a join or a level change): everything it knew of the old one is stale.
    LetGo();
    playing_ = character;
    lastPosition_.reset();
    target_.Reset();
    dead_ = false;
  }
  if (!character || character->IsDestroying()) {
    // Repeating this every frame costs nothing once held_ is empty.
    LetGo();
    return;
  }
  Play(*character, frameSeconds);
}

void BotBrain::Play(CharacterSystem& character, float frameSeconds) {
  const Vector3 position = character.Transform().Position();
  // The first position seen becomes the centre around which goals are drawn.
  if (!home_) {
    home_ = position;
    NewGoal();
  }
  if (character.HP.Get() == 0) {
    WhileDead(character, frameSeconds);
    return;
  }
  if (dead_) {
    dead_ = false;
    ++Respawns;
    // Forgetting the last position keeps the move to the respawn point out of Walked, even when it
    // is shorter than kTeleportDistance.
    lastPosition_.reset();
  }
  // A jump of metres in one frame is the host placing the character, not a walk.
  if (lastPosition_) {
    const float step = BotSteering::FlatDistance(*lastPosition_, position);
    if (step < kTeleportDistance) Walked += step;
  }
  lastPosition_ = position;

  ignoreTimer_ -= frameSeconds;
  // Once the time is up, the target that Fight gave up on may be chosen again.
  if (ignoreTimer_ <= 0) ignored_.Reset();
  sightTimer_ -= frameSeconds;
  if (sightTimer_ <= 0) {
    // At 60 Hz this means a look about every sixth frame; target_ stays as it is in between.
    sightTimer_ = kSightPeriod;
    Vector3 eye, forward;
    Eye(character, eye, forward);
    DamageManager* seen =
        BotSight::FindTarget(Object().OwnerWorld(), character.Transform().Root(), character.Team.Get(),
                             ignored_.Get(), eye, forward, SightRange, SightAngle);
    // Keeps fighting what it fights while that stays in plain view, even when it turned out of the cone.
    DamageManager* kept = target_.Get();
    // The test runs along the straight line from the eye to the target's aim point, not along the
    // view, so only cover, range or death ends the fight here.
    if (kept && (!kept->IsAlive || kept->HP.Get() == 0 ||
                 !BotSight::Aims(character.Transform().Root(), *kept, eye, BotSight::AimPoint(*kept) - eye,
                                 SightRange)))
      kept = nullptr;
    // The engagement clock runs on across looks at the same target and starts at zero for a new
    // one.
    if (!kept) engageTimer_ = 0;
    // The current target goes before a newly seen one, so the bot does not switch back and forth
    // between two enemies.
    target_ = kept ? kept : seen;
  }
  if (DamageManager* target = target_.Get()) {
    Fight(character, *target, frameSeconds);
    return;
  }
  Wander(character, frameSeconds);
}

void BotBrain::Wander(CharacterSystem& character, float frameSeconds) {
  // Fight may have left the trigger key down when its target vanished.
  Hold(KeyCode::LeftControl, false);
  const Vector3 position = character.Transform().Position();
  if (BotSteering::FlatDistance(position, Goal) <= GoalReach) {
    ++GoalsReached;
    Tap(KeyCode::F);
    ++Uses;
    NewGoal();
  }
  checkpointTimer_ += frameSeconds;
  if (checkpointTimer_ >= StuckSeconds) {
    // Lack of progress counts only if W was down and no detour is running; a bot that stands and
    // turns is not stuck. held_ still shows the key state of the previous frame here, since W is
    // set further down.
    const bool stuck = held_.contains(KeyCode::W) && detourTimer_ <= 0 &&
                       BotSteering::FlatDistance(position, checkpoint_) < StuckDistance;
    // The checkpoint moves on whether stuck or not, so each test measures only the latest
    // interval.
    checkpoint_ = position;
    checkpointTimer_ = 0;
    if (stuck) {
      ++Detours;
      // The first three failures on a goal each start a detour; the fourth drops the goal, and
      // NewGoal sets the count back to 0.
      if (++detoursThisGoal_ > kDetoursBeforeGivingUp) {
        NewGoal();
      } else {
        const float side = rng_->Value() < 0.5f ? -1.0f : 1.0f;
        // The detour turns 60 to 150 degrees left or right of where the body faces now: facing 90,
        // side -1 and a draw of 100 give a heading of -10.
        detourYaw_ = Yaw(character.Transform().Forward()) + side * rng_->Range(60.0f, 150.0f);
        detourTimer_ = rng_->Range(1.0f, 2.0f);
        Tap(KeyCode::Space);
        ++Jumps;
      }
    }
  }

  Vector3 heading = Flat(Goal - position);
  if (detourTimer_ > 0) {
    detourTimer_ -= frameSeconds;
    // A detour replaces the goal direction until its timer runs out, then the bot heads for the
    // same goal again.
    heading = HeadingVector(detourYaw_);
  }
  Vector3 eye, forward;
  Eye(character, eye, forward);
  const float yawError = BotSteering::YawError(character.Transform().Forward(), heading);
  // Looks where it walks: level, toward the heading.
  const float pitchError = BotSteering::PitchError(forward, heading);
  const platform::Vector2 pixels =
      BotSteering::LookPixels(yawError, pitchError, LookDegreesPerPixel, kWalkGain, kMaxTurnDegrees);
  if (pixels.x != 0 || pixels.y != 0)
    platform::Input::Of(Object().OwnerWorld()).Script().MovePointerBy(pixels);

  // On a large error the bot stops and turns on the spot, so it does not walk a wide arc away from
  // the goal.
  const bool facing = std::abs(yawError) < kFacingDegrees;
  Hold(KeyCode::W, facing);
  Hold(KeyCode::LeftShift,
       facing && sprintLeg_ && BotSteering::FlatDistance(position, Goal) > SprintDistance);

  jumpTimer_ -= frameSeconds;
  if (jumpTimer_ <= 0) {
    // The timer is drawn again even when the bot is not facing its way, so that jump is skipped,
    // not postponed.
    jumpTimer_ = rng_->Range(4.0f, 10.0f);
    if (facing) {
      Tap(KeyCode::Space);
      ++Jumps;
    }
  }
}

void BotBrain::Fight(CharacterSystem& character, DamageManager& target, float frameSeconds) {
  engageTimer_ += frameSeconds;
  // This limit ends fights that lead nowhere. The target goes into ignored_, which the search in
  // Play leaves out for IgnoreSeconds; without that the next look could pick it again at once.
  if (engageTimer_ > EngageSeconds) {
    ignored_ = &target;
    ignoreTimer_ = IgnoreSeconds;
    target_.Reset();
    engageTimer_ = 0;
    Hold(KeyCode::LeftControl, false);
    return;
  }
  Vector3 eye, forward;
  Eye(character, eye, forward);
  LookToward(character, BotSight::AimPoint(target), kAimGain);
  // The test uses the view read before LookToward moved the pointer, so the trigger follows the
  // aim as it stood at the start of this frame's turn.
  const bool onTarget = BotSight::Aims(character.Transform().Root(), target, eye, forward, SightRange);
  Hold(KeyCode::LeftControl, onTarget);
  if (onTarget) ++ShootingFrames;
  // Closes in on what is far, stands to shoot what is near.
  const float distance =
      BotSteering::FlatDistance(character.Transform().Position(), target.Transform().Position());
  Hold(KeyCode::W, distance > kShootingDistance);
  Hold(KeyCode::LeftShift, false);
}

void BotBrain::WhileDead(CharacterSystem& character, float frameSeconds) {
  // This block runs once per death; dead_ stays set until Play sees HP above zero again.
  if (!dead_) {
    dead_ = true;
    ++Deaths;
    deadTimer_ = 0;
    LetGo();
    target_.Reset();
  }
  deadTimer_ += frameSeconds;
  if (deadTimer_ < RespawnDelay) return;
  // The respawn screen's button is not built; asking is what it will do when pressed.
  deadTimer_ = 0;
  character.ReSpawn(-1);
}

void BotBrain::NewGoal() {
  // NewGoal is also a described method and may be called before OnFirstRun has seeded the
  // generator.
  if (!rng_) rng_.emplace(static_cast<uint32_t>(Seed));
  const platform::Vector2 offset = rng_->InsideUnitCircle() * WanderRadius;
  const Vector3 centre = home_.value_or(Transform().Position());
  // The circle's y becomes z: with a WanderRadius of 20, a draw of (0.5, -0.25) puts the goal 10 m
  // along x and -5 m along z. The height is the centre's and plays no part in steering, as Wander
  // flattens the heading.
  Goal = {centre.x + offset.x, centre.y, centre.z + offset.y};
  sprintLeg_ = rng_->Value() < 0.5f;
  // A new goal starts with a clean record and cancels a running detour, which belonged to the old
  // one.
  detoursThisGoal_ = 0;
  detourTimer_ = 0;
}

void BotBrain::Eye(const CharacterSystem& character, Vector3& eye, Vector3& forward) const {
  const FPSCamera* rig = character.Object().GetInChildren<FPSCamera>(true);
  const platform::SceneObject* pointer = rig ? rig->RayPointer.Get() : nullptr;
  if (pointer) {
    eye = pointer->Transform().Position();
    forward = pointer->Transform().Forward();
    return;
  }
  // Without a pointer the view is the body's own forward direction, from kEyeHeight above its
  // position.
  eye = character.Transform().Position() + Vector3(0, kEyeHeight, 0);
  forward = character.Transform().Forward();
}

void BotBrain::LookToward(const CharacterSystem& character, const Vector3& point, float gain) {
  Vector3 eye, forward;
  Eye(character, eye, forward);
  const Vector3 toPoint = point - eye;
  // Yaw is measured from the body and pitch from the eye, the same split that Wander uses.
  const platform::Vector2 pixels = BotSteering::LookPixels(
      BotSteering::YawError(character.Transform().Forward(), toPoint),
      BotSteering::PitchError(forward, toPoint), LookDegreesPerPixel, gain, kMaxTurnDegrees);
  if (pixels.x != 0 || pixels.y != 0)
    platform::Input::Of(Object().OwnerWorld()).Script().MovePointerBy(pixels);
}

void BotBrain::Hold(KeyCode key, bool held) {
  // Only changes reach the script, so a key is pressed once however many frames it is held. This
  // relies on held_ matching the script, so a key to be held must not be pressed around this
  // method.
  if (held == held_.contains(key)) return;
  platform::ScriptedInput& script = platform::Input::Of(Object().OwnerWorld()).Script();
  if (held) {
    script.PressKey(key);
    held_.insert(key);
  } else {
    script.ReleaseKey(key);
    held_.erase(key);
  }
}

void BotBrain::Tap(KeyCode key) { platform::Input::Of(Object().OwnerWorld()).Script().TapKey(key); }

// Hold erases the key it releases, which ends the loop; it takes the key by value, so the erased
// set entry is not read again.
void BotBrain::LetGo() {
  while (!held_.empty()) Hold(*held_.begin(), false);
}

std::string BotBrain::Status() const {
  return platform::Cat("walked ", static_cast<int64_t>(std::lround(Walked)), " m, ", GoalsReached, " goals, ",
                       Detours, " detours, ", Jumps, " jumps, ", Uses, " uses, ", ShootingFrames,
                       " shooting frames, ", Deaths, " deaths, ", Respawns, " respawns");
}

void BotBrain::ReportStatus() {
  // Zero or less turns the report off and also keeps the divisions below away from zero.
  if (StatusInterval <= 0) return;
  statusTimer_ += platform::Clock::FrameTime();
  if (statusTimer_ < StatusInterval) return;
  const auto& stats = platform::net::NetworkSession::Of(Object().OwnerWorld()).Stats();
  // The rate divides by the time that really passed, not by StatusInterval: 6000 bytes in 5
  // seconds give 1200 B/s.
  const double in = static_cast<double>(stats.bytesReceived - bytesInAtStatus_) / statusTimer_;
  const double out = static_cast<double>(stats.bytesSent - bytesOutAtStatus_) / statusTimer_;
  platform::Log::Info(platform::Cat("Bot status: ", Status(), ", ", static_cast<int64_t>(std::llround(in)),
                                    " B/s in, ", static_cast<int64_t>(std::llround(out)), " B/s out"));
  statusTimer_ = 0;
  bytesInAtStatus_ = stats.bytesReceived;
  bytesOutAtStatus_ = stats.bytesSent;
}

}  // namespace quellan
