/*
 * Drives the match-making client against a real service running in the test process, over HTTP
 * and, in the last test, HTTPS. The client's worker collects the answers, but callbacks run only
 * at the network dispatch of a world frame, so the tests wait for replies, step the world and then
 * read what the callbacks stored. The service object is also asked directly, to see what the
 * requests did to it. In the fixture the service's clock is moved by hand while the client's
 * refresh follows world frames, so expiry and refresh can be played against each other.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/Text.h"
#include "platform/net/matchmaking/MatchMakerClient.h"
#include "service/MatchMakingTestSupport.h"
#include "service/TestCertificate.h"
#include "service/matchmaking/MatchMaker.h"
#include "service/matchmaking/MatchMakerHttpServer.h"
#include "support/TestWorld.h"

namespace platform::net {
namespace {

using testing_support::Admit;

using testing_support::ManualClock;

// Keeps copies of the callback's arguments, which arrive as references. Tests hold it in an
// optional, where empty means that no reply has been dispatched yet.
struct GrantReply {
  bool success = false;
  std::string info;
  MatchGrant grant;
};

struct ListReply {
  bool success = false;
  std::string info;
  std::vector<MatchEntry> matches;
};

class MatchMakerClientTest : public ::testing::Test {
 protected:
  // The order matters: the address needs the port that Start returns, since port 0 lets the system
  // choose one, and the client is started only once it knows that address.
  void SetUp() override {
    port = server.Start("127.0.0.1", 0);
    ASSERT_NE(port, 0);
    matchMaker.SetRelayEndpoint("127.0.0.1", 7778);
    client.SetBaseUrl(Cat("http://127.0.0.1:", port));
    client.Start();
  }

  // Waits for the worker, then runs one frame so the replies are dispatched.
  void Settle() {
    // A failed assertion here leaves only this helper, not the calling test, which is why tests
    // check their optionals again after calling it.
    ASSERT_TRUE(client.WaitForReplies(20));
    world.Step(0.02f);
  }

  // The returned callback refers to the caller's optional, which must therefore live until the
  // reply is dispatched. The overload is picked by the kind of reply the optional holds.
  MatchMakerClient::GrantCallback Into(std::optional<GrantReply>& out) {
    return [&out](bool success, const std::string& info, const MatchGrant& grant) {
      out = {success, info, grant};
    };
  }
  MatchMakerClient::ListCallback Into(std::optional<ListReply>& out) {
    return [&out](bool success, const std::string& info, const std::vector<MatchEntry>& matches) {
      out = {success, info, matches};
    };
  }

  // Declaration order carries the dependencies: the service's options point to the clock, the
  // server refers to the service, and the client reference is looked up in the world. Destruction
  // runs backwards, so the world goes before the server and the service.
  ManualClock clock;
  MatchMaker matchMaker{testing_support::FastMatchMakerOptions(&clock)};
  MatchMakerHttpServer server{matchMaker};
  uint16_t port = 0;
  testing_support::TestWorld world;
  MatchMakerClient& client = MatchMakerClient::Of(world);
};

TEST_F(MatchMakerClientTest, CreateListJoinDestroyThroughTheService) {
  EXPECT_EQ(&MatchMakerClient::Of(world), &client);
  std::optional<GrantReply> created;
  const auto mainThread = std::this_thread::get_id();
  bool ranOnMainThread = false;
  client.CreateMatch("Dusk", 4, true, "letmein", "", "", 0, 0,
                     [&](bool success, const std::string& info, const MatchGrant& grant) {
                       ranOnMainThread = std::this_thread::get_id() == mainThread;
                       created = {success, info, grant};
                     });
  ASSERT_TRUE(client.WaitForReplies(20));
  // The answer has already arrived at this point, yet the callback must not have run; only the
  // step below may run it, on the main thread.
  EXPECT_FALSE(created) << "replies wait for the frame's network dispatch";
  world.Step(0.02f);
  ASSERT_TRUE(created);
  ASSERT_TRUE(created->success) << created->info;
  EXPECT_TRUE(ranOnMainThread);
  EXPECT_TRUE(created->grant.isHost);
  EXPECT_TRUE(client.IsHosting(created->grant.networkId));
  const uint64_t id = created->grant.networkId;

  std::optional<ListReply> listed;
  // The filter "dus" has to find "Dusk", so it ignores case and matches part of a name.
  client.ListMatches(0, 50, "dus", false, 0, 0, Into(listed));
  std::optional<GrantReply> wrong, right;
  // The listing and both joins are outstanding together; one Settle waits for all three and
  // dispatches them in a single frame.
  client.JoinMatch(id, "letmeout", "", "", 0, 0, Into(wrong));
  client.JoinMatch(id, "letmein", "", "", 0, 0, Into(right));
  Settle();
  ASSERT_TRUE(listed && listed->success) << (listed ? listed->info : "no reply");
  ASSERT_EQ(listed->matches.size(), 1u);
  EXPECT_EQ(listed->matches[0].networkId, id);
  EXPECT_TRUE(listed->matches[0].isPrivate);
  ASSERT_TRUE(wrong && right);
  EXPECT_FALSE(wrong->success);
  EXPECT_EQ(wrong->info, "Wrong password");
  EXPECT_TRUE(right->success) << right->info;
  EXPECT_FALSE(right->grant.isHost);
  EXPECT_EQ(right->grant.networkId, id);

  std::optional<bool> destroyed;
  client.DestroyMatch(id, [&](bool success, const std::string&) { destroyed = success; });
  Settle();
  // Comparing the optional itself fails both when the reply is missing and when it reports
  // failure.
  EXPECT_EQ(destroyed, true);
  EXPECT_FALSE(client.IsHosting(id));
  EXPECT_TRUE(matchMaker.List({}).matches.empty());

  // Both access tokens and the password have passed through the client by now, and none of them
  // may appear in the world's log.
  for (const std::string& secret :
       {created->grant.accessToken, right->grant.accessToken, std::string("letmein")})
    EXPECT_FALSE(world.Logs().Contains(secret)) << "a secret reached the log";
}

TEST_F(MatchMakerClientTest, CallbacksRunInsideTheOwningWorld) {
  World* seen = nullptr;
  client.ListMatches(0, 10, "", false, 0, 0, [&](bool, const std::string&, const std::vector<MatchEntry>&) {
    seen = World::CurrentOrNull();
  });
  ASSERT_TRUE(client.WaitForReplies(20));
  platform::World other(testing_support::TestOptions());
  {
    // Dispatches by hand while another world is current. The callback must still see the client's
    // own world, so the client has to switch worlds around its callbacks.
    WorldScope scope(other);
    client.DispatchNetwork();
  }
  EXPECT_EQ(seen, &world);
}

TEST_F(MatchMakerClientTest, HostRefreshKeepsTheMatchAlive) {
  std::optional<GrantReply> created;
  client.CreateMatch("Long night", 4, true, "", "", "", 0, 0, Into(created));
  Settle();
  ASSERT_TRUE(created && created->success);
  const uint64_t id = created->grant.networkId;
  ASSERT_TRUE(Admit(matchMaker, id, created->grant.nodeId, created->grant.accessToken));
  const float expiry = matchMaker.Options().expirySeconds;
  const float refresh = matchMaker.RefreshSeconds();

  // Frames advance the client's clock past one refresh period; the service's clock moves by hand.
  clock.Advance(expiry - 1);
  // A refresh period of 1 s, for example, gives 50 + 5 = 55 frames, or 1.1 s; the extra frames
  // make up for the cast rounding down.
  world.Frames(static_cast<int>(refresh / 0.02f) + 5);
  ASSERT_TRUE(client.WaitForReplies(20));
  world.Step(0.02f);
  // With an expiry of 10 s the service's clock is now 18 s past creation but 9 s past the refresh,
  // so the match is listed only if the refresh reset its expiry.
  clock.Advance(expiry - 1);
  ASSERT_EQ(matchMaker.List({}).matches.size(), 1u) << "the refresh did not reach the service";

  // A stopped client refreshes no more.
  client.Stop();
  world.Frames(static_cast<int>(refresh / 0.02f) + 5);
  ASSERT_TRUE(client.WaitForReplies(20));
  // In the same example the last refresh is now 11 s old, so the match is gone. Had the stopped
  // client still refreshed, it would be only 2 s old and listed.
  clock.Advance(2);
  EXPECT_TRUE(matchMaker.List({}).matches.empty());
  EXPECT_FALSE(client.IsHosting(id));
}

TEST_F(MatchMakerClientTest, UnreachableOrUnusableServiceFailsReadably) {
  // Three ways to fail: an address where no service is expected to answer, a scheme the client
  // does not speak, and text that is no address at all. Each must still end in a callback with a
  // readable reason.
  const std::vector<std::string> urls = {"http://127.0.0.1:1", "ftp://127.0.0.1:7777", "not a url"};
  for (const auto& url : urls) {
    client.SetBaseUrl(url);
    client.SetTimeouts(2, 2);
    std::optional<GrantReply> created;
    std::optional<ListReply> listed;
    client.CreateMatch("x", 2, true, "", "", "", 0, 0, Into(created));
    client.ListMatches(0, 10, "", false, 0, 0, Into(listed));
    Settle();
    ASSERT_TRUE(created && listed) << url;
    EXPECT_FALSE(created->success) << url;
    EXPECT_FALSE(listed->success) << url;
    EXPECT_NE(created->info.find("match-making service"), std::string::npos) << url << ": " << created->info;
    // A failed reply carries an empty grant, so callers can take network id 0 as no match.
    EXPECT_EQ(created->grant.networkId, 0u);
  }
}

TEST_F(MatchMakerClientTest, StoppedClientAndForeignMatchesFailAtTheNextDispatch) {
  std::optional<bool> destroyed;
  std::string destroyInfo;
  // The client knows which matches it created, and this id is not among them, so the request fails
  // even though the client is still started here.
  client.DestroyMatch(12345, [&](bool success, const std::string& info) {
    destroyed = success;
    destroyInfo = info;
  });
  client.Stop();
  std::optional<GrantReply> created;
  client.CreateMatch("x", 2, true, "", "", "", 0, 0, Into(created));
  EXPECT_FALSE(created || destroyed) << "callbacks never run inside the call";
  // No wait for replies is needed: both failures were settled without the service and are
  // delivered by the next frame alone.
  world.Step(0.02f);
  ASSERT_TRUE(created && destroyed);
  EXPECT_FALSE(created->success);
  EXPECT_EQ(created->info, "Match-making client is not started");
  EXPECT_FALSE(*destroyed);
  EXPECT_NE(destroyInfo.find("not created by this client"), std::string::npos) << destroyInfo;
  // The refused creation must not have reached the service.
  EXPECT_EQ(matchMaker.List({}).total, 0);
}

}  // namespace
}  // namespace platform::net

namespace platform::net {
namespace {

TEST(MatchMakerClientHttps, ReachesAnHttpsServiceOnlyThroughItsAuthority) {
  testing_support::TestCertificate certificate;
  if (!certificate.Made()) GTEST_SKIP() << "the openssl tool is missing (scripts/install-deps installs it)";
  MatchMaker matchMaker{testing_support::FastMatchMakerOptions()};
  matchMaker.SetRelayEndpoint("127.0.0.1", 7778);
  MatchMakerHttpServer server{matchMaker};
  // The certificate and key are handed over before Start, so the server speaks TLS from its first
  // connection.
  ASSERT_TRUE(server.UseTls(certificate.Certificate(), certificate.Key()));
  const uint16_t port = server.Start("127.0.0.1", 0);
  ASSERT_NE(port, 0);
  testing_support::TestWorld world;
  MatchMakerClient& client = MatchMakerClient::Of(world);
  client.SetBaseUrl(Cat("https://127.0.0.1:", port));
  client.Start();
  std::vector<bool> outcomes;
  auto create = [&] {
    client.CreateMatch(
        "Sealed", 4, true, "secret", "", "", 0, 0,
        [&](bool success, const std::string&, const MatchGrant&) { outcomes.push_back(success); });
    // A failed assertion leaves only the lambda; the comparison of outcomes below then catches the
    // missing entry.
    ASSERT_TRUE(client.WaitForReplies(20));
    world.Step(0.02f);
  };
  create();  // the system's authorities do not know the test's certificate
  // The test's certificate is named as its own authority. The client is not restarted, so the new
  // setting has to apply to the next request.
  client.SetCaFile(certificate.Certificate());
  create();
  EXPECT_EQ(outcomes, (std::vector<bool>{false, true}));
  // One match, not two: the first attempt was given up before the service could act on it.
  EXPECT_EQ(matchMaker.List({}).total, 1);
}

}  // namespace
}  // namespace platform::net
