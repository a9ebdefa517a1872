#include "platform/math/Rng.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <random>

#include "platform/math/Vector2.h"
#include "platform/math/Vector3.h"

namespace platform {

namespace {

uint64_t SplitMix64(uint64_t& state) {
  state += 0x9E3779B97F4A7C15ull;
  uint64_t z = state;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

// Top 24 bits over 2^24 - 1: every value is exact in float and the top draw is exactly 1.
float UnitInclusive(uint32_t bits) { return static_cast<float>(bits >> 8) / 16777215.0f; }

}  // namespace

Rng::Rng(uint32_t seed) {
  // The splitmix64 mixer maps only 0 to 0, and seed + its increment is never 0 for a 32-bit seed, so
  // the first output (and with it the state) is never all zero, which xoshiro cannot leave.
  uint64_t seeder = seed;
  const uint64_t first = SplitMix64(seeder);
  const uint64_t second = SplitMix64(seeder);
  state_[0] = static_cast<uint32_t>(first);
  state_[1] = static_cast<uint32_t>(first >> 32);
  state_[2] = static_cast<uint32_t>(second);
  state_[3] = static_cast<uint32_t>(second >> 32);
}

Rng Rng::FromEntropy() {
  std::random_device device;
  return Rng(device());
}

uint32_t Rng::NextUInt() {
  const uint32_t result = std::rotl(state_[1] * 5u, 7) * 9u;
  const uint32_t t = state_[1] << 9;
  state_[2] ^= state_[0];
  state_[3] ^= state_[1];
  state_[1] ^= state_[2];
  state_[0] ^= state_[3];
  state_[2] ^= t;
  state_[3] = std::rotl(state_[3], 11);
  return result;
}

int Rng::Range(int min, int max) {
  if (max <= min) return min;
  const uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(max) - static_cast<int64_t>(min));
  const uint64_t offset = (static_cast<uint64_t>(NextUInt()) * span) >> 32;
  return static_cast<int>(static_cast<int64_t>(min) + static_cast<int64_t>(offset));
}

float Rng::Range(float min, float max) {
  const float value = min + (max - min) * UnitInclusive(NextUInt());
  return std::clamp(value, std::min(min, max), std::max(min, max));
}

float Rng::Value() { return UnitInclusive(NextUInt()); }

Vector3 Rng::InsideUnitSphere() {
  for (;;) {
    // One statement per draw: C++ leaves the evaluation order of constructor arguments open.
    const float x = Range(-1.0f, 1.0f);
    const float y = Range(-1.0f, 1.0f);
    const float z = Range(-1.0f, 1.0f);
    const Vector3 point(x, y, z);
    if (point.SqrMagnitude() <= 1.0f) return point;
  }
}

Vector3 Rng::OnUnitSphere() {
  for (;;) {
    const Vector3 point = InsideUnitSphere();
    // Points very near the centre have too little precision left to give a good direction.
    const float sqrMagnitude = point.SqrMagnitude();
    if (sqrMagnitude > 1e-6f) return point / std::sqrt(sqrMagnitude);
  }
}

Vector2 Rng::InsideUnitCircle() {
  for (;;) {
    const float x = Range(-1.0f, 1.0f);
    const float y = Range(-1.0f, 1.0f);
    const Vector2 point(x, y);
    if (point.SqrMagnitude() <= 1.0f) return point;
  }
}

}  // namespace platform
