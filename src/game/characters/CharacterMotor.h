#pragma once
// CharacterMotor: turns a desired move direction and a jump input into moves of the object's
// CharacterController: walking inside a speed ellipse with acceleration limits and slope slowdown,
// sliding off ground steeper than the capsule's slope limit, gravity and variable-height jumps (a
// press is remembered for 0.2 s before landing), riding moving platforms and climbing ladders. It
// also shapes the capsule from MotorPreset[MovementIndex].
// Integrates only where isEnabled (the owner's own character, host-driven characters on the host);
// elsewhere it only probes the ground below so that `grounded` still tells animation the truth.
// Sends "OnJump", "OnLand", "OnFall" and "OnExternalVelocity" to its object (no receiver needed).
// State: designer-set settings; runtime movement state (never synchronised: each peer derives it).
#include <cstdint>
#include <vector>

#include "game/characters/CharacterMotorJumping.h"
#include "game/characters/CharacterMotorMovement.h"
#include "game/characters/CharacterMotorMovingPlatform.h"
#include "game/characters/CharacterMotorSliding.h"
#include "game/characters/MotorPreset.h"
#include "platform/math/KeyedCurve.h"
#include "platform/math/Vector3.h"
#include "platform/physics/CharacterController.h"
#include "platform/scene/Component.h"
#include "platform/scene/Ref.h"

namespace quellan {

class CharacterMotor : public platform::Component {
  QUELLAN_COMPONENT(CharacterMotor, platform::Component)
  static void Describe(platform::TypeInfo<CharacterMotor>& t);

  CharacterMotor();

  bool canControl = true;  // false: no input direction, no air control, no jumping
  bool isEnabled = true;   // false: ground probe only
  float boostMults = 1;
  float maxForwardSpeed = 5;
  float maxSidewaysSpeed = 5;
  float maxBackwardsSpeed = 5;
  std::vector<quellan::MotorPreset> MotorPreset{quellan::MotorPreset{}};
  int MovementIndex = 0;
  bool useFixedUpdate = true;
  platform::KeyedCurve slopeSpeedMultiplier;  // by the slope angle of the motion, in degrees
  float maxGroundAcceleration = 30;
  float maxAirAcceleration = 20;
  float gravity = 10;
  float maxFallSpeed = 20;
  platform::Vector3 inputMoveDirection;  // world space, length <= 1
  bool inputJump = false;
  bool climb = false;  // on a ladder this step

  CharacterMotorMovement movement;
  CharacterMotorJumping jumping;
  CharacterMotorMovingPlatform movingPlatform;
  CharacterMotorSliding sliding;

  bool grounded = true;
  platform::Vector3 groundNormal;
  platform::Vector3 lastGroundNormal;
  platform::Ref<platform::CharacterController> controller;
  int layerMask = 8;  // the layer number the remote ground probe tests
  bool ongroundtest = false;

  // Ladder: moves straight up by speed x frame time (negative: down) and suspends gravity.
  void Climb(float speed);
  // An outside push (explosion, knock-back): airborne with this velocity.
  void SetVelocitys(platform::Vector3 velocity);
  void Reset();
  void SetControllable(bool controllable) { canControl = controllable; }
  bool IsJumping() const { return jumping.jumping; }
  bool IsSliding() const;
  bool IsTouchingCeiling() const;
  bool IsGrounded() const { return grounded; }
  platform::Vector3 GetDirection() const { return inputMoveDirection; }
  bool TooSteep() const;
  // Top speed toward `desiredMovementDirection` (local space) inside the boosted speed ellipse.
  float MaxSpeedInDirection(const platform::Vector3& desiredMovementDirection) const;
  float CalculateJumpVerticalSpeed(float targetJumpHeight) const;

  void OnCreate() override;
  void OnPhysicsStep() override;
  void OnFrame() override;
  void OnControllerHit(const platform::ControllerHit& hit) override;

 private:
  void UpdateFunction(float seconds);
  void ProbeGround(platform::CharacterController& capsule);
  void UpdatePlatformVelocity(float seconds);
  platform::Vector3 ApplyInputVelocityChange(platform::Vector3 velocity, float seconds);
  platform::Vector3 ApplyGravityAndJumping(platform::Vector3 velocity, float seconds);
  platform::Vector3 GetDesiredHorizontalVelocity() const;
  platform::Vector3 AdjustGroundVelocityToNormal(const platform::Vector3& hVelocity,
                                                 const platform::Vector3& normal) const;
  bool MoveWithPlatform() const;
  bool TransfersPlatformVelocity() const;
  platform::CharacterController* Capsule();
};

}  // namespace quellan
