// A client of the real game holding the rifle, against a host that relays its shots: an honest shot
// lands; a shot naming another item, or shots faster than the rifle fires, change no health.
#include <gtest/gtest.h>

#include <string>

#include "game/characters/CharacterSystem.h"
#include "game/combat/WeaponRequestGate.h"
#include "game/items/CharacterInventory.h"
#include "game/net/GamePeers.h"
#include "platform/core/World.h"
#include "platform/physics/Physics.h"
#include "platform/physics/RaycastHit.h"
#include "platform/scene/SceneObject.h"

namespace {

using game_testing::GamePeers;
using platform::Vector3;
using quellan::CharacterSystem;

constexpr int32_t kRifle = 1, kShotgun = 2;
constexpr uint8_t kRifleDamage = 25;

CharacterSystem& Own(platform::World& peer) { return *GamePeers::OwnCharacter(peer)->Get<CharacterSystem>(); }

TEST(WeaponRequest, TheHostRelaysOnlyTheHeldItemAtItsFireRate) {
  GamePeers peers(2);
  ASSERT_TRUE(peers.StartEveryone()) << "no character for every peer";
  platform::World& host = peers.Host();
  platform::World& shooter = peers.Client(0);
  const int32_t shooterId = Own(shooter).NetID.Get();
  const int32_t victimId = Own(peers.Client(1)).NetID.Get();
  const Vector3 shooterAt = GamePeers::GroundAt(host, 40, 40), victimAt = GamePeers::GroundAt(host, 40, 44);
  {
    platform::WorldScope scope(host);
    GamePeers::CopyOf(host, victimId).CmdOnSpawned(victimAt);
    GamePeers::CopyOf(host, shooterId).CmdOnSpawned(shooterAt);
  }
  {
    platform::WorldScope scope(shooter);
    Own(shooter).inventory->AddItemByIndex(kRifle, 1, 30);  // in hand at once
  }
  CharacterSystem& victim = GamePeers::CopyOf(host, victimId);
  const CharacterSystem& shooterOnHost = GamePeers::CopyOf(host, shooterId);
  ASSERT_TRUE(peers.StepUntil(
      [&] { return quellan::WeaponRequestGate::HeldItemIndex(*shooterOnHost.inventory) == kRifle; }, 200))
      << "the host never saw the rifle in the shooter's hand";
  peers.Step(30);

  // Aimed at the victim's body, four metres ahead.
  const Vector3 origin = shooterAt + Vector3(0, 1.0f, 0.5f);
  auto shoot = [&](int32_t item, int times) {
    platform::WorldScope scope(shooter);
    for (int i = 0; i < times; ++i)
      Own(shooter).SendCommand(&CharacterSystem::CmddoDamagebyItemIndex, origin, Vector3(0, 0, 1), item,
                               uint8_t{0});
  };
  struct Case {
    const char* name;
    int32_t item;
    int times;
    int hits;  // that reach the victim on the host
    const char* hostLog;
  };
  const Case cases[] = {
      {"an honest shot", kRifle, 1, 1, ""},
      {"a shot naming the shotgun it does not hold", kShotgun, 1, 0,
       "item 2 is not in its hand (it holds 1)"},
      {"twelve shots in one packet: the jitter allowance, then refusals", kRifle, 12, 3,
       "faster than the FireRate of item 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    peers.Step(60);  // gates refilled, the refusal log quiet again
    {
      platform::WorldScope scope(host);
      victim.HP = 100;
    }
    host.Logs().Clear();
    shoot(c.item, c.times);
    peers.Step(10);
    EXPECT_EQ(victim.HP.Get(), 100 - c.hits * kRifleDamage);
    if (*c.hostLog) {
      EXPECT_TRUE(host.Logs().Contains(c.hostLog));
    }
  }
}

}  // namespace
