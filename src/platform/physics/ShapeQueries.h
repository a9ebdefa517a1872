#pragma once
// Private to the physics facility's .cpp files: exact ray and capsule-sweep tests against primitive
// shapes and triangles. They are much cheaper than Bullet's general convex casts, which matters for
// shots through forests and for many character controllers.
#include <LinearMath/btTransform.h>
#include <LinearMath/btVector3.h>

namespace platform::detail {

// Closest points between segments [p1, q1] and [p2, q2].
void ClosestSegmentSegment(const btVector3& p1, const btVector3& q1, const btVector3& p2, const btVector3& q2,
                           btVector3& onFirst, btVector3& onSecond);
btVector3 ClosestPointOnTriangle(const btVector3& p, const btVector3& a, const btVector3& b,
                                 const btVector3& c);
// Closest points between segment [p, q] and triangle (a, b, c).
void ClosestSegmentTriangle(const btVector3& p, const btVector3& q, const btVector3& a, const btVector3& b,
                            const btVector3& c, btVector3& onSegment, btVector3& onTriangle);

// Rays: `direction` is unit length; `distance` receives the distance along the ray. A ray starting
// inside the shape does not hit it.
bool RaySphere(const btVector3& origin, const btVector3& direction, btScalar maxDistance,
               const btVector3& center, btScalar radius, btScalar& distance, btVector3& normal);
// A capsule around segment [a, b].
bool RayCapsule(const btVector3& origin, const btVector3& direction, btScalar maxDistance, const btVector3& a,
                const btVector3& b, btScalar radius, btScalar& distance, btVector3& normal);
bool RayBox(const btVector3& origin, const btVector3& direction, btScalar maxDistance, const btTransform& box,
            const btVector3& halfExtents, btScalar& distance, btVector3& normal);

// A capsule around segment [p, q] moving by `motion`: the fraction of the motion at first contact,
// the contact point on the obstacle and the normal pointing from the obstacle to the capsule.
// Contacts the capsule is already in and moves away from do not count.
struct SweepContact {
  btScalar fraction;
  btVector3 point;
  btVector3 normal;
};
bool SweepCapsuleSegment(const btVector3& p, const btVector3& q, btScalar radius, const btVector3& motion,
                         const btVector3& a, const btVector3& b, btScalar otherRadius, SweepContact& contact);
// `twoSided` false: only the side the triangle's normal (b - a) x (c - a) points to is solid.
bool SweepCapsuleTriangle(const btVector3& p, const btVector3& q, btScalar radius, const btVector3& motion,
                          const btVector3& a, const btVector3& b, const btVector3& c, bool twoSided,
                          SweepContact& contact);

}  // namespace platform::detail
