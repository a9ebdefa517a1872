/*
 * Fades Alpha over time and tells whether a subtree may be interacted with. FadeTo stores a target
 * and the time left, and OnFrame uses them up; a new FadeTo replaces a running fade and starts
 * from the current Alpha.
 */
#include "platform/ui/widgets/CanvasGroup.h"

#include <algorithm>

#include "platform/core/World.h"
#include "platform/math/Mathf.h"
#include "platform/scene/Registration.h"

namespace platform {

QUELLAN_REGISTER(CanvasGroup)

void CanvasGroup::Describe(TypeInfo<CanvasGroup>& t) {
  t.Field("Alpha", &CanvasGroup::Alpha);
  t.Field("Interactable", &CanvasGroup::Interactable);
  t.Field("BlocksRaycasts", &CanvasGroup::BlocksRaycasts);
  t.Method("FadeTo", &CanvasGroup::FadeTo);
}

void CanvasGroup::FadeTo(float alpha, float seconds) {
  fadeTarget_ = Mathf::Clamp01(alpha);
  if (seconds <= 0) {
    Alpha = fadeTarget_;
    fadeSeconds_ = 0;
  } else {
    fadeSeconds_ = seconds;
  }
}

void CanvasGroup::OnFrame() {
  if (fadeSeconds_ <= 0) return;
  const float dt = Object().OwnerWorld().Time().frameTime;
  // The last step lands exactly on the target and keeps the ratio below from passing 1.
  if (dt >= fadeSeconds_) {
    Alpha = fadeTarget_;
    fadeSeconds_ = 0;
    return;
  }
  // Dividing by the time left makes the fade linear: from 0 to 1 in 1 second with steps of 0.25,
  // Alpha goes to 0.25, then gains 0.75 * (0.25 / 0.75) to reach 0.5.
  Alpha += (fadeTarget_ - Alpha) * (dt / fadeSeconds_);
  fadeSeconds_ -= dt;
}

bool CanvasGroup::AllowsInteraction(const SceneObject& object) {
  for (const platform::Transform* t = &object.Transform(); t; t = t->Parent())
    if (const CanvasGroup* group = t->Object().Get<CanvasGroup>();
        group && group->Enabled() && !group->Interactable)
      return false;
  return true;
}

}  // namespace platform
