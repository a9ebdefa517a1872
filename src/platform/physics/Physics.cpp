/*
 * Forwards static calls to the PhysicsWorld of whichever World is current at the moment of the
 * call. Nothing is cached between calls, so switching the current World redirects the next call.
 * Argument checks and results are left to PhysicsWorld.
 */
#include "platform/physics/Physics.h"

#include "platform/core/World.h"
#include "platform/physics/PhysicsWorld.h"

namespace platform {
namespace {
// Looks the service up anew on each call. PhysicsWorld::Of adds the service when the World has
// none, so even reading Gravity() can create the simulation.
PhysicsWorld& Current() { return PhysicsWorld::Of(World::Current()); }
}  // namespace

bool Physics::RayCast(const Vector3& origin, const Vector3& direction, RaycastHit& hit, float maxDistance,
                      uint32_t layerMask, QueryTriggers triggers) {
  return Current().RayCast(origin, direction, hit, maxDistance, layerMask, triggers);
}

bool Physics::RayCast(const Vector3& origin, const Vector3& direction, float maxDistance, uint32_t layerMask,
                      QueryTriggers triggers) {
  // PhysicsWorld::RayCast needs somewhere to write its hit, so this overload passes a local one
  // and drops it. It costs the same as the overload that reports the hit.
  RaycastHit ignored;
  return Current().RayCast(origin, direction, ignored, maxDistance, layerMask, triggers);
}

std::vector<RaycastHit> Physics::RayCastAll(const Vector3& origin, const Vector3& direction,
                                            float maxDistance, uint32_t layerMask, QueryTriggers triggers) {
  return Current().RayCastAll(origin, direction, maxDistance, layerMask, triggers);
}

std::vector<Collider*> Physics::OverlapSphere(const Vector3& center, float radius, uint32_t layerMask,
                                              QueryTriggers triggers) {
  return Current().OverlapSphere(center, radius, layerMask, triggers);
}

Vector3 Physics::Gravity() { return Current().Gravity(); }
void Physics::SetGravity(const Vector3& gravity) { Current().SetGravity(gravity); }
void Physics::SetLayerCollision(int layerA, int layerB, bool collide) {
  Current().SetLayerCollision(layerA, layerB, collide);
}
bool Physics::LayersCollide(int layerA, int layerB) { return Current().LayersCollide(layerA, layerB); }
void Physics::SyncTransforms() { Current().SyncTransforms(); }

}  // namespace platform
