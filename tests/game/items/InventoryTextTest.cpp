// The inventory and equipment texts as pure values: their exact bytes, and what a reader makes of
// texts that other peers or old saves may send, malformed and oversized ones included.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/items/InventoryText.h"

namespace {

using quellan::InventoryText;

TEST(InventoryText, WritesEachValueFollowedByItsSeparator) {
  // An empty inventory still carries its three bars, so a reader asking for four sections finds
  // four empty ones. Empty equipment has no such frame and gives an empty text.
  EXPECT_EQ(InventoryText::WriteInventory({}), "|||");
  // Values are grouped by column, not by entry: section one holds the ids, section two the
  // quantities, and so on. KV12 with 1, 7, 0 is therefore the second value of each section.
  EXPECT_EQ(InventoryText::WriteInventory({{"KV3", 30, -1, -1}, {"KV12", 1, 7, 0}}),
            "KV3,KV12,|30,1,|-1,7,|-1,0,");
  EXPECT_EQ(InventoryText::WriteEquipment({}), "");
  EXPECT_EQ(InventoryText::WriteEquipment({-1, -1, 12, -1, -1}), "-1,-1,12,-1,-1,");
}

TEST(InventoryText, ReadsUpToTheFirstMissingValueAndRefusesOversizedTexts) {
  using Entries = std::vector<InventoryText::Entry>;
  struct Case {
    std::string text;
    size_t sections;
    std::optional<Entries> read;
  };
  const std::string manyIds = [] {
    std::string ids;
    // The bound is inclusive, which makes one id more than the limit. Only the first would have
    // its other values, so the null expected below means refusal, not a shortened list.
    for (size_t i = 0; i <= InventoryText::kMaxInventoryEntries; ++i) ids += "KV1,";
    return ids + "|1,|1,|1,";
  }();
  const Case cases[] = {
      {"KV3,KV12,|30,1,|-1,7,|-1,0,", 4, Entries{{"KV3", 30, -1, -1}, {"KV12", 1, 7, 0}}},
      {"KV3,|30,|-1,", 3, Entries{{"KV3", 30, -1, -1}}},
      {"KV3,|30,|-1,", 4, std::nullopt},
      {"KV3,KV4,|5,|-1,-1,|-1,-1,", 4, Entries{{"KV3", 5, -1, -1}}},
      {"KV3|5|-1|2", 4, Entries{{"KV3", 5, -1, 2}}},  // no trailing separators
      {"KV3,|+5,|-0,|2 ,", 4, Entries{{"KV3", 5, 0, 0}}},
      {"KV3,|4294967297,|-2147483649,|9e9,", 4, Entries{{"KV3", 0, 0, 0}}},  // never wraps
      {"", 4, std::nullopt},
      {"|||", 4, Entries{}},
      {std::string(InventoryText::kMaxInventoryLength + 1, '|'), 4, std::nullopt},
      {manyIds, 4, std::nullopt},
  };
  // Printing stops at 40 characters because two of the texts are very long.
  for (const Case& c : cases)
    EXPECT_EQ(InventoryText::ReadInventory(c.text, c.sections), c.read) << c.text.substr(0, 40);
}

TEST(InventoryText, OnlyWellFormedEquipmentListsPass) {
  struct Case {
    std::string text;
    bool wellFormed;
  };
  const Case cases[] = {
      {"", true},
      {"-1,-1,12,", true},
      {"1,-1,-1,-1,-1,-1,-1,-1,-1,-1,", true},
      {"1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,", false},  // more fields than attach points
      {"-1,-1,12", false},
      {"-2,", false},
      {"1,,2,", false},
      {"a,", false},
      {"2147483648,", false},
      {"1, 2,", false},
      {"1\n,", false},
      {std::string(InventoryText::kMaxEquipmentLength + 1, ','), false},
  };
  // The 10 is the field limit: the ten-value case passes and the one with eleven fails.
  for (const Case& c : cases) EXPECT_EQ(InventoryText::IsEquipmentList(c.text, 10), c.wellFormed) << c.text;

  // Reading is laxer than the check above. The x becomes an empty field in its own place, and
  // whatever follows the last comma counts too, so three commas give four fields.
  const auto fields = InventoryText::ReadEquipment("-1,x,5,");
  ASSERT_TRUE(fields);
  EXPECT_EQ(*fields, (std::vector<std::optional<int32_t>>{-1, std::nullopt, 5, std::nullopt}));
}

}  // namespace
