/*
 * Answers ray casts and sphere overlaps against the scene's colliders, and gathers triangles of
 * static ones for navigation. Both kinds of ray cast fill a RayQuery twice, first from the
 * broadphase and then from the tree grid, and FillHit turns what it kept into RaycastHit values.
 * OverlapSphere runs a temporary sphere through ContactTest, and SphereContacts uses Resolve to
 * get from a Bullet object and child index back to a collider. The scene is caught up before a
 * query, except when RayCastFiltered is handed a list of nearby objects.
 */
#include <algorithm>

#include "platform/physics/BulletScene.h"
#include "platform/physics/Collider.h"
#include "platform/physics/HeightfieldShape.h"
#include "platform/physics/ShapeQueries.h"
#include "platform/physics/StaticGeometry.h"
#include "platform/scene/SceneObject.h"

namespace platform::detail {
namespace {

// Rays longer than this are cut: beyond it float precision makes hits meaningless anyway.
constexpr float kLongestRay = 100000;

// Bullet's own ray test, for shapes without an exact test of ours (height fields, meshes, hulls).
struct FallbackRay : btCollisionWorld::RayResultCallback {
  FallbackRay() { m_flags = kExactRays; }
  // Storing and returning the fraction narrows Bullet's search, so later hits further away are
  // dropped. A local normal is turned into world space by the object's basis.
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
  // The two ends must differ, since length is a divisor; callers turn away zero directions and
  // lengths first. For a ray straight down the inverse is (large, -1, large) and the signs are (0,
  // 1, 0), which tell the broadphase which side of a box the ray meets first. As direction has
  // unit length, m_lambda_max is a plain distance.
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
    if (!BulletScene::InTreeGrid(object)) Visit(*object);  // the grid's trees come through Visit alone
    return true;
  }

  // Also the way in for objects that do not come from the broadphase: trees of the grid and the
  // caller's near list.
  void Visit(btCollisionObject& object) {
    ForEachColliderShape(
        &object, accept,
        [this](ColliderRecord& record, int tree, btCollisionObject* object, const btCollisionShape* shape,
               const btTransform& transform) { Test(record, tree, object, shape, transform); });
  }

  void Test(ColliderRecord& record, int tree, btCollisionObject* object, const btCollisionShape* shape,
            const btTransform& transform) {
    // When only the nearest hit counts, each hit shortens the ray for the shapes that follow. With
    // all set, the full length stays.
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
        // The capsule's segment runs along its up axis: with y up and a half height of 0.5 its
        // ends are (0, -0.5, 0) and (0, 0.5, 0) before the transform.
        half[capsule->getUpAxis()] = capsule->getHalfHeight();
        hit = RayCapsule(from, direction, limit, transform(-half), transform(half), capsule->getRadius(),
                         distance, normal);
        break;
      }
      case BOX_SHAPE_PROXYTYPE:
        // Bullet keeps a box's half extents reduced by the collision margin; this getter gives
        // back the full size.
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
          // The fallback ray ends at limit, not at the full length, so the fraction is scaled by
          // limit: 0.25 of 20 is a distance of 5.
          distance = ray.m_closestHitFraction * limit;
          normal = ray.normal;
        }
      }
    }
    if (!hit) return;
    if (!all) {
      // nearest starts at the full length, so without the check on best a first hit exactly at the
      // ray's end would be lost. Among equal distances the first one found stays.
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
        // Of several hits on the same collider and tree the closest survives: 7 followed by 4
        // leaves 4.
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
  // Distance of the best hit so far; it only shrinks, and stays at length when all is set.
  btScalar nearest;
  ColliderRecord* best = nullptr;
  // Stays -1 unless the hit came from a tree of a terrain.
  int bestTree = -1;
  btVector3 bestNormal{0, 1, 0};
  std::vector<Entry> entries;
};

