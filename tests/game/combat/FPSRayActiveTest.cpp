// The hit finder on plain objects (what a shot or swing strikes, in which order, with what
// package) and on the real player template between peers of the game.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/characters/CharacterSystem.h"
#include "game/characters/DamagePackage.h"
#include "game/combat/FPSRayActive.h"
#include "game/combat/HitRecorder.h"
#include "game/net/GamePeers.h"
#include "platform/net/NetIdentity.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/Physics.h"
#include "platform/scene/Registration.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/Transform.h"
#include "support/TestWorld.h"

namespace {

using combat_testing::HitRecorder;
using platform::Vector3;
using quellan::FPSRayActive;

// An attacker at the origin looking along +z, with a collider of its own in front of its face.
struct Range {
  testing_support::TestWorld world;
  platform::SceneObject& attacker = world.CreateObject("Attacker");
  FPSRayActive& finder = attacker.Add<FPSRayActive>();
  HitRecorder& own;

  Range() : own(Box(attacker.Transform().Position() + Vector3(0, 0, 0.5f), "Own")) {
    own.Object().Transform().SetParent(&attacker.Transform());
  }

  HitRecorder& Box(Vector3 position, const std::string& name, const std::string& tag = "") {
    platform::SceneObject& object = world.CreateObject(name);
    object.SetTag(tag);
    object.Transform().SetPosition(position);
    auto& box = object.Add<platform::BoxCollider>();
    box.Size = Vector3(0.5f, 0.5f, 0.5f);
    box.RefreshShape();
    return object.Add<HitRecorder>();
  }

