#pragma once
// One player of the registry, as the host keeps it and every peer rebuilds it from the registry
// text. ID -1 marks a record that is never written out.
#include <cstdint>
#include <string>

#include "platform/scene/ValueType.h"

namespace quellan {

struct PlayerData {
  int32_t ID = 0;
  int32_t Score = 0;
  std::string Team;
  int32_t Dead = 0;
  std::string Name;

  friend bool operator==(const PlayerData&, const PlayerData&) = default;

  static void Describe(platform::RecordInfo<PlayerData>& r) {
    r.Field("ID", &PlayerData::ID);
    r.Field("Score", &PlayerData::Score);
    r.Field("Team", &PlayerData::Team);
    r.Field("Dead", &PlayerData::Dead);
    r.Field("Name", &PlayerData::Name);
  }
};

}  // namespace quellan
