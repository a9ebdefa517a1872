#pragma once
// MovementAllowance: whether a position a client reports for its character could have been reached
// from the last one the host accepted. Travel time saved up since the last accepted move (at most
// PlayRules::kPositionBurstSeconds) pays for each move at the character's top speeds; a move that
// needs more is refused and costs nothing. So bunched updates pass, while the distance covered
// over any stretch of time stays within the top speeds plus one burst.
#include "platform/math/Vector3.h"

namespace quellan {

// Top speeds, metres per second, of a character in its current body state.
struct MovementLimits {
  float horizontal = 0;
  float up = 0;
  float down = 0;
};

class MovementAllowance {
 public:
  // Seconds the move from `from` to `to` takes at least; infinite when a limit is 0 and the move
  // needs it.
  static float TravelSeconds(const platform::Vector3& from, const platform::Vector3& to,
                             const MovementLimits& limits);

  // `now` in seconds, never decreasing. True (and the time is spent) when the move fits.
  bool Accept(const platform::Vector3& from, const platform::Vector3& to, float now,
              const MovementLimits& limits);
  // A fresh start at `now` with a full burst, after the host placed the character itself.
  void Restart(float now);

 private:
  float saved_ = 0;
  float last_ = 0;
  bool started_ = false;
};

}  // namespace quellan
