/*
 * Declares a class of static functions with no state of its own, so there is no object to create
 * or keep. Queries share the same trailing options, a layer mask and a trigger choice, and differ
 * in what they return.
 */
#pragma once
// Physics: the static face of the current World's PhysicsWorld for game code.
#include <cstdint>
#include <vector>

#include "platform/math/Mathf.h"
#include "platform/math/Vector3.h"
#include "platform/physics/RaycastHit.h"

namespace platform {

class Physics {
 public:
  // Bit n of layerMask selects layer n. The default clears bit 2, giving 0xFFFFFFFB, so a caller
  // passing its own mask must clear that bit too if such volumes should stay out.
  static bool RayCast(const Vector3& origin, const Vector3& direction, RaycastHit& hit,
                      float maxDistance = Mathf::kInfinity, uint32_t layerMask = kDefaultQueryMask,
                      QueryTriggers triggers = QueryTriggers::Collide);
  // Chosen when the third argument is a distance or absent, for callers needing just a yes or no.
  static bool RayCast(const Vector3& origin, const Vector3& direction, float maxDistance = Mathf::kInfinity,
                      uint32_t layerMask = kDefaultQueryMask,
                      QueryTriggers triggers = QueryTriggers::Collide);
  static std::vector<RaycastHit> RayCastAll(const Vector3& origin, const Vector3& direction,
                                            float maxDistance = Mathf::kInfinity,
                                            uint32_t layerMask = kDefaultQueryMask,
                                            QueryTriggers triggers = QueryTriggers::Collide);
  static std::vector<Collider*> OverlapSphere(const Vector3& center, float radius,
                                              uint32_t layerMask = kDefaultQueryMask,
                                              QueryTriggers triggers = QueryTriggers::Collide);
  static Vector3 Gravity();
  static void SetGravity(const Vector3& gravity);
  static void SetLayerCollision(int layerA, int layerB, bool collide);
  static bool LayersCollide(int layerA, int layerB);
  static void SyncTransforms();
};

}  // namespace platform
