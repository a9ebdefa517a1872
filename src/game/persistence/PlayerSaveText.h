#pragma once
// PlayerSaveText: the save text and the stored record of a PlayerSaveData, pure conversions.
// The save text is the eleven fields joined by "^" (UID, PlayerName, ItemData, EquipData,
// FPSItemIndex, Position, LevelName, Food, Water, Health, CharacterKey); a text with fewer parts
// is no save. The record is stored under eleven keys ending in the suffix
// UID_level_CharacterKey_PlayerName; six prefixes have no "_" of their own (FPSINDEX, POS,
// LEVELNAME, FOOD, WATER, HEALTH).
#include <optional>
#include <string>
#include <string_view>

#include "game/persistence/PlayerSaveData.h"

namespace platform {
class PreferenceBatch;
class PreferenceStore;
struct Vector3;
}  // namespace platform

namespace quellan {

class PlayerSaveText {
 public:
  static constexpr size_t kParts = 11;
  // The longest save text the game writes or reads; a longer one is no save.
  static constexpr size_t kMaxTextBytes = 16 * 1024;

  static std::string ToText(const PlayerSaveData& save);
  // Empty when the text has fewer than eleven parts or is too long. A part that is not a number
  // gives 0, as does a need or health outside 0..255.
  static std::optional<PlayerSaveData> FromText(std::string_view text);
  // Like FromText, but for a text from another peer: exactly eleven parts (a trailing "^" is
  // tolerated), so a "^" smuggled into a field cannot shift the others.
  static std::optional<PlayerSaveData> FromPeerText(std::string_view text);

  static std::string KeySuffix(std::string_view uid, std::string_view level, std::string_view characterKey,
                               std::string_view playerName);
  static std::string PositionText(const platform::Vector3& position);
  // The position of a save, when its text has at least three parts (parts that do not parse give 0).
  static std::optional<platform::Vector3> ParsePosition(std::string_view text);
  // A name, user id or character key as it may enter a save: no "^", no inventory separators
  // ("|" and ","), no control characters.
  static std::string CleanField(std::string_view text, size_t maxBytes);

  // The record's eleven keys under `suffix`, added to one batch so they are written together.
  static void AddRecord(platform::PreferenceBatch& batch, const PlayerSaveData& save,
                        const std::string& suffix);
  // The record under `suffix`: absent keys give "" and 0.
  static PlayerSaveData ReadRecord(const platform::PreferenceStore& prefs, const std::string& suffix);
};

}  // namespace quellan
