/*
 * Turns inventory and equipment lists into separator-delimited text and back. The writers put a
 * "," after each value, so splitting their output leaves one empty last part, and the reading side
 * allows for it. The readers check length before splitting and field counts after it. A breach of
 * either gives nothing, while a malformed number inside the bounds costs only its own value.
 */
#include "game/items/InventoryText.h"

#include "platform/core/Text.h"

namespace quellan {

namespace {

int32_t NumberOrZero(std::string_view text) { return platform::ParseInt32(text).value_or(0); }

}  // namespace

// The parts are views into `text`, so its buffer must outlive them. Even an empty text gives one
// part, which lets callers use back() unchecked.
std::vector<std::string_view> InventoryText::Split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  while (true) {
    const size_t end = text.find(separator, start);
    if (end == std::string_view::npos) {
      parts.push_back(text.substr(start));
      return parts;
    }
    parts.push_back(text.substr(start, end - start));
    start = end + 1;
  }
}

std::string InventoryText::WriteInventory(const std::vector<Entry>& entries) {
  std::string ids, counts, tags, shortcuts;
  for (const Entry& entry : entries) {
    ids += entry.ItemID + ",";
    counts += platform::Cat(entry.Num, ",");
    tags += platform::Cat(entry.NumTag, ",");
    shortcuts += platform::Cat(entry.Shortcut, ",");
  }
  return ids + "|" + counts + "|" + tags + "|" + shortcuts;
}

std::optional<std::vector<InventoryText::Entry>> InventoryText::ReadInventory(std::string_view text,
                                                                              size_t sections) {
  if (text.size() > kMaxInventoryLength) return std::nullopt;
  const std::vector<std::string_view> parts = Split(text, '|');
  if (parts.size() < sections) return std::nullopt;
  std::vector<std::vector<std::string_view>> lists;
  for (size_t i = 0; i < sections; ++i) {
    std::vector<std::string_view> values = Split(parts[i], ',');
    // What follows the last "," is no value.
    if (values.back().empty()) values.pop_back();
    if (values.size() > kMaxInventoryEntries) return std::nullopt;
    lists.push_back(std::move(values));
  }
  std::vector<Entry> entries;
  for (size_t i = 0; i < lists[0].size(); ++i) {
    // Skips only this position; the index still advances, so later ids stay lined up with their
    // counts and tags.
    if (lists[0][i].empty()) continue;
    bool complete = true;
    for (size_t section = 1; section < sections; ++section) complete = complete && i < lists[section].size();
    // Ids "KV3,KV12," with counts "30," stop here at position 1, leaving just KV3.
    if (!complete) break;
    Entry entry;
    entry.ItemID = std::string(lists[0][i]);
    entry.Num = NumberOrZero(lists[1][i]);
    entry.NumTag = NumberOrZero(lists[2][i]);
    entry.Shortcut = sections > 3 ? NumberOrZero(lists[3][i]) : -1;
    entries.push_back(std::move(entry));
  }
  return entries;
}

std::string InventoryText::WriteEquipment(const std::vector<int32_t>& itemIndexes) {
  std::string text;
  for (int32_t index : itemIndexes) text += platform::Cat(index, ",");
  return text;
}

std::optional<std::vector<std::optional<int32_t>>> InventoryText::ReadEquipment(std::string_view text) {
  if (text.size() > kMaxEquipmentLength) return std::nullopt;
  const std::vector<std::string_view> parts = Split(text, ',');
  // The extra one is the empty part after the last ",": 64 written fields split into 65 parts.
  if (parts.size() > kMaxEquipmentFields + 1) return std::nullopt;
  std::vector<std::optional<int32_t>> fields;
  fields.reserve(parts.size());
  for (std::string_view part : parts) fields.push_back(platform::ParseInt32(part));
  return fields;
}

bool InventoryText::IsEquipmentList(std::string_view text, size_t maxFields) {
  const auto fields = ReadEquipment(text);
  if (!fields || fields->size() > maxFields + 1 || !Split(text, ',').back().empty()) return false;
  // Stops before the last part, already known to be empty. With maxFields 2, "-1,12," passes,
  // while "-1,12" was refused above because its last part is "12". An empty text passes as zero
  // fields.
  for (size_t i = 0; i + 1 < fields->size(); ++i)
    if (!(*fields)[i] || *(*fields)[i] < -1) return false;
  return true;
}

}  // namespace quellan
