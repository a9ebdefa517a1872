/*
 * Answers ray and capsule-sweep tests with closed formulas and short iterations, keeping no state
 * between calls. The closest-point functions are the base: the sweeps hand them to Advance, which
 * moves the capsule's core segment along the motion until the gap to the obstacle equals the
 * radii. The ray tests solve directly for the entry distance. Outputs are meaningful only when a
 * test returns true.
 */
#include "platform/physics/ShapeQueries.h"

#include <algorithm>
#include <cmath>

namespace platform::detail {
namespace {

// Gap at which two shapes count as touching. Advance approaches contact from outside and may never
// reach exactly zero, so it needs this margin to finish.
constexpr btScalar kContactTolerance = 1e-4f;
constexpr int kMaxAdvances = 32;

btScalar Clamp01(btScalar x) { return x < 0 ? 0 : (x > 1 ? 1 : x); }

// Conservative advancement on the distance between two convex shapes moving apart by a linear
// motion. That distance is a convex function of time, so stepping to where its tangent reaches zero
// never passes the first contact.
template <class Closest>
bool Advance(const btVector3& motion, btScalar radii, const btVector3& fallbackNormal, Closest closest,
             SweepContact& contact) {
  // A fraction of the motion, from 0 at the start to 1 at the end, not a distance.
  btScalar t = 0;
  btVector3 onMoving, onStatic;
  for (int i = 0; i < kMaxAdvances; ++i) {
    closest(t, onMoving, onStatic);
    const btVector3 gap = onMoving - onStatic;
    const btScalar length = gap.length();
    const btScalar distance = length - radii;
    // When the cores meet, the gap has no usable direction, and dividing by its length would blow
    // up.
    const btVector3 normal = length > 1e-6f ? gap / length : fallbackNormal;
    if (distance <= kContactTolerance) {
      if (normal.dot(motion) >= 0) return false;  // touching, but moving away
      contact = {t, onStatic, normal};
      return true;
    }
    // Approach per whole motion along the normal. With a gap of 2 and a motion of 4 straight at
    // the obstacle, t grows by 2 / 4 = 0.5.
    const btScalar closing = -normal.dot(motion);
    // Not approaching now means never approaching, because the distance is convex over time; it
    // also keeps the division below from a zero divisor.
    if (closing <= 1e-9f) return false;
    t += distance / closing;
    if (t > 1) return false;
  }
  // Slow convergence only happens when grazing: the contact is no further than where we stopped.
  closest(t, onMoving, onStatic);
  const btVector3 gap = onMoving - onStatic;
  const btScalar length = gap.length();
  contact = {t, onStatic, length > 1e-6f ? gap / length : fallbackNormal};
  return contact.normal.dot(motion) < 0;
}

}  // namespace

void ClosestSegmentSegment(const btVector3& p1, const btVector3& q1, const btVector3& p2, const btVector3& q2,
                           btVector3& onFirst, btVector3& onSecond) {
  const btVector3 d1 = q1 - p1, d2 = q2 - p2, r = p1 - p2;
  const btScalar a = d1.dot(d1), e = d2.dot(d2), f = d2.dot(r);
  btScalar s, t;
  // Squared lengths near zero mark segments that are really points. They are handled apart because
  // the general formulas divide by a and e.
  if (a <= 1e-12f && e <= 1e-12f) {
    onFirst = p1;
    onSecond = p2;
    return;
  }
  if (a <= 1e-12f) {
    s = 0;
    t = Clamp01(f / e);
  } else {
    const btScalar c = d1.dot(r);
    if (e <= 1e-12f) {
      t = 0;
      s = Clamp01(-c / a);
    } else {
      const btScalar b = d1.dot(d2);
      const btScalar denominator = a * e - b * b;
      // Solves for the nearest point on the first infinite line, then limits it to the segment.
      // Parallel lines have a denominator near zero and many equally near points, so the start of
      // the first is used.
      s = denominator > 1e-12f ? Clamp01((b * f - c * e) / denominator) : 0;
      t = (b * s + f) / e;
      // Limiting t moves the second point, so s must be solved again for that end. For
      // (0,0,0)-(2,0,0) and (3,1,0)-(3,5,0), s is limited from 1.5 to 1, t comes out as -0.25 and
      // becomes 0, and the closest points are (2,0,0) and (3,1,0).
      if (t < 0) {
        t = 0;
        s = Clamp01(-c / a);
      } else if (t > 1) {
        t = 1;
        s = Clamp01((b - c) / a);
      }
    }
  }
  onFirst = p1 + d1 * s;
  onSecond = p2 + d2 * t;
}

btVector3 ClosestPointOnTriangle(const btVector3& p, const btVector3& a, const btVector3& b,
                                 const btVector3& c) {
  // Finds which region of the triangle p lies over, testing corners and edges before the face. The
  // order matters: the final formula holds only once the outside regions are ruled out.
  const btVector3 ab = b - a, ac = c - a, ap = p - a;
  const btScalar d1 = ab.dot(ap), d2 = ac.dot(ap);
  if (d1 <= 0 && d2 <= 0) return a;
  const btVector3 bp = p - b;
  const btScalar d3 = ab.dot(bp), d4 = ac.dot(bp);
  if (d3 >= 0 && d4 <= d3) return b;
  const btScalar vc = d1 * d4 - d3 * d2;
  // d1 - d3 equals the squared length of ab, so the quotient is the fraction of the way from a to
  // b.
  if (vc <= 0 && d1 >= 0 && d3 <= 0) return a + ab * (d1 / (d1 - d3));
  const btVector3 cp = p - c;
  const btScalar d5 = ab.dot(cp), d6 = ac.dot(cp);
  if (d6 >= 0 && d5 <= d6) return c;
  const btScalar vb = d5 * d2 - d1 * d6;
  if (vb <= 0 && d2 >= 0 && d6 <= 0) return a + ac * (d2 / (d2 - d6));
  const btScalar va = d3 * d6 - d5 * d4;
  if (va <= 0 && (d4 - d3) >= 0 && (d5 - d6) >= 0) return b + (c - b) * ((d4 - d3) / ((d4 - d3) + (d5 - d6)));
  // va, vb and vc are the unscaled weights of the corners. For a (0,0,0), b (4,0,0), c (0,4,0) and
  // p (1,1,5) they are 128, 64 and 64, so the result is a quarter of ab plus a quarter of ac,
  // (1,1,0).
  const btScalar denominator = 1 / (va + vb + vc);
  return a + ab * (vb * denominator) + ac * (vc * denominator);
}

void ClosestSegmentTriangle(const btVector3& p, const btVector3& q, const btVector3& a, const btVector3& b,
                            const btVector3& c, btVector3& onSegment, btVector3& onTriangle) {
  // A segment crossing the triangle touches it.
  const btVector3 normal = (b - a).cross(c - a);
  const btScalar dp = normal.dot(p - a), dq = normal.dot(q - a);
  // Ends on opposite sides of the plane, or on it. With dp 3 and dq -1 the crossing lies 3/4 of
  // the way from p to q. A segment lying in the plane has no single crossing, so p is tried
  // instead.
  if ((dp <= 0 && dq >= 0) || (dp >= 0 && dq <= 0)) {
    const btScalar span = dp - dq;
    const btVector3 crossing = std::fabs(span) > 1e-12f ? p + (q - p) * (dp / span) : p;
    const btVector3 onPlane = ClosestPointOnTriangle(crossing, a, b, c);
    // The crossing is inside the triangle exactly when it is its own closest point, within
    // rounding.
    if ((onPlane - crossing).length2() < 1e-12f) {
      onSegment = crossing;
      onTriangle = crossing;
      return;
    }
  }
  btScalar best = SIMD_INFINITY;
  auto consider = [&](const btVector3& s, const btVector3& t) {
    const btScalar d = (s - t).length2();
    if (d < best) {
      best = d;
      onSegment = s;
      onTriangle = t;
    }
  };
  // Without a crossing, the minimum lies at a segment end or on a triangle edge, so these two
  // candidates and the three edges below cover it.
  consider(p, ClosestPointOnTriangle(p, a, b, c));
  consider(q, ClosestPointOnTriangle(q, a, b, c));
  const btVector3* corners[3] = {&a, &b, &c};
  for (int i = 0; i < 3; ++i) {
    btVector3 s, t;
    ClosestSegmentSegment(p, q, *corners[i], *corners[(i + 1) % 3], s, t);
    consider(s, t);
  }
}

bool RaySphere(const btVector3& origin, const btVector3& direction, btScalar maxDistance,
               const btVector3& center, btScalar radius, btScalar& distance, btVector3& normal) {
  const btVector3 m = origin - center;
  const btScalar c = m.dot(m) - radius * radius;
  if (c <= 0) return false;  // starts inside
  const btScalar b = m.dot(direction);
  if (b > 0) return false;  // pointing away
  // With a unit direction the quadratic is t*t + 2*b*t + c = 0, and the smaller root is the entry.
  // From 5 away, aimed at the centre of a sphere of radius 1, b is -5 and c is 24, giving t = 5 -
  // 1 = 4.
  const btScalar discriminant = b * b - c;
  if (discriminant < 0) return false;
  const btScalar t = -b - std::sqrt(discriminant);
  if (t > maxDistance) return false;
  distance = std::max(t, btScalar(0));
  normal = (origin + direction * distance - center) / radius;
  return true;
}

bool RayCapsule(const btVector3& origin, const btVector3& direction, btScalar maxDistance, const btVector3& a,
                const btVector3& b, btScalar radius, btScalar& distance, btVector3& normal) {
  const btVector3 axis = b - a;
  const btScalar length2 = axis.length2();
  if (length2 < 1e-12f) return RaySphere(origin, direction, maxDistance, a, radius, distance, normal);
  // Inside: nearer the axis segment than the radius.
  {
    const btScalar along = Clamp01((origin - a).dot(axis) / length2);
    if ((origin - (a + axis * along)).length2() <= radius * radius) return false;
  }
  // The infinite cylinder first, then the end spheres.
  const btScalar length = std::sqrt(length2);
  const btVector3 unit = axis / length;
  const btVector3 m = origin - a;
  // Removing the parts along the axis turns the cylinder into a circle test in the plane across
  // it.
  const btVector3 dPerp = direction - unit * direction.dot(unit);
  const btVector3 mPerp = m - unit * m.dot(unit);
  const btScalar qa = dPerp.dot(dPerp), qb = mPerp.dot(dPerp), qc = mPerp.dot(mPerp) - radius * radius;
  btScalar best = SIMD_INFINITY;
  btVector3 bestNormal{0, 1, 0};
  // A ray parallel to the axis cannot enter through the side, so qa near zero leaves just the end
  // spheres.
  if (qa > 1e-12f) {
    const btScalar discriminant = qb * qb - qa * qc;
    if (discriminant >= 0) {
      const btScalar t = (-qb - std::sqrt(discriminant)) / qa;
      const btScalar along = (m + direction * t).dot(unit);
      // Side hits beyond either end belong to the infinite cylinder, not the capsule; the spheres
      // decide there.
      if (t >= 0 && along >= 0 && along <= length) {
        best = t;
        const btVector3 hit = origin + direction * t;
        bestNormal = (hit - (a + unit * along)) / radius;
      }
    }
  }
  for (const btVector3* end : {&a, &b}) {
    btScalar t;
    btVector3 n;
    if (RaySphere(origin, direction, maxDistance, *end, radius, t, n) && t < best) {
      best = t;
      bestNormal = n;
    }
  }
  // The spheres have already applied maxDistance; the side hit has not.
  if (best > maxDistance) return false;
  distance = best;
  normal = bestNormal;
  return true;
}

bool RayBox(const btVector3& origin, const btVector3& direction, btScalar maxDistance, const btTransform& box,
            const btVector3& halfExtents, btScalar& distance, btVector3& normal) {
  // In the box's own axes its faces are axis-aligned. The rotation keeps lengths, so distances
  // found here hold in world space too.
  const btVector3 o = box.invXform(origin);
  const btVector3 d = box.getBasis().transpose() * direction;
  // The ray is in the box while it is between all three pairs of faces, so the latest entry and
  // the earliest exit bound the hit.
  btScalar enter = 0, leave = maxDistance;
  int enterAxis = -1;
  btScalar enterSign = 0;
  bool inside = true;
  for (int i = 0; i < 3; ++i) {
    if (o[i] < -halfExtents[i] || o[i] > halfExtents[i]) inside = false;
    if (std::fabs(d[i]) < 1e-12f) {
      if (o[i] < -halfExtents[i] || o[i] > halfExtents[i]) return false;
      continue;
    }
    const btScalar inverse = 1 / d[i];
    btScalar t1 = (-halfExtents[i] - o[i]) * inverse, t2 = (halfExtents[i] - o[i]) * inverse;
    // The entry face is the one towards the ray's start. From -5 along +x with half extent 1, t1
    // is 4 and t2 is 6, and the normal is -x; travelling the other way swaps them and flips the
    // sign.
    btScalar sign = -1;
    if (t1 > t2) {
      std::swap(t1, t2);
      sign = 1;
    }
    if (t1 > enter) {
      enter = t1;
      enterAxis = i;
      enterSign = sign;
    }
    leave = std::min(leave, t2);
    if (enter > leave) return false;
  }
  if (inside || enterAxis < 0) return false;
  btVector3 local(0, 0, 0);
  local[enterAxis] = enterSign;
  distance = enter;
  normal = box.getBasis() * local;
  return true;
}

bool SweepCapsuleSegment(const btVector3& p, const btVector3& q, btScalar radius, const btVector3& motion,
                         const btVector3& a, const btVector3& b, btScalar otherRadius,
                         SweepContact& contact) {
  // Two thick capsules meet when their core segments are as close as the sum of the radii, so the
  // sweep works on bare segments.
  const bool hit = Advance(
      motion, radius + otherRadius, -motion.normalized(),
      [&](btScalar t, btVector3& onMoving, btVector3& onStatic) {
        const btVector3 shift = motion * t;
        ClosestSegmentSegment(p + shift, q + shift, a, b, onMoving, onStatic);
      },
      contact);
  if (hit) contact.point += contact.normal * otherRadius;  // on the other capsule's surface, not its axis
  return hit;
}

bool SweepCapsuleTriangle(const btVector3& p, const btVector3& q, btScalar radius, const btVector3& motion,
                          const btVector3& a, const btVector3& b, const btVector3& c, bool twoSided,
                          SweepContact& contact) {
  btVector3 faceNormal = (b - a).cross(c - a);
  const btScalar area = faceNormal.length();
  // A triangle with almost no area has no reliable normal and is skipped before the division.
  if (area < 1e-12f) return false;
  faceNormal /= area;
  const btScalar facing = faceNormal.dot(motion);
  if (!twoSided) {
    if (facing >= 0) return false;  // only its front can be met
    // Already behind it (deep below a height field, say): not a contact.
    if (faceNormal.dot(p - a) < -radius && faceNormal.dot(q - a) < -radius) return false;
  }
  // Used when the core segment itself touches the triangle. It is turned against the motion, so a
  // two-sided triangle met from behind still yields a normal facing the capsule.
  const btVector3 fallback = facing <= 0 ? faceNormal : -faceNormal;
  return Advance(
      motion, radius, fallback,
      [&](btScalar t, btVector3& onMoving, btVector3& onStatic) {
        const btVector3 shift = motion * t;
        ClosestSegmentTriangle(p + shift, q + shift, a, b, c, onMoving, onStatic);
      },
      contact);
}

}  // namespace platform::detail
