#pragma once
// The clock of the current World, in seconds. Inside OnPhysicsStep the frame time reads as the fixed
// step. Apps advance it with real time; tests with fixed frames.
namespace platform {

struct ClockState {
  float now = 0;
  float frameTime = 0;
  float fixedStep = 0.02f;
  float levelLoadedAt = 0;
  float realTime = 0;
  int frameCount = 0;
  bool inPhysicsStep = false;
};

class Clock {
 public:
  static float Now();
  static float FrameTime();
  static float FixedStep();
  static float SinceLevelLoad();
  static float RealTime();
  static int FrameCount();
};

}  // namespace platform
