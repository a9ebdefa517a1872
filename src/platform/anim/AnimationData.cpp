/*
 * Ties the members of each animation record to the text keys that template data uses. The keys are
 * part of the data format, so changing one means changing the templates with it. States and
 * transitions hold lists of the other records, which are described here in the same way.
 */
#include "platform/anim/AnimationData.h"

namespace platform {

void AnimationParameter::Describe(RecordInfo<AnimationParameter>& r) {
  r.Field("Name", &AnimationParameter::Name);
  // Stays text here; the controller's Rebuild turns it into an enum value and drops parameters
  // with an unknown kind.
  r.Field("Kind", &AnimationParameter::Kind);
  r.Field("Default", &AnimationParameter::Default);
}

void AnimationEvent::Describe(RecordInfo<AnimationEvent>& r) {
  r.Field("Time", &AnimationEvent::Time);
  r.Field("Handler", &AnimationEvent::Handler);
  r.Field("Argument", &AnimationEvent::Argument);
}

void AnimationState::Describe(RecordInfo<AnimationState>& r) {
  r.Field("Name", &AnimationState::Name);
  r.Field("Length", &AnimationState::Length);
  r.Field("Loop", &AnimationState::Loop);
  r.Field("Speed", &AnimationState::Speed);
  r.Field("SpeedParameter", &AnimationState::SpeedParameter);
  r.Field("Pose", &AnimationState::Pose);
  r.Field("Events", &AnimationState::Events);
}

void AnimationCondition::Describe(RecordInfo<AnimationCondition>& r) {
  r.Field("Parameter", &AnimationCondition::Parameter);
  // Compared by exact spelling each time the condition is tested.
  r.Field("Mode", &AnimationCondition::Mode);
  r.Field("Threshold", &AnimationCondition::Threshold);
}

void AnimationTransition::Describe(RecordInfo<AnimationTransition>& r) {
  r.Field("From", &AnimationTransition::From);
  r.Field("To", &AnimationTransition::To);
  r.Field("Conditions", &AnimationTransition::Conditions);
  r.Field("ExitTime", &AnimationTransition::ExitTime);
  r.Field("Duration", &AnimationTransition::Duration);
  r.Field("CanTransitionToSelf", &AnimationTransition::CanTransitionToSelf);
}

}  // namespace platform
