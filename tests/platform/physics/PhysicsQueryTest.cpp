// Ray and sphere queries: what they report, what masks and trigger options leave out, and that they
// see the scene as game code left it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

#include "PhysicsTestSupport.h"
#include "platform/content/LevelLoader.h"
#include "platform/math/Rng.h"
#include "platform/physics/CapsuleCollider.h"
#include "platform/physics/CharacterController.h"
#include "platform/physics/Physics.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/RigidBody.h"
#include "platform/physics/SphereCollider.h"
#include "platform/physics/Terrain.h"
#include "platform/physics/TerrainCollider.h"
#include "support/TestWorld.h"

namespace platform {
namespace {
using testing_support::AddBox;

class PhysicsQuery : public ::testing::Test {
 protected:
  // gtest builds a new fixture for each test, so boxes placed by one test cannot turn up in
  // another's queries.
  testing_support::TestWorld world;
};

// Collects into a set so that tests need not depend on the order of the hits. The set also hides
// duplicates: two hits on one object leave one name, so a test that cares about "once" checks the
// size of the hit list as well.
std::set<std::string> Names(const std::vector<RaycastHit>& hits) {
  std::set<std::string> names;
  for (const auto& hit : hits) names.insert(hit.object->Name());
  return names;
}

TEST_F(PhysicsQuery, RayCastAllReportsEveryColliderOnTheRayOnceAndRayCastTheNearest) {
  AddBox(world, "Near", {0, 0, 5}, {2, 2, 1});
  AddBox(world, "Middle", {0, 0, 10}, {2, 2, 1});
  AddBox(world, "Far", {0, 0, 15}, {2, 2, 1});
  AddBox(world, "Beside", {5, 0, 10}, {2, 2, 1});

  auto hits = Physics::RayCastAll({0, 0, 0}, {0, 0, 1}, 100);
  // The count is checked before the names, because Names would fold a collider reported twice into
  // one entry.
  ASSERT_EQ(hits.size(), 3u);
  EXPECT_EQ(Names(hits), (std::set<std::string>{"Near", "Middle", "Far"}));
  for (const auto& hit : hits) {
    // The boxes are 1 deep, so the face towards the ray lies 0.5 before the centre: 4.5, 9.5 and
    // 14.5. The ray starts at the origin and runs along z, which makes point.z equal to the
    // distance.
    EXPECT_NEAR(hit.distance, hit.object->Transform().Position().z - 0.5f, 1e-3f) << hit.object->Name();
    EXPECT_NEAR(hit.point.z, hit.distance, 1e-3f);
    EXPECT_NEAR(hit.normal.z, -1, 1e-4f);
    // These boxes have no RigidBody and are not trees, so the hit carries a null body and the tree
    // index -1.
    EXPECT_EQ(hit.body, nullptr);
    EXPECT_EQ(hit.treeIndex, -1);
  }
  // The near faces at 4.5 and 9.5 are within 12, the one at 14.5 is not.
  EXPECT_EQ(Physics::RayCastAll({0, 0, 0}, {0, 0, 1}, 12).size(), 2u) << "max distance cuts the ray";

  RaycastHit nearest;
  ASSERT_TRUE(Physics::RayCast({0, 0, 0}, {0, 0, 2}, nearest)) << "directions need not be unit length";
  EXPECT_EQ(nearest.object->Name(), "Near");
  // The distance is in world units, not in multiples of the direction passed in: with {0, 0, 2} it
  // is still 4.5 and not 2.25.
  EXPECT_NEAR(nearest.distance, 4.5f, 1e-3f);
  EXPECT_FALSE(Physics::RayCast({0, 0, 0}, {0, 0, -1}, 100));
  EXPECT_FALSE(Physics::RayCast({0, 0, 0}, {0, 0, 0}, 100)) << "a zero direction hits nothing";
}

TEST_F(PhysicsQuery, MasksLeaveOutLayersAndTriggersAreHitUnlessIgnored) {
  AddBox(world, "Default", {0, 0, 5}, {2, 2, 1}, 0);
  AddBox(world, "Layer8", {0, 0, 10}, {2, 2, 1}, 8);
  AddBox(world, "IgnoreQueries", {0, 0, 15}, {2, 2, 1}, kIgnoreQueriesLayer);
  AddBox(world, "Trigger", {0, 0, 20}, {2, 2, 1}).IsTrigger = true;
  // AddBox refreshed the shape before IsTrigger was set, so it is refreshed again with the flag in
  // place.
  world.FindByName("Trigger")->Get<BoxCollider>()->RefreshShape();

  const Vector3 origin(0, 0, 0), forward(0, 0, 1);
  EXPECT_EQ(Names(Physics::RayCastAll(origin, forward, 100)),
            (std::set<std::string>{"Default", "Layer8", "Trigger"}))
      << "the default mask skips the ignore-queries layer";
  // A mask has one bit per layer, so 1u << 8 asks for layer 8 alone.
  EXPECT_EQ(Names(Physics::RayCastAll(origin, forward, 100, 1u << 8)), (std::set<std::string>{"Layer8"}));
  EXPECT_EQ(Names(Physics::RayCastAll(origin, forward, 100, kAllLayers)).size(), 4u);
  EXPECT_EQ(Names(Physics::RayCastAll(origin, forward, 100, kAllLayers, QueryTriggers::Ignore)),
            (std::set<std::string>{"Default", "Layer8", "IgnoreQueries"}));

  RaycastHit hit;
  // ~1u clears only bit 0, so the box on layer 0 at 4.5 is passed over and the one on layer 8 at
  // 9.5 becomes the nearest.
  ASSERT_TRUE(Physics::RayCast(origin, forward, hit, 100, ~1u));
  EXPECT_EQ(hit.object->Name(), "Layer8") << "the nearest hit among the layers asked for";

  // Layers are read at query time: moving an object to another layer takes effect at once.
  world.FindByName("Default")->SetLayer(kIgnoreQueriesLayer);
  // No step runs between SetLayer and this ray. The default mask now skips the front box too.
  ASSERT_TRUE(Physics::RayCast(origin, forward, hit, 100));
  EXPECT_EQ(hit.object->Name(), "Layer8");

  // The sphere spans z = 19 to 21, and the next box ends at 15.5, so the trigger is the only
  // collider in reach. Ignoring triggers must therefore leave nothing.
  auto found = Physics::OverlapSphere({0, 0, 20}, 1, kDefaultQueryMask, QueryTriggers::Ignore);
  EXPECT_TRUE(found.empty());
  found = Physics::OverlapSphere({0, 0, 20}, 1);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0]->Object().Name(), "Trigger");
}

