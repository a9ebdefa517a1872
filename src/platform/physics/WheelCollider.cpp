/*
 * Models a wheel as a downward ray, a spring with damper and a tyre force limited by friction,
 * applied to the rigid body above it. In each step ProbeGround has to run before Simulate, because
 * it sets grounded_, compression_ and the contact in hit_ that Simulate turns into forces, slip
 * and spin. Simulate also takes the number of grounded wheels on the body, which can be known only
 * once its wheels have been probed. Rpm, GetGroundHit and GetWorldPose read the state left by
 * these calls.
 */
#include "platform/physics/WheelCollider.h"

#include <algorithm>
#include <cmath>

#include "platform/physics/BulletScene.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/RigidBody.h"
#include "platform/scene/Registration.h"
#include "platform/scene/SceneObject.h"

namespace platform {

QUELLAN_REGISTER(WheelCollider)

void WheelCollider::Describe(TypeInfo<WheelCollider>& t) {
  t.Field("Center", &WheelCollider::Center);
  t.Field("Radius", &WheelCollider::Radius);
  t.Field("SuspensionDistance", &WheelCollider::SuspensionDistance);
  t.Field("Spring", &WheelCollider::Spring);
  t.Field("Damper", &WheelCollider::Damper);
  t.Field("WheelMass", &WheelCollider::WheelMass);
  t.Field("Friction", &WheelCollider::Friction);
  t.Field("SidewaysStiffness", &WheelCollider::SidewaysStiffness);
}

namespace {

// Rolling resistance as a share of the load, so a coasting car slows down.
constexpr float kRollingResistance = 0.015f;

// Removes the part of the direction along the normal, leaving a unit vector in the ground plane; a
// direction parallel to the normal leaves nothing, so it is returned unchanged.
Vector3 AlongGround(const Vector3& direction, const Vector3& normal) {
  const Vector3 flat = direction - normal * Vector3::Dot(direction, normal);
  return flat.IsZero() ? direction : flat.Normalized();
}

}  // namespace

void WheelCollider::OnEnabled() { PhysicsWorld::Of(Object().OwnerWorld()).Scene().Add(*this); }

void WheelCollider::OnDisabled() {
  // Find can return null, in which case there is no scene to leave.
  if (PhysicsWorld* physics = PhysicsWorld::Find(Object().OwnerWorld())) physics->Scene().Remove(*this);
  grounded_ = false;
}

RigidBody* WheelCollider::AttachedRigidBody() const { return GetInParent<RigidBody>(); }

// Radians per second to turns per minute: 2 pi, one turn a second, gives 60.
float WheelCollider::Rpm() const { return angularVelocity_ * 60 / (2 * Mathf::kPi); }

bool WheelCollider::GetGroundHit(WheelHit& hit) const {
  if (!grounded_) return false;
  hit = hit_;
  return true;
}

void WheelCollider::GetWorldPose(Vector3& position, Quaternion& rotation) const {
  const platform::Transform& t = Transform();
  const float travel = std::max(SuspensionDistance, 0.0f);
  // Center is the fully compressed position, so the wheel hangs lower by the unused travel: 0.3 of
  // travel with 0.1 compressed puts it 0.2 below.
  position = t.TransformPoint(Center) - t.Up() * (travel - compression_);
  // The rightmost rotation applies first, so the wheel spins about its own axle and that axle is
  // then steered.
  rotation = t.Rotation() * Quaternion::AngleAxis(SteerAngle, Vector3::Up()) *
             Quaternion::AngleAxis(spinDegrees_, Vector3::Right());
}

bool WheelCollider::ProbeGround(detail::BulletScene& scene) {
  const platform::Transform& t = Transform();
  const Vector3 up = t.Up();
  const Vector3 origin = t.TransformPoint(Center);
  const float travel = std::max(SuspensionDistance, 0.0f);
  const float length = travel + std::max(Radius, 0.01f);
  RigidBody* body = AttachedRigidBody();
  const detail::BodyRecord* car = body ? body->Record() : nullptr;
  const int layer = Object().Layer();
  // The ground: solid colliders its layer collides with, except its own car.
  auto ground = [&scene, car, layer](const detail::ColliderRecord& record) {
    return !record.trigger && (!car || record.body != car) &&
           scene.LayersCollide(layer, record.collider->Object().Layer());
  };
  RaycastHit found;
  grounded_ = scene.RayCastFiltered(origin, -up, length, ground, found);
  if (!grounded_) {
    compression_ = 0;
    return false;
  }
  // With 0.3 of travel and radius 0.4 the ray is 0.7 long: a hit at 0.5 compresses by 0.2, and
  // hits nearer than 0.4 stay at 0.3.
  compression_ = Mathf::Clamp(length - found.distance, 0, travel);
  hit_.collider = found.collider;
  hit_.point = found.point;
  hit_.normal = found.normal;
  return true;
}

void WheelCollider::Simulate(detail::BulletScene&, float step, int groundedWheelsOfBody) {
  const float radius = std::max(Radius, 0.01f);
  // The inertia of a solid disc: 20 kg at radius 0.4 gives 1.6. The minimum keeps the divisions
  // below finite for a massless wheel.
  const float inertia = std::max(0.5f * WheelMass * radius * radius, 0.01f);
  RigidBody* body = AttachedRigidBody();
  detail::BodyRecord* record = body ? body->Record() : nullptr;
  const float compressionSpeed = step > 0 ? (compression_ - lastCompression_) / step : 0;
  // Stored before the early return, so airborne steps record 0 and the damper sees the full
  // compression speed on landing.
  lastCompression_ = compression_;

  if (!grounded_ || !record) {
    // Free wheel: the engine spins it up, brakes and air slow it down.
    angularVelocity_ += MotorTorque / inertia * step;
    // The added 0.5 slows a free wheel by 0.5 radians per second each second without brakes, and
    // MoveTowards stops at zero instead of reversing it.
    const float slowdown = (std::max(BrakeTorque, 0.0f) / inertia + 0.5f) * step;
    angularVelocity_ = Mathf::MoveTowards(angularVelocity_, 0, slowdown);
    spinDegrees_ = Mathf::Repeat(spinDegrees_ + angularVelocity_ * step * Mathf::kRad2Deg, 360);
    hit_.force = 0;
    hit_.forwardSlip = 0;
    hit_.sidewaysSlip = 0;
    return;
  }

  const platform::Transform& t = Transform();
  const Quaternion steered = t.Rotation() * Quaternion::AngleAxis(SteerAngle, Vector3::Up());
  const Vector3 normal = hit_.normal;
  const Vector3 forward = AlongGround(steered * Vector3::Forward(), normal);
  const Vector3 sideways = AlongGround(steered * Vector3::Right(), normal);
  hit_.forwardDir = forward;
  hit_.sidewaysDir = sideways;

  btRigidBody& rigid = *record->rigid;
  const btVector3 contact = detail::ToBullet(hit_.point);
  // Bullet takes both the velocity query and the force at a point relative to the centre of mass,
  // so a force away from it also turns the body.
  const btVector3 arm = contact - rigid.getCenterOfMassPosition();
  const Vector3 velocity = detail::FromBullet(rigid.getVelocityInLocalPoint(arm));
  const float forwardSpeed = Vector3::Dot(velocity, forward);
  const float sidewaysSpeed = Vector3::Dot(velocity, sideways);

  // The spring can push but not pull: 0.1 of compression gives 3500 N at the defaults, but
  // extending at 1 m/s takes off 4500 N, so the load is 0.
  const float load = std::max(0.0f, Spring * compression_ + Damper * compressionSpeed);
  hit_.force = load;
  const int sharing = std::max(groundedWheelsOfBody, 1);

  // Leaves before the divisions by step below, and applies no force to a kinematic body; the wheel
  // simply rolls at ground speed.
  if (record->kinematic || step <= 0) {
    angularVelocity_ = forwardSpeed / radius;
    hit_.forwardSlip = 0;
    hit_.sidewaysSlip = sidewaysSpeed;
    spinDegrees_ = Mathf::Repeat(spinDegrees_ + angularVelocity_ * step * Mathf::kRad2Deg, 360);
    return;
  }

  // Forces that would stop the contact's sliding within this step, shared by the wheels carrying the
  // body; brakes and rolling resistance never push the car backward.
  const float forwardMass =
      1 / std::max(rigid.computeImpulseDenominator(contact, detail::ToBullet(forward)), 1e-6f);
  // The inverse of the impulse denominator is the mass the body presents at the contact in that
  // direction, including its resistance to turning.
  const float sidewaysMass =
      1 / std::max(rigid.computeImpulseDenominator(contact, detail::ToBullet(sideways)), 1e-6f);
  const float stopForward = -forwardSpeed * forwardMass / step / sharing;
  // The most that brakes and rolling resistance can supply: 400 Nm at radius 0.4 with a load of
  // 4000 N gives 1000 + 60 N. If 300 N would stop the car, the clamp below uses just 300.
  const float holding = std::max(BrakeTorque, 0.0f) / radius + kRollingResistance * load;
  float longitudinal = MotorTorque / radius + Mathf::Clamp(stopForward, -holding, holding);
  float lateral = -sidewaysSpeed * sidewaysMass / step / sharing * std::max(SidewaysStiffness, 0.0f);

  const float grip = std::max(Friction, 0.0f) * load;
  const float demanded = std::sqrt(longitudinal * longitudinal + lateral * lateral);
  const bool sliding = demanded > grip;
  if (sliding) {
    // Scaling both parts alike keeps the force's direction: with a grip of 3000 N, demands of 3000
    // and 4000 make 5000, so they shrink to 1800 and 2400.
    const float scale = demanded > 0 ? grip / demanded : 0;
    longitudinal *= scale;
    lateral *= scale;
  }
  // The suspension pushes along the object's up axis, while the tyre forces lie in the plane of
  // the ground.
  const Vector3 force = t.Up() * load + forward * longitudinal + sideways * lateral;
  rigid.applyForce(detail::ToBullet(force), arm);
  // Wakes a sleeping body, which otherwise would not respond to the force.
  rigid.activate(true);

  // A gripping wheel rolls with the ground; a slipping one is spun by the drive it could not pass on.
  if (!sliding) {
    angularVelocity_ = forwardSpeed / radius;
  } else {
    const float rolling = forwardSpeed / radius;
    // Only torque the tyre did not pass on speeds the wheel up: 800 Nm against 1000 N at radius
    // 0.4 leaves 400 Nm, which at inertia 1.6 adds 5 radians per second in 0.02 s.
    const float spinUp = (MotorTorque - longitudinal * radius) / inertia * step;
    angularVelocity_ = std::abs(MotorTorque) > 0 ? angularVelocity_ + spinUp : rolling;
    // Without drive the wheel starts from rolling speed and the brake pulls it toward zero, so
    // strong braking locks it while the car still slides.
    if (BrakeTorque > 0 && MotorTorque == 0)
      angularVelocity_ = Mathf::MoveTowards(angularVelocity_, 0, BrakeTorque / inertia * step);
    if (MotorTorque == 0 && BrakeTorque <= 0) angularVelocity_ = rolling;
  }
  // Tread speed minus ground speed: positive when the wheel spins too fast, negative when it is
  // braked, zero while it grips.
  hit_.forwardSlip = angularVelocity_ * radius - forwardSpeed;
  hit_.sidewaysSlip = sidewaysSpeed;
  spinDegrees_ = Mathf::Repeat(spinDegrees_ + angularVelocity_ * step * Mathf::kRad2Deg, 360);
}

}  // namespace platform
