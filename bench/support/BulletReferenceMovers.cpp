/*
 * Runs Bullet's stock character controllers in a private collision world, apart from the physics
 * world the scene comes from. The constructor copies the static colliders once; Add puts a capsule
 * among them, Move advances one capsule by a step and Feet reads its place back. Later changes to
 * the source colliders' places are not followed. The copies borrow their shapes, so the source
 * shapes have to outlive the last Move.
 */
#include "BulletReferenceMovers.h"

#include <BulletCollision/CollisionDispatch/btGhostObject.h>
#include <BulletDynamics/Character/btKinematicCharacterController.h>

#include <cmath>
#include <vector>

#include "platform/math/Mathf.h"
#include "platform/physics/BulletScene.h"
#include "platform/physics/PhysicsWorld.h"

namespace bench {

namespace detail = platform::detail;
using platform::Mathf;
using platform::PhysicsWorld;
using platform::Vector3;

struct BulletReferenceMovers::Impl {
  btDefaultCollisionConfiguration configuration;
  btCollisionDispatcher dispatcher{&configuration};
  btDbvtBroadphase broadphase;
  btGhostPairCallback ghostPairs;
  btCollisionWorld world{&dispatcher, &broadphase, &configuration};
  std::vector<std::unique_ptr<btCollisionObject>> statics;
  struct Mover {
    std::unique_ptr<btCapsuleShape> shape;
    std::unique_ptr<btPairCachingGhostObject> ghost;
    std::unique_ptr<btKinematicCharacterController> controller;
    float halfHeight;
  };
  std::vector<Mover> movers;

  // The world lists these objects by raw pointer, and members are destroyed last to first, movers
  // and statics before the world. They are taken out here, while both sides still exist.
  ~Impl() {
    for (auto& mover : movers) world.removeCollisionObject(mover.ghost.get());
    for (auto& object : statics) world.removeCollisionObject(object.get());
  }
};

BulletReferenceMovers::BulletReferenceMovers(PhysicsWorld& physics) : impl_(std::make_unique<Impl>()) {
  // Without this callback Bullet leaves a ghost object's own pair cache empty, and the
  // controllers, which sweep against that cache, would meet no obstacles.
  impl_->broadphase.getOverlappingPairCache()->setInternalGhostPairCallback(&impl_->ghostPairs);
  physics.SyncTransforms();
  btCollisionObjectArray& objects = physics.Scene().Dynamics().getCollisionObjectArray();
  for (int i = 0; i < objects.size(); ++i) {
    const btCollisionObject* source = objects[i];
    if (detail::BulletScene::IsBody(source)) continue;
    auto* record = static_cast<const detail::ColliderRecord*>(source->getUserPointer());
    if (!record || record->trigger || record->controller) continue;
    auto copy = std::make_unique<btCollisionObject>();
    copy->setCollisionShape(const_cast<btCollisionShape*>(source->getCollisionShape()));  // shared, read-only
    copy->setWorldTransform(source->getWorldTransform());
    impl_->world.addCollisionObject(copy.get(), btBroadphaseProxy::StaticFilter,
                                    btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter);
    impl_->statics.push_back(std::move(copy));
  }
}

BulletReferenceMovers::~BulletReferenceMovers() = default;

int BulletReferenceMovers::Add(const Vector3& feet, float radius, float height, float stepOffset,
                               float slopeLimitDegrees) {
  Impl::Mover mover;
  // Bullet's capsule height leaves out the caps: radius 0.4 and height 1.8 give a cylinder of 1.0
  // and a half height of 0.9. A height of 0.5 would give a plain sphere with half height 0.4.
  mover.halfHeight = std::max(height * 0.5f, radius);
  mover.shape = std::make_unique<btCapsuleShape>(radius, std::max(height - 2 * radius, 0.0f));
  mover.ghost = std::make_unique<btPairCachingGhostObject>();
  mover.ghost->setCollisionShape(mover.shape.get());
  mover.ghost->setCollisionFlags(btCollisionObject::CF_CHARACTER_OBJECT);
  mover.ghost->setWorldTransform(
      btTransform(btQuaternion::getIdentity(), detail::ToBullet(feet + Vector3(0, mover.halfHeight, 0))));
  mover.controller = std::make_unique<btKinematicCharacterController>(mover.ghost.get(), mover.shape.get(),
                                                                      stepOffset, btVector3(0, 1, 0));
  mover.controller->setMaxSlope(slopeLimitDegrees * Mathf::kDeg2Rad);
  // The mask lacks the character group, so movers do not block one another.
  impl_->world.addCollisionObject(mover.ghost.get(), btBroadphaseProxy::CharacterFilter,
                                  btBroadphaseProxy::StaticFilter | btBroadphaseProxy::DefaultFilter);
  // The vector may grow and move its entries, but the shape, ghost and controller stay put on the
  // heap, so the pointers between them hold.
  impl_->movers.push_back(std::move(mover));
  return static_cast<int>(impl_->movers.size() - 1);
}

void BulletReferenceMovers::Move(int index, const Vector3& offset, float seconds) {
  Impl::Mover& mover = impl_->movers[index];
  // Bullet takes this as displacement per step, not velocity, so the offset is not divided by
  // seconds.
  mover.controller->setWalkDirection(detail::ToBullet(Vector3(offset.x, 0, offset.z)));
  mover.controller->updateAction(&impl_->world, seconds);
}

Vector3 BulletReferenceMovers::Feet(int index) const {
  const Impl::Mover& mover = impl_->movers[index];
  return detail::FromBullet(mover.ghost->getWorldTransform().getOrigin()) - Vector3(0, mover.halfHeight, 0);
}

int BulletReferenceMovers::Count() const { return static_cast<int>(impl_->movers.size()); }

}  // namespace bench
