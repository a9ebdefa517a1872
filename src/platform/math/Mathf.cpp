/*
 * Covers angle stepping, a damped follow and the float-to-int conversions. Each conversion picks
 * its rounding first, then hands over to SaturateToInt, where the actual cast happens. Nothing
 * here keeps state: SmoothDamp's velocity lives with the caller and must be passed back on the
 * next step.
 */
#include "platform/math/Mathf.h"

#include <cmath>
#include <limits>

namespace platform {

namespace {

int SaturateToInt(float integral) {
  if (std::isnan(integral)) return 0;
  // 2^31 is exact in float; anything at or beyond it cannot be cast without undefined behaviour.
  if (integral >= 2147483648.0f) return std::numeric_limits<int>::max();
  if (integral <= -2147483648.0f) return std::numeric_limits<int>::min();
  return static_cast<int>(integral);
}

}  // namespace

float Mathf::MoveTowardsAngle(float current, float target, float maxDelta) {
  const float delta = DeltaAngle(current, target);
  // Returns target as given, not unwrapped: from 350 to 10 delta is 20, so maxDelta 30 gives 10
  // while maxDelta 5 gives 355. A negative maxDelta fails this test and reaches MoveTowards, which
  // steps away.
  if (-maxDelta < delta && delta < maxDelta) return target;
  return MoveTowards(current, current + delta, maxDelta);
}

float Mathf::SmoothDamp(float current, float target, float& velocity, float smoothTime, float deltaTime,
                        float maxSpeed) {
  smoothTime = std::fmax(0.0001f, smoothTime);
  const float omega = 2.0f / smoothTime;
  const float x = omega * deltaTime;
  // Cheap polynomial approximation of exp(-x), close enough for frame-sized steps.
  const float decay = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
  const float maxChange = maxSpeed * smoothTime;
  // Limiting the gap, not the velocity, is what holds the speed near maxSpeed; the spring then
  // pulls toward clampedTarget.
  const float change = Clamp(current - target, -maxChange, maxChange);
  const float clampedTarget = current - change;
  const float temp = (velocity + omega * change) * deltaTime;
  velocity = (velocity - omega * temp) * decay;
  float output = clampedTarget + (change + temp) * decay;
  // Positive when output lies beyond the real target as seen from current; the step then lands on
  // target and drops its velocity.
  if ((target - current) * (output - target) > 0.0f) {
    output = target;
    velocity = 0.0f;
  }
  return output;
}

int Mathf::TruncateToInt(float value) { return SaturateToInt(value); }

int Mathf::RoundToInt(float value) {
  const float floor = std::floor(value);
  // Exact: for |value| < 2^23 the fraction is representable, above that value is already integral.
  const float fraction = value - floor;
  float rounded = floor;
  if (fraction > 0.5f) {
    rounded = floor + 1.0f;
  } else if (fraction == 0.5f && std::fmod(floor, 2.0f) != 0.0f) {
    rounded = floor + 1.0f;
  } else if (std::isinf(value)) {
    rounded = value;
  }
  return SaturateToInt(rounded);
}

int Mathf::FloorToInt(float value) { return SaturateToInt(std::floor(value)); }

int Mathf::CeilToInt(float value) { return SaturateToInt(std::ceil(value)); }

}  // namespace platform
