#include "platform/physics/CharacterController.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "platform/core/Clock.h"
#include "platform/physics/BulletScene.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/scene/Registration.h"
#include "platform/scene/SceneObject.h"

namespace platform {

QUELLAN_REGISTER(CharacterController)

void CharacterController::Describe(TypeInfo<CharacterController>& t) {
  t.Field("Height", &CharacterController::Height);
  t.Field("Radius", &CharacterController::Radius);
  t.Field("Center", &CharacterController::Center);
  t.Field("SlopeLimit", &CharacterController::SlopeLimit);
  t.Field("StepOffset", &CharacterController::StepOffset);
  t.Field("SkinWidth", &CharacterController::SkinWidth);
  t.Field("MinMoveDistance", &CharacterController::MinMoveDistance);
}

namespace {

enum PassKind { kUpPass, kSidePass, kDownPass };
constexpr int kSlideIterations = 4;
// Below this a normal counts as horizontal: walls are never ground, overhangs are ceilings.
constexpr float kFlat = 0.01f;
// The probe for the surface under a ground contact: from this far above it, this far down, this
// far out from the capsule's axis.
constexpr float kGroundProbeRise = 0.1f;
constexpr float kGroundProbeLength = 0.25f;
constexpr float kGroundProbeOutward = 0.02f;

float ClampedRadius(float radius) { return std::max(radius, 0.01f); }
float CylinderLength(float height, float radius) {
  return std::max(height - 2 * ClampedRadius(radius), 0.0f);
}

// Penetrations of the capsule into solid colliders, for pushing it out.
struct Penetrations : btCollisionWorld::ContactResultCallback {
  Penetrations(const detail::BulletScene& scene, const btCollisionObject& self,
               const std::function<bool(const detail::ColliderRecord&)>& accept)
      : scene(scene), self(self), accept(accept) {}
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    auto* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    if (object == &self) return false;
    if (detail::BulletScene::IsBody(object)) return true;
    return accept(*static_cast<const detail::ColliderRecord*>(object->getUserPointer()));
  }
  btScalar addSingleResult(btManifoldPoint& point, const btCollisionObjectWrapper* wrap0, int, int index0,
                           const btCollisionObjectWrapper* wrap1, int, int index1) override {
    const btScalar depth = -point.getDistance();
    if (depth <= kOverlap) return 0;
    const bool selfFirst = wrap0->getCollisionObject() == &self;
    int tree = -1;
    const detail::ColliderRecord* other =
        scene.Resolve(selfFirst ? wrap1->getCollisionObject() : wrap0->getCollisionObject(),
                      selfFirst ? index1 : index0, tree);
    if (!other || !accept(*other)) return 0;
    if (other->collider->IsController()) {
      auto* controller = static_cast<CharacterController*>(other->collider);
      if (std::find(controllers.begin(), controllers.end(), controller) == controllers.end())
        controllers.push_back(controller);
      return 0;
    }
    if (depth <= deepest) return 0;
    deepest = depth;
    // The normal points from the second object toward the first.
    push = selfFirst ? point.m_normalWorldOnB : -point.m_normalWorldOnB;
    return 0;
  }
  const detail::BulletScene& scene;
  const btCollisionObject& self;
  const std::function<bool(const detail::ColliderRecord&)>& accept;
  static constexpr btScalar kOverlap = 1e-4f;
  btScalar deepest = kOverlap;
  btVector3 push{0, 0, 0};
  std::vector<CharacterController*> controllers;  // overlapped, not pushed out of; each once
};

}  // namespace

struct CharacterController::SweepHit {
  float distance = 0;
  Vector3 point;
  Vector3 normal;
  detail::ColliderRecord* record = nullptr;
  int tree = -1;
};

btCollisionShape* CharacterController::CreateShape(const Vector3&, bool, Vector3& offset) const {
  offset = Center;
  return new btCapsuleShape(ClampedRadius(Radius), CylinderLength(Height, Radius));
}

Vector3 CharacterController::WorldCenter() const {
  return Transform().Position() + Transform().Rotation() * Center;
}

