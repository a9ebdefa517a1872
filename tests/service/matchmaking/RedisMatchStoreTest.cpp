// What only the Redis store does: expiry by Redis itself, and a service that outlives its Redis.
#include <gtest/gtest.h>

#include <chrono>
#include <nlohmann/json.hpp>
#include <thread>

#include "platform/core/Text.h"
#include "platform/net/matchmaking/HttpRequester.h"
#include "service/MatchMakingTestSupport.h"
#include "service/RedisServer.h"
#include "service/matchmaking/MatchMaker.h"
#include "service/matchmaking/MatchMakerHttpServer.h"
#include "service/matchmaking/RedisEndpoint.h"
#include "service/matchmaking/RedisMatchStore.h"

namespace platform::net {
namespace {

using testing_support::RedisServer;

// A fresh server runs for each test, because gtest builds a new fixture object every time. A skip
// or a failed assertion in SetUp also keeps the test body from running, so the bodies may assume
// that Redis is up.
class RedisMatchStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (RedisServer::Binary().empty())
      GTEST_SKIP() << "redis-server is not installed (scripts/install-deps installs it)";
    ASSERT_TRUE(redis.Start()) << "redis-server did not start";
  }
  RedisEndpoint Endpoint() const { return {"127.0.0.1", redis.Port(), 0}; }

  RedisServer redis;
};

TEST_F(RedisMatchStoreTest, MatchesExpireThroughRedisKeyExpiry) {
  RedisMatchStore store(Endpoint(), "expiry:");
  MatchRecord record;
  record.networkId = 7;
  record.sequence = store.NextSequence();
  // The record lives 0.2 seconds, so the Find that follows has to come within that time of the
  // insert.
  ASSERT_TRUE(store.Insert(record, 0.2));
  ASSERT_TRUE(store.Find(7));
  bool gone = false;
  // Polls for up to 300 times 10 milliseconds, about three seconds or fifteen lifetimes, and stops
  // at the first miss.
  for (int i = 0; i < 300 && !gone; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    gone = !store.Find(7);
  }
  EXPECT_TRUE(gone) << "no sweep ran: Redis forgot it";
  EXPECT_EQ(store.Count(), 0u);
}

TEST_F(RedisMatchStoreTest, StoreDownAnswers503AndTheServiceRecovers) {
  MatchMaker matchMaker(testing_support::FastMatchMakerOptions(),
                        std::make_unique<RedisMatchStore>(Endpoint(), "recovery:"));
  MatchMakerHttpServer server(matchMaker, 2);
  const uint16_t port = server.Start("127.0.0.1", 0);
  ASSERT_NE(port, 0);
  HttpRequester http(Cat("http://127.0.0.1:", port), 2, 5);
  const std::string create = R"({"name":"Resilient","size":4})";
  ASSERT_EQ(http.Post("/matches", create).status, 200);

  redis.Stop();
  // Both requests are made before the loop body first runs, while Redis is down, so a read and a
  // write are held to the same reply.
  for (const HttpReply& reply : {http.Get("/matches"), http.Post("/matches", create)}) {
    EXPECT_EQ(reply.status, 503) << reply.body;
    const auto body = nlohmann::json::parse(reply.body, nullptr, false);
    // The defaults are the failing values: a reply without success reads as true and one without
    // extendedInfo as empty text, so a missing field fails the test.
    EXPECT_EQ(body.value("success", true), false);
    EXPECT_EQ(body.value("extendedInfo", ""), "The match store is unavailable; try again shortly");
  }

  ASSERT_TRUE(redis.Start());
  // Neither the service nor the HTTP client is rebuilt; Redis alone restarted, on its old port, so
  // the store has to reconnect by itself.
  EXPECT_EQ(http.Get("/matches").status, 200);
  EXPECT_EQ(http.Post("/matches", create).status, 200);
  EXPECT_EQ(matchMaker.List({}).total, 1) << "this Redis keeps nothing across restarts";
}

TEST(RedisEndpoint, ReadsHostPortAndDatabase) {
  struct Case {
    const char* url;
    bool valid;
    const char* host;
    uint16_t port;
    int database;
  };
  // Database 15 passes and 16 fails; ports 0 and 70000 lie outside 1 to 65535. A missing database
  // reads as 0, a missing port is an error, and the brackets of an IPv6 host are stripped.
  const Case cases[] = {
      {"redis://127.0.0.1:6379", true, "127.0.0.1", 6379, 0},
      {"redis://cache.internal:7000/3", true, "cache.internal", 7000, 3},
      {"redis://[::1]:6380/15", true, "::1", 6380, 15},
      {"redis://host", false, "", 0, 0},
      {"redis://host:0", false, "", 0, 0},
      {"redis://host:70000", false, "", 0, 0},
      {"redis://host:6379/16", false, "", 0, 0},
      {"redis://:6379", false, "", 0, 0},
      {"http://host:6379", false, "", 0, 0},
  };
  for (const Case& c : cases) {
    std::string error;
    auto endpoint = RedisEndpoint::Parse(c.url, error);
    EXPECT_EQ(endpoint.has_value(), c.valid) << c.url;
    EXPECT_EQ(error.empty(), c.valid) << c.url;
    if (!endpoint || !c.valid) continue;
    EXPECT_EQ(endpoint->host, c.host) << c.url;
    EXPECT_EQ(endpoint->port, c.port) << c.url;
    EXPECT_EQ(endpoint->database, c.database) << c.url;
  }
}

}  // namespace
}  // namespace platform::net
