#pragma once
// Log lines that outside traffic causes (joins, refusals): at most `linesPerSecond` a second, then
// one line saying how many were held back, so a flood cannot fill the disk or drown the console.
// Thread-safe.
#include <functional>
#include <mutex>
#include <string>
#include <string_view>

#include "platform/core/Log.h"

namespace platform::net {

class RateLimitedLog {
 public:
  // `subject` names the suppression line ("Relay: 12 more lines suppressed"); `clock` is in
  // seconds (empty: a steady clock).
  RateLimitedLog(std::string subject, int linesPerSecond, std::function<double()> clock = {});
  void Write(LogLevel level, std::string_view text);

 private:
  std::string subject_;
  int linesPerSecond_;
  std::function<double()> clock_;
  std::mutex mutex_;
  double secondStart_ = -1;
  int linesThisSecond_ = 0;
  int suppressed_ = 0;
};

}  // namespace platform::net
