// Requests per second of the match-making service on loopback: list and join against one service
// with each store, and against two services sharing one Redis (requests alternate between them).
// Also a kept-alive connection against a new connection per request. Redis runs as a redis-server
// of the benchmark's own; its rows are skipped when redis-server is not installed.
#include <benchmark/benchmark.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Text.h"
#include "platform/net/matchmaking/HttpRequester.h"
#include "platform/net/matchmaking/MatchApiCodec.h"
#include "service/RawHttp.h"
#include "service/RedisServer.h"
#include "service/matchmaking/InMemoryMatchStore.h"
#include "service/matchmaking/MatchMaker.h"
#include "service/matchmaking/MatchMakerHttpServer.h"
#include "service/matchmaking/RedisMatchStore.h"

namespace {

using namespace platform::net;

// The values travel through the benchmark arguments as integers, and the benchmarks cast them
// back.
enum class Setup { InMemory, Redis, TwoOnRedis };

CreateMatchRequest Named(std::string name, int32_t size) {
  CreateMatchRequest request;
  request.name = std::move(name);
  request.size = size;
  return request;
}

// One or two services with 100 listed matches, and where to join.
struct Services {
  // If Redis does not start, the constructor returns with no makers and no ports. Up then reports
  // false, and callers must check it before using the services.
  explicit Services(Setup setup) {
    if (setup != Setup::InMemory) {
      redis = std::make_unique<testing_support::RedisServer>();
      if (!redis->Start()) return;
    }
    const int count = setup == Setup::TwoOnRedis ? 2 : 1;
    for (int i = 0; i < count; ++i) {
      MatchMakerOptions options;
      options.passwordHashing = PasswordHashStrength::Minimum;
      // The benchmark creates all its matches itself, and BM_Join keeps adding more, so the limits
      // are set far above what it needs.
      options.maxMatchesPerAddress = 1'000'000;
      options.maxMatches = 1'000'000;
      options.grantSeconds = 3600;
      std::unique_ptr<MatchStore> store;
      // Both services get the same Redis and the same key prefix. That lets the second one list
      // and join matches created on the first. Without Redis the store stays null.
      if (redis)
        store = std::make_unique<RedisMatchStore>(RedisEndpoint{"127.0.0.1", redis->Port(), 0}, "bench:");
      makers.push_back(std::make_unique<MatchMaker>(options, std::move(store)));
      HttpLimits limits;
      limits.maxConnectionsPerAddress = 1024;
      servers.push_back(std::make_unique<MatchMakerHttpServer>(*makers.back(), limits));
      // Port 0 lets the system pick a free port. The number returned is kept for the clients, and
      // Up takes 0 as a failed start.
      ports.push_back(servers.back()->Start("127.0.0.1", 0));
    }
    // Created on the first service only; in the two-service setup the second reaches them through
    // the shared store.
    for (int i = 0; i < 100; ++i) makers[0]->Create(Named(platform::Cat("Match ", i), 8));
  }
  bool Up() const { return !ports.empty() && ports.back() != 0; }
  // A fresh match that takes many joins, on the first service.
  uint64_t JoinableMatch() { return makers[0]->Create(Named("Joinable", 64)).grant.networkId; }

