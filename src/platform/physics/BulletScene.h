#pragma once
// Private to the physics facility's .cpp files (and the benchmarks' reference movers): the Bullet
// world behind PhysicsWorld and the records tying Bullet's collision objects to colliders and bodies.
// Game code never includes this. Its implementation is split by what it does: registration, bodies,
// poses, terrain trees, contacts, queries, capsule sweeps and collider owners (the rule that one
// object tree never pairs with itself) each have a BulletScene*.cpp.
//
// Every collision object's user pointer names its record: a BodyRecord for a rigid body (user index 2
// is kBodyTag; contact and query child indices name the collider in `children`), else the
// ColliderRecord of a standalone collider (user index = tree index for a terrain's trees, else -1).
#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>
#include <btBulletDynamicsCommon.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "platform/math/Quaternion.h"
#include "platform/math/Vector3.h"
#include "platform/physics/Collider.h"
#include "platform/physics/RaycastHit.h"
#include "platform/physics/TreeGrid.h"
#include "platform/physics/TreeInstance.h"
#include "platform/scene/Ref.h"
#include "platform/scene/Transform.h"

namespace platform {

class Collider;
class Component;
class RigidBody;
class SceneObject;
class StaticGeometry;
class WheelCollider;
class World;

namespace detail {

inline btVector3 ToBullet(const Vector3& v) { return btVector3(v.x, v.y, v.z); }
inline Vector3 FromBullet(const btVector3& v) { return Vector3(v.x(), v.y(), v.z()); }
inline btQuaternion ToBullet(const Quaternion& q) { return btQuaternion(q.x, q.y, q.z, q.w); }
inline Quaternion FromBullet(const btQuaternion& q) { return Quaternion(q.x(), q.y(), q.z(), q.w()); }
inline Vector3 AbsScale(const Vector3& s) { return {std::fabs(s.x), std::fabs(s.y), std::fabs(s.z)}; }

constexpr int kBodyTag = 1;
// Bullet's default ray test against convex shapes is off by centimetres; shots need the exact one.
constexpr unsigned kExactRays = btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest;

struct BodyRecord;

struct ColliderRecord {
  Collider* collider = nullptr;
  BodyRecord* body = nullptr;  // solid: a child of this body's compound; trigger: rides along with it
  int childIndex = -1;
  std::unique_ptr<btCollisionShape> shape;
  std::unique_ptr<btCollisionObject> object;  // standalone collision object; null inside a compound
  Vector3 offset;                             // shape origin in the object's frame, scaled
  Vector3 scale = Vector3::One();
  uint64_t poseVersion = 0;
  int layer = 0;
  bool trigger = false;
  bool controller = false;
  bool terrain = false;
  size_t slot = 0;  // position in the scene's list
  // The object tree it belongs to: the nearest object at or above it that holds a registered rigid
  // body or character controller (null: none). Colliders of one tree never form a pair.
  const SceneObject* owner = nullptr;
  // Transforms from the collider's up to the owner's (or the root's): a parent that changed anywhere
  // on it means the owner must be found again.
  std::vector<const platform::Transform*> ownerPath;
  // Transforms whose own pose changes move it, from its own up to the root; the scene watches each.
  std::vector<platform::Transform*> chain;
  bool dirty = false;  // listed for the next sync
  // A terrain's trees, in the order of its tree list.
  std::vector<std::unique_ptr<btCollisionObject>> trees;
  std::vector<TreeInstance> builtTrees;
  std::map<std::pair<float, float>, std::unique_ptr<btCollisionShape>> treeShapes;
  // A solid terrain's trees for the queries; they join the broadphase only near a body (a trigger
  // terrain's trees stay in it and have no grid).
  std::unique_ptr<TreeGrid> treeGrid;
  uint64_t builtHeightsVersion = 0;

