#pragma once
// PreferenceBatch: values to write to a PreferenceStore together (PreferenceStore::Write), so a
// record of several keys is on disk whole or not at all. Later values of a key replace earlier ones.
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace platform {

class PreferenceBatch {
 public:
  struct Entry {
    std::string key;
    std::variant<std::string, int32_t> value;
  };

  PreferenceBatch& SetString(std::string_view key, std::string_view value);
  PreferenceBatch& SetInt(std::string_view key, int32_t value);

  const std::vector<Entry>& Entries() const { return entries_; }
  bool Empty() const { return entries_.empty(); }

 private:
  std::vector<Entry> entries_;
};

}  // namespace platform
