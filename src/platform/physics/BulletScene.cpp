#include "platform/physics/BulletScene.h"

#include "platform/core/World.h"
#include "platform/physics/Collider.h"
#include "platform/physics/RigidBody.h"
#include "platform/physics/WheelCollider.h"

namespace platform::detail {
namespace {

struct ObjectClass {
  const BodyRecord* body = nullptr;  // the body it is, or rides along with
  const SceneObject* owner = nullptr;
  int layer = 0;
  bool moving = false;
  bool dynamic = false;
  bool trigger = false;
};

ObjectClass Classify(const btCollisionObject* object) {
  ObjectClass c;
  if (BulletScene::IsBody(object)) {
    auto* body = static_cast<const BodyRecord*>(object->getUserPointer());
    c.body = body;
    c.owner = body->owner;
    c.layer = body->layer;
    c.moving = true;
    c.dynamic = !body->kinematic;
    return c;
  }
  auto* record = static_cast<const ColliderRecord*>(object->getUserPointer());
  c.body = record->body;
  c.owner = record->owner;
  c.layer = record->layer;
  c.trigger = record->trigger;
  c.moving = record->controller || record->body;
  return c;
}

}  // namespace

struct BulletScene::PairFilter : btOverlapFilterCallback {
  explicit PairFilter(const BulletScene& scene) : scene(scene) {}
  // Which pairs the simulation looks at: never two parts of one object tree (a character's hit-boxes
  // and its capsule), something must move, layers must collide, and solid pairs matter only when a
  // dynamic body takes part (controllers do their own sweeps).
  bool needBroadphaseCollision(btBroadphaseProxy* proxy0, btBroadphaseProxy* proxy1) const override {
    const ObjectClass a = Classify(static_cast<const btCollisionObject*>(proxy0->m_clientObject));
    const ObjectClass b = Classify(static_cast<const btCollisionObject*>(proxy1->m_clientObject));
    if (a.owner && a.owner == b.owner) return false;
    if (a.body && a.body == b.body) return false;
    if (!scene.LayersCollide(a.layer, b.layer)) return false;
    if (!a.moving && !b.moving) return false;
    if (a.trigger || b.trigger) return !(a.trigger && b.trigger);
    return a.dynamic || b.dynamic;
  }
  const BulletScene& scene;
};

BulletScene::BulletScene(World& world)
    : world_(world),
      dispatcher_(&configuration_),
      dynamics_(&dispatcher_, &broadphase_, &solver_, &configuration_),
      filter_(std::make_unique<PairFilter>(*this)) {
  broadphase_.getOverlappingPairCache()->setOverlapFilterCallback(filter_.get());
  // Static objects sleep and are moved by hand; only moving objects need their bounds each step.
  dynamics_.setForceUpdateAllAabbs(false);
  // Pairs are looked for once per step, not on every move: hundreds of characters move between
  // steps and each move would otherwise search the thousands of trees at once.
  broadphase_.m_deferedcollide = true;
  dynamics_.setGravity(btVector3(0, -9.81f, 0));
  layerMatrix_.fill(0xFFFFFFFFu);
  poseMarker_ = world_.PoseVersion();
}

BulletScene::~BulletScene() {
  for (auto& [transform, watch] : watched_) transform->SetPoseWatcher(nullptr);
  for (auto& record : colliders_) {
    for (auto& tree : record->trees) RemoveTree(*tree);
    if (record->object) dynamics_.removeCollisionObject(record->object.get());
    record->collider->record_ = nullptr;
  }
  for (auto& body : bodies_) {
    if (body->rigid) dynamics_.removeRigidBody(body->rigid.get());
    body->body->record_ = nullptr;
  }
}

void BulletScene::SetLayerCollision(int a, int b, bool collide) {
  a &= 31;
  b &= 31;
  const uint32_t before = layerMatrix_[a] >> b & 1u;
  if (collide) {
    layerMatrix_[a] |= 1u << b;
    layerMatrix_[b] |= 1u << a;
  } else {
    layerMatrix_[a] &= ~(1u << b);
    layerMatrix_[b] &= ~(1u << a);
  }
  if (before != (collide ? 1u : 0u)) pairsStale_ = true;
}

void BulletScene::SetGravity(const Vector3& gravity) {
  dynamics_.setGravity(ToBullet(gravity));  // reaches every body that uses gravity
  for (auto& body : bodies_) body->rigid->activate(true);
}

void BulletScene::StepWheels(float seconds) {
  if (wheels_.empty()) return;
  std::vector<WheelCollider*> wheels = wheels_;
  std::vector<RigidBody*> bodies(wheels.size());
  for (size_t i = 0; i < wheels.size(); ++i) {
    wheels[i]->ProbeGround(*this);
    bodies[i] = wheels[i]->AttachedRigidBody();
  }
  for (size_t i = 0; i < wheels.size(); ++i) {
    int grounded = 0;
    for (size_t j = 0; j < wheels.size(); ++j)
      if (bodies[j] == bodies[i] && wheels[j]->IsGrounded()) ++grounded;
    wheels[i]->Simulate(*this, seconds, grounded);
  }
}

void BulletScene::Step(float seconds) {
  SyncPoses(true, false);
  StepWheels(seconds);
  ProxyTreesNearBodies(seconds);
  dynamics_.stepSimulation(seconds, 0, seconds);
  WriteBack();
  CollectContacts();
  poseMarker_ = world_.PoseVersion();
}

}  // namespace platform::detail
