#pragma once
// How a peer proves to the relay that it holds a grant's access token without sending it: the
// answer to the relay's challenge is a keyed hash (BLAKE2b) of the challenge and the grant's ids
// under the token's key, the digest the service keeps of the token. A captured answer is good only
// for its challenge, which is bound to the peer's address and a few seconds.
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/net/relay/RelayProtocol.h"

namespace platform::net {

class RelayProof {
 public:
  // 32 bytes; what the service stores as the token's digest.
  static std::string TokenKey(std::string_view token);
  static RelayProofBytes Answer(std::string_view tokenKey, const RelayChallenge& challenge,
                                uint64_t networkId, uint64_t nodeId);
  // Constant time in the proof's bytes.
  static bool Matches(std::string_view tokenKey, const RelayChallenge& challenge, uint64_t networkId,
                      uint64_t nodeId, const RelayProofBytes& proof);
};

}  // namespace platform::net
