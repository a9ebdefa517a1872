// Zombies against a player in the real quellan processes on loopback: a host and a joined client,
// driven through the developer console. The client stands by a zombie spawner; its zombies walk the
// navigation mesh to it and strike it until it dies, on the host and on its own peer; it respawns.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "game/e2e/ConsolePeer.h"

namespace {

using game_testing::ConsolePeer;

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
  ASSERT_TRUE(host.Until([&] { return host.Hp(me) < 100; }, 120, 0.5)) << host.Output();
  EXPECT_TRUE(client.Until([&] { return client.Hp(me) < 100; }, 10, 0.5)) << client.Output();
  ASSERT_TRUE(host.Until([&] { return host.Hp(me) == 0; }, 120, 0.5)) << host.Output();
  EXPECT_TRUE(client.Until([&] { return client.Hp(me) == 0; }, 10, 0.5)) << client.Output();
  EXPECT_TRUE(host.Process().WaitForCount("Farmer " + id + " was killed by -1", 1, 10)) << host.Output();

  client.Call(me, "DamageManager.ReSpawn", "-1");
  ASSERT_TRUE(host.Until([&] { return host.Hp(me) > 0; }, 20, 0.5)) << host.Output();

  for (ConsolePeer* peer : {&host, &client}) EXPECT_TRUE(peer->Quit()) << peer->Output();
}

}  // namespace