  bool InCompound() const { return body && !trigger; }
};

struct BodyRecord {
  RigidBody* body = nullptr;
  const SceneObject* owner = nullptr;  // the body's object: its tree never pairs with itself
  std::unique_ptr<btRigidBody> rigid;
  std::unique_ptr<btCompoundShape> compound;
  std::vector<ColliderRecord*> children;  // by compound child index
  std::vector<ColliderRecord*> riders;    // triggers below the body
  Vector3 centerOfMass;                   // in the body frame (object position and rotation)
  uint64_t poseVersion = 0;
  int layer = 0;
  // Settings as last applied, compared with the component's fields before each step.
  float mass = -1, drag = -1, angularDrag = -1;
  bool kinematic = false, useGravity = true, freezeRotation = false, continuous = false;
  bool compoundDirty = false;
};

enum class ContactEventKind { TriggerEnter, TriggerStay, TriggerExit, CollisionEnter };

class BulletScene final : public platform::Transform::Watcher {
 public:
  explicit BulletScene(World& world);
  ~BulletScene();
  BulletScene(const BulletScene&) = delete;
  BulletScene& operator=(const BulletScene&) = delete;

  World& OwnerWorld() const { return world_; }
  btDiscreteDynamicsWorld& Dynamics() { return dynamics_; }

  // Registration, from the components' enable hooks.
  void Add(Collider& collider);
  // `reportExits`: trigger pairs of the collider end with an exit delivered at once.
  void Remove(Collider& collider, bool reportExits);
  void Rebuild(Collider& collider);  // shape or kind changed; contacts carry on
  void Add(RigidBody& body);
  void Remove(RigidBody& body);
  void Add(WheelCollider& wheel);
  void Remove(WheelCollider& wheel);
  // `all`: every tree again (the terrain moved or changed); else only the span that differs.
  void RebuildTrees(ColliderRecord& record, bool all);
  void RebuildBody(BodyRecord& body);
  void AddTree(btCollisionObject& tree);
  void RemoveTree(btCollisionObject& tree);
  // Gives the trees near a body (or a trigger riding one) their broadphase proxies for the step and
  // takes them from the trees no body is near: only bodies pair with trees.
  void ProxyTreesNearBodies(float seconds);

  bool LayersCollide(int a, int b) const { return (layerMatrix_[a & 31] >> (b & 31)) & 1u; }
  void SetLayerCollision(int a, int b, bool collide);
  Vector3 Gravity() const { return FromBullet(dynamics_.getGravity()); }
  void SetGravity(const Vector3& gravity);

  // Catches up with transforms moved since the last step or query; touches only the colliders
  // they carry (and the bodies), nothing when nothing moved.
  void CatchUp();
  // The same for a query that never sees triggers: moved triggers wait for the next full catch-up
  // (a query that may see them, or the step).
  void CatchUpSolids();
  void CatchUpFor(QueryTriggers triggers) {
    if (triggers == QueryTriggers::Ignore) {
      CatchUpSolids();
    } else {
      CatchUp();
    }
  }
  void Step(float seconds);
  void DeliverContacts();
  void SetShuttingDown() { shuttingDown_ = true; }

  bool RayCast(const Vector3& origin, const Vector3& direction, float maxDistance, uint32_t mask,
               QueryTriggers triggers, RaycastHit& hit);
  void RayCastAll(const Vector3& origin, const Vector3& direction, float maxDistance, uint32_t mask,
                  QueryTriggers triggers, std::vector<RaycastHit>& out);
  // Collision objects whose bounds touch the box: the broadphase's, in its order, then the trees'. A
  // query that stays
  // inside the box can be given the list (`near`) instead of walking the broadphase again; it then
  // meets the same objects in the same order, as long as nothing was added, removed or moved (it
  // does not catch up: the caller did before gathering).
  void GatherNear(const btVector3& low, const btVector3& high, std::vector<btCollisionObject*>& out);
  // The nearest hit among the colliders `accept` lets through.
  bool RayCastFiltered(const Vector3& origin, const Vector3& direction, float maxDistance,
                       const std::function<bool(const ColliderRecord&)>& accept, RaycastHit& hit,
                       const std::vector<btCollisionObject*>* near = nullptr);
  // Sweeps an upright capsule from `from` to `to` (shape centres) against the colliders `accept`
  // lets through, except `self`; only surfaces the capsule runs into count.
  struct CapsuleSweepHit {
    float fraction = 1;
    Vector3 point, normal;
    ColliderRecord* record = nullptr;
    int tree = -1;
  };
  bool SweepCapsule(const btCapsuleShape& shape, const btCollisionObject* self, const Vector3& from,
                    const Vector3& to, const std::function<bool(const ColliderRecord&)>& accept,
                    CapsuleSweepHit& hit, const std::vector<btCollisionObject*>* near = nullptr);
  void OverlapSphere(const Vector3& center, float radius, uint32_t mask, QueryTriggers triggers,
                     std::vector<Collider*>& out);
  // Bullet's contact test of `probe` against the world, the trees `accept` lets through included.
  void ContactTest(btCollisionObject& probe, btCollisionWorld::ContactResultCallback& callback,
                   const std::function<bool(const ColliderRecord&)>& accept);
  void CollectStaticGeometry(StaticGeometry& out, const std::function<bool(const Collider&)>& include) const;

