/*
 * Adds the time elapsed to a capped store of seconds, prices a move by its slowest direction, and
 * deducts the price only if the store covers it. The first check starts with a full store.
 */
#include "game/characters/MovementAllowance.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "game/core/PlayRules.h"

namespace quellan {

namespace {

float SecondsAt(float distance, float speed) {
  // Tested before the speed, so a direction without motion costs nothing even when its limit is 0.
  if (distance <= 0) return 0;
  return speed > 0 ? distance / speed : std::numeric_limits<float>::infinity();
}

}  // namespace

float MovementAllowance::TravelSeconds(const platform::Vector3& from, const platform::Vector3& to,
                                       const MovementLimits& limits) {
  const platform::Vector3 move = to - from;
  const float sideways = std::hypot(move.x, move.z);
  // Directions are travelled at once, so the longest counts: 2 s sideways and 1 s up need 2 s, not
  // 3.
  return std::max({SecondsAt(sideways, limits.horizontal), SecondsAt(move.y, limits.up),
                   SecondsAt(-move.y, limits.down)});
}

bool MovementAllowance::Accept(const platform::Vector3& from, const platform::Vector3& to, float now,
                               const MovementLimits& limits) {
  if (!started_) Restart(now);
  saved_ = std::min(PlayRules::kPositionBurstSeconds, saved_ + std::max(0.0f, now - last_));
  // Moves on even when the move is refused, because the elapsed time is already in saved_.
  last_ = now;
  const float needed = TravelSeconds(from, to, limits);
  if (!(needed <= saved_)) return false;
  saved_ -= needed;
  return true;
}

void MovementAllowance::Restart(float now) {
  saved_ = PlayRules::kPositionBurstSeconds;
  last_ = now;
  started_ = true;
}

}  // namespace quellan
