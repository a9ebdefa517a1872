// Characters across a host and its clients: movement sync, death, respawn and attack relays.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "game/characters/CharacterSystem.h"
#include "game/characters/CharacterTestParts.h"
#include "game/items/CharacterInventory.h"
#include "platform/core/World.h"
#include "platform/net/NetIdentity.h"
#include "platform/net/SessionController.h"
#include "platform/scene/SceneObject.h"
#include "support/TestSession.h"
#include "support/TestWorld.h"

namespace {

using quellan::CharacterSystem;
using testing_support::TestSession;

// Holds one host and its clients, each peer a separate world with its own copy of every networked
// character. Copies are matched by network id, and WorldScope makes one peer's world the current
// one for the calls inside it, so a step meant for a client must not run in the host's scope.
class CharacterNet : public testing::Test {
 protected:
  // The arena has to be on disk before the session is built, because the options name its folder,
  // levels and templates.
  CharacterNet() {
    character_testing::WriteArena(content_);
    testing_support::TestSessionOptions options;
    options.contentRoot = content_.Path();
    options.onlineLevel = "arena";
    options.offlineLevel = "lobby";
    options.playerTemplate = "test/player";
    options.spawnables = {"test/zombie"};
    session_ = std::make_unique<TestSession>(options);
    // Player characters carry their player's id, as the game's spawning gives them.
    for (size_t i = 0; i < session_->ClientCount(); ++i) {
      const platform::net::NetId id = OwnPlayer(session_->Client(i));
      platform::WorldScope scope(Host());
      On(Host(), id).NetID = static_cast<int32_t>(id.value);
    }
    // Gives the ids set on the host's copies time to reach the clients before a test begins.
    session_->Step(3);
  }

  // A zombie spawned by the host, once every client has its copy.
  platform::net::NetId SpawnZombie(platform::Vector3 position = {}) {
    platform::WorldScope scope(Host());
    platform::SceneObject* zombie = TestSession::Controller(Host()).SpawnTemplate(
        "test/zombie", position, platform::Quaternion::Identity());
    const platform::net::NetId id = zombie->Get<platform::net::NetIdentity>()->GetNetId();
    EXPECT_TRUE(session_->StepUntil([&] { return EveryPeerHas(id); }));
    return id;
  }
  bool EveryPeerHas(platform::net::NetId id) const {
    for (platform::World* peer : session_->Peers())
      if (!TestSession::Find<CharacterSystem>(*peer, id)) return false;
    return true;
  }
  // Every peer's copy of the character strikes the target with its counting hit finder.
  void AimEveryCopy(platform::net::NetId character, platform::net::NetId target) {
    // Each hit finder strikes by name inside its own world, so the target's name is read from that
    // same peer's copy.
    for (platform::World* peer : session_->Peers())
      On(*peer, character).Object().Get<character_testing::CountingHitFinder>()->TargetName =
          On(*peer, target).Object().Name();
  }
  // The id must already exist on that peer, because the found pointer is dereferenced directly;
  // SpawnZombie waits for exactly that.
  static CharacterSystem& On(platform::World& peer, platform::net::NetId id) {
    return *TestSession::Find<CharacterSystem>(peer, id);
  }
  static platform::net::NetId OwnPlayer(platform::World& peer) {
    return TestSession::LocalPlayer(peer)->Get<platform::net::NetIdentity>()->GetNetId();
  }
  // Runs in the host's world, whatever peer the character belongs to; 255 is the most a byte can
  // carry, so one call is enough.
  void Kill(platform::net::NetId id, int32_t attacker) {
    platform::WorldScope scope(Host());
    On(Host(), id).ApplyDamage(255, {0, 0, 1}, attacker, 0);
  }
  platform::World& Host() { return session_->Host(); }
  std::string Label(const platform::World* peer) const {
    const auto peers = session_->Peers();
    for (size_t i = 0; i < peers.size(); ++i)
      if (peers[i] == peer) return i == 0 ? "host" : "client " + std::to_string(i);
    return "?";
  }

