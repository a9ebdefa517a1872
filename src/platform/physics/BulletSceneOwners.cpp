// Which object tree each collider belongs to. The pair filter rejects pairs within one tree, so a
// character's hit-boxes never meet its own capsule in the narrowphase. Owners are found when a
// collider, body or controller registers or leaves, and again when a parent on the way changes;
// never per pair.
#include "platform/physics/BulletScene.h"
#include "platform/physics/CharacterController.h"
#include "platform/physics/RigidBody.h"
#include "platform/scene/SceneObject.h"

namespace platform::detail {

bool BulletScene::RootsOwnTree(const SceneObject& object) {
  for (const auto& component : object.Components()) {
    const TypeRecord& type = component->Type();
    if (type.IsA(RigidBody::StaticType())) {
      if (static_cast<const RigidBody*>(component.get())->record_) return true;
    } else if (type.IsA(CharacterController::StaticType())) {
      if (static_cast<const Collider*>(component.get())->record_) return true;
    }
  }
  return false;
}

bool BulletScene::OwnerPathIntact(const ColliderRecord& record) {
  // Each step is checked before the next one is read: a transform that left the chain may be gone.
  const auto& path = record.ownerPath;
  for (size_t i = 0; i + 1 < path.size(); ++i)
    if (path[i]->Parent() != path[i + 1]) return false;
  return record.owner || path.empty() || !path.back()->Parent();
}

void BulletScene::RefreshOwner(ColliderRecord& record) {
  record.ownerPath.clear();
  const SceneObject* owner = nullptr;
  for (const platform::Transform* t = &record.collider->Transform(); t; t = t->Parent()) {
    record.ownerPath.push_back(t);
    if (RootsOwnTree(t->Object())) {
      owner = &t->Object();
      break;
    }
  }
  if (owner == record.owner) return;
  record.owner = owner;
  // Pairs already in the cache were let through under the old owner.
  if (record.object) ReinsertObject(*record.object);
  for (auto& tree : record.trees) ReinsertObject(*tree);
}

void BulletScene::RefreshOwnersBelow(const SceneObject& root) {
  for (Collider* collider : root.GetAllInChildren<Collider>(true))
    if (collider->record_) RefreshOwner(*collider->record_);
}

void BulletScene::RefreshOwnersOf(const SceneObject& owner) {
  if (shuttingDown_) return;
  for (auto& record : colliders_)
    if (record->owner == &owner) RefreshOwner(*record);
}

}  // namespace platform::detail