TEST_F(PhysicsQuery, QueriesSeeTransformsMovedSinceTheLastStep) {
  auto& box = AddBox(world, "Crate", {0, 0, 5}, {1, 1, 1});
  world.Step(0.02f);
  box.Transform().SetPosition({0, 0, 20});
  RaycastHit hit;
  ASSERT_TRUE(Physics::RayCast({0, 0, 0}, {0, 0, 1}, hit, 100));
  // The front face is now at 20 - 0.5 = 19.5. A query still using the pose of the last step would
  // answer 4.5.
  EXPECT_NEAR(hit.distance, 19.5f, 1e-3f);

  box.Transform().SetLocalScale({4, 4, 4});  // scale changes resize the shape
  ASSERT_TRUE(Physics::RayCast({0, 0, 0}, {0, 0, 1}, hit, 100));
  // A box of size 1 scaled by 4 reaches 2 from its centre, so its face is at 20 - 2 = 18.
  EXPECT_NEAR(hit.distance, 18, 1e-3f);

  box.Object().SetActive(false);
  EXPECT_FALSE(Physics::RayCast({0, 0, 0}, {0, 0, 1}, 100)) << "inactive objects leave the physics world";
  box.Object().SetActive(true);
  EXPECT_TRUE(Physics::RayCast({0, 0, 0}, {0, 0, 1}, 100));
}

TEST_F(PhysicsQuery, RaysStartingInsideAColliderDoNotReportIt) {
  AddBox(world, "Around", {0, 0, 0}, {4, 4, 4});
  auto& sphere = world.CreateObject("Sphere").Add<SphereCollider>();
  sphere.Transform().SetPosition({0, 0, 10});
  // The box spans -2 to 2 on z, so the ray starts inside it and leaves through its far face at z =
  // 2. Neither counts as a hit.
  auto hits = Physics::RayCastAll({0, 0, 0}, {0, 0, 1}, 100);
  EXPECT_EQ(Names(hits), (std::set<std::string>{"Sphere"}));
  ASSERT_EQ(hits.size(), 1u);
  EXPECT_NEAR(hits[0].distance, 9.5f, 1e-3f);
}

