#pragma once
// WheelCollider: one suspension wheel of the nearest RigidBody above it (a car). Every physics step
// it casts a ray down its object's up axis from Center over SuspensionDistance + Radius, pushes the
// body up with a spring and damper, and applies tyre forces at the contact: drive from MotorTorque,
// braking from BrakeTorque, and grip against sideways sliding, all limited by Friction times the
// load. SteerAngle turns it about its object's up axis. It is not a collider: rays pass through it.
// On a kinematic body it only tracks the ground.
#include "platform/math/Quaternion.h"
#include "platform/math/Vector3.h"
#include "platform/physics/WheelHit.h"
#include "platform/scene/Component.h"

namespace platform {

class RigidBody;

namespace detail {
class BulletScene;
}

class WheelCollider : public Component {
  QUELLAN_COMPONENT(WheelCollider, Component)
  static void Describe(TypeInfo<WheelCollider>& t);

  Vector3 Center;  // wheel centre at full compression, in the object's frame
  float Radius = 0.4f;
  float SuspensionDistance = 0.3f;
  float Spring = 35000;  // newtons per metre of compression
  float Damper = 4500;   // newtons per metre per second
  float WheelMass = 20;
  float Friction = 1.2f;  // grip: the largest tyre force over the load
  float SidewaysStiffness = 1;

  // Set by game code every frame; used by the next physics steps.
  float MotorTorque = 0;  // newton metres, positive drives forward
  float BrakeTorque = 0;
  float SteerAngle = 0;  // degrees about the object's up axis

  void OnEnabled() override;
  void OnDisabled() override;

  float Rpm() const;
  bool IsGrounded() const { return grounded_; }
  bool GetGroundHit(WheelHit& hit) const;
  // Pose of the visible wheel: lowered by the suspension, steered and spun.
  void GetWorldPose(Vector3& position, Quaternion& rotation) const;
  RigidBody* AttachedRigidBody() const;

  // Called by the physics world before each simulation step.
  void Simulate(detail::BulletScene& scene, float step, int groundedWheelsOfBody);
  bool ProbeGround(detail::BulletScene& scene);

 private:
  float angularVelocity_ = 0;  // radians per second
  float spinDegrees_ = 0;
  float compression_ = 0;  // metres, 0 = fully extended
  float lastCompression_ = 0;
  bool grounded_ = false;
  WheelHit hit_;
};

}  // namespace platform
