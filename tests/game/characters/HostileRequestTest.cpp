// Forged requests from a client's own character, through the real encoder and decoder, against a
// host of the real game; and an honest player on a poor connection, who must never be corrected.
#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <functional>
#include <limits>
#include <string>

#include "game/characters/CharacterMotor.h"
#include "game/characters/CharacterSystem.h"
#include "game/core/PlayRules.h"
#include "game/net/GamePeers.h"
#include "game/world/PlatformMover.h"
#include "platform/core/Random.h"
#include "platform/core/World.h"
#include "platform/math/Rng.h"
#include "platform/physics/Physics.h"

namespace {

using game_testing::GamePeers;
using platform::Vector3;
using quellan::CharacterSystem;

CharacterSystem& Own(platform::World& peer) { return *GamePeers::OwnCharacter(peer)->Get<CharacterSystem>(); }

// The host places a character, as a spawn does; the owner follows.
void Place(GamePeers& peers, int32_t id, Vector3 at) {
  {
    platform::WorldScope scope(peers.Host());
    GamePeers::CopyOf(peers.Host(), id).CmdOnSpawned(at);
  }
  peers.Step(25);
}

class HostileRequests : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(peers_.StartEveryone()) << "no character for every peer";
    attackerId_ = Own(Attacker()).NetID.Get();
    victimId_ = Own(Victim()).NetID.Get();
    Place(peers_, victimId_, GamePeers::GroundAt(Host(), 40, 41));
    Place(peers_, attackerId_, GamePeers::GroundAt(Host(), 40, 40));  // facing +z, the victim a metre ahead
    peers_.Step(50);
  }
  platform::World& Host() { return peers_.Host(); }
  platform::World& Attacker() { return peers_.Client(0); }
  platform::World& Victim() { return peers_.Client(1); }
  CharacterSystem& AttackerOnHost() { return GamePeers::CopyOf(Host(), attackerId_); }
  CharacterSystem& VictimOnHost() { return GamePeers::CopyOf(Host(), victimId_); }
  // Sends from the attacker's own copy, as a modified client would.
  template <class... A>
  void Forge(void (CharacterSystem::*command)(A...), std::decay_t<A>... arguments) {
    platform::WorldScope scope(Attacker());
    Own(Attacker()).SendCommand(command, arguments...);
  }

  GamePeers peers_{2};
  int32_t attackerId_ = 0;
  int32_t victimId_ = 0;
};