  // The collider behind a collision object and a child index reported with it; `tree` receives the
  // tree index (-1 when not a tree).
  ColliderRecord* Resolve(const btCollisionObject* object, int childIndex, int& tree) const;
  static bool IsBody(const btCollisionObject* object) { return object->getUserIndex2() == kBodyTag; }
  // A tree that the queries find through its terrain's grid, not the broadphase.
  static bool InTreeGrid(const btCollisionObject* object) {
    return !IsBody(object) && object->getUserIndex() >= 0 &&
           static_cast<const ColliderRecord*>(object->getUserPointer())->treeGrid;
  }
  // An object's bounds: its broadphase proxy's, or its shape's for a tree outside the broadphase.
  static void Bounds(const btCollisionObject& object, btVector3& low, btVector3& high);
  template <class Visit>
  void ForEachTreeInBox(const btVector3& low, const btVector3& high, Visit&& visit) const {
    for (const ColliderRecord* record : treeGrids_) record->treeGrid->ForEachInBox(low, high, visit);
  }
  template <class Visit>
  void ForEachTreeAlongRay(const btVector3& from, const btVector3& to, Visit&& visit) const {
    for (const ColliderRecord* record : treeGrids_) record->treeGrid->ForEachAlongRay(from, to, visit);
  }
  // Layer mask and trigger option of a query against one collider.
  static bool Accepts(const ColliderRecord& record, uint32_t mask, QueryTriggers triggers);
  void FillHit(ColliderRecord& record, int tree, const Vector3& point, const Vector3& normal, float distance,
               RaycastHit& hit) const;

  btTransform ShapePose(const ColliderRecord& record) const;
  // Wakes the dynamic bodies whose bounds touch the box.
  void WakeBodiesIn(const btVector3& min, const btVector3& max);
  Vector3 VelocityAt(const btCollisionObject& object, const btVector3& point) const;

 private:
  struct PairFilter;
  struct PairKey {
    Collider* a;
    Collider* b;
    friend bool operator==(const PairKey& x, const PairKey& y) { return x.a == y.a && x.b == y.b; }
  };
  struct PairHash {
    size_t operator()(const PairKey& k) const {
      return std::hash<const void*>()(k.a) * 31u ^ std::hash<const void*>()(k.b);
    }
  };
  struct ContactEvent {
    ContactEvent(ContactEventKind kind, Collider* a, Collider* b) : kind(kind), a(a), b(b) {}
    ContactEventKind kind;
    Ref<Collider> a;  // for trigger events: the trigger
    Ref<Collider> b;
    Vector3 point, normal, relativeVelocity;  // collisions, as side a sees them
  };

