#pragma once
// What a physics query reports, and the options every query takes. Pointers in a hit are valid for
// the frame of the query: colliders and objects are destroyed only at a frame's end.
#include <cstdint>

#include "platform/math/Vector3.h"

namespace platform {

class Collider;
class RigidBody;
class SceneObject;

// Content puts volumes that shots must pass through on this layer; default queries skip it.
constexpr int kIgnoreQueriesLayer = 2;
constexpr uint32_t kAllLayers = 0xFFFFFFFFu;
constexpr uint32_t kDefaultQueryMask = kAllLayers & ~(1u << kIgnoreQueriesLayer);

// Whether a query reports trigger volumes. Queries hit them unless asked not to.
enum class QueryTriggers { Collide, Ignore };

struct RaycastHit {
  Vector3 point;
  Vector3 normal;
  float distance = 0;
  Collider* collider = nullptr;
  SceneObject* object = nullptr;  // the collider's object
  RigidBody* body = nullptr;      // the rigid body the collider belongs to, if any
  int treeIndex = -1;             // the terrain tree struck (collider is then the TerrainCollider)
};

}  // namespace platform
