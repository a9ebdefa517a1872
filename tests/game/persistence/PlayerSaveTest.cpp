// The save store: save texts and records against their formats, the user id, the player list,
// applying a record to a character, and records that survive a restart and stay per level.
#include <gtest/gtest.h>

#include <cstdint>
#include <regex>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "game/characters/CharacterLiving.h"
#include "game/characters/CharacterSystem.h"
#include "game/core/GameManager.h"
#include "game/core/Quellan.h"
#include "game/items/CharacterInventory.h"
#include "game/persistence/PlayerSave.h"
#include "game/persistence/PlayerSaveFixture.h"
#include "game/persistence/PlayerSaveText.h"
#include "platform/content/LevelLoader.h"
#include "platform/prefs/PreferenceStore.h"
#include "platform/scene/SceneObject.h"
#include "support/TestWorld.h"

namespace {

using platform::Vector3;
using quellan::PlayerSaveData;
using quellan::PlayerSaveText;

// Item indexes as the inventory counts them; in item texts they appear as KV1 and KV3.
constexpr int32_t kRifle = 1, kAmmo = 3;

// A record whose fields can be told apart: food, water and health differ, and LevelName is not the
// level the fixture loads, so a mix-up between fields, or between the record's level and the
// key's, shows.
PlayerSaveData Sample() {
  PlayerSaveData save;
  save.UID = "5F3C1A20-2DC6C0-1A2B3C4D";
  // The underscore is also what joins the parts of a record key, so this name checks that a suffix
  // ending in "_Ann_B" still finds its record.
  save.PlayerName = "Ann_B";
  // Four columns with one entry per item: KV3 has 30, -1 and 2, and KV1 has 1, 5 and -1.
  save.ItemData = "KV3,KV1,|30,1,|-1,5,|2,-1,";
  save.EquipData = "1,-1,-1,4,";
  save.FPSItemIndex = 1;
  save.CharacterKey = "C7-1-2";
  save.Position = "1.5,2,-3.25";
  save.LevelName = "blightmoor";
  save.Food = 40;
  save.Water = 50;
  save.Health = 60;
  return save;
}

// Pins the order of the fields, in which the character key comes last, after health. Comparing the
// parsed result directly with a save also fails when parsing gives no save at all.
TEST(PlayerSaveText, TextKeepsElevenFieldsInOrderAndReadsBackWhole) {
  const PlayerSaveData save = Sample();
  const std::string text = PlayerSaveText::ToText(save);
  EXPECT_EQ(
      text,
      "5F3C1A20-2DC6C0-1A2B3C4D^Ann_B^KV3,KV1,|30,1,|-1,5,|2,-1,^1,-1,-1,4,^1^1.5,2,-3.25^blightmoor^40^"
      "50^60^C7-1-2");
  EXPECT_EQ(PlayerSaveText::FromText(text), save);
  EXPECT_EQ(PlayerSaveText::FromPeerText(text), save);
  EXPECT_EQ(PlayerSaveText::FromText(PlayerSaveText::ToText(PlayerSaveData{})), PlayerSaveData{});
}

// FromText reads the peer's own texts and FromPeerText those of others, which is stricter: a
// twelfth part means a field contained the separator, and the remaining fields can no longer be
// told apart. Both accept one trailing separator and refuse fewer than eleven parts.
TEST(PlayerSaveText, MalformedTextsAreNoSaveOrReadAsZero) {
  struct Case {
    const char* name;
    std::string text;
    bool local;  // FromText gives a save
    bool peer;   // FromPeerText gives a save
  };
  const std::string ten = "u^n^i^e^0^p^l^1^2^3";
  const Case cases[] = {
      {"ten parts", ten, false, false},
      {"eleven parts", ten + "^k", true, true},
      {"a trailing separator", ten + "^k^", true, true},
      {"a separator smuggled into a field", "u^n^i^x^e^0^p^l^1^2^3^k", true, false},
      {"empty", "", false, false},
      {"too long", ten + "^" + std::string(PlayerSaveText::kMaxTextBytes, 'k'), false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(PlayerSaveText::FromText(c.text).has_value(), c.local);
    EXPECT_EQ(PlayerSaveText::FromPeerText(c.text).has_value(), c.peer);
  }
  // Numbers that do not parse, or needs and health outside a byte, are 0.
  const auto odd = PlayerSaveText::FromText("u^n^i^e^x1^p^l^256^-1^ 7^k");
  ASSERT_TRUE(odd);
  // "x1" is not a number, 256 and -1 lie just outside a byte, and " 7" fails because of its
  // leading space. Each reads as 0 without spoiling the rest of the save.
  EXPECT_EQ(odd->FPSItemIndex, 0);
  EXPECT_EQ(odd->Food, 0);
  EXPECT_EQ(odd->Water, 0);
  EXPECT_EQ(odd->Health, 0);
  // A position needs three parts. With three, an empty or unreadable one counts as 0, so "1,,x" is
  // (1, 0, 0); with two there is no position.
  EXPECT_EQ(PlayerSaveText::ParsePosition("1,,x"), Vector3(1, 0, 0));
  EXPECT_FALSE(PlayerSaveText::ParsePosition("1,2"));
  // The separators of the save formats and control characters are dropped, not replaced, while "_"
  // and "-" stay. The literal is split after \x01 because the "b" would otherwise be read as part
  // of the hex escape.
  EXPECT_EQ(PlayerSaveText::CleanField("An^n|a,\x01"
                                       "b_c-d",
                                       64),
            "Annab_c-d");
}

// The profile folder is declared before the world that uses it, so it is made first and removed
// last. save_ is bound to the main menu's store; a test that loads another level has to fetch that
// level's store itself.
class PlayerSaveStore : public ::testing::Test {
 protected:
  testing_support::TempDirectory profile_;
  game_testing::SaveWorld peer_{profile_.Path()};
  quellan::PlayerSave& save_ = peer_.Save();
};

TEST_F(PlayerSaveStore, OneSaveWritesTheElevenKeysAsTheTableSpellsThem) {
  save_.SaveToLocal(PlayerSaveText::ToText(Sample()));
  // The suffix carries the level loaded here, not the record's LevelName.
  const std::string k = "5F3C1A20-2DC6C0-1A2B3C4D_Mainmenu_C7-1-2_Ann_B";
  using Value = std::variant<std::string, int32_t>;
  // The spelling is uneven and must stay so for stored records to be found: the first five
  // prefixes end in an underscore, the other six run straight into the suffix.
  const std::vector<std::pair<std::string, Value>> expected = {
      {"PLAYER_" + k, "5F3C1A20-2DC6C0-1A2B3C4D"},
      {"NAME_" + k, "Ann_B"},
      {"CHARACTERKEY_" + k, "C7-1-2"},
      {"ITEM_" + k, "KV3,KV1,|30,1,|-1,5,|2,-1,"},
      {"EQUIP_" + k, "1,-1,-1,4,"},
      {"FPSINDEX" + k, 1},
      {"POS" + k, "1.5,2,-3.25"},
      {"LEVELNAME" + k, "blightmoor"},
      {"FOOD" + k, 40},
      {"WATER" + k, 50},
      {"HEALTH" + k, 60},
  };
  const platform::PreferenceStore& prefs = peer_.World().Prefs();
  for (const auto& [key, value] : expected) {
    SCOPED_TRACE(key);
    if (const auto* text = std::get_if<std::string>(&value)) {
      // The defaults here and below match none of the expected values, so a missing key fails
      // instead of passing as an empty text or a zero.
      EXPECT_EQ(prefs.GetString(key, "<absent>"), *text);
    } else {
      EXPECT_EQ(prefs.GetInt(key, -999), std::get<int32_t>(value));
    }
  }
  // Reading by suffix puts the eleven values back together as the same text that was saved.
  EXPECT_EQ(save_.GetDataFromLocal(k), PlayerSaveText::ToText(Sample()));
  // A text of fewer than eleven parts stores nothing.
  save_.SaveToServer("a^b^c");
  // The short text could have been stored with an empty character key or with "c" as the key, so
  // both spellings are checked.
  EXPECT_FALSE(prefs.HasKey("PLAYER_a_Mainmenu__b"));
  EXPECT_FALSE(prefs.HasKey("PLAYER_a_Mainmenu_c_b"));
}

// The profile is new, so the game manager had to make an id while the fixture was built, and must
// have stored the same id it holds.
TEST_F(PlayerSaveStore, TheUserIdIsMadeOnceAndKeptAcrossARestart) {
  const std::string id = quellan::Quellan::Of(peer_.World()).gameManager->UserID;
  EXPECT_TRUE(std::regex_match(id, std::regex("[0-9A-F]+-[0-9A-F]+-[0-9A-F]+"))) << id;
  EXPECT_TRUE(peer_.World().Logs().Contains("UID is generated " + id));
  EXPECT_EQ(peer_.World().Prefs().GetString("UID"), id);
  save_.SaveToLocal(PlayerSaveText::ToText(Sample()));
}

// The inner block ends the first world before the second opens the same folder, so what the second
// finds can only come from the profile on disk.
TEST(PlayerSaveRestart, ARecordAndTheUserIdSurviveARestartOfTheProcess) {
  testing_support::TempDirectory profile;
  std::string id;
  {
    game_testing::SaveWorld first(profile.Path());
    id = quellan::Quellan::Of(first.World()).gameManager->UserID;
    first.Save().SaveToLocal(PlayerSaveText::ToText(Sample()));
  }
  game_testing::SaveWorld second(profile.Path());
  EXPECT_EQ(quellan::Quellan::Of(second.World()).gameManager->UserID, id);
  // The log says "UID is" for an id that was read and "UID is generated" for a new one.
  EXPECT_TRUE(second.World().Logs().Contains("UID is " + id));
  // The second world is in the main menu as well, so the suffix names the same level as when the
  // record was saved.
  EXPECT_EQ(PlayerSaveText::FromText(
                second.Save().GetDataFromServer("5F3C1A20-2DC6C0-1A2B3C4D_Mainmenu_C7-1-2_Ann_B")),
            Sample());
}

// An id is seconds, microseconds and a random draw in upper-case hex without leading zeros. The
// middle part keeps its low 31 bits: 2^31 + 5 gives 5, while 2^31 - 1 is the largest that stays
// whole, 7FFFFFFF.
TEST(PlayerSaveId, UserIdsKeepTheirFormAndStayUnique) {
  struct Case {
    int64_t seconds, micros;
    uint32_t draw;
    const char* id;
  };
  const Case cases[] = {
      {0x5F3C1A20, 0x2DC6C0, 0x1A2B3C4D, "5F3C1A20-2DC6C0-1A2B3C4D"},
      {1, 0, 0, "1-0-0"},
      // Past 2^31 microseconds (35.8 minutes) the second part wraps round, still an int32.
      {1, (int64_t{1} << 31) + 5, 999999999, "1-5-3B9AC9FF"},
      {1, (int64_t{1} << 31) - 1, 7, "1-7FFFFFFF-7"},
  };
  for (const Case& c : cases) EXPECT_EQ(quellan::PlayerSave::FormUniqueID(c.seconds, c.micros, c.draw), c.id);

  testing_support::TempDirectory profile;
  game_testing::SaveWorld peer(profile.Path());
  std::set<std::string> ids;
  // Made back to back; a repeated id would fall together in the set and lower the count.
  for (int i = 0; i < 200; ++i) ids.insert(peer.Save().GetUniqueID());
  EXPECT_EQ(ids.size(), 200u);
}

TEST_F(PlayerSaveStore, PlayersRegisterAddsEachIdOnce) {
  platform::PreferenceStore& prefs = peer_.World().Prefs();
  // Clears whatever the setup may have listed, so the exact text can be compared.
  prefs.DeleteKey("PLAYERS");
  EXPECT_TRUE(save_.PlayersRegister("A"));
  EXPECT_EQ(prefs.GetString("PLAYERS"), "A,");
  EXPECT_TRUE(save_.PlayersRegister("AB"));
  // False means the id was already listed, and the list then stays as it was.
  EXPECT_FALSE(save_.PlayersRegister("A"));
  EXPECT_FALSE(save_.PlayersRegister("AB"));
  EXPECT_EQ(prefs.GetString("PLAYERS"), "A,AB,");
}

// Saves one Farmer and loads the record into a second one with the same identity, and therefore
// the same key. Inventory and equipment are compared by the texts the save itself is made of.
TEST_F(PlayerSaveStore, ACharacterSavedAndLoadedComesBackAsItWas) {
  quellan::CharacterSystem& farmer = peer_.Farmer({3, 0.5f, 4});
  quellan::CharacterInventory& bag = *farmer.inventory;
  bag.AddItemByIndex(kAmmo, 30, -1);
  bag.AddItemByIndex(kRifle, 1, 2);
  bag.EquipItemByItemIndex(kRifle);
  farmer.HP = 70;
  auto* living = farmer.Get<quellan::CharacterLiving>();
  ASSERT_NE(living, nullptr);
  living->Hungry = 33;
  living->Water = 44;
  const std::string items = bag.GetItemDataText();
  const std::string equipment = bag.GenStickerTextData();
  const int32_t held = bag.GetCollectorFPSindex();
  const Vector3 place = farmer.Transform().Position();
  farmer.SaveCharacterData(false);

  // Made at another place than the first, so an equal position afterwards has to come from the
  // record.
  quellan::CharacterSystem& again = peer_.Farmer({0, 0.5f, 0});
  again.LoadCharacterData(false);
  // Compared before another frame can move the body; the other values are checked after two
  // frames.
  EXPECT_EQ(again.Transform().Position(), place);
  peer_.Frames(2);
  EXPECT_EQ(again.HP.Get(), 70);
  EXPECT_EQ(again.Get<quellan::CharacterLiving>()->Hungry.Get(), 33);
  EXPECT_EQ(again.Get<quellan::CharacterLiving>()->Water.Get(), 44);
  EXPECT_EQ(again.inventory->GetItemDataText(), items);
  EXPECT_EQ(again.inventory->GenStickerTextData(), equipment);
  EXPECT_EQ(again.inventory->GetCollectorFPSindex(), held);
}

// Food, water and health of 0 are taken as "nothing saved" and become the maximum, so a blank
// record does not load a dead or starving character. An empty position leaves the character where
// it stands.
TEST_F(PlayerSaveStore, ABlankOrZeroNeedsSaveLoadsFullValuesAndKeepsThePlace) {
  quellan::CharacterSystem& farmer = peer_.Farmer({5, 0.5f, 5});
  // Lowered first, so that full values afterwards show the record was applied and not that nothing
  // happened.
  farmer.HP = 10;
  farmer.Get<quellan::CharacterLiving>()->Hungry = 1;
  PlayerSaveData zero = Sample();
  zero.Food = zero.Water = zero.Health = 0;
  zero.Position = "";
  zero.FPSItemIndex = 99;  // outside the list: nothing in hand from it
  const Vector3 place = farmer.Transform().Position();
  save_.ApplyPlayerData(zero, farmer);
  EXPECT_EQ(farmer.HP.Get(), farmer.HPmax);
  EXPECT_EQ(farmer.Get<quellan::CharacterLiving>()->Hungry.Get(),
            farmer.Get<quellan::CharacterLiving>()->HungryMax);
  EXPECT_EQ(farmer.Get<quellan::CharacterLiving>()->Water.Get(),
            farmer.Get<quellan::CharacterLiving>()->WaterMax);
  EXPECT_EQ(farmer.Transform().Position(), place);
}

// A record's key includes the loaded level, so the same user, name and character have one record
// in the menu and another in deathmatch. Both must stay readable side by side.
TEST_F(PlayerSaveStore, TwoLevelsKeepSeparateRecordsAndDeletingBlanksOnlyTheCurrentOne) {
  quellan::GameManager& game = *quellan::Quellan::Of(peer_.World()).gameManager;
  // Set before any Farmer is made, since each Farmer copies its name and character key from the
  // game manager.
  game.UserName = "Ann";
  game.CharacterKey = "C1";
  quellan::CharacterSystem& inMenu = peer_.Farmer({1, 0.5f, 1});
  inMenu.HP = 80;
  inMenu.SaveCharacterData(false);

  // The same character in another level: the game manager stays, the level brings its own store.
  peer_.World().Levels().LoadNow("deathmatch");
  platform::SceneObject& store = peer_.World().CreateObject("PlayerSave");
  quellan::Quellan::Of(peer_.World()).playerSave = &store.Add<quellan::PlayerSave>();
  // From here on this store is used and not save_, which belongs to the menu level left behind.
  quellan::PlayerSave& save = *quellan::Quellan::Of(peer_.World()).playerSave;
  quellan::CharacterSystem& inMatch = peer_.Farmer({2, 0.5f, 2});
  inMatch.HP = 20;
  inMatch.SaveCharacterData(false);
  const std::string matchPlace = PlayerSaveText::PositionText(inMatch.Transform().Position());

  const std::string menu = PlayerSaveText::KeySuffix(game.UserID, "Mainmenu", "C1", "Ann");
  const std::string match = PlayerSaveText::KeySuffix(game.UserID, "deathmatch", "C1", "Ann");
  // One store can read the record of either level, because the suffix passed in names the level.
  EXPECT_EQ(save.ReadData(menu).Health, 80);
  EXPECT_EQ(save.ReadData(match).Health, 20);
  EXPECT_EQ(save.ReadData(match).Position, matchPlace);
  EXPECT_NE(save.ReadData(menu).Position, matchPlace);

  // Takes no key: it works on the current user, character and level. The record is blanked, not
  // removed, so its user id can still be read while health is 0 and the item list is empty.
  save.DeleteSave();
  const PlayerSaveData blank = save.ReadData(match);
  EXPECT_EQ(blank.UID, game.UserID);
  EXPECT_EQ(blank.Health, 0);
  EXPECT_EQ(blank.ItemData, "");
  EXPECT_EQ(save.ReadData(menu).Health, 80);
}

}  // namespace
