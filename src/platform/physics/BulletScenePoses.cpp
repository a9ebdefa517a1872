#include "platform/core/World.h"
#include "platform/physics/BulletScene.h"
#include "platform/physics/CharacterController.h"
#include "platform/physics/Collider.h"
#include "platform/physics/RigidBody.h"
#include "platform/scene/SceneObject.h"

namespace platform::detail {
namespace {

struct WakeCallback : btBroadphaseAabbCallback {
  bool process(const btBroadphaseProxy* proxy) override {
    auto* object = static_cast<btCollisionObject*>(proxy->m_clientObject);
    if (BulletScene::IsBody(object) && !object->isStaticOrKinematicObject()) object->activate(true);
    return true;
  }
};

}  // namespace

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
    if (!OwnerPathIntact(record)) RefreshOwner(record);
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

}  // namespace platform::detail
