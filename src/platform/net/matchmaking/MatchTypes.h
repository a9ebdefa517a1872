#pragma once
// What the match-making service lists and grants. A grant is handed to the networking layer
// unchanged: it says which relay to reach and carries the access token that admits this peer.
#include <cstdint>
#include <string>

namespace platform::net {

struct MatchEntry {
  uint64_t networkId = 0;  // the match's identifier
  uint64_t hostNodeId = 0;
  std::string name;
  int32_t averageSkill = 0;
  int32_t maxSize = 0;
  int32_t currentSize = 0;
  bool isPrivate = false;  // has a password
};

struct MatchGrant {
  uint64_t networkId = 0;
  uint16_t port = 0;    // the relay's UDP port
  std::string address;  // the relay's host name or address
  int32_t domain = 0;
  uint64_t nodeId = 0;      // this peer's node in the match
  std::string accessToken;  // secret: never logged
  bool isHost = false;
};

}  // namespace platform::net