TEST_F(PhysicsQuery, OverlapSphereFindsEachTouchingColliderOnceIncludingPartsOfBodies) {
  AddBox(world, "Wall", {3, 0, 0}, {1, 4, 4});
  AddBox(world, "FarAway", {30, 0, 0}, {1, 1, 1});
  auto& car = world.CreateObject("Car");
  car.Add<RigidBody>().UseGravity = false;
  car.Add<BoxCollider>();
  auto& bumper = world.CreateObject("Bumper", &car.Transform());
  bumper.Transform().SetLocalPosition({-2, 0, 0});
  bumper.Add<SphereCollider>();

  std::set<std::string> names;
  // The wall's face is at x = 2.5, just inside the radius of 2.6, and the car's own box sits at
  // the centre of the query. The bumper is centred 2 away on the other side.
  for (Collider* c : Physics::OverlapSphere({0, 0, 0}, 2.6f)) names.insert(c->Object().Name());
  EXPECT_EQ(names, (std::set<std::string>{"Wall", "Car", "Bumper"}));
  // The bumper has no RigidBody of its own; its collider belongs to the body on its parent.
  EXPECT_EQ(bumper.Get<SphereCollider>()->AttachedRigidBody(), car.Get<RigidBody>());

  RaycastHit hit;
  ASSERT_TRUE(Physics::RayCast({-10, 0, 0}, {1, 0, 0}, hit, 100));
  // The ray comes from negative x and so meets the bumper before the car's box. The hit names the
  // child as its object while the body is still the car's.
  EXPECT_EQ(hit.object, &bumper) << "a body's colliders are told apart";
  EXPECT_EQ(hit.body, car.Get<RigidBody>());
  EXPECT_TRUE(Physics::OverlapSphere({0, 10, 0}, 1).empty());
}

// Adds a hilly terrain with a row of trees to the query fixture, for tests where ground and trunks
// share one collider.
class PhysicsTerrain : public PhysicsQuery {
 protected:
  Terrain& MakeTerrain() {
    auto& object = world.CreateObject("Terrain");
    // With a size of 100 x 100 this centres the terrain on the origin: x and z run from -50 to 50,
    // and its base is at y = 2.
    object.Transform().SetPosition({-50, 2, -50});
    auto& terrain = object.Add<Terrain>();
    terrain.Size = {100, 10, 100};
    // The function stays between 0.25 and 0.75. Scaled by the height of 10 and raised by the base
    // at 2, the ground lies between y = 4.5 and 9.5.
    terrain.GenerateHeights(
        33, [](float u, float v) { return 0.5f + 0.25f * std::sin(u * 7) * std::cos(v * 5); });
    terrain.TreePrototypes = {TreePrototype{}};
    terrain.TreePrototypes[0].Radius = 0.5f;
    std::vector<TreeInstance> trees;
    // Tree positions are fractions of the terrain's size. The five stand at x = 0 and z = -20,
    // -10, 0, 10 and 20, so a ray along z can cross them all.
    for (int i = 0; i < 5; ++i) trees.push_back({{0.5f, 0, 0.3f + 0.1f * i}, 0, 1, 1});
    terrain.SetTreeInstances(trees);
    object.Add<TerrainCollider>();
    return terrain;
  }
};

TEST_F(PhysicsTerrain, GroundHitsMatchSampledHeights) {
  Terrain& terrain = MakeTerrain();
  // The points keep at least 5 m from the trees at x = 0, so the rays down meet ground and not a
  // tree top.
  for (const Vector3 at :
       {Vector3(-40, 0, -40), Vector3(12.3f, 0, -7.7f), Vector3(33, 0, 41.9f), Vector3(-5, 0, 5)}) {
    RaycastHit hit;
    ASSERT_TRUE(Physics::RayCast(at + Vector3(0, 50, 0), Vector3::Down(), hit, 100));
    EXPECT_NEAR(hit.point.y, terrain.SampleHeight(at), 1e-3f) << at.x << "," << at.z;
    EXPECT_EQ(hit.collider, terrain.Get<TerrainCollider>());
    EXPECT_EQ(hit.treeIndex, -1);
    // The slope must face mostly upwards; 0.5 allows a tilt of up to 60 degrees.
    EXPECT_GT(hit.normal.y, 0.5f);
  }
}

