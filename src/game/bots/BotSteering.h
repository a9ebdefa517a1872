#pragma once
// BotSteering: the arithmetic of a bot's look and walk, kept apart from the input it feeds so a
// table can pin it. Angles are degrees; a positive yaw error means the goal lies to the right, a
// positive pitch error that it lies above the line of sight (a mouse moved right or up turns that way).
#include "platform/math/Vector2.h"
#include "platform/math/Vector3.h"

namespace quellan {

class BotSteering {
 public:
  // Signed horizontal angle from `forward` to `toGoal`, in (-180, 180]; 0 when either is vertical.
  static float YawError(const platform::Vector3& forward, const platform::Vector3& toGoal);
  // Signed vertical angle from `forward` to `toGoal`.
  static float PitchError(const platform::Vector3& forward, const platform::Vector3& toGoal);
  // Pointer pixels that close `gain` of both errors this frame, no turn faster than `maxDegrees`
  // on either axis; `degreesPerPixel` is how far one pixel turns the view.
  static platform::Vector2 LookPixels(float yawError, float pitchError, float degreesPerPixel, float gain,
                                      float maxDegrees);
  // Horizontal distance, the walk's measure (jumps and slopes do not count).
  static float FlatDistance(const platform::Vector3& a, const platform::Vector3& b);
};

}  // namespace quellan
