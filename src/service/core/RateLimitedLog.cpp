/*
 * Counts lines in windows of at least one second and drops those over the limit, with one mutex
 * held over the clock, the counters and the output.
 */
#include "service/core/RateLimitedLog.h"

#include <chrono>

#include "platform/core/Text.h"

namespace platform::net {

RateLimitedLog::RateLimitedLog(std::string subject, int linesPerSecond, std::function<double()> clock)
    : subject_(std::move(subject)), linesPerSecond_(linesPerSecond), clock_(std::move(clock)) {
  if (!clock_)
    clock_ = [] {
      return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    };
}

void RateLimitedLog::Write(LogLevel level, std::string_view text) {
  std::lock_guard lock(mutex_);
  const double now = clock_();
  // A window ends only when another line arrives, so the suppressed count is reported then and not
  // by a timer.
  if (secondStart_ < 0 || now - secondStart_ >= 1) {
    if (suppressed_ > 0) Log::Warning(Cat(subject_, ": ", suppressed_, " more lines suppressed"));
    secondStart_ = now;
    linesThisSecond_ = 0;
    suppressed_ = 0;
  }
  // With a limit of 5, the sixth line of a window is the first one dropped.
  if (++linesThisSecond_ > linesPerSecond_) {
    ++suppressed_;
    return;
  }
  Log::Write(level, text);
}

}  // namespace platform::net