TEST_F(PhysicsTerrain, TreesAreHitAsTheTerrainsColliderAndFollowTheTreeList) {
  Terrain& terrain = MakeTerrain();
  auto& collider = *terrain.Get<TerrainCollider>();
  // A ray along the row of trees, above the ground but below the tree tops.
  const Vector3 first = terrain.TreeWorldPosition(terrain.TreeInstances()[0]);
  const Vector3 origin(first.x, first.y + 3, -60);
  // From z = -60 a length of 90 ends at z = 30, beyond the last tree at 20.
  auto hits = Physics::RayCastAll(origin, {0, 0, 1}, 90);
  std::vector<int> trees;
  for (const auto& hit : hits) {
    EXPECT_EQ(hit.collider, &collider);
    EXPECT_EQ(hit.object, &terrain.Object());
    trees.push_back(hit.treeIndex);
  }
  // Only which trees were hit matters here, so the indices are sorted before comparing. A tree
  // reported twice would still show, since this is a vector and not a set.
  std::sort(trees.begin(), trees.end());
  EXPECT_EQ(trees, (std::vector<int>{0, 1, 2, 3, 4}));

  RaycastHit nearest;
  ASSERT_TRUE(Physics::RayCast(origin, {0, 0, 1}, nearest, 100));
  EXPECT_EQ(nearest.treeIndex, 0);
  // The prototype's radius is 0.5, so the ray meets the trunk that far before its axis.
  EXPECT_NEAR(nearest.point.z, first.z - 0.5f, 1e-3f);

  // Felling the first tree: the list shrinks, the rest keep standing with their new indices.
  auto list = terrain.TreeInstances();
  list.erase(list.begin());
  terrain.SetTreeInstances(list);
  ASSERT_TRUE(Physics::RayCast(origin, {0, 0, 1}, nearest, 100));
  EXPECT_EQ(nearest.treeIndex, 0);
  // list[0] is now the former second tree, so the expected hit moves from z = -20.5 to -10.5 while
  // the index stays 0.
  EXPECT_NEAR(nearest.point.z, terrain.TreeWorldPosition(list[0]).z - 0.5f, 1e-3f);
  EXPECT_EQ(Physics::RayCastAll(origin, {0, 0, 1}, 90).size(), 4u);
  terrain.SetTreeInstances({});
  // With the trees gone the ray hits nothing, which also shows that the earlier hits on this
  // collider were not ground.
  EXPECT_TRUE(Physics::RayCastAll(origin, {0, 0, 1}, 90).empty());
}

