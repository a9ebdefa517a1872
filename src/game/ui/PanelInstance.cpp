/*
 * Switches one panel between open and closed, going through its animation controller when an
 * enabled one exists and straight to the object's active flag otherwise. OpenPanel records the new
 * state in isClosed before anything else, and the manager's delayed disable reads that flag.
 */
#include "game/ui/PanelInstance.h"

#include "platform/anim/AnimationController.h"
#include "platform/scene/Registration.h"
#include "platform/scene/SceneObject.h"

namespace quellan {

QUELLAN_REGISTER(PanelInstance)

void PanelInstance::Describe(platform::TypeInfo<PanelInstance>& t) {
  t.Field("PanelBefore", &PanelInstance::PanelBefore);
  t.Field("isClosed", &PanelInstance::isClosed);
  t.Field("hasAnimator", &PanelInstance::hasAnimator);
  t.Method("OpenPanel", &PanelInstance::OpenPanel);
  t.Method("Closed", &PanelInstance::Closed);
}

void PanelInstance::OnFirstRun() {
  runtimeAnim = Object().Get<platform::AnimationController>();
  hasAnimator = static_cast<bool>(runtimeAnim);
}

bool PanelInstance::Animated() const {
  const platform::AnimationController* animator = runtimeAnim.Get();
  // Covers calls that come before OnFirstRun has filled runtimeAnim, such as a manager opening its
  // first page in OnCreate.
  if (!animator) animator = Object().Get<platform::AnimationController>();
  return animator && animator->Enabled();
}

void PanelInstance::OpenPanel(bool active) {
  isClosed = !active;
  const bool animated = Animated();
  // Without a close animation nothing waits to be seen: the panel goes at once.
  if (active || !animated) Object().SetActive(active);
  if (!animated) return;
  // Animated() has just found a controller by the same two steps, so the pointer is used without a
  // null check.
  platform::AnimationController* animator = runtimeAnim.Get();
  if (!animator) animator = Object().Get<platform::AnimationController>();
  animator->SetBool("Open", active);
}

}  // namespace quellan
