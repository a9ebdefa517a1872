/*
 * Each pose step reads the animator's state and progress, turns them into an open fraction and
 * sets the leaf's local rotation from it.
 */
#include "game/world/DoorSwing.h"

#include <algorithm>

#include "platform/anim/AnimationController.h"
#include "platform/math/Vector3.h"
#include "platform/scene/Registration.h"
#include "platform/scene/Transform.h"

namespace quellan {

QUELLAN_REGISTER(DoorSwing)

void DoorSwing::Describe(platform::TypeInfo<DoorSwing>& t) {
  t.Field("animator", &DoorSwing::animator);
  t.Field("OpenAngle", &DoorSwing::OpenAngle);
}

void DoorSwing::OnCreate() {
  if (!animator) animator = GetInParent<platform::AnimationController>();
  // The leaf must stand closed when created, as every later angle is measured from this rotation.
  closedRotation_ = Transform().LocalRotation();
}

float DoorSwing::OpenFraction(std::string_view state, float normalizedTime) {
  const float swung = std::clamp(normalizedTime, 0.0f, 1.0f);
  if (state == "Open") return 1;
  if (state == "Opening") return swung;
  // With OpenAngle 90, a quarter of the way through closing gives 0.75, or 67.5 degrees.
  if (state == "Closing") return 1 - swung;
  return 0;
}

void DoorSwing::OnPose() {
  const platform::AnimationController* animation = animator.Get();
  if (!animation) return;
  const float angle = OpenAngle * OpenFraction(animation->CurrentState(), animation->NormalizedTime());
  Transform().SetLocalRotation(closedRotation_ *
                               platform::Quaternion::AngleAxis(angle, platform::Vector3::Up()));
}

}  // namespace quellan
