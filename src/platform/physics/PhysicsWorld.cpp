/*
 * Implements the World's physics service as a thin layer over detail::BulletScene, which does the
 * simulating and querying. Of and Find locate the service through the World; the remaining methods
 * pass their arguments to the owned scene. Simulate steps the scene and AfterSimulate then
 * delivers the contacts, so the two must run in that order.
 */
#include "platform/physics/PhysicsWorld.h"

#include "platform/core/World.h"
#include "platform/physics/BulletScene.h"

namespace platform {

PhysicsWorld::PhysicsWorld(World& world)
    : world_(world), scene_(std::make_unique<detail::BulletScene>(world)) {}

// Defined here, where BulletScene is a complete type; the header only forward-declares it, and
// unique_ptr could not delete it there.
PhysicsWorld::~PhysicsWorld() = default;

PhysicsWorld& PhysicsWorld::Of(World& world) {
  // Creates the service on first use, so callers get a reference and need no null check.
  if (PhysicsWorld* found = world.FindService<PhysicsWorld>()) return *found;
  return world.AddService<PhysicsWorld>(world);
}

// Unlike Of, never creates the service and may return null, which suits teardown code.
PhysicsWorld* PhysicsWorld::Find(const World& world) { return world.FindService<PhysicsWorld>(); }

Vector3 PhysicsWorld::Gravity() const { return scene_->Gravity(); }
void PhysicsWorld::SetGravity(const Vector3& gravity) { scene_->SetGravity(gravity); }

void PhysicsWorld::SetLayerCollision(int layerA, int layerB, bool collide) {
  scene_->SetLayerCollision(layerA, layerB, collide);
}

bool PhysicsWorld::LayersCollide(int layerA, int layerB) const {
  return scene_->LayersCollide(layerA, layerB);
}

bool PhysicsWorld::RayCast(const Vector3& origin, const Vector3& direction, RaycastHit& hit,
                           float maxDistance, uint32_t layerMask, QueryTriggers triggers) {
  // The scene takes the hit last, after the filters, so the argument order differs from this
  // signature.
  return scene_->RayCast(origin, direction, maxDistance, layerMask, triggers, hit);
}

std::vector<RaycastHit> PhysicsWorld::RayCastAll(const Vector3& origin, const Vector3& direction,
                                                 float maxDistance, uint32_t layerMask,
                                                 QueryTriggers triggers) {
  std::vector<RaycastHit> hits;
  scene_->RayCastAll(origin, direction, maxDistance, layerMask, triggers, hits);
  return hits;
}

void PhysicsWorld::RayCastAll(const Vector3& origin, const Vector3& direction, float maxDistance,
                              uint32_t layerMask, QueryTriggers triggers, std::vector<RaycastHit>& out) {
  // Fills the caller's vector, which lets a frequent caller reuse its storage instead of
  // allocating a new one for each query.
  scene_->RayCastAll(origin, direction, maxDistance, layerMask, triggers, out);
}

std::vector<Collider*> PhysicsWorld::OverlapSphere(const Vector3& center, float radius, uint32_t layerMask,
                                                   QueryTriggers triggers) {
  std::vector<Collider*> found;
  scene_->OverlapSphere(center, radius, layerMask, triggers, found);
  return found;
}

void PhysicsWorld::SyncTransforms() { scene_->CatchUp(); }

void PhysicsWorld::CollectStaticGeometry(StaticGeometry& out,
                                         const std::function<bool(const Collider&)>& include) const {
  scene_->CollectStaticGeometry(out, include);
}

void PhysicsWorld::Simulate(float fixedStep) { scene_->Step(fixedStep); }

void PhysicsWorld::AfterSimulate() { scene_->DeliverContacts(); }

void PhysicsWorld::Shutdown() { scene_->SetShuttingDown(); }

}  // namespace platform
