#pragma once
// Digest: the SHA-256 of a text as 64 lower-case hexadecimal digits (libsodium underneath), for
// secrets a peer proves and the host keeps only as a digest.
#include <string>
#include <string_view>

namespace platform {

std::string Sha256Hex(std::string_view data);

}  // namespace platform
