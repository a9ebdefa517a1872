#pragma once
// RigidBody: makes its object and the colliders below it (down to the next RigidBody) one simulated
// body. After each physics step a dynamic body writes its pose to the transform; setting the
// transform teleports it (the velocity is kept). A kinematic body follows its transform and pushes
// dynamic bodies with the velocity of that motion. The fields are read before every step, so game
// code may change them directly. Forces act at the next step; impulses and velocity changes at once.
#include "platform/math/Vector3.h"
#include "platform/scene/Component.h"

namespace platform {

namespace detail {
struct BodyRecord;
class BulletScene;
}  // namespace detail

enum class ForceMode { Force, Impulse, VelocityChange, Acceleration };

class RigidBody : public Component {
  QUELLAN_COMPONENT(RigidBody, Component)
  static void Describe(TypeInfo<RigidBody>& t);

  float Mass = 1;
  float Drag = 0;  // per second, like air resistance
  float AngularDrag = 0.05f;
  bool UseGravity = true;
  bool IsKinematic = false;
  bool FreezeRotation = false;
  bool ContinuousCollision = false;  // for small fast bodies (projectiles)

  void OnEnabled() override;
  void OnDisabled() override;

  Vector3 Velocity() const;
  void SetVelocity(const Vector3& velocity);
  Vector3 AngularVelocity() const;  // radians per second
  void SetAngularVelocity(const Vector3& velocity);

  // In the object's frame (position and rotation, metres). Set: stops following the colliders.
  Vector3 CenterOfMass() const { return centerOfMass_; }
  void SetCenterOfMass(const Vector3& local);
  void ResetCenterOfMass();  // back to the volume-weighted centre of the colliders
  Vector3 WorldCenterOfMass() const;

  void AddForce(const Vector3& force, ForceMode mode = ForceMode::Force);
  void AddRelativeForce(const Vector3& force, ForceMode mode = ForceMode::Force);
  void AddTorque(const Vector3& torque, ForceMode mode = ForceMode::Force);
  void AddForceAtPosition(const Vector3& force, const Vector3& position, ForceMode mode = ForceMode::Force);
  // A push away from `position` (lowered by upwardsModifier, so bodies are thrown upward), falling
  // linearly to nothing at `radius` from the body's nearest point; radius 0 reaches any distance.
  void AddExplosionForce(float force, const Vector3& position, float radius, float upwardsModifier = 0,
                         ForceMode mode = ForceMode::Force);
  // Velocity of the body at a world point (including rotation).
  Vector3 PointVelocity(const Vector3& worldPoint) const;

  bool IsSleeping() const;
  void Sleep();
  void WakeUp();

  detail::BodyRecord* Record() const { return record_; }

 private:
  friend class detail::BulletScene;
  void Push(const Vector3& force, const Vector3* worldPoint, ForceMode mode);
  detail::BodyRecord* record_ = nullptr;
  Vector3 velocity_;  // kept while not in the physics world
  Vector3 angularVelocity_;
  Vector3 centerOfMass_;
  bool automaticCenterOfMass_ = true;
};

}  // namespace platform
