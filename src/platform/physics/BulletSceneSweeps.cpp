/*
 * Sweeps an upright capsule along a straight line and reports the earliest surface it meets.
 * SweepCapsule describes the motion once, collects the objects whose bounds touch the swept box,
 * and has ForEachColliderShape hand their shapes to SweepIntoShape, which picks a test by shape
 * type. The tests work in world space and give the contact as a fraction of the same motion, so
 * results from different shapes compare directly. A caller with several sweeps to make can call
 * GatherNear once for the whole region and pass that list to each sweep.
 */
#include <algorithm>
#include <utility>
#include <vector>

#include "platform/physics/BulletScene.h"
#include "platform/physics/HeightfieldShape.h"
#include "platform/physics/ShapeQueries.h"

namespace platform::detail {
namespace {

// An upright capsule about to move: its axis ends at the start, its motion, and the box that holds
// the whole sweep.
struct SweptCapsule {
  // The motion is the full displacement, not a unit direction: a contact at fraction 0.25 means
  // the capsule stops at start + motion / 4.
  btVector3 start, motion;
  // Ends of the inner axis, without the round caps; the radius is applied separately.
  btVector3 p, q;
  btScalar radius;
  btVector3 low, high;
};

// With radius 0.5, half height 0.5 along y, start (0, 1, 0) and motion (2, 0, 0), the axis runs
// from (0, 0.5, 0) to (0, 1.5, 0) and the box from (-0.5, 0, -0.5) to (2.5, 2, 0.5).
SweptCapsule DescribeSweep(const btCapsuleShape& shape, const btVector3& start, const btVector3& motion) {
  SweptCapsule sweep;
  sweep.start = start;
  sweep.motion = motion;
  sweep.radius = shape.getRadius();
  btVector3 half(0, 0, 0);
  half[shape.getUpAxis()] = shape.getHalfHeight();
  sweep.p = start - half;
  sweep.q = start + half;
  sweep.low = sweep.p;
  sweep.high = sweep.p;
  // The axis sweeps out a parallelogram, so its four corners bound it; the radius then widens the
  // box on every side.
  for (const btVector3& v : {sweep.q, sweep.p + motion, sweep.q + motion}) {
    sweep.low.setMin(v);
    sweep.high.setMax(v);
  }
  const btVector3 margin(sweep.radius, sweep.radius, sweep.radius);
  sweep.low -= margin;
  sweep.high += margin;
  return sweep;
}

// Gathers the collision objects whose bounds touch a box; the grid's trees are gathered apart.
struct Candidates : btBroadphaseAabbCallback {
  bool process(const btBroadphaseProxy* proxy) override {
    auto* object = static_cast<btCollisionObject*>(proxy->m_clientObject);
    // A grid tree near a body can have a broadphase proxy as well, so without this test GatherNear
    // would list it twice.
    if (!BulletScene::InTreeGrid(object)) found.push_back(object);
    return true;
  }
  std::vector<btCollisionObject*> found;
};

// The sweep's box in a shape's own frame, for shapes that hand out their triangles by region.
void SweptBoxIn(const btTransform& transform, const SweptCapsule& sweep, btVector3& localLow,
                btVector3& localHigh) {
  // All eight corners are needed because a rotation can make any of them the extreme one. The
  // result may be larger than the sweep, which costs some extra triangles but misses none.
  const btTransform inverse = transform.inverse();
  localLow.setValue(SIMD_INFINITY, SIMD_INFINITY, SIMD_INFINITY);
  localHigh = -localLow;
  for (int corner = 0; corner < 8; ++corner) {
    // Each bit of the index picks low or high on one axis: corner 5 (binary 101) is high x, low y,
    // high z.
    const btVector3 v((corner & 1) ? sweep.high.x() : sweep.low.x(),
                      (corner & 2) ? sweep.high.y() : sweep.low.y(),
                      (corner & 4) ? sweep.high.z() : sweep.low.z());
    const btVector3 local = inverse(v);
    localLow.setMin(local);
    localHigh.setMax(local);
  }
}

// Keeps the earliest of the contacts offered; the first one offered wins a tie.
struct EarliestContact {
  void Offer(const SweepContact& contact) {
    // Only a strictly smaller fraction replaces the best one.
    if (found && contact.fraction >= best.fraction) return;
    best = contact;
    found = true;
  }
  bool found = false;
  SweepContact best;
};

bool SweepIntoSphere(const SweptCapsule& s, const btSphereShape& sphere, const btTransform& transform,
                     SweepContact& contact) {
  const btVector3 center = transform.getOrigin();
  // A sphere is a capsule whose axis has no length, so both segment ends are its center.
  return SweepCapsuleSegment(s.p, s.q, s.radius, s.motion, center, center, sphere.getRadius(), contact);
}

bool SweepIntoCapsule(const SweptCapsule& s, const btCapsuleShape& capsule, const btTransform& transform,
                      SweepContact& contact) {
  btVector3 axis(0, 0, 0);
  axis[capsule.getUpAxis()] = capsule.getHalfHeight();
  return SweepCapsuleSegment(s.p, s.q, s.radius, s.motion, transform(-axis), transform(axis),
                             capsule.getRadius(), contact);
}

// Two triangles per face, front faces only: a back face is never met first.
bool SweepIntoBox(const SweptCapsule& s, const btBoxShape& box, const btTransform& transform,
                  SweepContact& contact) {
  // Bullet keeps a box's inner extents reduced by the collision margin; this call gives back the
  // full size.
  const btVector3 e = box.getHalfExtentsWithMargin();
  const btMatrix3x3& basis = transform.getBasis();
  EarliestContact earliest;
  for (int axis = 0; axis < 3; ++axis)
    for (btScalar side : {btScalar(1), btScalar(-1)}) {
      // n reaches from the center to the face, u and v from the face's middle to its edges.
      btVector3 n(0, 0, 0), u(0, 0, 0), v(0, 0, 0);
      n[axis] = side * e[axis];
      u[(axis + 1) % 3] = e[(axis + 1) % 3];
      v[(axis + 2) % 3] = e[(axis + 2) % 3];
      // A face is met from outside only when the motion runs against its outward normal. That
      // leaves at most one face of each opposite pair, so at most six triangles are tested.
      if ((basis * n).dot(s.motion) >= 0) continue;
      // For axis 0, u lies along y and v along z, so u x v points to +x; on the negative side the
      // swap turns it to -x. The winding matters because the triangle test below is one-sided.
      if (side < 0) std::swap(u, v);  // keep (u x v) pointing out of the box
      const btVector3 c0 = transform(n - u - v), c1 = transform(n + u - v), c2 = transform(n + u + v),
                      c3 = transform(n - u + v);
      SweepContact face;
      if (SweepCapsuleTriangle(s.p, s.q, s.radius, s.motion, c0, c1, c2, false, face)) earliest.Offer(face);
      if (SweepCapsuleTriangle(s.p, s.q, s.radius, s.motion, c0, c2, c3, false, face)) earliest.Offer(face);
    }
  if (earliest.found) contact = earliest.best;
  return earliest.found;
}

// The height field's triangles under the sweep, top sides solid.
bool SweepIntoHeightfield(const SweptCapsule& s, const HeightfieldShape& field, const btTransform& transform,
                          SweepContact& contact) {
  btVector3 localLow, localHigh;
  // The local box only selects triangles; each is turned back into world space before the test, so
  // the contact needs no conversion.
  SweptBoxIn(transform, s, localLow, localHigh);
  EarliestContact earliest;
  field.ForEachTriangle(localLow, localHigh, [&](const btVector3& a, const btVector3& b, const btVector3& c) {
    SweepContact triangle;
    if (SweepCapsuleTriangle(s.p, s.q, s.radius, s.motion, transform(a), transform(b), transform(c), false,
                             triangle))
      earliest.Offer(triangle);
  });
  if (earliest.found) contact = earliest.best;
  return earliest.found;
}

// Feeds a capsule sweep with the triangles of a mesh near it (both sides solid).
struct SweepTriangles : btTriangleCallback {
  SweepTriangles(const SweptCapsule& sweep, const btTransform& transform)
      : sweep(sweep), transform(transform) {}
  void processTriangle(btVector3* triangle, int, int) override {
    SweepContact contact;
    if (SweepCapsuleTriangle(sweep.p, sweep.q, sweep.radius, sweep.motion, transform(triangle[0]),
                             transform(triangle[1]), transform(triangle[2]), true, contact))
      earliest.Offer(contact);
  }
  // Held by reference, so the callback must not outlive the sweep it was made from.
  const SweptCapsule& sweep;
  btTransform transform;
  EarliestContact earliest;
};

bool SweepIntoMesh(const SweptCapsule& s, const btConcaveShape& mesh, const btTransform& transform,
                   SweepContact& contact) {
  btVector3 localLow, localHigh;
  SweptBoxIn(transform, s, localLow, localHigh);
  SweepTriangles triangles(s, transform);
  // Bullet passes triangles in the mesh's local frame, with the scale already applied for scaled
  // meshes, so one path serves both mesh types.
  mesh.processAllTriangles(&triangles, localLow, localHigh);
  if (triangles.earliest.found) contact = triangles.earliest.best;
  return triangles.earliest.found;
}

// Bullet's own convex sweep, for shapes without an exact test of ours.
struct FallbackSweep : btCollisionWorld::ConvexResultCallback {
  explicit FallbackSweep(const btVector3& motion) : motion(motion) {}
  btScalar addSingleResult(btCollisionWorld::LocalConvexResult& result, bool normalInWorldSpace) override {
    const btVector3 normal =
        normalInWorldSpace
            ? result.m_hitNormalLocal
            : result.m_hitCollisionObject->getWorldTransform().getBasis() * result.m_hitNormalLocal;
    // Drops surfaces the capsule slides along or moves away from: motion (0, 0, 1) against normal
    // (1, 0, 0) gives 0 and is ignored, against (0, 0, -1) it gives -1 and counts.
    if (normal.dot(motion) > -1e-4f || result.m_hitFraction >= m_closestHitFraction)
      return m_closestHitFraction;
    m_closestHitFraction = result.m_hitFraction;
    // Despite its name, m_hitPointLocal holds a world position here; only the normal may need
    // rotating.
    contact = {result.m_hitFraction, result.m_hitPointLocal, normal};
    hit = true;
    // The returned fraction limits the rest of the query, so later hits must be nearer. It starts
    // at 1, the end of the motion.
    return m_closestHitFraction;
  }
  btVector3 motion;
  bool hit = false;
  SweepContact contact;
};

bool SweepWithBullet(const SweptCapsule& s, const btCapsuleShape& capsule, btCollisionObject* object,
                     const btCollisionShape& other, const btTransform& transform, SweepContact& contact) {
  FallbackSweep sweep(s.motion);
  // Both poses have no rotation, since the capsule stays upright. Shape and transform are passed
  // apart from the object because the shape may be only one part of what the object carries.
  btCollisionWorld::objectQuerySingle(&capsule, btTransform(btQuaternion::getIdentity(), s.start),
                                      btTransform(btQuaternion::getIdentity(), s.start + s.motion), object,
                                      &other, transform, sweep, 0);
  if (sweep.hit) contact = sweep.contact;
  return sweep.hit;
}

// The earliest contact of the sweep with one collider's shape, exactly where we can.
bool SweepIntoShape(const SweptCapsule& s, const btCapsuleShape& capsule, btCollisionObject* object,
                    const btCollisionShape& other, const btTransform& transform, SweepContact& contact) {
  switch (other.getShapeType()) {
    case SPHERE_SHAPE_PROXYTYPE:
      return SweepIntoSphere(s, static_cast<const btSphereShape&>(other), transform, contact);
    case CAPSULE_SHAPE_PROXYTYPE:
      return SweepIntoCapsule(s, static_cast<const btCapsuleShape&>(other), transform, contact);
    case BOX_SHAPE_PROXYTYPE:
      return SweepIntoBox(s, static_cast<const btBoxShape&>(other), transform, contact);
    // The cast relies on HeightfieldShape being the only shape in the scene with this type;
    // Bullet's own terrain shape reports the same one.
    case TERRAIN_SHAPE_PROXYTYPE:
      return SweepIntoHeightfield(s, static_cast<const HeightfieldShape&>(other), transform, contact);
    case TRIANGLE_MESH_SHAPE_PROXYTYPE:
    case SCALED_TRIANGLE_MESH_SHAPE_PROXYTYPE:
      return SweepIntoMesh(s, static_cast<const btConcaveShape&>(other), transform, contact);
    default:
      return SweepWithBullet(s, capsule, object, other, transform, contact);
  }
}

}  // namespace

void BulletScene::GatherNear(const btVector3& low, const btVector3& high,
                             std::vector<btCollisionObject*>& out) {
  Candidates candidates;
  // The caller's vector is moved in, cleared and moved back, so its storage is reused between
  // calls and its old contents are lost.
  candidates.found = std::move(out);
  candidates.found.clear();
  broadphase_.aabbTest(low, high, candidates);
  ForEachTreeInBox(low, high, [&](btCollisionObject& tree) { candidates.found.push_back(&tree); });
  out = std::move(candidates.found);
}

void BulletScene::Bounds(const btCollisionObject& object, btVector3& low, btVector3& high) {
  if (const btBroadphaseProxy* proxy = object.getBroadphaseHandle()) {
    low = proxy->m_aabbMin;
    high = proxy->m_aabbMax;
    return;
  }
  // Grid trees away from any body have no proxy, so their box is computed from the shape.
  object.getCollisionShape()->getAabb(object.getWorldTransform(), low, high);
}

// Result is written only when a contact is found, so it means nothing after false. A list passed
// as near must cover the whole swept box: objects left out of it are not tested.
bool BulletScene::SweepCapsule(const btCapsuleShape& shape, const btCollisionObject* self,
                               const Vector3& from, const Vector3& to,
                               const std::function<bool(const ColliderRecord&)>& accept,
                               CapsuleSweepHit& result, const std::vector<btCollisionObject*>* near) {
  const btVector3 motion = ToBullet(to - from);
  // A motion shorter than 1e-7 has no usable direction and counts as meeting nothing.
  if (motion.length2() < 1e-14f) return false;
  const SweptCapsule sweep = DescribeSweep(shape, ToBullet(from), motion);
  Candidates candidates;
  if (near) {
    btVector3 low, high;
    for (btCollisionObject* object : *near) {
      Bounds(*object, low, high);
      // The list usually spans more than this one sweep, so a cheap box test comes before the
      // exact ones.
      if (TestAabbAgainstAabb2(sweep.low, sweep.high, low, high)) candidates.found.push_back(object);
    }
  } else {
    GatherNear(sweep.low, sweep.high, candidates.found);
  }

  bool found = false;
  auto sweepInto = [&](ColliderRecord& record, int tree, btCollisionObject* object,
                       const btCollisionShape* other, const btTransform& transform) {
    SweepContact contact;
    if (!SweepIntoShape(sweep, shape, object, *other, transform, contact)) return;
    // Testing found first keeps whatever fraction the caller left in result from hiding the first
    // contact.
    if (found && contact.fraction >= result.fraction) return;
    found = true;
    result.fraction = contact.fraction;
    result.point = FromBullet(contact.point);
    result.normal = FromBullet(contact.normal).Normalized();
    // The scene still owns this record; removing or rebuilding the collider destroys it, so the
    // pointer should not be kept beyond that.
    result.record = &record;
    result.tree = tree;
  };
  for (btCollisionObject* object : candidates.found)
    if (object != self) ForEachColliderShape(object, accept, sweepInto);
  return found;
}

}  // namespace platform::detail
