#pragma once
// PlayerSaveData: one character's save in one level, as it travels in a save text and as the
// eleven stored keys hold it.
#include <cstdint>
#include <string>

namespace quellan {

struct PlayerSaveData {
  std::string UID;
  std::string ItemData;
  std::string EquipData;
  int32_t FPSItemIndex = 0;
  std::string PlayerName;
  std::string CharacterKey;
  std::string Position;  // "x,y,z"
  std::string LevelName;
  uint8_t Food = 0;
  uint8_t Water = 0;
  uint8_t Health = 0;

  bool operator==(const PlayerSaveData&) const = default;
};

}  // namespace quellan