TEST_F(HostileRequests, TheHostKeepsItsStateAgainstEachForgedRequest) {
  using C = CharacterSystem;
  const float kNaN = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* name;
    std::function<void()> send;
    uint8_t victimHp;  // what the victim has on the host afterwards
    const char* hostLog;
  };
  const Case cases[] = {
      {"a 12.8 m jump in one update",
       [&] {
         Forge(&C::CmdUpdateTransform, AttackerOnHost().positionSync.Get() + Vector3(12.8f, 0, 0), 0.0f);
       },
       100, "is out of its reach"},
      {"a position of 3e38", [&] { Forge(&C::CmdUpdateTransform, Vector3(3e38f, 0, 0), 0.0f); }, 100,
       "is out of its reach"},
      {"a position outside the level", [&] { Forge(&C::CmdUpdateTransform, Vector3(0, -5000, 0), 0.0f); },
       100, "is out of its reach"},
      {"a position that is not a number", [&] { Forge(&C::CmdUpdateTransform, Vector3(kNaN, 0, 0), 0.0f); },
       100, "not a finite number"},
      {"a yaw that is not a number",
       [&] { Forge(&C::CmdUpdateTransform, AttackerOnHost().positionSync.Get(), kNaN); }, 100,
       "not a finite number"},
      {"five swings in one packet",
       [&] {
         for (int i = 0; i < 5; ++i) Forge(&C::CmdOriginDamage);
       },
       60, "CmdOriginDamage for Farmer from connection"},
      {"a shot with an item outside the catalogue",
       [&] { Forge(&C::CmddoDamagebyItemIndex, Vector3(40, 7, 40), Vector3(0, 0, 1), 999, uint8_t{1}); }, 60,
       "no item 999 in the catalogue"},
      {"a shot from across the map",
       [&] { Forge(&C::CmddoDamagebyItemIndex, Vector3(-100, 7, -100), Vector3(0, 0, 1), 0, uint8_t{1}); },
       60, "is not near the shooter"},
      {"a shot along no direction",
       [&] { Forge(&C::CmddoDamagebyItemIndex, Vector3(40, 7, 40), Vector3(0, 0, 0), 0, uint8_t{1}); }, 60,
       "not a ray"},
      {"an attack animation the character has not", [&] { Forge(&C::CmdAttackAnimation, uint8_t{200}); }, 60,
       "no attack type 200"},
      {"an aimed attack animation the character has not",
       [&] { Forge(&C::CmdattackTo, Vector3(0, 0, 1), uint8_t{99}); }, 60, "no attack type 99"},
      {"a chat flood",
       [&] {
         for (int i = 0; i < 20; ++i) Forge(&C::CmdSendMessage, std::string("spam"));
       },
       60, "faster than the chat allows"},
      {"a placement of its own", [&] { Forge(&C::CmdOnSpawned, Vector3(0, 100, 0)); }, 60,
       "CmdOnSpawned for Farmer from connection"},
      {"a chat text past its declared length",
       [&] { Forge(&C::CmdSendMessage, std::string(quellan::PlayRules::kMaxIncomingTextBytes + 1, 'x')); },
       60, "CmdSendMessage: a text longer than its declared limit"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    peers_.Step(60);  // gates refilled, the refusal log quiet again
    Host().Logs().Clear();
    const Vector3 kept = AttackerOnHost().positionSync.Get();
    c.send();
    peers_.Step(10);
    EXPECT_TRUE(Host().Logs().Contains(c.hostLog));
    EXPECT_EQ(AttackerOnHost().positionSync.Get(), kept);
    EXPECT_EQ(VictimOnHost().HP.Get(), c.victimHp);
    // The owner is back where the host has it.
    EXPECT_LT((Own(Attacker()).Transform().Position() - kept).Magnitude(), 0.5f);
  }

  // Dead, the attacker neither walks nor strikes.
  {
    platform::WorldScope scope(Host());
    AttackerOnHost().ApplyDamage(255, {0, 0, 1}, victimId_, 0);
  }
  ASSERT_TRUE(peers_.StepUntil([&] { return !Own(Attacker()).IsAlive; }));
  peers_.Step(60);
  const Vector3 grave = AttackerOnHost().positionSync.Get();
  Forge(&C::CmdUpdateTransform, grave + Vector3(0.5f, 0, 0), 0.0f);
  Forge(&C::CmdOriginDamage);
  peers_.Step(10);
  EXPECT_EQ(AttackerOnHost().positionSync.Get(), grave);
  EXPECT_EQ(VictimOnHost().HP.Get(), 60);
  EXPECT_TRUE(Host().Logs().Contains("CmdOriginDamage for Farmer refused: it is dead"));

  // Respawned, it walks again from its spawn point.
  {
    platform::WorldScope scope(Attacker());
    Own(Attacker()).ReSpawn(-1);
  }
  ASSERT_TRUE(peers_.StepUntil([&] { return Own(Attacker()).IsAlive; }));
  peers_.Step(50);
  EXPECT_LT((AttackerOnHost().positionSync.Get() - Own(Attacker()).Transform().Position()).Magnitude(), 0.5f);
}

