/*
 * Copies touch input into the FPSController of whichever character is playing. That character is
 * looked up again on each frame and each view switch instead of being stored, so a change of
 * character needs no notice here. The control list gathered on the first run is what SetVisible
 * later shows or hides as the lookup succeeds or fails.
 */
#include "game/characters/MobileController.h"

#include "game/characters/CharacterSystem.h"
#include "game/characters/FPSController.h"
#include "game/characters/FPSInputController.h"
#include "game/characters/MouseLock.h"
#include "game/core/PlayerManager.h"
#include "game/core/Quellan.h"
#include "platform/input/Input.h"
#include "platform/scene/Registration.h"
#include "platform/scene/SceneObject.h"

namespace quellan {

QUELLAN_REGISTER(MobileController)

void MobileController::Describe(platform::TypeInfo<MobileController>& t) {
  t.Field("controls", &MobileController::controls);
  t.Method("SwithView", &MobileController::SwithView);
  t.Method("SwithSideView", &MobileController::SwithSideView);
  t.Method("SetVisible", &MobileController::SetVisible);
}

void MobileController::OnFirstRun() {
  // A list set beforehand is kept; the panel's children are used only when it is empty.
  if (!controls.empty()) return;
  for (platform::Transform* child : Transform().Children()) controls.emplace_back(&child->Object());
}

namespace {

CharacterSystem* PlayingCharacterOf(platform::World& world) {
  const PlayerManager* manager = Quellan::Of(world).playerManager.Get();
  return manager ? manager->PlayingCharacter.Get() : nullptr;
}

}  // namespace

FPSController* MobileController::PlayingController() const {
  CharacterSystem* character = PlayingCharacterOf(Object().OwnerWorld());
  return character ? character->Object().Get<FPSController>() : nullptr;
}

void MobileController::OnFrame() {
  using platform::Input;
  CharacterSystem* character = PlayingCharacterOf(Object().OwnerWorld());
  if (!character) {
    SetVisible(false);
    return;
  }
  SetVisible(true);
  // Left enabled, the keyboard front-end would write look input and triggers to the same
  // controller in the same frame.
  if (auto* keyboard = character->Object().Get<FPSInputController>()) keyboard->SetEnabled(false);
  FPSController* fps = character->Object().Get<FPSController>();
  if (!fps) return;
  MouseLock::SetMobileControl(true);
  // Repeated every frame, so a lock the keyboard front-end took before it was switched off is
  // released.
  MouseLock::SetMouseLocked(false);
  fps->MoveCommand(platform::Vector3(Input::GetAxis("Horizontal"), 0, Input::GetAxis("Vertical")),
                   Input::GetButton("Jump"));
  fps->mouseDirection = platform::Vector2(Input::GetAxis("Touch X"), Input::GetAxis("Touch Y"));
  // Trigger1 gets the held state, so false reaches it on each frame without a touch, while
  // Trigger2 gets true only on the frame of the press.
  fps->Trigger1(Input::GetButton("Touch Fire1"));
  fps->Trigger2(Input::GetButtonDown("Fire2"));
  if (Input::GetButtonDown("Fire3")) fps->Interactive();
  if (Input::GetButtonDown("Submit")) fps->Reload();
}

void MobileController::SwithView() {
  if (FPSController* fps = PlayingController()) fps->SwithView();
}

void MobileController::SwithSideView() {
  if (FPSController* fps = PlayingController()) fps->SwithSideView();
}

void MobileController::SetVisible(bool visible) {
  // Only objects whose own active flag differs are touched, which keeps the call from OnFrame
  // cheap; references that no longer resolve are skipped.
  for (auto& control : controls)
    if (platform::SceneObject* object = control.Get(); object && object->ActiveSelf() != visible)
      object->SetActive(visible);
}

}  // namespace quellan
