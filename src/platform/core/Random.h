#pragma once
// The current World's random source. Range(int a, int b) is uniform in [a, b) (a when b <= a);
// Range(float a, float b) uniform in [a, b]. Replayed effects use their own Rng(seed) instead.
#include "platform/math/Vector2.h"
#include "platform/math/Vector3.h"

namespace platform {

class Random {
 public:
  static int Range(int a, int b);
  static float Range(float a, float b);
  static float Value();
  static Vector3 InsideUnitSphere();
  static Vector2 InsideUnitCircle();
};

}  // namespace platform
