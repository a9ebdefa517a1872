#pragma once
// PanelInstance: one named panel (its object's name) of a panels manager. Opening shows it and
// sets its animation's "Open" bool; closing marks it closed and leaves hiding to the manager's
// delayed disable, which waits for Closed() when a close animation plays.
#include "platform/scene/Component.h"
#include "platform/scene/Ref.h"
#include "platform/scene/TypeInfo.h"

namespace platform {
class AnimationController;
}

namespace quellan {

class PanelInstance : public platform::Component {
  QUELLAN_COMPONENT(PanelInstance, platform::Component)
  static void Describe(platform::TypeInfo<PanelInstance>& t);

  platform::Ref<PanelInstance> PanelBefore;  // current when this one was opened
  platform::Ref<platform::AnimationController> runtimeAnim;
  bool isClosed = false;
  bool hasAnimator = false;

  void OnFirstRun() override;

  void OpenPanel(bool active);
  void Closed() { isClosed = true; }
  // An enabled animation controller plays the open and close.
  bool Animated() const;
};

}  // namespace quellan
