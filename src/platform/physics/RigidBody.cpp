/*
 * Connects the RigidBody component to its record in the World's BulletScene. Enabling adds the
 * body to the scene and disabling removes it; no method here assigns record_, which the scene sets
 * as a friend. While record_ is null, velocities are read from and written to the component's own
 * fields, and pushes have no effect. With a record, reads come from the Bullet body, and calls
 * that change motion also wake it, because a sleeping body would not be simulated.
 */
#include "platform/physics/RigidBody.h"

#include <algorithm>

#include "platform/physics/BulletScene.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/scene/Registration.h"
#include "platform/scene/SceneObject.h"

namespace platform {

QUELLAN_REGISTER(RigidBody)

void RigidBody::Describe(TypeInfo<RigidBody>& t) {
  t.Field("Mass", &RigidBody::Mass);
  t.Field("Drag", &RigidBody::Drag);
  t.Field("AngularDrag", &RigidBody::AngularDrag);
  t.Field("UseGravity", &RigidBody::UseGravity);
  t.Field("IsKinematic", &RigidBody::IsKinematic);
  t.Field("FreezeRotation", &RigidBody::FreezeRotation);
  t.Field("ContinuousCollision", &RigidBody::ContinuousCollision);
}

void RigidBody::OnEnabled() { PhysicsWorld::Of(Object().OwnerWorld()).Scene().Add(*this); }

void RigidBody::OnDisabled() {
  // Uses Find rather than Of, so disabling a body does not create a physics service in a World
  // that has none.
  if (PhysicsWorld* physics = PhysicsWorld::Find(Object().OwnerWorld())) physics->Scene().Remove(*this);
}

Vector3 RigidBody::Velocity() const {
  return record_ ? detail::FromBullet(record_->rigid->getLinearVelocity()) : velocity_;
}

void RigidBody::SetVelocity(const Vector3& velocity) {
  // Stored before the early return, so a value set while there is no record is kept. For a
  // kinematic body it is stored but not handed to Bullet, since that body's motion comes from its
  // transform.
  velocity_ = velocity;
  if (!record_ || record_->kinematic) return;
  record_->rigid->setLinearVelocity(detail::ToBullet(velocity));
  record_->rigid->activate(true);
}

Vector3 RigidBody::AngularVelocity() const {
  return record_ ? detail::FromBullet(record_->rigid->getAngularVelocity()) : angularVelocity_;
}

void RigidBody::SetAngularVelocity(const Vector3& velocity) {
  angularVelocity_ = velocity;
  if (!record_ || record_->kinematic) return;
  record_->rigid->setAngularVelocity(detail::ToBullet(velocity));
  record_->rigid->activate(true);
}

void RigidBody::SetCenterOfMass(const Vector3& local) {
  centerOfMass_ = local;
  // Turned off before the rebuild, so the scene already sees the explicit centre when it rebuilds
  // the body.
  automaticCenterOfMass_ = false;
  if (record_)
    if (PhysicsWorld* physics = PhysicsWorld::Find(Object().OwnerWorld()))
      physics->Scene().RebuildBody(*record_);
}

void RigidBody::ResetCenterOfMass() {
  // centerOfMass_ is left as it was; the flag alone tells the scene to work the centre out again.
  automaticCenterOfMass_ = true;
  if (record_)
    if (PhysicsWorld* physics = PhysicsWorld::Find(Object().OwnerWorld()))
      physics->Scene().RebuildBody(*record_);
}

Vector3 RigidBody::WorldCenterOfMass() const {
  if (record_) return detail::FromBullet(record_->rigid->getCenterOfMassPosition());
  // The local centre is rotated and offset but not scaled, so it is in metres whatever the
  // object's scale.
  return Transform().Position() + Transform().Rotation() * centerOfMass_;
}

// Shared path of the three AddForce variants. A null worldPoint means the push goes through the
// centre of mass and causes no spin.
void RigidBody::Push(const Vector3& force, const Vector3* worldPoint, ForceMode mode) {
  if (!record_ || record_->kinematic) return;
  btRigidBody& rigid = *record_->rigid;
  const btScalar inverseMass = rigid.getInvMass();
  // Bullet stores the inverse mass, with 0 for an immovable body; mapping that to mass 0 avoids a
  // division by zero. For a mass of 2 the inverse is 0.5, and an Acceleration of 3 becomes a force
  // of 6.
  const btScalar mass = inverseMass > 0 ? 1 / inverseMass : 0;
  btVector3 f = detail::ToBullet(force);
  // Bullet expects the offset from the centre of mass in world axes, not a world position.
  const btVector3 arm =
      worldPoint ? detail::ToBullet(*worldPoint) - rigid.getCenterOfMassPosition() : btVector3(0, 0, 0);
  switch (mode) {
    case ForceMode::Force:
      rigid.applyForce(f, arm);
      break;
    case ForceMode::Acceleration:
      rigid.applyForce(f * mass, arm);
      break;
    case ForceMode::Impulse:
      rigid.applyImpulse(f, arm);
      break;
    case ForceMode::VelocityChange:
      rigid.applyImpulse(f * mass, arm);
      break;
  }
  rigid.activate(true);
}

void RigidBody::AddForce(const Vector3& force, ForceMode mode) { Push(force, nullptr, mode); }

void RigidBody::AddRelativeForce(const Vector3& force, ForceMode mode) {
  Push(Transform().Rotation() * force, nullptr, mode);
}

void RigidBody::AddForceAtPosition(const Vector3& force, const Vector3& position, ForceMode mode) {
  Push(force, &position, mode);
}

void RigidBody::AddTorque(const Vector3& torque, ForceMode mode) {
  if (!record_ || record_->kinematic) return;
  btRigidBody& rigid = *record_->rigid;
  const btVector3 t = detail::ToBullet(torque);
  switch (mode) {
    case ForceMode::Force:
      rigid.applyTorque(t);
      break;
    case ForceMode::Impulse:
      rigid.applyTorqueImpulse(t);
      break;
    case ForceMode::Acceleration:
      // Inertia-scaled: the same angular acceleration whatever the body's shape.
      rigid.applyTorque(rigid.getInvInertiaTensorWorld().inverse() * t);
      break;
    case ForceMode::VelocityChange:
      // The angular factor is applied by hand because setAngularVelocity ignores it; without it a
      // body with frozen rotation would start to spin.
      rigid.setAngularVelocity(rigid.getAngularVelocity() + t * rigid.getAngularFactor());
      break;
  }
  rigid.activate(true);
}

void RigidBody::AddExplosionForce(float force, const Vector3& position, float radius, float upwardsModifier,
                                  ForceMode mode) {
  if (!record_ || record_->kinematic) return;
  btVector3 min, max;
  record_->rigid->getAabb(min, max);
  const Vector3 low = detail::FromBullet(min), high = detail::FromBullet(max);
  // Clamping the position to the body's bounding box gives the nearest point of the box, not of
  // the exact shape. A blast inside the box has distance 0 and acts at full strength.
  const Vector3 nearest = Vector3::Max(low, Vector3::Min(high, position));
  const float distance = Vector3::Distance(nearest, position);
  if (radius > 0 && distance > radius) return;
  const Vector3 center = WorldCenterOfMass();
  Vector3 direction = (center - (position - Vector3(0, upwardsModifier, 0))).Normalized();
  // A blast exactly at the centre gives no direction, so the body is thrown straight up.
  if (direction.IsZero()) direction = Vector3::Up();
  // With force 100, radius 10 and distance 4 the strength is 100 * (1 - 0.4) = 60.
  const float strength = radius > 0 ? force * (1 - distance / radius) : force;
  Push(direction * strength, nullptr, mode);
}

Vector3 RigidBody::PointVelocity(const Vector3& worldPoint) const {
  // Linear velocity plus spin cross offset: turning at 2 radians per second, a point 3 metres from
  // the axis gains a speed of 6.
  if (!record_) return velocity_ + Vector3::Cross(angularVelocity_, worldPoint - WorldCenterOfMass());
  const btRigidBody& rigid = *record_->rigid;
  return detail::FromBullet(
      rigid.getVelocityInLocalPoint(detail::ToBullet(worldPoint) - rigid.getCenterOfMassPosition()));
}

bool RigidBody::IsSleeping() const {
  return record_ && record_->rigid->getActivationState() == ISLAND_SLEEPING;
}

void RigidBody::Sleep() {
  if (!record_ || record_->kinematic) return;
  // Velocities are cleared first, so the body does not resume its old motion when it is woken.
  record_->rigid->setLinearVelocity(btVector3(0, 0, 0));
  record_->rigid->setAngularVelocity(btVector3(0, 0, 0));
  record_->rigid->setActivationState(ISLAND_SLEEPING);
}

void RigidBody::WakeUp() {
  if (record_) record_->rigid->activate(true);
}

}  // namespace platform