// A position the owner sent just before the host placed it a few metres away arrives after the
// placement: it is dropped, not taken, so neither the host's copy nor the owner is pulled back.
TEST_F(HostileRequests, AClaimSentBeforeAPlacementDoesNotPullTheCharacterBack) {
  const Vector3 before = AttackerOnHost().positionSync.Get();
  const Vector3 placed = GamePeers::GroundAt(Host(), 45.5f, 40);
  {
    platform::WorldScope scope(Host());
    AttackerOnHost().CmdOnSpawned(placed);
  }
  Forge(&CharacterSystem::CmdUpdateTransform, before, 0.0f);  // still in flight when the host placed it
  peers_.Step(25);
  EXPECT_LT((AttackerOnHost().positionSync.Get() - placed).Magnitude(), 0.5f);
  EXPECT_LT((Own(Attacker()).Transform().Position() - placed).Magnitude(), 0.5f);
  EXPECT_FALSE(Host().Logs().Contains("is out of its reach"));
}

// Every moving platform of the default world carries its riders no faster than the rules allow.
TEST(HonestPlayer, TheLevelsPlatformsStayWithinThePlatformSpeed) {
  GamePeers peers(0);
  peers.HostOverLink();
  peers.Step(5);
  const auto movers = peers.Host().FindAll<quellan::PlatformMover>();
  ASSERT_FALSE(movers.empty());
  for (const quellan::PlatformMover* mover : movers)
    EXPECT_LE(mover->Offset.Magnitude() * 3.1416f / mover->Period, quellan::PlayRules::kMaxPlatformSpeed);
}

// A client that sprints, jumps, rides the lift and walks off it, its updates arriving with up to
// 200 ms of delay each (bunched, sometimes overtaken and dropped as on the unreliable channel),
// is never corrected and the host follows it.
TEST(HonestPlayer, OnAJitteryConnectionAndAMovingPlatformIsNeverCorrected) {
  GamePeers peers(1);
  ASSERT_TRUE(peers.StartEveryone()) << "no character for every peer";
  platform::World& host = peers.Host();
  platform::World& client = peers.Client(0);
  CharacterSystem& mine = Own(client);
  const int32_t id = mine.NetID.Get();
  mine.SynTransfrom = false;  // the test delivers its updates itself
  platform::SceneObject* lift = host.FindByName("Lift");
  ASSERT_NE(lift, nullptr);
  Place(peers, id, lift->Transform().Position() + Vector3(0, 0.5f, 0));
  host.Logs().Clear();

  struct Update {
    Vector3 position;
    float yaw;
    float sentAt;
    float arrivesAt;
  };
  std::deque<Update> inFlight;
  platform::Rng jitter(7);
  float lastDelivered = -1;
  float nextSend = 0;
  constexpr float kStep = 0.02f;
  for (int frame = 0; frame < 1500; ++frame) {
    const float t = frame * kStep;
    {
      platform::WorldScope scope(client);
      // 12 s riding the lift, then sprinting off and around, jumping now and then.
      if (t >= 12) {
        mine.Sprint = true;
        const float angle = (t - 12) * 0.6f;
        mine.MoveTo(Vector3(std::sin(angle), 0, std::cos(angle)));
        if (frame % 60 == 0) mine.Motor->inputJump = true;
      }
      if (t >= nextSend) {
        inFlight.push_back({mine.Transform().Position(), mine.CurrentYaw(), t, t + jitter.Range(0.0f, 0.2f)});
        nextSend = t + 1 / mine.SendRate;
      }
      for (auto it = inFlight.begin(); it != inFlight.end();) {
        if (it->arrivesAt > t) {
          ++it;
          continue;
        }
        if (it->sentAt > lastDelivered) {  // sequenced: an overtaken update is dropped
          mine.SendCommand(&CharacterSystem::CmdUpdateTransform, it->position, it->yaw);
          lastDelivered = it->sentAt;
        }
        it = inFlight.erase(it);
      }
    }
    peers.Step(1, kStep);
  }
  EXPECT_FALSE(host.Logs().Contains("CmdUpdateTransform"));
  const Vector3 travelled = mine.Transform().Position() - lift->Transform().Position();
  EXPECT_GT(travelled.Magnitude(), 20.0f) << "the walk did not happen";
  EXPECT_LT((GamePeers::CopyOf(host, id).positionSync.Get() - mine.Transform().Position()).Magnitude(), 3.0f);
}

}  // namespace
