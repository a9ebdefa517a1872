// A client shoots another client's character with the rifle in the real quellan processes on
// loopback (a dedicated host and two joined clients, driven through the developer console): the
// victim dies on every peer, the shooter's ammunition line falls by the shots fired, and a reload
// refills the clip from the inventory.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "game/e2e/ConsolePeer.h"
#include "platform/math/Vector3.h"

namespace {

using game_testing::CharacterSelector;
using game_testing::ConsolePeer;

constexpr float kChestHeight = 1.1f;  // within its body hit-box

TEST(ShootingEndToEnd, ARifleShotFromTenMetresKillsAnotherClientAndAReloadRefillsTheClip) {
  ASSERT_TRUE(std::filesystem::exists(game_testing::GameBinary())) << game_testing::GameBinary();
  ConsolePeer host = ConsolePeer::Host();
  ASSERT_FALSE(host.Port().empty()) << host.Output();
  ConsolePeer shooter = ConsolePeer::Join(host.Port());
  ConsolePeer target = ConsolePeer::Join(host.Port());
  ASSERT_TRUE(host.Process().WaitForCount("Spawn player ", 2, 60)) << host.Output();
  std::vector<ConsolePeer*> everyone{&host, &shooter, &target};
  const std::string shooterId = shooter.Get("Game", "GameManager.PlayerNetID");
  const std::string targetId = target.Get("Game", "GameManager.PlayerNetID");
  ASSERT_NE(shooterId, "");
  ASSERT_NE(targetId, "");
  const std::string a = CharacterSelector(shooterId);
  const std::string b = CharacterSelector(targetId);
  for (ConsolePeer* peer : everyone)
    ASSERT_TRUE(peer->GetUntil(b, "DamageManager.HP", "100")) << peer->Output();

  // The rifle in hand and 60 cartridges in the pack.
  shooter.Call(a, "CharacterInventory.AddItemByIndex", "1 1 30");
  shooter.Call(a, "CharacterInventory.EquipItemByItemIndex", "1");
  shooter.Call(a, "CharacterInventory.AddItemByIndex", "3 60 -1");
  ASSERT_TRUE(shooter.GetUntil("RifleView", "FPSWeaponEquipment.Info", "30/60")) << shooter.Output();

  // The target stands where it is; the shooter ten metres behind it, facing it along +z.
  std::optional<platform::Vector3> at = host.Where(b);
  ASSERT_TRUE(at);
  ASSERT_TRUE(host.Place(b, *at)) << host.Output();
  ASSERT_TRUE(host.Place(a, *at - platform::Vector3(0, 0, 10))) << host.Output();
  // The owner looks at the target's chest through its first-person controls, as a player would aim.
  const std::optional<platform::Vector3> from = host.Where(a), to = host.Where(b);
  ASSERT_TRUE(from && to);
  shooter.LookAt(a, *from + platform::Vector3(0, game_testing::kEyeHeight, 0),
                 *to + platform::Vector3(0, kChestHeight, 0));

  int shots = 0;
  int hp = 100;
  while (hp > 0 && shots < 12) {
    shooter.Pause(0.2);  // past the rifle's FireRate
    shooter.Call("RifleView", "FPSWeaponEquipment.Trigger");
    shooter.Call("RifleView", "FPSWeaponEquipment.OnTriggerRelease");
    ++shots;
    const int before = hp;
    host.Until([&] { return (hp = host.Hp(b)) < before; }, 30);
    ASSERT_LT(hp, before) << "shot " << shots << " missed\n" << host.Output() << shooter.Output();
  }
  ASSERT_EQ(hp, 0);
  const std::string death = "Farmer " + targetId + " was killed by " + shooterId;
  for (ConsolePeer* peer : everyone) {
    EXPECT_TRUE(peer->Process().WaitForCount(death, 1, 10)) << peer->Output();
    EXPECT_EQ(peer->List("FarmerDeadBody"), 1) << peer->Output();
  }
  EXPECT_EQ(shooter.Get("RifleView", "FPSWeaponEquipment.Info"), std::to_string(30 - shots) + "/60");

  shooter.Call("RifleView", "FPSWeaponEquipment.Reload");
  EXPECT_TRUE(shooter.GetUntil("RifleView", "FPSWeaponEquipment.Info", "30/" + std::to_string(60 - shots)))
      << shooter.Output();
  EXPECT_EQ(
      shooter.Value("call " + a + " CharacterInventory.GetItemNumByIndex 3", "GetItemNumByIndex -> [^\n]*"),
      std::to_string(60 - shots))
      << shooter.Output();

  for (ConsolePeer* peer : {&target, &shooter, &host}) EXPECT_TRUE(peer->Quit()) << peer->Output();
}

}  // namespace