bool CharacterController::Sweep(const Vector3& from, const Vector3& to, SweepHit& hit) const {
  detail::ColliderRecord& self = *Record();
  detail::BulletScene& scene = PhysicsWorld::Of(Object().OwnerWorld()).Scene();
  detail::BulletScene::CapsuleSweepHit found;
  if (!scene.SweepCapsule(static_cast<const btCapsuleShape&>(*self.shape), self.object.get(), from, to,
                          SolidFilter(), found, &near_))
    return false;
  hit.distance = found.fraction * Vector3::Distance(from, to);
  hit.point = found.point;
  hit.normal = found.normal;
  hit.record = found.record;
  hit.tree = found.tree;
  return true;
}

std::function<bool(const detail::ColliderRecord&)> CharacterController::SolidFilter() const {
  // What the capsule collides with: solid colliders its layer collides with, except its own tree.
  const detail::BulletScene& scene = PhysicsWorld::Of(Object().OwnerWorld()).Scene();
  const platform::Transform* owner = &Transform();
  const int layer = Object().Layer();
  const auto* passThrough = &passThrough_;
  return [&scene, owner, layer, passThrough](const detail::ColliderRecord& record) {
    if (record.trigger || !scene.LayersCollide(layer, record.collider->Object().Layer()) ||
        record.collider->Transform().IsChildOf(*owner))
      return false;
    if (!record.collider->IsController()) return true;
    for (const auto& other : *passThrough)
      if (other.Get() == record.collider) return false;
    return true;
  };
}

Vector3 CharacterController::SurfaceBelow(const Vector3& contact, const Vector3& contactNormal,
                                          const Vector3& center) const {
  // Probe a little outward from the capsule's axis: on a step's edge that lands on the step's top.
  Vector3 outward(contact.x - center.x, 0, contact.z - center.z);
  outward = outward.Normalized() * kGroundProbeOutward;
  const Vector3 from = contact + outward + Vector3(0, kGroundProbeRise, 0);
  RaycastHit hit;
  if (!PhysicsWorld::Of(Object().OwnerWorld())
           .Scene()
           .RayCastFiltered(from, Vector3::Down(), kGroundProbeLength, SolidFilter(), hit, &near_))
    return contactNormal;
  return hit.normal.y > 0 ? hit.normal : contactNormal;
}

Vector3 CharacterController::SlidePass(Vector3 position, const Vector3& motion, int kind,
                                       CollisionFlags& flags, float& travelled,
                                       std::vector<ControllerHit>& hits, Vector3& groundNormal,
                                       bool& hitSomething) {
  const float walkableY = std::cos(Mathf::Clamp(SlopeLimit, 0, 90) * Mathf::kDeg2Rad);
  const float skin = std::max(SkinWidth, 0.0001f);
  hitSomething = false;
  Vector3 remaining = motion;
  for (int i = 0; i < kSlideIterations; ++i) {
    const float length = remaining.Magnitude();
    if (length < 1e-6f) break;
    const Vector3 direction = remaining / length;
    SweepHit hit;
    if (!Sweep(position, position + direction * (length + skin), hit)) {
      position += remaining;
      travelled += length;
      break;
    }
    // Back off so the gap to the surface, measured along its normal, is the skin width.
    const float facing = std::max(-Vector3::Dot(hit.normal, direction), 0.1f);
    const float move = Mathf::Clamp(hit.distance - skin / facing, 0, length);
    position += direction * move;
    travelled += move;
    hitSomething = true;
    if (hit.distance < 1e-5f) checkPenetration_ = true;  // started touching: maybe inside
    hits.push_back({hit.record->collider, &hit.record->collider->Object(), hit.point, hit.normal,
                    moveDirection_, travelled, hit.tree});

    if (kind == kUpPass) break;
    if (kind == kDownPass) {
      // Standing: no sliding here (steep ground is the caller's to slide down). The ground's own
      // normal, not the contact's, tells a step's edge from a slope.
      flags = flags | CollisionFlags::Below;
      const Vector3 surface = SurfaceBelow(hit.point, hit.normal, position);
      groundContactY_ = std::max(groundContactY_, hit.point.y);
      hits.back().normal = surface;
      if (surface.y > groundNormal.y) groundNormal = surface;
      break;
    }
    // A walkable normal high up the capsule is the rounded edge of a step too tall to climb.
    const bool walkable =
        hit.normal.y > walkableY && hit.normal.y > kFlat && hit.point.y <= walkableContactLimit_;
    flags = flags | (walkable                ? CollisionFlags::Below
                     : hit.normal.y < -kFlat ? CollisionFlags::Above
                                             : CollisionFlags::Sides);
    if (walkable && hit.normal.y > groundNormal.y) groundNormal = hit.normal;

    Vector3 plane = hit.normal;
    if (!walkable) {
      // Too steep to climb: slide along it as along a wall, never up it.
      plane.y = 0;
      plane = plane.Normalized();
      if (plane.IsZero()) break;
    }
    remaining = Vector3::ProjectOnPlane(direction * (length - move), plane);
    if (Vector3::Dot(remaining, motion) <= 0) break;  // would turn back into the corner
  }
  return position;
}

