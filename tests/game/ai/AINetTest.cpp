// Zombies on the real "blightmoor" with a host and a client over the local link: remote
// characters stand on the terrain, and a zombie of the real template walks the navigation mesh to
// the client's character and hits it, on the host's rules, with the health reaching its owner.
#include <gtest/gtest.h>

#include "game/ai/AICharacterControllerNav.h"
#include "game/characters/CharacterMotor.h"
#include "game/characters/CharacterSystem.h"
#include "game/net/GameNetwork.h"
#include "game/net/GamePeers.h"
#include "platform/math/Quaternion.h"
#include "platform/nav/NavigationAgent.h"
#include "platform/net/NetIdentity.h"
#include "platform/net/NetworkSession.h"
#include "platform/physics/Physics.h"
#include "platform/scene/SceneObject.h"

namespace {

using game_testing::GamePeers;
using platform::Vector3;
using quellan::CharacterSystem;

platform::net::NetId IdOf(const platform::SceneObject& object) {
  return object.Get<platform::net::NetIdentity>()->GetNetId();
}

CharacterSystem* Copy(platform::World& peer, platform::net::NetId id) {
  platform::net::NetIdentity* identity = platform::net::NetworkSession::Of(peer).Find(id);
  return identity ? identity->Get<CharacterSystem>() : nullptr;
}

// The terrain's surface below (x, z).
Vector3 Ground(platform::World& peer, float x, float z) {
  platform::WorldScope scope(peer);
  platform::RaycastHit hit;
  EXPECT_TRUE(platform::Physics::RayCast({x, 50, z}, Vector3::Down(), hit, 100, platform::kDefaultQueryMask,
                                         platform::QueryTriggers::Ignore));
  return hit.point;
}

class AINet : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(peers_.StartEveryone()); }

  // The host puts the client's character at a point of the terrain.
  platform::net::NetId PlaceClient(const Vector3& at) {
    const platform::net::NetId id = IdOf(*GamePeers::OwnCharacter(peers_.Client(0)));
    platform::WorldScope scope(peers_.Host());
    Copy(peers_.Host(), id)->CmdOnSpawned(at + Vector3(0, 0.3f, 0));
    return id;
  }
  platform::net::NetId SpawnZombie(const Vector3& at) {
    platform::WorldScope scope(peers_.Host());
    platform::SceneObject* zombie = GamePeers::Network(peers_.Host())
                                        .RequestSpawnObject(platform::TemplateRef("characters/zombie"), at,
                                                            platform::Quaternion::Identity());
    EXPECT_NE(zombie, nullptr);
    const platform::net::NetId id = IdOf(*zombie);
    EXPECT_TRUE(peers_.StepUntil([&] { return Copy(peers_.Client(0), id) != nullptr; }));
    return id;
  }

  GamePeers peers_{1};
};

TEST_F(AINet, RemoteCharactersWalkingOnTheTerrainReadGrounded) {
  const Vector3 start = Ground(peers_.Host(), 30, 30);
  const platform::net::NetId player = PlaceClient(start);
  const platform::net::NetId zombie = SpawnZombie(Ground(peers_.Host(), 36, 30));
  platform::World& client = peers_.Client(0);
  const platform::net::NetId hostPlayer = IdOf(*GamePeers::OwnCharacter(peers_.Host()));
  // The client walks its character; the host's own character walks too.
  for (int frame = 0; frame < 150; ++frame) {
    {
      platform::WorldScope scope(client);
      Copy(client, player)->MoveTo({1, 0, 0});
    }
    {
      platform::WorldScope scope(peers_.Host());
      Copy(peers_.Host(), hostPlayer)->MoveTo({0, 0, 1});
    }
    peers_.Step();
  }
  struct Seen {
    const char* what;
    platform::World& peer;
    platform::net::NetId id;
  };
  const Seen remotes[] = {{"the host's character on the client", client, hostPlayer},
                          {"the zombie on the client", client, zombie},
                          {"the client's character on the host", peers_.Host(), player},
                          {"the zombie on the host", peers_.Host(), zombie}};
  for (const Seen& seen : remotes) {
    const CharacterSystem* copy = Copy(seen.peer, seen.id);
    ASSERT_NE(copy, nullptr) << seen.what;
    EXPECT_FALSE(copy->Motor->isEnabled) << seen.what << " only probes the ground";
    EXPECT_TRUE(copy->Motor->IsGrounded()) << seen.what;
  }
  EXPECT_GT(Copy(peers_.Host(), player)->MoveVelocity.Magnitude(), 0.5f) << "it was seen walking";
}

TEST_F(AINet, AZombieWalksTheMeshToAPlayerAndHitsItOnTheHostsRules) {
  // On the flattest ground near a spawner: the swings leave the chest level with the ground.
  const platform::net::NetId player = PlaceClient(Ground(peers_.Host(), 18, 24));
  peers_.Step(20);
  const platform::net::NetId zombie = SpawnZombie(Ground(peers_.Host(), 24, 26));
  CharacterSystem* hunter = Copy(peers_.Host(), zombie);
  auto* brain = hunter->Get<quellan::AICharacterControllerNav>();
  brain->BrutalMode = true;  // no hesitant moods in this test
  peers_.Step();
  EXPECT_TRUE(hunter->Get<platform::NavigationAgent>()->IsActiveAndEnabled());
  EXPECT_FALSE(Copy(peers_.Client(0), zombie)->Get<platform::NavigationAgent>()->IsActiveAndEnabled())
      << "only the host walks it";

  CharacterSystem* victim = Copy(peers_.Host(), player);
  const uint8_t full = victim->HP.Get();
  ASSERT_TRUE(peers_.StepUntil([&] { return victim->HP.Get() < full; }, 1500))
      << "zombie at " << hunter->Transform().Position().x << ", " << hunter->Transform().Position().y << ", "
      << hunter->Transform().Position().z << " victim at " << victim->Transform().Position().x << ", "
      << victim->Transform().Position().y << ", " << victim->Transform().Position().z << " target "
      << (brain->ObjectTarget ? brain->ObjectTarget->Name() : "none");
  EXPECT_EQ(brain->ObjectTarget.Get(), &victim->Object());
  EXPECT_LT(Vector3::Distance(hunter->Transform().Position(), victim->Transform().Position()), 1.3f);
  CharacterSystem* own = Copy(peers_.Client(0), player);
  ASSERT_TRUE(peers_.StepUntil([&] { return own->HP.Get() == victim->HP.Get(); }, 20));
  const uint8_t once = victim->HP.Get();
  peers_.Step(10);  // 0.2 s: less than its cadence
  EXPECT_EQ(victim->HP.Get(), once);

  // The player walks off: the agent walks again.
  {
    platform::WorldScope scope(peers_.Host());
    victim->CmdOnSpawned(Ground(peers_.Host(), 18, 16) + Vector3(0, 0.3f, 0));
  }
  const Vector3 before = hunter->Transform().Position();
  peers_.Step(100);
  EXPECT_GT(Vector3::Distance(before, hunter->Transform().Position()), 1.0f) << "it follows after a swing";
}

}  // namespace
