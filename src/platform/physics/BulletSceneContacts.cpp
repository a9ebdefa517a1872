/*
 * Turns the contact points in Bullet's manifolds into trigger and collision callbacks on
 * components. CollectContacts boils the points down to collider pairs, compares them with the
 * pairs kept from its previous run and queues events in pending_; DeliverContacts later sends the
 * queue out. Handlers can destroy colliders, so events hold Refs that are tested again on
 * delivery. The remembered pair lists hold plain pointers instead, so a collider has to leave
 * through DropPairsOf before it is destroyed.
 */
#include <vector>

#include "platform/physics/BulletScene.h"
#include "platform/physics/CharacterController.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Collision.h"
#include "platform/physics/RigidBody.h"
#include "platform/scene/SceneObject.h"

namespace platform::detail {
namespace {

// Contact points closer than this count as touching (Bullet keeps points slightly apart too).
constexpr btScalar kTouching = 0.001f;

// Every component of the collider's object, and of its body's object when that is another one;
// inactive and dying objects are skipped. Components are listed first: a handler may add or
// destroy components.
template <class F>
void ForEachReceiver(Collider& collider, F&& deliver) {
  SceneObject* objects[2] = {&collider.Object(), nullptr};
  if (RigidBody* body = collider.AttachedRigidBody(); body && &body->Object() != objects[0])
    objects[1] = &body->Object();
  for (SceneObject* object : objects) {
    if (!object || object->IsDestroying() || !object->ActiveInHierarchy()) continue;
    std::vector<Ref<Component>> receivers;
    receivers.reserve(object->Components().size());
    for (const auto& c : object->Components()) receivers.emplace_back(c.get());
    for (const auto& ref : receivers)
      if (Component* c = ref.Get(); c && !c->IsDestroying()) deliver(*c);
  }
}

}  // namespace

// Gives a rigid body's velocity at a world point, spin included: with no linear motion, a spin of
// 2 about y and a point 3 out along x, the speed there is 6. Objects that are neither bodies nor
// controllers count as still, even if their transform was just moved.
Vector3 BulletScene::VelocityAt(const btCollisionObject& object, const btVector3& point) const {
  if (IsBody(&object)) {
    const auto& rigid = static_cast<const btRigidBody&>(object);
    return FromBullet(rigid.getVelocityInLocalPoint(point - rigid.getCenterOfMassPosition()));
  }
  auto* record = static_cast<const ColliderRecord*>(object.getUserPointer());
  if (record->controller) return static_cast<const CharacterController*>(record->collider)->Velocity();
  return Vector3::Zero();
}

void BulletScene::CollectContacts() {
  // The vectors fix the order in which events are queued; the sets answer whether a pair was seen
  // already, now or last time.
  std::vector<PairKey> triggers, collisions;
  std::unordered_set<PairKey, PairHash> triggerSet, collisionSet;
  const int manifolds = dispatcher_.getNumManifolds();
  for (int m = 0; m < manifolds; ++m) {
    const btPersistentManifold* manifold = dispatcher_.getManifoldByIndexInternal(m);
    const btCollisionObject* object0 = manifold->getBody0();
    const btCollisionObject* object1 = manifold->getBody1();
    for (int p = 0; p < manifold->getNumContacts(); ++p) {
      const btManifoldPoint& point = manifold->getContactPoint(p);
      if (point.getDistance() > kTouching) continue;
      int tree0, tree1;
      ColliderRecord* r0 = Resolve(object0, point.m_index0, tree0);
      ColliderRecord* r1 = Resolve(object1, point.m_index1, tree1);
      // Resolve gives null when a body has several colliders and the index names none of them, so
      // the point cannot be assigned to a pair.
      if (!r0 || !r1 || r0 == r1) continue;
      if (r0->trigger || r1->trigger) {
        if (r0->trigger && r1->trigger) continue;
        // Triggers need real overlap: a gap of 0.0005 passes kTouching and counts for a collision,
        // but not here.
        if (point.getDistance() > 0) continue;
        // The trigger always comes first in the key, so a pair has the same key whichever object
        // Bullet lists first, and one lookup in triggerSet_ is enough.
        const PairKey key =
            r0->trigger ? PairKey{r0->collider, r1->collider} : PairKey{r1->collider, r0->collider};
        if (triggerSet.insert(key).second) triggers.push_back(key);
        continue;
      }
      const PairKey key{r0->collider, r1->collider};
      // The first touching point of a pair supplies the event's data; its further points end here.
      if (!collisionSet.insert(key).second) continue;
      collisions.push_back(key);
      // Collision keys keep Bullet's order, which may be swapped since the last run, so both
      // orders are looked up before the contact counts as new.
      if (collisionSet_.count(key) || collisionSet_.count(PairKey{key.b, key.a})) continue;
      const btVector3 at = (point.getPositionWorldOnA() + point.getPositionWorldOnB()) * 0.5f;
      ContactEvent event(ContactEventKind::CollisionEnter, key.a, key.b);
      event.point = FromBullet(at);
      event.normal = FromBullet(point.m_normalWorldOnB);
      // Velocity of b as seen from a: if a falls at (0, -3, 0) onto a resting b, this is (0, 3,
      // 0).
      event.relativeVelocity = VelocityAt(*object1, at) - VelocityAt(*object0, at);
      pending_.push_back(event);
    }
  }
  for (const PairKey& key : triggers)
    pending_.emplace_back(
        triggerSet_.count(key) ? ContactEventKind::TriggerStay : ContactEventKind::TriggerEnter, key.a,
        key.b);
  for (const PairKey& key : triggerPairs_)
    if (!triggerSet.count(key)) pending_.emplace_back(ContactEventKind::TriggerExit, key.a, key.b);
  triggerPairs_ = std::move(triggers);
  triggerSet_ = std::move(triggerSet);
  collisionPairs_ = std::move(collisions);
  collisionSet_ = std::move(collisionSet);
}

// Forgets the pairs of a collider and cancels its queued events. Exits are delivered last, when
// the lists no longer hold the pairs, and directly rather than through pending_, where
// DeliverContacts would drop them once the collider is gone.
void BulletScene::DropPairsOf(Collider& collider, bool reportExits) {
  std::vector<PairKey> exits;
  std::erase_if(triggerPairs_, [&](const PairKey& key) {
    if (key.a != &collider && key.b != &collider) return false;
    exits.push_back(key);
    triggerSet_.erase(key);
    return true;
  });
  std::erase_if(collisionPairs_, [&](const PairKey& key) {
    if (key.a != &collider && key.b != &collider) return false;
    collisionSet_.erase(key);
    return true;
  });
  // Events already collected for this collider must not arrive after its exit.
  for (ContactEvent& event : pending_)
    if (event.a == &collider || event.b == &collider) event.a.Reset();
  if (!reportExits) return;
  for (const PairKey& key : exits) DeliverTrigger(ContactEventKind::TriggerExit, *key.a, *key.b);
}

void BulletScene::DeliverTrigger(ContactEventKind kind, Collider& trigger, Collider& other) {
  auto call = [kind](Component& receiver, Collider& with) {
    switch (kind) {
      case ContactEventKind::TriggerEnter:
        receiver.OnTriggerEnter(with);
        break;
      case ContactEventKind::TriggerStay:
        receiver.OnTriggerStay(with);
        break;
      case ContactEventKind::TriggerExit:
        receiver.OnTriggerExit(with);
        break;
      // Collisions take the way through DeliverCollision; the case is here to complete the switch.
      case ContactEventKind::CollisionEnter:
        break;
    }
  };
  // Tested before each call, because an earlier handler may have destroyed the other collider.
  Ref<Collider> otherRef(other);
  ForEachReceiver(trigger, [&](Component& c) {
    if (Collider* o = otherRef.Get()) call(c, *o);
  });
  Ref<Collider> triggerRef(trigger);
  ForEachReceiver(other, [&](Component& c) {
    if (Collider* t = triggerRef.Get()) call(c, *t);
  });
}

void BulletScene::DeliverCollision(const ContactEvent& event) {
  Collider* a = event.a.Get();
  Collider* b = event.b.Get();
  if (!a || !b) return;
  // Bullet's normal points from b towards a, so a gets it as it is and b gets normal and velocity
  // reversed.
  Collision forA{b, &b->Object(), event.point, event.normal, event.relativeVelocity};
  Collision forB{a, &a->Object(), event.point, -event.normal, -event.relativeVelocity};
  ForEachReceiver(*a, [&](Component& c) { c.OnCollisionEnter(forA); });
  ForEachReceiver(*b, [&](Component& c) { c.OnCollisionEnter(forB); });
}

void BulletScene::DeliverContacts() {
  if (shuttingDown_) {
    pending_.clear();
    return;
  }
  // The queue is taken over first: events queued by a handler during delivery go into pending_ and
  // wait for the next call.
  std::vector<ContactEvent> events = std::move(pending_);
  pending_.clear();
  for (const ContactEvent& event : events) {
    Collider* a = event.a.Get();
    Collider* b = event.b.Get();
    if (!a || !b) continue;
    if (event.kind == ContactEventKind::CollisionEnter) {
      // An earlier handler in this loop may have cost a collider its record. Enter and stay are
      // then dropped, while an exit still goes out as long as both colliders exist.
      if (a->Record() && b->Record()) DeliverCollision(event);
    } else if (event.kind == ContactEventKind::TriggerExit || (a->Record() && b->Record())) {
      DeliverTrigger(event.kind, *a, *b);
    }
  }
}

}  // namespace platform::detail
