// The player registry's text form: what the host writes, what every peer reads back, and how
// outside names are kept from breaking it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/net/PlayersManager.h"
#include "support/TestWorld.h"

namespace {

using quellan::PlayerData;
using quellan::PlayersManager;

// Adds the registry to a new "Session" object on each call, so one world can hold two separate
// registries, as the writer and reader of the separator test do.
PlayersManager& NewRegistry(testing_support::TestWorld& world) {
  return world.CreateObject("Session").Add<PlayersManager>();
}

// Takes one registry through adding, scoring and removing, and compares the whole text after each
// stage. Only the empty registry is rewritten by hand; after that the text must be current as soon
// as each call returns.
TEST(PlayersManager, WritesTheRegistryTextOfItsListsInOrder) {
  testing_support::TestWorld world;
  PlayersManager& registry = NewRegistry(world);
  registry.rewritePlayersData();
  EXPECT_EQ(registry.PlayersData.Get(), "|||||") << "an empty registry is five bars and nothing else";

  registry.UpdatePlayerInfo(5, 0, 1, "Ann", "", "0.1.0", true);
  // The score of 9 passed here does not reach the text: the third section below shows 0 for player
  // 7.
  registry.UpdatePlayerInfo(7, 9, 3, "Bo", "", "0.1.0", true);
  registry.AddScore(5, 2, 0);
  // The six sections are ids, each player's team, scores, the third argument, names, and the list
  // of teams. Every entry ends in a comma, so two players without a team give ",," while the
  // single empty team they share gives ",".
  EXPECT_EQ(registry.PlayersData.Get(), "5,7,|,,|2,0,|1,3,|Ann,Bo,|,");

  registry.AddPlayer(-1);  // never written out
  registry.UpdatePlayerInfo(9, 0, 0, "Cy", "Red", "", false);
  registry.AddScore(42, 1, 1);  // nobody: no change
  EXPECT_EQ(registry.PlayersData.Get(), "5,7,9,|,,Red,|2,0,0,|1,3,0,|Ann,Bo,Cy,|,Red,");
  registry.RemovePlayer(7);
  registry.RemovePlayer(7);
  // The empty team stays in the last section because player 5 still has it. The second removal
  // finds nobody and leaves the text alone, yet it is logged too, hence the count of 2 below.
  EXPECT_EQ(registry.PlayersData.Get(), "5,9,|,Red,|2,0,|1,0,|Ann,Cy,|,Red,");
  EXPECT_EQ(world.Logs().Count("7 Removed"), 2u);
}

TEST(PlayersManager, ReadsRegistryTextsBackIntoItsLists) {
  struct Case {
    const char* text;
    std::vector<PlayerData> players;
    std::vector<std::string> teams;
  };
  // A player is read by the position of its id in every column. In "5,,7," the empty entry is
  // skipped but still counts as a position, so 7 takes the third score, team and name. A number
  // that does not parse, such as "x", reads as 0, and a repeated team is listed once.
  const Case cases[] = {
      {"5,7,|,,|2,0,|1,3,|Ann,Bo,|,", {{5, 2, "", 1, "Ann"}, {7, 0, "", 3, "Bo"}}, {""}},
      {"|||||", {}, {""}},
      {"5,|Red,|x,|-2,|Ann,|Red,Blue,", {{5, 0, "Red", -2, "Ann"}}, {"Red", "Blue", ""}},
      {"5,,7,|a,,b,|1,,2,|0,,0,|A,,B,|", {{5, 1, "a", 0, "A"}, {7, 2, "b", 0, "B"}}, {""}},
      {"5,|,|0,|0,|Ann,", {}, {}},  // five sections: not a registry
      {"", {}, {}},
  };
  testing_support::TestWorld world;
  PlayersManager& registry = NewRegistry(world);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Both lists start with stale entries, so the last two rows show that a text which is not a
    // registry empties them instead of leaving them as they were.
    registry.PlayerList = {{1, 1, "old", 1, "old"}};
    registry.TeamsList = {"old"};
    registry.ReadData(c.text);
    EXPECT_EQ(registry.PlayerList, c.players);
    EXPECT_EQ(registry.TeamsList, c.teams);
  }
}