// Collects the colliders that touch the probe, each once, however many contact points Bullet
// reports.
struct SphereContacts : btCollisionWorld::ContactResultCallback {
  SphereContacts(const BulletScene& scene, const btCollisionObject& probe, uint32_t mask,
                 QueryTriggers triggers, std::vector<Collider*>& out)
      : scene(scene), probe(probe), mask(mask), triggers(triggers), out(out) {}
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    auto* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    // A body may carry children with different layers and trigger settings, so it passes here and
    // addSingleResult judges the child that was hit.
    if (BulletScene::IsBody(object)) return true;
    return BulletScene::Accepts(*static_cast<const ColliderRecord*>(object->getUserPointer()), mask,
                                triggers);
  }
  btScalar addSingleResult(btManifoldPoint& point, const btCollisionObjectWrapper* wrap0, int, int index0,
                           const btCollisionObjectWrapper* wrap1, int, int index1) override {
    // Bullet also reports points that are still a small gap apart. A positive distance is such a
    // gap; 0 counts as touching.
    if (point.getDistance() > 0) return 0;
    // Bullet may hand over the pair in either order, and the child index must come from the side
    // that is not the probe.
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

// Finds the collider behind a Bullet object. For a body the child index selects it. A body that
// collides through its only child's own shape has no compound index to report, so an index out of
// range still means that child; with several children it gives null. For other objects the record
// hangs on the object itself, and a terrain's tree number is read from the user index.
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
  // Bit n of the mask stands for layer n: layer 3 passes a mask of 8. The & 31 keeps the shift
  // within the 32 bits, as a larger shift would be undefined.
  return (mask >> (record.collider->Object().Layer() & 31)) & 1u;
}

void BulletScene::FillHit(ColliderRecord& record, int tree, const Vector3& point, const Vector3& normal,
                          float distance, RaycastHit& hit) const {
  hit.point = point;
  // Normals get unit length here, so the shape tests may deliver them at any scale.
  hit.normal = normal.Normalized();
  hit.distance = distance;
  hit.collider = record.collider;
  hit.object = &record.collider->Object();
  hit.body = record.body ? record.body->body : nullptr;
  hit.treeIndex = tree;
}

bool BulletScene::RayCast(const Vector3& origin, const Vector3& direction, float maxDistance, uint32_t mask,
                          QueryTriggers triggers, RaycastHit& hit) {
  CatchUpFor(triggers);
  return NearestRayHit(
      origin, direction, maxDistance,
      [mask, triggers](const ColliderRecord& r) { return Accepts(r, mask, triggers); }, nullptr, hit);
}

bool BulletScene::RayCastFiltered(const Vector3& origin, const Vector3& direction, float maxDistance,
                                  const std::function<bool(const ColliderRecord&)>& accept, RaycastHit& hit,
                                  const std::vector<btCollisionObject*>* near) {
  // With a near list the scene is used as it stands, so the caller has to have brought it up to
  // date.
  if (!near) CatchUp();
  return NearestRayHit(origin, direction, maxDistance, accept, near, hit);
}

bool BulletScene::NearestRayHit(const Vector3& origin, const Vector3& direction, float maxDistance,
                                const std::function<bool(const ColliderRecord&)>& accept,
                                const std::vector<btCollisionObject*>* near, RaycastHit& hit) {
  const Vector3 unit = direction.Normalized();
  const float length = std::min(maxDistance, kLongestRay);
  // Written as !(length > 0) so that NaN is refused along with zero and negative lengths. An
  // infinite maxDistance is fine: it has become 100000 by now. On a false return hit is left
  // untouched.
  if (unit.IsZero() || !(length > 0)) return false;
  const btVector3 from = ToBullet(origin), to = ToBullet(origin + unit * length);
  // The query holds only a reference to accept, which outlives it, and so avoids copying the
  // std::function.
  RayQuery query(*this, from, to, false, std::cref(accept));
  if (near) {
    // The near list is sifted by the box around the ray: from (0, 0, 0) to (10, -2, 0) it spans
    // (0, -2, 0) to (10, 0, 0). Objects whose bounds miss it are not tested.
    btVector3 low = from, high = from, objectLow, objectHigh;
    low.setMin(to);
    high.setMax(to);
    for (btCollisionObject* object : *near) {
      Bounds(*object, objectLow, objectHigh);
      if (TestAabbAgainstAabb2(low, high, objectLow, objectHigh)) query.Visit(*object);
    }
  } else {
    broadphase_.rayTest(from, to, query);
    // RayQuery::process skips the grid's trees, so without this second walk rays would pass
    // through them.
    ForEachTreeAlongRay(from, to, [&](btCollisionObject& tree) { query.Visit(tree); });
  }
  if (!query.best) return false;
  FillHit(*query.best, query.bestTree, origin + unit * query.nearest, FromBullet(query.bestNormal),
          query.nearest, hit);
  return true;
}

