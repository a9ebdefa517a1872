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
  using platform::KeyCode;
  FPSController* fps = controller.Get();
  if (!fps || !IsLocalPlayer()) return;
  // The pointer is taken when the local player's controls first run, not on every peer's copy.
  if (!locked_) {
    locked_ = true;
    MouseLock::SetMouseLocked(true);
  }
  fps->MoveCommand(platform::Vector3(Input::GetAxis("Horizontal"), 0, Input::GetAxis("Vertical")),
                   Input::GetButton("Jump"));
  if (Input::GetKeyDown(KeyCode::C)) fps->Sit();
  // F also leaves a vehicle once seats exist; here it uses what is in front.
  if (CharacterSystem* character = fps->character.Get())
    character->Sprint = Input::GetKey(KeyCode::LeftShift);
  if (MouseLock::MouseLocked()) {
    fps->Aim(platform::Vector2(Input::GetAxis("Mouse X"), Input::GetAxis("Mouse Y")));
    fps->Trigger1(Input::GetButton("Fire1"));
    fps->Trigger2(Input::GetButtonDown("Fire2"));
  } else {
    fps->Aim(platform::Vector2::Zero());
  }
  if (Input::GetKeyDown(KeyCode::F)) fps->Interactive();
  if (Input::GetKeyDown(KeyCode::V)) fps->SwithView();
  if (Input::GetKeyDown(KeyCode::B)) fps->SwithSideView();
  if (Input::GetKeyDown(KeyCode::R)) fps->Reload();
}

}  // namespace quellan
