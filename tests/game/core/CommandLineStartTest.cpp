// Starting without the menus: the options, and starts that go through the game manager.
#include <gtest/gtest.h>

#include <string>

#include "game/characters/CharacterSystem.h"
#include "game/core/CommandLineStart.h"
#include "game/core/GameManager.h"
#include "game/net/GameNetwork.h"
#include "game/net/GamePeers.h"
#include "game/net/PlayersManager.h"
#include "platform/content/LevelLoader.h"
#include "platform/net/NetworkSession.h"
#include "platform/prefs/PreferenceStore.h"
#include "support/TestWorld.h"

namespace {

using game_testing::GamePeers;
using quellan::StartOptions;

// A valid text splits into address and port, with the brackets of an IPv6 address dropped:
// "[::1]:9" gives "::1" and 9. The port must be all digits and lie in 1 to 65535, so "host:0",
// "host:65536" and "host:77x" are refused, as is an empty address or an empty port.
TEST(CommandLineStart, HostAndPortTexts) {
  struct Case {
    const char* text;
    bool valid;
    const char* address;
    int32_t port;
  };
  const Case cases[] = {
      {"127.0.0.1:7777", true, "127.0.0.1", 7777},
      {"[::1]:9", true, "::1", 9},
      {"game.example:65535", true, "game.example", 65535},
      {"127.0.0.1", false, "", 0},
      {":7777", false, "", 0},
      {"host:0", false, "", 0},
      {"host:65536", false, "", 0},
      {"host:77x", false, "", 0},
      {"host:", false, "", 0},
  };
  for (const Case& c : cases) {
    // Starting values that no case expects, so a valid text cannot pass on a leftover, and a
    // refused one can be seen to leave the caller's address alone.
    std::string address = "unchanged";
    int32_t port = -5;
    EXPECT_EQ(quellan::ParseHostAndPort(c.text, address, port), c.valid) << c.text;
    if (c.valid) {
      EXPECT_EQ(address, c.address) << c.text;
      EXPECT_EQ(port, c.port) << c.text;
    } else {
      EXPECT_EQ(address, "unchanged") << c.text;
    }
  }
}

TEST(CommandLineStart, RefusesContradictoryOptions) {
  struct Case {
    const char* name;
    StartOptions options;
  };
  // Each set breaks one rule: no mode at all, two modes at once, a join address without a port,
  // and a port above 65535.
  StartOptions none, two, badJoin, badPort;
  two.single = two.hostLan = true;
  badJoin.join = "nowhere";
  badPort.hostLan = true;
  badPort.port = 70000;
  const Case cases[] = {
      {"no mode", none}, {"two modes", two}, {"bad address", badJoin}, {"bad port", badPort}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing_support::TestWorld world(game_testing::GameContent());
    ASSERT_TRUE(world.Levels().LoadNow("Mainmenu"));
    EXPECT_FALSE(quellan::StartFromCommandLine(world, c.options));
    // A refused start must not leave its helper object behind in the world.
    EXPECT_EQ(world.FindByName("CommandLineStart"), nullptr);
  }
  // Here the options are good and the world is at fault: no level was loaded, so there is no
  // manager to start the game with.
  testing_support::TestWorld empty;
  StartOptions single;
  single.single = true;
  EXPECT_FALSE(quellan::StartFromCommandLine(empty, single)) << "a level without the managers";
}

TEST(CommandLineStart, SinglePlayerReadsTheStoredNameBeforeStartingWithIt) {
  testing_support::TestWorld world(game_testing::GameContent());
  // Stored before the menu loads, as if by an earlier run. StartGame writes the manager's UserName
  // back to this preference, so a start made before the name was read would overwrite "Ann".
  world.Prefs().SetString("user_name", "Ann");
  ASSERT_TRUE(world.Levels().LoadNow("Mainmenu"));
  StartOptions options;
  options.single = true;
  ASSERT_TRUE(quellan::StartFromCommandLine(world, options));
  // A true result only means that the start was accepted; the character appears some frames later,
  // once the level has loaded.
  ASSERT_TRUE(world.StepUntil([&] { return !GamePeers::Characters(world).empty(); }));
  EXPECT_TRUE(world.Logs().Contains("Single Player Game"));
  EXPECT_EQ(world.Levels().ActiveLevel(), "blightmoor");
  EXPECT_EQ(world.Prefs().GetString("user_name"), "Ann");
  EXPECT_EQ(GamePeers::Characters(world).front()->Get<quellan::CharacterSystem>()->UserName.Get(), "Ann");
  EXPECT_EQ(GamePeers::Registry(world)->PlayerList.at(0).Name, "Ann");
}

TEST(CommandLineStart, HostOnTheLocalNetworkAndJoinByAddress) {
  GamePeers peers(1);
  StartOptions host;
  host.hostLan = true;
  host.port = 0;  // a free one
  ASSERT_TRUE(quellan::StartFromCommandLine(peers.Host(), host));
  const auto& hostSession = platform::net::NetworkSession::Of(peers.Host());
  // With port 0 the real number is known only after the session has bound its socket, and the join
  // address below is built from it.
  ASSERT_TRUE(peers.StepUntil([&] { return hostSession.BoundPort() != 0; }, 5));

  StartOptions join;
  join.join = "127.0.0.1:" + std::to_string(hostSession.BoundPort());
  // The joiner takes its level from the host. This text must therefore end up nowhere: the
  // client's OnlineLevel stays empty while its active level becomes the host's.
  join.level = "not used when joining";
  ASSERT_TRUE(quellan::StartFromCommandLine(peers.Client(0), join));
  ASSERT_TRUE(peers.StepUntil([&] { return peers.EveryoneHasACharacter(); }, 3000));
  EXPECT_EQ(platform::net::NetworkSession::Of(peers.Client(0)).OnlineLevel(), "");
  EXPECT_EQ(peers.Client(0).Levels().ActiveLevel(), "blightmoor");
  EXPECT_TRUE(peers.Client(0).Logs().Contains("Connect Game"));
  EXPECT_TRUE(peers.Client(0).Logs().Contains("Connecting to IP : 127.0.0.1"));
  EXPECT_TRUE(peers.Host().Logs().Contains("Host game Max8"));
}

}  // namespace
