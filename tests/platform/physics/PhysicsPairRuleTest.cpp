// Colliders of one object tree (a character's capsule and hit-boxes, a body's parts) never form a
// pair; other trees still meet them, and queries still hit them.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "PhysicsTestSupport.h"
#include "platform/physics/CharacterController.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/RigidBody.h"
#include "platform/physics/SphereCollider.h"
#include "support/TestWorld.h"

namespace platform {
namespace {
using testing_support::AddBox;
using testing_support::AddFloor;
using testing_support::ContactJournal;
using Entries = std::vector<std::string>;

// A character as the zombie template builds one: a capsule on the root, trigger hit-boxes below.
struct Character {
  SceneObject* root = nullptr;
  ContactJournal* rootJournal = nullptr;
  // This and head stay null when AddCharacter is told to build no hit-boxes.
  ContactJournal* body = nullptr;
  ContactJournal* head = nullptr;
};

// The capsule is centred at half its height, so it spans y = 0 to 1.8 above the root and the
// root's position is the character's feet. It is separate from AddCharacter so that it can run
// before or after the hit-boxes are made.
void AddCapsule(SceneObject& root) {
  auto& capsule = root.Add<CharacterController>();
  capsule.Height = 1.8f;
  capsule.Radius = 0.35f;
  capsule.Center = {0, 0.9f, 0};
  capsule.RefreshShape();
}

ContactJournal& AddHitBox(World& world, SceneObject& root, const std::string& name, bool sphere) {
  auto& part = world.CreateObject(name, &root.Transform());
  part.Transform().SetLocalPosition(sphere ? Vector3(0, 1.6f, 0) : Vector3(0, 0.9f, 0));
  if (sphere) {
    auto& collider = part.Add<SphereCollider>();
    collider.Radius = 0.15f;
    collider.IsTrigger = true;
    collider.RefreshShape();
  } else {
    auto& collider = part.Add<BoxCollider>();
    collider.Size = {0.5f, 1.5f, 0.35f};
    collider.IsTrigger = true;
    collider.RefreshShape();
  }
  return part.Add<ContactJournal>();
}

// The order of creation is a parameter because a pair could be judged when either collider is
// added; the result must not depend on which came first.
Character AddCharacter(World& world, const std::string& name, const Vector3& feet, bool capsuleFirst = true,
                       bool hitBoxes = true) {
  Character c;
  c.root = &world.CreateObject(name);
  c.root->Transform().SetPosition(feet);
  c.rootJournal = &c.root->Add<ContactJournal>();
  if (capsuleFirst) AddCapsule(*c.root);
  if (hitBoxes) {
    c.body = &AddHitBox(world, *c.root, name + "Body", false);
    c.head = &AddHitBox(world, *c.root, name + "Head", true);
  }
  if (!capsuleFirst) AddCapsule(*c.root);
  return c;
}

// Compares whole names, so "Walker" is not satisfied by a hit on "WalkerBody".
bool Names(const std::vector<Collider*>& colliders, const std::string& name) {
  return std::any_of(colliders.begin(), colliders.end(),
                     [&](const Collider* c) { return c->Object().Name() == name; });
}

TEST(PhysicsPairRule, ACharactersHitBoxesMeetOtherCapsulesButNeverItsOwn) {
  for (bool capsuleFirst : {true, false}) {
    SCOPED_TRACE(capsuleFirst ? "capsule before hit-boxes" : "hit-boxes before capsule");
    testing_support::TestWorld world;
    Character walker = AddCharacter(world, "Walker", {0, 0, 0}, capsuleFirst);
    world.Frames(5);
    EXPECT_TRUE(walker.body->entries.empty());
    EXPECT_TRUE(walker.head->entries.empty());
    EXPECT_TRUE(walker.rootJournal->entries.empty());

    auto* capsule = walker.root->Get<CharacterController>();
    capsule->Move({1, 0, 0});
    EXPECT_NEAR(walker.root->Transform().Position().x, 1, 1e-4f) << "its own hit-boxes never block it";
    world.Frames(2);

    // Another character spawned into it: its capsule reaches both hit-boxes.
    Character other = AddCharacter(world, "Other", {1.3f, 0, 0}, true, false);
    world.Frames(3);
    // The capsules' axes are 0.3 apart. The other capsule reaches back to x = 0.95, while the body
    // box extends to 1.25 and the head sphere to 1.15, so both are overlapped.
    EXPECT_EQ(walker.body->Squeezed(), (Entries{"Enter:Other", "Stay:Other"}));
    EXPECT_EQ(walker.head->Squeezed(), (Entries{"Enter:Other", "Stay:Other"}));
    // This one journal hears from both hit-boxes, so their entries may interleave. Counting each
    // Enter avoids depending on that order.
    const Entries& met = other.rootJournal->entries;
    EXPECT_EQ(std::count(met.begin(), met.end(), "Enter:WalkerBody"), 1);
    EXPECT_EQ(std::count(met.begin(), met.end(), "Enter:WalkerHead"), 1);
    // The two capsules overlap as well, 0.3 apart with radii of 0.35, yet that adds nothing to the
    // walker's root journal.
    EXPECT_TRUE(walker.rootJournal->entries.empty());

    // Shots still hit the hit-boxes and the capsule.
    PhysicsWorld& physics = PhysicsWorld::Of(world);
    std::vector<Collider*> struck;
    for (const RaycastHit& hit : physics.RayCastAll({-5, 1.2f, 0}, Vector3::Right(), 10))
      struck.push_back(hit.collider);
    EXPECT_TRUE(Names(struck, "WalkerBody"));
    EXPECT_TRUE(Names(struck, "Walker"));
    // The ray at y = 1.2 passes below the head, which starts at y = 1.45, so the head is looked up
    // with a small sphere at its centre.
    EXPECT_TRUE(Names(physics.OverlapSphere({1, 1.6f, 0}, 0.05f), "WalkerHead"));
  }
}

TEST(PhysicsPairRule, AHitBoxMovedUnderAnotherCharacterBelongsToThatTree) {
  testing_support::TestWorld world;
  Character walker = AddCharacter(world, "Walker", {0, 0, 0});
  Character other = AddCharacter(world, "Other", {3, 0, 0}, true, false);
  world.Frames(3);
  ASSERT_TRUE(walker.head->entries.empty());

  // Where it is, it now overlaps a capsule of another tree.
  walker.head->Transform().SetParent(&other.root->Transform());
  // The new parent stands at x = 3, but the head keeps its world position inside the walker's
  // capsule. Only its tree has changed, and that alone must produce the Enter.
  world.Frames(2);
  EXPECT_EQ(walker.head->Squeezed(), (Entries{"Enter:Walker", "Stay:Walker"}));

  // Inside its new owner's capsule it meets nothing.
  walker.head->Transform().SetLocalPosition({0, 1.6f, 0});
  world.Frames(3);
  // The head is now at x = 3, deep in the other capsule. Leaving the walker gives the Exit, and no
  // "Enter:Other" may follow it.
  EXPECT_EQ(walker.head->Squeezed(), (Entries{"Enter:Walker", "Stay:Walker", "Exit:Walker"}));
}

TEST(PhysicsPairRule, ABodysPartsAndItsTriggerNeverMeetEachOther) {
  testing_support::TestWorld world;
  AddFloor(world);
  auto& crate = world.CreateObject("Crate");
  crate.Transform().SetPosition({0, 3, 0});
  auto& crateJournal = crate.Add<ContactJournal>();
  // The parts sit only 0.5 apart and overlap, so they would push each other away if they formed a
  // pair.
  for (float x : {-0.25f, 0.25f}) {
    auto& part = world.CreateObject(x < 0 ? "Left" : "Right", &crate.Transform());
    part.Transform().SetLocalPosition({x, 0, 0});
    part.Add<BoxCollider>();
  }
  auto& sensor = world.CreateObject("Sensor", &crate.Transform());
  sensor.Transform().SetLocalPosition({0, 0.5f, 0});
  auto& sphere = sensor.Add<SphereCollider>();
  // The sphere reaches 0.1 below the crate's centre, into both parts. With the crate at rest at y
  // = 0.5 its lowest point is still 0.4 above the floor, so an empty journal speaks for the parts
  // alone.
  sphere.Radius = 0.6f;
  sphere.IsTrigger = true;
  sphere.RefreshShape();
  auto& sensorJournal = sensor.Add<ContactJournal>();
  crate.Add<RigidBody>();

  world.Frames(150);
  EXPECT_TRUE(sensorJournal.entries.empty());
  EXPECT_EQ(crateJournal.Squeezed(), (Entries{"Collision:Floor"})) << "the floor only, once per part";
  EXPECT_NEAR(crate.Transform().Position().y, 0.5f, 0.02f) << "landed flat and at rest";
  EXPECT_NEAR(crate.Transform().Position().x, 0, 0.02f) << "not pushed apart by its own parts";
}

}  // namespace
}  // namespace platform
