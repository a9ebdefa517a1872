#pragma once
// CharacterController: an upright capsule that moves only when told to, with collide-and-slide.
// Move(offset) lifts the capsule by StepOffset (when grounded and moving sideways), slides it along
// what it meets, then sets it down again; slopes steeper than SlopeLimit stop it like walls. It keeps
// SkinWidth away from surfaces. Every contact of a move reaches OnControllerHit on the components of
// its own object after the move (for the ground below, the normal is the ground surface's, so the
// rounded edge of a step reads as the step's top). It is also a collider: rays hit it and triggers report it.
// Rigid bodies collide with it but it does not push them. Two characters that overlap (spawned on
// one spot) do not push each other apart, which would make their owners chase each other over the
// network; each walks out freely, and they block each other again once apart. Height, Radius and Center may
// change at run time (they apply at the next Move); the capsule ignores the object's rotation and scale.
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/physics/Collider.h"
#include "platform/physics/ControllerHit.h"
#include "platform/scene/Ref.h"

class btCollisionObject;

namespace platform {

enum class CollisionFlags : uint8_t { None = 0, Sides = 1, Above = 2, Below = 4 };
constexpr CollisionFlags operator|(CollisionFlags a, CollisionFlags b) {
  return static_cast<CollisionFlags>(static_cast<uint8_t>(a) | static_cast<uint8_t>(b));
}
constexpr CollisionFlags operator&(CollisionFlags a, CollisionFlags b) {
  return static_cast<CollisionFlags>(static_cast<uint8_t>(a) & static_cast<uint8_t>(b));
}
constexpr bool HasFlag(CollisionFlags flags, CollisionFlags flag) {
  return (flags & flag) != CollisionFlags::None;
}

class CharacterController : public Collider {
  QUELLAN_COMPONENT(CharacterController, Collider)
  static void Describe(TypeInfo<CharacterController>& t);

  float Height = 2;
  float Radius = 0.5f;
  Vector3 Center;
  float SlopeLimit = 45;  // degrees
  float StepOffset = 0.3f;
  float SkinWidth = 0.08f;
  float MinMoveDistance = 0.001f;

  // Moves the capsule by `offset` (world space, metres) and reports which sides it touched.
  CollisionFlags Move(const Vector3& offset);
  // The speed of the last Move: its travel divided by the frame time it ran in.
  Vector3 Velocity() const { return velocity_; }
  bool IsGrounded() const { return HasFlag(flags_, CollisionFlags::Below); }
  CollisionFlags Flags() const { return flags_; }
  // Shape centre in world space.
  Vector3 WorldCenter() const;

  btCollisionShape* CreateShape(const Vector3& scale, bool partOfBody, Vector3& offset) const override;
  bool IsController() const override { return true; }

  // Called by the physics world when the transform was set from outside (a teleport).
  void Teleported() { checkPenetration_ = true; }
  // Applies Height, Radius and Center; the physics world calls it before each step.
  void RefreshCapsule();

 private:
  struct SweepHit;
  bool Sweep(const Vector3& from, const Vector3& to, SweepHit& hit) const;
  std::function<bool(const detail::ColliderRecord&)> SolidFilter() const;
  Vector3 SlidePass(Vector3 position, const Vector3& motion, int kind, CollisionFlags& flags,
                    float& travelled, std::vector<ControllerHit>& hits, Vector3& groundNormal,
                    bool& hitSomething);
  CollisionFlags MoveOnce(Vector3& position, const Vector3& offset, float stepUp,
                          std::vector<ControllerHit>& hits, Vector3& groundNormal);
  Vector3 SurfaceBelow(const Vector3& contact, const Vector3& contactNormal, const Vector3& center) const;
  void Depenetrate();
  void GatherNear(const Vector3& start, const Vector3& offset, float stepUp);
  bool Overlaps(const CharacterController& other) const;
  void Place(const Vector3& shapeCenter);

  Vector3 velocity_;
  CollisionFlags flags_ = CollisionFlags::None;
  Vector3 moveDirection_;
  bool checkPenetration_ = true;
  float walkableContactLimit_ = 0;  // world height above which side contacts are never ground
  float groundContactY_ = 0;        // highest ground contact of the move's down pass
  std::vector<Ref<CharacterController>> passThrough_;  // overlapping characters it walks out of
  // What the current move's sweeps and ground probes can meet, gathered once at its start.
  std::vector<btCollisionObject*> near_;
};

}  // namespace platform
