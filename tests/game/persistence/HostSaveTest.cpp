// Saves kept on the host: a client reads and writes only its own record, keyed from what the host
// holds; forged identities and numbers in a save text are replaced, malformed texts refused; a
// connection that claims a user id another connection proved gets nothing.
#include <gtest/gtest.h>

#include <string>

#include "game/characters/CharacterSystem.h"
#include "game/core/GameManager.h"
#include "game/core/Quellan.h"
#include "game/items/CharacterInventory.h"
#include "game/net/GamePeers.h"
#include "game/persistence/PlayerSave.h"
#include "game/persistence/PlayerSaveText.h"
#include "platform/content/LevelLoader.h"
#include "platform/physics/Physics.h"
#include "platform/physics/RaycastHit.h"
#include "platform/prefs/PreferenceStore.h"
#include "platform/scene/SceneObject.h"

namespace {

using game_testing::GamePeers;
using quellan::CharacterSystem;
using quellan::PlayerSaveData;
using quellan::PlayerSaveText;

// The item index that "KV3" stands for in the save texts: loading "KV3,|7,..." makes
// GetItemNumByIndex(3) return 7.
constexpr int32_t kAmmo = 3;

// Runs a host and two clients, each in its own world. A client's character therefore exists as
// separate objects: Own finds the one in the client's world and OnHost the host's copy, and a test
// changes or checks one side to see what crosses to the other.
class HostSave : public ::testing::Test {
 protected:
  // Sets what the client will claim about itself. The tests call it before that client joins, and
  // the host's record key then ends in the character key and the name.
  void Name(size_t client, const std::string& user, const std::string& key) {
    GamePeers::Game(peers_.Client(client)).UserName = user;
    GamePeers::Game(peers_.Client(client)).CharacterKey = key;
  }
  // Null until the client has its character, so tests that join over the link poll it before using
  // it.
  CharacterSystem* Own(size_t client) {
    platform::SceneObject* own = GamePeers::OwnCharacter(peers_.Client(client));
    return own ? own->Get<CharacterSystem>() : nullptr;
  }
  // The host's copy of a client's character.
  CharacterSystem* OnHost(size_t client) {
    const CharacterSystem* own = Own(client);
    if (!own) return nullptr;
    // The two copies share no pointer; the network id is what pairs them.
    for (platform::SceneObject* object : GamePeers::Characters(peers_.Host()))
      if (auto* copy = object->Get<CharacterSystem>(); copy->NetID.Get() == own->NetID.Get()) return copy;
    return nullptr;
  }
  quellan::PlayerSave& HostStore() { return *quellan::Quellan::Of(peers_.Host()).playerSave; }
  // Sends the text as given, from the client's world, so a test can deliver texts no ordinary save
  // would produce. The client must already have its character.
  void Send(size_t client, const std::string& text) {
    platform::WorldScope scope(peers_.Client(client));
    Own(client)->SendCommand(&CharacterSystem::CmdSaveCharacterData, text);
  }
  // Finds the ground by a ray cast straight down in the host's world, so the host's level has to
  // be loaded first. The result lies one unit above the hit.
  platform::Vector3 Ground(float x, float z) {
    platform::WorldScope scope(peers_.Host());
    platform::RaycastHit hit;
    EXPECT_TRUE(platform::Physics::RayCast({x, 500, z}, {0, -1, 0}, hit));
    return {x, hit.point.y + 1, z};
  }

  // Distance on the ground plane: the body settles onto whatever lies below the saved point.
  static float Across(const platform::Vector3& a, const platform::Vector3& b) {
    return platform::Vector3(a.x - b.x, 0, a.z - b.z).Magnitude();
  }

