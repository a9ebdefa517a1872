#pragma once
// CanvasGroup: fades, disables or makes click-through a whole subtree. Alphas multiply down the
// tree; FadeTo moves Alpha over real seconds.
#include "platform/scene/Component.h"

namespace platform {

class CanvasGroup : public Component {
  QUELLAN_COMPONENT(CanvasGroup, Component)
  static void Describe(TypeInfo<CanvasGroup>& t);

  float Alpha = 1;
  bool Interactable = true;
  bool BlocksRaycasts = true;

  void FadeTo(float alpha, float seconds);
  bool IsFading() const { return fadeSeconds_ > 0; }
  void OnFrame() override;

  // False when an enabled group at or above the object turns interaction off.
  static bool AllowsInteraction(const SceneObject& object);

 private:
  float fadeTarget_ = 1;
  float fadeSeconds_ = 0;
};

}  // namespace platform
