// A player's progress kept by a real dedicated host across a restart: a client joins, is hurt,
// changes its inventory and leaves; the host stops on SIGTERM and starts again on the same profile;
// the client joins again and finds its place, health, inventory and equipment, and the host's
// SQLite file holds the record under its key names. Another installation that claims the same user
// id gets none of it.
#include <gtest/gtest.h>
#include <signal.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <regex>
#include <string>

#include "game/e2e/ConsolePeer.h"
#include "platform/math/Vector3.h"
#include "platform/prefs/PreferenceStore.h"
#include "support/TestWorld.h"

namespace {

using game_testing::ConsolePeer;

// The peer's own character, once it has one.
std::string OwnCharacter(ConsolePeer& peer) { return game_testing::CharacterSelector(peer.OwnId()); }

TEST(SaveEndToEnd, AHostKeepsAPlayersProgressAcrossARestartAndOnlyForThatPlayer) {
  ASSERT_TRUE(std::filesystem::exists(game_testing::GameBinary())) << game_testing::GameBinary();
  testing_support::TempDirectory hostProfile, playerProfile, claimantProfile;
  std::optional<ConsolePeer> host = ConsolePeer::Host({}, hostProfile.Path());
  ASSERT_FALSE(host->Port().empty()) << host->Output();

  // First visit: hurt on the host, some ammunition and a rifle in hand, then leave.
  std::optional<ConsolePeer> player = ConsolePeer::Join(host->Port(), {}, playerProfile.Path());
  const std::string me = OwnCharacter(*player);
  ASSERT_TRUE(host->AskUntil("get " + me + " DamageManager.HP", "HP = \\d+", "HP = 100", 80))
      << host->Output();
  host->Call(me, "CharacterSystem.CmdOnSpawned", "12,9,14");
  host->Call(me, "DamageManager.ApplyDamage", "30 (0,0,1) -1 0");
  player->Call(me, "CharacterInventory.AddItemByIndex", "3 25 -1");
  player->Call(me, "CharacterInventory.AddItemByIndex", "1 1 -1");
  player->Call(me, "CharacterInventory.EquipItemByItemIndex", "1");
  const std::string items =
      player->Value("call " + me + " CharacterInventory.GetItemDataText", "GetItemDataText -> [^\n]*");
  const std::string equipment =
      player->Value("call " + me + " CharacterInventory.GenStickerTextData", "GenStickerTextData -> [^\n]*");
  ASSERT_NE(items.find("KV3"), std::string::npos) << player->Output();
  const std::string uid = player->Get("Game", "GameManager.UserID");
  const std::string name = player->Get("Game", "GameManager.UserName");
  const std::string key = player->Get("Game", "GameManager.CharacterKey");
  ASSERT_FALSE(uid.empty()) << player->Output();
  const std::string suffix = uid + "_blightmoor_" + key + "_" + name;

  // The periodic save reaches the host's file (every five seconds).
  std::string stored;
  for (int attempt = 0; attempt < 150 && stored != items; ++attempt) {
    platform::PreferenceStore file(hostProfile.Path());
    stored = file.GetString("ITEM_" + suffix);
    if (stored != items) host->Process().WaitFor(std::regex("$^"), 0.2);  // reads the host's output meanwhile
  }
  ASSERT_EQ(stored, items) << host->Output();
  const std::optional<platform::Vector3> place = host->Where(me);
  ASSERT_TRUE(place);
  EXPECT_TRUE(player->Quit()) << player->Output();

  // The host stops on SIGTERM and comes back on the same profile.
  EXPECT_EQ(host->Process().Finish(SIGTERM, 20), 0) << host->Output();
  {
    platform::PreferenceStore file(hostProfile.Path());
    for (const char* prefix : {"PLAYER_", "NAME_", "CHARACTERKEY_", "ITEM_", "EQUIP_", "FPSINDEX", "POS",
                               "LEVELNAME", "FOOD", "WATER", "HEALTH"})
      EXPECT_TRUE(file.HasKey(prefix + suffix)) << prefix << suffix;
    EXPECT_EQ(file.GetInt("HEALTH" + suffix), 70);
    EXPECT_EQ(file.GetString("PLAYER_" + suffix), uid);
    EXPECT_EQ(file.GetString("EQUIP_" + suffix), equipment);
    std::printf("host record %s: ITEM %s EQUIP %s POS %s HEALTH %d\n", suffix.c_str(),
                file.GetString("ITEM_" + suffix).c_str(), file.GetString("EQUIP_" + suffix).c_str(),
                file.GetString("POS" + suffix).c_str(), file.GetInt("HEALTH" + suffix));
  }
  host.reset();
  host = ConsolePeer::Host({}, hostProfile.Path());
  ASSERT_FALSE(host->Port().empty()) << host->Output();

  // Second visit: everything as it was.
  player.reset();
  player = ConsolePeer::Join(host->Port(), {}, playerProfile.Path());
  const std::string again = OwnCharacter(*player);
  EXPECT_TRUE(player->AskUntil("call " + again + " CharacterInventory.GetItemDataText",
                               "GetItemDataText -> [^\n]*", items, 80))
      << player->Output();
  EXPECT_TRUE(player->AskUntil("call " + again + " CharacterInventory.GenStickerTextData",
                               "GenStickerTextData -> [^\n]*", equipment, 80))
      << player->Output();
  EXPECT_TRUE(host->AskUntil("get " + again + " DamageManager.HP", "HP = \\d+", "HP = 70", 80))
      << host->Output();
  EXPECT_TRUE(player->AskUntil("get " + again + " DamageManager.HP", "HP = \\d+", "HP = 70", 80))
      << player->Output();
  const std::optional<platform::Vector3> back = player->Where(again);
  ASSERT_TRUE(back);
  EXPECT_LT(std::hypot(back->x - place->x, back->z - place->z), 0.2f) << player->Output();
  EXPECT_TRUE(player->Quit()) << player->Output();

  // Another installation with the same user id, name and character gets a fresh character.
  {
    platform::PreferenceStore file(claimantProfile.Path());
    file.SetString("UID", uid);
    file.SetString("user_name", name);
  }
  ConsolePeer claimant = ConsolePeer::Join(host->Port(), {}, claimantProfile.Path());
  const std::string theirs = OwnCharacter(claimant);
  EXPECT_TRUE(host->Process().WaitFor(std::regex("User id [^\n]* refused: its proof does not match"), 20))
      << host->Output();
  claimant.Pause(2);
  EXPECT_EQ(claimant.Value("call " + theirs + " CharacterInventory.GetItemNumByIndex 3",
                           "GetItemNumByIndex -> [^\n]*"),
            "0")
      << claimant.Output();
  EXPECT_EQ(host->Hp(theirs), 100) << host->Output();
  EXPECT_TRUE(claimant.Quit()) << claimant.Output();
  EXPECT_TRUE(host->Quit()) << host->Output();
}

}  // namespace
