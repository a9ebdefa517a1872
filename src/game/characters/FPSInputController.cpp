#include "game/characters/FPSInputController.h"

#include "game/characters/CharacterSystem.h"
#include "game/characters/FPSController.h"
#include "game/characters/MouseLock.h"
#include "game/core/PlayerView.h"
#include "platform/input/Input.h"
#include "platform/scene/Registration.h"
#include "platform/scene/SceneObject.h"

namespace quellan {

QUELLAN_REGISTER(FPSInputController)

void FPSInputController::Describe(platform::net::NetTypeInfo<FPSInputController>& t) {
  t.Field("controller", &FPSInputController::controller);
}

void FPSInputController::OnFirstRun() {
  if (!controller) controller = Object().Get<FPSController>();
}

bool FPSInputController::IsLocalPlayer() const {
  const PlayerView* view = Object().Get<PlayerView>();
  if (view) return view->IsLocalPlayer();
  const CharacterSystem* character = Object().Get<CharacterSystem>();
  return character && character->IsMine;
}

void FPSInputController::OnFrame() {
  using platform::Input;
  // Keys and gamepad buttons come by name from content/input.json: Crouch (C), Sprint (left Shift),
  // Use (F; it will also leave a vehicle once seats exist), View (V), ViewSide (B), Reload (R).
  FPSController* fps = controller.Get();
  if (!fps || !IsLocalPlayer()) return;
  // The pointer is taken when the local player's controls first run, not on every peer's copy.
  if (!locked_) {
    locked_ = true;
    MouseLock::SetMouseLocked(true);
  }
  fps->MoveCommand(platform::Vector3(Input::GetAxis("Horizontal"), 0, Input::GetAxis("Vertical")),
                   Input::GetButton("Jump"));
  if (Input::GetButtonDown("Crouch")) fps->Sit();
  if (CharacterSystem* character = fps->character.Get()) character->Sprint = Input::GetButton("Sprint");
  if (MouseLock::MouseLocked()) {
    fps->Aim(platform::Vector2(Input::GetAxis("Mouse X"), Input::GetAxis("Mouse Y")));
    fps->Trigger1(Input::GetButton("Fire1"));
    fps->Trigger2(Input::GetButtonDown("Fire2"));
  } else {
    fps->Aim(platform::Vector2::Zero());
  }
  if (Input::GetButtonDown("Use")) fps->Interactive();
  if (Input::GetButtonDown("View")) fps->SwithView();
  if (Input::GetButtonDown("ViewSide")) fps->SwithSideView();
  if (Input::GetButtonDown("Reload")) fps->Reload();
}

}  // namespace quellan
