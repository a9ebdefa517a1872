#pragma once
// Collider: the base of every shape the physics world knows. An enabled collider on an active object
// is in the physics world; a RigidBody on its object or an ancestor makes it part of that body,
// otherwise it is static and follows its transform (moving the transform teleports it). Triggers
// report overlaps instead of colliding. Shape fields read at registration: call RefreshShape()
// after changing them at run time.
#include "platform/math/Vector3.h"
#include "platform/scene/Component.h"

class btCollisionShape;

namespace platform {

class RigidBody;
class StaticGeometry;

namespace detail {
struct ColliderRecord;
class BulletScene;
}  // namespace detail

class Collider : public Component {
  QUELLAN_COMPONENT(Collider, Component)
  static void Describe(TypeInfo<Collider>& t);

  bool IsTrigger = false;
  float Friction = 0.6f;
  float Bounciness = 0;
  // Static colliders are part of the navigation bake unless this is off.
  bool IncludeInNavigation = true;

  // The rigid body this collider belongs to, or null when static.
  RigidBody* AttachedRigidBody() const;
  bool IsInPhysicsWorld() const { return record_ != nullptr; }
  // Rebuilds the shape from the current fields (size, radius, trigger flag...).
  void RefreshShape();
  // World-space bounds of the shape as the physics world holds it; false when not registered.
  bool WorldBounds(Vector3& min, Vector3& max) const;

  void OnEnabled() override;
  void OnDisabled() override;

  // Used by the physics world. The shape in the collider's frame, sized by the object's world scale;
  // `offset` receives the shape's origin in the object's frame (already scaled). Null: no shape.
  virtual btCollisionShape* CreateShape(const Vector3& scale, bool partOfBody, Vector3& offset) const = 0;
  // World-space triangles for the navigation bake.
  virtual void CollectTriangles(StaticGeometry& out) const {}
  virtual bool IsController() const { return false; }
  virtual bool IsTerrain() const { return false; }

  detail::ColliderRecord* Record() const { return record_; }

 private:
  friend class detail::BulletScene;
  detail::ColliderRecord* record_ = nullptr;
};

}  // namespace platform
