// The moving platform: its path over a round trip, and every peer's platform in step with the host's.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "game/world/PlatformMover.h"
#include "platform/core/World.h"
#include "platform/net/NetIdentity.h"
#include "platform/scene/SceneObject.h"
#include "support/TestSession.h"
#include "support/TestWorld.h"

namespace {

using platform::Vector3;
using quellan::PlatformMover;

// The platform starts at y = 2 and Offset adds 4, so the top is y = 6. A Period of 4 s is 200
// steps of 0.02 s: step 100 must reach the top, step 200 must be back at 2, and steps 50 and 150
// pass the midpoint 4.
TEST(PlatformMover, EasesToItsOffsetAtHalfTheRoundTripAndBack) {
  testing_support::TestWorld world;
  platform::SceneObject& lift = world.CreateObject("Lift");
  lift.Transform().SetPosition({1, 2, 3});
  lift.Add<platform::net::NetIdentity>();
  auto& mover = lift.Add<PlatformMover>();
  mover.Offset = {0, 4, 0};
  mover.Period = 4;
  struct Case {
    int steps;  // of 0.02 s, in total
    float y;
  };
  const Case cases[] = {{50, 4}, {100, 6}, {150, 4}, {200, 2}};
  int stepped = 0;
  for (const Case& c : cases) {
    // Case step counts are totals from the start, so only the difference is run: the second case
    // advances 100 - 50 = 50 frames.
    world.Frames(c.steps - stepped);
    stepped = c.steps;
    EXPECT_NEAR(lift.Transform().Position().y, c.y, 1e-3f) << c.steps << " steps";
    EXPECT_EQ(lift.Transform().Position().x, 1);
  }
}

TEST(PlatformMover, ClientsPlatformFollowsTheHostsPhase) {
  testing_support::TempDirectory content;
  content.Write("levels/lobby.json", R"({"objects": [{"name": "Lobby"}]})");
  content.Write("levels/yard.json", R"({"objects": [{"name": "Lift", "components": [
    {"type": "NetIdentity"}, {"type": "PlatformMover", "Offset": [0, 3, 0], "Period": 6}]}]})");
  content.Write("templates/test/player.json",
                R"({"name": "Player", "components": [{"type": "NetIdentity"}]})");
  testing_support::TestSessionOptions options;
  options.contentRoot = content.Path();
  options.onlineLevel = "yard";
  options.offlineLevel = "lobby";
  options.playerTemplate = "test/player";
  options.spawnables = {};
  options.clients = 1;
  testing_support::TestSession session(options);
  ASSERT_TRUE(session.EveryoneHasAPlayer());
  // FindByName is dereferenced unchecked, so call this only once both peers have the yard level
  // loaded.
  auto lift = [](platform::World& peer) { return peer.FindByName("Lift")->Transform().Position().y; };
  // The client runs a second ahead (as if the host had loaded later); a published phase puts it
  // back in step.
  for (int frame = 0; frame < 50; ++frame) session.Client(0).Step(0.02f);
  // Proves the peers really are out of phase first; otherwise the later check could pass without
  // any correction taking place.
  EXPECT_GT(std::abs(lift(session.Client(0)) - lift(session.Host())), 0.3f);
  session.Step(60);
  // The largest gap over the whole 6 s Period is kept, because two platforms out of phase can
  // still cross at the same height at a single moment.
  float worst = 0;
  for (int frame = 0; frame < 300; ++frame) {
    session.Step();
    worst = std::max(worst, std::abs(lift(session.Client(0)) - lift(session.Host())));
  }
  EXPECT_LT(worst, 0.08f) << "over a round trip";
}

}  // namespace
