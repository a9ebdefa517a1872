#pragma once
// Sha256: the SHA-256 digest of a text, as 64 lower-case hexadecimal digits. The host keeps an
// installation's proof secret only as this digest.
#include <string>
#include <string_view>

namespace quellan {

class Sha256 {
 public:
  static std::string HexDigest(std::string_view data);
};

}  // namespace quellan
