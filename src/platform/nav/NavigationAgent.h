#pragma once
// NavigationAgent: walks its object over the NavigationMesh toward a destination. Each frame (in
// OnFrame, so only where the component is enabled: the peer that runs the agent) it steers along the
// path's corners, accelerates up to Speed, turns at AngularSpeed, brakes to stop within
// StoppingDistance of the end and keeps clear of other agents; it sets the transform's position
// (on the mesh, raised by BaseOffset) and yaw. A destination off the reachable mesh yields a Partial
// path to the nearest reachable point. Moving the transform from outside re-places the agent there.
// With a StepInterval it steps only that often, by all the time gone since its last step: an agent no
// one watches closely walks the same way for a fraction of the cost.
#include <cstdint>
#include <vector>

#include "platform/math/Vector3.h"
#include "platform/nav/NavigationMesh.h"
#include "platform/scene/Component.h"

namespace platform {

class NavigationAgent : public Component {
  QUELLAN_COMPONENT(NavigationAgent, Component)
  static void Describe(TypeInfo<NavigationAgent>& t);

  float Speed = 3.5f;
  float AngularSpeed = 120;  // degrees per second
  float Acceleration = 8;
  float StoppingDistance = 0;
  bool AutoBraking = true;
  float Radius = 0.5f;  // for keeping clear of other agents
  float BaseOffset = 0;
  int AvoidancePriority = 50;  // lower numbers are more important: others step aside for them
  float StepInterval = 0;      // seconds between steps; 0 steps every frame

  void OnEnabled() override;
  void OnDisabled() override;
  void OnFrame() override;

  // False when the destination is nowhere near the mesh (the old path is kept then).
  bool SetDestination(const Vector3& destination);
  Vector3 Destination() const { return destination_; }
  void Stop() { stopped_ = true; }
  void Resume() { stopped_ = false; }
  bool IsStopped() const { return stopped_; }
  void SetStopped(bool stopped) { stopped_ = stopped; }
  void ResetPath();
  bool HasPath() const { return !path_.empty(); }
  PathStatus Status() const { return status_; }
  // Along the path's corners; infinity when there is no path.
  float RemainingDistance() const;
  // Moves to a point on the mesh at once, keeping the destination. False when off the mesh.
  bool Warp(const Vector3& position);
  Vector3 Velocity() const { return velocity_; }
  bool IsOnMesh() const { return polygon_ != 0; }
  // The path's next corners from the agent's position (at most `count`).
  std::vector<Vector3> Corners(int count = 32) const;

 private:
  bool Plan();
  bool Anchor(const Vector3& position);
  void Steer(float seconds);
  Vector3 Separation() const;

  Vector3 destination_;
  Vector3 target_;  // the end of the path actually planned
  Vector3 position_;
  Vector3 velocity_;
  std::vector<uint32_t> path_;  // polygon corridor, the agent's polygon first
  uint32_t polygon_ = 0;
  uint64_t writtenPoseVersion_ = 0;
  float unstepped_ = 0;  // frame time gone since the last step
  PathStatus status_ = PathStatus::Invalid;
  bool hasDestination_ = false;
  bool stopped_ = false;
};

}  // namespace platform