// Hits come out in the order the shapes were visited, not by distance; a caller that needs them
// sorted has to do it. out is emptied before the early return, so a refused ray leaves no old hits
// behind.
void BulletScene::RayCastAll(const Vector3& origin, const Vector3& direction, float maxDistance,
                             uint32_t mask, QueryTriggers triggers, std::vector<RaycastHit>& out) {
  out.clear();
  const Vector3 unit = direction.Normalized();
  const float length = std::min(maxDistance, kLongestRay);
  if (unit.IsZero() || !(length > 0)) return;
  CatchUpFor(triggers);
  const btVector3 from = ToBullet(origin), to = ToBullet(origin + unit * length);
  RayQuery query(*this, from, to, true,
                 [mask, triggers](const ColliderRecord& r) { return Accepts(r, mask, triggers); });
  broadphase_.rayTest(from, to, query);
  ForEachTreeAlongRay(from, to, [&](btCollisionObject& tree) { query.Visit(tree); });
  out.resize(query.entries.size());
  for (size_t i = 0; i < query.entries.size(); ++i) {
    const auto& entry = query.entries[i];
    FillHit(*entry.record, entry.tree, origin + unit * entry.distance, FromBullet(entry.normal),
            entry.distance, out[i]);
  }
}

void BulletScene::OverlapSphere(const Vector3& center, float radius, uint32_t mask, QueryTriggers triggers,
                                std::vector<Collider*>& out) {
  out.clear();
  if (!(radius > 0)) return;
  CatchUpFor(triggers);
  btSphereShape sphere(radius);
  // The probe is never added to the world. It and its sphere live on the stack, which is enough
  // because the contact test finishes before this method returns.
  btCollisionObject probe;
  probe.setCollisionShape(&sphere);
  probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), ToBullet(center)));
  SphereContacts callback(*this, probe, mask, triggers, out);
  // The same filter is passed twice: the callback applies it to what the broadphase finds, the
  // function to trees from the grid.
  ContactTest(probe, callback,
              [mask, triggers](const ColliderRecord& r) { return Accepts(r, mask, triggers); });
}

void BulletScene::ContactTest(btCollisionObject& probe, btCollisionWorld::ContactResultCallback& callback,
                              const std::function<bool(const ColliderRecord&)>& accept) {
  dynamics_.contactTest(&probe, callback);
  btVector3 low, high;
  probe.getCollisionShape()->getAabb(probe.getWorldTransform(), low, high);
  // A tree with a proxy for a nearby body was met above already; the callbacks keep one of each.
  ForEachTreeInBox(low, high, [&](btCollisionObject& tree) {
    // contactPairTest does not ask the callback's needsCollision, so accept has to be checked by
    // hand before a tree is tested.
    if (!tree.getBroadphaseHandle() && accept(*static_cast<const ColliderRecord*>(tree.getUserPointer())))
      dynamics_.contactPairTest(&probe, &tree, callback);
  });
}

void BulletScene::CollectStaticGeometry(StaticGeometry& out,
                                        const std::function<bool(const Collider&)>& include) const {
  for (const auto& record : colliders_) {
    // Only colliders that stand on their own remain: those of bodies and controllers can move, and
    // triggers block nothing. An empty include lets through whatever has IncludeInNavigation set.
    if (record->body || record->trigger || record->controller || !record->object) continue;
    const Collider& collider = *record->collider;
    if (!collider.IncludeInNavigation || (include && !include(collider))) continue;
    collider.CollectTriangles(out);
  }
}

}  // namespace platform::detail
