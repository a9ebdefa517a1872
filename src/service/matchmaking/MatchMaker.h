#pragma once
// The match-making service's rules: create, list, join, refresh and destroy matches, expire those
// whose host stopped refreshing, and admit peers to the relay. Thread-safe: the HTTP workers and the
// relay thread call it at once. Password hashing runs outside the lock.
//
// Rules: a match holds its host and the clients granted a place (maxSize counts the host); a client
// grant that does not reach the relay within the grant time lapses, and a client that leaves the
// relay frees its place. A match lives while its host refreshes it and is on the relay: a host that
// never links, or stays away longer than the grant time, loses its match whatever it refreshes, so
// matches held without a game behind them cost a squatter a live relay link each. Refresh and destroy need
// the host's access token. Unadvertised matches are not listed but can be joined by id (ids are random, so
// they work as invitations). Matches of another domain are invisible. Wrong passwords are counted per caller
// address: past the limit in a minute, that address's joins of private matches are refused for a while, which
// keeps guessing slow. The count is kept in the store, so it holds across services sharing one; a guess
// counts from the moment it is taken up until it proves right, so guesses sent at once gain nothing, and
// verifications take turns between addresses, so one address's guesses cannot crowd out others.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/net/matchmaking/MatchRequests.h"
#include "platform/net/relay/RelayProtocol.h"
#include "service/core/FairTurns.h"
#include "service/core/RateLimitedLog.h"
#include "service/matchmaking/MatchSecrets.h"
#include "service/matchmaking/MatchStore.h"

namespace platform::net {

struct MatchMakerOptions {
  float expirySeconds = 30;  // a match whose host has not refreshed for this long is removed
  float grantSeconds = 10;   // for a granted peer to reach the relay (and a host to come back)
  PasswordHashStrength passwordHashing = PasswordHashStrength::Interactive;
  std::string relayAddress = "127.0.0.1";  // what grants name as the relay
  uint16_t relayPort = 0;
  int32_t maxMatchSize = 64;
  size_t maxMatches = 1000;
  size_t maxMatchesPerAddress = 16;     // live matches one creator address may hold
  size_t wrongPasswordsPerMinute = 10;  // per address, before its joins of private matches pause
  size_t verificationSlots = 2;         // password verifications that run at once
  std::function<double()> clock;        // seconds; empty: the wall clock
};

struct RelayAdmission {
  bool isHost = false;
};

class MatchMaker {
 public:
  explicit MatchMaker(MatchMakerOptions options = {}, std::unique_ptr<MatchStore> store = nullptr);
  ~MatchMaker();
  MatchMaker(const MatchMaker&) = delete;
  MatchMaker& operator=(const MatchMaker&) = delete;

  // `origin` is the caller's address as the transport saw it (empty: not limited).
  GrantResult Create(const CreateMatchRequest& request, const std::string& origin = {});
  ListResult List(const ListMatchesRequest& request);
  GrantResult Join(const JoinMatchRequest& request, const std::string& origin = {});
  MatchMakerResult Refresh(uint64_t networkId, std::string_view hostToken);
  MatchMakerResult Destroy(uint64_t networkId, std::string_view hostToken);
  size_t ExpireStale();  // the number of matches removed

  // The relay: a peer presents (match, node) and its answer to the relay's challenge, proving it holds
  // the node's token (RelayProof); a node holds one relay connection at a time.
  std::optional<RelayAdmission> AdmitToRelay(uint64_t networkId, uint64_t nodeId,
                                             const RelayChallenge& challenge, const RelayProofBytes& proof);
  void LeftRelay(uint64_t networkId, uint64_t nodeId);
  bool IsMemberActive(uint64_t networkId, uint64_t nodeId);

  void SetRelayEndpoint(std::string address, uint16_t port);
  float RefreshSeconds() const;
  const MatchMakerOptions& Options() const { return options_; }

 private:
  double Now() const;
  size_t ExpireLocked(double now, bool force);
  bool IsExpired(const MatchRecord& record, double now) const;
  std::optional<MatchRecord> FindLive(uint64_t networkId, double now);
  std::optional<std::string> CapacityRefusal(const std::string& origin, double now);
  void VisitLive(double now, const MatchStore::Visitor& visit) const;
  // Reads the match, lets `change` edit it and writes it back, reading again when another service
  // wrote in between. `change` returns false to write nothing (Declined). `live`: expired matches
  // count as gone.
  enum class Rewritten { Written, Declined, Gone };
  Rewritten Rewrite(uint64_t networkId, double now, bool live,
                    const std::function<bool(MatchRecord&)>& change, MatchRecord* written = nullptr);
  double TimeToLive(const MatchRecord& record, double now) const;

  static constexpr double kWrongPasswordWindowSeconds = 60;

  MatchMakerOptions options_;
  std::unique_ptr<MatchStore> store_;
  mutable std::mutex mutex_;
  double lastSweep_ = 0;
  bool sweptOnce_ = false;
  FairTurns verificationTurns_;
  RateLimitedLog requestLog_;
};

}  // namespace platform::net
