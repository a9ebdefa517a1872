// Trigger enter/stay/exit and collision enter, delivered to every component of both objects.
#include <gtest/gtest.h>

#include "PhysicsTestSupport.h"
#include "platform/physics/CharacterController.h"
#include "platform/physics/RigidBody.h"
#include "platform/physics/SphereCollider.h"
#include "support/TestWorld.h"

namespace platform {
namespace {
using testing_support::AddBox;
using testing_support::AddFloor;
using testing_support::ContactJournal;
using Entries = std::vector<std::string>;

// Moves objects into, through and out of a static trigger box and checks what the ContactJournal
// on each side recorded. The constructor puts the 2-unit box and its journal at the origin, and
// AddMover supplies a kinematic ball with a second journal. Tests move a transform or controller,
// step the world and then read the entries; disabling a collider is the one case checked without a
// step in between. The last test drops a crate on a floor to cover solid contacts.
class PhysicsContact : public ::testing::Test {
 protected:
  PhysicsContact() {
    auto& box = AddBox(world, "Volume", {0, 0, 0}, {2, 2, 2});
    box.IsTrigger = true;
    box.RefreshShape();
    volume = &box.Object().Add<ContactJournal>();
  }
  // A kinematic ball that game code moves along x.
  SceneObject& AddMover(float x) {
    auto& object = world.CreateObject("Mover");
    object.Transform().SetPosition({x, 0, 0});
    object.Add<SphereCollider>().Radius = 0.25f;
    object.Get<SphereCollider>()->RefreshShape();
    object.Add<RigidBody>().IsKinematic = true;
    mover = &object.Add<ContactJournal>();
    return object;
  }
  testing_support::TestWorld world;
  ContactJournal* volume = nullptr;
  ContactJournal* mover = nullptr;
};

TEST_F(PhysicsContact, ABodyPassingThroughATriggerEntersStaysOnceAStepAndExits) {
  SceneObject& ball = AddMover(-3);
  int stepsInside = 0;
  for (int i = 0; i < 30; ++i) {
    ball.Transform().Translate({0.2f, 0, 0}, Space::World);
    world.Step(0.04f);  // two fixed steps a frame
    // The surfaces touch when the centres are 1.25 apart: half the box's width, 1, plus the ball's
    // radius, 0.25.
    if (std::abs(ball.Transform().Position().x) < 1.25f) ++stepsInside;
  }
  EXPECT_EQ(volume->Squeezed(), (Entries{"Enter:Mover", "Stay:Mover", "Exit:Mover"}));
  EXPECT_EQ(mover->Squeezed(), (Entries{"Enter:Volume", "Stay:Volume", "Exit:Volume"}));
  const auto stays = std::count(volume->entries.begin(), volume->entries.end(), "Stay:Mover");
  // The ball is inside at x = -1.2 to 1.2, 13 frames or 26 fixed steps. The first of them yields
  // Enter instead of Stay, which leaves 25; the tolerance of 2 absorbs a step gained or lost at
  // the edges.
  EXPECT_NEAR(static_cast<double>(stays), 2.0 * stepsInside - 1, 2.0) << "one stay per fixed step inside";
}

TEST_F(PhysicsContact, DisablingOrDestroyingAColliderInsideEndsTheOverlap) {
  SceneObject& ball = AddMover(0);
  world.Frames(3);
  ASSERT_EQ(volume->Squeezed(), (Entries{"Enter:Mover", "Stay:Mover"}));

  ball.Get<SphereCollider>()->SetEnabled(false);
  EXPECT_EQ(volume->entries.back(), "Exit:Mover") << "at once, while the collider is still there";
  EXPECT_EQ(mover->entries.back(), "Exit:Volume");
  world.Frames(3);
  EXPECT_EQ(volume->entries.back(), "Exit:Mover") << "no stays for a disabled collider";

  ball.Get<SphereCollider>()->SetEnabled(true);
  world.Frames(2);
  EXPECT_EQ(volume->entries.back(), "Stay:Mover");
  world.Destroy(ball);
  world.Step(0.02f);
  EXPECT_EQ(volume->entries.back(), "Exit:Mover");
  // Counted after the Exit, so a late Stay or a second Exit for the destroyed ball would change
  // the size.
  const size_t count = volume->entries.size();
  world.Frames(3);
  EXPECT_EQ(volume->entries.size(), count);
}

TEST_F(PhysicsContact, TriggersReportCharacterControllers) {
  auto& walker = world.CreateObject("Walker");
  walker.Transform().SetPosition({-4, -1, 0});
  auto& controller = walker.Add<CharacterController>();
  world.Step(0.02f);
  // Twenty moves of 0.4 take the walker from x = -4 to 4, right across the box, with a step after
  // each so that the overlap is noticed on the way.
  for (int i = 0; i < 20; ++i) {
    controller.Move({0.4f, 0, 0});
    world.Step(0.02f);
  }
  EXPECT_EQ(volume->Squeezed(), (Entries{"Enter:Walker", "Stay:Walker", "Exit:Walker"}));
}

TEST_F(PhysicsContact, ALandingBodyReportsOneCollisionEnterToBothSides) {
  auto& floor = AddFloor(world);
  auto& floorJournal = floor.Object().Add<ContactJournal>();
  // At x = 5 the crate falls well clear of the trigger, which ends at x = 1, so the volume's
  // journal can only pick up the floor.
  auto& crate = AddBox(world, "Crate", {5, 2, 0}, {1, 1, 1});
  crate.Object().Add<RigidBody>();
  auto& crateJournal = crate.Object().Add<ContactJournal>();
  world.Frames(120);
  EXPECT_EQ(crateJournal.entries, (Entries{"Collision:Floor"}));
  EXPECT_EQ(floorJournal.entries, (Entries{"Collision:Crate"}));
  ASSERT_EQ(crateJournal.collisionNormals.size(), 1u);
  EXPECT_NEAR(crateJournal.collisionNormals[0].y, 1, 1e-3f) << "pointing from the floor to the crate";
  EXPECT_TRUE(volume->entries.empty()) << "static colliders never touch a static trigger";
}

}  // namespace
}  // namespace platform
