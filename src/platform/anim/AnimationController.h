#pragma once
// AnimationController: a state machine of named states with float, int, bool and trigger
// parameters, transitions on conditions or exit times, and clip events that run a named handler on
// this object at a time into a state: every event crossed since the last update fires, in time
// order, however far a frame skips. It advances in OnLateFrame, so parameters set in OnFrame act in
// the same frame, and OnPose hooks (the inverse-kinematics pass) see the new state and may turn the
// bones (descendant transforms, Bone("UpperChest")). The client draws the state's procedural pose.
//
// The data (parameters, states, transitions) is template data; the rest is runtime state.
#include <string>
#include <string_view>
#include <vector>

#include "platform/anim/AnimationData.h"
#include "platform/anim/ProceduralPose.h"
#include "platform/scene/Component.h"

namespace platform {

enum class AnimationParameterKind { Float, Int, Bool, Trigger };

class AnimationController : public Component {
  QUELLAN_COMPONENT(AnimationController, Component)
  static void Describe(TypeInfo<AnimationController>& t);

  std::vector<AnimationParameter> Parameters;
  std::vector<AnimationState> States;
  std::vector<AnimationTransition> Transitions;
  std::string DefaultState;  // "" for the first state
  float Speed = 1;

  void SetFloat(const std::string& name, float value);
  float GetFloat(const std::string& name) const;
  void SetInteger(const std::string& name, int value);
  int GetInteger(const std::string& name) const;
  void SetBool(const std::string& name, bool value);
  bool GetBool(const std::string& name) const;
  void SetTrigger(const std::string& name);
  void ResetTrigger(const std::string& name);
  bool HasParameter(const std::string& name) const;

  // Jumps to a state (no events before `normalizedTime` fire); false when there is no such state.
  bool Play(const std::string& state, float normalizedTime = 0);
  const std::string& CurrentState() const;
  bool IsInState(std::string_view state) const { return CurrentState() == state; }
  float NormalizedTime() const;  // cycles into the current state (1.5: half way through the second)
  // Advances by `seconds` (scaled by the speeds); OnLateFrame calls it with the frame time.
  void Update(float seconds);
  // Rebuilds the machine after code changed Parameters, States or Transitions; values reset.
  void Rebuild();

  ProceduralPoseState Pose() const;
  // A descendant transform by name (the first in depth-first order), or null.
  platform::Transform* Bone(std::string_view name) const;

  void OnCreate() override;
  void OnLateFrame() override;

 private:
  struct Value {
    std::string name;
    AnimationParameterKind kind;
    float value;
  };
  Value* Find(std::string_view name, AnimationParameterKind kind, bool report);
  const Value* Find(std::string_view name, AnimationParameterKind kind, bool report) const;
  int StateIndex(std::string_view name) const;
  void Enter(int state, float seconds, float blendDuration);
  void FireEvents(double from, double to);
  bool ConditionHolds(const AnimationCondition& condition) const;
  bool TryTransition();

  std::vector<Value> values_;
  std::vector<PoseKind> poses_;  // per state
  int state_ = -1;
  double time_ = 0;  // seconds into the current state, not wrapped
  PoseSample previousPose_;
  float blendElapsed_ = 0, blendDuration_ = 0;
  mutable std::vector<std::string> reported_;
};

}  // namespace platform
