// Catching up with moved transforms: a query sees every collider a move carried (a character's
// hit-boxes after its own Move, colliders under a new parent, not under the old one), and a static
// collider that moves wakes the sleeping bodies it could touch and only those.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "PhysicsTestSupport.h"
#include "platform/physics/CharacterController.h"
#include "platform/physics/Physics.h"
#include "platform/physics/RigidBody.h"
#include "platform/physics/SphereCollider.h"
#include "support/TestWorld.h"

namespace platform {
namespace {
using testing_support::AddBox;
using testing_support::AddFloor;

// A trigger sphere of radius 0.25 on a child object of `parent`, `offset` above it.
SphereCollider& AddHitBox(World& world, SceneObject& parent, const Vector3& offset) {
  auto& object = world.CreateObject("HitBox");
  object.Transform().SetParent(&parent.Transform(), false);
  object.Transform().SetLocalPosition(offset);
  auto& sphere = object.Add<SphereCollider>();
  sphere.Radius = 0.25f;
  sphere.IsTrigger = true;
  sphere.RefreshShape();
  return sphere;
}

// The nearest collider a ray down through (x, 10, 0) meets, by its object's name ("" for none).
std::string FirstHitDownAt(float x) {
  RaycastHit hit;
  if (!Physics::RayCast({x, 10, 0}, Vector3::Down(), hit, 20)) return "";
  return hit.object->Name();
}

TEST(PhysicsPoseSync, AQueryRightAfterAMoveSeesTheCollidersItCarried) {
  struct Case {
    std::string name;
    // Builds the scene, moves something and returns where the hit-box should now be found (x).
    std::function<float(World&)> move;
    std::vector<float> emptyAt;  // where it must not be found any more
  };
  const std::vector<Case> cases = {
      {"a character's own Move carries its hit-box",
       [](World& world) {
         auto& walker = world.CreateObject("Walker");
         auto& capsule = walker.Add<CharacterController>();
         capsule.Center = {0, 1, 0};
         AddHitBox(world, walker, {0, 2.5f, 0});
         world.Step(0.02f);
         capsule.Move({3, 0, 0});
         return walker.Transform().Position().x;
       },
       {0}},
      {"a trigger moved before a character's Move that leaves it where it was",
       [](World& world) {
         AddBox(world, "Wall", {-10, 1, 1.5f}, {2, 4, 1});
         auto& walker = world.CreateObject("Walker");
         walker.Transform().SetPosition({-10, 1, 0.46f});  // within its skin of the wall
         auto& capsule = walker.Add<CharacterController>();
         auto& stand = world.CreateObject("Stand");
         AddHitBox(world, stand, {0, 2.5f, 0});
         world.Step(0.02f);
         stand.Transform().SetPosition({4, 0, 0});
         capsule.Move({0, 0, 0.1f});  // its own catch-up leaves triggers for a query that sees them
         EXPECT_EQ(walker.Transform().Position(), Vector3(-10, 1, 0.46f)) << "the move went nowhere";
         return 4.0f;
       },
       {0}},
      {"moving the new parent carries a reparented collider",
       [](World& world) {
         auto& first = world.CreateObject("First");
         auto& second = world.CreateObject("Second");
         SphereCollider& hitBox = AddHitBox(world, first, {0, 2.5f, 0});
         world.Step(0.02f);
         hitBox.Transform().SetParent(&second.Transform());
         world.Step(0.02f);
         first.Transform().SetPosition({6, 0, 0});
         second.Transform().SetPosition({2, 0, 0});
         return 2.0f;
       },
       {0, 6}},
      {"the old parent is destroyed after the collider left it",
       [](World& world) {
         auto& first = world.CreateObject("First");
         auto& second = world.CreateObject("Second");
         SphereCollider& hitBox = AddHitBox(world, first, {0, 2.5f, 0});
         world.Step(0.02f);
         hitBox.Transform().SetParent(&second.Transform());
         world.Destroy(first);
         world.Step(0.02f);
         second.Transform().SetPosition({5, 0, 0});
         return 5.0f;
       },
       {0}},
  };
  for (const Case& c : cases) {
    testing_support::TestWorld world;
    const float x = c.move(world);
    EXPECT_EQ(FirstHitDownAt(x), "HitBox") << c.name;
    for (float empty : c.emptyAt) EXPECT_EQ(FirstHitDownAt(empty), "") << c.name << " at x = " << empty;
  }
}

TEST(PhysicsPoseSync, AMovedStaticColliderWakesTheSleepingBodiesItCouldTouchAndNoOthers) {
  testing_support::TestWorld world;
  BoxCollider& floor = AddFloor(world);
  BoxCollider& near = AddBox(world, "Near", {0, 0.5f, 3}, {1, 1, 1});
  BoxCollider& far = AddBox(world, "Far", {30, 0.5f, 0}, {1, 1, 1});
  auto& crate = AddBox(world, "Crate", {0, 0.5f, 0}, {1, 1, 1}).Object().Add<RigidBody>();
  ASSERT_TRUE(world.StepUntil([&] { return crate.IsSleeping(); }, 400));

  far.Transform().SetPosition({30, 0.5f, 5});
  world.Frames(2);
  EXPECT_TRUE(crate.IsSleeping()) << "a box moved far away leaves it asleep";

  near.Transform().SetPosition({0, 0.5f, 1});  // against its side
  world.Frames(1);
  EXPECT_FALSE(crate.IsSleeping()) << "a box moved against it wakes it";

  ASSERT_TRUE(world.StepUntil([&] { return crate.IsSleeping(); }, 400));
  floor.Transform().SetPosition({0, -5.5f, 0});
  world.Frames(30);
  EXPECT_LT(crate.Transform().Position().y, 0) << "the floor moved away from under it: it falls";
}

}  // namespace
}  // namespace platform
