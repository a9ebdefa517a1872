/*
 * Registers colliders, rigid bodies and wheels with the physics scene and takes them out again. A
 * solid collider under a body becomes a child shape of that body; triggers, controllers, terrain
 * and colliders without a body get a collision object of their own, and a trigger under a body is
 * also listed in its riders. NearestBody finds the body from the object hierarchy, so adding or
 * removing a body moves colliders between these forms. Components point at their records through
 * record_, while colliders_ and bodies_ own them.
 */
#include <algorithm>

#include "platform/physics/BulletScene.h"
#include "platform/physics/Collider.h"
#include "platform/physics/RigidBody.h"
#include "platform/physics/WheelCollider.h"
#include "platform/scene/SceneObject.h"

namespace platform::detail {

// The collider's own object is searched first, then its parents. A RigidBody whose record_ is null
// is passed over, so adding or removing a body steers this search by when it sets or clears that
// pointer.
BodyRecord* BulletScene::NearestBody(const Collider& collider) const {
  for (const platform::Transform* t = &collider.Transform(); t; t = t->Parent())
    for (const auto& component : t->Object().Components())
      if (component->Type().IsA(RigidBody::StaticType()))
        if (auto* record = static_cast<RigidBody*>(component.get())->record_) return record;
  return nullptr;
}

// Callers settle record.body first, because the InCompound answer goes to CreateShape. On false
// the collider stays registered, but without a child entry or collision object.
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

  WatchChain(record);
  RefreshOwner(record);
  BodyRecord* body = (record.controller || record.terrain) ? nullptr : NearestBody(collider);
  if (body && !record.trigger) {
    AddToBody(record, *body);
  } else {
    // Set before AddStandalone, which reads record.body to choose the activation state. Null for
    // controllers, terrain and colliders with no body above them.
    record.body = body;
    if (body) body->riders.push_back(&record);
    AddStandalone(record);
  }
  if (record.controller) RefreshOwnersBelow(collider.Object());
}

void BulletScene::AddStandalone(ColliderRecord& record) {
  const Collider& c = *record.collider;
  record.poseVersion = c.Transform().PoseVersion();
  if (!BuildShape(record)) return;
  auto object = std::make_unique<btCollisionObject>();
  object->setCollisionShape(record.shape.get());
  object->setWorldTransform(ShapePose(record));
  object->setUserPointer(&record);
  // RebuildTrees gives a terrain's trees the same user pointer but numbers them from 0; -1 marks
  // the collider's own object.
  object->setUserIndex(-1);
  object->setFriction(c.Friction);
  object->setRestitution(c.Bounciness);
  int flags = object->getCollisionFlags();
  if (record.trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
  // A new btCollisionObject starts out static, so that flag is cleared before the kinematic one is
  // set.
  if (record.controller)
    flags = (flags & ~btCollisionObject::CF_STATIC_OBJECT) | btCollisionObject::CF_KINEMATIC_OBJECT;
  object->setCollisionFlags(flags);
  // Bullet skips pairs whose objects are both inactive, so controllers and triggers riding on a
  // body are kept awake.
  object->setActivationState(record.controller || record.body ? DISABLE_DEACTIVATION : ISLAND_SLEEPING);
  dynamics_.addCollisionObject(object.get(), 1, -1);
  record.object = std::move(object);
  // RebuildTrees returns at once while record.object is null, so this must follow the assignment.
  if (record.terrain) RebuildTrees(record, true);
}

// Users go before what they use: tree proxies before the tree objects, the collision object out of
// the world before it is freed, and the shape last because the object points to it.
void BulletScene::RemoveStandalone(ColliderRecord& record) {
  for (auto& tree : record.trees) RemoveTree(*tree);
  std::erase(treeGrids_, &record);
  record.treeGrid.reset();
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
  // Unlinked before the rebuild, so the body's new shape is made without this child.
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
  // Copied now, since pop_back below destroys the record.
  const bool controller = record->controller;
  UnwatchChain(*record);
  RemoveRecord(*record);
  collider.record_ = nullptr;
  const size_t slot = record->slot;
  // Swapping with the last entry avoids shifting the rest: removing slot 2 of 5 moves the record
  // in slot 4 to slot 2, and its slot field must follow.
  if (slot + 1 != colliders_.size()) {
    std::swap(colliders_[slot], colliders_.back());
    colliders_[slot]->slot = slot;
  }
  colliders_.pop_back();
  if (controller) RefreshOwnersOf(collider.Object());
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
  body.owner = &rigidBody.Object();
  body.layer = rigidBody.Object().Layer();
  body.poseVersion = rigidBody.Transform().PoseVersion();
  // Must precede the loop, or NearestBody could not return this body.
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
    // AddToBody is not used here because it would rebuild the body for each collider; the loop
    // only collects children, and one RebuildBody follows.
    record->body = &body;
    record->poseVersion = c->Transform().PoseVersion();
    if (BuildShape(*record)) body.children.push_back(record);
  }
  RebuildBody(body);
  // Remove stores the velocities back in the component, so a body taken out and added again keeps
  // its motion.
  body.rigid->setLinearVelocity(ToBullet(rigidBody.velocity_));
  body.rigid->setAngularVelocity(ToBullet(rigidBody.angularVelocity_));
  RefreshOwnersBelow(rigidBody.Object());
}

void BulletScene::Remove(RigidBody& rigidBody) {
  BodyRecord* body = rigidBody.record_;
  if (!body) return;
  rigidBody.velocity_ = FromBullet(body->rigid->getLinearVelocity());
  rigidBody.angularVelocity_ = FromBullet(body->rigid->getAngularVelocity());
  // Cleared before the loops, so that NearestBody walks past this body to one further up.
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
      // Forced, because setActivationState does not replace DISABLE_DEACTIVATION once it is set.
      record->object->forceActivationState(record->body ? DISABLE_DEACTIVATION : ISLAND_SLEEPING);
      ReinsertObject(*record->object);
    }
  }
  // Frees the record, so it comes after the last use of body.
  std::erase_if(bodies_, [body](const std::unique_ptr<BodyRecord>& b) { return b.get() == body; });
  RefreshOwnersOf(rigidBody.Object());
}

// The list holds plain pointers without duplicates; a wheel must be removed before it is
// destroyed.
void BulletScene::Add(WheelCollider& wheel) {
  if (std::find(wheels_.begin(), wheels_.end(), &wheel) == wheels_.end()) wheels_.push_back(&wheel);
}

void BulletScene::Remove(WheelCollider& wheel) { std::erase(wheels_, &wheel); }

}  // namespace platform::detail
