#pragma once
// AfterDeadHUD: the "Afterdead" panel's logic. With automatic respawn it counts down in SpawnText
// and hides the respawn button; without, it shows the button, which respawns the playing
// character anywhere and hides the panel.
// State: presentation only.
#include "platform/scene/Component.h"
#include "platform/scene/Ref.h"
#include "platform/scene/TypeInfo.h"

namespace platform {
class Text;
}

namespace quellan {

class AfterDeadHUD : public platform::Component {
  QUELLAN_COMPONENT(AfterDeadHUD, platform::Component)
  static void Describe(platform::TypeInfo<AfterDeadHUD>& t);

  platform::Ref<platform::Text> SpawnText;
  platform::Ref<platform::SceneObject> SpawnButton;

  void OnFrame() override;
  void ReSpawn();
};

}  // namespace quellan