CollisionFlags CharacterController::MoveOnce(Vector3& position, const Vector3& offset, float stepUp,
                                             std::vector<ControllerHit>& hits, Vector3& groundNormal) {
  CollisionFlags flags = CollisionFlags::None;
  float travelled = 0;
  bool hit = false;
  const float rise = std::max(offset.y, 0.0f);
  const float fall = std::max(-offset.y, 0.0f);
  const float bottom = position.y - std::max(Height * 0.5f, ClampedRadius(Radius));
  walkableContactLimit_ = bottom + std::max(StepOffset, 0.0f) + std::max(SkinWidth, 0.0f) + rise;
  groundContactY_ = -Mathf::kInfinity;

  float lifted = 0;
  if (rise + stepUp > 0) {
    const float before = position.y;
    const size_t count = hits.size();
    position =
        SlidePass(position, Vector3(0, rise + stepUp, 0), kUpPass, flags, travelled, hits, groundNormal, hit);
    lifted = position.y - before;
    if (hit && lifted < rise - 1e-5f) {
      flags = flags | CollisionFlags::Above;
    } else {
      hits.resize(count);  // only the step probe met the ceiling: not a contact of the move
    }
  }
  const float stepped = std::max(0.0f, lifted - rise);

  const Vector3 horizontal(offset.x, 0, offset.z);
  if (!horizontal.IsZero())
    position = SlidePass(position, horizontal, kSidePass, flags, travelled, hits, groundNormal, hit);

  const float down = stepped + fall;
  if (down > 0)
    position =
        SlidePass(position, Vector3(0, -down, 0), kDownPass, flags, travelled, hits, groundNormal, hit);
  return flags;
}

void CharacterController::RefreshCapsule() {
  detail::ColliderRecord& record = *Record();
  auto* capsule = static_cast<btCapsuleShape*>(record.shape.get());
  const float radius = ClampedRadius(Radius), cylinder = CylinderLength(Height, Radius);
  if (capsule->getRadius() == radius && capsule->getHalfHeight() * 2 == cylinder && record.offset == Center)
    return;
  record.shape = std::make_unique<btCapsuleShape>(radius, cylinder);
  record.object->setCollisionShape(record.shape.get());
  record.offset = Center;
  Place(WorldCenter());
  checkPenetration_ = true;
}

void CharacterController::Place(const Vector3& shapeCenter) {
  detail::ColliderRecord& record = *Record();
  detail::BulletScene& scene = PhysicsWorld::Of(Object().OwnerWorld()).Scene();
  platform::Transform& t = Transform();
  const Vector3 position = shapeCenter - t.Rotation() * Center;
  if (position != t.Position()) t.SetPosition(position);
  record.poseVersion = t.PoseVersion();
  record.object->setWorldTransform(btTransform(btQuaternion::getIdentity(), detail::ToBullet(shapeCenter)));
  scene.Dynamics().updateSingleAabb(record.object.get());
}

void CharacterController::Depenetrate() {
  checkPenetration_ = false;
  detail::ColliderRecord& record = *Record();
  detail::BulletScene& scene = PhysicsWorld::Of(Object().OwnerWorld()).Scene();
  Vector3 center = WorldCenter();
  const auto accept = SolidFilter();
  for (int i = 0; i < 4; ++i) {
    Penetrations found(scene, *record.object, accept);
    scene.ContactTest(*record.object, found, accept);
    // The filter already passes through the ones known, so these are new.
    for (CharacterController* other : found.controllers) passThrough_.emplace_back(other);
    if (found.push.isZero()) break;
    center += detail::FromBullet(found.push) * (found.deepest + 0.001f);
    record.object->setWorldTransform(btTransform(btQuaternion::getIdentity(), detail::ToBullet(center)));
    scene.Dynamics().updateSingleAabb(record.object.get());
  }
  Place(center);
}

