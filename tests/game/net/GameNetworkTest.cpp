// The session manager's match flows: the chosen match, the list replies, private matches and the
// menu's password box, against an in-process match-making service where a reply matters.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "game/core/MenuMessageBox.h"
#include "game/net/GameNetwork.h"
#include "platform/core/Text.h"
#include "platform/net/NetworkSession.h"
#include "platform/net/matchmaking/MatchMakerClient.h"
#include "platform/scene/Registration.h"
#include "service/MatchMakingTestSupport.h"
#include "service/matchmaking/MatchMaker.h"
#include "service/matchmaking/MatchMakerHttpServer.h"
#include "support/TestWorld.h"

namespace game_testing {

// The menu's message box as a test drives it: it remembers what it was asked to show.
class RecordingMessageBox : public quellan::MenuMessageBox {
  QUELLAN_COMPONENT(RecordingMessageBox, quellan::MenuMessageBox)
  static void Describe(platform::TypeInfo<RecordingMessageBox>&) {}

  // Callbacks handed over by the code under test wait here until a test calls them, which takes
  // the place of the player pressing a button.
  PasswordAction ok;
  Action cancel, first, second;
  bool passwordBoxShown = false;
  std::string message;

  void OpenPasswordBox(PasswordAction okAction, Action cancelAction) override {
    ok = std::move(okAction);
    cancel = std::move(cancelAction);
    passwordBoxShown = true;
  }
  // Only the flag drops. The stored actions stay, because the password action hides the box while
  // it is itself running and must not be destroyed under its own call.
  void HidePasswordBox() override { passwordBoxShown = false; }
  void ShowMessage(const std::string& text, Action firstAction, Action secondAction) override {
    message = text;
    first = std::move(firstAction);
    second = std::move(secondAction);
  }
};

QUELLAN_REGISTER(RecordingMessageBox)

}  // namespace game_testing

