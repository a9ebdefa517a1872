#include <algorithm>

#include "platform/physics/BulletScene.h"
#include "platform/physics/Terrain.h"
#include "platform/physics/TerrainCollider.h"

namespace platform::detail {

namespace {

// How much further than a body's bounds (and the way it travels in a step) the trees it might touch
// are looked for.
constexpr btScalar kTreeReach = 1;

}  // namespace

// Trees join the broadphase alone, not the dynamics world's list of objects: they never move, and
// the world walks that list several times per step.
void BulletScene::AddTree(btCollisionObject& tree) {
  btVector3 min, max;
  tree.getCollisionShape()->getAabb(tree.getWorldTransform(), min, max);
  tree.setBroadphaseHandle(broadphase_.createProxy(min, max, tree.getCollisionShape()->getShapeType(), &tree,
                                                   1, -1, &dispatcher_));
}

void BulletScene::RemoveTree(btCollisionObject& tree) {
  btBroadphaseProxy* proxy = tree.getBroadphaseHandle();
  if (!proxy) return;
  std::erase(treeProxies_, &tree);
  broadphase_.getOverlappingPairCache()->cleanProxyFromPairs(proxy, &dispatcher_);
  broadphase_.destroyProxy(proxy, &dispatcher_);
  tree.setBroadphaseHandle(nullptr);
}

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
  for (size_t i = head; i < objects.size() - tail; ++i) RemoveTree(*objects[i]);
  // A solid terrain's trees are found through its grid; a trigger terrain's stay in the broadphase,
  // where they meet whatever moves.
  const bool gridded = !record.trigger;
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
    if (!gridded) AddTree(*object);
    result.push_back(std::move(object));
  }
  for (size_t i = objects.size() - tail; i < objects.size(); ++i) result.push_back(std::move(objects[i]));
  for (size_t i = head; i < result.size(); ++i) result[i]->setUserIndex(static_cast<int>(i));
  objects = std::move(result);
  built = wanted;
  std::erase(treeGrids_, &record);
  record.treeGrid.reset();
  if (gridded) {
    // Kept trees keep the proxies a nearby body gave them; new ones get theirs at the next step.
    record.treeGrid = std::make_unique<TreeGrid>(objects);
    treeGrids_.push_back(&record);
  } else if (middle.size() > 256) {
    broadphase_.optimize();  // thousands inserted one by one leave a poor tree for rays
  }
}

void BulletScene::ProxyTreesNearBodies(float seconds) {
  if (treeGrids_.empty()) return;
  std::vector<btCollisionObject*> wanted;
  auto near = [&](const btCollisionObject& object, const btVector3& travel) {
    const btBroadphaseProxy* proxy = object.getBroadphaseHandle();
    if (!proxy) return;
    const btVector3 reach = travel + btVector3(kTreeReach, kTreeReach, kTreeReach);
    ForEachTreeInBox(proxy->m_aabbMin - reach, proxy->m_aabbMax + reach,
                     [&](btCollisionObject& tree) { wanted.push_back(&tree); });
  };
  for (const auto& body : bodies_) {
    const btVector3 travel = body->rigid->getLinearVelocity().absolute() * seconds;
    near(*body->rigid, travel);
    for (const ColliderRecord* rider : body->riders)
      if (rider->object) near(*rider->object, travel);
  }
  std::sort(wanted.begin(), wanted.end());
  wanted.erase(std::unique(wanted.begin(), wanted.end()), wanted.end());
  for (btCollisionObject* tree : std::vector<btCollisionObject*>(treeProxies_))
    if (!std::binary_search(wanted.begin(), wanted.end(), tree)) RemoveTree(*tree);
  for (btCollisionObject* tree : wanted)
    if (!tree->getBroadphaseHandle()) {
      AddTree(*tree);
      treeProxies_.push_back(tree);
    }
}

}  // namespace platform::detail
