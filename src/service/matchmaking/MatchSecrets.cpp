/*
 * Makes and checks the service's secrets with libsodium, which is initialised before each password
 * or random call. Passwords become hash strings that are verified later, tokens go out as text and
 * are recognised by their digest, and ids are drawn at random.
 */
#include "service/matchmaking/MatchSecrets.h"

#include <sodium.h>

#include <cstdlib>

#include "platform/net/relay/RelayProof.h"

namespace platform::net {
namespace {

constexpr size_t kTokenBytes = 32;

void EnsureSodium() {
  // Idempotent and thread-safe; only a broken system makes it fail.
  if (sodium_init() < 0) std::abort();
}

}  // namespace

std::optional<PasswordHashStrength> ParsePasswordHashStrength(std::string_view text) {
  if (text == "interactive") return PasswordHashStrength::Interactive;
  if (text == "moderate") return PasswordHashStrength::Moderate;
  if (text == "minimum") return PasswordHashStrength::Minimum;
  return std::nullopt;
}

// The string returned holds the salt and the limits beside the hash, so VerifyPassword needs no
// strength and still accepts hashes made at another one.
std::string MatchSecrets::HashPassword(std::string_view password, PasswordHashStrength strength) {
  EnsureSodium();
  unsigned long long opsLimit = crypto_pwhash_OPSLIMIT_INTERACTIVE;
  size_t memLimit = crypto_pwhash_MEMLIMIT_INTERACTIVE;
  if (strength == PasswordHashStrength::Moderate) {
    opsLimit = crypto_pwhash_OPSLIMIT_MODERATE;
    memLimit = crypto_pwhash_MEMLIMIT_MODERATE;
  } else if (strength == PasswordHashStrength::Minimum) {
    opsLimit = crypto_pwhash_OPSLIMIT_MIN;
    memLimit = crypto_pwhash_MEMLIMIT_MIN;
  }
  char hash[crypto_pwhash_STRBYTES];
  if (crypto_pwhash_str(hash, password.data(), password.size(), opsLimit, memLimit) != 0) return {};
  return hash;
}

bool MatchSecrets::VerifyPassword(const std::string& hash, std::string_view password) {
  EnsureSodium();
  // A public match has an empty hash and gets false here, so ask IsPrivate first.
  if (hash.empty()) return false;
  return crypto_pwhash_str_verify(hash.c_str(), password.data(), password.size()) == 0;
}

std::string MatchSecrets::NewAccessToken() {
  EnsureSodium();
  unsigned char bytes[kTokenBytes];
  randombytes_buf(bytes, sizeof bytes);
  constexpr int kVariant = sodium_base64_VARIANT_URLSAFE_NO_PADDING;
  // The length includes the closing NUL: 256 bits need 43 characters of 6 bits, so the array holds
  // 44.
  char text[sodium_base64_ENCODED_LEN(kTokenBytes, kVariant)];
  sodium_bin2base64(text, sizeof text, bytes, sizeof bytes, kVariant);
  sodium_memzero(bytes, sizeof bytes);
  return text;
}

std::string MatchSecrets::TokenDigest(std::string_view token) { return RelayProof::TokenKey(token); }

bool MatchSecrets::TokenMatches(const std::string& digest, std::string_view token) {
  // The size is checked first because the comparison reads digest.size() bytes from both sides;
  // its time does not depend on where they differ.
  if (digest.size() != crypto_generichash_BYTES || token.empty()) return false;
  const std::string presented = TokenDigest(token);
  return sodium_memcmp(presented.data(), digest.data(), digest.size()) == 0;
}

uint64_t MatchSecrets::RandomId() {
  EnsureSodium();
  for (;;) {
    uint64_t id = 0;
    randombytes_buf(&id, sizeof id);
    // Keeps the low 53 bits, so the largest id is 9007199254740991.
    id &= (uint64_t{1} << 53) - 1;
    if (id != 0) return id;
  }
}

}  // namespace platform::net
