#pragma once
// A facility that lives in a World (physics, network, input, audio, rendering, UI). The World calls
// these at fixed points of its frame; see World::Step.
namespace platform {

class World;

class WorldService {
 public:
  virtual ~WorldService() = default;
  virtual void PollInput() {}
  virtual void DispatchNetwork() {}
  virtual void Simulate(float fixedStep) {}  // the simulation step, after OnPhysicsStep hooks
  virtual void AfterSimulate() {}            // contact callbacks
  virtual void Draw() {}                     // 3D view and retained-mode UI, before the GUI passes
  virtual void AfterGui() {}                 // present the frame
  virtual void FlushNetwork() {}
  virtual void LevelUnloading() {}  // before the level's objects are destroyed
  virtual void LevelLoaded() {}     // after a level's objects ran their creation hooks
  virtual void Shutdown() {}        // before the World destroys its objects
};

}  // namespace platform
