/*
 * Converts a save to one text and back, and to a group of preference keys and back, holding no
 * state of its own. Both readers of a text check its size, split it at "^" and pass the parts to
 * the same builder, so they differ only in how strictly they count parts. Each writer has a
 * matching reader here, and the two must change together: the field order for texts, the key
 * prefixes for records.
 */
#include "game/persistence/PlayerSaveText.h"

#include <vector>

#include "platform/core/PeerText.h"
#include "platform/core/Text.h"
#include "platform/math/Vector3.h"
#include "platform/prefs/PreferenceBatch.h"
#include "platform/prefs/PreferenceStore.h"

namespace quellan {

namespace {

// Empty parts are kept, so "a^^b" gives three and an empty text gives one. The views point into
// `text`, which must outlive them.
std::vector<std::string_view> Split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  while (true) {
    const size_t end = text.find(separator, start);
    parts.push_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    if (end == std::string_view::npos) return parts;
    start = end + 1;
  }
}

int32_t IntOrZero(std::string_view text) { return platform::ParseInt32(text).value_or(0); }

// The range is checked before the cast, which would otherwise wrap: "300" gives 0 here, not 44.
uint8_t ByteOrZero(std::string_view text) {
  const int32_t value = IntOrZero(text);
  return value >= 0 && value <= 255 ? static_cast<uint8_t>(value) : uint8_t{0};
}

// Indexes up to parts[10] unchecked, so callers must first make sure of kParts parts. The strings
// are copied, so the save does not depend on the text afterwards.
PlayerSaveData FromParts(const std::vector<std::string_view>& parts) {
  PlayerSaveData save;
  save.UID = parts[0];
  save.PlayerName = parts[1];
  save.ItemData = parts[2];
  save.EquipData = parts[3];
  save.FPSItemIndex = IntOrZero(parts[4]);
  save.Position = parts[5];
  save.LevelName = parts[6];
  save.Food = ByteOrZero(parts[7]);
  save.Water = ByteOrZero(parts[8]);
  save.Health = ByteOrZero(parts[9]);
  save.CharacterKey = parts[10];
  return save;
}

}  // namespace

std::string PlayerSaveText::ToText(const PlayerSaveData& save) {
  // Fields are joined unescaped, so a "^" inside one would add a part on reading. The bytes are
  // widened because uint8_t is a character type and they must go out as numbers.
  return platform::Cat(save.UID, '^', save.PlayerName, '^', save.ItemData, '^', save.EquipData, '^',
                       save.FPSItemIndex, '^', save.Position, '^', save.LevelName, '^', int32_t{save.Food},
                       '^', int32_t{save.Water}, '^', int32_t{save.Health}, '^', save.CharacterKey);
}

std::optional<PlayerSaveData> PlayerSaveText::FromText(std::string_view text) {
  if (text.size() > kMaxTextBytes) return std::nullopt;
  const std::vector<std::string_view> parts = Split(text, '^');
  // Parts after the eleventh are ignored here, unlike in FromPeerText.
  if (parts.size() < kParts) return std::nullopt;
  return FromParts(parts);
}

std::optional<PlayerSaveData> PlayerSaveText::FromPeerText(std::string_view text) {
  if (text.size() > kMaxTextBytes) return std::nullopt;
  std::vector<std::string_view> parts = Split(text, '^');
  // A trailing "^" gives twelve parts with the last one empty; dropping it leaves eleven. Eleven
  // parts with an empty CharacterKey are left as they are.
  if (parts.size() == kParts + 1 && parts.back().empty()) parts.pop_back();
  if (parts.size() != kParts) return std::nullopt;
  return FromParts(parts);
}

std::string PlayerSaveText::KeySuffix(std::string_view uid, std::string_view level,
                                      std::string_view characterKey, std::string_view playerName) {
  return platform::Cat(uid, '_', level, '_', characterKey, '_', playerName);
}

std::string PlayerSaveText::PositionText(const platform::Vector3& position) {
  return platform::Cat(position.x, ',', position.y, ',', position.z);
}

std::optional<platform::Vector3> PlayerSaveText::ParsePosition(std::string_view text) {
  const std::vector<std::string_view> parts = Split(text, ',');
  // Parts after the third are ignored; "1,x,3" gives (1, 0, 3).
  if (parts.size() < 3) return std::nullopt;
  const auto number = [](std::string_view part) { return platform::ParseFloat(part).value_or(0.0f); };
  return platform::Vector3(number(parts[0]), number(parts[1]), number(parts[2]));
}

std::string PlayerSaveText::CleanField(std::string_view text, size_t maxBytes) {
  std::string out;
  // The length limit applies before the separators are dropped, so the result can be shorter than
  // the limit allows.
  for (char c : platform::CleanPeerText(text, maxBytes))
    if (c != '^' && c != '|' && c != ',') out += c;
  return out;
}

void PlayerSaveText::AddRecord(platform::PreferenceBatch& batch, const PlayerSaveData& save,
                               const std::string& suffix) {
  // Changing a prefix here or in ReadRecord alone would make stored values read as absent.
  batch.SetString("PLAYER_" + suffix, save.UID)
      .SetString("NAME_" + suffix, save.PlayerName)
      .SetString("CHARACTERKEY_" + suffix, save.CharacterKey)
      .SetString("ITEM_" + suffix, save.ItemData)
      .SetString("EQUIP_" + suffix, save.EquipData)
      .SetInt("FPSINDEX" + suffix, save.FPSItemIndex)
      .SetString("POS" + suffix, save.Position)
      .SetString("LEVELNAME" + suffix, save.LevelName)
      .SetInt("FOOD" + suffix, save.Food)
      .SetInt("WATER" + suffix, save.Water)
      .SetInt("HEALTH" + suffix, save.Health);
}

PlayerSaveData PlayerSaveText::ReadRecord(const platform::PreferenceStore& prefs, const std::string& suffix) {
  // A byte key edited out of range by hand reads as 0, as a save text's would.
  const auto byte = [&](const std::string& key) {
    const int32_t value = prefs.GetInt(key);
    return value >= 0 && value <= 255 ? static_cast<uint8_t>(value) : uint8_t{0};
  };
  // A missing record is not reported: it comes back equal to a default PlayerSaveData.
  PlayerSaveData save;
  save.UID = prefs.GetString("PLAYER_" + suffix);
  save.PlayerName = prefs.GetString("NAME_" + suffix);
  save.CharacterKey = prefs.GetString("CHARACTERKEY_" + suffix);
  save.ItemData = prefs.GetString("ITEM_" + suffix);
  save.EquipData = prefs.GetString("EQUIP_" + suffix);
  save.FPSItemIndex = prefs.GetInt("FPSINDEX" + suffix);
  save.Position = prefs.GetString("POS" + suffix);
  save.LevelName = prefs.GetString("LEVELNAME" + suffix);
  save.Food = byte("FOOD" + suffix);
  save.Water = byte("WATER" + suffix);
  save.Health = byte("HEALTH" + suffix);
  return save;
}

}  // namespace quellan