// Rays of any length and heading, starting inside the terrain or outside it, meet exactly the trunks
// they cross, however many of the forest's cells they pass; a sphere and a capsule meet them too.
TEST_F(PhysicsTerrain, EveryQueryMeetsTheForestsTrunksWhereTheyStand) {
  Terrain& terrain = MakeTerrain();
  // The seed is fixed, so each run uses the same forest and the same rays, and a failing ray
  // number can be reproduced.
  Rng rng(3);
  std::vector<TreeInstance> forest;
  for (int i = 0; i < 300; ++i)
    forest.push_back({{rng.Range(0.05f, 0.95f), 0, rng.Range(0.05f, 0.95f)}, 0, 1, 1});
  terrain.SetTreeInstances(forest);
  const float radius = terrain.TreePrototypes[0].Radius, height = terrain.TreePrototypes[0].Height;
  // Level rays at this height pass above the ground and through every trunk's straight part or
  // its rounded top.
  constexpr float kRayHeight = 9.8f;
  for (int ray = 0; ray < 60; ++ray) {
    // Origins reach 10 m beyond the terrain's edges at -50 and 50, so some rays may start outside
    // it.
    const Vector3 origin(rng.Range(-60.0f, 60.0f), kRayHeight, rng.Range(-60.0f, 60.0f));
    const float heading = rng.Range(0.0f, 6.2832f), length = rng.Range(1.0f, 120.0f);
    const Vector3 direction(std::cos(heading), 0, std::sin(heading));
    // The expected trees are worked out from geometry alone, by testing every trunk without the
    // physics queries. Trunks that a ray merely grazes go into unsure, as rounding could decide
    // those either way.
    std::set<int> expected, unsure;
    for (size_t i = 0; i < forest.size(); ++i) {
      const Vector3 base = terrain.TreeWorldPosition(forest[i]);
      // Projects the trunk's axis onto the ray and clamps to its ends, giving the point of the
      // segment nearest to the trunk. Without the clamp, trunks behind the origin or past the end
      // would count as crossed.
      const float along =
          std::clamp(Vector3::Dot(Vector3(base.x, kRayHeight, base.z) - origin, direction), 0.0f, length);
      const Vector3 closest = origin + direction * along;
      const float across = Vector3(closest.x - base.x, 0, closest.z - base.z).Magnitude();
      // The trunk is treated as a capsule whose top dome is centred one radius below the tree's
      // height. Below that centre the term is 0 and only the horizontal distance counts.
      const float above = std::max(0.0f, kRayHeight - (base.y + height - radius));
      // Signed distance from the ray to the trunk's surface, negative when they cross. With radius
      // 0.5, across 0.3 and above 0.4 the root is 0.5 and the gap 0, a graze that lands in unsure.
      const float gap = std::sqrt(across * across + above * above) - radius;
      if (std::abs(gap) < 0.01f) unsure.insert(static_cast<int>(i));
      if (gap < 0) expected.insert(static_cast<int>(i));
    }
    std::set<int> found;
    for (const RaycastHit& hit : Physics::RayCastAll(origin, direction, length))
      if (!unsure.count(hit.treeIndex)) found.insert(hit.treeIndex);
    // Grazed trees are dropped from both sets, so neither answer for them can fail the test.
    for (int tree : unsure) expected.erase(tree);
    // A ground hit would add -1 to found and fail here, so the comparison also checks that the
    // rays stay clear of the ground.
    EXPECT_EQ(found, expected) << "ray " << ray;
  }

  const Vector3 trunk = terrain.TreeWorldPosition(forest[0]);
  // The centre is 0.1 from the trunk's surface, so a sphere of 0.2 overlaps it by 0.1. In the
  // second query the centre is 0.3 away, which leaves a gap of 0.1.
  auto touching = Physics::OverlapSphere(trunk + Vector3(radius + 0.1f, 3, 0), 0.2f);
  EXPECT_EQ(touching, std::vector<Collider*>{terrain.Get<TerrainCollider>()});
  EXPECT_TRUE(Physics::OverlapSphere(trunk + Vector3(radius + 0.3f, 3, 0), 0.2f).empty());

  auto& walker = world.CreateObject("Walker");
  walker.Transform().SetPosition(trunk + Vector3(0, 2, -0.4f));  // half inside the trunk
  auto& capsule = walker.Add<CharacterController>();
  capsule.Radius = 0.3f;
  capsule.Height = 1;
  // Half the height, which puts the bottom of the capsule at the object's position.
  capsule.Center = {0, 0.5f, 0};
  world.Step(0.02f);
  // The moves add up to 2 m, enough to carry the walker from 0.4 before the axis to well past the
  // trunk if nothing stopped it.
  for (int i = 0; i < 20; ++i) capsule.Move({0, 0, 0.1f});  // pushed out, then walking at it
  const Vector3 stood = walker.Transform().Position();
  EXPECT_LT(stood.z, trunk.z) << "it never passed through";
  // The capsule's axis must stay at least both radii, 0.8 in all, from the trunk's axis, less a
  // tolerance of 0.02. The distance is horizontal, so sliding around the trunk is allowed.
  EXPECT_GE(Vector3(stood.x - trunk.x, 0, stood.z - trunk.z).Magnitude(), radius + 0.3f - 0.02f);
}

