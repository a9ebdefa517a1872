/*
 * Runs a real match-making server on a loopback port and talks to it as a game would, through HTTP
 * requests with JSON bodies. The fixture joins three parts: the match maker holds the state, the
 * server exposes it, and the requester sends to the port the server reports. Tests create a match
 * first, then use the id and access tokens from its grant in later paths and calls. Status codes
 * and JSON bodies are checked, and the match maker is also read directly where the state behind
 * the replies matters.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/core/Text.h"
#include "platform/net/matchmaking/HttpRequester.h"
#include "service/MatchMakingTestSupport.h"
#include "service/matchmaking/MatchMaker.h"
#include "service/matchmaking/MatchMakerHttpServer.h"

namespace platform::net {
namespace {

using Json = nlohmann::json;

class MatchMakerHttpTest : public ::testing::Test {
 protected:
  // Port 0 lets the system pick a free port, so test runs don't collide; Start returns the port it
  // got, or 0 on failure. The requester can only be built afterwards, because its base URL
  // contains that port.
  void SetUp() override {
    port = server.Start("127.0.0.1", 0);
    ASSERT_NE(port, 0);
    http = std::make_unique<HttpRequester>(Cat("http://127.0.0.1:", port), 5, 10);
  }

  // With exceptions turned off, parse yields a discarded value for malformed text. That value is
  // not an object, so a bad reply fails the expectation and prints the raw body instead of
  // throwing.
  Json Body(const HttpReply& reply) {
    Json body = Json::parse(reply.body, nullptr, false);
    EXPECT_TRUE(body.is_object()) << reply.body;
    return body;
  }

  Json CreateMatch(const Json& request) {
    HttpReply reply = http->Post("/matches", request.dump());
    EXPECT_EQ(reply.status, 200) << reply.body;
    return Body(reply);
  }

  // The server keeps working on this match maker, so the declaration order matters: members are
  // destroyed in reverse, which takes the server down first.
  MatchMaker matchMaker{testing_support::FastMatchMakerOptions()};
  MatchMakerHttpServer server{matchMaker};
  uint16_t port = 0;
  std::unique_ptr<HttpRequester> http;
};

TEST_F(MatchMakerHttpTest, CreateListJoinRefreshDestroy) {
  matchMaker.SetRelayEndpoint("127.0.0.1", 9123);
  const Json created = CreateMatch({{"name", "Harbour & Co"}, {"size", 3}, {"password", "pw"}, {"skill", 5}});
  EXPECT_EQ(created["success"], true);
  const Json& grant = created["grant"];
  for (const char* field : {"networkId", "address", "port", "domain", "nodeId", "accessToken", "isHost"})
    EXPECT_TRUE(grant.contains(field)) << field;
  EXPECT_EQ(grant["port"], 9123);
  EXPECT_EQ(grant["isHost"], true);
  EXPECT_GT(created["refreshSeconds"].get<double>(), 0);
  const uint64_t id = grant["networkId"];
  const std::string hostToken = grant["accessToken"];

  // The name filter travels URL-encoded.
  const Json listed =
      Body(http->Get("/matches?page=0&pageSize=10&name=harbour%20%26&filterOutPrivate=false"));
  // The filter decodes to "harbour &" and still finds "Harbour & Co", so matching ignores case.
  // Left undecoded, the text would not match; sent as a bare "&", it would end the parameter
  // early.
  ASSERT_EQ(listed["matches"].size(), 1u);
  const Json& entry = listed["matches"][0];
  EXPECT_EQ(entry["networkId"], id);
  EXPECT_EQ(entry["name"], "Harbour & Co");
  EXPECT_EQ(entry["isPrivate"], true);
  EXPECT_EQ(entry["currentSize"], 1);
  EXPECT_EQ(entry["maxSize"], 3);
  EXPECT_EQ(entry["averageSkill"], 5);
  EXPECT_TRUE(entry.contains("hostNodeId"));
  EXPECT_EQ(listed["total"], 1);
  EXPECT_TRUE(Body(http->Get("/matches?filterOutPrivate=true"))["matches"].empty());

  const std::string joinPath = Cat("/matches/", id, "/join");
  HttpReply wrong = http->Post(joinPath, Json{{"password", "nope"}}.dump());
  EXPECT_EQ(wrong.status, 403);
  EXPECT_EQ(Body(wrong)["extendedInfo"], "Wrong password");
  HttpReply joined = http->Post(joinPath, Json{{"password", "pw"}}.dump());
  ASSERT_EQ(joined.status, 200) << joined.body;
  EXPECT_EQ(Body(joined)["grant"]["isHost"], false);

  EXPECT_EQ(http->Post(Cat("/matches/", id, "/refresh"), "{}", hostToken).status, 200);
  EXPECT_EQ(http->Delete(Cat("/matches/", id), hostToken).status, 200);
  // The body carries no password, yet the answer is 404 rather than 403, because the match is
  // already gone.
  EXPECT_EQ(http->Post(joinPath, "{}").status, 404);
}

TEST_F(MatchMakerHttpTest, RefusesBadRequestsWithJsonReasons) {
  const Json created = CreateMatch({{"name", "target"}, {"size", 4}});
  const uint64_t id = created["grant"]["networkId"];
  const std::string clientToken =
      Body(http->Post(Cat("/matches/", id, "/join"), "{}"))["grant"]["accessToken"];
  const std::string matchPath = Cat("/matches/", id);

  struct Case {
    const char* what;
    std::string method, path, body, token;
    int status;
  };
  // Each row breaks one rule. 4294967300 is 2^32 + 4, so cutting it to 32 bits would give 4, a
  // valid size; it must be refused before any narrowing. The 20-digit id likewise exceeds the
  // largest 64-bit value. The oversized body is all spaces, so 413 rather than 400 shows that
  // length is judged before JSON.
  const std::vector<Case> cases = {
      {"not JSON", "POST", "/matches", "{name", "", 400},
      {"not an object", "POST", "/matches", "[1,2]", "", 400},
      {"missing name", "POST", "/matches", R"({"size":4})", "", 400},
      {"size as text", "POST", "/matches", R"({"name":"x","size":"4"})", "", 400},
      {"size as fraction", "POST", "/matches", R"({"name":"x","size":2.5})", "", 400},
      {"size beyond int32", "POST", "/matches", R"({"name":"x","size":4294967300})", "", 400},
      {"markup in name", "POST", "/matches", R"({"name":"<b>x</b>","size":4})", "", 400},
      {"oversized body", "POST", "/matches", std::string(20000, ' '), "", 413},
      {"page size zero", "GET", "/matches?pageSize=0", "", "", 400},
      {"page not a number", "GET", "/matches?page=first", "", "", 400},
      {"bad private flag", "GET", "/matches?filterOutPrivate=maybe", "", "", 400},
      {"unknown match", "POST", Cat("/matches/", id + 1, "/join"), "{}", "", 404},
      {"id not a number", "POST", "/matches/abc/join", "{}", "", 404},
      {"id beyond 64 bits", "POST", "/matches/99999999999999999999/join", "{}", "", 404},
      {"join body wrong type", "POST", matchPath + "/join", R"({"password":5})", "", 400},
      {"refresh without token", "POST", matchPath + "/refresh", "{}", "", 401},
      {"refresh with a client token", "POST", matchPath + "/refresh", "{}", clientToken, 403},
      {"destroy with a made-up token", "DELETE", matchPath, "", "forged", 403},
      {"unknown route", "GET", "/admin", "", "", 404},
  };
  for (const auto& c : cases) {
    HttpReply reply = c.method == "GET"    ? http->Get(c.path, c.token)
                      : c.method == "POST" ? http->Post(c.path, c.body, c.token)
                                           : http->Delete(c.path, c.token);
    EXPECT_EQ(reply.status, c.status) << c.what << ": " << reply.body;
    const Json body = Json::parse(reply.body, nullptr, false);
    // Stops the test here, since indexing a non-object below would throw instead of reporting the
    // case.
    ASSERT_TRUE(body.is_object()) << c.what << ": " << reply.body;
    EXPECT_EQ(body["success"], false) << c.what;
    EXPECT_FALSE(body["extendedInfo"].get<std::string>().empty()) << c.what;
  }
  // None of that disturbed the match.
  EXPECT_EQ(matchMaker.List({}).matches.at(0).currentSize, 2);
}

TEST(MatchMakerHttpServerLifecycle, StopsAndRefusesAPortInUse) {
  MatchMaker matchMaker{testing_support::FastMatchMakerOptions()};
  MatchMakerHttpServer first(matchMaker);
  const uint16_t port = first.Start("127.0.0.1", 0);
  ASSERT_NE(port, 0);
  MatchMakerHttpServer second(matchMaker);
  // The first server still listens on this port, so the second cannot bind it and reports 0.
  EXPECT_EQ(second.Start("127.0.0.1", port), 0);
  first.Stop();
  HttpRequester http(Cat("http://127.0.0.1:", port), 2, 2);
  const HttpReply reply = http.Get("/matches");
  // Status 0 means no HTTP answer arrived at all; the reason is then in the error text.
  EXPECT_EQ(reply.status, 0);
  EXPECT_NE(reply.error.find("Could not reach"), std::string::npos) << reply.error;
}

}  // namespace
}  // namespace platform::net
