#pragma once
// MobileController: the touch front-end of the first-person controls, on the on-screen control
// panel. While the local player has a playing character it shows the controls, switches that
// character's keyboard front-end off and drives its FPSController from the touch joystick ("Horizontal",
// "Vertical"), the look area ("Touch X", "Touch Y") and the touch buttons ("Jump", "Touch Fire1",
// "Fire2", "Fire3" uses, "Submit" reloads); without one it hides the controls.
// State: presentation only.
#include <vector>

#include "platform/scene/Component.h"
#include "platform/scene/Ref.h"
#include "platform/scene/TypeInfo.h"

namespace platform {
class SceneObject;
}

namespace quellan {

class FPSController;

class MobileController : public platform::Component {
  QUELLAN_COMPONENT(MobileController, platform::Component)
  static void Describe(platform::TypeInfo<MobileController>& t);

  std::vector<platform::Ref<platform::SceneObject>> controls;

  void OnFirstRun() override;
  void OnFrame() override;

  void SwithView();
  void SwithSideView();
  void SetVisible(bool visible);

 private:
  FPSController* PlayingController() const;
};

}  // namespace quellan
