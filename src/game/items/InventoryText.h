#pragma once
// InventoryText: the two flat texts an inventory travels in.
//  Inventory text: four sections joined by "|" (item ids, counts, tags, shortcuts), each value
//  followed by ",": KV3,KV12,|30,1,|-1,7,|-1,0, and "|||" when empty.
//  Equipment text: one catalogue index per attach point, each followed by ",": -1,-1,12,
// Both arrive from other peers and from saves, so the readers refuse a text past its length or
// entry bound as a whole and never trust a number: a count, tag or shortcut that is not a decimal
// int32 (huge values included) reads as 0, as an unparsable value always did.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quellan {

class InventoryText {
 public:
  static constexpr size_t kMaxInventoryLength = 16 * 1024;
  static constexpr size_t kMaxInventoryEntries = 512;
  static constexpr size_t kMaxEquipmentLength = 1024;
  static constexpr size_t kMaxEquipmentFields = 64;

  struct Entry {
    std::string ItemID;
    int32_t Num = 0;
    int32_t NumTag = -1;
    int32_t Shortcut = -1;
    friend bool operator==(const Entry&, const Entry&) = default;
  };

  static std::string WriteInventory(const std::vector<Entry>& entries);
  // The entries of the first `sections` sections (3: no shortcuts, which read -1; 4: all) that name
  // an id, up to the first position where a count, tag or shortcut is missing. Nothing when the text has
  // fewer sections or breaks a bound.
  static std::optional<std::vector<Entry>> ReadInventory(std::string_view text, size_t sections);

  static std::string WriteEquipment(const std::vector<int32_t>& itemIndexes);
  // One value per field in order; empty or malformed fields are nothing. Nothing for an oversized text.
  static std::optional<std::vector<std::optional<int32_t>>> ReadEquipment(std::string_view text);
  // Exactly what WriteEquipment makes for at most `maxFields` attach points: a decimal int32 of -1 or
  // more, then ",", per field.
  static bool IsEquipmentList(std::string_view text, size_t maxFields);

  // Splits at `separator`, keeping empty parts ("a,b," gives a, b and an empty last part).
  static std::vector<std::string_view> Split(std::string_view text, char separator);
};

}  // namespace quellan
