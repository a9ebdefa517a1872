// A player's progress kept by a real dedicated host across a restart: a client joins, is hurt,
// changes its inventory and leaves; the host stops on SIGTERM and starts again on the same profile;
// the client joins again and finds its place, health, inventory and equipment, and the host's
// SQLite file holds the record under its key names. Another installation that claims the same user
// id gets none of it.
#include <gtest/gtest.h>
#include <signal.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "game/e2e/GameProcess.h"
#include "platform/prefs/PreferenceStore.h"
#include "support/Process.h"
#include "support/TestWorld.h"

namespace {

using game_testing::GameProcess;

const std::string kGame = testing_support::BuiltBinary("apps/quellan/quellan");

struct Peer {
  std::unique_ptr<GameProcess> process;

  // The profile belongs to the caller, not to the peer, so that a later process can be started on
  // the same directory and find what the earlier one left.
  Peer(const std::filesystem::path& profile, std::vector<std::string> arguments) {
    for (const char* fixed : {"--headless", "--stdin", "--profile"}) arguments.emplace_back(fixed);
    arguments.push_back(profile.string());
    process = std::make_unique<GameProcess>(kGame, std::move(arguments));
  }
  std::string Ask(const std::string& command, const std::string& answer, double seconds = 10) {
    // Taken before sending, so only output that follows the command can match.
    const size_t from = process->Output().size();
    process->Send(command);
    // The added parentheses make the whole answer group 1, which is what WaitFor returns; they
    // also keep alternatives joined with '|' together. No answer in time gives an empty string.
    return process->WaitFor(std::regex("(" + answer + ")"), seconds, from).value_or("");
  }
  // The value after " = " or " -> " of an answer.
  std::string Value(const std::string& command, const std::string& answer) {
    // "HP = 70" becomes "70" and "GetItemNumByIndex -> 0" becomes "0". " = " is tried first, so it
    // wins in a line that holds both marks. A missing answer and an empty value both give "".
    const std::string line = Ask(command, answer);
    for (const char* mark : {" = ", " -> "})
      if (const size_t at = line.find(mark); at != std::string::npos)
        return line.substr(at + std::string(mark).size());
    return "";
  }
  bool Until(const std::string& command, const std::string& answer, const std::string& expected,
             int attempts = 80) {
    // Each attempt asks again and looks for the expected text anywhere in the answer. Accepting
    // the "No object" line as an answer ends that attempt at once instead of using up Ask's 10
    // seconds.
    for (int attempt = 0; attempt < attempts; ++attempt) {
      // A character not there yet answers that no object matches.
      if (Ask(command, answer + "|No object[^\n]*").find(expected) != std::string::npos) return true;
      process->Send("wait 0.1");
    }
    return false;
  }
};

std::unique_ptr<Peer> StartHost(const std::filesystem::path& profile, std::string& port) {
  // Port 0 leaves the choice of port to the start, so the number is read from the log into `port`.
  // It is empty when the line does not appear within 30 seconds, which the callers assert on.
  auto host = std::make_unique<Peer>(profile, std::vector<std::string>{"--host-lan", "--port", "0"});
  port = host->process->WaitFor(std::regex(R"(Hosting on port (\d+))"), 30).value_or("");
  return host;
}

std::unique_ptr<Peer> Join(const std::filesystem::path& profile, const std::string& port) {
  return std::make_unique<Peer>(profile, std::vector<std::string>{"--join", "127.0.0.1:" + port});
}

// The client's own character, as every peer's console names it.
std::string OwnCharacter(Peer& client) {
  // An empty answer or -1 means the client has no character id yet, so the question is repeated up
  // to 80 times.
  std::string id;
  for (int attempt = 0; attempt < 80 && (id.empty() || id == "-1"); ++attempt) {
    id = client.Value("get Game GameManager.PlayerNetID", "PlayerNetID = -?\\d+");
    if (id.empty() || id == "-1") client.process->Send("wait 0.1");
  }
  // With id 5 this gives "Farmer[DamageManager.NetID=5]", quotes included. It selects by network
  // id, so the same string addresses this character on the host's console as well as on the
  // client's.
  return "\"Farmer[DamageManager.NetID=" + id + "]\"";
}

std::optional<std::array<float, 3>> Where(Peer& peer, const std::string& character) {
  const std::string text = peer.Value("get " + character + " Transform.position", "position = [^\n]*");
  std::array<float, 3> at{};
  // All three numbers must parse; a missing character or an unexpected format gives no position
  // rather than a partly filled one.
  if (std::sscanf(text.c_str(), "(%f, %f, %f)", &at[0], &at[1], &at[2]) != 3) return std::nullopt;
  return at;
}

TEST(SaveEndToEnd, AHostKeepsAPlayersProgressAcrossARestartAndOnlyForThatPlayer) {
  ASSERT_TRUE(std::filesystem::exists(kGame)) << kGame;
  // Three separate installations: the host's and the player's directories are each used by two
  // runs in turn, while the claimant's starts empty. Being declared before the peers, they outlive
  // the processes using them.
  testing_support::TempDirectory hostProfile, playerProfile, claimantProfile;
  std::string port;
  auto host = StartHost(hostProfile.Path(), port);
  ASSERT_FALSE(port.empty()) << host->process->Output();

  // First visit: hurt on the host, some ammunition and a rifle in hand, then leave.
  auto player = Join(playerProfile.Path(), port);
  const std::string me = OwnCharacter(*player);
  // Waits until the host itself has the character at full health; the commands below need it to
  // exist there.
  ASSERT_TRUE(host->Until("get " + me + " DamageManager.HP", "HP = \\d+", "HP = 100"))
      << host->process->Output();
  host->Ask("call " + me + " CharacterSystem.CmdOnSpawned 12,9,14", "CmdOnSpawned[^\n]*");
  // Damage is applied on the host: 100 - 30 = 70, the value expected in the file and on both sides
  // after the restart.
  host->Ask("call " + me + " DamageManager.ApplyDamage 30 (0,0,1) -1 0", "ApplyDamage[^\n]*");
  // The inventory changes are made on the client, so finding them in the host's file also shows
  // that they travelled over the network.
  player->Ask("call " + me + " CharacterInventory.AddItemByIndex 3 25 -1", "AddItemByIndex[^\n]*");
  player->Ask("call " + me + " CharacterInventory.AddItemByIndex 1 1 -1", "AddItemByIndex[^\n]*");
  player->Ask("call " + me + " CharacterInventory.EquipItemByItemIndex 1", "EquipItemByItemIndex[^\n]*");
  const std::string items =
      player->Value("call " + me + " CharacterInventory.GetItemDataText", "GetItemDataText -> [^\n]*");
  const std::string equipment =
      player->Value("call " + me + " CharacterInventory.GenStickerTextData", "GenStickerTextData -> [^\n]*");
  // Guards the comparisons below: with an empty `items`, the wait for the save would end at once,
  // because `stored` starts empty too.
  ASSERT_NE(items.find("KV3"), std::string::npos) << player->process->Output();
  const std::string uid = player->Value("get Game GameManager.UserID", "UserID = [^\n]*");
  const std::string name = player->Value("get Game GameManager.UserName", "UserName = [^\n]*");
  const std::string key = player->Value("get Game GameManager.CharacterKey", "CharacterKey = [^\n]*");
  ASSERT_FALSE(uid.empty()) << player->process->Output();
  // The common tail of the record's key names. For user id U, character key K and name N it is
  // U_blightmoor_K_N, and the inventory is under ITEM_U_blightmoor_K_N.
  const std::string suffix = uid + "_blightmoor_" + key + "_" + name;

  // The periodic save reaches the host's file (every five seconds).
  std::string stored;
  // A new store is opened on each attempt to see what the host has written since. With pauses of
  // 0.2 seconds, 150 attempts give about 30 seconds, room for several saves.
  for (int attempt = 0; attempt < 150 && stored != items; ++attempt) {
    platform::PreferenceStore file(hostProfile.Path());
    stored = file.GetString("ITEM_" + suffix);
    if (stored != items) host->process->WaitFor(std::regex("$^"), 0.2);  // reads the host's output meanwhile
  }
  ASSERT_EQ(stored, items) << host->process->Output();
  // Taken on the host while the character still exists there; it is the reference for the place
  // after the restart.
  const std::optional<std::array<float, 3>> place = Where(*host, me);
  ASSERT_TRUE(place);
  player->process->Send("quit");
  EXPECT_EQ(player->process->Finish(0, 20), 0) << player->process->Output();

  // The host stops on SIGTERM and comes back on the same profile.
  EXPECT_EQ(host->process->Finish(SIGTERM, 20), 0) << host->process->Output();
  {
    // Opened only after the host has ended, so this is what survives on disk. The block ends the
    // store's life before the next host starts on the same profile.
    platform::PreferenceStore file(hostProfile.Path());
    // Some prefixes carry their own underscore and others join the suffix directly, as in
    // HEALTHU_blightmoor_K_N for user U. The spelling matters, since the keys are looked up
    // exactly.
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
  // The second host also starts with port 0, so `port` is overwritten and the joins below must use
  // the new number.
  host = StartHost(hostProfile.Path(), port);
  ASSERT_FALSE(port.empty()) << host->process->Output();

  // Second visit: everything as it was.
  player = Join(playerProfile.Path(), port);
  // The id is asked for again, because the restarted host hands out network ids anew and the old
  // selector need not fit.
  const std::string again = OwnCharacter(*player);
  // Polled rather than read once, since the character can exist before its saved inventory has
  // reached the client.
  EXPECT_TRUE(player->Until("call " + again + " CharacterInventory.GetItemDataText",
                            "GetItemDataText -> [^\n]*", items))
      << player->process->Output();
  EXPECT_TRUE(player->Until("call " + again + " CharacterInventory.GenStickerTextData",
                            "GenStickerTextData -> [^\n]*", equipment))
      << player->process->Output();
  // Health is checked on the host and then on the client, so a value restored on one side but not
  // passed on would show.
  EXPECT_TRUE(host->Until("get " + again + " DamageManager.HP", "HP = \\d+", "HP = 70"))
      << host->process->Output();
  EXPECT_TRUE(player->Until("get " + again + " DamageManager.HP", "HP = \\d+", "HP = 70"))
      << player->process->Output();
  const std::optional<std::array<float, 3>> back = Where(*player, again);
  ASSERT_TRUE(back);
  // Only x and z are compared, with 0.2 of tolerance; the height is left out.
  EXPECT_LT(std::hypot((*back)[0] - (*place)[0], (*back)[2] - (*place)[2]), 0.2f)
      << player->process->Output();
  player->process->Send("quit");
  EXPECT_EQ(player->process->Finish(0, 20), 0) << player->process->Output();

  // Another installation with the same user id, name and character gets a fresh character.
  {
    // The identity is written before the claimant's game starts, and the block closes the store
    // before that game opens the profile.
    platform::PreferenceStore file(claimantProfile.Path());
    file.SetString("UID", uid);
    file.SetString("user_name", name);
  }
  auto claimant = Join(claimantProfile.Path(), port);
  const std::string theirs = OwnCharacter(*claimant);
  // Searches the restarted host's output from its beginning, so the line is found even if it was
  // printed while OwnCharacter was still asking.
  EXPECT_TRUE(host->process->WaitFor(std::regex("User id [^\n]* refused: its proof does not match"), 20))
      << host->process->Output();
  // Gives a wrongly restored inventory time to arrive before the next question. The two seconds
  // fit within the 10 that Ask allows for the answer.
  claimant->process->Send("wait 2");
  // Item 3 is the one the first player received 25 of, so a count of 0 shows that the saved
  // inventory was not handed over.
  EXPECT_EQ(claimant->Value("call " + theirs + " CharacterInventory.GetItemNumByIndex 3",
                            "GetItemNumByIndex -> [^\n]*"),
            "0")
      << claimant->process->Output();
  // Full health, not the saved 70, and asked of the host, which holds the record.
  EXPECT_EQ(host->Value("get " + theirs + " DamageManager.HP", "HP = \\d+"), "100")
      << host->process->Output();
  claimant->process->Send("quit");
  EXPECT_EQ(claimant->process->Finish(0, 20), 0) << claimant->process->Output();
  // This time the host ends by the console's quit rather than by SIGTERM; both ways must give exit
  // code 0.
  host->process->Send("quit");
  EXPECT_EQ(host->process->Finish(0, 20), 0) << host->process->Output();
}

}  // namespace
