#pragma once

#include <cmath>
#include <limits>

namespace platform {

// Scalar helpers for gameplay code. Every angle is in degrees.
struct Mathf {
  static constexpr float kPi = 3.14159265358979323846f;
  static constexpr float kDeg2Rad = kPi / 180.0f;
  static constexpr float kRad2Deg = 180.0f / kPi;
  // Machine epsilon of float (the spacing of floats just above 1).
  static constexpr float kEpsilon = std::numeric_limits<float>::epsilon();
  static constexpr float kInfinity = std::numeric_limits<float>::infinity();

  static constexpr float Clamp(float value, float min, float max) {
    return value < min ? min : (value > max ? max : value);
  }
  static constexpr float Clamp01(float value) { return Clamp(value, 0.0f, 1.0f); }

  static constexpr float LerpUnclamped(float a, float b, float t) { return a + (b - a) * t; }
  static constexpr float Lerp(float a, float b, float t) { return LerpUnclamped(a, b, Clamp01(t)); }
  // Where value lies between a and b, clamped to [0, 1]; 0 when a == b.
  static constexpr float InverseLerp(float a, float b, float value) {
    return a != b ? Clamp01((value - a) / (b - a)) : 0.0f;
  }

  // 1 for values >= 0 (including -0), -1 otherwise.
  static constexpr float Sign(float value) { return value >= 0.0f ? 1.0f : -1.0f; }

  // Equal within float rounding: relative 1e-6, or 8 * kEpsilon absolute near zero.
  static bool Approximately(float a, float b) {
    const float largest = std::fmax(std::fabs(a), std::fabs(b));
    return std::fabs(b - a) < std::fmax(1e-6f * largest, kEpsilon * 8.0f);
  }

  // Wraps t into [0, length) for length > 0; never returns length itself.
  static float Repeat(float t, float length) {
    float wrapped = std::fmod(t, length);
    if (wrapped < 0.0f) wrapped += length;
    // A tiny negative remainder plus length can round up to length, which is the same as 0.
    return wrapped < length ? wrapped : 0.0f;
  }
  // Bounces t back and forth over [0, length].
  static float PingPong(float t, float length) {
    const float wrapped = Repeat(t, length * 2.0f);
    return length - std::fabs(wrapped - length);
  }

  // Shortest signed turn from current to target, in (-180, 180].
  static float DeltaAngle(float current, float target) {
    const float delta = Repeat(target - current, 360.0f);
    return delta > 180.0f ? delta - 360.0f : delta;
  }
  // Interpolates along the shortest turn; the result is not wrapped into [0, 360).
  static float LerpAngle(float a, float b, float t) { return a + DeltaAngle(a, b) * Clamp01(t); }

  // Steps current toward target by at most maxDelta without overshooting; a negative maxDelta moves away.
  static float MoveTowards(float current, float target, float maxDelta) {
    if (std::fabs(target - current) <= maxDelta) return target;
    return current + Sign(target - current) * maxDelta;
  }
  // MoveTowards along the shortest turn; the result is not wrapped into [0, 360).
  static float MoveTowardsAngle(float current, float target, float maxDelta);

  // Eases from `from` to `to` with zero slope at both ends as t goes over [0, 1] (t is clamped).
  static constexpr float SmoothStep(float from, float to, float t) {
    const float u = Clamp01(t);
    return LerpUnclamped(from, to, u * u * (3.0f - 2.0f * u));
  }

  // Critically damped approach to target that reaches it in roughly smoothTime seconds. velocity is
  // state the caller keeps between frames. It never passes target and its speed stays near or below
  // maxSpeed.
  static float SmoothDamp(float current, float target, float& velocity, float smoothTime, float deltaTime,
                          float maxSpeed = kInfinity);

  // Float-to-int conversions saturate at the int range and map NaN to 0 so they are never undefined.
  static int TruncateToInt(float value);  // toward zero
  static int RoundToInt(float value);     // nearest, halves to even
  static int FloorToInt(float value);
  static int CeilToInt(float value);
};

}  // namespace platform
