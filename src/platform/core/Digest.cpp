#include "platform/core/Digest.h"

#include <sodium.h>

#include <cstdlib>

namespace platform {

std::string Sha256Hex(std::string_view data) {
  // Idempotent and thread-safe; only a broken system makes it fail.
  if (sodium_init() < 0) std::abort();
  unsigned char digest[crypto_hash_sha256_BYTES];
  crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(data.data()), data.size());
  char hex[crypto_hash_sha256_BYTES * 2 + 1];
  sodium_bin2hex(hex, sizeof hex, digest, sizeof digest);
  return std::string(hex, crypto_hash_sha256_BYTES * 2);
}

}  // namespace platform
