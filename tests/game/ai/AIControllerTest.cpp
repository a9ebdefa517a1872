// The AI registry and the host-side brains, off the network on a flat floor: target choice, chase
// and give-up, attack cadence, wander, and the lower thinking rate while no player is near.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "game/ai/AICharacterController.h"
#include "game/ai/AICharacterControllerNav.h"
#include "game/ai/AIFixture.h"
#include "game/characters/CharacterMotor.h"
#include "game/characters/CharacterTestParts.h"
#include "platform/nav/NavigationAgent.h"
#include "platform/nav/NavigationMesh.h"
#include "platform/scene/SceneObject.h"

namespace {

using ai_testing::AIWorld;
using platform::Vector3;

int Casts(const quellan::AIControllerBase& controller) {
  return controller.Get<character_testing::CountingHitFinder>()->casts;
}

TEST(AIManager, ServesATagFromTheSecondAskAndRefreshesOnlyTheTagsAskedFor) {
  AIWorld world;
  world.AddPlayer("P1", {0, 0, 0});
  quellan::AIManager& manager = world.manager();
  EXPECT_FALSE(manager.IsPlayerAround({0, 0, 0}, 100)) << "the first ask only creates the list";
  quellan::TargetCollector* players = manager.FindTargetTag("Player");
  ASSERT_NE(players, nullptr);
  EXPECT_EQ(players->Targets.size(), 1u);
  EXPECT_EQ(manager.FindTargetTag("Enemy"), nullptr);

  world.AddPlayer("P2", {3, 0, 4});
  world.CreateObject("E").SetTag("Enemy");
  world.Frames(10);  // one refresh: only "Player" was asked for since the list was made
  EXPECT_EQ(manager.TargetList.at("Player").Targets.size(), 2u);
  EXPECT_EQ(manager.TargetList.at("Enemy").Targets.size(), 0u) << "a tag nobody asked for keeps its list";
  EXPECT_EQ(manager.TargetTypeCount, 1);

  EXPECT_TRUE(manager.IsPlayerAround({0, 0, 0}, 5)) << "P2 at exactly 5 counts";
  EXPECT_FALSE(manager.IsPlayerAround({0, 0, 10}, 4.9f));
  manager.Clear();
  EXPECT_TRUE(manager.TargetList.empty());
  EXPECT_EQ(manager.FindTargetTag("Player"), nullptr);
}

TEST(AITargetChoice, NearestLivingWithinReachWinsAndTheLaterOfEqualOnes) {
  AIWorld world;
  auto& near = world.AddPlayer("Near", {0, 0, 5});
  auto& tie = world.AddPlayer("Tie", {5, 0, 0});
  auto& far = world.AddPlayer("Far", {0, 0, 30});
  auto& dead = world.AddPlayer("Dead", {0, 0, 1});
  dead.IsAlive = false;
  struct Case {
    const char* name;
    std::vector<platform::SceneObject*> list;
    bool rush;
    bool dropOnDead;
    const platform::SceneObject* expected;
  };
  platform::SceneObject* n = &near.Object();
  platform::SceneObject* t = &tie.Object();
  platform::SceneObject* f = &far.Object();
  platform::SceneObject* d = &dead.Object();
  const Case cases[] = {
      {"equal distances: the later one", {n, t}, false, false, t},
      {"equal distances, other order", {t, n}, false, false, n},
      {"beyond the pursuit distance", {f}, false, false, nullptr},
      {"beyond the pursuit distance in rush mode", {f}, true, false, f},
      {"a dead one is skipped", {d, n}, false, false, n},
      {"a dead one after the nearest clears it", {n, d}, false, true, nullptr},
      {"a dead one before the nearest does not", {d, n}, false, true, n},
  };
  for (const Case& c : cases)
    EXPECT_EQ(quellan::NearestTarget(c.list, {0, 0, 0}, 20, 2, c.rush, c.dropOnDead), c.expected) << c.name;
}

TEST(AICharacterController, ChasesAPlayerInRangeAndGivesUpBeyondThePursuitDistance) {
  AIWorld world;
  auto& player = world.AddPlayer("P", {0, 0, 12});
  auto& ai = world.AddHunter<quellan::AICharacterController>({0, 0, 0});
  ai.BrutalMode = true;
  ASSERT_TRUE(world.StepUntil([&] { return ai.ObjectTarget.Get() == &player.Object(); }, 50));
  // It walks up to the player and stands swinging.
  ASSERT_TRUE(world.StepUntil([&] { return Casts(ai) > 0; }, 500));
  EXPECT_LT(Vector3::Distance(ai.Transform().Position(), player.Transform().Position()), 2.0f);

  player.Transform().SetPosition({0, 0, 80});  // out of the 20 m pursuit distance
  ASSERT_TRUE(world.StepUntil([&] { return !ai.ObjectTarget; }, 60));
  world.Frames(20);
  EXPECT_FALSE(ai.ObjectTarget) << "no new target out of reach";

  player.IsAlive = false;
  player.Transform().SetPosition(ai.Transform().Position() + Vector3(0, 0, 1));
  world.Frames(20);
  EXPECT_FALSE(ai.ObjectTarget) << "the dead are not hunted";
}

TEST(AICharacterController, AttacksNoCloserThanItsDelayAtAnyFrameRate) {
  for (const float frame : {0.005f, 0.02f, 0.1f}) {
    AIWorld world;
    world.AddPlayer("P", {0, 0, 1});
    auto& ai = world.AddHunter<quellan::AICharacterController>({0, 0, 0});
    ai.BrutalMode = true;
    const int frames = static_cast<int>(std::lround(5.0f / frame));
    world.Frames(frames, frame);
    // 5 s at one swing per more than 0.5 s, after the target is found (a frame or two).
    EXPECT_GE(Casts(ai), 8) << frame;
    EXPECT_LE(Casts(ai), 10) << frame;
  }
}

TEST(AICharacterController, ANearTargetAtExactlyTheReachIsStruckOnlyByTheControllerWithoutNavigation) {
  AIWorld world;
  world.AddPlayer("P", {0, 0, 1.5f});  // the body's PrimaryWeaponDistance
  auto& ai = world.AddHunter<quellan::AICharacterController>({0, 0, 0});
  ai.BrutalMode = true;
  ai.Get<quellan::CharacterSystem>()->Motor->SetEnabled(false);  // stands where it is
  world.Frames(60);
  EXPECT_GT(Casts(ai), 0);

  AIWorld navWorld;
  navWorld.AddPlayer("P", {0, 0, 1.5f});
  auto& nav = navWorld.AddHunter<quellan::AICharacterControllerNav>({0, 0, 0});
  nav.BrutalMode = true;
  navWorld.Frames(60);
  EXPECT_EQ(Casts(nav), 0) << "the navigation controller needs 0.1 less";
}

TEST(AICharacterController, WandersWithinItsPatrolSquareWhenNobodyIsNear) {
  AIWorld world;
  world.AddPlayer("P", {60, 0, 60});
  auto& ai = world.AddHunter<quellan::AICharacterController>({5, 0, -5});
  for (int i = 0; i < 100; ++i) {
    world.Frames(30);
    const Vector3 goal = ai.PositionTarget;
    ASSERT_LE(std::fabs(goal.x - 5), 10.0f);
    ASSERT_LE(std::fabs(goal.z + 5), 10.0f);
    const Vector3 at = ai.Transform().Position();
    ASSERT_LE(std::fabs(at.x - 5), 10.5f);
    ASSERT_LE(std::fabs(at.z + 5), 10.5f);
  }
  EXPECT_FALSE(ai.ObjectTarget);
  EXPECT_FALSE(ai.Get<quellan::CharacterSystem>()->isSeeAround);
}

// While nobody is near a zombie thinks twice a second; a player who walks up is noticed within
// that half second, at 10 m, long before it is in reach, and from then on 8 times a second; its
// agent steps at the same pace.
TEST(AICharacterControllerNav, ThinksSlowlyWhileNobodyIsNearAndNoticesAPlayerWhoComes) {
  AIWorld world;
  auto& player = world.AddPlayer("P", {0, 0, 40});
  auto& ai = world.AddHunter<quellan::AICharacterControllerNav>({0, 0, 0});
  auto& agent = ai.Object().Add<platform::NavigationAgent>();
  world.Frames(2);
  ASSERT_TRUE(agent.IsActiveAndEnabled()) << "off the network the World is the host";
  int steps = 0;
  float last = ai.timeTmp;
  for (int i = 0; i < 200; ++i) {  // 4 s far away
    world.Frames(1);
    if (ai.timeTmp != last) ++steps;
    last = ai.timeTmp;
  }
  EXPECT_GE(steps, 7);
  EXPECT_LE(steps, 9);
  EXPECT_FLOAT_EQ(agent.StepInterval, 0.5f) << "its agent steps only when it thinks";
  // The player walks toward it at sprint speed until it sees the player.
  float seenAt = -1;
  for (int i = 0; i < 1000 && seenAt < 0; ++i) {
    player.Transform().SetPosition(player.Transform().Position() + Vector3(0, 0, -2.2f * 0.02f));
    world.Frames(1);
    if (ai.Get<quellan::CharacterSystem>()->isSeeAround)
      seenAt = Vector3::Distance(player.Transform().Position(), ai.Transform().Position());
  }
  EXPECT_GT(seenAt, 8.3f) << "noticed within half a second of entering 10 m";
  EXPECT_LE(seenAt, 10.0f);
  EXPECT_EQ(agent.StepInterval, 0) << "seen, it walks every frame";
}

// Zombies spawned in one frame do not all think, and plan their paths, in the same frames: their
// first thoughts spread over the thinking interval, and each still thinks within it.
TEST(AICharacterControllerNav, CharactersSpawnedTogetherThinkInDifferentFrames) {
  AIWorld world;
  world.AddPlayer("P", {0, 0, 60});
  constexpr int kZombies = 24;
  std::vector<quellan::AICharacterControllerNav*> brains;
  for (int i = 0; i < kZombies; ++i) {
    auto& ai = world.AddHunter<quellan::AICharacterControllerNav>({2.0f * static_cast<float>(i), 0, 0});
    ai.Object().Add<platform::NavigationAgent>();
    brains.push_back(&ai);
  }
  world.Frames(1);
  const float interval = 1 / brains.front()->FarThinkRate;
  std::vector<float> last;
  for (const auto* ai : brains) last.push_back(ai->timeTmp);
  std::vector<bool> thought(kZombies, false);
  int mostInOneFrame = 0;
  const int frames = static_cast<int>(std::ceil(interval / 0.02f)) + 1;  // the fixture's 50 Hz frames
  for (int frame = 0; frame < frames; ++frame) {
    world.Frames(1);
    int thinking = 0;
    for (int i = 0; i < kZombies; ++i)
      if (brains[i]->timeTmp != last[i]) {
        ++thinking;
        thought[i] = true;
        last[i] = brains[i]->timeTmp;
      }
    mostInOneFrame = std::max(mostInOneFrame, thinking);
  }
  EXPECT_LE(mostInOneFrame, kZombies / 3);
  EXPECT_EQ(std::count(thought.begin(), thought.end(), true), kZombies) << "each thinks within one interval";
}

}  // namespace
