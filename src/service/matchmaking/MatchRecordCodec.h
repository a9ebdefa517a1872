#pragma once
// A match record as text, for stores outside the process. Holds exactly what the record holds:
// the password as its salted hash and each token as its digest, never a secret.
#include <optional>
#include <string>
#include <string_view>

#include "service/matchmaking/MatchRecord.h"

namespace platform::net {

class MatchRecordCodec {
 public:
  static std::string Encode(const MatchRecord& record);  // the revision is the store's, not written
  static std::optional<MatchRecord> Decode(std::string_view text);
};

}  // namespace platform::net
