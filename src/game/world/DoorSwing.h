#pragma once
// DoorSwing: turns a door leaf about its hinge (this object's origin, the up axis) as the door's
// animator plays: 0 in "Closed", OpenAngle in "Open", and the swing in between through "Opening"
// and "Closing" (their state lengths are the swing times). The leaf's colliders turn with it, so a
// closed door blocks the way on every peer. Designer-set: animator (found above when not set),
// OpenAngle (degrees; negative swings the other way). Presentation and collision only.
#include <string_view>

#include "platform/math/Quaternion.h"
#include "platform/scene/Component.h"
#include "platform/scene/Ref.h"
#include "platform/scene/TypeInfo.h"

namespace platform {
class AnimationController;
}

namespace quellan {

class DoorSwing : public platform::Component {
  QUELLAN_COMPONENT(DoorSwing, platform::Component)
  static void Describe(platform::TypeInfo<DoorSwing>& t);

  platform::Ref<platform::AnimationController> animator;
  float OpenAngle = 90;

  void OnCreate() override;
  void OnPose() override;

  // How far open (0..1) a door is in `state` at `normalizedTime` into it.
  static float OpenFraction(std::string_view state, float normalizedTime);

 private:
  platform::Quaternion closedRotation_;
};

}  // namespace quellan
