#pragma once
// The records an AnimationController is made of, as template data lists them:
//   "Parameters": [{"Name": "Open", "Kind": "Bool"}],
//   "States": [{"Name": "Close", "Length": 0.5, "Loop": false, "Events": [{"Time": 0.5, "Handler":
//   "Closed"}]}], "Transitions": [{"From": "Open", "To": "Close", "Conditions": [{"Parameter": "Open",
//   "Mode": "IfNot"}]}]
// Kinds: Float, Int, Bool, Trigger. Modes: If, IfNot, Greater, Less, Equals, NotEqual. "From": "Any"
// (or "") leaves from every state. Poses: None, Idle, Walk, Run, Attack.
#include <string>
#include <vector>

#include "platform/scene/ValueType.h"

namespace platform {

struct AnimationParameter {
  std::string Name;
  std::string Kind = "Float";
  float Default = 0;  // bools and triggers: non-zero is set
  static void Describe(RecordInfo<AnimationParameter>& r);
};

struct AnimationEvent {
  float Time = 0;  // seconds into the state
  std::string Handler;
  std::string Argument;  // sent as a text argument when not empty
  static void Describe(RecordInfo<AnimationEvent>& r);
};

struct AnimationState {
  std::string Name;
  float Length = 1;  // seconds of one cycle
  bool Loop = true;
  float Speed = 1;
  std::string SpeedParameter;  // a float parameter that multiplies the speed
  std::string Pose = "None";   // the procedural pose the client shows in this state
  std::vector<AnimationEvent> Events;
  static void Describe(RecordInfo<AnimationState>& r);
};

struct AnimationCondition {
  std::string Parameter;
  std::string Mode = "If";
  float Threshold = 0;
  static void Describe(RecordInfo<AnimationCondition>& r);
};

struct AnimationTransition {
  std::string From;  // "" or "Any": from every state
  std::string To;
  std::vector<AnimationCondition> Conditions;
  float ExitTime = -1;  // normalised state time that must be reached; negative: none
  float Duration = 0;   // seconds the pose blends over (the state changes at once)
  bool CanTransitionToSelf = false;
  static void Describe(RecordInfo<AnimationTransition>& r);
};

}  // namespace platform
