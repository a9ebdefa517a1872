/*
 * Ties a collider's lifetime to the physics scene: enabling adds it, disabling removes it, and in
 * between record_ leads to its shape and owner. The body and bounds queries read that record, so
 * their answers depend on whether the collider is registered.
 */
#include "platform/physics/Collider.h"

#include "platform/core/World.h"
#include "platform/physics/BulletScene.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/RigidBody.h"
#include "platform/scene/Registration.h"

namespace platform {

QUELLAN_REGISTER(Collider)

void Collider::Describe(TypeInfo<Collider>& t) {
  t.Field("IsTrigger", &Collider::IsTrigger);
  t.Field("Friction", &Collider::Friction);
  t.Field("Bounciness", &Collider::Bounciness);
  t.Field("IncludeInNavigation", &Collider::IncludeInNavigation);
}

void Collider::OnEnabled() { PhysicsWorld::Of(Object().OwnerWorld()).Scene().Add(*this); }

void Collider::OnDisabled() {
  if (PhysicsWorld* physics = PhysicsWorld::Find(Object().OwnerWorld())) physics->Scene().Remove(*this, true);
}

RigidBody* Collider::AttachedRigidBody() const {
  // Once registered, the record decides, even when it says static. Before that the hierarchy is
  // searched, except for controllers and terrain, which report no body.
  if (record_) return record_->body ? record_->body->body : nullptr;
  return IsController() || IsTerrain() ? nullptr : GetInParent<RigidBody>();
}

void Collider::RefreshShape() {
  if (!record_) return;
  if (PhysicsWorld* physics = PhysicsWorld::Find(Object().OwnerWorld())) physics->Scene().Rebuild(*this);
}

bool Collider::WorldBounds(Vector3& min, Vector3& max) const {
  if (!record_ || !record_->shape) return false;
  btVector3 low, high;
  // A shape inside a body is a compound child, so both transforms combine: an unrotated body at x
  // = 10 with a child at x = 2 gives bounds around 12.
  if (record_->object) {
    record_->shape->getAabb(record_->object->getWorldTransform(), low, high);
  } else {
    const detail::BodyRecord& body = *record_->body;
    const btTransform& child = body.compound->getChildTransform(record_->childIndex);
    record_->shape->getAabb(body.rigid->getWorldTransform() * child, low, high);
  }
  min = detail::FromBullet(low);
  max = detail::FromBullet(high);
  return true;
}

}  // namespace platform
