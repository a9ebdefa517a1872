#include "platform/physics/BulletScene.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Log.h"
#include "platform/core/Text.h"
#include "platform/core/World.h"
#include "platform/physics/CharacterController.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Collision.h"
#include "platform/physics/HeightfieldShape.h"
#include "platform/physics/RigidBody.h"
#include "platform/physics/ShapeQueries.h"
#include "platform/physics/StaticGeometry.h"
#include "platform/physics/Terrain.h"
#include "platform/physics/TerrainCollider.h"
#include "platform/physics/WheelCollider.h"
#include "platform/scene/SceneObject.h"

namespace platform::detail {
namespace {

// Rays longer than this are cut: beyond it float precision makes hits meaningless anyway.
constexpr float kLongestRay = 100000;
// Contact points closer than this count as touching (Bullet keeps points slightly apart too).
constexpr btScalar kTouching = 0.001f;

struct ObjectClass {
  const BodyRecord* body = nullptr;  // the body it is, or rides along with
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
    c.layer = body->layer;
    c.moving = true;
    c.dynamic = !body->kinematic;
    return c;
  }
  auto* record = static_cast<const ColliderRecord*>(object->getUserPointer());
  c.body = record->body;
  c.layer = record->layer;
  c.trigger = record->trigger;
  c.moving = record->controller || record->body;
  return c;
}

Vector3 AbsScale(const Vector3& s) { return {std::fabs(s.x), std::fabs(s.y), std::fabs(s.z)}; }

// Every component of the collider's object, and of its body's object when that is another one;
// inactive and dying objects are skipped. Components are listed first: a handler may add or
// destroy components.
template <class F>
void ForEachReceiver(Collider& collider, F&& deliver) {
  SceneObject* objects[2] = {&collider.Object(), nullptr};
  if (RigidBody* body = collider.AttachedRigidBody(); body && &body->Object() != objects[0])
    objects[1] = &body->Object();
  for (SceneObject* object : objects) {
    if (!object || object->IsDestroying() || !object->ActiveInHierarchy()) continue;
    std::vector<Ref<Component>> receivers;
    receivers.reserve(object->Components().size());
    for (const auto& c : object->Components()) receivers.emplace_back(c.get());
    for (const auto& ref : receivers)
      if (Component* c = ref.Get(); c && !c->IsDestroying()) deliver(*c);
  }
}

struct WakeCallback : btBroadphaseAabbCallback {
  bool process(const btBroadphaseProxy* proxy) override {
    auto* object = static_cast<btCollisionObject*>(proxy->m_clientObject);
    if (BulletScene::IsBody(object) && !object->isStaticOrKinematicObject()) object->activate(true);
    return true;
  }
};

// Bullet's own ray test, for shapes without an exact test of ours (height fields, meshes, hulls).
struct FallbackRay : btCollisionWorld::RayResultCallback {
  FallbackRay() { m_flags = kExactRays; }
  btScalar addSingleResult(btCollisionWorld::LocalRayResult& result, bool normalInWorldSpace) override {
    normal = normalInWorldSpace
                 ? result.m_hitNormalLocal
                 : result.m_collisionObject->getWorldTransform().getBasis() * result.m_hitNormalLocal;
    m_closestHitFraction = result.m_hitFraction;
    m_collisionObject = result.m_collisionObject;
    return m_closestHitFraction;
  }
  btVector3 normal{0, 1, 0};
};

// Walks the broadphase along a ray and tests each collider's shape, exactly where we can.
template <class Accept>
struct RayQuery : btBroadphaseRayCallback {
  RayQuery(const BulletScene& scene, const btVector3& from, const btVector3& to, bool all, Accept accept)
      : scene(scene), from(from), to(to), all(all), accept(accept) {
    length = (to - from).length();
    direction = (to - from) / length;
    for (int i = 0; i < 3; ++i) {
      m_rayDirectionInverse[i] = direction[i] == 0 ? btScalar(BT_LARGE_FLOAT) : 1 / direction[i];
      m_signs[i] = m_rayDirectionInverse[i] < 0;
    }
    m_lambda_max = length;
    nearest = length;
  }

  bool process(const btBroadphaseProxy* proxy) override {
    auto* object = static_cast<btCollisionObject*>(proxy->m_clientObject);
    if (BulletScene::IsBody(object)) {
      auto* body = static_cast<BodyRecord*>(object->getUserPointer());
      for (size_t i = 0; i < body->children.size(); ++i)
        if (accept(*body->children[i]))
          Test(*body->children[i], -1, object, body->compound->getChildShape(static_cast<int>(i)),
               object->getWorldTransform() * body->compound->getChildTransform(static_cast<int>(i)));
      return true;
    }
    auto* record = static_cast<ColliderRecord*>(object->getUserPointer());
    if (accept(*record))
      Test(*record, record->terrain ? object->getUserIndex() : -1, object, object->getCollisionShape(),
           object->getWorldTransform());
    return true;
  }

  void Test(ColliderRecord& record, int tree, btCollisionObject* object, const btCollisionShape* shape,
            const btTransform& transform) {
    const btScalar limit = all ? length : nearest;
    btScalar distance = 0;
    btVector3 normal;
    bool hit = false;
    switch (shape->getShapeType()) {
      case SPHERE_SHAPE_PROXYTYPE:
        hit = RaySphere(from, direction, limit, transform.getOrigin(),
                        static_cast<const btSphereShape*>(shape)->getRadius(), distance, normal);
        break;
      case CAPSULE_SHAPE_PROXYTYPE: {
        auto* capsule = static_cast<const btCapsuleShape*>(shape);
        btVector3 half(0, 0, 0);
        half[capsule->getUpAxis()] = capsule->getHalfHeight();
        hit = RayCapsule(from, direction, limit, transform(-half), transform(half), capsule->getRadius(),
                         distance, normal);
        break;
      }
      case BOX_SHAPE_PROXYTYPE:
        hit = RayBox(from, direction, limit, transform,
                     static_cast<const btBoxShape*>(shape)->getHalfExtentsWithMargin(), distance, normal);
        break;
      case TERRAIN_SHAPE_PROXYTYPE:
        hit = static_cast<const HeightfieldShape*>(shape)->RayCast(transform, from, direction, limit,
                                                                   distance, normal);
        break;
      default: {
        FallbackRay ray;
        const btVector3 end = from + direction * limit;
        btCollisionWorld::rayTestSingle(btTransform(btQuaternion::getIdentity(), from),
                                        btTransform(btQuaternion::getIdentity(), end), object, shape,
                                        transform, ray);
        if (ray.m_collisionObject) {
          hit = true;
          distance = ray.m_closestHitFraction * limit;
          normal = ray.normal;
        }
      }
    }
    if (!hit) return;
    if (!all) {
      if (distance >= nearest && best) return;
      nearest = distance;
      best = &record;
      bestTree = tree;
      bestNormal = normal;
      return;
    }
    // One hit per collider (per tree): a mesh or height field may report several triangles.
    for (Entry& entry : entries)
      if (entry.record == &record && entry.tree == tree) {
        if (distance < entry.distance) entry = {&record, tree, distance, normal};
        return;
      }
    entries.push_back({&record, tree, distance, normal});
  }

