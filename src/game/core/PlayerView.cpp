/*
 * Decides each late frame whether a character is seen from its own eyes or as a body, by switching
 * the camera rig and the PlayerObjects on or off. The choice is recomputed from ThirdView, the
 * rig's zoom state and the locally played character, so changing one of these needs no further
 * call. The rig then receives the view flag and the camera offset of the current movement preset.
 */
#include "game/core/PlayerView.h"

#include "game/characters/CharacterMotor.h"
#include "game/characters/CharacterSystem.h"
#include "game/characters/FPSCamera.h"
#include "game/core/PlayerManager.h"
#include "game/core/Quellan.h"
#include "platform/scene/Registration.h"
#include "platform/scene/SceneObject.h"

namespace quellan {

QUELLAN_REGISTER(PlayerView)

void PlayerView::Describe(platform::TypeInfo<PlayerView>& t) {
  t.Field("FPSCamera", &PlayerView::FPSCamera);
  t.Field("PlayerObjects", &PlayerView::PlayerObjects);
  t.Field("character", &PlayerView::character);
  t.Field("ThirdView", &PlayerView::ThirdView);
  t.Method("SwithView", &PlayerView::SwithView);
  t.Method("SwithViewSide", &PlayerView::SwithViewSide);
  t.Method("IsLocalPlayer", &PlayerView::IsLocalPlayer);
}

void PlayerView::OnCreate() {
  character = Object().Get<CharacterSystem>();
  // Inactive children are searched too, because ApplyVisibility switches the rig's object off for
  // characters not played here.
  FPSCamera = Object().GetInChildren<quellan::FPSCamera>(/*includeInactive*/ true);
}

void PlayerView::OnFirstRun() { ApplyVisibility(); }

void PlayerView::OnLateFrame() {
  ApplyVisibility();
  quellan::FPSCamera* rig = FPSCamera.Get();
  if (!rig) return;
  rig->IsThirdView = ThirdView;
  const CharacterSystem* self = character.Get();
  const CharacterMotor* motor = self ? self->Motor.Get() : nullptr;
  // An index outside the presets leaves the rig at its last offset.
  if (motor && motor->MovementIndex >= 0 &&
      motor->MovementIndex < static_cast<int>(motor->MotorPreset.size()))
    rig->Transform().SetLocalPosition(
        motor->MotorPreset[static_cast<size_t>(motor->MovementIndex)].FPSCamOffset);
}

// IsMine alone is not enough: the character must also be the one the player manager currently has
// as PlayingCharacter.
bool PlayerView::IsLocalPlayer() const {
  const CharacterSystem* self = character.Get();
  if (!self || !self->IsMine) return false;
  const PlayerManager* manager = Quellan::Of(Object().OwnerWorld()).playerManager.Get();
  return manager && manager->PlayingCharacter.Get() == self;
}

void PlayerView::ApplyVisibility() {
  // A dead character stays as its death left it: the rig's camera and ears off, so the spectator
  // camera alone sees and hears.
  if (const CharacterSystem* self = character.Get(); self && !self->IsAlive) return;
  quellan::FPSCamera* rig = FPSCamera.Get();
  // Scoping with hideWhenScoping set hides the body even in third person.
  if (IsLocalPlayer() && (!ThirdView || (rig && rig->zooming && rig->hideWhenScoping))) {
    for (auto& part : PlayerObjects)
      if (platform::SceneObject* object = part.Get()) object->SetActive(false);
    // Switched on after the parts, so the rig ends up active even if PlayerObjects lists it.
    if (rig) rig->Object().SetActive(true);
    return;
  }
  if (!ThirdView && rig) rig->Object().SetActive(false);
  for (auto& part : PlayerObjects)
    if (platform::SceneObject* object = part.Get()) object->SetActive(true);
}

void PlayerView::SwithViewSide() {
  if (quellan::FPSCamera* rig = FPSCamera.Get()) rig->ThirdViewInvert = -rig->ThirdViewInvert;
}

void PlayerView::Hide(platform::Transform& trans, bool hide) {
  for (platform::Transform* child : trans.Children()) child->Object().SetActive(hide);
  trans.Object().SetActive(hide);
}

}  // namespace quellan