  void Settle() {
    world.Frames(1);
    platform::Physics::SyncTransforms();
  }
};

TEST(CombatRay, PelletsStrikeNearestFirstUpToTheirPenetration) {
  struct Case {
    uint8_t penetrate;
    size_t struck;  // of the three targets, nearest first
  };
  for (const Case c : {Case{0, 1}, Case{1, 1}, Case{2, 2}, Case{9, 3}}) {
    SCOPED_TRACE(testing::Message() << "penetrate " << int(c.penetrate));
    Range range;
    // Made farthest first, so only sorting by distance puts them in order.
    HitRecorder& far = range.Box({0, 0, 6}, "Far");
    HitRecorder& middle = range.Box({0, 0, 4}, "Middle");
    HitRecorder& ignored = range.Box({0, 0, 1.5f}, "Teammate", "Player");
    HitRecorder& near = range.Box({0, 0, 2}, "Near");
    range.Settle();

    EXPECT_TRUE(range.finder.ShootRay({0, 0, 0}, {0, 0, 1}, 1, 0, 0, 30, 10, c.penetrate, 7, 3));
    EXPECT_TRUE(range.own.hits.empty());
    EXPECT_TRUE(ignored.hits.empty());
    const std::vector<HitRecorder*> order{&near, &middle, &far};
    for (size_t i = 0; i < order.size(); ++i) EXPECT_EQ(order[i]->hits.size(), i < c.struck ? 1u : 0u) << i;
    ASSERT_EQ(near.hits.size(), 1u);
    const quellan::DamagePackage& pack = near.hits[0];
    EXPECT_NEAR(pack.Position.z, 1.75f, 1e-3f);
    EXPECT_NEAR(pack.Normal.z, -1, 1e-3f);
    EXPECT_EQ(pack.Direction, Vector3(0, 0, 1));
    EXPECT_EQ(pack.Damage, 30);
    EXPECT_EQ(pack.ID, 7);
    EXPECT_EQ(pack.Team, 3);
    EXPECT_EQ(pack.DamageType, 0);
  }
}

TEST(CombatRay, DestroyerTagRangeAndEmptyShots) {
  Range range;
  HitRecorder& wall = range.Box({0, 0, 2}, "Wall", "scene");
  HitRecorder& behind = range.Box({0, 0, 4}, "Behind");
  HitRecorder& beyond = range.Box({0, 0, 20}, "Beyond");
  range.Settle();

  EXPECT_FALSE(range.finder.ShootRay({0, 0, 0}, {0, 0, 1}, 0, 0, 0, 30, 10, 9, 7, 0));  // no pellets
  EXPECT_TRUE(wall.hits.empty());
  EXPECT_TRUE(range.finder.ShootRay({0, 0, 0}, {0, 0, 1}, 2, 0, 0, 30, 10, 9, 7, 0));
  EXPECT_EQ(wall.hits.size(), 2u);
  EXPECT_TRUE(behind.hits.empty());
  EXPECT_TRUE(beyond.hits.empty());
  EXPECT_FALSE(range.finder.ShootRay({0, 0, 0}, {0, 1, 0}, 1, 0, 0, 30, 10, 9, 7, 0));  // a miss
}

TEST(CombatRay, TheSeedAloneFixesThePelletPattern) {
  const Vector3 forward(0, 0, 1);
  const auto first = FPSRayActive::PelletDirections(forward, 8, 40, 77);
  EXPECT_EQ(FPSRayActive::PelletDirections(forward, 8, 40, 77), first);
  EXPECT_NE(FPSRayActive::PelletDirections(forward, 8, 40, 78), first);
  bool spreadOut = false;
  for (const Vector3& d : first) {
    for (float offset : {d.x, d.y, d.z - 1}) {
      EXPECT_GE(offset, -0.040f - 1e-6f);
      EXPECT_LT(offset, 0.040f);
    }
    spreadOut = spreadOut || d != forward;
  }
  EXPECT_TRUE(spreadOut);
  // A zero seed or a zero spread shoots straight.
  for (const Vector3& d : FPSRayActive::PelletDirections(forward, 4, 40, 0)) EXPECT_EQ(d, forward);
  for (const Vector3& d : FPSRayActive::PelletDirections(forward, 4, 0, 9)) EXPECT_EQ(d, forward);
}

// The same shot on two peers with the same scene: the same colliders in the same order.
TEST(CombatRay, TheSameSeedOnTwoPeersHitsTheSameCollidersInTheSameOrder) {
  auto replay = [](uint8_t seed) {
    Range range;
    std::vector<std::string> order;
    // A wall of small boxes a few metres ahead, so the pellets of a wide shot part ways.
    for (int x = -2; x <= 2; ++x)
      for (int y = -2; y <= 2; ++y) {
        HitRecorder& box = range.Box({static_cast<float>(x) * 0.12f, static_cast<float>(y) * 0.12f, 3.0f},
                                     "T" + std::to_string(x) + "_" + std::to_string(y));
        auto* collider = box.Object().Get<platform::BoxCollider>();
        collider->Size = Vector3(0.1f, 0.1f, 0.1f);
        collider->RefreshShape();
        box.journal = &order;
      }
    range.Settle();
    range.finder.ShootRay({0, 0, 0}, {0, 0, 1}, 12, 120, seed, 5, 10, 1, 3, 0);
    return order;
  };
  const std::vector<std::string> first = replay(77);
  EXPECT_GT(first.size(), 1u) << "the spread shot should strike several boxes";
  EXPECT_EQ(replay(77), first);
  EXPECT_NE(replay(78), first);
}

TEST(CombatRay, VariantShotsAndTheLookAndUseRays) {
  Range range;
  HitRecorder& teammate = range.Box({0, 0, 1.5f}, "Teammate", "Player");
  HitRecorder& target = range.Box({0, 0, 2.5f}, "Target");
  HitRecorder& far = range.Box({0, 0, 3.5f}, "Far");
  range.Settle();
  const Vector3 forward(0, 0, 1);

  // The test shot strikes like ShootRay but only reports.
  EXPECT_TRUE(range.finder.ShootRayTest({0, 0, 0}, forward, 2, 0, 0, 30, 10, 1, 7, 0));
  EXPECT_EQ(target.testHits, 2);
  EXPECT_TRUE(target.hits.empty());
  EXPECT_EQ(teammate.testHits, 0) << "passed through like a real shot";

  // The single-hit shots take the nearest collider, whatever it is: here the attacker's own box.
  EXPECT_TRUE(range.finder.ShootSingleRay({0, 0, 0.1f}, forward, 1, 0, 0, 30, 10, 7, 0));
  EXPECT_EQ(range.own.hits.size(), 1u);
  EXPECT_TRUE(range.finder.ShootSingleRay({0, 0, 1.0f}, forward, 1, 0, 0, 30, 10, 7, 0));
  EXPECT_EQ(teammate.hits.size(), 1u) << "no tag exclusion";
  EXPECT_TRUE(range.finder.ShootSingleRayTest({0, 0, 2.0f}, forward, 3, 0, 0, 30, 10, 7, 0));
  EXPECT_EQ(target.testHits, 5);
  EXPECT_FALSE(range.finder.ShootSingleRay({0, 0, 1.0f}, forward, 0, 0, 0, 30, 10, 7, 0));

  // ShootRayOnce: 50 damage to the nearest.
  range.finder.ShootRayOnce({0, 0, 2.0f}, forward, 7, 0);
  ASSERT_EQ(target.hits.size(), 1u);
  EXPECT_EQ(target.hits[0].Damage, 50);

  // Looks and uses reach everything within 3 m along the ray, unsorted and unfiltered.
  range.finder.CheckingRay({0, 0, 0.9f}, forward);
  EXPECT_EQ(teammate.looks, 1);
  EXPECT_EQ(target.looks, 1);
  EXPECT_EQ(far.looks, 1);
  range.finder.CheckingRay({0, 0, -3.0f}, forward);
  EXPECT_EQ(far.looks, 1) << "beyond 3 m";
  // Without a character there is nobody to hand over.
  range.finder.ActiveRay({0, 0, 0.9f}, forward);
  EXPECT_EQ(target.pickups, 0);
  auto& user = range.attacker.Add<quellan::CharacterSystem>();
  range.finder.ActiveRay({0, 0, 0.9f}, forward);
  range.finder.ActiveLocalRay({0, 0, 0.9f}, forward);
  EXPECT_EQ(target.pickups, 1);
  EXPECT_EQ(target.user, &user);
  EXPECT_EQ(far.localPickups, 1);
}

TEST(CombatSwing, OverlapStrikesWhatIsInTheConeAndTheTestSendsNothing) {
  Range range;
  HitRecorder& ahead = range.Box({0.5f, 0, 1}, "Ahead");
  HitRecorder& behind = range.Box({0, 0, -1}, "Behind");
  HitRecorder& outside = range.Box({0, 0, 5}, "Outside");
  range.Settle();
  const Vector3 forward(0, 0, 1);

  EXPECT_TRUE(range.finder.OverlapTest({0, 0, 0}, forward, 10, 1.5f, 0.5f, 4, 1));
  EXPECT_TRUE(ahead.hits.empty());
  EXPECT_FALSE(range.finder.OverlapTest({0, 0, 0}, forward, 10, 0.6f, 0.9f, 4, 1));  // its own box only

  EXPECT_TRUE(range.finder.Overlap({0, 0, 0}, forward, 10, 1.5f, 0.5f, 4, 1));
  ASSERT_EQ(ahead.hits.size(), 1u);
  EXPECT_TRUE(behind.hits.empty());
  EXPECT_TRUE(outside.hits.empty());
  EXPECT_TRUE(range.own.hits.empty());
  const quellan::DamagePackage& pack = ahead.hits[0];
  EXPECT_EQ(pack.Position, Vector3(0.5f, 0, 1));
  EXPECT_NEAR(pack.Normal.Magnitude(), 1, 1e-4f);
  EXPECT_NEAR(pack.Normal.x * 2, pack.Normal.z, 1e-4f);
  EXPECT_EQ(pack.Direction, forward);
  EXPECT_EQ(pack.Damage, 10);
  EXPECT_EQ(pack.ID, 4);
  EXPECT_TRUE(range.world.Logs().Contains("Ahead"));
}

// Two players of the real game face each other; one body attack after another from the first,
// through the host, until the second dies and comes back.
TEST(CombatRay, PlayerBodyAttacksThroughTheHostKillTheVictimWhoRespawns) {
  game_testing::GamePeers peers(2);
  ASSERT_TRUE(peers.StartEveryone()) << "no character for every peer";
  platform::SceneObject* attacker = game_testing::GamePeers::OwnCharacter(peers.Client(0));
  platform::SceneObject* victim = game_testing::GamePeers::OwnCharacter(peers.Client(1));
  ASSERT_TRUE(attacker && victim);
  const int32_t victimId = victim->Get<quellan::CharacterSystem>()->NetID.Get();
  const int32_t attackerId = attacker->Get<quellan::CharacterSystem>()->NetID.Get();
  // One metre apart on the hill, the attacker facing the victim.
  auto groundAt = [&](float x, float z) {
    platform::WorldScope scope(peers.Host());
    platform::RaycastHit ground;
    EXPECT_TRUE(platform::Physics::RayCast({x, 500, z}, {0, -1, 0}, ground));
    return Vector3(x, ground.point.y, z);
  };
  const Vector3 attackerAt = groundAt(40, 40), victimAt = groundAt(40, 41);
  attacker->Transform().SetRotation(platform::Quaternion::Identity());
  victim->Transform().SetRotation(platform::Quaternion::Identity());

  auto copyOf = [](platform::World& peer, int32_t id) -> quellan::CharacterSystem* {
    for (platform::SceneObject* object : game_testing::GamePeers::Characters(peer))
      if (auto* character = object->Get<quellan::CharacterSystem>(); character->NetID.Get() == id)
        return character;
    return nullptr;
  };
  quellan::CharacterSystem* hostVictim = copyOf(peers.Host(), victimId);
  quellan::CharacterSystem* hostAttacker = copyOf(peers.Host(), attackerId);
  ASSERT_TRUE(hostVictim && hostAttacker);
  {
    // Only the host places characters; their owners follow.
    platform::WorldScope scope(peers.Host());
    hostAttacker->CmdOnSpawned(attackerAt);
    hostVictim->CmdOnSpawned(victimAt);
  }
  ASSERT_TRUE(peers.StepUntil([&] {
    return (hostAttacker->Transform().Position() - attackerAt).Magnitude() < 0.05f &&
           (hostVictim->Transform().Position() - victimAt).Magnitude() < 0.05f;
  })) << "the host did not follow the owners' moves";

  quellan::CharacterSystem& attack = *attacker->Get<quellan::CharacterSystem>();
  attack.DoDamage();
  ASSERT_TRUE(peers.StepUntil([&] { return hostVictim->HP.Get() < 100; }, 100));
  EXPECT_EQ(hostVictim->HP.Get(), 100 - attack.Damage);
  EXPECT_EQ(hostAttacker->HP.Get(), 100) << "the attacker struck itself";

  for (int swing = 0; swing < 10 && hostVictim->HP.Get() > 0; ++swing) {
    attack.DoDamage();
    peers.Step(25);  // the body attack's cadence
  }
  ASSERT_EQ(hostVictim->HP.Get(), 0);
  ASSERT_TRUE(peers.StepUntil(
      [&] {
        for (platform::World* peer : peers.Peers())
          if (!peer->FindByName("FarmerDeadBody")) return false;
        return true;
      },
      200))
      << "a peer shows no dead body";
  for (platform::World* peer : peers.Peers()) EXPECT_EQ(copyOf(*peer, victimId)->HP.Get(), 0);

  victim->Get<quellan::CharacterSystem>()->ReSpawn(-1);
  ASSERT_TRUE(peers.StepUntil([&] { return hostVictim->HP.Get() == 100; }, 200));
  EXPECT_TRUE(peers.Client(1).Logs().Contains("RPC respawn"));
}

}  // namespace