  GamePeers peers_{2};
};

TEST_F(HostSave, TheHostKeysTheRecordAndKeepsItsOwnNumbersWhateverTheTextSays) {
  Name(0, "Ann", "CA");
  ASSERT_TRUE(peers_.StartEveryone());
  CharacterSystem* host = OnHost(0);
  ASSERT_NE(host, nullptr);
  // Changed on the host's copy, so the stored health shows whose number was taken: 77 is the
  // host's, 255 is what the text claims.
  host->HP = 77;
  // The user id, name, place, level, health and character key are all false. The item list is the
  // part expected to be stored as sent.
  Send(0, "EVIL^Mallory^KV3,|30,|-1,|-1,^1,-1,^0^999,999,999^elsewhere^9^9^255^X");
  const std::string key = HostStore().HostKey(*host);
  EXPECT_EQ(key, GamePeers::Game(peers_.Client(0)).UserID + "_blightmoor_CA_Ann");
  // The command takes some steps to arrive, so the items are awaited before the other fields are
  // read.
  ASSERT_TRUE(peers_.StepUntil([&] { return HostStore().ReadData(key).ItemData == "KV3,|30,|-1,|-1,"; }, 50));
  const PlayerSaveData stored = HostStore().ReadData(key);
  EXPECT_EQ(stored.UID, GamePeers::Game(peers_.Client(0)).UserID);
  EXPECT_EQ(stored.PlayerName, "Ann");
  EXPECT_EQ(stored.CharacterKey, "CA");
  EXPECT_EQ(stored.Health, 77);
  EXPECT_EQ(stored.Position, PlayerSaveText::PositionText(host->positionSync.Get()));
  EXPECT_EQ(stored.LevelName, "blightmoor");
  // This is the key the record would have had if the identity in the text had been believed.
  EXPECT_FALSE(peers_.Host().Prefs().HasKey("PLAYER_EVIL_blightmoor_X_Mallory"));

  // Texts that are not one whole save change nothing.
  const std::string refused[] = {
      "u^n^KV3,|1,|-1,|-1,^e^0^p^l^1^2^3",                  // ten parts
      "u^n^KV3,|2,|-1,|-1,^x^e^0^p^l^1^2^3^k",              // a "^" smuggled into a field
      std::string(PlayerSaveText::kMaxTextBytes + 1, '^'),  // too long
  };
  for (const std::string& text : refused) {
    SCOPED_TRACE(text.substr(0, 40));
    Send(0, text);
    peers_.Step(5);
    // The earlier 30 must still be there: the ten-part text carries 1 and the twelve-part text
    // carries 2, so either one being stored would show.
    EXPECT_EQ(HostStore().ReadData(key).ItemData, "KV3,|30,|-1,|-1,");
  }
  EXPECT_TRUE(peers_.Host().Logs().Contains("refused: not one whole save"));
}

// The record is put in the host's store before anyone joins. The rightful client joins first and
// loads it, and the second client then joins under the same identity and tries both to read and to
// overwrite it.
TEST_F(HostSave, AClientLoadsItsOwnRecordOnceAndAClaimOfItsUserIdGetsNothing) {
  Name(0, "Ann", "CA");
  // The second client claims to be the first: same user id, name and character.
  Name(1, "Ann", "CA");
  const std::string id = GamePeers::Game(peers_.Client(0)).UserID;
  GamePeers::Game(peers_.Client(1)).UserID = id;
  peers_.HostOverLink();
  // Placing the record needs the level's ground, and a record's key names the loaded level, so
  // hosting must have reached blightmoor first.
  ASSERT_TRUE(peers_.StepUntil([&] { return peers_.Host().Levels().ActiveLevel() == "blightmoor"; }));
  PlayerSaveData record;
  record.UID = id;
  record.PlayerName = "Ann";
  record.CharacterKey = "CA";
  record.ItemData = "KV3,|7,|-1,|-1,";
  record.Position = PlayerSaveText::PositionText(Ground(20, 30));
  record.Health = 50;
  record.Food = record.Water = 60;
  {
    platform::WorldScope scope(peers_.Host());
    HostStore().WriteData(record);
  }

  peers_.JoinOverLink(0);
  // The 7 comes back through the client's own inventory, which shows the record travelled from the
  // host's store to its owner.
  ASSERT_TRUE(peers_.StepUntil([&] { return Own(0) && Own(0)->inventory->GetItemNumByIndex(kAmmo) == 7; }));
  EXPECT_EQ(OnHost(0)->HP.Get(), 50);
  // The host has already moved its copy to the saved place; the owner's copy may take longer and
  // is awaited next.
  EXPECT_LT(Across(OnHost(0)->Transform().Position(), Ground(20, 30)), 0.1f);
  ASSERT_TRUE(peers_.StepUntil([&] { return Across(Own(0)->Transform().Position(), Ground(20, 30)) < 0.1f; }))
      << "the owner did not follow the host's placement";

  // Asking again, for any key, gets nothing more.
  {
    platform::WorldScope scope(peers_.Client(0));
    // The key names another user's record, but the request is refused because this client has
    // loaded once, whatever it asks for.
    Own(0)->SendCommand(&CharacterSystem::CmdGetSaveData, std::string("other_blightmoor_CB_Bob"));
  }
  peers_.Step(5);
  EXPECT_TRUE(peers_.Host().Logs().Contains("refused: its record was loaded already"));

  peers_.JoinOverLink(1);
  ASSERT_TRUE(peers_.StepUntil([&] { return Own(1) != nullptr; }));
  peers_.Step(30);
  // The claimant still gets a character to play, just without the 7 items of the record.
  EXPECT_EQ(Own(1)->inventory->GetItemNumByIndex(kAmmo), 0) << "the claimant got the record";
  EXPECT_TRUE(peers_.Host().Logs().Contains("plays under it"));
  EXPECT_TRUE(peers_.Host().Logs().Contains("has not proved user id " + id));
  Send(1, "x^x^KV1,|1,|-1,|-1,^^0^0,0,0^l^1^1^1^k");
  peers_.Step(5);
  // Both clients carry the same id, name and character, so a save accepted from the claimant would
  // have replaced this very record with its single KV1.
  EXPECT_EQ(HostStore().ReadData(HostStore().HostKey(*OnHost(0))).ItemData, "KV3,|7,|-1,|-1,");
}

}  // namespace