namespace {

using game_testing::RecordingMessageBox;
using platform::net::MatchEntry;
using platform::net::MatchGrant;
using platform::net::MatchMakerClient;
using quellan::GameNetwork;

// The world owns the component, so the returned reference is good only while that world lives. The
// loopback address is also what joining by address has to report in the log.
GameNetwork& NewNetwork(platform::World& world) {
  auto& network = world.CreateObject("Network").Add<GameNetwork>();
  network.NetworkAddress = "127.0.0.1";
  network.NetworkPort = 0;
  return network;
}

// The 8 and the 2 are the size limit and the current size: the list log prints such an entry as
// 2/8.
MatchEntry Match(uint64_t id, std::string name, bool isPrivate) {
  return {id, 1, std::move(name), 0, 8, 2, isPrivate};
}

TEST(GameNetwork, HostingForgetsTheChosenMatchSoJoiningGoesByAddressWithoutTheService) {
  testing_support::TestWorld world;
  GameNetwork& network = NewNetwork(world);
  network.GameSelected(Match(5, "Farm", true));
  EXPECT_TRUE(world.Logs().Contains("Select Game"));
  EXPECT_TRUE(world.Logs().Contains("Is private "));
  network.HostGameSolo("blightmoor");
  EXPECT_FALSE(network.MatchSelected);
  // The solo session has to end before the second way of hosting is tried from the same starting
  // point.
  network.Disconnect();
  // Chosen again because the first hosting cleared it; without this the next check of
  // MatchSelected would pass whatever HostGame did.
  network.GameSelected(Match(5, "Farm", false));
  network.HostGame("blightmoor", false);
  EXPECT_FALSE(network.MatchSelected);
  EXPECT_TRUE(world.Logs().Contains("Host game Max4"));
  network.Disconnect();

  // Emptied so that the connection lines checked below can come only from JoinGame.
  world.Logs().Clear();
  network.JoinGame();
  EXPECT_TRUE(world.Logs().Contains("Connecting to IP : 127.0.0.1"));
  EXPECT_FALSE(world.Logs().Contains("Connecting to matchMaker"));
  EXPECT_FALSE(MatchMakerClient::Of(world).IsStarted());
  // No host is running by now and no frame has been stepped, so the client role is taken when the
  // attempt starts, not when a connection is made.
  EXPECT_TRUE(platform::net::NetworkSession::Of(world).IsRemoteClient());
}

TEST(GameNetwork, MatchListRepliesAreKeptAndLogged) {
  struct Case {
    const char* name;
    bool success;
    // Two kinds of nothing are kept apart: an empty vector is a reply without matches, while
    // nullopt becomes a null pointer, as for a failed request.
    std::optional<std::vector<MatchEntry>> list;
    std::vector<const char*> lines;
  };
  const Case cases[] = {
      {"empty", true, std::vector<MatchEntry>{}, {"No matches in requested room!"}},
      {"failed", false, std::nullopt, {"Couldn't connect to match maker"}},
      {"two matches",
       true,
       std::vector<MatchEntry>{Match(1, "Farm", false), Match(2, "Mill", true)},
       {"Server lists ", "Game Farm 2/8 (Private)False", "Game Mill 2/8 (Private)True"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing_support::TestWorld world;
    GameNetwork& network = NewNetwork(world);
    // An old entry is planted so that replacement shows. The two-match case must end with 2
    // entries, not 3, and the failed case must end with no list rather than the old one.
    network.MatchListResponse = std::vector{Match(9, "old", false)};
    network.OnMatchList(c.success, "", c.list ? &*c.list : nullptr);
    ASSERT_EQ(network.MatchListResponse.has_value(), c.list.has_value());
    if (c.list) {
      EXPECT_EQ(network.MatchListResponse->size(), c.list->size());
    }
    for (const char* line : c.lines) EXPECT_TRUE(world.Logs().Contains(line)) << line;
  }
}

TEST(GameNetwork, MatchRepliesThatFailStartNothingAndNeverLogTheAccessToken) {
  testing_support::TestWorld world;
  GameNetwork& network = NewNetwork(world);
  auto& box = world.CreateObject("Menu").Add<RecordingMessageBox>();
  MatchGrant grant;
  grant.networkId = 77;
  grant.address = "127.0.0.1";
  grant.port = 1;
  grant.accessToken = "token-that-admits-this-peer";

  // The grant is complete even though the reply failed, so the success flag alone must keep the
  // host from starting.
  network.OnMatchCreate(false, "Service full", &grant);
  EXPECT_TRUE(
      world.Logs().Contains("Create match failed! Please check Multiplayer setting on Window > Service"));
  EXPECT_FALSE(platform::net::NetworkSession::Of(world).IsHost());

  // A match is selected so that the box's second action has something to clear.
  network.GameSelected(Match(77, "Farm", false));
  network.OnMatchJoined(false, "Wrong password", &grant);
  EXPECT_EQ(box.message, "Connecting failed");
  // Asserted rather than expected, because both actions are called next.
  ASSERT_TRUE(box.first && box.second);
  box.first();
  EXPECT_TRUE(network.MatchSelected) << "the first action does nothing";
  box.second();
  EXPECT_FALSE(network.MatchSelected) << "the second one disconnects";

  // The same grant now comes with success, which puts the token through the connecting path as
  // well.
  network.OnMatchJoined(true, "", &grant);
  EXPECT_TRUE(world.Logs().Contains("Connecting success True  [match 77"));
  EXPECT_TRUE(world.Logs().Contains("Connected!"));
  // The log was not cleared on the way, so this scan covers the failed create, the failed join and
  // the successful one.
  for (const platform::LogLine& line : world.Logs().Lines())
    EXPECT_EQ(line.text.find(grant.accessToken), std::string::npos) << line.text;
}

// An in-process match-making service with one private match.
struct Service {
  // Declared before the server, which is built on it: members are destroyed in reverse order, so
  // the server goes first and never outlives the match maker it refers to.
  platform::net::MatchMaker matchMaker{testing_support::FastMatchMakerOptions()};
  platform::net::MatchMakerHttpServer http{matchMaker, 1};
  uint64_t privateMatch = 0;
  Service() {
    matchMaker.SetRelayEndpoint("127.0.0.1", 9);  // never reached: joining only needs the grant
    // Port 0 lets the system pick a free port, which avoids clashes between test runs. The real
    // number must then be asked for, as Url does.
    http.Start("127.0.0.1", 0);
    // The password holds an apostrophe and a space, so it must also survive the trip through the
    // HTTP request unchanged.
    privateMatch = matchMaker.Create(testing_support::MatchNamed("Farm", 4, "crow's nest")).grant.networkId;
  }
  std::string Url() const { return platform::Cat("http://127.0.0.1:", http.Port()); }
};

TEST(GameNetwork, APrivateMatchIsJoinedWithThePasswordTypedIntoTheBox) {
  Service service;
  struct Case {
    const char* typed;
    bool joins;
  };
  // The last case is a true beginning of the password: "crow" against "crow's nest" must fail, so
  // a match on the prefix is not enough.
  for (const Case c : {Case{"crow's nest", true}, Case{"", false}, Case{"crow", false}}) {
    SCOPED_TRACE(c.typed);
    testing_support::TestWorld world;
    GameNetwork& network = NewNetwork(world);
    // Given before the client is started, so that its requests go to the in-process service.
    network.MatchMakerUrl = service.Url();
    network.GetStartMatchMaker(true);
    auto& box = world.CreateObject("Menu").Add<RecordingMessageBox>();
    network.GameSelected(Match(service.privateMatch, "Farm", true));
    network.JoinGame();
    EXPECT_TRUE(world.Logs().Contains("Need password"));
    EXPECT_TRUE(world.Logs().Contains("Connecting to matchMaker"));
    // The password action exists only once the box was opened, so the test stops here if it was
    // not.
    ASSERT_TRUE(box.passwordBoxShown);

    box.ok(c.typed);
    EXPECT_FALSE(box.passwordBoxShown);
    // The wait lets the service's reply arrive; the step after it gives the world a frame to act
    // on the reply before the checks.
    ASSERT_TRUE(MatchMakerClient::Of(world).WaitForReplies(10));
    world.Step(0.02f);
    EXPECT_EQ(world.Logs().Contains("Connecting success True"), c.joins);
    EXPECT_EQ(platform::net::NetworkSession::Of(world).IsRemoteClient(), c.joins);
    EXPECT_EQ(box.message, c.joins ? "" : "Connecting failed");
    // Searching for an empty text succeeds at position 0 of any line, so the case with nothing
    // typed would always fail this check and is left out.
    if (*c.typed) {
      for (const platform::LogLine& line : world.Logs().Lines())
        EXPECT_EQ(line.text.find(c.typed), std::string::npos) << "a password reached the log";
    }
  }
}

TEST(GameNetwork, CancellingThePasswordBoxForgetsTheMatch) {
  testing_support::TestWorld world;
  GameNetwork& network = NewNetwork(world);
  auto& box = world.CreateObject("Menu").Add<RecordingMessageBox>();
  network.GameSelected(Match(3, "Farm", true));
  // The match-making client was not started here, yet the box opens: the password is asked for
  // before the service is needed.
  network.JoinGame();
  ASSERT_TRUE(box.passwordBoxShown);
  box.cancel();
  EXPECT_FALSE(box.passwordBoxShown);
  EXPECT_FALSE(network.MatchSelected);
  EXPECT_FALSE(MatchMakerClient::Of(world).IsStarted()) << "nothing was asked of the service";
}

}  // namespace
