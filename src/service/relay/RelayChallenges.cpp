/*
 * Computes challenges instead of storing them: a keyed hash over the peer's address and a period
 * number, which can be made again when the peer's connect data has to be checked.
 */
#include "service/relay/RelayChallenges.h"

#include <sodium.h>

#include <cmath>
#include <cstdlib>

namespace platform::net {

RelayChallenges::RelayChallenges(double periodSeconds) : periodSeconds_(periodSeconds) {
  if (sodium_init() < 0) std::abort();
  randombytes_buf(secret_, sizeof secret_);
}

RelayChallenge RelayChallenges::Make(uint32_t host, uint16_t port, int64_t period) const {
  // Each field has its own fixed bytes, lowest byte first, so two different inputs cannot give the
  // same message.
  unsigned char message[4 + 2 + 8];
  for (int i = 0; i < 4; ++i) message[i] = static_cast<unsigned char>(host >> (8 * i));
  for (int i = 0; i < 2; ++i) message[4 + i] = static_cast<unsigned char>(port >> (8 * i));
  for (int i = 0; i < 8; ++i)
    message[6 + i] = static_cast<unsigned char>(static_cast<uint64_t>(period) >> (8 * i));
  RelayChallenge challenge{};
  crypto_generichash(challenge.data(), challenge.size(), message, sizeof message, secret_, sizeof secret_);
  return challenge;
}

RelayChallenge RelayChallenges::For(uint32_t host, uint16_t port, double now) const {
  return Make(host, port, static_cast<int64_t>(std::floor(now / periodSeconds_)));
}

std::optional<RelayChallenge> RelayChallenges::Matching(uint32_t host, uint16_t port, uint32_t connectData,
                                                        double now) const {
  // With periods of 10 seconds, now 25 is period 2, and 2 and 1 are tried: a challenge made at 19
  // passes until 30.
  const auto period = static_cast<int64_t>(std::floor(now / periodSeconds_));
  for (int64_t candidate : {period, period - 1}) {
    const RelayChallenge challenge = Make(host, port, candidate);
    if (RelayProtocol::ConnectData(challenge) == connectData) return challenge;
  }
  return std::nullopt;
}

}  // namespace platform::net
