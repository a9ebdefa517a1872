/*
 * Turns a player's input into look, movement and item actions for one character. The command
 * methods mostly forward to the character, its motor or the held item, and do nothing when that
 * target is absent. OnFrame does the continuous work for the player's own character: it checks the
 * aiming ray, eases the zoom, then turns the view. ApplyZoom has to run before ApplyLook, which
 * reads the sensitivity multipliers it sets. Both build on the field of view and rotation that
 * OnFirstRun records.
 */
#include "game/characters/FPSController.h"

#include <cmath>

#include "game/characters/CharacterMotor.h"
#include "game/characters/CharacterSystem.h"
#include "game/characters/FPSCamera.h"
#include "game/characters/FPSItemControls.h"
#include "game/characters/MouseLock.h"
#include "game/combat/FPSRayActive.h"
#include "game/core/PlayerView.h"
#include "game/vehicles/CharacterDriver.h"
#include "platform/core/Clock.h"
#include "platform/math/Mathf.h"
#include "platform/physics/RigidBody.h"
#include "platform/render/Camera.h"
#include "platform/scene/Registration.h"
#include "platform/scene/SceneObject.h"

namespace quellan {

QUELLAN_REGISTER(FPSController)

void FPSController::Describe(platform::TypeInfo<FPSController>& t) {
  using C = FPSController;
  t.Field("character", &C::character);
  t.Field("motor", &C::motor);
  t.Field("inputDirection", &C::inputDirection);
  t.Field("mouseDirection", &C::mouseDirection);
  t.Field("PlayerView", &C::PlayerView);
  t.Field("sensitivityXMult", &C::sensitivityXMult);
  t.Field("sensitivityYMult", &C::sensitivityYMult);
  t.Field("sensitivityX", &C::sensitivityX);
  t.Field("sensitivityY", &C::sensitivityY);
  t.Field("DampingSpeed", &C::DampingSpeed);
  t.Field("minimumX", &C::minimumX);
  t.Field("maximumX", &C::maximumX);
  t.Field("minimumY", &C::minimumY);
  t.Field("maximumY", &C::maximumY);
  t.Field("delayMouse", &C::delayMouse);
  t.Field("rotationX", &C::rotationX);
  t.Field("rotationY", &C::rotationY);
  t.Field("rotationXtemp", &C::rotationXtemp);
  t.Field("rotationYtemp", &C::rotationYtemp);
  t.Field("originalRotation", &C::originalRotation);
  t.Field("kickPower", &C::kickPower);
  t.Field("fovTemp", &C::fovTemp);
  t.Field("fovTarget", &C::fovTarget);
  t.Field("aimPosition", &C::aimPosition);
  t.Field("zooming", &C::zooming);
  t.Field("Driver", &C::Driver);
  t.Field("climbDirection", &C::climbDirection);
  t.Method("MoveCommand", &C::MoveCommand);
  t.Method("Move", &C::Move);
  t.Method("Jump", &C::Jump);
  t.Method("Sprint", &C::Sprint);
  t.Method("Aim", &C::Aim);
  t.Method("Sit", &C::Sit);
  t.Method("Trigger1", &C::Trigger1);
  t.Method("Trigger2", &C::Trigger2);
  t.Method("Reload", &C::Reload);
  t.Method("Interactive", &C::Interactive);
  // Zoom is overloaded, so the cast picks the version without an aim offset.
  t.Method("Zoom", static_cast<void (C::*)(float)>(&C::Zoom));
  t.Method("Kick", &C::Kick);
  t.Method("Stun", &C::Stun);
  t.Method("Boost", &C::Boost);
  t.Method("Climb", &C::Climb);
  t.Method("HideGun", &C::HideGun);
  t.Method("SwithView", &C::SwithView);
  t.Method("SwithSideView", &C::SwithSideView);
}

void FPSController::OnFirstRun() {
  platform::SceneObject& object = Object();
  if (!character) character = object.Get<CharacterSystem>();
  if (!Driver) Driver = object.Get<CharacterDriver>();
  if (!PlayerView) PlayerView = object.Get<quellan::PlayerView>();
  if (!motor) motor = object.Get<CharacterMotor>();
  // ApplyLook writes the rotation itself, so physics must not turn the body as well.
  if (auto* body = object.Get<platform::RigidBody>()) body->FreezeRotation = true;
  // The look angles are applied on top of this rotation, so angles of 0 mean the direction the
  // object faced at the start.
  originalRotation = Transform().LocalRotation();
  // fovTemp keeps the normal field of view: zooming out returns to it, and the zoom sensitivity is
  // measured against it.
  if (platform::Camera* camera = ViewCamera()) fovTemp = fovTarget = camera->FieldOfView;
}

void FPSController::OnFrame() {
  CharacterSystem* self = character.Get();
  if (!self || !self->IsMine) return;
  // Comes before the mouse lock test, so the ray check goes on while the cursor is free and the
  // view stands still.
  Checking();
  if (!MouseLock::MouseLocked() && !MouseLock::IsMobile()) return;
  const float frameTime = platform::Clock::FrameTime();
  ApplyZoom(ViewCamera());
  // Lets a boost fade back to 1 by a share of the gap each frame: a multiplier of 3 with a frame
  // time of 0.02 drops to 2.96.
  if (CharacterMotor* m = motor.Get()) m->boostMults += (1 - m->boostMults) * frameTime;
  ApplyLook(frameTime);
}

void FPSController::ApplyZoom(platform::Camera* camera) {
  if (zooming) {
    // Slows the mouse in step with the zoom: a target of 20 against a normal 60 gives a third of
    // the sensitivity. The test avoids a division by zero when no camera supplied a normal value.
    sensitivityXMult = sensitivityYMult = fovTemp != 0 ? fovTarget / fovTemp : 1;
  } else {
    sensitivityXMult = sensitivityYMult = 1;
    // Drops the zoomed target, so each zoom has to bring its own value.
    fovTarget = fovTemp;
  }
  // Halves the remaining gap on each frame, whatever the frame time: from 60 towards 20 it goes
  // 40, 30, 25.
  if (camera) camera->FieldOfView = platform::Mathf::Lerp(camera->FieldOfView, fovTarget, 0.5f);
  if (quellan::PlayerView* view = PlayerView.Get()) {
    if (FPSCamera* rig = view->FPSCamera.Get()) {
      // Copied on each pass, so an offset given straight to FPSCamera::Aim is soon replaced by
      // aimPosition.
      rig->aimOffset = aimPosition;
      rig->zooming = zooming;
    }
  }
}

void FPSController::ApplyLook(float frameTime) {
  // The temp angles take the raw input at once, and rotationX and rotationY follow them with
  // damping. That gap is what smooths the view.
  rotationXtemp += mouseDirection.x * sensitivityX * sensitivityXMult;
  rotationYtemp += mouseDirection.y * sensitivityY * sensitivityYMult;
  // A kick loses a twentieth of its strength per frame: 10 becomes 9.5, then 9.025.
  kickPower -= kickPower / 20;
  const float damping = platform::Mathf::Clamp01(DampingSpeed * frameTime);
  rotationX = platform::Mathf::Lerp(rotationX, rotationXtemp, damping);
  rotationY = platform::Mathf::Lerp(rotationY, rotationYtemp, damping);
  // Both angles restart together after a full turn. If only one were reset, the damping would spin
  // the view back through the whole turn.
  if (rotationX >= 360 || rotationX <= -360) rotationX = rotationXtemp = 0;

  const CharacterSystem* self = character.Get();
  const int state = self ? static_cast<int>(self->MovementIndex.Get()) : -1;
  // The movement state selects the pitch limits. An index outside the preset list leaves the
  // previous limits in force.
  if (self && state >= 0 && state < static_cast<int>(self->MovementPreset.size())) {
    minimumY = self->MovementPreset[static_cast<size_t>(state)].FPSCameraMinY;
    maximumY = self->MovementPreset[static_cast<size_t>(state)].FPSCameraMaxY;
  }
  rotationX = ClampAngle(rotationX, minimumX, maximumX);
  rotationY = ClampAngle(rotationY, minimumY, maximumY);
  // The target is clamped as well; otherwise movement past the limit would pile up, and the player
  // would have to undo it before the view came back.
  rotationYtemp = ClampAngle(rotationYtemp, minimumY, maximumY);

  // The kick is added to the result only, not to the stored angles, so the view returns to the
  // player's aim as the kick fades.
  const platform::Quaternion yaw =
      platform::Quaternion::AngleAxis(rotationX + kickPower.x, platform::Vector3::Up());
  const platform::Quaternion pitch =
      platform::Quaternion::AngleAxis(rotationY + kickPower.y, platform::Vector3::Left());
  platform::Camera* camera = ViewCamera();
  if (camera) {
    // The camera takes the pitch and the body only the yaw, so the body does not tilt when the
    // player looks up or down. Without a camera the body has to take both.
    camera->Transform().SetLocalRotation(originalRotation * pitch);
    Transform().SetLocalRotation(originalRotation * yaw);
  } else {
    Transform().SetLocalRotation(originalRotation * yaw * pitch);
  }
}

// Brings the angle back by at most one turn before clamping: -370 becomes -10, while 800 becomes
// 440 and ends at the maximum.
float FPSController::ClampAngle(float angle, float min, float max) {
  if (angle < -360) angle += 360;
  if (angle > 360) angle -= 360;
  return platform::Mathf::Clamp(angle, min, max);
}

// Keeps the direction and squares the length, for finer control at small deflections: 0.5 becomes
// 0.25. Lengths above 1 count as 1, so the diagonal (1, 0, 1) is no faster than straight ahead.
// Zero input returns early because the length is a divisor.
platform::Vector3 FPSController::ShapeMoveInput(platform::Vector3 direction) {
  const float length = direction.Magnitude();
  if (length <= 0) return direction;
  const float shaped = std::min(1.0f, length);
  return direction / length * (shaped * shaped);
}

platform::Camera* FPSController::ViewCamera() const {
  const quellan::PlayerView* view = PlayerView.Get();
  const FPSCamera* rig = view ? view->FPSCamera.Get() : nullptr;
  return rig ? rig->MainCamera.Get() : nullptr;
}

void FPSController::MoveCommand(platform::Vector3 direction, bool jump) {
  // Driving waits for the vehicle seats: the driver has no seat to drive from yet.
  Move(direction);
  Jump(jump);
}

void FPSController::Move(platform::Vector3 directionVector) {
  inputDirection = ShapeMoveInput(directionVector);
  CharacterSystem* self = character.Get();
  if (!self) return;
  const platform::Camera* camera = ViewCamera();
  const platform::Quaternion facing = camera ? camera->Transform().Rotation() : Transform().Rotation();
  // Only the yaw is kept, so looking up or down neither slows the character nor steers it off the
  // ground plane.
  const platform::Quaternion yawOnly = platform::Quaternion::Euler(0, facing.EulerAngles().y, 0);
  self->MoveTo(yawOnly * inputDirection);
}

void FPSController::Jump(bool jump) {
  // A false value is passed on too, since that is how the motor learns that the key was released.
  if (CharacterMotor* m = motor.Get()) m->inputJump = jump;
}

void FPSController::Sprint(bool sprint) {
  if (CharacterSystem* self = character.Get()) self->Sprint = sprint;
}

void FPSController::Sit() {
  if (CharacterSystem* self = character.Get()) self->Sit();
}

// Needs a call for the release as well as the press, because the item receives a separate release
// call. Trigger2 works the same way.
void FPSController::Trigger1(bool fire) {
  FPSItemControls* item = FPSItem();
  if (!item) return;
  if (fire)
    item->Trigger();
  else
    item->OnTriggerRelease();
}

void FPSController::Trigger2(bool fire) {
  FPSItemControls* item = FPSItem();
  if (!item) return;
  if (fire)
    item->Trigger2();
  else
    item->OnTrigger2Release();
}

void FPSController::Reload() {
  if (FPSItemControls* item = FPSItem()) item->Reload();
}

// Looked up anew on each call, so a trigger or reload reaches the item that is active at that
// moment.
FPSItemControls* FPSController::FPSItem() const {
  const quellan::PlayerView* view = PlayerView.Get();
  const FPSCamera* rig = view ? view->FPSCamera.Get() : nullptr;
  return rig ? rig->HeldItem() : nullptr;
}

void FPSController::Checking() {
  const CharacterSystem* self = character.Get();
  const quellan::PlayerView* view = PlayerView.Get();
  const FPSCamera* rig = view ? view->FPSCamera.Get() : nullptr;
  FPSRayActive* finder = self ? self->Get<FPSRayActive>() : nullptr;
  const platform::SceneObject* pointer = rig ? rig->RayPointer.Get() : nullptr;
  // Unlike Interactive, this has no fallback to the rig: without a ray pointer nothing is checked.
  if (!finder || !pointer) return;
  finder->CheckingRay(pointer->Transform().Position(), pointer->Transform().Forward());
}

void FPSController::Interactive() {
  CharacterSystem* self = character.Get();
  const quellan::PlayerView* view = PlayerView.Get();
  const FPSCamera* rig = view ? view->FPSCamera.Get() : nullptr;
  if (!self || !self->inventory || !rig) return;
  const platform::SceneObject* pointer = rig->RayPointer.Get();
  const platform::Transform& ray = pointer ? pointer->Transform() : rig->Transform();
  // Only the ray is sent; what it touches is left to the command. Without a pointer the rig's own
  // position and direction are used.
  self->SendCommand(&CharacterSystem::CmdInteractive, ray.Position(), ray.Forward());
}

// A toggle: the first call zooms in and the next one out, where ApplyZoom replaces the value
// passed with the normal field of view. The aim offset is left alone.
void FPSController::Zoom(float zoom) {
  fovTarget = zoom;
  zooming = !zooming;
}

void FPSController::Zoom(float zoom, platform::Vector3 offset) {
  fovTarget = zoom;
  aimPosition = offset;
  // Read before the toggle, so the call that ends a zoom clears the offset it was given and the
  // item returns to its rest position.
  const bool wasZooming = zooming;
  zooming = !zooming;
  if (wasZooming) aimPosition = platform::Vector3::Zero();
}

void FPSController::Boost(float mult) {
  // Sets the multiplier outright rather than adding to it, and OnFrame then fades it back to 1.
  if (CharacterMotor* m = motor.Get()) m->boostMults = mult;
}

void FPSController::Climb(float speed) {
  if (CharacterMotor* m = motor.Get()) m->Climb(speed);
}

// The argument is the wanted visibility, so true switches the camera rig component on and false
// switches it off.
void FPSController::HideGun(bool visible) {
  quellan::PlayerView* view = PlayerView.Get();
  if (FPSCamera* rig = view ? view->FPSCamera.Get() : nullptr) rig->SetEnabled(visible);
}

void FPSController::SwithView() {
  if (quellan::PlayerView* view = PlayerView.Get()) view->SwithView();
}

void FPSController::SwithSideView() {
  if (quellan::PlayerView* view = PlayerView.Get()) view->SwithViewSide();
}

}  // namespace quellan
