/*
 * Moves a character's capsule from an input direction and a jump flag, with gravity, slopes,
 * sliding and moving platforms. A step in UpdateFunction takes the last achieved velocity, bends
 * it toward the input, adds gravity or a jump, moves the capsule, and derives the next velocity
 * from how far it really got. OnControllerHit has to arrive during that Move: the ground normal
 * and the platform hit are cleared just before it and read just after. Input fields persist until
 * changed, while climb and ongroundtest are cleared at the end of a step.
 */
#include "game/characters/CharacterMotor.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Clock.h"
#include "platform/math/Mathf.h"
#include "platform/math/Quaternion.h"
#include "platform/physics/Physics.h"
#include "platform/physics/RaycastHit.h"
#include "platform/scene/Registration.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/Transform.h"

namespace quellan {

using platform::Vector3;

QUELLAN_REGISTER(CharacterMotor)

namespace {
// A jump pressed this long before landing still starts on landing.
constexpr float kJumpBuffer = 0.2f;
constexpr float kDegreesToRadians = 0.0174533f;
constexpr float kRadiansToDegrees = 57.29578f;
// Rotation carried from a platform below this many degrees is float noise, not platform spin.
constexpr float kYawNoise = 1e-4f;

Vector3 Horizontal(const Vector3& v) { return {v.x, 0, v.z}; }

// Turns `from` toward `to` by `t` of the angle between them (t clamped to [0, 1]).
Vector3 SlerpDirection(const Vector3& from, const Vector3& to, float t) {
  // A zero vector has no direction to turn toward, so the starting direction is kept.
  if (to.IsZero()) return from;
  const platform::Quaternion full = platform::Quaternion::FromToRotation(from, to.Normalized());
  // Slerp from identity takes the share t of the full turn: toward a normal tilted 30 degrees, t =
  // 0.5 leans 15 degrees.
  return platform::Quaternion::Slerp(platform::Quaternion::Identity(), full, platform::Mathf::Clamp01(t)) *
         from;
}
}  // namespace

void CharacterMotor::Describe(platform::TypeInfo<CharacterMotor>& t) {
  t.Field("canControl", &CharacterMotor::canControl);
  t.Field("isEnabled", &CharacterMotor::isEnabled);
  t.Field("boostMults", &CharacterMotor::boostMults);
  t.Field("maxForwardSpeed", &CharacterMotor::maxForwardSpeed);
  t.Field("maxSidewaysSpeed", &CharacterMotor::maxSidewaysSpeed);
  t.Field("maxBackwardsSpeed", &CharacterMotor::maxBackwardsSpeed);
  t.Field("MotorPreset", &CharacterMotor::MotorPreset);
  t.Field("MovementIndex", &CharacterMotor::MovementIndex);
  t.Field("useFixedUpdate", &CharacterMotor::useFixedUpdate);
  t.Field("slopeSpeedMultiplier", &CharacterMotor::slopeSpeedMultiplier);
  t.Field("maxGroundAcceleration", &CharacterMotor::maxGroundAcceleration);
  t.Field("maxAirAcceleration", &CharacterMotor::maxAirAcceleration);
  t.Field("gravity", &CharacterMotor::gravity);
  t.Field("maxFallSpeed", &CharacterMotor::maxFallSpeed);
  t.Field("jumping", &CharacterMotor::jumping);
  t.Field("movingPlatform", &CharacterMotor::movingPlatform);
  t.Field("sliding", &CharacterMotor::sliding);
  t.Field("layerMask", &CharacterMotor::layerMask);
}

// The curve's input is the angle of travel in degrees, negative downhill: full speed downhill and
// on the level, falling to none straight up.
CharacterMotor::CharacterMotor() {
  slopeSpeedMultiplier.AddKey(-90, 1);
  slopeSpeedMultiplier.AddKey(0, 1);
  slopeSpeedMultiplier.AddKey(90, 0);
}

void CharacterMotor::OnCreate() { controller = Get<platform::CharacterController>(); }

platform::CharacterController* CharacterMotor::Capsule() {
  // The controller may be added after the motor in code-built characters.
  if (!controller) controller = Get<platform::CharacterController>();
  return controller.Get();
}

void CharacterMotor::OnPhysicsStep() {
  const float seconds = platform::Clock::FrameTime();
  // The platform is sampled on the physics step in both update modes, and before the motor runs,
  // so that a jump in the same step takes over the fresh velocity.
  UpdatePlatformVelocity(seconds);
  if (useFixedUpdate) UpdateFunction(seconds);
}

void CharacterMotor::OnFrame() {
  if (!useFixedUpdate) UpdateFunction(platform::Clock::FrameTime());
}

// Makes the vertical move at once and marks the coming step as climbing, which then skips gravity
// and its own vertical move. The mark lasts for one step, so a climber has to call this again for
// each one.
void CharacterMotor::Climb(float speed) {
  climb = true;
  const Vector3 rise = Vector3::Up() * (speed * platform::Clock::FrameTime());
  platform::CharacterController* capsule = Capsule();
  if (capsule && capsule->IsActiveAndEnabled()) {
    capsule->Move(rise);
  } else {
    Transform().Translate(rise, platform::Space::World);
  }
}

void CharacterMotor::SetVelocitys(Vector3 velocity) {
  // A grounded step would cut an upward velocity to zero and press the capsule down, so a launch
  // has to start as airborne.
  grounded = false;
  movement.velocity = velocity;
  movement.frameVelocity = Vector3::Zero();
  Send("OnExternalVelocity");
}

// Drops the pending input only; velocity, ground contact and the platform being ridden stay as
// they are.
void CharacterMotor::Reset() {
  inputJump = false;
  inputMoveDirection = Vector3::Zero();
}

bool CharacterMotor::IsSliding() const { return grounded && sliding.enabled && TooSteep(); }

bool CharacterMotor::IsTouchingCeiling() const {
  return platform::HasFlag(movement.collisionFlags, platform::CollisionFlags::Above);
}

bool CharacterMotor::TooSteep() const {
  const platform::CharacterController* capsule = controller.Get();
  const float slopeLimit = capsule ? capsule->SlopeLimit : 45.0f;
  // The y of a unit normal is the cosine of the slope: with a limit of 45 degrees (0.707), a slope
  // of 50 (0.643) is too steep. A zero normal also counts as steep, which is why callers test
  // grounded first.
  return groundNormal.y <= std::cos(slopeLimit * kDegreesToRadians);
}

float CharacterMotor::MaxSpeedInDirection(const Vector3& desiredMovementDirection) const {
  const Vector3 direction = Horizontal(desiredMovementDirection).Normalized();
  if (direction.IsZero()) return 0;
  // An ellipse with the boosted sideways speed across and the boosted forward or backward speed
  // along; a boost b scales sideways by b and forward/backward by b cubed.
  const float along =
      (direction.z > 0 ? maxForwardSpeed : maxBackwardsSpeed) * boostMults * boostMults * boostMults;
  const float across = maxSidewaysSpeed * boostMults;
  // With 6 along, 4 across and direction (0.6, 0, 0.8) this is hypot(3.6, 3.2) = 4.82, and 24 /
  // 4.82 gives a speed of 4.98; straight ahead it gives 24 / 4 = 6.
  const float denominator = std::hypot(along * direction.x, across * direction.z);
  return denominator > 0 ? std::fabs(along * across) / denominator : 0;
}

float CharacterMotor::CalculateJumpVerticalSpeed(float targetJumpHeight) const {
  // From v * v = 2 * g * h: a height of 1 with gravity 10 gives 4.47. The max keeps a negative
  // product out of the square root.
  return std::sqrt(std::max(2 * targetJumpHeight * gravity, 0.0f));
}

// PermaLocked keeps carrying the character while it is in the air; the other modes carry it only
// while grounded.
bool CharacterMotor::MoveWithPlatform() const {
  return movingPlatform.enabled &&
         (grounded || movingPlatform.movementTransfer == MovementTransferOnJump::PermaLocked) &&
         movingPlatform.activePlatform;
}

bool CharacterMotor::TransfersPlatformVelocity() const {
  return movingPlatform.enabled && (movingPlatform.movementTransfer == MovementTransferOnJump::InitTransfer ||
                                    movingPlatform.movementTransfer == MovementTransferOnJump::PermaTransfer);
}

void CharacterMotor::UpdatePlatformVelocity(float seconds) {
  if (!movingPlatform.enabled) return;
  platform::SceneObject* active = movingPlatform.activePlatform.Get();
  if (!active) {
    movingPlatform.platformVelocity = Vector3::Zero();
    return;
  }
  const platform::Matrix4x4 matrix = active->Transform().LocalToWorld();
  // After a change of platform lastMatrix dates from the contact, which need not be a full step
  // ago, so the first pass records the matrix and leaves the velocity alone. Afterwards the ridden
  // point is compared under both matrices, which includes the platform's spin: 0.1 in 0.02 seconds
  // is 5 per second.
  if (!movingPlatform.newPlatform && seconds > 0) {
    const Vector3 now = matrix.MultiplyPoint3x4(movingPlatform.activeLocalPoint);
    const Vector3 before = movingPlatform.lastMatrix.MultiplyPoint3x4(movingPlatform.activeLocalPoint);
    movingPlatform.platformVelocity = (now - before) / seconds;
  }
  movingPlatform.lastMatrix = matrix;
  movingPlatform.newPlatform = false;
}

void CharacterMotor::ProbeGround(platform::CharacterController& capsule) {
  grounded = false;
  // layerMask is a layer index, not a mask; outside 0 to 31 the shift below would be undefined, so
  // the probe reports no ground.
  if (layerMask < 0 || layerMask > 31) return;
  const Vector3 origin = Transform().Position() + capsule.Center + Vector3(0, 0.01f, 0);
  // Height 2 and StepOffset 0.3 give 1.31, which from 0.01 above the centre ends 0.3 below the
  // feet.
  const float length = capsule.Height * 0.5f + capsule.StepOffset + 0.01f;
  // Every hit, not only the nearest: the character's own hit boxes may lie between it and the ground.
  const platform::Transform& ownRoot = Transform().Root();
  for (const platform::RaycastHit& hit : platform::Physics::RayCastAll(
           origin, Vector3::Down(), length, 1u << layerMask, platform::QueryTriggers::Ignore)) {
    if (hit.object && &hit.object->Transform().Root() != &ownRoot) {
      grounded = true;
      return;
    }
  }
}

void CharacterMotor::UpdateFunction(float seconds) {
  if (!Enabled()) return;
  platform::CharacterController* capsule = Capsule();
  const bool capsuleOn = capsule && capsule->IsActiveAndEnabled();

  // The body state's shape is applied before the early return below, so it changes even while
  // isEnabled is false. An index outside the presets leaves the capsule as it was.
  if (capsuleOn && MovementIndex >= 0 && static_cast<size_t>(MovementIndex) < MotorPreset.size()) {
    const quellan::MotorPreset& preset = MotorPreset[static_cast<size_t>(MovementIndex)];
    capsule->Height = preset.Height;
    capsule->Center = preset.Center;
    capsule->Radius = preset.Redius;
  }

  // The test on seconds also protects the division by it further down. With the motor switched off
  // no Move reports ground contact, so a ray keeps grounded up to date instead.
  if (!isEnabled || !capsuleOn || seconds <= 0) {
    if (!isEnabled && capsule) ProbeGround(*capsule);
    ongroundtest = false;
    climb = false;
    return;
  }

  platform::Transform& self = Transform();
  Vector3 velocity = movement.velocity;
  // Input comes first because it zeroes or limits the vertical speed, which the gravity step then
  // sets; the other way round would wipe out falls and jumps.
  velocity = ApplyInputVelocityChange(velocity, seconds);
  velocity = ApplyGravityAndJumping(velocity, seconds);

  if (MoveWithPlatform()) {
    platform::Transform& ridden = movingPlatform.activePlatform->Transform();
    // The remembered local point, placed by the platform's present transform, minus where it was
    // last step: a platform that moved 0.2 carries the character 0.2.
    const Vector3 carried =
        ridden.TransformPoint(movingPlatform.activeLocalPoint) - movingPlatform.activeGlobalPoint;
    if (!carried.IsZero()) capsule->Move(carried);
    const platform::Quaternion turned = ridden.Rotation() * movingPlatform.activeLocalRotation *
                                        platform::Quaternion::Inverse(movingPlatform.activeGlobalRotation);
    float yaw = turned.EulerAngles().y;
    // Brings a turn of 359 degrees to -1, so noise on either side of zero is caught by the test
    // below. Yaw alone is applied, which keeps a tilting platform from tipping the character over.
    if (yaw > 180) yaw -= 360;
    if (std::fabs(yaw) > kYawNoise) self.Rotate({0, yaw, 0}, platform::Space::World);
  }

  // Read after the platform's carry, so that the carry does not count as speed the character made
  // itself.
  const Vector3 lastPosition = self.Position();
  Vector3 offset = velocity * seconds;
  // Pressed down onto the ground so that walking down slopes and steps keeps contact.
  const float pushDown = std::max(capsule->StepOffset, Horizontal(offset).Magnitude());
  if (grounded) offset -= Vector3::Up() * pushDown;

  if (climb) {
    offset.y = 0;
    // No stepping backwards off a ladder while nothing is underfoot.
    if (Vector3::Dot(self.Forward(), velocity.Normalized()) < 0 && !ongroundtest) {
      offset.x = 0;
      offset.z = 0;
    }
  }

  movingPlatform.hitPlatform.Reset();
  groundNormal = Vector3::Zero();
  movement.collisionFlags = capsule->Move(offset);
  // Kept for the next step, where OnControllerHit compares its contacts with this point and
  // normal.
  movement.lastHitPoint = movement.hitPoint;
  lastGroundNormal = groundNormal;

  if (movingPlatform.enabled && movingPlatform.hitPlatform &&
      movingPlatform.activePlatform != movingPlatform.hitPlatform) {
    movingPlatform.activePlatform = movingPlatform.hitPlatform;
    movingPlatform.lastMatrix = movingPlatform.activePlatform->Transform().LocalToWorld();
    movingPlatform.newPlatform = true;
  }

  // Keep only the achieved part of the intended horizontal velocity: walls must not add speed.
  const Vector3 intended = Horizontal(velocity);
  const Vector3 achieved = (self.Position() - lastPosition) / seconds;
  // Without intended movement there is nothing to project on, and the division below would be by
  // zero.
  if (intended.IsZero()) {
    movement.velocity = {0, achieved.y, 0};
  } else {
    // The share of the intent that was achieved: wanting 5 and making 2 in that direction gives
    // 0.4 and keeps 2. The clamp turns a push backwards into 0 and a push forwards into no more
    // than the intended speed.
    const float share = Vector3::Dot(Horizontal(achieved), intended) / intended.SqrMagnitude();
    movement.velocity = intended * platform::Mathf::Clamp01(share) + Vector3(0, achieved.y, 0);
  }
  if (movement.velocity.y < velocity.y - 0.001f) {
    if (movement.velocity.y < 0) {
      // The push onto the ground makes the achieved fall far larger than the real one; kept, it
      // would build up as falling speed.
      movement.velocity.y = velocity.y;  // pushed down: not a loss of speed
    } else {
      jumping.holdingJumpButton = false;  // a ceiling ended the rise
    }
  }

  const bool groundTest = groundNormal.y > 0.01f;
  // Ground was lost without a jump, as when walking off an edge. A jump has already cleared
  // grounded by now, so it does not come through here or send OnFall.
  if (grounded && !groundTest) {
    grounded = false;
    if (TransfersPlatformVelocity()) {
      movement.frameVelocity = movingPlatform.platformVelocity;
      movement.velocity += movingPlatform.platformVelocity;
    }
    Send("OnFall");
    // Gives back the downward push, so the fall starts from the height of the edge.
    self.SetPosition(self.Position() + Vector3::Up() * pushDown);
  } else if (!grounded && groundTest) {
    grounded = true;
    jumping.jumping = false;
    Send("OnLand");
  }

  if (MoveWithPlatform()) {
    platform::Transform& ridden = movingPlatform.activePlatform->Transform();
    // The centre of the capsule's lower cap: centre 1, height 2 and radius 0.4 put it 0.4 above
    // the feet. It is stored in world and platform space after all movement, so next step's
    // difference between the two is the platform's motion alone.
    movingPlatform.activeGlobalPoint =
        self.Position() + Vector3::Up() * (capsule->Center.y - capsule->Height * 0.5f + capsule->Radius);
    movingPlatform.activeLocalPoint = ridden.InverseTransformPoint(movingPlatform.activeGlobalPoint);
    movingPlatform.activeGlobalRotation = self.Rotation();
    movingPlatform.activeLocalRotation =
        platform::Quaternion::Inverse(ridden.Rotation()) * movingPlatform.activeGlobalRotation;
  }

  ongroundtest = false;
  climb = false;
}

// Works out the wanted velocity from sliding or input, then moves the current one toward it within
// the acceleration limit. Vertical speed in the air is left to ApplyGravityAndJumping.
Vector3 CharacterMotor::ApplyInputVelocityChange(Vector3 velocity, float seconds) {
  if (!canControl) inputMoveDirection = Vector3::Zero();

  Vector3 desired;
  if (grounded && sliding.enabled && TooSteep()) {
    // Down the fall line, with part of the input along it and part across it.
    const Vector3 fallLine = Horizontal(groundNormal).Normalized();
    const Vector3 along = Vector3::Project(inputMoveDirection, fallLine);
    // Input of length 1 straight uphill with speedControl 0.4 and slidingSpeed 10 leaves (1 - 0.4)
    // * 10 = 6 downhill: it slows the slide but does not stop it.
    desired =
        (fallLine + along * sliding.speedControl + (inputMoveDirection - along) * sliding.sidewaysControl) *
        sliding.slidingSpeed;
  } else {
    desired = GetDesiredHorizontalVelocity();
  }

  if (movingPlatform.enabled && movingPlatform.movementTransfer == MovementTransferOnJump::PermaTransfer) {
    desired += movement.frameVelocity * 10;
    desired.y = 0;
  }

  if (grounded) {
    desired = AdjustGroundVelocityToNormal(desired, groundNormal);
  } else {
    // The wanted velocity is horizontal here, so a fall left in would eat into the acceleration
    // limit; the gravity step picks the fall up again from movement.velocity.
    velocity.y = 0;
  }

  // An acceleration of 30 over 0.02 seconds allows a change of 0.6.
  const float maxChange = (grounded ? maxGroundAcceleration : maxAirAcceleration) * seconds;
  const Vector3 change = Vector3::ClampMagnitude(desired - velocity, maxChange);
  // Below 0.9 means more than about 26 degrees apart. A zero vector gives 0, so starting from rest
  // and letting go of the keys take the halfway blend too.
  if (Vector3::Dot(desired.Normalized(), velocity.Normalized()) < 0.9f)
    velocity = Vector3::Lerp(velocity, desired, 0.5f);  // sharp turns do not wait for the acceleration limit
  if (grounded || canControl) velocity += change;
  if (grounded) velocity.y = std::min(velocity.y, 0.0f);
  return velocity;
}

Vector3 CharacterMotor::ApplyGravityAndJumping(Vector3 velocity, float seconds) {
  if (climb) return velocity;
  const float now = platform::Clock::Now();

  if (!inputJump || !canControl) {
    jumping.holdingJumpButton = false;
    jumping.lastButtonDownTime = -100;
  }
  // -100 stands for no pending press. The time is stamped only while it is negative, so holding
  // the button does not renew it: a press 0.15 seconds before landing still jumps, one 0.3 seconds
  // before does not.
  if (inputJump && jumping.lastButtonDownTime < 0 && canControl) jumping.lastButtonDownTime = now;

  if (grounded) {
    velocity.y = std::min(0.0f, velocity.y) - gravity * seconds;
  } else {
    // Continues from last step's vertical speed, because the input step zeroed velocity.y. The
    // held-button help below lasts extraHeight divided by the launch speed: 1 at 4 per second is
    // 0.25 seconds.
    velocity.y = movement.velocity.y - 2 * gravity * seconds;
    // Holding the button cancels part of the gravity for as long as the extra height needs.
    if (jumping.jumping && jumping.holdingJumpButton &&
        now < jumping.lastStartTime + jumping.extraHeight / CalculateJumpVerticalSpeed(jumping.baseHeight))
      velocity += jumping.jumpDir * gravity * seconds;
    velocity.y = std::max(velocity.y, -maxFallSpeed);
  }

  if (grounded) {
    if (jumping.enabled && canControl && now - jumping.lastButtonDownTime < kJumpBuffer) {
      grounded = false;
      jumping.jumping = true;
      jumping.lastStartTime = now;
      jumping.lastButtonDownTime = -100;
      jumping.holdingJumpButton = true;
      jumping.jumpDir = SlerpDirection(Vector3::Up(), groundNormal,
                                       TooSteep() ? jumping.steepPerpAmount : jumping.perpAmount);
      // Removes the gravity added above, so the jump leaves with its full launch speed.
      velocity.y = 0;
      velocity += jumping.jumpDir * CalculateJumpVerticalSpeed(jumping.baseHeight);
      if (TransfersPlatformVelocity()) {
        movement.frameVelocity = movingPlatform.platformVelocity;
        velocity += movingPlatform.platformVelocity;
      }
      Send("OnJump");
    } else {
      jumping.holdingJumpButton = false;
    }
  }
  return velocity;
}

Vector3 CharacterMotor::GetDesiredHorizontalVelocity() const {
  const platform::Transform& self = Transform();
  // The speed limits are relative to the facing, so the world-space input is turned into local
  // axes and back. Its length carries through: input of length 0.5 asks for half the speed.
  const Vector3 local = self.InverseTransformDirection(inputMoveDirection);
  float maxSpeed = MaxSpeedInDirection(local);
  if (grounded) {
    // The y of the unit velocity is the sine of the climb angle: equal horizontal and upward speed
    // gives 45 degrees. The clamp keeps rounding from pushing asin out of its domain.
    const float rise = platform::Mathf::Clamp(movement.velocity.Normalized().y, -1, 1);
    maxSpeed *= slopeSpeedMultiplier.Evaluate(std::asin(rise) * kRadiansToDegrees);
  }
  return self.TransformDirection(local * maxSpeed);
}

Vector3 CharacterMotor::AdjustGroundVelocityToNormal(const Vector3& hVelocity, const Vector3& normal) const {
  const Vector3 sideways = Vector3::Cross(Vector3::Up(), hVelocity);
  // The two cross products lay the heading into the ground plane, and the length is then restored,
  // so 5 on the level stays 5 measured along the slope.
  return Vector3::Cross(sideways, normal).Normalized() * hVelocity.Magnitude();
}

void CharacterMotor::OnControllerHit(const platform::ControllerHit& hit) {
  // Of the contacts in one Move the flattest wins, since a later one must have a larger normal.y.
  // Walls, ceilings and contacts made without moving downward are not ground.
  if (hit.normal.y <= 0 || hit.normal.y <= groundNormal.y || hit.moveDirection.y >= 0) return;
  // The same contact point again keeps last step's normal: no jitter on the edge of two faces.
  if ((hit.point - movement.lastHitPoint).SqrMagnitude() > 0.001f || lastGroundNormal.IsZero()) {
    // The 0.001 is a squared distance, so a contact more than about 0.03 from the last one takes
    // the new normal.
    groundNormal = hit.normal;
  } else {
    groundNormal = lastGroundNormal;
  }
  movingPlatform.hitPlatform = hit.object;
  movement.hitPoint = hit.point;
  movement.frameVelocity = Vector3::Zero();
  ongroundtest = true;
}

}  // namespace quellan
