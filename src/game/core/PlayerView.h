#pragma once
// PlayerView: a character's choice between its first-person rig and the body others see. For the
// character this device plays, in first person, the body parts are hidden and the rig shown;
// otherwise the body shows and the rig is hidden unless in third person. Late every frame it also
// hands the rig the third-person flag and puts it at the motor preset's camera offset.
// State: presentation only.
#include <vector>

#include "platform/scene/Component.h"
#include "platform/scene/Ref.h"
#include "platform/scene/TypeInfo.h"

namespace platform {
class SceneObject;
class Transform;
}  // namespace platform

namespace quellan {

class CharacterSystem;
class FPSCamera;

class PlayerView : public platform::Component {
  QUELLAN_COMPONENT(PlayerView, platform::Component)
  static void Describe(platform::TypeInfo<PlayerView>& t);

  platform::Ref<quellan::FPSCamera> FPSCamera;
  std::vector<platform::Ref<platform::SceneObject>> PlayerObjects;  // the body others see
  platform::Ref<CharacterSystem> character;
  bool ThirdView = false;

  void OnCreate() override;
  void OnFirstRun() override;
  void OnLateFrame() override;

  void SwithView() { ThirdView = !ThirdView; }
  void SwithViewSide();
  // Shows (hide true) or hides every direct child of `trans`, then `trans` itself.
  static void Hide(platform::Transform& trans, bool hide);
  // This device plays the character (it is its own and the player manager's playing character).
  bool IsLocalPlayer() const;

 private:
  void ApplyVisibility();
};

}  // namespace quellan
