// Two real quellan-matchmaker processes on one redis-server of the test's own: one list, joins and
// host operations through either, grants for the relay that carries the match, and a Redis that
// stops and comes back under running services. Skipped with a message without redis-server.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <regex>
#include <string>

#include "platform/core/Text.h"
#include "platform/net/matchmaking/HttpRequester.h"
#include "platform/net/matchmaking/MatchApiCodec.h"
#include "platform/net/relay/RelayTransport.h"
#include "service/ChildProcess.h"
#include "service/MatchMakingTestSupport.h"
#include "service/RedisServer.h"

namespace platform::net {
namespace {

using testing_support::Bytes;
using testing_support::ChildProcess;
using testing_support::PumpUntil;
using testing_support::RedisServer;
using testing_support::Text;
using testing_support::TransportProbe;

const char* const kBinary = QUELLAN_BINARY_DIR "/apps/quellan-matchmaker/quellan-matchmaker";

// One service on the shared store, and a client of its HTTP API.
struct Instance {
  explicit Instance(const std::string& storeUrl)
      : process(kBinary, {"--port", "0", "--relay-port", "0", "--password-hashing", "minimum", "--store",
                          storeUrl, "--relay-address", "127.0.0.1", "--max-matches-per-address", "2",
                          "--wrong-passwords-per-minute", "3"}) {
    httpPort = process.WaitFor(std::regex(R"(Match-making service listening on port (\d+))")).value_or("");
    relayPort = process.WaitFor(std::regex(R"(Relay listening on port (\d+))")).value_or("");
    if (!httpPort.empty()) http = std::make_unique<HttpRequester>(Cat("http://127.0.0.1:", httpPort), 2, 5);
  }
  bool Up() const { return http && !relayPort.empty(); }

  ChildProcess process;
  std::string httpPort, relayPort;
  std::unique_ptr<HttpRequester> http;
};

TEST(MatchMakerInstances, TwoServicesOnOneRedisServeOneListAndTheMatchesRelay) {
  if (RedisServer::Binary().empty())
    GTEST_SKIP() << "redis-server is not installed (scripts/install-deps installs it)";
  ASSERT_TRUE(std::filesystem::exists(kBinary)) << kBinary << " is not built";
  RedisServer redis;
  ASSERT_TRUE(redis.Start());
  Instance a(redis.Url()), b(redis.Url());
  ASSERT_TRUE(a.Up()) << a.process.Output();
  ASSERT_TRUE(b.Up()) << b.process.Output();

  // Created on A, listed on B.
  const HttpReply created = a.http->Post("/matches", R"({"name":"Harbour","size":4,"password":"right"})");
  const GrantResult host = MatchApiCodec::DecodeGrantReply(created.status, created.body);
  ASSERT_TRUE(host.Succeeded()) << created.body;
  EXPECT_EQ(std::to_string(host.grant.port), a.relayPort) << "the match is carried by A's relay";
  const HttpReply listed = b.http->Get("/matches");
  const ListResult list = MatchApiCodec::DecodeListReply(listed.status, listed.body);
  ASSERT_EQ(list.matches.size(), 1u) << listed.body;
  EXPECT_EQ(list.matches[0].name, "Harbour");

  // Joined through B: a wrong password is refused, the right one gets a grant for A's relay.
  const std::string joinPath = Cat("/matches/", host.grant.networkId, "/join");
  const HttpReply wrong = b.http->Post(joinPath, R"({"password":"guess"})");
  EXPECT_EQ(wrong.status, 403);
  EXPECT_EQ(MatchApiCodec::DecodeGrantReply(wrong.status, wrong.body).extendedInfo, "Wrong password");
  const HttpReply right = b.http->Post(joinPath, R"({"password":"right"})");
  const GrantResult client = MatchApiCodec::DecodeGrantReply(right.status, right.body);
  ASSERT_TRUE(client.Succeeded()) << right.body;
  EXPECT_EQ(client.grant.port, host.grant.port);

  // The per-address limits are counted in the store: spreading over services gains nothing.
  EXPECT_EQ(b.http->Post("/matches", R"({"name":"Second","size":2})").status, 200);
  const HttpReply third = a.http->Post("/matches", R"({"name":"Third","size":2})");
  EXPECT_EQ(third.status, 503);
  EXPECT_NE(third.body.find("Too many matches from this address"), std::string::npos) << third.body;
  EXPECT_EQ(a.http->Post(joinPath, R"({"password":"guess"})").status, 403);
  EXPECT_EQ(b.http->Post(joinPath, R"({"password":"guess"})").status, 403);
  EXPECT_EQ(a.http->Post(joinPath, R"({"password":"right"})").status, 429)
      << "the fourth guess of the minute";

  // Traffic through A's relay, admitted on what B wrote to the store.
  TransportProbe hosting{ListenThroughRelay(host.grant, 4, 0), {}};
  TransportProbe joined{ConnectThroughRelay(client.grant), {}};
  ASSERT_TRUE(hosting.transport && joined.transport);
  ASSERT_TRUE(PumpUntil({&hosting, &joined}, [&] { return hosting.Connected() && joined.Connected(); }));
  joined.transport->Send(0, TransportChannel::ReliableOrdered, Bytes("ping"));
  ASSERT_TRUE(PumpUntil({&hosting, &joined}, [&] { return hosting.Received() == 1; }));
  EXPECT_EQ(Text(hosting.Of(TransportEvent::Type::Received)[0].data), "ping");

  // The host's refresh through B and its delete through A; either sees the other's writes.
  const std::string matchPath = Cat("/matches/", host.grant.networkId);
  EXPECT_EQ(b.http->Post(matchPath + "/refresh", "{}", host.grant.accessToken).status, 200);
  EXPECT_EQ(b.http->Post(matchPath + "/refresh", "{}", client.grant.accessToken).status, 403);
  EXPECT_EQ(a.http->Delete(matchPath, host.grant.accessToken).status, 200);
  const ListResult after = MatchApiCodec::DecodeListReply(200, b.http->Get("/matches").body);
  ASSERT_EQ(after.matches.size(), 1u);
  EXPECT_EQ(after.matches[0].name, "Second");

  // Redis stops under both services and comes back: 503 with a reason meanwhile, then service again.
  redis.Stop();
  for (Instance* instance : {&a, &b}) {
    const HttpReply down = instance->http->Get("/matches");
    EXPECT_EQ(down.status, 503) << down.body;
    EXPECT_NE(down.body.find("The match store is unavailable"), std::string::npos) << down.body;
  }
  ASSERT_TRUE(redis.Start());
  EXPECT_EQ(a.http->Post("/matches", R"({"name":"Again","size":2})").status, 200);
  EXPECT_EQ(MatchApiCodec::DecodeListReply(200, b.http->Get("/matches").body).total, 1);

  for (Instance* instance : {&a, &b}) {
    EXPECT_EQ(instance->process.Finish(SIGTERM), 0) << instance->process.Output();
    EXPECT_EQ(instance->process.Output().find("right"), std::string::npos) << "a password reached the log";
  }
}

}  // namespace
}  // namespace platform::net
