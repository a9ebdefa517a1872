// Zombies against a player in the real quellan processes on loopback: a host and a joined client,
// driven through the developer console. The client stands by a zombie spawner; its zombies walk the
// navigation mesh to it and strike it until it dies, on the host and on its own peer; it respawns.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "game/e2e/GameProcess.h"
#include "support/Process.h"
#include "support/TestWorld.h"

namespace {

using game_testing::GameProcess;

const std::string kGame = testing_support::BuiltBinary("apps/quellan/quellan");

struct Peer {
  testing_support::TempDirectory profile;
  std::unique_ptr<GameProcess> process;

  explicit Peer(std::vector<std::string> arguments) {
    for (const char* fixed : {"--headless", "--stdin", "--profile"}) arguments.emplace_back(fixed);
    arguments.push_back(profile.Path().string());
    process = std::make_unique<GameProcess>(kGame, std::move(arguments));
  }
  // The value the console prints for `get object field`, or "" when it did not answer in time.
  std::string Get(const std::string& object, const std::string& field) {
    const size_t from = process->Output().size();
    process->Send("get " + object + " " + field);
    const std::string name = field.substr(field.find('.') + 1);
    return process->WaitFor(std::regex(name + " = ([^\n]*)"), 10, from).value_or("");
  }
  void Run(const std::string& command, const std::string& answer = "[^\n]*") {
    const size_t from = process->Output().size();
    process->Send(command);
    process->WaitFor(std::regex(answer), 10, from);
  }
  void Pause(double seconds) { Run("wait " + std::to_string(seconds), ""); }
  // How many objects of that name the peer has.
  std::string List(const std::string& name) {
    const size_t from = process->Output().size();
    process->Send("list " + name);
    return process->WaitFor(std::regex(R"((\d+) object\(s\))"), 10, from).value_or("");
  }
  int Hp(const std::string& object) { return std::stoi("0" + Get(object, "DamageManager.HP")); }
  // Polls `condition` about every `pause` seconds, at most `tries` times.
  template <class F>
  bool Until(F condition, int tries, double pause = 0.5) {
    for (int i = 0; i < tries; ++i) {
      if (condition()) return true;
      Pause(pause);
    }
    return condition();
  }
};

TEST(ZombieEndToEnd, ZombiesFromASpawnerWalkToAPlayerAndKillItAndItRespawns) {
  ASSERT_TRUE(std::filesystem::exists(kGame)) << kGame;
  Peer host({"--host-lan", "--host-player", "--port", "0"});
  const auto port = host.process->WaitFor(std::regex(R"(Hosting on port (\d+))"), 30);
  ASSERT_TRUE(port) << host.process->Output();
  Peer client({"--join", "127.0.0.1:" + *port});
  ASSERT_TRUE(host.process->WaitForCount("Spawn player ", 2, 60)) << host.process->Output();
  std::string id;
  ASSERT_TRUE(client.Until(
      [&] { return !(id = client.Get("Game", "GameManager.PlayerNetID")).empty() && id != "-1"; }, 40));
  const std::string me = "\"Farmer[DamageManager.NetID=" + id + "]\"";
  ASSERT_TRUE(host.Until([&] { return host.Hp(me) == 100; }, 40)) << host.process->Output();

  // The client stands in the middle of the northern spawner's area, 45 m from the spawn points.
  host.Run("set ZombieSpawnerNorth EnemySpawner.TimeSpawn 1", "TimeSpawn = ");
  host.Run("call " + me + " CharacterSystem.CmdOnSpawned (35,12,32)", "CmdOnSpawned");
  ASSERT_TRUE(
      host.Until([&] { return host.Get("ZombieSpawnerNorth", "EnemySpawner.ObjectsNumber") == "5"; }, 40))
      << host.process->Output();
  // The host's zombies reach the client; the client's copy of the spawner makes none of its own.
  EXPECT_TRUE(client.Until([&] { return client.List("Zombie") == host.List("Zombie"); }, 10));

  // They walk up and strike: its health falls on the host and then on its own peer, down to 0.
  ASSERT_TRUE(host.Until([&] { return host.Hp(me) < 100; }, 120)) << host.process->Output();
  EXPECT_TRUE(client.Until([&] { return client.Hp(me) < 100; }, 10)) << client.process->Output();
  ASSERT_TRUE(host.Until([&] { return host.Hp(me) == 0; }, 120)) << host.process->Output();
  EXPECT_TRUE(client.Until([&] { return client.Hp(me) == 0; }, 10)) << client.process->Output();
  EXPECT_TRUE(host.process->WaitForCount("Farmer " + id + " was killed by -1", 1, 10))
      << host.process->Output();

  client.Run("call " + me + " DamageManager.ReSpawn -1", "ReSpawn");
  ASSERT_TRUE(host.Until([&] { return host.Hp(me) > 0; }, 20)) << host.process->Output();

  for (Peer* peer : {&host, &client}) {
    peer->process->Send("quit");
    EXPECT_EQ(peer->process->Finish(0, 20), 0) << peer->process->Output();
  }
}

}  // namespace