  struct Entry {
    ColliderRecord* record;
    int tree;
    btScalar distance;
    btVector3 normal;
  };
  const BulletScene& scene;
  btVector3 from, to, direction;
  btScalar length;
  bool all;
  Accept accept;
  btScalar nearest;
  ColliderRecord* best = nullptr;
  int bestTree = -1;
  btVector3 bestNormal{0, 1, 0};
  std::vector<Entry> entries;
};

// Gathers the collision objects whose bounds touch a box.
struct Candidates : btBroadphaseAabbCallback {
  bool process(const btBroadphaseProxy* proxy) override {
    found.push_back(static_cast<btCollisionObject*>(proxy->m_clientObject));
    return true;
  }
  std::vector<btCollisionObject*> found;
};

// Feeds a capsule sweep with the triangles of a mesh near it (both sides solid).
struct SweepTriangles : btTriangleCallback {
  SweepTriangles(const btVector3& p, const btVector3& q, btScalar radius, const btVector3& motion,
                 const btTransform& transform)
      : p(p), q(q), radius(radius), motion(motion), transform(transform) {}
  void processTriangle(btVector3* triangle, int, int) override {
    SweepContact contact;
    if (SweepCapsuleTriangle(p, q, radius, motion, transform(triangle[0]), transform(triangle[1]),
                             transform(triangle[2]), true, contact) &&
        (!hit || contact.fraction < best.fraction)) {
      best = contact;
      hit = true;
    }
  }
  btVector3 p, q;
  btScalar radius;
  btVector3 motion;
  btTransform transform;
  bool hit = false;
  SweepContact best;
};

// Bullet's own convex sweep, for shapes without an exact test of ours.
struct FallbackSweep : btCollisionWorld::ConvexResultCallback {
  explicit FallbackSweep(const btVector3& motion) : motion(motion) {}
  btScalar addSingleResult(btCollisionWorld::LocalConvexResult& result, bool normalInWorldSpace) override {
    const btVector3 normal =
        normalInWorldSpace
            ? result.m_hitNormalLocal
            : result.m_hitCollisionObject->getWorldTransform().getBasis() * result.m_hitNormalLocal;
    if (normal.dot(motion) > -1e-4f || result.m_hitFraction >= m_closestHitFraction)
      return m_closestHitFraction;
    m_closestHitFraction = result.m_hitFraction;
    contact = {result.m_hitFraction, result.m_hitPointLocal, normal};
    hit = true;
    return m_closestHitFraction;
  }
  btVector3 motion;
  bool hit = false;
  SweepContact contact;
};

struct SphereContacts : btCollisionWorld::ContactResultCallback {
  SphereContacts(const BulletScene& scene, const btCollisionObject& probe, uint32_t mask,
                 QueryTriggers triggers, std::vector<Collider*>& out)
      : scene(scene), probe(probe), mask(mask), triggers(triggers), out(out) {}
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    auto* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    if (BulletScene::IsBody(object)) return true;
    return BulletScene::Accepts(*static_cast<const ColliderRecord*>(object->getUserPointer()), mask,
                                triggers);
  }
  btScalar addSingleResult(btManifoldPoint& point, const btCollisionObjectWrapper* wrap0, int, int index0,
                           const btCollisionObjectWrapper* wrap1, int, int index1) override {
    if (point.getDistance() > 0) return 0;
    const bool firstIsProbe = wrap0->getCollisionObject() == &probe;
    const btCollisionObject* other = firstIsProbe ? wrap1->getCollisionObject() : wrap0->getCollisionObject();
    int tree = -1;
    ColliderRecord* hit = scene.Resolve(other, firstIsProbe ? index1 : index0, tree);
    if (!hit || !BulletScene::Accepts(*hit, mask, triggers)) return 0;
    if (std::find(out.begin(), out.end(), hit->collider) == out.end()) out.push_back(hit->collider);
    return 0;
  }
  const BulletScene& scene;
  const btCollisionObject& probe;
  uint32_t mask;
  QueryTriggers triggers;
  std::vector<Collider*>& out;
};

}  // namespace

