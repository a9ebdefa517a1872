// The match-making service against peers that behave as attackers would, on a real instance on
// loopback: slow and idle connections, connection floods from one address, oversized or encoded
// requests, guesses sent at once, squatted matches and names that hide characters.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/Text.h"
#include "platform/net/matchmaking/HttpRequester.h"
#include "platform/net/matchmaking/MatchApiCodec.h"
#include "service/MatchMakingTestSupport.h"
#include "service/RawHttp.h"
#include "service/matchmaking/MatchMaker.h"
#include "service/matchmaking/MatchMakerHttpServer.h"

namespace platform::net {
namespace {

using Json = nlohmann::json;
using namespace testing_support;

// Runs a real MatchMakerHttpServer on loopback and checks replies, closed connections and the
// matches left in the MatchMaker behind it. The fixture starts the server anew for each test; raw
// sockets from chosen 127/8 addresses play the rough peers, while an HttpRequester plays the
// ordinary client. Shortened deadlines of 0.4 s let the tests see cuts within their 2 s waits, but
// connections meant to be open together must be used promptly.
HttpLimits QuickLimits() {
  HttpLimits limits;
  limits.headSeconds = 0.4;
  limits.bodySeconds = 0.4;
  limits.idleSeconds = 0.4;
  limits.workerThreads = 2;
  return limits;
}

MatchMakerOptions QuickOptions() {
  MatchMakerOptions options = FastMatchMakerOptions();
  options.grantSeconds = 0.3f;
  return options;
}

class MatchMakerExposureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Port 0 lets the system pick a free port, which Start returns. A failed assertion here keeps
    // the test body from running.
    port = server.Start("127.0.0.1", 0);
    ASSERT_NE(port, 0);
    http = std::make_unique<HttpRequester>(Cat("http://127.0.0.1:", port), 1, 1);
  }

  // A raw exchange from `source`: the reply, and whether the service closed the connection after.
  struct Exchange {
    int status = 0;
    Json body;
    bool closed = false;
  };
  // Sends one request on a fresh connection, then waits up to 2 s for the reply and up to 2 s more
  // for the close. With no reply, status stays 0 and body stays null.
  Exchange Raw(const std::string& request, const std::string& source = "127.0.0.2") {
    Exchange exchange;
    const int socket = ConnectFrom(source, port);
    EXPECT_GE(socket, 0);
    SendAll(socket, request);
    const std::string reply = ReadReply(socket, 2);
    exchange.status = StatusOf(reply);
    const size_t bodyAt = reply.find("\r\n\r\n");
    // Parsing without exceptions turns a malformed body into a discarded value, which later fails
    // is_object() instead of throwing.
    if (bodyAt != std::string::npos) exchange.body = Json::parse(reply.substr(bodyAt + 4), nullptr, false);
    exchange.closed = ClosedWithin(socket, 2);
    ::close(socket);
    return exchange;
  }

  // Declared before the server, which is constructed from it; destruction runs in reverse, so the
  // server goes first.
  MatchMaker matchMaker{QuickOptions()};
  MatchMakerHttpServer server{matchMaker, QuickLimits()};
  uint16_t port = 0;
  std::unique_ptr<HttpRequester> http;
};

