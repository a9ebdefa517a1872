#pragma once

#include <cstdint>

#include "platform/math/Vector2.h"
#include "platform/math/Vector3.h"

namespace platform {

// Deterministic random numbers that replay identically on every platform and compiler, so a seed
// can be sent over the network or stored in a replay. The generator is xoshiro128** with its four
// 32-bit state words taken from two splitmix64 outputs (low word first) started at the 32-bit seed.
// No std:: distributions are used: their results differ between standard libraries.
class Rng {
 public:
  explicit Rng(uint32_t seed);
  // Seeded from std::random_device, for sources that never need replaying.
  static Rng FromEntropy();

  // Next raw 32-bit output.
  uint32_t NextUInt();
  // Uniform in [min, max): min + ((NextUInt() * (max - min)) >> 32) in 64-bit arithmetic, exact for
  // the whole int range. Returns min without drawing when max <= min.
  int Range(int min, int max);
  // Uniform in [min, max], both ends included: the top 24 bits of one draw, divided by 2^24 - 1,
  // scale the span. The result is clamped so rounding never leaves the bounds.
  float Range(float min, float max);
  // Range(0.0f, 1.0f).
  float Value();
  // Rejection-sampled from the [-1, 1] cube, so the number of draws per call varies.
  Vector3 InsideUnitSphere();
  Vector3 OnUnitSphere();
  Vector2 InsideUnitCircle();

 private:
  uint32_t state_[4];
};

}  // namespace platform
