#pragma once
// FPSController: steers the local player's character. Owns the look angles (yaw on the body, pitch
// on the first-person camera), zoom and recoil, and forwards movement, jumps, sprint, body state,
// triggers, reload and use to the character, its motor and its held item. Both input front-ends
// (FPSInputController, MobileController) drive it; it only looks while the pointer is locked or
// the touch controls are in use, and only for the character this device controls.
// State: presentation only (look angles, zoom, kick); nothing here is synchronised.
#include "platform/math/Quaternion.h"
#include "platform/math/Vector2.h"
#include "platform/math/Vector3.h"
#include "platform/scene/Component.h"
#include "platform/scene/Ref.h"
#include "platform/scene/TypeInfo.h"

namespace platform {
class Camera;
}

namespace quellan {

class CharacterDriver;
class CharacterMotor;
class CharacterSystem;
class FPSItemControls;
class PlayerView;

class FPSController : public platform::Component {
  QUELLAN_COMPONENT(FPSController, platform::Component)
  static void Describe(platform::TypeInfo<FPSController>& t);

  platform::Ref<CharacterSystem> character;
  platform::Ref<CharacterMotor> motor;
  platform::Vector3 inputDirection;  // x strafe, z forward, after the quadratic response
  platform::Vector2 mouseDirection;  // look input of this frame
  platform::Ref<quellan::PlayerView> PlayerView;
  float sensitivityXMult = 1;
  float sensitivityYMult = 1;
  float sensitivityX = 15;  // degrees per unit of look input
  float sensitivityY = 15;
  float DampingSpeed = 300;
  float minimumX = -360;
  float maximumX = 360;
  float minimumY = -60;  // replaced every frame by the body state's camera limits
  float maximumY = 60;
  float delayMouse = 0.5f;
  float rotationX = 0;  // smoothed yaw and pitch, degrees
  float rotationY = 0;
  float rotationXtemp = 0;  // accumulated target yaw and pitch
  float rotationYtemp = 0;
  platform::Quaternion originalRotation;
  platform::Vector2 kickPower;  // recoil on yaw (x) and pitch (y), decaying 5 % a frame
  float fovTemp = 40;           // normal field of view
  float fovTarget = 40;
  platform::Vector3 aimPosition;  // item-view offset while aiming
  bool zooming = false;
  platform::Ref<CharacterDriver> Driver;
  float climbDirection = 0;

  void OnFirstRun() override;
  void OnFrame() override;

  void MoveCommand(platform::Vector3 direction, bool jump);
  void Move(platform::Vector3 directionVector);
  void Jump(bool jump);
  void Sprint(bool sprint);
  void Aim(platform::Vector2 direction) { mouseDirection = direction; }
  void Sit();
  void Trigger1(bool fire);
  void Trigger2(bool fire);
  void Reload();
  // The held item's first-person view, or null.
  FPSItemControls* FPSItem() const;
  // The look ray from the aim pointer: what is in front of the player shows its info.
  void Checking();
  void Interactive();
  void Zoom(float zoom);
  void Zoom(float zoom, platform::Vector3 offset);
  void Kick(platform::Vector2 power) { kickPower = power; }
  void Stun(float val) { kickPower.y = val; }
  void Boost(float mult);
  void Climb(float speed);
  void HideGun(bool visible);
  void SwithView();
  void SwithSideView();

  // The quadratic response without a dead zone: length L becomes min(1, L)^2.
  static platform::Vector3 ShapeMoveInput(platform::Vector3 direction);
  // Wraps once past +-360, then clamps.
  static float ClampAngle(float angle, float min, float max);

 private:
  platform::Camera* ViewCamera() const;
  void ApplyZoom(platform::Camera* camera);
  void ApplyLook(float frameTime);
};

}  // namespace quellan
