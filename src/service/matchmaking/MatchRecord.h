#pragma once
// What the service keeps of one match. Secrets are held only as hashes: the password as a salted
// password hash, each access token as a digest (tokens are 32 random bytes, so a salt adds nothing).
#include <cstdint>
#include <string>
#include <vector>

namespace platform::net {

struct MatchMember {
  uint64_t nodeId = 0;
  bool isHost = false;
  std::string tokenDigest;
  int32_t skill = 0;
  bool onRelay = false;  // has a live relay connection
  double grantedAt = 0;  // service clock; an unused client grant lapses after the grant time
};

struct MatchRecord {
  uint64_t networkId = 0;
  uint64_t sequence = 0;  // creation order
  uint64_t revision = 0;  // the store's count of writes, for writes that must not cross
  std::string name;
  int32_t maxSize = 0;
  bool advertised = true;
  std::string passwordHash;  // empty: public
  std::string publicAddress;
  std::string privateAddress;
  int32_t domain = 0;
  std::string origin;        // the creator's network address, for the per-address limit
  std::string relayAddress;  // the relay that carries the match, as players reach it
  uint16_t relayPort = 0;
  uint64_t nextNodeId = 1;
  std::vector<MatchMember> members;  // the host first
  double lastRefresh = 0;            // service clock
  double hostAwaySince = 0;          // service clock: creation, or when the host last left the relay

  bool IsPrivate() const { return !passwordHash.empty(); }
  bool HostOnRelay() const { return !members.empty() && members.front().isHost && members.front().onRelay; }
};

}  // namespace platform::net