struct BulletScene::PairFilter : btOverlapFilterCallback {
  explicit PairFilter(const BulletScene& scene) : scene(scene) {}
  // Which pairs the simulation looks at: something must move, layers must collide, and solid pairs
  // matter only when a dynamic body takes part (controllers do their own sweeps).
  bool needBroadphaseCollision(btBroadphaseProxy* proxy0, btBroadphaseProxy* proxy1) const override {
    const ObjectClass a = Classify(static_cast<const btCollisionObject*>(proxy0->m_clientObject));
    const ObjectClass b = Classify(static_cast<const btCollisionObject*>(proxy1->m_clientObject));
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
  dynamics_.setGravity(btVector3(0, -9.81f, 0));
  layerMatrix_.fill(0xFFFFFFFFu);
  poseMarker_ = world_.PoseVersion();
}

BulletScene::~BulletScene() {
  for (auto& record : colliders_) {
    for (auto& tree : record->trees) dynamics_.removeCollisionObject(tree.get());
    if (record->object) dynamics_.removeCollisionObject(record->object.get());
    record->collider->record_ = nullptr;
  }
  for (auto& body : bodies_) {
    if (body->rigid) dynamics_.removeRigidBody(body->rigid.get());
    body->body->record_ = nullptr;
  }
}

// ---- registration ----

BodyRecord* BulletScene::NearestBody(const Collider& collider) const {
  for (const platform::Transform* t = &collider.Transform(); t; t = t->Parent())
    for (const auto& component : t->Object().Components())
      if (component->Type().IsA(RigidBody::StaticType()))
        if (auto* record = static_cast<RigidBody*>(component.get())->record_) return record;
  return nullptr;
}

bool BulletScene::BuildShape(ColliderRecord& record) {
  const Collider& c = *record.collider;
  record.scale =
      (record.controller || record.terrain) ? Vector3::One() : AbsScale(c.Transform().LossyScale());
  Vector3 offset;
  record.shape.reset(c.CreateShape(record.scale, record.InCompound(), offset));
  record.offset = offset;
  return record.shape != nullptr;
}

void BulletScene::Add(Collider& collider) {
  if (collider.record_) return;
  auto owned = std::make_unique<ColliderRecord>();
  ColliderRecord& record = *owned;
  record.collider = &collider;
  record.controller = collider.IsController();
  record.terrain = collider.IsTerrain();
  record.trigger = collider.IsTrigger && !record.controller && !record.terrain;
  record.layer = collider.Object().Layer();
  record.slot = colliders_.size();
  collider.record_ = &record;
  colliders_.push_back(std::move(owned));

  BodyRecord* body = (record.controller || record.terrain) ? nullptr : NearestBody(collider);
  if (body && !record.trigger) {
    AddToBody(record, *body);
  } else {
    record.body = body;
    if (body) body->riders.push_back(&record);
    AddStandalone(record);
  }
}

void BulletScene::AddStandalone(ColliderRecord& record) {
  const Collider& c = *record.collider;
  record.poseVersion = c.Transform().PoseVersion();
  if (!BuildShape(record)) return;
  auto object = std::make_unique<btCollisionObject>();
  object->setCollisionShape(record.shape.get());
  object->setWorldTransform(ShapePose(record));
  object->setUserPointer(&record);
  object->setUserIndex(-1);
  object->setFriction(c.Friction);
  object->setRestitution(c.Bounciness);
  int flags = object->getCollisionFlags();
  if (record.trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
  if (record.controller)
    flags = (flags & ~btCollisionObject::CF_STATIC_OBJECT) | btCollisionObject::CF_KINEMATIC_OBJECT;
  object->setCollisionFlags(flags);
  object->setActivationState(record.controller || record.body ? DISABLE_DEACTIVATION : ISLAND_SLEEPING);
  dynamics_.addCollisionObject(object.get(), 1, -1);
  record.object = std::move(object);
  if (record.terrain) RebuildTrees(record, true);
}

void BulletScene::RemoveStandalone(ColliderRecord& record) {
  for (auto& tree : record.trees) dynamics_.removeCollisionObject(tree.get());
  record.trees.clear();
  record.builtTrees.clear();
  if (record.object) dynamics_.removeCollisionObject(record.object.get());
  record.object.reset();
  record.shape.reset();
}

void BulletScene::AddToBody(ColliderRecord& record, BodyRecord& body) {
  record.body = &body;
  record.poseVersion = record.collider->Transform().PoseVersion();
  if (BuildShape(record)) body.children.push_back(&record);
  RebuildBody(body);
}

void BulletScene::RemoveFromBody(ColliderRecord& record) {
  BodyRecord& body = *record.body;
  std::erase(body.children, &record);
  record.body = nullptr;
  record.childIndex = -1;
  RebuildBody(body);
  record.shape.reset();  // after the body let go of it
}

void BulletScene::RemoveRecord(ColliderRecord& record) {
  if (record.InCompound()) {
    RemoveFromBody(record);
  } else {
    if (record.body) std::erase(record.body->riders, &record);
    record.body = nullptr;
    RemoveStandalone(record);
  }
}

void BulletScene::Remove(Collider& collider, bool reportExits) {
  ColliderRecord* record = collider.record_;
  if (!record) return;
  RemoveRecord(*record);
  collider.record_ = nullptr;
  const size_t slot = record->slot;
  if (slot + 1 != colliders_.size()) {
    std::swap(colliders_[slot], colliders_.back());
    colliders_[slot]->slot = slot;
  }
  colliders_.pop_back();
  DropPairsOf(collider, reportExits && !shuttingDown_);
}

void BulletScene::Rebuild(Collider& collider) {
  ColliderRecord* record = collider.record_;
  if (!record) return;
  // A new record of the same collider: trigger and contact pairs are keyed by the collider, so
  // overlaps simply carry on.
  Remove(collider, false);
  Add(collider);
}

void BulletScene::Add(RigidBody& rigidBody) {
  if (rigidBody.record_) return;
  auto owned = std::make_unique<BodyRecord>();
  BodyRecord& body = *owned;
  body.body = &rigidBody;
  body.layer = rigidBody.Object().Layer();
  body.poseVersion = rigidBody.Transform().PoseVersion();
  rigidBody.record_ = &body;
  bodies_.push_back(std::move(owned));

  for (Collider* c : rigidBody.Object().GetAllInChildren<Collider>()) {
    ColliderRecord* record = c->record_;
    if (!record || record->controller || record->terrain || NearestBody(*c) != &body) continue;
    if (record->trigger) {
      if (record->body) std::erase(record->body->riders, record);
      record->body = &body;
      body.riders.push_back(record);
      if (record->object) {
        record->object->forceActivationState(DISABLE_DEACTIVATION);
        ReinsertObject(*record->object);
      }
      continue;
    }
    if (record->body) {
      RemoveFromBody(*record);
    } else {
      RemoveStandalone(*record);
    }
    record->body = &body;
    record->poseVersion = c->Transform().PoseVersion();
    if (BuildShape(*record)) body.children.push_back(record);
  }
  RebuildBody(body);
  body.rigid->setLinearVelocity(ToBullet(rigidBody.velocity_));
  body.rigid->setAngularVelocity(ToBullet(rigidBody.angularVelocity_));
}

void BulletScene::Remove(RigidBody& rigidBody) {
  BodyRecord* body = rigidBody.record_;
  if (!body) return;
  rigidBody.velocity_ = FromBullet(body->rigid->getLinearVelocity());
  rigidBody.angularVelocity_ = FromBullet(body->rigid->getAngularVelocity());
  rigidBody.record_ = nullptr;
  dynamics_.removeRigidBody(body->rigid.get());
  std::vector<ColliderRecord*> children = std::move(body->children);
  std::vector<ColliderRecord*> riders = std::move(body->riders);
  for (ColliderRecord* record : children) {
    record->body = nullptr;
    record->childIndex = -1;
    if (BodyRecord* owner = NearestBody(*record->collider)) {
      AddToBody(*record, *owner);
    } else {
      AddStandalone(*record);
    }
  }
  for (ColliderRecord* record : riders) {
    record->body = NearestBody(*record->collider);
    if (record->body) record->body->riders.push_back(record);
    if (record->object) {
      record->object->forceActivationState(record->body ? DISABLE_DEACTIVATION : ISLAND_SLEEPING);
      ReinsertObject(*record->object);
    }
  }
  std::erase_if(bodies_, [body](const std::unique_ptr<BodyRecord>& b) { return b.get() == body; });
}

void BulletScene::Add(WheelCollider& wheel) {
  if (std::find(wheels_.begin(), wheels_.end(), &wheel) == wheels_.end()) wheels_.push_back(&wheel);
}

void BulletScene::Remove(WheelCollider& wheel) { std::erase(wheels_, &wheel); }

// ---- bodies ----

btTransform BulletScene::BodyPose(const BodyRecord& body) const {
  const platform::Transform& t = body.body->Transform();
  const Quaternion rotation = t.Rotation();
  return btTransform(ToBullet(rotation), ToBullet(t.Position() + rotation * body.centerOfMass));
}

void BulletScene::ChildFrame(const ColliderRecord& record, const BodyRecord& body, btTransform& frame) const {
  const platform::Transform& t = body.body->Transform();
  const btTransform bodyFrame(ToBullet(t.Rotation()), ToBullet(t.Position()));
  frame = bodyFrame.inverse() * ShapePose(record);
}

void BulletScene::RebuildBody(BodyRecord& body) {
  const bool inWorld = body.rigid && body.rigid->isInWorld();
  if (inWorld) dynamics_.removeRigidBody(body.rigid.get());

  std::vector<btTransform> frames(body.children.size());
  Vector3 weighted;
  float volume = 0;
  for (size_t i = 0; i < body.children.size(); ++i) {
    ColliderRecord& child = *body.children[i];
    child.childIndex = static_cast<int>(i);
    ChildFrame(child, body, frames[i]);
    btVector3 min, max;
    child.shape->getAabb(frames[i], min, max);
    const btVector3 extent = max - min;
    const float v = std::max(extent.x() * extent.y() * extent.z(), 1e-9f);
    weighted += FromBullet((min + max) * 0.5f) * v;
    volume += v;
  }
  if (body.body->automaticCenterOfMass_) {
    body.centerOfMass = volume > 0 ? weighted / volume : Vector3::Zero();
    body.body->centerOfMass_ = body.centerOfMass;
  } else {
    body.centerOfMass = body.body->centerOfMass_;
  }
  auto compound = std::make_unique<btCompoundShape>(true, static_cast<int>(body.children.size()));
  for (size_t i = 0; i < body.children.size(); ++i) {
    frames[i].setOrigin(frames[i].getOrigin() - ToBullet(body.centerOfMass));
    compound->addChildShape(frames[i], body.children[i]->shape.get());
  }

  if (!body.rigid) {
    btRigidBody::btRigidBodyConstructionInfo info(1, nullptr, compound.get());
    body.rigid = std::make_unique<btRigidBody>(info);
    body.rigid->setUserPointer(&body);
    body.rigid->setUserIndex(-1);
    body.rigid->setUserIndex2(kBodyTag);
    body.rigid->setSleepingThresholds(0.1f, 0.1f);
  } else {
    body.rigid->setCollisionShape(compound.get());
  }
  body.compound = std::move(compound);
  if (!body.children.empty()) {
    const Collider& first = *body.children.front()->collider;
    body.rigid->setFriction(first.Friction);
    body.rigid->setRestitution(first.Bounciness);
  }
  const btTransform pose = BodyPose(body);
  body.rigid->setWorldTransform(pose);
  body.rigid->setInterpolationWorldTransform(pose);
  body.poseVersion = body.body->Transform().PoseVersion();
  ApplyBodySettings(body, true);
  dynamics_.addRigidBody(body.rigid.get(), 1, -1);
  if (!body.kinematic && body.useGravity) body.rigid->setGravity(dynamics_.getGravity());
  body.rigid->activate(true);
  body.compoundDirty = false;
}

void BulletScene::ApplyBodySettings(BodyRecord& body, bool force) {
  RigidBody& rb = *body.body;
  btRigidBody& rigid = *body.rigid;
  const bool kinematicChanged = force || rb.IsKinematic != body.kinematic;
  const bool reinsert = kinematicChanged && !force && rigid.isInWorld();
  if (reinsert) dynamics_.removeRigidBody(&rigid);
  if (kinematicChanged) {
    body.kinematic = rb.IsKinematic;
    int flags = rigid.getCollisionFlags() & ~btCollisionObject::CF_STATIC_OBJECT;
    flags = body.kinematic ? (flags | btCollisionObject::CF_KINEMATIC_OBJECT)
                           : (flags & ~btCollisionObject::CF_KINEMATIC_OBJECT);
    rigid.setCollisionFlags(flags);
    rigid.forceActivationState(body.kinematic ? DISABLE_DEACTIVATION : ACTIVE_TAG);
    rigid.setDeactivationTime(0);
  }
  if (kinematicChanged || rb.Mass != body.mass) {
    body.mass = rb.Mass;
    const btScalar mass = body.kinematic ? 0 : std::max(rb.Mass, 1e-4f);
    btVector3 inertia(0, 0, 0);
    if (mass > 0) {
      if (body.compound->getNumChildShapes() > 0) {
        body.compound->calculateLocalInertia(mass, inertia);
      } else {
        inertia.setValue(mass * 0.1f, mass * 0.1f, mass * 0.1f);
      }
    }
    rigid.setMassProps(mass, inertia);
    rigid.updateInertiaTensor();
  }
  if (force || rb.Drag != body.drag || rb.AngularDrag != body.angularDrag) {
    body.drag = rb.Drag;
    body.angularDrag = rb.AngularDrag;
    // Per-second drag d keeps exp(-d) of the speed each second; Bullet damps by (1 - damping)^t.
    rigid.setDamping(1 - std::exp(-std::max(rb.Drag, 0.0f)), 1 - std::exp(-std::max(rb.AngularDrag, 0.0f)));
  }
  const bool gravityChanged = kinematicChanged || rb.UseGravity != body.useGravity;
  if (gravityChanged) {
    body.useGravity = rb.UseGravity;
    if (body.useGravity) {
      rigid.setFlags(rigid.getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
      rigid.setGravity(dynamics_.getGravity());
    } else {
      rigid.setFlags(rigid.getFlags() | BT_DISABLE_WORLD_GRAVITY);
      rigid.setGravity(btVector3(0, 0, 0));
    }
  }
  if (force || rb.FreezeRotation != body.freezeRotation) {
    body.freezeRotation = rb.FreezeRotation;
    rigid.setAngularFactor(body.freezeRotation ? 0 : 1);
    if (body.freezeRotation) rigid.setAngularVelocity(btVector3(0, 0, 0));
  }
  if (force || rb.ContinuousCollision != body.continuous) {
    body.continuous = rb.ContinuousCollision;
    btScalar threshold = 0;
    if (body.continuous && body.compound->getNumChildShapes() > 0) {
      btVector3 min, max;
      body.compound->getAabb(btTransform::getIdentity(), min, max);
      const btVector3 extent = max - min;
      threshold = std::max(btScalar(0.01f), 0.5f * std::min({extent.x(), extent.y(), extent.z()}));
    }
    rigid.setCcdMotionThreshold(threshold);
    rigid.setCcdSweptSphereRadius(threshold * 0.9f);
  }
  if (reinsert) {
    dynamics_.addRigidBody(&rigid, 1, -1);
    if (!body.kinematic && body.useGravity) rigid.setGravity(dynamics_.getGravity());
    rigid.activate(true);
  }
}

void BulletScene::UpdateChildFrames(BodyRecord& body) {
  body.compoundDirty = false;
  for (ColliderRecord* child : body.children)
    if (AbsScale(child->collider->Transform().LossyScale()) != child->scale) {
      for (ColliderRecord* c : body.children) BuildShape(*c);
      RebuildBody(body);
      return;
    }
  for (size_t i = 0; i < body.children.size(); ++i) {
    btTransform frame;
    ChildFrame(*body.children[i], body, frame);
    frame.setOrigin(frame.getOrigin() - ToBullet(body.centerOfMass));
    body.compound->updateChildTransform(static_cast<int>(i), frame, false);
  }
  body.compound->recalculateLocalAabb();
  if (body.rigid->isInWorld()) dynamics_.updateSingleAabb(body.rigid.get());
}

void BulletScene::SyncBody(BodyRecord& body, bool stepping) {
  RigidBody& rb = *body.body;
  btRigidBody& rigid = *body.rigid;
  if (stepping) {
    ApplyBodySettings(body, false);
    if (const int layer = rb.Object().Layer(); layer != body.layer) {
      body.layer = layer;
      ReinsertObject(rigid);
    }
  }
  const uint64_t version = rb.Transform().PoseVersion();
  if (version == body.poseVersion) return;
  body.poseVersion = version;
  const btTransform pose = BodyPose(body);
  rigid.setWorldTransform(pose);
  // A kinematic body keeps its last step's pose as the interpolation pose: Bullet derives the
  // velocity that pushes dynamic bodies from the difference.
  if (!body.kinematic) {
    rigid.setInterpolationWorldTransform(pose);
    rigid.activate(true);
  }
  dynamics_.updateSingleAabb(&rigid);
}

void BulletScene::ReinsertObject(btCollisionObject& object) {
  // A new broadphase proxy makes the pair filter look at every overlap again.
  btBroadphaseProxy* proxy = object.getBroadphaseHandle();
  if (!proxy) return;
  const int group = proxy->m_collisionFilterGroup;
  const int mask = proxy->m_collisionFilterMask;
  broadphase_.destroyProxy(proxy, &dispatcher_);
  btVector3 min, max;
  object.getCollisionShape()->getAabb(object.getWorldTransform(), min, max);
  object.setBroadphaseHandle(broadphase_.createProxy(min, max, object.getCollisionShape()->getShapeType(),
                                                     &object, group, mask, &dispatcher_));
}

// ---- poses ----

btTransform BulletScene::ShapePose(const ColliderRecord& record) const {
  const platform::Transform& t = record.collider->Transform();
  const Vector3 position = t.Position();
  if (record.terrain) return btTransform(btQuaternion::getIdentity(), ToBullet(position + record.offset));
  const Quaternion rotation = t.Rotation();
  // Controllers stay upright whatever the object's rotation.
  if (record.controller)
    return btTransform(btQuaternion::getIdentity(), ToBullet(position + rotation * record.offset));
  return btTransform(ToBullet(rotation), ToBullet(position + rotation * record.offset));
}

void BulletScene::WakeBodiesIn(const btVector3& min, const btVector3& max) {
  WakeCallback wake;
  broadphase_.aabbTest(min, max, wake);
}

void BulletScene::CatchUp() {
  // Pose versions come from one counter: if none was drawn since the last sync, nothing moved.
  if (world_.PoseVersion() == poseMarker_) return;
  SyncPoses(false);
}

void BulletScene::NoteOwnPoseWrite(uint64_t version) {
  if (version == poseMarker_ + 1) poseMarker_ = version;
}

void BulletScene::ApplyLayerChanges() {
  if (pairsStale_) {
    pairsStale_ = false;
    for (auto& body : bodies_) ReinsertObject(*body->rigid);
    for (auto& record : colliders_) {
      if (record->object) ReinsertObject(*record->object);
      for (auto& tree : record->trees) ReinsertObject(*tree);
    }
  }
  for (auto& owned : colliders_) {
    ColliderRecord& record = *owned;
    const int layer = record.collider->Object().Layer();
    if (layer == record.layer) continue;
    record.layer = layer;
    if (record.object) ReinsertObject(*record.object);
    for (auto& tree : record.trees) ReinsertObject(*tree);
  }
}

void BulletScene::SyncPoses(bool stepping) {
  if (stepping) ApplyLayerChanges();
  for (size_t i = 0; i < bodies_.size(); ++i) SyncBody(*bodies_[i], stepping);
  for (size_t i = 0; i < colliders_.size(); ++i) {
    ColliderRecord& record = *colliders_[i];
    Collider& collider = *record.collider;
    if (stepping && record.controller && record.object)
      static_cast<CharacterController&>(collider).RefreshCapsule();
    const uint64_t version = collider.Transform().PoseVersion();
    if (version == record.poseVersion) continue;
    record.poseVersion = version;
    if (record.InCompound()) {
      record.body->compoundDirty = true;
      continue;
    }
    if (!record.object) continue;
    const btBroadphaseProxy* proxy = record.object->getBroadphaseHandle();
    const btVector3 oldMin = proxy->m_aabbMin, oldMax = proxy->m_aabbMax;
    if (!record.controller && !record.terrain &&
        AbsScale(collider.Transform().LossyScale()) != record.scale) {
      std::unique_ptr<btCollisionShape> old = std::move(record.shape);
      if (BuildShape(record)) {
        record.object->setCollisionShape(record.shape.get());
      } else {
        record.shape = std::move(old);
      }
    }
    record.object->setWorldTransform(ShapePose(record));
    dynamics_.updateSingleAabb(record.object.get());
    if (record.controller) static_cast<CharacterController&>(collider).Teleported();
    if (record.terrain) RebuildTrees(record, true);
    if (!record.controller && !record.body) {
      const btBroadphaseProxy* moved = record.object->getBroadphaseHandle();
      btVector3 low = oldMin, high = oldMax;
      low.setMin(moved->m_aabbMin);
      high.setMax(moved->m_aabbMax);
      WakeBodiesIn(low, high);
    }
  }
  for (auto& body : bodies_)
    if (body->compoundDirty) UpdateChildFrames(*body);
  poseMarker_ = world_.PoseVersion();
}

void BulletScene::WriteBack() {
  for (auto& owned : bodies_) {
    BodyRecord& body = *owned;
    btRigidBody& rigid = *body.rigid;
    if (body.kinematic || !rigid.isActive()) continue;
    const btTransform& pose = rigid.getWorldTransform();
    const Quaternion rotation = FromBullet(pose.getRotation()).Normalized();
    const Vector3 position = FromBullet(pose.getOrigin()) - rotation * body.centerOfMass;
    platform::Transform& t = body.body->Transform();
    t.SetPositionAndRotation(position, rotation);
    body.poseVersion = t.PoseVersion();
    for (ColliderRecord* child : body.children)
      child->poseVersion = child->collider->Transform().PoseVersion();
    for (ColliderRecord* rider : body.riders) {
      rider->poseVersion = rider->collider->Transform().PoseVersion();
      if (!rider->object) continue;
      rider->object->setWorldTransform(ShapePose(*rider));
      dynamics_.updateSingleAabb(rider->object.get());
    }
  }
}

// ---- terrain trees ----

void BulletScene::RebuildTrees(ColliderRecord& record, bool all) {
  if (!record.object) return;
  const Terrain* terrain = static_cast<TerrainCollider*>(record.collider)->TerrainData();
  static const std::vector<TreeInstance> kNoTrees;
  const std::vector<TreeInstance>& wanted = terrain ? terrain->TreeInstances() : kNoTrees;
  std::vector<TreeInstance>& built = record.builtTrees;
  auto& objects = record.trees;

  // Only the span between the unchanged head and tail is rebuilt: felling one tree of thousands
  // replaces a single collision object.
  size_t head = 0, tail = 0;
  if (!all) {
    while (head < built.size() && head < wanted.size() && built[head] == wanted[head]) ++head;
    while (tail < built.size() - head && tail < wanted.size() - head &&
           built[built.size() - 1 - tail] == wanted[wanted.size() - 1 - tail])
      ++tail;
  }
  for (size_t i = head; i < objects.size() - tail; ++i) dynamics_.removeCollisionObject(objects[i].get());
  std::vector<std::unique_ptr<btCollisionObject>> middle;
  for (size_t i = head; i < wanted.size() - tail; ++i) {
    const TreeInstance& tree = wanted[i];
    const TreePrototype& prototype = terrain->PrototypeOf(tree);
    const float radius = std::max(0.01f, prototype.Radius * tree.WidthScale);
    const float height = std::max(2 * radius, prototype.Height * tree.HeightScale);
    auto& shape = record.treeShapes[{radius, height}];
    if (!shape) shape = std::make_unique<btCapsuleShape>(radius, height - 2 * radius);
    auto object = std::make_unique<btCollisionObject>();
    object->setCollisionShape(shape.get());
    const Vector3 base = terrain->TreeWorldPosition(tree);
    object->setWorldTransform(
        btTransform(btQuaternion::getIdentity(), ToBullet(base + Vector3(0, height / 2, 0))));
    object->setUserPointer(&record);
    object->setFriction(record.collider->Friction);
    object->setActivationState(ISLAND_SLEEPING);
    middle.push_back(std::move(object));
  }
  std::vector<std::unique_ptr<btCollisionObject>> result;
  result.reserve(wanted.size());
  for (size_t i = 0; i < head; ++i) result.push_back(std::move(objects[i]));
  for (auto& object : middle) {
    dynamics_.addCollisionObject(object.get(), 1, -1);
    result.push_back(std::move(object));
  }
  for (size_t i = objects.size() - tail; i < objects.size(); ++i) result.push_back(std::move(objects[i]));
  for (size_t i = head; i < result.size(); ++i) result[i]->setUserIndex(static_cast<int>(i));
  objects = std::move(result);
  built = wanted;
  // Thousands of trees inserted one by one leave a poor tree for rays; rebuild it in one go.
  if (middle.size() > 256) broadphase_.optimize();
}

// ---- stepping and contacts ----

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
  SyncPoses(true);
  StepWheels(seconds);
  dynamics_.stepSimulation(seconds, 0, seconds);
  WriteBack();
  CollectContacts();
  poseMarker_ = world_.PoseVersion();
}

Vector3 BulletScene::VelocityAt(const btCollisionObject& object, const btVector3& point) const {
  if (IsBody(&object)) {
    const auto& rigid = static_cast<const btRigidBody&>(object);
    return FromBullet(rigid.getVelocityInLocalPoint(point - rigid.getCenterOfMassPosition()));
  }
  auto* record = static_cast<const ColliderRecord*>(object.getUserPointer());
  if (record->controller) return static_cast<const CharacterController*>(record->collider)->Velocity();
  return Vector3::Zero();
}

void BulletScene::CollectContacts() {
  std::vector<PairKey> triggers, collisions;
  std::unordered_set<PairKey, PairHash> triggerSet, collisionSet;
  const int manifolds = dispatcher_.getNumManifolds();
  for (int m = 0; m < manifolds; ++m) {
    const btPersistentManifold* manifold = dispatcher_.getManifoldByIndexInternal(m);
    const btCollisionObject* object0 = manifold->getBody0();
    const btCollisionObject* object1 = manifold->getBody1();
    for (int p = 0; p < manifold->getNumContacts(); ++p) {
      const btManifoldPoint& point = manifold->getContactPoint(p);
      if (point.getDistance() > kTouching) continue;
      int tree0, tree1;
      ColliderRecord* r0 = Resolve(object0, point.m_index0, tree0);
      ColliderRecord* r1 = Resolve(object1, point.m_index1, tree1);
      if (!r0 || !r1 || r0 == r1) continue;
      if (r0->trigger || r1->trigger) {
        if (r0->trigger && r1->trigger) continue;
        if (point.getDistance() > 0) continue;
        const PairKey key =
            r0->trigger ? PairKey{r0->collider, r1->collider} : PairKey{r1->collider, r0->collider};
        if (triggerSet.insert(key).second) triggers.push_back(key);
        continue;
      }
      const PairKey key{r0->collider, r1->collider};
      if (!collisionSet.insert(key).second) continue;
      collisions.push_back(key);
      if (collisionSet_.count(key) || collisionSet_.count(PairKey{key.b, key.a})) continue;
      const btVector3 at = (point.getPositionWorldOnA() + point.getPositionWorldOnB()) * 0.5f;
      ContactEvent event(ContactEventKind::CollisionEnter, key.a, key.b);
      event.point = FromBullet(at);
      event.normal = FromBullet(point.m_normalWorldOnB);
      event.relativeVelocity = VelocityAt(*object1, at) - VelocityAt(*object0, at);
      pending_.push_back(event);
    }
  }
  for (const PairKey& key : triggers)
    pending_.emplace_back(
        triggerSet_.count(key) ? ContactEventKind::TriggerStay : ContactEventKind::TriggerEnter, key.a,
        key.b);
  for (const PairKey& key : triggerPairs_)
    if (!triggerSet.count(key)) pending_.emplace_back(ContactEventKind::TriggerExit, key.a, key.b);
  triggerPairs_ = std::move(triggers);
  triggerSet_ = std::move(triggerSet);
  collisionPairs_ = std::move(collisions);
  collisionSet_ = std::move(collisionSet);
}

void BulletScene::DropPairsOf(Collider& collider, bool reportExits) {
  std::vector<PairKey> exits;
  std::erase_if(triggerPairs_, [&](const PairKey& key) {
    if (key.a != &collider && key.b != &collider) return false;
    exits.push_back(key);
    triggerSet_.erase(key);
    return true;
  });
  std::erase_if(collisionPairs_, [&](const PairKey& key) {
    if (key.a != &collider && key.b != &collider) return false;
    collisionSet_.erase(key);
    return true;
  });
  // Events already collected for this collider must not arrive after its exit.
  for (ContactEvent& event : pending_)
    if (event.a == &collider || event.b == &collider) event.a.Reset();
  if (!reportExits) return;
  for (const PairKey& key : exits) DeliverTrigger(ContactEventKind::TriggerExit, *key.a, *key.b);
}

void BulletScene::DeliverTrigger(ContactEventKind kind, Collider& trigger, Collider& other) {
  auto call = [kind](Component& receiver, Collider& with) {
    switch (kind) {
      case ContactEventKind::TriggerEnter:
        receiver.OnTriggerEnter(with);
        break;
      case ContactEventKind::TriggerStay:
        receiver.OnTriggerStay(with);
        break;
      case ContactEventKind::TriggerExit:
        receiver.OnTriggerExit(with);
        break;
      case ContactEventKind::CollisionEnter:
        break;
    }
  };
  Ref<Collider> otherRef(other);
  ForEachReceiver(trigger, [&](Component& c) {
    if (Collider* o = otherRef.Get()) call(c, *o);
  });
  Ref<Collider> triggerRef(trigger);
  ForEachReceiver(other, [&](Component& c) {
    if (Collider* t = triggerRef.Get()) call(c, *t);
  });
}

void BulletScene::DeliverCollision(const ContactEvent& event) {
  Collider* a = event.a.Get();
  Collider* b = event.b.Get();
  if (!a || !b) return;
  Collision forA{b, &b->Object(), event.point, event.normal, event.relativeVelocity};
  Collision forB{a, &a->Object(), event.point, -event.normal, -event.relativeVelocity};
  ForEachReceiver(*a, [&](Component& c) { c.OnCollisionEnter(forA); });
  ForEachReceiver(*b, [&](Component& c) { c.OnCollisionEnter(forB); });
}

void BulletScene::DeliverContacts() {
  if (shuttingDown_) {
    pending_.clear();
    return;
  }
  std::vector<ContactEvent> events = std::move(pending_);
  pending_.clear();
  for (const ContactEvent& event : events) {
    Collider* a = event.a.Get();
    Collider* b = event.b.Get();
    if (!a || !b) continue;
    if (event.kind == ContactEventKind::CollisionEnter) {
      if (a->Record() && b->Record()) DeliverCollision(event);
    } else if (event.kind == ContactEventKind::TriggerExit || (a->Record() && b->Record())) {
      DeliverTrigger(event.kind, *a, *b);
    }
  }
}

// ---- queries ----

ColliderRecord* BulletScene::Resolve(const btCollisionObject* object, int childIndex, int& tree) const {
  tree = -1;
  if (IsBody(object)) {
    auto* body = static_cast<const BodyRecord*>(object->getUserPointer());
    if (childIndex >= 0 && childIndex < static_cast<int>(body->children.size()))
      return body->children[childIndex];
    return body->children.size() == 1 ? body->children.front() : nullptr;
  }
  auto* record = static_cast<ColliderRecord*>(object->getUserPointer());
  if (record->terrain) tree = object->getUserIndex();
  return record;
}

bool BulletScene::Accepts(const ColliderRecord& record, uint32_t mask, QueryTriggers triggers) {
  if (record.trigger && triggers == QueryTriggers::Ignore) return false;
  return (mask >> (record.collider->Object().Layer() & 31)) & 1u;
}

void BulletScene::FillHit(ColliderRecord& record, int tree, const Vector3& point, const Vector3& normal,
                          float distance, RaycastHit& hit) const {
  hit.point = point;
  hit.normal = normal.Normalized();
  hit.distance = distance;
  hit.collider = record.collider;
  hit.object = &record.collider->Object();
  hit.body = record.body ? record.body->body : nullptr;
  hit.treeIndex = tree;
}

bool BulletScene::RayCast(const Vector3& origin, const Vector3& direction, float maxDistance, uint32_t mask,
                          QueryTriggers triggers, RaycastHit& hit) {
  return RayCastFiltered(
      origin, direction, maxDistance,
      [mask, triggers](const ColliderRecord& r) { return Accepts(r, mask, triggers); }, hit);
}

bool BulletScene::RayCastFiltered(const Vector3& origin, const Vector3& direction, float maxDistance,
                                  const std::function<bool(const ColliderRecord&)>& accept, RaycastHit& hit) {
  const Vector3 unit = direction.Normalized();
  const float length = std::min(maxDistance, kLongestRay);
  if (unit.IsZero() || !(length > 0)) return false;
  CatchUp();
  const btVector3 from = ToBullet(origin), to = ToBullet(origin + unit * length);
  RayQuery query(*this, from, to, false, std::cref(accept));
  broadphase_.rayTest(from, to, query);
  if (!query.best) return false;
  FillHit(*query.best, query.bestTree, origin + unit * query.nearest, FromBullet(query.bestNormal),
          query.nearest, hit);
  return true;
}

void BulletScene::RayCastAll(const Vector3& origin, const Vector3& direction, float maxDistance,
                             uint32_t mask, QueryTriggers triggers, std::vector<RaycastHit>& out) {
  out.clear();
  const Vector3 unit = direction.Normalized();
  const float length = std::min(maxDistance, kLongestRay);
  if (unit.IsZero() || !(length > 0)) return;
  CatchUp();
  const btVector3 from = ToBullet(origin), to = ToBullet(origin + unit * length);
  RayQuery query(*this, from, to, true,
                 [mask, triggers](const ColliderRecord& r) { return Accepts(r, mask, triggers); });
  broadphase_.rayTest(from, to, query);
  out.resize(query.entries.size());
  for (size_t i = 0; i < query.entries.size(); ++i) {
    const auto& entry = query.entries[i];
    FillHit(*entry.record, entry.tree, origin + unit * entry.distance, FromBullet(entry.normal),
            entry.distance, out[i]);
  }
}

bool BulletScene::SweepCapsule(const btCapsuleShape& shape, const btCollisionObject* self,
                               const Vector3& from, const Vector3& to,
                               const std::function<bool(const ColliderRecord&)>& accept,
                               CapsuleSweepHit& result) {
  const btVector3 start = ToBullet(from), motion = ToBullet(to - from);
  if (motion.length2() < 1e-14f) return false;
  const btScalar radius = shape.getRadius();
  btVector3 half(0, 0, 0);
  half[shape.getUpAxis()] = shape.getHalfHeight();
  const btVector3 p = start - half, q = start + half;
  btVector3 low = p, high = p;
  for (const btVector3& v : {q, p + motion, q + motion}) {
    low.setMin(v);
    high.setMax(v);
  }
  low -= btVector3(radius, radius, radius);
  high += btVector3(radius, radius, radius);
  Candidates candidates;
  broadphase_.aabbTest(low, high, candidates);

  bool found = false;
  auto consider = [&](ColliderRecord& record, int tree, const SweepContact& contact) {
    if (found && contact.fraction >= result.fraction) return;
    found = true;
    result.fraction = contact.fraction;
    result.point = FromBullet(contact.point);
    result.normal = FromBullet(contact.normal).Normalized();
    result.record = &record;
    result.tree = tree;
  };
  auto test = [&](ColliderRecord& record, int tree, btCollisionObject* object, const btCollisionShape* other,
                  const btTransform& transform) {
    SweepContact contact;
    switch (other->getShapeType()) {
      case SPHERE_SHAPE_PROXYTYPE: {
        const btVector3 center = transform.getOrigin();
        if (SweepCapsuleSegment(p, q, radius, motion, center, center,
                                static_cast<const btSphereShape*>(other)->getRadius(), contact))
          consider(record, tree, contact);
        return;
      }
      case CAPSULE_SHAPE_PROXYTYPE: {
        auto* capsule = static_cast<const btCapsuleShape*>(other);
        btVector3 axis(0, 0, 0);
        axis[capsule->getUpAxis()] = capsule->getHalfHeight();
        if (SweepCapsuleSegment(p, q, radius, motion, transform(-axis), transform(axis), capsule->getRadius(),
                                contact))
          consider(record, tree, contact);
        return;
      }
      case BOX_SHAPE_PROXYTYPE: {
        const btVector3 e = static_cast<const btBoxShape*>(other)->getHalfExtentsWithMargin();
        const btMatrix3x3& basis = transform.getBasis();
        for (int axis = 0; axis < 3; ++axis)
          for (btScalar side : {btScalar(1), btScalar(-1)}) {
            btVector3 n(0, 0, 0), u(0, 0, 0), v(0, 0, 0);
            n[axis] = side * e[axis];
            u[(axis + 1) % 3] = e[(axis + 1) % 3];
            v[(axis + 2) % 3] = e[(axis + 2) % 3];
            if ((basis * n).dot(motion) >= 0) continue;  // a back face is never met first
            if (side < 0) std::swap(u, v);               // keep (u x v) pointing out of the box
            const btVector3 c0 = transform(n - u - v), c1 = transform(n + u - v), c2 = transform(n + u + v),
                            c3 = transform(n - u + v);
            if (SweepCapsuleTriangle(p, q, radius, motion, c0, c1, c2, false, contact))
              consider(record, tree, contact);
            if (SweepCapsuleTriangle(p, q, radius, motion, c0, c2, c3, false, contact))
              consider(record, tree, contact);
          }
        return;
      }
      case TERRAIN_SHAPE_PROXYTYPE: {
        const btTransform inverse = transform.inverse();
        btVector3 localLow(SIMD_INFINITY, SIMD_INFINITY, SIMD_INFINITY), localHigh = -localLow;
        for (int corner = 0; corner < 8; ++corner) {
          const btVector3 local =
              inverse(btVector3((corner & 1) ? high.x() : low.x(), (corner & 2) ? high.y() : low.y(),
                                (corner & 4) ? high.z() : low.z()));
          localLow.setMin(local);
          localHigh.setMax(local);
        }
        bool any = false;
        SweepContact best;
        static_cast<const HeightfieldShape*>(other)->ForEachTriangle(
            localLow, localHigh, [&](const btVector3& a, const btVector3& b, const btVector3& c) {
              SweepContact contact;
              if (SweepCapsuleTriangle(p, q, radius, motion, transform(a), transform(b), transform(c), false,
                                       contact) &&
                  (!any || contact.fraction < best.fraction)) {
                best = contact;
                any = true;
              }
            });
        if (any) consider(record, tree, best);
        return;
      }
      case TRIANGLE_MESH_SHAPE_PROXYTYPE:
      case SCALED_TRIANGLE_MESH_SHAPE_PROXYTYPE: {
        // The swept box in the shape's own frame.
        const btTransform inverse = transform.inverse();
        btVector3 localLow(SIMD_INFINITY, SIMD_INFINITY, SIMD_INFINITY), localHigh = -localLow;
        for (int corner = 0; corner < 8; ++corner) {
          const btVector3 v((corner & 1) ? high.x() : low.x(), (corner & 2) ? high.y() : low.y(),
                            (corner & 4) ? high.z() : low.z());
          const btVector3 local = inverse(v);
          localLow.setMin(local);
          localHigh.setMax(local);
        }
        SweepTriangles triangles(p, q, radius, motion, transform);
        static_cast<const btConcaveShape*>(other)->processAllTriangles(&triangles, localLow, localHigh);
        if (triangles.hit) consider(record, tree, triangles.best);
        return;
      }
      default: {
        FallbackSweep sweep(motion);
        btCollisionWorld::objectQuerySingle(&shape, btTransform(btQuaternion::getIdentity(), start),
                                            btTransform(btQuaternion::getIdentity(), start + motion), object,
                                            other, transform, sweep, 0);
        if (sweep.hit) consider(record, tree, sweep.contact);
      }
    }
  };

  for (btCollisionObject* object : candidates.found) {
    if (object == self) continue;
    if (IsBody(object)) {
      auto* body = static_cast<BodyRecord*>(object->getUserPointer());
      for (size_t i = 0; i < body->children.size(); ++i)
        if (accept(*body->children[i]))
          test(*body->children[i], -1, object, body->compound->getChildShape(static_cast<int>(i)),
               object->getWorldTransform() * body->compound->getChildTransform(static_cast<int>(i)));
      continue;
    }
    auto* record = static_cast<ColliderRecord*>(object->getUserPointer());
    if (!accept(*record)) continue;
    test(*record, record->terrain ? object->getUserIndex() : -1, object, object->getCollisionShape(),
         object->getWorldTransform());
  }
  return found;
}

void BulletScene::OverlapSphere(const Vector3& center, float radius, uint32_t mask, QueryTriggers triggers,
                                std::vector<Collider*>& out) {
  out.clear();
  if (!(radius > 0)) return;
  CatchUp();
  btSphereShape sphere(radius);
  btCollisionObject probe;
  probe.setCollisionShape(&sphere);
  probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), ToBullet(center)));
  SphereContacts callback(*this, probe, mask, triggers, out);
  dynamics_.contactTest(&probe, callback);
}

void BulletScene::CollectStaticGeometry(StaticGeometry& out,
                                        const std::function<bool(const Collider&)>& include) const {
  for (const auto& record : colliders_) {
    if (record->body || record->trigger || record->controller || !record->object) continue;
    const Collider& collider = *record->collider;
    if (!collider.IncludeInNavigation || (include && !include(collider))) continue;
    collider.CollectTriangles(out);
  }
}

}  // namespace platform::detail
