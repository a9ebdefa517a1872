/*
 * Each setter copies its key and value to the end of one list, so repeated keys stay as separate
 * entries.
 */
#include "platform/prefs/PreferenceBatch.h"

namespace platform {

PreferenceBatch& PreferenceBatch::SetString(std::string_view key, std::string_view value) {
  entries_.push_back({std::string(key), std::string(value)});
  return *this;
}

PreferenceBatch& PreferenceBatch::SetInt(std::string_view key, int32_t value) {
  entries_.push_back({std::string(key), value});
  return *this;
}

}  // namespace platform
