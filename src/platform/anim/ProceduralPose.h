#pragma once
// Simple poses drawn from an animation state: a walk or run cycle swings legs and arms, an attack
// swings the right arm, idle breathes. Limbs are found by object name (LeftLeg, RightLeg, LeftArm,
// RightArm, Torso, Head) below the controller; each turns about its own origin, so a limb's origin
// should sit at its joint. Presentation only: the renderer applies these at draw time, transforms
// are never changed.
#include <string_view>

#include "platform/math/Quaternion.h"

namespace platform {

enum class PoseKind { None, Idle, Walk, Run, Attack };

struct PoseSample {
  PoseKind kind = PoseKind::None;
  float phase = 0;  // 0..1 through the state's cycle
};

struct ProceduralPoseState {
  PoseSample current;
  PoseSample previous;
  float blend = 1;  // weight of `current`; below 1 while a transition fades
};

class ProceduralPose {
 public:
  static PoseKind KindFromName(std::string_view name, bool& known);
  static bool IsLimb(std::string_view objectName);
  static Quaternion LimbRotation(const PoseSample& pose, std::string_view limb);
  static Quaternion LimbRotation(const ProceduralPoseState& state, std::string_view limb);
};

}  // namespace platform