TEST(PlayersManager, OutsideNamesAndTeamsCannotBreakTheColumns) {
  testing_support::TestWorld world;
  PlayersManager& writer = NewRegistry(world);
  writer.UpdatePlayerInfo(5, 0, 0, "Mal,|ory<color=red>", "Red|Blue,", "", false);
  writer.UpdatePlayerInfo(7, 0, 0, std::string(200, 'x'), "", "", false);

  PlayersManager& reader = NewRegistry(world);
  reader.ReadData(writer.PlayersData);
  ASSERT_EQ(reader.PlayerList.size(), 2u) << writer.PlayersData.Get();
  // Each comma, bar and angle bracket turns into one space: ",|" leaves two spaces between "Mal"
  // and "ory", and the ">" leaves one at the end.
  EXPECT_EQ(reader.PlayerList[0], (PlayerData{5, 0, "Red Blue ", 0, "Mal  ory color=red "}));
  EXPECT_EQ(reader.PlayerList[1].Name, std::string(PlayersManager::kMaxNameBytes, 'x'));
  EXPECT_EQ(reader.TeamsList, (std::vector<std::string>{"Red Blue ", ""}));
}

// The limit counts bytes, but the cut falls between characters: three two-byte letters under a
// limit of 5 keep two of them, 4 bytes, and not half of the third. Separators become spaces, while
// control characters vanish without one.
TEST(PlayersManager, SafeTextKeepsWholeCharactersAndDropsControlCharacters) {
  struct Case {
    std::string text;
    size_t limit;
    std::string expected;
  };
  const std::string e = "\xC3\xA9";  // two bytes
  const Case cases[] = {
      {"Ann", 32, "Ann"},    {"A\nn\tn\x7F", 32, "Ann"}, {"a,b|c<d>e", 32, "a b c d e"},
      {e + e + e, 5, e + e}, {"a" + e + e, 4, "a" + e},  {"", 4, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(PlayersManager::SafeText(c.text, c.limit), c.expected) << c.text;
}

}  // namespace

namespace {

// The whole registry of a full session, every name and team at its longest and every number at
// its widest, stays within the text every client reads; one player more is turned away.
TEST(PlayersManager, AFullRegistryOfLongestNamesFitsTheClientsTextLimit) {
  testing_support::TestWorld world;
  PlayersManager& registry = NewRegistry(world);
  const std::string longest(PlayersManager::kMaxNameBytes + 20, 'n');
  for (int32_t i = 0; i < quellan::PlayRules::kMaxPlayers; ++i) {
    const int32_t id = -2147483647 + i;  // eleven characters each
    // The number comes first so that teams still differ after being cut to kMaxTeamBytes; equal
    // teams would share one entry and make the list too short for a worst case.
    std::string team = std::to_string(i) + std::string(PlayersManager::kMaxTeamBytes, 't');
    registry.UpdatePlayerInfo(id, 0, -2147483647 - 1, longest, team, "", false);
    registry.AddScore(id, -2147483647 - 1, 0);
  }
  registry.UpdatePlayerInfo(7, 0, 0, "late", "late", "", false);
  EXPECT_EQ(registry.PlayerList.size(), static_cast<size_t>(quellan::PlayRules::kMaxPlayers));
  EXPECT_EQ(registry.TeamsList.size(), static_cast<size_t>(quellan::PlayRules::kMaxPlayers));
  EXPECT_TRUE(world.Logs().Contains("Player 7 not registered: the registry is full"));
  const size_t length = registry.PlayersData.Get().size();
  EXPECT_LE(length, PlayersManager::MaxTextBytes(quellan::PlayRules::kMaxPlayers));
  EXPECT_LE(length, quellan::PlayRules::kClientTextLimit);
  // A lower bound as well, so that the two limits above are tested by a text that really comes
  // close to them.
  EXPECT_GT(length, PlayersManager::MaxTextBytes(quellan::PlayRules::kMaxPlayers) * 9 / 10)
      << "not the worst case";

  // Leaving players take their teams along.
  for (int32_t i = 1; i < quellan::PlayRules::kMaxPlayers; ++i) registry.RemovePlayer(-2147483647 + i);
  // Player 0 is left. Its leading "0" uses one byte of the team limit, which leaves room for
  // kMaxTeamBytes - 1 letters.
  EXPECT_EQ(registry.TeamsList,
            (std::vector<std::string>{"0" + std::string(PlayersManager::kMaxTeamBytes - 1, 't')}));
}

}  // namespace
