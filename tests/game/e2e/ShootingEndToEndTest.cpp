// A client shoots another client's character with the rifle in the real quellan processes on
// loopback (a dedicated host and two joined clients, driven through the developer console): the
// victim dies on every peer, the shooter's ammunition line falls by the shots fired, and a reload
// refills the clip from the inventory.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "game/e2e/GameProcess.h"
#include "support/Process.h"
#include "support/TestWorld.h"

namespace {

using game_testing::GameProcess;

const std::string kGame = testing_support::BuiltBinary("apps/quellan/quellan");
constexpr float kEyeHeight = 1.6f;    // the Farmer's camera above its feet
constexpr float kChestHeight = 1.1f;  // within its body hit-box

struct Peer {
  testing_support::TempDirectory profile;
  std::unique_ptr<GameProcess> process;

  explicit Peer(std::vector<std::string> arguments) {
    for (const char* fixed : {"--headless", "--stdin", "--profile"}) arguments.emplace_back(fixed);
    arguments.push_back(profile.Path().string());
    process = std::make_unique<GameProcess>(kGame, std::move(arguments));
  }
  void Pause() { process->Send("wait 0.1"); }
  // Runs one console command; the output it added up to the line matching `answer`.
  std::string Ask(const std::string& command, const std::string& answer, double seconds = 10) {
    const size_t from = process->Output().size();
    process->Send(command);
    return process->WaitFor(std::regex("(" + answer + ")"), seconds, from).value_or("");
  }
  // The value a `get` prints after " = ".
  std::string Get(const std::string& object, const std::string& field) {
    const std::string answer =
        Ask("get " + object + " " + field, field.substr(field.find('.') + 1) + " = [^\n]*");
    const size_t equals = answer.find(" = ");
    return equals == std::string::npos ? "" : answer.substr(equals + 3);
  }
  bool GetUntil(const std::string& object, const std::string& field, const std::string& expected) {
    for (int attempt = 0; attempt < 50; ++attempt) {
      if (Get(object, field) == expected) return true;
      Pause();
    }
    return false;
  }
};

struct Point {
  float x = 0, y = 0, z = 0;
};

std::optional<Point> Where(Peer& peer, const std::string& object) {
  Point at;
  if (std::sscanf(peer.Get(object, "Transform.position").c_str(), "(%f, %f, %f)", &at.x, &at.y, &at.z) != 3)
    return std::nullopt;
  return at;
}

// The host puts the character a little above `at`; true once the host has it landed there: fallen
// from the placed height, then still.
bool Place(Peer& host, const std::string& character, Point at) {
  const float placedY = at.y + 0.5f;
  char text[96];
  std::snprintf(text, sizeof text, "%.3f,%.3f,%.3f", at.x, placedY, at.z);
  host.Ask("call " + character + " CharacterSystem.CmdOnSpawned " + text, "CmdOnSpawned[^\n]*");
  std::optional<Point> last;
  for (int attempt = 0; attempt < 50; ++attempt) {
    const std::optional<Point> seen = Where(host, character);
    if (seen && last && std::abs(seen->x - at.x) < 0.05f && std::abs(seen->z - at.z) < 0.05f &&
        placedY - seen->y > 0.01f && std::abs(seen->y - last->y) < 0.005f)
      return true;
    last = seen;
    host.Pause();
  }
  return false;
}

TEST(ShootingEndToEnd, ARifleShotFromTenMetresKillsAnotherClientAndAReloadRefillsTheClip) {
  ASSERT_TRUE(std::filesystem::exists(kGame)) << kGame;
  Peer host({"--host-lan", "--port", "0"});
  const auto port = host.process->WaitFor(std::regex(R"(Hosting on port (\d+))"), 30);
  ASSERT_TRUE(port) << host.process->Output();
  Peer shooter({"--join", "127.0.0.1:" + *port});
  Peer target({"--join", "127.0.0.1:" + *port});
  ASSERT_TRUE(host.process->WaitForCount("Spawn player ", 2, 60)) << host.process->Output();
  std::vector<Peer*> everyone{&host, &shooter, &target};
  const std::string shooterId = shooter.Get("Game", "GameManager.PlayerNetID");
  const std::string targetId = target.Get("Game", "GameManager.PlayerNetID");
  ASSERT_NE(shooterId, "");
  ASSERT_NE(targetId, "");
  for (Peer* peer : everyone)
    ASSERT_TRUE(peer->GetUntil("\"Farmer[DamageManager.NetID=" + targetId + "]\"", "DamageManager.HP", "100"))
        << peer->process->Output();
  const std::string a = "\"Farmer[DamageManager.NetID=" + shooterId + "]\"";
  const std::string b = "\"Farmer[DamageManager.NetID=" + targetId + "]\"";

  // The rifle in hand and 60 cartridges in the pack.
  shooter.Ask("call " + a + " CharacterInventory.AddItemByIndex 1 1 30", "AddItemByIndex -> [^\n]*");
  shooter.Ask("call " + a + " CharacterInventory.EquipItemByItemIndex 1", "EquipItemByItemIndex[^\n]*");
  shooter.Ask("call " + a + " CharacterInventory.AddItemByIndex 3 60 -1", "AddItemByIndex -> [^\n]*");
  ASSERT_TRUE(shooter.GetUntil("RifleView", "FPSWeaponEquipment.Info", "30/60")) << shooter.process->Output();

  // The target stands where it is; the shooter ten metres behind it, facing it along +z.
  std::optional<Point> at = Where(host, b);
  ASSERT_TRUE(at);
  ASSERT_TRUE(Place(host, b, *at)) << host.process->Output();
  Point behind = *at;
  behind.z -= 10;
  ASSERT_TRUE(Place(host, a, behind)) << host.process->Output();
  // The owner looks at the target's chest through its first-person controls (yaw along +z, pitch
  // down by the ground's fall between them), as a player would aim.
  const std::optional<Point> from = Where(host, a), to = Where(host, b);
  ASSERT_TRUE(from && to);
  const float pitch = std::atan2((to->y + kChestHeight) - (from->y + kEyeHeight), 10.0f) * 57.29578f;
  for (const char* field : {"rotationX", "rotationXtemp"})
    shooter.Ask("set " + a + " FPSController." + field + " 0", std::string(field) + " = [^\n]*");
  for (const char* field : {"rotationY", "rotationYtemp"})
    shooter.Ask("set " + a + " FPSController." + field + " " + std::to_string(pitch),
                std::string(field) + " = [^\n]*");
  shooter.Pause();

  int shots = 0;
  int hp = 100;
  while (hp > 0 && shots < 12) {
    shooter.process->Send("wait 0.2");  // past the rifle's FireRate
    shooter.Ask("call RifleView FPSWeaponEquipment.Trigger", "Trigger[^\n]*");
    shooter.Ask("call RifleView FPSWeaponEquipment.OnTriggerRelease", "OnTriggerRelease[^\n]*");
    ++shots;
    const int before = hp;
    for (int attempt = 0; attempt < 30 && hp == before; ++attempt) {
      hp = std::stoi("0" + host.Get(b, "DamageManager.HP"));
      if (hp == before) host.Pause();
    }
    ASSERT_LT(hp, before) << "shot " << shots << " missed\n"
                          << host.process->Output() << shooter.process->Output();
  }
  ASSERT_EQ(hp, 0);
  const std::string death = "Farmer " + targetId + " was killed by " + shooterId;
  for (Peer* peer : everyone) {
    EXPECT_TRUE(peer->process->WaitForCount(death, 1, 10)) << peer->process->Output();
    EXPECT_NE(peer->Ask("list FarmerDeadBody", R"(\d+ object\(s\))").find("1 object(s)"), std::string::npos)
        << peer->process->Output();
  }
  EXPECT_EQ(shooter.Get("RifleView", "FPSWeaponEquipment.Info"), std::to_string(30 - shots) + "/60");

  shooter.Ask("call RifleView FPSWeaponEquipment.Reload", "Reload[^\n]*");
  EXPECT_TRUE(shooter.GetUntil("RifleView", "FPSWeaponEquipment.Info", "30/" + std::to_string(60 - shots)))
      << shooter.process->Output();
  EXPECT_NE(
      shooter.Ask("call " + a + " CharacterInventory.GetItemNumByIndex 3", "GetItemNumByIndex -> [^\n]*")
          .find("-> " + std::to_string(60 - shots)),
      std::string::npos)
      << shooter.process->Output();

  for (Peer* peer : {&target, &shooter, &host}) {
    peer->process->Send("quit");
    EXPECT_EQ(peer->process->Finish(0, 20), 0) << peer->process->Output();
  }
}

}  // namespace
