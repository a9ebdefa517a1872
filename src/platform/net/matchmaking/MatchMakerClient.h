#pragma once
// The game's side of the match-making service. Requests run one after another on a worker thread
// with bounded time-outs; their callbacks run on the main thread in DispatchNetwork, inside the
// owning World; replies of the service come in the order the requests were made. A created match is refreshed
// periodically until it is destroyed or the client stops; the host's access token stays in this object and is
// never logged.
//
// Calls made while the client is stopped fail at the next dispatch. Stop() drops requests still
// waiting and replies not yet dispatched: their callbacks never run.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/WorldService.h"
#include "platform/net/matchmaking/MatchTypes.h"

namespace platform {
class World;
}

namespace platform::net {

class HttpRequester;

class MatchMakerClient : public WorldService {
 public:
  using GrantCallback =
      std::function<void(bool success, const std::string& extendedInfo, const MatchGrant& grant)>;
  using ListCallback = std::function<void(bool success, const std::string& extendedInfo,
                                          const std::vector<MatchEntry>& matches)>;
  using DoneCallback = std::function<void(bool success, const std::string& extendedInfo)>;

  static constexpr const char* kDefaultBaseUrl = "http://127.0.0.1:7777";

  explicit MatchMakerClient(World& world);
  ~MatchMakerClient() override;
  static MatchMakerClient& Of(World& world);

  void Start();
  void Stop();
  bool IsStarted() const;
  // Takes effect for requests made afterwards.
  void SetBaseUrl(std::string url);
  const std::string& BaseUrl() const { return baseUrl_; }
  void SetTimeouts(float connectSeconds, float replySeconds);
  // The authority (a PEM file) that signs an https service's certificate; empty: the system's.
  void SetCaFile(std::string caFile) { caFile_ = std::move(caFile); }

  void CreateMatch(const std::string& name, int32_t size, bool advertised, const std::string& password,
                   const std::string& publicAddress, const std::string& privateAddress, int32_t skill,
                   int32_t domain, GrantCallback callback);
  void ListMatches(int32_t page, int32_t pageSize, const std::string& nameFilter, bool filterOutPrivate,
                   int32_t skill, int32_t domain, ListCallback callback);
  void JoinMatch(uint64_t networkId, const std::string& password, const std::string& publicAddress,
                 const std::string& privateAddress, int32_t skill, int32_t domain, GrantCallback callback);
  // Only matches this client created can be destroyed: the service checks the host's token.
  void DestroyMatch(uint64_t networkId, DoneCallback callback);

  bool IsHosting(uint64_t networkId) const;
  // Blocks until every request made so far has its reply waiting for dispatch, or the limit passes;
  // false on the limit. For tools and tests that drive frames by hand.
  bool WaitForReplies(float maxSeconds);

  void DispatchNetwork() override;
  void Shutdown() override;

 private:
  struct Worker;
  struct HostedMatch {
    uint64_t networkId = 0;
    std::string hostToken;
    float refreshSeconds = 10;
    double nextRefresh = 0;
    bool refreshInFlight = false;
  };

  // `job` runs on the worker and returns what the main thread does with its reply.
  void Enqueue(std::function<std::function<void()>(HttpRequester&)> job, std::function<void()> whenStopped);
  void RefreshHostedMatches();
  double Now() const;

  World& world_;
  std::string baseUrl_ = kDefaultBaseUrl;
  std::string caFile_;
  float connectSeconds_ = 3;
  float replySeconds_ = 5;
  std::unique_ptr<Worker> worker_;
  std::vector<std::function<void()>> localReplies_;  // answered without the service
  std::vector<HostedMatch> hosted_;
};

}  // namespace platform::net
