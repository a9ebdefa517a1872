// Zombies against a player in the real quellan processes on loopback: a host and a joined client,
// driven through the developer console. The client stands by a zombie spawner; its zombies walk the
// navigation mesh to it and strike it until it dies, on the host and on its own peer; it respawns.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "game/e2e/ConsolePeer.h"
#include "platform/math/Vector3.h"

namespace {

using game_testing::ConsolePeer;

constexpr float kChestHeight = 1.1f;  // within a zombie's body hit-box
// A rise 8 m south of where the zombies gathered, from which they are in sight.
const platform::Vector3 kLookout(35, 11.5f, 24);
constexpr int kMostShots = 15;  // three hits on the body kill; the rest allow for misses

TEST(ZombieEndToEnd, ZombiesFromASpawnerWalkToAPlayerAndKillItAndItRespawns) {
  ASSERT_TRUE(std::filesystem::exists(game_testing::GameBinary())) << game_testing::GameBinary();
  ConsolePeer host = ConsolePeer::Host({"--host-player"});
  ASSERT_FALSE(host.Port().empty()) << host.Output();
  ConsolePeer client = ConsolePeer::Join(host.Port());
  ASSERT_TRUE(host.Process().WaitForCount("Spawn player ", 2, 60)) << host.Output();
  const std::string id = client.OwnId();
  ASSERT_FALSE(id.empty()) << client.Output();
  const std::string me = game_testing::CharacterSelector(id);
  ASSERT_TRUE(host.Until([&] { return host.Hp(me) == 100; }, 40, 0.5)) << host.Output();

  // The client stands in the middle of the northern spawner's area, 45 m from the spawn points.
  host.Ask("set ZombieSpawnerNorth EnemySpawner.TimeSpawn 1", "TimeSpawn = ");
  host.Call(me, "CharacterSystem.CmdOnSpawned", "(35,12,32)");
  ASSERT_TRUE(host.Until([&] { return host.Get("ZombieSpawnerNorth", "EnemySpawner.ObjectsNumber") == "5"; },
                         40, 0.5))
      << host.Output();
  // The host's zombies reach the client; the client's copy of the spawner makes none of its own.
  EXPECT_TRUE(client.Until([&] { return client.List("Zombie") == host.List("Zombie"); }, 10, 0.5));

  // They walk up and strike: its health falls on the host and then on its own peer, down to 0.
  const auto hurt = [&](ConsolePeer& peer) {
    const int hp = peer.Hp(me);
    return hp >= 0 && hp < 100;
  };
  ASSERT_TRUE(host.Until([&] { return hurt(host); }, 120, 0.5)) << host.Output();
  EXPECT_TRUE(client.Until([&] { return hurt(client); }, 10, 0.5)) << client.Output();
  ASSERT_TRUE(host.Until([&] { return host.Hp(me) == 0; }, 120, 0.5)) << host.Output();
  EXPECT_TRUE(client.Until([&] { return client.Hp(me) == 0; }, 10, 0.5)) << client.Output();
  EXPECT_TRUE(host.Process().WaitForCount("Farmer " + id + " was killed by -1", 1, 10)) << host.Output();

  client.Call(me, "DamageManager.ReSpawn", "-1");
  ASSERT_TRUE(host.Until([&] { return host.Hp(me) > 0; }, 20, 0.5)) << host.Output();

  // Back on a rise a few metres from the zombies with a rifle and cartridges, it shoots the first
  // one in the chest until the host has it dead, aiming again before each shot as it walks up.
  ASSERT_TRUE(host.Place(me, kLookout)) << host.Output();
  client.Call(me, "CharacterInventory.AddItemByIndex", "1 1 30");
  client.Call(me, "CharacterInventory.EquipItemByItemIndex", "1");
  client.Call(me, "CharacterInventory.AddItemByIndex", "3 60 -1");
  ASSERT_TRUE(client.GetUntil("RifleView", "FPSWeaponEquipment.Info", "30/60")) << client.Output();
  int hp = host.Hp("Zombie");
  for (int shot = 0; shot < kMostShots && hp > 0; ++shot) {
    const std::optional<platform::Vector3> from = client.Where(me), to = host.Where("Zombie");
    ASSERT_TRUE(from && to) << host.Output();
    client.LookAt(me, *from + platform::Vector3(0, game_testing::kEyeHeight, 0),
                  *to + platform::Vector3(0, kChestHeight, 0));
    client.Call("RifleView", "FPSWeaponEquipment.Trigger");
    client.Call("RifleView", "FPSWeaponEquipment.OnTriggerRelease");
    // A miss (it stepped aside meanwhile) aims again.
    const int before = hp;
    host.Until([&] { return (hp = host.Hp("Zombie")) < before; }, 10);
  }
  ASSERT_EQ(hp, 0) << host.Output() << client.Output();
  // It died by the client's hand on both peers and left its body on the host; a cartridge that
  // went on through it may have killed the one behind too.
  const std::string killed = "Zombie -1 was killed by " + id;
  EXPECT_TRUE(host.Process().WaitForCount(killed, 1, 10)) << host.Output();
  EXPECT_TRUE(client.Process().WaitForCount(killed, 1, 10)) << client.Output();
  EXPECT_TRUE(host.Until([&] { return host.List("ZombieDeadBody") > 0; })) << host.Output();

  for (ConsolePeer* peer : {&host, &client}) EXPECT_TRUE(peer->Quit()) << peer->Output();
}

}  // namespace