TEST_F(MatchMakerExposureTest, SlowAndIdlePeersHoldNoWorkerAndAreCut) {
  // Trickling headers, a byte each 50 ms for twice as long as the head may take.
  std::vector<int> tricklers;
  for (int i = 0; i < 8; ++i) tricklers.push_back(ConnectFrom(Cat("127.0.0.", 2 + i % 4), port));
  std::atomic<bool> trickling{true};
  std::thread trickle([&] {
    const std::string head = "GET /matches HTTP/1.1\r\nHost: service\r\nX-Padding: ";
    for (size_t at = 0; trickling && at < 16; ++at) {
      // Sixteen rounds send just "GET /matches HTT", so the head never completes. The service cuts
      // these sockets midway, and without MSG_NOSIGNAL a send to a closed one could end the test
      // process with SIGPIPE.
      for (int socket : tricklers) ::send(socket, head.data() + at % head.size(), 1, MSG_NOSIGNAL);
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  });
  // Idle kept-alive connections from 13 addresses, 16 each (the per-address bound).
  std::vector<int> idle;
  // 13 × 16 = 208 connections that send nothing, from addresses the tricklers don't use, so
  // neither group eats into the other's per-address allowance.
  for (int address = 0; address < 13; ++address)
    for (int i = 0; i < 16; ++i) idle.push_back(ConnectFrom(Cat("127.0.1.", 1 + address), port));

  // Asked while the slow and idle connections are open, so a 200 shows they don't starve other
  // clients.
  const HttpReply honest = http->Get("/matches");
  EXPECT_EQ(honest.status, 200) << honest.error;

  for (int socket : tricklers) {
    const std::string reply = ReadReply(socket, 2);
    EXPECT_EQ(StatusOf(reply), 408) << "a trickled head is cut at its deadline, bytes or not";
  }
  // The thread must be joined before the sockets are closed, or it could send on descriptor
  // numbers already reused.
  trickling = false;
  trickle.join();
  size_t cut = 0;
  // A connect that failed left -1 in the list; poll ignores negative descriptors, so it times out
  // and counts as not cut.
  for (int socket : idle) cut += ClosedWithin(socket, 2) ? 1 : 0;
  EXPECT_EQ(cut, idle.size()) << "idle connections are cut";
  for (int socket : tricklers) ::close(socket);
  for (int socket : idle) ::close(socket);
}

TEST_F(MatchMakerExposureTest, ConnectionsPerAddressAreBounded) {
  std::vector<int> held;
  for (int i = 0; i < 16; ++i) held.push_back(ConnectFrom("127.0.0.3", port));
  // The seventeenth connection from this address. It has to come while the 16 are still open,
  // before the 0.4 s deadlines free their places.
  const Exchange refused = Raw("GET /matches HTTP/1.1\r\nHost: a\r\n\r\n", "127.0.0.3");
  EXPECT_EQ(refused.status, 503);
  EXPECT_EQ(refused.body.value("extendedInfo", ""), "Too many connections from this address");
  EXPECT_EQ(Raw("GET /matches HTTP/1.1\r\nHost: a\r\n\r\n", "127.0.0.4").status, 200);
  for (int socket : held) ::close(socket);
}

TEST_F(MatchMakerExposureTest, RequestsAreBoundedBeforeTheyAreKept) {
  struct Case {
    const char* what;
    std::string request;
    int status;
  };
  const std::string post = "POST /matches HTTP/1.1\r\nHost: a\r\n";
  std::string manyHeaders = post;
  // With Host this makes 101 headers in under 1000 bytes, far less than the 9000-byte header
  // below, so the count is what gets refused, not the size.
  for (int i = 0; i < 100; ++i) manyHeaders += Cat("X-", i, ": y\r\n");
  // The 413 case declares 50 MiB but sends no body, so its answer must come from the head alone.
  const std::vector<Case> cases = {
      {"chunked body", post + "Transfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n0\r\n\r\n", 411},
      {"compressed body", post + "Content-Encoding: gzip\r\nContent-Length: 4\r\n\r\nabcd", 415},
      {"body past the bound", post + "Content-Length: 52428800\r\n\r\n", 413},
      {"lengths that disagree", post + "Content-Length: 4\r\nContent-Length: 5\r\n\r\nabcd", 400},
      {"too many headers", manyHeaders + "\r\n", 431},
      {"a head past the bound", post + "X-Big: " + std::string(9000, 'h') + "\r\n\r\n", 431},
      {"an unknown expectation", post + "Expect: gold\r\nContent-Length: 2\r\n\r\n{}", 417},
      {"bytes with no head end", std::string(20000, 'x'), 431},
  };
  for (const Case& c : cases) {
    const Exchange exchange = Raw(c.request);
    EXPECT_EQ(exchange.status, c.status) << c.what;
    // A missing "success" field reads as true here and fails the check, so each refusal must say
    // false explicitly.
    EXPECT_TRUE(exchange.body.is_object() && exchange.body.value("success", true) == false) << c.what;
    EXPECT_TRUE(exchange.closed) << c.what;
  }
  EXPECT_EQ(matchMaker.List({}).total, 0);
}

TEST_F(MatchMakerExposureTest, KeptAliveConnectionsAnswerInTurnAndContinueBodies) {
  const int socket = ConnectFrom("127.0.0.5", port);
  const std::string get = "GET /matches HTTP/1.1\r\nHost: a\r\n\r\n";
  SendAll(socket, get + get + get);  // pipelined
  const std::string replies =
      ReadUntil(socket, 2, [](const std::string& bytes) { return WholeReplies(bytes) == 3; });
  EXPECT_EQ(WholeReplies(replies), 3u);
  // Steps from reply to reply by length; at the end of the bytes the length is 0 and the loop
  // stops.
  for (size_t at = 0, length = 0; (length = WholeReplyLength(replies, at)) > 0; at += length)
    EXPECT_EQ(StatusOf(replies.substr(at)), 200);

  // The body follows only once the service said to go on.
  const std::string body = R"({"name":"Continued","size":4})";
  const std::string goOn = "HTTP/1.1 100 Continue\r\n\r\n";
  SendAll(socket, Cat("POST /matches HTTP/1.1\r\nHost: a\r\nExpect: 100-continue\r\nContent-Length: ",
                      body.size(), "\r\n\r\n"));
  // Waits by size, since the interim answer is 25 bytes with no body; the comparison then also
  // catches anything sent beyond it.
  EXPECT_EQ(ReadUntil(socket, 2, [&](const std::string& bytes) { return bytes.size() >= goOn.size(); }),
            goOn);
  SendAll(socket, body);
  // A second 100 Continue would itself pass for a whole reply without a body, and the status check
  // would then see 100.
  const std::string reply = ReadReply(socket, 2);
  EXPECT_EQ(StatusOf(reply), 200) << reply;
  EXPECT_EQ(reply.find("100 Continue"), std::string::npos) << "the continue is answered once";
  ::close(socket);
  EXPECT_EQ(matchMaker.List({}).total, 1);
}

TEST_F(MatchMakerExposureTest, GuessesSentAtOnceAreVerifiedOnlyUpToTheLimit) {
  const Json created =
      Json::parse(http->Post("/matches", R"({"name":"Vault","size":8,"password":"right"})").body);
  const uint64_t id = created["grant"]["networkId"].get<uint64_t>();
  std::atomic<int> wrong{0}, paused{0};
  std::vector<std::thread> guessers;
  // Fewer at once than one address may connect, so each reaches the limit's check.
  for (int i = 0; i < 12; ++i)
    guessers.emplace_back([&] {
      HttpRequester guesser(Cat("http://127.0.0.1:", port), 2, 5);
      const int status = guesser.Post(Cat("/matches/", id, "/join"), R"({"password":"guess"})").status;
      if (status == MatchApiCodec::HttpStatus(MatchMakerStatus::WrongPassword)) ++wrong;
      if (status == MatchApiCodec::HttpStatus(MatchMakerStatus::TooManyAttempts)) ++paused;
    });
  for (auto& guesser : guessers) guesser.join();
  // Equality, not an upper bound: with a limit of 5, exactly 5 guesses may be told they are wrong
  // and the other 7 must be paused, even when they race.
  EXPECT_EQ(wrong.load(), static_cast<int>(matchMaker.Options().wrongPasswordsPerMinute));
  // The sum leaves no room for a guess that got in or got no answer.
  EXPECT_EQ(wrong.load() + paused.load(), 12);
}

TEST_F(MatchMakerExposureTest, NamesAreListedCleanAndUnplayedMatchesLapse) {
  // The doubled backslashes send JSON escapes, so the service decodes the invisible characters
  // itself: a direction override, a zero-width space, a byte order mark and a line separator.
  ASSERT_EQ(http->Post("/matches", "{\"name\":\"\\u202eAd\\u200bmin\\ufeff\\u2028\",\"size\":4}").status,
            200);
  const Json listed = Json::parse(http->Get("/matches").body);
  ASSERT_EQ(listed["matches"].size(), 1u);
  EXPECT_EQ(listed["matches"][0]["name"], "Admin");

  // Its host never reached the relay: it lapses after the grant time, refreshes or not.
  bool lapsed = false;
  // At least 3 s of polling against a grant of 0.3 s; each round lists the matches again, which
  // must not keep this one alive.
  for (int i = 0; i < 300 && !lapsed; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    lapsed = Json::parse(http->Get("/matches").body)["matches"].empty();
  }
  EXPECT_TRUE(lapsed);
}

}  // namespace
}  // namespace platform::net
