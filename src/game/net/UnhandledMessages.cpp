/*
 * Logs a warning once per distinct text, found by a linear search that compares contents, so equal
 * literals count as one.
 */
#include "game/net/UnhandledMessages.h"

#include <algorithm>

#include "platform/core/Log.h"
#include "platform/core/Text.h"

namespace quellan {

void UnhandledMessages::Report(std::string_view message) {
  if (std::find(reported_.begin(), reported_.end(), message) != reported_.end()) return;
  reported_.push_back(message);
  platform::Log::Warning(platform::Cat(message, " is not handled yet"));
}

}  // namespace quellan
