/*
 * Keeps transforms and Bullet's poses in step, in both directions. PoseChanged merely notes a
 * watched transform; SyncPoses later spreads the note to the collider records below it and
 * SyncCollider moves their Bullet objects, while WriteBack copies simulated poses to the
 * transforms. Each record watches its transform and all parents, since a move of any of them moves
 * the collider. Pose versions stored on the records tell moves made elsewhere from those WriteBack
 * made itself.
 */
#include "platform/core/World.h"
#include "platform/physics/BulletScene.h"
#include "platform/physics/CharacterController.h"
#include "platform/physics/Collider.h"
#include "platform/physics/RigidBody.h"
#include "platform/scene/SceneObject.h"

namespace platform::detail {
namespace {

// Bullet's broadphase keeps moving proxies' bounds this much larger; waking looks as far.
constexpr btScalar kBroadphaseMargin = 0.05f;

}  // namespace

// Terrain ignores rotation altogether, while a controller turns its offset but not its shape. With
// offset (1, 0, 0) and the object turned 180 degrees about y, a controller sits at position + (-1,
// 0, 0), a terrain still at position + (1, 0, 0).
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
  // Only dynamic bodies wake, and they are few: a look at each beats a walk of the broadphase, which
  // holds every tree of the terrain.
  const btVector3 margin(kBroadphaseMargin, kBroadphaseMargin, kBroadphaseMargin);
  for (auto& body : bodies_) {
    btRigidBody& rigid = *body->rigid;
    const btBroadphaseProxy* proxy = rigid.getBroadphaseHandle();
    // A body without a proxy is not in the world and has no bounds to compare.
    if (!proxy || rigid.isStaticOrKinematicObject()) continue;
    if (TestAabbAgainstAabb2(min, max, proxy->m_aabbMin - margin, proxy->m_aabbMax + margin))
      rigid.activate(true);
  }
}

// Does no more than queue, as it can run many times between syncs. The moved flag keeps a
// transform from entering moved_ twice.
void BulletScene::PoseChanged(platform::Transform& changed) {
  auto found = watched_.find(&changed);
  if (found == watched_.end() || found->second.moved) return;
  found->second.moved = true;
  moved_.push_back(&changed);
}

void BulletScene::TransformGone(platform::Transform& gone) {
  auto found = watched_.find(&gone);
  if (found == watched_.end()) return;
  // A collider still watching it was moved out from under it: its chain is found again.
  for (ColliderRecord* record : found->second.records) {
    std::erase(record->chain, &gone);
    MarkDirty(*record);
  }
  // SyncPoses looks up each entry of moved_ with at(), so a transform must leave moved_ together
  // with its watch.
  if (found->second.moved) std::erase(moved_, &gone);
  watched_.erase(found);
}

// Appends to the chain, so the chain must be empty: SyncCollider calls UnwatchChain first.
// Colliders under a common parent share that parent's Watch.
void BulletScene::WatchChain(ColliderRecord& record) {
  for (platform::Transform* t = &record.collider->Transform(); t; t = t->Parent()) {
    record.chain.push_back(t);
    watched_[t].records.push_back(&record);
    t->SetPoseWatcher(this);
  }
}

void BulletScene::UnwatchChain(ColliderRecord& record) {
  for (platform::Transform* t : record.chain) {
    auto found = watched_.find(t);
    if (found == watched_.end()) continue;
    std::erase(found->second.records, &record);
    // Other colliders may still depend on this transform; the watcher is taken off with the last
    // record.
    if (!found->second.records.empty()) continue;
    if (found->second.moved) std::erase(moved_, t);
    t->SetPoseWatcher(nullptr);
    watched_.erase(found);
  }
  record.chain.clear();
  if (record.dirty) std::erase(dirty_, &record);
  record.dirty = false;
}

// Walks up from the collider's own transform and stops at the first wrong link. The last check
// catches a former root that was given a parent: the links of hand, arm, root still match, but
// root now has a parent and the chain is too short.
bool BulletScene::ChainIntact(const ColliderRecord& record) {
  const auto& chain = record.chain;
  if (chain.empty() || chain.front() != &record.collider->Transform()) return false;
  for (size_t i = 0; i + 1 < chain.size(); ++i)
    if (chain[i]->Parent() != chain[i + 1]) return false;
  return !chain.back()->Parent();
}

void BulletScene::MarkDirty(ColliderRecord& record) {
  if (record.dirty) return;
  record.dirty = true;
  dirty_.push_back(&record);
}

void BulletScene::CatchUp() {
  // Pose versions come from one counter: if none was drawn since the last sync, nothing moved.
  if (world_.PoseVersion() == poseMarker_ && dirty_.empty()) return;
  SyncPoses(false, false);
}

// Triggers put off by an earlier solids-only sync stay in dirty_ and do not start a sync here;
// CatchUp does look at dirty_ and brings them up to date.
void BulletScene::CatchUpSolids() {
  if (world_.PoseVersion() == poseMarker_) return;
  SyncPoses(false, true);
}

// A changed layer changes which pairs may meet, but pairs already cached passed the filter under
// the old one, so the objects are reinserted. This runs just when stepping: queries read the layer
// from the object in Accepts.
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

