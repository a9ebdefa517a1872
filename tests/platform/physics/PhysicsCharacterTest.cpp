// The capsule controller's collide-and-slide: walking, walls, steps, slopes, ceilings, the ground
// flags and the contact callback.
#include <gtest/gtest.h>

#include "PhysicsTestSupport.h"
#include "platform/math/Mathf.h"
#include "platform/physics/CharacterController.h"
#include "platform/physics/MeshCollider.h"
#include "platform/physics/Physics.h"
#include "support/TestWorld.h"

namespace platform {
namespace {
using testing_support::AddBox;
using testing_support::AddFloor;
using testing_support::ContactJournal;

class PhysicsCharacter : public ::testing::Test {
 protected:
  // Covers only the fixture's own world; the step and slope tests build a new world for each case
  // and add their own floor.
  PhysicsCharacter() { AddFloor(world); }
  // Default capsule: height 2, radius 0.5, step 0.3, slope limit 45, standing at `feet`.
  CharacterController& AddWalker(const Vector3& feet) {
    auto& object = world.CreateObject("Walker");
    object.Transform().SetPosition(feet);
    auto& controller = object.Add<CharacterController>();
    // A centre 1 m above the origin puts the bottom of the 2 m capsule at the object's position,
    // so the transform gives the height of the feet.
    controller.Center = {0, 1, 0};
    // Points to the journal of the walker added last; with two walkers the first one's is no
    // longer reachable here.
    journal = &object.Add<ContactJournal>();
    return controller;
  }
  // Walks at 5 m/s along `direction` with the downward push the game's motor gives, for `steps` steps.
  CollisionFlags Walk(CharacterController& c, const Vector3& direction, int steps, float speed = 5) {
    CollisionFlags flags = CollisionFlags::None;
    for (int i = 0; i < steps; ++i) {
      const Vector3 horizontal = direction.Normalized() * speed * 0.02f;
      // The downward part is at least the step offset and never less than the horizontal part, so
      // the walker stays on slopes up to 45 degrees when going down. At 5 m/s the horizontal part
      // is 0.1 m, so the step offset of 0.3 decides.
      flags = c.Move(horizontal + Vector3(0, -std::max(c.StepOffset, horizontal.Magnitude()), 0));
      world.Step(0.02f);
    }
    // Only the flags of the last move are returned; contacts made earlier in the walk are not in
    // them.
    return flags;
  }
  // A ramp rising toward +x at `degrees`, starting at x = 2.
  void AddRamp(float degrees) {
    const float length = 10, rise = length * std::tan(degrees * Mathf::kDeg2Rad);
    auto& ramp = world.CreateObject("Ramp").Add<MeshCollider>();
    // One slanted quad made of two triangles. The order of the corners makes both face upward,
    // with normals leaning toward -x.
    ramp.SetMesh({{2, 0, -5}, {2 + length, rise, -5}, {2 + length, rise, 5}, {2, 0, 5}}, {0, 3, 1, 1, 3, 2});
  }
  float Feet(const CharacterController& c) const { return c.Transform().Position().y; }
  testing_support::TestWorld world;
  ContactJournal* journal = nullptr;
};

TEST_F(PhysicsCharacter, WalksOnFlatGroundGroundedAndAtConstantHeight) {
  auto& walker = AddWalker({0, 0.5f, 0});
  // A move longer than the 0.5 m drop lands the walker; being grounded is judged from this move,
  // without a world step.
  walker.Move({0, -1, 0});
  EXPECT_TRUE(walker.IsGrounded());
  const float standing = Feet(walker);
  EXPECT_NEAR(standing, walker.SkinWidth, 1e-3f) << "kept a skin width above the floor";
  const CollisionFlags flags = Walk(walker, {0, 0, 1}, 50);
  EXPECT_EQ(flags, CollisionFlags::Below);
  EXPECT_TRUE(walker.IsGrounded());
  // 50 steps of 0.1 m give the full 5 m, so the constant push into the floor costs no forward
  // distance.
  EXPECT_NEAR(walker.Transform().Position().z, 5, 1e-3f);
  EXPECT_NEAR(Feet(walker), standing, 1e-4f);
  EXPECT_NEAR(walker.Velocity().z, 5, 1e-2f);
  EXPECT_NEAR(walker.Velocity().y, 0, 1e-2f);
}

TEST_F(PhysicsCharacter, WallsBlockWithTheSidesFlagAndTheCapsuleSlidesAlongThem) {
  AddBox(world, "Wall", {0, 1.5f, 3}, {20, 3, 1});
  auto& walker = AddWalker({0, 0, 0});
  const CollisionFlags blocked = Walk(walker, {0, 0, 1}, 40);
  EXPECT_TRUE(HasFlag(blocked, CollisionFlags::Sides));
  EXPECT_TRUE(HasFlag(blocked, CollisionFlags::Below));
  // The wall is 1 m thick around z = 3, so its near face is at 2.5; the radius of 0.5 and the skin
  // width come off that.
  EXPECT_NEAR(walker.Transform().Position().z, 2.5f - 0.5f - walker.SkinWidth, 0.01f);

  const float x = walker.Transform().Position().x;
  Walk(walker, {1, 0, 1}, 40);  // into the wall at 45 degrees: the sideways half remains
  // 40 steps of 0.1 m make 4 m along the diagonal, of which about 2.83 m run along the wall and
  // must survive the slide.
  EXPECT_NEAR(walker.Transform().Position().x - x, 40 * 5 * 0.02f * std::sqrt(0.5f), 0.05f);
  EXPECT_NEAR(walker.Transform().Position().z, 2.5f - 0.5f - walker.SkinWidth, 0.01f);
}

TEST_F(PhysicsCharacter, OneLongMoveMeetsWhatLiesFarAlongIt) {
  AddBox(world, "Wall", {0, 1.5f, 8}, {20, 3, 1});
  AddBox(world, "Ledge", {-6, 4.5f, 0}, {2, 1, 2});
  struct Case {
    const char* name;
    Vector3 feet, offset;
    Vector3 expected;  // where the feet end
  };
  // Each single move is many times the capsule's radius, so testing only the end point would miss
  // what lies between. The expected points leave out the skin width, which the tolerance below
  // allows for.
  const Case cases[] = {
      {"into a wall 7 m ahead", {0, 0, 0}, {0, 0, 10}, {0, 0, 7.5f - 0.5f}},
      {"down onto the floor 6 m below", {6, 6, 0}, {0, -10, 0}, {6, 0, 0}},
      {"up under a ledge 3 m above", {-6, 0, 0}, {0, 5, 0}, {-6, 4 - 2, 0}},
  };
  for (const Case& c : cases) {
    auto& walker = AddWalker(c.feet);
    world.Step(0.02f);
    walker.Move(c.offset);
    EXPECT_LT(Vector3::Distance(walker.Transform().Position(), c.expected), walker.SkinWidth + 0.01f)
        << c.name << ": at " << walker.Transform().Position().x << ", " << walker.Transform().Position().y
        << ", " << walker.Transform().Position().z;
    // The walker is removed, with a step for that to take effect, so the next one does not run
    // into it.
    world.Destroy(walker.Object());
    world.Step(0.02f);
  }
}

TEST_F(PhysicsCharacter, ClimbsAStepUpToStepOffsetAndNoHigher) {
  struct Case {
    float stepHeight;
    bool climbs;
  };
  // 0.29 lies just below the default step offset of 0.3, and 0.5 and 0.8 lie above it. A new world
  // for each height keeps the steps from piling up on one spot.
  for (const Case& c : {Case{0.1f, true}, Case{0.29f, true}, Case{0.5f, false}, Case{0.8f, false}}) {
    testing_support::TestWorld w;
    AddFloor(w);
    AddBox(w, "Step", {0, c.stepHeight / 2, 5}, {10, c.stepHeight, 4});
    auto& object = w.CreateObject("Walker");
    auto& walker = object.Add<CharacterController>();
    walker.Center = {0, 1, 0};
    walker.Move({0, -1, 0});
    for (int i = 0; i < 60; ++i) {
      // 60 moves of 0.1 m make 6 m, while the step begins at z = 3. A climber ends near 6, a
      // blocked walker near 2.5, one radius before the edge.
      walker.Move({0, -walker.StepOffset, 0.1f});
      w.Step(0.02f);
    }
    const float z = walker.Transform().Position().z;
    if (c.climbs) {
      EXPECT_GT(z, 4) << c.stepHeight;
      EXPECT_NEAR(walker.Transform().Position().y, c.stepHeight + walker.SkinWidth, 0.01f) << c.stepHeight;
      EXPECT_TRUE(walker.IsGrounded());
    } else {
      EXPECT_LT(z, 3) << c.stepHeight;
      EXPECT_TRUE(HasFlag(walker.Flags(), CollisionFlags::Sides)) << c.stepHeight;
    }
  }
}

TEST_F(PhysicsCharacter, WalksUpSlopesWithinTheLimitAndIsStoppedBySteeperOnes) {
  struct Case {
    float degrees;
    bool climbs;
  };
  // The angles lie on both sides of the default limit of 45 degrees.
  for (const Case& c : {Case{20, true}, Case{40, true}, Case{55, false}, Case{70, false}}) {
    testing_support::TestWorld w;
    AddFloor(w);
    const float length = 10, rise = length * std::tan(c.degrees * Mathf::kDeg2Rad);
    auto& ramp = w.CreateObject("Ramp").Add<MeshCollider>();
    ramp.SetMesh({{2, 0, -5}, {2 + length, rise, -5}, {2 + length, rise, 5}, {2, 0, 5}}, {0, 3, 1, 1, 3, 2});
    auto& walker = w.CreateObject("Walker").Add<CharacterController>();
    walker.Center = {0, 1, 0};
    walker.Move({0, -1, 0});
    for (int i = 0; i < 100; ++i) {
      walker.Move({0.1f, -std::max(walker.StepOffset, 0.1f), 0});
      w.Step(0.02f);
    }
    const float height = walker.Transform().Position().y;
    if (c.climbs) {
      EXPECT_GT(height, 1.5f) << c.degrees;
    } else {
      // 0.6 leaves room for a small rise at the foot of the ramp, while real climbing would go far
      // beyond it.
      EXPECT_LT(height, 0.6f) << c.degrees;
    }
  }
}

TEST_F(PhysicsCharacter, ACeilingSetsTheAboveFlagAndStopsTheRise) {
  AddBox(world, "Ceiling", {0, 3.5f, 0}, {10, 1, 10});
  auto& walker = AddWalker({0, 0, 0});
  // The head starts at 2 m and the ceiling at 3 m, so the first rise of 0.5 m touches nothing;
  // moving up also gives no Below flag. The second, of 1 m, has only 0.5 m of room.
  EXPECT_EQ(walker.Move({0, 0.5f, 0}), CollisionFlags::None);
  const CollisionFlags flags = walker.Move({0, 1, 0});
  EXPECT_EQ(flags, CollisionFlags::Above);
  EXPECT_FALSE(walker.IsGrounded());
  EXPECT_NEAR(Feet(walker) + 2, 3 - walker.SkinWidth, 1e-3f) << "head a skin below the ceiling";
}

TEST_F(PhysicsCharacter, ContactsReportTheFloorNormalWhenMovingDown) {
  AddRamp(30);
  auto& walker = AddWalker({0, 0.2f, 0});
  walker.Move({0, -0.5f, 0});
  ASSERT_FALSE(journal->hitNormals.empty());
  EXPECT_NEAR(journal->hitNormals.back().y, 1, 1e-4f);
  EXPECT_LT(journal->hitMoveDirections.back().y, 0);

  walker.Transform().SetPosition({6, 4, 0});  // a teleport above the ramp
  // Hits from the landing are dropped, so the entries checked below come from the fall onto the
  // ramp.
  journal->hitNormals.clear();
  // At x = 6 the ramp is 4 * tan(30) = 2.31 m high, so a fall of 5 m from height 4 meets it before
  // the floor. Its normal has y = cos(30) = 0.866.
  walker.Move({0, -5, 0});
  ASSERT_FALSE(journal->hitNormals.empty());
  EXPECT_NEAR(journal->hitNormals.back().y, std::cos(30 * Mathf::kDeg2Rad), 1e-3f);
  EXPECT_LT(journal->hitNormals.back().x, 0) << "the ramp rises toward +x";
}

// Two characters on one spot: neither is pushed by the other, each walks out, and once apart they
// block each other again.
TEST_F(PhysicsCharacter, OverlappingCharactersWalkOutOfEachOtherAndThenBlock) {
  // The axes are 0.2 m apart and each radius is 0.5 m, so the capsules start well inside each
  // other.
  auto& first = AddWalker({0, 0.1f, 0});
  auto& second = AddWalker({0.2f, 0.1f, 0});
  first.Move({0, -1, 0});
  second.Move({0, -1, 0});
  EXPECT_NEAR(first.Transform().Position().x, 0, 1e-4f) << "pushed out of the other";
  EXPECT_NEAR(second.Transform().Position().x, 0.2f, 1e-4f) << "pushed out of the other";

  // Ten steps of 0.1 m take the pair to -1 and 1.2, 2.2 m apart and so clear of the 1 m that the
  // two radii need.
  Walk(first, {-1, 0, 0}, 10);
  Walk(second, {1, 0, 0}, 10);
  EXPECT_NEAR(first.Transform().Position().x, -1, 1e-3f);
  EXPECT_NEAR(second.Transform().Position().x, 1.2f, 1e-3f);

  Walk(first, {1, 0, 0}, 50);
  // Unhindered, the walk would end at x = 4; blocked, it ends near 1.2 - 1 = 0.2, where the
  // capsules touch.
  EXPECT_LT(first.Transform().Position().x, 1.2f - 2 * first.Radius + 1e-3f) << "walked into the other";
}

TEST_F(PhysicsCharacter, RaysHitTheCapsuleWhichFollowsSizeChangesAndTeleports) {
  auto& walker = AddWalker({0, 0, 0});
  world.Step(0.02f);  // the centre set after adding applies at the next step (or Move)
  RaycastHit hit;
  ASSERT_TRUE(Physics::RayCast({-5, 1.5f, 0}, {1, 0, 0}, hit, 10));
  EXPECT_EQ(hit.collider, &walker);
  // The ray starts at x = -5 and the capsule's side is at -0.5. At y = 1.5 the capsule still has
  // its full radius, as the upper dome only begins there.
  EXPECT_NEAR(hit.distance, 4.5f, 1e-3f);

  walker.Height = 1;  // crouching
  walker.Center = {0, 0.5f, 0};
  // The move applies the new size, so the rays below need no world step. At height 1 the capsule
  // is a ball around y = 0.5: the ray at 1.8, which would have hit it standing, passes over, and
  // the one at 0.8 still hits.
  walker.Move({0, -0.1f, 0});
  EXPECT_FALSE(Physics::RayCast({-5, 1.8f, 0}, {1, 0, 0}, 10));
  EXPECT_TRUE(Physics::RayCast({-5, 0.8f, 0}, {1, 0, 0}, 10));

  walker.Transform().SetPosition({20, 0, 0});
  // Asked straight after the teleport, with no step or move between, so the query itself has to
  // see the new position: 20 - 0.5 - 15 = 4.5.
  ASSERT_TRUE(Physics::RayCast({15, 0.5f, 0}, {1, 0, 0}, hit, 10));
  EXPECT_EQ(hit.collider, &walker);
  EXPECT_NEAR(hit.distance, 4.5f, 1e-3f);
}

}  // namespace
}  // namespace platform
