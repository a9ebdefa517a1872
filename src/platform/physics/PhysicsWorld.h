#pragma once
// PhysicsWorld: the World's physics facility. It owns the simulation, the 32x32 layer collision
// matrix and the registered colliders, bodies, controllers and wheels. Each fixed step it teleports
// what game code moved, runs the wheels, steps the simulation, writes dynamic bodies back to their
// transforms and collects contacts; AfterSimulate delivers trigger enter/stay/exit and collision
// enter to every component of the objects involved. Queries first catch up with transforms moved
// since the last step. The same content and the same calls give the same answers in every World.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/core/WorldService.h"
#include "platform/math/Mathf.h"
#include "platform/math/Vector3.h"
#include "platform/physics/RaycastHit.h"

namespace platform {

class Collider;
class StaticGeometry;
class World;

namespace detail {
class BulletScene;
}

class PhysicsWorld : public WorldService {
 public:
  explicit PhysicsWorld(World& world);
  ~PhysicsWorld() override;
  PhysicsWorld(const PhysicsWorld&) = delete;
  PhysicsWorld& operator=(const PhysicsWorld&) = delete;

  static PhysicsWorld& Of(World& world);
  static PhysicsWorld* Find(const World& world);

  Vector3 Gravity() const;
  void SetGravity(const Vector3& gravity);
  // Whether colliders on two layers collide and report contacts (all pairs do at first).
  void SetLayerCollision(int layerA, int layerB, bool collide);
  bool LayersCollide(int layerA, int layerB) const;

  // Nearest hit along the ray within maxDistance.
  bool RayCast(const Vector3& origin, const Vector3& direction, RaycastHit& hit,
               float maxDistance = Mathf::kInfinity, uint32_t layerMask = kDefaultQueryMask,
               QueryTriggers triggers = QueryTriggers::Collide);
  // One hit per collider (per tree for a terrain), in no particular order.
  std::vector<RaycastHit> RayCastAll(const Vector3& origin, const Vector3& direction,
                                     float maxDistance = Mathf::kInfinity,
                                     uint32_t layerMask = kDefaultQueryMask,
                                     QueryTriggers triggers = QueryTriggers::Collide);
  void RayCastAll(const Vector3& origin, const Vector3& direction, float maxDistance, uint32_t layerMask,
                  QueryTriggers triggers, std::vector<RaycastHit>& out);
  // Every collider touching or inside the sphere, once each.
  std::vector<Collider*> OverlapSphere(const Vector3& center, float radius,
                                       uint32_t layerMask = kDefaultQueryMask,
                                       QueryTriggers triggers = QueryTriggers::Collide);
  // Brings the simulation up to date with transforms moved since the last step or query.
  void SyncTransforms();

  // Triangles of static solid colliders for which `include` holds (all when empty), and of the trees
  // whose prototype is a navigation obstacle.
  void CollectStaticGeometry(StaticGeometry& out,
                             const std::function<bool(const Collider&)>& include = {}) const;

  void Simulate(float fixedStep) override;
  void AfterSimulate() override;
  void Shutdown() override;

  World& OwnerWorld() const { return world_; }
  detail::BulletScene& Scene() { return *scene_; }

 private:
  World& world_;
  std::unique_ptr<detail::BulletScene> scene_;
};

}  // namespace platform