void BulletScene::SyncPoses(bool stepping, bool solidsOnly) {
  if (stepping) {
    ApplyLayerChanges();
    for (auto& record : colliders_)
      if (record->controller && record->object)
        static_cast<CharacterController&>(*record->collider).RefreshCapsule();
  }
  for (size_t i = 0; i < bodies_.size(); ++i) SyncBody(*bodies_[i], stepping);
  for (platform::Transform* t : moved_) {
    Watch& watch = watched_.at(t);
    watch.moved = false;
    for (ColliderRecord* record : watch.records) MarkDirty(*record);
  }
  moved_.clear();
  // Taken out first, so that triggers put off below land in a fresh list instead of the one being
  // walked. They keep their dirty flag, which stops MarkDirty from adding them again.
  std::vector<ColliderRecord*> dirty = std::move(dirty_);
  dirty_.clear();
  for (ColliderRecord* record : dirty) {
    if (solidsOnly && record->trigger) {
      dirty_.push_back(record);
      continue;
    }
    record->dirty = false;
    SyncCollider(*record);
  }
  // SyncCollider just flags the body, so a compound with five moved children has its frames
  // updated once.
  for (auto& body : bodies_)
    if (body->compoundDirty) UpdateChildFrames(*body);
  // Read last, so that versions drawn during the sync itself do not start another one.
  poseMarker_ = world_.PoseVersion();
}

void BulletScene::SyncCollider(ColliderRecord& record) {
  Collider& collider = *record.collider;
  if (!ChainIntact(record)) {
    UnwatchChain(record);
    WatchChain(record);
  }
  const uint64_t version = collider.Transform().PoseVersion();
  // Equal after WriteBack, which stores the new version: a pose that came from Bullet is not sent
  // back as a move.
  if (version == record.poseVersion) return;
  record.poseVersion = version;
  if (!OwnerPathIntact(record)) RefreshOwner(record);
  if (record.InCompound()) {
    record.body->compoundDirty = true;
    return;
  }
  if (!record.object) return;
  if (record.controller) {
    // An upright capsule only turned in place has not been put anywhere new.
    const btTransform pose = ShapePose(record);
    if (pose.getOrigin() == record.object->getWorldTransform().getOrigin()) return;
    record.object->setWorldTransform(pose);
    dynamics_.updateSingleAabb(record.object.get());
    static_cast<CharacterController&>(collider).Teleported();
    return;
  }
  const btBroadphaseProxy* proxy = record.object->getBroadphaseHandle();
  // Copied now, because updateSingleAabb overwrites the proxy's bounds and the old place is needed
  // for waking below.
  const btVector3 oldMin = proxy->m_aabbMin, oldMax = proxy->m_aabbMax;
  if (!record.terrain && AbsScale(collider.Transform().LossyScale()) != record.scale) {
    // The object still points at the old shape, so it is kept alive until the new one is set, and
    // put back if BuildShape fails.
    std::unique_ptr<btCollisionShape> old = std::move(record.shape);
    if (BuildShape(record)) {
      record.object->setCollisionShape(record.shape.get());
    } else {
      record.shape = std::move(old);
    }
  }
  record.object->setWorldTransform(ShapePose(record));
  dynamics_.updateSingleAabb(record.object.get());
  if (record.terrain) RebuildTrees(record, true);
  if (!record.body) {
    const btBroadphaseProxy* moved = record.object->getBroadphaseHandle();
    // Covers the old and the new place: a body resting on a collider that moves from x 0..1 to
    // 5..6 has to wake and fall, and so must one hit at the new place.
    btVector3 low = oldMin, high = oldMax;
    low.setMin(moved->m_aabbMin);
    high.setMax(moved->m_aabbMax);
    WakeBodiesIn(low, high);
  }
}

void BulletScene::WriteBack() {
  for (auto& owned : bodies_) {
    BodyRecord& body = *owned;
    btRigidBody& rigid = *body.rigid;
    // A sleeping body has not moved; skipping it draws no new pose version.
    if (body.kinematic || !rigid.isActive()) continue;
    const btTransform& pose = rigid.getWorldTransform();
    const Quaternion rotation = FromBullet(pose.getRotation()).Normalized();
    // Bullet's origin is the centre of mass. With centerOfMass (0, 1, 0), no rotation and the
    // rigid body at (0, 5, 0), the object goes to (0, 4, 0).
    const Vector3 position = FromBullet(pose.getOrigin()) - rotation * body.centerOfMass;
    platform::Transform& t = body.body->Transform();
    t.SetPositionAndRotation(position, rotation);
    body.poseVersion = t.PoseVersion();
    for (ColliderRecord* child : body.children)
      child->poseVersion = child->collider->Transform().PoseVersion();
    // Riders have Bullet objects of their own, which do not follow the rigid body. With the
    // version stored, SyncCollider will skip them, so they must be moved here.
    for (ColliderRecord* rider : body.riders) {
      rider->poseVersion = rider->collider->Transform().PoseVersion();
      if (!rider->object) continue;
      rider->object->setWorldTransform(ShapePose(*rider));
      dynamics_.updateSingleAabb(rider->object.get());
    }
  }
}

}  // namespace platform::detail
