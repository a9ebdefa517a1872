/*
 * Answers the static clock and random calls from the state of whichever World is current at the
 * call, so the same call can give different results in two Worlds.
 */
#include "platform/core/Clock.h"

#include "platform/core/Random.h"
#include "platform/core/World.h"

namespace platform {

float Clock::Now() { return World::Current().Time().now; }
float Clock::FrameTime() {
  const ClockState& clock = World::Current().Time();
  // With the default step this gives 0.02 during physics, whatever the frame took.
  return clock.inPhysicsStep ? clock.fixedStep : clock.frameTime;
}
float Clock::FixedStep() { return World::Current().Time().fixedStep; }
float Clock::SinceLevelLoad() {
  const ClockState& clock = World::Current().Time();
  // Loaded at 10 and now 12.5 gives 2.5 seconds.
  return clock.now - clock.levelLoadedAt;
}
float Clock::RealTime() { return World::Current().Time().realTime; }
int Clock::FrameCount() { return World::Current().Time().frameCount; }

int Random::Range(int a, int b) { return World::Current().RandomSource().Range(a, b); }
float Random::Range(float a, float b) { return World::Current().RandomSource().Range(a, b); }
float Random::Value() { return World::Current().RandomSource().Value(); }
Vector3 Random::InsideUnitSphere() { return World::Current().RandomSource().InsideUnitSphere(); }
Vector2 Random::InsideUnitCircle() { return World::Current().RandomSource().InsideUnitCircle(); }

}  // namespace platform
