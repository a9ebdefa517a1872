/*
 * Refills the bucket from elapsed time, then spends one request if a whole one is there.
 */
#include "game/core/RateGate.h"

#include <algorithm>

namespace quellan {

bool RateGate::Pass(float now) {
  if (interval_ <= 0) return true;
  // With interval 0.5, a gap of 0.25 seconds adds half a request; the first call adds nothing.
  if (started_) tokens_ = std::min(burst_, tokens_ + (now - last_) / interval_);
  started_ = true;
  last_ = now;
  if (tokens_ < 1) return false;
  tokens_ -= 1;
  return true;
}

}  // namespace quellan