TEST_F(PhysicsTerrain, ABodyThrownAtATreeIsStoppedByItAndATriggerPassingOneReportsIt) {
  Terrain& terrain = MakeTerrain();
  const Vector3 first = terrain.TreeWorldPosition(terrain.TreeInstances()[0]);
  auto& ball = world.CreateObject("Ball");
  ball.Transform().SetPosition({first.x, first.y + 3, first.z - 5});
  auto& sphere = ball.Add<SphereCollider>();
  sphere.Radius = 0.3f;
  sphere.RefreshShape();
  auto& body = ball.Add<RigidBody>();
  body.UseGravity = false;
  auto& ballJournal = ball.Add<testing_support::ContactJournal>();
  world.Step(0.02f);
  body.SetVelocity({0, 0, 10});
  world.Frames(50);
  // The ball's centre should stop 0.8 before the trunk's axis (0.5 + 0.3). Using 0.25 for the ball
  // leaves 0.05 for penetration.
  EXPECT_LT(ball.Transform().Position().z, first.z - 0.5f - 0.25f) << "it did not pass through the trunk";
  EXPECT_NE(std::find(ballJournal.entries.begin(), ballJournal.entries.end(), "Collision:Terrain"),
            ballJournal.entries.end());

  auto& probe = world.CreateObject("Probe");
  // The row of trees runs along z, so 3 m to the side is clear of all of them. The empty journal
  // below makes sure that a later entry comes from the move.
  probe.Transform().SetPosition({first.x + 3, first.y + 3, first.z});
  auto& trigger = probe.Add<SphereCollider>();
  trigger.Radius = 0.3f;
  trigger.IsTrigger = true;
  trigger.RefreshShape();
  auto& probeJournal = probe.Add<testing_support::ContactJournal>();
  // Kinematic, because the test places the probe through its transform.
  probe.Add<RigidBody>().IsKinematic = true;
  world.Frames(2);
  EXPECT_TRUE(probeJournal.entries.empty()) << "clear of the trees and the ground";
  // This puts the probe's centre on the trunk's surface, so its sphere of 0.3 reaches into the
  // trunk.
  probe.Transform().SetPosition({first.x + 0.5f, first.y + 3, first.z});
  world.Frames(2);
  EXPECT_NE(std::find(probeJournal.entries.begin(), probeJournal.entries.end(), "Enter:Terrain"),
            probeJournal.entries.end());
}

// Shots are replayed on every peer: the same level must answer the same rays bit for bit.
TEST(PhysicsDeterminism, TheSameLevelInTwoWorldsAnswersRaysIdentically) {
  testing_support::TempDirectory content;
  content.Write("levels/range.json", R"({
    "settings": {},
    "objects": [
      {"name": "Ground", "transform": {"position": [-64, 0, -64]},
       "components": [{"type": "Terrain", "Size": [128, 12, 128], "Resolution": 65, "Generator": 1,
                       "GeneratorSeed": 7, "TreePrototypes": [{"Radius": 0.4, "Height": 5}],
                       "Trees": [{"Position": [0.5, 0, 0.5]}, {"Position": [0.52, 0, 0.47]}, {"Position": [0.45, 0, 0.6]}]},
                      {"type": "TerrainCollider"}]},
      {"name": "Crate", "transform": {"position": [3, 8, 2], "rotation": [0, 45, 10]},
       "components": [{"type": "BoxCollider", "Size": [2, 1, 3]}]},
      {"name": "Post", "transform": {"position": [-4, 8, 6]}, "components": [{"type": "CapsuleCollider", "Height": 4}]},
      {"name": "Ball", "transform": {"position": [0, 9, -5]}, "components": [{"type": "SphereCollider", "Radius": 1.5}]}
    ]})");
  // Each call loads the level into a world of its own, which is gone before the next call starts.
  // The seed is the same, so both calls cast the same rays.
  auto answers = [&] {
    testing_support::TestWorld world(content.Path());
    EXPECT_TRUE(world.Levels().LoadNow("range"));
    Rng rng(42);
    std::vector<std::tuple<std::string, int, float, float, float, float>> out;
    for (int i = 0; i < 300; ++i) {
      const Vector3 origin(rng.Range(-20.0f, 20.0f), rng.Range(8.0f, 20.0f), rng.Range(-20.0f, 20.0f));
      // The directions lean downwards and the origins lie 8 to 20 high, so many rays reach
      // something. They are not normalised.
      const Vector3 direction =
          Vector3(rng.Range(-1.0f, 1.0f), rng.Range(-1.0f, 0.2f), rng.Range(-1.0f, 1.0f));
      // Hits are stored in the order returned, so a different order also counts as a difference.
      for (const auto& hit : Physics::RayCastAll(origin, direction, 60))
        out.emplace_back(hit.object->Name(), hit.treeIndex, hit.distance, hit.point.x, hit.point.y,
                         hit.normal.z);
    }
    return out;
  };
  const auto first = answers();
  const auto second = answers();
  // Guards the comparison below, which two empty or nearly empty lists would pass without proving
  // much.
  EXPECT_GT(first.size(), 150u);
  // The floats are compared exactly, with no tolerance.
  EXPECT_EQ(first, second);
}

}  // namespace
}  // namespace platform