  // Members are destroyed in reverse order: servers first, then the makers they were built on,
  // then Redis. Keep this order when adding fields.
  std::unique_ptr<testing_support::RedisServer> redis;
  std::vector<std::unique_ptr<MatchMaker>> makers;
  std::vector<std::unique_ptr<MatchMakerHttpServer>> servers;
  std::vector<uint16_t> ports;
};

// Keeps one setup alive between calls, since the library may call a benchmark function several
// times while it settles on an iteration count. The reference is valid only until a call with
// another setup.
Services& Of(Setup setup) {
  static std::unique_ptr<Services> current;
  static Setup currentSetup;
  if (!current || currentSetup != setup) {
    // The old services are torn down before the new ones are built; assignment alone would have
    // both alive at once.
    current.reset();
    current = std::make_unique<Services>(setup);
    currentSetup = setup;
  }
  return *current;
}

bool Skipped(benchmark::State& state, Services& services) {
  if (services.Up()) return false;
  state.SkipWithError("redis-server is not installed or did not start");
  return true;
}

void BM_List(benchmark::State& state) {
  Services& services = Of(static_cast<Setup>(state.range(0)));
  if (Skipped(state, services)) return;
  std::vector<std::unique_ptr<HttpRequester>> clients;
  for (uint16_t port : services.ports)
    clients.push_back(std::make_unique<HttpRequester>(platform::Cat("http://127.0.0.1:", port), 2, 5));
  size_t turn = 0;
  for (auto _ : state) {
    // Takes the clients in turn: with two services, even requests go to the first and odd ones to
    // the second. With one, the index is always 0.
    const HttpReply reply = clients[turn++ % clients.size()]->Get("/matches?pageSize=20");
    if (reply.status != 200) state.SkipWithError("a list failed");
  }
  // Makes the library report items per second, which here means requests per second.
  state.SetItemsProcessed(state.iterations());
}

void BM_Join(benchmark::State& state) {
  Services& services = Of(static_cast<Setup>(state.range(0)));
  if (Skipped(state, services)) return;
  std::vector<std::unique_ptr<HttpRequester>> clients;
  for (uint16_t port : services.ports)
    clients.push_back(std::make_unique<HttpRequester>(platform::Cat("http://127.0.0.1:", port), 2, 5));
  uint64_t match = services.JoinableMatch();
  int joined = 0;
  size_t turn = 0;
  for (auto _ : state) {
    // The first match takes 62 joins. The join right after a refill is not counted, so each later
    // match takes 63, still under its size of 64.
    if (++joined == 63) {  // full: the next joins go to a fresh match
      // Creating the next match is left out of the timing, so only joins are measured.
      state.PauseTiming();
      match = services.JoinableMatch();
      joined = 0;
      state.ResumeTiming();
    }
    const HttpReply reply =
        clients[turn++ % clients.size()]->Post(platform::Cat("/matches/", match, "/join"), "{}");
    if (reply.status != 200) state.SkipWithError("a join failed");
  }
  state.SetItemsProcessed(state.iterations());
}

// One kept-alive connection: request, whole reply, next request.
void BM_ListKeptAlive(benchmark::State& state) {
  Services& services = Of(Setup::InMemory);
  const int socket = testing_support::ConnectFrom("127.0.0.1", services.ports[0]);
  // HTTP/1.1 keeps a connection open unless told otherwise, so no header is needed to reuse the
  // socket.
  const std::string request = "GET /matches?pageSize=20 HTTP/1.1\r\nHost: bench\r\n\r\n";
  for (auto _ : state) {
    testing_support::SendAll(socket, request);
    if (testing_support::ReadReply(socket, 5).empty()) state.SkipWithError("no reply");
  }
  ::close(socket);
  state.SetItemsProcessed(state.iterations());
}

// A new connection for every request.
void BM_ListNewConnection(benchmark::State& state) {
  Services& services = Of(Setup::InMemory);
  const std::string request = "GET /matches?pageSize=20 HTTP/1.1\r\nHost: bench\r\nConnection: close\r\n\r\n";
  for (auto _ : state) {
    // Connecting and closing sit inside the loop, so their cost is part of each request. That is
    // the difference from BM_ListKeptAlive.
    const int socket = testing_support::ConnectFrom("127.0.0.1", services.ports[0]);
    testing_support::SendAll(socket, request);
    if (testing_support::ReadReply(socket, 5).empty()) state.SkipWithError("no reply");
    ::close(socket);
  }
  state.SetItemsProcessed(state.iterations());
}

void StoreNames(benchmark::internal::Benchmark* benchmark) {
  benchmark->ArgName("setup");
  for (Setup setup : {Setup::InMemory, Setup::Redis, Setup::TwoOnRedis})
    benchmark->Arg(static_cast<int>(setup));
  // Much of the work happens outside the benchmark's own thread, whose CPU time would miss it, so
  // rates are based on wall-clock time.
  benchmark->UseRealTime();
}

BENCHMARK(BM_List)->Apply(StoreNames);
BENCHMARK(BM_Join)->Apply(StoreNames);
// This and the next use only the in-memory setup, so they take no setup argument.
BENCHMARK(BM_ListKeptAlive)->UseRealTime();
BENCHMARK(BM_ListNewConnection)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
