// The navigation mesh bake and agents walking it: around obstacles, to the nearest point of an
// unreachable goal, stopping, warping, and tiles rebuilt after a change.
#include <gtest/gtest.h>

#include "platform/content/LevelLoader.h"
#include "platform/nav/NavigationAgent.h"
#include "platform/nav/NavigationMesh.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/Terrain.h"
#include "platform/physics/TerrainCollider.h"
#include "support/TestWorld.h"

namespace platform {
namespace {

// The collider is sized after it is added to the object, so RefreshShape runs last, once position
// and size are both set. The center is the box's middle: a floor at y = -0.5 with height 1 has its
// top at y = 0.
BoxCollider& AddBox(World& world, const std::string& name, const Vector3& center, const Vector3& size) {
  auto& object = world.CreateObject(name);
  object.Transform().SetPosition(center);
  auto& box = object.Add<BoxCollider>();
  box.Size = size;
  box.RefreshShape();
  return box;
}

class Navigation : public ::testing::Test {
 protected:
  // The floor reaches from -20 to 20 in x and z. Each test gets its own fixture, so obstacles from
  // one test never show up in another.
  Navigation() { AddBox(world, "Floor", {0, -0.5f, 0}, {40, 1, 40}); }
  NavigationAgent& AddAgent(const Vector3& at) {
    auto& object = world.CreateObject("Zombie");
    object.Transform().SetPosition(at);
    auto& agent = object.Add<NavigationAgent>();
    // At 4 m/s and 10 m/s² a full stop takes v²/2a = 16/20 = 0.8 m, which the braking bound in the
    // stop test relies on.
    agent.Speed = 4;
    agent.Acceleration = 10;
    return agent;
  }
  // Steps until the agent has come to rest (or the bound runs out); returns whether it did.
  bool WalkUntilStill(NavigationAgent& agent, int maxFrames = 1500) {
    // Rest means ten slow frames in a row, 0.2 s at this step. One faster frame resets the count,
    // so a brief slow moment such as the start does not end the walk. The default bound of 1500
    // frames is 30 s.
    int still = 0;
    for (int i = 0; i < maxFrames && still < 10; ++i) {
      world.Step(0.02f);
      still = agent.Velocity().Magnitude() < 0.01f ? still + 1 : 0;
      // Resting frames are recorded too, so after a successful walk the track ends with at least
      // ten samples of standing still.
      track.push_back(agent.Transform().Position());
    }
    return still >= 10;
  }
  testing_support::TestWorld world;
  std::vector<Vector3> track;
};

TEST_F(Navigation, AnAgentWalksAroundAnObstacleAndStopsWithinItsStoppingDistance) {
  // The wall covers x from -8 to 8 and z from -0.5 to 0.5, squarely across the straight line from
  // start to goal.
  AddBox(world, "Wall", {0, 1, 0}, {16, 2, 1});
  NavigationAgent& agent = AddAgent({0, 0, -6});
  agent.StoppingDistance = 1;
  ASSERT_TRUE(agent.SetDestination({0, 0, 6}));
  EXPECT_EQ(agent.Status(), PathStatus::Complete);
  EXPECT_TRUE(agent.HasPath());
  // The straight line is 12 m. Rounding a wall end takes at least 9.7 + 1 + 9.7 = 20.4 m, so 16
  // separates the two cases clearly.
  EXPECT_GT(agent.RemainingDistance(), 16) << "the way round the wall, not through it";

  ASSERT_TRUE(WalkUntilStill(agent));
  const Vector3 end = agent.Transform().Position();
  EXPECT_LE(Vector3::Distance(end, {0, 0, 6}), 1.05f);
  EXPECT_GT(Vector3::Distance(end, {0, 0, 6}), 0.5f) << "it stops at the stopping distance, not at the goal";
  EXPECT_NEAR(end.y, 0, 0.25f) << "on the floor";
  EXPECT_LE(agent.RemainingDistance(), 1.05f);
  for (size_t i = 1; i < track.size(); ++i) {
    // A sign change in z between neighbouring samples marks the step that crossed the wall's
    // centre line. At that moment x must lie beyond the wall's end at 8 or -8.
    if ((track[i - 1].z < 0) != (track[i].z < 0)) {
      EXPECT_GT(std::abs(track[i].x), 8) << "crossed beside the wall";
    }
  }
  // Going 40 samples back reaches past the resting tail into the final approach, so the difference
  // is a real direction. The index needs at least 40 samples, which a walk of over 15 m at 4 m/s
  // easily provides.
  const Vector3 lastLeg = (end - track[track.size() - 40]).Normalized();
  EXPECT_GT(Vector3::Dot(agent.Transform().Forward(), lastLeg), 0.9f) << "it faces where it went";
}

TEST_F(Navigation, AnUnreachableGoalEndsAtTheNearestReachablePoint) {
  // A closed pen around the goal.
  AddBox(world, "North", {10, 1, 14}, {9, 2, 1});
  // The four walls overlap at the corners and form a closed square from 5.5 to 14.5 in x and z.
  // The floor inside remains, so the goal itself is on open ground but cut off from the agent.
  AddBox(world, "South", {10, 1, 6}, {9, 2, 1});
  AddBox(world, "East", {14, 1, 10}, {1, 2, 9});
  AddBox(world, "West", {6, 1, 10}, {1, 2, 9});
  NavigationAgent& agent = AddAgent({-10, 0, 10});
  // A goal that can only be approached is still accepted; the status on the next line is what
  // tells it apart from a complete path.
  ASSERT_TRUE(agent.SetDestination({10, 0, 10}));
  EXPECT_EQ(agent.Status(), PathStatus::Partial);
  ASSERT_TRUE(WalkUntilStill(agent));
  // The walls' outer faces are 4.5 m from the goal and the agent keeps its radius (0.5 m) from them.
  const Vector3 end = agent.Transform().Position();
  EXPECT_NEAR(Vector3::Distance(end, {10, 0, 10}), 5, 0.3f);
  // Remaining distance counts to the end of the partial path, not to the requested goal, so it is
  // near zero although the goal is still 5 m away.
  EXPECT_LT(agent.RemainingDistance(), 0.05f);
}

TEST_F(Navigation, StoppedAndDisabledAgentsStayPutAndWarpMovesAtOnce) {
  NavigationAgent& agent = AddAgent({-10, 0, 0});
  ASSERT_TRUE(agent.SetDestination({10, 0, 0}));
  world.Frames(50);
  const float x = agent.Transform().Position().x;
  // The agent must be well under way, at least 2 m from its start, or the braking check below
  // would prove nothing.
  EXPECT_GT(x, -8);

  agent.Stop();
  world.Frames(50);
  EXPECT_TRUE(agent.IsStopped());
  EXPECT_NEAR(agent.Velocity().Magnitude(), 0, 1e-3f);
  const float stoppedAt = agent.Transform().Position().x;
  EXPECT_LT(stoppedAt - x, 2) << "brakes at its acceleration";
  // No new destination is given here, so moving on again shows that Stop kept the old one.
  agent.Resume();
  world.Frames(20);
  EXPECT_GT(agent.Transform().Position().x, stoppedAt + 0.2f);

  agent.SetEnabled(false);  // a peer that does not run the agent
  const Vector3 frozen = agent.Transform().Position();
  world.Frames(30);
  // The comparison is exact because a disabled agent must not drift at all, even though it still
  // has a destination to walk to.
  EXPECT_EQ(agent.Transform().Position(), frozen);
  agent.SetEnabled(true);

  ASSERT_TRUE(agent.Warp({0, 0, 15}));
  EXPECT_NEAR(Vector3::Distance(agent.Transform().Position(), {0, 0, 15}), 0, 0.3f);
  EXPECT_EQ(agent.Destination(), Vector3(10, 0, 0)) << "the destination is kept";
  // The floor ends at z = 20, so this point is 180 m past its edge. A refused warp or destination
  // returns false, and the earlier destination survives both.
  EXPECT_FALSE(agent.Warp({0, 0, 200})) << "nowhere near the mesh";
  EXPECT_FALSE(agent.SetDestination({0, 50, 200}));
  EXPECT_EQ(agent.Destination(), Vector3(10, 0, 0));
}

// Where and when an agent came to rest walking round a wall, stepped every `interval` seconds, and
// how many frames of the first second moved it.
struct Arrival {
  Vector3 at;
  // Time of the latest frame that changed the position, so the quiet frames after arrival do not
  // count.
  float seconds = 0;
  int movingFrames = 0;
};
Arrival WalkRoundTheWall(float interval) {
  // A world of its own for each call gives both intervals an identical start.
  testing_support::TestWorld world;
  AddBox(world, "Floor", {0, -0.5f, 0}, {40, 1, 40});
  AddBox(world, "Wall", {0, 1, 0}, {16, 2, 1});
  auto& object = world.CreateObject("Zombie");
  object.Transform().SetPosition({0, 0, -6});
  auto& agent = object.Add<NavigationAgent>();
  agent.Speed = 2.2f;
  agent.Acceleration = 8;
  agent.StoppingDistance = 1;
  agent.StepInterval = interval;
  EXPECT_TRUE(agent.SetDestination({0, 0, 6}));
  Arrival arrival;
  Vector3 last = object.Transform().Position();
  constexpr float kFrame = 1.0f / 60;
  // The walk ends once nothing has moved for two seconds, or after 30 s. The two seconds must stay
  // longer than the step interval, or the pause between two steps would be taken for arrival.
  for (int frame = 1; frame <= 60 * 30 && frame * kFrame < arrival.seconds + 2; ++frame) {
    world.Step(kFrame);
    const Vector3 now = object.Transform().Position();
    // Frames that leave the agent exactly where it was are skipped, so a coarse interval shows up
    // as few moving frames.
    if (now == last) continue;
    last = now;
    arrival.seconds = frame * kFrame;
    if (frame <= 60) ++arrival.movingFrames;
  }
  arrival.at = last;
  return arrival;
}

TEST(NavigationStepInterval, AnAgentSteppedTwiceASecondArrivesWhereAndWhenAnEveryFrameAgentDoes) {
  const Arrival everyFrame = WalkRoundTheWall(0);
  const Arrival twiceASecond = WalkRoundTheWall(0.5f);
  EXPECT_GE(everyFrame.movingFrames, 55);
  EXPECT_LE(twiceASecond.movingFrames, 2) << "it moves only when it steps";
  // Straight through the wall would be 12 - 1 = 11 m, or 5 s at 2.2 m/s, so a longer time means it
  // took the detour.
  EXPECT_GT(everyFrame.seconds, 5) << "round the wall, not through it";
  EXPECT_LT(Vector3::Distance(everyFrame.at, twiceASecond.at), 0.5f);
  // One second of slack is two step intervals of the coarser agent.
  EXPECT_NEAR(twiceASecond.seconds, everyFrame.seconds, 1.0f);
}

TEST_F(Navigation, RebuiltTilesTakeInObjectsPlacedAfterTheBake) {
  NavigationMesh& nav = NavigationMesh::Of(world);
  // Baking explicitly before the crate exists fixes what the mesh knows; the crate then has to
  // come in through the rebuild alone.
  nav.Bake();
  Vector3 onMesh;
  ASSERT_TRUE(nav.SamplePosition({5, 0, 5}, 0.2f, onMesh));
  AddBox(world, "PlacedCrate", {5, 1, 5}, {4, 2, 4});
  EXPECT_TRUE(nav.SamplePosition({5, 0, 5}, 0.2f, onMesh)) << "not until the tiles are rebuilt";
  // These bounds are exactly the crate's box: 5 ± 2 in x and z, and 1 ± 1 in y.
  nav.RebuildTiles({3, 0, 3}, {7, 2, 7});
  EXPECT_FALSE(nav.SamplePosition({5, 0, 5}, 0.2f, onMesh));
  std::vector<Vector3> corners;
  EXPECT_EQ(nav.FindPath({5, 0, 0}, {5, 0, 10}, corners), PathStatus::Complete);
  // A straight run would need only its two end points, so a third corner means the path bends.
  EXPECT_GT(corners.size(), 2u) << "around the crate";
}

TEST(NavigationBake, ALevelBakesAtLoadWithItsSettingsLeavingOutAgentsAndKeepingObstacleTrees) {
  testing_support::TempDirectory content;
  // The terrain spans -30 to 30, and tree positions are fractions of it: 0.25 * 60 - 30 = -15 and
  // 0.75 * 60 - 30 = 15. Only the first prototype is an obstacle. The slope of 120 is deliberately
  // out of range.
  content.Write("levels/forest.json", R"({
    "settings": {"navigation": {"agentRadius": 0.6, "cellSize": 0.25, "tileSize": 48, "agentMaxSlope": 120}},
    "objects": [
      {"name": "Ground", "transform": {"position": [-30, 0, -30]},
       "components": [{"type": "Terrain", "Size": [60, 1, 60], "Resolution": 17,
                       "TreePrototypes": [{"Radius": 1, "NavigationObstacle": true}, {"Radius": 1}],
                       "Trees": [{"Position": [0.25, 0, 0.25]}, {"Position": [0.75, 0, 0.75], "PrototypeIndex": 1}]},
                      {"type": "TerrainCollider"}]},
      {"name": "Zombie", "transform": {"position": [10, 0, -10]},
       "components": [{"type": "BoxCollider", "Size": [2, 2, 2]}, {"type": "NavigationAgent"}]}
    ]})");
  testing_support::TestWorld world(content.Path());
  ASSERT_TRUE(world.Levels().LoadNow("forest"));
  // Nothing here calls Bake, so finding a baked mesh shows that loading the level did it.
  NavigationMesh* nav = NavigationMesh::Find(world);
  ASSERT_NE(nav, nullptr);
  EXPECT_TRUE(nav->IsBaked());
  EXPECT_FLOAT_EQ(nav->Settings().agentRadius, 0.6f);
  EXPECT_EQ(nav->Settings().tileSize, 48);
  EXPECT_FLOAT_EQ(nav->Settings().agentMaxSlope, 45) << "out of range: the default";
  // The bad setting is reported by its key while the level still loads and the other settings
  // apply.
  EXPECT_TRUE(world.Logs().Contains("navigation.agentMaxSlope"));
  EXPECT_GT(nav->TileCount(), 1);

  Vector3 onMesh;
  EXPECT_TRUE(nav->SamplePosition({10, 0, -10}, 0.1f, onMesh)) << "an agent's own collider is no obstacle";
  // The obstacle tree has radius 1, so a search reaching only 0.5 from its centre cannot get to
  // the mesh around it.
  EXPECT_FALSE(nav->SamplePosition({-15, 0, -15}, 0.5f, onMesh)) << "an obstacle tree cuts a hole";
  EXPECT_TRUE(nav->SamplePosition({15, 0, 15}, 0.1f, onMesh)) << "other trees do not";
}

}  // namespace
}  // namespace platform
