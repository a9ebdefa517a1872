/*
 * Computes and checks the proof of holding an access token, using libsodium's generic hash.
 * TokenKey reduces the token to a key, Answer hashes the challenge and ids under it, and Matches
 * recomputes that answer and compares, so both ends must feed in identical bytes.
 */
#include "platform/net/relay/RelayProof.h"

#include <sodium.h>

#include <cstdlib>

namespace platform::net {
namespace {

void EnsureSodium() {
  // Idempotent and thread-safe; only a broken system makes it fail.
  if (sodium_init() < 0) std::abort();
}

}  // namespace

std::string RelayProof::TokenKey(std::string_view token) {
  EnsureSodium();
  unsigned char digest[crypto_generichash_BYTES];
  crypto_generichash(digest, sizeof digest, reinterpret_cast<const unsigned char*>(token.data()),
                     token.size(), nullptr, 0);
  return std::string(reinterpret_cast<const char*>(digest), sizeof digest);
}

RelayProofBytes RelayProof::Answer(std::string_view tokenKey, const RelayChallenge& challenge,
                                   uint64_t networkId, uint64_t nodeId) {
  EnsureSodium();
  // 32 bytes: the challenge in 0 to 15, networkId in 16 to 23 and nodeId in 24 to 31. Both ids go
  // lowest byte first, so the result does not depend on the machine's byte order.
  unsigned char message[kRelayChallengeBytes + 16];
  std::copy(challenge.begin(), challenge.end(), message);
  for (int i = 0; i < 8; ++i) {
    message[kRelayChallengeBytes + i] = static_cast<unsigned char>(networkId >> (8 * i));
    message[kRelayChallengeBytes + 8 + i] = static_cast<unsigned char>(nodeId >> (8 * i));
  }
  RelayProofBytes proof{};
  crypto_generichash(proof.data(), proof.size(), message, sizeof message,
                     reinterpret_cast<const unsigned char*>(tokenKey.data()), tokenKey.size());
  return proof;
}

bool RelayProof::Matches(std::string_view tokenKey, const RelayChallenge& challenge, uint64_t networkId,
                         uint64_t nodeId, const RelayProofBytes& proof) {
  // Only a key of TokenKey's length is accepted; an empty one would make the hash unkeyed and
  // prove nothing.
  if (tokenKey.size() != crypto_generichash_BYTES) return false;
  const RelayProofBytes expected = Answer(tokenKey, challenge, networkId, nodeId);
  return sodium_memcmp(expected.data(), proof.data(), proof.size()) == 0;
}

}  // namespace platform::net
