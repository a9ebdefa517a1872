#pragma once
// Passwords, access tokens and identifiers of the match-making service. Passwords are kept as
// salted Argon2id hashes; tokens are random, shown once in a grant and kept only as digests.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform::net {

// Interactive suits a service; Minimum keeps tests fast and must not face the world.
enum class PasswordHashStrength { Interactive, Moderate, Minimum };

std::optional<PasswordHashStrength> ParsePasswordHashStrength(std::string_view text);

class MatchSecrets {
 public:
  // Empty when hashing fails (out of memory).
  static std::string HashPassword(std::string_view password, PasswordHashStrength strength);
  static bool VerifyPassword(const std::string& hash, std::string_view password);

  // 32 random bytes as URL-safe base64 without padding (43 characters).
  static std::string NewAccessToken();
  // The relay's key for the token's proofs too (RelayProof::TokenKey).
  static std::string TokenDigest(std::string_view token);
  static bool TokenMatches(const std::string& digest, std::string_view token);

  // A random non-zero id below 2^53, so any JSON reader holds it exactly.
  static uint64_t RandomId();
};

}  // namespace platform::net