void CharacterController::GatherNear(const Vector3& start, const Vector3& offset, float stepUp) {
  // How far the move's sweeps can reach from the start: the lift, the sideways travel (which a slope
  // may turn up or down), the drop, the skin beyond each sweep, and the ground probes below contacts.
  const float skin = std::max(SkinWidth, 0.0001f);
  const float sideways = Vector3(offset.x, 0, offset.z).Magnitude();
  const float across = sideways + skin + kGroundProbeOutward;
  const float up = std::max(offset.y, 0.0f) + stepUp + sideways + skin + kGroundProbeRise;
  const float down = std::max(-offset.y, 0.0f) + sideways + skin + kGroundProbeLength - kGroundProbeRise;
  const float radius = ClampedRadius(Radius), halfHeight = 0.5f * CylinderLength(Height, Radius) + radius;
  const btVector3 center = detail::ToBullet(start);
  PhysicsWorld::Of(Object().OwnerWorld())
      .Scene()
      .GatherNear(center - btVector3(radius + across, halfHeight + down, radius + across),
                  center + btVector3(radius + across, halfHeight + up, radius + across), near_);
}

bool CharacterController::Overlaps(const CharacterController& other) const {
  // Both are upright capsules: the distance of their axis segments against the radii.
  const Vector3 a = WorldCenter(), b = other.WorldCenter();
  const float reach = ClampedRadius(Radius) + ClampedRadius(other.Radius);
  const float axes = 0.5f * (CylinderLength(Height, Radius) + CylinderLength(other.Height, other.Radius));
  const float gap = std::max(std::abs(a.y - b.y) - axes, 0.0f);
  const float across = Vector3(a.x - b.x, 0, a.z - b.z).Magnitude();
  return across * across + gap * gap < reach * reach;
}

CollisionFlags CharacterController::Move(const Vector3& offset) {
  if (!Record() || !Record()->object) return CollisionFlags::None;
  if (!(offset.SqrMagnitude() >= MinMoveDistance * MinMoveDistance) || offset.IsZero()) {
    velocity_ = Vector3::Zero();
    return flags_;
  }
  // See what moved, and where we were put; the capsule never meets triggers.
  PhysicsWorld::Of(Object().OwnerWorld()).Scene().CatchUpSolids();
  RefreshCapsule();
  std::erase_if(passThrough_, [this](const Ref<CharacterController>& other) {
    return !other || other.Get() == this || !Overlaps(*other);
  });
  if (checkPenetration_) Depenetrate();

  const Vector3 start = WorldCenter();
  moveDirection_ = offset.Normalized();
  const float walkableY = std::cos(Mathf::Clamp(SlopeLimit, 0, 90) * Mathf::kDeg2Rad);
  const bool sideways = offset.x != 0 || offset.z != 0;
  const float stepUp = IsGrounded() && sideways ? Mathf::Clamp(StepOffset, 0, Height) : 0;
  // Nothing in the scene moves until the capsule is placed: one broadphase walk serves the move.
  GatherNear(start, offset, stepUp);

  std::vector<ControllerHit> hits;
  Vector3 groundNormal;
  Vector3 position = start;
  CollisionFlags flags = MoveOnce(position, offset, stepUp, hits, groundNormal);
  // Stepping must not carry the capsule up a slope it could not walk, nor onto a ledge higher than
  // the step offset (resting on its edge): then move without the step.
  const bool steepClimb =
      groundNormal.y <= walkableY && position.y > start.y + std::max(offset.y, 0.0f) + 1e-4f;
  if (stepUp > 0 && HasFlag(flags, CollisionFlags::Below) &&
      (steepClimb || groundContactY_ > walkableContactLimit_)) {
    hits.clear();
    groundNormal = Vector3::Zero();
    position = start;
    flags = MoveOnce(position, offset, 0, hits, groundNormal);
  }

  near_.clear();
  Place(position);
  flags_ = flags;
  const float seconds = Clock::FrameTime();
  velocity_ = seconds > 0 ? (position - start) / seconds : Vector3::Zero();

  if (!hits.empty()) {
    std::vector<Ref<Component>> receivers;
    for (const auto& c : Object().Components()) receivers.emplace_back(c.get());
    for (const ControllerHit& hit : hits)
      for (const auto& receiver : receivers)
        if (Component* c = receiver.Get(); c && !c->IsDestroying()) c->OnControllerHit(hit);
  }
  return flags;
}

}  // namespace platform
