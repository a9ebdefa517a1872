// The game flow: starting in each mode, refreshing the match list, restarting and quitting.
#include <gtest/gtest.h>

#include <string>

#include "game/chat/ChatLog.h"
#include "game/core/GameManager.h"
#include "game/core/NetworkSyncObject.h"
#include "game/core/PlayerManager.h"
#include "game/core/Quellan.h"
#include "game/core/QuellanManager.h"
#include "game/net/GameNetwork.h"
#include "game/net/GamePeers.h"
#include "platform/content/LevelLoader.h"
#include "platform/net/NetworkSession.h"
#include "platform/net/matchmaking/MatchMakerClient.h"
#include "platform/prefs/PreferenceStore.h"
#include "support/TestWorld.h"

namespace {

using quellan::GameManager;
using quellan::GameNetwork;
using quellan::Quellan;
using quellan::QuellanGameType;

// Holds references into the world's components, so a Menu must not outlive the world it was made
// in.
struct Menu {
  GameManager& game;
  GameNetwork& network;
};

// The managers of a menu, built in code.
Menu MakeMenu(platform::World& world) {
  platform::SceneObject& object = world.CreateObject("Game");
  auto& game = object.Add<GameManager>();
  auto& network = object.Add<GameNetwork>();
  network.NetworkAddress = "127.0.0.1";
  network.NetworkPort = 0;  // hosting takes a free port; joining it goes nowhere
  world.CreateObject("Hub").Add<quellan::QuellanManager>();
  return {game, network};
}

// Checks the session through what StartGame leaves behind: the log line, the stored name and the
// network's OnlineLevel. Each case gets a new world so that none of these carries over from the
// case before.
TEST(GameManager, StartGameHandsEachModeToTheSessionManagerAndStoresTheUserName) {
  struct Case {
    QuellanGameType mode;
    const char* line;  // logged for the mode
    const char* name;
    bool usesLevel;
  };
  // A null line means that no log text is checked. The last row casts a bare number to the enum:
  // such a mode still stores the name but sets no level.
  const Case cases[] = {
      {QuellanGameType::Connect, "Connect Game", "Ann", false},
      {QuellanGameType::HostOnline, "Host Game", "Bo", true},
      {QuellanGameType::HostLan, "Host Game", "", true},
      {QuellanGameType::Single, "Single Player Game", "Cy", true},
      {static_cast<QuellanGameType>(7), nullptr, "Di", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.mode));
    testing_support::TestWorld world;
    Menu menu = MakeMenu(world);
    // An older value shows that StartGame overwrites the name, even with the empty one of the
    // HostLan row.
    world.Prefs().SetString("user_name", "from an earlier run");
    menu.game.UserName = c.name;
    menu.game.StartGame("arena", c.mode);
    if (c.line) {
      EXPECT_TRUE(world.Logs().Contains(c.line));
    }
    // The default "missing" tells a stored empty name from a key that is not there.
    EXPECT_EQ(world.Prefs().GetString("user_name", "missing"), c.name);
    // Connect is given "arena" too, but a joining player must not set a level, so OnlineLevel
    // stays empty for it.
    EXPECT_EQ(menu.network.OnlineLevel, c.usesLevel ? "arena" : "");
  }
}

// The object has a GameManager but no GameNetwork. StartGame has to give up before its first side
// effect, so neither the name nor the log line may appear.
TEST(GameManager, StartGameWithoutASessionManagerDoesNothing) {
  testing_support::TestWorld world;
  auto& game = world.CreateObject("Game").Add<GameManager>();
  world.CreateObject("Hub").Add<quellan::QuellanManager>();
  game.UserName = "Ann";
  game.StartGame("arena", QuellanGameType::Single);
  EXPECT_FALSE(world.Prefs().HasKey("user_name"));
  EXPECT_FALSE(world.Logs().Contains("Single Player Game"));
}