  void AddStandalone(ColliderRecord& record);
  void RemoveStandalone(ColliderRecord& record);
  void AddToBody(ColliderRecord& record, BodyRecord& body);
  void RemoveFromBody(ColliderRecord& record);
  BodyRecord* NearestBody(const Collider& collider) const;
  bool BuildShape(ColliderRecord& record);
  void PoseChanged(platform::Transform& changed) override;
  void TransformGone(platform::Transform& gone) override;
  void WatchChain(ColliderRecord& record);
  void UnwatchChain(ColliderRecord& record);
  static bool ChainIntact(const ColliderRecord& record);
  void MarkDirty(ColliderRecord& record);
  bool NearestRayHit(const Vector3& origin, const Vector3& direction, float maxDistance,
                     const std::function<bool(const ColliderRecord&)>& accept,
                     const std::vector<btCollisionObject*>* near, RaycastHit& hit);
  void SyncPoses(bool stepping, bool solidsOnly);
  void SyncCollider(ColliderRecord& record);
  void SyncBody(BodyRecord& body, bool stepping);
  void ApplyBodySettings(BodyRecord& body, bool force);
  void UpdateChildFrames(BodyRecord& body);
  void ChooseCollisionShape(BodyRecord& body);
  void RemoveRecord(ColliderRecord& record);
  static bool RootsOwnTree(const SceneObject& object);
  static bool OwnerPathIntact(const ColliderRecord& record);
  void RefreshOwner(ColliderRecord& record);
  void RefreshOwnersBelow(const SceneObject& root);
  void RefreshOwnersOf(const SceneObject& owner);
  void ReinsertObject(btCollisionObject& object);
  void ApplyLayerChanges();
  void StepWheels(float seconds);
  void WriteBack();
  void CollectContacts();
  void DropPairsOf(Collider& collider, bool reportExits);
  void DeliverTrigger(ContactEventKind kind, Collider& trigger, Collider& other);
  void DeliverCollision(const ContactEvent& event);
  btTransform BodyPose(const BodyRecord& body) const;
  void ChildFrame(const ColliderRecord& record, const BodyRecord& body, btTransform& frame) const;

  World& world_;
  btDefaultCollisionConfiguration configuration_;
  btCollisionDispatcher dispatcher_;
  btDbvtBroadphase broadphase_;
  btSequentialImpulseConstraintSolver solver_;
  btDiscreteDynamicsWorld dynamics_;
  std::unique_ptr<PairFilter> filter_;

  std::array<uint32_t, 32> layerMatrix_;
  bool pairsStale_ = false;
  bool shuttingDown_ = false;
  uint64_t poseMarker_ = 0;

  std::vector<std::unique_ptr<ColliderRecord>> colliders_;
  std::vector<std::unique_ptr<BodyRecord>> bodies_;
  std::vector<WheelCollider*> wheels_;
  std::vector<ColliderRecord*> treeGrids_;       // records whose trees have a grid
  std::vector<btCollisionObject*> treeProxies_;  // grid trees in the broadphase now

  // Watched transforms, with the records whose chain holds each; the ones whose pose changed since
  // the last sync; and the records they move, synced at the next step or query.
  struct Watch {
    std::vector<ColliderRecord*> records;
    bool moved = false;
  };
  std::unordered_map<platform::Transform*, Watch> watched_;
  std::vector<platform::Transform*> moved_;
  std::vector<ColliderRecord*> dirty_;

  std::vector<PairKey> triggerPairs_, collisionPairs_;
  std::unordered_set<PairKey, PairHash> triggerSet_, collisionSet_;
  std::vector<ContactEvent> pending_;
};

// Calls `visit(record, tree, object, shape, worldTransform)` for each collider of a collision object
// that `accept` lets through: every child of a body's compound, or the object's own shape.
template <class Accept, class Visit>
void ForEachColliderShape(btCollisionObject* object, const Accept& accept, Visit&& visit) {
  if (BulletScene::IsBody(object)) {
    auto* body = static_cast<BodyRecord*>(object->getUserPointer());
    for (size_t i = 0; i < body->children.size(); ++i)
      if (accept(*body->children[i]))
        visit(*body->children[i], -1, object, body->compound->getChildShape(static_cast<int>(i)),
              object->getWorldTransform() * body->compound->getChildTransform(static_cast<int>(i)));
    return;
  }
  auto* record = static_cast<ColliderRecord*>(object->getUserPointer());
  if (accept(*record))
    visit(*record, record->terrain ? object->getUserIndex() : -1, object, object->getCollisionShape(),
          object->getWorldTransform());
}

}  // namespace detail
}  // namespace platform
