#pragma once
// Bullet's own kinematic character controller, run over a copy of a PhysicsWorld's static scene
// (the same shapes at the same places), so benchmarks can compare CharacterController with it side
// by side. Built into the benchmarks only.
#include <memory>

#include "platform/math/Vector3.h"

namespace platform {
class PhysicsWorld;
}

namespace bench {

class BulletReferenceMovers {
 public:
  // Copies the static solid colliders (terrain trees included) of `physics` as they are now.
  explicit BulletReferenceMovers(platform::PhysicsWorld& physics);
  ~BulletReferenceMovers();
  BulletReferenceMovers(const BulletReferenceMovers&) = delete;
  BulletReferenceMovers& operator=(const BulletReferenceMovers&) = delete;

  // A capsule of the given full height standing on `feet`; returns its index.
  int Add(const platform::Vector3& feet, float radius, float height, float stepOffset,
          float slopeLimitDegrees);
  // One controller step carrying it by `offset` (sideways walk; the controller applies its own gravity).
  void Move(int index, const platform::Vector3& offset, float seconds);
  platform::Vector3 Feet(int index) const;
  int Count() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace bench