TEST(GameManager, RefreshEmptiesTheListAndWaitsForOneWithEntries) {
  testing_support::TestWorld world;
  Menu menu = MakeMenu(world);
  menu.network.MatchMakerUrl = "http://127.0.0.1:1";
  const platform::net::MatchEntry farm{1, 1, "Farm", 0, 8, 2, false};
  // A list from an earlier refresh, so that there is something for Refresh to empty.
  menu.network.MatchListResponse = std::vector{farm};
  menu.game.Refresh();
  platform::net::MatchMakerClient::Of(world).Stop();  // the request is never answered; replies come by hand
  EXPECT_FALSE(menu.network.MatchListResponse);
  EXPECT_TRUE(menu.game.IsRefreshing);

  const std::vector<platform::net::MatchEntry> none, one{farm};
  // Three replies in turn: a success without entries, a failure without a list, and a success with
  // one entry. Only the last may end the refresh. The frame after each lets the manager look at
  // the list.
  menu.network.OnMatchList(true, "", &none);
  world.Step(0.02f);
  EXPECT_TRUE(menu.game.IsRefreshing) << "an empty list keeps waiting";
  menu.network.OnMatchList(false, "", nullptr);
  world.Step(0.02f);
  EXPECT_TRUE(menu.game.IsRefreshing);
  menu.network.OnMatchList(true, "", &one);
  world.Step(0.02f);
  EXPECT_FALSE(menu.game.IsRefreshing);
}

TEST(GameManager, QuitGameInTheMenuReloadsItAndDisconnectsOnly) {
  testing_support::TestWorld world(game_testing::GameContent());
  ASSERT_TRUE(world.Levels().LoadNow("Mainmenu"));
  world.Step(0.02f);
  Quellan& hub = Quellan::Of(world);
  GameManager* game = hub.gameManager.Get();
  GameNetwork* network = hub.gameNetwork.Get();
  ASSERT_TRUE(game && network);
  // A selected match that quitting has to drop.
  network->MatchSelected = platform::net::MatchEntry{};
  // The reloaded menu has an object of the same name, so only a changed id proves that the level
  // was loaded again.
  const uint64_t menuHub = world.FindByName("Quellan")->Id();

  game->QuitGame();
  world.Step(0.02f);
  world.Step(0.02f);
  EXPECT_EQ(world.Levels().ActiveLevel(), "Mainmenu");
  EXPECT_NE(world.FindByName("Quellan")->Id(), menuHub) << "the menu level loaded again";
  EXPECT_FALSE(network->MatchSelected);
  EXPECT_FALSE(platform::net::NetworkSession::Of(world).IsActive());
  // The managers that survive level loads are still the same ones, and only they are left.
  EXPECT_EQ(hub.gameManager.Get(), game);
  EXPECT_EQ(hub.gameNetwork.Get(), network);
  // Loading the menu a second time brings its own managers along; a count of one shows that the
  // newcomers gave way to the survivors.
  EXPECT_EQ(world.FindAll<GameManager>(true).size(), 1u);
  EXPECT_EQ(world.FindAll<GameNetwork>(true).size(), 1u);
  for (const platform::LogLine& line : world.Logs().Lines())
    EXPECT_NE(line.level, platform::LogLevel::Error) << line.text;
}

TEST(GameManager, QuitGameFromAGameClearsTheChatAndRestoresThePlayerSwitches) {
  testing_support::TestWorld world(game_testing::GameContent());
  ASSERT_TRUE(world.Levels().LoadNow("Mainmenu"));
  world.Step(0.02f);
  Quellan& hub = Quellan::Of(world);
  GameManager& game = *hub.gameManager;
  game.StartGame("blightmoor", QuellanGameType::Single);
  // The network object and the player manager exist only once the game is running, and both are
  // dereferenced below.
  ASSERT_TRUE(world.StepUntil([&] { return hub.NetworkObject() && hub.playerManager; }));
  quellan::PlayerManager& players = *hub.playerManager;
  players.AutoRespawn = true;  // as a game mode does
  game.RestartGame();
  EXPECT_FALSE(players.AutoRespawn);
  // RestartGame has just cleared the switch. It is set again so that the check after QuitGame
  // tests quitting and not the restart.
  players.AutoRespawn = true;
  quellan::ChatLog& chat = *hub.NetworkObject()->chatLog;
  chat.Log = "\nAnn: hello";

  game.QuitGame();
  // Chat, switch and session are checked before another frame runs, because QuitGame must have
  // reset them by the time it returns. The level is looked at one frame later.
  EXPECT_EQ(chat.Log, "");
  EXPECT_FALSE(players.AutoRespawn);
  EXPECT_FALSE(platform::net::NetworkSession::Of(world).IsActive());
  world.Step(0.02f);
  EXPECT_EQ(world.Levels().ActiveLevel(), "Mainmenu");
}

}  // namespace