  // Declared before session_ so that the folder outlives the session that reads from it.
  testing_support::TempDirectory content_;
  std::unique_ptr<TestSession> session_;
};

TEST_F(CharacterNet, ClientsGlideToTheHostDrivenPose) {
  ASSERT_TRUE(session_->EveryoneHasAPlayer());
  const platform::net::NetId id = SpawnZombie();
  {
    platform::WorldScope scope(Host());
    CharacterSystem& zombie = On(Host(), id);
    zombie.isSeeAround = true;
    zombie.Transform().SetPosition({4, 0, 2});
    zombie.Transform().SetEulerAngles({0, 90, 0});
  }
  // A step is 0.02 s, so this is 1.2 s: time for the pose to be sent and for the copies to finish
  // their glide.
  session_->Step(60);
  for (platform::World* peer : session_->Peers()) {
    const platform::Transform& pose = On(*peer, id).Transform();
    EXPECT_LT((pose.Position() - platform::Vector3(4, 0, 2)).Magnitude(), 0.01f) << Label(peer);
    EXPECT_NEAR(pose.EulerAngles().y, 90, 0.5f) << Label(peer);
  }
}

TEST_F(CharacterNet, AMoveAfterStandingStillIsNotSpreadOverTheTimeItStood) {
  ASSERT_TRUE(session_->EveryoneHasAPlayer());
  const platform::net::NetId id = SpawnZombie();
  {
    platform::WorldScope scope(Host());
    On(Host(), id).isSeeAround = true;
  }
  session_->Step(600);  // ten seconds without a change
  {
    platform::WorldScope scope(Host());
    On(Host(), id).Transform().SetPosition({4, 0, 2});
  }
  session_->Step(80);  // a host-driven character's longest send interval (1 s) and some
  platform::World& client = session_->Client(0);
  // 80 steps are 1.6 s. A glide stretched over the ten seconds of standing would have covered only
  // about 0.7 of the 4.47 m by now, far outside the tolerance.
  EXPECT_LT((On(client, id).Transform().Position() - platform::Vector3(4, 0, 2)).Magnitude(), 0.05f);
}

TEST_F(CharacterNet, HostDrivenSendRateFollowsNearbyPlayersAndStopsAtDeath) {
  ASSERT_TRUE(session_->EveryoneHasAPlayer());
  const platform::net::NetId id = SpawnZombie();
  CharacterSystem& zombie = On(Host(), id);
  // Moves the zombie every frame for two seconds and counts the poses it published.
  auto sendsOverTwoSeconds = [&] {
    int sends = 0;
    for (int frame = 0; frame < 100; ++frame) {
      const platform::Vector3 before = zombie.positionSync.Get();
      {
        platform::WorldScope scope(Host());
        // A move in every frame makes each published pose differ from the last, so a changed
        // positionSync stands for one send.
        zombie.Transform().Translate({0.01f, 0, 0});
      }
      session_->Step();
      if (zombie.positionSync.Get() != before) ++sends;
    }
    return sends;
  };
  // While isSeeAround is false the interval is 1 s, so two seconds hold one or two sends,
  // depending on where in the interval the count begins.
  const int far = sendsOverTwoSeconds();
  EXPECT_GE(far, 1);
  EXPECT_LE(far, 2);
  zombie.isSeeAround = true;
  // Nine sends in two seconds mean an interval of about 0.22 s or less.
  EXPECT_GE(sendsOverTwoSeconds(), 9);
  Kill(id, -1);
  session_->Step();
  EXPECT_FALSE(zombie.IsAlive);
  // The zombie is still being moved here, so zero shows that death stops the publishing, not that
  // the pose stood still.
  EXPECT_EQ(sendsOverTwoSeconds(), 0);
}

TEST_F(CharacterNet, KillingHitIsAnnouncedWithTheKillerOnEveryPeer) {
  ASSERT_TRUE(session_->EveryoneHasAPlayer());
  const platform::net::NetId id = SpawnZombie({1, 0, 1});
  Kill(id, 7);
  ASSERT_TRUE(session_->StepUntil([&] {
    for (platform::World* peer : session_->Peers())
      if (On(*peer, id).IsAlive) return false;
    return true;
  }));
  for (platform::World* peer : session_->Peers()) {
    CharacterSystem& zombie = On(*peer, id);
    EXPECT_EQ(zombie.HP.Get(), 0) << Label(peer);
    EXPECT_EQ(zombie.LastHitByID.Get(), 7) << Label(peer);
    EXPECT_FALSE(zombie.Transform().Find("Model")->Object().ActiveSelf()) << Label(peer);
    EXPECT_NE(peer->FindByName("ZombieBody"), nullptr) << Label(peer);
  }
}

TEST_F(CharacterNet, JoiningAfterADeathShowsTheObjectDisabledWithoutABody) {
  ASSERT_TRUE(session_->EveryoneHasAPlayer());
  const platform::net::NetId id = SpawnZombie();
  Kill(id, 7);
  // Lets the announcement of the death go out before the newcomer joins, so the late client can
  // learn of it only from the character's current state.
  session_->Step(10);
  const size_t late = session_->AddClient();
  platform::World& joiner = session_->Client(late);
  ASSERT_TRUE(session_->StepUntil([&] { return TestSession::Find<CharacterSystem>(joiner, id) != nullptr; }));
  session_->Step(5);
  CharacterSystem& copy = On(joiner, id);
  EXPECT_FALSE(copy.IsAlive);
  EXPECT_FALSE(copy.Transform().Find("Model")->Object().ActiveSelf());
  // A body belongs to the moment of death, which this client did not see; peers that were present
  // do get one.
  EXPECT_EQ(joiner.FindByName("ZombieBody"), nullptr);
}

TEST_F(CharacterNet, DestroyOnDeadRemovesTheObjectFiveSecondsAfterTheBroadcast) {
  ASSERT_TRUE(session_->EveryoneHasAPlayer());
  const platform::net::NetId id = SpawnZombie();
  for (platform::World* peer : session_->Peers()) On(*peer, id).DestroyOnDead = true;
  Kill(id, 3);
  session_->Step(240);  // 4.8 s
  for (platform::World* peer : session_->Peers())
    EXPECT_NE(TestSession::Find<CharacterSystem>(*peer, id), nullptr) << Label(peer);
  session_->Step(20);
  for (platform::World* peer : session_->Peers())
    EXPECT_EQ(TestSession::Find<CharacterSystem>(*peer, id), nullptr) << Label(peer);
}

TEST_F(CharacterNet, RespawnRestoresHealthAndMovesTheOwnersCharacterToASpawnPoint) {
  ASSERT_TRUE(session_->EveryoneHasAPlayer());
  platform::World& owner = session_->Client(0);
  const platform::net::NetId id = OwnPlayer(owner);
  Kill(id, 5);
  // The owner has to see its own death first, because a respawn is refused for a living character.
  ASSERT_TRUE(session_->StepUntil([&] { return On(owner, id).HP.Get() == 0; }));
  EXPECT_FALSE(On(owner, id).IsAlive);
  {
    platform::WorldScope scope(owner);
    // Asks for team 2 at spawn point 0, the arena's only one, at (10, 0, 5).
    On(owner, id).ReSpawn(2, 0);
  }
  ASSERT_TRUE(session_->StepUntil([&] { return On(owner, id).IsAlive; }));
  session_->Step(30);
  for (platform::World* peer : session_->Peers()) {
    CharacterSystem& copy = On(*peer, id);
    EXPECT_TRUE(copy.IsAlive) << Label(peer);
    EXPECT_EQ(copy.HP.Get(), copy.HPmax) << Label(peer);
    EXPECT_EQ(copy.Team.Get(), 2) << Label(peer);
    EXPECT_LT((copy.Transform().Position() - platform::Vector3(10, 0, 5)).Magnitude(), 0.01f) << Label(peer);
  }
  EXPECT_TRUE(owner.Logs().Contains("RPC respawn"));
  EXPECT_FALSE(session_->Client(1).Logs().Contains("RPC respawn"));

  {
    platform::WorldScope scope(owner);
    On(owner, id).ReSpawn(0);  // alive: refused
  }
  session_->Step(5);
  EXPECT_TRUE(Host().Logs().Contains("refused: it is alive"));
  // A respawn that got through would have changed the team to 0.
  EXPECT_EQ(On(Host(), id).Team.Get(), 2);
}

TEST_F(CharacterNet, TheHostPeerRunsEachRelayedAttackOnce) {
  ASSERT_TRUE(session_->EveryoneHasAPlayer());
  const platform::net::NetId zombie = SpawnZombie();
  platform::World& attacker = session_->Client(0);
  const platform::net::NetId id = OwnPlayer(attacker);
  AimEveryCopy(id, zombie);
  {
    platform::WorldScope scope(attacker);
    On(attacker, id).DoDamage();
  }
  session_->Step(10);
  auto casts = [&](platform::World& peer) {
    return On(peer, id).Object().Get<character_testing::CountingHitFinder>()->casts;
  };
  // The host accepts the request and is also one of the peers that run the attack; casting at both
  // points would count 2.
  EXPECT_EQ(casts(Host()), 1);
  EXPECT_EQ(casts(attacker), 2);  // its own preview, then the relay
  EXPECT_EQ(casts(session_->Client(1)), 1);
  // The extra preview cast costs the zombie nothing: the sender's copy shows the same health as
  // the others.
  for (platform::World* peer : session_->Peers()) EXPECT_EQ(On(*peer, zombie).HP.Get(), 28) << Label(peer);
}

TEST_F(CharacterNet, AShotByItemIndexCastsTheViewsNumbersWithTheSeedOnEveryPeer) {
  ASSERT_TRUE(session_->EveryoneHasAPlayer());
  const platform::net::NetId zombie = SpawnZombie();
  platform::World& shooter = session_->Client(0);
  const platform::net::NetId id = OwnPlayer(shooter);
  AimEveryCopy(id, zombie);
  {
    // The host relays a shot only for the item in the shooter's hand, as its equipment text says.
    platform::WorldScope scope(shooter);
    On(shooter, id)
        .inventory->SendCommand(&quellan::CharacterInventory::CmdUpdateOtherInventory, std::string("0,"));
  }
  // The equipment text must reach the host before the shot does, or the shot is not relayed.
  session_->Step(2);
  {
    platform::WorldScope scope(shooter);
    On(shooter, id).DoDamageByItemIndex({}, {0, 0, 1}, 0, 77);
    On(shooter, id).DoDamageByItemIndex({}, {0, 0, 1}, 5, 78);  // no such item: nothing is cast
  }
  session_->Step(10);
  for (platform::World* peer : session_->Peers()) {
    const auto* finder = On(*peer, id).Object().Get<character_testing::CountingHitFinder>();
    // One cast on the shooter too: unlike DoDamage in the test before, this path adds no preview.
    // A cast for item 5 would raise the count to 2 and leave 78 as the last seed.
    EXPECT_EQ(finder->casts, 1) << Label(peer);
    EXPECT_EQ(finder->lastSeed, 77) << Label(peer);
    EXPECT_EQ(On(*peer, zombie).HP.Get(), 18) << Label(peer);
  }
}

TEST_F(CharacterNet, HostRefusesForgedRequests) {
  ASSERT_TRUE(session_->EveryoneHasAPlayer());
  platform::World& client = session_->Client(0);
  const platform::net::NetId id = OwnPlayer(client);
  {
    platform::WorldScope scope(client);
    CharacterSystem& own = On(client, id);
    own.DoDamage({}, {0, 0, 1}, 1, 0, 1, 255, 10, 1, 7, 0);
    // The command goes straight to the host, so only the host's own check can stop it.
    own.SendCommand(&quellan::DamageManager::CmdOnDead, 7, 1, std::string("Kill"));
    own.Sit(9);
  }
  session_->Step(5);
  // The log lines prove that the requests arrived; untouched health alone would look the same if
  // nothing had been sent.
  EXPECT_TRUE(Host().Logs().Contains("CmddoDamage for"));
  EXPECT_TRUE(Host().Logs().Contains("CmdOnDead for"));
  EXPECT_EQ(On(Host(), id).HP.Get(), On(Host(), id).HPmax);
  EXPECT_EQ(On(Host(), id).MovementIndex.Get(), 0);
  {
    platform::WorldScope scope(client);
    // Widens the client's own list so that index 1 is valid in its copy, which leaves the refusal
    // to the host.
    On(client, id).MovementPreset.resize(2);
    On(client, id).Sit(1);
  }
  session_->Step(5);
  EXPECT_EQ(On(Host(), id).MovementIndex.Get(), 0);  // the host's character has one preset
}

}  // namespace
