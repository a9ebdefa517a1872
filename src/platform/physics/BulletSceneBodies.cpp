/*
 * Turns a body and its attached colliders into one Bullet rigid body with a compound shape, and
 * keeps the two in step afterwards. RebuildBody measures the children, settles the centre of mass,
 * builds the compound and forces all settings through ApplyBodySettings, which otherwise pushes
 * only values that differ from the copies in the BodyRecord. SyncBody carries a moved transform
 * into Bullet, and UpdateChildFrames shifts children inside the existing compound. Bullet puts a
 * body's origin at its centre of mass, so poses and child frames are offset by centerOfMass before
 * Bullet sees them.
 */
#include <algorithm>
#include <cmath>

#include "platform/physics/BulletScene.h"
#include "platform/physics/Collider.h"
#include "platform/physics/RigidBody.h"
#include "platform/scene/SceneObject.h"

namespace platform::detail {

// The offset is turned with the body before it is added: at position (10, 0, 0) without rotation,
// a centerOfMass of (0, 1, 0) gives the origin (10, 1, 0).
btTransform BulletScene::BodyPose(const BodyRecord& body) const {
  const platform::Transform& t = body.body->Transform();
  const Quaternion rotation = t.Rotation();
  return btTransform(ToBullet(rotation), ToBullet(t.Position() + rotation * body.centerOfMass));
}

// The frame is relative to the transform's own pose, not to the centre of mass, because
// RebuildBody needs the frames to work that centre out. Callers subtract centerOfMass themselves.
void BulletScene::ChildFrame(const ColliderRecord& record, const BodyRecord& body, btTransform& frame) const {
  const platform::Transform& t = body.body->Transform();
  const btTransform bodyFrame(ToBullet(t.Rotation()), ToBullet(t.Position()));
  frame = bodyFrame.inverse() * ShapePose(record);
}

void BulletScene::RebuildBody(BodyRecord& body) {
  const bool inWorld = body.rigid && body.rigid->isInWorld();
  if (inWorld) dynamics_.removeRigidBody(body.rigid.get());

  std::vector<btTransform> frames(body.children.size());
  Vector3 weighted;
  float volume = 0;
  for (size_t i = 0; i < body.children.size(); ++i) {
    ColliderRecord& child = *body.children[i];
    // childIndex has to match the order in which the second loop adds the shapes, since Resolve
    // uses Bullet's child index to look into body.children.
    child.childIndex = static_cast<int>(i);
    ChildFrame(child, body, frames[i]);
    btVector3 min, max;
    child.shape->getAabb(frames[i], min, max);
    const btVector3 extent = max - min;
    // Each child weighs as much as its bounding box holds: volumes 1 at x = 0 and 3 at x = 4 put
    // the centre at x = 3. The floor gives a flat shape some weight, so volume is zero only
    // without children.
    const float v = std::max(extent.x() * extent.y() * extent.z(), 1e-9f);
    weighted += FromBullet((min + max) * 0.5f) * v;
    volume += v;
  }
  if (body.body->automaticCenterOfMass_) {
    body.centerOfMass = volume > 0 ? weighted / volume : Vector3::Zero();
    body.body->centerOfMass_ = body.centerOfMass;
  } else {
    body.centerOfMass = body.body->centerOfMass_;
  }
  auto compound = std::make_unique<btCompoundShape>(true, static_cast<int>(body.children.size()));
  for (size_t i = 0; i < body.children.size(); ++i) {
    frames[i].setOrigin(frames[i].getOrigin() - ToBullet(body.centerOfMass));
    compound->addChildShape(frames[i], body.children[i]->shape.get());
  }

  if (!body.rigid) {
    // Mass 1 and the missing inertia are placeholders until the forced ApplyBodySettings below.
    // The user pointer holds the record's address, so the record must not move while the rigid
    // body lives.
    btRigidBody::btRigidBodyConstructionInfo info(1, nullptr, compound.get());
    body.rigid = std::make_unique<btRigidBody>(info);
    body.rigid->setUserPointer(&body);
    body.rigid->setUserIndex(-1);
    body.rigid->setUserIndex2(kBodyTag);
    body.rigid->setSleepingThresholds(0.1f, 0.1f);
  } else {
    // The new compound is installed before the move below destroys the old one.
    body.rigid->setCollisionShape(compound.get());
  }
  body.compound = std::move(compound);
  if (!body.children.empty()) {
    const Collider& first = *body.children.front()->collider;
    body.rigid->setFriction(first.Friction);
    body.rigid->setRestitution(first.Bounciness);
  }
  const btTransform pose = BodyPose(body);
  body.rigid->setWorldTransform(pose);
  // Both poses are set, so that a rebuild does not look like movement between two steps.
  body.rigid->setInterpolationWorldTransform(pose);
  body.poseVersion = body.body->Transform().PoseVersion();
  ApplyBodySettings(body, true);
  // An explicit group and mask keep Bullet from picking narrower ones for a kinematic body.
  dynamics_.addRigidBody(body.rigid.get(), 1, -1);
  if (!body.kinematic && body.useGravity) body.rigid->setGravity(dynamics_.getGravity());
  body.rigid->activate(true);
  body.compoundDirty = false;
}

void BulletScene::ApplyBodySettings(BodyRecord& body, bool force) {
  RigidBody& rb = *body.body;
  btRigidBody& rigid = *body.rigid;
  const bool kinematicChanged = force || rb.IsKinematic != body.kinematic;
  // Under force RebuildBody has already taken the body out and adds it back itself; otherwise a
  // switch of IsKinematic is made outside the world.
  const bool reinsert = kinematicChanged && !force && rigid.isInWorld();
  if (reinsert) dynamics_.removeRigidBody(&rigid);
  if (kinematicChanged) {
    body.kinematic = rb.IsKinematic;
    int flags = rigid.getCollisionFlags() & ~btCollisionObject::CF_STATIC_OBJECT;
    flags = body.kinematic ? (flags | btCollisionObject::CF_KINEMATIC_OBJECT)
                           : (flags & ~btCollisionObject::CF_KINEMATIC_OBJECT);
    rigid.setCollisionFlags(flags);
    // Plain setActivationState cannot leave DISABLE_DEACTIVATION, so a body turning dynamic again
    // needs the forced call.
    rigid.forceActivationState(body.kinematic ? DISABLE_DEACTIVATION : ACTIVE_TAG);
    rigid.setDeactivationTime(0);
  }
  if (kinematicChanged || rb.Mass != body.mass) {
    body.mass = rb.Mass;
    // Bullet reads mass 0 as immovable. That is wanted for a kinematic body, while a dynamic one
    // with Mass 0 gets 0.0001 and still moves.
    const btScalar mass = body.kinematic ? 0 : std::max(rb.Mass, 1e-4f);
    btVector3 inertia(0, 0, 0);
    if (mass > 0) {
      if (body.compound->getNumChildShapes() > 0) {
        body.compound->calculateLocalInertia(mass, inertia);
      } else {
        // An empty compound has no extent to derive inertia from, and zero inertia would stop
        // torque from turning the body. Mass 2 gives 0.2 on each axis.
        inertia.setValue(mass * 0.1f, mass * 0.1f, mass * 0.1f);
      }
    }
    rigid.setMassProps(mass, inertia);
    rigid.updateInertiaTensor();
  }
  // Negative drag counts as 0. Drag 1 gives a damping of about 0.63, which leaves 37% of the speed
  // after one second.
  if (force || rb.Drag != body.drag || rb.AngularDrag != body.angularDrag) {
    body.drag = rb.Drag;
    body.angularDrag = rb.AngularDrag;
    // Per-second drag d keeps exp(-d) of the speed each second; Bullet damps by (1 - damping)^t.
    rigid.setDamping(1 - std::exp(-std::max(rb.Drag, 0.0f)), 1 - std::exp(-std::max(rb.AngularDrag, 0.0f)));
  }
  const bool gravityChanged = kinematicChanged || rb.UseGravity != body.useGravity;
  if (gravityChanged) {
    body.useGravity = rb.UseGravity;
    if (body.useGravity) {
      rigid.setFlags(rigid.getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
      rigid.setGravity(dynamics_.getGravity());
    } else {
      // The flag keeps addRigidBody from handing world gravity back when the body is inserted
      // again.
      rigid.setFlags(rigid.getFlags() | BT_DISABLE_WORLD_GRAVITY);
      rigid.setGravity(btVector3(0, 0, 0));
    }
  }
  if (force || rb.FreezeRotation != body.freezeRotation) {
    body.freezeRotation = rb.FreezeRotation;
    rigid.setAngularFactor(body.freezeRotation ? 0 : 1);
    // A zero angular factor only blocks new spin, so the present spin is cleared as well.
    if (body.freezeRotation) rigid.setAngularVelocity(btVector3(0, 0, 0));
  }
  if (force || rb.ContinuousCollision != body.continuous) {
    body.continuous = rb.ContinuousCollision;
    btScalar threshold = 0;
    if (body.continuous && body.compound->getNumChildShapes() > 0) {
      btVector3 min, max;
      body.compound->getAabb(btTransform::getIdentity(), min, max);
      const btVector3 extent = max - min;
      // A threshold of 0 turns continuous collision off. A compound of 2 by 1 by 0.4 gets 0.2, and
      // a swept sphere of radius 0.18.
      threshold = std::max(btScalar(0.01f), 0.5f * std::min({extent.x(), extent.y(), extent.z()}));
    }
    rigid.setCcdMotionThreshold(threshold);
    rigid.setCcdSweptSphereRadius(threshold * 0.9f);
    ChooseCollisionShape(body);
  }
  if (reinsert) {
    dynamics_.addRigidBody(&rigid, 1, -1);
    if (!body.kinematic && body.useGravity) rigid.setGravity(dynamics_.getGravity());
    rigid.activate(true);
  }
}

void BulletScene::UpdateChildFrames(BodyRecord& body) {
  body.compoundDirty = false;
  for (ColliderRecord* child : body.children)
    if (AbsScale(child->collider->Transform().LossyScale()) != child->scale) {
      // Scale is part of the shapes themselves, so one changed child has all shapes built anew. A
      // move alone takes the path below and leaves centerOfMass as it is.
      for (ColliderRecord* c : body.children) BuildShape(*c);
      RebuildBody(body);
      return;
    }
  for (size_t i = 0; i < body.children.size(); ++i) {
    btTransform frame;
    ChildFrame(*body.children[i], body, frame);
    frame.setOrigin(frame.getOrigin() - ToBullet(body.centerOfMass));
    body.compound->updateChildTransform(static_cast<int>(i), frame, false);
  }
  body.compound->recalculateLocalAabb();
  // A lone child may have moved off or onto the centre, which decides whether its own shape can
  // stand in for the compound.
  ChooseCollisionShape(body);
  if (body.rigid->isInWorld()) dynamics_.updateSingleAabb(body.rigid.get());
}

// Bullet sweeps only a convex shape for continuous collision, never a compound: a continuous body
// of one collider at its centre collides through that collider's own shape, or a fast grenade
// passes through a slope. The compound stays for the bookkeeping (inertia, child frames).
void BulletScene::ChooseCollisionShape(BodyRecord& body) {
  btCollisionShape* shape = body.compound.get();
  if (body.continuous && body.children.size() == 1 && body.children.front()->shape->isConvex()) {
    const btTransform& frame = body.compound->getChildTransform(0);
    const btQuaternion turn = frame.getRotation();
    // The child's shape will sit exactly at the body's pose, so its frame must be the identity.
    // Both w = 1 and w = -1 mean no rotation.
    if (frame.getOrigin().length2() < 1e-10f && std::abs(std::abs(turn.getW()) - 1) < 1e-6f)
      shape = body.children.front()->shape.get();
  }
  btRigidBody& rigid = *body.rigid;
  if (rigid.getCollisionShape() == shape) return;
  rigid.setCollisionShape(shape);
  // Cached pairs hold collision algorithms chosen for the old shape type; cleaning them makes
  // Bullet choose again.
  if (rigid.isInWorld() && rigid.getBroadphaseHandle())
    dynamics_.getBroadphase()->getOverlappingPairCache()->cleanProxyFromPairs(rigid.getBroadphaseHandle(),
                                                                              dynamics_.getDispatcher());
}

void BulletScene::SyncBody(BodyRecord& body, bool stepping) {
  RigidBody& rb = *body.body;
  btRigidBody& rigid = *body.rigid;
  // Settings and layer are taken over only for a step; a changed pose is carried over on every
  // call.
  if (stepping) {
    ApplyBodySettings(body, false);
    if (const int layer = rb.Object().Layer(); layer != body.layer) {
      body.layer = layer;
      ReinsertObject(rigid);
    }
  }
  const uint64_t version = rb.Transform().PoseVersion();
  if (version == body.poseVersion) return;
  body.poseVersion = version;
  const btTransform pose = BodyPose(body);
  rigid.setWorldTransform(pose);
  // A kinematic body keeps its last step's pose as the interpolation pose: Bullet derives the
  // velocity that pushes dynamic bodies from the difference.
  if (!body.kinematic) {
    rigid.setInterpolationWorldTransform(pose);
    rigid.activate(true);
  }
  dynamics_.updateSingleAabb(&rigid);
}

void BulletScene::ReinsertObject(btCollisionObject& object) {
  // A new broadphase proxy makes the pair filter look at every overlap again.
  btBroadphaseProxy* proxy = object.getBroadphaseHandle();
  if (!proxy) return;
  // Group and mask are copied first, because destroyProxy frees the proxy that holds them.
  const int group = proxy->m_collisionFilterGroup;
  const int mask = proxy->m_collisionFilterMask;
  broadphase_.destroyProxy(proxy, &dispatcher_);
  btVector3 min, max;
  object.getCollisionShape()->getAabb(object.getWorldTransform(), min, max);
  object.setBroadphaseHandle(broadphase_.createProxy(min, max, object.getCollisionShape()->getShapeType(),
                                                     &object, group, mask, &dispatcher_));
}

}  // namespace platform::detail
