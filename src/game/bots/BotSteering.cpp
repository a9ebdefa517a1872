/*
 * Turns directions into signed angle errors, and those errors into pointer movement for one frame.
 * The two error functions supply LookPixels, and no state is kept between calls.
 */
#include "game/bots/BotSteering.h"

#include <algorithm>
#include <cmath>

namespace quellan {

namespace {

constexpr float kDegrees = 57.2957795f;

float Clamp(float value, float limit) { return std::clamp(value, -limit, limit); }

}  // namespace

float BotSteering::YawError(const platform::Vector3& forward, const platform::Vector3& toGoal) {
  if ((forward.x == 0 && forward.z == 0) || (toGoal.x == 0 && toGoal.z == 0)) return 0;
  const float from = std::atan2(forward.x, forward.z);
  const float to = std::atan2(toGoal.x, toGoal.z);
  // Headings of 170 and -170 differ by -340 here, which the loops bring to 20, the short way
  // round.
  float error = (to - from) * kDegrees;
  while (error > 180) error -= 360;
  while (error <= -180) error += 360;
  return error;
}

float BotSteering::PitchError(const platform::Vector3& forward, const platform::Vector3& toGoal) {
  const float from = std::atan2(forward.y, std::hypot(forward.x, forward.z));
  const float to = std::atan2(toGoal.y, std::hypot(toGoal.x, toGoal.z));
  return (to - from) * kDegrees;
}

platform::Vector2 BotSteering::LookPixels(float yawError, float pitchError, float degreesPerPixel, float gain,
                                          float maxDegrees) {
  if (degreesPerPixel <= 0) return platform::Vector2::Zero();
  // An error of 30 with gain 0.5 and limit 10 gives 15, cut to 10, which at 1.5 degrees per pixel
  // is 6.7 pixels.
  return {Clamp(yawError * gain, maxDegrees) / degreesPerPixel,
          Clamp(pitchError * gain, maxDegrees) / degreesPerPixel};
}

float BotSteering::FlatDistance(const platform::Vector3& a, const platform::Vector3& b) {
  return std::hypot(a.x - b.x, a.z - b.z);
}

}  // namespace quellan
